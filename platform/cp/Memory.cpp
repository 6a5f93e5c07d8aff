// DosAllocMem, DosFreeMem, DosSetMem on mmap, munmap and mprotect.
// Allocations are page-granular anonymous private mappings, zero-filled.
// Without PAG_COMMIT the range is only reserved (PROT_NONE) until DosSetMem
// commits it.
#include <sys/mman.h>

#include "MemoryTable.h"
#include "os2cp.h"

namespace {

constexpr ULONG kAccess = PAG_READ | PAG_WRITE | PAG_EXECUTE;

int Protection(ULONG fl) {
  int prot = PROT_NONE;
  if (fl & PAG_READ) prot |= PROT_READ;
  if (fl & PAG_WRITE) prot |= PROT_READ | PROT_WRITE;  // as OS/2: write implies read
  if (fl & PAG_EXECUTE) prot |= PROT_READ | PROT_EXEC;
  return prot;
}

size_t RoundUpToPages(size_t cb) {
  size_t cbPage = cp::PageSize();
  return (cb + cbPage - 1) / cbPage * cbPage;
}

// A committed block of at least kLargeBlock bytes (the record path's ring)
// is backed by the system's large pages past its first kLargePage bytes,
// where the system offers them: a block written through end to end then
// costs a few page faults instead of one per small page (a 16 MiB ring:
// about 4000). Its start stays in small pages, so a block used only there
// (a ring that a paced recording keeps nearly empty) grows no larger than
// before. Only advice: where large pages are off nothing changes.
constexpr size_t kLargePage = size_t{2} << 20;
constexpr size_t kLargeBlock = 2 * kLargePage;

void AdviseLargePages(void* p, size_t size) {
  if (size < kLargeBlock) return;
  const uintptr_t a = reinterpret_cast<uintptr_t>(p);
  const uintptr_t first = (a + 2 * kLargePage - 1) / kLargePage * kLargePage;
  const uintptr_t last = (a + size) / kLargePage * kLargePage;
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

}  // namespace

extern "C" APIRET DosAllocMem(PPVOID ppv, ULONG cb, ULONG flFlags) {
  if (!ppv || cb == 0) return ERROR_INVALID_PARAMETER;
  if (flFlags & ~(fALLOC | PAG_GUARD)) return ERROR_INVALID_PARAMETER;
  if (!(flFlags & kAccess)) return ERROR_INVALID_PARAMETER;
  size_t size = RoundUpToPages(cb);
  int prot = (flFlags & PAG_COMMIT) ? Protection(flFlags) : PROT_NONE;
  void* p = mmap(nullptr, size, prot, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return ERROR_NOT_ENOUGH_MEMORY;
  if (flFlags & PAG_COMMIT) AdviseLargePages(p, size);
  if (!cp::AddMemoryBlock(reinterpret_cast<uintptr_t>(p), size)) {
    munmap(p, size);
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  *ppv = p;
  return NO_ERROR;
}

extern "C" APIRET DosFreeMem(PVOID pv) {
  size_t size = 0;
  if (!cp::RemoveMemoryBlock(reinterpret_cast<uintptr_t>(pv), &size))
    return ERROR_INVALID_ADDRESS;
  munmap(pv, size);
  return NO_ERROR;
}

// DosSetMem: the pages of [pv, pv + cb) inside one allocation are committed
// with the given access (PAG_COMMIT), decommitted (PAG_DECOMMIT: contents
// dropped, reserved again, zero when committed anew), or given new access.
extern "C" APIRET DosSetMem(PVOID pv, ULONG cb, ULONG flFlags) {
  if (cb == 0) return ERROR_INVALID_PARAMETER;
  if (flFlags & ~(kAccess | PAG_GUARD | PAG_COMMIT | PAG_DECOMMIT)) return ERROR_INVALID_PARAMETER;
  bool fCommit = flFlags & PAG_COMMIT, fDecommit = flFlags & PAG_DECOMMIT;
  if (fCommit && fDecommit) return ERROR_INVALID_PARAMETER;
  if (!fDecommit && !(flFlags & kAccess)) return ERROR_INVALID_PARAMETER;

  cp::MemoryBlock block;
  uintptr_t a = reinterpret_cast<uintptr_t>(pv);
  if (!pv || !cp::FindMemoryBlock(a, &block)) return ERROR_INVALID_ADDRESS;
  uintptr_t first = a / cp::PageSize() * cp::PageSize();
  uintptr_t last = first + RoundUpToPages(a - first + cb);
  if (last > block.base + block.size || last < first) return ERROR_INVALID_PARAMETER;
  void* p = reinterpret_cast<void*>(first);
  size_t size = last - first;

  if (fDecommit) {
    // A fresh mapping in place releases the pages and leaves them reserved.
    void* q = mmap(p, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    return q == MAP_FAILED ? ERROR_NOT_ENOUGH_MEMORY : NO_ERROR;
  }
  if (mprotect(p, size, Protection(flFlags)) != 0) return ERROR_ACCESS_DENIED;
  return NO_ERROR;
}
