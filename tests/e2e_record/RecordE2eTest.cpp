// Whole-program recording tests: the built program records from the
// simulated device (as fast as it delivers) and from ALSA's file plugin.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "G711.h"

#include "RecordChild.h"
#include "WavFields.h"

namespace {

const int EXIT_ESC = 27;
const int EXIT_RUN_ERROR = 1000 & 0xFF;  // 1000 as the system keeps it

std::string RandomBytes(size_t cb, unsigned uSeed) {
  std::mt19937 gen(uSeed);
  std::string str(cb, '\0');
  for (char& ch : str) ch = static_cast<char>(gen() & 0xFF);
  return str;
}

std::string SimCapture(const std::string& strFile) {
  return "SONILO_AUDIO_DEVICES=sim:capture=" + strFile + ",pace=fast";
}

// A capture file is consumed when the device reports the end of its stream;
// then SIGTERM ends the run as Esc does.
int RecordWholeFile(RecordChild& child, const std::vector<std::string>& vArgs,
                    const std::string& strInput) {
  WriteWholeFile(child.Path("in.raw"), strInput);
  child.Start(vArgs, {SimCapture(child.Path("in.raw"))});
  EXPECT_TRUE(child.WaitForTrace("end", 20)) << child.Stderr();
  child.Signal(SIGTERM);
  return child.Wait(20);
}

std::string DataOf(const std::string& strWav) { return strWav.size() > 44 ? strWav.substr(44) : ""; }

TEST(RecordRoad, TalkWavHasTheHeaderTheBuffersAndTheInputBytes) {
  RecordChild child;
  std::string strInput = RandomBytes(200000, 1);
  int iExit = RecordWholeFile(child, {"/r", "/f:22050", "/m", "talk"}, strInput);
  EXPECT_EQ(iExit, EXIT_ESC) << child.Stderr();
  std::string strWav = ReadWholeFile(child.Path("talk.wav"));
  WavFields w = ParseWav(strWav);
  ASSERT_TRUE(w.fValid);
  EXPECT_EQ(w.usTag, 1);
  EXPECT_EQ(w.usChannels, 1);
  EXPECT_EQ(w.ulRate, 22050u);
  EXPECT_EQ(w.ulByteRate, 44100u);
  EXPECT_EQ(w.usAlign, 2);
  EXPECT_EQ(w.usBits, 16);
  EXPECT_EQ(w.ulDataSize, strInput.size());
  EXPECT_EQ(w.ulRiffSize, strInput.size() + 36);
  EXPECT_TRUE(DataOf(strWav) == strInput);
  std::string strTrace = child.Trace();
  EXPECT_TRUE(TraceHas(strTrace, "setup mode=record rate=22050 channels=1 bits=16 tag=0x1")) << strTrace;
  EXPECT_TRUE(TraceHas(strTrace, "buffers count=32 size=2048")) << strTrace;
}

TEST(RecordRoad, SigintAndSighupEndTheRunAsEscDoes) {
  for (int iSig : {SIGINT, SIGHUP}) {
    SCOPED_TRACE(iSig);
    RecordChild child;
    std::string strInput = RandomBytes(50000, 2);
    WriteWholeFile(child.Path("in.raw"), strInput);
    child.Start({"/r", "take"}, {SimCapture(child.Path("in.raw"))});
    ASSERT_TRUE(child.WaitForTrace("end", 20));
    child.Signal(iSig);
    EXPECT_EQ(child.Wait(20), EXIT_ESC);
    EXPECT_TRUE(DataOf(ReadWholeFile(child.Path("take.wav"))) == strInput);
  }
}

TEST(RecordLength, DurationTenSecondsAt8000Hz8BitMonoStoresExactly80000Bytes) {
  RecordChild child;
  child.Start({"/r", "/f:8000", "/8", "/m", "/ct:10", "short"},
              {"SONILO_AUDIO_DEVICES=sim:capture=counter,pace=fast"});
  EXPECT_EQ(child.Wait(20), 0) << child.Stderr();
  std::string strWav = ReadWholeFile(child.Path("short.wav"));
  WavFields w = ParseWav(strWav);
  EXPECT_EQ(w.usBits, 8);
  EXPECT_EQ(w.ulDataSize, 80000u);
  EXPECT_EQ(strWav.size(), 80044u);
  EXPECT_TRUE(DataOf(strWav) == CounterBytes(0, 80000));
  // 256-byte mixer buffers: 80000 is no multiple of them, the last one is cut.
  EXPECT_TRUE(TraceHas(child.Trace(), "buffers count=32 size=256"));
}

// A duration that falls inside a frame stores the nearest whole frame
// (halves to the even frame), so that a later "/app" starts on a frame.
struct DurationCase {
  const char* pszName;
  std::vector<std::string> vFormat;
  const char* pszDuration;
  uint32_t ulBytes;
};

const DurationCase kFractionalDurations[] = {
    // 11025 x 0.1 = 1102.5 frames of 2 bytes: 1102, not 2205 bytes
    {"HalfFrameMono", {"/f:11025", "/m"}, "/ct:0.1", 2204},
    // 44100 x 1.00001 = 44100.441 frames of 4 bytes: 44100, not 176402 bytes
    {"FractionStereo", {}, "/ct:1.00001", 176400},
    // 8000 x 0.0013 = 10.4 frames of 2 bytes (8-bit stereo)
    {"EightBitStereo", {"/f:8000", "/8"}, "/ct:0.0013", 20},
    // 22050 x 0.03 = 661.5 frames of 2 bytes: the even neighbour 662
    {"HalfFrameUp", {"/f:22050", "/m"}, "/ct:0.03", 1324},
};

TEST(RecordLength, FractionalDurationsStoreWholeFramesAndAppendStaysAligned) {
  for (const DurationCase& c : kFractionalDurations) {
    SCOPED_TRACE(c.pszName);
    RecordChild child;
    const std::string strEnv = "SONILO_AUDIO_DEVICES=sim:capture=counter,pace=fast";
    std::vector<std::string> vArgs = {"/r"};
    vArgs.insert(vArgs.end(), c.vFormat.begin(), c.vFormat.end());
    vArgs.push_back(c.pszDuration);
    vArgs.push_back("Take");
    child.Start(vArgs, {strEnv});
    ASSERT_EQ(child.Wait(20), 0) << child.Stderr();
    WavFields w = ParseWav(ReadWholeFile(child.Path("Take.wav")));
    ASSERT_TRUE(w.fValid);
    EXPECT_EQ(w.ulDataSize, c.ulBytes);
    EXPECT_EQ(w.ulDataSize % w.usAlign, 0u);

    // a second take appended behind the first begins on a frame
    vArgs.insert(vArgs.begin() + 1, "/app");
    RecordChild second;
    WriteWholeFile(second.Path("Take.wav"), ReadWholeFile(child.Path("Take.wav")));
    second.Start(vArgs, {strEnv});
    ASSERT_EQ(second.Wait(20), 0) << second.Stderr();
    std::string strWav = ReadWholeFile(second.Path("Take.wav"));
    EXPECT_EQ(ParseWav(strWav).ulDataSize, 2 * c.ulBytes);
    EXPECT_TRUE(DataOf(strWav) == CounterBytes(0, c.ulBytes) + CounterBytes(0, c.ulBytes));
  }
}

// One 8192-byte buffer of 44100 Hz stereo 16-bit samples whose peak is
// exactly usPeak, in the channel given; the other samples stay below it.
std::string PeakBuffer(uint16_t usPeak, int iChannel, unsigned uSeed) {
  std::mt19937 gen(uSeed);
  std::vector<int16_t> v(4096);
  for (int16_t& s : v) s = static_cast<int16_t>(static_cast<int>(gen() % (usPeak + 1u)) - usPeak / 2);
  v[(gen() % 2048) * 2 + iChannel] = static_cast<int16_t>(uSeed % 2 ? usPeak : -usPeak);
  return std::string(reinterpret_cast<const char*>(v.data()), 8192);
}

// The capture of the noise gate tests and what "/np:50" stores of it: peaks
// 1638 (level 49), 1639 and 1671 (level 50) stay closed; 1672 (level 51)
// opens; after it 35280 bytes of trailing (200 ms at 44100 Hz stereo).
struct GateFixture {
  std::vector<std::string> vBuffers;
  GateFixture() {
    const uint16_t ausPeaks[] = {1638, 1639, 1671, 1672, 1650, 1650, 1650, 1650, 1650,
                                 1000, 30000, 1671, 1200, 1200, 1200, 1650, 1650};
    unsigned uSeed = 10;
    for (uint16_t us : ausPeaks) {
      vBuffers.push_back(PeakBuffer(us, static_cast<int>(uSeed % 2), uSeed));
      ++uSeed;
    }
  }
  std::string Input() const {
    std::string str;
    for (const std::string& b : vBuffers) str += b;
    return str;
  }
  std::string FirstTrail() const {
    return vBuffers[3] + vBuffers[4] + vBuffers[5] + vBuffers[6] + vBuffers[7] +
           vBuffers[8].substr(0, 35280 - 4 * 8192);
  }
  std::string Stored() const {
    return FirstTrail() + vBuffers[10] + vBuffers[11] + vBuffers[12] + vBuffers[13] + vBuffers[14] +
           vBuffers[15].substr(0, 35280 - 4 * 8192);
  }
};

TEST(RecordNoiseGate, StoresFromTheFirstLoudBufferOnWithTrailingTime) {
  GateFixture fx;
  RecordChild child;
  int iExit = RecordWholeFile(child, {"/r", "/np:50", "gate"}, fx.Input());
  EXPECT_EQ(iExit, EXIT_ESC) << child.Stderr();
  std::string strData = DataOf(ReadWholeFile(child.Path("gate.wav")));
  EXPECT_EQ(strData.size(), fx.Stored().size());
  EXPECT_TRUE(strData == fx.Stored());
}

TEST(RecordNoiseGate, EndOptionEndsTheRunAfterTheFirstTrailingTime) {
  GateFixture fx;
  RecordChild child;
  WriteWholeFile(child.Path("in.raw"), fx.Input());
  child.Start({"/r", "/np:50", "/end", "gate"}, {SimCapture(child.Path("in.raw"))});
  EXPECT_EQ(child.Wait(20), 0) << child.Stderr();
  std::string strData = DataOf(ReadWholeFile(child.Path("gate.wav")));
  EXPECT_EQ(strData.size(), 8192u + 35280u);
  EXPECT_TRUE(strData == fx.FirstTrail());
}

TEST(RecordSplit, MaxFileSizeContinuesInNumberedFilesWithNothingLostOrDoubled) {
  RecordChild child;
  std::string strInput = CounterBytes(0, 3500000);
  int iExit = RecordWholeFile(child, {"/r", "/max:1048576", "take"}, strInput);
  EXPECT_EQ(iExit, EXIT_ESC) << child.Stderr();
  std::string strJoined;
  const char* apszNames[] = {"take.wav", "take-001.wav", "take-002.wav", "take-003.wav"};
  for (const char* pszName : apszNames) {
    SCOPED_TRACE(pszName);
    std::string strWav = ReadWholeFile(child.Path(pszName));
    WavFields w = ParseWav(strWav);
    ASSERT_TRUE(w.fValid);
    EXPECT_LE(strWav.size(), 1048576u);
    EXPECT_EQ(w.ulDataSize, strWav.size() - 44);
    strJoined += DataOf(strWav);
  }
  EXPECT_EQ(ReadWholeFile(child.Path("take-004.wav")), "");
  EXPECT_EQ(ReadWholeFile(child.Path("take.wav")).size(), 1048576u);
  EXPECT_EQ(strJoined.size(), strInput.size());
  EXPECT_TRUE(strJoined == strInput);
}

// The maximum counts what an appended file held already: the first file
// ends exactly at it (the writer counts the bytes it wrote on top of the
// size the file had when opened), the rest follows in the next file.
TEST(RecordSplit, AnAppendedFileFillsUpToTheMaximumExactly) {
  RecordChild child;
  const std::string strFirst = CounterBytes(0, 100000);
  ASSERT_EQ(RecordWholeFile(child, {"/r", "Take"}, strFirst), EXIT_ESC) << child.Stderr();
  ASSERT_EQ(ReadWholeFile(child.Path("Take.wav")).size(), 44u + 100000u);
  std::remove(child.TracePath().c_str());  // the second run's trace starts empty
  const std::string strMore = CounterBytes(100000, 1500000);
  EXPECT_EQ(RecordWholeFile(child, {"/r", "/app", "/max:1048576", "Take"}, strMore), EXIT_ESC)
      << child.Stderr();
  const std::string strWav = ReadWholeFile(child.Path("Take.wav"));
  EXPECT_EQ(strWav.size(), 1048576u);
  const WavFields w = ParseWav(strWav);
  ASSERT_TRUE(w.fValid);
  EXPECT_EQ(w.ulDataSize, strWav.size() - 44);
  const std::string strJoined = DataOf(strWav) + DataOf(ReadWholeFile(child.Path("Take-001.wav")));
  EXPECT_EQ(strJoined.size(), strFirst.size() + strMore.size());
  EXPECT_TRUE(strJoined == strFirst + strMore);
}

TEST(RecordNaming, CfnStartsWithANumberedNameWhenTheFileExists) {
  RecordChild child;
  WriteWholeFile(child.Path("take.wav"), "keep me");
  std::string strInput = RandomBytes(30000, 3);
  EXPECT_EQ(RecordWholeFile(child, {"/r", "/cfn", "take"}, strInput), EXIT_ESC);
  EXPECT_EQ(ReadWholeFile(child.Path("take.wav")), "keep me");
  EXPECT_TRUE(DataOf(ReadWholeFile(child.Path("take-001.wav"))) == strInput);
}

TEST(RecordNaming, CfnWithoutAnExistingFileUsesTheGivenName) {
  RecordChild child;
  std::string strInput = RandomBytes(30000, 4);
  EXPECT_EQ(RecordWholeFile(child, {"/r", "/cfn", "take"}, strInput), EXIT_ESC);
  EXPECT_TRUE(DataOf(ReadWholeFile(child.Path("take.wav"))) == strInput);
}

TEST(RecordNaming, CfnDefaultNamesTheFileByDateAndTime) {
  RecordChild child;
  std::string strInput = RandomBytes(30000, 5);
  EXPECT_EQ(RecordWholeFile(child, {"/r", "/cfn:d", "take"}, strInput), EXIT_ESC);
  std::string strList = "ls '" + child.Dir() + "' > '" + child.Path("list") + "'";
  ASSERT_EQ(std::system(strList.c_str()), 0);
  std::string strNames = ReadWholeFile(child.Path("list"));
  // "take" and 14 digits of the date and time (YYYYMMDDhhmmss), ".wav".
  size_t p = strNames.find("take2");
  ASSERT_NE(p, std::string::npos) << strNames;
  std::string strName = strNames.substr(p, 22);
  EXPECT_EQ(strName.find_first_not_of("0123456789", 4), 18u) << strName;
  EXPECT_EQ(strName.substr(18), ".wav");
  EXPECT_EQ(strNames.find("take.wav"), std::string::npos);
  EXPECT_TRUE(DataOf(ReadWholeFile(child.Path(strName))) == strInput);
}

TEST(RecordStdout, ConWritesRawSamplesMostSignificantByteFirstWithoutHeader) {
  RecordChild child;
  std::string strInput = CounterBytes(0, 100000);
  EXPECT_EQ(RecordWholeFile(child, {"/r", "CON"}, strInput), EXIT_ESC) << child.Stderr();
  std::string strOut = ReadWholeFile(child.Path("stdout"));
  ASSERT_EQ(strOut.size(), strInput.size());
  std::string strSwapped = strInput;
  for (size_t i = 0; i + 1 < strSwapped.size(); i += 2) std::swap(strSwapped[i], strSwapped[i + 1]);
  EXPECT_TRUE(strOut == strSwapped);
  EXPECT_EQ(ReadWholeFile(child.Path("CON.wav")), "");
  EXPECT_EQ(ReadWholeFile(child.Path("CON")), "");
}

TEST(RecordStdout, EightBitSamplesGoOutAsTheyAre) {
  RecordChild child;
  std::string strInput = RandomBytes(20000, 6);
  EXPECT_EQ(RecordWholeFile(child, {"/r", "/8", "CON"}, strInput), EXIT_ESC);
  EXPECT_TRUE(ReadWholeFile(child.Path("stdout")) == strInput);
}

// 4096 MB do not fit the ring's 32-bit size: the message names that cause,
// not a lack of memory.
TEST(RecordErrors, ARingBufferWithoutMemoryIsRefusedBeforeTheDeviceOpens) {
  RecordChild child;
  child.Start({"/r", "/rb:4096", "big"}, {"SONILO_AUDIO_DEVICES=sim:capture=counter,pace=fast"});
  EXPECT_EQ(child.Wait(20), EXIT_RUN_ERROR);
  EXPECT_NE(child.Stderr().find("ring buffer"), std::string::npos) << child.Stderr();
  EXPECT_NE(child.Stderr().find("does not fit 32 bits"), std::string::npos) << child.Stderr();
  EXPECT_EQ(child.Stderr().find("no memory"), std::string::npos) << child.Stderr();
  EXPECT_LT(TraceTime(child.Trace(), "open"), 0) << child.Trace();
  EXPECT_FALSE(std::filesystem::exists(child.Path("big.wav")));
}

size_t CountOf(const std::string& str, const std::string& strPart) {
  size_t n = 0;
  for (size_t i = str.find(strPart); i != std::string::npos; i = str.find(strPart, i + 1)) ++n;
  return n;
}

// Under a memory limit the ring falls back to a tenth of "/rb" and says so
// once; a ring that got what it asked for says nothing.
TEST(RecordRing, ASmallerRingIsSaidOnceOnStandardError) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizer's shadow memory does not fit an address-space limit";
#endif
  struct RingCase {
    const char* pszRing;
    size_t cbLimit;  // address space of the child, 0: unlimited
    const char* pszSaid;  // nullptr: nothing said
  };
  const RingCase cases[] = {
      {"/rb:4000", size_t(2) << 30, "ring buffer: 400 MiB instead of 4000 MiB\n"},
      {"/rb:16", 0, nullptr},
      {"/rb:3000", size_t(1) << 30, "ring buffer: 300 MiB instead of 3000 MiB\n"},
  };
  for (const RingCase& c : cases) {
    SCOPED_TRACE(c.pszRing);
    RecordChild child;
    child.LimitAddressSpace(c.cbLimit);
    child.Start({"/r", c.pszRing, "/ct:0.5", "ring"},
                {"SONILO_AUDIO_DEVICES=sim:capture=counter,pace=fast"});
    EXPECT_EQ(child.Wait(20), 0) << child.Stderr();
    const std::string strErr = child.Stderr();
    if (c.pszSaid) {
      EXPECT_EQ(CountOf(strErr, c.pszSaid), 1u) << strErr;
    }
    EXPECT_EQ(CountOf(strErr, "ring buffer:"), c.pszSaid ? 1u : 0u) << strErr;
    EXPECT_TRUE(DataOf(ReadWholeFile(child.Path("ring.wav"))) == CounterBytes(0, 88200));
  }
}

