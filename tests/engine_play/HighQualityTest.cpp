// The high speed mode: a 1 kHz sine played through ReadHandler at other
// speeds comes out as a clean sine at exactly the speed's pitch, in both
// directions and every sample width; the filter's state runs on across
// buffers, seeks, turns and speed changes, and the file position follows
// the source that the resampler took.
#include <cmath>
#include <cstring>
#include <string>

#include "G711.h"
#include "PlayFixture.h"
#include "os2vio.h"

namespace {

const ULONG kRate = 48000;         // a 1 kHz period is 48 frames
const ULONG kBufferFrames = 2048;  // frames of one fill

// A sample format of the test files: how a value of full scale 1.0 is
// written, and read back on the same scale.
struct Format {
  const char* pszName;
  ULONG ulBits;
  ULONG ulTag;
  double dLimitDb;  // THD+N that the width allows
};

const Format kFormats[] = {
    {"Pcm16", 16, 1, -80},   {"Pcm24", 24, 1, -100},    {"Pcm32", 32, 1, -100},
    {"Float32", 32, 3, -100}, {"Float64", 64, 3, -100}, {"Pcm8", 8, 1, -40},
    {"MuLaw", 8, 7, -35},    {"ALaw", 8, 6, -35},
};

void Put(const Format& f, double d, uint8_t* pb) {
  if (f.ulTag == 3 && f.ulBits == 32) {
    const float v = static_cast<float>(d);
    std::memcpy(pb, &v, 4);
  } else if (f.ulTag == 3) {
    std::memcpy(pb, &d, 8);
  } else if (f.ulTag == 7) {
    *pb = mmpm::LinearToMuLaw(static_cast<int16_t>(std::lround(d * 32767)));
  } else if (f.ulTag == 6) {
    *pb = mmpm::LinearToALaw(static_cast<int16_t>(std::lround(d * 32767)));
  } else if (f.ulBits == 8) {
    *pb = static_cast<uint8_t>(128 + std::lround(d * 127));
  } else {
    const ULONG cb = f.ulBits / 8;
    const int64_t l = std::llround(d * (std::ldexp(1.0, int(f.ulBits) - 1) - 1));
    for (ULONG i = 0; i < cb; i++) pb[i] = static_cast<uint8_t>(l >> (8 * i));
  }
}

double Get(const Format& f, const uint8_t* pb) {
  if (f.ulTag == 3 && f.ulBits == 32) {
    float v;
    std::memcpy(&v, pb, 4);
    return v;
  }
  if (f.ulTag == 3) {
    double v;
    std::memcpy(&v, pb, 8);
    return v;
  }
  if (f.ulTag == 7) return mmpm::MuLawToLinear(*pb) / 32768.0;
  if (f.ulTag == 6) return mmpm::ALawToLinear(*pb) / 32768.0;
  if (f.ulBits == 8) return (int(*pb) - 128) / 128.0;
  const ULONG cb = f.ulBits / 8;
  uint64_t u = 0;
  for (ULONG i = 0; i < cb; i++) u |= uint64_t(pb[i]) << (8 * i);
  const int64_t l = int64_t(u << (64 - 8 * cb)) >> (64 - 8 * cb);
  return double(l) / std::ldexp(1.0, int(f.ulBits) - 1);
}

const Format& Pcm16() { return kFormats[0]; }

// A sine of dHz at amplitude 0.5, channel c shifted by a quarter period
// times c, so that swapped channels show.
std::vector<uint8_t> Sine(const Format& f, ULONG cFrames, ULONG cChannels, double dHz) {
  const ULONG cb = f.ulBits / 8;
  std::vector<uint8_t> v(size_t(cFrames) * cChannels * cb);
  for (ULONG i = 0; i < cFrames; i++)
    for (ULONG c = 0; c < cChannels; c++)
      Put(f, 0.5 * std::sin(2 * M_PI * dHz * i / kRate + c * M_PI / 2),
          &v[(size_t(i) * cChannels + c) * cb]);
  return v;
}

// The least-squares sine of dHz (any phase and amplitude) through x from
// ulFrom to ulTo: its amplitude, phase and the residual's power.
struct SineFit {
  double dAmplitude = 0, dPhase = 0, dResidual = 0, dSignal = 0;
  double ThdNDb() const { return 10 * std::log10(dResidual / dSignal); }
};
SineFit FitSine(const std::vector<double>& x, size_t ulFrom, size_t ulTo, double dHz) {
  double ss = 0, cc = 0, sc = 0, xs = 0, xc = 0;
  for (size_t i = ulFrom; i < ulTo; i++) {
    const double w = 2 * M_PI * dHz * double(i) / kRate, s = std::sin(w), c = std::cos(w);
    ss += s * s, cc += c * c, sc += s * c, xs += x[i] * s, xc += x[i] * c;
  }
  const double det = ss * cc - sc * sc;
  const double a = (xs * cc - xc * sc) / det, b = (xc * ss - xs * sc) / det;
  SineFit fit;
  fit.dAmplitude = std::hypot(a, b);
  fit.dPhase = std::atan2(b, a);
  for (size_t i = ulFrom; i < ulTo; i++) {
    const double w = 2 * M_PI * dHz * double(i) / kRate;
    const double m = a * std::sin(w) + b * std::cos(w);
    fit.dResidual += (x[i] - m) * (x[i] - m);
    fit.dSignal += m * m;
  }
  return fit;
}

// The frequency of x near dHz: the nominal one corrected by the phase drift
// between the first and the last third.
double MeasuredHz(const std::vector<double>& x, size_t ulFrom, double dHz) {
  const size_t cThird = (x.size() - ulFrom) / 3;
  const SineFit a = FitSine(x, ulFrom, ulFrom + cThird, dHz);
  const SineFit b = FitSine(x, x.size() - cThird, x.size(), dHz);
  double dDrift = b.dPhase - a.dPhase;
  while (dDrift > M_PI) dDrift -= 2 * M_PI;
  while (dDrift < -M_PI) dDrift += 2 * M_PI;
  const double dSeconds = double(x.size() - cThird - ulFrom) / kRate;
  return dHz + dDrift / (2 * M_PI * dSeconds);
}

// The largest step between neighbouring samples of x from ulFrom on.
double LargestStep(const std::vector<double>& x, size_t ulFrom) {
  double d = 0;
  for (size_t i = ulFrom + 1; i < x.size(); i++) d = std::max(d, std::fabs(x[i] - x[i - 1]));
  return d;
}

}  // namespace

