// CopyToRing: streaming stores where the processor has them.
#include "RingCopy.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Trap.h"

namespace {

// Below this a piece is copied as usual: the gain is in whole lines.
const ULONG STREAM_MIN = 1024;

}  // namespace

void CopyToRing(PBYTE pbTarget, const BYTE* pbSource, ULONG cb) {
  YM_GUARD("CopyToRing");
#if defined(__SSE2__)
  if (cb >= STREAM_MIN) {
    // Up to the first 16-byte boundary of the target as usual, then 64
    // bytes (a line) per step, the rest as usual.
    const ULONG cbHead = static_cast<ULONG>((16 - (reinterpret_cast<uintptr_t>(pbTarget) & 15)) & 15);
    std::memcpy(pbTarget, pbSource, cbHead);
    ULONG i = cbHead;
    for (; i + 64 <= cb; i += 64) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pbSource + i));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pbSource + i + 16));
      const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pbSource + i + 32));
      const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pbSource + i + 48));
      _mm_stream_si128(reinterpret_cast<__m128i*>(pbTarget + i), a);
      _mm_stream_si128(reinterpret_cast<__m128i*>(pbTarget + i + 16), b);
      _mm_stream_si128(reinterpret_cast<__m128i*>(pbTarget + i + 32), c);
      _mm_stream_si128(reinterpret_cast<__m128i*>(pbTarget + i + 48), d);
    }
    std::memcpy(pbTarget + i, pbSource + i, cb - i);
    _mm_sfence();  // before the ring's fill says the bytes are there
    return;
  }
#endif
  std::memcpy(pbTarget, pbSource, cb);
}
