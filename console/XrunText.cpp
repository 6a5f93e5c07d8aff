/*
 * Words the count of xruns and, if known, the loss in frames and seconds, choosing a shorter form
 * for a narrow field.
 */
#include "XrunText.h"

#include <cstdio>
#include <cstring>

#include "Trap.h"

PSZ FormatXrunText(PSZ pszText, BOOL fRecord, ULONG cXruns, ULONG ulLostFrames, ULONG ulSamplesPerSec,
                   ULONG ulWidth) {
  YM_GUARD("FormatXrunText");
  const char* pszWhat = fRecord ? "overrun" : "underrun";
  const char* pszPlural = cXruns == 1 ? "" : "s";
  // A rate of 0 ends here too, which keeps it out of the division below.
  if (!ulLostFrames || !ulSamplesPerSec) {
    std::snprintf(pszText, XRUN_TEXT_MAX, "%u %s%s", cXruns, pszWhat, pszPlural);
    return pszText;
  }
  double dSeconds = static_cast<double>(ulLostFrames) / ulSamplesPerSec;
  std::snprintf(pszText, XRUN_TEXT_MAX, "%u %s%s, %u frames (%.3f s) lost", cXruns, pszWhat, pszPlural,
                ulLostFrames, dSeconds);
  // ulWidth only selects the wording; XRUN_TEXT_MAX is what bounds the text.
  if (std::strlen(pszText) > ulWidth)
    std::snprintf(pszText, XRUN_TEXT_MAX, "%u %s%s %u fr %.3f s", cXruns, pszWhat, pszPlural, ulLostFrames,
                  dSeconds);
  return pszText;
}
