// Registration and removal of exception handlers: a per-thread singly linked
// list through the callers' records, innermost first, ending in END_OF_CHAIN.
#include "ExceptionChain.h"

#include "os2chain.h"

// Null until the thread registers its first record (END_OF_CHAIN is not a
// constant expression, and a thread_local with a dynamic initializer would
// need an init call on every access, also in signal handlers). Exported for
// the inline registration of os2chain.h.
__thread PEXCEPTIONREGISTRATIONRECORD DosXcptChainHead = nullptr;  // declared in os2chain.h

namespace cp {

PEXCEPTIONREGISTRATIONRECORD& ChainHead() {
  if (!DosXcptChainHead) DosXcptChainHead = END_OF_CHAIN;
  return DosXcptChainHead;
}

}  // namespace cp

extern "C" APIRET DosSetExceptionHandler(PEXCEPTIONREGISTRATIONRECORD pERegRec) {
  if (!pERegRec) return ERROR_INVALID_PARAMETER;
  pERegRec->prev_structure = cp::ChainHead();
  // The record must be complete before it becomes visible to a signal
  // handler on this thread.
  __atomic_signal_fence(__ATOMIC_SEQ_CST);
  DosXcptChainHead = pERegRec;
  return NO_ERROR;
}

extern "C" APIRET DosUnsetExceptionHandler(PEXCEPTIONREGISTRATIONRECORD pERegRec) {
  if (!pERegRec) return ERROR_INVALID_PARAMETER;
  // Records are removed innermost first; removing an outer one also drops
  // the records registered after it.
  for (PEXCEPTIONREGISTRATIONRECORD p = cp::ChainHead(); p != END_OF_CHAIN && p; p = p->prev_structure) {
    if (p == pERegRec) {
      DosXcptChainHead = pERegRec->prev_structure;
      return NO_ERROR;
    }
  }
  return ERROR_INVALID_PARAMETER;
}
