// Peak magnitudes of every channel of a buffer of interleaved
// sample frames, with the meter's clip rule.
#pragma once

#include "os2def.h"

// Channels measured: as many as a file can have.
enum : ULONG { LEVEL_CHANNELS_MAX = 32 };

// The sample format the peaks are taken in.
struct LevelFormat {
  ULONG ulBitsPerSample;
  ULONG ulFormatTag;  // 1 PCM; for 8 bits any other tag is companded
  ULONG ulChannels;
  ULONG ulFullScale;  // F: 127 for 8-bit PCM, 32767 otherwise
  ULONG ulPeakHold;   // N: full-scale samples in a row that count as clipping
  ULONG fFloat = 0;   // 1: IEEE float samples of 4 or 8 bytes, 1.0 is full scale
};

// Bars that the meter draws for a channel count: one per channel.
ULONG MeterChannels(ULONG ulChannels);

// Full-scale run counter per channel; it carries over from one buffer to
// the next.
struct LevelRuns {
  ULONG aulRun[LEVEL_CHANNELS_MAX] = {};
};

// Magnitude a of every sample, over the whole
// frames of the buffer:
//   8-bit PCM: |byte - 128|; other 8-bit data: the G.711 expansion (A-law
//   for the A-law tags 6 and 0x102, mu-law otherwise); 16 bits: |signed
//   little-endian sample|; wider integers: the magnitude of their top 16
//   bits; floats: |x| x 32767, limited to 32767; narrower ones (4-bit
//   ADPCM) count as 0.
// peak[c] is the largest a. A sample at full scale (a >= F) takes 2 off the
// peak while the channel's run counter is below N and counts it up; a
// sample below full scale sets the counter to 0. A bar so reaches full
// scale only after more than N full-scale samples in a row.
// Writes aulPeak[] (0 for a channel the format lacks) and returns the
// largest one.
ULONG MeasurePeaks(const LevelFormat& fmt, const UCHAR* pb, ULONG cb, LevelRuns& runs,
                   ULONG aulPeak[LEVEL_CHANNELS_MAX]);
