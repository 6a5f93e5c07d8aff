// The terminal types that cannot take cursor movement, colours or queries.
#include "TerminalType.h"

#include <cstring>

namespace vio {

bool TerminalTypeUsable(const char* pszTerm) {
  return pszTerm && *pszTerm && std::strcmp(pszTerm, "dumb") != 0;
}

}  // namespace vio
