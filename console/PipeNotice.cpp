#include "PipeNotice.h"

#include "PanelPlace.h"
#include "Record.h"
#include "Trap.h"
#include "VioWrt.h"

namespace {

void ShowOnce(CRecord& rec) {
  YM_GUARD("ShowOnce");
  if (rec.fPipeTold.exchange(1)) return;
  YmVioWrtCharStrAt(PanelOf(rec).taWait1, "input is a pipe: no seeks");
}

}  // namespace

bool RefusedOnPipe(CRecord& rec) {
  YM_GUARD("RefusedOnPipe");
  if (!rec.wav.IsPipe()) return false;
  ShowOnce(rec);
  return true;
}

void TellPipeRefusal(CRecord& rec) {
  YM_GUARD("TellPipeRefusal");
  if (rec.wav.fPipeSeekRefused) ShowOnce(rec);
}
