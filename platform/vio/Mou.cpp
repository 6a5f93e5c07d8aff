// The mouse: the terminal's mouse reports between MouOpen and MouClose.
#include <cstring>

#include "Console.h"
#include "os2vio.h"

namespace {
// One fixed handle stands for the console's single open flag: MouOpen sets it, MouClose clears it,
// and the calls between them test it first.
constexpr HMOU kMouseHandle = 1;

bool IsOpen(HMOU hmou) { return hmou == kMouseHandle && vio::Console::Get().MouseOpen(); }
}  // namespace

extern "C" APIRET MouOpen(PSZ /*pszDriver*/, PHMOU phmou) {
  if (!phmou) return ERROR_MOUSE_INV_PARMS;
  vio::NoCancelScope noCancel;
  vio::Console& con = vio::Console::Get();
  if (!con.HasTerminal()) return ERROR_MOUSE_NO_DEVICE;
  // Opens are not counted: a second open only returns the same handle, and one MouClose ends both.
  if (!con.MouseOpen()) con.SetMouseOpen(true);
  *phmou = kMouseHandle;
  return NO_ERROR;
}

extern "C" APIRET MouDrawPtr(HMOU hmou) {
  return IsOpen(hmou) ? static_cast<APIRET>(NO_ERROR) : static_cast<APIRET>(ERROR_MOUSE_INV_HANDLE);
}

extern "C" APIRET MouReadEventQue(PMOUEVENTINFO pmouevEvent, PUSHORT pfWait, HMOU hmou) {
  if (!pmouevEvent || !pfWait || (*pfWait != MOU_WAIT && *pfWait != MOU_NOWAIT))
    return ERROR_MOUSE_INV_PARMS;
  vio::EventQueue<MOUEVENTINFO>& events = vio::Console::Get().MouseEvents();
  MOUEVENTINFO ev;
  for (;;) {
    // Tested on every pass, so a waiter woken after a close gets the error instead of waiting
    // again.
    if (!IsOpen(hmou)) return ERROR_MOUSE_INV_HANDLE;
    if (events.TryPop(&ev)) break;
    if (*pfWait == MOU_NOWAIT) {
      // An empty queue is still success; the caller sees an all-zero record.
      std::memset(pmouevEvent, 0, sizeof *pmouevEvent);
      return NO_ERROR;
    }
    events.Wait();
  }
  *pmouevEvent = ev;
  // Starts the 50 ms in which Flush sends at once, without the pacer's delay.
  vio::Console::Get().TookInput();
  return NO_ERROR;
}

extern "C" APIRET MouClose(HMOU hmou) {
  if (!IsOpen(hmou)) return ERROR_MOUSE_INV_HANDLE;
  vio::NoCancelScope noCancel;
  vio::Console::Get().SetMouseOpen(false);
  return NO_ERROR;
}
