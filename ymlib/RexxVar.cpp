// Variables of the running procedure, and the report of a function
// registration's return code.
#include <cstdio>
#include <cstring>

#include "Rexx.h"
#include "RexxApi.h"
#include "Trap.h"

// Passes values to the running Rexx procedure and prints registration codes as text. A number is
// first turned into decimal text and then takes the same path as a string: one request block,
// handed to the interpreter's variable pool. The block only points to the caller's name and value,
// so both must stay valid during the call.
ULONG YmRexxSetVar(PCSZ pszName, PCSZ pszValue, LONG cchValue) {
  YM_GUARD("YmRexxSetVar");
  if (!pszName || !*pszName) return RXSHV_BADN;
  if (!pszValue) pszValue = "";
  rexx::SHVBLOCK block;
  std::memset(&block, 0, sizeof block);
  block.shvnext = nullptr;
  block.shvcode = RXSHV_SYSET;
  block.shvname.strptr = const_cast<char*>(pszName);
  block.shvname.strlength = std::strlen(pszName);
  block.shvvalue.strptr = const_cast<char*>(pszValue);
  // Only -1 measures the text; another negative length, such as -5, becomes 0 and gives an empty
  // value.
  block.shvvalue.strlength =
      cchValue == -1 ? std::strlen(pszValue) : static_cast<rexx::ULONG>(cchValue < 0 ? 0 : cchValue);
  block.shvnamelen = block.shvname.strlength;
  block.shvvaluelen = block.shvvalue.strlength;
  const CRexxApi* pApi = YmRexxApi();
  if (!pApi) return RXSHV_NOAVL;  // no interpreter, so no procedure runs
  return static_cast<ULONG>(pApi->pfnVariablePool(&block));
}

ULONG YmRexxSetVarNumber(PCSZ pszName, ULONG ulValue) {
  YM_GUARD("YmRexxSetVarNumber");
  // Room enough for the largest 32-bit value, 4294967295, with 10 digits and the terminator.
  char sz[16];
  std::snprintf(sz, sizeof sz, "%lu", static_cast<unsigned long>(ulValue));
  return YmRexxSetVar(pszName, sz, -1);
}

void YmRexxFuncRc(ULONG ulRc, PCSZ pszText) {
  YM_GUARD("YmRexxFuncRc");
  if (ulRc == 0) return;
  const unsigned long ul = ulRc;
  switch (ulRc) {
    case RXFUNC_DEFINED: std::printf("rc = RXFUNC_DEFINED = %lu", ul); break;
    case RXFUNC_NOMEM: std::printf("rc = RXFUNC_NOMEM = %lu", ul); break;
    case RXFUNC_NOTREG: std::printf("rc = RXFUNC_NOTREG = %lu", ul); break;
    default: std::printf("rc = unbekannt = %lu", ul); break;
  }
  if (pszText) std::printf("   %s", pszText);
  std::printf("\n");
  std::fflush(nullptr);
}
