// Event semaphores: posts are counted; every thread waiting when a post comes
// is released, even if the event is reset before it runs.
#include "Cancel.h"
#include "SemInternal.h"
#include "SemTable.h"
#include "SemWaiter.h"
#include "Sync.h"

namespace {

constexpr ULONG kMaxPosts = 0xFFFF;

}  // namespace

namespace cp {

bool IsEventSem(HSEM h) {
  Sem* p = SemLockHandle(h, SEM_EVENT);
  if (!p) return false;
  // SemLockHandle returns the semaphore locked, and only its existence matters here.
  pthread_mutex_unlock(&p->mtx);
  return true;
}

}  // namespace cp

extern "C" APIRET DosCreateEventSem(PCSZ pszName, PHEV phev, ULONG /*flAttr*/, BOOL32 fState) {
  cp::Sem* p;
  const APIRET rc = cp::SemCreate(cp::SEM_EVENT, pszName, phev, &p);
  if (rc != NO_ERROR) return rc;
  // A semaphore created as posted starts with a count of 1, as if posted once. It is still locked
  // from SemCreate, so no other thread can use it before the count is set.
  p->cPosts = fState ? 1 : 0;
  pthread_mutex_unlock(&p->mtx);
  return NO_ERROR;
}

extern "C" APIRET DosOpenEventSem(PCSZ pszName, PHEV phev) {
  return cp::SemOpen(cp::SEM_EVENT, pszName, phev);
}

extern "C" APIRET DosCloseEventSem(HEV hev) { return cp::SemClose(hev, cp::SEM_EVENT, nullptr); }

extern "C" APIRET DosPostEventSem(HEV hev) {
  cp::Sem* p = cp::SemLockHandle(hev, cp::SEM_EVENT);
  if (!p) return ERROR_INVALID_HANDLE;
  cp::CSemLock lock(p);
  if (p->cPosts >= kMaxPosts) return ERROR_TOO_MANY_POSTS;
  const bool fWasPosted = p->cPosts > 0;
  ++p->cPosts;
  // Waiters watch this number, not the count: one that began at 4 leaves once it is 5, even if a
  // reset has put cPosts back to 0 by then.
  ++p->ulPostGen;
  pthread_cond_broadcast(&p->cv);
  // The post has been counted in both cases; ERROR_ALREADY_POSTED only reports that the count was
  // not 0 before.
  return fWasPosted ? ERROR_ALREADY_POSTED : NO_ERROR;
}

extern "C" APIRET DosResetEventSem(HEV hev, PULONG pulPostCt) {
  if (!pulPostCt) return ERROR_INVALID_PARAMETER;
  cp::Sem* p = cp::SemLockHandle(hev, cp::SEM_EVENT);
  if (!p) return ERROR_INVALID_HANDLE;
  cp::CSemLock lock(p);
  *pulPostCt = p->cPosts;
  if (p->cPosts == 0) return ERROR_ALREADY_RESET;
  p->cPosts = 0;
  return NO_ERROR;
}

extern "C" APIRET DosQueryEventSem(HEV hev, PULONG pulPostCt) {
  if (!pulPostCt) return ERROR_INVALID_PARAMETER;
  cp::Sem* p = cp::SemLockHandle(hev, cp::SEM_EVENT);
  if (!p) return ERROR_INVALID_HANDLE;
  cp::CSemLock lock(p);
  *pulPostCt = p->cPosts;
  return NO_ERROR;
}

extern "C" APIRET DosWaitEventSem(HEV hev, ULONG ulTimeout) {
  // Fixed once before waiting, so that wakeups without a post do not prolong the timeout.
  const uint64_t ullDeadline = cp::DeadlineAfterMs(ulTimeout);
  return cp::BlockingCall([&]() -> APIRET {
    cp::Sem* p = cp::SemLockHandle(hev, cp::SEM_EVENT);
    if (!p) return ERROR_INVALID_HANDLE;
    cp::CSemLock lock(p);
    if (p->cPosts > 0) return NO_ERROR;
    if (ulTimeout == SEM_IMMEDIATE_RETURN) return ERROR_TIMEOUT;
    const ULONG ulGen = p->ulPostGen;
    // Being counted as a waiter makes SemClose answer ERROR_SEM_BUSY. Declared after the lock, it
    // is destroyed first, while the semaphore is still locked.
    cp::CSemWaiter waiter(p);
    while (p->ulPostGen == ulGen) {
      // A post that arrives just as the time runs out still wins, since the generation is compared
      // again.
      if (!cp::WaitUntil(&p->cv, &p->mtx, ullDeadline) && p->ulPostGen == ulGen) return ERROR_TIMEOUT;
    }
    return NO_ERROR;
  });
}
