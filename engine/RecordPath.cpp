// The record path on the mixer's thread, as stages over each buffer: its
// level, the noise gate and trailing time, the length limit, the byte order
// for standard output, and the store into the ring buffer; the numbers the
// panel shows go to the snapshot.
#include "AudioPriority.h"
#include "ByteSwap.h"
#include "LengthLimit.h"
#include "NoiseGate.h"
#include "Record.h"
#include "RecordLevel.h"
#include "RingStore.h"
#include "TrailingTime.h"
#include "Trap.h"

namespace {

const ULONG CAPTURE_PRIORITY_DELTA = 28;

}  // namespace

ULONG CRecord::WriteHandler(PVOID pData, ULONG cbData) {
  YM_GUARD("CRecord::WriteHandler");
  // The mixer's thread moves the captured audio: time critical, unless a
  // low-priority switch is set.
  if (opt.LowPriority())
    DosSetPriority(PRTYS_THREAD, PRTYC_REGULAR, 0, 0);
  else
    RaiseAudioThread(CAPTURE_PRIORITY_DELTA);

  const _qword qwEnd = wav.qwEndPos;
  ULONG cb = FitToLength(ullBytes, qwEnd, cbData);

  if (ulNoise == 0 && !fShowLevel) {
    fSignal = 1;
  } else {
    const ULONG ulLevel = LevelPromille(MeasureLevel(pData, cb), ulFullScale);
    fSignal = GateOpens(ulLevel, ulNoise, ulTrailBytes, &ulTrailLeft) ? 1 : 0;
    PipeWrite("Pegel", ulLevel);
  }

  if (ulNoise != 0 && !fSignal) {
    const TrailCut cut = CutToTrail(cb, &ulTrailLeft);
    cb = cut.cbStore;
    if (cut.fOver && opt.fEndAfterTrail) fTrailElapsed = 1;
  }

  if (cb > 0) {
    if (fStdout && ulBitsPerSample == 16) SwapSampleBytes(static_cast<PBYTE>(pData), cb);
    StoreInRing(ringBuffer, pData, cb, hmtxPos, &ullBytes);
    // This thread is the only writer of the recorded position: read here
    // without the position mutex.
    StorePosition();
  }
  const bool fLast = LengthReached(ullBytes, qwEnd) || fTrailElapsed;
  StatusPaced(fLast);
  if (fLast) EndOfStream();
  return 1;
}
