// SIGINT, SIGTERM and SIGHUP: XCPT_SIGNAL on the thread that receives them
// (thread 1 or a thread the layer did not make: layer threads block them).
// When no handler continues execution, the interrupt routine set with
// DosSetInterruptRoutine runs on an internal thread, outside signal context,
// with the XCPT_SIGNAL_* number; without a routine the process ends as the
// signal would, after the exit list and the restore hooks. The same pipe
// and reader carry the ending signals (EndingSignals.h).
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <initializer_list>

#include "EndingSignals.h"
#include "InheritedIgnores.h"
#include "ExceptionDispatch.h"
#include "ProcessEnd.h"
#include "SignalDepth.h"
#include "Signals.h"
#include "Sync.h"

namespace cp {

namespace {

std::atomic<PFNINTERRUPT> g_pfnInterrupt;
int g_afdPipe[2] = {-1, -1};
std::atomic<bool> g_fReaderRunning;
pthread_mutex_t g_mtxReader = PTHREAD_MUTEX_INITIALIZER;

ULONG SignalCode(int sig) {
  switch (sig) {
    case SIGINT: return XCPT_SIGNAL_INTR;
    case SIGTERM: return XCPT_SIGNAL_KILLPROC;
    default: return XCPT_SIGNAL_BREAK;
  }
}

}  // namespace

bool PostToInterruptReader(int sig) {
  const unsigned char b = static_cast<unsigned char>(sig);
  return g_pfnInterrupt.load() && g_fReaderRunning.load() && write(g_afdPipe[1], &b, 1) == 1;
}

PFNINTERRUPT InterruptRoutine() { return g_pfnInterrupt.load(); }

namespace {

void OnInterrupt(int sig, siginfo_t*, void* pv) {
  const int iSavedErrno = errno;
  CSignalDepth depth(static_cast<ucontext_t*>(pv));
  EXCEPTIONREPORTRECORD rep;
  std::memset(&rep, 0, sizeof rep);
  rep.ExceptionNum = XCPT_SIGNAL;
  rep.cParameters = 1;
  rep.ExceptionInfo[0] = SignalCode(sig);
  ucontext_t* puc = static_cast<ucontext_t*>(pv);
  rep.ExceptionAddress = reinterpret_cast<PVOID>(InstructionPointer(puc));
  CONTEXTRECORD ctx;
  ContextFromUcontext(puc, &ctx);
  if (DispatchToChain(&rep, &ctx) != XCPT_CONTINUE_EXECUTION) {
    if (!PostToInterruptReader(sig)) EndProcessBySignal(sig);
  }
  errno = iSavedErrno;
}

void* ReaderThread(void*) {
  for (;;) {
    unsigned char b;
    const ssize_t n = read(g_afdPipe[0], &b, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n != 1) return nullptr;
    if (IsEndingSignal(b)) {
      OnEndingSignal(b);
      continue;
    }
    const PFNINTERRUPT pfn = g_pfnInterrupt.load();
    if (pfn)
      pfn(SignalCode(b));
    else
      EndProcessBySignal(b);
  }
}

// Under g_mtxReader.
bool StartReader() {
  if (g_fReaderRunning.load()) return true;
  if (g_afdPipe[0] < 0) return false;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  sigset_t set;
  sigfillset(&set);
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP}) sigdelset(&set, sig);
  pthread_attr_setsigmask_np(&attr, &set);
  pthread_t th;
  g_fReaderRunning.store(pthread_create(&th, &attr, ReaderThread, nullptr) == 0);
  pthread_attr_destroy(&attr);
  return g_fReaderRunning.load();
}

// A pipe of the child's own: the parent's reader must not see the child's
// signals.
bool OpenPipe() {
  if (pipe2(g_afdPipe, O_CLOEXEC) != 0) {
    g_afdPipe[0] = g_afdPipe[1] = -1;
    return false;
  }
  fcntl(g_afdPipe[1], F_SETFL, O_NONBLOCK);
  return true;
}

void ForkChild() {
  pthread_mutex_init(&g_mtxReader, nullptr);
  g_fReaderRunning.store(false);
  close(g_afdPipe[0]);
  close(g_afdPipe[1]);
  OpenPipe();
}

}  // namespace

// The layer's dispositions of SIGINT, SIGTERM, SIGHUP, SIGPIPE and the
// ending signals (SIGXFSZ among them, see EndingSignals.h); those ignored
// at start stay ignored.
void SetInterruptDispositions() {
  signal(SIGPIPE, SIG_IGN);
  SetEndingDispositions();
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_sigaction = OnInterrupt;
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&sa.sa_mask, sig);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) SetUnlessIgnored(sig, &sa);
}

void InstallInterruptHandlers() {
  NoteInheritedIgnores();
  OpenPipe();
  SetInterruptDispositions();
  pthread_atfork(nullptr, nullptr, ForkChild);
}

}  // namespace cp

extern "C" APIRET DosSetInterruptRoutine(PFNINTERRUPT pfn) {
  if (pfn) {
    cp::CLock lock(&cp::g_mtxReader);
    if (!cp::StartReader()) return ERROR_NOT_ENOUGH_MEMORY;
  }
  cp::g_pfnInterrupt.store(pfn);
  return NO_ERROR;
}

// A library that installs handlers of its own (the Rexx interpreter takes
// SIGINT, SIGTERM and SIGHUP when it starts a procedure) calls this to give
// them back to the layer.
extern "C" APIRET DosReclaimInterruptSignals(void) {
  cp::SetInterruptDispositions();
  return NO_ERROR;
}
