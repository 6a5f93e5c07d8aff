// The play path on files that libsndfile decodes: every speed, both
// directions, block mode, a play window and seeks give the same buffers as
// the same playing of a WAV file of the same samples. One lossless file
// (FLAC of SoX, against SoX's decoding) and one lossy file (MP3 of ffmpeg,
// against the samples that this program decodes from it at speed 1
// forwards, which the whole-program tests compare with ffmpeg's): so a seek
// or a cache block that comes back wrong shows.
#include <cstdlib>

#include "PlayFixture.h"
#include "SndSource.h"

namespace {

const ULONG kBuffer = 8192;  // 44100 Hz 16-bit stereo
const double kSeconds = 15;  // 2.6 MB: more than the decoded block cache holds

struct Scenario {
  const char* pszName;
  double dStart, dEnd;  // the play window (-1: none)
  double dFrom;         // position to start at (seconds; -1: the window's end)
  ULONG fReal;
  double dSpeed;
  bool fBackward;
  int cFills;
  // Seeks between fills: after fill n, to the time.
  std::vector<std::pair<int, double>> vSeeks;
};

const Scenario kScenarios[] = {
    {"SpeedOneForwardWithSeeks", -1, -1, 0, 1, 1.0, false, 120, {{10, 12.0}, {30, 1.0}, {60, 7.77}, {90, 14.9}}},
    {"SpeedOneBackwardWholeFile", -1, -1, -1, 1, 1.0, true, 330, {}},
    {"BackwardWithSeeks", -1, -1, 14.0, 1, 1.0, true, 150, {{20, 3.3}, {50, 11.0}, {100, 0.2}}},
    {"Speed2Real", -1, -1, 0, 1, 2.0, false, 100, {}},
    {"Speed0_5Real", -1, -1, 5.0, 1, 0.5, false, 100, {}},
    {"Speed0_75RealBackward", -1, -1, 9.0, 1, 0.75, true, 100, {}},
    {"Speed3_7BlockBackward", -1, -1, -1, 0, 3.7, true, 120, {}},
    {"Speed0_5Block", -1, -1, 2.0, 0, 0.5, false, 80, {}},
    {"Speed100", -1, -1, 0, 1, 100.0, false, 12, {}},
    {"WindowForward", 3.0, 9.5, 3.0, 1, 1.0, false, 140, {}},
    {"WindowBackwardAtSpeed1_3", 3.0, 9.5, -1, 1, 1.3, true, 140, {}},
};

}  // namespace

class DecodedPlay : public PlayTest {
 protected:
  // Every buffer of the scenario on the file; fPaced: each fill once the
  // decode-ahead is idle (the time a player leaves between its buffers).
  std::vector<uint8_t> PlayScenario(const std::string& strFile, const Scenario& s,
                                    bool fPaced = false) {
    CRecord& rec = OpenPlayer(strFile, kBuffer);
    EXPECT_EQ(rec.wav.BlockAlign(), 4u);
    if (fPaced && rec.wav.pDecoded) {
      // What the open set off is decoded before the scenario starts.
      EXPECT_TRUE(rec.wav.pDecoded->WaitAheadIdle(20000));
      cDecodedAtStart_ = rec.wav.pDecoded->BlocksDecoded();
    }
    if (s.dStart >= 0) rec.SetTimes(s.dStart, s.dEnd, -1.0);
    rec.fInteractive = 1;
    rec.ViewSpeed(s.fReal, s.dSpeed);
    rec.fBackward = s.fBackward ? 1 : 0;
    if (s.dFrom < 0)
      rec.wav.SetPos(rec.wav.qwDataSize);  // limited to the window's end
    else
      rec.wav.Seek(0, s.dFrom);
    rec.ullBytes = rec.wav.GetBytePos();
    std::vector<uint8_t> played;
    size_t iSeek = 0;
    for (int n = 0; n < s.cFills; n++) {
      if (fPaced && rec.wav.pDecoded) {
        EXPECT_TRUE(rec.wav.pDecoded->WaitAheadIdle(20000));
      }
      Fill f = FillOnce(rec, kBuffer);
      played.insert(played.end(), f.data.begin(), f.data.end());
      if (iSeek < s.vSeeks.size() && s.vSeeks[iSeek].first == n) {
        rec.wav.Seek(0, s.vSeeks[iSeek++].second);
        rec.ullBytes = rec.wav.GetBytePos();
      }
    }
    return played;
  }

