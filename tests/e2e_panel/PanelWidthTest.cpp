// Wide sample formats through the built program with the speed keys: a
// 24-bit and a float file play backwards at speed 1 (the frames reversed),
// and at 2.0 and 0.5 (real mode) a slow ramp comes out as it does from the
// same ramp in 16 bits, within one 16-bit step. The program runs paused in a
// tmux pane, the keys set direction and speed, Space starts, Esc ends.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "PanelPane.h"

namespace {

const int kRate = 8000;
const int kFrames = 4 * kRate;  // 4 s, stereo

void Put32(std::ofstream& f, uint32_t ul) {
  for (int i = 0; i < 4; ++i) f.put(static_cast<char>(ul >> (8 * i)));
}
void Put16(std::ofstream& f, uint16_t us) {
  f.put(static_cast<char>(us));
  f.put(static_cast<char>(us >> 8));
}

// The sample formats compared: bits and format tag.
struct Format {
  const char* pszName;
  int iBits, iTag;
};
const Format k16 = {"Pcm16", 16, 1};
const Format k24 = {"Pcm24", 24, 1};
const Format kFloat = {"Float32", 32, 3};

// The 16-bit value of channel c in frame i: a slow ramp up on the left, down
// on the right, never 0.
int Ramp(int i, int c) { return c == 0 ? -16000 + i : 16001 - i; }

void PutSample(std::ofstream& f, const Format& fmt, int v) {
  if (fmt.iTag == 3) {
    const float x = static_cast<float>(v / 32768.0);
    char ab[4];
    std::memcpy(ab, &x, 4);
    f.write(ab, 4);
  } else if (fmt.iBits == 24) {
    const uint32_t u = static_cast<uint32_t>(v) << 8;
    f.put(static_cast<char>(u));
    f.put(static_cast<char>(u >> 8));
    f.put(static_cast<char>(u >> 16));
  } else {
    Put16(f, static_cast<uint16_t>(v));
  }
}

void WriteRamp(const std::string& strPath, const Format& fmt) {
  const uint32_t cbFrame = 2 * fmt.iBits / 8;
  std::ofstream f(strPath, std::ios::binary);
  f.write("RIFF", 4);
  Put32(f, 36 + kFrames * cbFrame);
  f.write("WAVEfmt ", 8);
  Put32(f, 16);
  Put16(f, static_cast<uint16_t>(fmt.iTag));
  Put16(f, 2);
  Put32(f, kRate);
  Put32(f, kRate * cbFrame);
  Put16(f, static_cast<uint16_t>(cbFrame));
  Put16(f, static_cast<uint16_t>(fmt.iBits));
  f.write("data", 4);
  Put32(f, kFrames * cbFrame);
  for (int i = 0; i < kFrames; ++i)
    for (int c = 0; c < 2; ++c) PutSample(f, fmt, Ramp(i, c));
}

// The frames that reached the device on the 16-bit scale, from the first
// frame that is not silence on.
std::vector<double> Played(const std::string& strPath, const Format& fmt) {
  std::ifstream in(strPath, std::ios::binary);
  const std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t cbSample = fmt.iBits / 8;
  std::vector<double> v;
  for (size_t i = 0; i + cbSample <= s.size(); i += cbSample) {
    const unsigned char* pb = reinterpret_cast<const unsigned char*>(s.data() + i);
    double d;
    if (fmt.iTag == 3) {
      float x;
      std::memcpy(&x, pb, 4);
      d = x * 32768.0;
    } else if (fmt.iBits == 24) {
      d = static_cast<int32_t>(static_cast<uint32_t>(pb[0]) << 8 | static_cast<uint32_t>(pb[1]) << 16 |
                               static_cast<uint32_t>(pb[2]) << 24) /
          65536.0;
    } else {
      d = static_cast<int16_t>(pb[0] | (pb[1] << 8));
    }
    v.push_back(d);
  }
  size_t iFirst = 0;
  while (iFirst + 1 < v.size() && v[iFirst] == 0 && v[iFirst + 1] == 0) iFirst += 2;
  return std::vector<double>(v.begin() + static_cast<long>(iFirst), v.end());
}

// Keys (arguments of tmux send-keys) and the speed line they lead to.
struct KeyStep {
  std::string strKeys;
  std::string strSpeed;
};
struct KeyRun {
  const char* pszName;
  std::vector<KeyStep> vSteps;
  double dSpeed;
};

class PanelWidth : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!PanelPane::Available()) GTEST_SKIP() << "tmux is not installed";
  }

  // Plays fmt's ramp from 2 s on (sought while paused) after the keys; what
  // reached the device.
  std::vector<double> Play(const Format& fmt, const KeyRun& run) {
    PanelPane pane;
    WriteRamp(pane.Dir() + "/ramp.wav", fmt);
    pane.Start("/p ramp.wav", "sim:play=" + pane.Dir() + "/out.raw,pace=real");
    EXPECT_TRUE(pane.WaitFor("x1.000 real")) << Screen(pane);
    const int T = pane.PanelTop();
    pane.Keys("Right");
    pane.Keys("Right");
    EXPECT_TRUE(pane.WaitUntil([&](const std::vector<std::string>&) {
      return pane.Text(T + 5, 23, 16) == "00:00:02 - 2.000";
    })) << Screen(pane);
    for (const KeyStep& step : run.vSteps) {
      pane.Keys(step.strKeys);
      EXPECT_TRUE(pane.WaitUntil(
          [&](const std::vector<std::string>&) {
            return pane.Text(T + 1, 57, static_cast<int>(step.strSpeed.size())) == step.strSpeed;
          },
          10000))
          << Screen(pane);
    }
    pane.Keys("Space");
    SleepMs(1500);
    pane.Keys("Escape");
    EXPECT_TRUE(pane.WaitUntil([&](const std::vector<std::string>&) { return pane.ExitCode() >= 0; }))
        << Screen(pane);
    EXPECT_EQ(pane.ExitCode(), 27);
    return Played(pane.Dir() + "/out.raw", fmt);
  }
  static std::string Screen(PanelPane& pane) {
    std::string s;
    for (const std::string& r : pane.Rows()) s += r + "\n";
    return s;
  }
};

