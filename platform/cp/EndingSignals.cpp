// Signals that end the process: the run ends first, then the process dies
// by the signal.
#include "EndingSignals.h"

#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <initializer_list>

#include "InheritedIgnores.h"
#include "ProcessEnd.h"
#include "Signals.h"
#include "os2cp.h"

namespace cp {

namespace {

constexpr int kaiEnding[] = {SIGQUIT, SIGABRT, SIGUSR1,   SIGUSR2, SIGALRM,
                             SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS};

std::atomic<int> g_iPending;

// The system's own SIGXFSZ at the file size limit comes as if the process
// had sent it to itself (the write that caused it answers EFBIG); one that
// the process raises itself is ignored as well.
bool IsFileSizeLimit(int sig, const siginfo_t* psi) {
  return sig == SIGXFSZ && psi && psi->si_pid == getpid();
}

void OnSignal(int sig, siginfo_t* psi, void*) {
  const int iSavedErrno = errno;
  if (IsFileSizeLimit(sig, psi)) {
    errno = iSavedErrno;
    return;
  }
  // abort() ends the process as soon as the handler returns: a process that
  // aborts itself ends here, as after a fault (with the exit list's watchdog).
  const bool fSelfAbort = sig == SIGABRT && psi && psi->si_pid == getpid();
  if (fSelfAbort || !PostToInterruptReader(sig)) EndProcessBySignal(sig);
  errno = iSavedErrno;
}

}  // namespace

bool IsEndingSignal(int sig) {
  for (int i : kaiEnding)
    if (i == sig) return true;
  return false;
}

void SetEndingDispositions() {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_sigaction = OnSignal;
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
  sigemptyset(&sa.sa_mask);
  for (int sig : kaiEnding) sigaddset(&sa.sa_mask, sig);
  for (int sig : kaiEnding) SetUnlessIgnored(sig, &sa);
}

void OnEndingSignal(int sig) {
  const PFNINTERRUPT pfn = InterruptRoutine();
  int iNone = 0;
  if (!pfn || !g_iPending.compare_exchange_strong(iNone, sig)) {
    const int iFirst = g_iPending.load();
    EndProcessBySignal(iFirst ? iFirst : sig);
  }
  pfn(XCPT_SIGNAL_KILLPROC);
}

int PendingEndingSignal() { return g_iPending.load(); }

}  // namespace cp
