// CWav reading: the chunk walk of RIFF WAVE files, Sun/NeXT headers, and
// hostile or truncated headers, which give a clear error and never hang.
#include <gtest/gtest.h>

#include "Contact.h"
#include "WavFixture.h"

namespace {

// Checks how CWav finds the format and the samples in a file and where it stops reading. The tests
// write bytes built by the fixture into their own directory and open them in read mode; a good
// file is then compared by its fields and through ReadAll, a bad one by the message thrown and the
// closed handle. Positions and window limits count from the first sample, not from the start of
// the file. A short read is filled up with zeros, so the count that Read answers is what tells
// data from padding.
class WavRead : public WavDir {};

struct ReadCase {
  const char* pszName;
  std::string strFile;
  ULONG ulDataStart;  // where the samples begin
  WavFormat format;
};

TEST_F(WavRead, ChunkLayoutsFindFormatAndData) {
  const std::string strData = Pattern(400);
  // The payload is 8 + 4 + 6 = 18 bytes, an even number, so no pad byte is due before the next
  // chunk. The whole chunk is 26 bytes, which puts the samples of the list-before-fmt case at 12 +
  // 26 + 24 + 8 = 70.
  const std::string strList = Chunk("LIST", "INFOICMT" + Le32(6) + "hello!");
  const ReadCase cases[] = {
      {"canonical", Riff(Chunk("fmt ", FmtFields(1, 2, 44100, 16)) + Chunk("data", strData)), 44,
       {16, 44100, 1, 2}},
      // 18 bytes: 16 taken, the extension size skipped.
      {"fmt18", Riff(Chunk("fmt ", FmtFields(1, 1, 8000, 16, Le16(0))) + Chunk("data", strData)),
       46, {16, 8000, 1, 1}},
      {"list-before-fmt",
       Riff(strList + Chunk("fmt ", FmtFields(1, 2, 22050, 8)) + Chunk("data", strData)),
       12 + static_cast<ULONG>(strList.size()) + 24 + 8, {8, 22050, 1, 2}},
      {"fact-between",
       Riff(Chunk("fmt ", FmtFields(7, 1, 8000, 8, Le16(0))) + Chunk("fact", Le32(400)) +
            Chunk("data", strData)),
       12 + 26 + 12 + 8, {8, 8000, 7, 1}},
      // A streamed file: the data chunk's size field is not used.
      {"data-size-unknown",
       Riff(Chunk("fmt ", FmtFields(1, 2, 48000, 16)) + ChunkSized("data", 0xFFFFFFFFu, strData)),
       44, {16, 48000, 1, 2}},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.pszName);
    const std::string strPath = Path(c.pszName);
    WriteFile(strPath, c.strFile);
    CWav wav;
    WavFormat f;
    ASSERT_EQ(OpenMessage(wav, strPath, WAV_MODE_READ, &f), "");
    EXPECT_EQ(f.ulBits, c.format.ulBits);
    EXPECT_EQ(f.ulRate, c.format.ulRate);
    EXPECT_EQ(f.ulTag, c.format.ulTag);
    EXPECT_EQ(f.ulChannels, c.format.ulChannels);
    EXPECT_EQ(wav.qwDataStart, _qword(c.ulDataStart));
    EXPECT_EQ(wav.qwDataSize, _qword(strData.size()));
    EXPECT_EQ(wav.BlockAlign(), c.format.ulBits / 8 * c.format.ulChannels);
    EXPECT_EQ(wav.fWriteMode, 0u);
    EXPECT_EQ(ReadAll(wav, 128), strData);
  }
}

