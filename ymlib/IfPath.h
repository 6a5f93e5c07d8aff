// Path checks.
#pragma once

#include "os2def.h"

// Whether pszPath names something that exists and is not a directory. A null
// or empty path gives false.
bool IsExistingFile(PCSZ pszPath);
// Whether anything has the name pszPath, so that a new file cannot be
// created under it: a file, a directory, a symbolic link (also a dangling
// one). A null or empty path gives false.
bool IsNameInUse(PCSZ pszPath);
