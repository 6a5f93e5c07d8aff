// KbdCharIn on the keys that the console's input thread queues.
#include <cstring>

#include "Console.h"
#include "TtyModes.h"
#include "os2vio.h"

extern "C" APIRET KbdCharIn(PKBDKEYINFO pkbci, USHORT fWait, HKBD hkbd) {
  if (hkbd != 0) return ERROR_KBD_INVALID_HANDLE;
  if (!pkbci) return ERROR_KBD_PARAMETER;
  if (fWait != IO_WAIT && fWait != IO_NOWAIT) return ERROR_KBD_INVALID_IOWAIT;
  vio::EventQueue<KBDKEYINFO>& keys = vio::Console::Get().Keys();
  KBDKEYINFO key;
  while (!keys.TryPop(&key)) {
    if (fWait == IO_NOWAIT) {
      std::memset(pkbci, 0, sizeof *pkbci);
      pkbci->time = vio::MillisecondsNow();
      return NO_ERROR;
    }
    keys.Wait();  // without a terminal nothing ever comes: waits until killed
  }
  *pkbci = key;
  vio::Console::Get().TookInput();
  return NO_ERROR;
}

extern "C" APIRET KbdSetSuspendKey(USHORT fAsKey, HKBD hkbd) {
  if (hkbd != 0) return ERROR_KBD_INVALID_HANDLE;
  if (fAsKey > 1) return ERROR_KBD_PARAMETER;
  vio::TtySetSuspendKey(fAsKey == 1);
  return NO_ERROR;
}
