// The cleanup registry: a table of 4096 slots indexed by thread ID, each null
// or the thread's list block; one registry mutex, created at the first
// registration and never closed. Table and blocks come from DosAllocMem.
//
// A slot is changed only by its own thread (registering, withdrawing, running
// its cleanups). So a thread remembers its list block, and adding or
// removing an entry that neither needs a new page nor empties the list
// touches nothing but that block: no registry mutex, no thread ID look-up.
// Everything else (first entry, a new page, the last entry, running the
// cleanups) goes through the registry mutex as before. A block emptied by a
// removal leaves its slot (the slot is null, as for a thread without
// cleanups), but its page is kept with the slot for the thread's next first
// entry, so that a lock taken and released in a loop does not map and unmap a
// page every time; kept pages go when the thread's cleanups run or the table
// is released.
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
// The table, under the registry mutex: YM_CLEANUP_SLOTS slots, then as many
// kept empty blocks, indexed by thread ID as well.
PVOID* g_apSlots = nullptr;
ULONG g_cSlotsUsed = 0;

// The calling thread's list block as its slot holds it, or null when the
// thread has to ask the registry (no list, thread ID 0, not known yet).
// Plain pointer in initial-exec storage: signal handlers may read it.
__attribute__((tls_model("initial-exec"))) thread_local CleanupList* t_pList = nullptr;

enum : ULONG { TABLE_ENTRIES = 2 * YM_CLEANUP_SLOTS };

PVOID* SpareOf(PVOID* pSlot) { return pSlot + YM_CLEANUP_SLOTS; }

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
// lies outside it. Under the registry mutex. *ptid (if given) receives the ID.
PVOID* SlotOfCaller(TID* ptid = nullptr) {
  const TID tid = YmGetThreadID();
  if (ptid) *ptid = tid;
  if (!g_apSlots || tid >= YM_CLEANUP_SLOTS) return nullptr;
  return &g_apSlots[tid];
}

// Remembers the caller's block for the fast paths; only a thread with an ID
// of its own (ID 0 is shared by threads the layer does not know).
void RememberList(TID tid, CleanupList* pList) { t_pList = tid ? pList : nullptr; }

void ClearSlot(PVOID* pSlot) {
  *pSlot = nullptr;
  --g_cSlotsUsed;
}

// A block that emptied: kept with the slot for the next first entry (every
// block has at least the one page that entry needs), released when the slot
// keeps one already.
void KeepOrFree(PVOID* pSlot, CleanupList* pList) {
  PVOID* pSpare = SpareOf(pSlot);
  if (!*pSpare) {
    *pSpare = pList;
    return;
  }
  DosFreeMem(pList);
}

// Releases the table and the pages it keeps. Under the registry mutex.
void FreeTable() {
  for (ULONG i = YM_CLEANUP_SLOTS; i < TABLE_ENTRIES; ++i)
    if (g_apSlots[i]) DosFreeMem(g_apSlots[i]);
  DosFreeMem(g_apSlots);
  g_apSlots = nullptr;
}

