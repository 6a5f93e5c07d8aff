// The panel's frame: rules built from their field widths, the text rows
// from their cells.
#include "PanelFrame.h"

#include <initializer_list>

#include "KeyTable.h"
#include "PanelLayout.h"
#include "Trap.h"

namespace {

using namespace panel;

// A rule: the left corner, every field's width of "─" with a junction
// between fields, the right corner.
std::string Rule(UCHAR chLeft, UCHAR chJoin, UCHAR chRight, std::initializer_list<ULONG> widths) {
  YM_GUARD("Rule");
  // The result is the sum of the widths plus one byte per field plus one: {2, 3} gives 5 + 2 + 1 =
  // 8 bytes. Cells adds its separators in the same way, so a text row lines up with a rule whose
  // widths equal the lengths of its cells.
  std::string str(1, static_cast<char>(chLeft));
  bool fFirst = true;
  for (ULONG ulWidth : widths) {
    if (!fFirst) str += static_cast<char>(chJoin);
    str.append(ulWidth, static_cast<char>(CH_HORIZONTAL));
    fFirst = false;
  }
  str += static_cast<char>(chRight);
  return str;
}

// A text row: the cells between vertical lines.
std::string Cells(std::initializer_list<std::string> cells) {
  YM_GUARD("Cells");
  std::string str(1, static_cast<char>(CH_VERTICAL));
  for (const std::string& strCell : cells) {
    str += strCell;
    str += static_cast<char>(CH_VERTICAL);
  }
  return str;
}

std::string Blank(ULONG ulWidth) {
  YM_GUARD("Blank");
  return std::string(ulWidth, ' ');
}

// The legends' cells come from the key table's rows.
void AddRecordLegend(std::vector<std::string>& lines) {
  YM_GUARD("AddRecordLegend");
  const std::initializer_list<ULONG> widths = {8, 11, 14, 8, 33};
  lines.push_back(Rule(CH_TEE_RIGHT, CH_TEE_DOWN, CH_TEE_LEFT, widths));
  lines.push_back(Cells({RecordLegend(1), RecordLegend(2), RecordLegend(3), RecordLegend(4),
                         Blank(33)}));
  lines.push_back(Rule(CH_BOTTOM_LEFT, CH_TEE_UP, CH_BOTTOM_RIGHT, widths));
}

void AddPlayLegend(std::vector<std::string>& lines) {
  YM_GUARD("AddPlayLegend");
  // The widths add up to 70, and 8 junctions and 2 corners make it 80. The texts come from the key
  // table at their own length, without padding or cutting, so a text of another length than its
  // entry here shifts the vertical lines away from the junctions.
  const std::initializer_list<ULONG> widths = {4, 5, 8, 3, 5, 4, 13, 14, 14};
  static_assert(KEY_LEGEND_PLAY_CELLS == 9, "a width for every cell of the play legend");
  lines.push_back(Rule(CH_TEE_RIGHT, CH_TEE_DOWN, CH_TEE_LEFT, widths));
  std::string strKeys(1, static_cast<char>(CH_VERTICAL));
  std::string strActions = strKeys;
  for (ULONG ulCell = 1; ulCell <= KEY_LEGEND_PLAY_CELLS; ulCell++) {
    strKeys = strKeys + PlayLegendKeys(ulCell) + static_cast<char>(CH_VERTICAL);
    strActions = strActions + PlayLegendAction(ulCell) + static_cast<char>(CH_VERTICAL);
  }
  lines.push_back(strKeys);
  lines.push_back(strActions);
  lines.push_back(Rule(CH_BOTTOM_LEFT, CH_TEE_UP, CH_BOTTOM_RIGHT, widths));
}

}  // namespace

ULONG PanelHeight(BOOL fPlay, BOOL fShowLevel, ULONG ulMeterChannels, BOOL fLegend) {
  YM_GUARD("PanelHeight");
  ULONG ulHeight = fShowLevel ? ulMeterChannels + HEIGHT_METER_EXTRA : HEIGHT_BASE;
  // Both legends give way to a single bottom border, so the second key row of the play legend is
  // not counted here: 11 - 2 = 9 rows, playing or recording.
  if (!fLegend) return ulHeight - (LEGEND_ROWS_RECORD - 1);
  return fPlay ? ulHeight + 1 : ulHeight;
}

