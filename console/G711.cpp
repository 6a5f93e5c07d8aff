// G.711 expansion, computed per byte (no tables).
#include "G711.h"

#include "Trap.h"

SHORT MuLawToLinear(UCHAR uc) {
  YM_GUARD("MuLawToLinear");
  const ULONG ul = static_cast<UCHAR>(~uc);
  // Byte 0x00 inverts to 0xFF: (120 + 132) << 7 is 32256, and taking off the bias of 132 leaves
  // 32124, negative as bit 7 is set.
  const LONG lMagnitude = ((static_cast<LONG>(ul & 0x0F) << 3) + 0x84) << ((ul >> 4) & 7);
  return static_cast<SHORT>((ul & 0x80) ? 0x84 - lMagnitude : lMagnitude - 0x84);
}

SHORT ALawToLinear(UCHAR uc) {
  YM_GUARD("ALawToLinear");
  const ULONG ul = uc ^ 0x55u;
  const ULONG ulSegment = (ul >> 4) & 7;
  // Byte 0xAA becomes 0xFF, segment 7: (240 + 264) << 6 = 32256.
  LONG lMagnitude = static_cast<LONG>(ul & 0x0F) << 4;
  if (ulSegment == 0)
    lMagnitude += 8;
  else
    lMagnitude = (lMagnitude + 0x108) << (ulSegment - 1);
  return static_cast<SHORT>((ul & 0x80) ? lMagnitude : -lMagnitude);
}
