// DosSetFilePtr(L) on lseek(2), DosSetFileSize(L) on ftruncate(2).
#include <errno.h>
#include <limits.h>
#include <unistd.h>

#include "FileError.h"
#include "os2cp.h"

namespace {

// -1 marks an unknown method; the SEEK_ constants are not negative.
int Whence(ULONG method) {
  switch (method) {
    case FILE_BEGIN: return SEEK_SET;
    case FILE_CURRENT: return SEEK_CUR;
    case FILE_END: return SEEK_END;
    default: return -1;
  }
}

// Turns every method into an absolute target, checks it against 0..llMax and only then moves. From
// position 100, FILE_CURRENT with -150 gives -50: ERROR_NEGATIVE_SEEK, and the position stays 100.
// *pllNew is set only on success.
APIRET Seek(HFILE hFile, LONGLONG ib, ULONG method, LONGLONG llMax, LONGLONG* pllNew) {
  if (hFile > static_cast<HFILE>(INT_MAX)) return ERROR_INVALID_HANDLE;
  int whence = Whence(method);
  if (whence < 0) return ERROR_INVALID_FUNCTION;
  int fd = static_cast<int>(hFile);
  // Moving by 0 reads the position and also finds pipes, which fail with ESPIPE.
  off_t cur = lseek(fd, 0, SEEK_CUR);
  if (cur < 0) return errno == ESPIPE ? ERROR_INVALID_FUNCTION : cp::ApiretFromErrno(errno);
  // The target is checked first so that a refused move leaves the position.
  off_t base = 0;
  if (whence == SEEK_CUR) base = cur;
  if (whence == SEEK_END) {
    base = lseek(fd, 0, SEEK_END);
    // Finding the end moved the position; it must be put back before the checks below can refuse.
    lseek(fd, cur, SEEK_SET);
    if (base < 0) return cp::ApiretFromErrno(errno);
  }
  LONGLONG llTarget;
  // The built-in catches sums beyond 64 bits, such as base 10 plus INT64_MAX, before the range
  // test.
  if (__builtin_add_overflow(static_cast<LONGLONG>(base), ib, &llTarget) || llTarget < 0 ||
      llTarget > llMax)
    return ERROR_NEGATIVE_SEEK;
  if (lseek(fd, static_cast<off_t>(llTarget), SEEK_SET) < 0) return cp::ApiretFromErrno(errno);
  *pllNew = llTarget;
  return NO_ERROR;
}

APIRET SetSize(HFILE hFile, LONGLONG cb) {
  if (hFile > static_cast<HFILE>(INT_MAX)) return ERROR_INVALID_HANDLE;
  if (cb < 0) return ERROR_INVALID_PARAMETER;
  int r;
  do {
    r = ftruncate(static_cast<int>(hFile), static_cast<off_t>(cb));
  } while (r != 0 && errno == EINTR);
  if (r == 0) return NO_ERROR;
  // Negative sizes are refused above, so EINVAL here is taken as a descriptor not open for
  // writing.
  return errno == EINVAL ? ERROR_ACCESS_DENIED : cp::ApiretFromErrno(errno);
}

}  // namespace

// The 32-bit call reaches positions up to 2 GiB - 1 only.
extern "C" APIRET DosSetFilePtr(HFILE hFile, LONG ib, ULONG method, PULONG ibActual) {
  if (!ibActual) return ERROR_INVALID_PARAMETER;
  LONGLONG llNew = 0;
  // A target of 3 GiB is refused even in a file that large, and *ibActual keeps its old value.
  APIRET rc = Seek(hFile, ib, method, 0x7FFFFFFF, &llNew);
  if (rc == NO_ERROR) *ibActual = static_cast<ULONG>(llNew);
  return rc;
}

extern "C" APIRET DosSetFilePtrL(HFILE hFile, LONGLONG ib, ULONG method, PLONGLONG ibActual) {
  if (!ibActual) return ERROR_INVALID_PARAMETER;
  return Seek(hFile, ib, method, INT64_MAX, ibActual);
}

// The ULONG widens without a sign, so sizes up to 4 GiB - 1 pass.
extern "C" APIRET DosSetFileSize(HFILE hFile, ULONG cbSize) { return SetSize(hFile, cbSize); }

extern "C" APIRET DosSetFileSizeL(HFILE hFile, LONGLONG cbSize) { return SetSize(hFile, cbSize); }
