// The lines of the status panel's frame and key legend, 80 code page 437
// bytes each, from the top row down.
#pragma once

#include <string>
#include <vector>

#include "LevelPeaks.h"  // MeterChannels
#include "os2def.h"

// Rows the panel takes, the row for the cursor below it included: 11, with
// the meter its bar count + 12, one more when playing. Without the legend
// the bottom border follows the last field row (or bar): 9 rows, with the
// meter its bar count + 10.
ULONG PanelHeight(BOOL fPlay, BOOL fShowLevel, ULONG ulMeterChannels, BOOL fLegend = TRUE);

// The parts of the panel that a screen of ulScreenRows rows has room for.
// The meter gives way first, bar by bar from the last channel, then as a
// whole; then the legend's key rows, whose room goes back to the bars.
struct PanelParts {
  BOOL fMeter;        // the meter's rule and ulMeterBars bars
  ULONG ulMeterBars;  // the first channels' bars that fit (of ulMeterChannels)
  BOOL fLegend;
};
PanelParts FitPanel(BOOL fPlay, BOOL fShowLevel, ULONG ulMeterChannels, ULONG ulScreenRows);

// Every line of the panel: the frame with its fields blank, the meter rows
// (ulMeterChannels of them when fShowLevel is set) and the legend of the
// record or play keys, or without fLegend only the bottom border.
std::vector<std::string> PanelFrameLines(BOOL fPlay, BOOL fShowLevel, ULONG ulMeterChannels,
                                         BOOL fLegend = TRUE);
