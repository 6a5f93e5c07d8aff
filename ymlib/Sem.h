// CSem: a scoped lock on a mutex semaphore, held for the lifetime of the
// object. The lock is released by its end, or by the thread's cleanups when
// the thread dies while holding it.
#pragma once

#include "os2cp.h"

class CSem {
 public:
  // Requests the mutex in steps of 5000 ms: lTimeout -1 waits without limit,
  // otherwise 5 s x (lTimeout / 5000 + 1) before it gives up. A mutex that is
  // not open in this process is opened by handle. A mutex whose owner died is
  // replaced by a fresh one, written back into hmtx, with a short beep.
  // Throws the return code (ULONG) when the mutex cannot be obtained:
  // ERROR_TIMEOUT (640), or any error of the request or of the opening.
  CSem(HMTX& hmtx, LONG lTimeout);
  ~CSem() noexcept(false);  // a killed thread may end here
  CSem(const CSem&) = delete;
  CSem& operator=(const CSem&) = delete;

  enum : ULONG { STEP_MS = 5000 };

  HMTX hmtx;          // the mutex held
  ULONG fHeld;        // 1 while held
  ULONG fOpenedHere;  // 1 when the constructor opened the mutex in this process
  APIRET rc;          // last return code of the semaphore calls

 private:
  // Thread cleanup: with flag 1 (the thread dies) releases the mutex if held.
  static void Release(ULONG fTerminating, ULONG_PTR ulData, ULONG_PTR ulValue);
  APIRET Request();
  void ReplaceDeadMutex();

  HMTX* phmtxShared;  // the caller's handle variable
};
