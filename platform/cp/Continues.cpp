/*
 * Counts SIGCONT deliveries in one lock-free atomic, which signal handlers raise through
 * NoteContinue and DosQueryContinueCount reads.
 */
#include "Continues.h"

#include <signal.h>

#include <atomic>
#include <cstring>

#include "os2cp.h"

namespace cp {

namespace {

static_assert(std::atomic<ULONG>::is_always_lock_free, "usable in a signal handler");
std::atomic<ULONG> g_cContinues{0};

void OnContinue(int) { NoteContinue(); }

}  // namespace

void NoteContinue() { g_cContinues.fetch_add(1); }

void InstallContinueCounter() {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = OnContinue;
  sigemptyset(&sa.sa_mask);
  // Without this flag, a restartable system call that the handler interrupts would fail with
  // EINTR.
  sa.sa_flags = SA_RESTART;
  sigaction(SIGCONT, &sa, nullptr);
}

}  // namespace cp

extern "C" ULONG DosQueryContinueCount(void) { return cp::g_cContinues.load(); }
