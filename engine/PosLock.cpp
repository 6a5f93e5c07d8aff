/*
 * Pairs an untimed mutex request with a release that happens only if it succeeded.
 */
#include "PosLock.h"

#include "Trap.h"

CPosLock::CPosLock(HMTX hmtx) : hmtxHeld(0) {
  YM_GUARD("CPosLock::CPosLock");
  if (hmtx && DosRequestMutexSem(hmtx, SEM_INDEFINITE_WAIT) == NO_ERROR) hmtxHeld = hmtx;
}

CPosLock::~CPosLock() {
  YM_GUARD("CPosLock::~CPosLock");
  if (hmtxHeld) DosReleaseMutexSem(hmtxHeld);
}
