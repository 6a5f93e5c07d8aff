// The program under job control and at its end, in tmux: nohup, a stop and
// a continue from outside (with and without the shell in between), Ctrl+Z
// while recording, watch and Ctrl+C, a screen lower than the panel, and a
// terminal without colours.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "PanelPane.h"

namespace {

const std::string kTop = "\u250c" + Repeat(kH, 8) + "\u252c";

std::string ScreenText(PanelPane& pane) {
  std::string s;
  for (const std::string& r : pane.Rows()) s += r + "\n";
  return s;
}

std::string ReadFile(const std::string& strPath) {
  std::ifstream in(strPath, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

uint32_t Le32At(const std::string& s, size_t o) {
  uint32_t ul = 0;
  for (int i = 3; i >= 0; --i) ul = (ul << 8) | static_cast<unsigned char>(s[o + i]);
  return ul;
}

int RowOf(const std::vector<std::string>& rows, const std::string& strText) {
  int iFound = -1;
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].find(strText) != std::string::npos) iFound = static_cast<int>(i);
  return iFound;
}

int PanelTops(const std::vector<std::string>& rows, int iFrom = 0) {
  int c = 0;
  for (size_t i = static_cast<size_t>(iFrom); i < rows.size(); ++i)
    if (rows[i].rfind(kTop, 0) == 0) ++c;
  return c;
}

bool RawMode(PanelPane& pane) {
  const std::string s = pane.Stty();
  return s.find("-icanon") != std::string::npos && s.find("-echo ") != std::string::npos;
}

class JobControl : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!PanelPane::Available()) GTEST_SKIP() << "tmux is not installed";
    if (std::system("bash --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no bash";
  }
  bool WaitForPrompt() {
    return pane.WaitForPromptLast();
  }
  int EchoedExit() { return pane.EchoedExit(); }
  PanelPane pane;
};

// nohup's ignored SIGHUP stays ignored: the terminal closing ends neither
// the recording nor its file.
TEST_F(JobControl, NohupRecordingOutlivesItsTerminal) {
  pane.StartShell("sim:capture=counter,pace=real");
  pane.Run("nohup sonilo /r /ct:3 /o Nohup.wav > nohup.log 2>&1 &");
  const std::string strWav = pane.Dir() + "/Nohup.wav";
  ASSERT_TRUE(pane.WaitUntil([&](const std::vector<std::string>&) {
    return ReadFile(strWav).size() > 44 + 44100 * 4 / 2;
  })) << ScreenText(pane);
  pane.Tmux("kill-server");  // the terminal goes: SIGHUP to the shell and its jobs
  bool fWhole = false;
  for (int i = 0; i < 120 && !fWhole; ++i) {
    SleepMs(50);
    const std::string s = ReadFile(strWav);
    fWhole = s.size() >= 44u + 4u * (3 * 44100 - 4410) && Le32At(s, 40) == s.size() - 44;
  }
  EXPECT_TRUE(fWhole) << ReadFile(strWav).size() << " bytes; " << ReadFile(pane.Dir() + "/nohup.log");
  EXPECT_GE(CounterWords(strWav), 3 * 44100 - 4410) << "three seconds, unbroken";
}

// A SIGSTOP from outside, "bg" and "fg": raw mode again, no cursor answer
// echoed, one whole panel below the shell's lines.
TEST_F(JobControl, StopBgFgSetsTheModesAgain) {
  pane.StartShell("sim:capture=counter,pace=real");
  pane.Run("clear; sonilo /r /o Stop.wav");
  ASSERT_TRUE(pane.WaitFor("recording file")) << ScreenText(pane);
  const int iPid = pane.ForegroundPid();
  ASSERT_GT(iPid, 0);
  ASSERT_EQ(kill(iPid, SIGSTOP), 0);
  ASSERT_TRUE(pane.WaitFor("Stopped")) << ScreenText(pane);
  ASSERT_TRUE(WaitForPrompt());
  pane.Run("bg");
  ASSERT_TRUE(pane.WaitFor("Stop.wav &")) << ScreenText(pane);
  ASSERT_TRUE(WaitForPrompt());
  pane.Run("fg");
  EXPECT_TRUE(pane.WaitUntil([&](const std::vector<std::string>& rows) {
    const int iFg = RowOf(rows, "$ fg");
    return iFg >= 0 && PanelTops(rows, iFg) == 1 && RowOf(rows, "ESC exit") > iFg;
  })) << ScreenText(pane);
  EXPECT_TRUE(RawMode(pane)) << pane.Stty();
  SleepMs(300);
  const std::string strScreen = ScreenText(pane);
  EXPECT_EQ(strScreen.find("R\n"), std::string::npos) << strScreen;
  EXPECT_EQ(strScreen.find("^["), std::string::npos) << strScreen;
  // Esc acts at once (no Enter needed).
  pane.Keys("Escape");
  ASSERT_TRUE(WaitForPrompt()) << ScreenText(pane);
  EXPECT_EQ(EchoedExit(), 27) << ScreenText(pane);
}

