// DosRaiseException: a software exception dispatched to the calling thread's
// handlers with the current context.
#include <ucontext.h>

#include <cstring>

#include "ExceptionDispatch.h"
#include "ProcessEnd.h"

extern "C" APIRET DosRaiseException(PEXCEPTIONREPORTRECORD pexcept) {
  if (!pexcept || pexcept->cParameters > EXCEPTION_MAXIMUM_PARAMETERS) return ERROR_INVALID_PARAMETER;
  // The handlers see a copy; the caller's record is the nested one of a
  // XCPT_NONCONTINUABLE_EXCEPTION.
  EXCEPTIONREPORTRECORD rep = *pexcept;
  rep.fHandlerFlags &= EH_NONCONTINUABLE;
  rep.NestedExceptionReportRecord = nullptr;
  if (!rep.ExceptionAddress) rep.ExceptionAddress = __builtin_return_address(0);
  ucontext_t uc;
  getcontext(&uc);
  CONTEXTRECORD ctx;
  cp::ContextFromUcontext(&uc, &ctx);
  ctx.ctx_RegEip = reinterpret_cast<ULONG_PTR>(rep.ExceptionAddress);
  if (cp::DispatchToChain(&rep, &ctx) == XCPT_CONTINUE_EXECUTION) {
    if (!(rep.fHandlerFlags & EH_NONCONTINUABLE)) return NO_ERROR;
    // Continuing a non-continuable exception is itself an exception; it
    // cannot be continued either.
    EXCEPTIONREPORTRECORD repNested;
    std::memset(&repNested, 0, sizeof repNested);
    repNested.ExceptionNum = XCPT_NONCONTINUABLE_EXCEPTION;
    repNested.fHandlerFlags = EH_NONCONTINUABLE;
    repNested.NestedExceptionReportRecord = &rep;
    repNested.ExceptionAddress = rep.ExceptionAddress;
    cp::DispatchToChain(&repNested, &ctx);
  }
  cp::EndProcessUnhandled(false);
}
