// CQuickSem: one request for a free mutex, CSem for everything else. No
// guards: taken once per audio buffer; a fault shows under the caller's.
#include "QuickSem.h"

CQuickSem::CQuickSem(HMTX& hmtx, LONG lTimeout) : hmtxQuick(0) {
  if (DosRequestMutexSem(hmtx, SEM_IMMEDIATE_RETURN) == NO_ERROR) {
    hmtxQuick = hmtx;
    return;
  }
  sem.emplace(hmtx, lTimeout);
}

CQuickSem::~CQuickSem() noexcept(false) {
  if (hmtxQuick) DosReleaseMutexSem(hmtxQuick);
}
