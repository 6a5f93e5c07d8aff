// A FIFO as the recording's file: opening it for writing needs a reader.
// The wait for one goes in steps of 100 ms and ends with Esc (which the
// view reads: the keyboard thread starts only once the file is open) or a
// signal.
#include "Record.h"
#include "Trap.h"

namespace {

const ULONG READER_POLL_MS = 100;
const ULONG PROBE_FLAGS = OPEN_ACTION_OPEN_IF_EXISTS | OPEN_ACTION_FAIL_IF_NEW;
const ULONG PROBE_MODE = OPEN_SHARE_DENYNONE | OPEN_ACCESS_WRITEONLY;

}  // namespace

bool CRecord::WaitForFifoReader(HFILE* phfHold) {
  YM_GUARD("CRecord::WaitForFifoReader");
  *phfHold = 0;
  bool fShown = false;
  for (;;) {
    HFILE hf = 0;
    ULONG ulAction = 0;
    const APIRET rc =
        DosOpen(szOutName, &hf, &ulAction, 0, FILE_NORMAL, PROBE_FLAGS, PROBE_MODE, nullptr);
    if (rc == NO_ERROR) {
      // A reader is there: this writer end keeps it from seeing the end of
      // its input until the file's own open has been made.
      ULONG ulType = 0, ulAttr = 0;
      if (DosQueryHType(hf, &ulType, &ulAttr) == NO_ERROR && (ulType & 0xFF) == HANDTYPE_PIPE)
        *phfHold = hf;
      else
        DosClose(hf);
      return true;
    }
    // Anything else than a FIFO without a reader: the file's open reports it.
    if (rc != ERROR_PIPE_BUSY) return true;
    if (!fShown) ShowFileLine(PanelFile::WaitingForReader, szOutName);
    fShown = true;
    if (pView->EscTyped(*this)) {
      ulResult = YM_RECORD_RESULT_ESC;
      fEnded = 1;
    }
    if (fEnded) return false;
    DosSleep(READER_POLL_MS);
  }
}
