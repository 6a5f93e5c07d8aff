// Whole-program playing: the built program plays WAV and Sun/NeXT files to
// the simulated device and through ALSA's file plugin, and what reaches the
// device is compared byte for byte: the file's data (or its play window),
// then only the silence that fills the last mixer buffer.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "PlayFiles.h"

namespace {

struct SizeCase {
  const char* pszName;
  uint32_t ulBits, ulRate, ulChannels;
  size_t cbData;
  size_t cbBuffer;  // the mixer buffer of the format
  char chSilence;
};

// 8000 Hz 8-bit mono has buffers of 256 bytes, 44100 Hz 16-bit stereo of
// 8192, 22050 Hz 16-bit mono of 2048.
const SizeCase kSizes[] = {
    {"OneByte", 8, 8000, 1, 1, 256, char(0x80)},
    {"OneFrame", 16, 44100, 2, 4, 8192, 0},
    {"ExactlyThreeBuffers", 16, 44100, 2, 3 * 8192, 8192, 0},
    {"ThreeBuffersAndALittle", 16, 44100, 2, 3 * 8192 + 100, 8192, 0},
    {"ExactlyOneBuffer8Bit", 8, 8000, 1, 256, 256, char(0x80)},
    {"ManyBuffersAndALittle", 16, 22050, 1, 40 * 2048 + 2, 2048, 0},
};

}  // namespace

class PlayBytes : public ::testing::TestWithParam<std::tuple<SizeCase, Device>> {};

TEST_P(PlayBytes, TheDataTailIncludedThenTheLastBuffersSilence) {
  const SizeCase& c = std::get<0>(GetParam());
  RecordChild child;
  std::string strData = Pattern(c.cbData, c.ulBits + c.cbData);
  WriteWholeFile(child.Path("In.wav"), Wav(c.ulBits, c.ulRate, c.ulChannels, strData));
  std::string strPlayed = Play(child, std::get<1>(GetParam()), {child.Path("In.wav")});
  ExpectPlayed(strPlayed, strData, c.cbBuffer, c.chSilence);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, PlayBytes,
    ::testing::Combine(::testing::ValuesIn(kSizes), ::testing::Values(Device::Sim, Device::Alsa)),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).pszName) +
             (std::get<1>(info.param) == Device::Sim ? "Sim" : "Alsa");
    });

// The play window: "/st", "/et" and "/ct" select exactly these bytes.
struct WindowCase {
  const char* pszName;
  std::vector<std::string> vOptions;
  size_t cbStart, cbEnd;  // 8000 Hz 16-bit mono: 16000 bytes per second
};

class PlayWindow : public ::testing::TestWithParam<std::tuple<WindowCase, Device>> {};

TEST_P(PlayWindow, DeliversExactlyTheWindow) {
  const WindowCase& c = std::get<0>(GetParam());
  RecordChild child;
  std::string strData = Pattern(3 * 16000, 5);  // 3 s
  WriteWholeFile(child.Path("In.wav"), Wav(16, 8000, 1, strData));
  std::vector<std::string> vArgs = c.vOptions;
  vArgs.push_back(child.Path("In.wav"));
  std::string strPlayed = Play(child, std::get<1>(GetParam()), vArgs);
  // 8000 Hz 16-bit mono: mixer buffers of 256 bytes.
  ExpectPlayed(strPlayed, strData.substr(c.cbStart, c.cbEnd - c.cbStart), 256, 0);
}

const WindowCase kWindows[] = {
    {"StartAndEnd", {"/st:0.5", "/et:1.25"}, 8000, 20000},
    {"StartAndDuration", {"/st:1", "/ct:0.5"}, 16000, 24000},
    {"EndOnly", {"/et:0.7"}, 0, 11200},
    {"StartOnly", {"/st:2.9"}, 46400, 48000},
    {"DurationOnly", {"/ct:0.1"}, 0, 1600},
    {"EndWinsOverDuration", {"/st:0.5", "/et:1", "/ct:2"}, 8000, 16000},
    {"EndBeyondTheFile", {"/st:2.5", "/et:10"}, 40000, 48000},
    {"MinutesAndSeconds", {"/st:0:01.5", "/et:0:02"}, 24000, 32000},
    // times inside a frame: the nearest frame, halves to the even one
    {"FractionalStartAndEnd", {"/st:0.50003", "/et:1.00009"}, 8000, 16002},
    {"FractionalDuration", {"/st:0.5", "/ct:0.00019"}, 8000, 8004},
    {"HalfFrameStart", {"/st:0.0001875", "/et:0.0005"}, 4, 8},
};

