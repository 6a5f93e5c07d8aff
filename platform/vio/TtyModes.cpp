// Raw mode and its undoing; everything here is usable in a signal handler.
#include "TtyModes.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

#include "../cp/Continues.h"
#include "os2cp.h"

namespace vio {

namespace {

constexpr char kEnterRaw[] = "\x1b[?25l\x1b=";     // hide cursor, keypad application mode
constexpr char kMouseOn[] = "\x1b[?1000h\x1b[?1002h\x1b[?1006h";
constexpr char kMouseOff[] = "\x1b[?1006l\x1b[?1002l\x1b[?1000l";
// Leading Esc ends a sequence that a killed writer left half sent.
constexpr char kRestore[] = "\x1b\x1b[0m\x1b[?1006l\x1b[?1002l\x1b[?1000l\x1b>\x1b[?7h\x1b[?25h";
// The same without the rendition (a shell's line may be being drawn).
constexpr char kRestoreModes[] = "\x1b[?1006l\x1b[?1002l\x1b[?1000l\x1b>\x1b[?7h\x1b[?25h";

int g_fd = -1;
struct termios g_tmSaved;
struct termios g_tmRaw;
// Lock-free atomics: set by signal handlers and read by the input thread.
static_assert(std::atomic<int>::is_always_lock_free, "flags usable in signal handlers");
std::atomic<int> g_fActive{0};  // TtyStart succeeded
std::atomic<int> g_fSaved{0};   // g_tmSaved and g_tmRaw hold the modes
std::atomic<int> g_fRaw{0};     // the terminal is in raw mode now
std::atomic<int> g_fMouse{0};   // reporting wanted
std::atomic<int> g_fSuspendAsKey{0};
std::atomic<int> g_fModesSent{0};  // cursor hidden, keypad mode sent to the terminal
std::atomic<int> g_fMouseSent{0};  // mouse reporting was turned on  // raw mode disables the suspend character
std::atomic<int> g_fResized{0};
std::atomic<int> g_fContinued{0};
// A pipe that the handlers of SIGWINCH and SIGCONT write a byte into, so
// that the input thread's wait ends at once (-1: none).
int g_afdWake[2] = {-1, -1};
std::atomic<int> g_cQueriesOpen{0};  // cursor queries not answered yet
static_assert(std::atomic<long long>::is_always_lock_free, "usable in signal handlers");
std::atomic<long long> g_llLastQueryMs{0};  // monotonic time of the last cursor query

// How long the restore waits for answers to cursor queries still open: at
// most this long, and no longer than until an answer to the last query is
// this late (one that has not come by then is lost, not on its way).
constexpr long long kOpenAnswerWaitMs = 300;
constexpr long long kLateAnswerMs = 1000;
// Mouse reports in flight at the end: drained until none came for this
// long, at most kMouseDrainMaxMs.
constexpr long long kMouseQuietMs = 60;
constexpr long long kMouseDrainMaxMs = 300;

long long MonotonicMs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// The modes the terminal has now, and the raw modes made from them.
bool SaveModes() {
  if (tcgetattr(g_fd, &g_tmSaved) != 0) return false;
  g_tmRaw = g_tmSaved;
  g_tmRaw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
  g_tmRaw.c_lflag |= ISIG;
  g_tmRaw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
  g_tmRaw.c_cc[VMIN] = 1;
  g_tmRaw.c_cc[VTIME] = 0;
  g_fSaved = 1;
  return true;
}

// tcsetattr with SIGTTOU blocked: a process that has just been sent to the
// background puts the modes back instead of being stopped.
int SetModes(const struct termios* ptm) {
  sigset_t set, setOld;
  sigemptyset(&set);
  sigaddset(&set, SIGTTOU);
  pthread_sigmask(SIG_BLOCK, &set, &setOld);
  int r = tcsetattr(g_fd, TCSANOW, ptm);
  pthread_sigmask(SIG_SETMASK, &setOld, nullptr);
  return r;
}

void EnterRaw() {
  if (!g_fSaved && !SaveModes()) return;
  struct termios tm = g_tmRaw;
  if (g_fSuspendAsKey) tm.c_cc[VSUSP] = _POSIX_VDISABLE;
  SetModes(&tm);
  TtyWrite(g_fd, kEnterRaw, sizeof kEnterRaw - 1);
  g_fModesSent = 1;
  if (g_fMouse) {
    TtyWrite(g_fd, kMouseOn, sizeof kMouseOn - 1);
    g_fMouseSent = 1;
  }
  g_fRaw = 1;
}

void SetHandler(int sig, void (*pfn)(int)) {
  struct sigaction sa;
  memset(&sa, 0, sizeof sa);
  sa.sa_handler = pfn;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(sig, &sa, nullptr);
}

void OnStop(int) {
  int iErrno = errno;
  TtyRestore();
  SetHandler(SIGTSTP, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  kill(getpid(), SIGTSTP);  // stops here until SIGCONT
  SetHandler(SIGTSTP, OnStop);
  errno = iErrno;
}

void WakeInput() {
  if (g_afdWake[1] < 0) return;
  const char ch = 0;
  ssize_t n = write(g_afdWake[1], &ch, 1);  // a full pipe wakes the reader already
  (void)n;
}

void OnContinue(int) {
  int iErrno = errno;
  cp::NoteContinue();
  if (g_fActive) {
    if (TtyIsForeground()) EnterRaw();  // after "bg" the terminal stays the shell's
    g_fContinued = 1;
    WakeInput();
  }
  errno = iErrno;
}

void OnResize(int) {
  int iErrno = errno;
  g_fResized = 1;
  WakeInput();
  errno = iErrno;
}

void RestoreAtExit() { TtyRestore(); }

}  // namespace

bool TtyWrite(int fd, const void* pv, unsigned long cb, int msStall) {
  const char* p = static_cast<const char*>(pv);
  long long llStallEnd = MonotonicMs() + msStall;
  while (cb) {
    const ssize_t n = write(fd, p, cb);
    if (n > 0) {
      p += n;
      cb -= static_cast<unsigned long>(n);
      llStallEnd = MonotonicMs() + msStall;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return false;
    // No room: wait for the terminal to take some, up to the end of the stall.
    const long long llLeft = llStallEnd - MonotonicMs();
    if (llLeft <= 0) return false;
    struct pollfd pfd = {fd, POLLOUT, 0};
    const int r = poll(&pfd, 1, static_cast<int>(llLeft));
    if (r < 0 && errno != EINTR) return false;
    if (r > 0 && (pfd.revents & (POLLERR | POLLHUP | POLLNVAL))) return false;
  }
  return true;
}

bool TtyIsForeground() {
  if (g_fd < 0) return false;
  pid_t pgrp = tcgetpgrp(g_fd);
  return pgrp >= 0 && pgrp == getpgrp();
}

void TtyResume() {
  // Also when raw mode was on: a SIGSTOP skips the restore, and the shell
  // then puts its own modes on the terminal.
  if (g_fActive && TtyIsForeground()) EnterRaw();
}

bool TtyStart(int fd) {
  // Non-blocking: the input thread and the restore (at exit, on SIGTSTP)
  // both read the terminal, and a read after poll finds nothing when the
  // other took the bytes first; a terminal that takes no output holds no
  // writer for good.
  const int flFlags = fcntl(fd, F_GETFL);
  if (flFlags >= 0) fcntl(fd, F_SETFL, flFlags | O_NONBLOCK);
  g_fd = fd;
  if (TtyIsForeground()) {
    // In the background the modes are those of the shell's line editor:
    // they are saved when the program gets the terminal.
    if (!SaveModes() || SetModes(&g_tmRaw) != 0) {
      g_fd = -1;
      g_fSaved = 0;
      return false;
    }
    TtyWrite(fd, kEnterRaw, sizeof kEnterRaw - 1);
    g_fModesSent = 1;
    g_fRaw = 1;
  } else {
    struct termios tm;
    if (tcgetattr(fd, &tm) != 0) {
      g_fd = -1;
      return false;
    }
  }
  if (pipe2(g_afdWake, O_CLOEXEC | O_NONBLOCK) != 0) g_afdWake[0] = g_afdWake[1] = -1;
  g_fActive = 1;
  atexit(RestoreAtExit);
  DosAddRestoreHook(TtyRestore);
  SetHandler(SIGTSTP, OnStop);
  SetHandler(SIGCONT, OnContinue);
  SetHandler(SIGWINCH, OnResize);
  return true;
}

void TtySetSuspendKey(bool fAsKey) {
  g_fSuspendAsKey = fAsKey ? 1 : 0;
  if (g_fRaw && g_fSaved && TtyIsForeground()) {
    struct termios tm = g_tmRaw;
    if (fAsKey) tm.c_cc[VSUSP] = _POSIX_VDISABLE;
    SetModes(&tm);
  }
}

void TtySetMouse(bool fOn) {
  g_fMouse = fOn;
  if (g_fRaw && TtyIsForeground()) {
    if (fOn) {
      TtyWrite(g_fd, kMouseOn, sizeof kMouseOn - 1);
      g_fMouseSent = 1;
    } else {
      TtyWrite(g_fd, kMouseOff, sizeof kMouseOff - 1);
    }
  }
}

void TtyNoteCursorQuery() {
  g_llLastQueryMs.store(MonotonicMs());
  g_cQueriesOpen.fetch_add(1);
}

void TtyNoteCursorReport() {
  int c = g_cQueriesOpen.load();
  while (c > 0 && !g_cQueriesOpen.compare_exchange_weak(c, c - 1)) {
  }
}

namespace {

// Still in raw mode: reads and drops what arrives until every open cursor
// query has had its answer ("ESC [ row ; col R"), for a bounded time. The
// input thread may take the answer first (it counts it as well).
void TakeOpenAnswers() {
  if (g_cQueriesOpen.load() <= 0) return;
  long long msLeft = g_llLastQueryMs.load() + kLateAnswerMs - MonotonicMs();
  if (msLeft > kOpenAnswerWaitMs) msLeft = kOpenAnswerWaitMs;
  while (g_cQueriesOpen.load() > 0 && msLeft > 0) {
    struct pollfd pfd = {g_fd, POLLIN, 0};
    const int r = poll(&pfd, 1, 10);
    msLeft -= 10;
    if (r <= 0) continue;
    char ab[64];
    const ssize_t n = read(g_fd, ab, sizeof ab);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i)
      if (ab[i] == 'R') TtyNoteCursorReport();
  }
}

// After mouse reporting is turned off, reports the terminal sent before it
// took that in are still on their way (a slow link): what arrives is read
// and dropped until the input has been quiet for a moment, for a bounded
// time, so that none reaches the shell.
void DropLateMouseReports() {
  long long llQuietEnd = MonotonicMs() + kMouseQuietMs;
  const long long llEnd = MonotonicMs() + kMouseDrainMaxMs;
  for (;;) {
    const long long llNow = MonotonicMs();
    const long long llWait = (llQuietEnd < llEnd ? llQuietEnd : llEnd) - llNow;
    if (llWait <= 0) return;
    struct pollfd pfd = {g_fd, POLLIN, 0};
    const int r = poll(&pfd, 1, static_cast<int>(llWait));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return;
    char ab[256];
    const ssize_t n = read(g_fd, ab, sizeof ab);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) return;
    llQuietEnd = MonotonicMs() + kMouseQuietMs;
  }
}

// A write from the background with SIGTTOU blocked (a terminal with tostop
// would stop the process otherwise).
void WriteInBackground(const char* pch, unsigned long cb) {
  sigset_t set, setOld;
  sigemptyset(&set);
  sigaddset(&set, SIGTTOU);
  pthread_sigmask(SIG_BLOCK, &set, &setOld);
  TtyWrite(g_fd, pch, cb, 0);
  pthread_sigmask(SIG_SETMASK, &setOld, nullptr);
}

}  // namespace

void TtyRestore() {
  if (!g_fRaw || g_fd < 0) return;
  const bool fForeground = TtyIsForeground();
  if (fForeground) TakeOpenAnswers();
  g_fRaw = 0;
  if (fForeground) {
    const bool fMouseWasOn = g_fMouseSent.exchange(0) != 0;
    TtyWrite(g_fd, kRestore, sizeof kRestore - 1);
    if (fMouseWasOn) DropLateMouseReports();
  } else if (g_fModesSent) {
    // Sent away meanwhile (the shell took the terminal when the parent
    // ended, as under watch): the modes that the program set go back all
    // the same; the sequences show nothing on the shell's line.
    WriteInBackground(kRestoreModes, sizeof kRestoreModes - 1);
  }
  g_fModesSent = 0;
  SetModes(&g_tmSaved);
}

bool TtyTakeResized() {
  if (!g_fResized) return false;
  g_fResized = 0;
  return true;
}

bool TtyTakeContinued() {
  if (!g_fContinued) return false;
  g_fContinued = 0;
  return true;
}

bool TtyChangePending() { return g_fResized || g_fContinued; }

int TtyWakeFd() { return g_afdWake[0]; }

void TtyTakeWakes() {
  char ach[64];
  while (g_afdWake[0] >= 0 && read(g_afdWake[0], ach, sizeof ach) > 0) {
  }
}

}  // namespace vio
