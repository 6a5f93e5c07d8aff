// DosQueryFileInfo and DosQueryPathInfo on fstat/stat.
// Dates and times are local time; Linux keeps no creation time in stat, so
// the creation stamp is the last write. FILE_DIRECTORY marks directories,
// FILE_READONLY files without any write permission bit.
#include <errno.h>
#include <limits.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

#include "FileError.h"
#include "FileFullName.h"
#include "os2cp.h"

namespace {

// Packs local time into bit fields: day in bits 0-4, month in 5-8, years since 1980 from bit 9;
// halved seconds in bits 0-4, minutes from bit 5, hours from bit 11. For 15 March 2024, 13:45:30
// this gives 15 | 3<<5 | 44<<9 = 0x586F and 15 | 45<<5 | 13<<11 = 0x6DAF.
void StampFromTime(time_t t, FDATE* pd, FTIME* pt) {
  struct tm tm;
  // tm_year counts from 1900, so 80 is 1980; an earlier year would make the year field negative.
  if (!localtime_r(&t, &tm) || tm.tm_year < 80) {
    pd->usDate = static_cast<USHORT>(1 | 1 << 5);  // 1 January 1980
    pt->usTime = 0;
    return;
  }
  int year = tm.tm_year - 80;
  // Seven bits hold the year, so 2107 is the last one; later dates keep their month and day.
  if (year > 127) year = 127;
  pd->usDate = static_cast<USHORT>(tm.tm_mday | (tm.tm_mon + 1) << 5 | year << 9);
  pt->usTime = static_cast<USHORT>(tm.tm_sec / 2 | tm.tm_min << 5 | tm.tm_hour << 11);
}

ULONG Attributes(const struct stat& st) {
  ULONG attr = FILE_NORMAL;
  if (S_ISDIR(st.st_mode)) attr |= FILE_DIRECTORY;
  // Tests the write bits of owner, group and others together: 0444 is read-only, 0644 is not,
  // whoever asks.
  if (!(st.st_mode & 0222)) attr |= FILE_READONLY;
  return attr;
}

ULONG CutTo32(long long v) {
  // Clamps instead of wrapping: a 5 GiB size yields 0xFFFFFFFF, not 1 GiB.
  if (v < 0) return 0;
  return v > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<ULONG>(v);
}

APIRET FillStatus(const struct stat& st, ULONG ulLevel, PVOID pBuf, ULONG cbBuf) {
  if (!pBuf) return ERROR_INVALID_PARAMETER;
  if (ulLevel == FIL_STANDARD) {
    if (cbBuf < sizeof(FILESTATUS3)) return ERROR_BUFFER_OVERFLOW;
    FILESTATUS3 fs;
    StampFromTime(st.st_mtime, &fs.fdateCreation, &fs.ftimeCreation);
    StampFromTime(st.st_atime, &fs.fdateLastAccess, &fs.ftimeLastAccess);
    StampFromTime(st.st_mtime, &fs.fdateLastWrite, &fs.ftimeLastWrite);
    fs.cbFile = CutTo32(st.st_size);
    // st_blocks counts 512-byte units whatever the file system's block size, so 8 means 4096; a
    // sparse file can show less here than in cbFile.
    fs.cbFileAlloc = CutTo32(static_cast<long long>(st.st_blocks) * 512);
    fs.attrFile = Attributes(st);
    // Filled locally and copied bytewise, so pBuf needs no particular alignment.
    memcpy(pBuf, &fs, sizeof fs);
    return NO_ERROR;
  }
  if (ulLevel == FIL_STANDARDL) {
    if (cbBuf < sizeof(FILESTATUS3L)) return ERROR_BUFFER_OVERFLOW;
    FILESTATUS3L fs;
    StampFromTime(st.st_mtime, &fs.fdateCreation, &fs.ftimeCreation);
    StampFromTime(st.st_atime, &fs.fdateLastAccess, &fs.ftimeLastAccess);
    StampFromTime(st.st_mtime, &fs.fdateLastWrite, &fs.ftimeLastWrite);
    fs.cbFile = st.st_size;
    fs.cbFileAlloc = static_cast<LONGLONG>(st.st_blocks) * 512;
    fs.attrFile = Attributes(st);
    memcpy(pBuf, &fs, sizeof fs);
    return NO_ERROR;
  }
  return ERROR_INVALID_LEVEL;
}

static_assert(sizeof(FILESTATUS3) == 24, "FILESTATUS3 is 24 bytes");
static_assert(sizeof(FILESTATUS3L) == 32, "FILESTATUS3L is 32 bytes");

}  // namespace

extern "C" APIRET DosQueryFileInfo(HFILE hf, ULONG ulInfoLevel, PVOID pInfo, ULONG cbInfoBuf) {
  if (ulInfoLevel != FIL_STANDARD && ulInfoLevel != FIL_STANDARDL) return ERROR_INVALID_LEVEL;
  if (hf > static_cast<HFILE>(INT_MAX)) return ERROR_INVALID_HANDLE;
  struct stat st;
  if (fstat(static_cast<int>(hf), &st) != 0) return cp::ApiretFromErrno(errno);
  return FillStatus(st, ulInfoLevel, pInfo, cbInfoBuf);
}

extern "C" APIRET DosQueryFileOwned(HFILE hf) {
  if (hf > static_cast<HFILE>(INT_MAX)) return ERROR_INVALID_HANDLE;
  struct stat st;
  if (fstat(static_cast<int>(hf), &st) != 0) return cp::ApiretFromErrno(errno);
  // Compares with the effective user, so even root gets ERROR_ACCESS_DENIED for another user's
  // file.
  return st.st_uid == geteuid() ? NO_ERROR : ERROR_ACCESS_DENIED;
}

extern "C" APIRET DosQueryPathInfo(PCSZ pszPathName, ULONG ulInfoLevel, PVOID pInfoBuf,
                                   ULONG cbInfoBuf) {
  if (!pszPathName || !*pszPathName || !pInfoBuf) return ERROR_INVALID_PARAMETER;
  // Handled before stat, so a path that does not exist still gets its full name.
  if (ulInfoLevel == FIL_QUERYFULLNAME)
    return cp::FullPathName(pszPathName, static_cast<char*>(pInfoBuf), cbInfoBuf);
  if (ulInfoLevel != FIL_STANDARD && ulInfoLevel != FIL_STANDARDL) return ERROR_INVALID_LEVEL;
  struct stat st;
  if (stat(pszPathName, &st) != 0) {
    // ENOENT also arises when a parent directory is missing; the helper tells that case from a
    // missing file.
    if (errno == ENOENT) return cp::MissingPathError(pszPathName, ERROR_FILE_NOT_FOUND);
    return cp::ApiretFromErrno(errno);
  }
  return FillStatus(st, ulInfoLevel, pInfoBuf, cbInfoBuf);
}