INSTANTIATE_TEST_SUITE_P(Windows, PlayWindow,
                         ::testing::Combine(::testing::ValuesIn(kWindows),
                                            ::testing::Values(Device::Sim, Device::Alsa)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).pszName) +
                                  (std::get<1>(info.param) == Device::Sim ? "Sim" : "Alsa");
                         });

TEST(PlayErrors, EndBeforeStartShowsTheUsageAndPlaysNothing) {
  RecordChild child;
  WriteWholeFile(child.Path("In.wav"), Wav(16, 8000, 1, Pattern(32000, 1)));
  child.Start({"/st:1.5", "/et:1", child.Path("In.wav")}, DeviceEnv(child, Device::Sim));
  EXPECT_EQ(child.Wait(30), 2) << "a refused command line";
  std::string strOut = ReadWholeFile(child.Path("stdout")) + child.Stderr();
  EXPECT_NE(strOut.find("end befor start"), std::string::npos) << strOut;
  EXPECT_EQ(ReadWholeFile(child.Path("out.raw")), "");
}

TEST(PlayErrors, AMissingFileIsReported) {
  RecordChild child;
  child.Start({child.Path("None.wav")}, DeviceEnv(child, Device::Sim));
  EXPECT_EQ(child.Wait(30), 1000 & 0xFF);
  EXPECT_NE(child.Stderr().find("could not be opened"), std::string::npos) << child.Stderr();
}

TEST(PlayErrors, ANonWaveFileIsRefused) {
  RecordChild child;
  WriteWholeFile(child.Path("Junk.wav"), "RIFF\x10\0\0\0AVI junkjunkjunk");
  child.Start({child.Path("Junk.wav")}, DeviceEnv(child, Device::Sim));
  EXPECT_EQ(child.Wait(30), 1000 & 0xFF);
  EXPECT_NE(child.Stderr().find("is not a supportet wave file"), std::string::npos)
      << child.Stderr();
}

// Files made by SoX play, and what reaches the device is SoX's own reading
// of them ("sox in -t raw -"): 16-bit stereo, 8-bit, mu-law and A-law WAV,
// mu-law .au, and a WAV with a LIST chunk before its data.
struct SoxCase {
  const char* pszName;
  const char* pszFile;
  const char* pszOptions;  // output options of "sox -n"
  size_t cbBuffer;
  char chSilence;
};

const SoxCase kSoxFiles[] = {
    {"Stereo16", "S16.wav", "-r 44100 -c 2 -b 16 -e signed-integer", 8192, 0},
    {"Mono8", "U8.wav", "-r 11025 -c 1 -b 8 -e unsigned-integer", 256, char(0x80)},
    // the codes of a zero sample: mu-law 0xFF, A-law 0xD5
    {"MuLawWav", "Mu.wav", "-r 8000 -c 1 -e mu-law", 256, char(0xFF)},
    {"ALawWav", "A.wav", "-r 8000 -c 2 -e a-law", 256, char(0xD5)},
    {"MuLawAu", "Mu.au", "-r 8000 -c 1 -e mu-law", 256, char(0xFF)},
};

class PlaySox : public ::testing::TestWithParam<SoxCase> {};

TEST_P(PlaySox, DeliversWhatSoxDecodes) {
  if (!HaveSox()) GTEST_SKIP() << "sox is not installed";
  const SoxCase& c = GetParam();
  RecordChild child;
  std::string strFile = child.Path(c.pszFile);
  std::string strMake = std::string("sox -n ") + c.pszOptions + " '" + strFile +
                        "' synth 1.3 sine 300-2000 vol 0.7 2>/dev/null";
  ASSERT_EQ(std::system(strMake.c_str()), 0) << strMake;
  std::string strDecode = "sox '" + strFile + "' -t raw '" + child.Path("sox.raw") + "'";
  ASSERT_EQ(std::system(strDecode.c_str()), 0);
  std::string strSox = ReadWholeFile(child.Path("sox.raw"));
  ASSERT_FALSE(strSox.empty());
  ExpectPlayed(Play(child, Device::Sim, {strFile}), strSox, c.cbBuffer, c.chSilence);
}

