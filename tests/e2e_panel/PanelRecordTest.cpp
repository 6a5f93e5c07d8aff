// The recording panel in a terminal: the program records from the
// simulated device in a tmux pane; the test reads the frame, the fields,
// the legend and the meter's colours back and presses the record keys.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "PanelPane.h"

namespace {

const char* const kTopLeft = "\u250c";
const char* const kTopRight = "\u2510";
const char* const kBottomLeft = "\u2514";
const char* const kBottomRight = "\u2518";
const char* const kTeeDown = "\u252c";
const char* const kTeeUp = "\u2534";
const char* const kTeeRight = "\u251c";
const char* const kTeeLeft = "\u2524";

std::string Rule(const char* pszLeft, const char* pszJoin, const char* pszRight,
                 std::initializer_list<int> widths) {
  std::string s = pszLeft;
  bool fFirst = true;
  for (int w : widths) {
    if (!fFirst) s += pszJoin;
    s += Repeat(kH, w);
    fFirst = false;
  }
  return s + pszRight;
}

std::string Bordered(const std::string& strInner) { return kV + strInner + kV; }

// A capture file of constant stereo 16-bit frames, one second long.
std::string WriteCapture(const std::string& strDir, int iLevel) {
  std::string strPath = strDir + "/capture.raw";
  std::ofstream f(strPath, std::ios::binary);
  const char ach[4] = {static_cast<char>(iLevel & 0xFF), static_cast<char>((iLevel >> 8) & 0xFF),
                       static_cast<char>(iLevel & 0xFF), static_cast<char>((iLevel >> 8) & 0xFF)};
  for (int i = 0; i < 44100; ++i) f.write(ach, 4);
  return strPath;
}

class RecordPanel : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!PanelPane::Available()) GTEST_SKIP() << "tmux is not installed";
  }
  // Starts "/r take.wav" with the options; returns the panel's top row.
  int StartRecording(const std::string& strOptions, const std::string& strDevice = "sim:") {
    pane.Start("/r take.wav " + strOptions, strDevice);
    EXPECT_TRUE(pane.WaitFor("recording file ")) << Screen();
    return pane.PanelTop();
  }
  void EndWithEsc() {
    pane.Keys("Escape");
    EXPECT_TRUE(pane.WaitUntil([&](const std::vector<std::string>&) {
      return pane.ExitCode() >= 0;
    })) << Screen();
    EXPECT_EQ(pane.ExitCode(), 27);
  }
  std::string Screen() {
    std::string s;
    for (const std::string& r : pane.Rows()) s += r + "\n";
    return s;
  }
  PanelPane pane;
};

