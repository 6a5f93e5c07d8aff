// Model of the text screen and of what the terminal shows of it.
//
// The model holds a code-page byte and an attribute per cell. Beside it the
// screen remembers, per cell, what the terminal was last sent; Render sends
// the cells that the program wrote and that differ from that, as ANSI/xterm
// sequences. Cells the program never wrote are never sent, so the shell's
// text around the panel stays as it is. Model row r is shown on terminal row
// r + RowShift() (0 until the drawing is moved, after a resize or a return
// to the foreground); rows that fall outside the terminal are not sent.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "NameLayout.h"

#include "os2def.h"

namespace vio {

// A cell shows its code-page byte ch, or, with a glyph number, a text of
// its own (a character of a file name); kWideTail is the right half of a
// wide character.
struct Cell {
  BYTE ch;
  BYTE attr;
  ULONG glyph = 0;
  bool operator==(const Cell& o) const { return ch == o.ch && attr == o.attr && glyph == o.glyph; }
  bool operator!=(const Cell& o) const { return !(*this == o); }
};

constexpr BYTE kNormalAttribute = 0x07;  // grey on black: the terminal's own colours
constexpr Cell kBlankCell = {' ', kNormalAttribute, 0};
constexpr ULONG kWideTail = 0xFFFFFFFFu;

class Screen {
 public:
  Screen(USHORT usRows, USHORT usCols);

  USHORT Rows() const { return usRows_; }
  USHORT Cols() const { return usCols_; }
  Cell At(USHORT usRow, USHORT usCol) const { return model_[Index(usRow, usCol)]; }
  // The model's row as text (the bytes), for tests.
  std::string RowText(USHORT usRow) const;

  // Writes cb bytes from (row, col), wrapping to the next row and stopping at
  // the end of the screen; pbAttr null keeps the cells' attributes. Returns
  // false (nothing written) when the position lies outside.
  bool Write(USHORT usRow, USHORT usCol, const char* pch, size_t cb, const BYTE* pbAttr);

  // Writes the cells of a laid-out name from (row, col) within the row,
  // keeping the cells' attributes; false when the position lies outside.
  bool WriteName(USHORT usRow, USHORT usCol, const std::vector<NameCell>& cells);

  // Moves the lines of the rectangle (rows and columns inclusive, clipped to
  // the screen) up by cLines, filling the lines that come in with fill.
  // Returns false when the rectangle is empty. *pfWholeScreen tells whether
  // it covered the screen: then the terminal must scroll by the returned
  // *pcTerminalLines (the model and the terminal's record have moved with
  // it), otherwise the rectangle's cells are sent by Render.
  bool ScrollUp(USHORT usTop, USHORT usLeft, USHORT usBottom, USHORT usRight, ULONG cLines,
                Cell fill, bool* pfWholeScreen, USHORT* pcTerminalLines);

  // The terminal's real size: the rows it has and the model's columns it
  // shows.
  void SetVisible(USHORT usRows, USHORT usCols);
  USHORT VisibleRows() const { return usVisibleRows_; }
  USHORT VisibleCols() const { return usVisibleCols_; }
  // The terminal's content is unknown (resized, continued after a stop):
  // the next changes are sent whatever it showed.
  void ForgetTerminal();
  // The terminal's content is unknown and every cell the program ever wrote
  // is to be sent again by the next Render.
  void RedrawAll();
  // The first and last model row with a cell the program wrote and the
  // column after the rightmost such cell; false when it wrote none.
  bool DrawnArea(USHORT* pusTop, USHORT* pusBottom, USHORT* pusRightEnd) const;
  // Terminal row of model row 0 (may be negative).
  int RowShift() const { return iRowShift_; }
  void SetRowShift(int iShift) { iRowShift_ = iShift; }

  // A terminal without colours: attributes are shown as bold (yellow and
  // the other highlights) or reverse video (red, a coloured background).
  void SetMono(bool fMono) { fMono_ = fMono; }

  // Whether cells were written since the last Render.
  bool HasWritten() const { return fAnyWritten_; }

  // Appends the sequences for the written cells that the terminal does not
  // show yet (only the rows with written cells are looked at), in code page
  // ulCodePage as UTF-8 or ASCII, and takes them as
  // shown. Appends nothing when nothing is to be sent. The sequences save
  // and restore the terminal's cursor and rendition around the changes.
  void Render(std::string& out, ULONG ulCodePage, bool fUtf8);

 private:
  size_t Index(USHORT usRow, USHORT usCol) const {
    return static_cast<size_t>(usRow) * usCols_ + usCol;
  }
  // Marks rows iFirst..iLast (inclusive) as holding written cells.
  void MarkRows(size_t iFirst, size_t iLast);

  USHORT usRows_;
  USHORT usCols_;
  USHORT usVisibleRows_;
  USHORT usVisibleCols_;
  std::vector<Cell> model_;
  std::vector<Cell> shown_;    // what the terminal was sent
  std::vector<char> known_;    // shown_ is valid
  std::vector<char> written_;  // the program wrote the cell since it was last sent
  std::vector<char> drawn_;    // the program ever wrote the cell
  int iRowShift_ = 0;
  std::vector<char> rowWritten_;  // the row holds a written cell
  bool fAnyWritten_ = false;
  bool fMono_ = false;
  std::vector<std::string> glyphs_;  // glyph n is glyphs_[n - 1]
  std::unordered_map<std::string, ULONG> glyphNumbers_;
  ULONG GlyphNumber(const std::string& strText);
  // Stores cell into the model at i (the written-cell bookkeeping).
  bool Store(size_t i, Cell cell);
};

// SGR sequence of a PC attribute: "\x1b[0m" for the normal attribute 0x07,
// else "\x1b[0;<fg>[;<bg>][;5]m" with a black background left as the
// terminal's own. Without colours (fMono): "\x1b[0m", "\x1b[0;1m" (bold) or
// "\x1b[0;7m" (reverse, for red and coloured backgrounds), ";5" for blink.
std::string SgrOfAttribute(BYTE attr, bool fMono = false);

}  // namespace vio