const KeyRun kBackward = {"Backward", {{"B", "x1.000 real backward"}}, 1.0};
const KeyRun kDoubleSpeed = {"Double", {{"C-]", "x2.000 real"}}, 2.0};

// 500 times "-", in steps of 50 that the key queue takes whole.
KeyRun HalfSpeed() {
  KeyRun run = {"Half", {}, 0.5};
  for (int k = 1; k <= 10; ++k) {
    char ach[16];
    std::snprintf(ach, sizeof ach, "x%.3f real", 1.0 - 0.05 * k);
    run.vSteps.push_back({"-N 50 -l -- -", ach});
  }
  return run;
}

// At least 0.5 s of output frames, compared as in the 16-bit run.
void ExpectSameAs16(const std::vector<double>& vWide, const std::vector<double>& v16) {
  const size_t cSamples = 2 * kRate / 2;
  ASSERT_GE(v16.size(), cSamples);
  ASSERT_GE(vWide.size(), cSamples);
  size_t cOff = 0;
  for (size_t i = 0; i < cSamples; ++i)
    if (std::fabs(std::trunc(vWide[i]) - v16[i]) > 1.0 && cOff++ < 5)
      ADD_FAILURE() << "sample " << i << ": " << vWide[i] << " against " << v16[i];
  EXPECT_EQ(cOff, 0u);
}

}  // namespace

// Backwards at speed 1: the frames before 2 s in reverse order, exactly.
TEST_F(PanelWidth, BackwardsAtSpeedOneReversesTheFrames) {
  for (const Format& fmt : {k24, kFloat}) {
    SCOPED_TRACE(fmt.pszName);
    const std::vector<double> v = Play(fmt, kBackward);
    ASSERT_GE(v.size(), 2u * kRate / 2);
    for (int k = 0; k < kRate / 2; ++k) {
      const int iFrame = 2 * kRate - 1 - k;
      ASSERT_EQ(v[2 * k], Ramp(iFrame, 0)) << k;
      ASSERT_EQ(v[2 * k + 1], Ramp(iFrame, 1)) << k;
    }
  }
}

// Speed 2.0 and 0.5: the ramp as the 16-bit file gives it.
TEST_F(PanelWidth, OtherSpeedsFollowTheSixteenBitRamp) {
  for (const KeyRun& run : {kDoubleSpeed, HalfSpeed()}) {
    SCOPED_TRACE(run.pszName);
    const std::vector<double> v16 = Play(k16, run);
    // The 16-bit output itself moves along the ramp at the speed.
    ASSERT_GE(v16.size(), 2000u);
    const double dStep = (v16[2000] - v16[0]) / 1000.0;
    EXPECT_NEAR(dStep, run.dSpeed, 0.05) << v16[0] << " " << v16[2000];
    for (const Format& fmt : {k24, kFloat}) {
      SCOPED_TRACE(fmt.pszName);
      ExpectSameAs16(Play(fmt, run), v16);
    }
  }
}

// "/osz": the square wave replaces a 24-bit or float file's samples in the
// file's own format: full scale, both signs, nothing else.
TEST_F(PanelWidth, OscillatorPlaysInTheFilesFormat) {
  for (const Format& fmt : {k24, kFloat}) {
    SCOPED_TRACE(fmt.pszName);
    PanelPane pane;
    WriteRamp(pane.Dir() + "/ramp.wav", fmt);
    pane.Start("/osz /p ramp.wav", "sim:play=" + pane.Dir() + "/out.raw,pace=real");
    ASSERT_TRUE(pane.WaitFor("x1.000 real")) << Screen(pane);
    pane.Literal("C");
    pane.Keys("Space");
    SleepMs(1000);
    pane.Keys("Escape");
    ASSERT_TRUE(pane.WaitUntil([&](const std::vector<std::string>&) { return pane.ExitCode() >= 0; }))
        << Screen(pane);
    const std::vector<double> v = Played(pane.Dir() + "/out.raw", fmt);
    ASSERT_GE(v.size(), 2u * kRate / 2);
    size_t cUp = 0, cDown = 0;
    for (size_t i = 0; i < 2u * kRate / 2; ++i) {
      const double d = fmt.iTag == 3 ? v[i] : std::trunc(v[i]);
      if (d == 32767.0) ++cUp;
      else if (d == -32767.0) ++cDown;
      else ADD_FAILURE() << "sample " << i << ": " << v[i];
      if (cUp + cDown < i + 1) break;
    }
    EXPECT_GT(cUp, 1000u);
    EXPECT_GT(cDown, 1000u);
  }
}
