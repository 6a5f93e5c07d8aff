// DosOpen, DosOpenL and DosClose on open(2) and close(2).
//
// Open flags: low nibble what to do when the file exists (0 fail, 1 open,
// 2 replace), high nibble when it does not (0 fail, 1 create). Open mode:
// access in bits 0-1 (0 read, 1 write, 2 read/write). A regular file
// opened for writing with OPEN_SHARE_DENYWRITE or OPEN_SHARE_DENYREADWRITE
// gets an exclusive whole-file lock for as long as it is open (FileLock.h);
// a second such open of the same file, by any process, answers
// ERROR_SHARING_VIOLATION (32) and changes nothing: a replacing open
// truncates only once it holds the lock. Other share modes are not enforced
// between Linux processes, except that a file created with
// OPEN_SHARE_DENYREADWRITE gets mode 0600 (nobody else may read it). OPEN_FLAGS_WRITE_THROUGH becomes O_DSYNC. NOINHERIT is always in
// effect (O_CLOEXEC); SEQUENTIAL, RANDOM, NO_CACHE and FAIL_ON_ERROR are
// accepted and ignored; DASD is refused. A name "\PIPE\x" opens the named
// pipe's FIFO. Directories are not opened (5). No open waits: a FIFO opened
// for writing before it has a reader answers ERROR_PIPE_BUSY (231).
//
// No allocation: the trap report opens its file with DosOpen from a signal
// handler.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FileError.h"
#include "FileLock.h"
#include "PipePath.h"
#include "PipeTable.h"
#include "os2cp.h"

