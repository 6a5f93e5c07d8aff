// Peaks of the level meter: sample forms, the clip rule with its run
// counter across buffers, channels beyond the second; the G.711 expansion.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "G711.h"
#include "LevelPeaks.h"

namespace {

using mmpm::ALawToLinear;
using mmpm::MuLawToLinear;

template <class T>
std::vector<UCHAR> Floats(std::initializer_list<T> samples) {
  std::vector<UCHAR> v;
  for (T x : samples) {
    UCHAR ab[sizeof x];
    std::memcpy(ab, &x, sizeof x);
    v.insert(v.end(), ab, ab + sizeof x);
  }
  return v;
}

std::vector<UCHAR> Pcm32(std::initializer_list<long> samples) {
  std::vector<UCHAR> v;
  for (long s : samples)
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<UCHAR>((static_cast<unsigned long>(s) >> (8 * i)) & 0xFF));
  return v;
}

std::vector<UCHAR> Pcm16(std::initializer_list<int> samples) {
  std::vector<UCHAR> v;
  for (int s : samples) {
    v.push_back(static_cast<UCHAR>(s & 0xFF));
    v.push_back(static_cast<UCHAR>((s >> 8) & 0xFF));
  }
  return v;
}

const LevelFormat kStereo16 = {16, 1, 2, 32767, 5};   // 44100 Hz
const LevelFormat kMono16 = {16, 1, 1, 32767, 5};
const LevelFormat kMono8 = {8, 1, 1, 127, 5};

struct PeakCase {
  const char* pszName;
  LevelFormat fmt;
  std::vector<UCHAR> data;
  ULONG ulPeak0, ulPeak1, ulResult;
};

class PeakTable : public ::testing::TestWithParam<PeakCase> {};

TEST_P(PeakTable, Measures) {
  const PeakCase& c = GetParam();
  LevelRuns runs;
  ULONG aulPeak[LEVEL_CHANNELS_MAX] = {99, 99};
  EXPECT_EQ(MeasurePeaks(c.fmt, c.data.data(), static_cast<ULONG>(c.data.size()), runs, aulPeak),
            c.ulResult);
  EXPECT_EQ(aulPeak[0], c.ulPeak0);
  EXPECT_EQ(aulPeak[1], c.ulPeak1);
}

std::vector<UCHAR> Repeat(std::vector<UCHAR> frame, int n) {
  std::vector<UCHAR> v;
  for (int i = 0; i < n; ++i) v.insert(v.end(), frame.begin(), frame.end());
  return v;
}

