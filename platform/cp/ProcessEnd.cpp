// Ending the process through the layer: exit list, restore hooks, _exit.
#include "ProcessEnd.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "EndingSignals.h"
#include "ExitList.h"

namespace cp {

namespace {

std::atomic<bool> g_fEnding;
std::atomic<int> g_iExitCode;

// Seconds that the exit list may take when it runs in signal context before
// the process ends without it.
constexpr unsigned kWatchdogSeconds = 10;

[[noreturn]] void FinalExit() {
  DosRunRestoreHooks();
  _exit(g_iExitCode.load());
}

void OnWatchdog(int) { FinalExit(); }

// Gives sig the handler (or SIG_DFL) and lets it reach this thread.
void SetAndUnblock(int sig, void (*pfnHandler)(int)) {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = pfnHandler;
  sigemptyset(&sa.sa_mask);
  sigaction(sig, &sa, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void StartWatchdog() {
  SetAndUnblock(SIGALRM, OnWatchdog);
  alarm(kWatchdogSeconds);
}

// A fault inside an exit-list routine then reaches the fault handler, which
// sees that the process is ending and ends it at once.
void UnblockFaults() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP}) sigaddset(&set, sig);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

// Only the first way out runs the exit list; a second one (a fault or a
// signal during the exit list) ends the process at once.
bool Begin(int iCode) {
  if (g_fEnding.exchange(true)) return false;
  g_iExitCode.store(iCode);
  return true;
}

}  // namespace

bool ProcessEnding() { return g_fEnding.load(); }

void EndProcess(ULONG ulCode) {
  if (!Begin(int(ulCode))) FinalExit();
  RunExitList(TC_EXIT);
  DosRunRestoreHooks();
  std::fflush(nullptr);
  if (const int sig = PendingEndingSignal()) DieBySignal(sig);
  _exit(int(ulCode));
}

void DieBySignal(int sig) {
  SetAndUnblock(sig, SIG_DFL);
  raise(sig);
  _exit(128 + sig);
}

void EndProcessUnhandled(bool fSignalContext) {
  if (!Begin(3)) FinalExit();
  if (fSignalContext) {
    StartWatchdog();
    UnblockFaults();
  }
  RunExitList(TC_TRAP);
  DosRunRestoreHooks();
  if (!fSignalContext) std::fflush(nullptr);
  _exit(3);
}

void EndProcessBySignal(int sig) {
  if (Begin(128 + sig)) {
    StartWatchdog();
    RunExitList(TC_KILLPROCESS);
  }
  DosRunRestoreHooks();
  DieBySignal(sig);
}

}  // namespace cp
