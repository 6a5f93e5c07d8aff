// Names of named pipes (internal): "\PIPE\x" (any case, "\" or "/") is the
// FIFO x in the user's private pipe directory.
#pragma once

#include <cstddef>

#include "os2def.h"

namespace cp {

// True when pszName has the form of a pipe name.
bool IsPipeName(const char* pszName);

// The FIFO path of pipe name pszName into pchPath (cbPath bytes). With
// fCreateDir the directory is made (mode 0700) when missing. Fails with 87
// for a malformed name, 111 when the path does not fit, 5 when the directory
// is not the user's own or is open to others. No allocation.
APIRET PipePath(const char* pszName, char* pchPath, size_t cbPath, bool fCreateDir);

}  // namespace cp
