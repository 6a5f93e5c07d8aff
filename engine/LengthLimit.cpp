// FitToLength, LengthReached: the record path's length limit.
#include "LengthLimit.h"

#include "Trap.h"

ULONG FitToLength(_qword qwStored, _qword qwEnd, ULONG cb) {
  YM_GUARD("FitToLength");
  if (qwEnd == qwAllOnes || qwStored + cb <= qwEnd) return cb;
  // What is left is less than cb here, so it fits a ULONG: 90 stored, limit 100, cb 16 gives 10.
  return qwEnd > qwStored ? (qwEnd - qwStored).ToUlong() : 0;
}

bool LengthReached(_qword qwStored, _qword qwEnd) {
  YM_GUARD("LengthReached");
  return qwEnd != qwAllOnes && qwStored >= qwEnd;
}
