// Whole streams through the device wrapper: a file played to the simulated
// device and to ALSA (the test configuration's file plugin) arrives
// byte-exact, with and without underruns; recordings from ALSA and from the
// simulated counter pattern arrive byte-exact, in order.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "DartFixture.h"

namespace {

// Plays `data` through d from the file's start; returns when the
// end-of-stream buffer has been played.
void PlayAll(TestDart& d, const std::vector<uint8_t>& data, ULONG cbBuffer, int msSleepEvery = 0,
             ULONG ulSleepAt = 0) {
  size_t pos = 0;
  ULONG n = 0;
  d.onRead = [&](PVOID p, ULONG cb) {
    EXPECT_EQ(cb, cbBuffer);
    if (ulSleepAt && ++n % ulSleepAt == 0) std::this_thread::sleep_for(std::chrono::milliseconds(msSleepEvery));
    ULONG got = static_cast<ULONG>(std::min<size_t>(cb, data.size() - pos));
    std::memcpy(p, data.data() + pos, got);
    pos += got;
    return got;
  };
  OpenPlay(d, cbBuffer);
  d.Start();
  ASSERT_TRUE(d.WaitEnd(20000));
  d.Close();
  EXPECT_EQ(pos, data.size());
}

struct PlayCase {
  const char* name;
  const char* pszDevice;  // FILE is appended
  ULONG cbBuffer, cBuffers;
  size_t cbData;
};

TEST_F(DartTest, AFilePlayedThroughTheWrapperArrivesByteExact) {
  const PlayCase cases[] = {
      {"simulated", "sim:pace=fast,play=", 4096, 4, 100 * 4096 + 123},
      {"simulated, one buffer", "sim:pace=fast,play=", 2048, 1, 10 * 2048 + 7},
      {"alsa file plugin", "test_out:", 8192, 4, 20 * 8192 + 1000},
  };
  for (const PlayCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out = File(std::string("-") + std::to_string(c.cbBuffer) + ".raw");
    SetDevices(c.pszDevice + out);
    std::vector<uint8_t> data = Pattern(c.cbData);
    TestDart d(c.cBuffers);
    PlayAll(d, data, c.cbBuffer);
    EXPECT_EQ(d.EndCount(), 1u);
    std::vector<uint8_t> got = ReadFile(out);
    EXPECT_EQ(got.size(), data.size());
    EXPECT_TRUE(got == data);
  }
}

// A slow handler starves the real-time device: the buffers written after the
// underrun come back with the stream-error flag and status 5627, are
// refilled all the same, and nothing is lost.
TEST_F(DartTest, UnderrunsAreRefilledAndThePlaybackStaysByteExact) {
  std::string out = File(".raw");
  std::string trace = File(".trace");
  SetTrace(trace);
  SetDevices("sim:pace=real,play=" + out);
  std::vector<uint8_t> data = Pattern(40 * 2048 + 99);  // 2048 bytes: 11.6 ms
  TestDart d(3);
  PlayAll(d, data, 2048, 60, 10);
  EXPECT_GE(TraceCount(trace, "underrun"), 1u);
  EXPECT_TRUE(ReadFile(out) == data);
}

std::string DebugWords(const std::vector<uint8_t>& v, size_t at) {
  std::string s;
  for (size_t i = at & ~size_t(3); i < v.size() && i < (at & ~size_t(3)) + 32; i += 4) {
    uint32_t w;
    std::memcpy(&w, v.data() + i, 4);
    s += " " + std::to_string(w);
  }
  return s;
}

struct RecordCase {
  const char* name;
  bool fAlsa;
  ULONG cbBuffer, cBuffers, cRecords;
};

TEST_F(DartTest, RecordingsArriveByteExactAndInOrder) {
  const RecordCase cases[] = {
      {"alsa file plugin", true, 4096, 8, 30},
      {"simulated counter", false, 4096, 8, 200},
      {"simulated counter, odd size", false, 1000, 3, 100},
  };
  for (const RecordCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> input;
    if (c.fAlsa) {
      std::string in = File(".in.raw");
      input = Pattern(static_cast<size_t>(c.cbBuffer) * (c.cRecords + 10));
      WriteFile(in, input);
      SetDevices("test_in:" + in);
    } else {
      SetDevices("sim:capture=counter,pace=fast");
      input.resize(static_cast<size_t>(c.cbBuffer) * c.cRecords);
      for (size_t b = 0; b < input.size(); ++b) input[b] = static_cast<uint8_t>((b / 4) >> (8 * (b % 4)));
    }
    TestDart d(c.cBuffers);
    std::vector<uint8_t> recorded;
    std::atomic<ULONG> n{0};
    d.onWrite = [&](PVOID p, ULONG cb) {
      if (n < c.cRecords) {
        const uint8_t* pb = static_cast<const uint8_t*>(p);
        recorded.insert(recorded.end(), pb, pb + cb);
        if (++n == c.cRecords) d.Signal();
      }
      return 1u;
    };
    OpenRecord(d, c.cbBuffer);
    d.Start();
    ASSERT_TRUE(d.WaitEnd(20000));
    d.Close();
    ASSERT_EQ(recorded.size(), static_cast<size_t>(c.cbBuffer) * c.cRecords);
    auto mismatch = std::mismatch(recorded.begin(), recorded.end(), input.begin());
    EXPECT_TRUE(mismatch.first == recorded.end())
        << "first difference at byte " << (mismatch.first - recorded.begin()) << " of " << recorded.size()
        << DebugWords(recorded, static_cast<size_t>(mismatch.first - recorded.begin()));
  }
}

}  // namespace
