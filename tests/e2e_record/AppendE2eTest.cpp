// Whole-program appending ("/app") to files that other tools wrote: the
// new audio follows the old directly (over a pad byte), a "fact" chunk's
// sample count stays true, and a file with chunks behind its data is
// refused and left as it was. The result is checked with SoX's reading.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "PlayFiles.h"

namespace {

const int EXIT_RUN_ERROR = 1000 & 0xFF;

std::string SimCapture(const RecordChild& child) {
  return "SONILO_AUDIO_DEVICES=sim:capture=" + child.Path("in.raw") + ",pace=fast";
}

// Appends 0.1 s of the capture file's bytes to strFile; returns the exit code.
int Append(RecordChild& child, const std::string& strFile, const std::string& strInput) {
  WriteWholeFile(child.Path("in.raw"), strInput);
  child.Start({"/app", "/ct:0.1", strFile}, {SimCapture(child)});
  return child.Wait(30);
}

uint32_t U32At(const std::string& s, size_t o) {
  uint32_t ul = 0;
  std::memcpy(&ul, s.data() + o, 4);
  return ul;
}

// The size field of the chunk with this identifier (after "WAVE"); -1 when
// there is none.
int64_t ChunkField(const std::string& strWav, const std::string& strId, size_t* pcbAt = nullptr) {
  for (size_t o = 12; o + 8 <= strWav.size();) {
    uint32_t ul = U32At(strWav, o + 4);
    if (strWav.compare(o, 4, strId) == 0) {
      if (pcbAt) *pcbAt = o + 8;
      return ul;
    }
    o += 8 + ul + (ul & 1);
  }
  return -1;
}

struct SoxAppendCase {
  const char* pszName;
  const char* pszOptions;  // output options of "sox -n"
  const char* pszLength;   // synth length
  uint32_t ulFrameBytes;
  bool fFact;  // SoX writes a fact chunk (not PCM)
};

const SoxAppendCase kSoxFiles[] = {
    {"Stereo16", "-r 22050 -c 2 -b 16", "0.3", 4, false},
    {"OddMono8", "-r 8000 -c 1 -b 8", "1001s", 1, false},  // 1001 bytes and a pad byte
    {"ALawWithFact", "-r 8000 -c 2 -e a-law", "0.25", 2, true},
    {"MuLawOddWithFact", "-r 8000 -c 1 -e mu-law", "999s", 1, true},
};

}  // namespace

class AppendSox : public ::testing::TestWithParam<SoxAppendCase> {};

TEST_P(AppendSox, SoxReadsTheOldAudioThenTheNew) {
  if (!HaveSox()) GTEST_SKIP() << "sox is not installed";
  const SoxAppendCase& c = GetParam();
  RecordChild child;
  std::string strFile = child.Path("Take.wav");
  ASSERT_TRUE(Shell(std::string("sox -n ") + c.pszOptions + " '" + strFile + "' synth " +
                    c.pszLength + " sine 440 vol 0.5 2>/dev/null"));
  std::string strOld = SoxRaw(child, strFile);
  // No byte 0x7F: SoX reads that mu-law code (-0) as 0xFF (+0).
  std::string strInput = Pattern(100000, 7);
  for (char& ch : strInput)
    if (ch == 0x7F) ch = 0x7E;
  ASSERT_EQ(Append(child, strFile, strInput), 0) << child.Stderr();

  std::string strAll = SoxRaw(child, strFile);
  ASSERT_GT(strAll.size(), strOld.size());
  const size_t cbNew = strAll.size() - strOld.size();
  EXPECT_EQ(cbNew % c.ulFrameBytes, 0u);
  EXPECT_TRUE(strAll.compare(0, strOld.size(), strOld) == 0) << "the old audio changed";
  EXPECT_TRUE(strAll.compare(strOld.size(), cbNew, strInput, 0, cbNew) == 0)
      << "the new audio is not the input";
  // The data chunk ends the file, and a fact chunk counts all frames.
  std::string strWav = ReadWholeFile(strFile);
  size_t cbAt = 0;
  ASSERT_EQ(ChunkField(strWav, "data", &cbAt), int64_t(strAll.size()));
  EXPECT_EQ(cbAt + strAll.size(), strWav.size());
  EXPECT_EQ(U32At(strWav, 4), strWav.size() - 8);
  ASSERT_EQ(ChunkField(strWav, "fact", &cbAt) >= 0, c.fFact);
  if (c.fFact) {
    EXPECT_EQ(U32At(strWav, cbAt), strAll.size() / c.ulFrameBytes);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, AppendSox, ::testing::ValuesIn(kSoxFiles),
                         [](const auto& info) { return std::string(info.param.pszName); });

// A file of a small writer with an odd data size and its pad byte: the new
// samples follow the old ones directly.
TEST(AppendHandMade, ThePadByteIsOverwritten) {
  RecordChild child;
  std::string strOld = Pattern(777, 2);
  std::string strFile = child.Path("Odd.wav");
  WriteWholeFile(strFile, Wav(8, 8000, 1, strOld));
  ASSERT_EQ(ReadWholeFile(strFile).size(), 44u + 777u + 1u);
  std::string strInput = Pattern(5000, 3);
  ASSERT_EQ(Append(child, strFile, strInput), 0) << child.Stderr();
  std::string strWav = ReadWholeFile(strFile);
  ASSERT_EQ(strWav.size(), 44u + 777u + 800u);  // 0.1 s at 8000 Hz
  EXPECT_EQ(U32At(strWav, 40), 777u + 800u);
  EXPECT_TRUE(strWav.substr(44) == strOld + strInput.substr(0, 800));
}

// Chunks behind the data would end up inside the audio: the file is
// refused with a message that says why, and nothing of it changes.
TEST(AppendHandMade, AFileWithAChunkAfterItsDataIsRefusedUnchanged) {
  for (const std::string& strTail :
       {Chunk("LIST", "INFOICMT" + Le32(4) + "note"), Chunk("id3 ", Pattern(3001, 5))}) {
    RecordChild child;
    std::string strFile = child.Path("Tagged.wav");
    std::string strWav = Wav(16, 8000, 2, Pattern(4000, 1), "", strTail);
    WriteWholeFile(strFile, strWav);
    EXPECT_EQ(Append(child, strFile, Pattern(5000, 3)), EXIT_RUN_ERROR);
    EXPECT_NE(child.Stderr().find("has chunks after its audio data"), std::string::npos)
        << child.Stderr();
    EXPECT_TRUE(ReadWholeFile(strFile) == strWav);
  }
}

// A file that was there before is never removed, even when nothing could
// be appended.
TEST(AppendHandMade, AFailingDeviceLeavesTheFileAsItWas) {
  RecordChild child;
  std::string strFile = child.Path("Keep.wav");
  std::string strWav = Wav(16, 8000, 1, "");
  WriteWholeFile(strFile, strWav);
  child.Start({"/app", "/i:5", strFile}, {SimCapture(child)});
  EXPECT_EQ(child.Wait(30), EXIT_RUN_ERROR);
  EXPECT_TRUE(ReadWholeFile(strFile) == strWav);
}
