// File names in any script on the panel, cell for cell, in a UTF-8 and in
// the C locale; and names with escape sequences through the error lines:
// nothing raw reaches the terminal, files get the name unchanged.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "PanelPane.h"

namespace {

std::string ScreenText(PanelPane& pane) {
  std::string s;
  for (const std::string& r : pane.Rows()) s += r + "\n";
  return s;
}

class PanelNames : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!PanelPane::Available()) GTEST_SKIP() << "tmux is not installed";
  }
};

// A shell word that makes the bytes (printf's octal escapes for sh).
std::string Bytes(const std::string& s) {
  std::string strFormat;
  char ach[8];
  for (unsigned char b : s) {
    std::snprintf(ach, sizeof ach, "\\%03o", b);
    strFormat += ach;
  }
  return "\"$(printf '" + strFormat + "')\"";
}

TEST_F(PanelNames, DrawnAsTheShellListsThem) {
  const struct {
    const char* pszName;
    bool fUtf8;
    const char* pszShown;  // the name's cells as the pane shows them
    int cCells;
  } cases[] = {
      {"Caf\xC3\xA9.wav", true, "Caf\xC3\xA9.wav", 8},
      {"Name\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.wav", true, "Name\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.wav", 14},
      {"Xe\xCC\x81.wav", true, "Xe\xCC\x81.wav", 6},
      {"Smile\xF0\x9F\x98\x80.wav", true, "Smile\xF0\x9F\x98\x80.wav", 11},
      {"Caf\xE9.wav", true, "Caf?.wav", 8},
      {"Caf\xC3\xA9.wav", false, "Caf??.wav", 9},
      {"Name\xE6\x97\xA5.wav", false, "Name???.wav", 11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pszShown) + (c.fUtf8 ? " in UTF-8" : " in C"));
    PanelPane pane;
    pane.Start("/r /ct:1 /o " + Bytes(c.pszName), "sim:capture=counter,pace=fast",
               c.fUtf8 ? "" : "LC_ALL=C");
    ASSERT_TRUE(pane.WaitUntil([&](const std::vector<std::string>&) { return pane.ExitCode() >= 0; }))
        << ScreenText(pane);
    const std::string strBorder = c.fUtf8 ? "\u2502" : "|";
    const std::string strRow = strBorder + "recording file " + c.pszShown +
                               std::string(static_cast<size_t>(78 - 15 - c.cCells), ' ') + strBorder;
    bool fFound = false;
    for (const std::string& r : pane.Rows()) fFound = fFound || r == strRow;
    EXPECT_TRUE(fFound) << strRow << "\n" << ScreenText(pane);
    // The file has the name as given.
    std::ifstream f(pane.Dir() + "/" + c.pszName);
    EXPECT_TRUE(f.good());
  }
}

TEST_F(PanelNames, LongNamesKeepTheirExtension) {
  PanelPane pane;
  const std::string strName = "Long" + std::string(60, 'n') + "\xE6\x97\xA5\xE6\x9C\xAC.wav";
  pane.Start("/r /ct:1 /o " + Bytes(strName), "sim:capture=counter,pace=fast");
  ASSERT_TRUE(pane.WaitUntil([&](const std::vector<std::string>&) { return pane.ExitCode() >= 0; }));
  // 63 cells: 58 of the name, the cut, the extension; the wide characters
  // that did not fit are cut whole.
  const std::string strRow = "\u2502recording file Long" + std::string(54, 'n') + "\u2026.wav\u2502";
  bool fFound = false;
  for (const std::string& r : pane.Rows()) fFound = fFound || r == strRow;
  EXPECT_TRUE(fFound) << strRow << "\n" << ScreenText(pane);
}

// Names with an SGR and an OSC sequence through the error lines and the
// panel: the sequences show as text, the terminal keeps its colours and
// title; standard error to a file gets the bytes unchanged.
TEST_F(PanelNames, EscapeSequencesNeverReachTheTerminal) {
  const std::string strSgr = "\x1b[31mRed.wav";
  const std::string strOsc = "\x1b]2;Pwned\x07.wav";
  const struct {
    std::string strArgs;
    std::string strShown;
  } cases[] = {
      {Bytes(strSgr), "\\x1b[31mRed.wav could not be opened"},
      {Bytes(strOsc), "\\x1b]2;Pwned\\x07.wav could not be opened"},
      {"/r /o " + Bytes("/nonexistent/" + strSgr), "/nonexistent/\\x1b[31mRed.wav could not be opened"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.strShown);
    PanelPane pane;
    pane.SetStderrToFile(false);
    pane.Start(c.strArgs, "sim:capture=counter,pace=fast");
    ASSERT_TRUE(pane.WaitUntil([&](const std::vector<std::string>&) { return pane.ExitCode() >= 0; }))
        << ScreenText(pane);
    EXPECT_NE(pane.ExitCode(), 0);
    EXPECT_TRUE(pane.WaitFor(c.strShown)) << ScreenText(pane);
    for (const std::vector<PaneCell>& row : pane.Cells())
      for (const PaneCell& cell : row) EXPECT_EQ(cell.iForeground, -1) << ScreenText(pane);
    std::string strTitle = pane.Tmux("display -p -t t '#{pane_title}'");
    EXPECT_EQ(strTitle.find("Pwned"), std::string::npos) << strTitle;
  }
  PanelPane pane;
  pane.Start(Bytes(strSgr), "sim:");
  ASSERT_TRUE(pane.WaitUntil([&](const std::vector<std::string>&) { return pane.ExitCode() >= 0; }));
  std::ifstream f(pane.Dir() + "/err", std::ios::binary);
  const std::string strErr((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_NE(strErr.find(strSgr + " could not be opened"), std::string::npos) << strErr;
}

}  // namespace