class HighQualityTest : public PlayTest {
 protected:
  // A player of a sine file in the high mode at dSpeed, started in the
  // middle of the file (so that both directions have room).
  CRecord& SinePlayer(const Format& f, ULONG cChannels, ULONG cFrames, double dSpeed,
                      ULONG fBackward) {
    WriteWav(Path("sine.wav"), f.ulBits, kRate, cChannels, f.ulTag, Sine(f, cFrames, cChannels, 1000));
    cbFrame_ = f.ulBits / 8 * cChannels;
    CRecord& rec = OpenPlayer(Path("sine.wav"), kBufferFrames * cbFrame_);
    rec.wav.SetPos(_qword(cbFrame_ * (cFrames / 2)));
    rec.fBackward = fBackward;
    rec.ViewSpeed(1, dSpeed);
    rec.SetQuality(1);
    EXPECT_TRUE(rec.HighReady());
    return rec;
  }

  // cFills fills, channel c of them on the scale of full scale 1.0.
  std::vector<double> Play(CRecord& rec, const Format& f, ULONG cChannels, ULONG c, ULONG cFills) {
    std::vector<double> v;
    for (ULONG k = 0; k < cFills; k++) Append(rec, f, cChannels, c, &v);
    return v;
  }
  void Append(CRecord& rec, const Format& f, ULONG cChannels, ULONG c, std::vector<double>* pv) {
    Fill fill = FillOnce(rec, kBufferFrames * cbFrame_);
    EXPECT_EQ(fill.ulResult, kBufferFrames * cbFrame_);
    const ULONG cb = f.ulBits / 8;
    for (ULONG i = 0; i < kBufferFrames; i++) pv->push_back(Get(f, &fill.data[(i * cChannels + c) * cb]));
  }

  ULONG cbFrame_ = 0;
};

