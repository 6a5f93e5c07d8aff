// The resampler at the speeds that ViewSpeed decomposes: real mode below
// and above speed 1, block mode, both directions, 16-bit and 8-bit forms,
// and the edges of the source window; and CRecord::Resample, which feeds it
// in the form of the file's format.
#include <cstring>
#include <string>

#include "PlayFixture.h"
#include "Resampler.h"

namespace {

// s_i = 100 + 300 i: a ramp whose values are easy to follow.
std::vector<int16_t> Ramp16(int c) {
  std::vector<int16_t> v;
  for (int i = 0; i < c; i++) v.push_back(static_cast<int16_t>(100 + 300 * i));
  return v;
}

// The resampler's input at the recorder's speed as ViewSpeed decomposed it,
// over the given source and output.
ResampleInput InputAtSpeed(const CRecord& rec, ULONG ulFrame, const std::vector<uint8_t>& source,
                           std::vector<uint8_t>& out) {
  ResampleInput in;
  in.pSource = source.data();
  in.cbSource = static_cast<ULONG>(source.size());
  in.pOut = out.data();
  in.cbOut = static_cast<ULONG>(out.size());
  in.ulFrame = ulFrame;
  in.ulChannels = rec.ulChannels;
  in.fReal = rec.fReal;
  in.dSpeed = rec.dSpeed;
  in.ulSpeedStep = rec.ulSpeedStep;
  in.paulDiv = rec.aulDiv;
  in.fBackward = rec.fBackward;
  in.ucSilence = rec.ucSilence;
  return in;
}

// The samples resampled into cOutSamples, the interpolation state carried in
// the recorder from one call to the next.
std::vector<int16_t> Resample16(CRecord& rec, ULONG ulFrame, const std::vector<int16_t>& source,
                                ULONG cOutSamples) {
  const std::vector<uint8_t> bytes = Bytes16(source);
  std::vector<uint8_t> out(cOutSamples * 2, 0x5A);
  const ResampleReadout ro =
      ResampleBuffer(ResampleForm::Int16, InputAtSpeed(rec, ulFrame, bytes, out), rec.resample);
  EXPECT_TRUE(ro.fConverted);
  return Samples16(out);
}

// 8-bit data as unsigned PCM: frames taken together are averaged.
std::vector<uint8_t> Resample8(CRecord& rec, ULONG ulFrame, const std::vector<uint8_t>& source,
                               ULONG cbOut) {
  std::vector<uint8_t> out(cbOut, 0x5A);
  const ResampleReadout ro =
      ResampleBuffer(ResampleForm::Bytes, InputAtSpeed(rec, ulFrame, source, out), rec.resample);
  EXPECT_TRUE(ro.fConverted);
  return out;
}

typedef std::vector<int16_t> V16;
typedef std::vector<uint8_t> V8;

}  // namespace

class ResampleTest : public PlayTest {};

// Speed 0.5, real: takes at frame numbers divisible by 3 (one frame) and 6
// (a second one, averaged); ramps of three frames in between.
TEST_F(ResampleTest, HalfSpeedRealRampsAndAverages) {
  CRecord& rec = Player(16, 1);
  rec.ViewSpeed(1, 0.5);
  EXPECT_EQ(Resample16(rec, 0, Ramp16(8), 12),
            (V16{0, 0, 0, 100, 200, 300, 550, 700, 850, 1000, 1100, 1200}));
  EXPECT_EQ(rec.resample.ulSegment, 3u);
}

// The same 12 frames in two buffers: the second source starts at the frame
// the cursor reached (3 of 5 taken: 6 outputs from 3 sources), the
// interpolation state carries over.
TEST_F(ResampleTest, HalfSpeedStateCarriesAcrossBuffers) {
  CRecord& rec = Player(16, 1);
  rec.ViewSpeed(1, 0.5);
  V16 s = Ramp16(8);
  EXPECT_EQ(Resample16(rec, 0, V16(s.begin(), s.begin() + 5), 6), (V16{0, 0, 0, 100, 200, 300}));
  EXPECT_EQ(Resample16(rec, 6, V16(s.begin() + 3, s.end()), 6),
            (V16{550, 700, 850, 1000, 1100, 1200}));
}

TEST_F(ResampleTest, HalfSpeedRealStereoKeepsChannelsApart) {
  CRecord& rec = Player(16, 2);
  rec.ViewSpeed(1, 0.5);
  V16 src;
  for (int16_t s : Ramp16(8)) {
    src.push_back(s);
    src.push_back(static_cast<int16_t>(-s));
  }
  V16 out = Resample16(rec, 0, src, 24);
  V16 expect = {0, 0, 0, 100, 200, 300, 550, 700, 850, 1000, 1100, 1200};
  for (size_t i = 0; i < expect.size(); i++) {
    EXPECT_EQ(out[2 * i], expect[i]) << i;
    EXPECT_EQ(out[2 * i + 1], -expect[i]) << i;
  }
}

