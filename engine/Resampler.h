// The speed resampler of the play path as a function of its input, the
// state it carries from one buffer to the next and the read-out it returns;
// CRecord::Resample feeds it from the recorder/player's fields.
#pragma once

#include "os2def.h"

enum : ULONG {
  YM_RESAMPLE_MAX_CHANNELS = 32,  // channels the interpolation state has room for
};

// The sample forms the resampler converts.
enum class ResampleForm : UCHAR {
  Bytes,    // 8-bit data: held, never interpolated
  Int16,    // signed little-endian integers
  Int24,    //   (packed 3-byte samples)
  Int32,
  Float32,  // IEEE floats
  Float64,
};

// What slow real-mode playing carries over from one buffer to the next: the
// segment between two base frames, the position within it, and per channel
// the base sample and the increment of the ramp (integer forms in the
// 64-bit integers, the floats in the doubles).
struct ResampleState {
  ULONG ulSegment = 0;  // interpolation segment length
  ULONG ulInterp = 0;   // position within the segment
  LONGLONG allSlope[YM_RESAMPLE_MAX_CHANNELS] = {};
  LONGLONG allBase[YM_RESAMPLE_MAX_CHANNELS] = {};
  double adSlope[YM_RESAMPLE_MAX_CHANNELS] = {};
  double adBase[YM_RESAMPLE_MAX_CHANNELS] = {};
};

// One buffer to convert: the source window, the output and the speed as
// ViewSpeed decomposed it.
struct ResampleInput {
  const BYTE* pSource = nullptr;  // the source window; null plays silence
  ULONG cbSource = 0;
  PBYTE pOut = nullptr;
  ULONG cbOut = 0;
  ULONG ulFrame = 0;        // output frames played before this buffer
  ULONG ulChannels = 0;     // more than YM_RESAMPLE_MAX_CHANNELS play silence
  ULONG fReal = 1;          // 1 real mode, 0 block mode
  double dSpeed = 1.0;
  ULONG ulSpeedStep = 1;    // integer part of the speed
  const ULONG* paulDiv = nullptr;  // the speed divisors (SPEED_DIVISORS, 0 ends them)
  ULONG fBackward = 0;
  UCHAR ucSilence = 0;      // the byte that plays as silence
  // 8-bit data: frames taken at one output frame are averaged (unsigned
  // PCM) or the last one replaces the others (A-law, mu-law).
  bool fAverageBytes = true;
  SHORT* pTrace = nullptr;  // slow playing: base samples of channel 0, or null
  ULONG cTrace = 0;
};

// What a buffer left over, shown with "/osz": output samples that no frame
// filled and source samples before the cursor's end of the window (bytes
// for 8-bit data).
struct ResampleReadout {
  LONG lOutLeft = 0;
  LONG lSourceLeft = 0;
  bool fConverted = false;  // false: the format does not play, nothing to show
};

// Converts in.cbSource bytes at in.pSource into in.cbOut bytes at in.pOut
// in the form given, moving st on; what no whole frame filled is silence.
ResampleReadout ResampleBuffer(ResampleForm form, const ResampleInput& in, ResampleState& st);
