// RecordSnapshot: what the panel shows of a run, as numbers and short
// texts. The engine stores its parts where they change (the audio thread
// only the position, ring fill, levels and resampler read-out of each
// buffer); the console takes one copy (CRecord::TakeSnapshot) and formats
// it. The engine writes no panel text and knows no panel geometry.
#pragma once

#include "LevelPeaks.h"
#include "Resampler.h"
#include "_qword.h"
#include "os2def.h"

// The parts of the panel that the engine changes off the audio thread and
// has the view draw at once (CRecordView::Changed), in the order they
// change.
enum class PanelPart {
  RingFill,  // "buf. FILL / FREE"
};

struct RecordSnapshot {
  // Counts the audio thread's stores: a pacer draws a store once.
  ULONG ulSeq = 0;
  ULONG fRecord = 0;

  // The position fields: the position shown (paused: the one heard), the
  // end of the stream (all ones: none known), the frame size and rate that
  // turn bytes into times, and when playing the range of the progress row.
  _qword qwPos;
  _qword qwEnd;
  ULONG ulFrameBytes = 0;
  ULONG ulSamplesPerSec = 0;
  _qword qwWindowStart;
  _qword qwWindowEnd;

  // Recording: bytes in the ring and its size.
  ULONG ulRingFill = 0;
  ULONG ulRingSize = 0;

  // The level meter: the peaks of the last buffer measured, of cLevels
  // channels; ulLevelSeq counts the buffers measured.
  ULONG ulLevelSeq = 0;
  ULONG cLevels = 0;
  ULONG ulFullScale = 0;
  ULONG aulLevel[LEVEL_CHANNELS_MAX] = {};

  // "/osz": the resampler's read-out of the last converted buffer;
  // ulReadoutSeq counts them.
  ULONG ulReadoutSeq = 0;
  ResampleReadout readout;
};
