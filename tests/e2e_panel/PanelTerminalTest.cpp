// The panel as a citizen of the terminal and the shell: resizes, terminals
// lower or narrower than the panel, Ctrl+Z and fg, running in the
// background, a slow Esc sequence, mouse reporting and terminal types. Each
// way out leaves the terminal's modes and its cursor, keypad and mouse
// flags as they were.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "PanelPane.h"

namespace {

const char* const kBoxChars[] = {"\u250c", "\u2510", "\u2514", "\u2518", "\u252c",
                                 "\u2534", "\u251c", "\u2524", "\u2502"};

bool HasBoxChar(const std::string& strRow) {
  for (const char* psz : kBoxChars)
    if (strRow.find(psz) != std::string::npos) return true;
  return false;
}

// The beginnings of the play panel's rows, top to bottom.
std::vector<std::string> PlayPanelRows(int cMeterBars, bool fLegend) {
  std::vector<std::string> v = {"\u250c" + Repeat(kH, 8) + "\u252c",
                                kV,
                                "\u251c" + Repeat(kH, 8) + "\u2534",
                                std::string(kV) + "playing file tone.wav",
                                "\u251c",  // the progress row: the marker may stand anywhere
                                kV,
                                kV};
  if (cMeterBars > 0) {
    v.push_back("\u251c" + Repeat(kH, 78) + "\u2524");
    for (int i = 0; i < cMeterBars; ++i) v.push_back(kV);
  }
  if (fLegend) {
    v.push_back("\u251c" + Repeat(kH, 4) + "\u252c" + Repeat(kH, 5) + "\u252c");
    v.push_back(std::string(kV) + "ESC " + kV + "space" + kV);
    v.push_back(std::string(kV) + "exit" + kV + "pause" + kV);
    v.push_back("\u2514" + Repeat(kH, 4) + "\u2534" + Repeat(kH, 5) + "\u2534");
  } else {
    v.push_back("\u2514" + Repeat(kH, 78));
  }
  return v;
}

// What is wrong with the panel on the screen, "" when it stands whole: its
// rows begin as expected (cut at the terminal's width), each is at most as
// wide as the terminal, and no other row holds a frame character (the
// remains of an old drawing).
std::string PanelProblems(const std::vector<std::string>& rows,
                          const std::vector<std::string>& expected, int iCols) {
  int iTop = -1;
  for (size_t i = 0; i < rows.size() && iTop < 0; ++i)
    if (rows[i].rfind("\u250c" + Repeat(kH, 8), 0) == 0) iTop = static_cast<int>(i);
  if (iTop < 0) return "no top border";
  if (iTop + expected.size() > rows.size()) return "panel cut at the bottom";
  for (size_t k = 0; k < expected.size(); ++k) {
    std::vector<std::string> have = Utf8Chars(rows[iTop + k]);
    std::vector<std::string> want = Utf8Chars(expected[k]);
    if (static_cast<int>(have.size()) > iCols) return "row T+" + std::to_string(k) + " too wide";
    const size_t cCompare = std::min<size_t>(want.size(), static_cast<size_t>(iCols));
    std::string strHave, strWant;
    for (size_t j = 0; j < cCompare; ++j) {
      strHave += j < have.size() ? have[j] : " ";
      strWant += want[j];
    }
    if (strHave != strWant) return "row T+" + std::to_string(k) + ": " + rows[iTop + k];
    if (iCols >= 80 && (have.size() < 80 || !HasBoxChar(have[79])))
      return "row T+" + std::to_string(k) + " lacks its right border";
  }
  for (size_t i = 0; i < rows.size(); ++i) {
    const bool fPanel = static_cast<int>(i) >= iTop && i < iTop + expected.size();
    if (!fPanel && HasBoxChar(rows[i])) return "stray frame cells on row " + std::to_string(i);
  }
  return "";
}

// Whether the terminal's cursor stands below the panel's rows that start
// at its top border (on the last row when the panel fills the screen).
bool CursorBelowPanel(PanelPane& pane, const std::vector<std::string>& rows, size_t cPanelRows) {
  int iTop = -1;
  for (size_t i = 0; i < rows.size() && iTop < 0; ++i)
    if (rows[i].rfind("\u250c" + Repeat(kH, 8), 0) == 0) iTop = static_cast<int>(i);
  const int iCursor = std::atoi(pane.Tmux("display -p -t t '#{cursor_y}'").c_str());
  const int iBelow = iTop + static_cast<int>(cPanelRows);
  return iTop >= 0 && iCursor >= std::min(iBelow, static_cast<int>(rows.size()) - 1);
}

std::string ScreenText(PanelPane& pane) {
  std::string s;
  for (const std::string& r : pane.Rows()) s += r + "\n";
  return s;
}

bool FlagSet(const std::string& strStty, const std::string& strFlag) {
  size_t i = 0;
  while ((i = strStty.find(strFlag, i)) != std::string::npos) {
    const bool fStart = i == 0 || strStty[i - 1] == ' ' || strStty[i - 1] == '\n';
    const size_t j = i + strFlag.size();
    const bool fEnd = j == strStty.size() || strStty[j] == ' ' || strStty[j] == ';' ||
                      strStty[j] == '\n';
    if (fStart && fEnd) return true;
    i = j;
  }
  return false;
}

// The terminal as the shell had it: line editing, echo, signals, visible
// cursor, normal keypad, no mouse reporting.
void ExpectTerminalGivenBack(PanelPane& pane, const std::string& strWhen) {
  const std::string strStty = pane.Stty();
  EXPECT_TRUE(FlagSet(strStty, "icanon")) << strWhen << "\n" << strStty;
  EXPECT_TRUE(FlagSet(strStty, "echo")) << strWhen << "\n" << strStty;
  EXPECT_TRUE(FlagSet(strStty, "isig")) << strWhen << "\n" << strStty;
  EXPECT_TRUE(FlagSet(strStty, "icrnl")) << strWhen << "\n" << strStty;
  EXPECT_EQ(pane.TerminalFlags(), "1 0 0") << strWhen;
}

// The rows from the last top border on (scrollback included) to the line
// "EXIT=" that the shell wrote after the program.
std::vector<std::string> LastPanelToExit(PanelPane& pane) {
  std::vector<std::string> rows;
  std::string strAll = pane.Tmux("capture-pane -p -S -200 -t t");
  for (size_t i = 0, j; i < strAll.size(); i = j + 1) {
    j = strAll.find('\n', i);
    if (j == std::string::npos) j = strAll.size();
    rows.push_back(strAll.substr(i, j - i));
  }
  size_t iTop = rows.size(), iExit = rows.size();
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].rfind("\u250c" + Repeat(kH, 8), 0) == 0) iTop = i;
    if (rows[i].rfind("EXIT=", 0) == 0) iExit = i;
  }
  if (iTop >= iExit) return {};
  return std::vector<std::string>(rows.begin() + static_cast<long>(iTop),
                                  rows.begin() + static_cast<long>(iExit));
}

