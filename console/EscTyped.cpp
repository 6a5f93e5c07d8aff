// Esc while no keyboard thread runs (a recording waiting for a FIFO's
// reader): the keys typed meanwhile are read without waiting; Esc among
// them ends the wait, the others are dropped.
#include "ConsoleView.h"
#include "Trap.h"
#include "os2vio.h"

namespace {

const UCHAR KEY_ESC = 0x1B;

}  // namespace

bool CConsoleView::EscTyped(CRecord&) {
  YM_GUARD("CConsoleView::EscTyped");
  KBDKEYINFO key = {};
  while (KbdCharIn(&key, IO_NOWAIT, 0) == NO_ERROR && key.fbStatus != 0) {
    if (key.chChar == KEY_ESC) return true;
    key = KBDKEYINFO{};
  }
  return false;
}
