// The speed options' values and the check against recording.
#include "SpeedOptions.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "LongOptions.h"
#include "OptionTable.h"
#include "Trap.h"

// Checks the values of the playing options and stores them in rs. Both setters also set
// fSpeedGiven, which CheckSpeedOptions compares with fRecord, so that check must run once all
// options are in rs.
void SetSpeedOption(CRunSettings& rs, PCSZ pszValue) {
  YM_GUARD("SetSpeedOption");
  char* pszEnd = nullptr;
  const double d = std::strtod(pszValue, &pszEnd);
  // Trailing text is refused: "1.5x" leaves pszEnd at the x. NaN needs isfinite, since it would
  // pass both range comparisons.
  if (!pszValue[0] || *pszEnd || !std::isfinite(d) || d < 0.001 || d > 100.0)
    throw CString("Invalid value in parameter --speed (a factor from 0.001 to 100)");
  rs.dSpeed = d;
  rs.fSpeedGiven = 1;
}

void SetQualityOption(CRunSettings& rs, PCSZ pszValue) {
  YM_GUARD("SetQualityOption");
  // Each branch sets both flags, so a later value fully replaces an earlier one.
  if (std::strcmp(pszValue, "high") == 0)
    rs.fHighQuality = 1, rs.fReal = 1;
  else if (std::strcmp(pszValue, "real") == 0)
    rs.fHighQuality = 0, rs.fReal = 1;
  else if (std::strcmp(pszValue, "block") == 0)
    rs.fHighQuality = 0, rs.fReal = 0;
  else
    throw CString("Invalid value in parameter --quality (high, real or block)");
  rs.fSpeedGiven = 1;
}

CString TakeSpeedOptions(PCSZ pszCommandLine, CRunSettings& rs) {
  YM_GUARD("TakeSpeedOptions");
  return TakeLongOptions(pszCommandLine ? pszCommandLine : "", OPTSTAGE_LONG, rs);
}

void CheckSpeedOptions(const CRunSettings& rs) {
  YM_GUARD("CheckSpeedOptions");
  if (rs.fRecord && rs.fSpeedGiven)
    throw CString("--speed and --quality are for playing, not recording");
}
