// DosExitList: the routines that run when the process ends through the
// layer. The list is a fixed array so that it can be run from a signal
// handler; changes are made under a lock, the run reads it without one.
#include "ExitList.h"

#include <pthread.h>

#include <atomic>

#include "Sync.h"

namespace {

constexpr int kMaxRoutines = 32;

struct Entry {
  PFNEXITLIST pfn;
  ULONG ulOrder;
};

Entry g_aEntries[kMaxRoutines];
std::atomic<int> g_cEntries;
pthread_mutex_t g_mtx = PTHREAD_MUTEX_INITIALIZER;
std::atomic<bool> g_fRan;
std::atomic<bool> g_fRunning;

int Find(PFNEXITLIST pfn) {
  for (int i = 0; i < g_cEntries.load(); ++i)
    if (g_aEntries[i].pfn == pfn) return i;
  return -1;
}

void Remove(int i) {
  const int c = g_cEntries.load();
  for (int j = i; j + 1 < c; ++j) g_aEntries[j] = g_aEntries[j + 1];
  g_cEntries.store(c - 1);
}

// Inserts behind the entries of the same or lower order.
APIRET Add(PFNEXITLIST pfn, ULONG ulOrder) {
  const int iOld = Find(pfn);
  if (iOld >= 0) Remove(iOld);  // adding again moves it to its new place
  const int c = g_cEntries.load();
  if (c >= kMaxRoutines) return ERROR_NOT_ENOUGH_MEMORY;
  int i = c;
  while (i > 0 && g_aEntries[i - 1].ulOrder > ulOrder) {
    g_aEntries[i] = g_aEntries[i - 1];
    --i;
  }
  g_aEntries[i] = Entry{pfn, ulOrder};
  g_cEntries.store(c + 1);
  return NO_ERROR;
}

}  // namespace

namespace cp {

void RunExitList(ULONG ulReason) {
  if (g_fRan.exchange(true)) return;
  g_fRunning.store(true);
  for (int i = 0; i < kMaxRoutines && i < g_cEntries.load(); ++i) {
    const PFNEXITLIST pfn = g_aEntries[i].pfn;
    if (pfn) pfn(ulReason);
  }
  g_fRunning.store(false);
}

}  // namespace cp

extern "C" APIRET DosExitList(ULONG ulOrderCode, PFNEXITLIST pfn) {
  const ULONG ulFunction = ulOrderCode & 0xFF;
  const ULONG ulOrder = (ulOrderCode >> 8) & 0xFF;
  switch (ulFunction) {
    case EXLST_ADD:
    case EXLST_REMOVE: {
      if (!pfn) return ERROR_INVALID_PARAMETER;
      cp::CLock lock(&g_mtx);
      if (ulFunction == EXLST_ADD) return Add(pfn, ulOrder);
      const int i = Find(pfn);
      if (i < 0) return ERROR_INVALID_EXIT_ROUTINE;
      Remove(i);
      return NO_ERROR;
    }
    case EXLST_EXIT:
      // The routine is done; the next one runs when it returns.
      return g_fRunning.load() ? NO_ERROR : ERROR_INVALID_FUNCTION;
    default:
      return ERROR_INVALID_FUNCTION;
  }
}