TEST_F(WavRead, ListChunkAfterTheDataIsNoSample) {
  const std::string strData = Pattern(200);
  const std::string strList = Chunk("LIST", "INFOICMT" + Le32(4) + "tail");
  WriteFile(Path("x.wav"),
            Riff(Chunk("fmt ", FmtFields(1, 1, 8000, 16)) + Chunk("data", strData) + strList));
  CWav wav;
  WavFormat f;
  ASSERT_EQ(OpenMessage(wav, Path("x.wav"), WAV_MODE_READ, &f), "");
  EXPECT_EQ(wav.qwDataSize, _qword(strData.size()));
  EXPECT_EQ(ReadAll(wav), strData);
  // A window end behind the data does not reach into the chunk either.
  wav.qwEndPos = _qword(100000u);
  // The first ReadAll left the position at the end of the data, so it is set back; 200 - 150 = 50
  // bytes remain, although the window end lies far beyond the file.
  wav.SetPos(_qword(150u));
  EXPECT_EQ(ReadAll(wav), strData.substr(150));
}

TEST_F(WavRead, DataAtOffset46AlsoAfterSetPos) {
  const std::string strData = Pattern(1000);
  const std::string strFile =
      Riff(Chunk("fmt ", FmtFields(1, 2, 8000, 16, Le16(0))) + Chunk("data", strData));
  WriteFile(Path("x.wav"), strFile);
  CWav wav;
  WavFormat f;
  ASSERT_EQ(OpenMessage(wav, Path("x.wav"), WAV_MODE_READ, &f), "");
  // 46 is 12 bytes of RIFF header, 8 + 18 for the format chunk and 8 for the data chunk's header.
  ASSERT_EQ(wav.qwDataStart, _qword(46u));
  wav.qwStartPos = 400u;  // a play window as the time control sets it
  wav.qwEndPos = 800u;
  wav.SetPos(400u);
  EXPECT_EQ(wav.GetBytePos(), _qword(400u));
  EXPECT_EQ(ReadAll(wav, 64), strData.substr(400, 400));
  wav.SetPos(4u);  // below the window start: the start
  EXPECT_EQ(wav.GetBytePos(), _qword(400u));
  char ach[4];
  ASSERT_EQ(wav.Read(ach, 4), 4u);
  // Compared with the file's own bytes at 46 + 400 = 446, so a position counted from a fixed
  // offset of 44 would fail here.
  EXPECT_EQ(std::string(ach, 4), strFile.substr(46 + 400, 4));
}

TEST_F(WavRead, GsmIsRefusedWithItsNotice) {
  WriteFile(Path("gsm.wav"),
            Riff(Chunk("fmt ", FmtFields(0x31, 1, 8000, 0, Le16(2) + Le16(320))) +
                 Chunk("data", Pattern(65))));
  CWav wav;
  WavFormat f;
  ::testing::internal::CaptureStdout();
  const std::string strMessage = OpenMessage(wav, Path("gsm.wav"), WAV_MODE_READ, &f);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "GSM Format\n");
  EXPECT_EQ(strMessage, "file " + Path("gsm.wav") + " is not a supportet wave file");
  EXPECT_EQ(wav.file.Handle(), 0u) << "the refused file is closed";
}

TEST_F(WavRead, SunMuLawPlaysFromTheHeadersOffset) {
  const std::string strData = Pattern(300);
  WriteFile(Path("x.snd"), SunFile(32, 1, 8012, 1, strData));  // 8 annotation bytes
  CWav wav;
  WavFormat f;
  ASSERT_EQ(OpenMessage(wav, Path("x.snd"), WAV_MODE_READ, &f), "");
  EXPECT_EQ(f.ulTag, static_cast<ULONG>(WAVE_FORMAT_MULAW));
  EXPECT_EQ(f.ulBits, 8u);
  EXPECT_EQ(f.ulRate, 8012u);
  EXPECT_EQ(f.ulChannels, 1u);
  EXPECT_EQ(wav.qwDataStart, _qword(32u));
  EXPECT_EQ(wav.qwDataSize, _qword(300u));
  EXPECT_EQ(wav.BlockAlign(), 1u);
  EXPECT_EQ(ReadAll(wav, 77), strData);
}

