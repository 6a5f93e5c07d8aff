// YmRexxResultNumber: the number of a procedure's result string.
#include <climits>
#include <cstdlib>
#include <string>

#include "Rexx.h"
#include "Trap.h"

namespace {

// The standard text-to-long conversion, with the limits of a 32-bit long.
LONG TextToLong(const char* psz, int iBase) {
  YM_GUARD("TextToLong");
  const long l = std::strtol(psz, nullptr, iBase);
  if (l > INT32_MAX) return INT32_MAX;
  if (l < INT32_MIN) return INT32_MIN;
  return static_cast<LONG>(l);
}

}  // namespace

LONG YmRexxResultNumber(PCSZ pchResult, ULONG cchResult) {
  YM_GUARD("YmRexxResultNumber");
  if (!pchResult || cchResult == 0) return 0;
  const std::string str(pchResult, cchResult);  // zero-terminated, stops at an inner NUL
  const char* psz = str.c_str();
  if (psz[0] == 'x' || psz[0] == 'X') return TextToLong(psz + 1, 16);
  if (psz[0] == '0' && (psz[1] == 'x' || psz[1] == 'X')) return TextToLong(psz + 2, 16);
  if (psz[0] == '0') return TextToLong(psz + 1, 10);
  return TextToLong(psz, 10);
}
