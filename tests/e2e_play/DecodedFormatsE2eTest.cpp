// Whole-program playing of the files that libsndfile decodes and of the WAV
// and .au layouts of other tools: each file is made at test time by SoX,
// ffmpeg or libsndfile's sndfile-convert from one source, played on the
// simulated device, and what reaches the device is compared with another
// tool's decoding of the same file: byte for byte for lossless files,
// within one step of 16 bits (the decoders' float rounding) for lossy ones.
// Then the device gets only silence up to the end of the last buffer.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "PlayFiles.h"

namespace {

struct FormatCase {
  const char* pszName;
  const char* pszMake;       // shell command: makes F from the source S (16-bit 44.1 kHz stereo),
                             // T (24-bit 48 kHz stereo) or O (16-bit 48 kHz stereo)
  const char* pszReference;  // shell command: F as raw samples into R
  int iTolerance;            // 0: exact; else 16-bit samples within this many steps
  char chSilence;
};

const FormatCase kFormats[] = {
    {"Flac16", "sox S F.flac", "sox F.flac -t raw R", 0, 0},
    {"Flac24", "sox T F.flac", "sox F.flac -t raw R", 0, 0},
    {"Flac8", "sox S -b 8 F.flac", "sox F.flac -t raw -e unsigned R", 0, char(0x80)},
    {"FlacByFfmpeg", "ffmpeg -i S F.flac", "sox F.flac -t raw R", 0, 0},
    {"Aiff16", "sox S F.aiff", "sox F.aiff -t raw R", 0, 0},
    {"Aifc24", "sox T F.aifc", "sox F.aifc -t raw R", 0, 0},
    {"AiffFloatBySndfile", "sndfile-convert -float32 S F.aiff", "ffmpeg -i F.aiff -f f32le R", 0, 0},
    {"Caf16", "sox S -t caf F.caf", "sox F.caf -t raw R", 0, 0},
    // (SoX scales float files that carry a peak chunk: ffmpeg reads them.)
    {"W64Float", "sox S -e float -b 32 F.w64", "ffmpeg -i F.w64 -f f32le R", 0, 0},
    {"Rf64ByFfmpeg", "ffmpeg -i S -rf64 always F.wav", "ffmpeg -i F.wav -f s16le R", 0, 0},
    {"Rf64BySndfile", "sndfile-convert -pcm24 T F.rf64", "ffmpeg -i F.rf64 -f s24le R", 0, 0},
    {"MsAdpcmWav", "sox S -e ms-adpcm F.wav", "sox F.wav -t raw -e signed -b 16 R", 0, 0},
    {"AifcMuLawBySndfile", "sndfile-convert -ulaw S F.aifc", "ffmpeg -i F.aifc -f s16le R", 0, 0},
    {"OggVorbis", "sox S F.ogg", "sox -D F.ogg -t raw -e signed -b 16 R", 1, 0},
    {"OggVorbisByFfmpeg", "ffmpeg -i S -c:a libvorbis F.ogg", "sox -D F.ogg -t raw -e signed -b 16 R", 1, 0},
    {"OpusByFfmpeg", "ffmpeg -i O -c:a libopus F.opus", "ffmpeg -c:a libopus -i F.opus -f s16le R", 1, 0},
    {"Mp3ByFfmpeg", "ffmpeg -i S F.mp3", "ffmpeg -i F.mp3 -f s16le R", 1, 0},
    {"Mp3BySndfile", "sndfile-convert S F.mp3", "ffmpeg -i F.mp3 -f s16le R", 1, 0},
    // WAV and .au layouts that the WAV reader itself takes.
    {"MuLaw6ChannelsByFfmpeg", "ffmpeg -i S -ac 6 -c:a pcm_mulaw F.wav", "sox F.wav -t raw -e u-law R", 0, char(0xFF)},
    {"ALaw4ChannelsByFfmpeg", "ffmpeg -i S -ac 4 -c:a pcm_alaw F.wav", "sox F.wav -t raw -e a-law R", 0, char(0xD5)},
    {"ALawAuByFfmpeg", "ffmpeg -i S -c:a pcm_alaw -f au F.au", "sox F.au -t raw -e a-law R", 0, char(0xD5)},
    {"ALawAuBySox", "sox S -e a-law F.au", "sox F.au -t raw -e a-law R", 0, char(0xD5)},
    {"ALawAuBySndfile", "sndfile-convert -alaw S F.au", "sox F.au -t raw -e a-law R", 0, char(0xD5)},
    {"Float64x8At384k", "sox -n -r 384000 -c 8 -e float -b 64 F.wav synth 0.3 sine 440",
     "sox F.wav -t raw R", 0, 0},
    {"Pcm32x32At176k", "sox -n -r 176400 -c 32 -b 32 F.wav synth 0.3 sine 440", "sox F.wav -t raw R", 0, 0},
};

std::string Replace(std::string s, const std::string& strDir) {
  std::string strOut;
  for (size_t i = 0; i < s.size(); i++) {
    // The single letters S, T, O, F, R stand for files of the directory.
    const bool fWord = (i == 0 || s[i - 1] == ' ') &&
                       (i + 1 == s.size() || s[i + 1] == ' ' || s[i + 1] == '.');
    if (fWord && std::strchr("STOFR", s[i])) {
      const char* psz = s[i] == 'S' ? "src16.wav" : s[i] == 'T' ? "src24.wav" : s[i] == 'O' ? "src48.wav"
                        : s[i] == 'F' ? "F" : "ref.raw";
      strOut += strDir + "/" + psz;
    } else {
      strOut += s[i];
    }
  }
  return strOut;
}

bool Have(const char* pszTool) {
  return std::system((std::string("command -v ") + pszTool + " >/dev/null 2>&1").c_str()) == 0;
}

int16_t Sample16(const std::string& s, size_t i) {
  return static_cast<int16_t>(static_cast<uint8_t>(s[2 * i]) | (static_cast<uint8_t>(s[2 * i + 1]) << 8));
}

}  // namespace

