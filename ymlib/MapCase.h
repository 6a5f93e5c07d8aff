// Upper-casing a buffer in place with the system's case mapping.
#pragma once

#include "os2cp.h"

// Code page whose case rules the registered names use.
const ULONG YM_MAPCASE_CODEPAGE = 850;

// Maps cb bytes at pch to upper case through DosMapCase (default country,
// code page ulCodePage), in pieces of at most 32768 bytes. Returns 0, or the
// first error of DosMapCase (later pieces are then left unmapped);
// ERROR_INVALID_PARAMETER for a null buffer with cb > 0.
APIRET MapCase(PCHAR pch, ULONG cb, ULONG ulCodePage = YM_MAPCASE_CODEPAGE);
