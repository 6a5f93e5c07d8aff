// A playback held at the end of its data: another object takes the stream
// and its bytes follow the first one's directly, on one open of the device;
// a held stream that nobody takes plays out and closes.
#include <algorithm>
#include <cstring>

#include "DartFixture.h"

namespace {

// A source that plays its data, then holds the stream; Signal tells the test.
class HoldingDart : public TestDart {
 public:
  HoldingDart(ULONG ulCount, const std::vector<uint8_t>& data) : TestDart(ulCount), data_(data) {
    fHoldAtEnd = 1;
    onRead = [this](PVOID p, ULONG cb) {
      const ULONG got = static_cast<ULONG>(std::min<size_t>(cb, data_.size() - pos_));
      std::memcpy(p, data_.data() + pos_, got);
      pos_ += got;
      return got;
    };
  }
  void StreamHeld() override {
    ++cHeld_;
    Signal();
  }
  ULONG HeldCount() const { return cHeld_; }

 private:
  std::vector<uint8_t> data_;
  size_t pos_ = 0;
  ULONG cHeld_ = 0;  // under hmtxDart
};

struct HoldCase {
  const char* name;
  const char* pszDevice;  // FILE is appended
  ULONG cBuffers;
  ULONG cbBuffer;
  size_t cbFirst;  // shorter than the queue: held from the start
};

TEST_F(DartTest, AHeldStreamTakenByTheNextSourceGoesOnWithoutAGap) {
  // Paced, the queue is 186 ms (as the program's default for 44100 Hz
  // stereo), time enough for the handover on a loaded machine.
  const HoldCase cases[] = {
      {"fast, four buffers", "sim:pace=fast,play=", 4, 2048, 10 * 2048 + 123},
      {"fast, one buffer", "sim:pace=fast,play=", 1, 2048, 3 * 2048 + 64},
      {"fast, first shorter than the queue", "sim:pace=fast,play=", 6, 2048, 2048 + 4},
      {"paced, four buffers", "sim:pace=real,play=", 4, 8192, 5 * 8192 + 8},
  };
  for (const HoldCase& c : cases) {
    const ULONG cbBuffer = c.cbBuffer;
    SCOPED_TRACE(c.name);
    const std::string out = File(".raw");
    const std::string trace = File(".trace");
    SetTrace(trace);
    SetDevices(c.pszDevice + out);
    std::vector<uint8_t> first = Pattern(c.cbFirst);
    std::vector<uint8_t> second = Pattern(3 * cbBuffer + 12);
    std::reverse(second.begin(), second.end());
    HoldingDart one(c.cBuffers, first);
    OpenPlay(one, cbBuffer);
    one.Start();
    ASSERT_TRUE(one.WaitEnd(20000));
    EXPECT_TRUE(one.IsHeld());
    EXPECT_EQ(one.EndCount(), 0u) << "held, not ended";
    HoldingDart two(c.cBuffers, second);
    two.fHoldAtEnd = 0;  // the last source ends the stream
    EXPECT_TRUE(one.HeldStreamFits(c.cBuffers, cbBuffer, 16, 44100, MCI_WAVE_FORMAT_PCM, 2, two.WaveExt));
    EXPECT_FALSE(one.HeldStreamFits(c.cBuffers, cbBuffer, 16, 48000, MCI_WAVE_FORMAT_PCM, 2, two.WaveExt))
        << "another rate is another format";
    ASSERT_TRUE(two.TakeHeldStream(one));
    EXPECT_FALSE(one.IsHeld());
    two.Start();
    ASSERT_TRUE(two.WaitEnd(20000));
    EXPECT_EQ(two.EndCount(), 1u);
    two.Close();
    one.Close();
    std::vector<uint8_t> want = first;
    want.insert(want.end(), second.begin(), second.end());
    const std::vector<uint8_t> got = ReadFile(out);
    // The second source's last buffer is padded by nobody: the sum exactly.
    EXPECT_EQ(got.size(), want.size());
    EXPECT_TRUE(got == want);
    EXPECT_EQ(TraceCount(trace, "open"), 1u);
    EXPECT_EQ(TraceCount(trace, "underrun"), 0u);
  }
}

TEST_F(DartTest, AHeldStreamThatNobodyTakesPlaysOutAndCloses) {
  const std::string out = File(".raw");
  SetDevices("sim:pace=real,play=" + out);
  const std::vector<uint8_t> data = Pattern(9 * 2048 + 40);
  HoldingDart one(4, data);
  one.fCloseAtEnd = true;
  OpenPlay(one, 2048);
  one.Start();
  ASSERT_TRUE(one.WaitEnd(20000));
  ASSERT_TRUE(one.IsHeld());
  one.EndHeldStream();
  EXPECT_EQ(one.EndCount(), 1u);
  EXPECT_EQ(one.usDeviceID.load(), 0u) << "closed";
  EXPECT_TRUE(ReadFile(out) == data) << "all of it played before the close";
  one.EndHeldStream();  // nothing held: nothing to do
}

}  // namespace