// Ctrl+Z while recording is a key: the recording goes on unbroken and the
// panel says how to end it.
TEST_F(JobControl, CtrlZWhileRecordingIsAKey) {
  pane.StartShell("sim:capture=counter,pace=real");
  pane.Run("clear; sonilo /r /ct:3 /o Zkey.wav");
  ASSERT_TRUE(pane.WaitFor("recording file")) << ScreenText(pane);
  SleepMs(300);
  pane.Keys("C-z");
  EXPECT_TRUE(pane.WaitFor("Ctrl+Z: Esc ends recording")) << ScreenText(pane);
  EXPECT_EQ(ScreenText(pane).find("Stopped"), std::string::npos) << ScreenText(pane);
  EXPECT_TRUE(RawMode(pane));
  ASSERT_TRUE(WaitForPrompt()) << ScreenText(pane);
  EXPECT_EQ(EchoedExit(), 0) << ScreenText(pane);
  EXPECT_GE(CounterWords(pane.Dir() + "/Zkey.wav"), 3 * 44100 - 4410) << "unbroken";
}

// Mouse reports still on their way when the program turns reporting off
// are taken in by it: none reaches the shell's line.
TEST_F(JobControl, MouseReportsInFlightAtTheEndAreDrained) {
  WriteToneWav(pane.Dir() + "/tone.wav", 10);
  pane.StartShell("sim:");
  pane.Run("clear; sonilo tone.wav");
  ASSERT_TRUE(pane.WaitFor("x1.000 real")) << ScreenText(pane);
  ASSERT_EQ(pane.TerminalFlags(), "0 1 1");
  pane.Keys("Escape");
  // Motion reports until the program has turned reporting off, and one
  // more: it arrives after the off.
  for (int i = 0; i < 200 && pane.TerminalFlags() != "1 0 0"; ++i)
    pane.Literal("\x1b[<35;" + std::to_string(10 + i % 20) + ";5M");
  pane.Literal("\x1b[<35;11;5M\x1b[<35;12;5M");
  ASSERT_TRUE(WaitForPrompt()) << ScreenText(pane);
  SleepMs(200);
  const std::vector<std::string> rows = pane.Rows();
  std::string strLast;
  for (auto it = rows.rbegin(); it != rows.rend() && strLast.empty(); ++it) strLast = *it;
  EXPECT_TRUE(strLast == "$ " || strLast == "$") << ScreenText(pane);
  EXPECT_EQ(EchoedExit(), 27) << ScreenText(pane);
}

// Under watch, Ctrl+C ends watch first and the shell takes the terminal:
// the program still shows the cursor again at its end.
TEST_F(JobControl, WatchAndCtrlCLeaveTheCursorShown) {
  if (std::system("watch -v > /dev/null 2>&1") != 0) GTEST_SKIP() << "no watch";
  pane.StartShell("sim:capture=counter,pace=real");
  const std::string strFlags = pane.TerminalFlags();
  ASSERT_EQ(strFlags.substr(0, 1), "1");
  pane.Run("watch -n 100 sonilo /r /o Watched.wav");
  ASSERT_TRUE(pane.WaitUntil([&](const std::vector<std::string>&) {
    return pane.TerminalFlags().substr(0, 1) == "0";  // the program hid it
  })) << ScreenText(pane);
  SleepMs(500);
  pane.Keys("C-c");
  ASSERT_TRUE(WaitForPrompt()) << ScreenText(pane);
  EXPECT_TRUE(pane.WaitUntil([&](const std::vector<std::string>&) {
    return pane.TerminalFlags() == strFlags;
  }, 3000)) << pane.TerminalFlags();
}

