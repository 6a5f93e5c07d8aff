// CYmArg: the converters of number, time and decimal values.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Arg.h"
#include "Trap.h"

namespace {

bool IsDigit(CHAR ch) { return ch >= '0' && ch <= '9'; }

// An unsigned decimal number of digits only; stops at the first other
// character. Returns false when there is no digit. Saturates at 2^32 - 1.
bool ReadNumber(PCSZ* ppsz, ULONG* pulValue) {
  YM_GUARD("ReadNumber");
  PCSZ p = *ppsz;
  if (!IsDigit(*p)) return false;
  ULONGLONG ull = 0;
  for (; IsDigit(*p); ++p) {
    ull = ull * 10 + static_cast<ULONG>(*p - '0');
    if (ull > 0xFFFFFFFFull) ull = 0xFFFFFFFFull;
  }
  *pulValue = static_cast<ULONG>(ull);
  *ppsz = p;
  return true;
}

}  // namespace

ULONGLONG CYmArg::GetNumber(PCSZ pszValue) {
  YM_GUARD("CYmArg::GetNumber");
  if (!pszValue || !(IsDigit(*pszValue) || *pszValue == ',')) return 0;
  // A value beyond 64 bits saturates at the all-ones value, so that the
  // truncation check of a 32-bit setting still sees it (it must not wrap to
  // a small number).
  ULONGLONG ull = 0;
  for (PCSZ p = pszValue; IsDigit(*p) || *p == ','; ++p) {
    if (*p == ',') continue;
    const ULONG ulDigit = static_cast<ULONG>(*p - '0');
    if (ull > (~0ull - ulDigit) / 10) return ~0ull;
    ull = ull * 10 + ulDigit;
  }
  return ull;
}

double CYmArg::GetTime(PCSZ pszValue, BOOL fAllowHours) {
  YM_GUARD("CYmArg::GetTime");
  if (!pszValue) pszValue = "";
  ULONG aulNumbers[3] = {0, 0, 0};
  ULONG cNumbers = 0;
  ULONG cColons = 0;
  double dFraction = 0.0;
  PCSZ p = pszValue;
  while (*p && cNumbers < 3) {
    if (*p == ':') {
      ++cColons;
      ++p;
      continue;
    }
    if (*p == '.') break;
    if (!ReadNumber(&p, &aulNumbers[cNumbers])) break;
    ++cNumbers;
  }
  if (*p == '.') {
    // The fraction is decimal digits after the point, nothing else: the
    // conversion alone would also take an exponent (".5e300").
    PCSZ pszDigits = p + 1;
    while (IsDigit(*pszDigits)) ++pszDigits;
    if (pszDigits == p + 1 || *pszDigits) throw CString("Error in %s", pszValue);
    dFraction = std::strtod(p, nullptr);
  }
  if (cNumbers >= 1 && cColons > cNumbers - 1) throw CString("too many ':' in %s", pszValue);

  ULONG ulHours = 0;
  ULONG ulMinutes = 0;
  ULONG ulSeconds = 0;
  if (cNumbers >= 1) ulSeconds = aulNumbers[cNumbers - 1];
  if (cNumbers >= 2) ulMinutes = aulNumbers[cNumbers - 2];
  if (cNumbers >= 3) ulHours = aulNumbers[0];
  if (ulHours > 23 && !fAllowHours) throw CString("hh value > as 23 in %s", pszValue);
  if (ulMinutes > 59) throw CString("mm value > as 59 in %s", pszValue);
  if (cColons >= 1 && ulSeconds > 59) throw CString("ss value > as 59 in %s", pszValue);
  return ulHours * 3600.0 + ulMinutes * 60.0 + ulSeconds + dFraction;
}

double CYmArg::GetDouble(PCSZ pszValue) {
  YM_GUARD("CYmArg::GetDouble");
  return pszValue ? std::strtod(pszValue, nullptr) : 0.0;
}

double CYmArg::GetDate(PCSZ) {
  YM_GUARD("CYmArg::GetDate");
  throw CString("%s", "Time noch nicht implementiert");
}
