// Regina's published API (rexxsaa.h) for the Rexx bridge's own files. Its
// basic types differ from the layer's (ULONG is unsigned long there), so the
// header lives in the namespace rexx; its functions keep their C names.
#pragma once

#include "os2def.h"

#define INCL_RXSYSEXIT
#define INCL_RXSHV
#define INCL_RXFUNC
namespace rexx {
#include <rexxsaa.h>
}
// Macros of the header that would hide the layer's names.
#undef APIRET
#undef DATETIME
namespace rexx {
typedef ULONG APIRET;  // the interpreter's return codes (unsigned long)
}
