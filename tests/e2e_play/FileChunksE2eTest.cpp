// Whole-program playing of files as other tools write them: formats whose
// mixer buffer is no power of two of frames, chunks behind the data, pad
// bytes, streams without sizes, cut files and hostile headers. What reaches
// the simulated device or ALSA's file plugin is compared with SoX's own
// reading of the file ("sox FILE -t raw -").
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "PlayFiles.h"

namespace {

const int EXIT_RUN_ERROR = 1000 & 0xFF;

struct FormatCase {
  const char* pszName;
  uint32_t ulBits, ulRate, ulChannels;
  size_t cbBuffer;  // 50 ms rounded, then to whole frames
  char chSilence;
};

const FormatCase kFormats[] = {
    {"Ch6Hz48000", 16, 48000, 6, 28668, 0},     // 2389 frames of 12 bytes
    {"Ch3Hz96000", 16, 96000, 3, 28668, 0},
    {"Ch7Hz48000", 16, 48000, 7, 32760, 0},
    {"Ch3Hz8000Bit8", 8, 8000, 3, 1023, char(0x80)},
    {"Ch5Hz22050Bit8", 8, 22050, 5, 4095, char(0x80)},
    {"Ch8Hz192000", 16, 192000, 8, 151552, 0},
    {"Ch1Hz8000Bit8", 8, 8000, 1, 256, char(0x80)},
};

std::string DeviceName(Device dev) { return dev == Device::Sim ? "Sim" : "Alsa"; }

}  // namespace

// A file of a small writer in each format: the device gets SoX's reading of
// it frame for frame (in the device's speaker order), then silence to the
// end of the last buffer.
class PlayFormats : public ::testing::TestWithParam<std::tuple<FormatCase, Device>> {};

TEST_P(PlayFormats, TheDeviceGetsWhatSoxReads) {
  if (!HaveSox()) GTEST_SKIP() << "sox is not installed";
  const FormatCase& c = std::get<0>(GetParam());
  RecordChild child;
  const size_t cbFrame = c.ulBits / 8 * c.ulChannels;
  const size_t cbData = c.ulRate * 3 / 10 * cbFrame;  // 0.3 s
  WriteWholeFile(child.Path("In.wav"),
                 Wav(c.ulBits, c.ulRate, c.ulChannels, Pattern(cbData, c.ulChannels)));
  std::string strSox = SoxRaw(child, child.Path("In.wav"));
  ASSERT_EQ(strSox.size(), cbData);
  const Device dev = std::get<1>(GetParam());
  ExpectPlayed(Play(child, dev, {child.Path("In.wav")}), ForDevice(dev, strSox, c.ulChannels, c.ulBits / 8), c.cbBuffer,
               c.chSilence);
}

INSTANTIATE_TEST_SUITE_P(Formats, PlayFormats,
                         ::testing::Combine(::testing::ValuesIn(kFormats),
                                            ::testing::Values(Device::Sim, Device::Alsa)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).pszName) +
                                  DeviceName(std::get<1>(info.param));
                         });

// SoX writes files of more than two channels with the extensible format.
TEST(PlaySoxChannels, SixChannelsFromSox) {
  if (!HaveSox()) GTEST_SKIP() << "sox is not installed";
  for (Device dev : {Device::Sim, Device::Alsa}) {
    SCOPED_TRACE(DeviceName(dev));
    RecordChild child;
    std::string strFile = child.Path("Six.wav");
    ASSERT_TRUE(Shell("sox -n -r 48000 -c 6 -b 16 '" + strFile +
                      "' synth 0.4 sine 300 sine 500 sine 700 sine 900 sine 1100 sine 1300 vol "
                      "0.5 2>/dev/null"));
    ExpectPlayed(Play(child, dev, {strFile}), ForDevice(dev, SoxRaw(child, strFile), 6, 2), 28668, 0);
  }
}

// What follows the data chunk is no audio: tags, cover art, garbage. A
// stream written to a pipe (no true size) and a cut file play to the end of
// the file, in whole frames.
struct TailCase {
  const char* pszName;
  std::string (*pfnMake)(const std::string& strSoxFile);
};

// The SoX file with strTail behind its data chunk (RIFF size updated).
std::string WithTail(const std::string& strWav, const std::string& strTail) {
  std::string s = strWav + strTail;
  s.replace(4, 4, Le32(static_cast<uint32_t>(s.size() - 8)));
  return s;
}

const TailCase kTails[] = {
    {"ListInfo",
     [](const std::string& s) {
       return WithTail(s, Chunk("LIST", "INFOICMT" + Le32(9) + std::string("A remark\0\0", 10)));
     }},
    {"Id3CoverArt",
     [](const std::string& s) { return WithTail(s, Chunk("id3 ", Pattern(65536, 3))); }},
    {"TrailingGarbage", [](const std::string& s) { return s + Pattern(1001, 4); }},
    {"OddListBeforeData",  // a pad byte follows the odd-sized chunk
     [](const std::string& s) {
       std::string strList = Chunk("LIST", "INFOINAM" + Le32(5) + std::string("Song\0", 5));
       std::string t = s;
       t.insert(t.find("data"), strList);
       t.replace(4, 4, Le32(static_cast<uint32_t>(t.size() - 8)));
       return t;
     }},
};

class PlayTails : public ::testing::TestWithParam<std::tuple<TailCase, Device>> {};

