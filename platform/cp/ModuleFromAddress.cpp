// DosQueryModFromEIP from the process's memory map (no allocation, no
// locks: async-signal-safe). The module is the mapped file that holds the
// address; its load base is the start of the file's first mapping, the
// object number the index of the mapping among the file's mappings (0 for
// the first), the offset the distance from the load base. The handle is the
// layer's (1 DOSCALLS, 2 the program, 3.. loaded by DosLoadModule) or 0 for
// libraries the layer did not load. Anonymous memory: ERROR_INVALID_ADDRESS.
#include <cstring>

#include "MemoryMaps.h"
#include "ModuleTable.h"
#include "os2cp.h"

extern "C" APIRET DosQueryModFromEIP(PHMODULE phMod, PULONG pObjNum, ULONG cbName, PCHAR pchName,
                                     PULONG pOffset, ULONG_PTR eip) {
  if (!phMod || !pObjNum || !pOffset || (!pchName && cbName)) return ERROR_INVALID_PARAMETER;
  if (eip == 0) return ERROR_INVALID_ADDRESS;
  cp::CMemoryMaps maps;
  if (!maps.IsOpen()) return ERROR_INVALID_ADDRESS;
  cp::MemoryMapping m;
  uintptr_t base = 0;
  uint64_t inode = 0;
  uint32_t dev = 0;
  ULONG ulObject = 0;
  while (maps.Next(&m)) {
    const bool fFile = m.inode != 0 && m.pszPath[0] == '/';
    if (fFile) {
      if (m.inode != inode || m.dev != dev || m.offset == 0) {
        base = m.start - static_cast<uintptr_t>(m.offset);  // a file's first mapping
        inode = m.inode;
        dev = m.dev;
        ulObject = 0;
      } else {
        ++ulObject;
      }
    }
    if (eip < m.start || eip >= m.end) continue;
    if (!fFile) return ERROR_INVALID_ADDRESS;
    *phMod = cp::HandleOfModulePath(m.pszPath);
    *pObjNum = ulObject;
    uintptr_t off = eip - base;
    *pOffset = off > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<ULONG>(off);
    if (cbName) {
      size_t n = strlen(m.pszPath);
      if (n >= cbName) n = cbName - 1;
      memcpy(pchName, m.pszPath, n);
      pchName[n] = 0;
    }
    return NO_ERROR;
  }
  return ERROR_INVALID_ADDRESS;
}
