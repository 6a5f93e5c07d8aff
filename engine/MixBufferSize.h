// The size of one mixer buffer for a format: the bytes of 50 ms, rounded
// down to a size the mixer handles well and to whole frames.
#pragma once

#include "os2def.h"

// The largest mixer buffer: 50 ms of 8 channels of 32-bit samples at
// 384000 Hz need 614400 bytes.
inline constexpr ULONG YM_MIX_BUFFER_MAX = 1048576;
// The formats that play: up to 32 channels of up to 64-bit samples at up
// to 384000 Hz. Their buffer is shorter than 50 ms where 50 ms exceed
// YM_MIX_BUFFER_MAX (32 channels of 64-bit float at 384000 Hz: 10.6 ms).
inline constexpr ULONG YM_PLAY_RATE_MAX = 384000;
inline constexpr ULONG YM_PLAY_CHANNELS_MAX = 32;

// channels x (bits / 8) x (rate / 20), rounded down to a multiple of 512,
// then to a multiple of 4096 above 4096, of 2048 above 2048, else of 1024;
// 256 where that leaves 0; then down to whole frames (at least one frame).
// 44100 Hz 16-bit stereo: 8192; 22050 Hz 16-bit mono: 2048; 8000 Hz 8-bit
// mono: 256; 48000 Hz 16-bit 6 channels: 28668 (2389 frames). Computed in
// 64 bits. Where that exceeds YM_MIX_BUFFER_MAX, a format of the range
// above gets YM_MIX_BUFFER_MAX in whole frames and any other 0 (no device
// plays such a format), as does a frame larger than YM_MIX_BUFFER_MAX.
ULONG MixBufferSize(ULONG ulRate, ULONG ulBits, ULONG ulChannels);

// ulSize rounded down to whole frames of ulFrameBytes, at least one frame;
// ulSize itself when the frame size is 0.
ULONG WholeFrames(ULONG ulSize, ULONG ulFrameBytes);
