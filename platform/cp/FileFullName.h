// The absolute, normalized form of a path (internal): relative paths are
// taken from the current directory; "." and empty components are dropped,
// ".." removes the component before it (not beyond the root). Symbolic links
// are not resolved and the path need not exist. A leading "//" (a network
// path) is kept. No allocation.
#pragma once

#include <cstddef>

#include "os2def.h"

namespace cp {

// ERROR_BUFFER_OVERFLOW (111) when the result does not fit into cbOut
// bytes with its terminator.
APIRET FullPathName(const char* pszPath, char* pchOut, size_t cbOut);

}  // namespace cp