namespace {

struct OpenRequest {
  const char* pszPath;
  int accessFlags;  // O_RDONLY / O_WRONLY / O_RDWR and extra flags
  mode_t createMode;
  ULONG ifExists;   // 0 fail, 1 open, 2 replace
  bool fCreate;
  bool fFifo;
  bool fLock;  // write access denied to others: lock, then truncate
};

// Never waits in open itself: a FIFO opened for reading waits for no
// writer, one opened for writing without a reader fails with ENXIO. The
// descriptor is blocking afterwards.
int OpenRetrying(const char* pszPath, int flags, mode_t mode) {
  int fd;
  do {
    fd = open(pszPath, flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd >= 0 && !(flags & O_NONBLOCK)) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// A FIFO opened for writing before it has a reader: ERROR_PIPE_BUSY, as
// for a named pipe; the caller may try again.
APIRET OpenError(int iErr) {
  return iErr == ENXIO ? ERROR_PIPE_BUSY : cp::ApiretFromErrno(iErr);
}

// Opens a pipe's FIFO without waiting: a writer needs a reader already there
// (else ERROR_PIPE_BUSY); the descriptor is blocking afterwards.
int OpenFifo(const OpenRequest& r, APIRET* prc) {
  int fd = OpenRetrying(r.pszPath, r.accessFlags | O_NONBLOCK, 0);
  if (fd < 0) {
    *prc = errno == ENXIO ? ERROR_PIPE_BUSY
           : errno == ENOENT ? ERROR_FILE_NOT_FOUND
                             : cp::ApiretFromErrno(errno);
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// The open itself; *pulAction gets FILE_EXISTED, FILE_CREATED or
// FILE_TRUNCATED.
int OpenWithAction(const OpenRequest& r, ULONG* pulAction, APIRET* prc) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    if (r.ifExists != OPEN_ACTION_FAIL_IF_EXISTS) {
      const bool fTruncate = r.ifExists == OPEN_ACTION_REPLACE_IF_EXISTS && !r.fLock;
      int flags = r.accessFlags | (fTruncate ? O_TRUNC : 0);
      int fd = OpenRetrying(r.pszPath, flags, 0);
      if (fd >= 0) {
        *pulAction = r.ifExists == OPEN_ACTION_REPLACE_IF_EXISTS ? FILE_TRUNCATED : FILE_EXISTED;
        return fd;
      }
      if (errno != ENOENT) {
        *prc = OpenError(errno);
        return -1;
      }
      if (!r.fCreate) {
        *prc = cp::MissingPathError(r.pszPath, ERROR_OPEN_FAILED);
        return -1;
      }
    }
    int fd = OpenRetrying(r.pszPath, r.accessFlags | O_CREAT | O_EXCL, r.createMode);
    if (fd >= 0) {
      *pulAction = FILE_CREATED;
      return fd;
    }
    if (errno == EEXIST) {
      if (r.ifExists == OPEN_ACTION_FAIL_IF_EXISTS) {
        *prc = ERROR_OPEN_FAILED;
        return -1;
      }
      continue;  // it appeared meanwhile: open it after all
    }
    *prc = errno == ENOENT ? ERROR_PATH_NOT_FOUND : cp::ApiretFromErrno(errno);
    return -1;
  }
  *prc = ERROR_OPEN_FAILED;
  return -1;
}

APIRET ParseRequest(ULONG ulAttribute, ULONG fsOpenFlags, ULONG fsOpenMode, OpenRequest* pr) {
  if (fsOpenFlags & ~0xFFu) return ERROR_INVALID_PARAMETER;
  pr->ifExists = fsOpenFlags & 0x0F;
  ULONG ifNew = (fsOpenFlags >> 4) & 0x0F;
  if (pr->ifExists > OPEN_ACTION_REPLACE_IF_EXISTS || ifNew > 1) return ERROR_INVALID_PARAMETER;
  pr->fCreate = ifNew == 1;
  if (pr->ifExists == OPEN_ACTION_FAIL_IF_EXISTS && !pr->fCreate) return ERROR_INVALID_PARAMETER;
  if (fsOpenMode & (OPEN_FLAGS_DASD | 0xFFFF0000u)) return ERROR_INVALID_PARAMETER;

  switch (fsOpenMode & 0x7) {
    case OPEN_ACCESS_READONLY: pr->accessFlags = O_RDONLY; break;
    case OPEN_ACCESS_WRITEONLY: pr->accessFlags = O_WRONLY; break;
    case OPEN_ACCESS_READWRITE: pr->accessFlags = O_RDWR; break;
    default: return ERROR_INVALID_ACCESS;
  }
  if (fsOpenMode & OPEN_FLAGS_WRITE_THROUGH) pr->accessFlags |= O_DSYNC;

  const ULONG ulShare = fsOpenMode & 0x70;
  pr->createMode = ulShare == OPEN_SHARE_DENYREADWRITE ? 0600 : 0666;
  pr->fLock = pr->accessFlags != O_RDONLY &&
              (ulShare == OPEN_SHARE_DENYWRITE || ulShare == OPEN_SHARE_DENYREADWRITE);
  if (ulAttribute & FILE_READONLY) pr->createMode &= ~0222;
  return NO_ERROR;
}

// Gives a created or replaced file its initial size.
APIRET SetInitialSize(int fd, LONGLONG cbFile) {
  if (cbFile <= 0) return NO_ERROR;
  int r;
  do {
    r = ftruncate(fd, static_cast<off_t>(cbFile));
  } while (r != 0 && errno == EINTR);
  return r == 0 ? NO_ERROR : cp::ApiretFromErrno(errno);
}

// The lock of a file opened for writing; a replacing open truncates the
// file only once it holds it, so that a refused open leaves the file alone.
APIRET LockAndTruncate(int fd, bool fTruncate) {
  APIRET rc = cp::LockWholeFile(fd);
  if (rc != NO_ERROR || !fTruncate) return rc;
  int r;
  do {
    r = ftruncate(fd, 0);
  } while (r != 0 && errno == EINTR);
  return r == 0 ? NO_ERROR : cp::ApiretFromErrno(errno);
}

APIRET OpenFile(PCSZ pszFileName, PHFILE phf, PULONG pulAction, LONGLONG cbFile, ULONG ulAttribute,
                ULONG fsOpenFlags, ULONG fsOpenMode) {
  if (!pszFileName || !*pszFileName || !phf || cbFile < 0) return ERROR_INVALID_PARAMETER;
  OpenRequest r;
  APIRET rc = ParseRequest(ulAttribute, fsOpenFlags, fsOpenMode, &r);
  if (rc != NO_ERROR) return rc;

  char szFifo[PATH_MAX];
  r.pszPath = pszFileName;
  r.fFifo = cp::IsPipeName(pszFileName);
  if (r.fFifo) {
    rc = cp::PipePath(pszFileName, szFifo, sizeof szFifo, false);
    if (rc != NO_ERROR) return rc == ERROR_PATH_NOT_FOUND ? ERROR_FILE_NOT_FOUND : rc;
    r.pszPath = szFifo;
  }

  ULONG ulAction = FILE_EXISTED;
  int fd = r.fFifo ? OpenFifo(r, &rc) : OpenWithAction(r, &ulAction, &rc);
  if (fd < 0) return rc;

  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    close(fd);
    return ERROR_ACCESS_DENIED;
  }
  if (r.fLock && S_ISREG(st.st_mode)) {
    rc = LockAndTruncate(fd, ulAction == FILE_TRUNCATED);
    if (rc != NO_ERROR) {
      close(fd);
      return rc;
    }
  }
  if (ulAction != FILE_EXISTED && S_ISREG(st.st_mode)) {
    rc = SetInitialSize(fd, cbFile);
    if (rc != NO_ERROR) {
      if (ulAction == FILE_CREATED) unlink(r.pszPath);
      close(fd);
      return rc;
    }
  }
  *phf = static_cast<HFILE>(fd);
  if (pulAction) *pulAction = ulAction;
  return NO_ERROR;
}

}  // namespace

extern "C" APIRET DosOpen(PCSZ pszFileName, PHFILE phf, PULONG pulAction, ULONG cbFile,
                          ULONG ulAttribute, ULONG fsOpenFlags, ULONG fsOpenMode, PVOID) {
  return OpenFile(pszFileName, phf, pulAction, cbFile, ulAttribute, fsOpenFlags, fsOpenMode);
}

extern "C" APIRET DosOpenL(PCSZ pszFileName, PHFILE phf, PULONG pulAction, LONGLONG cbFile,
                           ULONG ulAttribute, ULONG fsOpenFlags, ULONG fsOpenMode, PVOID) {
  return OpenFile(pszFileName, phf, pulAction, cbFile, ulAttribute, fsOpenFlags, fsOpenMode);
}

extern "C" APIRET DosClose(HFILE hFile) {
  if (hFile > static_cast<HFILE>(INT_MAX)) return ERROR_INVALID_HANDLE;
  cp::ForgetPipeHandle(static_cast<int>(hFile));
  // close(2) is not retried on EINTR: the descriptor is released anyway.
  if (close(static_cast<int>(hFile)) != 0 && errno == EBADF) return ERROR_INVALID_HANDLE;
  return NO_ERROR;
}
