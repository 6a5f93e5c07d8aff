// Dispatch depth of fault and signal handlers (see SignalDepth.h).
#include "SignalDepth.h"

#include <signal.h>

#include <cstdint>

#include "ExceptionDispatch.h"

namespace cp {

namespace {

// The thread's alternate stack, if it has one that is enabled.
bool AltStack(stack_t* pss) { return sigaltstack(nullptr, pss) == 0 && !(pss->ss_flags & SS_DISABLE); }

}  // namespace

bool InSignalContext() {
  ThreadFlags& f = Flags();
  if (f.iSignalDepth == 0) return false;
  stack_t ss;
  if (AltStack(&ss) && !(ss.ss_flags & SS_ONSTACK)) {
    f.iSignalDepth = 0;  // the dispatches were left by siglongjmp
    return false;
  }
  return true;
}

CSignalDepth::CSignalDepth(const ucontext_t* puc) {
  ThreadFlags& f = Flags();
  stack_t ss;
  if (f.iSignalDepth > 0 && AltStack(&ss)) {
    const uintptr_t sp = StackPointer(puc);
    const uintptr_t lo = reinterpret_cast<uintptr_t>(ss.ss_sp);
    if (sp < lo || sp >= lo + ss.ss_size) f.iSignalDepth = 0;
  }
  iDepth_ = ++f.iSignalDepth;
}

}  // namespace cp
