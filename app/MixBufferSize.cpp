// The mixer buffer size rule.
#include "MixBufferSize.h"

#include "Trap.h"

namespace {

const ULONG SMALLEST = 256;

ULONG RoundDown(ULONG ulValue, ULONG ulStep) {
  YM_GUARD("RoundDown");
  return ulValue / ulStep * ulStep;
}

}  // namespace

ULONG MixBufferSize(ULONG ulRate, ULONG ulBits, ULONG ulChannels) {
  YM_GUARD("MixBufferSize");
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
