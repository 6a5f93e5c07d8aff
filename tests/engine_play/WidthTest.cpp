// The play path on 24-bit, 32-bit and float files: at speed 1 their frames
// are delivered as they are (backwards in reverse order); at other speeds,
// in real and block mode and both directions, the resampler follows a slow
// ramp as it does on 16 bits, within one 16-bit step, and moves through the
// file at the same pace.
#include <cmath>
#include <cstring>
#include <string>

#include "PlayFixture.h"

namespace {

// A width: bits, format tag, and how a 16-bit value becomes a sample of it
// and a sample goes back to the 16-bit scale.
struct Width {
  const char* pszName;
  ULONG ulBits;
  ULONG ulTag;
};

const Width kWidths[] = {
    {"Pcm24", 24, 1}, {"Pcm32", 32, 1}, {"Float32", 32, 3}, {"Float64", 64, 3}};

void PutSample(const Width& w, int16_t s, uint8_t* pb) {
  if (w.ulTag == 3 && w.ulBits == 32) {
    const float f = static_cast<float>(s / 32768.0);
    std::memcpy(pb, &f, 4);
  } else if (w.ulTag == 3) {
    const double d = s / 32768.0;
    std::memcpy(pb, &d, 8);
  } else {
    const ULONG cb = w.ulBits / 8;
    std::memset(pb, 0, cb - 2);
    pb[cb - 2] = static_cast<uint8_t>(s);
    pb[cb - 1] = static_cast<uint8_t>(static_cast<uint16_t>(s) >> 8);
  }
}

double On16BitScale(const Width& w, const uint8_t* pb) {
  if (w.ulTag == 3 && w.ulBits == 32) {
    float f;
    std::memcpy(&f, pb, 4);
    return f * 32768.0;
  }
  if (w.ulTag == 3) {
    double d;
    std::memcpy(&d, pb, 8);
    return d * 32768.0;
  }
  if (w.ulBits == 24) {
    const int32_t l = static_cast<int32_t>(static_cast<uint32_t>(pb[0]) << 8 |
                                           static_cast<uint32_t>(pb[1]) << 16 |
                                           static_cast<uint32_t>(pb[2]) << 24);
    return l / 65536.0;
  }
  int32_t l;
  std::memcpy(&l, pb, 4);
  return l / 65536.0;
}

// A slow ramp, different in each channel, never 0.
std::vector<int16_t> Ramp(ULONG cFrames, ULONG cChannels) {
  std::vector<int16_t> v;
  for (ULONG i = 0; i < cFrames; ++i)
    for (ULONG c = 0; c < cChannels; ++c)
      v.push_back(static_cast<int16_t>(-20000 + 7 * static_cast<int>(i) + 1000 * c));
  return v;
}

std::vector<uint8_t> Widen(const Width& w, const std::vector<int16_t>& v) {
  std::vector<uint8_t> out(v.size() * (w.ulBits / 8));
  for (size_t i = 0; i < v.size(); ++i) PutSample(w, v[i], &out[i * (w.ulBits / 8)]);
  return out;
}

struct SpeedCase {
  const char* pszName;
  ULONG fReal;
  double dSpeed;
  ULONG fBackward;
};

const SpeedCase kSpeeds[] = {
    {"HalfReal", 1, 0.5, 0},          {"DoubleReal", 1, 2.0, 0},
    {"HalfRealBack", 1, 0.5, 1},      {"DoubleRealBack", 1, 2.0, 1},
    {"HalfBlock", 0, 0.5, 0},         {"DoubleBlock", 0, 2.0, 0},
    {"HalfBlockBack", 0, 0.5, 1},     {"DoubleBlockBack", 0, 2.0, 1},
    {"OddReal", 1, 0.73, 0},          {"OddRealBack", 1, 1.37, 1},
};

const ULONG kChannels = 3;
const ULONG kFrames = 6000;
const ULONG kBufferFrames = 256;
const ULONG kFills = 12;

// The samples of kFills fills on the 16-bit scale, and the frame position
// after each.
struct PlayedRun {
  std::vector<double> vSamples;
  std::vector<ULONG> vFramePos;
};

}  // namespace

