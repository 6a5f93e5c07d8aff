// The mixer over ALSA, with the test configuration whose devices put
// playback into a file and take capture from one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "MmpmModules.h"

namespace {

// Before ALSA reads its configuration for the first time in this process.
const bool kConfig = (setenv("ALSA_CONFIG_PATH", SONILO_ASOUND_TEST_CONF, 1), true);

class AlsaDevice : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kConfig);
    SetTrace("");
    file_ = TempPath(std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + ".raw");
    std::remove(file_.c_str());
  }
  void TearDown() override { std::remove(file_.c_str()); }
  std::string file_;
};

std::vector<uint8_t> Pattern(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 13 + i / 256);
  return v;
}

TEST_F(AlsaDevice, PlayingNBuffersPutsExactlyThoseBytesIntoTheFile) {
  SetDevices("test_out:" + file_);
  const ULONG size = 8192;
  std::vector<uint8_t> data = Pattern(20 * size);
  TestStream s(0, true, {}, 4, size);
  s.fill = PlayOnce(data);
  ULONG rc = s.Open();
  ASSERT_EQ(rc, 0u) << Mdm::Get().Text(rc);
  ASSERT_EQ(s.Start(), 0u);
  ASSERT_TRUE(s.WaitDone(10000));
  EXPECT_EQ(s.Close(), 0u);
  EXPECT_EQ(ReadFile(file_), data);
  for (const StreamEvent& e : s.Events()) EXPECT_EQ(e.flags, MIX_WRITE_COMPLETE);
}

TEST_F(AlsaDevice, RecordingGivesExactlyTheInputBytes) {
  const ULONG size = 4096;
  std::vector<uint8_t> input = Pattern(40 * size);
  WriteFile(file_, input);
  SetDevices("test_in:" + file_);
  TestStream s(0, false, {}, 8, size);
  std::vector<uint8_t> recorded;
  s.consume = [&](const uint8_t* p, ULONG n) { recorded.insert(recorded.end(), p, p + n); };
  s.records = 30;
  ULONG rc = s.Open();
  ASSERT_EQ(rc, 0u) << Mdm::Get().Text(rc);
  ASSERT_EQ(s.Start(), 0u);
  ASSERT_TRUE(s.WaitDone(10000));
  EXPECT_EQ(s.Close(), 0u);
  ASSERT_EQ(recorded.size(), 30u * size);
  EXPECT_TRUE(std::equal(recorded.begin(), recorded.end(), input.begin()));
}

// A transfer from the file plugin is read in two parts (half a page first):
// the parts join without a gap or a repeat for every frame size and for
// buffers of odd sizes, and a buffer too small to split is read whole.
TEST_F(AlsaDevice, RecordingInEveryFrameSizeGivesTheInputBytesInOrder) {
  struct Case {
    ULONG bits, channels, size, count;
  };
  const Case cases[] = {{8, 1, 4096, 8}, {8, 2, 8192, 4}, {16, 1, 6000, 8}, {16, 2, 8192, 16},
                        {8, 1, 3001, 8}, {16, 1, 4098, 8}, {16, 2, 4092, 8}, {16, 2, 1024, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bits << " bits, " << c.channels << " channels, buffers of " << c.size);
    const size_t records = 24;
    std::vector<uint8_t> input = Pattern((records + 2 * c.count) * c.size);
    WriteFile(file_, input);
    SetDevices("test_in:" + file_);
    TestStream s(0, false, {MCI_WAVE_FORMAT_PCM, c.bits, 44100, c.channels}, c.count, c.size);
    std::vector<uint8_t> recorded;
    s.consume = [&](const uint8_t* p, ULONG n) { recorded.insert(recorded.end(), p, p + n); };
    s.records = records;
    ULONG rc = s.Open();
    ASSERT_EQ(rc, 0u) << Mdm::Get().Text(rc);
    ASSERT_EQ(s.Start(), 0u);
    ASSERT_TRUE(s.WaitDone(10000));
    EXPECT_EQ(s.Close(), 0u);
    ASSERT_EQ(recorded.size(), records * c.size);
    EXPECT_TRUE(std::equal(recorded.begin(), recorded.end(), input.begin()));
  }
}