INSTANTIATE_TEST_SUITE_P(
    Level, PeakTable,
    ::testing::Values(
        PeakCase{"Silence16", kStereo16, Pcm16({0, 0, 0, 0}), 0, 0, 0},
        PeakCase{"Silence8Pcm", kMono8, {128, 128, 128}, 0, 0, 0},
        PeakCase{"Pcm8Extremes", kMono8, {200, 20}, 108, 0, 108},
        PeakCase{"ChannelsApart", kStereo16, Pcm16({100, -2000, -300, 50}), 300, 2000, 2000},
        PeakCase{"Level21000", kMono16, Pcm16({21000}), 21000, 0, 21000},
        // A single -32768 at 44100 Hz: the clip rule takes 2 off.
        PeakCase{"SingleMinimum", kMono16, Pcm16({-32768}), 32766, 0, 32766},
        PeakCase{"SingleMaximum", kMono16, Pcm16({32767}), 32765, 0, 32765},
        // Six full-scale samples in a row (N = 5) stand at full scale.
        PeakCase{"SixAtFullScale", kMono16, Pcm16({-32768, 32767, -32768, 32767, -32768, -32768}),
                 32768, 0, 32768},
        PeakCase{"FiveAtFullScale", kMono16, Pcm16({32767, 32767, 32767, 32767, 32767}), 32765, 0,
                 32765},
        // A sample below full scale restarts the run.
        PeakCase{"RunBroken", kMono16,
                 Pcm16({32767, 32767, 32767, 32767, 32767, 0, 32767}), 32765, 0, 32765},
        // Below 8000 Hz (N = 0) one full-scale sample is full scale.
        PeakCase{"NoHoldAtLowRate", {16, 1, 1, 32767, 0}, Pcm16({32767}), 32767, 0, 32767},
        PeakCase{"Pcm8FullScaleHeld", kMono8, Repeat({0}, 6), 128, 0, 128},
        // mu-law 0x00 is -32124, 0xFF is 0; A-law 0xAA is +32256, 0xD5 is 8.
        PeakCase{"MuLaw", {8, 7, 1, 32767, 5}, {0xFF, 0x00, 0x7F}, 32124, 0, 32124},
        PeakCase{"MuLawMmpmTag", {8, 0x101, 1, 32767, 5}, {0x80}, 32124, 0, 32124},
        PeakCase{"ALaw", {8, 6, 1, 32767, 5}, {0xD5, 0xAA}, 32256, 0, 32256},
        PeakCase{"ALawMmpmTag", {8, 0x102, 2, 32767, 5}, {0xD5, 0x55}, 8, 8, 8},
        // Four channels: every one is looked at (the third and fourth are the loudest).
        PeakCase{"FourChannels", {16, 1, 4, 32767, 5}, Pcm16({10, 20, 30000, 29000}), 10, 20, 30000},
        // 24-bit samples by their top 16 bits: 0x123456 is 0x1234.
        PeakCase{"Pcm24", {24, 1, 1, 32767, 5}, {0x56, 0x34, 0x12, 0x00, 0x00, 0x80}, 32768 - 2,
                 0, 32766},
        // 32-bit samples by their top 16 bits, also 24 valid bits in 32.
        PeakCase{"Pcm32", {32, 1, 2, 32767, 5}, Pcm32({0x12345678, -0x01000000}), 0x1234, 0x100,
                 0x1234},
        PeakCase{"Pcm24In32", {32, 1, 1, 32767, 0}, Pcm32({0x7FFFFF00}), 32767, 0, 32767},
        // Floats: |x| with 1.0 as full scale; beyond it and infinity count as
        // full scale, not-a-number as 0.
        PeakCase{"Float32", {32, 3, 2, 32767, 5, 1}, Floats<float>({0.5f, -0.25f}), 16383, 8191,
                 16383},
        PeakCase{"Float32Negative", {32, 3, 1, 32767, 5, 1}, Floats<float>({-0.75f, 0.1f}), 24575,
                 0, 24575},
        PeakCase{"Float64", {64, 3, 2, 32767, 5, 1}, Floats<double>({-0.125, 0.0625}), 4095, 2047,
                 4095},
        PeakCase{"FloatBeyondFullScale", {32, 3, 1, 32767, 0, 1}, Floats<float>({-3.0f}), 32767, 0,
                 32767},
        PeakCase{"FloatInfinity", {64, 3, 1, 32767, 0, 1}, Floats<double>({-1.0 / 0.0}), 32767, 0,
                 32767},
        PeakCase{"FloatNotANumber", {32, 3, 1, 32767, 0, 1}, Floats<float>({0.0f / 0.0f}), 0, 0, 0},
        // Full-scale floats follow the clip rule too.
        PeakCase{"FloatFullScaleHeld", {32, 3, 1, 32767, 5, 1}, Floats<float>({1.0f, -1.0f}), 32765,
                 0, 32765},
        // 4-bit data has no defined magnitude: 0.
        PeakCase{"Adpcm4", {4, 0x11, 1, 32767, 5}, {0xFF, 0xFF}, 0, 0, 0},
        // A partial frame at the end is left out.
        PeakCase{"PartialFrame", kStereo16, {0x10, 0x00, 0x20, 0x00, 0xFF}, 16, 32, 32},
        PeakCase{"Empty", kStereo16, {}, 0, 0, 0},
        PeakCase{"NoChannels", {16, 1, 0, 32767, 5}, Pcm16({1000}), 0, 0, 0}),
    [](const ::testing::TestParamInfo<PeakCase>& info) { return std::string(info.param.pszName); });

