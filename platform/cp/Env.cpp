// DosScanEnv: reads the process environment directly (no locks, no
// allocation), so that it may be called from the trap report's handler.
#include <unistd.h>

#include <cstring>

#include "os2cp.h"

extern "C" APIRET DosScanEnv(PCSZ pszName, PCSZ* ppszValue) {
  if (!pszName || !*pszName || !ppszValue || strchr(pszName, '=')) return ERROR_INVALID_PARAMETER;
  size_t cb = strlen(pszName);
  for (char** pp = environ; pp && *pp; ++pp) {
    if (strncmp(*pp, pszName, cb) == 0 && (*pp)[cb] == '=') {
      *ppszValue = *pp + cb + 1;
      return NO_ERROR;
    }
  }
  return ERROR_ENVVAR_NOT_FOUND;
}
