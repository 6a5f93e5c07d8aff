// DosRead and DosWrite on read(2) and write(2). Both are blocking calls on
// pipes and terminals: each system call runs inside cp::BlockingCall, so a
// thread killed by DosKillThread ends there. EINTR is retried (a kill acts
// at the next call). No allocation (the trap report writes with DosWrite
// from a signal handler, where BlockingCall does not enable the kill).
// DosWriteAtL and DosQueryFileSizeL, for the trap handler, are plain
// pwrite(2) and fstat(2).
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <initializer_list>

#include "Cancel.h"
#include "FileError.h"
#include "os2cp.h"

namespace {

constexpr size_t kMaxChunk = 0x7FFFF000;  // what one read/write moves at most

bool IsValidHandle(HFILE h) { return h <= static_cast<HFILE>(INT_MAX); }

// EBADF on an open descriptor: it is not open for this direction.
int RefineBadf(int e, int fd) {
  return e == EBADF && fcntl(fd, F_GETFL) != -1 ? EACCES : e;
}

APIRET WriteError(int e) {
  switch (e) {
    case EAGAIN: return ERROR_PIPE_BUSY;  // a non-blocking pipe is full
    case EPIPE: return ERROR_BROKEN_PIPE;
    case EIO: return ERROR_WRITE_FAULT;
    default: return cp::ApiretFromErrno(e);
  }
}

APIRET ReadError(int e) {
  switch (e) {
    case EAGAIN: return ERROR_NO_DATA;
    case EIO: return ERROR_READ_FAULT;
    default: return cp::ApiretFromErrno(e);
  }
}

// Writes into a pipe without reader and beyond the file size limit must
// answer an error instead of ending the process. The layer's signal set-up
// ignores both signals; this keeps it so where that set-up has not run
// (a signal that the program handles itself is left alone).
struct IgnoreWriteSignals {
  IgnoreWriteSignals() {
    for (int sig : {SIGPIPE, SIGXFSZ}) {
      struct sigaction sa;
      if (sigaction(sig, nullptr, &sa) == 0 && sa.sa_handler == SIG_DFL &&
          !(sa.sa_flags & SA_SIGINFO)) {
        sa.sa_handler = SIG_IGN;
        sigaction(sig, &sa, nullptr);
      }
    }
  }
} g_ignoreWriteSignals;

}  // namespace

extern "C" APIRET DosRead(HFILE hFile, PVOID pBuffer, ULONG cbRead, PULONG pcbActual) {
  if (!pcbActual || (!pBuffer && cbRead)) return ERROR_INVALID_PARAMETER;
  *pcbActual = 0;
  if (!IsValidHandle(hFile)) return ERROR_INVALID_HANDLE;
  size_t cb = cbRead < kMaxChunk ? cbRead : kMaxChunk;
  for (;;) {
    const int fd = static_cast<int>(hFile);
    ssize_t n = cp::BlockingCall([&] { return read(fd, pBuffer, cb); });
    if (n >= 0) {
      *pcbActual = static_cast<ULONG>(n);
      return NO_ERROR;
    }
    if (errno != EINTR) return ReadError(RefineBadf(errno, fd));
  }
}

// Writes everything unless the file system, the pipe or the device refuses;
// *pcbActual is what was written up to then.
extern "C" APIRET DosWrite(HFILE hFile, const void* pBuffer, ULONG cbWrite, PULONG pcbActual) {
  if (!pcbActual || (!pBuffer && cbWrite)) return ERROR_INVALID_PARAMETER;
  *pcbActual = 0;
  if (!IsValidHandle(hFile)) return ERROR_INVALID_HANDLE;
  const char* p = static_cast<const char*>(pBuffer);
  const int fd = static_cast<int>(hFile);
  size_t cbDone = 0;
  while (cbDone < cbWrite) {
    size_t cb = cbWrite - cbDone < kMaxChunk ? cbWrite - cbDone : kMaxChunk;
    ssize_t n = cp::BlockingCall([&] { return write(fd, p + cbDone, cb); });
    if (n > 0) {
      cbDone += static_cast<size_t>(n);
      *pcbActual = static_cast<ULONG>(cbDone);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    int e = n == 0 ? ENOSPC : RefineBadf(errno, fd);
    // Part of a write into a full non-blocking pipe went through: report it.
    if (e == EAGAIN && cbDone > 0) return NO_ERROR;
    return WriteError(e);
  }
  return NO_ERROR;
}

// Positioned writes for a signal handler that must not move the file pointer
// that another thread writes at.
extern "C" APIRET DosWriteAtL(HFILE hFile, LONGLONG ib, const void* pBuffer, ULONG cbWrite,
                              PULONG pcbActual) {
  if (!pcbActual || (!pBuffer && cbWrite) || ib < 0) return ERROR_INVALID_PARAMETER;
  *pcbActual = 0;
  if (!IsValidHandle(hFile)) return ERROR_INVALID_HANDLE;
  const char* p = static_cast<const char*>(pBuffer);
  const int fd = static_cast<int>(hFile);
  size_t cbDone = 0;
  while (cbDone < cbWrite) {
    size_t cb = cbWrite - cbDone < kMaxChunk ? cbWrite - cbDone : kMaxChunk;
    ssize_t n = pwrite(fd, p + cbDone, cb, static_cast<off_t>(ib + static_cast<LONGLONG>(cbDone)));
    if (n > 0) {
      cbDone += static_cast<size_t>(n);
      *pcbActual = static_cast<ULONG>(cbDone);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return WriteError(n == 0 ? ENOSPC : RefineBadf(errno, fd));
  }
  return NO_ERROR;
}

extern "C" APIRET DosQueryFileSizeL(HFILE hFile, PLONGLONG pcbSize) {
  if (!pcbSize) return ERROR_INVALID_PARAMETER;
  *pcbSize = 0;
  if (!IsValidHandle(hFile)) return ERROR_INVALID_HANDLE;
  struct stat st;
  if (fstat(static_cast<int>(hFile), &st) != 0) return cp::ApiretFromErrno(errno);
  *pcbSize = static_cast<LONGLONG>(st.st_size);
  return NO_ERROR;
}
