// A seek while playing (DropQueued, the position moves, Requeue): the audio
// queued before it is dropped, so the new position sounds before the old
// queue would have run out; a paused stream stays paused. Read from the
// simulated device's trace, whose "heard at=" says when each buffer sounds,
// and whose second "start" begins the stream after the seek.
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "DartFixture.h"

namespace {

struct Heard {
  double at;
  unsigned long len;
  bool afterStop;  // written by the stream begun after the seek's stop
};

std::vector<Heard> HeardLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // The mixer thread writes "start" before the first buffer of a stream, and
  // the lines of a buffer it wrote before a stop come before it.
  size_t stop = lines.size(), starts = 0;
  for (size_t i = 0; i < lines.size() && stop == lines.size(); ++i)
    if (lines[i].find(" start") != std::string::npos && ++starts == 2) stop = i;
  std::vector<Heard> heard;
  for (size_t i = 0; i < lines.size(); ++i) {
    size_t at = lines[i].find("heard at=");
    size_t len = lines[i].find("len=");
    if (at == std::string::npos || len == std::string::npos) continue;
    Heard h{0, 0, i > stop};
    std::istringstream(lines[i].substr(at + 9)) >> h.at;
    h.len = std::stoul(lines[i].substr(len + 4));
    heard.push_back(h);
  }
  return heard;
}

const ULONG kBuffer = 8820;  // 50 ms at 44100 Hz stereo 16-bit
const double kBytesPerSecond = 44100.0 * 4;

class DartSeek : public DartTest {
 protected:
  void SetUp() override {
    DartTest::SetUp();
    trace_ = File(".trace");
    SetTrace(trace_);
    SetDevices("sim:pace=real");
  }
  void Play(TestDart& d) {
    d.onRead = [&](PVOID p, ULONG cb) {
      std::memset(p, phase_.load(), cb);
      return cb;  // endless
    };
    OpenPlay(d, kBuffer);
    d.Start();
  }
  std::string trace_;
  std::atomic<int> phase_{1};
};

TEST_F(DartSeek, TheNewPositionSoundsBeforeTheOldQueueWouldHaveRunOut) {
  for (ULONG count : {4u, 16u}) {
    SCOPED_TRACE(count);
    std::remove(trace_.c_str());
    SetTrace(trace_);
    TestDart d(count);
    Play(d);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    d.DropQueued();
    phase_ = 2;
    d.Requeue(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    d.Close();
    std::vector<Heard> heard = HeardLines(trace_);
    double oldEnd = -1, firstNew = -1;
    for (const Heard& h : heard) {
      if (!h.afterStop) oldEnd = h.at + h.len / kBytesPerSecond;
      if (h.afterStop && firstNew < 0) firstNew = h.at;
    }
    ASSERT_GE(oldEnd, 0);
    ASSERT_GE(firstNew, 0);
    // the device held old audio for more than one buffer, all of it dropped
    EXPECT_LT(firstNew + kBuffer / kBytesPerSecond, oldEnd);
    EXPECT_EQ(d.EndCount(), 0u);
  }
}

TEST_F(DartSeek, APausedStreamIsRefilledButStaysQuietUntilResumed) {
  TestDart d(4);
  Play(d);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  d.Pause();
  d.DropQueued();
  d.Requeue(1);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  size_t quiet = HeardLines(trace_).size();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(HeardLines(trace_).size(), quiet);
  size_t afterStop = 0;
  for (const Heard& h : HeardLines(trace_)) afterStop += h.afterStop;
  EXPECT_EQ(afterStop, 0u);
  d.Resume();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  afterStop = 0;
  for (const Heard& h : HeardLines(trace_)) afterStop += h.afterStop;
  EXPECT_GE(afterStop, 2u);
  d.Close();
}

}  // namespace
