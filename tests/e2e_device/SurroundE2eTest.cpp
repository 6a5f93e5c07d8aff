// Surround files on a sound server: a 6- and an 8-channel WAV whose
// channels carry distinct tones are played into a null sink of as many
// channels; the sink's monitor, read back per channel, has each tone on the
// speaker that the file names for it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "TestServer.h"
#include "RecordChild.h"

namespace {

constexpr int kRate = 44100;
const int kTones[] = {300, 500, 700, 900, 1100, 1300, 1500, 1700};

// parec reading the null sink's monitor into a file, its channels in the
// sink's order; stopped by its process ID.
class MonitorReader {
 public:
  MonitorReader(const TestServer& server, int channels, const std::string& map, const std::string& path) {
    std::vector<std::string> env = server.ClientEnv();
    env.push_back("PATH=/usr/bin:/bin");
    std::vector<std::string> args = {"/usr/bin/parec", "-d", "null_sink.monitor", "--channels=" + std::to_string(channels),
                                     "--channel-map=" + map, "--format=s16le", "--rate=" + std::to_string(kRate),
                                     "--raw", "--latency-msec=20"};
    pid_ = fork();
    if (pid_ == 0) {
      int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      if (fd < 0) _exit(126);
      dup2(fd, 1);
      std::vector<char*> argv, envp;
      for (std::string& a : args) argv.push_back(&a[0]);
      argv.push_back(nullptr);
      for (std::string& e : env) envp.push_back(&e[0]);
      envp.push_back(nullptr);
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
  }
  ~MonitorReader() { Stop(); }
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

// The strongest of the tones in n samples of one channel (Goertzel power).
int StrongestTone(const std::vector<int16_t>& s, int channels, int channel, size_t first, size_t n, int tones) {
  int best = 0;
  double bestPower = -1;
  for (int t = 0; t < tones; ++t) {
    const double w = 2 * M_PI * kTones[t] / kRate;
    double re = 0, im = 0;
    for (size_t i = 0; i < n; ++i) {
      const double v = s[(first + i) * channels + channel];
      re += v * std::cos(w * i);
      im += v * std::sin(w * i);
    }
    if (re * re + im * im > bestPower) {
      bestPower = re * re + im * im;
      best = kTones[t];
    }
  }
  return best;
}

struct Layout {
  const char* name;
  int channels;
  const char* sinkMap;        // the sink's speakers, in its own order
  std::vector<int> toneOf;    // the file's channel that each of the sink's channels must carry
};

class SurroundOnAServer : public testing::TestWithParam<std::tuple<ServerKind, Layout>> {};

TEST_P(SurroundOnAServer, EachChannelSoundsOnItsSpeaker) {
  const ServerKind kind = std::get<0>(GetParam());
  const std::string whyNot = TestServer::WhyNot(kind);
  if (!whyNot.empty()) GTEST_SKIP() << whyNot;
  if (access("/usr/bin/parec", X_OK) != 0) GTEST_SKIP() << "parec is not installed (Debian package pulseaudio-utils)";
  const Layout& l = std::get<1>(GetParam());
  RecordChild child;
  TestServer server(child.Dir(), kind);
  server.SinkChannels(l.channels, l.sinkMap);
  ASSERT_TRUE(server.Start()) << server.Log();
  std::string sox = "sox -q -n -r 44100 -c " + std::to_string(l.channels) + " -b 16 '" + child.Path("tones.wav") +
                    "' synth 1";
  for (int c = 0; c < l.channels; ++c) sox += " sine " + std::to_string(kTones[c]);
  sox += " vol 0.5";
  ASSERT_EQ(std::system(sox.c_str()), 0) << sox;
  MonitorReader monitor(server, l.channels, l.sinkMap, child.Path("monitor.raw"));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  child.Start({"tones.wav"}, server.ClientEnv());
  ASSERT_EQ(child.Wait(30), 0) << child.Stderr();
  monitor.Stop();
  const std::string raw = ReadWholeFile(child.Path("monitor.raw"));
  std::vector<int16_t> s(raw.size() / 2);
  std::memcpy(s.data(), raw.data(), s.size() * 2);
  const size_t frames = s.size() / l.channels;
  size_t first = 0;
  while (first < frames && std::abs(s[first * l.channels]) < 200) ++first;
  const size_t window = kRate / 10;
  ASSERT_GE(frames, first + kRate / 4 + window) << "the monitor heard too little: " << frames << " frames";
  for (int d = 0; d < l.channels; ++d) {
    EXPECT_EQ(StrongestTone(s, l.channels, d, first + kRate / 4, window, l.channels), kTones[l.toneOf[d]])
        << "sink channel " << d;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Servers, SurroundOnAServer,
    testing::Combine(testing::Values(ServerKind::PulseAudio, ServerKind::PipeWire), testing::Values(Layout{"FivePointOne", 6, "front-left,front-right,front-center,lfe,rear-left,rear-right",
                           {0, 1, 2, 3, 4, 5}},
                    Layout{"SevenPointOne", 8,
                           "front-left,front-right,front-center,lfe,rear-left,rear-right,side-left,side-right",
                           {0, 1, 2, 3, 4, 5, 6, 7}})),
    [](const testing::TestParamInfo<std::tuple<ServerKind, Layout>>& info) {
      return std::string(TestServer::Name(std::get<0>(info.param))) + "_" + std::get<1>(info.param).name;
    });

}  // namespace
