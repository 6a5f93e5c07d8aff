// Mutex semaphores: recursive, owned by a thread (ID and generation of its
// slot). When the owner ends while holding one, it becomes "owner died":
// requests and releases answer ERROR_SEM_OWNER_DIED until it is closed.
#include <unistd.h>

#include "Cancel.h"
#include "SemInternal.h"
#include "SemTable.h"
#include "SemWaiter.h"
#include "Sync.h"
#include "ThreadTable.h"

namespace {

constexpr ULONG kMaxRequests = 0xFFFF;

bool OwnedBy(const cp::Sem* p, const cp::ThreadSlot* pThread) {
  return p->tidOwner != 0 && pThread && p->tidOwner == pThread->tid && p->ulOwnerGen == pThread->ulGen;
}

void Take(cp::Sem* p, cp::ThreadSlot* pThread) {
  p->tidOwner = pThread->tid;
  p->ulOwnerGen = pThread->ulGen;
  p->cRequests = 1;
  ++pThread->cOwnedMutexes;
}

bool OwnedByLiveThread(const cp::Sem* p) { return p->tidOwner != 0 && !p->fOwnerDied; }

struct EndedOwner {
  TID tid;
  ULONG ulGen;
};

void MarkIfOwner(cp::Sem* p, void* pv) {
  const EndedOwner* pOwner = static_cast<const EndedOwner*>(pv);
  if (p->fOwnerDied || p->tidOwner != pOwner->tid || p->ulOwnerGen != pOwner->ulGen) return;
  p->fOwnerDied = true;
  p->cRequests = 0;
  pthread_cond_broadcast(&p->cv);
}

// Under the semaphore's lock: settles a request that needs no wait (the
// owner died, the mutex is the caller's already, or it is free) into *pRc;
// false while another thread holds the mutex.
bool SettleWithoutWait(cp::Sem* p, cp::ThreadSlot* pThread, APIRET* pRc) {
  if (p->fOwnerDied) {
    *pRc = ERROR_SEM_OWNER_DIED;
  } else if (OwnedBy(p, pThread)) {
    *pRc = p->cRequests >= kMaxRequests ? ERROR_TOO_MANY_SEM_REQUESTS : NO_ERROR;
    if (*pRc == NO_ERROR) ++p->cRequests;
  } else if (p->tidOwner == 0) {
    Take(p, pThread);
    *pRc = NO_ERROR;
  } else {
    return false;
  }
  return true;
}

}  // namespace

namespace cp {

void MutexOwnerEnded(TID tid, ULONG ulGen) {
  EndedOwner owner{tid, ulGen};
  SemForEach(SEM_MUTEX, MarkIfOwner, &owner);
}

}  // namespace cp

extern "C" APIRET DosCreateMutexSem(PCSZ pszName, PHMTX phmtx, ULONG /*flAttr*/, BOOL32 fState) {
  cp::ThreadSlot* pThread = fState ? cp::CurrentThread() : nullptr;
  if (fState && !pThread) return ERROR_TOO_MANY_THREADS;
  cp::Sem* p;
  const APIRET rc = cp::SemCreate(cp::SEM_MUTEX, pszName, phmtx, &p);
  if (rc != NO_ERROR) return rc;
  if (fState) Take(p, pThread);
  pthread_mutex_unlock(&p->mtx);
  return NO_ERROR;
}

extern "C" APIRET DosOpenMutexSem(PCSZ pszName, PHMTX phmtx) {
  return cp::SemOpen(cp::SEM_MUTEX, pszName, phmtx);
}

extern "C" APIRET DosCloseMutexSem(HMTX hmtx) { return cp::SemClose(hmtx, cp::SEM_MUTEX, OwnedByLiveThread); }

extern "C" APIRET DosRequestMutexSem(HMTX hmtx, ULONG ulTimeout) {
  cp::ThreadSlot* pThread = cp::CurrentThread();
  if (!pThread) return ERROR_TOO_MANY_THREADS;
  // A mutex that is free or already the caller's is taken without the
  // blocking scope and the deadline: that path has no wait, hence no point
  // where a kill could act, and it is the common one (several requests per
  // audio buffer).
  {
    cp::Sem* p = cp::SemLockHandle(hmtx, cp::SEM_MUTEX);
    if (!p) return ERROR_INVALID_HANDLE;
    cp::CSemLock lock(p);
    APIRET rc;
    if (SettleWithoutWait(p, pThread, &rc)) return rc;
    if (ulTimeout == SEM_IMMEDIATE_RETURN) return ERROR_TIMEOUT;
  }
  const uint64_t ullDeadline = cp::DeadlineAfterMs(ulTimeout);
  return cp::BlockingCall([&]() -> APIRET {
    cp::Sem* p = cp::SemLockHandle(hmtx, cp::SEM_MUTEX);
    if (!p) return ERROR_INVALID_HANDLE;
    cp::CSemLock lock(p);
    // Held by another thread a moment ago: wait until it is free or its
    // owner died (the caller cannot have become the owner meanwhile).
    cp::CSemWaiter waiter(p);
    while (p->tidOwner != 0 && !p->fOwnerDied) {
      if (!cp::WaitUntil(&p->cv, &p->mtx, ullDeadline) && p->tidOwner != 0 && !p->fOwnerDied)
        return ERROR_TIMEOUT;
    }
    if (p->fOwnerDied) return ERROR_SEM_OWNER_DIED;
    Take(p, pThread);
    return NO_ERROR;
  });
}

extern "C" APIRET DosReleaseMutexSem(HMTX hmtx) {
  cp::ThreadSlot* pThread = cp::CurrentThreadIfKnown();
  cp::Sem* p = cp::SemLockHandle(hmtx, cp::SEM_MUTEX);
  if (!p) return ERROR_INVALID_HANDLE;
  cp::CSemLock lock(p);
  if (p->fOwnerDied) return ERROR_SEM_OWNER_DIED;
  if (!OwnedBy(p, pThread)) return ERROR_NOT_OWNER;
  if (--p->cRequests == 0) {
    p->tidOwner = 0;
    p->ulOwnerGen = 0;
    --pThread->cOwnedMutexes;
    // Every waiter is counted under the lock before it waits, so without
    // one there is nobody to wake (the usual case, once per audio buffer).
    if (p->cWaiters) pthread_cond_broadcast(&p->cv);
  }
  return NO_ERROR;
}

extern "C" APIRET DosQueryMutexSem(HMTX hmtx, PPID ppid, PTID ptid, PULONG pulCount) {
  cp::Sem* p = cp::SemLockHandle(hmtx, cp::SEM_MUTEX);
  if (!p) return ERROR_INVALID_HANDLE;
  cp::CSemLock lock(p);
  const bool fOwned = p->tidOwner != 0;
  if (ppid) *ppid = fOwned ? PID(getpid()) : 0;
  if (ptid) *ptid = p->tidOwner;
  if (pulCount) *pulCount = p->cRequests;
  return p->fOwnerDied ? ERROR_SEM_OWNER_DIED : NO_ERROR;
}