bool WaitForExit(PanelPane& pane) {
  return pane.WaitUntil([&](const std::vector<std::string>&) { return pane.ExitCode() >= 0; },
                        8000);
}

// A recorded WAV file of the counter pattern: every 32-bit word after the
// 44-byte header is one more than the one before. Returns the words, or -1
// when a word breaks the count.
struct SizeCase {
  const char* pszName;
  int iCols;
  int iRows;
};

class PanelSizes : public ::testing::TestWithParam<SizeCase> {};

// The panel of "/sp" playing needs 15 rows: 14 get one bar, lower ones no
// meter. Every step of narrowing by one column and of lowering to 14
// rows, and back, shows it whole again.
TEST_P(PanelSizes, WholeBeforeAndAfterResizes) {
  if (!PanelPane::Available()) GTEST_SKIP() << "tmux is not installed";
  const SizeCase& c = GetParam();
  PanelPane pane;
  WriteToneWav(pane.Dir() + "/tone.wav", 30);
  pane.SetSize(c.iCols, c.iRows);
  pane.Start("tone.wav /sp", "sim:");
  const std::vector<std::string> expected = PlayPanelRows(c.iRows >= 15 ? 2 : 0, true);
  int iCols = c.iCols;
  auto whole = [&](const std::vector<std::string>& rows) {
    return PanelProblems(rows, expected, iCols).empty() &&
           CursorBelowPanel(pane, rows, expected.size());
  };
  ASSERT_TRUE(pane.WaitUntil(whole)) << PanelProblems(pane.Rows(), expected, iCols) << "\n"
                                     << ScreenText(pane);
  const struct {
    int iCols, iRows;
  } aSteps[] = {{c.iCols - 1, c.iRows}, {c.iCols, c.iRows}, {c.iCols, 14}, {c.iCols, c.iRows}};
  for (const auto& step : aSteps) {
    pane.Resize(step.iCols, step.iRows);
    iCols = step.iCols;
    EXPECT_TRUE(pane.WaitUntil(whole, 3000))
        << step.iCols << "x" << step.iRows << ": " << PanelProblems(pane.Rows(), expected, iCols)
        << "\n" << ScreenText(pane);
  }
  // The clock goes on in the redrawn panel.
  pane.Keys("Escape");
  ASSERT_TRUE(WaitForExit(pane)) << ScreenText(pane);
  EXPECT_EQ(pane.ExitCode(), 27);
  // The last panel stays whole above the shell's next line (in the
  // scrollback when the screen is low).
  EXPECT_EQ(PanelProblems(LastPanelToExit(pane), expected, iCols), "") << ScreenText(pane);
  ExpectTerminalGivenBack(pane, c.pszName);
}

