// The buffer fills of CRecord::ReadHandler on small files: speed 1 in both
// directions, the end of the file, the play window, the other speeds with
// the position bookkeeping between fills, and the cases that play silence.
#include <numeric>

#include "AudioPriority.h"
#include "PlayFixture.h"

namespace {

// Bytes 0, 1, 2, ... (mod 251, so that no two neighbouring buffers look
// alike).
std::vector<uint8_t> Pattern(size_t cb) {
  std::vector<uint8_t> v(cb);
  for (size_t i = 0; i < cb; i++) v[i] = static_cast<uint8_t>(i % 251);
  return v;
}

// Mono 16-bit samples 0, 1, 2, ...
std::vector<int16_t> Counter16(int c) {
  std::vector<int16_t> v(c);
  std::iota(v.begin(), v.end(), 0);
  return v;
}

}  // namespace

class PlayPathTest : public PlayTest {};

// Speed 1 forwards: every byte of the file, then the silence that fills the
// last buffer; the fill after the one that reached the end returns 0.
TEST_F(PlayPathTest, SpeedOneDeliversTheWholeFileThenEnds) {
  const ULONG cb = 256;
  struct {
    ULONG ulBits, ulChannels;
    size_t cbData;
    uint8_t ucSilence;
  } cases[] = {
      {16, 2, 1024, 0},       // exactly 4 buffers
      {16, 2, 1024 + 12, 0},  // 4 buffers and a little
      {8, 1, 1, 0x80},        // a single byte
      {8, 1, 700, 0x80},
      {16, 1, 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cbData);
    std::vector<uint8_t> data = Pattern(c.cbData);
    WriteWav(Path("a.wav"), c.ulBits, 8000, c.ulChannels, 1, data);
    CRecord& rec = OpenPlayer(Path("a.wav"), cb);
    std::vector<uint8_t> played;
    ULONG cFills = 0;
    for (;;) {
      Fill f = FillOnce(rec, cb);
      ASSERT_LT(++cFills, 100u);
      if (f.ulResult == 0) break;
      EXPECT_EQ(f.ulResult, cb);
      played.insert(played.end(), f.data.begin(), f.data.end());
    }
    size_t cbExpect = (c.cbData + cb - 1) / cb * cb;
    ASSERT_EQ(played.size(), cbExpect);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), played.begin()));
    for (size_t i = c.cbData; i < played.size(); i++) ASSERT_EQ(played[i], c.ucSilence) << i;
    EXPECT_EQ(rec.ullBytes, _qword(c.cbData));
  }
}

// Once the user has moved the playback it does not end at the end of the
// file: it goes on in silence.
TEST_F(PlayPathTest, InteractivePlaybackGoesOnInSilence) {
  WriteWav(Path("a.wav"), 16, 8000, 1, 1, Pattern(300));
  CRecord& rec = OpenPlayer(Path("a.wav"), 256);
  rec.fInteractive = 1;
  FillOnce(rec, 256);
  FillOnce(rec, 256);
  Fill f = FillOnce(rec, 256);
  EXPECT_EQ(f.ulResult, 256u);
  EXPECT_EQ(f.data, std::vector<uint8_t>(256, 0));
}

// The play window: a fill never reads beyond its end.
TEST_F(PlayPathTest, WindowDeliversExactlyItsBytes) {
  WriteWav(Path("a.wav"), 16, 8000, 1, 1, Bytes16(Counter16(8000)));  // 1 s
  CRecord& rec = OpenPlayer(Path("a.wav"), 256);
  rec.SetTimes(0.25, 0.5, -1.0);  // frames 2000 .. 3999
  std::vector<int16_t> played;
  for (;;) {
    Fill f = FillOnce(rec, 256);
    if (f.ulResult == 0) break;
    std::vector<int16_t> s = Samples16(f.data);
    played.insert(played.end(), s.begin(), s.end());
  }
  ASSERT_EQ(played.size(), 2048u);  // 2000 frames and the silence of the last buffer
  for (int i = 0; i < 2000; i++) ASSERT_EQ(played[i], 2000 + i);
  for (size_t i = 2000; i < played.size(); i++) ASSERT_EQ(played[i], 0);
}

