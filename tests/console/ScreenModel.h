// Reading the layer's screen model back in tests that run without a
// terminal (SONILO_VIO_NOTTY=1 before the first screen call).
#pragma once

#include <cstdlib>
#include <string>

#include "os2vio.h"

inline bool UseScreenModel() {
  static const bool fSet = (setenv("SONILO_VIO_NOTTY", "1", 1), true);
  return fSet;
}

// Characters of a row.
inline std::string ScreenChars(ULONG ulRow, ULONG ulCol, ULONG cch) {
  std::string s(cch, '\0');
  USHORT cb = static_cast<USHORT>(cch);
  VioReadCharStr(&s[0], &cb, static_cast<USHORT>(ulRow), static_cast<USHORT>(ulCol), 0);
  s.resize(cb);
  return s;
}

// Attributes of a row.
inline std::string ScreenAttrs(ULONG ulRow, ULONG ulCol, ULONG cCells) {
  std::string cells(cCells * 2, '\0');
  USHORT cb = static_cast<USHORT>(cCells * 2);
  VioReadCellStr(&cells[0], &cb, static_cast<USHORT>(ulRow), static_cast<USHORT>(ulCol), 0);
  std::string attrs;
  for (USHORT i = 1; i < cb; i += 2) attrs += cells[i];
  return attrs;
}

// Blanks the screen with grey cells.
inline void ClearScreen() {
  BYTE abCell[2] = {' ', 0x07};
  VioScrollUp(0, 0, 0xFFFF, 0xFFFF, 0xFFFF, abCell, 0);
}
