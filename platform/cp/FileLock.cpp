// Whole-file write locks: an open-file-description lock and a flock lock.
#include "FileLock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>

#include <cstring>

namespace cp {

namespace {

bool IsBusy(int iErr) { return iErr == EAGAIN || iErr == EACCES || iErr == EWOULDBLOCK; }

// 0 locked, 1 busy, -1 no such locks here (an old kernel, some file systems).
int LockOfd(int fd) {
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
  if (r == 0) return 0;
  return IsBusy(errno) ? 1 : -1;
}

int LockFlock(int fd) {
  int r;
  do {
    r = flock(fd, LOCK_EX | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  if (r == 0) return 0;
  return IsBusy(errno) ? 1 : -1;
}

}  // namespace

APIRET LockWholeFile(int fd) {
  if (LockOfd(fd) == 1) return ERROR_SHARING_VIOLATION;
  if (LockFlock(fd) == 1) return ERROR_SHARING_VIOLATION;
  return NO_ERROR;
}

}  // namespace cp
