// Where a click on the progress row seeks to.
#pragma once

#include "_qword.h"
#include "os2def.h"

// The progress cell under the pointer: column - (L + 1), the left border
// (column L) counting as cell 0. FALSE when the column lies outside the
// panel's 80 columns L .. L+79.
BOOL MouseCell(LONG lColumn, ULONG ulPanelCol, PULONG pulCell);

// Byte position for cell c of the playing range [start, end) of frames of
// ulBlockAlign bytes: ((end - start) div B div 77) * c * B + start. The
// right border (c = 78) lies slightly past the end; the file object keeps
// a position within the file. A block alignment of 0 or an end before the
// start gives the start.
_qword MouseSeekTarget(ULONG ulCell, _qword qwStart, _qword qwEnd, ULONG ulBlockAlign);
