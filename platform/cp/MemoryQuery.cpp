// DosQueryMem: answers for any address from the process's memory map and the
// allocation table, never touching the memory itself. Async-signal-safe.
#include "MemoryMaps.h"
#include "MemoryTable.h"
#include "os2cp.h"

#include <cstring>

namespace {

ULONG CutTo32(uintptr_t cb) { return cb > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<ULONG>(cb); }

bool IsKernelData(const char* pszPath) {
  // The vDSO's data pages are readable by the map but not process memory.
  return strncmp(pszPath, "[vvar", 5) == 0;
}

ULONG Flags(const cp::MemoryMapping& m) {
  if (IsKernelData(m.pszPath)) return 0;
  if (!m.fRead && !m.fWrite && !m.fExec) return 0;  // reserved, not committed
  ULONG fl = PAG_COMMIT;
  if (m.fRead) fl |= PAG_READ;
  if (m.fWrite) fl |= PAG_WRITE;
  if (m.fExec) fl |= PAG_EXECUTE;
  if (m.fShared) fl |= PAG_SHARED;
  return fl;
}

}  // namespace

extern "C" APIRET DosQueryMem(PVOID pv, PULONG pcb, PULONG pfl) {
  uintptr_t a = reinterpret_cast<uintptr_t>(pv);
  if (a == 0 || a >= cp::UserAddressLimit()) return ERROR_INVALID_ADDRESS;
  if (!pcb || !pfl) return ERROR_INVALID_PARAMETER;
  const uintptr_t page = a / cp::PageSize() * cp::PageSize();

  cp::CMemoryMaps maps;
  if (!maps.IsOpen()) return ERROR_INVALID_ADDRESS;
  cp::MemoryMapping m;
  uintptr_t end = cp::UserAddressLimit();  // end of the free gap when unmapped
  bool fMapped = false;
  while (maps.Next(&m)) {
    if (m.end <= a) continue;
    if (m.start <= a) fMapped = true;
    else end = m.start;
    break;
  }

  ULONG fl = 0;
  if (fMapped) {
    fl = Flags(m);
    end = m.end;
    cp::MemoryBlock block;
    if (cp::FindMemoryBlock(a, &block)) {
      if (page == block.base) fl |= PAG_BASE;
      if (block.base + block.size < end) end = block.base + block.size;
    } else if (page == m.start) {
      fl |= PAG_BASE;
    }
    // A neighbouring allocation merged into the same mapping ends the region.
    uintptr_t next = cp::NextMemoryBlockBase(a);
    if (next != 0 && next < end) end = next;
  } else {
    fl = PAG_FREE;
  }
  *pcb = CutTo32(end - a);
  *pfl = fl;
  return NO_ERROR;
}
