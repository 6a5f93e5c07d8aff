// The resampler driven directly, without a recorder/player: its input, the
// state it carries from one buffer to the next, and what it returns.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Resampler.h"

namespace {

// Speed 0.5 as ViewSpeed decomposes it: no whole step, a take at every
// output frame number divisible by 3 and a second one at those divisible
// by 6. Speed 2: a step of two frames, no divisors.
const ULONG kHalfDivisors[4] = {3, 6, 0, 0};
const ULONG kNoDivisors[4] = {0, 0, 0, 0};

ResampleInput HalfSpeed() {
  ResampleInput in;
  in.dSpeed = 0.5;
  in.ulSpeedStep = 0;
  in.paulDiv = kHalfDivisors;
  return in;
}

// Converts mono 16-bit samples into cOut of them.
std::vector<int16_t> Run16(ResampleInput in, ResampleState& st, ULONG ulFrame,
                           const std::vector<int16_t>& source, ULONG cOut,
                           ResampleReadout* pReadout = nullptr) {
  std::vector<int16_t> out(cOut, 0x5A5A);
  in.pSource = reinterpret_cast<const BYTE*>(source.data());
  in.cbSource = static_cast<ULONG>(source.size() * 2);
  in.pOut = reinterpret_cast<PBYTE>(out.data());
  in.cbOut = cOut * 2;
  in.ulFrame = ulFrame;
  in.ulChannels = 1;
  const ResampleReadout ro = ResampleBuffer(ResampleForm::Int16, in, st);
  if (pReadout) *pReadout = ro;
  return out;
}

// s_i = 100 + 300 i.
std::vector<int16_t> Ramp16(int c) {
  std::vector<int16_t> v;
  for (int i = 0; i < c; i++) v.push_back(static_cast<int16_t>(100 + 300 * i));
  return v;
}

typedef std::vector<int16_t> V16;

}  // namespace

// Half speed over two buffers: the first ends with a new segment taken
// (the base 550 of frames 1 and 2 averaged, the ramp of 150 per frame
// toward frame 3), and the second continues from that state.
TEST(ResamplerState, HalfSpeedLeavesItsSegmentForTheNextBuffer) {
  ResampleState st;
  const V16 s = Ramp16(8);
  EXPECT_EQ(Run16(HalfSpeed(), st, 0, V16(s.begin(), s.begin() + 5), 6),
            (V16{0, 0, 0, 100, 200, 300}));
  EXPECT_EQ(st.ulSegment, 3u);
  EXPECT_EQ(st.ulInterp, 0u);
  EXPECT_EQ(st.allBase[0], 550);
  EXPECT_EQ(st.allSlope[0], 150);

  ResampleState copy = st;
  EXPECT_EQ(Run16(HalfSpeed(), st, 6, V16(s.begin() + 3, s.end()), 6),
            (V16{550, 700, 850, 1000, 1100, 1200}));
  // The same buffer from a fresh state starts from silence instead.
  ResampleState fresh;
  EXPECT_EQ(Run16(HalfSpeed(), fresh, 6, V16(s.begin() + 3, s.end()), 6)[0], 0);
  // And from the state the first buffer left, it plays the same again.
  EXPECT_EQ(Run16(HalfSpeed(), copy, 6, V16(s.begin() + 3, s.end()), 6),
            (V16{550, 700, 850, 1000, 1100, 1200}));
}

// A buffer that ends inside a segment leaves its position in it: the next
// buffer goes on up the ramp instead of restarting at the base.
TEST(ResamplerState, PositionInsideTheSegmentCarriesOver) {
  ResampleState st;
  const V16 s = Ramp16(8);
  EXPECT_EQ(Run16(HalfSpeed(), st, 0, s, 4), (V16{0, 0, 0, 100}));
  EXPECT_EQ(st.ulInterp, 1u);
  EXPECT_EQ(st.allBase[0], 100);
  EXPECT_EQ(st.allSlope[0], 100);
  // Frame 0 was taken: the next window starts at frame 1.
  EXPECT_EQ(Run16(HalfSpeed(), st, 4, V16(s.begin() + 1, s.end()), 3), (V16{200, 300, 550}));
  EXPECT_EQ(st.ulInterp, 1u);
}

