// Small helpers over pthread mutexes and condition variables for the layer:
// a scoped lock that also unlocks when a thread's stack unwinds, condition
// variables on the monotonic clock and deadlines in milliseconds.
#pragma once

#include <pthread.h>
#include <time.h>

#include <cstdint>

namespace cp {

class CLock {
 public:
  explicit CLock(pthread_mutex_t* pm) : pm_(pm) { pthread_mutex_lock(pm_); }
  ~CLock() { pthread_mutex_unlock(pm_); }
  CLock(const CLock&) = delete;
  CLock& operator=(const CLock&) = delete;

 private:
  pthread_mutex_t* pm_;
};

// A condition variable whose timed waits run on CLOCK_MONOTONIC.
inline void InitMonotonicCond(pthread_cond_t* pc) {
  pthread_condattr_t attr;
  pthread_condattr_init(&attr);
  pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
  pthread_cond_init(pc, &attr);
  pthread_condattr_destroy(&attr);
}

inline uint64_t MonotonicNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return uint64_t(ts.tv_sec) * 1000000000u + uint64_t(ts.tv_nsec);
}

inline timespec TimespecFromNs(uint64_t ns) {
  timespec ts;
  ts.tv_sec = time_t(ns / 1000000000u);
  ts.tv_nsec = long(ns % 1000000000u);
  return ts;
}

// Waits on pc until woken or until the monotonic time deadlineNs (0: no
// limit). Returns false when the deadline has passed. A cancellation point.
inline bool WaitUntil(pthread_cond_t* pc, pthread_mutex_t* pm, uint64_t deadlineNs) {
  if (deadlineNs == 0) {
    pthread_cond_wait(pc, pm);
    return true;
  }
  const timespec ts = TimespecFromNs(deadlineNs);
  pthread_cond_timedwait(pc, pm, &ts);
  return MonotonicNs() < deadlineNs;
}

// Deadline for a wait of ms milliseconds; 0 for SEM_INDEFINITE_WAIT.
inline uint64_t DeadlineAfterMs(uint32_t ms) {
  if (ms == 0xFFFFFFFFu) return 0;
  return MonotonicNs() + uint64_t(ms) * 1000000u;
}

}  // namespace cp
