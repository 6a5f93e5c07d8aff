// Starting and killing library threads.
//
// Start handshake: the creator builds the start record on its stack and owns
// the start mutex until the record is complete; the new thread copies the
// record only after it got that mutex, registers its termination handler and
// posts the start event, which lets the creator (and its stack frame with the
// record) go on.
#include "Thread.h"

#include <csetjmp>
#include <cstring>

#include "MustComplete.h"
#include "Trap.h"
#include "TrapReport.h"

namespace {

struct YMTHREADSTART {
  PFNYMTHREADPROC pfnProc;
  ULONG cArgs;
  ULONG_PTR aulArgs[YM_THREAD_MAX_ARGS];
  PTID ptid;  // the creator's thread-ID variable, or null
  TID tidNew;
  TID tidCreator;
  HEV hevStart;     // created reset
  HMTX hmtxStart;   // created owned by the creator
  PFNYMTHREADINVOKE pfnInvoke;
};

// Thread termination registration: an exception registration record followed
// by one cleanup entry, on the thread's stack for its whole life. It leaves
// the chain when the stack unwinds at the thread's end.
struct YMTERMINATION {
  EXCEPTIONREGISTRATIONRECORD reg;
  YMCLEANUP entry;
  bool fRegistered = false;
  ~YMTERMINATION() {
    if (fRegistered) DosUnsetExceptionHandler(&reg);
  }
};

// Runs the thread's cleanups, then the entry of its registration, when the
// thread ends itself or is killed; any other exception passes by.
ULONG TerminationHandler(PEXCEPTIONREPORTRECORD pReport, PEXCEPTIONREGISTRATIONRECORD pReg,
                         PCONTEXTRECORD, PVOID) {
  YM_GUARD("TerminationHandler");
  if (pReport && pReg &&
      (pReport->ExceptionNum == XCPT_PROCESS_TERMINATE ||
       pReport->ExceptionNum == XCPT_ASYNC_PROCESS_TERMINATE)) {
    YMTERMINATION* pTermination = reinterpret_cast<YMTERMINATION*>(pReg);
    YmRunThreadCleanups(1, &pTermination->entry);
  }
  return XCPT_CONTINUE_SEARCH;
}

// Opens no guard: the registration must outlive this function, and closing a
// guard would take every record registered after it off the chain.
void RegisterTermination(YMTERMINATION* pTermination, PFNYMCLEANUP pfn, ULONG_PTR ulData) {
  CYmMustComplete mustComplete;
  pTermination->reg.prev_structure = nullptr;
  pTermination->reg.ExceptionHandler = TerminationHandler;
  pTermination->entry = YMCLEANUP{pfn, ulData, 0};
  pTermination->fRegistered = DosSetExceptionHandler(&pTermination->reg) == NO_ERROR;
}

// Recovery from a trap inside the thread-end routine: back into the routine,
// which then beeps and returns. The trap handler holds the trap mutex while
// it calls this procedure, and the jump skips its release.
ULONG RecoverThreadEnd(PEXCEPTIONREPORTRECORD, ULONG_PTR ulData, ULONG_PTR) {
  YmTrapUnlock();
  std::longjmp(*reinterpret_cast<std::jmp_buf*>(ulData), 1);
}

// Sets the owner's thread-ID variable to 0, closes the start mutex and
// clears the copy of the start record. Acts only on a complete record of
// the calling thread.
void ThreadEnd(ULONG, ULONG_PTR ulData, ULONG_PTR) {
  YM_GUARD("ThreadEnd");
  YMTHREADSTART* pStart = reinterpret_cast<YMTHREADSTART*>(ulData);
  if (!pStart || !pStart->hmtxStart || !pStart->hevStart || !pStart->pfnProc ||
      pStart->tidNew != YmGetThreadID())
    return;
  CYmMustComplete mustComplete;
  std::jmp_buf jbRecover;
  CYmGuard guard(RecoverThreadEnd, reinterpret_cast<ULONG_PTR>(&jbRecover), 0);
  if (setjmp(jbRecover) == 0) {
    // Atomic: the creator and other threads read the variable while this
    // thread runs (see the atomic form of YmCreateThread).
    if (pStart->ptid) __atomic_store_n(pStart->ptid, TID(0), __ATOMIC_RELEASE);
    DosRequestMutexSem(pStart->hmtxStart, 5000);
    DosReleaseMutexSem(pStart->hmtxStart);
    DosCloseMutexSem(pStart->hmtxStart);
    std::memset(pStart, 0, sizeof *pStart);
  } else {
    guard.Close();
    DosBeep(5000, 50);
  }
}

// The entry of every library thread; ulStart is the creator's start record.
void ThreadEntry(ULONG_PTR ulStart) {
  CYmMustComplete mustComplete;
  const YMTHREADSTART* pCreatorsRecord = reinterpret_cast<const YMTHREADSTART*>(ulStart);
  DosRequestMutexSem(pCreatorsRecord->hmtxStart, SEM_INDEFINITE_WAIT);
  YMTHREADSTART start = *pCreatorsRecord;  // from here on only the copy is used
  YMTERMINATION termination;
  RegisterTermination(&termination, ThreadEnd, reinterpret_cast<ULONG_PTR>(&start));
  YM_GUARD("ThreadEntry");
  DosPostEventSem(start.hevStart);
  DosReleaseMutexSem(start.hmtxStart);
  mustComplete.Leave();

  if (start.cArgs <= YM_THREAD_MAX_ARGS && start.pfnInvoke)
    start.pfnInvoke(start.pfnProc, start.aulArgs);
  DosExit(EXIT_THREAD, 0);
}

APIRET CheckEnded(TID tid) {
  TID tidWait = tid;
  return DosWaitThread(&tidWait, DCWW_NOWAIT);
}

}  // namespace

