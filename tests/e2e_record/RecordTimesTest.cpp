// Whole-program tests of the recording times and of how a run survives its
// end: start and end clock times, durations in real time, SIGTERM, SIGKILL.
// They run in real time and are labelled slow.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>

#include "RecordChild.h"
#include "WavFields.h"

namespace {

const int EXIT_ESC = 27;
const double BYTES_PER_SECOND = 176400.0;  // 44100 Hz stereo 16-bit
const char kRealCounter[] = "SONILO_AUDIO_DEVICES=sim:capture=counter,pace=real";

// A clock time of the day dSeconds from now, cut to whole seconds, as
// "hh:mm:ss", and the monotonic-clock seconds of that moment.
struct ClockTarget {
  std::string strTime;
  double dMonotonic = 0;
};

ClockTarget TargetIn(double dSeconds) {
  using namespace std::chrono;
  system_clock::time_point tWall = system_clock::now();
  steady_clock::time_point tMono = steady_clock::now();
  double dWall = duration<double>(tWall.time_since_epoch()).count();
  double dMono = duration<double>(tMono.time_since_epoch()).count();
  std::time_t tTarget = static_cast<std::time_t>(dWall + dSeconds);
  std::tm tmTarget = {};
  localtime_r(&tTarget, &tmTarget);
  char sz[16];
  std::snprintf(sz, sizeof sz, "%02d:%02d:%02d", tmTarget.tm_hour, tmTarget.tm_min, tmTarget.tm_sec);
  ClockTarget t;
  t.strTime = sz;
  t.dMonotonic = dMono + (static_cast<double>(tTarget) - dWall);
  return t;
}

std::string DataOf(const std::string& strWav) { return strWav.size() > 44 ? strWav.substr(44) : ""; }

TEST(RecordStartTime, OpensTheDeviceBeforeAndStartsAtTheTarget) {
  RecordChild child;
  ClockTarget t = TargetIn(5.5);
  child.Start({"/r", "/st:" + t.strTime, "/ct:1", "timed"}, {kRealCounter});
  EXPECT_EQ(child.Wait(20), 0) << child.Stderr();
  std::string strTrace = child.Trace();
  double dOpen = TraceTime(strTrace, "open");
  double dStart = TraceTime(strTrace, "start");
  ASSERT_GT(dOpen, 0) << strTrace;
  ASSERT_GT(dStart, 0) << strTrace;
  // The device opens about 3 s ahead; the stream starts within 5 ms.
  EXPECT_NEAR(t.dMonotonic - dOpen, 3.0, 0.6) << strTrace;
  EXPECT_NEAR(dStart, t.dMonotonic, 0.005) << strTrace;
  std::string strWav = ReadWholeFile(child.Path("timed.wav"));
  EXPECT_EQ(ParseWav(strWav).ulDataSize, 176400u);
  EXPECT_TRUE(DataOf(strWav) == CounterBytes(0, 176400));
}

TEST(RecordStartTime, ASignalWhileWaitingEndsWithoutOpeningTheDevice) {
  RecordChild child;
  ClockTarget t = TargetIn(20);
  child.Start({"/r", "/st:" + t.strTime, "never"}, {kRealCounter});
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  child.Signal(SIGTERM);
  EXPECT_EQ(child.Wait(10), EXIT_ESC) << child.Stderr();
  EXPECT_LT(TraceTime(child.Trace(), "open"), 0) << child.Trace();
  // Nothing was recorded: the file the run created is gone again.
  EXPECT_FALSE(std::filesystem::exists(child.Path("never.wav")));
}

TEST(RecordEndTime, TheRunEndsAtTheEndTime) {
  RecordChild child;
  ClockTarget t = TargetIn(3.5);
  child.Start({"/r", "/et:" + t.strTime, "until"}, {kRealCounter});
  EXPECT_EQ(child.Wait(20), 0) << child.Stderr();
  std::string strTrace = child.Trace();
  double dStart = TraceTime(strTrace, "start");
  double dStop = TraceTime(strTrace, "stop");
  ASSERT_GT(dStart, 0) << strTrace;
  EXPECT_NEAR(dStop, t.dMonotonic, 0.02) << strTrace;
  std::string strData = DataOf(ReadWholeFile(child.Path("until.wav")));
  // What arrived before the stop, less than one mixer buffer (8192 bytes)
  // in the device's hands.
  EXPECT_NEAR(static_cast<double>(strData.size()), (dStop - dStart) * BYTES_PER_SECOND, 8192.0 * 2);
  EXPECT_TRUE(strData == CounterBytes(0, strData.size()));
}

TEST(RecordDuration, OneAndAHalfSecondsInRealTime) {
  RecordChild child;
  child.Start({"/r", "/ct:1.5", "dur"}, {kRealCounter});
  EXPECT_EQ(child.Wait(20), 0) << child.Stderr();
  std::string strWav = ReadWholeFile(child.Path("dur.wav"));
  EXPECT_EQ(ParseWav(strWav).ulDataSize, 264600u);
  EXPECT_TRUE(DataOf(strWav) == CounterBytes(0, 264600));
}

TEST(RecordEnd, SigtermCompletesTheFileWithEverythingRecorded) {
  RecordChild child;
  child.Start({"/r", "term"}, {kRealCounter});
  ASSERT_TRUE(child.WaitForTrace("start", 10));
  std::this_thread::sleep_for(std::chrono::seconds(2));
  child.Signal(SIGTERM);
  EXPECT_EQ(child.Wait(20), EXIT_ESC) << child.Stderr();
  std::string strWav = ReadWholeFile(child.Path("term.wav"));
  WavFields w = ParseWav(strWav);
  EXPECT_EQ(w.ulDataSize, strWav.size() - 44);
  EXPECT_EQ(w.ulRiffSize, strWav.size() - 8);
  EXPECT_GT(strWav.size(), 1.8 * BYTES_PER_SECOND);
  EXPECT_TRUE(DataOf(strWav) == CounterBytes(0, strWav.size() - 44));
}

TEST(RecordEnd, SigkillKeepsAHeaderCoveringAllButTheLastSecond) {
  RecordChild child;
  child.Start({"/r", "killed"}, {kRealCounter});
  ASSERT_TRUE(child.WaitForTrace("start", 10));
  std::this_thread::sleep_for(std::chrono::seconds(3));
  child.Signal(SIGKILL);
  EXPECT_EQ(child.Wait(10), -1);
  EXPECT_EQ(child.SignalNumber(), SIGKILL);
  std::string strWav = ReadWholeFile(child.Path("killed.wav"));
  WavFields w = ParseWav(strWav);
  ASSERT_TRUE(w.fValid);
  EXPECT_GE(w.ulDataSize, 2 * BYTES_PER_SECOND);
  EXPECT_LE(w.ulDataSize, strWav.size() - 44);
  EXPECT_EQ(w.ulRiffSize, w.ulDataSize + 36);
}

// The data size that the header at the start of the file gives now (0 while
// there is none).
double HeaderDataSize(const std::string& strPath) {
  unsigned char ab[44] = {};
  std::FILE* pf = std::fopen(strPath.c_str(), "rb");
  if (!pf) return 0;
  const size_t cb = std::fread(ab, 1, sizeof ab, pf);
  std::fclose(pf);
  if (cb < sizeof ab) return 0;
  return static_cast<double>(ab[40] | ab[41] << 8 | ab[42] << 16 | static_cast<unsigned>(ab[43]) << 24);
}

// While the recording runs, the header is refreshed once a second and covers
// everything written until then: it never lags much more than a second
// behind what was recorded (a refresh skipped, or one that waits for more
// data than a second brings, fails this).
TEST(RecordEnd, TheHeaderNeverLagsMuchMoreThanASecond) {
  RecordChild child;
  child.Start({"/r", "lag"}, {kRealCounter});
  ASSERT_TRUE(child.WaitForTrace("start", 10));
  const auto tStart = std::chrono::steady_clock::now();
  double dWorstLag = 0;
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const double dElapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count();
    if (dElapsed > 4.0) break;
    if (dElapsed < 1.2) continue;
    const double dLag = dElapsed - HeaderDataSize(child.Path("lag.wav")) / BYTES_PER_SECOND;
    if (dLag > dWorstLag) dWorstLag = dLag;
  }
  child.Signal(SIGKILL);
  EXPECT_EQ(child.Wait(10), -1);
  EXPECT_GT(dWorstLag, 0.5);  // the samples saw the header between its refreshes
  EXPECT_LT(dWorstLag, 1.25) << "the header lagged " << dWorstLag << " s";
}

}  // namespace
