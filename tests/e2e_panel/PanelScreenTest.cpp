// The program under GNU screen (run in a tmux pane): a stop from outside,
// "bg" and "fg" set the modes again and draw one panel; on a screen lower
// than the panel the prompt comes below it.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "PanelPane.h"

namespace {

// Left end of the panel's top border: the corner, the eight cells of the clock field, then the
// tee. Rows are matched by this prefix, so the widths of the later fields don't matter.
const std::string kTop = "\u250c" + Repeat(kH, 8) + "\u252c";

std::string ScreenText(PanelPane& pane) {
  std::string s;
  for (const std::string& r : pane.Rows()) s += r + "\n";
  return s;
}

class InScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!PanelPane::Available()) GTEST_SKIP() << "tmux is not installed";
    if (!PanelPane::ScreenAvailable()) GTEST_SKIP() << "GNU screen is not installed";
    if (std::system("bash --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no bash";
  }
  bool PromptLast() {
    return pane.WaitForPromptLast();
  }
  int EchoedExit() { return pane.EchoedExit(); }
  // Runs the program from the shell; its ID goes into the file "pid".
  void RunProgram(const std::string& strArgs) {
    // The shell writes its own process ID and then execs the program, which keeps that ID. Without
    // exec a signal sent to the ID would reach only the wrapping shell.
    pane.Run("clear; sh -c 'echo $$ > pid; exec sonilo " + strArgs + "'");
  }
  int ProgramPid() {
    std::ifstream f(pane.Dir() + "/pid");
    // Stays 0 while the file is missing or empty. Callers must check for that before kill(), where
    // 0 means the caller's own process group.
    int i = 0;
    f >> i;
    return i;
  }
  PanelPane pane;
};

TEST_F(InScreen, StopBgFgSetsTheModesAgain) {
  pane.StartShell("sim:capture=counter,pace=real", true);
  RunProgram("/r /o Scr.wav");
  ASSERT_TRUE(pane.WaitFor("recording file")) << ScreenText(pane);
  ASSERT_GT(ProgramPid(), 0);
  // SIGSTOP can't be caught, so the program has no chance to restore the terminal before it stops.
  ASSERT_EQ(kill(ProgramPid(), SIGSTOP), 0);
  ASSERT_TRUE(pane.WaitFor("Stopped")) << ScreenText(pane);
  ASSERT_TRUE(PromptLast());
  pane.Run("bg");
  ASSERT_TRUE(PromptLast());
  pane.Run("fg");
  // Top borders count only from the "$ fg" row down, so a panel left above it from before the stop
  // is ignored. Two borders below it would mean the panel was drawn twice.
  EXPECT_TRUE(pane.WaitUntil([&](const std::vector<std::string>& rows) {
    int iFg = -1, cTops = 0, iLegend = -1;
    for (size_t i = 0; i < rows.size(); ++i) {
      if (rows[i] == "$ fg") iFg = static_cast<int>(i);
      if (iFg >= 0 && rows[i].rfind(kTop, 0) == 0) ++cTops;
      if (rows[i].find("ESC exit") != std::string::npos) iLegend = static_cast<int>(i);
    }
    return iFg >= 0 && cTops == 1 && iLegend > iFg;
  })) << ScreenText(pane);
  // The checks below look for text that must not appear, so a late echo gets time to show first.
  SleepMs(300);
  const std::string strScreen = ScreenText(pane);
  // A terminal's cursor position report ends in "R"; echoed as text, it would leave that letter at
  // the end of a row.
  EXPECT_EQ(strScreen.find("R\n"), std::string::npos) << "a cursor answer echoed\n" << strScreen;
  EXPECT_EQ(strScreen.find("^["), std::string::npos) << strScreen;
  // Esc acts at once: the line discipline is raw again.
  pane.Keys("Escape");
  ASSERT_TRUE(PromptLast()) << ScreenText(pane);
  EXPECT_EQ(EchoedExit(), 27) << ScreenText(pane);
}

TEST_F(InScreen, LowScreenPromptBelowThePanel) {
  // Six rows can't hold the ten-row recording panel.
  pane.SetSize(90, 6);
  pane.StartShell("sim:capture=counter,pace=real", true);
  RunProgram("/r /o Low.wav");
  ASSERT_TRUE(pane.WaitFor("00:00:0")) << ScreenText(pane);
  SleepMs(300);
  pane.Keys("Escape");
  ASSERT_TRUE(pane.WaitUntil([&](const std::vector<std::string>& rows) {
    return !rows.empty() && (rows.back() == "$ " || rows.back() == "$");
  })) << ScreenText(pane);
  const std::vector<std::string> rows = pane.Rows();
  // Keeps the unsigned size() - 2 below from wrapping.
  ASSERT_GE(rows.size(), 2u);
  const std::string& strAbove = rows[rows.size() - 2];
  // Any left border glyph passes here; the time checked next narrows it to the position row.
  EXPECT_TRUE(strAbove.rfind(kV, 0) == 0 || strAbove.rfind("\u251c", 0) == 0 ||
              strAbove.rfind("\u2514", 0) == 0)
      << ScreenText(pane);
  EXPECT_NE(strAbove.find("00:00:0"), std::string::npos) << "the position row stays whole\n"
                                                        << ScreenText(pane);
}

}  // namespace
