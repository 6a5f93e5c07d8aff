#include "StatusText.h"

#include <cstdio>
#include <cstring>

#include "FormatQword.h"
#include "PanelLayout.h"
#include "Trap.h"

namespace {

// "%02llu:%02llu:%02llu" of the hours, minutes and seconds of ullSeconds at
// psz; returns the end of the text (not terminated).
PSZ PutClock(PSZ psz, ULONGLONG ullSeconds) {
  YM_GUARD("PutClock");
  const ULONGLONG aull[3] = {ullSeconds / 3600, ullSeconds / 60 % 60, ullSeconds % 60};
  for (int i = 0; i < 3; ++i) {
    if (i) *psz++ = ':';
    ULONGLONG ull = aull[i];
    CHAR achDigits[20];
    int c = 0;
    do {
      achDigits[c++] = static_cast<CHAR>('0' + ull % 10);
      ull /= 10;
    } while (ull);
    if (c < 2) achDigits[c++] = '0';
    while (c) *psz++ = achDigits[--c];
  }
  return psz;
}

// The three decimals of ullLeft / ulRate (ullLeft < ulRate) as "%.3f" prints
// the quotient: ".ddd", or "1.000" when it rounds up to a whole one. The
// quotient is rounded to the nearest thousandth by integer arithmetic; the
// double that "%.3f" rounds lies within half a unit of its last place of the
// exact quotient, far closer than any quotient that is not a tie comes to a
// half thousandth, so both round alike. Only an exact tie is left to the
// runtime, whose answer then depends on the double's binary value.
void FormatFraction(PSZ pszFraction, ULONGLONG ullLeft, ULONG ulRate) {
  YM_GUARD("FormatFraction");
  if (!ulRate) {
    std::memcpy(pszFraction, "0.000", 6);
    return;
  }
  const ULONGLONG ullScaled = ullLeft * 1000u;
  ULONGLONG ullThousandths = ullScaled / ulRate;
  const ULONGLONG ullRest2 = 2 * (ullScaled % ulRate);
  if (ullRest2 == ulRate) {
    std::snprintf(pszFraction, 16, "%.3f", static_cast<double>(ullLeft) / ulRate);
    return;
  }
  if (ullRest2 > ulRate) ++ullThousandths;
  if (ullThousandths >= 1000) {
    std::memcpy(pszFraction, "1.000", 6);
    return;
  }
  pszFraction[0] = '0';
  pszFraction[1] = '.';
  pszFraction[2] = static_cast<CHAR>('0' + ullThousandths / 100);
  pszFraction[3] = static_cast<CHAR>('0' + ullThousandths / 10 % 10);
  pszFraction[4] = static_cast<CHAR>('0' + ullThousandths % 10);
  pszFraction[5] = '\0';
}

}  // namespace

// Built without the runtime's formatting: this runs after every buffer.
PSZ FormatStatusTime(PSZ pszText, _qword qwBytes, ULONG ulFrameBytes, ULONG ulSamplesPerSec) {
  YM_GUARD("FormatStatusTime");
  ULONGLONG ullSeconds = 0;
  ULONGLONG ullLeft = 0;  // frames past the whole seconds
  if (ulFrameBytes && ulSamplesPerSec) {
    const ULONGLONG ullFrames = qwBytes.Ull() / ulFrameBytes;
    ullSeconds = ullFrames / ulSamplesPerSec;
    ullLeft = ullFrames % ulSamplesPerSec;
  }
  // "0.456": the point and three digits are shown; "1.000" is a whole second.
  char szFraction[16];
  FormatFraction(szFraction, ullLeft, ulSamplesPerSec);
  if (szFraction[0] == '1') {
    ++ullSeconds;
    szFraction[0] = '0';
  }
  char szSeconds[YM_QWORD_TEXT_MAX + 1];
  FormatQword(szSeconds, 0, _qword::FromUll(ullSeconds));
  // "%02llu:%02llu:%02llu - %s%s": hours, minutes, seconds, the grouped
  // seconds and the fraction from its point on.
  PSZ psz = PutClock(pszText, ullSeconds);
  std::memcpy(psz, " - ", 3);
  psz += 3;
  const size_t cchSeconds = std::strlen(szSeconds);
  std::memcpy(psz, szSeconds, cchSeconds);
  psz += cchSeconds;
  std::strcpy(psz, szFraction + 1);
  return pszText;
}

_qword ProgressCell(_qword qwPos, _qword qwStart, _qword qwEnd, ULONG ulFrameBytes) {
  YM_GUARD("ProgressCell");
  if (!ulFrameBytes || qwPos < qwStart || qwEnd < qwStart) return 0u;
  const _qword qwSteps = (qwEnd - qwStart) / ulFrameBytes;
  if (!qwSteps) return 0u;
  return ((qwPos - qwStart) / ulFrameBytes + 1u) * _qword(static_cast<ULONG>(panel::INNER_WIDTH)) / qwSteps;
}
