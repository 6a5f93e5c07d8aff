// The mixer buffer size rule.
#include "MixBufferSize.h"

#include "Trap.h"

namespace {

const ULONG SMALLEST = 256;

ULONG RoundDown(ULONG ulValue, ULONG ulStep) {
  YM_GUARD("RoundDown");
  return ulValue / ulStep * ulStep;
}

// The size by the 50 ms rule alone.
ULONG PowerOfTwoSize(ULONG ulRate, ULONG ulBits, ULONG ulChannels) {
  YM_GUARD("PowerOfTwoSize");
  ULONG ulSize = ulChannels * (ulBits / 8);
  ulSize *= ulRate / 20;
  ulSize = RoundDown(ulSize, 512);
  if (ulSize == 0) return SMALLEST;
  if (ulSize > 4096)
    ulSize = RoundDown(ulSize, 4096);
  else if (ulSize > 2048)
    ulSize = RoundDown(ulSize, 2048);
  else
    ulSize = RoundDown(ulSize, 1024);
  return ulSize ? ulSize : SMALLEST;
}

}  // namespace

ULONG MixBufferSize(ULONG ulRate, ULONG ulBits, ULONG ulChannels) {
  YM_GUARD("MixBufferSize");
  const ULONG ulSize = PowerOfTwoSize(ulRate, ulBits, ulChannels);
  // Whole frames: a frame of 3, 5, 6 ... bytes does not divide a power of two.
  const ULONG cbFrame = ulChannels * (ulBits / 8);
  if (cbFrame == 0 || ulSize % cbFrame == 0) return ulSize;
  return ulSize >= cbFrame ? RoundDown(ulSize, cbFrame) : cbFrame;
}
