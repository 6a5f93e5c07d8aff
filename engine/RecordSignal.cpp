// SIGINT, SIGTERM and SIGHUP end a run the way Esc does: result 27, the
// device closed, hevStop posted. The run loop then drains the ring buffer
// and the file's header is completed as at any other end.
#include "RecordSignal.h"

#include <mutex>

#include "Record.h"
#include "Trap.h"

namespace {

std::mutex mtxTarget;
CRecord* pTarget = nullptr;

}  // namespace

void SetInterruptTarget(CRecord* pRecord) {
  YM_GUARD("SetInterruptTarget");
  {
    std::lock_guard<std::mutex> lock(mtxTarget);
    pTarget = pRecord;
  }
  DosSetInterruptRoutine(CRecord::InterruptRoutine);
}

void ClearInterruptTarget(CRecord* pRecord) {
  YM_GUARD("ClearInterruptTarget");
  std::lock_guard<std::mutex> lock(mtxTarget);
  if (pTarget == pRecord) pTarget = nullptr;
}

void CRecord::InterruptRoutine(ULONG ulSignal) {
  YM_GUARD("CRecord::InterruptRoutine");
  (void)ulSignal;
  std::lock_guard<std::mutex> lock(mtxTarget);
  CRecord* pRecord = pTarget;
  if (!pRecord) return;
  DosSetPriority(PRTYS_THREAD, PRTYC_REGULAR, 0, 1);
  if (pRecord->tidBuffer) DosSetPriority(PRTYS_THREAD, PRTYC_REGULAR, 0, pRecord->tidBuffer);
  pRecord->ulResult = YM_RECORD_RESULT_ESC;
  pRecord->fEnded = 1;
  pRecord->wav.CancelPipe();  // a fill waiting for a pipe's data returns
  pRecord->Close();
  DosPostEventSem(pRecord->hevStop);
}
