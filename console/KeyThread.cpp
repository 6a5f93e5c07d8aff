// CRecord::KeyThread: reads keys until Esc and acts on them; the console
// view starts it.
#include "ConsoleView.h"
#include "KeyActions.h"
#include "Record.h"
#include "Thread.h"
#include "Trap.h"

namespace {

enum : ULONG { KEY_RETRY_MS = 100, KEY_PRIORITY_DELTA = 31, KEY_THREAD_STACK = 16384 };

}  // namespace

void CConsoleView::StartKeyThread(CRecord& rec) {
  YM_GUARD("CConsoleView::StartKeyThread");
  // A stopped recording would lose what the device takes meanwhile: while
  // recording, the suspend key is a key.
  if (rec.fRecord) KbdSetSuspendKey(1, 0);
  YmCreateThread(&rec.tidKey, CRecord::KeyThread, KEY_THREAD_STACK, &rec);
}

void CRecord::KeyThread(CRecord* pRecord) {
  YM_GUARD("CRecord::KeyThread");
  CRecord& rec = *pRecord;
  if (rec.opt.LowPriority())
    DosSetPriority(PRTYS_THREAD, PRTYC_REGULAR, 0, 0);
  else
    DosSetPriority(PRTYS_THREAD, PRTYC_TIMECRITICAL, KEY_PRIORITY_DELTA, 0);

  KBDKEYINFO key = {};
  do {
    key = KBDKEYINFO{};
    if (KbdCharIn(&key, IO_WAIT, 0) != NO_ERROR) {
      // A keyboard that cannot be read is not to turn into a busy loop.
      DosSleep(KEY_RETRY_MS);
      continue;
    }
    DoKey(rec, key);
    RefreshAfterKey(rec);
  } while (key.chChar != KEY_ESC);
  EndByKey(rec);
}
