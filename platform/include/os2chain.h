// Registration and removal of exception handlers without a call into the
// layer's library: the calling thread's chain head is the layer's own
// initial-exec TLS variable, so that code which registers a record on entry
// to every function (the function guards) pays a few stores, not two calls.
// The chain is the one of DosSetExceptionHandler/DosUnsetExceptionHandler
// (os2cp.h); both ways may be mixed.
#pragma once

#include "os2cp.h"

#ifdef __cplusplus
extern "C" {
#endif

// The calling thread's innermost registration record; null before the
// thread registered its first one (then the chain is empty).
extern __thread PEXCEPTIONREGISTRATIONRECORD DosXcptChainHead
    __attribute__((tls_model("initial-exec")));

// As DosSetExceptionHandler (pERegRec not null). The record usually lives
// on the caller's stack and leaves the chain before its frame ends.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
static inline void DosSetExceptionHandlerInline(PEXCEPTIONREGISTRATIONRECORD pERegRec) {
  PEXCEPTIONREGISTRATIONRECORD pHead = DosXcptChainHead;
  pERegRec->prev_structure = pHead ? pHead : END_OF_CHAIN;
  // The record is complete before a signal handler on this thread sees it.
  __atomic_signal_fence(__ATOMIC_SEQ_CST);
  DosXcptChainHead = pERegRec;
}
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic pop
#endif

// As DosUnsetExceptionHandler: the innermost record inline, any other
// through the library (which also drops the records after it).
static inline APIRET DosUnsetExceptionHandlerInline(PEXCEPTIONREGISTRATIONRECORD pERegRec) {
  if (pERegRec && DosXcptChainHead == pERegRec) {
    DosXcptChainHead = pERegRec->prev_structure;
    return NO_ERROR;
  }
  return DosUnsetExceptionHandler(pERegRec);
}

#ifdef __cplusplus
}
#endif
