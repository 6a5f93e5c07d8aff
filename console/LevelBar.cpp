/*
 * Turns a level into character cells and one colour for the whole row, in memory only; the caller
 * puts them on the screen.
 */
#include "LevelBar.h"

#include <cstring>

#include "PanelLayout.h"
#include "Trap.h"

UCHAR PegelCells(ULONG a, ULONG b, ULONG ulWidth, const BarStyle& style, PCHAR pchCells) {
  YM_GUARD("PegelCells");
  if (!b) return 0;
  if (a > b) a = b;
  // The product needs 64 bits: a large level times the width can exceed a ULONG.
  const ULONGLONG ullScaled = static_cast<ULONGLONG>(a) * ulWidth;
  ULONG cFull = static_cast<ULONG>(ullScaled / b);
  const ULONG ulRest = static_cast<ULONG>(ullScaled % b);
  if (cFull > ulWidth) cFull = ulWidth;
  std::memset(pchCells, panel::CH_FULL_BLOCK, cFull);
  ULONG cDrawn = cFull;
  // With a = 1, b = 100 and 78 cells, the rest 78 exceeds 50, so cell 0 becomes a half block.
  if (style.fHalfBlock && ulRest > b / 2 && cDrawn < ulWidth)
    pchCells[cDrawn++] = static_cast<CHAR>(panel::CH_HALF_BLOCK);
  std::memset(pchCells + cDrawn, ' ', ulWidth - cDrawn);

  if (style.fRedBar && a >= b) return panel::ATTR_RED;
  const ULONGLONG ullPromille = static_cast<ULONGLONG>(a) * 1000 / b;
  if (style.fYellowBar && ullPromille > static_cast<ULONGLONG>(style.ulYellowLevel) * 10)
    return panel::ATTR_YELLOW;
  return panel::ATTR_GREY;
}
