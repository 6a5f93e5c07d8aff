/*
 * Maps a pointer column to a progress cell, and a cell to a byte position in the playing range.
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

_qword MouseSeekTarget(ULONG ulCell, _qword qwStart, _qword qwEnd, ULONG ulBlockAlign) {
  YM_GUARD("MouseSeekTarget");
  if (!ulBlockAlign || qwEnd < qwStart) return qwStart;
  const _qword qwFrames = (qwEnd - qwStart) / ulBlockAlign;
  // Dividing first keeps the offset a whole number of frames: 7700 frames of 4 bytes at cell 10
  // give 100 * 10 * 4 = 4000.
  return qwFrames / _qword(static_cast<ULONG>(panel::SEEK_STEPS)) * ulCell * ulBlockAlign + qwStart;
}