// A last buffer that ends inside a frame: the device takes whole frames, so
// the partial frame is completed with silence rather than dropped.
TEST_F(AlsaDevice, APartialLastFrameIsPlayedCompletedWithSilence) {
  SetDevices("test_out:" + file_);
  const ULONG size = 8192;
  const size_t total = 2 * size + 4098;  // 16-bit stereo: 1024.5 frames in the last buffer
  std::vector<uint8_t> data = Pattern(total);
  TestStream s(0, true, {}, 4, size);
  s.fill = PlayOnce(data);
  ASSERT_EQ(s.Open(), 0u);
  ASSERT_EQ(s.Start(), 0u);
  ASSERT_TRUE(s.WaitDone(10000));
  EXPECT_EQ(s.Close(), 0u);
  std::vector<uint8_t> got = ReadFile(file_);
  ASSERT_EQ(got.size(), total + 2);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), got.begin()));
  EXPECT_EQ(got[total], 0);
  EXPECT_EQ(got[total + 1], 0);
}

class AlsaTransfer : public AlsaDevice {
 protected:
  void SetUp() override {
    AlsaDevice::SetUp();
    trace_ = file_ + ".trace";
    std::remove(trace_.c_str());
    SetTrace(trace_);
  }
  void TearDown() override {
    SetTrace("");
    std::remove(trace_.c_str());
    AlsaDevice::TearDown();
  }
  std::string trace_;
};

// A device with room for several queued buffers takes them in one transfer
// (the file plugin writes what it gets), and still every buffer completes
// on its own, in order, with its bytes in the file in that order.
TEST_F(AlsaTransfer, PlayingHandsSeveralBuffersOverInOneTransferAndCompletesEachInOrder) {
  SetDevices("test_out:" + file_);
  const ULONG size = 8192;
  const size_t buffers = 24;
  std::vector<uint8_t> data = Pattern(buffers * size);
  TestStream s(0, true, {}, 4, size);
  s.fill = PlayOnce(data);
  StreamRun run = RunToEnd(s);
  ASSERT_TRUE(run.ok);
  EXPECT_EQ(ReadFile(file_), data);
  ASSERT_EQ(run.events.size(), buffers + 1);  // and the end-of-stream buffer
  ExpectRoundRobinCompletions(run.events, run.queued, buffers, size);
  std::vector<unsigned> sizes = TransferSizes(trace_);
  ASSERT_FALSE(sizes.empty()) << "no transfer of more than one buffer";
  unsigned moved = 0;
  for (unsigned n : sizes) {
    EXPECT_GE(n, 2u);
    EXPECT_LE(n, 4u);  // never more than were queued
    moved += n;
  }
  EXPECT_LE(moved, buffers + 1);
}

// Off a sound server the device's period is one mixer buffer, and its buffer
// holds as many as the mixer has (the file plugin over the null device).
TEST_F(AlsaTransfer, ADeviceThatIsNoServerHasOnePeriodPerBuffer) {
  SetDevices("test_out:" + file_);
  const ULONG size = 8192;
  std::vector<uint8_t> data = Pattern(2 * size);
  TestStream s(0, true, {}, 4, size);
  s.fill = PlayOnce(data);
  ASSERT_TRUE(RunToEnd(s).ok);
  std::ifstream in(trace_);
  std::string line, device;
  while (std::getline(in, line))
    if (line.find(" device period=") != std::string::npos) device = line.substr(line.find(" device ") + 1);
  EXPECT_EQ(device, "device period=8192 buffer=32768");
}

TEST_F(AlsaTransfer, RecordingTakesSeveralBuffersInOneTransferAndCompletesEachInOrder) {
  const ULONG size = 4096;
  const size_t buffers = 40;
  std::vector<uint8_t> input = Pattern((buffers + 8) * size);
  WriteFile(file_, input);
  SetDevices("test_in:" + file_);
  TestStream s(0, false, {}, 8, size);
  std::vector<uint8_t> recorded;
  s.consume = [&](const uint8_t* p, ULONG n) { recorded.insert(recorded.end(), p, p + n); };
  s.records = buffers;
  StreamRun run = RunToEnd(s);
  ASSERT_TRUE(run.ok);
  ASSERT_EQ(recorded.size(), buffers * size);
  EXPECT_TRUE(std::equal(recorded.begin(), recorded.end(), input.begin()));
  ExpectRoundRobinCompletions(run.events, run.queued, buffers, size);
  std::vector<unsigned> sizes = TransferSizes(trace_);
  ASSERT_FALSE(sizes.empty()) << "no transfer of more than one buffer";
  for (unsigned n : sizes) EXPECT_LE(n, 8u);
}

