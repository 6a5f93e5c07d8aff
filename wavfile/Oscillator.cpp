// COscillator: the test tone waveforms in 16-bit and 8-bit form.
#include "Oscillator.h"

#include <cmath>
#include <cstring>

#include "Trap.h"

namespace {

// Over 180 degrees this gives 182 x 180 = 32760, 7 short of the 16-bit full scale.
constexpr double kSlope16 = 182.0;          // 16-bit ramp step per degree
// Times the shape's peak of 90 this gives 32760, so the triangle never has to wrap in a 16-bit
// sample.
constexpr double kTriangle16 = 364.0;       // 16-bit triangle step per degree
constexpr double kPi = 3.14159265358979323846;

// The triangle's shape with amplitude 90 (one per degree).
double TriangleShape(double dPhi) {
  YM_GUARD("TriangleShape");
  // Neighbouring pieces meet at the bounds, so either side could own them: at 270, 180 - 270 and
  // 270 - 360 are both -90.
  if (dPhi <= 90.0) return dPhi;
  if (dPhi <= 270.0) return 180.0 - dPhi;
  return dPhi - 360.0;
}

// The ramps' u: L rises, R falls, each over both half periods. The 16-bit
// forms step 182 per degree; the 8-bit forms 127 per 180 degrees, computed
// as 127 x phi / 180 so that whole degrees give exact values.
double Slope(double dDegrees, bool f8) {
  YM_GUARD("Slope");
  return f8 ? 127.0 * dDegrees / 180.0 : kSlope16 * dDegrees;
}

// At 180 the 16-bit u is 32760, just above it about 32760 - 32767 = -7. FillForm's doubling and
// the 16-bit wrap hide this step.
double RampL(double dPhi, bool f8) {
  YM_GUARD("RampL");
  const double dHalfScale = f8 ? 127.0 : 32767.0;
  return dPhi <= 180.0 ? Slope(dPhi, f8) : Slope(dPhi, f8) - dHalfScale;
}

// Above 180 the slope is already negative before the half scale comes off, so u leaves the sample
// range. At 270 the 8-bit u is -63.5 - 127 = -190.5, cut to -190, and Byte8 stores -62 as 194.
double RampR(double dPhi, bool f8) {
  YM_GUARD("RampR");
  const double dHalfScale = f8 ? 127.0 : 32767.0;
  return dPhi <= 180.0 ? Slope(180.0 - dPhi, f8) : Slope(180.0 - dPhi, f8) - dHalfScale;
}

void Put16(PBYTE pb, LONG lValue) {
  YM_GUARD("Put16");
  // Going through ULONG makes the wrap well defined: 49137 is stored as the bits of -16399. The
  // copy by memcpy lets pb have any alignment.
  const USHORT us = static_cast<USHORT>(static_cast<ULONG>(lValue) & 0xFFFFu);
  std::memcpy(pb, &us, 2);
}

BYTE Byte8(LONG lValue) {
  YM_GUARD("Byte8");
  return static_cast<BYTE>(static_cast<ULONG>(lValue + 128) & 0xFFu);
}

}  // namespace

LONG OscCut(double d) {
  YM_GUARD("OscCut");
  // Only NaN differs from itself. This and the two range tests must come before the cast, which is
  // undefined for a double that a LONG cannot hold.
  if (!(d == d)) return 0;
  if (d >= 2147483647.0) return 2147483647;
  if (d <= -2147483648.0) return -2147483647 - 1;
  return static_cast<LONG>(d);  // truncates toward zero
}

// Both frequencies start equal, so no follow rule acts until SeekFrequency changes the target.
// With OSC_FILE set, Runs() is false until a waveform is chosen.
COscillator::COscillator()
    : ucWaveform(OSC_FILE),
      ulFrequency(OSC_START_FREQUENCY),
      ulTargetFrequency(OSC_START_FREQUENCY),
      qwFrames(),
      dTwoPi(2.0 * kPi),
      dLastValue(0.0) {
  YM_GUARD("COscillator::COscillator");
}

double COscillator::FrameTime(_qword qwK, ULONG ulRate) {
  YM_GUARD("COscillator::FrameTime");
  // A rate of 0 holds the time at 0 for every frame instead of dividing by zero.
  return ulRate ? static_cast<double>(qwK.Ull()) / ulRate : 0.0;
}

