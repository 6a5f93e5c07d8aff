/*
 * Builds an absolute path purely from text, asking the system only for the current directory. The
 * root goes into a local buffer first, then the current directory if the path is relative, then
 * the path itself, both added component by component. The caller's buffer is written only on
 * success.
 */
#include "FileFullName.h"

#include <limits.h>
#include <unistd.h>

#include <cstring>

#include "os2cp.h"

namespace cp {

namespace {

// Appends the components of psz to the normalized path in pch (length *pi,
// starting with "/" or "//"), keeping at most cb bytes with terminator.
bool AppendComponents(const char* psz, char* pch, size_t cb, size_t cbRoot, size_t* pi) {
  while (*psz) {
    while (*psz == '/') ++psz;
    const char* pEnd = psz;
    while (*pEnd && *pEnd != '/') ++pEnd;
    size_t n = static_cast<size_t>(pEnd - psz);
    if (n == 0 || (n == 1 && psz[0] == '.')) {
      // nothing
    } else if (n == 2 && psz[0] == '.' && psz[1] == '.') {
      while (*pi > cbRoot && pch[*pi - 1] != '/') --*pi;
      // For "/a/b" the loop leaves "/a/" and this step "/a"; from "/a" the loop already stops at
      // the root "/".
      if (*pi > cbRoot) --*pi;  // the "/" before the removed component
    } else {
      size_t cbSep = *pi > cbRoot ? 1 : 0;
      // The extra 1 reserves room for the terminator, which is added only at the end.
      if (*pi + cbSep + n + 1 > cb) return false;
      if (cbSep) pch[(*pi)++] = '/';
      memcpy(pch + *pi, psz, n);
      *pi += n;
    }
    psz = pEnd;
  }
  return true;
}

}  // namespace

APIRET FullPathName(const char* pszPath, char* pchOut, size_t cbOut) {
  if (!pszPath || !*pszPath || !pchOut) return ERROR_INVALID_PARAMETER;
  char szWork[PATH_MAX * 2];
  const size_t cb = cbOut < sizeof szWork ? cbOut : sizeof szWork;
  if (cb < 2) return ERROR_BUFFER_OVERFLOW;

  size_t cbRoot = 1;
  // Exactly two leading slashes are kept; "///x" becomes "/x".
  if (pszPath[0] == '/' && pszPath[1] == '/' && pszPath[2] != '/') cbRoot = 2;
  memcpy(szWork, "//", cbRoot);
  size_t i = cbRoot;
  if (pszPath[0] != '/') {
    char szCwd[PATH_MAX];
    if (!getcwd(szCwd, sizeof szCwd)) return ERROR_PATH_NOT_FOUND;
    if (!AppendComponents(szCwd, szWork, cb, cbRoot, &i)) return ERROR_BUFFER_OVERFLOW;
  }
  if (!AppendComponents(pszPath, szWork, cb, cbRoot, &i)) return ERROR_BUFFER_OVERFLOW;
  // Needed for a bare "//", which has no component for AppendComponents to measure: with cbOut 2
  // the terminator would not fit.
  if (i + 1 > cbOut) return ERROR_BUFFER_OVERFLOW;
  // pszPath is no longer read from here on, so pchOut may be the same buffer.
  memcpy(pchOut, szWork, i);
  pchOut[i] = 0;
  return NO_ERROR;
}

}  // namespace cp
