// DosQueryOwnDir: a directory of the user's own, made when asked for; only
// async-signal-safe calls and a fixed buffer.
#include <errno.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "os2cp.h"

namespace {

// Makes every missing directory of the path (an absolute, writable copy),
// mode 0700; the last one too.
bool MakeDirs(char* pszPath) {
  for (char* p = pszPath + 1;; ++p) {
    if (*p != '/' && *p != '\0') continue;
    const char ch = *p;
    *p = '\0';
    const bool fMade = mkdir(pszPath, 0700) == 0 || errno == EEXIST;
    *p = ch;
    if (!fMade) return false;
    if (ch == '\0') return true;
  }
}

}  // namespace

extern "C" APIRET DosQueryOwnDir(PCSZ pszDir, BOOL fCreate) {
  if (!pszDir || pszDir[0] != '/') return ERROR_INVALID_PARAMETER;
  const size_t cch = strlen(pszDir);
  if (cch >= PATH_MAX) return ERROR_FILENAME_EXCED_RANGE;
  struct stat st;
  if (lstat(pszDir, &st) != 0) {
    if (errno != ENOENT && errno != ENOTDIR) return ERROR_ACCESS_DENIED;
    if (!fCreate) return ERROR_PATH_NOT_FOUND;
    char szPath[PATH_MAX];
    memcpy(szPath, pszDir, cch + 1);
    for (size_t n = cch; n > 1 && szPath[n - 1] == '/';) szPath[--n] = '\0';
    if (!MakeDirs(szPath) || lstat(pszDir, &st) != 0) return ERROR_PATH_NOT_FOUND;
  }
  if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return ERROR_ACCESS_DENIED;
  return NO_ERROR;
}