double COscillator::Phase(double dT, double dOffset) const {
  YM_GUARD("COscillator::Phase");
  const double dP = 360.0 * ulFrequency * dT + dOffset;
  // Takes off the whole periods. At 1000 Hz and 48000 frames per second, frame 60 has p = 450,
  // floor(450 / 360) = 1 and a phase of 90.
  double dPhi = dP - 360.0 * std::floor(dP / 360.0);
  if (!(dPhi >= 0.0) || dPhi >= 360.0) dPhi = 0.0;  // rounding at the period's edge
  return dPhi;
}

// Runs after the frame is written, with that frame's own counter, and overwrites the advance
// FillForm has made. The product of counter and frequency is kept: frame 480 at 1000 Hz becomes
// 240 at 2000 Hz, both 480000.
void COscillator::FollowTargetSine(_qword qwK) {
  YM_GUARD("COscillator::FollowTargetSine");
  const ULONG ulTarget = ulTargetFrequency.load(std::memory_order_relaxed);
  if (ulFrequency == ulTarget) return;
  // A target of 0 would divide by zero, so the counter then keeps its normal advance.
  if (ulTarget)
    qwFrames = _qword::FromDouble(static_cast<double>(qwK.Ull()) * ulFrequency / ulTarget);
  ulFrequency = ulTarget;
}

void COscillator::FollowTargetTriangle(double dValue) {
  YM_GUARD("COscillator::FollowTargetTriangle");
  const ULONG ulTarget = ulTargetFrequency.load(std::memory_order_relaxed);
  // dLastValue must still hold the previous frame's value here, which is why FillForm stores the
  // new one only after this call.
  const bool fRisingZero = dValue > -900.0 && dValue < 0.0 && dLastValue < -900.0;
  // At 0 Hz the phase stands still and no crossing would ever come, so the target is taken without
  // waiting for one.
  if ((ulFrequency != ulTarget && fRisingZero) || ulFrequency == 0) {
    ulFrequency = ulTarget;
    qwFrames = 0u;
  }
}

void COscillator::FollowTargetSquare() {
  YM_GUARD("COscillator::FollowTargetSquare");
  const ULONG ulTarget = ulTargetFrequency.load(std::memory_order_relaxed);
  if (ulFrequency == ulTarget) return;
  ulFrequency = ulTarget;
  qwFrames = 0u;
}

// The two forms of the waveforms: the full scale, the triangle's step per
// degree, and how a frame is written. The 16-bit form writes one value per
// channel; the 8-bit form writes channel 0's value to every byte of the frame.
struct COscForm16 {
  static constexpr bool f8 = false;
  static constexpr double dFull = 32767.0;
  static constexpr double dTriangle = kTriangle16;
  template <class Value>
  static void Put(PBYTE pb, ULONG cSamples, ULONG, Value value) {
    // Only cSamples values are written; bytes of the block behind them stay as they were.
    for (ULONG c = 0; c < cSamples; ++c) Put16(pb + 2 * c, value(c));
  }
  static void PutCounter(PBYTE pb, ULONG cSamples, ULONG, _qword qwK) {
    const LONG lValue = static_cast<SHORT>(qwK.ToUshort());
    for (ULONG c = 0; c < cSamples; ++c) Put16(pb + 2 * c, lValue);
  }
};

struct COscForm8 {
  static constexpr bool f8 = true;
  static constexpr double dFull = 127.0;
  static constexpr double dTriangle = 1.0;
  template <class Value>
  static void Put(PBYTE pb, ULONG, ULONG ulBlock, Value value) {
    // The value is asked for once, for channel 0, and fills the whole block, so the channel count
    // is not needed.
    std::memset(pb, Byte8(value(0)), ulBlock);
  }
  static void PutCounter(PBYTE pb, ULONG, ULONG ulBlock, _qword qwK) {
    std::memset(pb, static_cast<BYTE>(qwK.ToUlong() & 0xFFu), ulBlock);
  }
};

