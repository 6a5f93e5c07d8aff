// CQuickSem: one request for a free mutex, CSem for everything else.
#include "QuickSem.h"

#include "Trap.h"

CQuickSem::CQuickSem(HMTX& hmtx, LONG lTimeout) : hmtxQuick(0) {
  YM_GUARD("CQuickSem::CQuickSem");
  if (DosRequestMutexSem(hmtx, SEM_IMMEDIATE_RETURN) == NO_ERROR) {
    hmtxQuick = hmtx;
    return;
  }
  sem.emplace(hmtx, lTimeout);
}

CQuickSem::~CQuickSem() noexcept(false) {
  YM_GUARD("CQuickSem::~CQuickSem");
  if (hmtxQuick) DosReleaseMutexSem(hmtxQuick);
}
