#include "NameLayout.h"

#include <locale.h>
#include <wchar.h>

#include <cstdint>
#include <cstdio>

namespace vio {

namespace {

struct Glyph {
  std::string strText;
  int iWidth;  // 1 or 2 cells
  char chModel;
  bool fDot;   // a "." (where an extension may begin)
};

// The width of a character by the C library's UTF-8 tables (the ones that
// ls and most terminals use); 1 when the locale is not there.
class Utf8Widths {
 public:
  Utf8Widths() : loc_(newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0))) {}
  ~Utf8Widths() {
    if (loc_) freelocale(loc_);
  }
  int Width(uint32_t u) const {
    if (!loc_) return 1;
    locale_t locOld = uselocale(loc_);
    const int i = wcwidth(static_cast<wchar_t>(u));
    uselocale(locOld);
    return i;
  }

 private:
  locale_t loc_;
};

const Utf8Widths& Widths() {
  static const Utf8Widths* p = new Utf8Widths;
  return *p;
}

void AddControl(std::vector<Glyph>& glyphs, uint32_t u) {
  if (u < 0x20 || u == 0x7F) {
    glyphs.push_back({"^", 1, '^', false});
    const char ch = u == 0x7F ? '?' : static_cast<char>(u + 0x40);
    glyphs.push_back({std::string(1, ch), 1, ch, false});
    return;
  }
  char ach[16];
  std::snprintf(ach, sizeof ach, "\\x%02x", static_cast<unsigned>(u & 0xFF));
  for (const char* p = ach; *p; ++p) glyphs.push_back({std::string(1, *p), 1, *p, false});
}

// Length of the UTF-8 sequence at p (1 to 4) and its character; 0 when the
// bytes are no valid UTF-8 character.
size_t DecodeUtf8(const unsigned char* p, size_t cb, uint32_t* pu) {
  const unsigned char b = p[0];
  size_t n;
  uint32_t u;
  if (b < 0x80) {
    *pu = b;
    return 1;
  } else if (b >= 0xC2 && b < 0xE0) {
    n = 2, u = b & 0x1Fu;
  } else if (b >= 0xE0 && b < 0xF0) {
    n = 3, u = b & 0x0Fu;
  } else if (b >= 0xF0 && b < 0xF5) {
    n = 4, u = b & 0x07u;
  } else {
    return 0;
  }
  if (n > cb) return 0;
  for (size_t i = 1; i < n; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    u = u << 6 | (p[i] & 0x3Fu);
  }
  if ((n == 3 && (u < 0x800 || (u >= 0xD800 && u < 0xE000))) || (n == 4 && (u < 0x10000 || u > 0x10FFFF)))
    return 0;
  *pu = u;
  return n;
}

std::vector<Glyph> Glyphs(const char* pch, size_t cb, bool fUtf8) {
  std::vector<Glyph> glyphs;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(pch);
  for (size_t i = 0; i < cb;) {
    uint32_t u = p[i];
    size_t n = 1;
    if (fUtf8 && p[i] >= 0x80) n = DecodeUtf8(p + i, cb - i, &u);
    if (n == 0 || (!fUtf8 && p[i] >= 0x80)) {
      glyphs.push_back({"?", 1, '?', false});
      ++i;
      continue;
    }
    if (u < 0x20 || (u >= 0x7F && u < 0xA0)) {
      AddControl(glyphs, u);
    } else if (u < 0x80) {
      glyphs.push_back({std::string(1, static_cast<char>(u)), 1, static_cast<char>(u), u == '.'});
    } else {
      const int iWidth = Widths().Width(u);
      const std::string strChar(pch + i, n);
      if (iWidth == 0 && !glyphs.empty()) {
        glyphs.back().strText += strChar;  // a combining mark goes with its character
      } else if (iWidth < 0) {
        glyphs.push_back({"?", 1, '?', false});  // unprintable
      } else {
        glyphs.push_back({strChar, iWidth == 2 ? 2 : 1, '?', false});
      }
    }
    i += n;
  }
  return glyphs;
}

void Put(std::vector<NameCell>& cells, const Glyph& g) {
  cells.push_back({g.strText, g.chModel});
  if (g.iWidth == 2) cells.push_back({"", g.chModel});
}

}  // namespace

std::vector<NameCell> LayOutName(const char* pch, size_t cb, size_t cCells, bool fUtf8) {
  const std::vector<Glyph> glyphs = Glyphs(pch, cb, fUtf8);
  size_t cWidth = 0;
  for (const Glyph& g : glyphs) cWidth += static_cast<size_t>(g.iWidth);
  std::vector<NameCell> cells;
  if (cWidth <= cCells) {
    for (const Glyph& g : glyphs) Put(cells, g);
  } else if (cCells > 0) {
    // The extension: from the last dot that is not the first character,
    // when it takes at most half the cells.
    size_t iExt = glyphs.size(), cExt = 0;
    for (size_t i = glyphs.size(); i-- > 1;) {
      if (!glyphs[i].fDot) continue;
      size_t c = 0;
      for (size_t k = i; k < glyphs.size(); ++k) c += static_cast<size_t>(glyphs[k].iWidth);
      if (c <= (cCells - 1) / 2) iExt = i, cExt = c;
      break;
    }
    const size_t cHead = cCells - 1 - cExt;
    size_t cUsed = 0;
    for (size_t i = 0; i < iExt && cUsed + static_cast<size_t>(glyphs[i].iWidth) <= cHead; ++i) {
      Put(cells, glyphs[i]);
      cUsed += static_cast<size_t>(glyphs[i].iWidth);
    }
    while (cUsed < cHead) cells.push_back({" ", ' '}), ++cUsed;  // a wide character did not fit
    cells.push_back({fUtf8 ? "\u2026" : "~", '~'});
    for (size_t i = iExt; i < glyphs.size(); ++i) Put(cells, glyphs[i]);
  }
  while (cells.size() < cCells) cells.push_back({" ", ' '});
  return cells;
}

}  // namespace vio
