// Names of follow-on output files.
#include "NextFileName.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "IfPath.h"
#include "Trap.h"

namespace {

// Length of the name without its extension: the position of the last "."
// of the last component, or the whole length.
size_t StemLength(PCSZ pszFileName) {
  YM_GUARD("StemLength");
  const size_t cch = std::strlen(pszFileName);
  for (size_t i = cch; i > 0; --i) {
    const char ch = pszFileName[i - 1];
    if (ch == '.') return i - 1;
    if (ch == '/' || ch == '\\') break;
  }
  return cch;
}

// Writes the suffix text at the end of the stem already in pszName; false
// when the whole name does not fit.
bool PutSuffix(PSZ pszName, ULONG cbName, size_t cchStem, const char* pszSuffix,
               PCSZ pszExtension) {
  YM_GUARD("PutSuffix");
  const int cch = std::snprintf(pszName + cchStem, cbName - cchStem, "%s%s", pszSuffix,
                                pszExtension);
  return cch >= 0 && static_cast<size_t>(cch) < cbName - cchStem;
}

PSZ NumberedName(PSZ pszName, ULONG cbName, size_t cchStem, PCSZ pszExtension,
                 PULONG pulFileNumber) {
  YM_GUARD("NumberedName");
  for (;;) {
    ++*pulFileNumber;
    char szSuffix[16];
    std::snprintf(szSuffix, sizeof szSuffix, "-%03lu", static_cast<unsigned long>(*pulFileNumber));
    if (!PutSuffix(pszName, cbName, cchStem, szSuffix, pszExtension)) return nullptr;
    if (!IsNameInUse(pszName)) return pszName;
  }
}

void DateTimeSuffix(const DATETIME& dt, bool fHundredths, char* pszSuffix, size_t cbSuffix) {
  YM_GUARD("DateTimeSuffix");
  const auto ul = [](unsigned value) { return static_cast<unsigned long>(value); };
  if (fHundredths)
    std::snprintf(pszSuffix, cbSuffix, "%04lu%02lu%02lu%02lu%02lu%02lu%02lu", ul(dt.year),
                  ul(dt.month), ul(dt.day), ul(dt.hours), ul(dt.minutes), ul(dt.seconds),
                  ul(dt.hundredths));
  else
    std::snprintf(pszSuffix, cbSuffix, "%04lu%02lu%02lu%02lu%02lu%02lu", ul(dt.year),
                  ul(dt.month), ul(dt.day), ul(dt.hours), ul(dt.minutes), ul(dt.seconds));
}

PSZ DateTimeName(PSZ pszName, ULONG cbName, size_t cchStem, PCSZ pszExtension,
                 PFNYMGETDATETIME pfnGetDateTime) {
  YM_GUARD("DateTimeName");
  DATETIME dt{};
  pfnGetDateTime(&dt);
  char szSuffix[40];
  DateTimeSuffix(dt, false, szSuffix, sizeof szSuffix);
  if (!PutSuffix(pszName, cbName, cchStem, szSuffix, pszExtension)) return nullptr;
  if (!IsNameInUse(pszName)) return pszName;
  for (;;) {
    DateTimeSuffix(dt, true, szSuffix, sizeof szSuffix);
    if (!PutSuffix(pszName, cbName, cchStem, szSuffix, pszExtension)) return nullptr;
    if (!IsNameInUse(pszName)) return pszName;
    DosSleep(30);
    pfnGetDateTime(&dt);
  }
}

}  // namespace

PSZ NextFileName(PCSZ pszFileName, ULONG ulNewNameMode, PULONG pulFileNumber, PSZ pszName,
                 ULONG cbName, PFNYMGETDATETIME pfnGetDateTime) {
  YM_GUARD("NextFileName");
  if (!pszName || !cbName) return nullptr;
  if (!pszFileName || !pulFileNumber || !pfnGetDateTime) {
    pszName[0] = '\0';
    return nullptr;
  }

  // pszName may be the given name's own buffer: the extension gets a copy
  // before the stem is moved into place.
  const size_t cchStem = StemLength(pszFileName);
  if (cchStem >= cbName) {
    pszName[0] = '\0';
    return nullptr;
  }
  const std::string strExtension(pszFileName + cchStem);
  std::memmove(pszName, pszFileName, cchStem);
  PCSZ pszExtension = strExtension.c_str();

  PSZ pszResult = ulNewNameMode == YM_NAME_MODE_DATETIME
                      ? DateTimeName(pszName, cbName, cchStem, pszExtension, pfnGetDateTime)
                      : NumberedName(pszName, cbName, cchStem, pszExtension, pulFileNumber);
  if (!pszResult) pszName[0] = '\0';
  return pszResult;
}
