// Which progress cell a click on the progress row hits.
#pragma once

#include "os2def.h"

// The progress cell under the pointer: column - (L + 1), the left border
// (column L) counting as cell 0. FALSE when the column lies outside the
// panel's 80 columns L .. L+79. Cell c seeks to part c of the play window's
// panel::SEEK_STEPS parts (the right border, c = 78, slightly past its end).
BOOL MouseCell(LONG lColumn, ULONG ulPanelCol, PULONG pulCell);