  void CompareScenarios(const std::string& strDecoded, const std::string& strWav) {
    for (const Scenario& s : kScenarios) {
      SCOPED_TRACE(s.pszName);
      const std::vector<uint8_t> wav = PlayScenario(strWav, s);
      const std::vector<uint8_t> decoded = PlayScenario(strDecoded, s);
      ASSERT_NE(rec_->wav.DecodedFormat(), nullptr);
      ASSERT_EQ(decoded.size(), wav.size());
      EXPECT_TRUE(decoded == wav);
    }
  }

  ULONG cDecodedAtStart_ = 0;  // blocks decoded before a paced scenario started

  bool Tools() {
    return std::system("sox --version >/dev/null 2>&1") == 0 &&
           std::system("ffmpeg -version >/dev/null 2>&1") == 0;
  }
  bool Shell(const std::string& str) { return std::system((str + " >/dev/null 2>&1").c_str()) == 0; }
  void MakeSource() {
    ASSERT_TRUE(Shell("sox -n -r 44100 -c 2 -b 16 '" + Path("src.wav") + "' synth " +
                      std::to_string(kSeconds) + " sine 300-3000 sine 500 synth pinknoise amod 0.2 gain -4"));
  }
};

TEST_F(DecodedPlay, FlacPlaysAsItsWavAtEverySpeedAndInBothDirections) {
  if (!Tools()) GTEST_SKIP() << "SoX or ffmpeg is not installed";
  MakeSource();
  ASSERT_TRUE(Shell("sox '" + Path("src.wav") + "' '" + Path("x.flac") + "'"));
  ASSERT_TRUE(Shell("sox '" + Path("x.flac") + "' -t wav -e signed -b 16 '" + Path("ref.wav") + "'"));
  CompareScenarios(Path("x.flac"), Path("ref.wav"));
}

TEST_F(DecodedPlay, Mp3PlaysAsItsForwardDecodingAtEverySpeedAndInBothDirections) {
  if (!Tools()) GTEST_SKIP() << "SoX or ffmpeg is not installed";
  MakeSource();
  ASSERT_TRUE(Shell("ffmpeg -nostdin -loglevel error -i '" + Path("src.wav") + "' '" + Path("x.mp3") + "'"));
  // The forward decoding, read in odd pieces, as a WAV file.
  std::vector<uint8_t> samples;
  {
    CRecord& rec = OpenPlayer(Path("x.mp3"), kBuffer);
    ASSERT_STREQ(rec.wav.DecodedFormat(), "MP3");
    std::vector<uint8_t> piece(12345);
    for (;;) {
      ULONG cb = rec.wav.Read(piece.data(), static_cast<ULONG>(piece.size()));
      samples.insert(samples.end(), piece.begin(), piece.begin() + cb);
      if (cb < piece.size()) break;
    }
    EXPECT_EQ(_qword(samples.size()), rec.wav.qwDataSize);
  }
  ASSERT_GT(samples.size(), 44100u * 4 * 14);
  WriteWav(Path("ref.wav"), 16, 44100, 2, 1, samples);
  CompareScenarios(Path("x.mp3"), Path("ref.wav"));
}

// Backwards through a whole compressed file, every block is decoded once:
// the cache holds the block that the next buffers come from. With the time
// a player leaves between its buffers, the decode-ahead decodes each of
// them before the filling thread reaches it.
TEST_F(DecodedPlay, BackwardPlayingDecodesEachBlockOnce) {
  if (!Tools()) GTEST_SKIP() << "SoX or ffmpeg is not installed";
  MakeSource();
  ASSERT_TRUE(Shell("sox '" + Path("src.wav") + "' '" + Path("x.flac") + "'"));
  Scenario s = kScenarios[1];
  ASSERT_STREQ(s.pszName, "SpeedOneBackwardWholeFile");
  const std::vector<uint8_t> paced = PlayScenario(Path("x.flac"), s, true);
  const CSndSource& src = *rec_->wav.pDecoded;
  EXPECT_EQ(src.BlocksDecodedByReader(), 0u);
  const ULONGLONG ullBlocks = (rec_->wav.qwDataSize.Ull() + src.BlockBytes() - 1) / src.BlockBytes();
  EXPECT_GE(ullBlocks, ULONGLONG(CSndSource::CACHE_BLOCKS) + 1) << "the file outgrows the cache";
  EXPECT_EQ(src.BlocksDecoded() - cDecodedAtStart_, ullBlocks);
  EXPECT_EQ(rec_->wav.GetBytePos(), _qword(0u)) << "the whole file was played";
  EXPECT_TRUE(paced == PlayScenario(Path("x.flac"), s)) << "paced and unpaced fills differ";
}
