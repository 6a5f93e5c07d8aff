// A file name laid out in terminal cells as the shell lists it: in a UTF-8
// locale each character as it is (wide ones take two cells, combining marks
// none and go with the character before them), bytes that are no UTF-8 as
// "?"; in other locales ASCII, and "?" for every other byte. Control
// characters are shown visibly ("^[" for Esc, "^?" for DEL, "\x9b" for a
// C1 control). A name wider than its cells is cut on a character, with "…"
// ("~" outside UTF-8) where it is cut, keeping its extension visible.
#pragma once

#include <string>
#include <vector>

namespace vio {

// What one cell shows: the text of the character that starts there (with
// its combining marks), or nothing for the right half of a wide character.
struct NameCell {
  std::string strText;  // empty: right half of the wide character before
  char chModel;         // the byte the screen model keeps for it (ASCII or '?')
};

// Exactly cCells cells (blanks after a shorter name).
std::vector<NameCell> LayOutName(const char* pch, size_t cb, size_t cCells, bool fUtf8);

}  // namespace vio