TEST(LevelRunsCarry, FullScaleRunContinuesInTheNextBuffer) {
  LevelRuns runs;
  ULONG aulPeak[LEVEL_CHANNELS_MAX];
  const std::vector<UCHAR> three = Pcm16({32767, 32767, 32767});
  EXPECT_EQ(MeasurePeaks(kMono16, three.data(), 6, runs, aulPeak), 32765u);
  EXPECT_EQ(runs.aulRun[0], 3u);
  // Samples 4 and 5 are still held back, the sixth shows full scale.
  EXPECT_EQ(MeasurePeaks(kMono16, three.data(), 4, runs, aulPeak), 32765u);
  EXPECT_EQ(MeasurePeaks(kMono16, three.data(), 2, runs, aulPeak), 32767u);
  EXPECT_EQ(runs.aulRun[0], 5u);
  const std::vector<UCHAR> quiet = Pcm16({5});
  EXPECT_EQ(MeasurePeaks(kMono16, quiet.data(), 2, runs, aulPeak), 5u);
  EXPECT_EQ(runs.aulRun[0], 0u);
}

TEST(LevelRunsCarry, ChannelsCountApart) {
  LevelRuns runs;
  ULONG aulPeak[LEVEL_CHANNELS_MAX];
  // Left at full scale six times, right never: left shows full scale.
  const std::vector<UCHAR> v = Repeat(Pcm16({-32768, 1}), 6);
  EXPECT_EQ(MeasurePeaks(kStereo16, v.data(), static_cast<ULONG>(v.size()), runs, aulPeak),
            32768u);
  EXPECT_EQ(aulPeak[1], 1u);
  EXPECT_EQ(runs.aulRun[0], 5u);
  EXPECT_EQ(runs.aulRun[1], 0u);
}

// The clip rule applied sample by sample, as the header states it, for
// 16-bit and 8-bit data: the oracle for buffers of every kind.
ULONG RulePeaks(const LevelFormat& fmt, const std::vector<UCHAR>& data, LevelRuns& runs,
                ULONG aulPeak[LEVEL_CHANNELS_MAX]) {
  for (ULONG c = 0; c < LEVEL_CHANNELS_MAX; ++c) aulPeak[c] = 0;
  const ULONG cbSample = fmt.ulBitsPerSample / 8;
  const ULONG cbFrame = cbSample * fmt.ulChannels;
  const ULONG cMeasured = fmt.ulChannels;
  for (size_t f = 0; f + cbFrame <= data.size(); f += cbFrame) {
    for (ULONG c = 0; c < cMeasured; ++c) {
      const UCHAR* pb = &data[f + c * cbSample];
      long a;
      if (cbSample == 2) {
        a = static_cast<int16_t>(pb[0] | (pb[1] << 8));
      } else if (fmt.ulFormatTag == 1) {
        a = static_cast<long>(pb[0]) - 128;
      } else {
        a = fmt.ulFormatTag == 6 ? ALawToLinear(pb[0]) : MuLawToLinear(pb[0]);
      }
      const ULONG ulA = static_cast<ULONG>(a < 0 ? -a : a);
      if (ulA > aulPeak[c]) aulPeak[c] = ulA;
      if (ulA >= fmt.ulFullScale) {
        if (runs.aulRun[c] < fmt.ulPeakHold) {
          aulPeak[c] = aulPeak[c] > 2 ? aulPeak[c] - 2 : 0;
          ++runs.aulRun[c];
        }
      } else {
        runs.aulRun[c] = 0;
      }
    }
  }
  ULONG ulLargest = 0;
  for (ULONG c = 0; c < cMeasured; ++c) ulLargest = aulPeak[c] > ulLargest ? aulPeak[c] : ulLargest;
  return ulLargest;
}

struct RandomCase {
  const char* pszName;
  LevelFormat fmt;
  int iLoudPercent;  // share of samples drawn at or near full scale
};

class PeaksAgainstTheRule : public ::testing::TestWithParam<RandomCase> {};

