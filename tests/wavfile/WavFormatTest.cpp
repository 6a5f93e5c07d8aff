// The formats that play: the table of tags and widths, the extensible
// format's extension, Sun/NeXT linear encodings brought to little-endian,
// and the oscillator in the wide formats.
#include <cstring>

#include "WavFixture.h"

namespace {

// Adds nothing to WavDir; the derived class gives the file-reading tests here their own suite
// name.
class WavFormatRead : public WavDir {};

struct CodingCase {
  USHORT usTag, usBits;
  SampleCoding coding;
};

TEST(SampleCodingTable, NamesEveryFormatThatPlays) {
  // The None rows pair known tags with widths that have no coding, such as tag 1 with 12 bits.
  // 0xFFFE is None as well: an extensible file gets its coding from the sub-format tag in its
  // extension, not from this tag.
  const CodingCase cases[] = {
      {1, 8, SampleCoding::Unsigned8},    {1, 16, SampleCoding::SignedLE},
      {1, 24, SampleCoding::SignedLE},    {1, 32, SampleCoding::SignedLE},
      {3, 32, SampleCoding::FloatLE},     {3, 64, SampleCoding::FloatLE},
      {6, 8, SampleCoding::ALaw},         {7, 8, SampleCoding::MuLaw},
      {0x101, 8, SampleCoding::MuLaw},    {0x102, 8, SampleCoding::ALaw},
      {0x103, 16, SampleCoding::SignedLE}, {1, 12, SampleCoding::None},
      {1, 64, SampleCoding::None},        {3, 16, SampleCoding::None},
      {3, 24, SampleCoding::None},        {7, 16, SampleCoding::None},
      {0xFFFE, 16, SampleCoding::None},   {0x31, 0, SampleCoding::None},
  };
  for (const CodingCase& c : cases)
    EXPECT_EQ(FindSampleCoding(c.usTag, c.usBits), c.coding) << c.usTag << " " << c.usBits;
}

// The extension: cbSize, valid bits, channel mask, sub-format GUID.
std::string Extension(uint16_t usValid, uint32_t ulMask, uint16_t usSubTag,
                      bool fRegistryGuid = true) {
  // The GUID is the 2-byte tag followed by 14 fixed bytes. The explicit length 14 is needed
  // because the literal starts with a zero byte, at which a plain conversion to std::string would
  // stop.
  std::string strGuid = Le16(usSubTag) + std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
  // Index 10 lies in the fixed part, behind the tag, so the tag stays valid and just the tail of
  // the GUID tells the two kinds apart.
  if (!fRegistryGuid) strGuid[10] = 'X';
  // 22 counts what follows the size field: 2 bytes of valid bits, 4 of mask and 16 of GUID.
  return Le16(22) + Le16(usValid) + Le32(ulMask) + strGuid;
}

// usBits is the stored width of a sample and goes into the file; the fields after strExtension are
// what the reader must report. In "pcm24in32" 24 valid bits sit in 32 stored ones.
struct ExtensibleCase {
  const char* pszName;
  uint16_t usBits;
  std::string strExtension;  // after the 16 format bytes
  USHORT usSubTag;
  USHORT usValidBits;
  ULONG ulMask;
  SampleCoding coding;
};

TEST_F(WavFormatRead, ExtensibleFormatsKeepTheirExtension) {
  const ExtensibleCase cases[] = {
      {"pcm24in32", 32, Extension(24, 0x3F, 1), 1, 24, 0x3F, SampleCoding::SignedLE},
      {"pcm24", 24, Extension(24, 0x3, 1), 1, 24, 0x3, SampleCoding::SignedLE},
      {"float", 32, Extension(32, 0x4, 3), 3, 32, 0x4, SampleCoding::FloatLE},
      {"double", 64, Extension(64, 0, 3), 3, 64, 0, SampleCoding::FloatLE},
      // Without an extension (or a short one) it counts as PCM.
      {"no-extension", 16, "", 1, 0, 0, SampleCoding::SignedLE},
      {"short-extension", 16, Le16(0), 1, 0, 0, SampleCoding::SignedLE},
      // A longer extension than 22 bytes: the rest is skipped.
      {"long-extension", 24, Extension(20, 0x3, 1) + "abcd", 1, 20, 0x3, SampleCoding::SignedLE},
  };
  for (const ExtensibleCase& c : cases) {
    SCOPED_TRACE(c.pszName);
    // Twelve stereo frames at each width: 16 bits give 6 * 16 / 8 * 4 = 48 bytes, at 4 bytes a
    // frame. The length is even, so the data chunk needs no pad byte.
    const std::string strData = Pattern(6 * c.usBits / 8 * 4);
    WriteFile(Path("x.wav"), Riff(Chunk("fmt ", FmtFields(0xFFFE, 2, 48000, c.usBits, c.strExtension)) +
                                  Chunk("data", strData)));
    CWav wav;
    WavFormat f;
    ASSERT_EQ(OpenMessage(wav, Path("x.wav"), WAV_MODE_READ, &f), "");
    EXPECT_EQ(f.ulTag, 0xFFFEu);
    EXPECT_EQ(f.ulBits, c.usBits);
    EXPECT_EQ(wav.ext.usSubTag, c.usSubTag);
    EXPECT_EQ(wav.ext.usValidBits, c.usValidBits);
    EXPECT_EQ(wav.ext.ulChannelMask, c.ulMask);
    EXPECT_EQ(wav.SampleTag(), c.usSubTag);
    EXPECT_EQ(wav.Coding(), c.coding);
    EXPECT_EQ(wav.BlockAlign(), 2u * c.usBits / 8);
    // In "long-extension" the size field still says 22 while the chunk holds four bytes more. A
    // reader that went by the field instead of the chunk size would go wrong at "abcd".
    EXPECT_EQ(ReadAll(wav), strData) << "the data follows the whole format chunk";
  }
}

// A sub-format that is no tag of the registry (a foreign GUID) plays
// nowhere: the file is refused when it is opened.
TEST_F(WavFormatRead, AForeignSubFormatIsRefused) {
  WriteFile(Path("x.wav"), Riff(Chunk("fmt ", FmtFields(0xFFFE, 2, 48000, 16, Extension(16, 0x3, 1, false))) +
                                Chunk("data", Pattern(48))));
  CWav wav;
  WavFormat f;
  EXPECT_EQ(OpenMessage(wav, Path("x.wav"), WAV_MODE_READ, &f),
            "file " + Path("x.wav") + ": WAV of an unknown extensible sub-format is not supported");
  // A refused open must leave no file open in the object.
  EXPECT_EQ(wav.file.Handle(), 0u);
}

// Both files are opened through one CWav with no Close between them. They share rate, channels and
// width, so a leftover extension would show in ext and SampleTag() but not in those format values.
TEST_F(WavFormatRead, AnExtensionIsForgottenByTheNextFile) {
  WriteFile(Path("ext.wav"), Riff(Chunk("fmt ", FmtFields(0xFFFE, 1, 8000, 24, Extension(24, 4, 1))) +
                                  Chunk("data", Pattern(6))));
  WriteFile(Path("pcm.wav"), Riff(Chunk("fmt ", FmtFields(1, 1, 8000, 24)) + Chunk("data", Pattern(6))));
  CWav wav;
  WavFormat f;
  ASSERT_EQ(OpenMessage(wav, Path("ext.wav"), WAV_MODE_READ, &f), "");
  EXPECT_EQ(wav.ext.ulChannelMask, 4u);
  ASSERT_EQ(OpenMessage(wav, Path("pcm.wav"), WAV_MODE_READ, &f), "");
  EXPECT_EQ(wav.ext.ulChannelMask, 0u);
  EXPECT_EQ(wav.ext.usSubTag, 0u);
  EXPECT_EQ(wav.SampleTag(), 1u);
}

// Sun/NeXT linear encodings: big-endian samples come out little-endian,
// signed 8-bit samples unsigned; reads in odd pieces convert every sample.
struct SunCase {
  uint32_t ulEncoding;
  ULONG ulTag, ulBits;
};

// Mirrors the bytes within each sample and keeps the order of the samples: "abcdef" with cbSample
// 2 becomes "badcfe". One-byte samples stay as they are, and so does an incomplete sample at the
// end.
std::string Reversed(const std::string& s, size_t cbSample) {
  std::string r = s;
  for (size_t i = 0; i + cbSample <= r.size(); i += cbSample)
    for (size_t k = 0; k < cbSample; ++k) r[i + k] = s[i + cbSample - 1 - k];
  return r;
}

TEST_F(WavFormatRead, SunLinearEncodingsComeOutLittleEndian) {
  const SunCase cases[] = {{2, 1, 8}, {3, 1, 16}, {4, 1, 24}, {5, 1, 32}, {6, 3, 32}, {7, 3, 64}};
  for (const SunCase& c : cases) {
    SCOPED_TRACE(c.ulEncoding);
    const size_t cbSample = c.ulBits / 8;
    const std::string strBig = Pattern(cbSample * 2 * 50, 7);  // 50 stereo frames
    // The header takes 24 bytes, so offset 28 leaves a gap of four 'A' bytes; the reader has to
    // start at the stored offset, not right after the header.
    WriteFile(Path("x.au"), SunFile(28, c.ulEncoding, 22050, 2, strBig));
    CWav wav;
    WavFormat f;
    ASSERT_EQ(OpenMessage(wav, Path("x.au"), WAV_MODE_READ, &f), "");
    EXPECT_EQ(f.ulTag, c.ulTag);
    EXPECT_EQ(f.ulBits, c.ulBits);
    EXPECT_EQ(f.ulChannels, 2u);
    EXPECT_EQ(f.ulRate, 22050u);
    EXPECT_EQ(wav.BlockAlign(), 2 * cbSample);
    EXPECT_EQ(wav.header.ulAvgBytesPerSec, 22050 * 2 * cbSample);
    std::string strExpect = Reversed(strBig, cbSample);
    // Flipping the top bit turns signed into unsigned: -1 (0xFF) becomes 0x7F, and 0 becomes 0x80.
    if (c.ulBits == 8)
      for (char& ch : strExpect) ch = static_cast<char>(ch ^ 0x80);
    // Seven frames a piece: the 50 frames arrive as seven full reads and a last one of a single
    // frame, whose short count ends ReadAll.
    EXPECT_EQ(ReadAll(wav, static_cast<ULONG>(2 * cbSample * 7)), strExpect);
  }
}

TEST_F(WavFormatRead, SunMuLawIsNotConverted) {
  const std::string strData = Pattern(64, 3);
  WriteFile(Path("x.au"), SunFile(24, 1, 8000, 1, strData));
  CWav wav;
  WavFormat f;
  ASSERT_EQ(OpenMessage(wav, Path("x.au"), WAV_MODE_READ, &f), "");
  EXPECT_EQ(ReadAll(wav), strData);
  // A WAV file opened next by the same object is not converted either.
  WriteFile(Path("x.wav"), Riff(Chunk("fmt ", FmtFields(1, 1, 8000, 16)) + Chunk("data", strData)));
  // 16-bit samples would come out with swapped bytes if a conversion were carried over from a Sun
  // file.
  ASSERT_EQ(OpenMessage(wav, Path("x.wav"), WAV_MODE_READ, &f), "");
  EXPECT_EQ(ReadAll(wav), strData);
}

// The oscillator in the wide formats: the 16-bit values in the top bytes,
// or divided by 32768 as floats.
struct WideOscCase {
  ULONG ulBits, ulTag;
};

TEST(OscillatorWide, WideFormatsCarryTheSixteenBitValues) {
  const WideOscCase cases[] = {{24, 1}, {32, 1}, {32, 3}, {64, 3}};
  for (const WideOscCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ulBits << " " << c.ulTag);
    const ULONG cChannels = 3, cFrames = 1500;  // more than one piece of the stack buffer
    CWav wav16, wavWide;
    wav16.InitHeader(16, 8000, 1, cChannels);
    wavWide.InitHeader(c.ulBits, 8000, c.ulTag, cChannels);
    // Both oscillators get the same settings, so sample i of one can be compared with sample i of
    // the other.
    for (CWav* p : {&wav16, &wavWide}) {
      p->osc.ucWaveform = OSC_SINE;
      p->osc.ulFrequency = p->osc.ulTargetFrequency = 440;
    }
    const ULONG cbSample = c.ulBits / 8;
    std::string str16(2 * cChannels * cFrames, '\0');
    // One byte more than whole frames: 24 bits and 3 channels make 9 * 1500 + 1 = 13501 bytes. The
    // 0x55 fill shows whether Read touched the last one.
    std::string strWide(cbSample * cChannels * cFrames + 1, '\x55');
    wav16.Read(str16.data(), static_cast<ULONG>(str16.size()));
    wavWide.Read(strWide.data(), static_cast<ULONG>(strWide.size()));
    EXPECT_EQ(strWide.back(), '\x55') << "a part of a frame stays untouched";
    for (ULONG i = 0; i < cChannels * cFrames; ++i) {
      const int16_t s = static_cast<int16_t>(GetLe16(str16, 2 * i));
      const char* pb = strWide.data() + i * cbSample;
      if (c.ulTag == 3 && cbSample == 4) {
        float x;
        // Copied rather than cast, since pb points into a char buffer and not at a float object.
        std::memcpy(&x, pb, 4);
        // Exact equality is right here: a 16-bit value divided by a power of two fits a float
        // without rounding, as 16384 gives 0.5.
        ASSERT_EQ(x, static_cast<float>(s / 32768.0)) << i;
      } else if (c.ulTag == 3) {
        double x;
        std::memcpy(&x, pb, 8);
        ASSERT_EQ(x, s / 32768.0) << i;
      } else {
        // The low bytes are zero and the 16-bit value follows in little-endian order: 0x1234 is 00
        // 34 12 in 24 bits and 00 00 34 12 in 32.
        ASSERT_EQ(std::string(pb, cbSample), std::string(cbSample - 2, '\0') + Le16(static_cast<uint16_t>(s)))
            << i;
      }
    }
    // The odd byte must not count as a frame, or the oscillator's position would run ahead of the
    // samples delivered.
    EXPECT_EQ(wavWide.osc.qwFrames, _qword(cFrames));
  }
}

}  // namespace
