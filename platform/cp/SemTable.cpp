// Handles, names and the life of semaphore objects.
#include "SemTable.h"

#include <atomic>
#include <cctype>
#include <cstring>

#include "Sync.h"

namespace cp {

namespace {

constexpr ULONG kMaxSems = 4096;

// Filled from index 1 upwards and never emptied, so the first null entry ends a search.
std::atomic<Sem*> g_apSem[kMaxSems + 1];  // index 1..kMaxSems
pthread_mutex_t g_mtxTable = PTHREAD_MUTEX_INITIALIZER;

// Generation 3 at index 5 gives 0x30005.
ULONG HandleOf(ULONG ulIndex, const Sem* p) { return (p->ulGen << 16) | ulIndex; }

// "\SEM32\NAME" in upper case, "/" accepted for "\"; empty when invalid.
std::string NormalizedName(PCSZ psz) {
  std::string s;
  for (const char* p = psz; *p; ++p) {
    const char c = *p == '/' ? '\\' : *p;
    s += char(std::toupper(static_cast<unsigned char>(c)));
  }
  static const char kPrefix[] = "\\SEM32\\";
  // sizeof counts the terminating zero, so the prefix is 7 characters long and at least one more
  // must follow: "/sem32/a" becomes "\SEM32\A", while "\SEM32\" alone is refused.
  if (s.size() <= sizeof kPrefix - 1 || s.compare(0, sizeof kPrefix - 1, kPrefix) != 0) return {};
  if (s.size() > 255) return {};
  return s;
}

// Under the table lock.
Sem* FindByName(const std::string& s, ULONG* pulIndex) {
  for (ULONG i = 1; i <= kMaxSems; ++i) {
    Sem* p = g_apSem[i].load(std::memory_order_acquire);
    if (!p) break;
    if (p->fInUse && p->sName == s) {
      *pulIndex = i;
      return p;
    }
  }
  return nullptr;
}

// Under the table lock: a free semaphore object (made on first use).
Sem* FreeSlot(ULONG* pulIndex) {
  for (ULONG i = 1; i <= kMaxSems; ++i) {
    Sem* p = g_apSem[i].load(std::memory_order_acquire);
    if (!p) {
      p = new Sem();
      pthread_mutex_init(&p->mtx, nullptr);
      InitMonotonicCond(&p->cv);
      p->ulGen = 0;
      // Published only after the mutex and condition are ready, because SemLockHandle reads the
      // entry without the table lock.
      g_apSem[i].store(p, std::memory_order_release);
    }
    if (!p->fInUse) {
      *pulIndex = i;
      return p;
    }
  }
  return nullptr;
}

}  // namespace

APIRET SemCreate(ESemType e, PCSZ pszName, ULONG* ph, Sem** pps) {
  if (!ph) return ERROR_INVALID_PARAMETER;
  std::string sName;
  if (pszName && *pszName) {
    sName = NormalizedName(pszName);
    if (sName.empty()) return ERROR_INVALID_NAME;
  }
  CLock lock(&g_mtxTable);
  ULONG ulIndex;
  if (!sName.empty() && FindByName(sName, &ulIndex)) return ERROR_DUPLICATE_NAME;
  Sem* p = FreeSlot(&ulIndex);
  if (!p) return ERROR_TOO_MANY_SEMAPHORES;
  pthread_mutex_lock(&p->mtx);
  // The new generation makes handles from the slot's earlier use fail. It stays within 16 bits to
  // fit the handle, and after 0xFFFF comes 1, not 0.
  p->ulGen = (p->ulGen + 1) & 0xFFFF;
  if (p->ulGen == 0) p->ulGen = 1;
  p->fInUse = true;
  p->eType = e;
  p->sName = sName;
  p->cOpen = 1;
  p->cWaiters = 0;
  p->cPosts = 0;
  p->ulPostGen = 0;
  p->tidOwner = 0;
  p->ulOwnerGen = 0;
  p->cRequests = 0;
  p->fOwnerDied = false;
  *ph = HandleOf(ulIndex, p);
  *pps = p;
  return NO_ERROR;
}

Sem* SemLockHandle(ULONG h, ESemType e) {
  const ULONG ulIndex = h & 0xFFFF;
  if (ulIndex == 0 || ulIndex > kMaxSems) return nullptr;
  Sem* p = g_apSem[ulIndex].load(std::memory_order_acquire);
  if (!p) return nullptr;
  pthread_mutex_lock(&p->mtx);
  // Checked under the semaphore's lock, since the slot may have been closed and reused between the
  // load and the lock.
  if (!p->fInUse || p->eType != e || p->ulGen != (h >> 16)) {
    pthread_mutex_unlock(&p->mtx);
    return nullptr;
  }
  return p;
}

APIRET SemOpen(ESemType e, PCSZ pszName, ULONG* ph) {
  if (!ph) return ERROR_INVALID_PARAMETER;
  CLock lock(&g_mtxTable);
  if (pszName && *pszName) {
    const std::string sName = NormalizedName(pszName);
    if (sName.empty()) return ERROR_INVALID_NAME;
    ULONG ulIndex;
    Sem* p = FindByName(sName, &ulIndex);
    if (!p) return ERROR_SEM_NOT_FOUND;
    // The semaphore cannot be closed between the search and this lock, because SemClose needs the
    // table lock held here.
    CLock lockSem(&p->mtx);
    // Both types share one set of names, so a name may lead to a semaphore of the other type.
    if (p->eType != e) return ERROR_INVALID_HANDLE;
    ++p->cOpen;
    *ph = HandleOf(ulIndex, p);
    return NO_ERROR;
  }
  Sem* p = SemLockHandle(*ph, e);
  if (!p) return ERROR_INVALID_HANDLE;
  CSemLock lockSem(p);
  ++p->cOpen;
  return NO_ERROR;
}

APIRET SemClose(ULONG h, ESemType e, bool (*fBusy)(const Sem*)) {
  // The table lock comes before the semaphore's, as in SemCreate and SemOpen; the reverse order
  // could deadlock.
  CLock lock(&g_mtxTable);
  Sem* p = SemLockHandle(h, e);
  if (!p) return ERROR_INVALID_HANDLE;
  CSemLock lockSem(p);
  if (p->cWaiters > 0) return ERROR_SEM_BUSY;
  // With two references, a close just lowers the count to 1 and fBusy is not asked. The last close
  // frees the slot and its name but keeps ulGen, so that the next SemCreate counts on from it.
  if (p->cOpen == 1) {
    if (fBusy && fBusy(p)) return ERROR_SEM_BUSY;
    p->fInUse = false;
    p->sName.clear();
  }
  --p->cOpen;
  return NO_ERROR;
}

// Runs without the table lock and holds one semaphore at a time. fn is called with that semaphore
// locked, so it must not lock it again, for instance through SemLockHandle.
void SemForEach(ESemType e, void (*fn)(Sem*, void*), void* pv) {
  for (ULONG i = 1; i <= kMaxSems; ++i) {
    Sem* p = g_apSem[i].load(std::memory_order_acquire);
    if (!p) break;
    CLock lock(&p->mtx);
    if (p->fInUse && p->eType == e) fn(p, pv);
  }
}

}  // namespace cp