struct TagCase {
  ULONG tag, bits, channels;
};

TEST_F(AlsaDevice, EveryFormatTagOpensForPlayingAndRecording) {
  const TagCase cases[] = {{MCI_WAVE_FORMAT_PCM, 8, 1},   {MCI_WAVE_FORMAT_PCM, 16, 2}, {MCI_WAVE_FORMAT_MULAW, 8, 1},
                           {DATATYPE_MULAW, 8, 2},         {MCI_WAVE_FORMAT_ALAW, 8, 1}, {DATATYPE_ALAW, 8, 1},
                           {DATATYPE_ADPCM_AVC, 16, 1},    {WAVE_FORMAT_EXTENSIBLE, 8, 2},
                           {WAVE_FORMAT_EXTENSIBLE, 16, 2}};
  WriteFile(file_, Pattern(65536));
  for (const TagCase& c : cases) {
    for (bool play : {true, false}) {
      SCOPED_TRACE(testing::Message() << "tag 0x" << std::hex << c.tag << std::dec << " bits " << c.bits
                                      << (play ? " play" : " record"));
      SetDevices((play ? "test_out:" : "test_in:") + file_);
      TestStream s(0, play, {c.tag, c.bits, 22050, c.channels}, 2, 2048);
      ULONG rc = s.Open();
      EXPECT_EQ(rc, 0u) << Mdm::Get().Text(rc);
      EXPECT_EQ(s.Close(), 0u);
    }
  }
}

TEST_F(AlsaDevice, AMissingAlsaDeviceIsNamedWithItsReason) {
  SetDevices("sonilo_no_such_pcm");
  TestStream s(0, true, {}, 2, 4096);
  ULONG rc = s.Open();
  EXPECT_EQ(rc & 0xFFFF, static_cast<ULONG>(MCIERR_DEVICE_OPEN));
  EXPECT_EQ(rc >> 16, 1u);  // device index 0 + 1: a detail text is kept for it
  std::string text = Mdm::Get().Text(rc);
  EXPECT_NE(text.find("\"sonilo_no_such_pcm\""), std::string::npos) << text;
  EXPECT_NE(text.find("cannot open"), std::string::npos) << text;
  EXPECT_NE(text.find("playback"), std::string::npos) << text;
}

// "null" has no control device and no card: no master volume, said so,
// rather than a value kept that changes nothing.
TEST_F(AlsaDevice, NullDeviceStreamsAndSaysItHasNoMasterVolume) {
  SetDevices("null");
  TestStream s(0, true, {}, 4, 8192);
  int n = 0;
  s.fill = [&](uint8_t*, ULONG cb) { return ++n <= 50 ? cb : 0; };
  ASSERT_EQ(s.Open(), 0u);
  MCI_MASTERAUDIO_PARMS m = {};
  m.ulMasterVolume = 42;
  ULONG rc = s.Command(MCI_MASTERAUDIO, MCI_WAIT | MCI_MASTERVOL, &m);
  EXPECT_EQ(rc & 0xFFFF, static_cast<ULONG>(MCIERR_UNSUPPORTED_FUNCTION));
  EXPECT_NE(Mdm::Get().Text(rc).find("no master volume control"), std::string::npos) << Mdm::Get().Text(rc);
  MCI_MASTERAUDIO_PARMS q = {};
  rc = s.Command(MCI_MASTERAUDIO, MCI_WAIT | MCI_MASTERVOL | MCI_QUERYCURRENTSETTING, &q);
  EXPECT_EQ(rc & 0xFFFF, static_cast<ULONG>(MCIERR_UNSUPPORTED_FUNCTION));
  m.ulMasterVolume = 101;  // the range is checked first all the same
  EXPECT_EQ(s.Command(MCI_MASTERAUDIO, MCI_WAIT | MCI_MASTERVOL, &m) & 0xFFFF, static_cast<ULONG>(MCIERR_OUTOFRANGE));
  ASSERT_EQ(s.Start(), 0u);
  ASSERT_TRUE(s.WaitDone(10000));
  std::vector<StreamEvent> events = s.Events();
  testing::Message flags;
  for (const StreamEvent& e : events) flags << std::hex << e.flags << "/" << std::dec << e.length << " ";
  EXPECT_EQ(events.size(), 51u) << flags;
}

}  // namespace