// Places the entry last in the caller's list, growing the block by whole
// pages. Under the registry mutex.
void AppendEntry(const YMCLEANUP& entry) {
  if (!g_apSlots) {
    PVOID pv = nullptr;
    if (DosAllocMem(&pv, TABLE_ENTRIES * static_cast<ULONG>(sizeof(PVOID)),
                    PAG_COMMIT | PAG_READ | PAG_WRITE) != NO_ERROR)
      return;
    g_apSlots = static_cast<PVOID*>(pv);  // zero-filled
    g_cSlotsUsed = 0;
  }
  TID tid = 0;
  PVOID* pSlot = SlotOfCaller(&tid);
  if (!pSlot) return;
  CleanupList* pList = static_cast<CleanupList*>(*pSlot);
  const ULONG cOld = pList ? pList->cEntries : 0;
  const ULONG cPagesOld = pList ? PagesFor(cOld) : 0;
  const ULONG cPagesNew = PagesFor(cOld + 1);
  if (cPagesNew != cPagesOld) {
    PVOID pv = nullptr;
    PVOID* pSpare = SpareOf(pSlot);
    if (!pList && cPagesNew == 1 && *pSpare) {
      pv = *pSpare;  // the page this slot's last list left
      *pSpare = nullptr;
    } else if (DosAllocMem(&pv, cPagesNew * YM_CLEANUP_PAGE, PAG_COMMIT | PAG_READ | PAG_WRITE) !=
               NO_ERROR) {
      return;
    }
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
  RememberList(tid, pList);
}

// Appends without the registry when the caller's block has room on its
// pages. Inside the caller's must-complete section.
bool AppendToOwnList(const YMCLEANUP& entry) {
  CleanupList* pList = t_pList;
  if (!pList) return false;
  const ULONG cOld = pList->cEntries;
  if (PagesFor(cOld + 1) != PagesFor(cOld)) return false;
  Entries(pList)[cOld] = entry;
  pList->cEntries = cOld + 1;
  return true;
}

bool Matches(const YMCLEANUP& e, PFNYMCLEANUP pfn, ULONG_PTR ulData, ULONG_PTR ulValue) {
  return e.pfn == pfn && (!ulData || e.ulData == ulData) && (!ulValue || e.ulValue == ulValue);
}

// Takes the caller's list out of the registry (null if it has none) and
// releases the table once no slot is in use.
CleanupList* TakeCallersList() {
  if (!RequestRegistryMutex()) return nullptr;
  CleanupList* pList = nullptr;
  t_pList = nullptr;
  if (PVOID* pSlot = SlotOfCaller()) {
    PVOID* pSpare = SpareOf(pSlot);
    if (*pSpare) {  // the thread is ending: its kept page goes too
      DosFreeMem(*pSpare);
      *pSpare = nullptr;
    }
    pList = static_cast<CleanupList*>(*pSlot);
    if (pList) {
      ClearSlot(pSlot);
      if (!g_cSlotsUsed) FreeTable();
    }
  }
  ReleaseRegistryMutex();
  return pList;
}

// Removes the first match from the list; false when there is none.
bool RemoveMatch(CleanupList* pList, PFNYMCLEANUP pfn, ULONG_PTR ulData, ULONG_PTR ulValue) {
  YMCLEANUP* pEntries = Entries(pList);
  for (ULONG i = 0; i < pList->cEntries; ++i) {
    if (!Matches(pEntries[i], pfn, ulData, ulValue)) continue;
    std::memmove(pEntries + i, pEntries + i + 1, (pList->cEntries - i - 1) * sizeof(YMCLEANUP));
    --pList->cEntries;
    return true;
  }
  return false;
}

// Removes without the registry when the caller's block keeps at least one
// entry afterwards (or has no match). Inside a must-complete section.
bool RemoveFromOwnList(PFNYMCLEANUP pfn, ULONG_PTR ulData, ULONG_PTR ulValue) {
  CleanupList* pList = t_pList;
  if (!pList || pList->cEntries < 2) return false;
  RemoveMatch(pList, pfn, ulData, ulValue);
  return true;
}

}  // namespace

// The registry is changed inside a must-complete section that also covers
// holding the mutex, so that a thread is never ended while it holds it.
void YmAddThreadCleanup(PFNYMCLEANUP pfn, ULONG_PTR ulData, ULONG_PTR ulValue) {
  YM_GUARD("YmAddThreadCleanup");
  CYmMustComplete mustComplete;
  const YMCLEANUP entry{pfn, ulData, ulValue};
  if (AppendToOwnList(entry)) return;
  ObtainRegistryMutex();
  AppendEntry(entry);
  ReleaseRegistryMutex();
}

void YmRemoveThreadCleanup(PFNYMCLEANUP pfn, ULONG_PTR ulData, ULONG_PTR ulValue) {
  YM_GUARD("YmRemoveThreadCleanup");
  CYmMustComplete mustComplete;
  if (RemoveFromOwnList(pfn, ulData, ulValue)) return;
  if (!RequestRegistryMutex()) return;
  TID tid = 0;
  PVOID* pSlot = SlotOfCaller(&tid);
  CleanupList* pList = pSlot ? static_cast<CleanupList*>(*pSlot) : nullptr;
  if (pList && RemoveMatch(pList, pfn, ulData, ulValue) && pList->cEntries == 0) {
    ClearSlot(pSlot);
    KeepOrFree(pSlot, pList);
    pList = nullptr;
  }
  RememberList(tid, pList);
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