TEST_F(RecordPanel, FrameFieldsAndLegend) {
  const int T = StartRecording("/sp");
  ASSERT_GE(T, 0) << Screen();
  EXPECT_EQ(pane.Text(T, 0, 80), Rule(kTopLeft, kTeeDown, kTopRight, {8, 11, 11, 12, 32}));
  // The volume row: clock, both volumes, the empty pause field, the ring.
  EXPECT_EQ(pane.Text(T + 1, 0, 1), kV);
  EXPECT_EQ(pane.Text(T + 1, 9, 12), std::string(kV) + "M.vol. 100%");
  EXPECT_EQ(pane.Text(T + 1, 21, 12), std::string(kV) + "R.vol. 100%");
  EXPECT_EQ(pane.Text(T + 1, 33, 14), std::string(kV) + std::string(12, ' ') + kV);
  EXPECT_EQ(pane.Text(T + 1, 79, 1), kV);
  EXPECT_EQ(pane.Text(T + 2, 0, 80), Rule(kTeeRight, kTeeUp, kTeeLeft, {8, 11, 11, 12, 32}));
  EXPECT_EQ(pane.Text(T + 3, 0, 16), std::string(kV) + "recording file ");
  EXPECT_EQ(pane.Text(T + 3, 79, 1), kV);
  EXPECT_EQ(pane.Text(T + 4, 0, 80), Rule(kTeeRight, kTeeDown, kTeeLeft, {78}));
  // Position row: the byte count right-aligned in 9 cells, then the time.
  ASSERT_TRUE(pane.WaitUntil([&](const std::vector<std::string>&) {
    return pane.Text(T + 5, 23, 11) >= "00:00:01 - ";
  })) << Screen();
  EXPECT_EQ(pane.Text(T + 1, 47, 5), "buf. ");
  const std::string strBytes = pane.Text(T + 5, 1, 13);
  EXPECT_NE(strBytes[8], ' ') << strBytes;
  EXPECT_EQ(strBytes.substr(9), "    ");
  EXPECT_EQ(pane.Text(T + 5, 0, 1), kV);
  EXPECT_EQ(pane.Text(T + 5, 23, 6), "00:00:");
  EXPECT_EQ(pane.Text(T + 5, 31, 3), " - ");
  EXPECT_EQ(pane.Text(T + 5, 79, 1), kV);
  EXPECT_EQ(pane.Text(T + 6, 0, 1), kV);
  EXPECT_EQ(pane.Text(T + 6, 79, 1), kV);
  // The meter: a divider and one row per channel.
  EXPECT_EQ(pane.Text(T + 7, 0, 80), Rule(kTeeRight, kTeeDown, kTeeLeft, {78}));
  EXPECT_EQ(pane.Text(T + 8, 0, 80), Bordered(std::string(78, ' ')));
  EXPECT_EQ(pane.Text(T + 9, 0, 80), Bordered(std::string(78, ' ')));
  // The legend of the record keys.
  EXPECT_EQ(pane.Text(T + 10, 0, 80), Rule(kTeeRight, kTeeDown, kTeeLeft, {8, 11, 14, 8, 33}));
  EXPECT_EQ(pane.Text(T + 11, 0, 80),
            std::string(kV) + "ESC exit" + kV + "space pause" + kV + "shift+\u2191\u2193 M.vol" +
                kV + "\u2191\u2193 R.vol" + kV + std::string(33, ' ') + kV);
  EXPECT_EQ(pane.Text(T + 12, 0, 80),
            Rule(kBottomLeft, kTeeUp, kBottomRight, {8, 11, 14, 8, 33}));
  EXPECT_EQ(pane.Text(T + 13, 0, 80), std::string(80, ' '));
  EndWithEsc();
}

TEST_F(RecordPanel, BufferLineShowsHeldAndFree) {
  const int T = StartRecording("");
  ASSERT_GE(T, 0) << Screen();
  // "buf. % 10s / % 10s": held and free bytes add up to the 16 MiB ring.
  std::string strLine;
  ASSERT_TRUE(pane.WaitUntil([&](const std::vector<std::string>&) {
    strLine = pane.Text(T + 1, 47, 28);
    return strLine.size() == 28 && strLine.substr(0, 5) == "buf. " && strLine[14] != ' ';
  })) << Screen();
  EXPECT_EQ(strLine.substr(15, 3), " / ") << strLine;
  auto Number = [](const std::string& s) {
    std::string digits;
    for (char ch : s)
      if (ch != ',' && ch != ' ') digits += ch;
    return std::stoull(digits);
  };
  EXPECT_EQ(Number(strLine.substr(5, 10)) + Number(strLine.substr(18, 10)), 16777216ull)
      << strLine;
  EXPECT_EQ(pane.Text(T + 7, 0, 1), "\u251c");  // the legend follows: no meter
  EndWithEsc();
}

TEST_F(RecordPanel, ClockTicks) {
  const int T = StartRecording("");
  ASSERT_GE(T, 0) << Screen();
  auto IsTime = [](const std::string& s) {
    return s.size() == 8 && isdigit(s[0]) && isdigit(s[1]) && s[2] == ':' && isdigit(s[3]) &&
           isdigit(s[4]) && s[5] == ':' && isdigit(s[6]) && isdigit(s[7]);
  };
  const std::string strFirst = pane.Text(T + 1, 1, 8);
  ASSERT_TRUE(IsTime(strFirst)) << strFirst;
  std::string strNext;
  ASSERT_TRUE(pane.WaitUntil(
      [&](const std::vector<std::string>&) {
        strNext = pane.Text(T + 1, 1, 8);
        return strNext != strFirst;
      },
      3000))
      << strFirst;
  ASSERT_TRUE(IsTime(strNext)) << strNext;
  // The local time of day, within a second or two.
  std::time_t t = std::time(nullptr);
  std::tm tm = *std::localtime(&t);
  const int iNow = tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
  const int iShown = std::stoi(strNext.substr(0, 2)) * 3600 + std::stoi(strNext.substr(3, 2)) * 60 +
                     std::stoi(strNext.substr(6, 2));
  const int iDiff = (iNow - iShown + 86400) % 86400;
  EXPECT_LE(iDiff, 2) << strNext;
  EndWithEsc();
}

