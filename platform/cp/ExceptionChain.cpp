// Registration and removal of exception handlers: a per-thread singly linked
// list through the callers' records, innermost first, ending in END_OF_CHAIN.
#include "ExceptionChain.h"

namespace cp {

namespace {
__attribute__((tls_model("initial-exec"))) thread_local PEXCEPTIONREGISTRATIONRECORD t_pHead =
    END_OF_CHAIN;
}

PEXCEPTIONREGISTRATIONRECORD& ChainHead() { return t_pHead; }

}  // namespace cp

extern "C" APIRET DosSetExceptionHandler(PEXCEPTIONREGISTRATIONRECORD pERegRec) {
  if (!pERegRec) return ERROR_INVALID_PARAMETER;
  pERegRec->prev_structure = cp::t_pHead;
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
  for (PEXCEPTIONREGISTRATIONRECORD p = cp::t_pHead; p != END_OF_CHAIN && p; p = p->prev_structure) {
    if (p == pERegRec) {
      cp::t_pHead = pERegRec->prev_structure;
      return NO_ERROR;
    }
  }
  return ERROR_INVALID_PARAMETER;
}
