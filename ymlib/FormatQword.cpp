// Decimal text of a _qword with thousands separators.
#include "FormatQword.h"

#include <cstring>

#include "Trap.h"

PSZ FormatQword(PSZ pszBuffer, ULONG ulWidth, _qword qwValue) {
  YM_GUARD("FormatQword");
  // Digits from the least significant end, a "," before every fourth one.
  char achReversed[YM_QWORD_TEXT_MAX];
  ULONG cch = 0;
  ULONGLONG ull = qwValue.Ull();
  ULONG cDigits = 0;
  do {
    if (cDigits && cDigits % 3 == 0) achReversed[cch++] = ',';
    achReversed[cch++] = static_cast<char>('0' + ull % 10);
    ull /= 10;
    ++cDigits;
  } while (ull);

  const ULONG cBlanks = ulWidth > cch ? ulWidth - cch : 0;
  std::memset(pszBuffer, ' ', cBlanks);
  for (ULONG i = 0; i < cch; ++i) pszBuffer[cBlanks + i] = achReversed[cch - 1 - i];
  pszBuffer[cBlanks + cch] = '\0';
  return pszBuffer;
}
