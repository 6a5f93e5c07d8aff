// DosDelete on unlink(2), DosQueryNameInUse on lstat(2).
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FileError.h"
#include "os2cp.h"

extern "C" APIRET DosDelete(PCSZ pszFileName) {
  if (!pszFileName || !*pszFileName) return ERROR_INVALID_PARAMETER;
  if (unlink(pszFileName) != 0) return cp::ApiretFromErrno(errno);
  return NO_ERROR;
}

extern "C" BOOL DosQueryNameInUse(PCSZ pszPathName) {
  if (!pszPathName || !*pszPathName) return FALSE;
  struct stat st;
  // lstat: a symbolic link is an entry of its own, whether its target
  // exists or not.
  return lstat(pszPathName, &st) == 0 ? TRUE : FALSE;
}
