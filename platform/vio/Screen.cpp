// Screen model and the sequences that bring the terminal up to it.
#include "Screen.h"

#include <algorithm>
#include <cstdio>

#include "CodePage.h"

namespace vio {

namespace {

// PC colour numbers (blue = 1, red = 4) in ANSI order (red = 1, blue = 4).
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Glyphs whose width terminals may take as two cells (symbols and arrows
// outside the box-drawing and block ranges): the cursor is placed anew after
// them.
bool MayBeWide(const char* pszUtf8) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(pszUtf8);
  if (p[0] != 0xE2) return false;
  unsigned u = (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);  // low 12 bits of U+2xxx
  return !(u >= 0x500 && u < 0x5A0);
}

void AppendCursor(std::string& out, USHORT usRow, USHORT usCol) {
  char ach[32];
  std::snprintf(ach, sizeof ach, "\x1b[%u;%uH", usRow + 1u, usCol + 1u);
  out += ach;
}

}  // namespace

std::string SgrOfAttribute(BYTE attr, bool fMono) {
  // The normal attribute is the terminal's own colours, and a black
  // background is the terminal's own background: the panel suits light and
  // dark terminals alike.
  if (attr == kNormalAttribute) return "\x1b[0m";
  int fg = attr & 0x0F;
  int bg = (attr >> 4) & 0x07;
  if (fMono) {
    const bool fReverse = (fg & 0x07) == 4 || bg != 0;  // red stands out most
    std::string s = fReverse ? "\x1b[0;7" : "\x1b[0;1";
    if (attr & 0x80) s += ";5";
    return s + "m";
  }
  char ach[40];
  char achBg[16] = "";
  if (bg) std::snprintf(achBg, sizeof achBg, ";%d", 40 + kAnsiOfPc[bg]);
  std::snprintf(ach, sizeof ach, "\x1b[0;%d%s%sm",
                fg < 8 ? 30 + kAnsiOfPc[fg] : 90 + kAnsiOfPc[fg - 8], achBg,
                (attr & 0x80) ? ";5" : "");
  return ach;
}

Screen::Screen(USHORT usRows, USHORT usCols)
    : usRows_(std::max<USHORT>(usRows, 1)),
      usCols_(std::max<USHORT>(usCols, 1)),
      usVisibleRows_(usRows_),
      usVisibleCols_(usCols_),
      model_(static_cast<size_t>(usRows_) * usCols_, kBlankCell),
      shown_(model_.size(), kBlankCell),
      known_(model_.size(), 0),
      written_(model_.size(), 0),
      drawn_(model_.size(), 0),
      rowWritten_(usRows_, 0) {}

void Screen::MarkRows(size_t iFirst, size_t iLast) {
  for (size_t r = iFirst; r <= iLast && r < rowWritten_.size(); ++r) rowWritten_[r] = 1;
  fAnyWritten_ = true;
}

std::string Screen::RowText(USHORT usRow) const {
  std::string s;
  if (usRow >= usRows_) return s;
  for (USHORT c = 0; c < usCols_; ++c) s.push_back(static_cast<char>(At(usRow, c).ch));
  return s;
}

bool Screen::Write(USHORT usRow, USHORT usCol, const char* pch, size_t cb, const BYTE* pbAttr) {
  if (usRow >= usRows_ || usCol >= usCols_) return false;
  size_t i = Index(usRow, usCol);
  size_t n = std::min(cb, model_.size() - i);
  // A cell that keeps its content and is either waiting to be sent or shown
  // as it is needs nothing: rewriting an unchanged field leaves no work.
  size_t iFirst = model_.size(), iLast = 0;
  for (size_t k = 0; k < n; ++k, ++i) {
    Cell cell = model_[i];
    cell.ch = static_cast<BYTE>(pch[k]);
    cell.glyph = 0;
    if (pbAttr) cell.attr = *pbAttr;
    if (!Store(i, cell)) continue;
    iFirst = std::min(iFirst, i);
    iLast = i;
  }
  if (iFirst <= iLast) MarkRows(iFirst / usCols_, iLast / usCols_);
  return true;
}

bool Screen::Store(size_t i, Cell cell) {
  drawn_[i] = 1;
  if (cell == model_[i] && (written_[i] || (known_[i] && shown_[i] == cell))) return false;
  model_[i] = cell;
  written_[i] = 1;
  return true;
}

ULONG Screen::GlyphNumber(const std::string& strText) {
  auto it = glyphNumbers_.find(strText);
  if (it != glyphNumbers_.end()) return it->second;
  glyphs_.push_back(strText);
  const ULONG ul = static_cast<ULONG>(glyphs_.size());
  glyphNumbers_.emplace(strText, ul);
  return ul;
}

bool Screen::WriteName(USHORT usRow, USHORT usCol, const std::vector<NameCell>& cells) {
  if (usRow >= usRows_ || usCol >= usCols_) return false;
  const size_t n = std::min<size_t>(cells.size(), usCols_ - usCol);
  bool fAny = false;
  for (size_t k = 0; k < n; ++k) {
    const size_t i = Index(usRow, static_cast<USHORT>(usCol + k));
    Cell cell = model_[i];
    const NameCell& nc = cells[k];
    cell.ch = static_cast<BYTE>(nc.chModel);
    // Plain ASCII stays a code-page byte; anything else is a glyph of its own.
    const bool fPlain = nc.strText.size() == 1 && static_cast<unsigned char>(nc.strText[0]) < 0x80;
    cell.glyph = nc.strText.empty() ? kWideTail : fPlain ? 0 : GlyphNumber(nc.strText);
    if (fPlain) cell.ch = static_cast<BYTE>(nc.strText[0]);
    fAny = Store(i, cell) || fAny;
  }
  if (fAny) MarkRows(usRow, usRow);
  return true;
}

bool Screen::ScrollUp(USHORT usTop, USHORT usLeft, USHORT usBottom, USHORT usRight, ULONG cLines,
                      Cell fill, bool* pfWholeScreen, USHORT* pcTerminalLines) {
  *pfWholeScreen = false;
  *pcTerminalLines = 0;
  usBottom = std::min<USHORT>(usBottom, usRows_ - 1);
  usRight = std::min<USHORT>(usRight, usCols_ - 1);
  if (usTop > usBottom || usLeft > usRight) return false;
  ULONG cHeight = usBottom - usTop + 1u;
  ULONG cMove = std::min(cLines, cHeight);
  if (cMove == 0) return true;
  bool fWhole = usTop == 0 && usLeft == 0 && usBottom == usRows_ - 1 && usRight == usCols_ - 1;
  for (ULONG r = usTop; r <= usBottom; ++r) {
    for (USHORT c = usLeft; c <= usRight; ++c) {
      size_t iTo = Index(static_cast<USHORT>(r), c);
      bool fFromBelow = r + cMove <= usBottom;
      size_t iFrom = fFromBelow ? Index(static_cast<USHORT>(r + cMove), c) : 0;
      if (fWhole) {
        // The terminal scrolls too: its record moves with the model; the
        // lines that come in show the terminal's own blank.
        model_[iTo] = fFromBelow ? model_[iFrom] : fill;
        shown_[iTo] = fFromBelow ? shown_[iFrom] : kBlankCell;
        known_[iTo] = fFromBelow ? known_[iFrom] : 0;
        written_[iTo] = fFromBelow ? written_[iFrom] : 0;
        drawn_[iTo] = fFromBelow ? drawn_[iFrom] : 0;
      } else {
        model_[iTo] = fFromBelow ? model_[iFrom] : fill;
        written_[iTo] = 1;
        drawn_[iTo] = 1;
      }
    }
  }
  if (fWhole) {
    // Written cells moved with the lines: every row may hold some now.
    MarkRows(0, usRows_ - 1u);
  } else {
    MarkRows(usTop, usBottom);
  }
  *pfWholeScreen = fWhole;
  if (fWhole) *pcTerminalLines = static_cast<USHORT>(std::min<ULONG>(cMove, usVisibleRows_));
  return true;
}

void Screen::SetVisible(USHORT usRows, USHORT usCols) {
  usVisibleRows_ = usRows;  // terminal rows: shifted model rows may reach all of them
  usVisibleCols_ = std::min(usCols, usCols_);
}

void Screen::ForgetTerminal() { std::fill(known_.begin(), known_.end(), 0); }

void Screen::RedrawAll() {
  ForgetTerminal();
  written_ = drawn_;
  MarkRows(0, usRows_ - 1u);
}

bool Screen::DrawnArea(USHORT* pusTop, USHORT* pusBottom, USHORT* pusRightEnd) const {
  auto itFirst = std::find(drawn_.begin(), drawn_.end(), 1);
  if (itFirst == drawn_.end()) return false;
  auto itLast = std::find(drawn_.rbegin(), drawn_.rend(), 1);
  *pusTop = static_cast<USHORT>((itFirst - drawn_.begin()) / usCols_);
  *pusBottom = static_cast<USHORT>((drawn_.rend() - itLast - 1) / usCols_);
  USHORT usRightEnd = 0;
  for (size_t i = 0; i < drawn_.size(); ++i)
    if (drawn_[i]) usRightEnd = std::max<USHORT>(usRightEnd, static_cast<USHORT>(i % usCols_ + 1));
  *pusRightEnd = usRightEnd;
  return true;
}

void Screen::Render(std::string& out, ULONG ulCodePage, bool fUtf8) {
  int attrLast = -1;
  if (!fAnyWritten_) return;
  fAnyWritten_ = false;
  // Straight into out, after the save of cursor and rendition; taken back
  // when no cell was to be sent.
  const size_t cBefore = out.size();
  out += "\x1b" "7";
  const size_t cStart = out.size();
  for (USHORT r = 0; r < usRows_; ++r) {
    if (!rowWritten_[r]) continue;
    rowWritten_[r] = 0;
    const int iTermRow = r + iRowShift_;
    const bool fRowShown = iTermRow >= 0 && iTermRow < usVisibleRows_;
    bool fPlaced = false;  // the terminal's cursor stands at the next cell
    for (USHORT c = 0; c < usCols_; ++c) {
      size_t i = Index(r, c);
      if (!written_[i]) {
        fPlaced = false;
        continue;
      }
      written_[i] = 0;
      if (!fRowShown || c >= usVisibleCols_) {
        known_[i] = 0;
        fPlaced = false;
        continue;
      }
      if (known_[i] && shown_[i] == model_[i]) {
        fPlaced = false;
        continue;
      }
      if (model_[i].glyph == kWideTail) {
        // Drawn with the wide character before it.
        shown_[i] = model_[i];
        known_[i] = 1;
        fPlaced = false;
        continue;
      }
      if (!fPlaced) AppendCursor(out, static_cast<USHORT>(iTermRow), c);
      if (model_[i].attr != attrLast) {
        out += SgrOfAttribute(model_[i].attr, fMono_);
        attrLast = model_[i].attr;
      }
      if (model_[i].glyph != 0 && model_[i].glyph <= glyphs_.size()) {
        out += glyphs_[model_[i].glyph - 1];
        fPlaced = false;  // the terminal's idea of its width decides where it ends
      } else if (fUtf8) {
        const char* psz = GlyphUtf8(ulCodePage, model_[i].ch);
        out += psz;
        fPlaced = !MayBeWide(psz);
      } else {
        out.push_back(GlyphAscii(ulCodePage, model_[i].ch));
        fPlaced = true;
      }
      shown_[i] = model_[i];
      known_[i] = 1;
    }
  }
  if (out.size() == cStart) {
    out.resize(cBefore);
    return;
  }
  out += "\x1b" "8";  // restore cursor and rendition
}

}  // namespace vio
