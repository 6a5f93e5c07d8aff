// CRecord::KeyThread: reads keys until Esc and acts on them; the console
// view starts it.
#include "ConsoleView.h"
#include "KeyActions.h"
#include "Record.h"
#include "Thread.h"
#include "Trap.h"

namespace {

enum : ULONG { KEY_RETRY_MS = 100, KEY_THREAD_STACK = 16384 };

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
  // The thread runs at the regular class it was made with: it waits for keys
  // and sends commands, the audio threads do not wait for it.
  CRecord& rec = *pRecord;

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
  } while (key.chChar != KEY_ESC && !rec.lFileStep);
  if (!rec.lFileStep) EndByKey(rec);
}
