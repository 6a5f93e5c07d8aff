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