// The file that the run created is removed again, so that the same command
// fails the same way (not because the file exists now).
TEST(RecordErrors, AFailingDeviceEndsWithItsMessageAndLeavesNoFile) {
  for (int iTry = 0; iTry < 2; iTry++) {
    SCOPED_TRACE(iTry);
    RecordChild child;
    child.Start({"/r", "/i:5", "nodev"}, {"SONILO_AUDIO_DEVICES=sim:capture=counter,pace=fast"});
    EXPECT_EQ(child.Wait(20), EXIT_RUN_ERROR);
    EXPECT_NE(child.Stderr().find("MCI_OPEN"), std::string::npos) << child.Stderr();
    EXPECT_FALSE(std::filesystem::exists(child.Path("nodev.wav")));
  }
}

TEST(RecordAlsa, TheFilePluginRecordsExactlyTheInputBytes) {
  RecordChild child;
  std::string strInput = RandomBytes(176400 * 2, 7);
  WriteWholeFile(child.Path("in.raw"), strInput);
  child.Start({"/r", "/ct:1", "alsa"}, {"ALSA_CONFIG_PATH=" SONILO_ASOUND_TEST_CONF,
                                        "SONILO_AUDIO_DEVICES=test_in:" + child.Path("in.raw")});
  EXPECT_EQ(child.Wait(20), 0) << child.Stderr();
  std::string strData = DataOf(ReadWholeFile(child.Path("alsa.wav")));
  EXPECT_EQ(strData.size(), 176400u);
  EXPECT_TRUE(strData == strInput.substr(0, 176400));
}

