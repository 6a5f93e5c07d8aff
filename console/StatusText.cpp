#include "StatusText.h"

#include <cstdio>

#include "FormatQword.h"
#include "PanelLayout.h"
#include "Trap.h"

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
  std::snprintf(szFraction, sizeof szFraction, "%.3f",
                ulSamplesPerSec ? static_cast<double>(ullLeft) / ulSamplesPerSec : 0.0);
  if (szFraction[0] == '1') {
    ++ullSeconds;
    szFraction[0] = '0';
  }
  char szSeconds[YM_QWORD_TEXT_MAX + 1];
  FormatQword(szSeconds, 0, _qword::FromUll(ullSeconds));
  std::snprintf(pszText, STATUS_TIME_TEXT_MAX, "%02llu:%02llu:%02llu - %s%s",
                static_cast<unsigned long long>(ullSeconds / 3600),
                static_cast<unsigned long long>(ullSeconds / 60 % 60),
                static_cast<unsigned long long>(ullSeconds % 60), szSeconds, szFraction + 1);
  return pszText;
}

_qword ProgressCell(_qword qwPos, _qword qwStart, _qword qwEnd, ULONG ulFrameBytes) {
  YM_GUARD("ProgressCell");
  if (!ulFrameBytes || qwPos < qwStart || qwEnd < qwStart) return 0u;
  const _qword qwSteps = (qwEnd - qwStart) / ulFrameBytes;
  if (!qwSteps) return 0u;
  return ((qwPos - qwStart) / ulFrameBytes + 1u) * _qword(static_cast<ULONG>(panel::INNER_WIDTH)) / qwSteps;
}
