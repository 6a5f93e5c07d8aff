// Whole-program runs on a sound server and on devices that go away: a
// PulseAudio or PipeWire server that the test kills and starts again (the run goes on,
// the gap is reported), its volume set by "/mv", and the simulated device's
// fault setting (the run goes on, or ends with exit status 232, the
// recording complete).
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "TestServer.h"
#include "RecordChild.h"
#include "WavFields.h"

namespace {

const int EXIT_ESC = 27;
const int EXIT_RUN_ERROR = 232;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// How many trace lines carry the event.
size_t TraceCount(const std::string& trace, const std::string& event) {
  size_t n = 0;
  for (size_t pos = 0; (pos = trace.find(" " + event, pos)) != std::string::npos; ++pos) {
    char after = pos + 1 + event.size() < trace.size() ? trace[pos + 1 + event.size()] : '\n';
    if (after == ' ' || after == '\n') ++n;
  }
  return n;
}

bool WaitForCount(const RecordChild& child, const std::string& event, size_t n, double seconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (TraceCount(child.Trace(), event) >= n) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// A sine tone WAV made by SoX.
void MakeTone(const std::string& path, int rate, int channels, int seconds) {
  std::string cmd = "sox -q -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) + " -b 16 '" + path +
                    "' synth " + std::to_string(seconds) + " sine 300 vol 0.3";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

// A whole WAV file: the header's sizes agree with the file's length.
void ExpectCompleteWav(const std::string& wav) {
  WavFields w = ParseWav(wav);
  ASSERT_TRUE(w.fValid);
  EXPECT_EQ(w.ulDataSize + 44u, wav.size());
  EXPECT_EQ(w.ulRiffSize + 8u, wav.size());
}

class SoundServer : public testing::TestWithParam<ServerKind> {
 protected:
  void SetUp() override {
    const std::string whyNot = TestServer::WhyNot(GetParam());
    if (!whyNot.empty()) GTEST_SKIP() << whyNot;
    server_.reset(new TestServer(child_.Dir(), GetParam()));
    ASSERT_TRUE(server_->Start()) << server_->Log();
  }
  // Kills the server once the run has moved `buffers` buffers, and starts
  // it again after `awayMs`.
  void LoseTheServer(size_t buffers, int awayMs) {
    ASSERT_TRUE(WaitForCount(child_, "done", buffers, 20)) << child_.Stderr() << child_.Trace();
    server_->Kill();
    std::this_thread::sleep_for(std::chrono::milliseconds(awayMs));
    ASSERT_TRUE(server_->Start()) << server_->Log();
  }
  RecordChild child_;
  std::unique_ptr<TestServer> server_;
};

TEST_P(SoundServer, PlaybackGoesOnAfterTheServerIsBackAndReportsTheGap) {
  MakeTone(child_.Path("tone.wav"), 44100, 2, 3);
  child_.Start({"tone.wav"}, server_->ClientEnv());
  LoseTheServer(8, 800);
  EXPECT_EQ(child_.Wait(30), 0) << child_.Stderr();
  std::string err = child_.Stderr();
  EXPECT_TRUE(Contains(err, "audio device \"default\" lost")) << err;
  EXPECT_TRUE(Contains(err, "audio output lost on \"default\"")) << err;
  std::string trace = child_.Trace();
  EXPECT_EQ(TraceCount(trace, "reopened"), 1u) << trace;
  // 3 s of sound in 8192-byte buffers: every one of them reached the device
  EXPECT_GE(TraceCount(trace, "done"), 3u * 44100 * 4 / 8192) << trace;
}

// The server's ALSA plugin named on the command line: two files play
// through it whatever the device list says, and a recording into "-" from
// it is a whole WAV file when standard output is one.
TEST_P(SoundServer, DeviceByNameReachesTheServer) {
  MakeTone(child_.Path("a.wav"), 44100, 2, 1);
  MakeTone(child_.Path("b.wav"), 22050, 1, 1);
  std::vector<std::string> env = server_->ClientEnv();
  env.push_back("SONILO_AUDIO_DEVICES=hw:99");
  child_.Start({"--device=pulse", "a.wav", "b.wav"}, env);
  ASSERT_EQ(child_.Wait(30), 0) << child_.Stderr();
  std::string trace = child_.Trace();
  EXPECT_EQ(TraceCount(trace, "name=pulse"), 2u) << trace;
  EXPECT_EQ(TraceCount(trace, "end"), 2u) << trace;

  child_.Start({"/r", "/ct:0.3", "--device", "pulse", "-"}, env);
  ASSERT_EQ(child_.Wait(30), 0) << child_.Stderr();
  std::string wav = ReadWholeFile(child_.Path("stdout"));
  WavFields w = ParseWav(wav);
  ASSERT_TRUE(w.fValid);
  EXPECT_EQ(w.ulDataSize, 13230u * 4) << "0.3 s of 44100 Hz stereo";
  EXPECT_EQ(w.ulDataSize + 44u, wav.size());
}

TEST_P(SoundServer, RecordingGoesOnIntoTheSameFileAfterTheServerIsBack) {
  child_.Start({"/r", "take"}, server_->ClientEnv());
  LoseTheServer(4, 800);
  ASSERT_TRUE(child_.WaitForTrace("reopened", 20)) << child_.Stderr();
  size_t before = TraceCount(child_.Trace(), "done");
  ASSERT_TRUE(WaitForCount(child_, "done", before + 4, 20)) << child_.Stderr();  // recording again
  child_.Signal(SIGTERM);
  EXPECT_EQ(child_.Wait(20), EXIT_ESC) << child_.Stderr();
  std::string err = child_.Stderr();
  EXPECT_TRUE(Contains(err, "audio input lost on \"default\"")) << err;
  std::string take = ReadWholeFile(child_.Path("take.wav"));
  ExpectCompleteWav(take);
  EXPECT_GT(take.size(), 44u + 4 * 8192u);
}

// "/mv" reaches the server's volume through ALSA's default control device.
TEST_P(SoundServer, MasterVolumeSetsTheServersVolume) {
  MakeTone(child_.Path("tone.wav"), 44100, 2, 1);
  child_.Start({"tone.wav", "/mv:30"}, server_->ClientEnv());
  EXPECT_EQ(child_.Wait(30), 0) << child_.Stderr();
  std::string volume = server_->SinkVolume();
  EXPECT_TRUE(Contains(volume, " 30% ")) << volume;
  EXPECT_FALSE(Contains(child_.Stderr(), "master")) << child_.Stderr();
}

INSTANTIATE_TEST_SUITE_P(Servers, SoundServer, testing::Values(ServerKind::PulseAudio, ServerKind::PipeWire),
                         [](const testing::TestParamInfo<ServerKind>& info) { return std::string(TestServer::Name(info.param)); });

// The simulated device, lost after some buffers.
TEST(SimLoss, PlaybackThatGetsItsDeviceBackPlaysEveryByteOnce) {
  RecordChild child;
  MakeTone(child.Path("tone.wav"), 8000, 1, 1);
  child.Start({"tone.wav"}, {"SONILO_AUDIO_DEVICES=sim:pace=fast,fail=3,recover=200,play=" + child.Path("out.raw")});
  EXPECT_EQ(child.Wait(30), 0) << child.Stderr();
  std::string wav = ReadWholeFile(child.Path("tone.wav"));
  std::string out = ReadWholeFile(child.Path("out.raw"));
  ASSERT_GE(out.size(), wav.size() - 44);
  EXPECT_EQ(out.substr(0, wav.size() - 44), wav.substr(44));
  EXPECT_TRUE(Contains(child.Stderr(), "audio output lost on")) << child.Stderr();
}

struct GoneCase {
  const char* name;
  bool record;
  const char* device;
};

TEST(SimLoss, ADeviceThatStaysAwayEndsTheRunWith232AndTheReason) {
  const GoneCase cases[] = {
      {"recording", true, "sim:pace=real,capture=counter,fail=6,reopen=300"},
      {"playing", false, "sim:pace=real,fail=6,reopen=300"},
  };
  for (const GoneCase& c : cases) {
    SCOPED_TRACE(c.name);
    RecordChild child;
    MakeTone(child.Path("tone.wav"), 8000, 1, 5);
    std::vector<std::string> args = c.record ? std::vector<std::string>{"/r", "take"} : std::vector<std::string>{"tone.wav"};
    child.Start(args, {std::string("SONILO_AUDIO_DEVICES=") + c.device});
    EXPECT_EQ(child.Wait(20), EXIT_RUN_ERROR) << child.Stderr();
    std::string err = child.Stderr();
    EXPECT_TRUE(Contains(err, "the device was lost after 6 buffers")) << err;
    // the reason once, on a line of its own
    size_t at = err.find("could not be opened again");
    ASSERT_NE(at, std::string::npos) << err;
    EXPECT_EQ(err.find("could not be opened again", at + 1), std::string::npos) << err;
    size_t begin = err.rfind('\n', at);
    EXPECT_EQ(err.compare(begin + 1, 6, "The au"), 0) << err;
    if (c.record) {
      std::string take = ReadWholeFile(child.Path("take.wav"));
      ExpectCompleteWav(take);
      EXPECT_GT(take.size(), 44u);  // what came before the loss is in the file
    }
  }
}

// A device that opens again but fails at once, again and again, is tried
// within one window counted from its first failure: the run ends with the
// reason when the window is over, it is not retried for ever.
TEST(SimLoss, ADeviceLostAgainAfterEveryReopenEndsTheRunWithinTheWindow) {
  const GoneCase cases[] = {
      {"recording", true, "sim:pace=real,capture=counter,fail=4,recover=0,again=1,reopen=600"},
      {"playing", false, "sim:pace=real,fail=4,recover=0,again=1,reopen=600"},
  };
  for (const GoneCase& c : cases) {
    SCOPED_TRACE(c.name);
    RecordChild child;
    MakeTone(child.Path("tone.wav"), 8000, 1, 30);
    std::vector<std::string> args = c.record ? std::vector<std::string>{"/r", "take"} : std::vector<std::string>{"tone.wav"};
    child.Start(args, {std::string("SONILO_AUDIO_DEVICES=") + c.device});
    ASSERT_TRUE(child.WaitForTrace("lost", 10)) << child.Stderr();
    const auto tLost = std::chrono::steady_clock::now();
    EXPECT_EQ(child.Wait(10), EXIT_RUN_ERROR) << child.Stderr();
    // the window (0.6 s) and a margin for a loaded machine, far below the
    // 10 s it would take to give up on a window that starts again
    EXPECT_LT(std::chrono::steady_clock::now() - tLost, std::chrono::seconds(4));
    const std::string trace = child.Trace();
    size_t cReopened = 0;
    for (size_t at = trace.find(" reopened"); at != std::string::npos; at = trace.find(" reopened", at + 1))
      ++cReopened;
    EXPECT_GE(cReopened, 2u) << trace;  // it was had again, and lost again
    EXPECT_TRUE(Contains(child.Stderr(), "could not be opened again within 0.6 s")) << child.Stderr();
  }
}

// The reason of a lost device is shown whole, however long the device's
// name makes it.
TEST(SimLoss, ALongReasonIsShownWhole) {
  RecordChild child;
  MakeTone(child.Path("tone.wav"), 8000, 1, 5);
  const std::string strDeep = child.Path(std::string(150, 'd') + "/" + std::string(150, 'e'));
  std::filesystem::create_directories(strDeep);
  const std::string strOut = strDeep + "/out.raw";
  child.Start({"tone.wav"}, {"SONILO_AUDIO_DEVICES=sim:pace=real,fail=3,reopen=200,play=" + strOut});
  EXPECT_EQ(child.Wait(20), EXIT_RUN_ERROR) << child.Stderr();
  const std::string err = child.Stderr();
  // the run's reason, on the line that says it could not be had again
  const size_t at = err.find("could not be opened again");
  ASSERT_NE(at, std::string::npos) << err;
  const size_t begin = err.rfind('\n', at) + 1;
  const std::string line = err.substr(begin, err.find('\n', at) - begin);
  EXPECT_GT(line.size(), 400u) << line;
  EXPECT_NE(line.find(strOut), std::string::npos) << line;
  const std::string strEnd = "within 0.2 s: simulated device: the device is not there";
  ASSERT_GE(line.size(), strEnd.size()) << line;
  EXPECT_EQ(line.substr(line.size() - strEnd.size()), strEnd) << line;
}

}  // namespace
