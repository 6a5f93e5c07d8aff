// CDartLock: hmtxDart held by a mixer callback for its whole duration. The
// mixer's thread is never ended from outside, so the lock needs no thread
// cleanup and, unlike CSem, allocates nothing in the usual case; a request
// that fails (a mutex whose owner died) is handed to CSem, which replaces
// the mutex, or throws its code.
#pragma once

#include <optional>

#include "Sem.h"
#include "Trap.h"
#include "os2cp.h"

class CDartLock {
 public:
  explicit CDartLock(HMTX& hmtx) : hmtxHeld(hmtx), fHeld(false) {
    YM_GUARD("CDartLock::CDartLock");
    if (DosRequestMutexSem(hmtx, SEM_INDEFINITE_WAIT) == NO_ERROR)
      fHeld = true;
    else
      sem.emplace(hmtx, -1);
  }
  ~CDartLock() noexcept(false) {
    YM_GUARD("CDartLock::~CDartLock");
    if (fHeld) DosReleaseMutexSem(hmtxHeld);
  }
  CDartLock(const CDartLock&) = delete;
  CDartLock& operator=(const CDartLock&) = delete;

 private:
  HMTX hmtxHeld;
  bool fHeld;
  std::optional<CSem> sem;
};
