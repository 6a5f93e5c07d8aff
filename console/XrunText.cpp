#include "XrunText.h"

#include <cstdio>

#include "Trap.h"

PSZ FormatXrunText(PSZ pszText, BOOL fRecord, ULONG cXruns, ULONG ulLostFrames, ULONG ulSamplesPerSec) {
  YM_GUARD("FormatXrunText");
  const char* pszWhat = fRecord ? "overrun" : "underrun";
  const char* pszPlural = cXruns == 1 ? "" : "s";
  if (ulLostFrames && ulSamplesPerSec) {
    std::snprintf(pszText, XRUN_TEXT_MAX, "%u %s%s, %u frames (%.3f s) lost", cXruns, pszWhat, pszPlural,
                  ulLostFrames, static_cast<double>(ulLostFrames) / ulSamplesPerSec);
  } else {
    std::snprintf(pszText, XRUN_TEXT_MAX, "%u %s%s", cXruns, pszWhat, pszPlural);
  }
  return pszText;
}