INSTANTIATE_TEST_SUITE_P(Terminal, PanelSizes,
                         ::testing::Values(SizeCase{"80x25", 80, 25}, SizeCase{"120x40", 120, 40},
                                           SizeCase{"80x12", 80, 12}, SizeCase{"60x25", 60, 25}),
                         [](const ::testing::TestParamInfo<SizeCase>& info) {
                           return std::string("Size") + info.param.pszName;
                         });

// 80 x 12 with "/sp": the meter and then the legend give way; the shell's
// line after the end comes below the bottom border, not over the panel.
TEST(PanelLowTerminal, DrawsWhatFitsAndLeavesTheCursorBelow) {
  if (!PanelPane::Available()) GTEST_SKIP() << "tmux is not installed";
  for (int iRows : {12, 10}) {
    PanelPane pane;
    WriteToneWav(pane.Dir() + "/tone.wav", 30);
    pane.SetSize(80, iRows);
    pane.Start("tone.wav /sp", "sim:");
    const std::vector<std::string> expected = PlayPanelRows(0, iRows >= 12);
    auto whole = [&](const std::vector<std::string>& rows) {
      return PanelProblems(rows, expected, 80).empty();
    };
    ASSERT_TRUE(pane.WaitUntil(whole)) << iRows << ": " << PanelProblems(pane.Rows(), expected, 80)
                                       << "\n" << ScreenText(pane);
    pane.Keys("Escape");
    ASSERT_TRUE(WaitForExit(pane)) << ScreenText(pane);
    // Nothing written over the panel: it stands whole above the shell's line.
    EXPECT_EQ(PanelProblems(LastPanelToExit(pane), expected, 80), "") << ScreenText(pane);
    ExpectTerminalGivenBack(pane, std::to_string(iRows) + " rows");
  }
}

// Full blocks of a row.
int FullBlocks(const std::string& strRow) {
  int n = 0;
  for (const std::string& ch : Utf8Chars(strRow)) n += ch == kFull;
  return n;
}

struct LowMeterCase {
  int cChannels;
  int iRows;
  int cBars;  // the first channels' bars that fit
  bool fLegend;
};

