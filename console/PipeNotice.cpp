/*
 * Draws the pipe notice only for the caller that finds fPipeTold clear.
 */
#include "PipeNotice.h"

#include "PanelPlace.h"
#include "Record.h"
#include "Trap.h"
#include "VioWrt.h"

void ShowPipeNotice(CRecord& rec) {
  YM_GUARD("ShowPipeNotice");
  // Test and set in one step, so two racing callers draw once.
  if (rec.fPipeTold.exchange(1)) return;
  YmVioWrtCharStrAt(PanelOf(rec).taWait1, "input is a pipe: no seeks");
}

void TellPipeRefusal(CRecord& rec) {
  YM_GUARD("TellPipeRefusal");
  if (rec.wav.fPipeSeekRefused) ShowPipeNotice(rec);
}
