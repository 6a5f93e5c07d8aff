// Frame and legend lines of the panel, byte for byte in code page 437.
#include <gtest/gtest.h>

#include <string>

#include "PanelFrame.h"

namespace {

// Box characters and arrows drawn with stand-ins that no legend text uses.
std::string Cp437(const std::string& strPicture) {
  // Replaces one character by one byte, so a picture of 80 characters gives a line of 80 bytes and
  // an index in the picture is a screen column.
  std::string s;
  for (char ch : strPicture) {
    switch (ch) {
      case '=': s += '\xC4'; break;  // horizontal
      case '!': s += '\xB3'; break;  // vertical
      case '<': s += '\xDA'; break;  // top left
      case '>': s += '\xBF'; break;  // top right
      case '[': s += '\xC0'; break;  // bottom left
      case ']': s += '\xD9'; break;  // bottom right
      case '~': s += '\xC2'; break;  // tee down
      case '`': s += '\xC1'; break;  // tee up
      case '{': s += '\xC3'; break;  // tee right
      case '}': s += '\xB4'; break;  // tee left
      case '@': s += '\x18'; break;  // arrows up, down, right, left
      case '#': s += '\x19'; break;
      case '$': s += '\x1A'; break;
      case '&': s += '\x1B'; break;
      default: s += ch;
    }
  }
  return s;
}

std::string Dashes(int n) { return std::string(n, '='); }
std::string Blanks(int n) { return std::string(n, ' '); }

// The fields of 8, 11, 11, 12 and 32 columns, four tees and two corners make 80. The tees stand at
// columns 9, 21, 33 and 46.
const std::string kTop = "<" + Dashes(8) + "~" + Dashes(11) + "~" + Dashes(11) + "~" +
                         Dashes(12) + "~" + Dashes(32) + ">";
// The frame itself holds question marks where the three digits of each volume go, so they are
// compared literally.
const std::string kVolumes =
    "!        !M.vol. ???%!R.vol. ???%!            !                                !";
// Closes the fields of kTop: the widths must stay the same in both, or the vertical lines between
// them no longer meet the tees.
const std::string kBelow = "{" + Dashes(8) + "`" + Dashes(11) + "`" + Dashes(11) + "`" +
                           Dashes(12) + "`" + Dashes(32) + "}";
const std::string kFile = "!file" + Blanks(74) + "!";
const std::string kDivider = "{" + Dashes(78) + "}";
const std::string kEmpty = "!" + Blanks(78) + "!";
const std::string kRecordLegend[] = {
    "{" + Dashes(8) + "~" + Dashes(11) + "~" + Dashes(14) + "~" + Dashes(8) + "~" + Dashes(33) +
        "}",
    "!ESC exit!space pause!shift+@# M.vol!@# R.vol!" + Blanks(33) + "!",
    "[" + Dashes(8) + "`" + Dashes(11) + "`" + Dashes(14) + "`" + Dashes(8) + "`" + Dashes(33) +
        "]"};
// Nine fields and eight tees make 78 columns; the border characters are added where it is used. It
// must stay above kPlayLegend, since constants in one file are initialised in the order of their
// definition and PlayBottom reads this one.
const std::string kPlayRule = Dashes(4) + "~" + Dashes(5) + "~" + Dashes(8) + "~" + Dashes(3) +
                              "~" + Dashes(5) + "~" + Dashes(4) + "~" + Dashes(13) + "~" +
                              Dashes(14) + "~" + Dashes(14);
// Derives the lower rule from the upper one by turning each tee over, so the two cannot get out of
// step.
std::string PlayBottom() {
  std::string s = kPlayRule;
  for (char& ch : s)
    if (ch == '~') ch = '`';
  return "[" + s + "]";
}
const std::string kPlayLegend[] = {
    "{" + kPlayRule + "}",
    "!ESC !space!shift+@#!@# !  +- ! M  !     &    $  !    PgUp PgDn !    B         !",
    "!exit!pause! M.vol  !vol!speed!mode!1s back/forw.!10s back/forw.!play backw.   !",
    PlayBottom()};

// Playing has one more vertical line, at column 56, which splits the last 32 columns into 9 and
// 22. The string is taken by value, so the shared pictures stay as they are.
std::string WithDivider(std::string s, char ch) {
  s[56] = ch;
  return s;
}

TEST(PanelFrame, RecordingWithoutMeter) {
  auto lines = PanelFrameLines(FALSE, FALSE, 2);
  // Stops the test on a wrong count, because the loop below uses the same index for the expected
  // array. Seven rows come before the legend, and its three rows make 10.
  ASSERT_EQ(lines.size(), 10u);
  const std::string expected[] = {kTop,    kVolumes, kBelow,           kFile,
                                  kDivider, kEmpty,  kEmpty,           kRecordLegend[0],
                                  kRecordLegend[1], kRecordLegend[2]};
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].size(), 80u) << i;
    EXPECT_EQ(lines[i], Cp437(expected[i])) << "row T+" << i;
  }
}

