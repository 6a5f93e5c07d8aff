// CRecord::MeasureLevel: the peaks of a buffer on the mixer's thread, for
// the noise gate, the control pipe and the level meter.
#include <atomic>

#include "LevelFresh.h"
#include "LevelPeaks.h"
#include "Record.h"
#include "Trap.h"

namespace {

// The full-scale run counters are process-wide (there is one recorder).
LevelRuns g_levelRuns;
std::atomic<bool> g_fFreshLevels{false};

}  // namespace

void NoteFreshLevels() { g_fFreshLevels.store(true, std::memory_order_relaxed); }

bool TakeFreshLevels() { return g_fFreshLevels.exchange(false, std::memory_order_relaxed); }

ULONG CRecord::MeasureLevel(PVOID pData, ULONG cbData) {
  YM_GUARD("CRecord::MeasureLevel");
  const LevelFormat fmt = {ulBitsPerSample, wav.SampleTag(), ulChannels, ulFullScale,
                           ulPeakHold, wav.Coding() == SampleCoding::FloatLE ? 1u : 0u};
  ULONG aulPeak[LEVEL_CHANNELS_MAX];
  const ULONG ulLargest =
      MeasurePeaks(fmt, static_cast<const UCHAR*>(pData), cbData, g_levelRuns, aulPeak);
  if (fShowLevel) {
    const ULONG cMeter = MeterChannels(ulChannels);
    for (ULONG c = 0; c < cMeter; ++c) aulLevel[c] = aulPeak[c];
    StoreLevels(aulPeak, cMeter);
    NoteFreshLevels();
  }
  return ulLargest;
}
