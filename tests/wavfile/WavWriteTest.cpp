// CWav writing: the 44-byte header for each recording format, sizes at
// close and while recording, append (keeping a file's own layout), replace,
// standard output, sizes of 4 GiB and more, and the full-disk retry.
#include <fcntl.h>
#include <gtest/gtest.h>

#include "SmallTmpfsDir.h"
#include <sys/mount.h>
#include <unistd.h>

#include <vector>

#include "WavFixture.h"

namespace {

// Each test writes through one CWav and then reads the file back as raw bytes, so header and
// samples are checked without the CWav reader.
class WavWrite : public WavDir {
 protected:
  // Creates strName in mode 1 with the given format.
  void Create(CWav& wav, const std::string& strName, WavFormat f,
              ULONG ulMode = WAV_MODE_CREATE) {
    // The ASSERT leaves only Create, so after a failed open the calling test still goes on. The
    // open gets a pointer to f, a by-value copy, so whatever it stores there never reaches the
    // caller.
    ASSERT_EQ(OpenMessage(wav, strName, ulMode, &f), "");
  }
  // Writes all of s in one call and hands back both the return code and the byte count. The count
  // is preset to 0xDEAD, so a Write that leaves it unset shows up in a comparison.
  static APIRET Put(CWav& wav, const std::string& s, ULONG* pcb = nullptr) {
    ULONG cb = 0xDEAD;
    const APIRET rc = wav.Write(s.data(), static_cast<ULONG>(s.size()), &cb);
    if (pcb) *pcb = cb;
    return rc;
  }
};

// The header fields of a 44-byte header in a file.
void ExpectHeader(const std::string& strFile, uint16_t usTag, uint16_t usChannels,
                  uint32_t ulRate, uint16_t usBits, uint16_t usBlock, uint32_t ulAvg,
                  uint32_t ulData) {
  // The reads below go up to byte 43, so a shorter file must stop here. This ends only
  // ExpectHeader, not the test that called it.
  ASSERT_GE(strFile.size(), 44u);
  EXPECT_EQ(strFile.substr(0, 4), "RIFF");
  // The RIFF size leaves out the first 8 bytes: 44 - 8 = 36 header bytes plus the data. 1000 bytes
  // of data give 1036.
  EXPECT_EQ(GetLe32(strFile, 4), ulData + 36);
  EXPECT_EQ(strFile.substr(8, 8), "WAVEfmt ");
  // The fmt chunk has 16 bytes for every tag written here, the non-PCM ones included, which keeps
  // the data at offset 44.
  EXPECT_EQ(GetLe32(strFile, 16), 16u);
  EXPECT_EQ(GetLe16(strFile, 20), usTag);
  EXPECT_EQ(GetLe16(strFile, 22), usChannels);
  EXPECT_EQ(GetLe32(strFile, 24), ulRate);
  EXPECT_EQ(GetLe32(strFile, 28), ulAvg);
  EXPECT_EQ(GetLe16(strFile, 32), usBlock);
  EXPECT_EQ(GetLe16(strFile, 34), usBits);
  EXPECT_EQ(strFile.substr(36, 4), "data");
  EXPECT_EQ(GetLe32(strFile, 40), ulData);
}

TEST_F(WavWrite, EmptyRecordingClosesInto44Bytes) {
  {
    CWav wav;
    Create(wav, Path("empty.wav"), {16, 44100, 1, 2});
    EXPECT_EQ(wav.fWriteMode, 1u);
    EXPECT_EQ(wav.Close(), NO_ERROR);
  }
  const std::string s = ReadFile(Path("empty.wav"));
  EXPECT_EQ(s.size(), 44u);
  ExpectHeader(s, 1, 2, 44100, 16, 4, 176400, 0);
}

TEST_F(WavWrite, HeaderForEachRecordingFormat) {
  // usBlock is bits / 8 * channels and ulAvg is rate * usBlock: 8-bit stereo at 11025 Hz gives 2
  // and 22050. The adpcm row follows the same rule with its 16 bits: 4 and 176400.
  const struct {
    const char* pszName;
    WavFormat f;
    uint16_t usBlock;
    uint32_t ulAvg;
  } cases[] = {
      {"pcm16", {16, 44100, 1, 2}, 4, 176400},
      {"pcm16-mono", {16, 22050, 1, 1}, 2, 44100},
      {"pcm8", {8, 8000, 1, 1}, 1, 8000},
      {"pcm8-stereo", {8, 11025, 1, 2}, 2, 22050},
      {"mulaw", {8, 8000, 0x0101, 2}, 2, 16000},
      {"alaw", {8, 22050, 0x0102, 1}, 1, 22050},
      {"adpcm", {16, 44100, 0x0103, 2}, 4, 176400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszName);
    const std::string strPath = Path(std::string(c.pszName) + ".wav");
    // 1000 frames of the row's own block size, so the data ends on a frame boundary for every
    // format.
    const std::string strData = Pattern(c.usBlock * 1000u);
    {
      CWav wav;
      Create(wav, strPath, c.f);
      // The complete header is in the file as soon as the open returns, with a data size of 0 and
      // so a RIFF size of 36.
      ExpectHeader(ReadFile(strPath), static_cast<uint16_t>(c.f.ulTag),
                   static_cast<uint16_t>(c.f.ulChannels), c.f.ulRate,
                   static_cast<uint16_t>(c.f.ulBits), c.usBlock, c.ulAvg, 0);
      ULONG cb = 0;
      ASSERT_EQ(Put(wav, strData, &cb), NO_ERROR);
      EXPECT_EQ(cb, strData.size());
      EXPECT_EQ(wav.qwDataSize, _qword(strData.size()));
    }  // the destructor closes
    const std::string s = ReadFile(strPath);
    ExpectHeader(s, static_cast<uint16_t>(c.f.ulTag), static_cast<uint16_t>(c.f.ulChannels),
                 c.f.ulRate, static_cast<uint16_t>(c.f.ulBits), c.usBlock, c.ulAvg,
                 static_cast<uint32_t>(strData.size()));
    EXPECT_EQ(s.substr(44), strData);
  }
}

TEST_F(WavWrite, CreateRefusesAnExistingFileAndReplaceReplacesIt) {
  WriteFile(Path("old.wav"), "keep me");
  CWav wav;
  WavFormat f{16, 8000, 1, 1};
  EXPECT_EQ(OpenMessage(wav, Path("old.wav"), WAV_MODE_CREATE, &f),
            "file " + Path("old.wav") +
                " exists: /o overwrites it, /app appends to it, /cfn records under a new name");
  EXPECT_EQ(ReadFile(Path("old.wav")), "keep me");
  EXPECT_EQ(wav.fNameTaken, 1u);  // the caller may try another name
  // A failure of another kind is no taken name.
  EXPECT_NE(OpenMessage(wav, Path("none/new.wav"), WAV_MODE_CREATE, &f), "");
  EXPECT_EQ(wav.fNameTaken, 0u);
  // The same object opens again after two failed attempts, so neither may leave state behind that
  // disturbs this one.
  ASSERT_EQ(OpenMessage(wav, Path("old.wav"), WAV_MODE_REPLACE, &f), "");
  EXPECT_EQ(wav.fNameTaken, 0u);
  ASSERT_EQ(Put(wav, "abcd"), NO_ERROR);
  // The sizes reach the header at close, and wav lives until the test ends, so it has to be closed
  // before the file is read.
  wav.Close();
  const std::string s = ReadFile(Path("old.wav"));
  ExpectHeader(s, 1, 1, 8000, 16, 2, 16000, 4);
  EXPECT_EQ(s.substr(44), "abcd");
}

TEST_F(WavWrite, HeaderThatCannotBeWrittenIsReported) {
  CWav wav;
  WavFormat f{16, 8000, 1, 1};
  // The device can be opened but fails each write for lack of space, so the header is the first
  // thing that goes wrong.
  EXPECT_EQ(OpenMessage(wav, "/dev/full", WAV_MODE_REPLACE, &f),
            " error 50112 on writing header of file /dev/full")
      << "a device that is full with space to spare on its file system";
  EXPECT_EQ(wav.file.Handle(), 0u);
}

TEST_F(WavWrite, WriteSizesKeepsTheFileUsableWhileRecording) {
  const std::string strPath = Path("live.wav");
  CWav wav;
  Create(wav, strPath, {16, 8000, 1, 1});
  const std::string a = Pattern(1000), b = Pattern(24, 7);
  ASSERT_EQ(Put(wav, a), NO_ERROR);
  // Updating the sizes means writing near the start of the file. The next Put shows that the file
  // pointer is back behind the data: left at offset 44, b would overwrite the start of a.
  EXPECT_EQ(wav.WriteSizes(), NO_ERROR);
  std::string s = ReadFile(strPath);
  ExpectHeader(s, 1, 1, 8000, 16, 2, 16000, 1000);
  ASSERT_EQ(Put(wav, b), NO_ERROR);  // goes on behind the data
  s = ReadFile(strPath);
  EXPECT_EQ(s.size(), 44u + 1024u);
  EXPECT_EQ(s.substr(44), a + b);
  EXPECT_EQ(GetLe32(s, 40), 1000u) << "sizes change only when asked";
  wav.Close();
  ExpectHeader(ReadFile(strPath), 1, 1, 8000, 16, 2, 16000, 1024);
  EXPECT_EQ(wav.WriteSizes(), NO_ERROR) << "nothing to do when closed";
}

TEST_F(WavWrite, AppendToA44ByteFileContinuesItsData) {
  const std::string strPath = Path("app.wav");
  const std::string a = Pattern(400), b = Pattern(120, 3);
  {
    CWav wav;
    // The inner block ends before the append, so the destructor has closed the file and stored its
    // size of 400 by then.
    Create(wav, strPath, {16, 22050, 1, 2});
    ASSERT_EQ(Put(wav, a), NO_ERROR);
  }
  CWav wav;
  WavFormat f{8, 1, 7, 9};  // outputs: replaced by the file's format
  ASSERT_EQ(OpenMessage(wav, strPath, WAV_MODE_APPEND, &f), "");
  EXPECT_EQ(f.ulBits, 16u);
  EXPECT_EQ(f.ulRate, 22050u);
  EXPECT_EQ(f.ulTag, 1u);
  EXPECT_EQ(f.ulChannels, 2u);
  // An append starts at the length of the existing data, not at 0: 400 here, then 400 + 120 = 520.
  EXPECT_EQ(wav.GetBytePos(), _qword(400u));
  ASSERT_EQ(Put(wav, b), NO_ERROR);
  EXPECT_EQ(wav.GetBytePos(), _qword(520u));
  wav.Close();
  const std::string s = ReadFile(strPath);
  ExpectHeader(s, 1, 2, 22050, 16, 4, 88200, 520);
  EXPECT_EQ(s.substr(44), a + b);
}

TEST_F(WavWrite, AppendKeepsAFilesOwnLayout) {
  const std::string strPath = Path("own.wav");
  // A LIST chunk in front and an 18-byte fmt chunk move the data away from offset 44. Each chunk
  // takes 26 bytes, so the samples start at 12 + 26 + 26 + 8 = 72 and their size field is at 68. A
  // size written to the fixed offset 40 would land inside the fmt chunk.
  const std::string strHead = Chunk("LIST", "INFOICMT" + Le32(6) + "keep!!") +
                              Chunk("fmt ", FmtFields(1, 1, 8000, 16, Le16(0)));
  const std::string a = Pattern(300), b = Pattern(50, 9);
  const std::string strOld = Riff(strHead + Chunk("data", a));
  WriteFile(strPath, strOld);
  const size_t cbStart = 12 + strHead.size() + 8;
  {
    CWav wav;
    WavFormat f;
    ASSERT_EQ(OpenMessage(wav, strPath, WAV_MODE_APPEND, &f), "");
    ASSERT_EQ(wav.qwDataStart, _qword(cbStart));
    ASSERT_EQ(Put(wav, b), NO_ERROR);
    // An update in the middle of an append must find the moved size field too, 300 + 50 = 350, and
    // leave the file pointer at the end for the second b.
    EXPECT_EQ(wav.WriteSizes(), NO_ERROR);
    std::string s = ReadFile(strPath);
    EXPECT_EQ(GetLe32(s, cbStart - 4), 350u);
    ASSERT_EQ(Put(wav, b), NO_ERROR);
  }
  const std::string s = ReadFile(strPath);
  ASSERT_EQ(s.size(), strOld.size() + 100);
  EXPECT_EQ(GetLe32(s, 4), s.size() - 8) << "RIFF size";
  // The compared range runs from byte 8 up to the data size field, which leaves out the two sizes,
  // the only header fields an append may change.
  EXPECT_EQ(s.substr(8, cbStart - 4 - 8), strOld.substr(8, cbStart - 4 - 8))
      << "the other chunks are untouched";
  EXPECT_EQ(GetLe32(s, cbStart - 4), 400u) << "its own data size field";
  EXPECT_EQ(s.substr(cbStart), a + b + b);
}

TEST_F(WavWrite, AppendRefusesFilesThatAreNoWaveFiles) {
  // A Sun file can be opened for reading but not for appending. The empty file is refused too:
  // only a name that does not exist yet is created.
  const struct {
    const char* pszName;
    std::string strFile;
  } cases[] = {
      {"text.wav", "just some text, no header at all"},
      {"empty.wav", ""},
      {"sun.snd", SunFile(24, 1, 8000, 1, Pattern(40))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszName);
    WriteFile(Path(c.pszName), c.strFile);
    CWav wav;
    WavFormat f{16, 8000, 1, 1};
    EXPECT_EQ(OpenMessage(wav, Path(c.pszName), WAV_MODE_APPEND, &f),
              "file " + Path(c.pszName) + " is not a wave file");
    // Closing comes before the comparison, so anything written at close would be noticed as well.
    wav.Close();
    EXPECT_EQ(ReadFile(Path(c.pszName)), c.strFile) << "left as it was";
  }
}

TEST_F(WavWrite, AppendToANewNameCreatesIt) {
  CWav wav;
  // A leftover position from earlier use. Opening a file that has to be created must set it back
  // to 0.
  wav.qwPos = 77u;
  WavFormat f{8, 8000, 1, 1};
  ASSERT_EQ(OpenMessage(wav, Path("new.wav"), WAV_MODE_APPEND, &f), "");
  EXPECT_EQ(wav.GetBytePos(), _qword());
  ASSERT_EQ(Put(wav, "xyz"), NO_ERROR);
  wav.Close();
  const std::string s = ReadFile(Path("new.wav"));
  // Three bytes are an odd chunk length. The RIFF size is 3 + 36 = 39, and the comparison up to
  // the end of the file shows that no pad byte follows.
  ExpectHeader(s, 1, 1, 8000, 8, 1, 8000, 3);
  EXPECT_EQ(s.substr(44), "xyz");
}

TEST_F(WavWrite, NewFileKeepsFormatAndCountsOn) {
  CWav wav;
  Create(wav, Path("a.wav"), {16, 11025, 1, 2});
  ASSERT_EQ(Put(wav, Pattern(400)), NO_ERROR);
  // NewFile takes only a name and goes on with the format of the open recording. Position and data
  // size part ways here: after the next Put the position is 400 + 40 = 440, while the header of
  // b.wav must say 40.
  ASSERT_EQ(wav.NewFile(Path("b.wav").c_str()), NO_ERROR);
  EXPECT_EQ(wav.GetBytePos(), _qword(400u)) << "the position counts across the files";
  EXPECT_EQ(wav.qwDataSize, _qword());
  ASSERT_EQ(Put(wav, Pattern(40, 5)), NO_ERROR);
  EXPECT_EQ(wav.GetBytePos(), _qword(440u));
  EXPECT_EQ(wav.strName.Text(), Path("b.wav"));
  wav.Close();
  ExpectHeader(ReadFile(Path("a.wav")), 1, 2, 11025, 16, 4, 44100, 400);
  const std::string s = ReadFile(Path("b.wav"));
  ExpectHeader(s, 1, 2, 11025, 16, 4, 44100, 40);
  EXPECT_EQ(s.substr(44), Pattern(40, 5));
  EXPECT_EQ(wav.Close(), 1u) << "closing twice";
}

// Runs in a child process, because it redirects descriptor 1. Each step has its own exit code, so
// a failure tells which one it was, and 0 means that all of them passed.
[[noreturn]] void RecordToStandardOutput(const std::string& strOut) {
  const int fd = ::open(strOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Descriptor 1 must point to the file before CWav opens standard output, or the samples would go
  // elsewhere.
  if (fd < 0 || ::dup2(fd, 1) < 0) _exit(2);
  {
    CWav wav;
    WavFormat f{16, 44100, 1, 2};
    if (OpenMessage(wav, "", WAV_MODE_CREATE, &f) != "") _exit(3);
    if (!wav.file.IsStandardStream()) _exit(4);
    if (::write(1, "text", 4) != 4) _exit(8);  // standard output is standard error now
    ULONG cb = 0;
    const std::string s = Pattern(1000);
    if (wav.Write(s.data(), 1000, &cb) != NO_ERROR || cb != 1000) _exit(5);
    // There is no header to update on standard output, yet the call succeeds, so a recorder can
    // make it regardless of the target.
    if (wav.WriteSizes() != NO_ERROR) _exit(6);
    if (wav.Close() != 1) _exit(7);
  }
  _exit(0);
}

TEST_F(WavWrite, StandardOutputGetsNoHeader) {
  const std::string strOut = Path("stdout.raw");
  EXPECT_EXIT(RecordToStandardOutput(strOut), ::testing::ExitedWithCode(0), "");
  // Exactly the 1000 sample bytes: neither a header nor the "text" written to descriptor 1 in
  // between.
  EXPECT_EQ(ReadFile(strOut), Pattern(1000));
}

TEST_F(WavWrite, SizesOf4GiBAndMoreAreAllOnes) {
  // The RIFF size is the data size + 36 and reaches the 32-bit limit first. 0xFFFFFFDB + 36 is
  // just 0xFFFFFFFF; one byte more would wrap to 0, so that field stays at all ones while the data
  // field is still exact. Without the limit, the last row would store 12345.
  const struct {
    ULONGLONG ullData;
    uint32_t ulDataField;
    uint32_t ulRiffField;
  } cases[] = {
      {0xFFFFFFFFull - 36, 0xFFFFFFDBu, 0xFFFFFFFFu},   // both still fit
      {0xFFFFFFFFull - 35, 0xFFFFFFDCu, 0xFFFFFFFFu},   // the RIFF size does not
      {0xFFFFFFFFull, 0xFFFFFFFFu, 0xFFFFFFFFu},
      {0x100000000ull, 0xFFFFFFFFu, 0xFFFFFFFFu},
      {0x100000000ull + 12345, 0xFFFFFFFFu, 0xFFFFFFFFu},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ullData);
    const std::string strPath = Path("big.wav");
    std::filesystem::remove(strPath);
    {
      // Nothing goes through Write here, so the sizes stored by the destructor must come from the
      // length of the file.
      CWav wav;
      Create(wav, strPath, {16, 44100, 1, 2});
      // A sparse file: the size as if that much had been recorded.
      ASSERT_EQ(wav.file.SetSize(_qword::FromUll(44 + c.ullData)), NO_ERROR);
    }
    // Only the header is read, since loading the whole file would take about 4 GiB of memory.
    std::ifstream in(strPath, std::ios::binary);
    std::string s(44, '\0');
    in.read(s.data(), 44);
    EXPECT_EQ(GetLe32(s, 4), c.ulRiffField);
    EXPECT_EQ(GetLe32(s, 40), c.ulDataField);
    std::filesystem::remove(strPath);
  }
}

TEST_F(WavWrite, WritesWithoutAFileOrOnAReadOnlyFile) {
  CWav wav;
  ULONG cb = 99;
  // Without an open file a write is no error, but it takes nothing and sets the count to 0.
  EXPECT_EQ(wav.Write("abcd", 4, &cb), NO_ERROR);
  EXPECT_EQ(cb, 0u);

  WriteFile(Path("r.wav"), Riff(Chunk("fmt ", FmtFields(1, 1, 8000, 16)) + Chunk("data", "ab")));
  WavFormat f;
  ASSERT_EQ(OpenMessage(wav, Path("r.wav"), WAV_MODE_READ, &f), "");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(wav.Write("abcd", 4, &cb), static_cast<APIRET>(ERROR_ACCESS_DENIED));
  // The caller reports the error (once, as the run's error).
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(cb, 0u);
  EXPECT_EQ(wav.qwDataSize, _qword(2u));
}

// A small tmpfs (root only): a recording that fills it.
class WavDiskFull : public SmallTmpfsDir {};

TEST_F(WavDiskFull, WritesWholeFramesUntilNothingFitsAndNothingTwice) {
  const std::string strPath = mount_ + "/full.wav";
  const ULONG cbPiece = 4096;
  const std::string strStream = Pattern(3u << 20);  // more than the file system holds
  // cbOffered counts whole pieces and ends the loop; cbTaken counts the bytes really written and
  // says where the next piece starts. It never exceeds cbOffered, so each piece stays within
  // strStream.
  size_t cbOffered = 0, cbTaken = 0;
  APIRET rc = NO_ERROR;
  {
    CWav wav;
    WavFormat f{16, 44100, 1, 2};
    ASSERT_EQ(OpenMessage(wav, strPath, WAV_MODE_CREATE, &f), "");
    ::testing::internal::CaptureStderr();
    while (cbOffered + cbPiece <= strStream.size()) {
      ULONG cb = 0;
      rc = wav.Write(strStream.data() + cbTaken, cbPiece, &cb);
      cbOffered += cbPiece;
      // Added before rc is looked at, because the write that fails may still have stored part of
      // its piece.
      cbTaken += cb;
      ASSERT_LE(cb, cbPiece);
      if (rc != NO_ERROR) break;
      ASSERT_EQ(cb, cbPiece);
    }
    const std::string strErr = ::testing::internal::GetCapturedStderr();
    // Had the file system held all 3 MiB, the loop would have ended with NO_ERROR and this check
    // would fail.
    EXPECT_EQ(rc, static_cast<APIRET>(YM_DISKFULL_NO_SPACE));
    EXPECT_EQ(strErr, "");
    EXPECT_EQ(wav.qwDataSize, _qword(cbTaken));
    EXPECT_EQ(wav.GetBytePos(), _qword(cbTaken));
    // A further write finds no room for a single frame.
    ::testing::internal::CaptureStderr();
    ULONG cb = 7;
    // 4 bytes are one frame of 16-bit stereo, the smallest amount that could still be written.
    EXPECT_EQ(wav.Write(strStream.data() + cbTaken, 4, &cb),
              static_cast<APIRET>(YM_DISKFULL_NO_SPACE));
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(cb, 0u);
  }
  const std::string s = ReadFile(strPath);
  ASSERT_EQ(s.size(), 44 + cbTaken);
  // A lower bound, so that a write failing long before the file system is full does not pass for a
  // full disk.
  EXPECT_GT(cbTaken, 900000u);
  EXPECT_EQ(cbTaken % 4, 0u) << "whole frames";
  // Compared as a bool, because EXPECT_EQ would print both strings on a mismatch, each over 900000
  // bytes.
  EXPECT_TRUE(s.compare(44, std::string::npos, strStream, 0, cbTaken) == 0)
      << "the file holds the stream's first bytes, each once";
  // The sizes are correct even on the full disk: the header already has its space, and closing
  // only overwrites fields in it.
  ExpectHeader(s, 1, 2, 44100, 16, 4, 176400, static_cast<uint32_t>(cbTaken));
}

}  // namespace
