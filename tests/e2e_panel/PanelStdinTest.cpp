// Playing "-" from a pipe in a terminal: the seek keys, the direction key
// and the mouse say on the message row that the input is a pipe, and the
// playing goes on forwards; speed keys work.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "PanelPane.h"

namespace {

const char kNotice[] = "input is a pipe: no seeks";

size_t RowsWith(const std::vector<std::string>& vRows, const std::string& strText) {
  size_t c = 0;
  for (const std::string& r : vRows)
    if (r.find(strText) != std::string::npos) ++c;
  return c;
}

// The bytes field of the position row as a number (-1: none).
long long BytesShown(PanelPane& pane, int iTop) {
  std::string s;
  for (char ch : pane.Text(iTop + 5, 1, 13))
    if (ch >= '0' && ch <= '9') s += ch;
  return s.empty() ? -1 : std::stoll(s);
}

TEST(PanelStdin, SeeksOnAPipeSayItAndPlayingGoesOn) {
  if (!PanelPane::Available()) GTEST_SKIP() << "tmux is not installed";
  PanelPane pane;
  WriteToneWav(pane.Dir() + "/tone.wav", 30);
  const std::string strFifo = pane.Dir() + "/in.fifo";
  ASSERT_EQ(mkfifo(strFifo.c_str(), 0600), 0);
  // The writer waits for the program to open the FIFO; it ends when the
  // program has gone.
  ASSERT_EQ(std::system(("cat '" + pane.Dir() + "/tone.wav' > '" + strFifo + "' 2>/dev/null &").c_str()), 0);
  pane.Start("- < in.fifo", "sim:");
  ASSERT_TRUE(pane.WaitFor("x1.000 real"));
  const int iTop = pane.PanelTop();
  ASSERT_GE(iTop, 0);
  EXPECT_TRUE(pane.WaitFor("playing file -"));

  // A speed change reads a little of the stream again: no notice.
  pane.Keys("C-]");
  ASSERT_TRUE(pane.WaitFor("x2.000"));
  SleepMs(300);
  EXPECT_EQ(RowsWith(pane.Rows(), kNotice), 0u);
  pane.Literal("0");
  ASSERT_TRUE(pane.WaitFor("x1.000"));

  for (const char* pszKey : {"Right", "PageUp", "Home", "End"}) {
    pane.Keys(pszKey);
    ASSERT_TRUE(pane.WaitFor(kNotice)) << pszKey;
  }
  pane.Literal("b");
  pane.Click(iTop + 4, 40);
  SleepMs(200);
  EXPECT_EQ(RowsWith(pane.Rows(), kNotice), 1u);
  EXPECT_EQ(RowsWith(pane.Rows(), "backward"), 0u) << "the direction stays forwards";
  // Still playing forwards, and well short of the 30 s that End would reach.
  const long long llBefore = BytesShown(pane, iTop);
  ASSERT_GT(llBefore, 0);
  ASSERT_TRUE(pane.WaitUntil([&](const std::vector<std::string>&) {
    return BytesShown(pane, iTop) > llBefore;
  }));
  EXPECT_LT(BytesShown(pane, iTop), 10LL * 44100 * 4);
  EXPECT_EQ(pane.ExitCode(), -1);
  pane.Keys("Escape");
  ASSERT_TRUE(pane.WaitUntil([&](const std::vector<std::string>&) { return pane.ExitCode() != -1; }));
  EXPECT_EQ(pane.ExitCode(), 27);
}

}  // namespace
