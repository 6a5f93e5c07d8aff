// Texts and the marker cell of the panel's position fields.
#pragma once

#include "_qword.h"
#include "os2def.h"

enum : ULONG {
  // Longest text of a time field: hours of a 64-bit second count, the
  // grouped seconds and the fraction, with room to spare.
  STATUS_TIME_TEXT_MAX = 128,
  // Width of the byte count in its field.
  STATUS_BYTES_WIDTH = 9,
};

// Hours, minutes and seconds of a byte count and the same seconds with digit
// groups and three decimals: "00:01:23 - 83.456". The frames (bytes div
// ulFrameBytes) are divided by ulSamplesPerSec; the fraction is rounded to
// three decimals, and a fraction that rounds to a whole second counts into
// the seconds. A frame size or rate of 0 gives the text for position 0.
// pszText holds STATUS_TIME_TEXT_MAX characters; returns pszText.
PSZ FormatStatusTime(PSZ pszText, _qword qwBytes, ULONG ulFrameBytes, ULONG ulSamplesPerSec);

// Cell of the progress marker: ((P - S0) div B + 1) * 78 div ((E - S0) div B),
// 0 for a zero divisor, a position before the start, or a frame size of 0.
// Not cut to the last cell.
_qword ProgressCell(_qword qwPos, _qword qwStart, _qword qwEnd, ULONG ulFrameBytes);