class PlayDecoded : public ::testing::TestWithParam<FormatCase> {};

TEST_P(PlayDecoded, TheDeviceGetsTheOtherToolsDecoding) {
  const FormatCase& c = GetParam();
  for (const char* pszTool : {"sox", "ffmpeg", "sndfile-convert"})
    if (!Have(pszTool)) GTEST_SKIP() << pszTool << " is not installed (scripts/install-deps)";
  RecordChild child;
  const std::string strDir = child.Dir();
  // Two seconds of two tones, with a little noise so that no coder gets
  // an easy signal.
  ASSERT_TRUE(Shell("cd '" + strDir + "' && sox -n -r 44100 -c 2 -b 16 src16.wav synth 2 sine 440 "
                    "sine 660 synth whitenoise amod 0.1 gain -4 2>/dev/null && "
                    "sox -n -r 48000 -c 2 -b 24 src24.wav synth 2 sine 300 sine 1000 gain -3 && "
                    "sox -n -r 48000 -c 2 -b 16 src48.wav synth 2 sine 500 sine 700 gain -6"));
  const std::string strQuiet = " >/dev/null 2>&1";
  std::string strMake = Replace(c.pszMake, strDir);
  if (strMake.rfind("ffmpeg", 0) == 0) strMake.insert(6, " -nostdin -loglevel error -y");
  ASSERT_TRUE(Shell("cd '" + strDir + "' && " + strMake + strQuiet)) << strMake;
  // The made file: F with the extension of the case.
  std::string strFile;
  for (const char* pszExt : {".flac", ".aiff", ".aifc", ".caf", ".w64", ".wav", ".rf64", ".ogg",
                             ".opus", ".mp3", ".au"})
    if (Shell("test -f '" + strDir + "/F" + pszExt + "'")) strFile = strDir + "/F" + pszExt;
  ASSERT_FALSE(strFile.empty());
  std::string strRef = Replace(c.pszReference, strDir);
  if (strRef.rfind("ffmpeg", 0) == 0) strRef.insert(6, " -nostdin -loglevel error -y");
  ASSERT_TRUE(Shell(strRef + strQuiet)) << strRef;
  const std::string strExpect = ReadWholeFile(strDir + "/ref.raw");
  ASSERT_GT(strExpect.size(), 1000u);

  const std::string strPlayed = Play(child, Device::Sim, {strFile});
  ASSERT_GE(strPlayed.size(), strExpect.size()) << child.Stderr();
  if (c.iTolerance == 0) {
    EXPECT_TRUE(strPlayed.compare(0, strExpect.size(), strExpect) == 0);
  } else {
    size_t cOff = 0;
    int iWorst = 0;
    for (size_t i = 0; i < strExpect.size() / 2; i++) {
      const int d = std::abs(Sample16(strPlayed, i) - Sample16(strExpect, i));
      if (d > c.iTolerance) ++cOff;
      if (d > iWorst) iWorst = d;
    }
    EXPECT_EQ(cOff, 0u) << "worst difference " << iWorst;
  }
  // Only silence behind the data, less than one mixer buffer (at most 1 MiB).
  const std::string strTail = strPlayed.substr(strExpect.size());
  EXPECT_LT(strTail.size(), 1048576u);
  EXPECT_EQ(strTail, std::string(strTail.size(), c.chSilence));
}

