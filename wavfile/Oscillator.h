// COscillator: the test tone generator that can stand in for the samples of
// a WAV file. It produces sine, triangle, two ramps, a square and a frame
// counter in the file's format, and moves to a new target frequency by the
// rule of each waveform (without a jump for the sine, at a zero crossing for
// the triangle, with a restart for the square).
//
// For every frame, t = k / rate with k the frame counter before it advances
// for this frame, and f the frequency at the start of the frame (all channels
// of a frame use the same f). The phase in degrees for an offset o is
// p - 360 x floor(p / 360) with p = 360 x f x t + o, in [0, 360). Values are
// cut toward zero; a 16-bit sample is the low 16 bits of the value (two's
// complement), an 8-bit sample the value + 128 as an unsigned byte (except
// the counter, which writes its low byte). A buffer of n bytes receives
// n / block whole frames; a remainder smaller than a frame is left untouched.
#pragma once

#include <atomic>

#include "_qword.h"
#include "os2def.h"

// Waveforms (the keyboard's F, S, T, L, R, C, Z).
enum : UCHAR {
  OSC_FILE = 0,  // samples come from the file
  OSC_SINE = 1,
  OSC_TRIANGLE = 2,
  OSC_RAMP_L = 3,
  OSC_RAMP_R = 4,
  OSC_SQUARE = 5,
  OSC_COUNTER = 6,
};

enum : ULONG {
  OSC_START_FREQUENCY = 1000,  // Hz
  OSC_MAX_FREQUENCY = 20000,   // Hz; the lowest target is 0
};

class COscillator {
 public:
  COscillator();

  // Whether a waveform runs instead of the file.
  bool Runs() const { return ucWaveform.load(std::memory_order_relaxed) != OSC_FILE; }

  // Fills pb (cb bytes) with 16-bit frames of ulChannels samples, ulBlock
  // bytes apart:
  //   sine      32767 sin(2 pi f t + c pi/2) for channel c; when f differs
  //             from the target, the counter is replaced by k f / target
  //             (rounded; not for a target of 0) and f becomes the target,
  //             so that the phase runs on without a jump;
  //   triangle  offset 90 c; 364 phi up to 90, 364 (180 - phi) up to 270,
  //             364 (phi - 360) above; f becomes the target (and the counter
  //             0) at the rising zero crossing (-900 < v < 0 after a value
  //             below -900), or whenever f is 0;
  //   ramp L    offset 90; u = 182 phi up to 180, 182 phi - 32767 above;
  //             2u - 16383 (wrapped) for every channel;
  //   ramp R    u = 182 (180 - phi) up to 180, that - 32767 above; 2u - 16383;
  //             both ramps take a new target at once;
  //   square    32767 up to 180, -32767 above; a new target restarts it with
  //             the counter at 0 in this very frame;
  //   counter   the counter's low 16 bits.
  // The counter advances once per frame: before the values for sine,
  // triangle and ramps, after them for square and counter.
  void Fill16(PBYTE pb, ULONG cb, ULONG ulRate, ULONG ulChannels, ULONG ulBlock);
  // The 8-bit forms, the same value in every channel of a frame: 127 sin(2 pi
  // f t) (a new target is taken when the cut value lies strictly between -10
  // and 10); the triangle with amplitude 90 (phi, 180 - phi, phi - 360); the
  // ramps s phi and s phi - 127, s (180 - phi) and s (180 - phi) - 127 with
  // s = 127 / 180, the 16-bit ramps' slope of a full half scale per 180
  // degrees; the square at +-127; the counter's low byte. Triangle and square
  // follow a new target as their 16-bit forms do.
  void Fill8(PBYTE pb, ULONG cb, ULONG ulRate, ULONG ulBlock);
  // The 16-bit forms widened to samples of cbSample bytes (3 or 4) of signed
  // little-endian integers (the value in the top 16 bits, the rest 0), or of
  // floats (4 or 8 bytes, value / 32768); the other rules as Fill16.
  void FillWide(PBYTE pb, ULONG cb, ULONG ulRate, ULONG ulChannels, ULONG ulBlock, ULONG cbSample,
                bool fFloat);

  // The frequency form of a seek: method 0 sets the target to dHz, method 1
  // adds dHz to it (both cut toward zero); other methods do nothing. The
  // target is then limited to 0 ... 20000 Hz.
  void SeekFrequency(ULONG ulMethod, double dHz);

  // Written by the keyboard without a lock, read by the data path.
  std::atomic<UCHAR> ucWaveform;
  ULONG ulFrequency;                     // Hz, current
  std::atomic<ULONG> ulTargetFrequency;  // Hz, asked for
  _qword qwFrames;                       // frames produced
  double dTwoPi;
  double dLastValue;  // the last value of channel 0 (16-bit scale)

 private:
  // The phase in degrees of frame time dT with the offset dOffset.
  double Phase(double dT, double dOffset) const;
  // t of frame k.
  static double FrameTime(_qword qwK, ULONG ulRate);
  // The frequency rules that run after channel 0's value dValue.
  void FollowTargetSine(_qword qwK);
  void FollowTargetTriangle(double dValue);
  // The square's rule before its value: a new target restarts it.
  void FollowTargetSquare();
};

// The value cut toward zero, 0 for a value that is not a number, limited to
// the range of a LONG.
LONG OscCut(double d);
