// Formatted text on the text screen: at a row and column, or into a text
// area that it fills line by line and pads with blanks. Characters only: the
// cells keep the attributes that the screen set-up gave them. The texts are
// screen code-page bytes, written as they are.
//
// Called with the text alone (no argument after it) the text is written as
// it is, without "%" processing. With arguments it is formatted as printf
// does into a buffer on the caller's stack that YmGetSPrintfSize sizes
// (rounded up to 4, at most 8192 bytes); the formatting is bounded to that
// buffer, so a text longer than the estimate is cut at its end.
//
// Each call is one must-complete section: a thread being killed finishes its
// screen write first. The screen's return codes are not examined.
#pragma once

#include <cstdarg>

#include "FormatArg.h"
#include "os2def.h"

// A rectangle of the text screen: fields in this order, all 32-bit.
struct TextArea {
  ULONG ulRow;    // row of the first line, 0 = top
  ULONG ulCol;    // column of the first character, 0 = left edge
  ULONG ulLines;  // number of lines
  ULONG ulWidth;  // width in characters
};

// Writes the text at (row, column); returns the number of characters written.
ULONG YmVioWrtCharStr(ULONG ulRow, ULONG ulCol, PCSZ pszText);
ULONG YmVioWrtCharStrV(ULONG ulRow, ULONG ulCol, PCSZ pszFormat, va_list args);
ULONG YmVioWrtCharStrF(ULONG ulRow, ULONG ulCol, PCSZ pszFormat, ...);

// Writes the text into the area: line i gets the next ulWidth characters,
// the rest of a line and the lines after the text's end become blanks, and
// characters beyond ulLines * ulWidth are not shown. Returns the length of
// the formatted text (not the number of cells written).
ULONG YmVioWrtCharStrAt(const TextArea& ta, PCSZ pszText);
ULONG YmVioWrtCharStrAtV(const TextArea& ta, PCSZ pszFormat, va_list args);
ULONG YmVioWrtCharStrAtF(const TextArea& ta, PCSZ pszFormat, ...);

// Writes pszLabel (code-page text) and after it a file name into the area's
// first line: the name as the terminal shows names (its characters in a
// UTF-8 locale, control characters visibly; cut with "…" keeping its
// extension when longer than the rest of the line); the other lines become
// blanks. Returns the label's length.
ULONG YmVioWrtNameAt(const TextArea& ta, PCSZ pszLabel, PCSZ pszName);

// The formatted forms: at least one argument after the format.
template <class A, class... R>
ULONG YmVioWrtCharStr(ULONG ulRow, ULONG ulCol, PCSZ pszFormat, A arg, R... rest) {
  return YmVioWrtCharStrF(ulRow, ulCol, pszFormat, YmFormatArg(arg), YmFormatArg(rest)...);
}

template <class A, class... R>
ULONG YmVioWrtCharStrAt(const TextArea& ta, PCSZ pszFormat, A arg, R... rest) {
  return YmVioWrtCharStrAtF(ta, pszFormat, YmFormatArg(arg), YmFormatArg(rest)...);
}
