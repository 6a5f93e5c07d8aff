// Where a seek to a part of the play window lands.
#pragma once

#include "_qword.h"
#include "os2def.h"

// Byte position of part ulPart of cParts parts of the playing range
// [start, end) of frames of ulBlockAlign bytes:
// ((end - start) div B div cParts) * ulPart * B + start, always whole frames.
// A part past cParts lies beyond the end (the file object keeps a position
// within the file). No parts, a block alignment of 0 or an end before the
// start give the start.
_qword WindowPartPosition(ULONG ulPart, ULONG cParts, _qword qwStart, _qword qwEnd,
                          ULONG ulBlockAlign);
