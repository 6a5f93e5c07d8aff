// DosCreateThread, DosKillThread, DosWaitThread on POSIX threads.
#include <errno.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>

#include "Cancel.h"
#include "ExceptionDispatch.h"
#include "Priority.h"
#include "ProcessEnd.h"
#include "Sync.h"
#include "ThreadTable.h"

namespace {

// Smallest stack a layer thread gets (sanitizers need much more).
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kMinStack = 4 * 1024 * 1024;
#else
constexpr size_t kMinStack = 1024 * 1024;
#endif

constexpr size_t kGuardSize = 64 * 1024;

size_t StackSize(ULONG cbStack) {
  const size_t cbPage = size_t(getpagesize());
  size_t cb = cbStack < kMinStack ? kMinStack : size_t(cbStack);
  return (cb + cbPage - 1) / cbPage * cbPage;
}

void* ThreadMain(void* pv) {
  cp::ThreadSlot* p = static_cast<cp::ThreadSlot*>(pv);
  cp::AttachThread(p);
  cp::ApplyRecordedPriority(p);
  try {
    p->pfn(p->ulArg);
  } catch (...) {
    if (cp::ThreadIsUnwinding()) throw;  // DosExit, DosKillThread
    // A C++ exception that leaves a thread procedure is an unhandled one.
    std::fprintf(stderr, "unhandled C++ exception on thread %u\n", unsigned(p->tid));
    cp::EndProcessUnhandled(false);
  }
  cp::DispatchTermination(XCPT_PROCESS_TERMINATE);
  return nullptr;
}

}  // namespace