// A surround file with "/sp" on a terminal too low for all its bars: the
// first channels' bars that fit, each at its own channel's level, and
// nothing drawn over the legend or below the panel.
TEST(PanelLowTerminal, MeterShowsTheBarsThatFit) {
  if (!PanelPane::Available()) GTEST_SKIP() << "tmux is not installed";
  const LowMeterCase aCases[] = {{8, 21, 8, true}, {8, 18, 5, true}, {6, 11, 1, false},
                                 {6, 13, 0, true}};
  for (const LowMeterCase& c : aCases) {
    SCOPED_TRACE(std::to_string(c.cChannels) + " channels, " + std::to_string(c.iRows) + " rows");
    std::vector<int16_t> levels;
    std::vector<int> cellsOf;  // full blocks of channel k's bar
    for (int k = 0; k < c.cChannels; ++k) {
      levels.push_back(static_cast<int16_t>(3600 * (k + 1)));
      cellsOf.push_back(3600 * (k + 1) * 78 / 32767);
    }
    PanelPane pane;
    WriteLevelsWav(pane.Dir() + "/tone.wav", levels, 30);
    pane.SetSize(80, c.iRows);
    pane.Start("tone.wav /sp", "sim:");
    const std::vector<std::string> expected = PlayPanelRows(c.cBars, c.fLegend);
    auto barsDrawn = [&](const std::vector<std::string>& rows) {
      if (!PanelProblems(rows, expected, 80).empty()) return false;
      int iTop = -1;
      for (size_t i = 0; i < rows.size() && iTop < 0; ++i)
        if (rows[i].rfind("\u250c" + Repeat(kH, 8), 0) == 0) iTop = static_cast<int>(i);
      for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const int k = i - iTop - 8;  // the bar's channel
        const int cWant = k >= 0 && k < c.cBars ? cellsOf[static_cast<size_t>(k)] : 0;
        if (FullBlocks(rows[static_cast<size_t>(i)]) != cWant) return false;
      }
      return true;
    };
    EXPECT_TRUE(pane.WaitUntil(barsDrawn)) << PanelProblems(pane.Rows(), expected, 80) << "\n"
                                           << ScreenText(pane);
    SleepMs(300);  // more buffers: still nothing drawn outside the bars' rows
    EXPECT_TRUE(barsDrawn(pane.Rows())) << ScreenText(pane);
    pane.Keys("Escape");
    ASSERT_TRUE(WaitForExit(pane)) << ScreenText(pane);
    EXPECT_EQ(pane.ExitCode(), 27);
    EXPECT_EQ(PanelProblems(LastPanelToExit(pane), expected, 80), "") << ScreenText(pane);
  }
}

// Job control in an interactive bash. At its prompt the shell's line
// editor has modes of its own: the modes are compared with those that a
// command run from the shell gets, and the flags with the shell's own,
// both taken before the program ran.
class PanelShell : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!PanelPane::Available()) GTEST_SKIP() << "tmux is not installed";
    if (std::system("bash --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no bash";
  }
  void StartShell(const std::string& strDevices) {
    pane.StartShell(strDevices);
    strModesBefore = CommandModes("before");
    strFlagsBefore = pane.TerminalFlags();
  }
  // Waits until the shell's prompt is the screen's last line.
  bool WaitForPrompt() {
    return pane.WaitForPromptLast();
  }
  // "stty -a" as a command run from the shell sees it.
  std::string CommandModes(const std::string& strName) {
    WaitForPrompt();
    std::string strWord = strName;
    for (char& ch : strWord)
      if (ch == ' ') ch = '-';
    const std::string strFile = "stty-" + strWord;
    // The shell prints "modes-2-<name>" where the typed line shows "$((1+1))".
    pane.Run("stty -a > " + strFile + "; echo modes-$((1+1))-" + strWord);
    pane.WaitFor("modes-2-" + strWord);
    std::ifstream f(pane.Dir() + "/" + strFile);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  }
  void ExpectShellState(const std::string& strWhen) {
    EXPECT_EQ(CommandModes(strWhen), strModesBefore) << strWhen;
    EXPECT_EQ(pane.TerminalFlags(), strFlagsBefore) << strWhen;
  }
  // Waits until the line "EXIT=<n>" that "echo EXIT=$?" wrote shows.
  int WaitForEcho() {
    int iExit = -1;
    pane.WaitUntil(
        [&](const std::vector<std::string>& rows) {
          for (const std::string& r : rows)
            if (r.rfind("EXIT=", 0) == 0) iExit = std::atoi(r.c_str() + 5);
          return iExit >= 0;
        },
        10000);
    return iExit;
  }
  int RowOf(const std::string& strText) {
    std::vector<std::string> rows = pane.Rows();
    int iFound = -1;
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i].find(strText) != std::string::npos) iFound = static_cast<int>(i);
    return iFound;
  }
  PanelPane pane;
  std::string strModesBefore;
  std::string strFlagsBefore;
};

