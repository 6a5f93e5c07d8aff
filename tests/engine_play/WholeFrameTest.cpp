// Every play buffer holds whole frames, for any rate, channel count and
// width, with the mixer buffer size that the program computes for the
// format: forwards and backwards at speed 1 the device gets the file's
// frames exactly (in reverse order backwards), and at the other speeds in
// both modes every frame it gets is a frame of the file or silence, never
// one whose channels have moved.
#include <algorithm>
#include <cstring>

#include "MixBufferSize.h"
#include "PlayFixture.h"

namespace {

// Sample s of frame i: channel s in the high bits, the frame number in the
// low ones, so that a sample that lands in another channel shows, also after
// the interpolation of the real mode (it ramps within a channel's band).
ULONG SampleValue(ULONG ulBits, ULONG ulChannel, ULONG ulFrame) {
  return ulBits == 8 ? ulChannel * 32 + ulFrame % 32 : ulChannel * 4096 + ulFrame % 4096;
}

std::vector<uint8_t> FrameData(ULONG ulBits, ULONG ulChannels, ULONG cFrames) {
  std::vector<uint8_t> v;
  for (ULONG i = 0; i < cFrames; i++)
    for (ULONG c = 0; c < ulChannels; c++) {
      ULONG ul = SampleValue(ulBits, c, i);
      v.push_back(static_cast<uint8_t>(ul));
      if (ulBits == 16) v.push_back(static_cast<uint8_t>(ul >> 8));
    }
  return v;
}

ULONG SampleAt(const uint8_t* pb, ULONG ulBits, ULONG k) {
  return ulBits == 8 ? pb[k] : ULONG(pb[2 * k]) | ULONG(pb[2 * k + 1]) << 8;
}

// Counts the frames of the buffer that are made of samples in their own
// channels (own) and those that are neither that nor silence (foreign).
struct FrameCount {
  size_t cOwn = 0, cForeign = 0;
};

FrameCount CountFrames(const std::vector<uint8_t>& v, ULONG ulBits, ULONG ulChannels,
                       uint8_t ucSilence) {
  const ULONG cbFrame = ulBits / 8 * ulChannels;
  const ULONG ulSilence = ulBits == 8 ? ucSilence : 0;
  const ULONG ulBand = ulBits == 8 ? 32 : 4096;
  FrameCount n;
  for (size_t ib = 0; ib + cbFrame <= v.size(); ib += cbFrame) {
    bool fSilent = true, fOwn = true;
    for (ULONG c = 0; c < ulChannels; c++) {
      ULONG ul = SampleAt(v.data() + ib, ulBits, c);
      fSilent = fSilent && ul == ulSilence;
      fOwn = fOwn && ul / ulBand == c;
    }
    if (fOwn && !fSilent) n.cOwn++;
    if (!fOwn && !fSilent) n.cForeign++;
  }
  return n;
}

struct Format {
  ULONG ulRate, ulChannels, ulBits;
};

std::vector<Format> AllFormats() {
  std::vector<Format> v;
  for (ULONG ulRate : {8000u, 11025u, 22050u, 44100u, 48000u, 96000u, 192000u})
    for (ULONG ulChannels = 1; ulChannels <= 8; ulChannels++)
      for (ULONG ulBits : {8u, 16u}) v.push_back({ulRate, ulChannels, ulBits});
  return v;
}

}  // namespace

