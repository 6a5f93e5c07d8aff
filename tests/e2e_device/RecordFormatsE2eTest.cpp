// 8-bit recordings on a sound server, which captures linear samples only:
// a steady level of its own on each side, played into the null sink, is
// recorded from the sink's monitor as mu-law, A-law and 8-bit PCM through
// ALSA's pulse plug-in (PulseAudio, PipeWire) and through PipeWire's own
// ALSA plug-in. The files are what the same level gives on a device that
// captures the format itself: every frame once the level arrives decodes
// to it, each side to its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "G711.h"
#include "RecordChild.h"
#include "TestServer.h"
#include "WavFields.h"

namespace {

constexpr int16_t kLeft = 12000, kRight = -7000;

// One second of the two levels, 16-bit stereo at 44100 Hz, raw.
std::string LevelSecond() {
  std::string s;
  for (int i = 0; i < 44100; ++i)
    for (int16_t v : {kLeft, kRight}) {
      s += static_cast<char>(v & 0xFF);
      s += static_cast<char>((v >> 8) & 0xFF);
    }
  return s;
}

int16_t PcmByteToLinear(uint8_t b) { return static_cast<int16_t>((b - 128) * 256); }

struct Format {
  const char* option;
  uint16_t tag;  // WAV format tag
  int16_t (*decode)(uint8_t);
  int step;  // the decoded level lies within step + level / 16 of the sample
};
const Format kFormats[] = {
    {"/u", 0x101, mmpm::MuLawToLinear, 32},
    {"/a", 0x102, mmpm::ALawToLinear, 32},
    {"/8", 1, PcmByteToLinear, 256},
};

bool Near(int want, int have, const Format& f) { return std::abs(have - want) <= f.step + std::abs(want) / 16; }

struct Route {
  const char* name;
  ServerKind kind;
  const char* device;  // the ALSA PCM the program records from
};
void PrintTo(const Route& r, std::ostream* os) { *os << r.name; }

class EightBitOnAServer : public testing::TestWithParam<Route> {};

TEST_P(EightBitOnAServer, FilesHoldTheLevelsOnTheirSides) {
  const Route& r = GetParam();
  std::string whyNot = TestServer::WhyNot(r.kind);
  if (whyNot.empty() && std::string(r.device) == "pipewire") {
    whyNot = TestServer::WhyNoPipeWirePcm();
#if defined(__SANITIZE_THREAD__)
    // Its loop thread writes the capture buffer in code that is not
    // instrumented, by positions of its own: every read of it would show as
    // a race.
    whyNot = "PipeWire's ALSA plug-in hands samples over unseen by ThreadSanitizer";
#endif
  }
  if (!whyNot.empty()) GTEST_SKIP() << whyNot;
  if (access("/usr/bin/pacat", X_OK) != 0) GTEST_SKIP() << "pacat is not installed (Debian package pulseaudio-utils)";
  RecordChild dir;
  TestServer server(dir.Dir(), r.kind);
  ASSERT_TRUE(server.Start()) << server.Log();
  std::string levels;
  for (int i = 0; i < 20; ++i) levels += LevelSecond();
  WriteWholeFile(dir.Path("levels.raw"), levels);
  const pid_t player = server.Client({"/usr/bin/pacat", "--raw", "--format=s16le", "--channels=2", "--rate=44100",
                                      "-d", "null_sink", "--latency-msec=20"},
                                     dir.Path("levels.raw"), "");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  for (const Format& f : kFormats) {
    SCOPED_TRACE(f.option);
    RecordChild child;
    child.Start({"/r", f.option, "/ct:0.5", "--device", r.device, "take"}, server.ClientEnv());
    ASSERT_EQ(child.Wait(20), 0) << child.Stderr() << server.Log();
    const std::string wav = ReadWholeFile(child.Path("take.wav"));
    const WavFields w = ParseWav(wav);
    ASSERT_TRUE(w.fValid);
    EXPECT_EQ(w.usTag, f.tag);
    EXPECT_EQ(w.usChannels, 2u);
    EXPECT_EQ(w.usBits, 8u);
    const std::string data = wav.substr(44);
    EXPECT_EQ(data.size(), 44100u);  // half a second of 2 bytes a frame
    // Frames are the levels, or silence before they arrive; a few in
    // between are the sound server's fade-in.
    size_t cLevel = 0, cOther = 0;
    for (size_t i = 0; i + 1 < data.size(); i += 2) {
      const int left = f.decode(static_cast<uint8_t>(data[i]));
      const int right = f.decode(static_cast<uint8_t>(data[i + 1]));
      if (Near(kLeft, left, f) && Near(kRight, right, f))
        ++cLevel;
      else if (!(Near(0, left, f) && Near(0, right, f)))
        ++cOther;
    }
    EXPECT_GE(cLevel, data.size() / 2 * 3 / 4) << cOther << " other frames";
    EXPECT_LE(cOther, 64u) << cLevel << " frames of the levels";
  }
  TestServer::StopClient(player);
}

INSTANTIATE_TEST_SUITE_P(Servers, EightBitOnAServer,
                         testing::Values(Route{"PulseAudioPulsePlugin", ServerKind::PulseAudio, "default"},
                                         Route{"PipeWirePulsePlugin", ServerKind::PipeWire, "default"},
                                         Route{"PipeWireOwnPlugin", ServerKind::PipeWire, "pipewire"}),
                         [](const testing::TestParamInfo<Route>& info) { return std::string(info.param.name); });

}  // namespace
