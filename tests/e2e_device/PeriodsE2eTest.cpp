// The device's periods on a sound server: PulseAudio and PipeWire behind
// ALSA's pulse plug-in take periods of several mixer buffers (a sixth of a
// second or more, three or more to the buffer), and a run so configured still
// plays every buffer and ends by itself; the device tells when each write
// sounds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "RecordChild.h"
#include "TestServer.h"

namespace {

// The number after "key=" on the first trace line that has the event, or 0.
unsigned long TraceNumber(const std::string& trace, const std::string& event, const std::string& key) {
  std::istringstream in(trace);
  for (std::string line; std::getline(in, line);) {
    if (line.find(" " + event + " ") == std::string::npos) continue;
    const size_t at = line.find(" " + key + "=");
    if (at != std::string::npos) return std::stoul(line.substr(at + key.size() + 2));
  }
  return 0;
}

unsigned long DoneBytes(const std::string& trace) {
  unsigned long total = 0;
  std::istringstream in(trace);
  for (std::string line; std::getline(in, line);) {
    const size_t at = line.find(" done len=");
    if (at != std::string::npos) total += std::stoul(line.substr(at + 10));
  }
  return total;
}

// Each "heard at=" line: its own time (when the write returned) and the
// time the device says the write begins to sound.
struct Heard {
  double written;
  double at;
};

std::vector<Heard> HeardLines(const std::string& trace) {
  std::vector<Heard> heard;
  std::istringstream in(trace);
  for (std::string line; std::getline(in, line);) {
    const size_t at = line.find(" heard at=");
    if (at == std::string::npos) continue;
    heard.push_back({std::stod(line), std::stod(line.substr(at + 10))});
  }
  return heard;
}

class ServerPeriods : public testing::TestWithParam<ServerKind> {};

TEST_P(ServerPeriods, APlaybackTakesPeriodsOfSeveralBuffersAndPlaysThemAll) {
  const std::string whyNot = TestServer::WhyNot(GetParam());
  if (!whyNot.empty()) GTEST_SKIP() << whyNot;
  RecordChild child;
  TestServer server(child.Dir(), GetParam());
  ASSERT_TRUE(server.Start()) << server.Log();
  const std::string tone = child.Path("tone.wav");
  const std::string sox = "sox -q -n -r 44100 -c 2 -b 16 '" + tone + "' synth 1 sine 300 vol 0.3";
  ASSERT_EQ(std::system(sox.c_str()), 0) << sox;
  child.Start({"tone.wav"}, server.ClientEnv());
  ASSERT_EQ(child.Wait(30), 0) << child.Stderr();
  const std::string trace = child.Trace();
  const unsigned long buffer = TraceNumber(trace, "buffers", "size");
  const unsigned long period = TraceNumber(trace, "device", "period");
  const unsigned long device = TraceNumber(trace, "device", "buffer");
  ASSERT_GT(buffer, 0u) << trace;
  ASSERT_GT(period, 0u) << trace;
  const unsigned long bytesPerSecond = 44100 * 4;
  EXPECT_GE(period, bytesPerSecond / 6) << trace;
  EXPECT_EQ(period % buffer, 0u) << "period " << period << ", buffer " << buffer;
  EXPECT_GE(device, 3 * period) << trace;
  // The device tells when what was written sounds: after it was written,
  // within the device's buffer and the server's latency.
  const std::vector<Heard> heard = HeardLines(trace);
  ASSERT_FALSE(heard.empty()) << trace;
  for (const Heard& h : heard) {
    EXPECT_GE(h.at, h.written - 0.001) << trace;
    EXPECT_LE(h.at, h.written + double(device) / bytesPerSecond + 1.0) << trace;
  }
  // Every byte of the file went to the device, in whole buffers but the last.
  EXPECT_GE(DoneBytes(trace), bytesPerSecond) << trace;
  EXPECT_LT(DoneBytes(trace), bytesPerSecond + buffer) << trace;
}

INSTANTIATE_TEST_SUITE_P(Servers, ServerPeriods, testing::Values(ServerKind::PulseAudio, ServerKind::PipeWire),
                         [](const testing::TestParamInfo<ServerKind>& info) {
                           return std::string(TestServer::Name(info.param));
                         });

}  // namespace