// Encodings that neither this reader nor libsndfile decodes (unspecified,
// fragmented); G.721 (23) is libsndfile's.
TEST_F(WavRead, SunEncodingsThatNoReaderTakesAreRefused) {
  for (uint32_t ulEncoding : {0u, 8u}) {
    SCOPED_TRACE(ulEncoding);
    WriteFile(Path("x.snd"), SunFile(24, ulEncoding, 8000, 1, Pattern(100)));
    CWav wav;
    WavFormat f;
    EXPECT_EQ(OpenMessage(wav, Path("x.snd"), WAV_MODE_READ, &f),
              "Sorry, format not supported. Please send eMail to " YM_CONTACT_ADDRESS);
    EXPECT_EQ(wav.file.Handle(), 0u);
  }
}

TEST_F(WavRead, BrokenAndHostileHeadersGiveAClearError) {
  const std::string strFmt = Chunk("fmt ", FmtFields(1, 2, 44100, 16));
  const std::string strData = Chunk("data", Pattern(64));
  // A size that points past the file must end the walk: the LIST of size 1000 hides the data chunk
  // behind it, and 0xFFFFFFF8 taken as -8 would cancel the 8 header bytes and keep the walk on the
  // same chunk forever. In the last two Sun/NeXT cases replace(4, 4, ...) overwrites the data
  // offset, once with 8, inside the 24-byte header, and once with a value far past the end.
  const struct {
    const char* pszName;
    std::string strFile;
  } cases[] = {
      {"empty", ""},
      {"three-bytes", "RIF"},
      {"riff-size-only", "RIFF" + Le32(4)},
      {"form-not-wave", Riff(strFmt + strData, "AVI ")},
      {"not-riff", "OggS" + Pattern(60)},
      {"fmt-truncated", Riff("fmt " + Le32(16) + Pattern(10))},
      {"fmt-size-all-ones", Riff(ChunkSized("fmt ", 0xFFFFFFFFu, FmtFields(1, 2, 44100, 16)) +
                                 strData)},
      {"chunk-size-all-ones", Riff(ChunkSized("LIST", 0xFFFFFFFFu, "abcd") + strFmt + strData)},
      // Read as a signed 32-bit distance this would point back at itself.
      {"chunk-size-minus-8", Riff(ChunkSized("JUNK", 0xFFFFFFF8u, "") + strFmt + strData)},
      {"chunk-past-the-end", Riff(strFmt + ChunkSized("LIST", 1000, "short") + strData)},
      {"no-data-chunk", Riff(strFmt + Chunk("LIST", "abcd"))},
      {"no-fmt-chunk", Riff(strData)},
      {"chunk-header-cut", Riff(strFmt + "da")},
      {"sun-truncated", ".snd" + Be32(24) + Be32(10)},
      {"sun-offset-inside-header", SunFile(24, 1, 8000, 1, "").replace(4, 4, Be32(8))},
      {"sun-offset-past-the-end", SunFile(24, 1, 8000, 1, "xx").replace(4, 4, Be32(0xFFFFFFFFu))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszName);
    const std::string strPath = Path(c.pszName);
    WriteFile(strPath, c.strFile);
    CWav wav;
    WavFormat f;
    EXPECT_EQ(OpenMessage(wav, strPath, WAV_MODE_READ, &f),
              "file " + strPath + " is not a supportet wave file");
    EXPECT_EQ(wav.file.Handle(), 0u);
    EXPECT_EQ(wav.qwPos, _qword());
  }
}

TEST_F(WavRead, MissingFileGivesItsCode) {
  CWav wav;
  WavFormat f;
  EXPECT_EQ(OpenMessage(wav, Path("none.wav"), WAV_MODE_READ, &f),
            "file " + Path("none.wav") + " could not be opened, rc = 110");
  EXPECT_EQ(OpenMessage(wav, "", WAV_MODE_READ, &f), "file  could not be opened, rc = 87");
}