TEST_F(RecordPanel, PauseAndVolumes) {
  const int T = StartRecording("");
  ASSERT_GE(T, 0) << Screen();
  pane.Keys("Space");
  EXPECT_TRUE(pane.WaitUntil([&](const std::vector<std::string>&) {
    return pane.Text(T + 1, 38, 6) == "paused";
  })) << Screen();
  pane.Keys("Space");
  EXPECT_TRUE(pane.WaitUntil([&](const std::vector<std::string>&) {
    return pane.Text(T + 1, 34, 12) == std::string(12, ' ');
  })) << Screen();

  const struct {
    const char* pszKeys;
    int iCol;
    const char* pszShown;
  } steps[] = {{"Down", 22, "R.vol.  99%"}, {"Down", 22, "R.vol.  98%"},
               {"Up", 22, "R.vol.  99%"},   {"S-Down", 10, "M.vol.  99%"},
               {"S-Down", 10, "M.vol.  98%"}, {"S-Up", 10, "M.vol.  99%"},
               {"Up", 22, "R.vol. 100%"},   {"Up", 22, "R.vol. 100%"}};
  for (const auto& s : steps) {
    pane.Keys(s.pszKeys);
    EXPECT_TRUE(pane.WaitUntil([&](const std::vector<std::string>&) {
      return pane.Text(T + 1, s.iCol, 11) == s.pszShown;
    })) << s.pszKeys << "\n" << Screen();
  }
  // The master volume stayed where the keys left it; so did the other.
  EXPECT_EQ(pane.Text(T + 1, 10, 11), "M.vol.  99%");
  EndWithEsc();
}

// Started paused, the recording shows its position at once: nothing yet, or
// the buffer or two the device delivered before the pause took hold.
TEST_F(RecordPanel, StartedPausedShowsThePositionAtOnce) {
  const int T = StartRecording("/p /ct:2");
  ASSERT_GE(T, 0) << Screen();
  EXPECT_TRUE(pane.WaitUntil([&](const std::vector<std::string>&) {
    return pane.Text(T + 1, 38, 6) == "paused";
  })) << Screen();
  const std::regex reBytes(" *[0-9][0-9,]*    ");
  EXPECT_TRUE(pane.WaitUntil([&](const std::vector<std::string>&) {
    const std::string strRemaining = pane.Text(T + 5, 45, 26);
    return std::regex_match(pane.Text(T + 5, 1, 13), reBytes) &&
           pane.Text(T + 5, 23, 13) == "00:00:00 - 0." &&
           (strRemaining == "remaining 00:00:02 - 2.000" ||
            strRemaining.compare(0, 22, "remaining 00:00:01 - 1") == 0);
  })) << Screen();
  EndWithEsc();
}

// The device is lost for a moment and comes back: the recording goes on and
// the message row counts the gap as an overrun while it runs.
TEST_F(RecordPanel, ALostDeviceShowsOnTheMessageRow) {
  const int T = StartRecording("", "sim:capture=counter,fail=30,recover=300");
  ASSERT_GE(T, 0) << Screen();
  EXPECT_TRUE(pane.WaitUntil(
      [&](const std::vector<std::string>&) { return pane.Text(T + 6, 50, 10) == "1 overrun "; }, 8000))
      << Screen();
  EXPECT_NE(pane.Text(T + 6, 50, 29).find(" fr "), std::string::npos) << Screen();
  // the drive space line keeps its place on the row
  EXPECT_TRUE(pane.WaitUntil(
      [&](const std::vector<std::string>&) { return pane.Text(T + 6, 1, 12) == "Drive Space "; }, 5000))
      << Screen();
  EXPECT_EQ(pane.Text(T + 6, 50, 10), "1 overrun ") << Screen();
  EndWithEsc();
}

