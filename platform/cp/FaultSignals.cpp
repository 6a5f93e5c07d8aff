// Hardware faults (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP) as OS/2
// exceptions, dispatched on the faulting thread, on its alternate signal
// stack. Everything here is async-signal-safe.
//
// A handler answering XCPT_CONTINUE_EXECUTION resumes the thread with the
// context record as the handler left it (instruction pointer, stack pointer,
// integer registers, flags). A thread without any record gets the handler
// set with DosSetUnguardedHandler. When no handler continues, the process ends with
// exit code 3 after the exit list and the restore hooks. A fault inside a
// handler is dispatched again (EH_NESTED_CALL); more than kMaxNesting nested
// faults, or a fault while the process is ending, end the process at once.
#include <errno.h>
#include <signal.h>

#include <cstring>
#include <initializer_list>

#include "ExceptionDispatch.h"
#include "ProcessEnd.h"
#include "SignalDepth.h"
#include "Signals.h"

namespace cp {

namespace {

constexpr int kMaxNesting = 4;

ULONG SegvAccess(const ucontext_t* puc) {
#if defined(__x86_64__)
  const greg_t trapno = puc->uc_mcontext.gregs[REG_TRAPNO];
  const greg_t err = puc->uc_mcontext.gregs[REG_ERR];
  if (trapno == 14) {  // page fault: error code bit 4 fetch, bit 1 write
    if (err & 0x10) return XCPT_EXECUTE_ACCESS;
    return (err & 0x2) ? XCPT_WRITE_ACCESS : XCPT_READ_ACCESS;
  }
  return XCPT_SPACE_ACCESS;  // general protection: no usable address
#else
  (void)puc;
  return XCPT_UNKNOWN_ACCESS;
#endif
}

ULONG FpeNumber(int iCode) {
  switch (iCode) {
    case FPE_INTDIV: return XCPT_INTEGER_DIVIDE_BY_ZERO;
    case FPE_INTOVF: return XCPT_INTEGER_OVERFLOW;
    case FPE_FLTDIV: return XCPT_FLOAT_DIVIDE_BY_ZERO;
    case FPE_FLTRES: return XCPT_FLOAT_INEXACT_RESULT;
    case FPE_FLTINV: return XCPT_FLOAT_INVALID_OPERATION;
    case FPE_FLTOVF: return XCPT_FLOAT_OVERFLOW;
    case FPE_FLTSUB: return XCPT_FLOAT_STACK_CHECK;
    case FPE_FLTUND: return XCPT_FLOAT_UNDERFLOW;
    default: return XCPT_FLOAT_INVALID_OPERATION;
  }
}

void FillReport(int sig, const siginfo_t* psi, const ucontext_t* puc, PEXCEPTIONREPORTRECORD prep) {
  std::memset(prep, 0, sizeof *prep);
  prep->ExceptionAddress = reinterpret_cast<PVOID>(InstructionPointer(puc));
  switch (sig) {
    case SIGSEGV:
      prep->ExceptionNum = XCPT_ACCESS_VIOLATION;
      prep->cParameters = 2;
      prep->ExceptionInfo[0] = SegvAccess(puc);
      prep->ExceptionInfo[1] = reinterpret_cast<ULONG_PTR>(psi->si_addr);
      break;
    case SIGBUS:
      prep->ExceptionNum = psi->si_code == BUS_ADRALN ? XCPT_DATATYPE_MISALIGNMENT : XCPT_IN_PAGE_ERROR;
      prep->cParameters = 2;
      prep->ExceptionInfo[0] = XCPT_READ_ACCESS;
      prep->ExceptionInfo[1] = reinterpret_cast<ULONG_PTR>(psi->si_addr);
      break;
    case SIGFPE:
      prep->ExceptionNum = FpeNumber(psi->si_code);
      break;
    case SIGILL:
      prep->ExceptionNum = (psi->si_code == ILL_PRVOPC || psi->si_code == ILL_PRVREG)
                               ? XCPT_PRIVILEGED_INSTRUCTION
                               : XCPT_ILLEGAL_INSTRUCTION;
      break;
    default:  // SIGTRAP
      prep->ExceptionNum = XCPT_BREAKPOINT;
      break;
  }
}

void OnFault(int sig, siginfo_t* psi, void* pv) {
  const int iSavedErrno = errno;
  ucontext_t* puc = static_cast<ucontext_t*>(pv);
  CSignalDepth depth(puc);
  if (depth.Depth() > kMaxNesting || ProcessEnding()) EndProcessUnhandled(true);
  EXCEPTIONREPORTRECORD rep;
  FillReport(sig, psi, puc, &rep);
  if (depth.Depth() > 1) rep.fHandlerFlags |= EH_NESTED_CALL;
  CONTEXTRECORD ctx;
  ContextFromUcontext(puc, &ctx);
  if (DispatchToChain(&rep, &ctx) == XCPT_CONTINUE_EXECUTION ||
      DispatchUnguarded(&rep, &ctx) == XCPT_CONTINUE_EXECUTION) {
    ContextToUcontext(&ctx, puc);
    errno = iSavedErrno;
    return;
  }
  EndProcessUnhandled(true);
}

}  // namespace

void InstallFaultHandlers() {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_sigaction = OnFault;
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP}) sigaction(sig, &sa, nullptr);
}

}  // namespace cp
