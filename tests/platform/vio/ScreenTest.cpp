// Screen model: writes, attributes, wrapping, scrolling, what is sent to the
// terminal, and the code-page glyphs.
#include <gtest/gtest.h>

#include <string>

#include "CodePage.h"
#include "Screen.h"

namespace {

using vio::Screen;

std::string Rendered(Screen& s, ULONG ulCp = 850, bool fUtf8 = true) {
  std::string out;
  s.Render(out, ulCp, fUtf8);
  return out;
}

TEST(ScreenModel, WriteKeepsOrSetsAttributes) {
  Screen s(5, 80);
  BYTE attrYellow = 0x0E;
  ASSERT_TRUE(s.Write(1, 3, "abc", 3, &attrYellow));
  ASSERT_TRUE(s.Write(1, 4, "X", 1, nullptr));
  EXPECT_EQ(s.RowText(1).substr(0, 7), "   aXc ");
  EXPECT_EQ(s.At(1, 4).attr, 0x0E);  // kept from the attributed write
  EXPECT_EQ(s.At(1, 6).attr, 0x07);  // never written: grey
  EXPECT_FALSE(s.Write(5, 0, "x", 1, nullptr));
  EXPECT_FALSE(s.Write(0, 80, "x", 1, nullptr));
}

TEST(ScreenModel, WriteWrapsAndStopsAtTheEnd) {
  Screen s(3, 80);
  ASSERT_TRUE(s.Write(0, 78, "wxyz", 4, nullptr));
  EXPECT_EQ(s.RowText(0).substr(78), "wx");
  EXPECT_EQ(s.RowText(1).substr(0, 3), "yz ");
  ASSERT_TRUE(s.Write(2, 79, "123", 3, nullptr));
  EXPECT_EQ(s.At(2, 79).ch, '1');
  EXPECT_EQ(s.RowText(0).substr(0, 2), "  ");  // nothing wrapped around
}

TEST(ScreenModel, SendsOnlyWrittenChangedCells) {
  Screen s(5, 80);
  BYTE attr = 0x0E;
  s.Write(2, 4, "ab", 2, &attr);
  EXPECT_EQ(Rendered(s), "\x1b" "7\x1b[3;5H\x1b[0;93mab\x1b" "8");
  EXPECT_EQ(Rendered(s), "");                 // nothing new
  s.Write(2, 4, "ab", 2, nullptr);            // same content again
  EXPECT_EQ(Rendered(s), "");
  s.Write(2, 4, "aX", 2, nullptr);
  EXPECT_EQ(Rendered(s), "\x1b" "7\x1b[3;6H\x1b[0;93mX\x1b" "8");
  s.ForgetTerminal();                         // e.g. after Ctrl+Z and fg
  s.Write(2, 4, "aX", 2, nullptr);
  EXPECT_EQ(Rendered(s), "\x1b" "7\x1b[3;5H\x1b[0;93maX\x1b" "8");
}

TEST(ScreenModel, AttributeChangesWithinARun) {
  Screen s(2, 80);
  BYTE grey = 0x07, red = 0x0C;
  s.Write(0, 0, "a", 1, &grey);
  s.Write(0, 1, "b", 1, &red);
  EXPECT_EQ(Rendered(s), "\x1b" "7\x1b[1;1H\x1b[0ma\x1b[0;91mb\x1b" "8");
}

TEST(ScreenModel, CellsBeyondTheTerminalAreKeptNotSent) {
  Screen s(5, 80);
  s.SetVisible(3, 40);
  s.Write(4, 0, "low", 3, nullptr);
  s.Write(0, 45, "far", 3, nullptr);
  EXPECT_EQ(Rendered(s), "");
  EXPECT_EQ(s.RowText(4).substr(0, 3), "low");
  s.Write(0, 38, "edge", 4, nullptr);  // two cells fit
  EXPECT_EQ(Rendered(s), "\x1b" "7\x1b[1;39H\x1b[0med\x1b" "8");
}

TEST(ScreenModel, WholeScreenScrollMovesModelAndTerminalTogether) {
  Screen s(4, 80);
  s.Write(0, 0, "top", 3, nullptr);
  s.Write(3, 0, "bot", 3, nullptr);
  Rendered(s);
  bool fWhole = false;
  USHORT cLines = 0;
  BYTE abFill[2] = {' ', 0x07};
  ASSERT_TRUE(s.ScrollUp(0, 0, 0xFFFF, 0xFFFF, 2, vio::Cell{abFill[0], abFill[1]}, &fWhole, &cLines));
  EXPECT_TRUE(fWhole);
  EXPECT_EQ(cLines, 2);
  EXPECT_EQ(s.RowText(1).substr(0, 3), "bot");
  EXPECT_EQ(s.RowText(3).substr(0, 3), "   ");
  EXPECT_EQ(Rendered(s), "");  // the terminal scrolled by itself
  s.Write(1, 0, "bot", 3, nullptr);
  EXPECT_EQ(Rendered(s), "");  // it shows that already, one line higher
  s.Write(3, 0, "new", 3, nullptr);
  EXPECT_EQ(Rendered(s), "\x1b" "7\x1b[4;1H\x1b[0mnew\x1b" "8");
}

TEST(ScreenModel, ScrollOfARectangleRedrawsIt) {
  Screen s(4, 80);
  s.Write(1, 2, "abc", 3, nullptr);
  s.Write(2, 2, "def", 3, nullptr);
  Rendered(s);
  bool fWhole = true;
  USHORT cLines = 9;
  ASSERT_TRUE(s.ScrollUp(1, 2, 2, 4, 1, vio::Cell{'.', 0x0C}, &fWhole, &cLines));
  EXPECT_FALSE(fWhole);
  EXPECT_EQ(cLines, 0);
  EXPECT_EQ(s.RowText(1).substr(0, 6), "  def ");
  EXPECT_EQ(s.RowText(2).substr(0, 6), "  ... ");
  EXPECT_EQ(s.At(2, 3).attr, 0x0C);
  EXPECT_EQ(Rendered(s),
            "\x1b" "7\x1b[2;3H\x1b[0mdef\x1b[3;3H\x1b[0;91m...\x1b" "8");
  // As many lines as the rectangle has, or more: all blank.
  ASSERT_TRUE(s.ScrollUp(1, 2, 2, 4, 0xFFFF, vio::Cell{' ', 0x07}, &fWhole, &cLines));
  EXPECT_EQ(s.RowText(1).substr(0, 6), "      ");
  EXPECT_FALSE(s.ScrollUp(3, 0, 2, 79, 1, vio::Cell{' ', 0x07}, &fWhole, &cLines));
}

// Only rows with written cells are looked at: the rows a wrapped write
// reaches, and the rows that written cells moved to in a scroll, are all
// sent; HasWritten tells whether a Render has anything to look at.
TEST(ScreenModel, WrittenRowsAreFollowedThroughWrapsAndScrolls) {
  Screen s(4, 80);
  EXPECT_FALSE(s.HasWritten());
  s.Write(0, 78, "wxyz", 4, nullptr);
  EXPECT_TRUE(s.HasWritten());
  EXPECT_EQ(Rendered(s), "\x1b" "7\x1b[1;79H\x1b[0mwx\x1b[2;1Hyz\x1b" "8");
  EXPECT_FALSE(s.HasWritten());
  // Written on the bottom row and not yet sent, then the screen scrolls by
  // one: the cells are sent where they now stand.
  s.Write(3, 0, "new", 3, nullptr);
  bool fWhole = false;
  USHORT cLines = 0;
  ASSERT_TRUE(s.ScrollUp(0, 0, 0xFFFF, 0xFFFF, 1, vio::Cell{' ', 0x07}, &fWhole, &cLines));
  ASSERT_TRUE(fWhole);
  EXPECT_EQ(Rendered(s), "\x1b" "7\x1b[3;1H\x1b[0mnew\x1b" "8");
  // A scrolled rectangle that moved no written cell is still redrawn.
  s.Write(1, 0, "abc", 3, nullptr);
  Rendered(s);
  ASSERT_TRUE(s.ScrollUp(1, 0, 2, 2, 1, vio::Cell{'.', 0x07}, &fWhole, &cLines));
  EXPECT_EQ(Rendered(s), "\x1b" "7\x1b[2;1H\x1b[0mnew\x1b[3;1H...\x1b" "8");
}

// A write that changes no cell the terminal shows, or that repeats what is
// waiting to be sent, leaves nothing to do: HasWritten stays as it was, so
// that a panel rewriting unchanged fields costs no send. A cell the terminal
// may no longer show (forgotten) is sent again even when it is unchanged.
TEST(ScreenModel, UnchangedWritesLeaveNothingToSend) {
  Screen s(4, 80);
  BYTE grey = 0x07, red = 0x0C;
  s.Write(1, 10, "12:00", 5, &grey);
  ASSERT_TRUE(s.HasWritten());
  Rendered(s);
  s.Write(1, 10, "12:00", 5, &grey);
  s.Write(1, 10, "12:00", 5, nullptr);
  EXPECT_FALSE(s.HasWritten()) << "the same text again";
  s.Write(1, 10, "12:00", 5, &red);
  EXPECT_TRUE(s.HasWritten()) << "the attribute changed";
  EXPECT_EQ(Rendered(s), "\x1b" "7\x1b[2;11H\x1b[0;91m12:00\x1b" "8");
  // Changed and back before a send: the row is still looked at, and what
  // the terminal shows already is not sent.
  s.Write(1, 11, "3", 1, nullptr);
  s.Write(1, 11, "2", 1, nullptr);
  EXPECT_TRUE(s.HasWritten());
  EXPECT_EQ(Rendered(s), "");
  // A change that waits, then the same text again: sent once, as written.
  s.Write(1, 14, "5", 1, nullptr);
  s.Write(1, 14, "5", 1, nullptr);
  EXPECT_EQ(Rendered(s), "\x1b" "7\x1b[2;15H\x1b[0;91m5\x1b" "8");
  s.ForgetTerminal();
  s.Write(1, 10, "12:05", 5, nullptr);
  EXPECT_TRUE(s.HasWritten()) << "the terminal's content is unknown";
  EXPECT_EQ(Rendered(s), "\x1b" "7\x1b[2;11H\x1b[0;91m12:05\x1b" "8");
}

TEST(ScreenModel, RedrawAllSendsEveryDrawnCellShifted) {
  Screen s(6, 80);
  s.Write(2, 0, "ab", 2, nullptr);
  s.Write(3, 79, "cd", 2, nullptr);  // wraps: "d" on row 4
  Rendered(s);
  EXPECT_EQ(Rendered(s), "") << "nothing new";
  USHORT usTop = 0, usBottom = 0, usRightEnd = 0;
  ASSERT_TRUE(s.DrawnArea(&usTop, &usBottom, &usRightEnd));
  EXPECT_EQ(usTop, 2);
  EXPECT_EQ(usBottom, 4);
  EXPECT_EQ(usRightEnd, 80);
  // Shown three rows higher: model row 2 on terminal row 0.
  s.SetRowShift(-2);
  s.RedrawAll();
  EXPECT_EQ(Rendered(s), "\x1b" "7\x1b[1;1H\x1b[0mab\x1b[2;80Hc\x1b[3;1Hd\x1b" "8");
  // Rows shifted off the terminal are not sent.
  s.SetRowShift(-4);
  s.RedrawAll();
  EXPECT_EQ(Rendered(s), "\x1b" "7\x1b[1;1H\x1b[0md\x1b" "8");
  s.SetVisible(4, 80);
  s.SetRowShift(0);
  s.RedrawAll();
  EXPECT_EQ(Rendered(s), "\x1b" "7\x1b[3;1H\x1b[0mab\x1b[4;80Hc\x1b" "8")
      << "row 4 lies below a terminal of 4 rows";
  Screen empty(3, 80);
  EXPECT_FALSE(empty.DrawnArea(&usTop, &usBottom, &usRightEnd));
}

struct GlyphCase {
  ULONG ulCp;
  BYTE b;
  const char* pszUtf8;
  char chAscii;
};

TEST(CodePageGlyphs, BoxBlocksArrowsAndLetters) {
  const GlyphCase aCases[] = {
      {437, 0xC4, "\u2500", '-'}, {437, 0xB3, "\u2502", '|'}, {437, 0xDA, "\u250c", '+'},
      {437, 0xBF, "\u2510", '+'}, {437, 0xC0, "\u2514", '+'}, {437, 0xD9, "\u2518", '+'},
      {437, 0xC2, "\u252c", '+'}, {437, 0xC1, "\u2534", '+'}, {437, 0xC3, "\u251c", '+'},
      {437, 0xB4, "\u2524", '+'}, {437, 0xDB, "\u2588", '#'}, {437, 0xFE, "\u25a0", '#'},
      {437, 0xDD, "\u258c", '#'},  // the half block exists in 437 only
      {850, 0xDD, "\u00a6", '|'},
      {850, 0xC4, "\u2500", '-'}, {850, 0xDB, "\u2588", '#'},
      {437, 0x18, "\u2191", '^'}, {437, 0x19, "\u2193", 'v'}, {437, 0x1A, "\u2192", '>'},
      {437, 0x1B, "\u2190", '<'}, {437, 0x84, "\u00e4", 'a'}, {850, 0x9B, "\u00f8", 'o'},
      {437, 0x9B, "\u00a2", 'c'}, {850, 'A', "A", 'A'}, {437, 0x00, " ", ' '},
  };
  for (const GlyphCase& c : aCases) {
    EXPECT_STREQ(vio::GlyphUtf8(c.ulCp, c.b), c.pszUtf8) << c.ulCp << " " << int(c.b);
    EXPECT_EQ(vio::GlyphAscii(c.ulCp, c.b), c.chAscii) << c.ulCp << " " << int(c.b);
  }
}

TEST(CodePageGlyphs, RenderedInTheActiveCodePage) {
  Screen s(1, 80);
  s.Write(0, 0, "\xDA\xC4\xDD", 3, nullptr);
  EXPECT_EQ(Rendered(s, 437, true), "\x1b" "7\x1b[1;1H\x1b[0m\u250c\u2500\u258c\x1b" "8");
  s.ForgetTerminal();
  s.Write(0, 0, "\xDA\xC4\xDD", 3, nullptr);
  EXPECT_EQ(Rendered(s, 850, true), "\x1b" "7\x1b[1;1H\x1b[0m\u250c\u2500\u00a6\x1b" "8");
  s.ForgetTerminal();
  s.Write(0, 0, "\xDA\xC4\xDD", 3, nullptr);
  EXPECT_EQ(Rendered(s, 437, false), "\x1b" "7\x1b[1;1H\x1b[0m+-#\x1b" "8");
}

TEST(CodePageGlyphs, ArrowsPlaceTheCursorAnew) {
  Screen s(1, 80);
  s.Write(0, 0, "\x18x", 2, nullptr);
  EXPECT_EQ(Rendered(s, 437, true), "\x1b" "7\x1b[1;1H\x1b[0m\u2191\x1b[1;2Hx\x1b" "8");
}

TEST(CodePageGlyphs, TypedCharactersAndLocale) {
  EXPECT_EQ(vio::ByteOfCodePoint(850, 0xE4), 0x84);  // a umlaut
  EXPECT_EQ(vio::ByteOfCodePoint(437, 'q'), 'q');
  EXPECT_EQ(vio::ByteOfCodePoint(850, 0x20AC), -1);  // no euro sign
  EXPECT_EQ(vio::ByteOfCodePoint(437, 0xF8), -1);    // o slash is 850 only
  EXPECT_EQ(vio::ByteOfCodePoint(850, 0xF8), 0x9B);
  EXPECT_TRUE(vio::LocaleIsUtf8(nullptr, nullptr, "de_DE.UTF-8"));
  EXPECT_TRUE(vio::LocaleIsUtf8("", "C.utf8", "C"));
  EXPECT_FALSE(vio::LocaleIsUtf8("C", nullptr, "en_US.UTF-8"));  // LC_ALL wins
  EXPECT_FALSE(vio::LocaleIsUtf8(nullptr, nullptr, nullptr));
  EXPECT_FALSE(vio::LocaleIsUtf8(nullptr, "de_DE.ISO-8859-1", nullptr));
}

TEST(Attributes, SixteenColours) {
  EXPECT_EQ(vio::SgrOfAttribute(0x07), "\x1b[0m");  // the terminal's own colours
  EXPECT_EQ(vio::SgrOfAttribute(0x87), "\x1b[0;37;5m");
  EXPECT_EQ(vio::SgrOfAttribute(0x0F), "\x1b[0;97m");
  EXPECT_EQ(vio::SgrOfAttribute(0x0E), "\x1b[0;93m");
  EXPECT_EQ(vio::SgrOfAttribute(0x0C), "\x1b[0;91m");
  EXPECT_EQ(vio::SgrOfAttribute(0x1F), "\x1b[0;97;44m");
  EXPECT_EQ(vio::SgrOfAttribute(0x41), "\x1b[0;34;41m");
  EXPECT_EQ(vio::SgrOfAttribute(0xF0), "\x1b[0;30;47;5m");
}

TEST(Attributes, WithoutColoursWarningsStayVisible) {
  // No colour numbers at all; yellow is bold, red reverse, blink kept.
  EXPECT_EQ(vio::SgrOfAttribute(0x07, true), "\x1b[0m");
  EXPECT_EQ(vio::SgrOfAttribute(0x0E, true), "\x1b[0;1m");
  EXPECT_EQ(vio::SgrOfAttribute(0x0C, true), "\x1b[0;7m");
  EXPECT_EQ(vio::SgrOfAttribute(0x1F, true), "\x1b[0;7m");
  EXPECT_EQ(vio::SgrOfAttribute(0x8E, true), "\x1b[0;1;5m");
  vio::Screen screen(2, 80);
  screen.SetMono(true);
  const BYTE attrYellow = 0x0E, attrRed = 0x0C;
  screen.Write(0, 0, "ab", 2, &attrYellow);
  screen.Write(0, 2, "c", 1, &attrRed);
  std::string out;
  screen.Render(out, 437, true);
  EXPECT_NE(out.find("\x1b[0;1ma"), std::string::npos);
  EXPECT_NE(out.find("\x1b[0;7mc"), std::string::npos);
  EXPECT_EQ(out.find(";93"), std::string::npos);
  EXPECT_EQ(out.find(";91"), std::string::npos);
}

}  // namespace
