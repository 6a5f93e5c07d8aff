/*
 * Turns failed system calls into the layer's return codes. One function maps errno values through
 * a switch in which several share a code; the other examines the file system, because ENOENT alone
 * does not tell a missing file from a missing directory. Neither keeps any state.
 */
#include "FileError.h"

#include <errno.h>
#include <limits.h>
#include <sys/stat.h>

#include <cstring>

#include "os2cp.h"

namespace cp {

APIRET ApiretFromErrno(int e) {
  switch (e) {
    case 0: return NO_ERROR;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY: return ERROR_ACCESS_DENIED;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return ERROR_DISK_FULL;
    case EPIPE: return ERROR_BROKEN_PIPE;
    case EAGAIN: return ERROR_NO_DATA;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EEXIST: return ERROR_FILE_EXISTS;
    case ESPIPE: return ERROR_INVALID_FUNCTION;
    case ELOOP: return ERROR_PATH_NOT_FOUND;
    case ENXIO:
    case ENODEV: return ERROR_NOT_READY;
    case EINTR: return ERROR_INTERRUPT;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    // Values not listed still come out as an error, never as NO_ERROR.
    default: return ERROR_ACCESS_DENIED;
  }
}

APIRET MissingPathError(const char* pszPath, APIRET ulFileMissing) {
  char szDir[PATH_MAX];
  size_t cb = strlen(pszPath);
  // Refuses a path that would not fit with its terminator, before anything is copied.
  if (cb >= sizeof szDir) return ERROR_FILENAME_EXCED_RANGE;
  memcpy(szDir, pszPath, cb + 1);
  char* pSlash = strrchr(szDir, '/');
  if (!pSlash) return ulFileMissing;  // in the current directory, which exists
  if (pSlash == szDir) pSlash[1] = 0;  // "/name": the root
  else *pSlash = 0;
  struct stat st;
  // stat follows symbolic links, so a link to a directory counts as one: for "a/b/c", "a/b" is
  // tested.
  if (stat(szDir, &st) != 0 || !S_ISDIR(st.st_mode)) return ERROR_PATH_NOT_FOUND;
  return ulFileMissing;
}

}  // namespace cp
