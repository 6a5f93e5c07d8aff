// CRingLock: the lock of the record path's ring (CBuffer). It is held for a
// few hundred nanoseconds to a microsecond at a time (a position update, one
// mixer buffer's copy; at most a block's allocation and copy when the ring
// is resized or renewed), never across a wait or a file write, by the
// recording callback once per buffer and by the writer twice per piece. A
// request that finds it taken spins on it briefly before it sleeps, so the
// two threads meeting at it cost no system call in the common case. Not
// recursive; not a kill point.
#pragma once

#include <mutex>

#include "os2def.h"

class CRingLock {
 public:
  CRingLock() = default;
  CRingLock(const CRingLock&) = delete;
  CRingLock& operator=(const CRingLock&) = delete;

  // Takes the lock. With ulTimeout SEM_IMMEDIATE_RETURN only the spin is
  // tried (false: not had); any other time-out waits until it is had, which
  // the short holds keep short.
  bool Request(ULONG ulTimeout);
  void Release() { mtx.unlock(); }

 private:
  std::mutex mtx;
};