// 1 kHz at 0.5 and 1.3, forwards and backwards, stereo 16-bit: a sine of
// 500 or 1300 Hz with THD+N at or below -80 dB, the pitch within 1 ppm, the
// amplitude kept and the channels in their order (the second a quarter
// period behind forwards, ahead backwards).
TEST_F(HighQualityTest, SineComesOutCleanAtTheExactPitch) {
  const struct {
    double dSpeed;
    ULONG fBackward;
  } cases[] = {{0.5, 0}, {1.3, 0}, {0.5, 1}, {1.3, 1}, {1.0, 0}, {3.7, 1}};
  for (const auto& k : cases) {
    SCOPED_TRACE(std::to_string(k.dSpeed) + (k.fBackward ? " backward" : " forward"));
    CRecord& rec = SinePlayer(Pcm16(), 2, 10 * kRate, k.dSpeed, k.fBackward);
    const double dHz = 1000 * k.dSpeed;
    const std::vector<double> left = Play(rec, Pcm16(), 2, 0, 24);
    rec.wav.SetPos(_qword(cbFrame_ * (5 * kRate)));
    const size_t ulSkip = kBufferFrames;  // the filter's start
    const SineFit fit = FitSine(left, ulSkip, left.size(), dHz);
    EXPECT_LE(fit.ThdNDb(), -80.0);
    EXPECT_NEAR(fit.dAmplitude, 0.5, 0.005);
    EXPECT_NEAR(MeasuredHz(left, ulSkip, dHz) / dHz, 1.0, 1e-6);
    // The phase of the second channel against the first.
    CRecord& again = SinePlayer(Pcm16(), 2, 10 * kRate, k.dSpeed, k.fBackward);
    const std::vector<double> right = Play(again, Pcm16(), 2, 1, 24);
    double dShift = FitSine(right, ulSkip, right.size(), dHz).dPhase - fit.dPhase;
    while (dShift > M_PI) dShift -= 2 * M_PI;
    while (dShift < -M_PI) dShift += 2 * M_PI;
    EXPECT_NEAR(dShift, k.fBackward ? -M_PI / 2 : M_PI / 2, 0.01);
  }
}

// Every sample width that plays, at 0.5: the sine as clean as the width
// allows.
TEST_F(HighQualityTest, EveryWidthPlaysTheSine) {
  for (const Format& f : kFormats) {
    SCOPED_TRACE(f.pszName);
    CRecord& rec = SinePlayer(f, 1, 4 * kRate, 0.5, 0);
    const std::vector<double> v = Play(rec, f, 1, 0, 12);
    const SineFit fit = FitSine(v, kBufferFrames, v.size(), 500);
    EXPECT_LE(fit.ThdNDb(), f.dLimitDb);
    EXPECT_NEAR(fit.dAmplitude, 0.5, 0.02);
  }
}

// The position follows the source taken: after n fills at speed s it has
// moved n * frames * s, up to what the filter holds, at the ends of the
// range and between; the direction decides the sign.
TEST_F(HighQualityTest, PositionMovesAtTheSpeedInBothDirections) {
  const double aSpeeds[] = {0.001, 0.25, 1.0, 1.3, 7.0, 100.0};
  for (double dSpeed : aSpeeds) {
    for (ULONG fBackward : {0u, 1u}) {
      SCOPED_TRACE(std::to_string(dSpeed) + (fBackward ? " backward" : " forward"));
      const ULONG cFrames = 8 * 100 * kBufferFrames;
      CRecord& rec = SinePlayer(Pcm16(), 1, cFrames, dSpeed, fBackward);
      const LONGLONG llStart = cFrames / 2;
      // The filter holds source frames before its first output: the first
      // fill is not counted.
      FillOnce(rec, kBufferFrames * cbFrame_);
      const LONGLONG llFirst = rec.wav.GetBytePos().ulLo / cbFrame_;
      EXPECT_EQ(llFirst > llStart, fBackward == 0);
      for (int i = 0; i < 2; i++) {
        Fill f = FillOnce(rec, kBufferFrames * cbFrame_);
        EXPECT_EQ(f.ulResult, kBufferFrames * cbFrame_);
      }
      const LONGLONG llMoved = LONGLONG(rec.wav.GetBytePos().ulLo / cbFrame_) - llFirst;
      const double dExpect = (fBackward ? -2.0 : 2.0) * kBufferFrames * dSpeed;
      EXPECT_NEAR(double(llMoved), dExpect, 2.0 + std::fabs(dExpect) * 0.01);
    }
  }
}

