// COscillator::FillWide: the 16-bit waveforms in 24-bit, 32-bit and float
// samples, made in pieces on the stack and widened.
#include <cstring>

#include "Oscillator.h"
#include "Trap.h"

namespace {

const ULONG PIECE_SAMPLES = 1024;

// For integers the zero bytes come first and the sample last, so it lands in the top 16 bits: -2
// in 24 bits becomes 00 FE FF.
void PutWide(PBYTE pb, SHORT s, ULONG cbSample, bool fFloat) {
  if (fFloat) {
    if (cbSample == 8) {
      const double d = s / 32768.0;
      std::memcpy(pb, &d, sizeof d);
    } else {
      const float f = static_cast<float>(s / 32768.0);
      std::memcpy(pb, &f, sizeof f);
    }
    return;
  }
  std::memset(pb, 0, cbSample - 2);
  pb[cbSample - 2] = static_cast<BYTE>(s);
  pb[cbSample - 1] = static_cast<BYTE>(static_cast<USHORT>(s) >> 8);
}

}  // namespace

void COscillator::FillWide(PBYTE pb, ULONG cb, ULONG ulRate, ULONG ulChannels, ULONG ulBlock,
                           ULONG cbSample, bool fFloat) {
  YM_GUARD("COscillator::FillWide");
  // More than PIECE_SAMPLES channels would give pieces of 0 frames and a loop that never ends; a
  // cbSample below 2 would wrap the memset length in PutWide.
  if (!ulBlock || !ulChannels || cbSample < 2 || ulChannels > PIECE_SAMPLES) return;
  const ULONG cSamples = ulChannels < ulBlock / cbSample ? ulChannels : ulBlock / cbSample;
  const ULONG cbFrame16 = 2 * ulChannels;
  const ULONG cPieceFrames = PIECE_SAMPLES / ulChannels;
  BYTE abPiece[2 * PIECE_SAMPLES];
  ULONG cFrames = cb / ulBlock;
  while (cFrames) {
    const ULONG c = cFrames < cPieceFrames ? cFrames : cPieceFrames;
    // The pieces join without a seam because the oscillator's counter and frequency live in the
    // object. A stereo piece holds 1024 / 2 = 512 frames.
    Fill16(abPiece, c * cbFrame16, ulRate, ulChannels, cbFrame16);
    for (ULONG f = 0; f < c; ++f, pb += ulBlock)
      for (ULONG s = 0; s < cSamples; ++s) {
        const BYTE* p16 = abPiece + f * cbFrame16 + 2 * s;
        PutWide(pb + s * cbSample, static_cast<SHORT>(p16[0] | (p16[1] << 8)), cbSample, fFloat);
      }
    cFrames -= c;
  }
}
