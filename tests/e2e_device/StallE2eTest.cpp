// A recording on a sound server that stalls (SIGSTOP to the server for a
// while), that is killed and started again, or whose client is stopped
// (SIGSTOP to the program): the file holds the asked-for length, and the
// loss the program reports equals the time that passed without audio,
// the wall time from the first to the last buffer less the time recorded.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>

#include "TestServer.h"
#include "RecordChild.h"
#include "WavFields.h"

namespace {

constexpr int kRate = 44100;
constexpr int kFrameBytes = 4;       // 16-bit stereo, the recording's default
constexpr double kRecordSeconds = 3;
// One buffer is 8192 bytes (46 ms); a sound server hands them over in
// fragments of two. The wall time is read at buffer completions.
constexpr double kToleranceSeconds = 0.2;

// The times of the trace's "done" lines.
std::vector<double> DoneTimes(const std::string& trace) {
  std::vector<double> times;
  std::istringstream in(trace);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    double at;
    std::string id, event;
    if (fields >> at >> id >> event && event == "done") times.push_back(at);
  }
  return times;
}

// The seconds of "audio input lost ... (S s)", 0 without such a line.
double ReportedLoss(const std::string& err) {
  size_t at = err.find("audio input lost on");
  if (at == std::string::npos) return 0;
  size_t open = err.find('(', at);
  return open == std::string::npos ? -1 : std::atof(err.c_str() + open + 1);
}

struct Disturbance {
  const char* name;
  enum { FreezeServer, RestartServer, FreezeProgram } what;
  int ms;
};

class RecordingThroughAStall : public testing::TestWithParam<std::tuple<ServerKind, Disturbance>> {};

TEST_P(RecordingThroughAStall, FileHoldsItsLengthAndTheLossIsTheTimeWithoutAudio) {
  const ServerKind kind = std::get<0>(GetParam());
  const std::string whyNot = TestServer::WhyNot(kind);
  if (!whyNot.empty()) GTEST_SKIP() << whyNot;
  const Disturbance& d = std::get<1>(GetParam());
  RecordChild child;
  TestServer server(child.Dir(), kind);
  ASSERT_TRUE(server.Start()) << server.Log();
  child.Start({"/r", "/ct:" + std::to_string(static_cast<int>(kRecordSeconds)), "take"}, server.ClientEnv());
  ASSERT_TRUE(child.WaitForTrace("done", 10)) << child.Stderr();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  switch (d.what) {
    case Disturbance::FreezeServer:
      server.Freeze(true);
      std::this_thread::sleep_for(std::chrono::milliseconds(d.ms));
      server.Freeze(false);
      break;
    case Disturbance::RestartServer:
      server.Kill();
      std::this_thread::sleep_for(std::chrono::milliseconds(d.ms));
      ASSERT_TRUE(server.Start()) << server.Log();
      break;
    case Disturbance::FreezeProgram:
      child.Signal(SIGSTOP);
      std::this_thread::sleep_for(std::chrono::milliseconds(d.ms));
      child.Signal(SIGCONT);
      break;
  }
  ASSERT_EQ(child.Wait(30), 0) << child.Stderr();
  const std::string err = child.Stderr();
  WavFields w = ParseWav(ReadWholeFile(child.Path("take.wav")));
  ASSERT_TRUE(w.fValid);
  EXPECT_EQ(w.ulDataSize, static_cast<unsigned>(kRecordSeconds * kRate * kFrameBytes));
  std::vector<double> done = DoneTimes(child.Trace());
  ASSERT_GE(done.size(), 2u);
  const double buffer = 8192.0 / (kRate * kFrameBytes);
  const double wall = done.back() - done.front() + buffer;  // the first buffer's time came before its line
  const double recorded = static_cast<double>(w.ulDataSize) / (kRate * kFrameBytes);
  EXPECT_NEAR(ReportedLoss(err), wall - recorded, kToleranceSeconds) << err << "wall " << wall;
  if (d.what == Disturbance::FreezeServer) {
    // a server that stalls is waited for, not closed and opened again
    EXPECT_EQ(err.find("lost: "), std::string::npos) << err;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Servers, RecordingThroughAStall,
    testing::Combine(testing::Values(ServerKind::PulseAudio, ServerKind::PipeWire), testing::Values(Disturbance{"ServerStopped500ms", Disturbance::FreezeServer, 500},
                    Disturbance{"ServerStopped1500ms", Disturbance::FreezeServer, 1500},
                    Disturbance{"ServerStopped5s", Disturbance::FreezeServer, 5000},
                    Disturbance{"ServerRestartedAfter1s", Disturbance::RestartServer, 1000},
                    Disturbance{"ProgramStopped2s", Disturbance::FreezeProgram, 2000})),
    [](const testing::TestParamInfo<std::tuple<ServerKind, Disturbance>>& info) {
      return std::string(TestServer::Name(std::get<0>(info.param))) + "_" + std::get<1>(info.param).name;
    });

}  // namespace
