// CQuickSem: a scoped lock on a mutex semaphore for short holds on a thread
// that is never ended from outside (the mixer's). A mutex that is free or
// the caller's already is taken with one request and no thread cleanup: the
// cleanup's registration and withdrawal cost more than the hold itself once
// per audio buffer. Every other case (held by another thread, an owner that
// died, a handle not open in this process) is left to CSem, with its waits,
// its fresh mutex and its thrown return codes.
#pragma once

#include <optional>

#include "Sem.h"
#include "os2cp.h"

class CQuickSem {
 public:
  // As CSem: throws the return code (ULONG) when the mutex cannot be had.
  CQuickSem(HMTX& hmtx, LONG lTimeout);
  ~CQuickSem() noexcept(false);  // CSem's end may unwind a killed thread
  CQuickSem(const CQuickSem&) = delete;
  CQuickSem& operator=(const CQuickSem&) = delete;

  // Whether the quick request took the mutex (false: CSem holds it).
  bool Quick() const { return hmtxQuick != 0; }

 private:
  HMTX hmtxQuick;  // held by the quick request; 0 when CSem holds it
  std::optional<CSem> sem;
};
