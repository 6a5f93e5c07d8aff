// DosSleep on the monotonic clock; a blocking call (Cancel.h).
#include <errno.h>
#include <pthread.h>
#include <sched.h>
#include <time.h>

#include "Cancel.h"
#include "Sync.h"
#include "os2cp.h"

// Sleeps until an absolute deadline computed once, so waits resumed after signals add no time.
extern "C" APIRET DosSleep(ULONG ms) {
  if (ms == 0) {
    // A pending DosKillThread can take effect here although nothing waits.
    cp::BlockingCall([] { pthread_testcancel(); });
    sched_yield();
    return NO_ERROR;
  }
  // Widened before multiplying: 5000 ms is 5000000000 ns, beyond 32 bits.
  const timespec tsEnd = cp::TimespecFromNs(cp::MonotonicNs() + uint64_t(ms) * 1000000u);
  cp::BlockingCall([&] {
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &tsEnd, nullptr) == EINTR) {
    }
  });
  return NO_ERROR;
}