INSTANTIATE_TEST_SUITE_P(Formats, PlayDecoded, ::testing::ValuesIn(kFormats),
                         [](const auto& info) { return std::string(info.param.pszName); });

// What no reader takes is refused by name with exit status 232, and the
// device gets nothing.
TEST(PlayDecodedErrors, AnMpeg4FileIsRefusedByName) {
  if (!Have("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  RecordChild child;
  ASSERT_TRUE(Shell("ffmpeg -nostdin -loglevel error -f lavfi -i sine=440:d=0.5 -c:a aac '" +
                    child.Path("Song.m4a") + "'"));
  child.Start({child.Path("Song.m4a")}, DeviceEnv(child, Device::Sim));
  EXPECT_EQ(child.Wait(30), 232);
  EXPECT_NE(child.Stderr().find("file " + child.Path("Song.m4a") + ": MPEG-4 audio is not supported"),
            std::string::npos)
      << child.Stderr();
  EXPECT_EQ(ReadWholeFile(child.Path("out.raw")), "");
}

// A signal while a compressed file plays at the device's own pace (the
// decode-ahead decoding the blocks after the one playing) ends the run as Esc
// does, at once: exit status 27, and what played is the file's beginning.
TEST(PlayDecodedErrors, ASignalEndsThePlayingOfAFlacFile) {
  if (!Have("sox")) GTEST_SKIP() << "SoX is not installed";
  RecordChild child;
  ASSERT_TRUE(Shell("sox -n -r 44100 -c 2 -b 16 '" + child.Path("x.flac") +
                    "' synth 20 sine 300-3000 sine 500 synth pinknoise amod 0.2 gain -4"));
  ASSERT_TRUE(Shell("sox '" + child.Path("x.flac") + "' -t raw '" + child.Path("ref.raw") + "'"));
  child.Start({child.Path("x.flac")}, {"SONILO_AUDIO_DEVICES=sim:play=" + child.Path("out.raw")});
  ASSERT_TRUE(child.WaitForTrace("start", 20)) << child.Stderr();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  child.Signal(SIGTERM);
  EXPECT_EQ(child.Wait(10), 27) << child.Stderr();
  const std::string strPlayed = ReadWholeFile(child.Path("out.raw"));
  const std::string strExpect = ReadWholeFile(child.Path("ref.raw"));
  EXPECT_FALSE(strPlayed.empty());
  EXPECT_LT(strPlayed.size(), strExpect.size() / 2) << "the signal did not end the run";
  EXPECT_EQ(strExpect.compare(0, strPlayed.size(), strPlayed), 0);
}