// A seek by a whole number of the source's periods, a turn of direction and
// a speed change while playing: the output runs on without a step larger
// than the sine's own, and (for the seek) as clean a sine as without it.
// Starting the filter afresh at any of them would leave a gap or a jump.
TEST_F(HighQualityTest, SeekTurnAndSpeedChangeLeaveNoClick) {
  CRecord& rec = SinePlayer(Pcm16(), 1, 10 * kRate, 0.5, 0);
  std::vector<double> v = Play(rec, Pcm16(), 1, 0, 6);
  {
    // Seek ahead 2 s: 2000 whole periods.
    const _qword qwPos = rec.wav.GetBytePos();
    rec.wav.SetPos(qwPos + _qword(2 * kRate * cbFrame_));
    ASSERT_EQ(rec.wav.GetBytePos(), qwPos + _qword(2 * kRate * cbFrame_));
  }
  for (int i = 0; i < 6; i++) Append(rec, Pcm16(), 1, 0, &v);
  const double dMaxStep = 0.5 * 2 * M_PI * 500 / kRate;  // the 500 Hz sine's steepest step
  EXPECT_LE(FitSine(v, kBufferFrames, v.size(), 500).ThdNDb(), -80.0);
  EXPECT_LE(LargestStep(v, kBufferFrames), dMaxStep * 1.02);

  // The turn: the waveform runs back the way it came. It folds there, and
  // the band-limited fold overshoots the sine's steepest step a little; a
  // filter started afresh would jump by a good part of the amplitude.
  rec.fBackward = 1;
  rec.ViewSpeed(1, 0.5);
  for (int i = 0; i < 6; i++) Append(rec, Pcm16(), 1, 0, &v);
  EXPECT_LE(LargestStep(v, kBufferFrames), dMaxStep * 1.25);

  rec.ViewSpeed(1, 0.8);  // a glide up to 800 Hz
  for (int i = 0; i < 6; i++) Append(rec, Pcm16(), 1, 0, &v);
  EXPECT_LE(LargestStep(v, 12 * kBufferFrames), 0.5 * 2 * M_PI * 800 / kRate * 1.02);
  const std::vector<double> tail(v.end() - 3 * kBufferFrames, v.end());
  EXPECT_LE(FitSine(tail, 0, tail.size(), 800).ThdNDb(), -80.0);
}

// The file's last frames come out of the filter, and the fill after the
// one that read them ends the stream.
TEST_F(HighQualityTest, EndOfFileEndsThePlayback) {
  CRecord& rec = SinePlayer(Pcm16(), 1, kRate / 4, 1.3, 0);
  rec.wav.SetPos(_qword(0u));
  ULONG cFills = 0;
  double dLastPeak = 0;
  for (;;) {
    Fill f = FillOnce(rec, kBufferFrames * cbFrame_);
    ASSERT_LT(++cFills, 20u);
    if (f.ulResult == 0) break;
    dLastPeak = 0;
    for (ULONG i = 0; i < kBufferFrames; i++) dLastPeak = std::max(dLastPeak, std::fabs(Get(Pcm16(), &f.data[2 * i])));
  }
  // 12000 frames at 1.3 make 9231 output frames: five fills play.
  EXPECT_EQ(cFills, 6u);
  EXPECT_GT(dLastPeak, 0.4);  // the last fill still held the sine's end
  EXPECT_EQ(rec.ullBytes, _qword(kRate / 4 * cbFrame_));
}

// The speed line names the mode; turning it off goes back to real or block
// and to their resamplers.
TEST_F(HighQualityTest, SpeedLineShowsTheHighMode) {
  CRecord& rec = SinePlayer(Pcm16(), 2, kRate, 0.5, 0);
  auto Mode = [&] { return rec.TakeSnapshot().ulSpeedMode; };  // 0 block, 1 real, 2 high
  rec.ViewSpeed(rec.fReal, 0.5);
  EXPECT_EQ(Mode(), 2u);
  rec.SetQuality(0);
  EXPECT_FALSE(rec.HighReady());
  EXPECT_EQ(Mode(), 1u);
  rec.SetQuality(1);
  rec.fBackward = 1;
  rec.ViewSpeed(0, 2.0);
  EXPECT_EQ(Mode(), 2u);
  EXPECT_EQ(rec.TakeSnapshot().fBackward, 1u);
  rec.SetQuality(0);
  EXPECT_EQ(Mode(), 0u);
  EXPECT_DOUBLE_EQ(rec.TakeSnapshot().dSpeed, 2.0);
}

// A fill larger than the mixer buffer the resampler was made for is made in
// pieces that join without a seam.
TEST_F(HighQualityTest, FillLargerThanTheMixerBufferJoinsItsPieces) {
  WriteWav(Path("sine.wav"), 16, kRate, 1, 1, Sine(Pcm16(), 4 * kRate, 1, 1000));
  cbFrame_ = 2;
  CRecord& rec = OpenPlayer(Path("sine.wav"), kBufferFrames * cbFrame_);
  rec.ulMixBufSize = 700 * cbFrame_;  // pieces of 700, 700 and 648 frames
  rec.ViewSpeed(1, 1.3);
  rec.SetQuality(1);
  ASSERT_TRUE(rec.HighReady());
  const std::vector<double> v = Play(rec, Pcm16(), 1, 0, 6);
  EXPECT_LE(FitSine(v, kBufferFrames, v.size(), 1300).ThdNDb(), -80.0);
  EXPECT_LE(LargestStep(v, kBufferFrames), 0.5 * 2 * M_PI * 1300 / kRate * 1.02);
}