// Ctrl+Z gives the terminal back; the shell's output and "fg" come below
// the panel, and the panel is drawn whole again below them.
TEST_F(PanelShell, CtrlZShellOutputAndFg) {
  WriteToneWav(pane.Dir() + "/tone.wav", 30);
  StartShell("sim:");
  pane.Run("clear; sonilo tone.wav");
  const std::vector<std::string> expected = PlayPanelRows(0, true);
  auto whole = [&](const std::vector<std::string>& rows) {
    return PanelProblems(rows, expected, 100).empty();
  };
  ASSERT_TRUE(pane.WaitUntil(whole)) << ScreenText(pane);
  EXPECT_EQ(pane.TerminalFlags(), "0 1 1");  // cursor hidden, keypad, mouse while playing
  pane.Keys("C-z");
  ASSERT_TRUE(pane.WaitFor("Stopped")) << ScreenText(pane);
  ExpectShellState("stopped");
  WaitForPrompt();
  pane.Run("echo shell-was-here");
  ASSERT_TRUE(pane.WaitFor("shell-was-here")) << ScreenText(pane);
  pane.Run("fg");
  // The old panel above the shell's lines, a whole new one below them.
  EXPECT_TRUE(pane.WaitUntil([&](const std::vector<std::string>& rows) {
    const int iShell = RowOf("shell-was-here");
    int iLastTop = -1;
    for (size_t i = 0; i < rows.size(); ++i)
      if (rows[i].rfind("\u250c" + Repeat(kH, 8), 0) == 0) iLastTop = static_cast<int>(i);
    if (iLastTop <= iShell) return false;
    std::vector<std::string> below(rows.begin() + iLastTop, rows.end());
    return PanelProblems(below, expected, 100).empty();
  })) << ScreenText(pane);
  EXPECT_NE(pane.Stty().find("-icanon"), std::string::npos) << "raw again after fg";
  // A click on the new panel's progress row seeks there: the middle cell
  // stands for about half of the 30 s.
  int iTop = -1;
  const std::vector<std::string> rows = pane.Rows();
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].rfind("\u250c" + Repeat(kH, 8), 0) == 0) iTop = static_cast<int>(i);
  ASSERT_GT(iTop, 0);
  pane.Click(iTop + 4, 1 + 38);
  EXPECT_TRUE(pane.WaitUntil([&](const std::vector<std::string>&) {
    const std::string strElapsed = pane.Text(iTop + 5, 23, 8);
    return strElapsed >= "00:00:14" && strElapsed <= "00:00:16";
  })) << ScreenText(pane);
  pane.Keys("Escape");
  ASSERT_TRUE(WaitForPrompt()) << ScreenText(pane);
  pane.Run("echo EXIT=$?");
  EXPECT_EQ(WaitForEcho(), 27) << ScreenText(pane);
  ExpectShellState("after Esc");
}

// Started with "&" (with "stty tostop", so that any output in the
// background would stop it) a recording runs to its end without touching
// the terminal and loses nothing; so does one sent to the background with
// Ctrl+Z and "bg", which is drawn whole again after "fg".
TEST_F(PanelShell, BackgroundRecordingLosesNothing) {
  StartShell("sim:capture=counter,pace=real");
  pane.Run("stty tostop");
  strModesBefore = CommandModes("tostop");
  pane.Run("clear; sonilo /r /ct:3 /o Bgtake.wav & wait $!; echo EXIT=$?");
  EXPECT_EQ(WaitForEcho(), 0) << ScreenText(pane);
  const std::string strScreen = ScreenText(pane);
  EXPECT_EQ(strScreen.find("Stopped"), std::string::npos) << strScreen;
  EXPECT_EQ(RowOf("\u250c"), -1) << "no panel drawn from the background\n" << strScreen;
  const long cWords = CounterWords(pane.Dir() + "/Bgtake.wav");
  EXPECT_GE(cWords, 3 * 44100 - 4410) << "three seconds, unbroken";
  ExpectShellState("background run");

  pane.Run("clear; sonilo /r /o Fgtake.wav");
  ASSERT_TRUE(pane.WaitFor("recording file")) << ScreenText(pane);
  EXPECT_EQ(pane.TerminalFlags(), "0 1 0");  // no mouse reporting while recording
  // Ctrl+Z is a key while recording: the stop comes from outside.
  ASSERT_GT(pane.ForegroundPid(), 0);
  ASSERT_EQ(kill(pane.ForegroundPid(), SIGTSTP), 0);
  ASSERT_TRUE(pane.WaitFor("Stopped")) << ScreenText(pane);
  ASSERT_TRUE(WaitForPrompt()) << ScreenText(pane);
  pane.Run("bg");
  ASSERT_TRUE(pane.WaitFor("sonilo /r /o Fgtake.wav &")) << ScreenText(pane);
  SleepMs(1500);  // it records in the background meanwhile
  EXPECT_EQ(RowOf("Stopped (tty"), -1) << ScreenText(pane);
  ExpectShellState("recording in the background");
  WaitForPrompt();
  pane.Run("echo shell-was-here");
  ASSERT_TRUE(pane.WaitFor("shell-was-here")) << ScreenText(pane);
  pane.Run("fg");
  EXPECT_TRUE(pane.WaitUntil([&](const std::vector<std::string>&) {
    return RowOf("recording file") > RowOf("shell-was-here") && RowOf("ESC exit") > RowOf("fg");
  })) << ScreenText(pane);
  SleepMs(500);
  pane.Keys("Escape");
  ASSERT_TRUE(WaitForPrompt()) << ScreenText(pane);
  pane.Run("echo EXIT=$?");
  EXPECT_EQ(WaitForEcho(), 27) << ScreenText(pane);
  // Unbroken, and longer than the 1.5 s in the background and the 0.5 s
  // after fg together (while stopped the whole program stands still).
  EXPECT_GT(CounterWords(pane.Dir() + "/Fgtake.wav"), 2 * 44100) << "unbroken, over 2 s";
  ExpectShellState("after Esc");
}

