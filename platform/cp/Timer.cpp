// DosAsyncTimer/DosStopTimer: one-shot timers on the monotonic clock, served
// by one internal thread (started with the first timer). A timer posts its
// event once and is then gone; its handle becomes invalid.
#include <pthread.h>
#include <signal.h>

#include "SemInternal.h"
#include "Sync.h"

namespace {

constexpr ULONG kMaxTimers = 256;

// Slots are reused under g_mtx. ulGen outlives each timer, so a handle from an earlier use fails
// to match until the 16-bit count wraps.
struct Timer {
  bool fActive;
  ULONG ulGen;
  uint64_t ullDueNs;
  HSEM hsem;
};

Timer g_aTimers[kMaxTimers];
pthread_mutex_t g_mtx = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t g_cv;
bool g_fThreadRunning;

void* TimerThread(void*) {
  cp::CLock lock(&g_mtx);
  for (;;) {
    const uint64_t ullNow = cp::MonotonicNs();
    uint64_t ullNext = 0;
    for (Timer& t : g_aTimers) {
      if (!t.fActive) continue;
      if (t.ullDueNs <= ullNow) {
        t.fActive = false;
        const HSEM h = t.hsem;
        // The slot is already free and its semaphore copied to h, because DosAsyncTimer may refill
        // it while the mutex is released for the post.
        pthread_mutex_unlock(&g_mtx);
        DosPostEventSem(h);  // a closed event answers 6; nothing to do then
        pthread_mutex_lock(&g_mtx);
      } else if (ullNext == 0 || t.ullDueNs < ullNext) {
        ullNext = t.ullDueNs;
      }
    }
    if (ullNext == 0) {
      pthread_cond_wait(&g_cv, &g_mtx);
    } else if (ullNext > cp::MonotonicNs()) {
      const timespec ts = cp::TimespecFromNs(ullNext);
      pthread_cond_timedwait(&g_cv, &g_mtx, &ts);
    }
  }
  return nullptr;
}

// Under g_mtx.
bool StartThread() {
  if (g_fThreadRunning) return true;
  cp::InitMonotonicCond(&g_cv);
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  pthread_attr_setstacksize(&attr, 256 * 1024);
  sigset_t set;
  // With every signal blocked here, process-wide signals are delivered to other threads.
  sigfillset(&set);
  pthread_attr_setsigmask_np(&attr, &set);
  pthread_t th;
  g_fThreadRunning = pthread_create(&th, &attr, TimerThread, nullptr) == 0;
  pthread_attr_destroy(&attr);
  return g_fThreadRunning;
}

// Only the forking thread exists in the child: a mutex held by another thread would stay locked,
// and the timer thread is gone. Clearing the flag lets the next DosAsyncTimer start a new one.
void ForkChild() {
  pthread_mutex_init(&g_mtx, nullptr);
  g_fThreadRunning = false;
  for (Timer& t : g_aTimers) t.fActive = false;
}

__attribute__((constructor)) void RegisterFork() { pthread_atfork(nullptr, nullptr, ForkChild); }

}  // namespace

extern "C" APIRET DosAsyncTimer(ULONG ms, HSEM hsem, PHTIMER phtimer) {
  if (!phtimer) return ERROR_INVALID_PARAMETER;
  if (!cp::IsEventSem(hsem)) return ERROR_INVALID_HANDLE;
  cp::CLock lock(&g_mtx);
  if (!StartThread()) return ERROR_NOT_ENOUGH_MEMORY;
  for (ULONG i = 0; i < kMaxTimers; ++i) {
    Timer& t = g_aTimers[i];
    if (t.fActive) continue;
    t.fActive = true;
    t.ulGen = (t.ulGen + 1) & 0xFFFF;
    // Skipping zero keeps handles nonzero: 0xFFFF is followed by 1, and generation 1 in slot 0
    // gives 0x10001.
    if (t.ulGen == 0) t.ulGen = 1;
    t.ullDueNs = cp::MonotonicNs() + uint64_t(ms) * 1000000u;
    t.hsem = hsem;
    *phtimer = (t.ulGen << 16) | (i + 1);
    pthread_cond_signal(&g_cv);
    return NO_ERROR;
  }
  return ERROR_TS_NOTIMER;
}

extern "C" APIRET DosStopTimer(HTIMER htimer) {
  // A low half of 0 wraps to a huge index, which the range check rejects before the array is read.
  const ULONG i = (htimer & 0xFFFF) - 1;
  cp::CLock lock(&g_mtx);
  if (i >= kMaxTimers || !g_aTimers[i].fActive || g_aTimers[i].ulGen != (htimer >> 16))
    return ERROR_INVALID_HANDLE;
  g_aTimers[i].fActive = false;
  pthread_cond_signal(&g_cv);
  return NO_ERROR;
}