// Decides on the legend first, without the meter, then gives the meter what is left. Playing two
// channels on 14 rows: the base is 12, 2 rows are spare, and the meter gets its rule and one bar.
// On 11 rows the legend goes, the base falls to 9, and again one bar fits.
PanelParts FitPanel(BOOL fPlay, BOOL fShowLevel, ULONG ulMeterChannels, ULONG ulScreenRows) {
  YM_GUARD("FitPanel");
  PanelParts parts = {FALSE, 0, TRUE};
  if (PanelHeight(fPlay, FALSE, 0) > ulScreenRows) parts.fLegend = FALSE;
  // The meter takes its rule and one row per bar from the rows left over.
  const ULONG ulBase = PanelHeight(fPlay, FALSE, 0, parts.fLegend);
  // The values are unsigned: on a screen lower than the base the plain difference would wrap to a
  // huge number of spare rows.
  const ULONG ulSpare = ulScreenRows > ulBase ? ulScreenRows - ulBase : 0;
  // A rule without a bar is of no use when there are channels, so the meter needs two rows then.
  // At least one spare row is thereby certain below, where the rule's row is subtracted.
  const ULONG ulLeast = ulMeterChannels ? 2 : 1;
  if (!fShowLevel || ulSpare < ulLeast) return parts;
  parts.fMeter = TRUE;
  parts.ulMeterBars = ulSpare - 1 < ulMeterChannels ? ulSpare - 1 : ulMeterChannels;
  return parts;
}

// The order of the lines must match the ROW_ offsets in PanelLayout.h, since the fields are later
// written by those offsets, and their number must stay one less than PanelHeight, which also
// counts the cursor row.
std::vector<std::string> PanelFrameLines(BOOL fPlay, BOOL fShowLevel, ULONG ulMeterChannels,
                                         BOOL fLegend) {
  YM_GUARD("PanelFrameLines");
  std::vector<std::string> lines;
  std::string strTop = Rule(CH_TOP_LEFT, CH_TEE_DOWN, CH_TOP_RIGHT, {8, 11, 11, 12, 32});
  // The question marks start at columns 17 and 29, COL_MASTER_VOLUME and COL_VOLUME, where the
  // values are written over them.
  std::string strVolumes =
      Cells({Blank(8), "M.vol. ???%", "R.vol. ???%", Blank(12), Blank(32)});
  std::string strBelow = Rule(CH_TEE_RIGHT, CH_TEE_UP, CH_TEE_LEFT, {8, 11, 11, 12, 32});
  if (fPlay) {  // the speed gets a field of its own
    // Indexing by column works because each column is one byte. Column 56 lies inside the last
    // field (47 to 78), and all three lines need the change for the divider to join up.
    strTop[COL_PLAY_DIVIDER] = static_cast<char>(CH_TEE_DOWN);
    strVolumes[COL_PLAY_DIVIDER] = static_cast<char>(CH_VERTICAL);
    strBelow[COL_PLAY_DIVIDER] = static_cast<char>(CH_TEE_UP);
  }
  const std::string strDivider = Rule(CH_TEE_RIGHT, CH_TEE_DOWN, CH_TEE_LEFT, {INNER_WIDTH});
  const std::string strEmpty = Cells({Blank(INNER_WIDTH)});
  lines.push_back(strTop);
  lines.push_back(strVolumes);
  lines.push_back(strBelow);
  lines.push_back(Cells({"file" + Blank(INNER_WIDTH - 4)}));
  lines.push_back(strDivider);
  lines.push_back(strEmpty);
  lines.push_back(strEmpty);
  if (fShowLevel) {
    lines.push_back(strDivider);
    for (ULONG i = 0; i < ulMeterChannels; ++i) lines.push_back(strEmpty);
  }
  if (!fLegend)
    lines.push_back(Rule(CH_BOTTOM_LEFT, CH_TEE_UP, CH_BOTTOM_RIGHT, {INNER_WIDTH}));
  else if (fPlay)
    AddPlayLegend(lines);
  else
    AddRecordLegend(lines);
  return lines;
}
