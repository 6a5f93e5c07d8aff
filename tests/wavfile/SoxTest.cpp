// CWav against a real reader and writer: SoX reads the files written here,
// and the files SoX writes are read here with the same samples.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "WavFixture.h"

namespace {

// Standard output of a shell command; fOk is false when it failed.
std::string Shell(const std::string& strCommand, bool* pfOk = nullptr) {
  std::string strOut;
  // Standard error is dropped, so warnings never mix with the samples or header values read here.
  FILE* p = ::popen((strCommand + " 2>/dev/null").c_str(), "r");
  if (!p) {
    if (pfOk) *pfOk = false;
    return strOut;
  }
  char ach[4096];
  size_t cb;
  while ((cb = std::fread(ach, 1, sizeof ach, p)) > 0) strOut.append(ach, cb);
  // pclose returns the wait status, which is 0 only if the command exited normally with code 0.
  const int rc = ::pclose(p);
  if (pfOk) *pfOk = rc == 0;
  return strOut;
}

// soxi ends its answer with a newline, which would spoil the comparisons with plain strings.
std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

// Adds a check for SoX to the directory fixture: where the program cannot be run, the tests are
// skipped, not failed.
class WavSox : public WavDir {
 protected:
  void SetUp() override {
    WavDir::SetUp();
    if (std::system("sox --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "SoX is not installed";
  }
  // Returns one header field as text, chosen by the option. The path goes between plain single
  // quotes and so must not contain one.
  std::string Soxi(const std::string& strOption, const std::string& strPath) {
    return Trim(Shell("soxi " + strOption + " '" + strPath + "'"));
  }
};

TEST_F(WavSox, SoxReadsTheFilesWrittenHere) {
  const struct {
    const char* pszName;
    WavFormat f;
    const char* pszEncoding;
    ULONG cFrames;
  } cases[] = {
      {"pcm16-stereo", {16, 44100, 1, 2}, "Signed Integer PCM", 22050},
      {"pcm16-mono", {16, 8000, 1, 1}, "Signed Integer PCM", 8000},
      {"pcm8-mono", {8, 11025, 1, 1}, "Unsigned Integer PCM", 5513},
      {"mulaw", {8, 8000, 7, 1}, "u-law", 4000},
      {"alaw", {8, 8000, 6, 2}, "A-law", 2000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszName);
    const std::string strPath = Path(std::string(c.pszName) + ".wav");
    // Bytes per frame over all channels: 16 bits in stereo give 16 / 8 x 2 = 4.
    const ULONG ulBlock = c.f.ulBits / 8 * c.f.ulChannels;
    std::string strData = Pattern(c.cFrames * ulBlock);
    // mu-law has two codes for zero; SoX's copy gives 0x7F back as 0xFF.
    for (char& ch : strData)
      if (ch == '\x7F') ch = '\x7E';
    {
      // The inner block destroys wav before SoX opens the file.
      CWav wav;
      // OpenMessage takes a pointer to a format that may be changed, while the table is const, so
      // it gets a copy.
      WavFormat f = c.f;
      ASSERT_EQ(OpenMessage(wav, strPath, WAV_MODE_CREATE, &f), "");
      // Writing in pieces checks that the sizes add up over several calls. The 5513 bytes of
      // pcm8-mono go out as five pieces of 1000 and one of 513, an odd total.
      for (size_t i = 0; i < strData.size(); i += 1000) {
        const std::string strPiece = strData.substr(i, 1000);
        ASSERT_EQ(wav.Write(strPiece.data(), static_cast<ULONG>(strPiece.size()), nullptr),
                  NO_ERROR);
      }
    }
    EXPECT_EQ(Soxi("-r", strPath), std::to_string(c.f.ulRate));
    EXPECT_EQ(Soxi("-c", strPath), std::to_string(c.f.ulChannels));
    EXPECT_EQ(Soxi("-b", strPath), std::to_string(c.f.ulBits));
    EXPECT_EQ(Soxi("-e", strPath), c.pszEncoding);
    EXPECT_EQ(Soxi("-s", strPath), std::to_string(c.cFrames)) << "samples per channel";
    // The duration in seconds, such as 22050 / 44100 = 0.5. It arrives as decimal text, hence the
    // tolerance.
    EXPECT_NEAR(std::atof(Soxi("-D", strPath).c_str()),
                static_cast<double>(c.cFrames) / c.f.ulRate, 1e-6);
    bool fOk = false;
    // Raw output has no header and keeps the file's own encoding, so it can be compared byte for
    // byte with the data written.
    const std::string strRaw = Shell("sox '" + strPath + "' -t raw -", &fOk);
    EXPECT_TRUE(fOk);
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing the whole binary data.
    EXPECT_TRUE(strRaw == strData) << "SoX reads back the samples written";
  }
}

// Inserts a LIST chunk between "WAVE" and the first chunk of a RIFF file.
std::string WithListChunk(const std::string& strRiff, const std::string& strComment) {
  // The body is "INFO" and one ICMT entry with its own length. No padding is added to that entry,
  // so the comment should have an even length, like the 8 characters of "take one".
  const std::string strList = Chunk("LIST", "INFOICMT" + Le32(static_cast<uint32_t>(
                                                             strComment.size())) + strComment);
  // The first 12 bytes are "RIFF", the size and "WAVE".
  std::string s = strRiff.substr(0, 12) + strList + strRiff.substr(12);
  // The size at offset 4 counts everything after the first 8 bytes, so it must grow with the
  // inserted chunk.
  s.replace(4, 4, Le32(static_cast<uint32_t>(s.size() - 8)));
  return s;
}

TEST_F(WavSox, FilesWrittenBySoxAreReadWithTheSameSamples) {
  const std::string strSox = Path("sox.wav");
  bool fOk = false;
  Shell("sox -n -r 8000 -c 1 -b 16 --comment 'take one' '" + strSox + "' synth 0.1 sine 440", &fOk);
  ASSERT_TRUE(fOk);
  // SoX 14 keeps comments of WAV files to itself: the LIST chunk is added here,
  // and SoX still reads the result.
  const std::string strPath = Path("list.wav");
  WriteFile(strPath, WithListChunk(ReadFile(strSox), "take one"));
  ASSERT_EQ(Soxi("-s", strPath), "800");

  const std::string strReference = Shell("sox '" + strPath + "' -t raw -", &fOk);
  ASSERT_TRUE(fOk);
  // 0.1 seconds at 8000 Hz are 800 samples of 2 bytes.
  ASSERT_EQ(strReference.size(), 1600u);
  CWav wav;
  WavFormat f;
  ASSERT_EQ(OpenMessage(wav, strPath, WAV_MODE_READ, &f), "");
  EXPECT_EQ(f.ulRate, 8000u);
  EXPECT_EQ(f.ulChannels, 1u);
  EXPECT_EQ(f.ulBits, 16u);
  EXPECT_EQ(f.ulTag, 1u);
  EXPECT_TRUE(ReadAll(wav, 512) == strReference);
}

TEST_F(WavSox, FloatFilesOfSoxWithExtensibleFormatAndFactChunk) {
  const std::string strPath = Path("float.wav");
  bool fOk = false;
  // SoX's default for a synthesised mono file: 32-bit float in the
  // extensible format (a 40-byte format chunk), then a fact chunk.
  Shell("sox -n -r 8000 -c 1 '" + strPath + "' synth 0.05 sine 300", &fOk);
  ASSERT_TRUE(fOk);
  const std::string strReference = Shell("sox '" + strPath + "' -t raw -", &fOk);
  ASSERT_TRUE(fOk);
  CWav wav;
  WavFormat f;
  ASSERT_EQ(OpenMessage(wav, strPath, WAV_MODE_READ, &f), "");
  EXPECT_EQ(f.ulTag, 0xFFFEu) << "the extensible tag; 24 format bytes skipped";
  EXPECT_EQ(f.ulBits, 32u);
  EXPECT_EQ(f.ulChannels, 1u);
  EXPECT_EQ(wav.BlockAlign(), 4u);
  const std::string strFile = ReadFile(strPath);
  // The format chunk starts at 12 with its size at 16. Its 40 bytes begin at 20, so the next
  // chunk's name stands at 60.
  EXPECT_EQ(GetLe32(strFile, 16), 40u);
  EXPECT_EQ(strFile.substr(60, 4), "fact");
  EXPECT_TRUE(ReadAll(wav) == strReference);
}

TEST_F(WavSox, SunMuLawFilesOfSox) {
  const std::string strPath = Path("x.au");
  bool fOk = false;
  Shell("sox -n -r 8000 -c 1 -e mu-law '" + strPath + "' synth 0.1 sine 440", &fOk);
  ASSERT_TRUE(fOk);
  const std::string strReference = Shell("sox '" + strPath + "' -t raw -e mu-law -", &fOk);
  ASSERT_TRUE(fOk);
  ASSERT_EQ(strReference.size(), 800u);
  CWav wav;
  WavFormat f;
  ASSERT_EQ(OpenMessage(wav, strPath, WAV_MODE_READ, &f), "");
  EXPECT_EQ(f.ulTag, 7u);
  EXPECT_EQ(f.ulBits, 8u);
  EXPECT_EQ(f.ulRate, 8000u);
  EXPECT_EQ(f.ulChannels, 1u);
  EXPECT_TRUE(ReadAll(wav) == strReference);

  // A-law (encoding 27) plays as format tag 6, its bytes as SoX reads them.
  Shell("sox -n -r 8000 -c 1 -e a-law '" + Path("alaw.au") + "' synth 0.01 sine 440", &fOk);
  ASSERT_TRUE(fOk);
  const std::string strALaw = Shell("sox '" + Path("alaw.au") + "' -t raw -e a-law -", &fOk);
  ASSERT_TRUE(fOk);
  ASSERT_EQ(strALaw.size(), 80u);
  CWav wavALaw;
  ASSERT_EQ(OpenMessage(wavALaw, Path("alaw.au"), WAV_MODE_READ, &f), "");
  EXPECT_EQ(f.ulTag, 6u);
  EXPECT_TRUE(ReadAll(wavALaw) == strALaw);
}

}  // namespace
