// The byte value that plays as silence in a format.
#pragma once

#include "os2def.h"

// 8-bit PCM 0x80 (unsigned samples), A-law 0xD5, mu-law 0xFF (the codes of
// a zero sample), other 8-bit data 0x7F; 0 for wider samples (signed).
UCHAR SilenceByte(ULONG ulBits, ULONG ulTag);
