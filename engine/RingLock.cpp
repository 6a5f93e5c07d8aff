// CRingLock: a short spin before the wait.
#include "RingLock.h"

#include "Trap.h"
#include "os2cp.h"

namespace {

// About a microsecond of tries: longer than the lock is held, far shorter
// than a sleep and a wake-up.
const int LOCK_SPINS = 200;

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  __asm__ __volatile__("yield");
#endif
}

}  // namespace

bool CRingLock::Request(ULONG ulTimeout) {
  YM_GUARD("CRingLock::Request");
  for (int i = 0; i < LOCK_SPINS; ++i) {
    if (mtx.try_lock()) return true;
    CpuRelax();
  }
  if (ulTimeout == SEM_IMMEDIATE_RETURN) return false;
  mtx.lock();
  return true;
}
