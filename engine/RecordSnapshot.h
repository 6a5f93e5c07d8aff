// RecordSnapshot: what the panel shows of a run, as numbers and short
// texts. The engine stores its parts where they change (the audio thread
// only the position, ring fill, levels and resampler read-out of each
// buffer); the console takes one copy (CRecord::TakeSnapshot) and formats
// it. The engine writes no panel text and knows no panel geometry.
#pragma once

#include <string>

#include "LevelPeaks.h"
#include "Resampler.h"
#include "SpeedDivisors.h"
#include "_qword.h"
#include "os2def.h"

// The parts of the panel that the engine changes off the audio thread and
// has the view draw at once (CRecordView::Changed), in the order they
// change.
enum class PanelPart {
  RingFill,      // the ring's fill and free space
  Volume,        // ulVolume
  MasterVolume,  // ulMasterVolume, or none
  Pause,         // fPaused
  Speed,         // the speed line
  Message,       // the message row: message, strMessage, aulDiv
  WaitLine,      // the waiting fields of the message row: waitLine, ...
  DriveSpace,    // qwFree, ulSecondsLeft
  FileLine,      // fileLine, strFileName, ulFile, cFiles
  Draining,      // fDraining: the ring is being emptied at the end
  MeterCleared,  // the run has ended: the bars go to zero
  OpenDevice,    // a timed start opens the device
};

// What the message row says.
enum class PanelMessage {
  Text,              // strMessage as it stands (an error's text)
  NoMasterVolume,    // the device has no master volume control
  HighUnavailable,   // the high mode cannot run; strMessage: why, or empty
  Divisors,          // "/osz": the speed's divisors aulDiv
};

// What the waiting fields say.
enum class PanelWait {
  None,   // blank
  Until,  // strWaitLabel and the clock time ulWaitHours .. dWaitSeconds
  Still,  // dWaitLeft seconds still to wait
};

// What the file line says.
enum class PanelFile {
  Open,                // the file strFileName is being opened
  SetRexx,             // the procedure strFileName ("-": none) is being set
  Recording,           // recording into strFileName
  RecordingStdoutWav,  // recording a WAV stream to standard output
  RecordingStdout,     // recording raw samples to standard output
  WaitingForReader,    // strFileName is a FIFO without a reader
  Playing,             // playing strFileName, file ulFile of cFiles (cFiles 1: alone)
};

struct RecordSnapshot {
  // Counts the audio thread's stores, and when the last was made
  // (monotonic microseconds): a pacer draws a store once, and paces by the
  // stores' times.
  ULONG ulSeq = 0;
  ULONGLONG ullStoredUs = 0;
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

  // The volume row: volume (playing) or gain (recording), master volume
  // (YM_DART_NO_MASTER: none), pause.
  ULONG ulVolume = 0;
  ULONG ulMasterVolume = 0;
  ULONG fPaused = 0;

  // The speed line: speed, mode (0 block, 1 real, 2 high), direction.
  double dSpeed = 1.0;
  ULONG ulSpeedMode = 1;
  ULONG fBackward = 0;
  ULONG aulDiv[SPEED_DIVISORS] = {};

  // The message row, its waiting fields, the drive space; the file line.
  PanelMessage message = PanelMessage::Text;
  std::string strMessage;
  PanelWait waitLine = PanelWait::None;
  std::string strWaitLabel;
  ULONG ulWaitHours = 0, ulWaitMinutes = 0;
  double dWaitSeconds = 0.0;
  double dWaitLeft = 0.0;
  _qword qwFree;
  ULONG ulSecondsLeft = 0;
  PanelFile fileLine = PanelFile::Open;
  std::string strFileName;
  ULONG ulFile = 0, cFiles = 0;
  ULONG fDraining = 0;
};