INSTANTIATE_TEST_SUITE_P(Files, PlaySox, ::testing::ValuesIn(kSoxFiles),
                         [](const auto& info) { return std::string(info.param.pszName); });

// A LIST chunk (as tagging tools write them) between the format and the data
// of a SoX file is skipped.
TEST(PlaySoxList, AListChunkBeforeTheDataIsSkipped) {
  if (!HaveSox()) GTEST_SKIP() << "sox is not installed";
  RecordChild child;
  std::string strFile = child.Path("S16.wav");
  std::string strMake =
      "sox -n -r 22050 -c 2 -b 16 '" + strFile + "' synth 0.7 sine 440 vol 0.5 2>/dev/null";
  ASSERT_EQ(std::system(strMake.c_str()), 0);
  std::string strWav = ReadWholeFile(strFile);
  size_t ulData = strWav.find("data");
  ASSERT_NE(ulData, std::string::npos);
  std::string strInfo = "INFOICMT" + Le32(12) + std::string("Sonilo test\0", 12);
  std::string strList = "LIST" + Le32(strInfo.size()) + strInfo;
  strWav.insert(ulData, strList);
  uint32_t ulRiff = static_cast<uint32_t>(strWav.size() - 8);
  strWav.replace(4, 4, Le32(ulRiff));
  WriteWholeFile(child.Path("List.wav"), strWav);
  ASSERT_EQ(std::system(("sox '" + child.Path("List.wav") + "' -t raw '" + child.Path("sox.raw") +
                         "'").c_str()),
            0);
  std::string strSox = ReadWholeFile(child.Path("sox.raw"));
  ExpectPlayed(Play(child, Device::Alsa, {child.Path("List.wav")}), strSox, 4096, 0);
}

// Hi-res and multichannel files of SoX play unchanged at speed 1, forwards,
// on both devices: what reaches the device is SoX's little-endian raw form
// of the file (for 8-bit linear .au: unsigned, the device's 8-bit format).
struct WideCase {
  const char* pszName;
  const char* pszFile;
  const char* pszOptions;  // output options of "sox -n"
  const char* pszRaw;      // options of the raw reference
  size_t cbBuffer;         // the mixer buffer of the format (whole frames)
  char chSilence;
};

const WideCase kWideFiles[] = {
    {"Pcm24Stereo", "S24.wav", "-r 44100 -c 2 -b 24 -e signed-integer", "", 12288, 0},
    {"Pcm24ThreeChannels", "S24c3.wav", "-r 44100 -c 3 -b 24 -e signed-integer", "", 16380, 0},
    {"Pcm32Mono", "S32.wav", "-r 44100 -c 1 -b 32 -e signed-integer", "", 8192, 0},
    {"Float32Stereo", "F32.wav", "-r 44100 -c 2 -b 32 -e floating-point", "", 16384, 0},
    {"Float64Mono", "F64.wav", "-r 44100 -c 1 -b 64 -e floating-point", "", 16384, 0},
    {"SixChannels16", "C6.wav", "-r 44100 -c 6 -b 16 -e signed-integer", "", 24576, 0},
    {"TenChannelsFloat", "C10.wav", "-r 44100 -c 10 -b 32 -e floating-point", "", 86000, 0},
    {"ThirtyTwoChannels", "C32.wav", "-r 22050 -c 32 -b 24 -e signed-integer", "", 102336, 0},
    {"Au16", "S16.au", "-r 44100 -c 1 -b 16 -e signed-integer", "-L", 4096, 0},
    {"Au24Stereo", "S24.au", "-r 44100 -c 2 -b 24 -e signed-integer", "-L", 12288, 0},
    {"Au32", "S32.au", "-r 44100 -c 1 -b 32 -e signed-integer", "-L", 8192, 0},
    {"AuFloat", "F32.au", "-r 44100 -c 1 -b 32 -e floating-point", "-L", 8192, 0},
    {"AuDouble", "F64.au", "-r 44100 -c 2 -b 64 -e floating-point", "-L", 32768, 0},
    {"Au8", "S8.au", "-r 44100 -c 1 -b 8 -e signed-integer", "-e unsigned-integer", 2048,
     char(0x80)},
};

class PlaySoxWide : public ::testing::TestWithParam<std::tuple<WideCase, Device>> {};

