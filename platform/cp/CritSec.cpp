// DosEnterCritSec/DosExitCritSec: one process-wide recursive lock. Unlike on
// OS/2 it does not stop the other threads; it serves the one use the program
// has for it, creating a semaphore once.
#include <pthread.h>

#include <atomic>

#include "os2cp.h"

namespace {
pthread_mutex_t g_mtxCritSec = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;
// The holder's kernel-independent identity and its nesting, both written only
// by the holder; a thread that does not hold the lock never unlocks it.
std::atomic<pthread_t> g_owner{};
std::atomic<bool> g_fOwned{false};
unsigned g_cNesting;  // the holder's own
}  // namespace

extern "C" APIRET DosEnterCritSec(void) {
  pthread_mutex_lock(&g_mtxCritSec);
  if (g_cNesting++ == 0) {
    g_owner.store(pthread_self(), std::memory_order_relaxed);
    g_fOwned.store(true, std::memory_order_release);
  }
  return NO_ERROR;
}

extern "C" APIRET DosExitCritSec(void) {
  if (!g_fOwned.load(std::memory_order_acquire) ||
      !pthread_equal(g_owner.load(std::memory_order_relaxed), pthread_self()))
    return ERROR_CRITSEC_UNDERFLOW;
  if (--g_cNesting == 0) g_fOwned.store(false, std::memory_order_release);
  pthread_mutex_unlock(&g_mtxCritSec);
  return NO_ERROR;
}