TID YmCreateThreadWords(PTID ptid, PFNYMTHREADPROC pfnProc, PFNYMTHREADINVOKE pfnInvoke,
                        ULONG cbStack, ULONG cArgs, const ULONG_PTR* aulArgs) {
  YM_GUARD("YmCreateThreadWords");
  CYmMustComplete mustComplete;
  YMTHREADSTART start = {};
  start.pfnProc = pfnProc;
  start.pfnInvoke = pfnInvoke;
  start.cArgs = cArgs;
  for (ULONG i = 0; i < cArgs && i < YM_THREAD_MAX_ARGS && aulArgs; ++i)
    start.aulArgs[i] = aulArgs[i];
  start.ptid = ptid;
  DosCreateEventSem(nullptr, &start.hevStart, 0, FALSE);
  DosCreateMutexSem(nullptr, &start.hmtxStart, 0, TRUE);

  TID tid = 0;
  if (DosCreateThread(&tid, ThreadEntry, reinterpret_cast<ULONG_PTR>(&start), 0, cbStack) !=
      NO_ERROR) {
    DosCloseEventSem(start.hevStart);
    DosReleaseMutexSem(start.hmtxStart);
    DosCloseMutexSem(start.hmtxStart);
    return 0;
  }
  start.tidNew = tid;
  start.tidCreator = YmGetThreadID();
  if (ptid) __atomic_store_n(ptid, tid, __ATOMIC_RELEASE);
  DosReleaseMutexSem(start.hmtxStart);
  DosWaitEventSem(start.hevStart, YM_THREAD_START_TIMEOUT);
  mustComplete.Leave();
  DosCloseEventSem(start.hevStart);
  return tid;
}

APIRET YmKillThread(TID tid, LONG lTimeout) {
  YM_GUARD("YmKillThread( TID, LONG )");
  return YmKillThread(0, tid, lTimeout);
}

APIRET YmKillThread(ULONG hab, TID tid, LONG lTimeout) {
  YM_GUARD("YmKillThread", 0, hab, tid, static_cast<ULONG>(lTimeout));
  APIRET rc = DosKillThread(tid);
  if (rc != NO_ERROR && rc != ERROR_THREAD_NOT_TERMINATED) return rc;

  if (lTimeout == 0) return CheckEnded(tid);
  // The waits are woken by the thread's end, not polled.
  if (lTimeout == -1) {
    DosWaitThreadTimed(tid, SEM_INDEFINITE_WAIT);
    return ERROR_INVALID_THREADID;  // it ended during the wait, or before it
  }
  if (lTimeout > 0) {
    rc = DosWaitThreadTimed(tid, static_cast<ULONG>(lTimeout));
  } else {
    rc = CheckEnded(tid);
  }
  return rc == ERROR_INVALID_THREADID ? NO_ERROR : rc;
}

TID YmGetThreadID() {
  YM_GUARD("YmGetThreadID");
  PTIB ptib = nullptr;
  if (DosGetInfoBlocks(&ptib, nullptr) != NO_ERROR || !ptib || !ptib->tib_ptib2) return 0;
  return ptib->tib_ptib2->tib2_ultid;
}
