// Screen writers on the layer's screen model (no terminal): positions,
// areas wrapping and blanking, unformatted texts, bounded formatting.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "VioWrt.h"
#include "os2vio.h"

namespace {

// The variable is set during static initialisation, before the tests run, so that the layer finds
// it at the first screen call. The comma operator turns the call into the value true.
const bool kNoTerminal = (setenv("SONILO_VIO_NOTTY", "1", 1), true);

std::string ReadRow(USHORT usRow, USHORT usCol, USHORT cch) {
  std::string s(cch, '\0');
  // cb goes in as the room in the buffer and comes back as the number of characters read, to which
  // the string is then cut.
  USHORT cb = cch;
  EXPECT_EQ(VioReadCharStr(&s[0], &cb, usRow, usCol, 0), NO_ERROR);
  s.resize(cb);
  return s;
}

// This must return void, because a failing ASSERT leaves the function with a plain return.
void Fill(USHORT usRow, USHORT usCol, USHORT cch, char ch) {
  std::string s(cch, ch);
  ASSERT_EQ(VioWrtCharStr(&s[0], cch, usRow, usCol, 0), NO_ERROR);
}

class VioWrt : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kNoTerminal);
    // Every cell the tests look at starts as x, so a blank was written on purpose and a remaining
    // x was not touched.
    for (USHORT r = 0; r < 12; ++r) Fill(r, 0, 80, 'x');
  }
};

// The area starts at row 3, column 5 and has 2 lines of 10 columns. Reading 12 characters from
// column 4 includes one neighbour on each side, which must stay x. The result counts the text, not
// the padding.
TEST_F(VioWrt, ShortTextInAreaIsPaddedAndNextLineBlanked) {
  TextArea ta = {3, 5, 2, 10};
  EXPECT_EQ(YmVioWrtCharStrAt(ta, "abc"), 3u);
  EXPECT_EQ(ReadRow(3, 4, 12), "xabc       x");
  EXPECT_EQ(ReadRow(4, 4, 12), "x          x");
  EXPECT_EQ(ReadRow(5, 4, 12), "xxxxxxxxxxxx");
}

// The area holds 2 * 10 = 20 characters, so the last five of the 25 are not shown, yet the result
// is still the full 25.
TEST_F(VioWrt, LongTextInAreaWrapsAndIsCut) {
  TextArea ta = {3, 5, 2, 10};
  EXPECT_EQ(YmVioWrtCharStrAt(ta, "%s", "ABCDEFGHIJKLMNOPQRSTUVWXY"), 25u);
  EXPECT_EQ(ReadRow(3, 4, 12), "xABCDEFGHIJx");
  EXPECT_EQ(ReadRow(4, 4, 12), "xKLMNOPQRSTx");
  EXPECT_EQ(ReadRow(5, 0, 80), std::string(80, 'x'));  // U..Y dropped
}

// One digit and 46 blanks fill the 47 columns; the x on both sides shows that the blanking stops
// exactly at the edge.
TEST_F(VioWrt, WideAreaIsBlankedInPieces) {
  TextArea ta = {6, 2, 1, 47};
  EXPECT_EQ(YmVioWrtCharStrAt(ta, "%lu", 7ul), 1u);
  EXPECT_EQ(ReadRow(6, 1, 49), "x7" + std::string(46, ' ') + "x");
}

TEST_F(VioWrt, AreaWithoutLinesWritesNothing) {
  TextArea ta = {7, 0, 0, 10};
  EXPECT_EQ(YmVioWrtCharStrAt(ta, "hello"), 5u);
  EXPECT_EQ(ReadRow(7, 0, 10), "xxxxxxxxxx");
}

// A text passed without arguments is not treated as a format: its percent signs stay, and "%d%%"
// counts as four characters rather than being reduced.
TEST_F(VioWrt, TextWithoutArgumentsIsWrittenUnchanged) {
  EXPECT_EQ(YmVioWrtCharStr(1, 2, "100% %s %d"), 10u);
  EXPECT_EQ(ReadRow(1, 1, 12), "x100% %s %dx");
  TextArea ta = {2, 0, 1, 6};
  EXPECT_EQ(YmVioWrtCharStrAt(ta, "%d%%"), 4u);
  EXPECT_EQ(ReadRow(2, 0, 7), "%d%%  x");
}

