/*
 * Records once which signals are set to SIG_IGN and later consults that table to choose between a
 * caller's handler and SIG_IGN. Before the snapshot the table is all false, so handlers would be
 * installed unconditionally.
 */
#include "InheritedIgnores.h"

#include <signal.h>

#include <atomic>
#include <cstring>

namespace cp {

namespace {

std::atomic<bool> g_fNoted{false};
bool g_afIgnored[NSIG];

}  // namespace

void NoteInheritedIgnores() {
  if (g_fNoted.exchange(true)) return;
  for (int sig = 1; sig < NSIG; ++sig) {
    struct sigaction sa;
    // SA_SIGINFO is tested first because sa_handler may share storage with sa_sigaction.
    g_afIgnored[sig] = sigaction(sig, nullptr, &sa) == 0 &&
                       !(sa.sa_flags & SA_SIGINFO) && sa.sa_handler == SIG_IGN;
  }
}

bool IgnoredAtStart(int sig) { return sig > 0 && sig < NSIG && g_afIgnored[sig]; }

void SetUnlessIgnored(int sig, const struct sigaction* psa) {
  if (!IgnoredAtStart(sig)) {
    sigaction(sig, psa, nullptr);
    return;
  }
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = SIG_IGN;
  sigemptyset(&sa.sa_mask);
  sigaction(sig, &sa, nullptr);
}

}  // namespace cp
