// CRingLock: the lock of the record path's ring (CBuffer). It is held for a
// few hundred nanoseconds to a microsecond at a time (a position update, one
// mixer buffer's copy), by the recording callback once per buffer and by the
// writer twice per piece. A request that finds it taken spins on it briefly
// before it sleeps, so the two threads meeting at it cost no system call in
// the common case. Not recursive; not a kill point.
#pragma once

#include <mutex>

#include "os2def.h"

class CRingLock {
 public:
  CRingLock() = default;
  CRingLock(const CRingLock&) = delete;
  CRingLock& operator=(const CRingLock&) = delete;

  // Takes the lock within ulTimeout ms (SEM_INDEFINITE_WAIT: no limit,
  // SEM_IMMEDIATE_RETURN: only the spin); false when it was not
  // had.
  bool Request(ULONG ulTimeout);
  void Release() { mtx.unlock(); }

 private:
  std::timed_mutex mtx;
};
