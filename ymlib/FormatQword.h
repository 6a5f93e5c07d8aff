// Decimal text of a _qword with "," between groups of three digits, for the
// status lines and messages: 1234567 is "1,234,567".
#pragma once

#include "_qword.h"

enum : ULONG {
  // Longest text without padding: 20 digits and 6 separators.
  YM_QWORD_TEXT_MAX = 26,
};

// Writes qwValue into pszBuffer, right-aligned with blanks to ulWidth
// characters when it is shorter (a width of 0 adds nothing), and returns
// pszBuffer. The buffer holds max(ulWidth, YM_QWORD_TEXT_MAX) + 1 characters.
PSZ FormatQword(PSZ pszBuffer, ULONG ulWidth, _qword qwValue);
