// Pegel: one bar of the level meter.
#include "ConsoleView.h"
#include "LevelBar.h"
#include "Record.h"
#include "Trap.h"

namespace {

enum : ULONG { BAR_CELLS_MAX = 256 };

}  // namespace

void Pegel(CRecord& rec, ULONG ulLevel, ULONG ulFull, ULONG ulRow, ULONG ulCol) {
  YM_GUARD("Pegel");
  const BarStyle style = {rec.opt.fYellowBar, rec.opt.fRedBar, rec.opt.ulYellowLevel,
                          rec.opt.fNoCodePage ? 0u : 1u};
  // The width is cut to the size of achCells because PegelCells is not told how large its buffer
  // is.
  const ULONG ulWidth =
      PanelOf(rec).usPanelWidth < BAR_CELLS_MAX ? PanelOf(rec).usPanelWidth : ULONG{BAR_CELLS_MAX};
  CHAR achCells[BAR_CELLS_MAX];
  BYTE bAttr = PegelCells(ulLevel, ulFull, ulWidth, style, achCells);
  // With a full scale of 0 PegelCells returns 0 and fills nothing, so achCells is still
  // uninitialised and must not reach the screen.
  if (!bAttr || !ulWidth) return;
  VioWrtCharStrAtt(achCells, static_cast<USHORT>(ulWidth), static_cast<USHORT>(ulRow),
                   static_cast<USHORT>(ulCol), &bAttr, 0);
}
