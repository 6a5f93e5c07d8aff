// Drives on Linux: DosQueryFSInfo answers for the current directory's file
// system (every drive number 0..26), DosQueryFSInfoPath for the file system
// holding a path or its nearest existing parent, both through statvfs.
// DosQueryCurrentDisk and DosQueryCurrentDir describe the current directory
// as drive C. No allocation.
#include <errno.h>
#include <limits.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstring>

#include "os2cp.h"

namespace {

bool StatFileSystem(const char* pszPath, struct statvfs* pvfs) {
  int r;
  do {
    r = statvfs(pszPath, pvfs);
  } while (r != 0 && errno == EINTR);
  return r == 0;
}

// statvfs of the path or, while it does not exist, of its parents.
bool StatNearestExisting(const char* pszPath, struct statvfs* pvfs) {
  char sz[PATH_MAX];
  size_t cb = strlen(pszPath);
  if (cb >= sizeof sz) return false;
  memcpy(sz, pszPath, cb + 1);
  for (;;) {
    if (StatFileSystem(sz, pvfs)) return true;
    if (errno != ENOENT && errno != ENOTDIR) return false;
    while (cb > 1 && sz[cb - 1] == '/') sz[--cb] = 0;  // trailing separators
    char* pSlash = strrchr(sz, '/');
    if (!pSlash) return StatFileSystem(".", pvfs);
    if (pSlash == sz) return StatFileSystem("/", pvfs);
    *pSlash = 0;
    cb = static_cast<size_t>(pSlash - sz);
  }
}

// FSALLOCATE from statvfs: the sector is the fragment size where it fits 16
// bits (else 512); counts above 32 bits are halved while the sectors per
// unit double, so the products stay right.
void FillAllocation(const struct statvfs& vfs, FSALLOCATE* pfsa) {
  unsigned long long cbBlock = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
  if (cbBlock == 0) cbBlock = 512;
  unsigned long long cbSector = cbBlock <= 0x8000 ? cbBlock : 512;
  unsigned long long cSectorUnit = cbBlock / cbSector;
  unsigned long long cUnit = vfs.f_blocks, cAvail = vfs.f_bavail;
  while ((cUnit > 0xFFFFFFFFull || cAvail > 0xFFFFFFFFull) && cSectorUnit < 0x80000000ull) {
    cUnit /= 2;
    cAvail /= 2;
    cSectorUnit *= 2;
  }
  pfsa->idFileSystem = static_cast<ULONG>(vfs.f_fsid);
  pfsa->cSectorUnit = static_cast<ULONG>(cSectorUnit);
  pfsa->cUnit = cUnit > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<ULONG>(cUnit);
  pfsa->cUnitAvail = cAvail > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<ULONG>(cAvail);
  pfsa->cbSector = static_cast<USHORT>(cbSector);
}

APIRET QueryAllocation(const char* pszPath, ULONG infolevel, PVOID pBuf, ULONG cbBuf) {
  if (infolevel != FSIL_ALLOC) return ERROR_INVALID_LEVEL;
  if (!pBuf) return ERROR_INVALID_PARAMETER;
  if (cbBuf < sizeof(FSALLOCATE)) return ERROR_BUFFER_OVERFLOW;
  struct statvfs vfs;
  if (!StatNearestExisting(pszPath, &vfs)) return ERROR_INVALID_DRIVE;
  FSALLOCATE fsa;
  FillAllocation(vfs, &fsa);
  memcpy(pBuf, &fsa, sizeof fsa);
  return NO_ERROR;
}

static_assert(sizeof(FSALLOCATE) == 18, "FSALLOCATE is 18 bytes");

}  // namespace

extern "C" APIRET DosQueryFSInfo(ULONG disknum, ULONG infolevel, PVOID pBuf, ULONG cbBuf) {
  if (disknum > 26) return ERROR_INVALID_DRIVE;
  return QueryAllocation(".", infolevel, pBuf, cbBuf);
}

extern "C" APIRET DosQueryFSInfoPath(PCSZ pszPath, ULONG infolevel, PVOID pBuf, ULONG cbBuf) {
  if (!pszPath) return ERROR_INVALID_PARAMETER;
  return QueryAllocation(*pszPath ? pszPath : ".", infolevel, pBuf, cbBuf);
}

extern "C" APIRET DosQueryCurrentDisk(PULONG pdisknum, PULONG plogical) {
  if (!pdisknum || !plogical) return ERROR_INVALID_PARAMETER;
  *pdisknum = 3;
  *plogical = 1u << 2;
  return NO_ERROR;
}

// *pcbBuf: in, the buffer's size; out, the length with terminator (also when
// the buffer is too small: 111).
extern "C" APIRET DosQueryCurrentDir(ULONG disknum, PBYTE pBuf, PULONG pcbBuf) {
  if (!pcbBuf || (!pBuf && *pcbBuf)) return ERROR_INVALID_PARAMETER;
  if (disknum > 26) return ERROR_INVALID_DRIVE;
  char sz[PATH_MAX];
  if (!getcwd(sz, sizeof sz)) return ERROR_PATH_NOT_FOUND;
  const char* psz = sz[0] == '/' ? sz + 1 : sz;
  size_t cb = strlen(psz) + 1;
  if (cb > *pcbBuf) {
    *pcbBuf = static_cast<ULONG>(cb);
    return ERROR_BUFFER_OVERFLOW;
  }
  memcpy(pBuf, psz, cb);
  *pcbBuf = static_cast<ULONG>(cb);
  return NO_ERROR;
}
