// The size of one mixer buffer for a format: the bytes of 50 ms, rounded
// down to a size the mixer handles well.
#pragma once

#include "os2def.h"

// channels x (bits / 8) x (rate / 20), rounded down to a multiple of 512,
// then to a multiple of 4096 above 4096, of 2048 above 2048, else of 1024;
// 256 where that leaves 0; last rounded down to whole frames (at least one).
// 44100 Hz 16-bit stereo: 8192; 22050 Hz 16-bit mono: 2048; 8000 Hz 8-bit
// mono: 256; 44100 Hz 24-bit stereo: 12288, 24-bit mono: 4095 (1365
// frames of 3 bytes).
ULONG MixBufferSize(ULONG ulRate, ULONG ulBits, ULONG ulChannels);
