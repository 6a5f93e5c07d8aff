// Path checks.
#pragma once

#include "os2def.h"

// Whether pszPath names something that exists and is not a directory. A null
// or empty path gives false.
bool IsExistingFile(PCSZ pszPath);
