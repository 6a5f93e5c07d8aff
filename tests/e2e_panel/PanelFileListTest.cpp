// Several files in a terminal: "k of n" on the panel, ">" and "<" to the
// next and the previous file, Esc ends the whole run; "--quiet" draws
// nothing and still takes Esc.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "PanelPane.h"

namespace {

size_t RowsWith(const std::vector<std::string>& vRows, const std::string& strText) {
  size_t c = 0;
  for (const std::string& r : vRows)
    if (r.find(strText) != std::string::npos) ++c;
  return c;
}

TEST(PanelFileList, NextPreviousAndEsc) {
  if (!PanelPane::Available()) GTEST_SKIP() << "tmux is not installed";
  PanelPane pane;
  for (const char* psz : {"one.wav", "two.wav", "three.wav"}) WriteToneWav(pane.Dir() + "/" + psz, 20);
  pane.Start("one.wav two.wav three.wav", "sim:");
  ASSERT_TRUE(pane.WaitFor("playing file 1 of 3: one.wav"));
  pane.Literal(">");
  ASSERT_TRUE(pane.WaitFor("playing file 2 of 3: two.wav"));
  pane.Literal(">");
  ASSERT_TRUE(pane.WaitFor("playing file 3 of 3: three.wav"));
  pane.Literal("<");
  ASSERT_TRUE(pane.WaitUntil([](const std::vector<std::string>& v) {
    return RowsWith(v, "playing file 2 of 3: two.wav") >= 2;
  })) << "the second file again";
  EXPECT_EQ(pane.ExitCode(), -1);
  pane.Keys("Escape");
  ASSERT_TRUE(pane.WaitUntil([&](const std::vector<std::string>&) { return pane.ExitCode() != -1; }));
  EXPECT_EQ(pane.ExitCode(), 27);
  EXPECT_EQ(RowsWith(pane.Rows(), "3 of 3"), 1u) << "Esc ends the run, not the file";
}

// The second file goes on on the first one's device stream: pausing shows
// its own position heard (not the stream's), and a seek moves in it.
TEST(PanelFileList, TheNextFileOnTheSameStreamPausesAndSeeksAsItsOwn) {
  if (!PanelPane::Available()) GTEST_SKIP() << "tmux is not installed";
  const long kBytesPerSecond = 176400;
  PanelPane pane;
  WriteToneWav(pane.Dir() + "/one.wav", 1);
  WriteToneWav(pane.Dir() + "/two.wav", 20);
  const std::string strTrace = pane.Dir() + "/trace";
  pane.Start("one.wav two.wav", "sim:", "SONILO_AUDIO_TRACE=" + strTrace);
  ASSERT_TRUE(pane.WaitFor("playing file 2 of 2: two.wav"));
  SleepMs(800);
  pane.Keys("Space");
  ASSERT_TRUE(pane.WaitFor("paused"));
  SleepMs(300);  // the fields settle on the paused position
  // Every file draws its panel under the one before: the second one's.
  int T = -1;
  const std::vector<std::string> vRows = pane.Rows();
  for (size_t i = 0; i < vRows.size(); ++i)
    if (vRows[i].find("playing file 2 of 2") != std::string::npos) T = static_cast<int>(i) - 3;
  ASSERT_GE(T, 0);
  const long lShown = Digits(pane.Text(T + 5, 1, 13));
  EXPECT_GT(lShown, kBytesPerSecond / 4) << pane.Text(T + 5, 1, 40);
  EXPECT_LT(lShown, kBytesPerSecond * 3 / 2) << pane.Text(T + 5, 1, 40);
  pane.Keys("Right");
  EXPECT_TRUE(pane.WaitUntil([&](const std::vector<std::string>&) {
    return Digits(pane.Text(T + 5, 1, 13)) == lShown + kBytesPerSecond;
  })) << lShown << " " << pane.Text(T + 5, 1, 40);
  pane.Keys("Escape");
  ASSERT_TRUE(pane.WaitUntil([&](const std::vector<std::string>&) { return pane.ExitCode() != -1; }));
  EXPECT_EQ(pane.ExitCode(), 27);
  EXPECT_EQ(std::system(("test $(grep -c ' open index=' '" + strTrace + "') -eq 1").c_str()), 0)
      << "the two files on one open of the device";
}

TEST(PanelFileList, QuietDrawsNothingAndTakesEsc) {
  if (!PanelPane::Available()) GTEST_SKIP() << "tmux is not installed";
  PanelPane pane;
  WriteToneWav(pane.Dir() + "/one.wav", 20);
  pane.Start("--quiet one.wav", "sim:", "SONILO_AUDIO_TRACE=" + pane.Dir() + "/trace");
  // The device runs, yet the pane stays empty.
  ASSERT_TRUE(pane.WaitUntil([&](const std::vector<std::string>&) {
    return std::system(("grep -q ' start' '" + pane.Dir() + "/trace'").c_str()) == 0;
  }));
  SleepMs(300);
  EXPECT_EQ(pane.PanelTop(), -1);
  EXPECT_EQ(RowsWith(pane.Rows(), "one.wav"), 0u);
  pane.Keys("Escape");
  ASSERT_TRUE(pane.WaitUntil([&](const std::vector<std::string>&) { return pane.ExitCode() != -1; }));
  EXPECT_EQ(pane.ExitCode(), 27);
}

}  // namespace
