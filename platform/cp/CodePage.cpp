// DosQueryCp: the process's code page is 850, the other prepared one 437.
// A list too small for both gets what fits and ERROR_CPLIST_TOO_SMALL.
#include "os2cp.h"

#define ERROR_CPLIST_TOO_SMALL 473

extern "C" APIRET DosQueryCp(ULONG cb, PULONG arCP, PULONG pcCP) {
  if (!arCP || !pcCP) return ERROR_INVALID_PARAMETER;
  static const ULONG kCodePages[] = {850, 437};
  ULONG c = cb / sizeof(ULONG);
  if (c == 0) return ERROR_CPLIST_TOO_SMALL;
  if (c > 2) c = 2;
  for (ULONG i = 0; i < c; ++i) arCP[i] = kCodePages[i];
  *pcCP = c * sizeof(ULONG);
  return c < 2 ? APIRET(ERROR_CPLIST_TOO_SMALL) : APIRET(NO_ERROR);
}
