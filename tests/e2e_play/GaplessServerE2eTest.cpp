// Two files of one format on a sound server of the test's own: what the
// null sink's monitor hears is one unbroken run of the files' samples, with
// no silence where the second file begins, and the first file's start is
// heard.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "PlayFiles.h"
#include "RecordChild.h"
#include "TestServer.h"

namespace {

constexpr int kLevel = 8000;       // every sample of the second file
constexpr int kFirstLevel = 16000;  // every sample of the first file

// Stereo 16-bit frames at 44100 Hz, all at iLevel.
std::string Level(double dSeconds, int iLevel = kLevel) {
  const size_t cFrames = static_cast<size_t>(44100 * dSeconds);
  std::string s;
  for (size_t i = 0; i < cFrames * 2; ++i) s += Le16(static_cast<uint16_t>(iLevel));
  return s;
}

class GaplessOnAServer : public testing::TestWithParam<ServerKind> {};

TEST_P(GaplessOnAServer, TheMonitorHearsNoBreakBetweenTheFiles) {
  const ServerKind kind = GetParam();
  const std::string strWhyNot = TestServer::WhyNot(kind);
  if (!strWhyNot.empty()) GTEST_SKIP() << strWhyNot;
  if (access("/usr/bin/parec", X_OK) != 0) GTEST_SKIP() << "parec is not installed (Debian package pulseaudio-utils)";
  RecordChild child;
  TestServer server(child.Dir(), kind);
  ASSERT_TRUE(server.Start()) << server.Log();
  // 0.41 s and 0.37 s: neither is a whole number of buffers.
  WriteWholeFile(child.Path("a.wav"), Wav(16, 44100, 2, Level(0.41, kFirstLevel)));
  WriteWholeFile(child.Path("b.wav"), Wav(16, 44100, 2, Level(0.37)));
  const pid_t pidMonitor = server.Client({"/usr/bin/parec", "-d", "null_sink.monitor", "--channels=2",
                                          "--format=s16le", "--rate=44100", "--raw", "--latency-msec=20"},
                                         "", child.Path("monitor.raw"));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::vector<std::string> vEnv = server.ClientEnv();
  vEnv.push_back("SONILO_AUDIO_TRACE=" + child.TracePath());
  child.Start({"--quiet", "a.wav", "b.wav"}, vEnv);
  ASSERT_EQ(child.Wait(30), 0) << child.Stderr();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  TestServer::StopClient(pidMonitor);
  const std::string strTrace = child.Trace();
  size_t cOpens = 0;
  for (size_t i = strTrace.find(" open index="); i != std::string::npos; i = strTrace.find(" open index=", i + 1)) ++cOpens;
  EXPECT_EQ(cOpens, 1u) << strTrace;

  const std::string strRaw = ReadWholeFile(child.Path("monitor.raw"));
  std::vector<int16_t> s(strRaw.size() / 2);
  std::memcpy(s.data(), strRaw.data(), s.size() * 2);
  size_t iFirst = 0, iLast = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] < kLevel / 2) continue;
    if (!iLast) iFirst = i;
    iLast = i + 1;
  }
  ASSERT_GT(iLast, iFirst) << "the monitor heard nothing";
  // Both files: up to 0.78 s between the first and the last sample heard (a
  // null sink's monitor misses about 0.1 s of a stream's start, for aplay
  // too: every write once the stream runs rewinds the sink by its latency),
  // and none of them fell silent between.
  const double dHeard = static_cast<double>(iLast - iFirst) / 2 / 44100;
  EXPECT_GT(dHeard, 0.55) << "first " << iFirst << " last " << iLast << " of " << s.size();
  EXPECT_LT(dHeard, 0.8);
  size_t cQuiet = 0;
  for (size_t i = iFirst; i < iLast; ++i)
    if (s[i] < kLevel / 2) ++cQuiet;
  EXPECT_EQ(cQuiet, 0u) << "samples below the level between the first and the last one heard";
  // The first file's 0.41 s: the monitor misses about 0.1 s at the very
  // start, not 0.2 s and more (a stream that starts before the whole prefill
  // is written rewinds once per later write).
  size_t cFirst = 0, cSecond = 0;
  for (size_t i = iFirst; i < iLast; ++i) (s[i] > (kLevel + kFirstLevel) / 2 ? cFirst : cSecond) += 1;
  const double dFirst = static_cast<double>(cFirst) / 2 / 44100, dSecond = static_cast<double>(cSecond) / 2 / 44100;
  EXPECT_GT(dFirst, 0.22) << "of the first file (0.41 s); of the second (0.37 s): " << dSecond;
  EXPECT_GT(dSecond, 0.33) << "of the second file (0.37 s); of the first (0.41 s): " << dFirst;
}

INSTANTIATE_TEST_SUITE_P(Servers, GaplessOnAServer,
                         testing::Values(ServerKind::PulseAudio, ServerKind::PipeWire),
                         [](const testing::TestParamInfo<ServerKind>& info) {
                           return std::string(TestServer::Name(info.param));
                         });

}  // namespace
