/*
 * Brackets a position change during playback: drop, move, refill. While recording, both calls do
 * nothing.
 */
#include "SeekHeard.h"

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
  try {
    // Passing fPaused on keeps a paused playback paused.
    rec.Requeue(rec.fPaused);
  } catch (CString& str) {
    YmVioWrtCharStrAt(rec.taMessage, str.Text());
  }
}
