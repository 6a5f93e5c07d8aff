// The panel's message-row text for the device's underruns (playing) or
// overruns (recording), shown while they happen.
#pragma once

#include "os2def.h"

enum : ULONG { XRUN_TEXT_MAX = 80 };

// "3 underruns, 4410 frames (0.100 s) lost" (a device that was away counts
// as one, its time as frames lost); "1 overrun" when no frame count is
// known; when that is wider than ulWidth the short form "3 underruns 4410 fr
// 0.100 s". pszText holds XRUN_TEXT_MAX characters; returns pszText.
PSZ FormatXrunText(PSZ pszText, BOOL fRecord, ULONG cXruns, ULONG ulLostFrames, ULONG ulSamplesPerSec,
                   ULONG ulWidth);