TEST_P(PlayTails, OnlyTheDataChunkPlays) {
  if (!HaveSox()) GTEST_SKIP() << "sox is not installed";
  const TailCase& c = std::get<0>(GetParam());
  RecordChild child;
  std::string strSoxFile = child.Path("Sox.wav");
  ASSERT_TRUE(Shell("sox -n -r 22050 -c 2 -b 16 '" + strSoxFile +
                    "' synth 0.5 sine 440 vol 0.5 2>/dev/null"));
  std::string strSox = SoxRaw(child, strSoxFile);
  WriteWholeFile(child.Path("Tagged.wav"), c.pfnMake(ReadWholeFile(strSoxFile)));
  // SoX reads the changed file as the original.
  EXPECT_TRUE(SoxRaw(child, child.Path("Tagged.wav")) == strSox);
  ExpectPlayed(Play(child, std::get<1>(GetParam()), {child.Path("Tagged.wav")}), strSox, 4096, 0);
}

INSTANTIATE_TEST_SUITE_P(Tails, PlayTails,
                         ::testing::Combine(::testing::ValuesIn(kTails),
                                            ::testing::Values(Device::Sim, Device::Alsa)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).pszName) +
                                  DeviceName(std::get<1>(info.param));
                         });

// SoX writing to a pipe cannot go back to its header: the sizes it leaves
// claim more than the file holds, and the audio runs to the end.
TEST(PlayStreams, AFileWrittenToAPipePlaysToItsEnd) {
  if (!HaveSox()) GTEST_SKIP() << "sox is not installed";
  RecordChild child;
  std::string strFile = child.Path("Pipe.wav");
  ASSERT_TRUE(Shell("sox -n -r 8000 -c 2 -b 16 -t wav - synth 0.3 sine 440 2>/dev/null | cat > '" +
                    strFile + "'"));
  ExpectPlayed(Play(child, Device::Alsa, {strFile}), SoxRaw(child, strFile), 1024, 0);
}

// A cut file: the data runs to the end of the file, down to a whole frame.
TEST(PlayStreams, ACutFilePlaysItsWholeFrames) {
  for (Device dev : {Device::Sim, Device::Alsa}) {
    SCOPED_TRACE(DeviceName(dev));
    RecordChild child;
    std::string strData = Pattern(3 * 1000 * 6, 9);  // 8000 Hz 3 ch 16-bit
    std::string strWav = Wav(16, 8000, 3, strData);
    strWav.resize(strWav.size() - 6 * 100 - 5);  // 100 frames and 5 bytes missing
    WriteWholeFile(child.Path("Cut.wav"), strWav);
    size_t cbWhole = (strData.size() - 605) / 6 * 6;
    ExpectPlayed(Play(child, dev, {child.Path("Cut.wav")}), strData.substr(0, cbWhole), 2046, 0);
  }
}

// Headers whose sizes cannot play are refused with the format message
// before memory is spent on them, also under a tight memory limit.
struct HostileCase {
  const char* pszName;
  uint32_t ulBits, ulRate, ulChannels;
  const char* pszMessage;
};

const HostileCase kHostile[] = {
    {"HugeRate", 16, 0xFFFFFFFFu, 8, "is not a supportet wave file"},
    {"HugeFrame", 16, 384000, 4096, "is not a supportet wave file"},
    {"WideSamples", 32760, 48000, 2, "is not a supportet wave file"},
    {"RateTheDeviceRefuses", 16, 500000, 2, "The sample rate is not supported"},
};

class PlayHostile : public ::testing::TestWithParam<HostileCase> {};

TEST_P(PlayHostile, RefusedWithTheFormatMessage) {
  const HostileCase& c = GetParam();
  RecordChild child;
  std::string strData = Pattern(4096, 1);
  std::string strFmt = Le16(1) + Le16(static_cast<uint16_t>(c.ulChannels)) + Le32(c.ulRate) +
                       Le32(c.ulRate * 4) + Le16(static_cast<uint16_t>(c.ulBits / 8 * c.ulChannels)) +
                       Le16(static_cast<uint16_t>(c.ulBits));
  std::string strBody = "WAVE" + Chunk("fmt ", strFmt) + Chunk("data", strData);
  WriteWholeFile(child.Path("Bad.wav"), "RIFF" + Le32(strBody.size()) + strBody);
  // Half a gigabyte of address space: a buffer of gigabytes would not fit.
  // (The sanitizers' shadow memory does not fit such a limit.)
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  const std::string strLimit;
#else
  const std::string strLimit = "prlimit --as=536870912 ";
#endif
  ASSERT_TRUE(Shell("cd '" + child.Dir() + "' && SONILO_AUDIO_DEVICES=sim:play=out.raw,pace=fast " +
                    strLimit + SONILO_BIN " Bad.wav </dev/null >stdout 2>err; echo $? >rc"));
  EXPECT_EQ(ReadWholeFile(child.Path("rc")), std::to_string(EXIT_RUN_ERROR) + "\n");
  std::string strErr = ReadWholeFile(child.Path("err"));
  EXPECT_NE(strErr.find(c.pszMessage), std::string::npos) << strErr;
  EXPECT_EQ(ReadWholeFile(child.Path("out.raw")), "");
}

INSTANTIATE_TEST_SUITE_P(Headers, PlayHostile, ::testing::ValuesIn(kHostile),
                         [](const auto& info) { return std::string(info.param.pszName); });