TEST_F(WavRead, ReadStopsAtTheWindowEndAndZeroesTheRest) {
  const std::string strData = Pattern(8000);
  WriteFile(Path("x.wav"), Riff(Chunk("fmt ", FmtFields(1, 2, 8000, 16)) + Chunk("data", strData)));
  CWav wav;
  WavFormat f;
  ASSERT_EQ(OpenMessage(wav, Path("x.wav"), WAV_MODE_READ, &f), "");
  wav.qwEndPos = 5000u;
  wav.SetPos(4000u);
  // Filled with a value other than 0, so that the zeroing shows. From 4000 with the window end at
  // 5000, 1000 of the 4096 bytes are data and the other 3096 must be cleared.
  std::string buf(4096, '\xAA');
  EXPECT_EQ(wav.Read(buf.data(), 4096), 1000u);
  EXPECT_EQ(buf.substr(0, 1000), strData.substr(4000, 1000));
  EXPECT_EQ(buf.substr(1000), std::string(3096, '\0'));
  EXPECT_EQ(wav.GetBytePos(), _qword(5000u));
  buf.assign(16, '\xAA');
  EXPECT_EQ(wav.Read(buf.data(), 16), 0u) << "at the window end nothing is read";
  EXPECT_EQ(buf, std::string(16, '\0'));

  wav.qwEndPos = qwAllOnes;  // the end of the file
  // 7990 is no multiple of the 4-byte frame; the position is taken as given, and the 8000 - 7990 =
  // 10 bytes left are read.
  wav.SetPos(7990u);
  buf.assign(16, '\xAA');
  EXPECT_EQ(wav.Read(buf.data(), 16), 10u);
  EXPECT_EQ(buf.substr(0, 10), strData.substr(7990));
  EXPECT_EQ(buf.substr(10), std::string(6, '\0'));
}

TEST_F(WavRead, ReadWithoutAFileGivesNothing) {
  CWav wav;
  // Nonzero contents, so the test sees that Read clears the buffer even when it delivers nothing.
  char ach[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(wav.Read(ach, 8), 0u);
  EXPECT_EQ(std::string(ach, 8), std::string(8, '\0'));
}

}  // namespace

// Where the data ends: the data chunk's size when it is plausible (not 0,
// not all ones, within the file), else the end of the file; whole frames
// either way. 16-bit stereo, 400 bytes of data.
TEST_F(WavRead, TheDataEndsWhereItsSizeSaysOrAtTheEndOfTheFile) {
  const std::string strData = Pattern(400);
  const std::string strFmt = Chunk("fmt ", FmtFields(1, 2, 8000, 16));
  const std::string strList = Chunk("LIST", "INFOICMT" + Le32(4) + "tail");
  // 398 bytes are 99.5 frames of 4 bytes, so 99 frames or 396 bytes count. In the cut file 402
  // bytes are left, fewer than the 1000 claimed, and 402 rounds down to 400. The LIST payload of
  // the last case has 8 + 4 + 5 = 17 bytes, an odd number, so a pad byte follows that its size
  // field does not count; a walk that did not skip it would look for the data chunk one byte
  // early.
  struct {
    const char* pszName;
    std::string strFile;
    size_t cbData;
  } aCases[] = {
      {"size holds, chunk behind", Riff(strFmt + Chunk("data", strData) + strList), 400},
      {"size holds, garbage behind", Riff(strFmt + Chunk("data", strData)) + "xyz", 400},
      {"size of no whole frames", Riff(strFmt + ChunkSized("data", 398, strData)), 396},
      {"size 0 (a stream)", Riff(strFmt + ChunkSized("data", 0, strData)), 400},
      {"size all ones", Riff(strFmt + ChunkSized("data", 0xFFFFFFFFu, strData)), 400},
      {"size past the end (cut)", Riff(strFmt + ChunkSized("data", 1000, strData + "ab")), 400},
      // an odd chunk before the data is followed by its pad byte
      {"pad byte", Riff(strFmt + Chunk("LIST", "INFOINAM" + Le32(5) + std::string("Song\0", 5)) +
                        std::string(1, '\0') +
                        Chunk("data", strData)), 400},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszName);
    WriteFile(Path("x.wav"), c.strFile);
    CWav wav;
    WavFormat f;
    ASSERT_EQ(OpenMessage(wav, Path("x.wav"), WAV_MODE_READ, &f), "");
    EXPECT_EQ(wav.qwDataSize, _qword(static_cast<ULONG>(c.cbData)));
    EXPECT_EQ(ReadAll(wav), strData.substr(0, c.cbData));
  }
}

