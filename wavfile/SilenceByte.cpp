// The silence byte of a format.
#include "SilenceByte.h"

#include "Trap.h"
#include "WavHeader.h"

UCHAR SilenceByte(ULONG ulBits, ULONG ulTag) {
  YM_GUARD("SilenceByte");
  // Any width other than 8 returns before the tag is looked at, so the codes below apply to 8-bit
  // data alone.
  if (ulBits != 8) return 0;
  switch (ulTag) {
    case WAVE_FORMAT_PCM: return 0x80;
    case WAVE_FORMAT_ALAW:
    case WAVE_FORMAT_IBM_ALAW: return 0xD5;
    case WAVE_FORMAT_MULAW:
    case WAVE_FORMAT_IBM_MULAW: return 0xFF;
    default: return 0x7F;
  }
}