template <class F>
void COscillator::FillForm(PBYTE pb, ULONG cb, ULONG ulRate, ULONG cSamples, ULONG ulBlock) {
  // Read once per call, so a waveform chosen meanwhile starts with the next buffer and one buffer
  // never mixes two.
  const UCHAR ucWave = ucWaveform.load(std::memory_order_relaxed);
  const ULONG cFrames = cb / ulBlock;
  for (ULONG i = 0; i < cFrames; ++i, pb += ulBlock) {
    // Must run before qwK is read: the restart sets the counter to 0, and this frame then starts
    // the new period.
    if (ucWave == OSC_SQUARE) FollowTargetSquare();
    const _qword qwK = qwFrames;
    const double dT = FrameTime(qwK, ulRate);
    const double dFrequency = ulFrequency;  // for every channel of this frame
    switch (ucWave) {
      case OSC_SINE: {
        // Advanced before the follow rule runs, so that a counter the rule sets is not overwritten
        // or moved on by one.
        qwFrames = qwK + 1u;
        const double dArg = dTwoPi * dFrequency * dT;
        F::Put(pb, cSamples, ulBlock,
               [&](ULONG c) { return OscCut(F::dFull * std::sin(dArg + c * dTwoPi / 4.0)); });
        const LONG lValue = OscCut(F::dFull * std::sin(dArg));
        if constexpr (F::f8) {
          // Here the counter is not rescaled as in FollowTargetSine; only the frequency changes,
          // and the next frame's phase is computed from it.
          if (lValue > -10 && lValue < 10) ulFrequency = ulTargetFrequency.load();
        } else {
          FollowTargetSine(qwK);
        }
        dLastValue = lValue;
        break;
      }
      case OSC_TRIANGLE: {
        qwFrames = qwK + 1u;
        F::Put(pb, cSamples, ulBlock, [&](ULONG c) {
          return OscCut(F::dTriangle * TriangleShape(Phase(dT, 90.0 * c)));
        });
        // Worked out again because the 8-bit values stay within -90 to 90 and could never pass the
        // -900 threshold.
        const double dValue = OscCut(kTriangle16 * TriangleShape(Phase(dT, 0.0)));
        FollowTargetTriangle(dValue);  // on the 16-bit scale for both forms
        dLastValue = dValue;
        break;
      }
      case OSC_RAMP_L:
      case OSC_RAMP_R: {
        qwFrames = qwK + 1u;
        const double dU = ucWave == OSC_RAMP_L ? RampL(Phase(dT, 90.0), F::f8)
                                               : RampR(Phase(dT, 0.0), F::f8);
        // The 16-bit value wraps in Put16. For ramp L, u = 32760 gives 49137, stored as -16399,
        // and u = -7 just above 180 gives -16397, so the stored ramp runs on across the half
        // period.
        const LONG lValue = F::f8 ? OscCut(dU) : OscCut(2.0 * dU - 16383.0);
        F::Put(pb, cSamples, ulBlock, [&](ULONG) { return lValue; });
        // The counter is kept, so the next phase is the one the new frequency would have reached
        // had it run since frame 0.
        ulFrequency = ulTargetFrequency.load(std::memory_order_relaxed);
        if constexpr (!F::f8) dLastValue = lValue;
        break;
      }
      case OSC_SQUARE: {
        const LONG lFull = static_cast<LONG>(F::dFull);
        const LONG lValue = Phase(dT, 0.0) <= 180.0 ? lFull : -lFull;
        F::Put(pb, cSamples, ulBlock, [&](ULONG) { return lValue; });
        qwFrames = qwK + 1u;
        break;
      }
      case OSC_COUNTER:
        F::PutCounter(pb, cSamples, ulBlock, qwK);
        qwFrames = qwK + 1u;
        break;
      // OSC_FILE or an unknown waveform leaves both the buffer and the counter as they are.
      default:
        return;
    }
  }
}

void COscillator::Fill16(PBYTE pb, ULONG cb, ULONG ulRate, ULONG ulChannels, ULONG ulBlock) {
  YM_GUARD("COscillator::Fill16");
  if (!ulBlock) return;
  // Keeps the samples inside their frame: 6 channels in a 4-byte block write only 2.
  const ULONG cSamples = ulChannels < ulBlock / 2 ? ulChannels : ulBlock / 2;
  FillForm<COscForm16>(pb, cb, ulRate, cSamples, ulBlock);
}

void COscillator::Fill8(PBYTE pb, ULONG cb, ULONG ulRate, ULONG ulBlock) {
  YM_GUARD("COscillator::Fill8");
  if (!ulBlock) return;
  FillForm<COscForm8>(pb, cb, ulRate, 1, ulBlock);
}

// Sets only the target; the current frequency moves later, in FillForm, by the waveform's own
// rule.
void COscillator::SeekFrequency(ULONG ulMethod, double dHz) {
  YM_GUARD("COscillator::SeekFrequency");
  double d;
  if (ulMethod == 0)
    d = std::trunc(dHz);
  else if (ulMethod == 1)
    d = static_cast<double>(ulTargetFrequency.load()) + std::trunc(dHz);
  else
    return;
  // Written as a negated test so that NaN also becomes 0. Both limits must come before the cast: a
  // target of 1000 with -1500 added gives -500, which a ULONG cannot hold.
  if (!(d > 0.0)) d = 0.0;
  if (d > OSC_MAX_FREQUENCY) d = OSC_MAX_FREQUENCY;
  ulTargetFrequency.store(static_cast<ULONG>(d));
}
