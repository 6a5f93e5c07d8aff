// A scoped hold of the recorder's position mutex (hmtxPos) for the threads
// that move the playing position. A mutex that cannot be had (the
// run is being torn down) is not held, and the caller goes on.
#pragma once

#include "os2cp.h"

class CPosLock {
 public:
  explicit CPosLock(HMTX hmtx);
  ~CPosLock();
  CPosLock(const CPosLock&) = delete;
  CPosLock& operator=(const CPosLock&) = delete;

 private:
  HMTX hmtxHeld;  // 0 when not held
};
