// DosEnterCritSec/DosExitCritSec: one process-wide recursive lock. Unlike on
// OS/2 it does not stop the other threads; it serves the one use the program
// has for it, creating a semaphore once.
#include <pthread.h>

#include "os2cp.h"

namespace {
pthread_mutex_t g_mtxCritSec = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;
}

extern "C" APIRET DosEnterCritSec(void) {
  pthread_mutex_lock(&g_mtxCritSec);
  return NO_ERROR;
}

extern "C" APIRET DosExitCritSec(void) {
  // Unlocking a lock that the caller does not hold fails (EPERM).
  if (pthread_mutex_unlock(&g_mtxCritSec) != 0) return ERROR_CRITSEC_UNDERFLOW;
  return NO_ERROR;
}
