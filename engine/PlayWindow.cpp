/*
 * Resolves a file's window to two byte positions, with qwAllOnes marking an unset bound.
 */
#include "PlayWindow.h"

#include "Trap.h"

void PlayWindow(const CWav& wav, _qword* pqwStart, _qword* pqwEnd) {
  YM_GUARD("PlayWindow");
  *pqwStart = wav.qwStartPos == qwAllOnes ? _qword(0u) : wav.qwStartPos;
  *pqwEnd = wav.qwEndPos == qwAllOnes ? wav.qwDataSize : wav.qwEndPos;
}