extern "C" APIRET DosCreateThread(PTID ptid, PFNTHREAD pfn, ULONG_PTR ulArg, ULONG flFlags,
                                  ULONG cbStack) {
  if (!ptid || !pfn) return ERROR_INVALID_PARAMETER;
  // There is no DosResumeThread: a suspended thread could never run.
  if (flFlags & ~ULONG(CREATE_SUSPENDED | STACK_COMMITTED) || (flFlags & CREATE_SUSPENDED))
    return ERROR_INVALID_PARAMETER;
  cp::CurrentThread();  // the creator's slot first (lower ID for a foreign creator)
  cp::ThreadSlot* p = cp::AllocateCreatedSlot();
  if (!p) return ERROR_TOO_MANY_THREADS;
  p->pfn = pfn;
  p->ulArg = ulArg;
  p->pvAltStack = cp::MapAltStack(cp::kAltStackSize);
  if (!p->pvAltStack) {
    cp::FreeUnstartedSlot(p);
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  p->cbAltStack = cp::kAltStackSize;

  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  pthread_attr_setstacksize(&attr, StackSize(cbStack));
  // A guard larger than one page: a frame with a large local array must not
  // step over it into the neighbouring mapping (another thread's stack).
  pthread_attr_setguardsize(&attr, kGuardSize);
  // A new thread starts at SCHED_OTHER whatever its maker runs at (a thread
  // made by a real-time audio thread is not one); ThreadMain then applies the
  // class it was given, nice value included.
  sched_param spOther{};
  pthread_attr_setinheritsched(&attr, PTHREAD_EXPLICIT_SCHED);
  pthread_attr_setschedpolicy(&attr, SCHED_OTHER);
  pthread_attr_setschedparam(&attr, &spOther);
  // SIGINT, SIGTERM and SIGHUP go to thread 1, not to layer threads.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  pthread_attr_setsigmask_np(&attr, &set);

  const TID tidOld = *ptid;
  *ptid = p->tid;  // before the thread runs
  pthread_t th;
  const int iErr = pthread_create(&th, &attr, ThreadMain, p);
  pthread_attr_destroy(&attr);
  if (iErr != 0) {
    *ptid = tidOld;
    cp::UnmapAltStack(p->pvAltStack, p->cbAltStack);
    p->pvAltStack = nullptr;
    cp::FreeUnstartedSlot(p);
    if (iErr == EAGAIN) return ERROR_TOO_MANY_THREADS;
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  return NO_ERROR;
}

extern "C" APIRET DosKillThread(TID tid) {
  const TID tidSelf = cp::CurrentTid();
  cp::CLock lock(cp::TableLock());
  cp::ThreadSlot* p = cp::FindRunning(tid);
  if (!p || tid == tidSelf) return ERROR_INVALID_THREADID;
  if (!p->fKillPending.exchange(true) && p->ktid != 0) pthread_cancel(p->thread);
  return NO_ERROR;
}

namespace {

// Waits until the thread with this ID and generation has ended.
APIRET WaitForThread(TID tid) {
  return cp::BlockingCall([tid]() -> APIRET {
    cp::CLock lock(cp::TableLock());
    cp::ThreadSlot* p = cp::FindRunning(tid);
    if (!p) return ERROR_INVALID_THREADID;
    const ULONG ulGen = p->ulGen;
    while (p->fRunning && p->ulGen == ulGen) pthread_cond_wait(cp::ThreadEndedCond(), cp::TableLock());
    return NO_ERROR;
  });
}

// Waits until the thread with this ID and generation has ended or the
// deadline (0: none) has passed.
APIRET WaitForThreadUntil(TID tid, uint64_t deadlineNs) {
  return cp::BlockingCall([tid, deadlineNs]() -> APIRET {
    cp::CLock lock(cp::TableLock());
    cp::ThreadSlot* p = cp::FindRunning(tid);
    if (!p) return ERROR_INVALID_THREADID;
    const ULONG ulGen = p->ulGen;
    while (p->fRunning && p->ulGen == ulGen) {
      if (!cp::WaitUntil(cp::ThreadEndedCond(), cp::TableLock(), deadlineNs))
        return p->fRunning && p->ulGen == ulGen ? ERROR_THREAD_NOT_TERMINATED : NO_ERROR;
    }
    return NO_ERROR;
  });
}

// Whether a thread other than the caller runs that a wait for "any" could see.
bool OtherThreadsRun(TID tidSelf) {
  for (TID tid = 1; tid <= cp::kMaxThreadId; ++tid) {
    const cp::ThreadSlot* p = cp::SlotAt(tid);
    if (p->fRunning && tid != tidSelf && p->fMadeByLayer) return true;
  }
  return false;
}

APIRET WaitForAny(PTID ptid, ULONG ulWait, TID tidSelf) {
  return cp::BlockingCall([=]() -> APIRET {
    cp::CLock lock(cp::TableLock());
    if (!OtherThreadsRun(tidSelf)) return ERROR_INVALID_THREADID;
    if (ulWait == DCWW_NOWAIT) return ERROR_THREAD_NOT_TERMINATED;
    const ULONG cEnded = cp::EndedCount();
    while (cp::EndedCount() == cEnded) pthread_cond_wait(cp::ThreadEndedCond(), cp::TableLock());
    *ptid = cp::LastEndedTid();
    return NO_ERROR;
  });
}

}  // namespace

extern "C" APIRET DosWaitThread(PTID ptid, ULONG ulWait) {
  if (!ptid || (ulWait != DCWW_WAIT && ulWait != DCWW_NOWAIT)) return ERROR_INVALID_PARAMETER;
  const TID tid = *ptid;
  const TID tidSelf = cp::CurrentTid();
  if (tid == 0) return WaitForAny(ptid, ulWait, tidSelf);
  if (ulWait == DCWW_NOWAIT) {
    cp::CLock lock(cp::TableLock());
    return cp::FindRunning(tid) ? ERROR_THREAD_NOT_TERMINATED : ERROR_INVALID_THREADID;
  }
  if (tid == tidSelf) return ERROR_INVALID_THREADID;
  return WaitForThread(tid);
}

extern "C" APIRET DosWaitThreadTimed(TID tid, ULONG ulTimeout) {
  if (tid == 0 || tid == cp::CurrentTid()) return ERROR_INVALID_THREADID;
  if (ulTimeout == 0) {
    cp::CLock lock(cp::TableLock());
    return cp::FindRunning(tid) ? ERROR_THREAD_NOT_TERMINATED : ERROR_INVALID_THREADID;
  }
  return WaitForThreadUntil(tid, cp::DeadlineAfterMs(ulTimeout));
}
