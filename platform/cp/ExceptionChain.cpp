// Registration and removal of exception handlers: a per-thread singly linked
// list through the callers' records, innermost first, ending in END_OF_CHAIN.
#include "ExceptionChain.h"

namespace cp {

namespace {
// Null until the thread registers its first record (END_OF_CHAIN is not a
// constant expression, and a thread_local with a dynamic initializer would
// need an init call on every access, also in signal handlers).
__attribute__((tls_model("initial-exec"))) thread_local PEXCEPTIONREGISTRATIONRECORD t_pHead = nullptr;
}

PEXCEPTIONREGISTRATIONRECORD& ChainHead() {
  if (!cp::t_pHead) cp::t_pHead = END_OF_CHAIN;
  return t_pHead;
}

}  // namespace cp

extern "C" APIRET DosSetExceptionHandler(PEXCEPTIONREGISTRATIONRECORD pERegRec) {
  if (!pERegRec) return ERROR_INVALID_PARAMETER;
  pERegRec->prev_structure = cp::ChainHead();
  // The record must be complete before it becomes visible to a signal
  // handler on this thread.
  __atomic_signal_fence(__ATOMIC_SEQ_CST);
  cp::t_pHead = pERegRec;
  return NO_ERROR;
}

extern "C" APIRET DosUnsetExceptionHandler(PEXCEPTIONREGISTRATIONRECORD pERegRec) {
  if (!pERegRec) return ERROR_INVALID_PARAMETER;
  // Records are removed innermost first; removing an outer one also drops
  // the records registered after it.
  for (PEXCEPTIONREGISTRATIONRECORD p = cp::ChainHead(); p != END_OF_CHAIN && p; p = p->prev_structure) {
    if (p == pERegRec) {
      cp::t_pHead = pERegRec->prev_structure;
      return NO_ERROR;
    }
  }
  return ERROR_INVALID_PARAMETER;
}
