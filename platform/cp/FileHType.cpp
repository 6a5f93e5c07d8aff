// DosQueryHType: what a handle refers to. *pAttr is the device attribute
// word for devices: 0x8000 character device, with 0x0003 for a terminal
// (standard input/output device) and 0x0004 for /dev/null; 0 otherwise.
#include <errno.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "FileError.h"
#include "os2cp.h"

extern "C" APIRET DosQueryHType(HFILE hFile, PULONG pType, PULONG pAttr) {
  if (!pType || !pAttr) return ERROR_INVALID_PARAMETER;
  if (hFile > static_cast<HFILE>(INT_MAX)) return ERROR_INVALID_HANDLE;
  int fd = static_cast<int>(hFile);
  struct stat st;
  if (fstat(fd, &st) != 0) return errno == EBADF ? ERROR_INVALID_HANDLE : cp::ApiretFromErrno(errno);
  *pAttr = 0;
  if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) {
    *pType = HANDTYPE_PIPE;
  } else if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
    *pType = HANDTYPE_DEVICE;
    *pAttr = 0x8000;
    if (isatty(fd)) *pAttr |= 0x0003;
    else if (S_ISCHR(st.st_mode) && major(st.st_rdev) == 1 && minor(st.st_rdev) == 3)
      *pAttr |= 0x0004;  // /dev/null
  } else {
    *pType = HANDTYPE_FILE;
  }
  return NO_ERROR;
}