// The same rule for a Sun/NeXT file, also when the object read a WAV file
// before (no size of that file is left behind).
TEST_F(WavRead, SunDataEndsWhereItsSizeSays) {
  const std::string strData = Pattern(300);
  WriteFile(Path("a.wav"),
            Riff(Chunk("fmt ", FmtFields(1, 1, 8000, 8)) + Chunk("data", Pattern(100))));
  std::string strSun = SunFile(24, 1, 8000, 1, strData);
  // This file must be written first: the replace in the next statement changes strSun itself,
  // setting the size field at byte 8 to all ones.
  WriteFile(Path("sized.snd"), strSun + "annotation after the data");
  WriteFile(Path("unknown.snd"), strSun.replace(8, 4, Be32(0xFFFFFFFFu)));
  CWav wav;
  WavFormat f;
  // Leaves a data size of 100 in the object; if the next open kept it, reading the Sun/NeXT file
  // would stop after 100 of its 300 bytes.
  ASSERT_EQ(OpenMessage(wav, Path("a.wav"), WAV_MODE_READ, &f), "");
  ASSERT_EQ(OpenMessage(wav, Path("sized.snd"), WAV_MODE_READ, &f), "");
  EXPECT_EQ(ReadAll(wav), strData);
  ASSERT_EQ(OpenMessage(wav, Path("a.wav"), WAV_MODE_READ, &f), "");
  ASSERT_EQ(OpenMessage(wav, Path("unknown.snd"), WAV_MODE_READ, &f), "");
  EXPECT_EQ(ReadAll(wav), strData);
}

TEST_F(WavRead, SunALawPlaysAsTag6) {
  const std::string strData = Pattern(300);
  WriteFile(Path("a.au"), SunFile(24, 27, 8000, 2, strData));
  CWav wav;
  WavFormat f;
  ASSERT_EQ(OpenMessage(wav, Path("a.au"), WAV_MODE_READ, &f), "");
  EXPECT_EQ(f.ulTag, static_cast<ULONG>(WAVE_FORMAT_ALAW));
  EXPECT_EQ(f.ulBits, 8u);
  EXPECT_EQ(f.ulChannels, 2u);
  EXPECT_EQ(wav.Coding(), SampleCoding::ALaw);
  EXPECT_EQ(ReadAll(wav, 77), strData) << "A-law bytes are handed out as they are";
}

// arecord -f S24_LE: tag 1, 24 bits, block align 4 per channel. The samples
// sit low in their 4-byte containers and play as 32-bit samples, every
// container one sample (the position counts the file's bytes).
TEST_F(WavRead, TwentyFourBitsInFourByteContainersPlayAs32Bit) {
  std::string strFmt = Le16(1) + Le16(2) + Le32(48000) + Le32(48000 * 8) + Le16(8) + Le16(24);
  // Samples 0x123456, -2 (0xFFFFFE), 0x7FFFFF, -0x800000, with the top
  // byte as arecord leaves it (sign) and one with a stray top byte.
  const std::string strData = std::string("\x56\x34\x12\x00", 4) + std::string("\xFE\xFF\xFF\xFF", 4) +
                              std::string("\xFF\xFF\x7F\x00", 4) + std::string("\x00\x00\x80\xAB", 4);
  WriteFile(Path("s24.wav"), Riff(Chunk("fmt ", strFmt) + Chunk("data", strData)));
  CWav wav;
  WavFormat f;
  ASSERT_EQ(OpenMessage(wav, Path("s24.wav"), WAV_MODE_READ, &f), "");
  EXPECT_EQ(f.ulBits, 32u);
  EXPECT_EQ(f.ulTag, 1u);
  EXPECT_EQ(wav.BlockAlign(), 8u);
  EXPECT_EQ(wav.qwDataSize, _qword(16u));
  EXPECT_DOUBLE_EQ(wav.EndTime(), 2.0 / 48000);
  const std::string strExpect = std::string("\x00\x56\x34\x12", 4) + std::string("\x00\xFE\xFF\xFF", 4) +
                                std::string("\x00\xFF\xFF\x7F", 4) + std::string("\x00\x00\x00\x80", 4);
  EXPECT_EQ(ReadAll(wav, 8), strExpect);
  wav.SetPos(8u);  // the second frame, after a seek
  EXPECT_EQ(ReadAll(wav, 8), strExpect.substr(8));
}