struct FormatCase {
  const char* pszName;
  ULONG ulResult;
  std::string expected;
};

TEST_F(VioWrt, FormatsTheProgramsArguments) {
  const ULONG ulHours = 100, ulMinutes = 0, ulSeconds = 7;
  const LONG lSigned = -12;
  // The entries are evaluated in order, and each call writes over row 8 from column 0. The last
  // text is the longest with 20 digits, so it hides all earlier ones, and column 20 still holds
  // its x.
  const FormatCase aCases[] = {
      {"clock", YmVioWrtCharStr(8, 0, "%02lu:%02lu:%02lu", ulHours, ulMinutes, ulSeconds),
       "100:00:07"},
      {"signed long", YmVioWrtCharStr(8, 0, "% 3ld/% 3ld ", lSigned, LONG(5)), "-12/  5 "},
      {"large unsigned", YmVioWrtCharStr(8, 0, "%lu", ULONG(4000000000u)), "4000000000"},
      {"plain int", YmVioWrtCharStr(8, 0, "%d|%u", -5, 5u), "-5|5"},
      {"double and percent", YmVioWrtCharStr(8, 0, "x%.3f %s%%", 1.005, "real"), "x1.005 real%"},
      {"character", YmVioWrtCharStr(8, 0, "%c%c", 'o', 'k'), "ok"},
      {"64-bit", YmVioWrtCharStr(8, 0, "%llu", 18446744073709551615ull), "18446744073709551615"},
  };
  for (const FormatCase& c : aCases) {
    EXPECT_EQ(c.ulResult, c.expected.size()) << c.pszName;
  }
  // The last one is on the screen.
  EXPECT_EQ(ReadRow(8, 0, 21), "18446744073709551615x");
}

TEST_F(VioWrt, FormattingIsBoundedToTheEstimate) {
  // "%60s" counts 1 + 1 for the string: the buffer holds 16 bytes, so 15
  // blanks are shown and nothing is written past the buffer.
  EXPECT_EQ(YmVioWrtCharStr(9, 0, "%60s", "x"), 15u);
  EXPECT_EQ(ReadRow(9, 0, 16), std::string(15, ' ') + "x");
  TextArea ta = {10, 0, 1, 30};
  // The area writer reports the whole formatted length, unlike YmVioWrtCharStr, which reported the
  // 15 characters it wrote. The y would be the sixtieth character, so the 30 columns show only
  // blanks.
  EXPECT_EQ(YmVioWrtCharStrAt(ta, "%60s", "y"), 60u);  // the formatted length
  EXPECT_EQ(ReadRow(10, 0, 31), std::string(30, ' ') + "x");
}

TEST_F(VioWrt, CharactersOnlyAttributesStay) {
  BYTE attrYellow = 0x0E;
  ASSERT_EQ(VioWrtCharStrAtt(const_cast<PCH>("....."), 5, 11, 0, &attrYellow, 0), NO_ERROR);
  YmVioWrtCharStr(11, 1, "%s", "ab");
  // Each cell is a character byte followed by an attribute byte, so 10 bytes hold the five cells.
  char ach[10];
  USHORT cb = sizeof ach;
  ASSERT_EQ(VioReadCellStr(ach, &cb, 11, 0, 0), NO_ERROR);
  ASSERT_EQ(cb, 10);
  // The literals are split because a hex escape takes in all hex digits that follow: "\x0Ea" would
  // be read as one escape. Only the two middle characters changed, while all five attributes are
  // still 0x0E.
  EXPECT_EQ(std::string(ach, 10), std::string(".\x0E" "a\x0E" "b\x0E" ".\x0E" ".\x0E", 10));
}

}  // namespace
