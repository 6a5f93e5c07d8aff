// G.711 expansion of 8-bit companded samples to signed 16-bit linear values.
#pragma once

#include "os2def.h"

// mu-law: 0xFF and 0x7F are 0, 0x00 is -32124, 0x80 is +32124.
SHORT MuLawToLinear(UCHAR uc);
// A-law: 0xD5 and 0x55 are +8 and -8, 0xAA is +32256, 0x2A is -32256.
SHORT ALawToLinear(UCHAR uc);
