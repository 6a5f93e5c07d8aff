// Text comparison through the system's case mapping, text copies, and the
// buffer case mapping, against the layer's code page rules.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "MapCase.h"
#include "StrCmp.h"

namespace {

// Checks the text comparison, three copy routines and the upper-casing of buffers by their exact
// results, not just success or sign. Cmp passes zero as both terminators, so the tables vary just
// the texts and the exact flag, while other tests call YmStrCmp directly to set terminators. The
// copy tests fill their targets with a known character first, which makes a byte written too far
// visible. The MapCase tests work in place on a buffer with an explicit length and compare the
// whole content afterwards.
LONG Cmp(const char* a, const char* b, ULONG fExact = 0) { return YmStrCmp(a, 0, b, 0, fExact); }

TEST(YmStrCmp, CaseAndLength) {
  // lResult is the full return value. A differing pair yields the difference of the two bytes,
  // mapped first unless fExact is set: "abc" against "ABD" gives 'C' - 'D' = -1. When one text is
  // a prefix of the other, the result is 1 or -1, whatever the next character is.
  struct {
    const char *a, *b;
    ULONG fExact;
    LONG lResult;
  } cases[] = {
      {"con", "CON", 0, 0},
      {"con", "CON", 1, 0x63 - 0x43},  // exact: first differing bytes
      {"CON", "con", 1, 0x43 - 0x63},
      {"CON", "CON", 1, 0},
      {"CONX", "CON", 0, 1},
      {"CO", "CON", 0, -1},
      {"", "A", 0, -1},
      {"A", "", 0, 1},
      {"", "", 0, 0},
      {"abc", "ABD", 0, 'C' - 'D'},  // mapped difference
      {"abd", "ABC", 0, 'D' - 'C'},
      {"line_in", "Line_In", 0, 0},
      {"a[", "A{", 0, '[' - '{'},  // no letters: the bytes compare as they are
      {"\xFF", "\x01", 1, 0xFF - 0x01},  // bytes are unsigned
      {"x\x80", "x\x7F", 0, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Cmp(c.a, c.b, c.fExact), c.lResult) << '"' << c.a << "\" vs \"" << c.b << "\" exact " << c.fExact;
}

TEST(YmStrCmp, SignMatchesOrder) {
  // The raw bytes would order these the other way, since 'a' is 0x61 and 'B' is 0x42. The mapped
  // pair 'A' and 'B' makes the result negative.
  EXPECT_LT(Cmp("apple", "Banana"), 0);
  EXPECT_GT(Cmp("cherry", "BANANA"), 0);
  EXPECT_LT(Cmp("Apple", "apples"), 0);
}

TEST(YmStrCmp, Terminators) {
  EXPECT_EQ(YmStrCmp("line;rest", ';', "LINE", 0, 0), 0);
  EXPECT_EQ(YmStrCmp("LINE", 0, "line;rest", ';', 0), 0);
  EXPECT_EQ(YmStrCmp("line;rest", ';', "LINE;other", ';', 0), 0);
  EXPECT_EQ(YmStrCmp("line;rest", 0, "LINE", 0, 0), 1);  // ';' is a character here
  EXPECT_EQ(YmStrCmp(";x", ';', "", 0, 0), 0);           // ends at once
  EXPECT_EQ(YmStrCmp("ab:cd", ':', "ab", ':', 1), 0);
  // No ':' occurs in the left text, so its zero byte ends it although another terminator was
  // given. The right text goes on with ":cd", hence -1.
  EXPECT_EQ(YmStrCmp("ab", ':', "ab:cd", 0, 1), -1);
}

TEST(YmStrCmp, NullCountsAsEmpty) {
  EXPECT_EQ(YmStrCmp(nullptr, 0, nullptr, 0, 0), 0);
  EXPECT_EQ(YmStrCmp(nullptr, 0, "a", 0, 0), -1);
  EXPECT_EQ(YmStrCmp("a", 0, nullptr, 0, 0), 1);
}

TEST(YmStrCmp, UmlautsOfCodePage850) {
  // a-umlaut 0x84 / 0x8E, o-umlaut 0x94 / 0x99, u-umlaut 0x81 / 0x9A,
  // e-acute 0x82 / 0x90, a-grave 0x85 / 0xB7.
  EXPECT_EQ(Cmp("\x84rger", "\x8ERGER"), 0);
  EXPECT_EQ(Cmp("sch\x94n", "SCH\x99N"), 0);
  // The literals are split because a hex escape takes every hex digit that follows: "\x81ber"
  // would read 'b' and 'e' as part of the number.
  EXPECT_EQ(Cmp("\x81" "ber", "\x9A" "BER"), 0);
  EXPECT_EQ(Cmp("caf\x82", "CAF\x90"), 0);
  EXPECT_EQ(Cmp("\x85", "\xB7"), 0);
  EXPECT_EQ(Cmp("\x84", "\x8E", 1), 0x84 - 0x8E);
  // Sharp s has no capital: it stays itself and differs from "SS".
  EXPECT_NE(Cmp("\xE1", "SS"), 0);
  EXPECT_EQ(Cmp("\xE1", "\xE1"), 0);
}

TEST(YmStrCpy, CopiesWithTerminator) {
  char ach[8];
  // The fill shows where writing stops: after "abc" and its zero, four bytes in all, ach[4] must
  // still be 'x'.
  std::memset(ach, 'x', sizeof ach);
  EXPECT_EQ(YmStrCpy(ach, ""), 1u);
  EXPECT_EQ(ach[0], '\0');
  EXPECT_EQ(ach[1], 'x');
  EXPECT_EQ(YmStrCpy(ach, "abc"), 4u);
  EXPECT_STREQ(ach, "abc");
  EXPECT_EQ(ach[4], 'x');
  // A null source is copied as an empty text and counts its zero, so the result is 1. A null
  // destination gives 0.
  EXPECT_EQ(YmStrCpy(ach, nullptr), 1u);
  EXPECT_STREQ(ach, "");
  EXPECT_EQ(YmStrCpy(nullptr, "abc"), 0u);
}

TEST(YmMemCpy, CopiesTheSmallerLength) {
  char ach[6] = "-----";
  EXPECT_EQ(YmMemCpy(ach, 3, "abcdef", 6), 3u);
  EXPECT_STREQ(ach, "abc--");
  EXPECT_EQ(YmMemCpy(ach, 5, "XY", 2), 2u);
  EXPECT_STREQ(ach, "XYc--");
  EXPECT_EQ(YmMemCpy(nullptr, 5, "XY", 2), 0u);
  EXPECT_EQ(YmMemCpy(ach, 5, nullptr, 2), 0u);
  char achOverlap[8] = "abcdefg";
  // The target starts one byte above the source. A plain ascending byte copy would spread the
  // first 'a' over the buffer, so the copy has to allow for overlap.
  EXPECT_EQ(YmMemCpy(achOverlap + 1, 6, achOverlap, 6), 6u);
  EXPECT_STREQ(achOverlap, "aabcdef");
}

TEST(YmStrNCpy, TerminatesWithinTheDestination) {
  // The result counts the copied characters without the zero and is the smaller of cbSrc and
  // cbDest - 1: a destination of 4 takes 3 of "abcdef", and a destination of 1 holds just the
  // zero.
  struct {
    ULONG cbDest;
    const char* src;
    ULONG cbSrc;
    ULONG ulResult;
    const char* expected;
  } cases[] = {
      {8, "abc", 3, 3, "abc"},  {4, "abcdef", 6, 3, "abc"}, {1, "abc", 3, 0, ""},
      {8, "abcdef", 2, 2, "ab"}, {4, "abc", 3, 3, "abc"},   {8, "", 0, 0, ""},
  };
  for (const auto& c : cases) {
    // One byte more than the largest cbDest of 8, so that ach[c.cbDest] is a guard byte inside the
    // array in each case.
    char ach[9];
    std::memset(ach, 'x', sizeof ach);
    EXPECT_EQ(YmStrNCpy(ach, c.cbDest, c.src, c.cbSrc), c.ulResult) << c.src << " " << c.cbDest;
    EXPECT_STREQ(ach, c.expected);
    EXPECT_EQ(ach[c.cbDest], 'x') << "wrote past the destination";
  }
  char ch = 'x';
  // With no room at all even the terminator is left out.
  EXPECT_EQ(YmStrNCpy(&ch, 0, "abc", 3), 0u);
  EXPECT_EQ(ch, 'x');
  EXPECT_EQ(YmStrNCpy(nullptr, 4, "abc", 3), 0u);
}

TEST(MapCase, UpperCasesCodePage850) {
  std::string s = "abc xyz 019 {}@[] \x84\x94\x81\x82\x85\x86\x87\xA4\x9B\xE1";
  ASSERT_EQ(MapCase(&s[0], static_cast<ULONG>(s.size())), NO_ERROR);
  EXPECT_EQ(s, "ABC XYZ 019 {}@[] \x8E\x99\x9A\x90\xB7\x8F\x80\xA5\x9D\xE1");
}

TEST(MapCase, CodePage437HasNoCapitalAGrave) {
  // The same byte 0x85 becomes 0xB7 under the default code page, so this result depends on the
  // third argument being passed on.
  std::string s = "a\x85\x84";
  ASSERT_EQ(MapCase(&s[0], static_cast<ULONG>(s.size()), 437), NO_ERROR);
  EXPECT_EQ(s, "A\x85\x8E");
}

TEST(MapCase, OnlyTheGivenBytes) {
  char ach[] = "abcdef";
  ASSERT_EQ(MapCase(ach, 3), NO_ERROR);
  EXPECT_STREQ(ach, "ABCdef");
  EXPECT_EQ(MapCase(ach, 0), NO_ERROR);
  EXPECT_STREQ(ach, "ABCdef");
  EXPECT_EQ(MapCase(nullptr, 0), NO_ERROR);
  EXPECT_EQ(MapCase(nullptr, 5), ERROR_INVALID_PARAMETER);
}

TEST(MapCase, LargeBufferIsMappedWhole) {
  std::string s(100000, 'q');
  // Offsets 32767 and 32768 lie on both sides of the border between the first two 32768-byte
  // pieces, and 99999 is the last byte. A piece that starts or ends one byte off would show here.
  s[32767] = 'a';
  s[32768] = 'b';
  s[99999] = 'z';
  ASSERT_EQ(MapCase(&s[0], static_cast<ULONG>(s.size())), NO_ERROR);
  EXPECT_EQ(s, std::string(32767, 'Q') + "AB" + std::string(99999 - 32769, 'Q') + "Z");
}

}  // namespace