TEST_F(RecordPanel, EscEndsAndThePanelStays) {
  const int T = StartRecording("/sp");
  ASSERT_GE(T, 0) << Screen();
  std::vector<std::string> before;
  for (int i = 0; i < 13; ++i) before.push_back(pane.Text(T + i, 0, 80));
  EndWithEsc();
  // The frame and legend are still on the screen, the shell's next line
  // below the panel.
  EXPECT_EQ(pane.PanelTop(), T);
  for (int i : {0, 2, 3, 4, 7, 10, 11, 12}) EXPECT_EQ(pane.Text(T + i, 0, 80), before[i]) << i;
  std::vector<std::string> rows = pane.Rows();
  int iExitRow = -1;
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].rfind("EXIT=27", 0) == 0) iExitRow = static_cast<int>(i);
  EXPECT_GT(iExitRow, T + 12) << Screen();
  EXPECT_LE(iExitRow, T + 15) << Screen();
}

// The meter's bars: cells and colour for a constant input level.
struct MeterCase {
  const char* pszName;
  int iLevel;
  const char* pszOptions;
  int cFull;
  bool fHalf;
  int iColour;  // -1 the terminal's own colour (normal attribute), 93 yellow, 91 light red
};

class MeterColours : public RecordPanel, public ::testing::WithParamInterface<MeterCase> {};

TEST_P(MeterColours, Bars) {
  const MeterCase& c = GetParam();
  const std::string strCapture = WriteCapture(pane.Dir(), c.iLevel);
  const int T = StartRecording(std::string("/sp ") + c.pszOptions,
                               "sim:capture=" + strCapture + ",loop=1");
  ASSERT_GE(T, 0) << Screen();
  std::string strExpected = Repeat(kFull, c.cFull) + (c.fHalf ? kHalf : "");
  strExpected += std::string(78 - c.cFull - (c.fHalf ? 1 : 0), ' ');
  // Between buffers the bars fall a step; wait for a capture that shows
  // both bars as the last buffer drew them.
  std::string strSeen;
  bool fMatched = false;
  for (int i = 0; i < 150 && !fMatched; ++i) {
    auto cells = pane.Cells();
    fMatched = true;
    for (int ch = 0; ch < 2; ++ch) {
      if (static_cast<int>(cells.size()) <= T + 8 + ch ||
          cells[T + 8 + ch].size() < 80) {
        fMatched = false;
        break;
      }
      std::string strBar;
      bool fColour = true;
      for (int x = 1; x <= 78; ++x) {
        const PaneCell& cell = cells[T + 8 + ch][x];
        strBar += cell.strChar;
        if (x <= c.cFull && cell.iForeground != c.iColour) fColour = false;
      }
      strSeen = strBar;
      if (strBar != strExpected || !fColour) fMatched = false;
    }
    if (!fMatched) SleepMs(20);
  }
  EXPECT_TRUE(fMatched) << "last seen: " << strSeen << "\n" << Screen();
  EndWithEsc();
}

INSTANTIATE_TEST_SUITE_P(
    Panel, MeterColours,
    ::testing::Values(MeterCase{"Grey", 10000, "", 23, true, -1},
                      MeterCase{"HalfBlock", 21000, "", 49, true, -1},
                      MeterCase{"YellowAbove85", 30000, "", 71, false, 93},
                      MeterCase{"GreyBelowYellowLevel", 20000, "", 47, true, -1},
                      MeterCase{"YellowLevel50", 20000, "/ycl:50", 47, true, 93},
                      MeterCase{"RedAtFullScale", 32767, "", 78, false, 91},
                      MeterCase{"NoRed", 32767, "/nrc", 78, false, 93},
                      MeterCase{"NoYellowNoRed", 32767, "/nyc /nrc", 78, false, -1},
                      MeterCase{"NoYellowAt30000", 30000, "/nyc", 71, false, -1}),
    [](const ::testing::TestParamInfo<MeterCase>& info) { return std::string(info.param.pszName); });

}  // namespace
