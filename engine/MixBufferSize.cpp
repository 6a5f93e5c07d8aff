// The mixer buffer size rule.
#include "MixBufferSize.h"

#include "Trap.h"

namespace {

const ULONGLONG SMALLEST = 256;

ULONGLONG RoundDown(ULONGLONG ullValue, ULONGLONG ullStep) {
  YM_GUARD("RoundDown");
  return ullValue / ullStep * ullStep;
}

// The bytes of 50 ms, rounded down to a size the mixer handles well.
ULONGLONG FiftyMilliseconds(ULONGLONG ullFrame, ULONG ulRate) {
  YM_GUARD("FiftyMilliseconds");
  ULONGLONG ullSize = RoundDown(ullFrame * (ulRate / 20), 512);
  if (ullSize == 0) return SMALLEST;
  if (ullSize > 4096)
    ullSize = RoundDown(ullSize, 4096);
  else if (ullSize > 2048)
    ullSize = RoundDown(ullSize, 2048);
  else
    ullSize = RoundDown(ullSize, 1024);
  return ullSize ? ullSize : SMALLEST;
}

}  // namespace

ULONG WholeFrames(ULONG ulSize, ULONG ulFrameBytes) {
  YM_GUARD("WholeFrames");
  if (ulFrameBytes == 0) return ulSize;
  const ULONG ulWhole = ulSize / ulFrameBytes * ulFrameBytes;
  return ulWhole ? ulWhole : ulFrameBytes;
}

ULONG MixBufferSize(ULONG ulRate, ULONG ulBits, ULONG ulChannels) {
  YM_GUARD("MixBufferSize");
  // 64 bits: a channel count and a width from a hostile header cannot wrap.
  const ULONGLONG ullFrame = static_cast<ULONGLONG>(ulChannels) * (ulBits / 8);
  ULONGLONG ullSize = FiftyMilliseconds(ullFrame, ulRate);
  if (ullFrame > YM_MIX_BUFFER_MAX) return 0;
  if (ullSize > YM_MIX_BUFFER_MAX) {
    // A format of the range that plays gets a shorter buffer; a header
    // beyond it is refused.
    if (ulRate > YM_PLAY_RATE_MAX || ulChannels > YM_PLAY_CHANNELS_MAX || ulBits > 64) return 0;
    ullSize = YM_MIX_BUFFER_MAX;
  }
  return WholeFrames(static_cast<ULONG>(ullSize), static_cast<ULONG>(ullFrame));
}
