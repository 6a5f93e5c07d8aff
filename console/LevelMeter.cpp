// CRecord::MeasureLevel and CRecord::Pegel: the peaks of a buffer on the
// mixer's thread, and one bar of the meter.
#include "LevelBar.h"
#include "LevelPeaks.h"
#include "PanelFrame.h"
#include "Record.h"
#include "Trap.h"

namespace {

// The full-scale run counters are process-wide (there is one recorder).
LevelRuns g_levelRuns;

enum : ULONG { BAR_CELLS_MAX = 256 };

}  // namespace

ULONG CRecord::MeasureLevel(PVOID pData, ULONG cbData) {
  YM_GUARD("CRecord::MeasureLevel");
  const LevelFormat fmt = {ulBitsPerSample, wav.SampleTag(), ulChannels, ulFullScale,
                           ulPeakHold, wav.Coding() == SampleCoding::FloatLE ? 1u : 0u};
  ULONG aulPeak[panel::METER_CHANNELS_MAX];
  const ULONG ulLargest =
      MeasurePeaks(fmt, static_cast<const UCHAR*>(pData), cbData, g_levelRuns, aulPeak);
  if (fShowLevel) {
    const ULONG cMeter = MeterChannels(ulChannels);
    for (ULONG c = 0; c < cMeter; ++c) {
      aulLevel[c] = aulPeak[c];
      Pegel(aulPeak[c], ulFullScale, usMeterRow + c, usPanelCol + 1u);
    }
  }
  return ulLargest;
}

void CRecord::Pegel(ULONG ulLevel, ULONG ulFull, ULONG ulRow, ULONG ulCol) {
  YM_GUARD("Pegel");
  const BarStyle style = {opt.fYellowBar, opt.fRedBar, opt.ulYellowLevel,
                          opt.fNoCodePage ? 0u : 1u};
  const ULONG ulWidth = usPanelWidth < BAR_CELLS_MAX ? usPanelWidth : ULONG{BAR_CELLS_MAX};
  CHAR achCells[BAR_CELLS_MAX];
  BYTE bAttr = PegelCells(ulLevel, ulFull, ulWidth, style, achCells);
  if (!bAttr || !ulWidth) return;
  VioWrtCharStrAtt(achCells, static_cast<USHORT>(ulWidth), static_cast<USHORT>(ulRow),
                   static_cast<USHORT>(ulCol), &bAttr, 0);
}
