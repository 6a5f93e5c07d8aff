/*
 * Maps a part number to a byte position, counting in whole frames.
 */
#include "WindowPart.h"

#include "Trap.h"

_qword WindowPartPosition(ULONG ulPart, ULONG cParts, _qword qwStart, _qword qwEnd,
                          ULONG ulBlockAlign) {
  YM_GUARD("WindowPartPosition");
  if (!cParts || !ulBlockAlign || qwEnd < qwStart) return qwStart;
  const _qword qwFrames = (qwEnd - qwStart) / ulBlockAlign;
  // Dividing first rounds down: with 10 frames in 4 parts, part 3 starts at frame 6.
  return qwFrames / _qword(cParts) * ulPart * ulBlockAlign + qwStart;
}