// An Up key whose bytes arrive 70 ms apart is still the Up key (the gain
// goes up), not Esc; a lone Esc ends the run after its pause. The gap is
// what the test measures between its two sends; an attempt whose sends lay
// more than 130 ms apart (a loaded machine) proves nothing and is repeated.
TEST(PanelEscape, SlowSequenceIsNoEsc) {
  if (!PanelPane::Available()) GTEST_SKIP() << "tmux is not installed";
  for (int iAttempt = 0; iAttempt < 5; ++iAttempt) {
    PanelPane pane;
    pane.Start("/r /v:50 take.wav", "sim:");
    ASSERT_TRUE(pane.WaitFor("R.vol.  50%")) << ScreenText(pane);
    pane.Literal("\x1b");
    const auto tFirst = std::chrono::steady_clock::now();
    SleepMs(70);
    pane.Literal("[A");
    const auto msGap = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now() - tFirst)
                           .count();
    if (msGap > 130) continue;
    EXPECT_TRUE(pane.WaitFor("R.vol.  51%", 3000)) << msGap << " ms\n" << ScreenText(pane);
    EXPECT_EQ(pane.ExitCode(), -1) << ScreenText(pane);
    pane.Literal("\x1b");
    ASSERT_TRUE(WaitForExit(pane)) << ScreenText(pane);
    EXPECT_EQ(pane.ExitCode(), 27);
    ExpectTerminalGivenBack(pane, "Esc");
    return;
  }
  GTEST_SKIP() << "the two sends never came within 130 ms of each other";
}

// Mouse reporting is on while playing only.
TEST(PanelMouse, ReportingOnlyWhilePlaying) {
  if (!PanelPane::Available()) GTEST_SKIP() << "tmux is not installed";
  const struct {
    const char* pszArgs;
    const char* pszWait;
    const char* pszMouse;
  } aCases[] = {{"/r take.wav", "recording file", "0"}, {"tone.wav", "playing file", "1"}};
  for (const auto& c : aCases) {
    PanelPane pane;
    WriteToneWav(pane.Dir() + "/tone.wav", 30);
    pane.Start(c.pszArgs, "sim:");
    ASSERT_TRUE(pane.WaitFor(c.pszWait)) << ScreenText(pane);
    SleepMs(200);
    EXPECT_EQ(pane.Tmux("display -p -t t '#{mouse_any_flag}'"), std::string(c.pszMouse) + "\n")
        << c.pszArgs;
    pane.Keys("Escape");
    ASSERT_TRUE(WaitForExit(pane)) << ScreenText(pane);
    ExpectTerminalGivenBack(pane, c.pszArgs);
  }
}

