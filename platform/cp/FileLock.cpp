// Whole-file write locks: open-file-description locks, flock where those
// are not to be had.
#include "FileLock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>

#include <cstring>

namespace cp {

namespace {

bool IsBusy(int iErr) { return iErr == EAGAIN || iErr == EACCES || iErr == EWOULDBLOCK; }

}  // namespace

APIRET LockWholeFile(int fd) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 0;  // to the end, however far the file grows
  int r;
  do {
    r = fcntl(fd, F_OFD_SETLK, &fl);
  } while (r != 0 && errno == EINTR);
  if (r == 0) return NO_ERROR;
  if (IsBusy(errno)) return ERROR_SHARING_VIOLATION;
  // No record locks here (an old kernel, some file systems): flock.
  do {
    r = flock(fd, LOCK_EX | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  if (r == 0) return NO_ERROR;
  if (IsBusy(errno)) return ERROR_SHARING_VIOLATION;
  return NO_ERROR;  // the file system keeps no locks: the file is written unlocked
}

}  // namespace cp