// Runs of buffers, some quiet and some reaching full scale (alone or in
// runs that cross buffer ends): every buffer's peaks and the run counters
// carried to the next one agree with the rule.
TEST_P(PeaksAgainstTheRule, BufferAfterBuffer) {
  const RandomCase& c = GetParam();
  std::mt19937 rng(12345);
  const ULONG cbSample = c.fmt.ulBitsPerSample / 8;
  LevelRuns runs, runsRule;
  for (int iBuffer = 0; iBuffer < 400; ++iBuffer) {
    const size_t cFrames = rng() % 300;
    std::vector<UCHAR> data(cFrames * cbSample * c.fmt.ulChannels + rng() % 2);
    const bool fLoud = static_cast<int>(rng() % 100) < c.iLoudPercent;
    for (size_t i = 0; i < data.size(); i += cbSample) {
      const bool fEdge = fLoud && rng() % 4 == 0;
      for (ULONG b = 0; b < cbSample && i + b < data.size(); ++b) {
        UCHAR uc = static_cast<UCHAR>(rng());
        if (fEdge) uc = b + 1 == cbSample ? static_cast<UCHAR>(rng() % 2 ? 0x80 : 0x7F) : 0xFF;
        if (fEdge && cbSample == 1) uc = static_cast<UCHAR>(rng() % 2 ? 0x00 : 0xFF);
        data[i + b] = uc;
      }
    }
    ULONG aulPeak[LEVEL_CHANNELS_MAX] = {99, 99}, aulRule[LEVEL_CHANNELS_MAX];
    const ULONG ulRule = RulePeaks(c.fmt, data, runsRule, aulRule);
    ASSERT_EQ(MeasurePeaks(c.fmt, data.data(), static_cast<ULONG>(data.size()), runs, aulPeak),
              ulRule)
        << "buffer " << iBuffer;
    for (ULONG ch = 0; ch < c.fmt.ulChannels; ++ch) {
      ASSERT_EQ(aulPeak[ch], aulRule[ch]) << "buffer " << iBuffer << " channel " << ch;
      ASSERT_EQ(runs.aulRun[ch], runsRule.aulRun[ch]) << "buffer " << iBuffer << " channel " << ch;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Level, PeaksAgainstTheRule,
    ::testing::Values(RandomCase{"Stereo16", kStereo16, 30}, RandomCase{"Mono16", kMono16, 30},
                      RandomCase{"Stereo16Quiet", kStereo16, 0},
                      RandomCase{"ThreeChannels16", {16, 1, 3, 32767, 5}, 30},
                      RandomCase{"SixChannels16", {16, 1, 6, 32767, 5}, 30},
                      RandomCase{"EightChannels8", {8, 1, 8, 127, 5}, 30},
                      RandomCase{"Mono8", kMono8, 30}, RandomCase{"Stereo8", {8, 1, 2, 127, 5}, 30},
                      RandomCase{"MuLawStereo", {8, 7, 2, 32767, 5}, 30},
                      RandomCase{"ALawMono", {8, 6, 1, 32767, 0}, 30}),
    [](const ::testing::TestParamInfo<RandomCase>& info) { return std::string(info.param.pszName); });

TEST(LevelPeaksInput, NullBufferGivesZero) {
  LevelRuns runs;
  ULONG aulPeak[LEVEL_CHANNELS_MAX] = {7, 7};
  EXPECT_EQ(MeasurePeaks(kStereo16, nullptr, 100, runs, aulPeak), 0u);
  EXPECT_EQ(aulPeak[0], 0u);
  EXPECT_EQ(aulPeak[1], 0u);
}

TEST(G711, MuLawPoints) {
  EXPECT_EQ(MuLawToLinear(0xFF), 0);
  EXPECT_EQ(MuLawToLinear(0x7F), 0);
  EXPECT_EQ(MuLawToLinear(0x00), -32124);
  EXPECT_EQ(MuLawToLinear(0x80), 32124);
  EXPECT_EQ(MuLawToLinear(0xFE), 8);
  EXPECT_EQ(MuLawToLinear(0x7E), -8);
  EXPECT_EQ(MuLawToLinear(0xEF), 132);  // segment 1, step 0
}

TEST(G711, ALawPoints) {
  EXPECT_EQ(ALawToLinear(0xD5), 8);
  EXPECT_EQ(ALawToLinear(0x55), -8);
  EXPECT_EQ(ALawToLinear(0xAA), 32256);
  EXPECT_EQ(ALawToLinear(0x2A), -32256);
  EXPECT_EQ(ALawToLinear(0xC5), 0x108);  // segment 1, step 0
}

TEST(G711, MonotonicOverEachHalf) {
  // Within one sign the magnitude grows with the code distance from zero.
  for (int i = 0xFF; i > 0x80; --i)
    EXPECT_LT(MuLawToLinear(static_cast<UCHAR>(i)), MuLawToLinear(static_cast<UCHAR>(i - 1))) << i;
}

}  // namespace
