// Signals that end the process, and Esc while a recording waits for a
// FIFO's reader, in a terminal: the terminal is given back as it was
// (cursor shown, mouse reporting off, canonical mode and echo on) and the
// recording's header is complete.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "PanelPane.h"

namespace {

std::string ReadFile(const std::string& strPath) {
  std::ifstream in(strPath, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

uint32_t Le32At(const std::string& s, size_t o) {
  uint32_t ul = 0;
  for (int i = 3; i >= 0; --i) ul = (ul << 8) | static_cast<unsigned char>(s[o + i]);
  return ul;
}

// "cursor mouse-any mouse-button mouse-sgr" as the pane tracks them.
std::string Modes(PanelPane& pane) {
  std::string s = pane.Tmux(
      "display -p -t t '#{cursor_flag} #{mouse_any_flag} #{mouse_button_flag} #{mouse_sgr_flag}'");
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

// The terminal's line discipline: whether icanon and echo are set.
std::string LineModes(PanelPane& pane) {
  std::string strTty = pane.Tmux("display -p -t t '#{pane_tty}'");
  while (!strTty.empty() && strTty.back() == '\n') strTty.pop_back();
  std::string strOut;
  if (std::FILE* pf = popen(("stty -a -F " + strTty).c_str(), "r")) {
    char ach[4096];
    size_t n;
    while ((n = std::fread(ach, 1, sizeof ach, pf)) > 0) strOut.append(ach, n);
    pclose(pf);
  }
  std::string strModes;
  std::istringstream in(strOut);
  for (std::string w; in >> w;)
    if (w == "icanon" || w == "-icanon" || w == "echo" || w == "-echo") strModes += w + " ";
  return strModes;
}

int Pid(PanelPane& pane) {
  std::ifstream f(pane.Dir() + "/pid");
  int i = 0;
  f >> i;
  return i;
}

bool WaitForExit(PanelPane& pane) {
  return pane.WaitUntil([&](const std::vector<std::string>&) { return pane.ExitCode() >= 0; });
}

class PanelSignal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!PanelPane::Available()) GTEST_SKIP() << "tmux is not installed";
  }
};

TEST_F(PanelSignal, EndingSignalsGiveTheTerminalBackAndCompleteTheHeader) {
  for (int iSig : {SIGQUIT, SIGUSR1, SIGXFSZ}) {
    SCOPED_TRACE(iSig);
    PanelPane pane;
    pane.Start("/r take.wav", "sim:capture=counter,pace=real");
    ASSERT_TRUE(pane.WaitFor("recording file "));
    SleepMs(1200);
    // While recording the cursor is hidden (mouse reporting is on only
    // while playing; its restore after a signal is checked there): the
    // check below can tell.
    EXPECT_EQ(Modes(pane), "0 0 0 0");
    EXPECT_EQ(LineModes(pane), "-icanon -echo ");
    ASSERT_EQ(kill(Pid(pane), iSig), 0);
    ASSERT_TRUE(WaitForExit(pane));
    EXPECT_EQ(pane.ExitCode(), 128 + iSig);
    EXPECT_EQ(Modes(pane), "1 0 0 0");
    EXPECT_EQ(LineModes(pane), "icanon echo ");
    const std::string strWav = ReadFile(pane.Dir() + "/take.wav");
    ASSERT_GT(strWav.size(), 44u + 176400u);
    EXPECT_EQ(Le32At(strWav, 40), strWav.size() - 44);
    EXPECT_EQ(Le32At(strWav, 4), strWav.size() - 8);
  }
}

TEST_F(PanelSignal, EscEndsTheWaitForAFifosReader) {
  PanelPane pane;
  ASSERT_EQ(mkfifo((pane.Dir() + "/take.wav").c_str(), 0600), 0);
  pane.Start("/r /o take.wav", "sim:capture=counter,pace=fast");
  ASSERT_TRUE(pane.WaitFor("waiting for a reader of "));
  pane.Keys("Escape");
  ASSERT_TRUE(WaitForExit(pane));
  EXPECT_EQ(pane.ExitCode(), 27);
  EXPECT_EQ(Modes(pane), "1 0 0 0");
}

}  // namespace
