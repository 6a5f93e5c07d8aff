// Sample formats of the mixer: what a format tag and a bit count mean, and
// the sizes derived from them.
#pragma once

#include "os2def.h"
#include "os2mci.h"

namespace mmpm {

// S24_3 is packed 3-byte little-endian; S32, F32 and F64 are little-endian
// too. The wide kinds play only.
enum class SampleKind { U8, S16, MuLaw, ALaw, S24_3, S32, F32, F64 };

inline constexpr ULONG MIX_MAX_CHANNELS = 32;

struct AudioFormat {
  SampleKind kind = SampleKind::S16;
  ULONG rate = 44100;
  ULONG channels = 2;
  ULONG channelMask = 0;  // speaker positions of an extensible format; 0 = none given

  ULONG BytesPerSample() const;
  ULONG FrameBytes() const { return BytesPerSample() * channels; }
  ULONG BytesPerSecond() const { return FrameBytes() * rate; }
  // The byte that encodes silence (for wider data all bytes are 0).
  UCHAR SilenceByte() const;
  const char* KindName() const;
  // Whether the kind is one of those only played (24, 32 bits, float).
  bool IsWide() const;
};

// ResolveFormat: tag 1 with 8, 16, 24 or 32 bits (U8, S16_LE, S24_3LE,
// S32_LE), 3 with 32 or 64 bits (FLOAT_LE, FLOAT64_LE), 7 and 0x101 (mu-law,
// 8 bits), 6 and 0x102 (A-law, 8 bits), 0x103 (16-bit linear), 0xFFFE as
// its sub-format in pExt (PCM without one; valid bits up to the container's,
// the channel mask kept); rate 1000..384000, channels 1..32. Returns
// MCIERR_SUCCESS or the MCIERR_ code of the first field that does not fit;
// *pszWhy then names it.
ULONG ResolveFormat(ULONG tag, ULONG bits, ULONG rate, ULONG channels, const MCI_MIX_WAVEEXT* pExt,
                    AudioFormat* pFormat, const char** pszWhy);

}  // namespace mmpm