// Without a usable terminal type the program runs as without a terminal:
// no panel, no raw mode, nothing but its messages.
TEST(PanelTerminalType, DumbOrMissingRunsWithoutPanel) {
  if (!PanelPane::Available()) GTEST_SKIP() << "tmux is not installed";
  for (const char* pszEnv : {"TERM=dumb", "-u TERM", "TERM="}) {
    PanelPane pane;
    WriteToneWav(pane.Dir() + "/tone.wav", 1);
    pane.Start("tone.wav", "sim:", pszEnv);
    bool fRaw = false;
    for (int i = 0; i < 20 && pane.ExitCode() < 0; ++i) {
      if (pane.Stty().find("-icanon") != std::string::npos) fRaw = true;
      SleepMs(50);
    }
    ASSERT_TRUE(WaitForExit(pane)) << pszEnv << "\n" << ScreenText(pane);
    EXPECT_EQ(pane.ExitCode(), 0) << pszEnv;
    EXPECT_FALSE(fRaw) << pszEnv;
    EXPECT_EQ(pane.PanelTop(), -1) << pszEnv << "\n" << ScreenText(pane);
    for (const std::string& r : pane.Rows()) EXPECT_FALSE(HasBoxChar(r)) << pszEnv << ": " << r;
    ExpectTerminalGivenBack(pane, pszEnv);
  }
}

}  // namespace

namespace {

// A recording to "CON" (samples on standard output, swapped to most
// significant byte first): the counter words run unbroken, so no text is
// among them. Returns the words, -1 when one breaks the count.
long SwappedCounterWords(const std::string& strPath) {
  std::ifstream f(strPath, std::ios::binary);
  std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  auto word = [&](size_t i) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data() + 4 * i);
    return static_cast<uint32_t>(p[1] | p[0] << 8 | p[3] << 16 | static_cast<uint32_t>(p[2]) << 24);
  };
  const size_t cWords = s.size() / 4;
  if (s.size() % 4) return -1;
  for (size_t i = 1; i < cWords; ++i)
    if (word(i) != word(i - 1) + 1) return -1;
  return static_cast<long>(cWords);
}

const char kSayProc[] =
    "/* a procedure that talks */\n"
    "trace r\n"
    "x = 1 + 1\n"
    "trace off\n"
    "'echo from-command'\n"
    "say 'hello from rexx'\n";

struct RexxOutputCase {
  const char* pszName;
  bool fStderrToFile;
};

class RexxOutput : public ::testing::TestWithParam<RexxOutputCase> {};