TEST(PanelFrame, RecordingStereoMeter) {
  auto lines = PanelFrameLines(FALSE, TRUE, 2);
  // The meter goes between row 6 and the legend: 7 rows, a divider, 2 bars and 3 legend rows make
  // 13.
  ASSERT_EQ(lines.size(), 13u);
  EXPECT_EQ(lines[7], Cp437(kDivider));
  EXPECT_EQ(lines[8], Cp437(kEmpty));
  EXPECT_EQ(lines[9], Cp437(kEmpty));
  EXPECT_EQ(lines[10], Cp437(kRecordLegend[0]));
  EXPECT_EQ(lines[12], Cp437(kRecordLegend[2]));
}

TEST(PanelFrame, PlayingMonoMeter) {
  auto lines = PanelFrameLines(TRUE, TRUE, 1);
  // Again 13, but from other parts: 7 rows, a divider, 1 bar and the 4 legend rows of playing.
  ASSERT_EQ(lines.size(), 13u);
  EXPECT_EQ(lines[0], Cp437(WithDivider(kTop, '~')));
  EXPECT_EQ(lines[1], Cp437(WithDivider(kVolumes, '!')));
  EXPECT_EQ(lines[2], Cp437(WithDivider(kBelow, '`')));
  EXPECT_EQ(lines[7], Cp437(kDivider));
  EXPECT_EQ(lines[8], Cp437(kEmpty));
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(lines[9 + i].size(), 80u);
    EXPECT_EQ(lines[9 + i], Cp437(kPlayLegend[i])) << i;
  }
}

TEST(PanelFrame, PlayingWithoutMeter) {
  auto lines = PanelFrameLines(TRUE, FALSE, 2);
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[7], Cp437(kPlayLegend[0]));
}

TEST(PanelFrame, Heights) {
  // Stereo recording with the meter: 14 rows; playing it: 15.
  EXPECT_EQ(PanelHeight(FALSE, FALSE, 2), 11u);
  EXPECT_EQ(PanelHeight(TRUE, FALSE, 2), 12u);
  EXPECT_EQ(PanelHeight(FALSE, TRUE, 2), 14u);
  EXPECT_EQ(PanelHeight(TRUE, TRUE, 2), 15u);
  // One bar less than stereo recording, so one row less than the 14 above.
  EXPECT_EQ(PanelHeight(FALSE, TRUE, 1), 13u);
  // The panel is its lines plus the cursor row.
  for (BOOL fPlay : {FALSE, TRUE})
    for (BOOL fLevel : {FALSE, TRUE})
      for (ULONG c : {1u, 2u})
        EXPECT_EQ(PanelFrameLines(fPlay, fLevel, c).size() + 1, PanelHeight(fPlay, fLevel, c));
}