// Without a shell in between (the program runs straight in the pane), a
// stop and a continue redraw the panel where it stands: one panel.
TEST(JobControlPane, StopAndContinueDrawOnePanel) {
  if (!PanelPane::Available()) GTEST_SKIP() << "tmux is not installed";
  PanelPane pane;
  pane.Start("/r /o Cont.wav", "sim:capture=counter,pace=real");
  ASSERT_TRUE(pane.WaitFor("recording file")) << ScreenText(pane);
  std::ifstream fPid(pane.Dir() + "/pid");
  int iPid = 0;
  fPid >> iPid;
  ASSERT_GT(iPid, 0);
  ASSERT_EQ(kill(iPid, SIGSTOP), 0);
  SleepMs(300);
  ASSERT_EQ(kill(iPid, SIGCONT), 0);
  SleepMs(800);
  const std::vector<std::string> rows = pane.Rows();
  EXPECT_EQ(PanelTops(rows), 1) << ScreenText(pane);
  EXPECT_TRUE(RawMode(pane));
  pane.Keys("Escape");
  EXPECT_TRUE(pane.WaitUntil([&](const std::vector<std::string>&) { return pane.ExitCode() == 27; }))
      << ScreenText(pane);
  EXPECT_EQ(PanelTops(pane.Rows()), 1) << ScreenText(pane);
}

// On screens lower than the panel the shell's prompt comes on a line of its
// own below the panel's last shown row, which stays whole.
TEST(JobControlPane, LowScreenPromptBelowThePanel) {
  if (!PanelPane::Available()) GTEST_SKIP() << "tmux is not installed";
  for (int iRows : {6, 8}) {
    SCOPED_TRACE(iRows);
    PanelPane pane;
    pane.SetSize(90, iRows);
    pane.StartShell("sim:capture=counter,pace=real");
    pane.Run("clear; sonilo /r /o Low.wav");
    ASSERT_TRUE(pane.WaitFor("00:00:0")) << ScreenText(pane);
    SleepMs(300);
    pane.Keys("Escape");
    ASSERT_TRUE(pane.WaitUntil([&](const std::vector<std::string>& rows) {
      return !rows.empty() && (rows.back() == "$ " || rows.back() == "$");
    })) << ScreenText(pane);
    const std::vector<std::string> rows = pane.Rows();
    const int iLast = static_cast<int>(rows.size()) - 1;
    ASSERT_GE(iLast, 1);
    // The row above the prompt is the panel's, with its left border.
    const std::string& strAbove = rows[iLast - 1];
    EXPECT_TRUE(strAbove.rfind(kV, 0) == 0 || strAbove.rfind("\u251c", 0) == 0 ||
                strAbove.rfind("\u2514", 0) == 0)
        << ScreenText(pane);
    EXPECT_EQ(pane.TerminalFlags(), "1 0 0");
  }
}

// A terminal type without colours gets no colour codes; the progress marker
// stands out by bold instead of yellow.
TEST(JobControlPane, NoColourOnMonoTerminals) {
  if (!PanelPane::Available()) GTEST_SKIP() << "tmux is not installed";
  const struct {
    const char* pszTerm;
    bool fColours;
  } cases[] = {{"xterm", true}, {"xterm-mono", false}, {"vt100", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszTerm);
    PanelPane pane;
    WriteToneWav(pane.Dir() + "/tone.wav", 5);
    pane.Start("tone.wav /p", "sim:", std::string("TERM=") + c.pszTerm);
    ASSERT_TRUE(pane.WaitFor("paused")) << ScreenText(pane);
    // The progress marker is the panel's last part to appear.
    ASSERT_TRUE(pane.WaitFor(kMark)) << ScreenText(pane);
    const std::string strCells = pane.Tmux("capture-pane -p -e -t t");
    int cColoured = 0;
    for (const std::vector<PaneCell>& row : pane.Cells())
      for (const PaneCell& cell : row)
        if (cell.iForeground != -1) ++cColoured;
    if (c.fColours) {
      EXPECT_GT(cColoured, 0) << strCells;
    } else {
      EXPECT_EQ(cColoured, 0) << strCells;
      EXPECT_NE(strCells.find("\x1b[1m" + std::string(kMark)), std::string::npos) << strCells;
    }
    pane.Keys("Escape");
    EXPECT_TRUE(pane.WaitUntil([&](const std::vector<std::string>&) { return pane.ExitCode() >= 0; }));
  }
}

}  // namespace
