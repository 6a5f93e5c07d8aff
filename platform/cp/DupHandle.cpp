// DosDupHandle on fcntl(F_DUPFD_CLOEXEC) and dup2(2).
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include "FileError.h"
#include "os2cp.h"

namespace {

constexpr HFILE kNewHandle = 0xFFFFFFFFu;

}  // namespace

extern "C" APIRET DosDupHandle(HFILE hFile, PHFILE phfNew) {
  if (!phfNew) return ERROR_INVALID_PARAMETER;
  if (hFile > static_cast<HFILE>(INT_MAX)) return ERROR_INVALID_HANDLE;
  const int fd = static_cast<int>(hFile);
  // This test must come before the range check below, which would reject the marker because it is
  // above INT_MAX.
  if (*phfNew == kNewHandle) {
    // The lowest free descriptor from 3 up is taken, so the copy never lands on 0, 1 or 2, even
    // when one of them is closed.
    const int fdNew = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (fdNew < 0) return errno == EBADF ? ERROR_INVALID_HANDLE : cp::ApiretFromErrno(errno);
    *phfNew = static_cast<HFILE>(fdNew);
    return NO_ERROR;
  }
  if (*phfNew > static_cast<HFILE>(INT_MAX)) return ERROR_INVALID_HANDLE;
  int r;
  do {
    // dup2 closes whatever the target handle had open.
    r = dup2(fd, static_cast<int>(*phfNew));
  } while (r < 0 && errno == EINTR);
  if (r < 0) return errno == EBADF ? ERROR_INVALID_HANDLE : cp::ApiretFromErrno(errno);
  return NO_ERROR;
}
