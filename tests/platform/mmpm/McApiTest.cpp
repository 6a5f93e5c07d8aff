// The module MCIAPI: whole-file play.
#include <gtest/gtest.h>

#include <cstdlib>

#include "MmpmModules.h"

namespace {

// Appends the low byte first, the order RIFF files use, whatever the byte order of the host.
void Put32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}
void Put16(std::vector<uint8_t>& v, uint16_t x) {
  v.push_back(static_cast<uint8_t>(x));
  v.push_back(static_cast<uint8_t>(x >> 8));
}

// Builds a 16-bit stereo file in memory with an extra chunk between format and data. A reader has
// to walk the chunks by their lengths; one that expects samples at a fixed offset would play the
// wrong bytes.
std::vector<uint8_t> Wav(const std::vector<uint8_t>& data) {
  std::vector<uint8_t> w = {'R', 'I', 'F', 'F'};
  Put32(w, static_cast<uint32_t>(36 + 8 + data.size()));
  w.insert(w.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put32(w, 16);
  Put16(w, 1);      // PCM
  Put16(w, 2);      // stereo
  Put32(w, 22050);
  // Bytes per second: 22050 frames of 2 channels with 2 bytes each, 88200.
  Put32(w, 22050 * 4);
  Put16(w, 4);
  Put16(w, 16);
  w.insert(w.end(), {'L', 'I', 'S', 'T'});  // a chunk to skip
  Put32(w, 4);
  w.insert(w.end(), {'x', 'y', 'z', 'w'});
  w.insert(w.end(), {'d', 'a', 't', 'a'});
  Put32(w, static_cast<uint32_t>(data.size()));
  w.insert(w.end(), data.begin(), data.end());
  return w;
}

TEST(McApi, PlayFilePlaysTheWholeDataChunk) {
  std::string wav = TempPath("play.wav"), out = TempPath("play.raw");
  std::vector<uint8_t> data(50000);
  // The i / 100 term keeps the pattern from repeating every 256 bytes: byte 0 is 0 but byte 256 is
  // 2. A dropped or swapped block therefore shows.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 3 + i / 100);
  WriteFile(wav, Wav(data));
  SetTrace("");
  SetDevices("sim:pace=fast,play=" + out);
  const McApi& api = McApi::Get();
  ASSERT_TRUE(api.play && api.record);
  EXPECT_EQ(api.play(0, const_cast<PSZ>(wav.c_str()), 0, nullptr, 0), 0u);
  // Read straight after play returns, so the call must not come back before the last sample is
  // written.
  EXPECT_EQ(ReadFile(out), data);
  std::remove(wav.c_str());
  std::remove(out.c_str());
}

TEST(McApi, BadFilesAndRecordingGiveErrorCodes) {
  const McApi& api = McApi::Get();
  ASSERT_TRUE(api.play && api.record);
  SetDevices("sim:pace=fast");
  std::string missing = TempPath("missing.wav");
  // The mask keeps the low 16 bits, where the error code is.
  EXPECT_EQ(api.play(0, const_cast<PSZ>(missing.c_str()), 0, nullptr, 0) & 0xFFFF,
            static_cast<ULONG>(MCIERR_FILE_NOT_FOUND));
  std::string junk = TempPath("junk.wav");
  // This file exists and can be read but has no RIFF header, which separates a bad format from a
  // missing file.
  WriteFile(junk, std::vector<uint8_t>(100, 'x'));
  EXPECT_EQ(api.play(0, const_cast<PSZ>(junk.c_str()), 0, nullptr, 0) & 0xFFFF, static_cast<ULONG>(MCIERR_INVALID_FILE));
  EXPECT_EQ(api.play(0, nullptr, 0, nullptr, 0) & 0xFFFF, static_cast<ULONG>(MCIERR_MISSING_PARAMETER));
  EXPECT_EQ(api.record(0, const_cast<PSZ>(junk.c_str()), nullptr, 0), static_cast<ULONG>(MCIERR_UNSUPPORTED_FUNCTION));
  std::remove(junk.c_str());
}

}  // namespace
