// Dispatch of exceptions to the calling thread's registration chain.
#pragma once

#include <ucontext.h>

#include "os2cp.h"

namespace cp {

// Processor context from a ucontext (signal frame or getcontext).
// Async-signal-safe.
void ContextFromUcontext(const ucontext_t* puc, PCONTEXTRECORD pctx);
// Writes the integer registers, instruction and stack pointer and flags of a
// context back into a signal frame (a handler that continues execution may
// have changed them). Async-signal-safe.
void ContextToUcontext(const CONTEXTRECORD* pctx, ucontext_t* puc);
// Instruction and stack pointer of a ucontext.
ULONG_PTR InstructionPointer(const ucontext_t* puc);
ULONG_PTR StackPointer(const ucontext_t* puc);

// Calls the handlers of the calling thread's chain, innermost first, until
// one answers XCPT_CONTINUE_EXECUTION (returned) or XCPT_CONTINUE_STOP, or
// the chain ends (both give XCPT_CONTINUE_SEARCH). Async-signal-safe itself;
// the handlers run in the caller's context.
ULONG DispatchToChain(PEXCEPTIONREPORTRECORD prep, PCONTEXTRECORD pctx);
// When the calling thread's chain is empty: the handler of the record set
// with DosSetUnguardedHandler, if any (else XCPT_CONTINUE_SEARCH).
ULONG DispatchUnguarded(PEXCEPTIONREPORTRECORD prep, PCONTEXTRECORD pctx);

// Dispatches XCPT_PROCESS_TERMINATE or XCPT_ASYNC_PROCESS_TERMINATE to every
// handler of the calling thread (answers ignored), once per thread: later
// calls do nothing. From then on the thread's blocking calls no longer end
// it.
void DispatchTermination(ULONG ulXcpt);

}  // namespace cp
