// CRecordView: what the engine tells the console. What the panel shows is
// in the recorder's snapshot (RecordSnapshot.h), which the view reads and
// formats; the engine tells it when a part changed off the audio thread
// (drawn at once), when the audio thread stored a buffer (drawn later by a
// thread of the view), the run's end; it starts the keyboard and mouse
// threads through it, and asks it for Esc while no keyboard thread runs.
// The console implements it. A run without a panel uses the null view,
// which draws nothing and starts no thread.
#pragma once

#include "RecordSnapshot.h"
#include "os2def.h"

class CRecord;

class CRecordView {
 public:
  virtual ~CRecordView() = default;

  // The position fields (and, playing, the progress marker) from the
  // snapshot, drawn at once: after a key, a seek, a pause.
  virtual void Status(CRecord& rec) = 0;
  // The audio thread stored a buffer's numbers in the snapshot (fLast: the
  // buffer that ends the stream). The view draws them on a thread of its
  // own, never on this one.
  virtual void StatusPaced(CRecord& rec, bool fLast) = 0;
  // The end of the run: the final position and ring fill, drawn at once.
  virtual void StatusFinal(CRecord& rec) = 0;
  // A part of the snapshot changed off the audio thread: drawn at once.
  virtual void Changed(CRecord& rec, PanelPart part) = 0;
  // A "say" or trace line of the Rexx procedure, cchLine bytes, for the
  // message row of the last panel drawn (the procedure may outlive the
  // recorder).
  virtual void ProcedureLine(PCSZ pchLine, ULONG cchLine) = 0;
  // The view is set on the recorder (before the run's threads start): it
  // may keep its own state of the run in rec.pViewState.
  virtual void Attach(CRecord& rec) { (void)rec; }
  // The keyboard thread (tidKey) and, playing, the mouse thread.
  virtual void StartKeyThread(CRecord& rec) = 0;
  virtual void StartMouseThread(CRecord& rec) = 0;
  // Before the keyboard thread runs (a recording waiting for a FIFO's
  // reader): whether Esc has been typed meanwhile; other keys are dropped.
  virtual bool EscTyped(CRecord& rec) = 0;
};

// The view of a run without a panel: it draws nothing and starts no thread.
CRecordView& NullRecordView();
