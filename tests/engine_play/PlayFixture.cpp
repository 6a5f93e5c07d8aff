/*
 * Builds the players and input files for the play tests. SetUp makes a fresh directory and fresh
 * options, WriteWav puts a file there, and OpenPlayer opens it; Player instead sets a format by
 * hand, with SetSource supplying the samples. Both keep their player in rec_, so building another
 * one ends the life of the reference returned before. FillOnce then runs one buffer fill and hands
 * back its result and bytes.
 */
#include "PlayFixture.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "SilenceByte.h"

namespace {

// Set during static initialisation; the comma expression yields true whatever setenv returned.
const bool kNoTerminal = (setenv("SONILO_VIO_NOTTY", "1", 1), true);

std::string Le32(uint32_t ul) {
  std::string s(4, '\0');
  // Lowest byte first: 0x1234 becomes 34 12 00 00.
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(ul >> (8 * i));
  return s;
}
std::string Le16(uint16_t us) {
  return std::string{static_cast<char>(us), static_cast<char>(us >> 8)};
}

}  // namespace

void PlayTest::SetUp() {
  ASSERT_TRUE(kNoTerminal);
  opt_ = CRunOptions();
  opt_.fNoCodePage = 1;
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string strName = std::string("sonilo-play-") + info->test_suite_name() + "-" + info->name() +
                        "-" + std::to_string(::getpid());
  // Names of parameterised tests contain slashes, which would otherwise turn into nested
  // directories.
  for (char& ch : strName)
    if (ch == '/') ch = '_';
  dir_ = std::filesystem::temp_directory_path() / strName;
  std::filesystem::remove_all(dir_);
  std::filesystem::create_directories(dir_);
}

void PlayTest::TearDown() {
  // The player goes before the directory its file lies in. The error_code overload keeps a failed
  // removal from throwing.
  rec_.reset();
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

CRecord& PlayTest::Player(ULONG ulBits, ULONG ulChannels, ULONG ulTag) {
  // Without this, make_unique would construct the new player while the old one still lives.
  rec_.reset();
  rec_ = std::make_unique<CRecord>(opt_, "", YM_OPEN_PLAY, 0, 0, 200, 0, 0);
  rec_->ulChannels = ulChannels;
  rec_->ulBitsPerSample = ulBits;
  rec_->ulFrameBytes = ulBits / 8 * ulChannels;
  rec_->wav.header.usBitsPerSample = static_cast<USHORT>(ulBits);
  rec_->wav.header.usChannels = static_cast<USHORT>(ulChannels);
  rec_->wav.header.usFormatTag = static_cast<USHORT>(ulTag);
  rec_->wav.header.usBlockAlign = static_cast<USHORT>(ulBits / 8 * ulChannels);
  rec_->ucSilence = SilenceByte(ulBits, ulTag);
  return *rec_;
}

CRecord& PlayTest::OpenPlayer(const std::string& strName, ULONG cbBuffer, CRecordView* pView) {
  // Must come before strOpened_ changes, because the old player was given a pointer into that
  // string.
  rec_.reset();
  strOpened_ = strName;
  rec_ = std::make_unique<CRecord>(opt_, strOpened_.c_str(), YM_OPEN_PLAY, 0, 0, 200, 0, 0);
  rec_->SetView(pView);
  ULONG ulBits = 16, ulRate = 44100, ulTag = 1, ulChannels = 2;
  rec_->OpenFile(ulBits, ulRate, ulTag, ulChannels);
  rec_->SetTimes(0.0, -1.0, -1.0);
  rec_->ulMixBufSize = cbBuffer;
  // Room for 100 mixer buffers and 8 frames: 25616 bytes for 256-byte buffers of 16-bit mono. It
  // follows OpenFile because the frame size comes from the opened file.
  rec_->memWork.SetLength(100 * cbBuffer + 8 * rec_->wav.BlockAlign());
  return *rec_;
}

void WriteWav(const std::string& strPath, ULONG ulBits, ULONG ulRate, ULONG ulChannels,
              ULONG ulTag, const std::vector<uint8_t>& data) {
  ULONG ulAlign = ulBits / 8 * ulChannels;
  // 36 is the 44-byte header without the RIFF tag and the size field itself.
  std::string s = "RIFF" + Le32(36 + data.size()) + "WAVEfmt " + Le32(16) + Le16(ulTag) +
                  Le16(ulChannels) + Le32(ulRate) + Le32(ulRate * ulAlign) + Le16(ulAlign) +
                  Le16(ulBits) + "data" + Le32(data.size());
  s.append(reinterpret_cast<const char*>(data.data()), data.size());
  std::ofstream(strPath, std::ios::binary) << s;
}

std::vector<uint8_t> Bytes16(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> v(samples.size() * 2);
  std::memcpy(v.data(), samples.data(), v.size());
  return v;
}

std::vector<int16_t> Samples16(const std::vector<uint8_t>& bytes) {
  // An odd last byte is dropped: 5 bytes give 2 samples.
  std::vector<int16_t> v(bytes.size() / 2);
  std::memcpy(v.data(), bytes.data(), v.size() * 2);
  return v;
}

void SetSource(CRecord& rec, const std::vector<uint8_t>& bytes) {
  rec.memWork.SetLength(static_cast<ULONG>(bytes.size()));
  // An empty vector may have a null data pointer, which memcpy must not get even for zero bytes.
  if (!bytes.empty()) std::memcpy(rec.memWork.Data(), bytes.data(), bytes.size());
}

Fill FillOnce(CRecord& rec, ULONG cb) {
  Fill f{0, std::vector<uint8_t>(cb, 0x5A)};
  f.ulResult = rec.ReadHandler(f.data.data(), cb);
  return f;
}
