/*
 * Turns a time into a byte count by settling on a whole number of frames first and multiplying by
 * the frame size last.
 */
#include "TimeBytes.h"

#include <cmath>

#include "Trap.h"

_qword TimeToBytes(double dTime, ULONG ulRate, ULONG ulFrameBytes, FrameRound round,
                   ULONG ulUnitsPerSecond) {
  YM_GUARD("TimeToBytes");
  if (!(dTime > 0.0)) return _qword();
  double dFrames = static_cast<double>(ulRate) * dTime;
  if (ulUnitsPerSecond > 1) dFrames /= ulUnitsPerSecond;
  if (round == FrameRound::Down) dFrames = std::floor(dFrames);
  const _qword qwFrames = _qword::FromDouble(dFrames);
  // Tests by division, since the product itself would already have overflowed.
  if (ulFrameBytes && qwFrames > qwAllOnes / _qword(ulFrameBytes)) return qwAllOnes;
  return qwFrames * ulFrameBytes;
}
