// Upper-casing a buffer in place with the system's case mapping.
#include "MapCase.h"

#include "Trap.h"

namespace {

const ULONG kMaxPiece = 32768;  // the most bytes handed to one DosMapCase call

}  // namespace

APIRET MapCase(PCHAR pch, ULONG cb, ULONG ulCodePage) {
  YM_GUARD("MapCase");
  if (cb == 0) return NO_ERROR;
  if (!pch) return ERROR_INVALID_PARAMETER;
  COUNTRYCODE cc = {0, ulCodePage};
  while (cb > 0) {
    ULONG cbPiece = cb < kMaxPiece ? cb : kMaxPiece;
    APIRET rc = DosMapCase(cbPiece, &cc, pch);
    if (rc != NO_ERROR) return rc;
    pch += cbPiece;
    cb -= cbPiece;
  }
  return NO_ERROR;
}