// The procedure's "say" and trace lines and its command's output never
// reach the samples on standard output: with standard error on the
// terminal "say" stands on the panel's message row, with standard error in
// a file the lines go there.
TEST_P(RexxOutput, StaysOutOfTheSamples) {
  if (!PanelPane::Available()) GTEST_SKIP() << "tmux is not installed";
  const RexxOutputCase& c = GetParam();
  PanelPane pane;
  {
    std::ofstream proc(pane.Dir() + "/say.rexx");
    proc << kSayProc;
  }
  pane.SetStderrToFile(c.fStderrToFile);
  pane.Start("/r /rexx:say.rexx CON > out.raw", "sim:capture=counter,pace=real");
  ASSERT_TRUE(pane.WaitFor("recording to stdout")) << ScreenText(pane);
  const int T = pane.PanelTop();
  ASSERT_GE(T, 0) << ScreenText(pane);
  if (!c.fStderrToFile) {
    EXPECT_TRUE(pane.WaitUntil([&](const std::vector<std::string>&) {
      return pane.Text(T + 6, 1, 15) == "hello from rexx";
    })) << ScreenText(pane);
  } else {
    SleepMs(1500);
  }
  pane.Keys("Escape");
  ASSERT_TRUE(WaitForExit(pane)) << ScreenText(pane);
  EXPECT_EQ(pane.ExitCode(), 27);
  EXPECT_GT(SwappedCounterWords(pane.Dir() + "/out.raw"), 0) << "samples only";
  if (c.fStderrToFile) {
    std::ifstream f(pane.Dir() + "/err");
    const std::string strErr((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_NE(strErr.find("from-command\n"), std::string::npos) << strErr;
    EXPECT_NE(strErr.find("hello from rexx\n"), std::string::npos) << strErr;
    EXPECT_NE(strErr.find("x = 1 + 1"), std::string::npos) << "the trace line\n" << strErr;
  } else {
    EXPECT_NE(ScreenText(pane).find("from-command"), std::string::npos) << ScreenText(pane);
  }
  ExpectTerminalGivenBack(pane, c.pszName);
}

INSTANTIATE_TEST_SUITE_P(Terminal, RexxOutput,
                         ::testing::Values(RexxOutputCase{"StderrOnTheTerminal", false},
                                           RexxOutputCase{"StderrInAFile", true}),
                         [](const ::testing::TestParamInfo<RexxOutputCase>& info) {
                           return std::string(info.param.pszName);
                         });

}  // namespace

namespace {

struct WayOutCase {
  const char* pszName;
  const char* pszArgs;
  const char* pszDevices;
  const char* pszKeys;  // send-keys to end it, "TERM" or "INT" for the signal, "" to wait
  int iExit;
};

class PanelWaysOut : public ::testing::TestWithParam<WayOutCase> {};

// However the run ends, the terminal is as the shell had it: modes, cursor,
// keypad and mouse.
TEST_P(PanelWaysOut, GiveTheTerminalBack) {
  if (!PanelPane::Available()) GTEST_SKIP() << "tmux is not installed";
  const WayOutCase& c = GetParam();
  PanelPane pane;
  WriteToneWav(pane.Dir() + "/short.wav", 1);
  WriteToneWav(pane.Dir() + "/tone.wav", 30);
  pane.Start(c.pszArgs, c.pszDevices);
  ASSERT_TRUE(pane.WaitUntil([&](const std::vector<std::string>&) {
    return pane.PanelTop() >= 0 || pane.ExitCode() >= 0;
  })) << ScreenText(pane);
  SleepMs(300);
  const std::string strKeys = c.pszKeys;
  if (strKeys == "TERM" || strKeys == "INT") {
    // To the program alone: Ctrl+C in the pane would end its shell script too.
    std::ifstream fPid(pane.Dir() + "/pid");
    int iPid = 0;
    ASSERT_TRUE(fPid >> iPid);
    std::system(("kill -" + strKeys + " " + std::to_string(iPid)).c_str());
  } else if (*c.pszKeys) {
    pane.Keys(c.pszKeys);
  }
  ASSERT_TRUE(WaitForExit(pane)) << ScreenText(pane);
  EXPECT_EQ(pane.ExitCode(), c.iExit) << ScreenText(pane);
  ExpectTerminalGivenBack(pane, c.pszName);
}

INSTANTIATE_TEST_SUITE_P(
    Terminal, PanelWaysOut,
    ::testing::Values(WayOutCase{"EndOfFile", "short.wav", "sim:", "", 0},
                      WayOutCase{"Esc", "tone.wav", "sim:", "Escape", 27},
                      WayOutCase{"SigInt", "tone.wav", "sim:", "INT", 27},
                      WayOutCase{"SigTerm", "/r take.wav", "sim:", "TERM", 27},
                      WayOutCase{"RunError", "/r /i:7 take.wav", "sim:", "", 232}),
    [](const ::testing::TestParamInfo<WayOutCase>& info) {
      return std::string(info.param.pszName);
    });

// Storms of 50 resizes, 25 ms apart, through widths below and above the
// panel's: the last size wins, and the screen holds one panel, whole, with
// nothing of the old drawings above it (a terminal that re-wraps its lines
// keeps rows that were sent for a width it no longer had as parts of lines).
TEST_F(PanelShell, ResizeStormsLeaveOnePanelAtTheLastSize) {
  WriteToneWav(pane.Dir() + "/tone.wav", 30);
  StartShell("sim:");
  pane.Run("clear; echo above; sonilo tone.wav");
  const std::vector<std::string> expected = PlayPanelRows(0, true);
  ASSERT_TRUE(pane.WaitUntil(
      [&](const std::vector<std::string>& rows) { return PanelProblems(rows, expected, 100).empty(); }))
      << ScreenText(pane);
  const int aiWidths[] = {60, 100, 70, 120, 85, 65};
  for (int iLast : {70, 100}) {
    for (int i = 0; i < 50; ++i) {
      pane.Tmux("resize-window -t t -x " + std::to_string(aiWidths[i % 6]) + " -y 40");
      SleepMs(25);
    }
    pane.Resize(iLast, 40);
    auto whole = [&](const std::vector<std::string>& rows) {
      return PanelProblems(rows, expected, iLast).empty() && CursorBelowPanel(pane, rows, expected.size());
    };
    EXPECT_TRUE(pane.WaitUntil(whole, 4000)) << iLast << ": " << PanelProblems(pane.Rows(), expected, iLast)
                                              << "\n" << ScreenText(pane);
  }
  // The last placing's cursor answer is in before the key that ends the run.
  SleepMs(500);
  pane.Keys("Escape");
  EXPECT_TRUE(WaitForPrompt()) << ScreenText(pane);
}

}  // namespace
