// The keyboard thread: reads keys until Esc (or a key that ends the run for
// another file) and sends their commands; the console view starts it.
#include "ConsoleView.h"
#include "KeyActions.h"
#include "Record.h"
#include "Thread.h"
#include "Trap.h"

namespace {

enum : ULONG { KEY_RETRY_MS = 100, KEY_THREAD_STACK = 16384 };

void KeyThread(CRecord* pRecord) {
  YM_GUARD("KeyThread");
  // The thread runs at the regular class it was made with: it waits for keys
  // and sends commands, the audio threads do not wait for it.
  CRecord& rec = *pRecord;
  KeyOutcome outcome = KEY_GOES_ON;
  while (outcome == KEY_GOES_ON) {
    KBDKEYINFO key = {};
    if (KbdCharIn(&key, IO_WAIT, 0) != NO_ERROR) {
      // A keyboard that cannot be read is not to turn into a busy loop.
      DosSleep(KEY_RETRY_MS);
      continue;
    }
    outcome = DoKey(rec, key);
    RefreshAfterKey(rec);
  }
  if (outcome == KEY_ENDS_RUN) EndByKey(rec);
}

}  // namespace

void CConsoleView::StartKeyThread(CRecord& rec) {
  YM_GUARD("CConsoleView::StartKeyThread");
  // A stopped recording would lose what the device takes meanwhile: while
  // recording, the suspend key is a key.
  if (rec.fRecord) KbdSetSuspendKey(1, 0);
  YmCreateThread(&rec.tidKey, KeyThread, KEY_THREAD_STACK, &rec);
}
