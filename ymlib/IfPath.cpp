// Path checks through the layer's path information query.
#include "IfPath.h"

#include "Trap.h"
#include "os2cp.h"

bool IsExistingFile(PCSZ pszPath) {
  YM_GUARD("IsExistingFile");
  if (!pszPath || !*pszPath) return false;
  FILESTATUS3 fs{};
  // Every error of the query counts as no such file, not just a missing name; after that only the
  // directory bit decides.
  if (DosQueryPathInfo(pszPath, FIL_STANDARD, &fs, sizeof fs) != NO_ERROR) return false;
  return !(fs.attrFile & FILE_DIRECTORY);
}

bool IsNameInUse(PCSZ pszPath) {
  YM_GUARD("IsNameInUse");
  if (!pszPath || !*pszPath) return false;
  return DosQueryNameInUse(pszPath) != FALSE;
}
