// CDartLock: hmtxDart held by a mixer callback for its whole duration. The
// mixer's thread is never ended from outside, so the lock needs no thread
// cleanup and, unlike CSem, allocates nothing in the usual case; a request
// that fails (a mutex whose owner died) is handed to CSem, which replaces
// the mutex, or throws its code.
//
// While a Close is under way (cClosing not 0) the callback gives up instead
// of waiting: Close holds the mutex while the mixer waits for the callback
// to return, and frees the descriptors only after it has.
//
// No guards: taken for every buffer; a fault shows under the event routine's.
#pragma once

#include <atomic>
#include <optional>

#include "Sem.h"
#include "os2cp.h"

class CDartLock {
 public:
  CDartLock(HMTX& hmtx, const std::atomic<ULONG>& cClosing) : hmtxHeld(hmtx), fHeld(false) {
    for (;;) {
      APIRET rc = DosRequestMutexSem(hmtx, POLL_MS);
      if (rc == NO_ERROR) {
        fHeld = true;
        return;
      }
      if (rc != ERROR_TIMEOUT) break;
      if (cClosing.load()) return;
    }
    sem.emplace(hmtx, -1);
  }
  ~CDartLock() noexcept(false) {
    if (fHeld) DosReleaseMutexSem(hmtxHeld);
  }
  CDartLock(const CDartLock&) = delete;
  CDartLock& operator=(const CDartLock&) = delete;

  // False when the callback gave up because the device is being closed.
  bool Held() const { return fHeld || sem.has_value(); }

 private:
  static const ULONG POLL_MS = 10;  // how often a waiting callback looks for a Close
  HMTX hmtxHeld;
  bool fHeld;
  std::optional<CSem> sem;
};
