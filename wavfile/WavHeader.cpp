// Helpers of the WAV header layout.
#include "WavHeader.h"

#include <cstring>

#include "Trap.h"

ULONG WavSizeField(_qword qwSize) {
  YM_GUARD("WavSizeField");
  return qwSize.ulHi ? WAV_SIZE_UNKNOWN : qwSize.ulLo;
}

bool IsChunkId(const CHAR* pach, PCSZ pszId) {
  YM_GUARD("IsChunkId");
  return std::memcmp(pach, pszId, 4) == 0;
}
