// Per-thread cleanup registry: every thread may register cleanup entries
// that run on the thread itself, last registered first, whatever way it ends
// (its procedure returns, it is killed, the process ends without its static
// destructors). Owners withdraw their entries when they release the resource
// themselves.
#pragma once

#include "os2cp.h"

// A cleanup procedure: flag 1 when the thread or the process is terminating,
// 0 for an ordinary release by its owner. Data and value are the words given
// at registration.
typedef void (*PFNYMCLEANUP)(ULONG fTerminating, ULONG_PTR ulData, ULONG_PTR ulValue);

struct YMCLEANUP {
  PFNYMCLEANUP pfn;
  ULONG_PTR ulData;
  ULONG_PTR ulValue;
};

// List blocks: a 32-bit count, then the entries in registration order, held
// in whole 4096-byte pages. A block is copied only when an entry needs one
// more page; removing entries never shrinks it.
enum : ULONG {
  YM_CLEANUP_PAGE = 4096,
  YM_CLEANUP_SLOTS = 4096,  // one slot per possible thread ID
  YM_CLEANUP_ENTRIES_OFFSET = sizeof(ULONG_PTR) > sizeof(ULONG) ? sizeof(ULONG_PTR) : sizeof(ULONG),
  YM_CLEANUP_ENTRIES_PER_PAGE =
      (YM_CLEANUP_PAGE - YM_CLEANUP_ENTRIES_OFFSET) / static_cast<ULONG>(sizeof(YMCLEANUP)),
};

// Appends an entry to the calling thread's list.
void YmAddThreadCleanup(PFNYMCLEANUP pfn, ULONG_PTR ulData, ULONG_PTR ulValue);
// Removes the first entry of the calling thread's list with this procedure
// whose data and value equal the given ones; a data or value of 0 matches
// any. Nothing happens when nothing matches.
void YmRemoveThreadCleanup(PFNYMCLEANUP pfn, ULONG_PTR ulData, ULONG_PTR ulValue);
// Runs the calling thread's cleanups with flag fFlag, last registered first,
// then the extra entry pExtra (if given and its procedure is not null). The
// thread's list is taken out of the registry first, so the entries run once.
void YmRunThreadCleanups(ULONG fFlag, const YMCLEANUP* pExtra);
// The calling thread's list: number of entries, and *ppBlock the list block
// (null when the thread has none).
ULONG YmQueryThreadCleanups(PVOID* ppBlock);

// Registers an entry for its lifetime. Its end withdraws the entry and then
// calls the procedure with flag 0.
class CYmCleanup {
 public:
  CYmCleanup(PFNYMCLEANUP pfn, ULONG_PTR ulData, ULONG_PTR ulValue);
  ~CYmCleanup() noexcept(false);  // a killed thread may end here
  CYmCleanup(const CYmCleanup&) = delete;
  CYmCleanup& operator=(const CYmCleanup&) = delete;

 private:
  YMCLEANUP entry;
};

// Ready-made cleanup procedures; data is the address of the variable that
// holds the resource, which is set to 0 afterwards:
// a block of YmMalloc (PVOID variable),
void YmCleanupFree(ULONG fTerminating, ULONG_PTR pVariable, ULONG_PTR ulValue);
// a file handle (HFILE variable; 0 counts as no handle),
void YmCleanupCloseFile(ULONG fTerminating, ULONG_PTR pVariable, ULONG_PTR ulValue);
// a stream of the language runtime (FILE* variable).
void YmCleanupCloseStream(ULONG fTerminating, ULONG_PTR pVariable, ULONG_PTR ulValue);