class WidthTest : public PlayTest,
                  public ::testing::WithParamInterface<std::tuple<Width, SpeedCase>> {
 protected:
  PlayedRun Play(const std::string& strName, const Width* pWidth, const SpeedCase& s) {
    const std::vector<int16_t> vRamp = Ramp(kFrames, kChannels);
    const ULONG ulBits = pWidth ? pWidth->ulBits : 16;
    WriteWav(Path(strName), ulBits, 8000, kChannels, pWidth ? pWidth->ulTag : 1,
             pWidth ? Widen(*pWidth, vRamp) : Bytes16(vRamp));
    const ULONG cbFrame = ulBits / 8 * kChannels;
    CRecord& rec = OpenPlayer(Path(strName), kBufferFrames * cbFrame);
    if (s.fBackward) {
      rec.wav.SetPos(_qword(cbFrame * (kFrames - 100)));
      rec.fBackward = 1;
    } else {
      rec.wav.SetPos(_qword(cbFrame * 100));
    }
    rec.ViewSpeed(s.fReal, s.dSpeed);
    PlayedRun run;
    for (ULONG k = 0; k < kFills; ++k) {
      Fill f = FillOnce(rec, kBufferFrames * cbFrame);
      EXPECT_EQ(f.ulResult, kBufferFrames * cbFrame);
      for (ULONG i = 0; i < kBufferFrames * kChannels; ++i) {
        const uint8_t* pb = &f.data[i * (ulBits / 8)];
        run.vSamples.push_back(pWidth ? On16BitScale(*pWidth, pb)
                                      : static_cast<int16_t>(pb[0] | (pb[1] << 8)));
      }
      run.vFramePos.push_back(rec.wav.GetBytePos().ulLo / cbFrame);
    }
    return run;
  }
};

TEST_P(WidthTest, TracksTheSixteenBitResultWithinOneStep) {
  const Width& w = std::get<0>(GetParam());
  const SpeedCase& s = std::get<1>(GetParam());
  const PlayedRun r16 = Play("r16.wav", nullptr, s);
  const PlayedRun rWide = Play("wide.wav", &w, s);
  ASSERT_EQ(rWide.vSamples.size(), r16.vSamples.size());
  EXPECT_EQ(rWide.vFramePos, r16.vFramePos) << "the same pace through the file";
  size_t cOff = 0;
  for (size_t i = 0; i < r16.vSamples.size(); ++i)
    // The wide sample cut to 16 bits as the 16-bit arithmetic cuts (toward
    // zero) lies within one step of the 16-bit result.
    if (std::fabs(std::trunc(rWide.vSamples[i]) - r16.vSamples[i]) > 1.0 && cOff++ < 5)
      ADD_FAILURE() << "sample " << i << ": " << rWide.vSamples[i] << " against "
                    << r16.vSamples[i];
  EXPECT_EQ(cOff, 0u);
  // The ramp moved: the output is no constant (and no silence).
  EXPECT_NE(r16.vSamples.front(), r16.vSamples.back());
}

INSTANTIATE_TEST_SUITE_P(
    Speeds, WidthTest, ::testing::Combine(::testing::ValuesIn(kWidths), ::testing::ValuesIn(kSpeeds)),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).pszName) + std::get<1>(info.param).pszName;
    });

class WidthSpeedOne : public PlayTest, public ::testing::WithParamInterface<Width> {};

// Speed 1: the file's bytes forwards, whole frames in reverse order
// backwards (three channels: a frame is no power of two).
TEST_P(WidthSpeedOne, FramesAsTheyAreForwardsAndReversedBackwards) {
  const Width& w = GetParam();
  const std::vector<uint8_t> data = Widen(w, Ramp(600, kChannels));
  WriteWav(Path("w.wav"), w.ulBits, 8000, kChannels, w.ulTag, data);
  const ULONG cbFrame = w.ulBits / 8 * kChannels;
  CRecord& rec = OpenPlayer(Path("w.wav"), 100 * cbFrame);
  Fill f = FillOnce(rec, 100 * cbFrame);
  EXPECT_TRUE(std::equal(f.data.begin(), f.data.end(), data.begin()));
  rec.wav.SetPos(_qword(500 * cbFrame));
  rec.fBackward = 1;
  f = FillOnce(rec, 100 * cbFrame);
  for (ULONG i = 0; i < 100; ++i)
    EXPECT_EQ(0, std::memcmp(&f.data[i * cbFrame], &data[(499 - i) * cbFrame], cbFrame)) << i;
  EXPECT_EQ(rec.wav.GetBytePos(), _qword(400 * cbFrame));
}

INSTANTIATE_TEST_SUITE_P(Widths, WidthSpeedOne, ::testing::ValuesIn(kWidths),
                         [](const auto& info) { return std::string(info.param.pszName); });
