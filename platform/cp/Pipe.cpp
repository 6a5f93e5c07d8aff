// Named pipes on FIFOs in the user's private pipe directory (PipePath.h).
// The server's handle is outbound (the server writes; the FIFO's writing
// end) or inbound (the server reads). Duplex pipes do not exist on FIFOs.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Cancel.h"
#include "FileError.h"
#include "PipePath.h"
#include "PipeTable.h"
#include "os2cp.h"

namespace {

int OpenRetrying(const char* pszPath, int flags) {
  int fd;
  do {
    fd = open(pszPath, flags | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Removes an old FIFO of the same name; anything else there is refused.
APIRET RemoveOldFifo(const char* pszPath) {
  struct stat st;
  if (lstat(pszPath, &st) != 0) return errno == ENOENT ? NO_ERROR : cp::ApiretFromErrno(errno);
  if (!S_ISFIFO(st.st_mode)) return ERROR_ACCESS_DENIED;
  return unlink(pszPath) == 0 || errno == ENOENT ? NO_ERROR : cp::ApiretFromErrno(errno);
}

}  // namespace

// openmode: NP_ACCESS_OUTBOUND or NP_ACCESS_INBOUND (duplex: 87); other
// bits (inheritance, write-behind) are ignored. pipemode: NP_NOWAIT makes
// DosConnectNPipe return ERROR_PIPE_NOT_CONNECTED (233) when no client is
// there; type, read mode and instance count are accepted as given. cbOutbuf
// becomes the FIFO's capacity where the system allows; cbInbuf and msec are
// not used.
extern "C" APIRET DosCreateNPipe(PCSZ pszName, PHPIPE pHpipe, ULONG openmode, ULONG pipemode,
                                 ULONG cbOutbuf, ULONG, ULONG) {
  if (!pHpipe) return ERROR_INVALID_PARAMETER;
  ULONG access = openmode & 0x3;
  if (access != NP_ACCESS_OUTBOUND && access != NP_ACCESS_INBOUND) return ERROR_INVALID_PARAMETER;
  char szPath[PATH_MAX];
  APIRET rc = cp::PipePath(pszName, szPath, sizeof szPath, true);
  if (rc != NO_ERROR) return rc == ERROR_INVALID_PARAMETER ? ERROR_BAD_PIPE : rc;
  rc = RemoveOldFifo(szPath);
  if (rc != NO_ERROR) return rc;
  if (mkfifo(szPath, 0600) != 0) return cp::ApiretFromErrno(errno);
  chmod(szPath, 0600);  // whatever the umask

  int fd = OpenRetrying("/dev/null", access == NP_ACCESS_OUTBOUND ? O_WRONLY : O_RDONLY);
  if (fd < 0) {
    unlink(szPath);
    return cp::ApiretFromErrno(errno);
  }
  cp::PipeInfo info{access == NP_ACCESS_OUTBOUND, (pipemode & NP_NOWAIT) != 0, cbOutbuf};
  if (!cp::AddPipe(fd, szPath, info)) {
    close(fd);
    unlink(szPath);
    return ERROR_TOO_MANY_OPEN_FILES;
  }
  *pHpipe = static_cast<HPIPE>(fd);
  return NO_ERROR;
}

// Opens the FIFO's other end for the server and waits until a client opened
// it (a blocking call: DosKillThread ends it). After connection writes never
// block: a full pipe answers ERROR_PIPE_BUSY, a client gone
// ERROR_BROKEN_PIPE.
extern "C" APIRET DosConnectNPipe(HPIPE hpipe) {
  if (hpipe > static_cast<HPIPE>(INT_MAX)) return ERROR_INVALID_HANDLE;
  const int fd = static_cast<int>(hpipe);
  char szPath[PATH_MAX];
  cp::PipeInfo info;
  if (!cp::PipeOfHandle(fd, szPath, sizeof szPath, &info)) return ERROR_INVALID_HANDLE;
  int flags = info.fOutbound ? O_WRONLY : O_RDONLY;
  int fdEnd;
  if (info.fNoWait || !info.fOutbound) {
    // A reader's open does not wait with O_NONBLOCK; a writer's fails with
    // ENXIO while no reader is there.
    fdEnd = OpenRetrying(szPath, flags | O_NONBLOCK);
    if (fdEnd < 0) return errno == ENXIO ? ERROR_PIPE_NOT_CONNECTED : cp::ApiretFromErrno(errno);
    if (!info.fOutbound && !info.fNoWait) fcntl(fdEnd, F_SETFL, fcntl(fdEnd, F_GETFL) & ~O_NONBLOCK);
  } else {
    fdEnd = cp::BlockingCall([&] { return OpenRetrying(szPath, flags); });
    if (fdEnd < 0) return cp::ApiretFromErrno(errno);
  }
  if (info.fOutbound) {
    fcntl(fdEnd, F_SETFL, fcntl(fdEnd, F_GETFL) | O_NONBLOCK);
    if (info.cbOutbuf > 0) fcntl(fdEnd, F_SETPIPE_SZ, static_cast<int>(info.cbOutbuf));
  }
  return cp::ConnectPipe(fd, fdEnd);
}

extern "C" APIRET DosQueryNPipePath(PCSZ pszName, PCHAR pchPath, ULONG cbPath) {
  if (!pchPath) return ERROR_INVALID_PARAMETER;
  APIRET rc = cp::PipePath(pszName, pchPath, cbPath, true);
  return rc == ERROR_INVALID_PARAMETER ? ERROR_BAD_PIPE : rc;
}

extern "C" APIRET DosDeleteNPipe(PCSZ pszName) {
  char szPath[PATH_MAX];
  APIRET rc = cp::PipePath(pszName, szPath, sizeof szPath, false);
  if (rc == ERROR_PATH_NOT_FOUND) return ERROR_FILE_NOT_FOUND;
  if (rc != NO_ERROR) return rc == ERROR_INVALID_PARAMETER ? ERROR_BAD_PIPE : rc;
  struct stat st;
  if (lstat(szPath, &st) != 0) return cp::ApiretFromErrno(errno);
  if (!S_ISFIFO(st.st_mode)) return ERROR_ACCESS_DENIED;
  return unlink(szPath) == 0 ? NO_ERROR : cp::ApiretFromErrno(errno);
}
