// Text comparison with or without case, and text copies.
#include "StrCmp.h"

#include <cstring>

#include "Trap.h"

namespace {

// A chTerm of '\0' leaves the null byte as the only end.
inline bool AtEnd(PCSZ psz, ULONG i, CHAR chTerm) {
  return psz[i] == '\0' || psz[i] == chTerm;
}

}  // namespace

// The result is the difference of the first unequal bytes, not just a sign. If one text ends first
// it is the smaller: "ab" against "abc" gives -1, while "abc;x" ended by ';' equals "abc".
LONG YmStrCmp(PCSZ pszFirst, CHAR chTermFirst, PCSZ pszSecond, CHAR chTermSecond, ULONG fExact) {
  YM_GUARD("YmStrCmp");
  if (!pszFirst) pszFirst = "";
  if (!pszSecond) pszSecond = "";

  LONG lDiff = 0;
  ULONG i = 0;
  while (!AtEnd(pszFirst, i, chTermFirst) && !AtEnd(pszSecond, i, chTermSecond)) {
    UCHAR uc1 = static_cast<UCHAR>(pszFirst[i]);
    UCHAR uc2 = static_cast<UCHAR>(pszSecond[i]);
    if (uc1 != uc2 && !fExact) {
      // Only differing pairs cost a system call; both bytes go in one call.
      CHAR achPair[2] = {static_cast<CHAR>(uc1), static_cast<CHAR>(uc2)};
      COUNTRYCODE cc = {0, 0};
      // If the mapping fails, the pair is compared by its original bytes.
      if (DosMapCase(2, &cc, achPair) == NO_ERROR) {
        uc1 = static_cast<UCHAR>(achPair[0]);
        uc2 = static_cast<UCHAR>(achPair[1]);
      }
    }
    lDiff = static_cast<LONG>(uc1) - static_cast<LONG>(uc2);
    i++;
    if (lDiff != 0) return lDiff;
  }
  if (!AtEnd(pszFirst, i, chTermFirst)) return 1;
  if (!AtEnd(pszSecond, i, chTermSecond)) return -1;
  return 0;
}

ULONG YmStrCpy(PSZ pszDest, PCSZ pszSource) {
  YM_GUARD("YmStrCpy");
  if (!pszDest) return 0;
  if (!pszSource) pszSource = "";
  // The terminator is counted, so "abc" returns 4; pszDest must have room for that many bytes.
  ULONG cb = static_cast<ULONG>(std::strlen(pszSource)) + 1;
  std::memmove(pszDest, pszSource, cb);
  return cb;
}

ULONG YmMemCpy(PVOID pDest, ULONG cbDest, const void* pSource, ULONG cbSource) {
  YM_GUARD("YmMemCpy");
  if (!pDest || !pSource) return 0;
  ULONG cb = cbDest < cbSource ? cbDest : cbSource;
  std::memmove(pDest, pSource, cb);
  return cb;
}

ULONG YmStrNCpy(PSZ pszDest, ULONG cbDest, PCSZ pszSource, ULONG cbSource) {
  YM_GUARD("YmStrNCpy");
  if (!pszDest || cbDest == 0) return 0;
  ULONG cb = 0;
  if (pszSource) {
    // One byte is kept for the terminator: cbDest 8 and cbSource 20 copy 7 bytes. The copy does
    // not stop at a null byte, so the source must be readable for the whole length.
    cb = cbDest - 1 < cbSource ? cbDest - 1 : cbSource;
    std::memmove(pszDest, pszSource, cb);
  }
  pszDest[cb] = '\0';
  return cb;
}
