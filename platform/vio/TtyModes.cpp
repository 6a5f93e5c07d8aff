// Raw mode and its undoing; everything here is usable in a signal handler.
#include "TtyModes.h"

#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

#include "os2cp.h"

namespace vio {

namespace {

constexpr char kEnterRaw[] = "\x1b[?25l\x1b=";     // hide cursor, keypad application mode
constexpr char kMouseOn[] = "\x1b[?1000h\x1b[?1002h\x1b[?1006h";
constexpr char kMouseOff[] = "\x1b[?1006l\x1b[?1002l\x1b[?1000l";
// Leading Esc ends a sequence that a killed writer left half sent.
constexpr char kRestore[] = "\x1b\x1b[0m\x1b[?1006l\x1b[?1002l\x1b[?1000l\x1b>\x1b[?25h";

int g_fd = -1;
struct termios g_tmSaved;
struct termios g_tmRaw;
volatile sig_atomic_t g_fActive = 0;  // TtyStart succeeded
volatile sig_atomic_t g_fRaw = 0;     // the terminal is in raw mode now
volatile sig_atomic_t g_fMouse = 0;   // reporting wanted
volatile sig_atomic_t g_fResized = 0;
volatile sig_atomic_t g_fContinued = 0;

void EnterRaw() {
  tcsetattr(g_fd, TCSANOW, &g_tmRaw);
  TtyWrite(g_fd, kEnterRaw, sizeof kEnterRaw - 1);
  if (g_fMouse) TtyWrite(g_fd, kMouseOn, sizeof kMouseOn - 1);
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

void OnContinue(int) {
  int iErrno = errno;
  if (g_fActive) {
    EnterRaw();
    g_fContinued = 1;
  }
  errno = iErrno;
}

void OnResize(int) { g_fResized = 1; }

void RestoreAtExit() { TtyRestore(); }

}  // namespace

bool TtyWrite(int fd, const void* pv, unsigned long cb) {
  const char* p = static_cast<const char*>(pv);
  while (cb) {
    ssize_t n = write(fd, p, cb);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return false;
    }
    p += n;
    cb -= static_cast<unsigned long>(n);
  }
  return true;
}

bool TtyStart(int fd) {
  if (tcgetattr(fd, &g_tmSaved) != 0) return false;
  g_tmRaw = g_tmSaved;
  g_tmRaw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
  g_tmRaw.c_lflag |= ISIG;
  g_tmRaw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
  g_tmRaw.c_cc[VMIN] = 1;
  g_tmRaw.c_cc[VTIME] = 0;
  g_fd = fd;
  if (tcsetattr(fd, TCSANOW, &g_tmRaw) != 0) {
    g_fd = -1;
    return false;
  }
  TtyWrite(fd, kEnterRaw, sizeof kEnterRaw - 1);
  g_fRaw = 1;
  g_fActive = 1;
  atexit(RestoreAtExit);
  DosAddRestoreHook(TtyRestore);
  SetHandler(SIGTSTP, OnStop);
  SetHandler(SIGCONT, OnContinue);
  SetHandler(SIGWINCH, OnResize);
  return true;
}

void TtySetMouse(bool fOn) {
  g_fMouse = fOn;
  if (g_fRaw) {
    if (fOn)
      TtyWrite(g_fd, kMouseOn, sizeof kMouseOn - 1);
    else
      TtyWrite(g_fd, kMouseOff, sizeof kMouseOff - 1);
  }
}

void TtyRestore() {
  if (!g_fRaw || g_fd < 0) return;
  g_fRaw = 0;
  TtyWrite(g_fd, kRestore, sizeof kRestore - 1);
  tcsetattr(g_fd, TCSANOW, &g_tmSaved);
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

}  // namespace vio
