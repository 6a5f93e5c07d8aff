/*
 * Keeps a paused seek's target in qwPausedPos, since the refill reads the file on past it; later
 * relative seeks and the display start from there.
 */
#include "SeekHeard.h"

#include "PosLock.h"
#include "PanelPlace.h"
#include "Record.h"
#include "Trap.h"
#include "VioWrt.h"

void DropBeforeSeek(CRecord& rec) {
  YM_GUARD("DropBeforeSeek");
  if (!rec.fRecord) rec.DropQueued();
}

void RefillAfterSeek(CRecord& rec) {
  YM_GUARD("RefillAfterSeek");
  if (rec.fRecord) return;
  {
    CPosLock lock(rec.hmtxPos);
    rec.qwPausedPos = rec.wav.GetBytePos();
    // A seek while playing clears the flag, so an older target is not reused.
    rec.fPausedPosSet = rec.fPaused ? 1 : 0;
  }
  try {
    rec.Requeue(rec.fPaused);
  } catch (CString& str) {
    YmVioWrtCharStrAt(PanelOf(rec).taMessage, str.Text());
  }
  // Requeue ran without this lock; the target replaces whatever count it left.
  CPosLock lock(rec.hmtxPos);
  if (rec.fPausedPosSet) rec.ullBytes = rec.qwPausedPos;
}

void SeekFromHeard(CRecord& rec) {
  YM_GUARD("SeekFromHeard");
  if (rec.fPaused && rec.fPausedPosSet) rec.wav.SetPos(rec.qwPausedPos);
}

_qword HeardPosition(CRecord& rec) {
  YM_GUARD("HeardPosition");
  return rec.fPaused && rec.fPausedPosSet ? rec.qwPausedPos : rec.wav.GetBytePos();
}
