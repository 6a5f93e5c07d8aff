// GateOpens: the noise gate's decision for one buffer.
#include "NoiseGate.h"

#include "Trap.h"

bool GateOpens(ULONG ulLevel, ULONG ulNoise, ULONG ulTrailBytes, PULONG pulTrailLeft) {
  YM_GUARD("GateOpens");
  if (ulNoise < ulLevel) {
    *pulTrailLeft = 0;
    return true;
  }
  if (*pulTrailLeft == 0) *pulTrailLeft = ulTrailBytes;
  return false;
}
