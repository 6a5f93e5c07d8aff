// DosWaitWrite and DosWaitRead: waiting, with a time-out, until a write or a
// read would not block.
#include <errno.h>
#include <limits.h>
#include <poll.h>

#include "Cancel.h"
#include "os2cp.h"

namespace {

APIRET WaitFor(HFILE hFile, short sEvents, ULONG ulTimeout) {
  if (hFile > static_cast<HFILE>(INT_MAX)) return ERROR_INVALID_HANDLE;
  // poll takes a signed int and waits forever on a negative value, so longer finite waits are cut
  // to INT_MAX: 0x80000000 ms becomes 0x7FFFFFFF instead of turning negative.
  const int iTimeout = ulTimeout == SEM_INDEFINITE_WAIT          ? -1
                       : ulTimeout > static_cast<ULONG>(INT_MAX) ? INT_MAX
                                                                 : static_cast<int>(ulTimeout);
  struct pollfd pfd = {static_cast<int>(hFile), sEvents, 0};
  for (;;) {
    const int n = cp::BlockingCall([&] { return poll(&pfd, 1, iTimeout); });
    // POLLERR and POLLHUP also count as ready: the read or write that follows will not block but
    // meet the error or end of file itself.
    if (n > 0) return (pfd.revents & POLLNVAL) ? ERROR_INVALID_HANDLE : NO_ERROR;
    if (n == 0) return ERROR_TIMEOUT;
    if (errno != EINTR) return ERROR_INVALID_HANDLE;
  }
}

}  // namespace

extern "C" APIRET DosWaitWrite(HFILE hFile, ULONG ulTimeout) {
  return WaitFor(hFile, POLLOUT, ulTimeout);
}

extern "C" APIRET DosWaitRead(HFILE hFile, ULONG ulTimeout) {
  return WaitFor(hFile, POLLIN, ulTimeout);
}
