// Calling the registered exception handlers of a thread, innermost first.
#include "ExceptionDispatch.h"

#include <atomic>
#include <cstdint>
#include <cstring>

#include "ExceptionChain.h"
#include "ThreadTable.h"

namespace cp {

namespace {

// A chain longer than this is taken for a corrupt one.
constexpr int kMaxChainLength = 100000;

// Checked before each record is dereferenced; with 8-byte pointers an address such as 0x1004 is
// refused, as it leaves a remainder of 4.
bool PlausibleRecord(PEXCEPTIONREGISTRATIONRECORD p) {
  return p && p != END_OF_CHAIN && (reinterpret_cast<uintptr_t>(p) % alignof(void*)) == 0;
}

// Shared by all threads, unlike the chain; null until DosSetUnguardedHandler stores a record.
std::atomic<PEXCEPTIONREGISTRATIONRECORD> g_pUnguarded;

}  // namespace

ULONG DispatchUnguarded(PEXCEPTIONREPORTRECORD prep, PCONTEXTRECORD pctx) {
  // Loaded once, so that the checks and the call use the same record even if another thread
  // replaces it meanwhile.
  const PEXCEPTIONREGISTRATIONRECORD p = g_pUnguarded.load();
  if (PlausibleRecord(ChainHead()) || !PlausibleRecord(p) || !p->ExceptionHandler)
    return XCPT_CONTINUE_SEARCH;
  return p->ExceptionHandler(prep, p, pctx, nullptr);
}

ULONG DispatchToChain(PEXCEPTIONREPORTRECORD prep, PCONTEXTRECORD pctx) {
  PEXCEPTIONREGISTRATIONRECORD p = ChainHead();
  for (int i = 0; i < kMaxChainLength && PlausibleRecord(p); ++i) {
    // Read before the call, because the handler may unregister or reuse its own record.
    PEXCEPTIONREGISTRATIONRECORD pNext = p->prev_structure;
    if (p->ExceptionHandler) {
      const ULONG ulAnswer = p->ExceptionHandler(prep, p, pctx, nullptr);
      if (ulAnswer == XCPT_CONTINUE_EXECUTION) return XCPT_CONTINUE_EXECUTION;
      if (ulAnswer == XCPT_CONTINUE_STOP) break;
    }
    p = pNext;
  }
  return XCPT_CONTINUE_SEARCH;
}

void DispatchTermination(ULONG ulXcpt) {
  ThreadFlags& f = Flags();
  if (f.fTerminating) return;
  // Set before any handler runs, so that a handler which gets back here on this thread returns at
  // once instead of starting a second walk.
  f.fTerminating = true;
  EXCEPTIONREPORTRECORD rep;
  std::memset(&rep, 0, sizeof rep);
  rep.ExceptionNum = ulXcpt;
  rep.fHandlerFlags = EH_NONCONTINUABLE;
  rep.ExceptionAddress = __builtin_return_address(0);
  ucontext_t uc;
  CONTEXTRECORD ctx;
  // There is no signal frame here, so the handlers are shown this function's own registers.
  getcontext(&uc);
  ContextFromUcontext(&uc, &ctx);
  // Termination is not continuable: every handler sees it, whatever the
  // answers.
  PEXCEPTIONREGISTRATIONRECORD p = ChainHead();
  for (int i = 0; i < kMaxChainLength && PlausibleRecord(p); ++i) {
    PEXCEPTIONREGISTRATIONRECORD pNext = p->prev_structure;
    // XCPT_CONTINUE_EXECUTION does not end this walk, unlike the one in DispatchToChain;
    // XCPT_CONTINUE_STOP does.
    if (p->ExceptionHandler && p->ExceptionHandler(&rep, p, &ctx, nullptr) == XCPT_CONTINUE_STOP) break;
    p = pNext;
  }
}

}  // namespace cp

extern "C" APIRET DosSetUnguardedHandler(PEXCEPTIONREGISTRATIONRECORD pERegRec) {
  // The pointer itself is kept, so the record must stay valid while it is set; null removes it.
  cp::g_pUnguarded.store(pERegRec);
  return NO_ERROR;
}
