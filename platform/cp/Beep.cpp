// DosBeep: the terminal's bell when a terminal is attached, then the
// duration is waited (a blocking call: DosKillThread ends it). Only
// async-signal-safe calls (open, write, close, clock_nanosleep): the trap
// report beeps from a signal handler.
//
// The wait is clock_nanosleep, as in DosSleep, not nanosleep: a kill unwinds
// the thread from inside the call, and a wrapper that a tool puts around
// nanosleep (ThreadSanitizer's) is left without running its exit, so that
// the tool no longer sees the thread's later locks.
#include <errno.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include "Cancel.h"
#include "os2cp.h"

#define ERROR_INVALID_FREQUENCY 395u

extern "C" APIRET DosBeep(ULONG freq, ULONG dur) {
  if (freq < 37 || freq > 32766) return ERROR_INVALID_FREQUENCY;
  int fd = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd >= 0) {
    ssize_t n;
    do {
      n = write(fd, "\a", 1);
    } while (n < 0 && errno == EINTR);
    close(fd);
  }
  struct timespec ts = {static_cast<time_t>(dur / 1000), static_cast<long>(dur % 1000) * 1000000};
  cp::BlockingCall([&] {
    while (clock_nanosleep(CLOCK_MONOTONIC, 0, &ts, &ts) == EINTR) {
    }
  });
  return NO_ERROR;
}
