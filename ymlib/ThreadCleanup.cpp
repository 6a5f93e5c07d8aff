// The cleanup registry: a table of 4096 slots indexed by thread ID, each null
// or the thread's list block; one registry mutex, created at the first
// registration and never closed. Table and blocks come from DosAllocMem.
#include "ThreadCleanup.h"

#include <atomic>
#include <cstring>

#include "MustComplete.h"
#include "Thread.h"
#include "Trap.h"

namespace {

struct CleanupList {
  ULONG cEntries;
  // entries follow at YM_CLEANUP_ENTRIES_OFFSET
};

std::atomic<HMTX> g_hmtxRegistry{0};
PVOID* g_apSlots = nullptr;  // the table, under the registry mutex
ULONG g_cSlotsUsed = 0;

YMCLEANUP* Entries(CleanupList* pList) {
  return reinterpret_cast<YMCLEANUP*>(reinterpret_cast<BYTE*>(pList) + YM_CLEANUP_ENTRIES_OFFSET);
}

ULONG PagesFor(ULONG cEntries) {
  const ULONG cb = YM_CLEANUP_ENTRIES_OFFSET + cEntries * static_cast<ULONG>(sizeof(YMCLEANUP));
  return (cb + YM_CLEANUP_PAGE - 1) / YM_CLEANUP_PAGE;
}

// The registry mutex, requested; created owned by the first user. The
// critical section keeps two first users from creating two mutexes.
void ObtainRegistryMutex() {
  DosEnterCritSec();
  HMTX hmtx = g_hmtxRegistry.load();
  if (hmtx) {
    DosExitCritSec();
    DosRequestMutexSem(hmtx, SEM_INDEFINITE_WAIT);
  } else {
    DosCreateMutexSem(nullptr, &hmtx, 0, TRUE);
    g_hmtxRegistry.store(hmtx);
    DosExitCritSec();
  }
}

// Requests an existing registry mutex; false when there is none yet.
bool RequestRegistryMutex() {
  HMTX hmtx = g_hmtxRegistry.load();
  if (!hmtx) return false;
  DosRequestMutexSem(hmtx, SEM_INDEFINITE_WAIT);
  return true;
}

void ReleaseRegistryMutex() { DosReleaseMutexSem(g_hmtxRegistry.load()); }

// The calling thread's slot, or null when the table is missing or the ID
// lies outside it. Under the registry mutex.
PVOID* SlotOfCaller() {
  const TID tid = YmGetThreadID();
  if (!g_apSlots || tid >= YM_CLEANUP_SLOTS) return nullptr;
  return &g_apSlots[tid];
}

void ClearSlot(PVOID* pSlot) {
  *pSlot = nullptr;
  --g_cSlotsUsed;
}

// Places the entry last in the caller's list, growing the block by whole
// pages. Under the registry mutex.
void AppendEntry(const YMCLEANUP& entry) {
  if (!g_apSlots) {
    PVOID pv = nullptr;
    if (DosAllocMem(&pv, YM_CLEANUP_SLOTS * static_cast<ULONG>(sizeof(PVOID)),
                    PAG_COMMIT | PAG_READ | PAG_WRITE) != NO_ERROR)
      return;
    g_apSlots = static_cast<PVOID*>(pv);  // zero-filled
    g_cSlotsUsed = 0;
  }
  PVOID* pSlot = SlotOfCaller();
  if (!pSlot) return;
  CleanupList* pList = static_cast<CleanupList*>(*pSlot);
  const ULONG cOld = pList ? pList->cEntries : 0;
  const ULONG cPagesOld = pList ? PagesFor(cOld) : 0;
  const ULONG cPagesNew = PagesFor(cOld + 1);
  if (cPagesNew != cPagesOld) {
    PVOID pv = nullptr;
    if (DosAllocMem(&pv, cPagesNew * YM_CLEANUP_PAGE, PAG_COMMIT | PAG_READ | PAG_WRITE) !=
        NO_ERROR)
      return;
    CleanupList* pNew = static_cast<CleanupList*>(pv);
    if (pList) {
      std::memcpy(pNew, pList, YM_CLEANUP_ENTRIES_OFFSET + cOld * sizeof(YMCLEANUP));
      DosFreeMem(pList);
    } else {
      pNew->cEntries = 0;
      ++g_cSlotsUsed;
    }
    pList = pNew;
    *pSlot = pList;
  }
  Entries(pList)[cOld] = entry;
  pList->cEntries = cOld + 1;
}

bool Matches(const YMCLEANUP& e, PFNYMCLEANUP pfn, ULONG_PTR ulData, ULONG_PTR ulValue) {
  return e.pfn == pfn && (!ulData || e.ulData == ulData) && (!ulValue || e.ulValue == ulValue);
}

// Takes the caller's list out of the registry (null if it has none) and
// releases the table once no slot is in use.
CleanupList* TakeCallersList() {
  if (!RequestRegistryMutex()) return nullptr;
  CleanupList* pList = nullptr;
  if (PVOID* pSlot = SlotOfCaller()) {
    pList = static_cast<CleanupList*>(*pSlot);
    if (pList) {
      ClearSlot(pSlot);
      if (!g_cSlotsUsed) {
        DosFreeMem(g_apSlots);
        g_apSlots = nullptr;
      }
    }
  }
  ReleaseRegistryMutex();
  return pList;
}

}  // namespace