// Backwards at speed 1, mono 16-bit: each buffer reversed, and each fill
// the buffer before the previous one; at the window start silence, and the
// run goes on.
TEST_F(PlayPathTest, BackwardSpeedOneReversesConsecutiveEarlierBuffers) {
  WriteWav(Path("a.wav"), 16, 8000, 1, 1, Bytes16(Counter16(1024)));
  CRecord& rec = OpenPlayer(Path("a.wav"), 256);  // 128 frames per buffer
  rec.wav.SetPos(4 * 256);
  rec.fBackward = 1;
  rec.fInteractive = 1;
  for (int b = 3; b >= 0; b--) {
    SCOPED_TRACE(b);
    Fill f = FillOnce(rec, 256);
    EXPECT_EQ(f.ulResult, 256u);
    std::vector<int16_t> s = Samples16(f.data);
    for (int i = 0; i < 128; i++) ASSERT_EQ(s[i], b * 128 + 127 - i);
  }
  EXPECT_EQ(rec.wav.GetBytePos(), _qword(0u));
  for (int i = 0; i < 2; i++) {
    Fill f = FillOnce(rec, 256);
    EXPECT_EQ(f.ulResult, 256u);
    EXPECT_EQ(f.data, std::vector<uint8_t>(256, 0));
    EXPECT_EQ(rec.wav.GetBytePos(), _qword(0u));
  }
}

// Backwards into the window start: the frames that are left play first,
// reversed, then silence; then the window start gives silence.
TEST_F(PlayPathTest, BackwardIntoTheWindowStartPlaysWhatIsLeft) {
  WriteWav(Path("a.wav"), 16, 8000, 1, 1, Bytes16(Counter16(1000)));
  CRecord& rec = OpenPlayer(Path("a.wav"), 256);
  rec.SetTimes(0.01, -1.0, -1.0);  // the window starts at frame 80
  rec.wav.SetPos(180 * 2);
  rec.fBackward = 1;
  rec.fInteractive = 1;
  std::vector<int16_t> s = Samples16(FillOnce(rec, 256).data);
  for (int i = 0; i < 100; i++) ASSERT_EQ(s[i], 179 - i) << i;
  for (int i = 100; i < 128; i++) ASSERT_EQ(s[i], 0) << i;
  EXPECT_EQ(rec.wav.GetBytePos(), _qword(80u * 2));
  Fill f = FillOnce(rec, 256);
  EXPECT_EQ(f.ulResult, 256u);
  EXPECT_EQ(f.data, std::vector<uint8_t>(256, 0));
}

// The window start reached backwards at another speed: silence, the run
// goes on, the position stays.
TEST_F(PlayPathTest, WindowStartReachedBackwardsAtOtherSpeeds) {
  WriteWav(Path("a.wav"), 16, 8000, 1, 1, Bytes16(Counter16(4000)));
  CRecord& rec = OpenPlayer(Path("a.wav"), 256);
  rec.SetTimes(0.1, -1.0, -1.0);  // the window starts at frame 800
  rec.wav.SetPos(1000 * 2);
  rec.fBackward = 1;
  rec.fInteractive = 1;
  rec.ViewSpeed(1, 2.0);
  ULONG cSilent = 0;
  for (int i = 0; i < 10; i++) {
    Fill f = FillOnce(rec, 256);
    EXPECT_EQ(f.ulResult, 256u);
    if (f.data == std::vector<uint8_t>(256, 0)) cSilent++;
    EXPECT_GE(rec.wav.GetBytePos(), _qword(800u * 2));
  }
  EXPECT_GE(cSilent, 8u);
  EXPECT_EQ(rec.wav.GetBytePos(), _qword(800u * 2));
}

// Speed 2, real: the fills together play every second frame without a gap
// or a repeat between buffers (the lap frames are read again).
TEST_F(PlayPathTest, DoubleSpeedIsContinuousAcrossBuffers) {
  WriteWav(Path("a.wav"), 16, 8000, 1, 1, Bytes16(Counter16(2000)));
  CRecord& rec = OpenPlayer(Path("a.wav"), 256);
  rec.fInteractive = 1;
  rec.ViewSpeed(1, 2.0);
  std::vector<int16_t> played;
  for (int i = 0; i < 4; i++) {
    std::vector<int16_t> s = Samples16(FillOnce(rec, 256).data);
    played.insert(played.end(), s.begin(), s.end());
  }
  for (size_t i = 0; i < played.size(); i++) ASSERT_EQ(played[i], 2 * int(i)) << i;
  EXPECT_EQ(rec.ullFrames, _qword(512u));
}

