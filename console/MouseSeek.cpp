/*
 * Maps a screen column to a progress cell: with the panel at column 10, columns 10 and 11 give 0,
 * 89 gives 78.
 */
#include "MouseSeek.h"

#include "PanelLayout.h"
#include "Trap.h"

BOOL MouseCell(LONG lColumn, ULONG ulPanelCol, PULONG pulCell) {
  YM_GUARD("MouseCell");
  const LONG lLeft = static_cast<LONG>(ulPanelCol);
  if (lColumn < lLeft || lColumn >= lLeft + static_cast<LONG>(panel::WIDTH)) return FALSE;
  *pulCell = lColumn > lLeft ? static_cast<ULONG>(lColumn - lLeft - 1) : 0;
  return TRUE;
}
