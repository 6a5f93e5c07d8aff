// The cells and the colour of one level bar.
#pragma once

#include "os2def.h"

// What the bar's look depends on (the "/nyc", "/nrc", "/ycl" and "/nocp"
// settings).
struct BarStyle {
  ULONG fYellowBar;     // yellow above the yellow level
  ULONG fRedBar;        // red at full scale
  ULONG ulYellowLevel;  // percent
  ULONG fHalfBlock;     // a half block may end the bar (code page 437 set)
};

// Fills ulWidth cells for level a of full scale b (a is cut to b): a * W div b
// full blocks, a half block when the rest of that division exceeds b div 2
// (and fHalfBlock is set), blanks up to the width. Returns the attribute of
// the whole bar: red when fRedBar is set and a >= b, else yellow when
// fYellowBar is set and a * 1000 div b exceeds ulYellowLevel * 10, else grey.
// A full scale of 0 fills nothing and returns 0.
UCHAR PegelCells(ULONG a, ULONG b, ULONG ulWidth, const BarStyle& style, PCHAR pchCells);