// A state set by hand: the ramp goes on from its base, slope and position
// until the next take (output frame 3); 8-bit data holds its base, and the
// floats ramp in their own state.
TEST(ResamplerState, StateSetByHandDrivesTheRampUntilTheNextTake) {
  {
    ResampleState st;
    st.allBase[0] = 1000;
    st.allSlope[0] = -100;
    st.ulInterp = 1;
    EXPECT_EQ(Run16(HalfSpeed(), st, 0, V16{4000, 4300}, 3), (V16{900, 800, 700}));
    EXPECT_EQ(st.ulInterp, 0u);  // a new segment began
    EXPECT_EQ(st.allBase[0], 4000);  // the take at frame number 3
    EXPECT_EQ(st.allSlope[0], 100);  // toward 4300 over 3 frames
  }
  {
    ResampleState st;
    st.allBase[0] = 200;
    st.allSlope[0] = 10;  // ignored: bytes are held
    st.ulInterp = 2;
    std::vector<uint8_t> src{50, 60}, out(3, 0);
    ResampleInput in = HalfSpeed();
    in.pSource = src.data();
    in.cbSource = 2;
    in.pOut = out.data();
    in.cbOut = 3;
    in.ulChannels = 1;
    ResampleBuffer(ResampleForm::Bytes, in, st);
    EXPECT_EQ(out, (std::vector<uint8_t>{200, 200, 200}));
    EXPECT_EQ(st.allBase[0], 50);
  }
  {
    ResampleState st;
    st.adBase[0] = 0.5;
    st.adSlope[0] = 0.125;
    st.ulInterp = 1;
    std::vector<float> src{-0.25f, 0.25f}, out(2, 9.0f);
    ResampleInput in = HalfSpeed();
    in.pSource = reinterpret_cast<const BYTE*>(src.data());
    in.cbSource = 8;
    in.pOut = reinterpret_cast<PBYTE>(out.data());
    in.cbOut = 8;
    in.ulChannels = 1;
    ResampleBuffer(ResampleForm::Float32, in, st);
    EXPECT_EQ(out, (std::vector<float>{0.625f, 0.75f}));
    EXPECT_EQ(st.allBase[0], 0);  // the integer state is left alone
  }
}

// The read-out: output samples no frame filled, source samples before the
// cursor's end of the window (bytes for 8-bit data), both directions.
TEST(ResamplerState, ReadoutCountsWhatTheBufferLeft) {
  struct {
    ResampleForm form;
    ULONG cbSample, ulChannels, fBackward, cbSource, cbOut;
    LONG lOutLeft, lSourceLeft;
  } cases[] = {
      {ResampleForm::Int16, 2, 1, 0, 20, 8, 0, 2},
      {ResampleForm::Int16, 2, 2, 0, 40, 18, 1, 4},
      {ResampleForm::Int16, 2, 1, 1, 20, 8, 0, 2},
      {ResampleForm::Bytes, 1, 1, 1, 10, 3, 0, 4},
      {ResampleForm::Bytes, 1, 2, 0, 20, 9, 1, 4},
      {ResampleForm::Int24, 3, 1, 0, 30, 12, 0, 3},
      {ResampleForm::Int16, 2, 1, 0, 0, 8, 4, 0},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> src(c.cbSource, 7), out(c.cbOut, 0x5A);
    ResampleInput in;
    in.dSpeed = 2.0;
    in.ulSpeedStep = 2;
    in.paulDiv = kNoDivisors;
    in.fBackward = c.fBackward;
    in.pSource = src.data();
    in.cbSource = c.cbSource;
    in.pOut = out.data();
    in.cbOut = c.cbOut;
    in.ulChannels = c.ulChannels;
    ResampleState st;
    const ResampleReadout ro = ResampleBuffer(c.form, in, st);
    EXPECT_TRUE(ro.fConverted);
    EXPECT_EQ(ro.lOutLeft, c.lOutLeft) << c.cbSample << " " << c.cbSource << " " << c.cbOut;
    EXPECT_EQ(ro.lSourceLeft, c.lSourceLeft) << c.cbSample << " " << c.cbSource << " " << c.cbOut;
  }
}

// Block mode ignores the interpolation state: the window repeats.
TEST(ResamplerState, BlockModeLeavesTheStateAlone) {
  ResampleState st;
  st.allBase[0] = 1234;
  st.ulInterp = 2;
  ResampleInput in;
  in.fReal = 0;
  in.dSpeed = 0.5;
  in.ulSpeedStep = 0;
  in.paulDiv = kHalfDivisors;
  EXPECT_EQ(Run16(in, st, 0, V16{1, 2, 3}, 7), (V16{1, 2, 3, 1, 2, 3, 1}));
  EXPECT_EQ(st.allBase[0], 1234);
  EXPECT_EQ(st.ulInterp, 2u);
}
