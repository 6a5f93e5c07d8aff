// CWav times and positions: seconds to bytes, seeking within the data and
// the play window, times of the position and of the end.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "TimeBytes.h"
#include "WavFixture.h"

namespace {

TEST(WavT2B, SecondsToWholeFrames) {
  const struct {
    ULONG ulRate, ulBits, ulChannels;
    double dSeconds;
    ULONGLONG ullBytes;
  } cases[] = {
      {44100, 16, 2, 1.0, 176400},
      {44100, 16, 2, 0.00001, 0},  // 0.441 frames
      {44100, 16, 2, 0.00002, 4},  // 0.882 frames
      {8000, 8, 1, 2.5, 20000},
      {2, 16, 1, 0.25, 0},         // half a frame: to even, 0
      {2, 16, 1, 0.75, 4},         // 1.5 frames: to even, 2
      {2, 16, 1, 1.25, 4},         // 2.5 frames: to even, 2
      {44100, 16, 2, -1.0, 0},
      {44100, 16, 2, std::numeric_limits<double>::quiet_NaN(), 0},
      {44100, 16, 2, 1e300, 0xFFFFFFFFFFFFFFFFull},  // saturates
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dSeconds);
    CWav wav;
    wav.InitHeader(c.ulBits, c.ulRate, 1, c.ulChannels);
    EXPECT_EQ(wav.T2B(c.dSeconds).Ull(), c.ullBytes);
  }
}

// The one conversion behind every time-derived byte count: whole frames,
// to the nearest or down, in seconds or in ms.
TEST(TimeToBytes, WholeFramesNearestOrDown) {
  const struct {
    double dTime;
    ULONG ulRate, ulFrameBytes;
    FrameRound round;
    ULONG ulUnits;
    ULONGLONG ullBytes;
  } cases[] = {
      {0.1, 11025, 2, FrameRound::Nearest, 1, 2204},     // 1102.5 frames: to even
      {0.03, 22050, 2, FrameRound::Nearest, 1, 1324},    // 661.5 frames: to even
      {1.00001, 44100, 4, FrameRound::Nearest, 1, 176400},
      {0.0013, 8000, 2, FrameRound::Nearest, 1, 20},     // 10.4 frames
      {0.00187, 8000, 2, FrameRound::Nearest, 1, 30},    // 14.96 frames: up
      {0.00187, 8000, 2, FrameRound::Down, 1, 28},       // down
      {200, 7999, 1, FrameRound::Down, 1000, 1599},      // 1599.8 frames
      {200, 44100, 4, FrameRound::Down, 1000, 35280},
      {300, 11025, 2, FrameRound::Down, 1000, 6614},     // 3307.5 frames
      {0, 44100, 4, FrameRound::Nearest, 1, 0},
      {-3, 44100, 4, FrameRound::Down, 1000, 0},
      {1e300, 44100, 4, FrameRound::Nearest, 1, 0xFFFFFFFFFFFFFFFFull},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dTime << " at " << c.ulRate);
    EXPECT_EQ(TimeToBytes(c.dTime, c.ulRate, c.ulFrameBytes, c.round, c.ulUnits).Ull(), c.ullBytes);
  }
}

class WavSeek : public WavDir {
 protected:
  // One second of 16-bit mono at 1000 Hz: 2000 bytes.
  void SetUp() override {
    WavDir::SetUp();
    data_ = Pattern(2000);
    WriteFile(Path("s.wav"), Riff(Chunk("fmt ", FmtFields(1, 1, 1000, 16)) + Chunk("data", data_)));
    WavFormat f;
    ASSERT_EQ(OpenMessage(wav_, Path("s.wav"), WAV_MODE_READ, &f), "");
  }
  std::string Next4() {
    char ach[4];
    EXPECT_EQ(wav_.Read(ach, 4), 4u);
    return std::string(ach, 4);
  }
  std::string data_;
  std::unique_ptr<CWav> pWav_ = std::make_unique<CWav>();
  CWav& wav_ = *pWav_;
};

TEST_F(WavSeek, TimesOfPositionAndEnd) {
  EXPECT_DOUBLE_EQ(wav_.EndTime(), 1.0);
  EXPECT_DOUBLE_EQ(wav_.GetTime(), 0.0);
  wav_.SetPos(500u);
  EXPECT_DOUBLE_EQ(wav_.GetTime(), 0.25);
}

TEST_F(WavSeek, AbsoluteAndRelativeWithinTheData) {
  const struct {
    ULONG ulMethod;
    double dSeconds;
    ULONGLONG ullExpected;
  } steps[] = {
      {0, 0.5, 1000},  {1, 0.25, 1500}, {1, -0.5, 500}, {1, -5.0, 0},
      {0, -1.0, 0},    {0, 99.0, 2000}, {1, 1.0, 2000}, {0, 0.0005, 0},
      {0, 0.0015, 4},  {2, 0.5, 4},  // an unknown method leaves the position
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(testing::Message() << s.ulMethod << " " << s.dSeconds);
    wav_.Seek(s.ulMethod, s.dSeconds);
    EXPECT_EQ(wav_.GetBytePos().Ull(), s.ullExpected);
  }
  wav_.Seek(0, 0.5);
  EXPECT_EQ(Next4(), data_.substr(1000, 4)) << "the file pointer moved with the position";
}

TEST_F(WavSeek, TheWindowLimitsSeeking) {
  wav_.qwStartPos = 200u;
  wav_.qwEndPos = 1600u;
  wav_.Seek(0, -3.0);
  EXPECT_EQ(wav_.GetBytePos(), _qword(200u)) << "a negative time goes to the window start";
  wav_.Seek(1, 10.0);
  EXPECT_EQ(wav_.GetBytePos(), _qword(1600u));
  wav_.SetPos(qwAllOnes);
  EXPECT_EQ(wav_.GetBytePos(), _qword(1600u));
  wav_.SetPos(0u);
  EXPECT_EQ(wav_.GetBytePos(), _qword(200u));
  EXPECT_EQ(Next4(), data_.substr(200, 4));
}

TEST_F(WavSeek, WhileTheOscillatorRunsSeekingChangesItsFrequency) {
  wav_.SetPos(600u);
  wav_.osc.ucWaveform = OSC_SINE;
  wav_.Seek(1, 1.0);
  EXPECT_EQ(wav_.osc.ulTargetFrequency, 1001u);
  wav_.Seek(1, -10.0);
  EXPECT_EQ(wav_.osc.ulTargetFrequency, 991u);
  wav_.Seek(0, 30000.0);
  EXPECT_EQ(wav_.osc.ulTargetFrequency, 20000u);
  wav_.SetPos(400u);  // sets the oscillator's frame counter
  EXPECT_EQ(wav_.osc.qwFrames, _qword(200u));
  EXPECT_EQ(wav_.GetBytePos(), _qword(400u));
  wav_.osc.ucWaveform = OSC_FILE;  // the file resumes where it stopped
  EXPECT_EQ(wav_.GetBytePos(), _qword(600u));
  EXPECT_EQ(Next4(), data_.substr(600, 4));
}

}  // namespace