// Speed 0.5, real, through ReadHandler: the ramps of the resampler test
// continue across fills, each fill consuming half its frames.
TEST_F(PlayPathTest, HalfSpeedRealAcrossFills) {
  std::vector<int16_t> src;
  for (int i = 0; i < 64; i++) src.push_back(static_cast<int16_t>(100 + 300 * i));
  WriteWav(Path("a.wav"), 16, 8000, 1, 1, Bytes16(src));
  CRecord& rec = OpenPlayer(Path("a.wav"), 12);  // 6 frames per fill
  rec.ViewSpeed(1, 0.5);
  std::vector<int16_t> played;
  for (int i = 0; i < 4; i++) {
    Fill f = FillOnce(rec, 12);
    EXPECT_EQ(f.ulResult, 12u);
    std::vector<int16_t> s = Samples16(f.data);
    played.insert(played.end(), s.begin(), s.end());
  }
  EXPECT_EQ(played, (std::vector<int16_t>{0, 0, 0, 100, 200, 300, 550, 700, 850, 1000, 1100, 1200,
                                          1450, 1600, 1750, 1900, 2000, 2100, 2350, 2500, 2650,
                                          2800, 2900, 3000}));
  EXPECT_EQ(rec.ullBytes, _qword(12u * 2));  // 12 source frames for 24 outputs
}

// Block mode at 0.5: each buffer repeats a window of half a buffer and two
// frames twice.
TEST_F(PlayPathTest, BlockModeHalfSpeedRepeatsHalfABuffer) {
  WriteWav(Path("a.wav"), 16, 8000, 1, 1, Bytes16(Counter16(2000)));
  CRecord& rec = OpenPlayer(Path("a.wav"), 256);  // 128 frames
  rec.ViewSpeed(0, 0.5);
  std::vector<int16_t> s = Samples16(FillOnce(rec, 256).data);
  // 128 output frames from frame 1: 42 + 21 = 63 source frames, window 65.
  for (int i = 0; i < 65; i++) ASSERT_EQ(s[i], i) << i;
  for (int i = 65; i < 128; i++) ASSERT_EQ(s[i], i - 65) << i;
  EXPECT_EQ(rec.ullBytes, _qword(63u * 2));
}

// Speeds other than 1 end like speed 1 when nobody interacted: the fill
// that reaches the end plays, the next one finds nothing new and ends.
TEST_F(PlayPathTest, OtherSpeedsEndAfterTheLastData) {
  WriteWav(Path("a.wav"), 16, 8000, 1, 1, Bytes16(Counter16(300)));
  CRecord& rec = OpenPlayer(Path("a.wav"), 256);
  rec.ViewSpeed(1, 2.0);
  EXPECT_EQ(FillOnce(rec, 256).ulResult, 256u);  // frames 0 .. 255
  Fill f = FillOnce(rec, 256);                   // frames 256 .. 299, then silence
  EXPECT_EQ(f.ulResult, 256u);
  EXPECT_EQ(Samples16(f.data)[0], 256);
  EXPECT_EQ(FillOnce(rec, 256).ulResult, 0u);
}

// Widths that no format has, and more than 32 channels, at other speeds:
// silence, while the position moves on. At speed 1 they play.
TEST_F(PlayPathTest, UnconvertibleFormatsPlaySilenceAtOtherSpeeds) {
  struct {
    ULONG ulBits, ulChannels;
  } cases[] = {{40, 2}, {48, 1}, {16, 33}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ulChannels);
    ULONG ulAlign = c.ulBits / 8 * c.ulChannels;
    ULONG cb = ulAlign * 64;
    std::vector<uint8_t> data = Pattern(cb * 8);
    WriteWav(Path("a.wav"), c.ulBits, 8000, c.ulChannels, 1, data);
    CRecord& rec = OpenPlayer(Path("a.wav"), cb);
    Fill f = FillOnce(rec, cb);
    EXPECT_TRUE(std::equal(f.data.begin(), f.data.end(), data.begin()));
    rec.ViewSpeed(1, 0.5);
    f = FillOnce(rec, cb);
    EXPECT_EQ(f.ulResult, cb);
    EXPECT_EQ(f.data, std::vector<uint8_t>(cb, 0));
    EXPECT_GT(rec.wav.GetBytePos(), _qword(cb));
  }
}

