// CSem: the scoped mutex lock with its 5-second request steps.
#include "Sem.h"

#include "MustComplete.h"
#include "ThreadCleanup.h"
#include "Trap.h"

CSem::CSem(HMTX& hmtxShared, LONG lTimeout)
    : hmtx(0), fHeld(0), fOpenedHere(0), rc(0), phmtxShared(&hmtxShared) {
  YM_GUARD("CSem::CSem");
  YmAddThreadCleanup(Release, reinterpret_cast<ULONG_PTR>(this), 0);
  hmtx = hmtxShared;
  fHeld = 1;
  fOpenedHere = 0;
  for (;;) {
    rc = Request();
    if (rc == ERROR_INVALID_HANDLE) {  // not open in this process
      rc = DosOpenMutexSem(nullptr, &hmtx);
      if (rc == NO_ERROR) {
        fOpenedHere = 1;
        rc = Request();
      }
    }
    while (rc == ERROR_TIMEOUT) {
      if (lTimeout == -1) {
        rc = Request();
      } else if (lTimeout >= static_cast<LONG>(STEP_MS)) {
        lTimeout -= static_cast<LONG>(STEP_MS);
        rc = Request();
      } else {
        break;
      }
    }
    if (rc != ERROR_SEM_OWNER_DIED) break;
    ReplaceDeadMutex();
  }
  if (rc != NO_ERROR) {
    fHeld = 0;
    YmRemoveThreadCleanup(Release, reinterpret_cast<ULONG_PTR>(this), 0);
    throw static_cast<ULONG>(rc);
  }
}

CSem::~CSem() noexcept(false) {
  YM_GUARD("CSem::~CSem");
  CYmMustComplete mustComplete;
  if (fHeld) {
    fHeld = 0;
    rc = DosReleaseMutexSem(hmtx);
  }
  if (fOpenedHere) {
    fOpenedHere = 0;
    DosCloseMutexSem(hmtx);
  }
  YmRemoveThreadCleanup(Release, reinterpret_cast<ULONG_PTR>(this), 0);
}

APIRET CSem::Request() {
  YM_GUARD("CSem::Request");
  return DosRequestMutexSem(hmtx, STEP_MS);
}

// The previous owner ended while holding the mutex, which stays unusable:
// close it and put a fresh one in its place, for every user of the shared
// handle variable. Another thread that met the dead mutex first may have
// replaced it already; then that one is taken.
void CSem::ReplaceDeadMutex() {
  YM_GUARD("CSem::ReplaceDeadMutex");
  DosEnterCritSec();
  if (*phmtxShared == hmtx) {
    DosCloseMutexSem(hmtx);
    HMTX hmtxNew = 0;
    DosCreateMutexSem(nullptr, &hmtxNew, 0, FALSE);
    hmtx = hmtxNew;
    *phmtxShared = hmtxNew;
  } else {
    if (fOpenedHere) DosCloseMutexSem(hmtx);
    hmtx = *phmtxShared;
  }
  fOpenedHere = 0;
  DosExitCritSec();
  DosBeep(3000, 100);
}

void CSem::Release(ULONG fTerminating, ULONG_PTR ulData, ULONG_PTR) {
  YM_GUARD("CSem::Release");
  CSem* pSem = reinterpret_cast<CSem*>(ulData);
  if (!fTerminating || !pSem || !pSem->fHeld) return;
  pSem->fHeld = 0;
  pSem->rc = DosReleaseMutexSem(pSem->hmtx);
}
