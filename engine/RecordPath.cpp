// The record path on the mixer's thread: level and noise gate, length limit,
// byte order for standard output, into the ring buffer; the numbers the
// panel shows go to the snapshot.
#include "AudioPriority.h"
#include "PosLock.h"
#include "Record.h"
#include "Trap.h"

namespace {

const ULONG PROMILLE = 1000;
const ULONG CAPTURE_PRIORITY_DELTA = 28;

// 16-bit samples most significant byte first (standard output).
void SwapSampleBytes(PBYTE pb, ULONG cb) {
  YM_GUARD("SwapSampleBytes");
  for (ULONG i = 0; i + 1 < cb; i += 2) {
    BYTE b = pb[i];
    pb[i] = pb[i + 1];
    pb[i + 1] = b;
  }
}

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
  const bool fLimit = qwEnd != qwAllOnes;
  ULONG cb = cbData;
  if (fLimit && ullBytes + cb > qwEnd) cb = qwEnd > ullBytes ? (qwEnd - ullBytes).ToUlong() : 0;

  if (ulNoise == 0 && !fShowLevel) {
    fSignal = 1;
  } else {
    ULONG ulPeak = MeasureLevel(pData, cb);
    ULONG ulLevel = ulFullScale ? ulPeak * PROMILLE / ulFullScale : 0;
    if (ulNoise < ulLevel) {
      fSignal = 1;
      ulTrailLeft = 0;
    } else {
      fSignal = 0;
      if (ulTrailLeft == 0) ulTrailLeft = ulTrailBytes;
    }
    PipeWrite("Pegel", ulLevel);
  }

  bool fStore = true;
  if (ulNoise != 0 && !fSignal) {
    if (ulTrailLeft <= 1) {
      fStore = false;
    } else {
      if (cb > ulTrailLeft) cb = ulTrailLeft;
      ulTrailLeft -= cb;
      if (ulTrailLeft == 0) {
        ulTrailLeft = 1;
        if (opt.fEndAfterTrail) fTrailElapsed = 1;
      }
    }
  }

  if (fStore && cb > 0) {
    if (fStdout && ulBitsPerSample == 16) SwapSampleBytes(static_cast<PBYTE>(pData), cb);
    ringBuffer.Write(pData, cb, SEM_INDEFINITE_WAIT);
    // Only this thread writes it; the status drawn on other threads (a
    // pause at the start, the keys) reads it under the position mutex.
    CPosLock lock(hmtxPos);
    ullBytes += cb;
    StorePosition();
  }
  const bool fLast = (fLimit && ullBytes >= qwEnd) || fTrailElapsed;
  StatusPaced(fLast);
  if (fLast) EndOfStream();
  return 1;
}