// A device that captures only linear samples (as a sound server does) is
// read through ALSA's plug layer for mu-law and A-law: each code of the file
// decodes to the device's 16-bit sample within one G.711 step.
TEST(RecordAlsa, G711ThatTheDeviceDoesNotCaptureIsEncodedFromItsLinearSamples) {
  struct Case {
    const char* option;
    int16_t (*decode)(uint8_t);
  };
  for (const Case& c : {Case{"/u", mmpm::MuLawToLinear}, Case{"/a", mmpm::ALawToLinear}}) {
    SCOPED_TRACE(c.option);
    RecordChild child;
    const std::string input = RandomBytes(176400, 11);
    WriteWholeFile(child.Path("in.raw"), input);
    child.Start({"/r", c.option, "/ct:0.5", "alsa"}, {"ALSA_CONFIG_PATH=" SONILO_ASOUND_TEST_CONF,
                                                      "SONILO_AUDIO_DEVICES=test_s16_in:" + child.Path("in.raw")});
    EXPECT_EQ(child.Wait(20), 0) << child.Stderr();
    EXPECT_NE(child.Stderr().find("does not take"), std::string::npos) << child.Stderr();
    const std::string data = DataOf(ReadWholeFile(child.Path("alsa.wav")));
    ASSERT_EQ(data.size(), 44100u);
    size_t far = 0;
    for (size_t i = 0; i < data.size(); ++i) {
      const int x = static_cast<int16_t>(static_cast<uint8_t>(input[2 * i]) | static_cast<uint8_t>(input[2 * i + 1]) << 8);
      const int y = c.decode(static_cast<uint8_t>(data[i]));
      if (std::abs(y - x) > std::abs(x) / 16 + 32) ++far;  // a step is 1/16 of the segment's magnitude, 32 at most near 0
    }
    EXPECT_EQ(far, 0u);
  }
}

}  // namespace
