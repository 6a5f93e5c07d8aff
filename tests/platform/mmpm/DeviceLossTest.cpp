// A device lost in the middle of a stream (the simulated device's fault
// setting): opened again and the stream goes on where it was, or the stream
// ends with one ERROR_DEVICE_LOST event.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <thread>

#include "MmpmModules.h"

namespace {

size_t CountEvents(const std::vector<std::string>& lines, const std::string& event) {
  return TraceTimes(lines, event).size();
}

bool IsLost(const StreamEvent& e) { return e.status == ERROR_DEVICE_LOST && (e.flags & MIX_STREAM_ERROR); }

class DeviceLoss : public TracedDeviceTest {
 protected:
  // Waits until pred holds for the events, at most ms.
  template <class Pred>
  static bool WaitFor(TestStream& s, int ms, Pred pred) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      if (pred(s.Events())) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return pred(s.Events());
  }
};

TEST_F(DeviceLoss, PlaybackGoesOnFromTheBufferThatFailedAndCountsTheGap) {
  SetDevices("sim:pace=fast,fail=5,recover=300,play=" + out_);
  const ULONG size = 4000;
  const size_t total = 12 * size;
  TestStream s(0, true, {MCI_WAVE_FORMAT_PCM, 16, 8000, 1}, 4, size);
  size_t pos = 0;
  s.fill = [&](uint8_t* p, ULONG cb) {
    ULONG n = static_cast<ULONG>(std::min<size_t>(cb, total - pos));
    for (ULONG i = 0; i < n; ++i) p[i] = PatternByte(pos + i);
    pos += n;
    return n;
  };
  ASSERT_EQ(s.Open(), 0u);
  ASSERT_EQ(s.Start(), 0u);
  ASSERT_TRUE(s.WaitDone(5000));
  std::vector<StreamEvent> events = s.Events();
  EXPECT_EQ(s.Close(), 0u);
  // every byte once, in order: the failed buffer was written again
  std::vector<uint8_t> got = ReadFile(out_);
  ASSERT_EQ(got.size(), total);
  for (size_t i = 0; i < total; ++i) ASSERT_EQ(got[i], PatternByte(i)) << "byte " << i;
  ASSERT_EQ(events.size(), 13u);
  for (const StreamEvent& e : events) EXPECT_FALSE(IsLost(e));
  EXPECT_EQ(events.front().xruns, 0u);
  EXPECT_EQ(events.back().xruns, 1u);
  // away at least 300 ms: 8000 frames a second
  EXPECT_GE(events.back().lost, 2400u);
  EXPECT_LE(events.back().lost, 8000u);
  std::vector<std::string> lines = ReadLines(trace_);
  EXPECT_EQ(CountEvents(lines, "lost"), 1u);
  EXPECT_EQ(CountEvents(lines, "reopened"), 1u);
}

TEST_F(DeviceLoss, CaptureGoesOnIntoTheSameStreamAndReportsTheLoss) {
  SetDevices("sim:pace=real,capture=counter,fail=4,recover=200");
  const ULONG size = 1600;  // 100 ms at 8000 Hz, 16-bit mono
  TestStream s(0, false, {MCI_WAVE_FORMAT_PCM, 16, 8000, 1}, 4, size);
  std::vector<uint8_t> recorded;
  s.consume = [&](const uint8_t* p, ULONG n) { recorded.insert(recorded.end(), p, p + n); };
  s.records = 10;
  ASSERT_EQ(s.Open(), 0u);
  ASSERT_EQ(s.Start(), 0u);
  ASSERT_TRUE(s.WaitDone(10000));
  std::vector<StreamEvent> events = s.Events();
  EXPECT_EQ(s.Close(), 0u);
  ASSERT_EQ(recorded.size(), 10u * size);
  // the counter goes on without a hole: nothing recorded was dropped
  for (size_t i = 0; i + 4 <= recorded.size(); i += 4) {
    uint32_t k = recorded[i] | recorded[i + 1] << 8 | recorded[i + 2] << 16 | static_cast<uint32_t>(recorded[i + 3]) << 24;
    ASSERT_EQ(k, i / 4) << "byte " << i;
  }
  for (const StreamEvent& e : events) EXPECT_FALSE(IsLost(e));
  ASSERT_FALSE(events.empty());
  EXPECT_GE(events.back().xruns, 1u);
  EXPECT_GE(events.back().lost, 1600u);  // 200 ms or more away
  EXPECT_EQ(CountEvents(ReadLines(trace_), "reopened"), 1u);
}

struct GoneCase {
  const char* name;
  bool play;
};

TEST_F(DeviceLoss, ADeviceThatStaysAwayEndsTheStreamWithOneLostEvent) {
  const GoneCase cases[] = {{"playback", true}, {"capture", false}};
  for (const GoneCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetDevices("sim:pace=fast,capture=counter,fail=3,reopen=400");
    TestStream s(0, c.play, {MCI_WAVE_FORMAT_PCM, 16, 8000, 1}, 4, 800);
    s.fill = [](uint8_t* p, ULONG cb) {
      std::fill_n(p, cb, 0x22);
      return cb;  // endless
    };
    s.records = 1000;
    ASSERT_EQ(s.Open(), 0u);
    auto begin = std::chrono::steady_clock::now();
    ASSERT_EQ(s.Start(), 0u);
    ASSERT_TRUE(WaitFor(s, 5000, [](const std::vector<StreamEvent>& ev) {
      return std::any_of(ev.begin(), ev.end(), IsLost);
    }));
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    EXPECT_GE(seconds, 0.4);  // tried for the whole reopen window first
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::vector<StreamEvent> events = s.Events();
    ASSERT_EQ(std::count_if(events.begin(), events.end(), IsLost), 1);
    EXPECT_TRUE(IsLost(events.back()));  // nothing after it
    EXPECT_EQ(events.back().length, c.play ? 800u : 0u);
    EXPECT_EQ(events.back().flags, MIX_STREAM_ERROR | (c.play ? MIX_WRITE_COMPLETE : MIX_READ_COMPLETE));
    EXPECT_EQ(events.size(), 4u);  // three buffers moved, then the loss
    // the lost event carries an error code whose text says why
    std::string why = Mdm::Get().Text(events.back().lost);
    EXPECT_NE(why.find("could not be opened again within 0.4 s"), std::string::npos) << why;
    EXPECT_NE(why.find("lost after 3 buffers"), std::string::npos) << why;
    EXPECT_EQ(s.Close(), 0u);
  }
}

}  // namespace
