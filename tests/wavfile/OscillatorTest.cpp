// COscillator: each waveform's values at known frames in 16 and 8 bits, how
// each follows a new target frequency, and its use through CWav::Read.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "WavFixture.h"

namespace {

// 16-bit frames of ulChannels samples from qwStart on.
std::vector<int16_t> Frames16(COscillator& osc, ULONG cFrames, ULONG ulRate, ULONG ulChannels) {
  // The first frame is whatever osc.qwFrames holds. Filling advances that counter, so successive
  // calls continue the same wave.
  std::vector<int16_t> as(cFrames * ulChannels);
  osc.Fill16(reinterpret_cast<PBYTE>(as.data()), cFrames * ulChannels * 2, ulRate, ulChannels,
             ulChannels * 2);
  return as;
}

// The 8-bit counterpart: one byte per sample, so the byte count is frames times channels. It
// advances the same counter.
std::vector<BYTE> Frames8(COscillator& osc, ULONG cFrames, ULONG ulRate, ULONG ulChannels) {
  std::vector<BYTE> ab(cFrames * ulChannels);
  osc.Fill8(ab.data(), cFrames * ulChannels, ulRate, ulChannels);
  return ab;
}

struct Value16 {
  ULONG k;        // frame
  int16_t sCh0, sCh1;
};

// At 4096 Hz a 16 Hz wave advances 1.40625 degrees per frame, exactly in
// binary: frame 32 has phase 45, frame 64 phase 90, frame 128 phase 180.
constexpr ULONG kDegRate = 4096;
// One period is 4096 / 16 = 256 frames.
constexpr ULONG kDegFrequency = 16;
constexpr double kPi = 3.14159265358979323846;

// Expected values follow integer truncation toward zero. Triangle at frame 65: phase 91.40625, 364
// x 88.59375 = 32248.125, giving 32248. Ramp L at frame 64: 90 + 90 = 180 degrees, u = 32760, 2u -
// 16383 = 49137, which wraps to -16399 in 16 bits. The square is still high at exactly 180 degrees
// (frame 128) and low from frame 129.
TEST(Oscillator, SixteenBitValuesAtKnownFrames) {
  const struct {
    UCHAR ucWave;
    ULONG ulRate, ulFrequency;
    std::vector<Value16> values;
  } cases[] = {
      // sin(2 pi 1000 k / 8000): eighths of a period; channel 1 a quarter ahead.
      {OSC_SINE, 8000, 1000, {{0, 0, 32767}, {1, 23169, 23169}, {2, 32767, 0}, {4, 0, -32767},
                              {6, -32767, 0}, {7, -23169, 23169}}},
      // 364 phi, 364 (180 - phi), 364 (phi - 360); channel 1 90 degrees ahead.
      {OSC_TRIANGLE, kDegRate, kDegFrequency,
       {{0, 0, 32760}, {32, 16380, 16380}, {64, 32760, 0}, {65, 32248, -511}, {128, 0, -32760},
        {192, -32760, 0}, {224, -16380, 16380}, {255, -511, 32248}}},
      // Offset 90: u = 182 phi (up to 180) or 182 phi - 32767; 2u - 16383 wrapped.
      {OSC_RAMP_L, kDegRate, kDegFrequency,
       {{0, 16377, 16377}, {64, -16399, -16399}, {96, -17, -17}, {160, 32743, 32743},
        {192, -16383, -16383}}},
      // u = 182 (180 - phi), less 32767 above 180.
      {OSC_RAMP_R, kDegRate, kDegFrequency,
       {{0, -16399, -16399}, {64, 16377, 16377}, {128, -16383, -16383}, {192, 16395, 16395}}},
      {OSC_SQUARE, kDegRate, kDegFrequency,
       {{0, 32767, 32767}, {128, 32767, 32767}, {129, -32767, -32767}, {255, -32767, -32767}}},
      {OSC_COUNTER, kDegRate, kDegFrequency, {{0, 0, 0}, {5, 5, 5}, {400, 400, 400}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.ucWave));
    COscillator osc;
    osc.ucWaveform = c.ucWave;
    // With both frequencies equal no change is pending, so the wave runs undisturbed.
    osc.ulFrequency = osc.ulTargetFrequency = c.ulFrequency;
    // 401 frames, because the counter case looks at frame 400.
    const std::vector<int16_t> as = Frames16(osc, 401, c.ulRate, 2);
    EXPECT_EQ(osc.qwFrames, _qword(401u));
    for (const Value16& v : c.values) {
      SCOPED_TRACE(v.k);
      EXPECT_EQ(as[2 * v.k], v.sCh0);
      EXPECT_EQ(as[2 * v.k + 1], v.sCh1);
    }
  }
}

// 65534 and 65535 read as signed 16-bit values are -2 and -1; 65536 and 65537 keep only their low
// bits, 0 and 1.
TEST(Oscillator, CounterWrapsItsLow16Bits) {
  COscillator osc;
  osc.ucWaveform = OSC_COUNTER;
  osc.qwFrames = 65534u;
  const std::vector<int16_t> as = Frames16(osc, 4, 8000, 1);
  EXPECT_EQ(as, (std::vector<int16_t>{-2, -1, 0, 1}));
  osc.qwFrames = 0x1FFu;
  EXPECT_EQ(Frames8(osc, 2, 8000, 1), (std::vector<BYTE>{0xFF, 0x00})) << "8 bits: the low byte";
}

// Values are centred on 128. Sine at frame 1: 127 x 0.7071 = 89.8, cut to 89, giving 217. Ramp R
// at frame 160: phase 225, 127 / 180 x -45 - 127 = -158.75, cut to -158, which is 98 as a byte,
// giving 226. Unlike in 16 bits, channel 1 is not shifted by a quarter period.
TEST(Oscillator, EightBitValuesAtKnownFramesInEveryChannel) {
  const struct {
    UCHAR ucWave;
    ULONG ulRate, ulFrequency;
    std::vector<std::pair<ULONG, BYTE>> values;
  } cases[] = {
      {OSC_SINE, 8000, 1000, {{0, 128}, {1, 217}, {2, 255}, {4, 128}, {6, 1}}},
      {OSC_TRIANGLE, kDegRate, kDegFrequency, {{0, 128}, {32, 173}, {64, 218}, {192, 38}}},
      // 127 per 180 degrees: ramp L with its offset of 90 degrees.
      {OSC_RAMP_L, kDegRate, kDegFrequency,
       {{0, 191}, {64, 255}, {96, 159}, {160, 223}, {192, 128}}},
      // Above 180 the value s (180 - phi) - 127 wraps as a byte.
      {OSC_RAMP_R, kDegRate, kDegFrequency, {{0, 255}, {64, 191}, {128, 128}, {160, 226}}},
      {OSC_SQUARE, kDegRate, kDegFrequency, {{0, 255}, {128, 255}, {129, 1}}},
      {OSC_COUNTER, kDegRate, kDegFrequency, {{0, 0}, {255, 255}, {256, 0}, {300, 44}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.ucWave));
    COscillator osc;
    osc.ucWaveform = c.ucWave;
    osc.ulFrequency = osc.ulTargetFrequency = c.ulFrequency;
    const std::vector<BYTE> ab = Frames8(osc, 301, c.ulRate, 2);
    for (const auto& v : c.values) {
      SCOPED_TRACE(v.first);
      EXPECT_EQ(ab[2 * v.first], v.second);
      EXPECT_EQ(ab[2 * v.first + 1], v.second) << "the same value in every channel";
    }
  }
}

TEST(Oscillator, SineRunsOnWithoutAJumpWhenItsFrequencyChanges) {
  for (ULONG ulTarget : {200u, 50u, 3000u}) {
    SCOPED_TRACE(ulTarget);
    COscillator osc;
    osc.ucWaveform = OSC_SINE;
    osc.ulFrequency = osc.ulTargetFrequency = 100;
    std::vector<int16_t> as = Frames16(osc, 1000, 48000, 1);
    osc.ulTargetFrequency = ulTarget;
    const std::vector<int16_t> asAfter = Frames16(osc, 1000, 48000, 1);
    EXPECT_EQ(osc.ulFrequency, ulTarget);
    // Joined into one run so that the step from frame 999 to frame 1000, where the change falls,
    // is checked too. For a target of 200 Hz the limit is about 860.
    as.insert(as.end(), asAfter.begin(), asAfter.end());
    // Largest step of a sine at the higher frequency, plus rounding.
    const double dMaxStep = 32767.0 * 2 * kPi * std::max(100u, ulTarget) / 48000 + 2;
    for (size_t i = 1; i < as.size(); ++i)
      ASSERT_LE(std::abs(as[i] - as[i - 1]), dMaxStep) << "at frame " << i;
  }
}

// The 8-bit sine takes a new target only where its value lies strictly
// between -10 and 10, and keeps its counter (no phase correction).
TEST(Oscillator, EightBitSineTakesANewFrequencyNearZero) {
  COscillator osc;
  osc.ucWaveform = OSC_SINE;
  osc.ulFrequency = osc.ulTargetFrequency = 1000;
  EXPECT_EQ(Frames8(osc, 1, 8000, 1), (std::vector<BYTE>{128}));  // frame 0: 0
  osc.ulTargetFrequency = 500;
  // Frames 1 to 3 (89, 127, 89) are far from 0: still 1000 Hz.
  EXPECT_EQ(Frames8(osc, 3, 8000, 1), (std::vector<BYTE>{128 + 89, 128 + 127, 128 + 89}));
  EXPECT_EQ(osc.ulFrequency, 1000u);
  // The value 0 lies inside the window, so the pending 500 Hz is taken here. The counter simply
  // moves on to 5.
  Frames8(osc, 1, 8000, 1);  // frame 4: sin(pi), 0
  EXPECT_EQ(osc.ulFrequency, 500u);
  EXPECT_EQ(osc.qwFrames.Ull(), 5u);
  EXPECT_EQ(osc.dLastValue, 0.0);
}

TEST(Oscillator, SineReplacesTheCounterToKeepThePhase) {
  COscillator osc;
  osc.ucWaveform = OSC_SINE;
  osc.ulFrequency = osc.ulTargetFrequency = 100;
  Frames16(osc, 1000, 48000, 1);
  osc.ulTargetFrequency = 300;
  Frames16(osc, 1, 48000, 1);  // frame 1000: the rule runs at channel 0
  // The phase depends on counter times frequency, so the counter must shrink as the frequency
  // grows: 1000 x 100 = 100000 is nearly matched by 333 x 300 = 99900.
  EXPECT_EQ(osc.qwFrames, _qword(333u)) << "1000 x 100 / 300, rounded";
  osc.ulTargetFrequency = 0;
  // The change to 0 Hz falls within these three frames; only the last two are required to be
  // silent.
  const std::vector<int16_t> as = Frames16(osc, 3, 48000, 1);
  EXPECT_EQ(osc.ulFrequency, 0u);
  EXPECT_EQ(as[1], 0) << "0 Hz: silence";
  EXPECT_EQ(as[2], 0);
}

TEST(Oscillator, TriangleTakesANewFrequencyAtItsRisingZeroCrossing) {
  for (bool f8 : {false, true}) {
    SCOPED_TRACE(f8 ? "8 bits" : "16 bits");
    COscillator osc;
    osc.ucWaveform = OSC_TRIANGLE;
    osc.ulFrequency = osc.ulTargetFrequency = kDegFrequency;
    // Produces one frame and returns it centred on zero, so the checks below serve both sample
    // sizes.
    const auto Frame = [&]() {
      if (f8) return static_cast<int>(Frames8(osc, 1, kDegRate, 1)[0]) - 128;
      return static_cast<int>(Frames16(osc, 1, kDegRate, 1)[0]);
    };
    for (int k = 0; k < 100; ++k) Frame();
    osc.ulTargetFrequency = 2 * kDegFrequency;
    // This stretch includes frame 128, where the wave passes zero on its way down. That crossing
    // must not trigger the change.
    for (int k = 100; k < 255; ++k) {
      Frame();
      ASSERT_EQ(osc.ulFrequency, kDegFrequency) << "still the old frequency at frame " << k;
    }
    // The last frame below zero. The counter is cleared after it, so the following frame opens a
    // period at the new frequency.
    Frame();  // frame 255: -511 after -1023
    EXPECT_EQ(osc.ulFrequency, 2 * kDegFrequency);
    EXPECT_EQ(osc.qwFrames, _qword());
    EXPECT_EQ(Frame(), 0) << "the new period starts at phase 0";
    // In 16 bits 364 x 2.8125 = 1023.75 is cut to 1023; in 8 bits one step per degree gives 2.
    EXPECT_EQ(Frame(), f8 ? 2 : 1023) << "2.8125 degrees per frame now";
  }
}

TEST(Oscillator, SquareRestartsWithANewFrequency) {
  for (bool f8 : {false, true}) {
    SCOPED_TRACE(f8 ? "8 bits" : "16 bits");
    COscillator osc;
    osc.ucWaveform = OSC_SQUARE;
    osc.ulFrequency = osc.ulTargetFrequency = kDegFrequency;
    const auto Frames = [&](ULONG n) {
      std::vector<int> a;
      if (f8) {
        for (BYTE b : Frames8(osc, n, kDegRate, 1)) a.push_back(b);
      } else {
        for (int16_t s : Frames16(osc, n, kDegRate, 1)) a.push_back(s);
      }
      return a;
    };
    // The 8-bit levels are 128 plus and minus 127.
    const int iHigh = f8 ? 255 : 32767, iLow = f8 ? 1 : -32767;
    std::vector<int> a = Frames(200);
    // Frame 199 is at about 280 degrees, in the low half, so the high value after the change can
    // only come from a restart.
    EXPECT_EQ(a[199], iLow);
    osc.ulTargetFrequency = 2 * kDegFrequency;
    a = Frames(100);
    EXPECT_EQ(osc.ulFrequency, 2 * kDegFrequency);
    EXPECT_EQ(osc.qwFrames, _qword(100u)) << "counted from 0 again";
    EXPECT_EQ(a[0], iHigh) << "restarted at phase 0";
    // At twice the frequency a frame is 2.8125 degrees: frame 64 is at exactly 180 and still high,
    // frame 65 is past it.
    EXPECT_EQ(a[64], iHigh) << "180 degrees";
    EXPECT_EQ(a[65], iLow);
  }
}

// Ten frames in, the ramp is in mid-period; a single further frame is enough for the switch, with
// no wait for a crossing.
TEST(Oscillator, RampsTakeANewFrequencyAtOnce) {
  COscillator osc;
  osc.ucWaveform = OSC_RAMP_L;
  osc.ulFrequency = osc.ulTargetFrequency = kDegFrequency;
  Frames16(osc, 10, kDegRate, 1);
  osc.ulTargetFrequency = 123;
  Frames16(osc, 1, kDegRate, 1);
  EXPECT_EQ(osc.ulFrequency, 123u);
}

TEST(Oscillator, TargetFrequencyLimits) {
  const struct {
    ULONG ulStart, ulMethod;
    double dHz;
    ULONG ulExpected;
  } cases[] = {
      {1000, 0, 440.9, 440},   {1000, 0, 25000, 20000}, {1000, 0, -5, 0},
      {1000, 1, 1.9, 1001},    {1000, 1, -1.9, 999},    {5, 1, -10, 0},
      {19995, 1, 10, 20000},   {1000, 2, 5, 1000},      {1000, 7, 5, 1000},
      {1000, 0, std::numeric_limits<double>::quiet_NaN(), 0},
      {1000, 1, -1e300, 0},    {1000, 1, 1e300, 20000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ulStart << " " << c.ulMethod << " " << c.dHz);
    COscillator osc;
    osc.ulTargetFrequency = c.ulStart;
    osc.SeekFrequency(c.ulMethod, c.dHz);
    EXPECT_EQ(osc.ulTargetFrequency, c.ulExpected);
  }
}

TEST(Oscillator, ReadFillsWholeFramesInTheFilesFormat) {
  CWav wav;
  wav.InitHeader(16, kDegRate, 1, 2);
  wav.osc.ucWaveform = OSC_SQUARE;
  wav.osc.ulFrequency = wav.osc.ulTargetFrequency = kDegFrequency;
  std::string buf(10, '\x55');
  // A frame is 4 bytes, so 10 bytes hold two whole frames. The return value is still 10, while the
  // position moves by only 8.
  EXPECT_EQ(wav.Read(buf.data(), 10), 10u) << "the number asked for";
  EXPECT_EQ(buf.substr(0, 8), Le16(32767) + Le16(32767) + Le16(32767) + Le16(32767));
  EXPECT_EQ(buf.substr(8), "\x55\x55") << "a part of a frame stays untouched";
  EXPECT_EQ(wav.GetBytePos(), _qword(8u));

  wav.InitHeader(8, kDegRate, 1, 1);
  wav.osc.ucWaveform = OSC_COUNTER;
  // The same oscillator has just produced the square wave, so its counter is set back before the
  // count is checked.
  wav.osc.qwFrames = 0u;
  buf.assign(3, '\0');
  EXPECT_EQ(wav.Read(buf.data(), 3), 3u);
  // The length is given because the literal starts with a zero byte, which would otherwise end the
  // string at once.
  EXPECT_EQ(buf, std::string("\x00\x01\x02", 3));
}

// A block size or channel count of zero must not reach a division.
TEST(Oscillator, DegenerateFormatsWriteNothingAndDoNotFault) {
  COscillator osc;
  osc.ucWaveform = OSC_SINE;
  std::string buf(8, '\x55');
  osc.Fill16(reinterpret_cast<PBYTE>(buf.data()), 8, 8000, 2, 0);  // no block
  osc.Fill8(reinterpret_cast<PBYTE>(buf.data()), 8, 8000, 0);
  EXPECT_EQ(buf, std::string(8, '\x55'));
  // At phase 0 the sine gives 0 in channel 0 and its peak in channel 1, which runs a quarter
  // period ahead.
  osc.Fill16(reinterpret_cast<PBYTE>(buf.data()), 8, 0, 2, 4);  // no rate: phase 0
  EXPECT_EQ(buf.substr(0, 4), Le16(0) + Le16(32767));
}

}  // namespace
