// The speed options through the built program: "--speed" alone plays the
// real mode at that speed, "--quality=high" the band-limited one, each on
// both devices; what reached the device is as long as the speed makes it,
// and in the high mode a clean sine at the speed's pitch.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "PlayFiles.h"

namespace {

const uint32_t kRate = 48000;

std::string Sine(uint32_t cFrames, double dHz) {
  std::string str(cFrames * 2, '\0');
  for (uint32_t i = 0; i < cFrames; i++) {
    const int16_t s = static_cast<int16_t>(std::lround(16000 * std::sin(2 * M_PI * dHz * i / kRate)));
    std::memcpy(&str[2 * i], &s, 2);
  }
  return str;
}

// THD+N in dB of the samples from iFrom to iTo against the best sine of dHz.
double ThdN(const std::string& str, size_t iFrom, size_t iTo, double dHz) {
  auto x = [&](size_t i) {
    int16_t s;
    std::memcpy(&s, &str[2 * i], 2);
    return s / 32768.0;
  };
  double ss = 0, cc = 0, sc = 0, xs = 0, xc = 0;
  for (size_t i = iFrom; i < iTo; i++) {
    const double w = 2 * M_PI * dHz * double(i) / kRate, s = std::sin(w), c = std::cos(w);
    ss += s * s, cc += c * c, sc += s * c, xs += x(i) * s, xc += x(i) * c;
  }
  const double det = ss * cc - sc * sc, a = (xs * cc - xc * sc) / det, b = (xc * ss - xs * sc) / det;
  double r = 0, p = 0;
  for (size_t i = iFrom; i < iTo; i++) {
    const double w = 2 * M_PI * dHz * double(i) / kRate, m = a * std::sin(w) + b * std::cos(w);
    r += (x(i) - m) * (x(i) - m), p += m * m;
  }
  return 10 * std::log10(r / p);
}

struct SpeedCase {
  const char* pszName;
  std::vector<std::string> vOptions;
  double dSpeed;
  bool fHigh;
};

const SpeedCase kCases[] = {
    {"HighHalf", {"--speed=0.5", "--quality=high"}, 0.5, true},
    {"HighOnePointThree", {"--quality=high", "--speed=1.3"}, 1.3, true},
    {"RealDouble", {"--speed=2"}, 2.0, false},
    {"BlockHalf", {"--speed=0.5", "--quality=block"}, 0.5, false},
};

class PlaySpeed : public ::testing::TestWithParam<std::tuple<SpeedCase, Device>> {};

}  // namespace

TEST_P(PlaySpeed, LengthAndPitchFollowTheSpeed) {
  const SpeedCase& c = std::get<0>(GetParam());
  RecordChild child;
  const uint32_t cFrames = 2 * kRate;
  WriteWholeFile(child.Path("In.wav"), Wav(16, kRate, 1, Sine(cFrames, 1000)));
  std::vector<std::string> vArgs = c.vOptions;
  vArgs.push_back(child.Path("In.wav"));
  const std::string strPlayed = Play(child, std::get<1>(GetParam()), vArgs);
  const double dFrames = double(strPlayed.size() / 2);
  // Whole buffers: up to one more (a 50 ms buffer is 2400 frames).
  EXPECT_GE(dFrames, cFrames / c.dSpeed - 2400);
  EXPECT_LE(dFrames, cFrames / c.dSpeed + 2 * 2400);
  if (c.fHigh) {
    ASSERT_GT(dFrames, 3 * 2400);
    EXPECT_LE(ThdN(strPlayed, 2400, size_t(dFrames) - 4800, 1000 * c.dSpeed), -80.0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Speeds, PlaySpeed,
    ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Values(Device::Sim, Device::Alsa)),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).pszName) +
             (std::get<1>(info.param) == Device::Sim ? "Sim" : "Alsa");
    });