TEST_F(ResampleTest, HalfSpeedRealBackwardTakesDownward) {
  CRecord& rec = Player(16, 1);
  rec.fBackward = 1;
  rec.ViewSpeed(1, 0.5);
  // Last frame 1300 first, ramp toward 1000; then 1000 and 700 averaged.
  EXPECT_EQ(Resample16(rec, 0, Ramp16(5), 7), (V16{0, 0, 0, 1300, 1200, 1100, 850}));
}

TEST_F(ResampleTest, FasterRealSkipsFrames) {
  struct {
    double dSpeed;
    ULONG cSource, cOut;
    V16 expect;  // indices of the source frames
  } cases[] = {
      {2.0, 10, 4, {0, 2, 4, 6}},
      {1.5, 12, 7, {0, 1, 2, 4, 5, 6, 9}},
      {1.001, 8, 6, {0, 1, 2, 3, 4, 5}},  // step 1 without divisors: a copy
      {3.25, 20, 5, {0, 3, 6, 9, 12}},
  };
  for (const auto& c : cases) {
    CRecord& rec = Player(16, 1);
    rec.ViewSpeed(1, c.dSpeed);
    V16 src;
    for (ULONG i = 0; i < c.cSource; i++) src.push_back(static_cast<int16_t>(i));
    EXPECT_EQ(Resample16(rec, 0, src, c.cOut), c.expect) << c.dSpeed;
  }
}

TEST_F(ResampleTest, FasterRealBackwardStartsAtTheLastFrame) {
  CRecord& rec = Player(16, 1);
  rec.fBackward = 1;
  rec.ViewSpeed(1, 2.0);
  V16 src;
  for (int i = 0; i < 10; i++) src.push_back(static_cast<int16_t>(i));
  EXPECT_EQ(Resample16(rec, 0, src, 4), (V16{9, 7, 5, 3}));
}

// A window too small for the output: frames beyond it play as silence.
TEST_F(ResampleTest, CursorNeverLeavesTheWindow) {
  CRecord& rec = Player(16, 1);
  rec.ViewSpeed(1, 2.0);
  EXPECT_EQ(Resample16(rec, 0, V16{7, 8, 9}, 4), (V16{7, 9, 0, 0}));
  rec.fBackward = 1;
  EXPECT_EQ(Resample16(rec, 0, V16{7, 8, 9}, 4), (V16{9, 7, 0, 0}));
}

// Block mode at 0.5: the window (about half a buffer plus two frames) twice.
TEST_F(ResampleTest, BlockModeRepeatsTheWindow) {
  CRecord& rec = Player(16, 1);
  rec.ViewSpeed(0, 0.5);
  EXPECT_EQ(Resample16(rec, 0, V16{1, 2, 3, 4, 5}, 8), (V16{1, 2, 3, 4, 5, 1, 2, 3}));
  rec.fBackward = 1;
  EXPECT_EQ(Resample16(rec, 0, V16{1, 2, 3, 4, 5}, 8), (V16{5, 4, 3, 2, 1, 5, 4, 3}));
}

// Above speed 1 block mode plays the start of the window, the rest is
// skipped.
TEST_F(ResampleTest, BlockModeFasterPlaysTheWindowStart) {
  CRecord& rec = Player(16, 2);
  rec.ViewSpeed(0, 2.0);
  V16 src;
  for (int i = 0; i < 20; i++) src.push_back(static_cast<int16_t>(i));
  EXPECT_EQ(Resample16(rec, 0, src, 8), (V16{0, 1, 2, 3, 4, 5, 6, 7}));
  // Backwards it goes down frame by frame from the last frame, each frame's
  // channels in their order.
  rec.fBackward = 1;
  EXPECT_EQ(Resample16(rec, 0, V16{0, 1, 2, 3, 4, 5}, 8), (V16{4, 5, 2, 3, 0, 1, 4, 5}));
}

// Through CRecord::Resample, which takes the form and the averaging from the
// file's format.
TEST_F(ResampleTest, EightBitHoldsTheBase) {
  const V8 src = {10, 40, 70, 100, 130, 160, 190, 220};
  // PCM averages the frames taken together; A-law and mu-law keep the last.
  struct {
    ULONG ulTag;
    V8 expect;
  } cases[] = {
      {1, {0, 0, 0, 10, 10, 10, 55, 55, 55, 100, 100, 100}},
      {7, {0, 0, 0, 10, 10, 10, 70, 70, 70, 100, 100, 100}},
      {0x101, {0, 0, 0, 10, 10, 10, 70, 70, 70, 100, 100, 100}},
  };
  for (const auto& c : cases) {
    CRecord& rec = Player(8, 1, c.ulTag);
    rec.ViewSpeed(1, 0.5);
    SetSource(rec, src);
    V8 out(12, 0x5A);
    EXPECT_TRUE(rec.Resample(0, out.data(), static_cast<ULONG>(src.size()), 12).fConverted);
    EXPECT_EQ(out, c.expect) << c.ulTag;
  }
}

