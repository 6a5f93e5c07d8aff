// CRecordView: what a run asks of the screen and the console's threads. The
// run calls it for the position fields, the level bars and the resampler's
// read-out, to start the keyboard and mouse threads, and for Esc while no
// keyboard thread runs; the console implements it. A run without a panel uses the null view, which draws
// nothing and starts no thread.
#pragma once

#include "os2def.h"

class CRecord;
struct ResampleReadout;

class CRecordView {
 public:
  virtual ~CRecordView() = default;

  // The position fields (and, playing, the progress marker).
  virtual void Status(CRecord& rec) = 0;
  // The same from the data path after every buffer, paced to what the
  // terminal shows; fLast for the buffer that ends the stream.
  virtual void StatusPaced(CRecord& rec, bool fLast) = 0;
  // One level bar of the panel's width at (row, column).
  virtual void Pegel(CRecord& rec, ULONG ulLevel, ULONG ulFull, ULONG ulRow, ULONG ulCol) = 0;
  // The resampler's read-out of one play buffer ("/osz").
  virtual void ShowResampler(CRecord& rec, const ResampleReadout& readout) = 0;
  // The keyboard thread (tidKey) and, playing, the mouse thread.
  virtual void StartKeyThread(CRecord& rec) = 0;
  virtual void StartMouseThread(CRecord& rec) = 0;
  // Before the keyboard thread runs (a recording waiting for a FIFO's
  // reader): whether Esc has been typed meanwhile; other keys are dropped.
  virtual bool EscTyped(CRecord& rec) = 0;
};

// The view of a run without a panel: it draws nothing and starts no thread.
CRecordView& NullRecordView();
