// Code pages of the text screen: how a cell's byte is shown, and which byte
// a typed character is.
#pragma once

#include <cstdint>

#include "os2def.h"

namespace vio {

enum : ULONG { kCodePage437 = 437, kCodePage850 = 850, kDefaultCodePage = kCodePage850 };

// The byte's character in code page 437 or 850 (anything else is taken as
// 850) as UTF-8, and as the nearest ASCII character. Bytes below 0x20 and
// 0x7F are the glyphs of the PC font (0x18 is an up arrow, 0x00 a blank).
const char* GlyphUtf8(ULONG ulCodePage, BYTE b);
char GlyphAscii(ULONG ulCodePage, BYTE b);

// The byte of Unicode character u in the code page, or -1 when it has none.
// ASCII 0x20-0x7E maps to itself.
int ByteOfCodePoint(ULONG ulCodePage, uint32_t u);

// Whether the locale settings (LC_ALL over LC_CTYPE over LANG; null or empty
// ones are skipped) name UTF-8.
bool LocaleIsUtf8(const char* pszLcAll, const char* pszLcCtype, const char* pszLang);

}  // namespace vio
