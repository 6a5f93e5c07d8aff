// Sample formats of the mixer: what a format tag and a bit count mean, and
// the sizes derived from them.
#pragma once

#include "os2def.h"

namespace mmpm {

enum class SampleKind { U8, S16, MuLaw, ALaw };

struct AudioFormat {
  SampleKind kind = SampleKind::S16;
  ULONG rate = 44100;
  ULONG channels = 2;

  ULONG BytesPerSample() const { return kind == SampleKind::S16 ? 2 : 1; }
  ULONG FrameBytes() const { return BytesPerSample() * channels; }
  ULONG BytesPerSecond() const { return FrameBytes() * rate; }
  // The byte that encodes silence (for 16-bit data both bytes are 0).
  UCHAR SilenceByte() const;
  const char* KindName() const;
};

// ResolveFormat: tag 1 with 8 or 16 bits (U8, S16_LE), 7 and 0x101 (mu-law,
// 8 bits), 6 and 0x102 (A-law, 8 bits), 0x103 (16-bit linear), 0xFFFE with 8
// or 16 bits (PCM); rate 1000..384000, channels 1..8. Returns MCIERR_SUCCESS
// or the MCIERR_ code of the first field that does not fit; *pszWhy then
// names it.
ULONG ResolveFormat(ULONG tag, ULONG bits, ULONG rate, ULONG channels, AudioFormat* pFormat,
                    const char** pszWhy);

}  // namespace mmpm