// The registry is changed inside a must-complete section that also covers
// holding the mutex, so that a thread is never ended while it holds it.
void YmAddThreadCleanup(PFNYMCLEANUP pfn, ULONG_PTR ulData, ULONG_PTR ulValue) {
  YM_GUARD("YmAddThreadCleanup");
  CYmMustComplete mustComplete;
  ObtainRegistryMutex();
  AppendEntry(YMCLEANUP{pfn, ulData, ulValue});
  ReleaseRegistryMutex();
}

void YmRemoveThreadCleanup(PFNYMCLEANUP pfn, ULONG_PTR ulData, ULONG_PTR ulValue) {
  YM_GUARD("YmRemoveThreadCleanup");
  CYmMustComplete mustComplete;
  if (!RequestRegistryMutex()) return;
  PVOID* pSlot = SlotOfCaller();
  CleanupList* pList = pSlot ? static_cast<CleanupList*>(*pSlot) : nullptr;
  if (pList) {
    YMCLEANUP* pEntries = Entries(pList);
    for (ULONG i = 0; i < pList->cEntries; ++i) {
      if (!Matches(pEntries[i], pfn, ulData, ulValue)) continue;
      std::memmove(pEntries + i, pEntries + i + 1, (pList->cEntries - i - 1) * sizeof(YMCLEANUP));
      if (--pList->cEntries == 0) {
        DosFreeMem(pList);
        ClearSlot(pSlot);
      }
      break;
    }
  }
  ReleaseRegistryMutex();
}

void YmRunThreadCleanups(ULONG fFlag, const YMCLEANUP* pExtra) {
  YM_GUARD("YmRunThreadCleanups");
  if (CleanupList* pList = TakeCallersList()) {
    YMCLEANUP* pEntries = Entries(pList);
    for (ULONG i = pList->cEntries; i-- > 0;) {
      if (pEntries[i].pfn) pEntries[i].pfn(fFlag, pEntries[i].ulData, pEntries[i].ulValue);
    }
    DosFreeMem(pList);
  }
  if (pExtra && pExtra->pfn) pExtra->pfn(fFlag, pExtra->ulData, pExtra->ulValue);
}

ULONG YmQueryThreadCleanups(PVOID* ppBlock) {
  YM_GUARD("YmQueryThreadCleanups");
  if (ppBlock) *ppBlock = nullptr;
  CYmMustComplete mustComplete;
  if (!RequestRegistryMutex()) return 0;
  ULONG cEntries = 0;
  if (PVOID* pSlot = SlotOfCaller()) {
    if (CleanupList* pList = static_cast<CleanupList*>(*pSlot)) {
      cEntries = pList->cEntries;
      if (ppBlock) *ppBlock = pList;
    }
  }
  ReleaseRegistryMutex();
  return cEntries;
}

// ------------------------------------------------------------- exit list

namespace {

// Runs when the process ends without its static destructors (killed,
// trapped, or ended by a direct system exit).
void ExitListRoutine(ULONG) {
  YM_GUARD("ExitListRoutine");
  YmRunThreadCleanups(1, nullptr);
  DosExitList(EXLST_EXIT, nullptr);
}

struct ExitListRegistration {
  ExitListRegistration() {
    YM_GUARD("ExitListRegistration::ExitListRegistration");
    DosExitList(EXLST_ADD, ExitListRoutine);
  }
  ~ExitListRegistration() noexcept(false) {
    YM_GUARD("ExitListRegistration::~ExitListRegistration");
    DosExitList(EXLST_REMOVE, ExitListRoutine);
  }
};

ExitListRegistration g_exitListRegistration;

}  // namespace