// Without the legend, playing and recording are equally high: 7 rows and the border make 8, and a
// stereo meter adds its divider and 2 bars for 11. The height counts the cursor row on top.
TEST(PanelFrame, WithoutLegendTheBottomBorderFollows) {
  const std::string kBottom = "[" + Dashes(78) + "]";
  for (BOOL fPlay : {FALSE, TRUE}) {
    auto lines = PanelFrameLines(fPlay, FALSE, 2, FALSE);
    ASSERT_EQ(lines.size(), 8u) << fPlay;
    EXPECT_EQ(lines[6], Cp437(kEmpty));
    EXPECT_EQ(lines[7], Cp437(kBottom)) << fPlay;
    EXPECT_EQ(PanelHeight(fPlay, FALSE, 2, FALSE), 9u);
    lines = PanelFrameLines(fPlay, TRUE, 2, FALSE);
    ASSERT_EQ(lines.size(), 11u) << fPlay;
    EXPECT_EQ(lines[7], Cp437(kDivider));
    EXPECT_EQ(lines[10], Cp437(kBottom));
    EXPECT_EQ(PanelHeight(fPlay, TRUE, 2, FALSE), 12u);
  }
}

// The first three fields go into FitPanel; fMeter and fLegend are the parts expected to remain.
struct FitCase {
  BOOL fPlay;
  BOOL fLevel;
  ULONG ulRows;
  BOOL fMeter;
  BOOL fLegend;
};

// Playing in stereo takes 15 rows with everything, 12 without the meter and 9 without the legend
// too. So 14 rows lose the meter and 11 lose both. At 12 rows the meter without the legend would
// fit as well, but the legend is the part that is kept. Even 3 rows, too few for the bare frame,
// give an answer with both parts off.
TEST(PanelFrame, FitsTheScreenMeterFirstThenLegend) {
  const FitCase aCases[] = {
      {TRUE, TRUE, 25, TRUE, TRUE},   {TRUE, TRUE, 15, TRUE, TRUE},
      {TRUE, TRUE, 14, FALSE, TRUE},  {TRUE, TRUE, 12, FALSE, TRUE},
      {TRUE, TRUE, 11, FALSE, FALSE}, {FALSE, TRUE, 14, TRUE, TRUE},
      {FALSE, TRUE, 13, FALSE, TRUE}, {FALSE, FALSE, 11, FALSE, TRUE},
      {FALSE, FALSE, 10, FALSE, FALSE}, {FALSE, FALSE, 3, FALSE, FALSE},
  };
  for (const FitCase& c : aCases) {
    PanelParts parts = FitPanel(c.fPlay, c.fLevel, 2, c.ulRows);
    EXPECT_EQ(parts.fMeter, c.fMeter) << c.fPlay << c.fLevel << " " << c.ulRows;
    EXPECT_EQ(parts.fLegend, c.fLegend) << c.fPlay << c.fLevel << " " << c.ulRows;
  }
}

TEST(PanelFrame, OneMeterRowPerChannel) {
  for (ULONG c : {1u, 2u, 6u, 8u}) {
    SCOPED_TRACE(c);
    EXPECT_EQ(MeterChannels(c), c);
    // the panel grows by the rows of the bars beyond two
    EXPECT_EQ(PanelHeight(TRUE, TRUE, MeterChannels(c)), 15u + c - 2);
    EXPECT_EQ(PanelFrameLines(TRUE, TRUE, MeterChannels(c)).size() + 1, PanelHeight(TRUE, TRUE, MeterChannels(c)));
  }
  // No channels means no bars; the count is not raised to 1.
  EXPECT_EQ(MeterChannels(0), 0u);
  EXPECT_EQ(MeterChannels(40), 32u);  // no file has more
  // a terminal too low for the bars of eight channels drops the meter, as for two
  EXPECT_FALSE(FitPanel(TRUE, TRUE, 8, 20).fMeter);
  // Eight bars need 15 + 8 - 2 = 21 rows, so this is the lowest screen that keeps the meter.
  EXPECT_TRUE(FitPanel(TRUE, TRUE, 8, 21).fMeter);
}

}  // namespace
