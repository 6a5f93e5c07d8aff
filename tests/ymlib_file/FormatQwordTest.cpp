// FormatQword: decimal text with "," every three digits, right-aligned to
// the field width.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "FormatQword.h"

namespace {

// ulWidth is a minimum, never a limit: for 1234567 a width of 12 puts three blanks before the nine
// characters, while 9 and 3 both give the bare text, uncut.
struct Case {
  ULONGLONG ull;
  ULONG ulWidth;
  const char* pszText;
};

TEST(FormatQword, Table) {
  const Case cases[] = {
      {0, 0, "0"},
      {7, 0, "7"},
      {999, 0, "999"},
      {1000, 0, "1,000"},
      {12345, 0, "12,345"},
      {123456, 0, "123,456"},
      {1234567, 0, "1,234,567"},
      {1234567, 12, "   1,234,567"},
      {1234567, 9, "1,234,567"},
      {1234567, 3, "1,234,567"},
      {0, 5, "    0"},
      {4294967295ull, 0, "4,294,967,295"},
      {4294967296ull, 0, "4,294,967,296"},
      // Just below powers of ten, where a logarithm taken as a double would
      // round up to the next digit count.
      {99999999999999999ull, 0, "99,999,999,999,999,999"},
      {999999999999999999ull, 0, "999,999,999,999,999,999"},
      {1000000000000000000ull, 0, "1,000,000,000,000,000,000"},
      {9999999999999999999ull, 0, "9,999,999,999,999,999,999"},
      {10000000000000000000ull, 0, "10,000,000,000,000,000,000"},
      {~0ull, 0, "18,446,744,073,709,551,615"},
      {~0ull, 30, "    18,446,744,073,709,551,615"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ull);
    char szBuffer[64];
    // The '#' filling makes stray writes visible. For "1,000" the terminator belongs at index 5,
    // so the loop below expects '#' from index 6 to 63.
    std::memset(szBuffer, '#', sizeof szBuffer);
    EXPECT_EQ(FormatQword(szBuffer, c.ulWidth, _qword::FromUll(c.ull)), szBuffer);
    EXPECT_STREQ(szBuffer, c.pszText);
    const size_t cch = std::strlen(c.pszText);
    for (size_t i = cch + 1; i < sizeof szBuffer; ++i)
      ASSERT_EQ(szBuffer[i], '#') << "written beyond the terminator at " << i;
  }
}

TEST(FormatQword, LongestTextFitsTheDocumentedBuffer) {
  // The constant counts characters without the terminator, hence the + 1. The largest value has 20
  // digits and 6 commas, so 26 characters at width 0; a wider field needs a larger buffer.
  char szBuffer[YM_QWORD_TEXT_MAX + 1];
  FormatQword(szBuffer, 0, qwAllOnes);
  EXPECT_EQ(std::strlen(szBuffer), static_cast<size_t>(YM_QWORD_TEXT_MAX));
}

}  // namespace