// Paused at the start, and speed 0: silence, the position stays.
TEST_F(PlayPathTest, PauseAtStartAndSpeedZeroPlaySilence) {
  WriteWav(Path("a.wav"), 8, 8000, 1, 1, Pattern(2000));
  CRecord& rec = OpenPlayer(Path("a.wav"), 256);
  rec.fPauseOnStart = 1;
  Fill f = FillOnce(rec, 256);
  EXPECT_EQ(f.ulResult, 256u);
  EXPECT_EQ(f.data, std::vector<uint8_t>(256, 0x80));
  EXPECT_EQ(rec.wav.GetBytePos(), _qword(0u));
  rec.fPauseOnStart = 0;
  rec.ViewSpeed(1, 0.0);
  f = FillOnce(rec, 256);
  EXPECT_EQ(f.ulResult, 256u);
  EXPECT_EQ(f.data, std::vector<uint8_t>(256, 0x80));
  EXPECT_EQ(rec.wav.GetBytePos(), _qword(0u));
}

// The mixer thread fills at time-critical +28, the oscillator and the
// low-priority switch at regular priority.
// The play buffers that a start or a seek fills on the calling thread raise
// it as a fill does; the thread that started or moved the stream (main, the
// keyboard, the mouse) leaves the fills at the priority it had.
TEST(KeepPriority, TheCallerLeavesTheFillsAtItsOwnPriority) {
  PTIB ptib = nullptr;
  ASSERT_EQ(DosGetInfoBlocks(&ptib, nullptr), NO_ERROR);
  const struct {
    ULONG ulClass;
    LONG lDelta;
  } aCases[] = {{PRTYC_REGULAR, 0}, {PRTYC_TIMECRITICAL, 31}, {PRTYC_FOREGROUNDSERVER, 3}};
  for (const auto& c : aCases) {
    ASSERT_EQ(DosSetPriority(PRTYS_THREAD, c.ulClass, c.lDelta, 0), NO_ERROR);
    const ULONG ulBefore = ptib->tib_ptib2->tib2_ulpri;
    {
      CKeepPriority keep;
      RaiseAudioThread(28);
      EXPECT_TRUE(RunsTimeCritical(28));
    }
    EXPECT_EQ(ptib->tib_ptib2->tib2_ulpri, ulBefore) << c.ulClass << " " << c.lDelta;
  }
  DosSetPriority(PRTYS_THREAD, PRTYC_REGULAR, 0, 0);
}

// The switch is set before the player and its threads start, as the option
// loop sets it; every case begins at the one before's priority.
TEST_F(PlayPathTest, FillPriority) {
  WriteWav(Path("a.wav"), 8, 8000, 1, 1, Pattern(2000));
  PTIB ptib = nullptr;
  PPIB ppib = nullptr;
  ASSERT_EQ(DosGetInfoBlocks(&ptib, &ppib), NO_ERROR);
  struct PriorityCase {
    const char* pszName;
    ULONG fLow;  // fLowPriority
    ULONG ulPriority;
  };
  const PriorityCase cases[] = {
      {"default", 0, (PRTYC_TIMECRITICAL << 8) | 28u},
      {"low priority", 1, PRTYC_REGULAR << 8},
      // The thread was time-critical before: its priority is looked at
      // again on every fill, not remembered.
      {"default after the low priority", 0, (PRTYC_TIMECRITICAL << 8) | 28u},
  };
  for (const PriorityCase& c : cases) {
    SCOPED_TRACE(c.pszName);
    opt_.fLowPriority = c.fLow;
    CRecord& rec = OpenPlayer(Path("a.wav"), 256);
    FillOnce(rec, 256);
    EXPECT_EQ(ptib->tib_ptib2->tib2_ulpri, c.ulPriority);
  }
  DosSetPriority(PRTYS_THREAD, PRTYC_REGULAR, 0, 0);
}
