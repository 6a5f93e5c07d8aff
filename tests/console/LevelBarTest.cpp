// Cells and colour of one level bar.
#include <gtest/gtest.h>

#include <string>

#include "LevelBar.h"

namespace {

// Checks the cells and the colour attribute that PegelCells gives for a level measured against a
// full scale. Each table case pairs a level, a full scale and a style with the row that Bar builds
// and the attribute expected back, and BarTable runs it on a fresh 78-cell buffer. Two separate
// tests cover a full scale of zero and a width of 10.
const std::string kFull = "\xDB";
const std::string kHalf = "\xDD";

// The blocks must fit in ulWidth: the subtraction below is unsigned, so a longer bar would wrap to
// a huge count of blanks.
std::string Bar(ULONG cFull, bool fHalf, ULONG ulWidth = 78) {
  std::string s;
  for (ULONG i = 0; i < cFull; ++i) s += kFull;
  if (fHalf) s += kHalf;
  s.append(ulWidth - s.size(), ' ');
  return s;
}

struct BarCase {
  const char* pszName;
  ULONG a, b;
  BarStyle style;
  std::string strCells;
  UCHAR ucAttr;
};

const BarStyle kDefault = {1, 1, 85, 1};

class BarTable : public ::testing::TestWithParam<BarCase> {};

TEST_P(BarTable, Draws) {
  const BarCase& c = GetParam();
  // No expected row holds an x, so a cell that PegelCells leaves unwritten fails the comparison.
  std::string s(78, 'x');
  EXPECT_EQ(PegelCells(c.a, c.b, 78, c.style, &s[0]), c.ucAttr);
  EXPECT_EQ(s, c.strCells);
}

// Blocks are level * 78 / full scale, rounded down. For 32766 that is 2555748 = 77 * 32767 +
// 32689; the rest is above 16383, so a half block follows. Its 999 per mille is still yellow, as
// red starts at full scale.
INSTANTIATE_TEST_SUITE_P(
    Level, BarTable,
    ::testing::Values(
        BarCase{"Silence", 0, 32767, kDefault, Bar(0, false), 0x07},
        // 21000: 49 blocks, rest 32417 > 16383 gives a half block; 640 per mille.
        BarCase{"Level21000", 21000, 32767, kDefault, Bar(49, true), 0x07},
        // 30000: 71 blocks, rest 13543 no half block; 915 per mille is yellow.
        BarCase{"Level30000", 30000, 32767, kDefault, Bar(71, false), 0x0E},
        BarCase{"FullScaleRed", 32767, 32767, kDefault, Bar(78, false), 0x0C},
        BarCase{"AboveFullScaleIsCut", 32768, 32767, kDefault, Bar(78, false), 0x0C},
        BarCase{"JustBelowFullScaleYellow", 32766, 32767, kDefault, Bar(77, true), 0x0E},
        BarCase{"NoRed", 32767, 32767, {1, 0, 85, 1}, Bar(78, false), 0x0E},
        BarCase{"NoYellowNoRed", 32767, 32767, {0, 0, 85, 1}, Bar(78, false), 0x07},
        BarCase{"NoYellowAt30000", 30000, 32767, {0, 1, 85, 1}, Bar(71, false), 0x07},
        // Yellow level 50: 500 per mille is grey, 501 yellow.
        BarCase{"Yellow50At500", 500, 1000, {1, 1, 50, 1}, Bar(39, false), 0x07},
        BarCase{"Yellow50At501", 501, 1000, {1, 1, 50, 1}, Bar(39, false), 0x0E},
        // 850 per mille exactly is not above 85 %.
        BarCase{"At850Grey", 850, 1000, kDefault, Bar(66, false), 0x07},
        BarCase{"NoHalfBlockWithoutCodePage", 21000, 32767, {1, 1, 85, 0}, Bar(49, false), 0x07},
        // 8-bit PCM: 64 of 127 is 39 blocks, rest 39 (no half block); 96 has rest 122 > 63.
        BarCase{"Pcm8Half", 64, 127, kDefault, Bar(39, false), 0x07},
        BarCase{"Pcm8HalfBlock", 96, 127, kDefault, Bar(58, true), 0x07},
        BarCase{"Pcm8Full", 128, 127, kDefault, Bar(78, false), 0x0C}),
    [](const ::testing::TestParamInfo<BarCase>& info) { return std::string(info.param.pszName); });

// Attribute 0 tells this apart from a blank bar, which returns 0x07 and overwrites the cells.
TEST(LevelBar, ZeroFullScaleDrawsNothing) {
  std::string s(78, 'x');
  EXPECT_EQ(PegelCells(100, 0, 78, kDefault, &s[0]), 0);
  EXPECT_EQ(s, std::string(78, 'x'));
}

TEST(LevelBar, OtherWidths) {
  std::string s(10, 'x');
  EXPECT_EQ(PegelCells(1, 2, 10, kDefault, &s[0]), 0x07);
  EXPECT_EQ(s, Bar(5, false, 10));
  EXPECT_EQ(PegelCells(2, 2, 10, kDefault, &s[0]), 0x0C);
  EXPECT_EQ(s, Bar(10, false, 10));
}

}  // namespace
