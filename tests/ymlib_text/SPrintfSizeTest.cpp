// Size estimate of formatted texts: the counted sizes, the width rule, the
// arguments taken per conversion, and that the caller's list stays intact.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "SPrintfSize.h"

namespace {

// Turns a plain argument list into the va_list that the estimate takes, so that each case fits on
// one line of the table.
ULONG Size(const char* pszFormat, ...) {
  va_list ap;
  va_start(ap, pszFormat);
  ULONG ul = YmGetSPrintfSize(pszFormat, ap);
  va_end(ap);
  return ul;
}

// The estimate, then vsnprintf on the same list: the list must still start
// at the first argument.
struct Formatted {
  ULONG ulEstimate;
  std::string str;
};
// Where va_list is an array type, a callee that reads it directly also moves the caller's
// position. The text comes out right only if the estimate reads from a copy of its own.
Formatted EstimateThenFormat(const char* pszFormat, ...) {
  va_list ap;
  va_start(ap, pszFormat);
  Formatted f;
  f.ulEstimate = YmGetSPrintfSize(pszFormat, ap);
  char ach[512];
  int n = std::vsnprintf(ach, sizeof ach, pszFormat, ap);
  va_end(ap);
  // vsnprintf returns the full length even when it cuts the text, so formats used here must give
  // fewer than 512 characters. A negative result means an error and leaves the text empty.
  f.str.assign(ach, n < 0 ? 0 : static_cast<size_t>(n));
  return f;
}

struct SizeCase {
  const char* pszName;
  ULONG ulActual;
  ULONG ulExpected;
};

// The expected sums are the format's length, a fixed 10, and an amount per conversion: 21 for
// integers, length + 1 for strings, 2 for characters, 33 for floating point. A width counts only
// if a precision follows it: "%40.2f" takes 40 + 1 in place of 32 + 1, while both "% 10s" add just
// 6 and 7 to 18 + 10, giving 41. A width once read also stays in force for later conversions.
TEST(SPrintfSize, CountsAsDocumented) {
  // There is no NUL, so the estimate for "%.3s" must stop after three characters instead of
  // searching for the end.
  const char achUnterminated[3] = {'a', 'b', 'c'};
  const SizeCase aCases[] = {
      {"empty format", Size(""), 10},
      {"null format", Size(nullptr), 10},
      {"plain text", Size("hello"), 15},
      {"precision double", Size("%.3f", 1.5), 4 + 10 + 32 + 1},
      {"width before precision", Size("%10.3f", 1.5), 6 + 10 + 32 + 1},
      {"width wins over size", Size("%40.2f", 1.5), 6 + 10 + 40 + 1},
      {"two blank-width strings", Size("buf. % 10s / % 10s", "abcde", "abcdef"), 41},
      {"width without precision not read", Size("%5lu", 5ul), 4 + 10 + 20 + 1},
      {"width kept from previous conversion", Size("%25.3s|% 10s", "ab", "xyz"),
       12 + 10 + 26 + 26},
      {"long integer", Size("%lu", 123ul), 3 + 10 + 21},
      {"long long then string", Size("%lld %s", 1ll, "hi"), 7 + 10 + 21 + 3},
      {"int then string", Size("%d %s", 7, "hello"), 5 + 10 + 21 + 6},
      {"character", Size("%c", 'x'), 2 + 10 + 2},
      {"pointer", Size("%p", static_cast<void*>(nullptr)), 2 + 10 + 21},
      {"exponent and general", Size("%e%G", 1.0, 2.0), 4 + 10 + 33 + 33},
      {"long double", Size("%.3Lf", 1.0L), 5 + 10 + 33},
      {"hex and octal", Size("%x%o%X%i", 1, 2, 3, 4), 8 + 10 + 4 * 21},
      {"null string", Size("%s", static_cast<const char*>(nullptr)), 2 + 10 + 7},
      {"string bounded by precision", Size("%.3s", achUnterminated), 4 + 10 + 4},
      {"star precision", Size("%.*s", 2, "abcdef"), 4 + 10 + 3},
      {"star width takes an argument", Size("%*d %s", 5, 3, "hi"), 6 + 10 + 21 + 3},
      {"doubled percent takes no argument", Size("%% %s", "abc"), 5 + 10 + 4},
      {"doubled percent before letter", Size("%%d"), 3 + 10},
      {"unknown conversion takes no argument", Size("%y %s", "abcd"), 5 + 10 + 5},
      {"trailing percent", Size("50%"), 3 + 10},
      {"percent then blank then percent", Size("% %d"), 4 + 10},
  };
  for (const SizeCase& c : aCases) EXPECT_EQ(c.ulActual, c.ulExpected) << c.pszName;
}

TEST(SPrintfSize, LeavesTheListForTheFormatter) {
  Formatted f = EstimateThenFormat("%s=%lu (%.1f%%) %c", "level", 42ul, 12.5, 'z');
  EXPECT_EQ(f.str, "level=42 (12.5%) z");
  // The format has 18 characters; with 10 fixed, 6 for "level", 21 for %lu, 33 for %.1f and 2 for
  // %c the estimate is 90. The doubled percent adds nothing beyond its place in the format.
  EXPECT_EQ(f.ulEstimate, 18u + 10 + 6 + 21 + 33 + 2);
}

// Here the exact estimate does not matter, only that it is no smaller than the text. "%3lu%%" with
// 100 is estimated at 6 + 10 + 21 = 37 for the four characters "100%".
TEST(SPrintfSize, CoversTheTextOfTheProgramsKindOfFormats) {
  const Formatted aCases[] = {
      EstimateThenFormat("%02lu:%02lu:%02lu", 23ul, 59ul, 59ul),
      EstimateThenFormat("%-20.20s", "a rather long file name.wav"),
      EstimateThenFormat("%6.2f %%", -100.0),
      EstimateThenFormat("Error %lu: %s\n", 4294967295ul, "device busy"),
      EstimateThenFormat("%lld bytes", -9223372036854775807ll),
      EstimateThenFormat("buf. % 10s / % 10s", "12345", "123456"),
      EstimateThenFormat("%3lu%%", 100ul),
  };
  for (const Formatted& f : aCases) EXPECT_GE(f.ulEstimate, f.str.size()) << f.str;
}

}  // namespace