class PlayWholeFrames : public PlayTest, public ::testing::WithParamInterface<Format> {
 protected:
  // Opens a file of the format that lasts cTenths tenths of mixer buffers;
  // returns the buffer size.
  ULONG Open(ULONG cTenths, std::vector<uint8_t>* pData) {
    const Format& f = GetParam();
    ULONG cb = MixBufferSize(f.ulRate, f.ulBits, f.ulChannels);
    ULONG cbFrame = f.ulBits / 8 * f.ulChannels;
    *pData = FrameData(f.ulBits, f.ulChannels, cb * cTenths / 10 / cbFrame);
    WriteWav(Path("f.wav"), f.ulBits, f.ulRate, f.ulChannels, 1, *pData);
    OpenPlayer(Path("f.wav"), cb);
    return cb;
  }
  // The fills until the stream ends (at most cMax).
  std::vector<uint8_t> PlayOut(ULONG cb, ULONG cMax) {
    std::vector<uint8_t> v;
    for (ULONG i = 0; i < cMax; i++) {
      Fill fill = FillOnce(*rec_, cb);
      if (fill.ulResult == 0) break;
      v.insert(v.end(), fill.data.begin(), fill.data.end());
    }
    return v;
  }
  FrameCount Count(const std::vector<uint8_t>& v) const {
    return CountFrames(v, GetParam().ulBits, GetParam().ulChannels, rec_->ucSilence);
  }
  ULONG FrameBytes() const { return GetParam().ulBits / 8 * GetParam().ulChannels; }
};

TEST_P(PlayWholeFrames, TheBufferSizeIsWholeFrames) {
  const Format& f = GetParam();
  ULONG cb = MixBufferSize(f.ulRate, f.ulBits, f.ulChannels);
  EXPECT_EQ(cb % FrameBytes(), 0u);
  EXPECT_GT(cb, 0u);
}

TEST_P(PlayWholeFrames, SpeedOneForwardsDeliversTheFileExactly) {
  std::vector<uint8_t> data;
  ULONG cb = Open(33, &data);
  std::vector<uint8_t> v = PlayOut(cb, 10);
  ASSERT_EQ(v.size(), 4u * cb);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), v.begin()));
  EXPECT_EQ(Count(v).cForeign, 0u);
}

TEST_P(PlayWholeFrames, SpeedOneBackwardsDeliversTheFramesInReverse) {
  std::vector<uint8_t> data;
  ULONG cb = Open(33, &data);
  rec_->wav.SetPos(rec_->wav.qwDataSize);  // the End key
  rec_->fBackward = 1;
  rec_->fInteractive = 1;
  std::vector<uint8_t> v = PlayOut(cb, 4);
  // The file's frames from the last to the first, then silence.
  std::vector<uint8_t> expect;
  for (size_t ib = data.size(); ib >= FrameBytes(); ib -= FrameBytes())
    expect.insert(expect.end(), data.begin() + (ib - FrameBytes()), data.begin() + ib);
  ASSERT_GE(v.size(), expect.size());
  EXPECT_TRUE(std::equal(expect.begin(), expect.end(), v.begin()));
  EXPECT_EQ(Count(v).cForeign, 0u);
}

