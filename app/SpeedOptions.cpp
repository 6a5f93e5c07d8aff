// The speed options, taken out of the command line before the option table
// parses it.
#include "SpeedOptions.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Trap.h"

namespace {

const char szSpeed[] = "--speed=";
const char szQuality[] = "--quality=";

bool IsBlank(CHAR ch) { return ch >= 1 && ch <= ' '; }

bool StartsWith(PCSZ pch, PCSZ pchEnd, PCSZ pszPrefix) {
  const size_t cch = std::strlen(pszPrefix);
  return static_cast<size_t>(pchEnd - pch) >= cch && std::strncmp(pch, pszPrefix, cch) == 0;
}

bool Is(PCSZ pch, PCSZ pchEnd, PCSZ pszWord) {
  return static_cast<size_t>(pchEnd - pch) == std::strlen(pszWord) &&
         std::strncmp(pch, pszWord, pchEnd - pch) == 0;
}

double SpeedOf(PCSZ pch, PCSZ pchEnd) {
  YM_GUARD("SpeedOf");
  const CString str = [&] {
    CString s;
    s.Append(pch, static_cast<ULONG>(pchEnd - pch));
    static const CHAR chZero = 0;
    s.Append(&chZero, 1);
    return s;
  }();
  char* pszEnd = nullptr;
  const double d = std::strtod(str.Text(), &pszEnd);
  if (pch == pchEnd || *pszEnd || !std::isfinite(d) || d < 0.001 || d > 100.0)
    throw CString("Invalid value in parameter --speed (a factor from 0.001 to 100)");
  return d;
}

}  // namespace

CString TakeSpeedOptions(PCSZ pszCommandLine, CRunSettings& rs) {
  YM_GUARD("TakeSpeedOptions");
  PCSZ pch = pszCommandLine ? pszCommandLine : "";
  CString strRest;
  while (*pch) {
    PCSZ pchBlanks = pch;
    while (IsBlank(*pch)) ++pch;
    if (!*pch) break;
    PCSZ pchWord = pch;
    bool fQuoted = false;
    while (*pch && (fQuoted || !IsBlank(*pch))) {
      if (*pch == '"') fQuoted = !fQuoted;
      ++pch;
    }
    if (StartsWith(pchWord, pch, szSpeed)) {
      rs.dSpeed = SpeedOf(pchWord + std::strlen(szSpeed), pch);
      rs.fSpeedGiven = 1;
    } else if (StartsWith(pchWord, pch, szQuality)) {
      PCSZ pchValue = pchWord + std::strlen(szQuality);
      if (Is(pchValue, pch, "high"))
        rs.fHighQuality = 1, rs.fReal = 1;
      else if (Is(pchValue, pch, "real"))
        rs.fHighQuality = 0, rs.fReal = 1;
      else if (Is(pchValue, pch, "block"))
        rs.fHighQuality = 0, rs.fReal = 0;
      else
        throw CString("Invalid value in parameter --quality (high, real or block)");
      rs.fSpeedGiven = 1;
    } else {
      strRest.Append(pchBlanks, static_cast<ULONG>(pch - pchBlanks));
    }
  }
  static const CHAR chZero = 0;
  strRest.Append(&chZero, 1);
  return strRest;
}

void CheckSpeedOptions(const CRunSettings& rs) {
  YM_GUARD("CheckSpeedOptions");
  if (rs.fRecord && rs.fSpeedGiven)
    throw CString("--speed and --quality are for playing, not recording");
}
