// "-" plays standard input: a WAV or .au stream from a pipe, whatever its
// size fields say, and a regular file given as standard input.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "PlayFiles.h"
#include "RecordChild.h"

namespace {

std::string Be32(uint32_t ul) {
  return std::string{char(ul >> 24), char(ul >> 16), char(ul >> 8), char(ul)};
}

// The WAV file with both size fields replaced.
std::string WithSizes(std::string strWav, uint32_t ulRiff, uint32_t ulData) {
  strWav.replace(4, 4, Le32(ulRiff));
  strWav.replace(40, 4, Le32(ulData));
  return strWav;
}

// A Sun/NeXT file: 16-bit big-endian linear samples of strLe (given
// little-endian), with the data size field ulSize.
std::string Au16(uint32_t ulRate, uint32_t ulChannels, const std::string& strLe, uint32_t ulSize) {
  std::string strBe = strLe;
  for (size_t i = 0; i + 1 < strBe.size(); i += 2) std::swap(strBe[i], strBe[i + 1]);
  return ".snd" + Be32(24) + Be32(ulSize) + Be32(3) + Be32(ulRate) + Be32(ulChannels) + strBe;
}

// Runs "FEED | sonilo ARGS" (FEED writes the stream) on the simulated
// device; returns the exit code, the played bytes in *pstrPlayed.
int PlayFromPipe(const RecordChild& child, const std::string& strFeed, const std::string& strArgs,
                 std::string* pstrPlayed) {
  const std::string strCommand = strFeed + " | env SONILO_AUDIO_DEVICES='sim:play=" +
                                 child.Path("out.raw") + ",pace=fast' '" SONILO_BIN "' " +
                                 strArgs + " > '" + child.Path("log") + "' 2>&1";
  const int iStatus = std::system(strCommand.c_str());
  *pstrPlayed = ReadWholeFile(child.Path("out.raw"));
  return WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : -1;
}

struct PipeCase {
  const char* pszName;
  bool fAu;
  uint32_t ulSizeField;  // the data size field; kReal: the data's own size
  size_t cbPlayed;       // bytes of the data that play
};

constexpr uint32_t kReal = 1;
constexpr size_t kData = 10000;  // 8000 Hz 16-bit mono: 256-byte buffers

const PipeCase kPipeCases[] = {
    {"WavSizeZero", false, 0, kData},
    {"WavSizeAllOnes", false, 0xFFFFFFFFu, kData},
    {"WavRealSize", false, kReal, kData},
    {"WavSizeShorterThanTheStream", false, 6000, 6000},
    {"WavSizeLongerThanTheStream", false, 50000, kData},
    {"AuSizeAllOnes", true, 0xFFFFFFFFu, kData},
    {"AuSizeZero", true, 0, kData},
    {"AuRealSize", true, kReal, kData},
};

class PlayStdin : public ::testing::TestWithParam<PipeCase> {};

// The stream's bytes, in order, then silence up to a whole buffer; exit 0.
TEST_P(PlayStdin, APipePlaysItsDataToTheEnd) {
  const PipeCase& c = GetParam();
  RecordChild child;
  const std::string strData = Pattern(kData, 11);
  const uint32_t ulSize = c.ulSizeField == kReal ? uint32_t(kData) : c.ulSizeField;
  const std::string strFile = c.fAu ? Au16(8000, 1, strData, ulSize)
                                    : WithSizes(Wav(16, 8000, 1, strData), ulSize == 0xFFFFFFFFu
                                                                               ? ulSize
                                                                               : ulSize + 36,
                                                ulSize);
  WriteWholeFile(child.Path("in"), strFile);
  std::string strPlayed;
  ASSERT_EQ(PlayFromPipe(child, "cat '" + child.Path("in") + "'", "-", &strPlayed), 0)
      << ReadWholeFile(child.Path("log"));
  ExpectPlayed(strPlayed, strData.substr(0, c.cbPlayed), 256, 0);
}

INSTANTIATE_TEST_SUITE_P(Streams, PlayStdin, ::testing::ValuesIn(kPipeCases),
                         [](const auto& info) { return std::string(info.param.pszName); });

// A writer that sends the stream in small pieces with pauses: every byte
// plays, none twice, and the end comes when the writer closes the pipe.
TEST(PlayStdinPipe, ASlowWriterPlaysWhole) {
  RecordChild child;
  const std::string strData = Pattern(3 * 4096, 12);
  const std::string strFile = WithSizes(Wav(16, 8000, 1, strData), 0xFFFFFFFFu, 0xFFFFFFFFu);
  WriteWholeFile(child.Path("in"), strFile);
  const std::string strFeed = "( for i in 0 1 2 3 4 5 6; do dd if='" + child.Path("in") +
                              "' bs=2048 skip=$i count=1 2>/dev/null; sleep 0.05; done )";
  std::string strPlayed;
  ASSERT_EQ(PlayFromPipe(child, strFeed, "-", &strPlayed), 0) << ReadWholeFile(child.Path("log"));
  ExpectPlayed(strPlayed, strData, 256, 0);
}

int NumberIn(const std::string& strPath) {
  std::ifstream in(strPath);
  int i = -1;
  in >> i;
  return in ? i : -1;
}

// A signal ends the run while the writer sends nothing more: the fill that
// waits for data gives up, the exit status is 27, long before the writer
// would close the pipe.
TEST(PlayStdinPipe, ASignalEndsTheRunWhileThePipeIsSilent) {
  RecordChild child;
  const std::string strData = Pattern(2000, 15);
  WriteWholeFile(child.Path("in"), WithSizes(Wav(16, 8000, 1, strData), 0, 0));
  const std::string strFeed = "sh -c 'echo $$ > \"$0/feeder\"; cat \"$0/in\"; exec sleep 30' '" +
                              child.Dir() + "'";
  // The player runs in the background to have its own ID: its standard
  // input goes through descriptor 3 (not /dev/null, as for a plain "&").
  const std::string strPlayer = "sh -c 'exec 3<&0; env SONILO_AUDIO_DEVICES=\"sim:play=$0/out.raw\" "
                                "SONILO_AUDIO_TRACE=\"$0/trace\" \"$1\" - <&3 3<&- > \"$0/log\" 2>&1 & "
                                "echo $! > \"$0/pid\"; wait $!; echo $? > \"$0/rc\"' '" +
                                child.Dir() + "' '" SONILO_BIN "'";
  ASSERT_EQ(std::system(("( " + strFeed + " | " + strPlayer + " ) &").c_str()), 0);
  ASSERT_TRUE(child.WaitForTrace("start", 10)) << ReadWholeFile(child.Path("log"));
  const int iPid = NumberIn(child.Path("pid"));
  ASSERT_GT(iPid, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // most of the data has played
  ASSERT_EQ(kill(iPid, SIGTERM), 0);
  int iRc = -1;
  for (int i = 0; i < 100 && iRc < 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    iRc = NumberIn(child.Path("rc"));
  }
  const int iFeeder = NumberIn(child.Path("feeder"));
  if (iFeeder > 0) kill(iFeeder, SIGTERM);
  EXPECT_EQ(iRc, 27) << "the run did not end within 5 s: " << ReadWholeFile(child.Path("log"));
  // What played before the end is the stream's beginning; a fill that
  // waited for more may have played what it had, padded with silence.
  const std::string strPlayed = ReadWholeFile(child.Path("out.raw"));
  EXPECT_FALSE(strPlayed.empty());
  const size_t cbAudio = std::min(strPlayed.size(), strData.size());
  EXPECT_EQ(strData.compare(0, cbAudio, strPlayed, 0, cbAudio), 0);
  EXPECT_EQ(strPlayed.find_first_not_of('\0', cbAudio), std::string::npos)
      << "behind the stream's bytes only silence";
}

// Other speeds read a little of the stream again: from a pipe they play
// exactly what they play from the file.
TEST(PlayStdinPipe, SpeedsPlayAsFromTheFile) {
  for (const char* pszSpeed : {"--speed=2", "--speed=0.7 --quality=high"}) {
    RecordChild child;
    const std::string strData = Pattern(6 * 4096, 16);
    WriteWholeFile(child.Path("in.wav"), WithSizes(Wav(16, 22050, 2, strData), 0, 0));
    std::string strFromPipe, strFromFile;
    ASSERT_EQ(PlayFromPipe(child, "cat '" + child.Path("in.wav") + "'",
                           std::string(pszSpeed) + " -", &strFromPipe), 0)
        << pszSpeed << ": " << ReadWholeFile(child.Path("log"));
    ASSERT_EQ(PlayFromPipe(child, "true", std::string(pszSpeed) + " '" + child.Path("in.wav") + "'",
                           &strFromFile), 0)
        << pszSpeed << ": " << ReadWholeFile(child.Path("log"));
    EXPECT_GT(strFromFile.size(), strData.size() / 3) << pszSpeed;
    EXPECT_TRUE(strFromPipe == strFromFile) << pszSpeed << ": " << strFromPipe.size() << " bytes from the pipe, "
                                            << strFromFile.size() << " from the file";
  }
}

// A start time cannot be reached on a pipe: it plays from where it stands.
TEST(PlayStdinPipe, AStartTimePlaysFromTheStart) {
  RecordChild child;
  const std::string strData = Pattern(kData, 13);
  WriteWholeFile(child.Path("in"), WithSizes(Wav(16, 8000, 1, strData), 0, 0));
  std::string strPlayed;
  ASSERT_EQ(PlayFromPipe(child, "cat '" + child.Path("in") + "'", "/st:0.25 -", &strPlayed), 0)
      << ReadWholeFile(child.Path("log"));
  ExpectPlayed(strPlayed, strData, 256, 0);
}

// What is no stream is refused with exit 232: other data, a cut header,
// nothing at all.
TEST(PlayStdinPipe, NoStreamIsRefused) {
  for (const char* pszFeed : {"printf 'no sound at all, just words'",
                              "head -c 30 /dev/zero | tr '\\0' 'R'", "true"}) {
    RecordChild child;
    std::string strPlayed;
    EXPECT_EQ(PlayFromPipe(child, pszFeed, "-", &strPlayed), 232) << pszFeed;
    EXPECT_NE(ReadWholeFile(child.Path("log")).find("file - is not a supportet wave file"),
              std::string::npos)
        << pszFeed << ": " << ReadWholeFile(child.Path("log"));
  }
}

// A regular file as standard input plays as a file: its window works.
TEST(PlayStdinPipe, ARegularFileOnStandardInputSeeks) {
  RecordChild child;
  const std::string strData = Pattern(3 * 16000, 14);
  WriteWholeFile(child.Path("in.wav"), Wav(16, 8000, 1, strData));
  const std::string strCommand = "env SONILO_AUDIO_DEVICES='sim:play=" + child.Path("out.raw") +
                                 ",pace=fast' '" SONILO_BIN "' /st:1 /ct:0.5 - < '" +
                                 child.Path("in.wav") + "' > '" + child.Path("log") + "' 2>&1";
  ASSERT_EQ(std::system(strCommand.c_str()), 0) << ReadWholeFile(child.Path("log"));
  ExpectPlayed(ReadWholeFile(child.Path("out.raw")), strData.substr(16000, 8000), 256, 0);
}

}  // namespace
