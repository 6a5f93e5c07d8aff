// Reading the usage screen's answer, one key at a time.
#include "UsageKey.h"

#include "Trap.h"
#include "os2cp.h"
#include "os2vio.h"

namespace {

// Device attribute bits of a terminal (standard input and output device).
const ULONG DEVATTR_TERMINAL = 0x0003;

// The next key: from the keyboard for a terminal, else the next byte of
// standard input. False at the end of the input or on a failed read.
bool NextKey(bool fKeyboard, CHAR* pch) {
  YM_GUARD("NextKey");
  if (fKeyboard) {
    KBDKEYINFO kki = {};
    if (KbdCharIn(&kki, IO_WAIT, 0) != NO_ERROR) return false;
    *pch = static_cast<CHAR>(kki.chChar);
    return true;
  }
  ULONG cbRead = 0;
  return DosRead(0, pch, 1, &cbRead) == NO_ERROR && cbRead == 1;
}

}  // namespace

bool ReadUsageAnswer() {
  YM_GUARD("ReadUsageAnswer");
  ULONG ulType = 0;
  ULONG ulAttr = 0;
  bool fKeyboard = DosQueryHType(0, &ulType, &ulAttr) == NO_ERROR && (ulType & 1) &&
                   (ulAttr & DEVATTR_TERMINAL) == DEVATTR_TERMINAL;
  for (;;) {
    CHAR ch = 0;
    if (!NextKey(fKeyboard, &ch)) return false;
    switch (ch) {
      case 'J': case 'j': case 'Y': case 'y': return true;
      case 'N': case 'n': return false;
      default: break;  // any other key is ignored
    }
  }
}
