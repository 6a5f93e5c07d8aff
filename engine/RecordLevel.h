// The level of a recorded buffer: its largest peak in promille of full
// scale, as the noise gate compares it and the control pipe reports it.
#pragma once

#include "os2def.h"

// ulPeak of ulFullScale in promille, rounded down; 0 without a full scale.
ULONG LevelPromille(ULONG ulPeak, ULONG ulFullScale);
