// The size of one mixer buffer for a format: the bytes of 50 ms, rounded
// down to a size the mixer handles well and to whole frames.
#pragma once

#include "os2def.h"

// The largest mixer buffer: 50 ms of 8 channels of 32-bit samples at
// 384000 Hz need 614400 bytes.
inline constexpr ULONG YM_MIX_BUFFER_MAX = 1048576;

// channels x (bits / 8) x (rate / 20), rounded down to a multiple of 512,
// then to a multiple of 4096 above 4096, of 2048 above 2048, else of 1024;
// 256 where that leaves 0; then down to whole frames (at least one frame).
// 44100 Hz 16-bit stereo: 8192; 22050 Hz 16-bit mono: 2048; 8000 Hz 8-bit
// mono: 256; 48000 Hz 16-bit 6 channels: 28668 (2389 frames). Computed in
// 64 bits; 0 when the buffer would exceed YM_MIX_BUFFER_MAX (no device
// plays such a format).
ULONG MixBufferSize(ULONG ulRate, ULONG ulBits, ULONG ulChannels);

// ulSize rounded down to whole frames of ulFrameBytes, at least one frame;
// ulSize itself when the frame size is 0.
ULONG WholeFrames(ULONG ulSize, ULONG ulFrameBytes);