TEST_F(ResampleTest, EightBitFasterAndBlock) {
  CRecord& rec = Player(8, 1);
  rec.ViewSpeed(1, 2.0);
  EXPECT_EQ(Resample8(rec, 0, V8{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 4), (V8{1, 3, 5, 7}));
  rec.ViewSpeed(0, 0.5);
  rec.fBackward = 1;
  EXPECT_EQ(Resample8(rec, 0, V8{1, 2, 3, 4, 5}, 8), (V8{5, 4, 3, 2, 1, 5, 4, 3}));
  CRecord& stereo = Player(8, 2);
  stereo.fBackward = 1;
  stereo.ViewSpeed(0, 0.5);
  // Backwards the last frame comes first, its channels in their order.
  EXPECT_EQ(Resample8(stereo, 0, V8{1, 2, 3, 4, 5, 6}, 8), (V8{5, 6, 3, 4, 1, 2, 5, 6}));
}

// An output size that is no whole number of frames: the rest is silence.
TEST_F(ResampleTest, PartialFrameAtTheEndIsSilence) {
  CRecord& rec = Player(8, 2);
  rec.ViewSpeed(1, 2.0);
  EXPECT_EQ(Resample8(rec, 0, V8{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 5), (V8{1, 2, 5, 6, 0x80}));
  CRecord& rec16 = Player(16, 2);
  rec16.ViewSpeed(1, 2.0);
  V16 src;
  for (int i = 0; i < 12; i++) src.push_back(static_cast<int16_t>(i + 1));
  EXPECT_EQ(Resample16(rec16, 0, src, 5), (V16{1, 2, 5, 6, 0}));
}

// The per-channel state has room for 32 channels; more play silence.
TEST_F(ResampleTest, MoreThanThirtyTwoChannelsPlaySilence) {
  CRecord& rec = Player(16, 33);
  rec.ViewSpeed(1, 0.5);
  V16 src(33 * 8, 1234);
  EXPECT_EQ(Resample16(rec, 0, src, 33 * 4), V16(33 * 4, 0));
}

// "/osz": Resample returns the output samples no frame filled and the
// source samples left before the cursor's end of the window, in the form
// of the file's format (bytes for 8-bit data); the play path shows them.
TEST_F(ResampleTest, ResampleReturnsWhatIsLeft) {
  struct {
    ULONG ulBits, ulChannels;
    ULONG fBackward;
    ULONG cbSource, cbOut;
    LONG lOutLeft, lSourceLeft;
  } cases[] = {
      {16, 1, 0, 20, 8, 0, 2},   // cursor at frame 8 of 10
      {16, 2, 0, 40, 18, 1, 4},  // 4 whole frames, one sample left over
      {8, 1, 1, 10, 3, 0, 4},    // backwards from frame 9: 4 bytes before frame 3
      {16, 1, 0, 0, 8, 4, 0},    // no source: nothing written
  };
  for (const auto& c : cases) {
    CRecord& rec = Player(c.ulBits, c.ulChannels);
    rec.fBackward = c.fBackward;
    rec.ViewSpeed(1, 2.0);
    SetSource(rec, std::vector<uint8_t>(c.cbSource, 5));
    std::vector<uint8_t> out(c.cbOut, 0x5A);
    const ResampleReadout ro = rec.Resample(0, out.data(), c.cbSource, c.cbOut);
    EXPECT_TRUE(ro.fConverted) << c.ulBits << "/" << c.cbOut;
    EXPECT_EQ(ro.lOutLeft, c.lOutLeft) << c.ulBits << "/" << c.cbOut;
    EXPECT_EQ(ro.lSourceLeft, c.lSourceLeft) << c.ulBits << "/" << c.cbOut;
  }
}

// A format that does not play: silence, and no read-out to show.
TEST_F(ResampleTest, FormatThatDoesNotPlayGivesSilenceAndNoReadout) {
  CRecord& rec = Player(12, 1);
  rec.ViewSpeed(1, 2.0);
  SetSource(rec, std::vector<uint8_t>(20, 5));
  std::vector<uint8_t> out(8, 0x5A);
  const ResampleReadout ro = rec.Resample(0, out.data(), 20, 8);
  EXPECT_FALSE(ro.fConverted);
  EXPECT_EQ(out, std::vector<uint8_t>(8, rec.ucSilence));
}
