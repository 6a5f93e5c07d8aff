#include "TimeBytes.h"

#include "Trap.h"

_qword TimeToBytes(double dSeconds, ULONG ulRate, ULONG ulFrameBytes) {
  YM_GUARD("TimeToBytes");
  if (!(dSeconds > 0.0)) return _qword();
  const _qword qwFrames = _qword::FromDouble(static_cast<double>(ulRate) * dSeconds);
  if (ulFrameBytes && qwFrames > qwAllOnes / _qword(ulFrameBytes)) return qwAllOnes;
  return qwFrames * ulFrameBytes;
}
