// The usage screen in a terminal (a tmux pane): it pages on standard error
// and reads the answers from the keyboard, one key without Enter.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "UsageGolden.h"

namespace {

std::string ReadFile(const std::string& strPath) {
  std::ifstream in(strPath, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs one command in a tmux server of its own. Everything passes through files in strDir: the
// pane's script writes "err" and "rc" there, Capture writes "pane", and the tests poll them.
class TmuxPane {
 public:
  TmuxPane() {
    char szDir[] = "/tmp/sonilo-tmux-XXXXXX";
    // mkdtemp fills in the X's in place. On failure strDir stays empty, which the destructor
    // checks before it removes anything.
    strDir = mkdtemp(szDir) ? szDir : "";
    // A socket name with the process id keeps these sessions apart from the user's own tmux server
    // and from test processes running in parallel.
    strSocket = "sonilo-e2e-" + std::to_string(getpid());
  }
  ~TmuxPane() {
    // The server goes first, because its pane may still be in the closing sleep with strDir as its
    // working directory.
    Tmux("kill-server");
    if (!strDir.empty()) Shell("rm -rf '" + strDir + "'");
  }
  static bool Available() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

  // Starts the command in a new pane, its standard error into "err" and its
  // exit code into "rc".
  bool Start(const std::string& strCommand, bool fStderrToFile = true) {
    // The final sleep keeps the pane open after the command has ended, so that Capture can still
    // read the screen. The script is put inside double quotes below, so strCommand must not
    // contain any.
    std::string strScript = "cd '" + strDir + "' && " + strCommand +
                            (fStderrToFile ? " 2>err" : "") + "; echo $? >rc; sleep 30";
    // The fixed size of 100 by 40 makes line wrapping and the visible rows independent of the
    // terminal the tests run in.
    return Tmux("new-session -d -x 100 -y 40 \"" + strScript + "\"") == 0;
  }
  // With -l tmux sends the text literally instead of looking it up as a key name, and no Enter
  // follows.
  int SendKey(const std::string& strKey) { return Tmux("send-keys -t 0 -l '" + strKey + "'"); }
  std::string Capture() {
    std::string strFile = strDir + "/pane";
    Tmux("capture-pane -p -t 0 > '" + strFile + "'");
    return ReadFile(strFile);
  }
  std::string Err() const { return ReadFile(strDir + "/err"); }
  std::string Rc() const { return ReadFile(strDir + "/rc"); }

  // Waits up to 5 s until standard error holds exactly strText.
  bool WaitForErr(const std::string& strText) {
    // 100 tries, 50 ms apart. The whole file is compared, so text beyond strText also makes the
    // wait fail.
    for (int i = 0; i < 100; ++i) {
      if (Err() == strText) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  bool WaitForRc() {
    for (int i = 0; i < 100; ++i) {
      // Empty covers both a file that does not exist yet and one the shell has created but not yet
      // written.
      if (!Rc().empty()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

 private:
  int Tmux(const std::string& strArgs) { return Shell("tmux -L " + strSocket + " " + strArgs); }
  static int Shell(const std::string& strCommand) { return std::system(strCommand.c_str()); }

  std::string strDir;
  std::string strSocket;
};

// Each constant builds on the ones above it, so their order matters. "err" only grows, so every
// later stage is expected as the full text from the start.
const std::string strPage1 = ExpectedUsageHead(nullptr) + szExpectedPage1 + szExpectedPrompt;
const std::string strPages12 = strPage1 + szExpectedPage2 + szExpectedPrompt;
const std::string strAll = strPages12 + szExpectedPage3;
const std::string strNoNamePage1 =
    ExpectedUsageHead("no filename specified") + szExpectedPage1 + szExpectedPrompt;

// For checks that nothing happens: there is no change to wait for, so only a fixed pause gives a
// wrong reaction time to show.
void Settle() { std::this_thread::sleep_for(std::chrono::milliseconds(400)); }

TEST(UsageInTerminal, YJAndNPageAndEnd) {
  if (!TmuxPane::Available()) GTEST_SKIP() << "tmux is not installed";
  TmuxPane pane;
  ASSERT_TRUE(pane.Start(std::string("'") + SONILO_BIN + "' '/?'"));
  ASSERT_TRUE(pane.WaitForErr(strPage1)) << pane.Err();

  // Other keys are ignored; nothing appears on standard output.
  pane.SendKey("x");
  pane.SendKey("1");
  Settle();
  EXPECT_EQ(pane.Err(), strPage1);
  EXPECT_TRUE(pane.Rc().empty());
  // Standard error goes to a file here, so usage text on the screen would have come by another
  // way, such as standard output.
  EXPECT_EQ(pane.Capture().find("Syntax:"), std::string::npos);

  pane.SendKey("y");
  ASSERT_TRUE(pane.WaitForErr(strPages12)) << pane.Err();
  pane.SendKey("j");  // like "y": page 3, then the screen again for the missing name
  ASSERT_TRUE(pane.WaitForErr(strAll + strNoNamePage1)) << pane.Err();
  pane.SendKey("n");
  ASSERT_TRUE(pane.WaitForRc());
  EXPECT_EQ(pane.Rc(), "0\n");
  EXPECT_EQ(pane.Err(), strAll + strNoNamePage1);
}

// An unknown parameter puts its message at the head of the screen. The capital N must end the run
// like "n", with no second page added to "err".
TEST(UsageInTerminal, NAtTheFirstPrompt) {
  if (!TmuxPane::Available()) GTEST_SKIP() << "tmux is not installed";
  TmuxPane pane;
  ASSERT_TRUE(pane.Start(std::string("'") + SONILO_BIN + "' '/zz'"));
  std::string strExpected =
      ExpectedUsageHead("unknown parameter \"/zz\"") + szExpectedPage1 + szExpectedPrompt;
  ASSERT_TRUE(pane.WaitForErr(strExpected)) << pane.Err();
  pane.SendKey("N");
  ASSERT_TRUE(pane.WaitForRc());
  EXPECT_EQ(pane.Rc(), "0\n");
  EXPECT_EQ(pane.Err(), strExpected);
}

// On the screen itself: after the answer the next page starts in the first
// column of the line below the prompt.
TEST(UsageInTerminal, PagesOnTheScreen) {
  if (!TmuxPane::Available()) GTEST_SKIP() << "tmux is not installed";
  TmuxPane pane;
  // false leaves standard error on the terminal, so "err" is never written and the test has to
  // poll the screen instead of calling WaitForErr.
  ASSERT_TRUE(pane.Start(std::string("'") + SONILO_BIN + "' '/?'", false));
  const std::string strPrompted = "times be can specified as hh:mm:ss.ms or ss.ms\n\nmore options? (y/n)\n";
  bool fPrompted = false;
  for (int i = 0; i < 100 && !fPrompted; ++i) {
    fPrompted = pane.Capture().find(strPrompted) != std::string::npos;
    if (!fPrompted) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(fPrompted) << pane.Capture();
  pane.SendKey("y");
  // Starting the match at the prompt proves the position: an echoed "y", an empty line or an
  // indent between the prompt and "/i:x" would break it.
  const std::string strNext = "more options? (y/n)\n/i:x   device number, default=0\n/sp    show level";
  bool fNext = false;
  for (int i = 0; i < 100 && !fNext; ++i) {
    fNext = pane.Capture().find(strNext) != std::string::npos;
    if (!fNext) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(fNext) << pane.Capture();
  pane.SendKey("n");
  ASSERT_TRUE(pane.WaitForRc());
  EXPECT_EQ(pane.Rc(), "0\n");
}

}  // namespace
