// File names laid out in cells, and the visible form of control characters
// in what goes to a terminal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../../platform/cp/TerminalStreams.h"
#include "NameLayout.h"

namespace {

// The cells as the terminal shows them: each cell's text, "" for the right
// half of a wide character written as "|".
std::string Shown(const std::vector<vio::NameCell>& cells) {
  std::string s;
  for (const vio::NameCell& c : cells) s += c.strText.empty() ? "|" : c.strText;
  return s;
}

std::string Model(const std::vector<vio::NameCell>& cells) {
  std::string s;
  for (const vio::NameCell& c : cells) s += c.chModel;
  return s;
}

TEST(NameLayout, AsTheShellListsThem) {
  struct Case {
    const char* pszName;
    bool fUtf8;
    const char* pszShown;  // in 12 cells
  } cases[] = {
      {"Caf\xC3\xA9.wav", true, "Caf\xC3\xA9.wav    "},
      {"\xE6\x97\xA5\xE6\x9C\xAC.wav", true, "\xE6\x97\xA5|\xE6\x9C\xAC|.wav    "},  // wide: two cells
      {"e\xCC\x81.wav", true, "e\xCC\x81.wav       "},       // combining: no cell
      {"\xF0\x9F\x98\x80.wav", true, "\xF0\x9F\x98\x80|.wav      "},  // emoji: two cells
      {"caf\xE9.wav", true, "caf?.wav    "},                // Latin-1 byte: no UTF-8
      {"\x1b[31m.wav", true, "^[[31m.wav  "},               // Esc visible
      {"a\x7f\xC2\x9B.wav", true, "a^?\\x9b.wav "},           // DEL, C1
      {"Caf\xC3\xA9.wav", false, "Caf??.wav   "},           // C locale: "?" per byte
      {"\x1b" "b.wav", false, "^[b.wav     "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszName);
    const std::string strName = c.pszName;
    const std::vector<vio::NameCell> cells = vio::LayOutName(strName.data(), strName.size(), 12, c.fUtf8);
    ASSERT_EQ(cells.size(), 12u);
    EXPECT_EQ(Shown(cells), c.pszShown);
  }
  // The model keeps ASCII, and "?" for what is not.
  const std::string strCafe = "Caf\xC3\xA9.wav";
  EXPECT_EQ(Model(vio::LayOutName(strCafe.data(), strCafe.size(), 10, true)), "Caf?.wav  ");
}

TEST(NameLayout, LongNamesAreCutOnACharacterKeepingTheExtension) {
  const std::string strLong = "abcdefghijklmnopqrstuvwxyz.wav";
  EXPECT_EQ(Shown(vio::LayOutName(strLong.data(), strLong.size(), 12, true)),
            "abcdefg\xE2\x80\xA6.wav");
  EXPECT_EQ(Shown(vio::LayOutName(strLong.data(), strLong.size(), 12, false)), "abcdefg~.wav");
  // A wide character that does not fit before the cut leaves a blank.
  const std::string strWide = "ab\xE6\x97\xA5\xE6\x9C\xAC\xE6\x97\xA5\xE6\x9C\xAC.wav";
  EXPECT_EQ(Shown(vio::LayOutName(strWide.data(), strWide.size(), 10, true)),
            "ab\xE6\x97\xA5| \xE2\x80\xA6.wav");
  // An extension longer than half the cells is not kept: the end is cut.
  const std::string strExt = "name.longextension";
  EXPECT_EQ(Shown(vio::LayOutName(strExt.data(), strExt.size(), 8, true)),
            "name.lo\xE2\x80\xA6");
  // A dot that begins the name is no extension.
  const std::string strDot = ".abcdefghij";
  EXPECT_EQ(Shown(vio::LayOutName(strDot.data(), strDot.size(), 6, true)), ".abcd\xE2\x80\xA6");
  EXPECT_EQ(Shown(vio::LayOutName("", 0, 3, true)), "   ");
}

TEST(TerminalText, ControlCharactersBecomeVisible) {
  struct Case {
    std::string strIn;
    bool fUtf8;
    std::string strOut;
  } cases[] = {
      {"file \x1b[31mx.wav\n", true, "file \\x1b[31mx.wav\n"},
      {"\x1b]2;t\x07\r\t\b", true, "\\x1b]2;t\\x07\r\t\b"},
      {"a\x7f" "b", true, "a\\x7fb"},
      {"\xC2\x9B" "1m \xC3\xA9", true, "\\xc2\\x9b1m \xC3\xA9"},  // UTF-8 C1 and a letter
      {"\xC2\xA0", true, "\xC2\xA0"},
      {"\x9B" "1m \xE9", false, "\\x9b1m \xE9"},  // 8-bit C1, Latin-1 letter kept
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.strOut);
    std::string out;
    bool fPending = false;
    cp::AppendVisible(out, c.strIn.data(), c.strIn.size(), c.fUtf8, &fPending);
    EXPECT_FALSE(fPending);
    EXPECT_EQ(out, c.strOut);
  }
  // A C1 control split across two writes is still caught.
  std::string out;
  bool fPending = false;
  cp::AppendVisible(out, "x\xC2", 2, true, &fPending);
  EXPECT_TRUE(fPending);
  cp::AppendVisible(out, "\x9B", 1, true, &fPending);
  EXPECT_EQ(out, "x\\xc2\\x9b");
}

}  // namespace
