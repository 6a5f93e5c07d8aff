// Reverse look-up of the glyph tables and the locale's character set.
#include "CodePage.h"

#include <cstring>
#include <initializer_list>

namespace vio {

namespace {

// Decodes one UTF-8 character (the tables hold valid, single characters).
uint32_t DecodeUtf8(const char* psz) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(psz);
  if (p[0] < 0x80) return p[0];
  // Two bytes carry 5 and 6 bits: C3 A9 gives 0xC0 | 0x29 = 0xE9.
  if (p[0] < 0xE0) return (p[0] & 0x1Fu) << 6 | (p[1] & 0x3Fu);
  if (p[0] < 0xF0) return (p[0] & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);
  return (p[0] & 0x07u) << 18 | (p[1] & 0x3Fu) << 12 | (p[2] & 0x3Fu) << 6 | (p[3] & 0x3Fu);
}

bool NamesUtf8(const char* psz) {
  for (const char* p = psz; *p; ++p) {
    // The tests stop at the first mismatch, so a terminating null is not read past.
    if ((p[0] == 'u' || p[0] == 'U') && (p[1] == 't' || p[1] == 'T') &&
        (p[2] == 'f' || p[2] == 'F')) {
      const char* q = p + 3;
      if (*q == '-' || *q == '_') ++q;
      if (q[0] == '8') return true;
    }
  }
  return false;
}

}  // namespace

int ByteOfCodePoint(ULONG ulCodePage, uint32_t u) {
  if (u >= 0x20 && u < 0x7F) return static_cast<int>(u);
  // Searches the upper half in order, so the lowest matching byte wins. Control characters are
  // looked up here too, not mapped to themselves.
  for (int b = 0x80; b < 0x100; ++b)
    if (DecodeUtf8(GlyphUtf8(ulCodePage, static_cast<BYTE>(b))) == u) return b;
  return -1;
}

bool LocaleIsUtf8(const char* pszLcAll, const char* pszLcCtype, const char* pszLang) {
  // The first non-empty setting decides alone: "C" in LC_ALL gives false even when LANG is
  // "en_US.UTF-8".
  for (const char* psz : {pszLcAll, pszLcCtype, pszLang})
    if (psz && *psz) return NamesUtf8(psz);
  return false;
}

}  // namespace vio