// Four fills at speeds 0.5 and 2 in both modes and directions read at most
// 8 buffers and their laps: from the start forwards or from the middle
// backwards of a file of 20 buffers, no fill meets an end (where the real
// mode ramps from or to silence).
TEST_P(PlayWholeFrames, OtherSpeedsNeverMoveAChannel) {
  struct {
    ULONG fReal;
    double dSpeed;
    ULONG fBackward;
  } aModes[] = {{1, 0.5, 0}, {1, 2.0, 0}, {0, 0.5, 0}, {0, 2.0, 0},
                {1, 0.5, 1}, {1, 2.0, 1}, {0, 0.5, 1}, {0, 2.0, 1}};
  std::vector<uint8_t> data;
  const ULONG cb = Open(200, &data);
  const _qword qwMiddle = _qword(static_cast<ULONG>(data.size() / 2 / FrameBytes() * FrameBytes()));
  for (const auto& m : aModes) {
    SCOPED_TRACE(std::string(m.fReal ? "real x" : "block x") + std::to_string(m.dSpeed) +
                 (m.fBackward ? " backward" : ""));
    rec_->wav.SetPos(m.fBackward ? qwMiddle : _qword(0u));
    rec_->ullBytes = rec_->wav.GetBytePos();
    rec_->resample.ulInterp = 0;  // a new run: no ramp of the mode before
    std::fill(std::begin(rec_->resample.allSlope), std::end(rec_->resample.allSlope), 0);
    std::fill(std::begin(rec_->resample.adSlope), std::end(rec_->resample.adSlope), 0.0);
    rec_->fBackward = m.fBackward;
    rec_->fInteractive = m.fBackward;  // set by the key that turned the direction
    rec_->ViewSpeed(m.fReal, m.dSpeed);
    std::vector<uint8_t> v = PlayOut(cb, 4);
    ASSERT_EQ(v.size(), 4u * cb);
    FrameCount n = Count(v);
    EXPECT_EQ(n.cForeign, 0u);
    // The file's frames, but for the few that look like silence (the
    // initial base of the slow real mode, samples of value 0).
    EXPECT_GT(n.cOwn, 3u * cb / FrameBytes());
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, PlayWholeFrames, ::testing::ValuesIn(AllFormats()),
                         [](const auto& info) {
                           const Format& f = info.param;
                           return "Hz" + std::to_string(f.ulRate) + "Ch" +
                                  std::to_string(f.ulChannels) + "Bit" +
                                  std::to_string(f.ulBits);
                         });

// A data chunk whose size is no whole number of frames (here 3-channel
// 16-bit frames and 4 bytes more): the data ends at the last whole frame,
// so that playing backwards from the end (the End key) gives the frames in
// reverse order, never a frame made of two.
TEST_F(PlayTest, ADataSizeOfNoWholeFramesEndsOnAWholeFrame) {
  std::vector<uint8_t> data = FrameData(16, 3, 500);
  data.resize(data.size() + 4, 0x11);
  WriteWav(Path("f.wav"), 16, 8000, 3, 1, data);
  CRecord& rec = OpenPlayer(Path("f.wav"), 1020);  // 170 frames
  EXPECT_EQ(rec.wav.qwDataSize, _qword(3000u));
  rec.wav.SetPos(rec.wav.qwDataSize);
  rec.fBackward = 1;
  rec.fInteractive = 1;
  std::vector<uint8_t> v;
  for (int i = 0; i < 4; i++) {
    Fill fill = FillOnce(rec, 1020);
    v.insert(v.end(), fill.data.begin(), fill.data.end());
  }
  std::vector<uint8_t> expect;
  for (size_t ib = 3000; ib >= 6; ib -= 6)
    expect.insert(expect.end(), data.begin() + (ib - 6), data.begin() + ib);
  ASSERT_GE(v.size(), expect.size());
  EXPECT_TRUE(std::equal(expect.begin(), expect.end(), v.begin()));
  // At other speeds too, no frame of the file is cut.
  rec.wav.SetPos(rec.wav.qwDataSize);
  rec.ViewSpeed(1, 2.0);
  Fill fill = FillOnce(rec, 1020);
  EXPECT_EQ(CountFrames(fill.data, 16, 3, 0).cForeign, 0u);
}

// Silence of 8-bit data other than PCM is the code of a zero sample: A-law
// 0xD5, mu-law 0xFF, in the paused start buffers, after the end and at
// slow speeds before the first frame.
TEST_F(PlayTest, CompandedSilenceIsTheCodeOfZero) {
  struct {
    USHORT usTag;
    uint8_t ucSilence;
  } aCases[] = {{6, 0xD5}, {7, 0xFF}, {0x101, 0xFF}, {0x102, 0xD5}, {1, 0x80}};
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.usTag);
    WriteWav(Path("g.wav"), 8, 8000, 1, c.usTag, std::vector<uint8_t>(300, 0x33));
    CRecord& rec = OpenPlayer(Path("g.wav"), 256);
    EXPECT_EQ(rec.ucSilence, c.ucSilence);
    rec.fPauseOnStart = 1;
    EXPECT_EQ(FillOnce(rec, 256).data, std::vector<uint8_t>(256, c.ucSilence));
    rec.fPauseOnStart = 0;
    rec.ViewSpeed(1, 0.5);  // holds the base before the first frame is taken
    Fill fill = FillOnce(rec, 256);
    EXPECT_EQ(fill.data[0], c.ucSilence);
    rec.ViewSpeed(1, 1.0);
    rec.fInteractive = 1;
    FillOnce(rec, 256);
    fill = FillOnce(rec, 256);  // behind the end
    EXPECT_EQ(fill.data, std::vector<uint8_t>(256, c.ucSilence));
  }
}
