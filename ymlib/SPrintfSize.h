// Upper estimate of the length of a printf-formatted text, for buffers that
// are sized before formatting (screen writers, CString::AppendFormat).
#pragma once

#include <cstdarg>

#include "os2def.h"

// Returns the length of pszFormat, plus 10, plus for every conversion the
// larger of its counted size and its field width, plus 1:
//   d i o u x X  20 (one integer argument, read by its length modifier)
//   e E f g G    32 (one double; long double with L)
//   c            1
//   s            the length of the string argument (at most its precision;
//                6 for a null pointer, printed "(null)")
//   p            20 (one pointer);  n  0 (one pointer);  a A F  32 (double)
// The field width is read only where a precision follows it ("%10.3f" counts
// 10, "%8lu" counts the width of the previous conversion, 0 at the start).
// A "*" width or precision takes its int argument. "%%" and a "%" that is
// not followed by a conversion letter take no argument and count nothing.
//
// The estimate can be smaller than the text (a width without precision that
// exceeds the counted size, a huge double): callers bound their formatting
// to the buffer. args is not consumed (the function works on a copy).
// A null format counts as empty.
ULONG YmGetSPrintfSize(PCSZ pszFormat, va_list args);
