// The end of a run by the user: Esc, or the next or the previous file of a
// list. The device is closed and hevStop posted; Run then drains and ends.
#include "Record.h"
#include "RecordControl.h"
#include "Trap.h"

namespace {

enum : ULONG { MAIN_THREAD = 1 };

void EndRun(CRecord& rec) {
  YM_GUARD("EndRun");
  rec.fEnded = 1;
  rec.wav.CancelPipe();
  rec.Close();
  DosPostEventSem(rec.hevStop);
}

}  // namespace

void CRecordControl::End() {
  YM_GUARD("CRecordControl::End");
  DosSetPriority(PRTYS_THREAD, PRTYC_REGULAR, 0, MAIN_THREAD);
  if (rec.tidBuffer) DosSetPriority(PRTYS_THREAD, PRTYC_REGULAR, 0, rec.tidBuffer);
  rec.ulResult = YM_RECORD_RESULT_ESC;
  EndRun(rec);
}

void CRecordControl::EndForFile(LONG lStep) {
  YM_GUARD("CRecordControl::EndForFile");
  rec.lFileStep = lStep;
  EndRun(rec);
}