TEST_P(PlaySoxWide, DeliversWhatSoxDecodes) {
  if (!HaveSox()) GTEST_SKIP() << "sox is not installed";
  const WideCase& c = std::get<0>(GetParam());
  RecordChild child;
  std::string strFile = child.Path(c.pszFile);
  std::string strMake = std::string("sox -n ") + c.pszOptions + " '" + strFile +
                        "' synth 0.4 sine 300-2000 vol 0.7 2>/dev/null";
  ASSERT_EQ(std::system(strMake.c_str()), 0) << strMake;
  std::string strDecode =
      "sox '" + strFile + "' -t raw " + c.pszRaw + " '" + child.Path("sox.raw") + "'";
  ASSERT_EQ(std::system(strDecode.c_str()), 0) << strDecode;
  std::string strSox = ReadWholeFile(child.Path("sox.raw"));
  ASSERT_FALSE(strSox.empty());
  const std::string options = c.pszOptions;  // "... -c N -b B ...": the channels and bits of the file
  const size_t cChannels = std::stoul(options.substr(options.find("-c ") + 3));
  const size_t cbSample = std::stoul(options.substr(options.find("-b ") + 3)) / 8;
  const Device dev = std::get<1>(GetParam());
  ExpectPlayed(Play(child, dev, {strFile}), ForDevice(dev, strSox, cChannels, cbSample), c.cbBuffer, c.chSilence);
}

INSTANTIATE_TEST_SUITE_P(Files, PlaySoxWide,
                         ::testing::Combine(::testing::ValuesIn(kWideFiles),
                                            ::testing::Values(Device::Sim, Device::Alsa)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).pszName) +
                                  (std::get<1>(info.param) == Device::Sim ? "Sim" : "Alsa");
                         });

// A device that does not take float samples: the program plays through
// ALSA's plug layer, which converts, and says so in one line.
TEST(PlayPlugFallback, AFormatTheDeviceRefusesPlaysConverted) {
  if (!HaveSox()) GTEST_SKIP() << "sox is not installed";
  RecordChild child;
  std::string strFile = child.Path("F32.wav");
  ASSERT_EQ(std::system(("sox -n -r 8000 -c 1 -b 32 -e floating-point '" + strFile +
                         "' synth 0.5 sine 440 vol 0.5 2>/dev/null").c_str()),
            0);
  child.Start({strFile}, {"ALSA_CONFIG_PATH=" SONILO_ASOUND_TEST_CONF,
                          "SONILO_AUDIO_DEVICES=test_mulaw_out:" + child.Path("out.raw")});
  ASSERT_EQ(child.Wait(30), 0) << child.Stderr();
  const std::string strLine = "does not take FLOAT_LE: ALSA's plug layer converts it\n";
  const std::string strErr = child.Stderr();
  ASSERT_NE(strErr.find(strLine), std::string::npos) << strErr;
  EXPECT_EQ(strErr.find(strLine), strErr.rfind(strLine)) << "one line";
  // 4000 frames of one mu-law byte each, then the last buffer's silence.
  const std::string strOut = ReadWholeFile(child.Path("out.raw"));
  EXPECT_GE(strOut.size(), 4000u);
  EXPECT_LT(strOut.size(), 4000u + 8192u);
  // Decoded to 16 bits, the converted samples follow the file's within
  // one mu-law step.
  WriteWholeFile(child.Path("out4000.raw"), strOut.substr(0, 4000));
  ASSERT_EQ(std::system(("sox -t raw -e mu-law -r 8000 -c 1 '" + child.Path("out4000.raw") +
                         "' -t raw -e signed -b 16 '" + child.Path("out16.raw") + "'").c_str()),
            0);
  ASSERT_EQ(std::system(("sox '" + strFile + "' -t raw -e signed -b 16 '" + child.Path("ref16.raw") +
                         "'").c_str()),
            0);
  const std::string strGot = ReadWholeFile(child.Path("out16.raw"));
  const std::string strRef = ReadWholeFile(child.Path("ref16.raw"));
  ASSERT_EQ(strGot.size(), 8000u);
  ASSERT_EQ(strRef.size(), 8000u);
  size_t cFar = 0;
  for (size_t i = 0; i < 8000; i += 2) {
    const int iGot = int16_t(uint8_t(strGot[i]) | (uint8_t(strGot[i + 1]) << 8));
    const int iRef = int16_t(uint8_t(strRef[i]) | (uint8_t(strRef[i + 1]) << 8));
    if (std::abs(iGot - iRef) > std::abs(iRef) / 16 + 16) ++cFar;
  }
  EXPECT_EQ(cFar, 0u);
}
