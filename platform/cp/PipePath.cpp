// The private pipe directory: $XDG_RUNTIME_DIR/sonilo, else
// /tmp/sonilo-<uid>. It must be a real directory (not a symbolic link) owned
// by the user with no access for group or others; otherwise it is refused,
// since another user could read or replace the FIFOs.
#include "PipePath.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "os2cp.h"

namespace cp {

namespace {

bool Append(char* pch, size_t cb, size_t* pi, const char* psz) {
  size_t n = strlen(psz);
  if (*pi + n >= cb) return false;
  memcpy(pch + *pi, psz, n + 1);
  *pi += n;
  return true;
}

bool AppendUnsigned(char* pch, size_t cb, size_t* pi, unsigned long v) {
  char sz[24];
  size_t i = sizeof sz - 1;
  sz[i] = 0;
  do {
    sz[--i] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v);
  return Append(pch, cb, pi, sz + i);
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The FIFO's own name: what follows "\PIPE\", or null.
const char* PipeLeaf(const char* pszName) {
  if (!pszName || !IsSeparator(pszName[0])) return nullptr;
  if (strncasecmp(pszName + 1, "PIPE", 4) != 0 || !IsSeparator(pszName[5])) return nullptr;
  return pszName + 6;
}

APIRET CheckDirectory(const char* pszDir, bool fCreate) {
  struct stat st;
  if (lstat(pszDir, &st) != 0) {
    if (errno != ENOENT) return ERROR_ACCESS_DENIED;
    if (!fCreate) return ERROR_PATH_NOT_FOUND;
    if (mkdir(pszDir, 0700) != 0 && errno != EEXIST) return ERROR_PATH_NOT_FOUND;
    if (lstat(pszDir, &st) != 0) return ERROR_PATH_NOT_FOUND;
  }
  if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 077) != 0)
    return ERROR_ACCESS_DENIED;
  return NO_ERROR;
}

}  // namespace

bool IsPipeName(const char* pszName) { return PipeLeaf(pszName) != nullptr; }

APIRET PipePath(const char* pszName, char* pchPath, size_t cbPath, bool fCreateDir) {
  const char* pszLeaf = PipeLeaf(pszName);
  if (!pszLeaf || !*pszLeaf || !pchPath) return ERROR_INVALID_PARAMETER;
  for (const char* p = pszLeaf; *p; ++p)
    if (IsSeparator(*p)) return ERROR_INVALID_PARAMETER;
  if (strcmp(pszLeaf, ".") == 0 || strcmp(pszLeaf, "..") == 0) return ERROR_INVALID_PARAMETER;

  size_t i = 0;
  pchPath[0] = 0;
  const char* pszRuntime = getenv("XDG_RUNTIME_DIR");
  bool fOk = (pszRuntime && pszRuntime[0] == '/')
                 ? Append(pchPath, cbPath, &i, pszRuntime) && Append(pchPath, cbPath, &i, "/sonilo")
                 : Append(pchPath, cbPath, &i, "/tmp/sonilo-") &&
                       AppendUnsigned(pchPath, cbPath, &i, geteuid());
  if (!fOk) return ERROR_BUFFER_OVERFLOW;
  APIRET rc = CheckDirectory(pchPath, fCreateDir);
  if (rc != NO_ERROR) return rc;
  if (!Append(pchPath, cbPath, &i, "/") || !Append(pchPath, cbPath, &i, pszLeaf))
    return ERROR_BUFFER_OVERFLOW;
  return NO_ERROR;
}

}  // namespace cp