// Packed 24-bit samples (block align 3 per channel) stay as they are.
TEST_F(WavRead, Packed24BitSamplesAreNotWidened) {
  const std::string strData = Pattern(60);
  WriteFile(Path("p24.wav"), Riff(Chunk("fmt ", FmtFields(1, 2, 48000, 24)) + Chunk("data", strData)));
  CWav wav;
  WavFormat f;
  ASSERT_EQ(OpenMessage(wav, Path("p24.wav"), WAV_MODE_READ, &f), "");
  EXPECT_EQ(f.ulBits, 24u);
  EXPECT_EQ(wav.BlockAlign(), 6u);
  EXPECT_EQ(ReadAll(wav, 12), strData);
}

// ffmpeg writes µ-law and A-law with more than two channels as extensible
// files; the device is given their own tags.
TEST_F(WavRead, ExtensibleMuLawAndALawGiveTheirOwnTags) {
  const uint16_t ausSub[] = {WAVE_FORMAT_MULAW, WAVE_FORMAT_ALAW};
  for (uint16_t usSub : ausSub) {
    SCOPED_TRACE(usSub);
    std::string strExt = Le16(22) + Le16(8) + Le32(0x33) + Le16(usSub) +
                         std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
    const std::string strData = Pattern(400);
    WriteFile(Path("x.wav"), Riff(Chunk("fmt ", FmtFields(WAVE_FORMAT_EXT, 4, 8000, 8, strExt)) +
                                  Chunk("data", strData)));
    CWav wav;
    WavFormat f;
    ASSERT_EQ(OpenMessage(wav, Path("x.wav"), WAV_MODE_READ, &f), "");
    EXPECT_EQ(f.ulTag, usSub);
    EXPECT_EQ(f.ulChannels, 4u);
    EXPECT_EQ(ReadAll(wav, 100), strData);
  }
}

// Files that no reader takes are refused by what they are, where their
// first bytes or their format tag tell it.
TEST_F(WavRead, RefusalsNameTheFormat) {
  const struct {
    const char* pszName;
    std::string strFile;
    const char* pszWhat;  // null: the general message
  } cases[] = {
      {"m4a", std::string("\x00\x00\x00\x20", 4) + "ftypM4A " + Pattern(100), ": MPEG-4 audio is not supported"},
      {"mkv", std::string("\x1A\x45\xDF\xA3", 4) + Pattern(100), ": Matroska/WebM is not supported"},
      {"mid", "MThd" + Pattern(100), ": MIDI is not supported"},
      {"wv", "wvpk" + Pattern(100), ": WavPack is not supported"},
      {"aac", std::string("\xFF\xF1\x50\x80", 4) + Pattern(100), ": AAC (ADTS) is not supported"},
      {"wav-mp3", Riff(Chunk("fmt ", FmtFields(0x55, 2, 44100, 16)) + Chunk("data", Pattern(100))),
       ": WAV of MP3 (format tag 0x0055) is not supported"},
      {"wav-tag-4711", Riff(Chunk("fmt ", FmtFields(0x4711, 1, 8000, 8)) + Chunk("data", Pattern(100))),
       ": WAV of format tag 0x4711 is not supported"},
      {"noise", Pattern(300), nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszName);
    const std::string strPath = Path(c.pszName);
    WriteFile(strPath, c.strFile);
    CWav wav;
    WavFormat f;
    EXPECT_EQ(OpenMessage(wav, strPath, WAV_MODE_READ, &f),
              "file " + strPath + (c.pszWhat ? c.pszWhat : " is not a supportet wave file"));
    EXPECT_EQ(wav.file.Handle(), 0u);
    EXPECT_EQ(wav.DecodedFormat(), nullptr);
  }
}
