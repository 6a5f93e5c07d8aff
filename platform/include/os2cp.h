// Control Program services of the platform layer: threads, semaphores,
// timers, memory, exceptions and signals, files, named pipes, time, modules,
// environment, code pages.
//
// Every call returns NO_ERROR (0) or one of the codes of os2def.h. Every call
// is safe with handles that are not open: it answers ERROR_INVALID_HANDLE (6)
// and never crashes. Blocking calls (semaphore waits, DosSleep, DosRead,
// DosWrite on pipes, DosWaitThread with DCWW_WAIT, DosConnectNPipe) are the
// points where a thread killed by DosKillThread ends; inside the layer they
// wrap their waits in cp::BlockingCall (platform/cp/Cancel.h).
#pragma once

#include "os2def.h"

#ifdef __cplusplus
extern "C" {
#endif

// ---------------------------------------------------------------- threads
// A thread procedure gets one pointer-sized argument.
typedef void (*PFNTHREAD)(ULONG_PTR ulArg);

#define CREATE_READY 0
#define CREATE_SUSPENDED 1
#define STACK_COMMITTED 2

// Thread IDs are small numbers, 1 to 4095. Thread 1 is the thread that loads
// the layer (the main thread); threads made by DosCreateThread get the lowest
// free ID from 2 on, and a thread that the layer did not make (one of a
// library or a test framework) gets one the same way on its first layer call
// that needs an ID. IDs are reused once their thread has ended.
//
// Thread model: layer threads run with pthread cancellation disabled except
// inside the layer's blocking calls (see the top of this file), and there
// only while they are in no must-complete section. SIGINT, SIGTERM and
// SIGHUP are blocked in threads made by DosCreateThread.
//
// A thread ends in one of three ways; each time its exception handlers see
// a termination exception first, innermost first, while its stack is still
// intact, then the stack unwinds (C++ destructors run), and then the layer
// records the end (mutexes it still owns become "owner died", DosWaitThread
// returns). The termination exception is dispatched once per thread:
//  - its procedure returns: XCPT_PROCESS_TERMINATE;
//  - DosExit(EXIT_THREAD): XCPT_PROCESS_TERMINATE;
//  - DosKillThread: XCPT_ASYNC_PROCESS_TERMINATE.
// The end of the last of thread 1 and the threads made by DosCreateThread
// ends the process with that thread's result (0 after a return), after the
// exit list and the restore hooks. A C++ exception that leaves a thread
// procedure ends the process like an unhandled exception (exit code 3).
//
// DosCreateThread: starts pfn(ulArg) on a new thread. The new ID is written
// to *ptid before the thread runs (*ptid is left as it was on failure).
// cbStack is a minimum; the layer gives at least 1 MiB (4 MiB under
// AddressSanitizer). Each layer thread has a 256 KiB alternate signal stack
// so that a stack overflow can be reported. CREATE_SUSPENDED is refused
// (ERROR_INVALID_PARAMETER 87): there is no call that would resume the
// thread. STACK_COMMITTED is accepted and has no effect. Returns
// ERROR_NOT_ENOUGH_MEMORY (8) or ERROR_TOO_MANY_THREADS (164) when no thread
// can be made.
#define ERROR_TOO_MANY_THREADS 164
APIRET DosCreateThread(PTID ptid, PFNTHREAD pfn, ULONG_PTR ulArg, ULONG flFlags, ULONG cbStack);

// DosKillThread: asks thread tid to end and returns at once. The thread ends
// at its next blocking layer call (or at once if it is blocked in one),
// unless it is in a must-complete section, which defers the end until the
// outermost section is left (it ends inside that DosExitMustComplete). The
// dying thread first receives XCPT_ASYNC_PROCESS_TERMINATE on its own
// exception handlers (its stack still intact), then its stack unwinds (C++
// destructors run). A thread that never makes a blocking call again is not
// ended. Returns 0 (also when a kill is already pending),
// ERROR_INVALID_THREADID (309) for an unknown or ended ID or for the calling
// thread itself.
APIRET DosKillThread(TID tid);

#define DCWW_WAIT 0
#define DCWW_NOWAIT 1
// DosWaitThread: DCWW_NOWAIT answers ERROR_THREAD_NOT_TERMINATED (294) while
// the thread runs and ERROR_INVALID_THREADID (309) when it is unknown or has
// ended ("ended" means after its handlers and destructors have run).
// DCWW_WAIT blocks until it has ended (0); 309 at once for an unknown ID or
// the calling thread. *ptid 0 means any thread made by DosCreateThread:
// DCWW_WAIT waits for the next one to end and writes its ID to *ptid;
// DCWW_NOWAIT answers 294; both answer 309 when no such thread runs. A
// blocking call. Returns 87 for a null ptid or another ulWait.
APIRET DosWaitThread(PTID ptid, ULONG ulWait);
// DosWaitThreadTimed (an addition of this layer): waits up to ulTimeout ms
// (SEM_INDEFINITE_WAIT: no limit; 0: no wait) for thread tid to end, woken by
// its end. 0 when it ended during the wait; 309 at once when it is unknown,
// has ended already or is the calling thread; 294 when it still runs at the
// time-out. A blocking call.
APIRET DosWaitThreadTimed(TID tid, ULONG ulTimeout);

#define EXIT_THREAD 0
#define EXIT_PROCESS 1
// DosExit(EXIT_THREAD) (any ulAction other than EXIT_PROCESS): the calling
// thread receives XCPT_PROCESS_TERMINATE on its handlers, unwinds
// (pthread_exit) and ends; when it is the last of thread 1 and the threads
// made by DosCreateThread, the process ends with ulResult after the exit list
// and the restore hooks. DosExit(EXIT_PROCESS): the exit-list routines run
// on the calling thread, then the restore hooks; standard I/O is flushed and
// the process ends with ulResult (_exit: static destructors and atexit
// routines do not run, other threads are not unwound).
void DosExit(ULONG ulAction, ULONG ulResult);

#define PRTYS_PROCESS 0
#define PRTYS_PROCESSTREE 1
#define PRTYS_THREAD 2
#define PRTYC_NOCHANGE 0
#define PRTYC_IDLETIME 1
#define PRTYC_REGULAR 2
#define PRTYC_TIMECRITICAL 3
#define PRTYC_FOREGROUNDSERVER 4
// DosSetPriority: class 0..4, delta -31..31 (else 305 / 304; scope above 2:
// 306). A class other than PRTYC_NOCHANGE sets the class and the level to
// delta; PRTYC_NOCHANGE adds delta to the level; levels stay within 0..31.
// Threads start in the regular class at level 0. Always recorded for the
// thread information block (tib2_ulpri = class << 8 | level), applied where
// the system permits and ignored otherwise: idle time SCHED_IDLE, regular
// and foreground server SCHED_OTHER (nice slightly below 0 for high levels,
// which needs privileges), time critical SCHED_FIFO (needs privileges).
// PRTYS_THREAD: ulID is a thread ID (0 the caller; 309 when unknown).
// PRTYS_PROCESS/PROCESSTREE: every thread of the process; ulID 0 or the
// process ID, another one answers ERROR_INVALID_PROCID (303).
#define ERROR_INVALID_PROCID 303
#define ERROR_INVALID_SCOPE 306
APIRET DosSetPriority(ULONG ulScope, ULONG ulClass, LONG lDelta, ULONG ulID);

typedef struct _TIB2 {
  ULONG tib2_ultid;
  ULONG tib2_ulpri;  // class << 8 | level (0..31), see DosSetPriority; another
                     // thread may change it at any time: load it atomically
  ULONG tib2_version;
  USHORT tib2_usMCCount;  // must-complete nesting
  USHORT tib2_fMCForceFlag;  // always 0
} TIB2, *PTIB2;

typedef struct _TIB {
  PVOID tib_pexchain;    // innermost exception registration record (at the call)
  PVOID tib_pstack;      // lowest address of the stack (limit)
  PVOID tib_pstacklimit; // highest address of the stack (base)
  PTIB2 tib_ptib2;
  ULONG tib_version;
  ULONG tib_ordinal;
} TIB, *PTIB;

typedef struct _PIB {
  ULONG pib_ulpid;
  ULONG pib_ulppid;
  HMODULE pib_hmte;      // 0
  PCHAR pib_pchcmd;  // command-line block: argv[0] NUL args NUL NUL
  PCHAR pib_pchenv;      // environment at load: NAME=value NUL ... NUL
  ULONG pib_flstatus;
  ULONG pib_ultype;
} PIB, *PPIB;

// DosGetInfoBlocks: the calling thread's TIB and the process's PIB; either
// pointer may be null. The TIB gives the thread ID, the priority, the
// must-complete nesting and the stack bounds (tib_pstack the lowest address,
// tib_pstacklimit the highest). The PIB gives the process and parent IDs and
// the command-line block: argv[0], NUL, the arguments joined by single
// blanks, NUL, NUL, from /proc/self/cmdline at load. An argument that
// contains a blank (any character of code 1..32) is quoted, "My Song.wav";
// for a word of the form name:value (it starts with "/" or "-") only the
// value: /rexx:"my proc.cmd", so that the argument parser splits the line
// back into the words the shell passed; an empty argument becomes "". An
// argument that holds a double quote is quoted too, with the quote doubled:
// 12" mix.wav becomes "12"" mix.wav". Prebuilt, no
// allocation: safe in signal handlers (a thread without an ID there gets a
// TIB with ID 0).
APIRET DosGetInfoBlocks(PTIB* pptib, PPIB* pppib);

// DosSleep: sleeps ms milliseconds on the monotonic clock (0 yields). A
// blocking call.
APIRET DosSleep(ULONG ms);

// Must-complete sections defer DosKillThread for the calling thread: its
// blocking calls do not end it while it is in one (signals are not
// deferred). They nest; *pulNesting (may be null) receives the new depth.
// DosExitMustComplete outside a section answers ERROR_ALREADY_RESET (300).
// When the nesting drops to 0 with a kill pending, the thread ends inside
// DosExitMustComplete (unless an exception is in flight, then at its next
// blocking call): a C++ destructor that calls it must be noexcept(false).
APIRET DosEnterMustComplete(PULONG pulNesting);
APIRET DosExitMustComplete(PULONG pulNesting);

// One process-wide recursive lock; it does not stop other threads.
// DosExitCritSec by a thread that does not hold it: ERROR_CRITSEC_UNDERFLOW.
#define ERROR_CRITSEC_UNDERFLOW 311
APIRET DosEnterCritSec(void);
APIRET DosExitCritSec(void);

typedef void (*PFNEXITLIST)(ULONG ulReason);
#define EXLST_ADD 1
#define EXLST_REMOVE 2
#define EXLST_EXIT 3
#define TC_EXIT 0
#define TC_HARDERROR 1
#define TC_TRAP 2
#define TC_KILLPROCESS 3
// DosExitList: routines that run when the process ends through DosExit
// (EXIT_PROCESS, or the last thread's EXIT_THREAD), an unhandled exception
// (TC_TRAP) or a fatal signal (TC_KILLPROCESS); TC_EXIT otherwise. They run
// once, on the thread that ends the process. A normal return from main or
// exit() does not run them. Order code: low byte EXLST_*, byte 1 the order
// (lower first, equal orders in the order of adding). Adding a routine again
// moves it to its new order; at most 32 (8 beyond). EXLST_REMOVE of a routine
// not in the list: ERROR_INVALID_EXIT_ROUTINE. EXLST_EXIT inside a routine
// marks it done: the next routine runs when it returns (outside the exit
// list, and for other function codes: ERROR_INVALID_FUNCTION). After an
// unhandled exception or a fatal signal the routines run in signal context;
// should they take longer than 10 s, the process ends without the rest.
APIRET DosExitList(ULONG ulOrderCode, PFNEXITLIST pfn);

// ------------------------------------------------------------ semaphores
#define DC_SEM_SHARED 1
#define SEM_INDEFINITE_WAIT 0xFFFFFFFFu
#define SEM_IMMEDIATE_RETURN 0u

// Semaphores are process-local. Handles are numbers of a layer table; a
// handle that is not open (never was, or closed) answers
// ERROR_INVALID_HANDLE (6). Names are "\SEM32\..." (any case, "/" for "\"),
// else ERROR_INVALID_NAME (123); a name in use gives ERROR_DUPLICATE_NAME
// (285), an unknown one ERROR_SEM_NOT_FOUND (187). Open with a null name
// opens the handle in *ph again (open count + 1); close takes one off (the
// last one frees the semaphore). Closing a semaphore that threads wait on
// answers ERROR_SEM_BUSY (301) and changes nothing.
// DC_SEM_SHARED is accepted without effect. Waits and requests take
// milliseconds on the monotonic clock (SEM_INDEFINITE_WAIT, or
// SEM_IMMEDIATE_RETURN), answer ERROR_TIMEOUT (640) no earlier than the time
// given, and are blocking calls. At most 4096 semaphores (100 beyond).
//
// Event semaphores count their posts: a post answers 0, or
// ERROR_ALREADY_POSTED (299) when the event was already posted (the post
// still counts), ERROR_TOO_MANY_POSTS (298) at 65535. Reset answers the
// count in *pulPostCt and sets it to 0, or ERROR_ALREADY_RESET (300) when it
// was 0. Every thread waiting when a post comes is released, even if the
// event is reset before it runs. fState TRUE creates it posted (count 1).
APIRET DosCreateEventSem(PCSZ pszName, PHEV phev, ULONG flAttr, BOOL32 fState);
APIRET DosOpenEventSem(PCSZ pszName, PHEV phev);
APIRET DosCloseEventSem(HEV hev);
APIRET DosPostEventSem(HEV hev);
APIRET DosResetEventSem(HEV hev, PULONG pulPostCt);
APIRET DosQueryEventSem(HEV hev, PULONG pulPostCt);
APIRET DosWaitEventSem(HEV hev, ULONG ulTimeout);

// Mutex semaphores are recursive (up to 65535 requests, then 103) and know
// their owner thread. When the owner thread ended while holding one, the
// next request gets ERROR_SEM_OWNER_DIED (105) and the mutex stays unusable
// until closed: requests, releases and queries answer 105 (the query still
// gives the dead owner). Releasing a mutex that the caller does not own
// gives ERROR_NOT_OWNER (288). The last close of an owned mutex (owner alive)
// answers ERROR_SEM_BUSY. fState TRUE creates it owned by the caller.
APIRET DosCreateMutexSem(PCSZ pszName, PHMTX phmtx, ULONG flAttr, BOOL32 fState);
APIRET DosOpenMutexSem(PCSZ pszName, PHMTX phmtx);  // by handle when name is null
APIRET DosCloseMutexSem(HMTX hmtx);
APIRET DosRequestMutexSem(HMTX hmtx, ULONG ulTimeout);
APIRET DosReleaseMutexSem(HMTX hmtx);
APIRET DosQueryMutexSem(HMTX hmtx, PPID ppid, PTID ptid, PULONG pulCount);

// DosAsyncTimer posts the event once after ms milliseconds (monotonic clock);
// hsem must be an open event semaphore (else 6). The timer is then gone and
// its handle invalid. DosStopTimer cancels a timer that has not fired (6 for
// any other handle). At most 256 timers at a time (ERROR_TS_NOTIMER beyond).
#define ERROR_TS_NOTIMER 322
APIRET DosAsyncTimer(ULONG ms, HSEM hsem, PHTIMER phtimer);
APIRET DosStopTimer(HTIMER htimer);

// ---------------------------------------------------------------- memory
#define PAG_READ 0x0001
#define PAG_WRITE 0x0002
#define PAG_EXECUTE 0x0004
#define PAG_GUARD 0x0008
#define PAG_COMMIT 0x0010
#define PAG_DECOMMIT 0x0020
#define OBJ_TILE 0x0040
#define PAG_SHARED 0x2000
#define PAG_FREE 0x4000
#define PAG_BASE 0x10000
#define fALLOC (PAG_READ | PAG_WRITE | PAG_EXECUTE | PAG_COMMIT | OBJ_TILE)

// DosAllocMem: page-granular anonymous mappings, zero-filled. flFlags needs
// one of PAG_READ/WRITE/EXECUTE (write and execute imply read); without
// PAG_COMMIT the pages are only reserved. Bad flags or size 0: 87; no memory
// (or more than 4096 live allocations): 8.
// DosFreeMem takes the base only (else ERROR_INVALID_ADDRESS 487).
// DosSetMem: the pages of [pv, pv+cb) inside one allocation (else 487; past
// its end 87) are committed with the given access (PAG_COMMIT), decommitted
// (PAG_DECOMMIT: contents dropped, zero when committed again), or given new
// access.
// DosQueryMem answers for any address, mapped or not, without faulting or
// allocating (async-signal-safe; it reads /proc/self/maps): *pcb (output
// only) the bytes from pv to the end of its mapping, not beyond the end of
// its DosAllocMem allocation (cut to 0xFFFFFFFF); *pfl PAG_COMMIT with
// PAG_READ/WRITE/EXECUTE (and PAG_SHARED) for accessible memory, 0 for
// reserved pages (no access), PAG_FREE with the size of the gap up to the
// next mapping for unmapped addresses; PAG_BASE when pv's page is the first
// of a DosAllocMem allocation or, outside those, of a mapping. Returns 487
// for address 0 or above the user range, 87 for null output pointers.
APIRET DosAllocMem(PPVOID ppv, ULONG cb, ULONG flFlags);
APIRET DosFreeMem(PVOID pv);
APIRET DosQueryMem(PVOID pv, PULONG pcb, PULONG pfl);
APIRET DosSetMem(PVOID pv, ULONG cb, ULONG flFlags);
// LayerReadMem (an addition of this layer, not an OS/2 call): copies the cb
// bytes at pvFrom to pvTo when every one of them is readable memory of the
// process, without faulting and without touching anything else; about one
// system call instead of a walk of the memory map (async-signal-safe).
// Returns 0, 487 when a byte of the range is not readable (unmapped, no
// access, kernel data; pvTo then holds no defined bytes), 87 for a null pvTo
// with cb > 0. cb 0 copies nothing and answers 0.
APIRET LayerReadMem(const void* pvFrom, PVOID pvTo, ULONG cb);

// ------------------------------------------------------------ exceptions
#define XCPT_CONTINUE_SEARCH 0x00000000
#define XCPT_CONTINUE_EXECUTION 0xFFFFFFFF
#define XCPT_CONTINUE_STOP 0x00716668

#define EH_NONCONTINUABLE 0x1
#define EH_UNWINDING 0x2
#define EH_EXIT_UNWIND 0x4
#define EH_STACK_INVALID 0x8
#define EH_NESTED_CALL 0x10

#define XCPT_GUARD_PAGE_VIOLATION 0x80000001u
#define XCPT_UNABLE_TO_GROW_STACK 0x80010001u
#define XCPT_DATATYPE_MISALIGNMENT 0xC000009Eu
#define XCPT_BREAKPOINT 0xC000009Fu
#define XCPT_SINGLE_STEP 0xC00000A0u
#define XCPT_ACCESS_VIOLATION 0xC0000005u
#define XCPT_ILLEGAL_INSTRUCTION 0xC000001Cu
#define XCPT_FLOAT_DENORMAL_OPERAND 0xC0000094u
#define XCPT_FLOAT_DIVIDE_BY_ZERO 0xC0000095u
#define XCPT_FLOAT_INEXACT_RESULT 0xC0000096u
#define XCPT_FLOAT_INVALID_OPERATION 0xC0000097u
#define XCPT_FLOAT_OVERFLOW 0xC0000098u
#define XCPT_FLOAT_STACK_CHECK 0xC0000099u
#define XCPT_FLOAT_UNDERFLOW 0xC000009Au
#define XCPT_INTEGER_DIVIDE_BY_ZERO 0xC000009Bu
#define XCPT_INTEGER_OVERFLOW 0xC000009Cu
#define XCPT_PRIVILEGED_INSTRUCTION 0xC000009Du
#define XCPT_IN_PAGE_ERROR 0xC0000006u
#define XCPT_PROCESS_TERMINATE 0xC0010001u
#define XCPT_ASYNC_PROCESS_TERMINATE 0xC0010002u
#define XCPT_NONCONTINUABLE_EXCEPTION 0xC0000024u
#define XCPT_INVALID_DISPOSITION 0xC0000025u
#define XCPT_INVALID_LOCK_SEQUENCE 0xC000001Du
#define XCPT_ARRAY_BOUNDS_EXCEEDED 0xC0000093u
#define XCPT_B1NPX_ERRATA_02 0xC0010004u
#define XCPT_UNWIND 0xC0000026u
#define XCPT_BAD_STACK 0xC0000027u
#define XCPT_INVALID_UNWIND_TARGET 0xC0000028u
#define XCPT_SIGNAL 0xC0010003u
#define XCPT_SIGNAL_INTR 1
#define XCPT_SIGNAL_KILLPROC 3
#define XCPT_SIGNAL_BREAK 4

#define EXCEPTION_MAXIMUM_PARAMETERS 4

// ExceptionInfo[0] of XCPT_ACCESS_VIOLATION (ExceptionInfo[1] is the address).
#define XCPT_UNKNOWN_ACCESS 0x00000000u
#define XCPT_READ_ACCESS 0x00000001u
#define XCPT_WRITE_ACCESS 0x00000002u
#define XCPT_EXECUTE_ACCESS 0x00000004u
#define XCPT_SPACE_ACCESS 0x00000008u  // no usable address (general protection)

typedef struct _EXCEPTIONREPORTRECORD {
  ULONG ExceptionNum;
  ULONG fHandlerFlags;
  struct _EXCEPTIONREPORTRECORD* NestedExceptionReportRecord;
  PVOID ExceptionAddress;
  ULONG cParameters;
  ULONG_PTR ExceptionInfo[EXCEPTION_MAXIMUM_PARAMETERS];
} EXCEPTIONREPORTRECORD, *PEXCEPTIONREPORTRECORD;

// Processor context at the fault. Fields carry the machine's registers at
// their full width; the trap report keeps the low 32 bits.
typedef struct _CONTEXTRECORD {
  ULONG ContextFlags;
  ULONG ctx_env[7];
  BYTE ctx_stack[80];  // coprocessor stack (x87 registers), 8 x 10 bytes
  ULONG ctx_SegGs, ctx_SegFs, ctx_SegEs, ctx_SegDs;
  ULONG_PTR ctx_RegEdi, ctx_RegEsi, ctx_RegEax, ctx_RegEbx, ctx_RegEcx, ctx_RegEdx;
  ULONG_PTR ctx_RegEbp, ctx_RegEip;
  ULONG ctx_SegCs;
  ULONG ctx_EFlags;
  ULONG_PTR ctx_RegEsp;
  ULONG ctx_SegSs;
} CONTEXTRECORD, *PCONTEXTRECORD;
#define CONTEXT_CONTROL 0x1
#define CONTEXT_INTEGER 0x2
#define CONTEXT_SEGMENTS 0x4
#define CONTEXT_FLOATING_POINT 0x8
#define CONTEXT_FULL 0xF

struct _EXCEPTIONREGISTRATIONRECORD;
typedef ULONG (*ERR)(PEXCEPTIONREPORTRECORD, struct _EXCEPTIONREGISTRATIONRECORD*,
                     PCONTEXTRECORD, PVOID);

typedef struct _EXCEPTIONREGISTRATIONRECORD {
  struct _EXCEPTIONREGISTRATIONRECORD* prev_structure;
  ERR ExceptionHandler;
} EXCEPTIONREGISTRATIONRECORD, *PEXCEPTIONREGISTRATIONRECORD;

#define END_OF_CHAIN ((PEXCEPTIONREGISTRATIONRECORD)(~(ULONG_PTR)0))

// The calling thread's chain of registration records, innermost first. The
// records live in the caller's memory (usually its stack); registering and
// removing are a few stores, no allocation and no system call. Records are
// removed in reverse order of registration (DosUnset takes the given record
// and everything registered after it).
APIRET DosSetExceptionHandler(PEXCEPTIONREGISTRATIONRECORD pERegRec);
APIRET DosUnsetExceptionHandler(PEXCEPTIONREGISTRATIONRECORD pERegRec);
// Layer extension: a record (static memory) whose handler sees a hardware
// fault on a thread whose chain is empty (a thread of the layer itself, the
// mixer's among them), as if it were that thread's only record. Null
// removes it.
APIRET DosSetUnguardedHandler(PEXCEPTIONREGISTRATIONRECORD pERegRec);

// Dispatch: the handlers of the calling thread's chain are called innermost
// first as handler(report, its registration record, context, null). The
// first that answers XCPT_CONTINUE_EXECUTION ends the dispatch;
// XCPT_CONTINUE_STOP ends the search as if no handler had continued.
//
// DosRaiseException: dispatches a copy of the record (fHandlerFlags keeps
// EH_NONCONTINUABLE only; ExceptionAddress, when null, becomes the caller's
// return address) with the current context (ctx_RegEip = ExceptionAddress).
// Continued: for a continuable exception DosRaiseException returns 0; for a
// non-continuable one the layer raises XCPT_NONCONTINUABLE_EXCEPTION
// (non-continuable, NestedExceptionReportRecord = the first record), after
// which the process ends whatever its handlers answer. An unhandled
// exception ends the process with exit code 3, after the exit list (TC_TRAP)
// and the restore hooks, standard I/O flushed. Changes a handler makes to the
// context are not applied here. 87 for a null record or more than 4
// parameters.
APIRET DosRaiseException(PEXCEPTIONREPORTRECORD pexcept);

// Hardware faults are caught on an alternate signal stack and dispatched the
// same way, on the faulting thread, with the exception number of the fault
// and its context: SIGSEGV XCPT_ACCESS_VIOLATION (ExceptionInfo[0] the
// XCPT_*_ACCESS kind, [1] the fault address), SIGBUS
// XCPT_DATATYPE_MISALIGNMENT (misaligned) or XCPT_IN_PAGE_ERROR (same two
// parameters), SIGFPE the XCPT_INTEGER_* / XCPT_FLOAT_* number of its cause,
// SIGILL XCPT_ILLEGAL_INSTRUCTION or XCPT_PRIVILEGED_INSTRUCTION, SIGTRAP
// XCPT_BREAKPOINT. ExceptionAddress is the faulting instruction. Handlers
// then run in signal context and must use async-signal-safe calls only; one
// that leaves by siglongjmp must have saved the signal mask. A handler that
// continues execution resumes the thread with the context as it left it
// (integer registers, instruction and stack pointer, flags): for a fault that
// the handler did not repair, the instruction faults again. A fault inside a
// handler is dispatched again with EH_NESTED_CALL; when no handler continues,
// the process ends with exit code 3 after the exit list (TC_TRAP) and the
// restore hooks.
//
// SIGINT, SIGTERM and SIGHUP become XCPT_SIGNAL (ExceptionInfo[0] =
// XCPT_SIGNAL_INTR, XCPT_SIGNAL_KILLPROC, XCPT_SIGNAL_BREAK), dispatched in
// signal context on the thread that receives them: thread 1 or a thread the
// layer did not make, since layer threads block them. When no handler
// continues execution, the interrupt routine set with DosSetInterruptRoutine
// runs on an internal thread of the layer (outside signal context) with the
// XCPT_SIGNAL_* number, once per signal; without one (pfn null) the process
// ends as the signal would end it, after the exit list (TC_KILLPROCESS) and
// the restore hooks. SIGPIPE and SIGXFSZ are ignored.
typedef void (*PFNINTERRUPT)(ULONG ulSignal);
APIRET DosSetInterruptRoutine(PFNINTERRUPT pfn);
// DosReclaimInterruptSignals: puts the layer's own handling of SIGINT,
// SIGTERM, SIGHUP (and the ignored SIGPIPE, SIGXFSZ) back after a library
// replaced it with handlers of its own (the Rexx interpreter does when it
// starts a procedure). The interrupt routine stays as it was. Always 0.
APIRET DosReclaimInterruptSignals(void);
// DosQueryContinueCount: how often the process was continued after being
// stopped (Ctrl+Z, SIGSTOP, SIGTSTP), so that a gap in time can be told
// from one of a device. A signal ignored at start (nohup's SIGHUP, a
// background job's SIGINT and SIGQUIT) stays ignored by the layer.
ULONG DosQueryContinueCount(void);

// Hooks that put the terminal back; they run on every way out of the process
// (normal exit through atexit, DosExit, unhandled exception, fatal signal),
// last added first, and must be async-signal-safe and harmless when run
// twice. At most 8 (ERROR_NOT_ENOUGH_MEMORY beyond; adding one again does
// nothing). DosRunRestoreHooks runs them now.
typedef void (*PFNRESTORE)(void);
APIRET DosAddRestoreHook(PFNRESTORE pfn);
void DosRunRestoreHooks(void);

// DosQueryModFromEIP: the loaded module (executable or shared library) that
// holds address eip: its handle (1 DOSCALLS, 2 the program, those of
// DosLoadModule, 0 for other libraries), object number (index of the file's
// mapping that holds eip, 0 for the first), name (the file's path, cut to
// cbName-1) and the offset of eip from the file's load base. An address in
// no mapped file: ERROR_INVALID_ADDRESS (487). Async-signal-safe (reads
// /proc/self/maps, no allocation).
APIRET DosQueryModFromEIP(PHMODULE phMod, PULONG pObjNum, ULONG cbName, PCHAR pchName,
                          PULONG pOffset, ULONG_PTR eip);

// ------------------------------------------------------------------ files
#define FILE_NORMAL 0x0000
#define FILE_READONLY 0x0001
#define FILE_HIDDEN 0x0002
#define FILE_SYSTEM 0x0004
#define FILE_DIRECTORY 0x0010
#define FILE_ARCHIVED 0x0020

// open flags
#define OPEN_ACTION_FAIL_IF_EXISTS 0x0000
#define OPEN_ACTION_OPEN_IF_EXISTS 0x0001
#define OPEN_ACTION_REPLACE_IF_EXISTS 0x0002
#define OPEN_ACTION_FAIL_IF_NEW 0x0000
#define OPEN_ACTION_CREATE_IF_NEW 0x0010
// open mode
#define OPEN_ACCESS_READONLY 0x0000
#define OPEN_ACCESS_WRITEONLY 0x0001
#define OPEN_ACCESS_READWRITE 0x0002
#define OPEN_SHARE_DENYREADWRITE 0x0010
#define OPEN_SHARE_DENYWRITE 0x0020
#define OPEN_SHARE_DENYREAD 0x0030
#define OPEN_SHARE_DENYNONE 0x0040
#define OPEN_FLAGS_NOINHERIT 0x0080
#define OPEN_FLAGS_SEQUENTIAL 0x0100
#define OPEN_FLAGS_RANDOM 0x0200
#define OPEN_FLAGS_NO_CACHE 0x1000
#define OPEN_FLAGS_FAIL_ON_ERROR 0x2000
#define OPEN_FLAGS_WRITE_THROUGH 0x4000
#define OPEN_FLAGS_DASD 0x8000

// action codes
#define FILE_EXISTED 1
#define FILE_CREATED 2
#define FILE_TRUNCATED 3

// DosOpen: open(2) with the flags mapped. Open flags: low nibble when the
// file exists (0 fail, 1 open, 2 replace), high nibble when it is new (0
// fail, 0x10 create); 0x00 and other values: 87. Open mode: access 0/1/2
// (else ERROR_INVALID_ACCESS 12); the share modes cannot be enforced between
// Linux processes and are ignored, except that a file created with
// OPEN_SHARE_DENYREADWRITE gets mode 0600 (else 0666 & ~umask; FILE_READONLY
// in ulAttribute drops the write bits); OPEN_FLAGS_WRITE_THROUGH is O_DSYNC;
// NOINHERIT always holds (O_CLOEXEC); SEQUENTIAL, RANDOM, NO_CACHE and
// FAIL_ON_ERROR are ignored; DASD: 87. cbFile is the initial size of a
// created or replaced file. *pulAction (may be null): FILE_EXISTED,
// FILE_CREATED, FILE_TRUNCATED. A name "\PIPE\x" opens the named pipe's
// FIFO (a writer needs a connected reader, else ERROR_PIPE_BUSY).
// Errors: null or empty name 87; a file that exists with "fail if exists"
// or is missing with "fail if new": ERROR_OPEN_FAILED (110); a missing
// directory 3; access, a directory as the file: 5; disk full, quota, file
// size limit 112; too many open files 4; name too long 206.
// peaop2 is ignored (pass null). No allocation: usable in a signal handler.
#define ERROR_INVALID_LEVEL 124
APIRET DosOpen(PCSZ pszFileName, PHFILE phf, PULONG pulAction, ULONG cbFile, ULONG ulAttribute,
               ULONG fsOpenFlags, ULONG fsOpenMode, PVOID peaop2);
APIRET DosClose(HFILE hFile);
// DosDupHandle: *phfNew 0xFFFFFFFF receives a new handle for what hFile
// refers to (closed on exec); any other *phfNew is made to refer to it (its
// old file closed first). Errors: an invalid handle 6, too many open files 4.
APIRET DosDupHandle(HFILE hFile, PHFILE phfNew);
// DosRead/DosWrite: *pcbActual bytes moved; 0 bytes read is the end of the
// file. A write that the file system cannot hold (ENOSPC, EDQUOT, EFBIG)
// answers ERROR_DISK_FULL (112) with what was written in *pcbActual; a
// pipe whose reader went away ERROR_BROKEN_PIPE (109); a full non-blocking
// pipe ERROR_PIPE_BUSY (231) when nothing fit. SIGPIPE and SIGXFSZ are
// ignored. Both are async-signal-safe.
APIRET DosRead(HFILE hFile, PVOID pBuffer, ULONG cbRead, PULONG pcbActual);
APIRET DosWrite(HFILE hFile, const void* pBuffer, ULONG cbWrite, PULONG pcbActual);
// Layer extensions for a fault handler, both async-signal-safe and neither
// moving the handle's file pointer: DosWriteAtL writes cbWrite bytes at file
// offset ib (errors as DosWrite; a negative ib 87), DosQueryFileSizeL gives
// the file's size now.
APIRET DosWriteAtL(HFILE hFile, LONGLONG ib, const void* pBuffer, ULONG cbWrite, PULONG pcbActual);
APIRET DosQueryFileSizeL(HFILE hFile, PLONGLONG pcbSize);
// Layer extension: waits up to ulTimeout ms (SEM_INDEFINITE_WAIT: no limit)
// until a write to the handle would not block: NO_ERROR (also when the
// write would fail at once, a pipe without reader), ERROR_TIMEOUT (640), or
// ERROR_INVALID_HANDLE. On a pipe NO_ERROR means room for at least 4096
// bytes, so that a write of up to that many does not block. A blocking call.
APIRET DosWaitWrite(HFILE hFile, ULONG ulTimeout);
// Layer extension: waits up to ulTimeout ms (SEM_INDEFINITE_WAIT: no limit)
// until a read from the handle would not block: NO_ERROR (data, or the end
// of a pipe whose writer has gone), ERROR_TIMEOUT (640), or
// ERROR_INVALID_HANDLE. A blocking call.
APIRET DosWaitRead(HFILE hFile, ULONG ulTimeout);

#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2
// DosSetFilePtr: a resulting position beyond 2 GiB - 1 answers
// ERROR_NEGATIVE_SEEK... as the 32-bit call would; use the L form for more.
APIRET DosSetFilePtr(HFILE hFile, LONG ib, ULONG method, PULONG ibActual);
APIRET DosSetFileSize(HFILE hFile, ULONG cbSize);

#define FIL_STANDARD 1
#define FIL_QUERYEASIZE 2
#define FIL_QUERYFULLNAME 5
#define FIL_STANDARDL 11

#pragma pack(push, 1)
typedef struct _FDATE { USHORT usDate; } FDATE;  // day:5 month:4 year-1980:7
typedef struct _FTIME { USHORT usTime; } FTIME;  // twosecs:5 minutes:6 hours:5
typedef struct _FILESTATUS3 {  // 24 bytes
  FDATE fdateCreation;
  FTIME ftimeCreation;
  FDATE fdateLastAccess;
  FTIME ftimeLastAccess;
  FDATE fdateLastWrite;
  FTIME ftimeLastWrite;
  ULONG cbFile;
  ULONG cbFileAlloc;
  ULONG attrFile;
} FILESTATUS3, *PFILESTATUS3;
typedef struct _FILESTATUS3L {  // 32 bytes (a 36-byte buffer is accepted)
  FDATE fdateCreation;
  FTIME ftimeCreation;
  FDATE fdateLastAccess;
  FTIME ftimeLastAccess;
  FDATE fdateLastWrite;
  FTIME ftimeLastWrite;
  LONGLONG cbFile;
  LONGLONG cbFileAlloc;
  ULONG attrFile;
} FILESTATUS3L, *PFILESTATUS3L;
typedef struct _FSALLOCATE {  // 18 bytes
  ULONG idFileSystem;
  ULONG cSectorUnit;
  ULONG cUnit;
  ULONG cUnitAvail;
  USHORT cbSector;
} FSALLOCATE, *PFSALLOCATE;
#pragma pack(pop)

// DosQueryFileInfo: FIL_STANDARD (24 bytes; a size above 4 GiB - 1 is cut to
// 0xFFFFFFFF) or FIL_STANDARDL (32 bytes). A buffer too small: 111; another
// level: 124. Stamps are local time; the creation stamp is the last write
// (Linux keeps none); attrFile has FILE_DIRECTORY, and FILE_READONLY when no
// write permission bit is set.
APIRET DosQueryFileInfo(HFILE hf, ULONG ulInfoLevel, PVOID pInfo, ULONG cbInfoBuf);
// Layer extension: NO_ERROR when the open file belongs to the process's
// effective user, ERROR_ACCESS_DENIED (5) when it belongs to another user.
APIRET DosQueryFileOwned(HFILE hf);
// DosQueryPathInfo: FIL_STANDARD, FIL_STANDARDL (2 for a missing file, 3 for
// a missing directory), or FIL_QUERYFULLNAME (the absolute, normalized path:
// ".", ".." and doubled "/" resolved by name, symbolic links kept, a leading
// "//" kept; the file need not exist; 111 when it does not fit into
// cbInfoBuf).
APIRET DosQueryPathInfo(PCSZ pszPathName, ULONG ulInfoLevel, PVOID pInfoBuf, ULONG cbInfoBuf);
// DosDelete: removes the file (a symbolic link itself, not its target); 2
// for a missing file, 5 for a directory or no permission.
APIRET DosDelete(PCSZ pszFileName);
// Whether anything has this name in its directory: a file, a directory, a
// device, a pipe or a symbolic link, also one whose target is missing.
BOOL DosQueryNameInUse(PCSZ pszPathName);

#define FSIL_ALLOC 1
#define FSIL_VOLSER 2
// DosQueryFSInfo: Linux has no drives. Drive 0 (the "current drive") is the
// file system of the current directory; drives 1..26 are answered for the
// current directory too (27 and above: 15). DosQueryFSInfoPath answers for
// the file system that holds a path (the path itself or its nearest existing
// parent; "" is the current directory), through statvfs: cbSector the
// fragment size where it is at most 32768 (else 512), units of that many
// bytes (more sectors per unit where the counts would pass 32 bits);
// cUnitAvail counts what an unprivileged user may use. Only FSIL_ALLOC
// (else 124); a buffer below 18 bytes 111; 15 when the path's file system
// cannot be queried.
APIRET DosQueryFSInfo(ULONG disknum, ULONG infolevel, PVOID pBuf, ULONG cbBuf);
APIRET DosQueryFSInfoPath(PCSZ pszPath, ULONG infolevel, PVOID pBuf, ULONG cbBuf);
// DosQueryOwnDir: whether pszDir (an absolute path) is a real directory,
// not a symbolic link, owned by the process's effective user: NO_ERROR, 5
// when it is not, 3 when it does not exist. With fCreate a missing directory
// is made first, with its missing parents, mode 0700 each. Async-signal-safe
// (the trap report calls it); paths of PATH_MAX or more give 206.
APIRET DosQueryOwnDir(PCSZ pszDir, BOOL fCreate);
// DosQueryCurrentDisk: *pdisknum is 3 (drive "C") on Linux, *plogical 1<<2.
APIRET DosQueryCurrentDisk(PULONG pdisknum, PULONG plogical);
// DosQueryCurrentDir: the current directory without its leading "/"
// ("" for the root), as OS/2 gives it without the drive and first "\".
// *pcbBuf is the buffer's size on input and the length with terminator on
// output, also with ERROR_BUFFER_OVERFLOW (111) when it does not fit.
APIRET DosQueryCurrentDir(ULONG disknum, PBYTE pBuf, PULONG pcbBuf);

#define HANDTYPE_FILE 0x0000
#define HANDTYPE_DEVICE 0x0001
#define HANDTYPE_PIPE 0x0002
#define HANDTYPE_NETWORK 0x8000
// DosQueryHType: file, device (terminal, /dev/null...) or pipe (FIFO,
// socket). *pAttr for devices: 0x8000 character device, | 0x0003 for a
// terminal, | 0x0004 for /dev/null; 0 for files and pipes.
APIRET DosQueryHType(HFILE hFile, PULONG pType, PULONG pAttr);

// Large-file calls. They are found at run time as the entry points 981
// (DosOpenL), 988 (DosSetFilePtrL) and 989 (DosSetFileSizeL) of the
// pseudo-module "DOSCALLS"; the platform setting SONILO_NO_LARGEFILE=1 hides
// them (DosQueryProcAddr answers ERROR_PROC_NOT_FOUND) so that the 32-bit
// path can be exercised.
APIRET DosOpenL(PCSZ pszFileName, PHFILE phf, PULONG pulAction, LONGLONG cbFile,
                ULONG ulAttribute, ULONG fsOpenFlags, ULONG fsOpenMode, PVOID peaop2);
APIRET DosSetFilePtrL(HFILE hFile, LONGLONG ib, ULONG method, PLONGLONG ibActual);
APIRET DosSetFileSizeL(HFILE hFile, LONGLONG cbSize);
typedef APIRET (*PFNDOSOPENL)(PCSZ, PHFILE, PULONG, LONGLONG, ULONG, ULONG, ULONG, PVOID);
typedef APIRET (*PFNDOSSETFILEPTRL)(HFILE, LONGLONG, ULONG, PLONGLONG);
typedef APIRET (*PFNDOSSETFILESIZEL)(HFILE, LONGLONG);

// ------------------------------------------------------------ named pipes
#define NP_ACCESS_INBOUND 0x0000
#define NP_ACCESS_OUTBOUND 0x0001
#define NP_ACCESS_DUPLEX 0x0002
#define NP_NOWAIT 0x8000
#define NP_WAIT 0x0000
#define NP_TYPE_BYTE 0x0000
#define NP_READMODE_BYTE 0x0000
#define NP_UNLIMITED_INSTANCES 0x00FF

// DosCreateNPipe: a name "\PIPE\x" (any case, "\" or "/"; x without
// separators) is the FIFO x in the user's private pipe directory
// ($XDG_RUNTIME_DIR/sonilo, else /tmp/sonilo-<uid>; made with mode 0700 and
// refused (5) when it is a link, not the user's, or open to others; FIFO
// 0600), created anew (an old FIFO of that name is replaced). A malformed
// name: ERROR_BAD_PIPE (230). openmode NP_ACCESS_OUTBOUND (the server
// writes) or NP_ACCESS_INBOUND (it reads); duplex: 87. The handle is a
// descriptor for the server's end from the start: until a client connects
// it writes into /dev/null (such lines are lost) or reads end of file.
// cbOutbuf becomes the FIFO's capacity where the system allows; cbInbuf and
// msec are not used. DosQueryNPipePath gives the FIFO's path, the name that
// a client opens (111 when it does not fit).
APIRET DosCreateNPipe(PCSZ pszName, PHPIPE pHpipe, ULONG openmode, ULONG pipemode,
                      ULONG cbOutbuf, ULONG cbInbuf, ULONG msec);
APIRET DosQueryNPipePath(PCSZ pszName, PCHAR pchPath, ULONG cbPath);
// DosConnectNPipe: waits until a client opened the other end (a blocking
// call, ended by DosKillThread; with NP_NOWAIT it answers
// ERROR_PIPE_NOT_CONNECTED 233 instead of waiting). Writes on a connected
// outbound pipe never block: what does not fit answers ERROR_PIPE_BUSY (231)
// with *pcbActual 0 (writes up to 4096 bytes go whole or not at all); a
// client that went away answers ERROR_BROKEN_PIPE (109). A handle that is
// no pipe, or was closed: 6.
#define ERROR_BROKEN_PIPE 109
APIRET DosConnectNPipe(HPIPE hpipe);
// The pipe handle is closed with DosClose; DosDeleteNPipe removes the FIFO
// (2 when there is none, 5 when the name holds something else).
APIRET DosDeleteNPipe(PCSZ pszName);

// ------------------------------------------------------------------- time
#pragma pack(push, 1)
typedef struct _DATETIME {  // 11 bytes
  UCHAR hours;
  UCHAR minutes;
  UCHAR seconds;
  UCHAR hundredths;
  UCHAR day;
  UCHAR month;
  USHORT year;
  SHORT timezone;  // minutes west of UTC, as OS/2 counts it
  UCHAR weekday;   // 0 = Sunday
} DATETIME, *PDATETIME;
#pragma pack(pop)
typedef struct _QWORD {
  ULONG ulLo;
  ULONG ulHi;
} QWORD, *PQWORD;

// DosGetDateTime: local time, with hundredths. Async-signal-safe: the local
// offset from UTC is computed with the C library for an hour ahead
// (including a daylight-saving change inside it) at start-up and on
// ordinary calls; a call on the alternate signal stack (a fault handler)
// uses the computed offset only. The zone is the one of the process's
// start (TZ changes later are not followed).
APIRET DosGetDateTime(PDATETIME pdt);

#define QSV_MAX_PATH_LENGTH 1
#define QSV_MAX_TEXT_SESSIONS 2
#define QSV_MAX_PM_SESSIONS 3
#define QSV_MAX_VDM_SESSIONS 4
#define QSV_BOOT_DRIVE 5
#define QSV_DYN_PRI_VARIATION 6
#define QSV_MAX_WAIT 7
#define QSV_MIN_SLICE 8
#define QSV_MAX_SLICE 9
#define QSV_PAGE_SIZE 10
#define QSV_VERSION_MAJOR 11
#define QSV_VERSION_MINOR 12
#define QSV_VERSION_REVISION 13
#define QSV_MS_COUNT 14
#define QSV_TIME_LOW 15
#define QSV_TIME_HIGH 16
#define QSV_TOTPHYSMEM 17
#define QSV_TOTRESMEM 18
#define QSV_TOTAVAILMEM 19
#define QSV_MAXPRMEM 20
#define QSV_MAXSHMEM 21
#define QSV_TIMER_INTERVAL 22
#define QSV_MAX_COMP_LENGTH 23
// DosQuerySysInfo: indexes 1 to 23, 32-bit each, with sensible Linux values:
// path length 260, component length 255, page size of the machine, version
// 20.45.0, boot drive 3, 16 text and PM sessions, no DOS sessions, OS/2's
// scheduler defaults (1, 3 s, 32 ms, 248 ms), QSV_MS_COUNT milliseconds
// since boot, QSV_TIME_LOW/HIGH seconds since 1970, memory in bytes from
// sysinfo capped to 32 bits, QSV_TIMER_INTERVAL 10 (tenths of a
// millisecond). Bad indexes or iStart > iLast: 87; a buffer too small for
// the range: 111. Async-signal-safe.
APIRET DosQuerySysInfo(ULONG iStart, ULONG iLast, PVOID pBuf, ULONG cbBuf);
// DosTmrQueryFreq/Time: the monotonic clock (frequency 1,000,000 Hz).
APIRET DosTmrQueryFreq(PULONG pulTmrFreq);
APIRET DosTmrQueryTime(PQWORD pqwTmrTime);

// ----------------------------------------------------------------- modules
// DosLoadModule: module "NAME" is the shared library NAME.so (or the name as
// given when it holds a "/" or ends in ".so"), searched in the program's own
// directory (that of /proc/self/exe) first, then in ../lib/sonilo beside it,
// then by the system's search. "REXX" is the Rexx interpreter: the system's
// libregina.so.3, by the system's search only. On failure pszFailName
// receives the name (cut to cbFailName-1) and ERROR_MOD_NOT_FOUND (126) is
// returned. Handles are
// small numbers of a layer table (3 and up); loading a loaded name again
// counts a reference, DosFreeModule drops one and unloads at the last.
APIRET DosLoadModule(PSZ pszFailName, ULONG cbFailName, PCSZ pszModName, PHMODULE phmod);
APIRET DosFreeModule(HMODULE hmod);
// DosQueryModuleHandle: a loaded module by the name it was loaded with (any
// case; 126 when none); "DOSCALLS" is the layer itself, always loaded
// (handle 1).
APIRET DosQueryModuleHandle(PCSZ pszModName, PHMODULE phmod);
// DosQueryProcAddr: by name when pszProcName is not null, else by ordinal.
// DOSCALLS knows the ordinals 981, 988, 989 and its Dos* calls by name
// (with SONILO_NO_LARGEFILE=1 the large-file calls are hidden both ways).
// Loaded libraries answer by name only (ELF has no ordinals).
// ERROR_PROC_NOT_FOUND (127) otherwise, 6 for an unknown handle.
APIRET DosQueryProcAddr(HMODULE hmod, ULONG ordinal, PCSZ pszProcName, PFN* ppfn);

// ------------------------------------------------- environment, code pages
// DosScanEnv: *ppszValue points to the value of the environment variable
// (ERROR_ENVVAR_NOT_FOUND 203 when it is not set).
#define ERROR_ENVVAR_NOT_FOUND 203
APIRET DosScanEnv(PCSZ pszName, PCSZ* ppszValue);
// DosBeep: a terminal bell ("\a" to /dev/tty) when a terminal is attached;
// the frequency is checked (37..32766 Hz, else ERROR_INVALID_FREQUENCY 395)
// and the duration waited (a blocking call). Async-signal-safe.
APIRET DosBeep(ULONG freq, ULONG dur);
// DosQueryCp: the process's code page list: 850 (or 437 after VioSetCp(437)
// is not a process code page; the process stays at 850) and 437. *pcCP is
// the bytes stored; a list with room for fewer than two gets what fits and
// ERROR_CPLIST_TOO_SMALL (473).
APIRET DosQueryCp(ULONG cb, PULONG arCP, PULONG pcCP);

typedef struct _COUNTRYCODE {
  ULONG country;
  ULONG codepage;
} COUNTRYCODE, *PCOUNTRYCODE;
// DosMapCase: maps cb bytes to upper case by the rules of code page 850
// (codepage 0 or 850, or a null pcc) or 437: a-z, and the accented letters
// to their capitals where the code page has them (437: only Ä Å Ç É Æ Ñ Ö
// Ü); others stay. Another code page: ERROR_INVALID_CODE_PAGE (470). The
// country is not used.
APIRET DosMapCase(ULONG cb, PCOUNTRYCODE pcc, PCHAR pch);

#ifdef __cplusplus
}
#endif
