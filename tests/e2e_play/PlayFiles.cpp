// Helpers of the whole-program playing tests.
#include "PlayFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>

std::string Le32(uint32_t ul) {
  std::string s(4, '\0');
  // The cast keeps only the lowest byte, so 0x01020304 becomes 04 03 02 01 whatever the host's
  // byte order.
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(ul >> (8 * i));
  return s;
}

std::string Le16(uint16_t us) { return std::string{char(us & 0xFF), char(us >> 8)}; }

std::string Chunk(const std::string& strId, const std::string& strBody) {
  std::string s = strId + Le32(static_cast<uint32_t>(strBody.size())) + strBody;
  // The pad byte is not counted in the size field: a 3-byte body says 3 but takes 12 bytes with
  // its header.
  if (strBody.size() % 2) s += '\0';
  return s;
}

std::string Wav(uint32_t ulBits, uint32_t ulRate, uint32_t ulChannels, const std::string& strData,
                const std::string& strBefore, const std::string& strAfter, uint16_t usTag) {
  uint32_t ulAlign = ulBits / 8 * ulChannels;
  std::string strFmt = Le16(usTag) + Le16(static_cast<uint16_t>(ulChannels)) + Le32(ulRate) +
                       Le32(ulRate * ulAlign) + Le16(static_cast<uint16_t>(ulAlign)) +
                       Le16(static_cast<uint16_t>(ulBits));
  std::string strBody = "WAVE" + Chunk("fmt ", strFmt) + strBefore + Chunk("data", strData) + strAfter;
  // The RIFF size counts from "WAVE" on, without the 8 bytes of identifier and size.
  return "RIFF" + Le32(static_cast<uint32_t>(strBody.size())) + strBody;
}

std::string Pattern(size_t cb, uint32_t ulSeed) {
  std::string s(cb, '\0');
  uint32_t x = ulSeed * 2654435761u + 1;
  for (size_t i = 0; i < cb; i++) {
    x = x * 1664525u + 1013904223u;
    // The top byte is taken because the low bits of such a generator repeat after short periods.
    // The same seed gives the same bytes on each run.
    s[i] = static_cast<char>(x >> 24);
  }
  return s;
}

std::vector<std::string> DeviceEnv(const RecordChild& child, Device dev) {
  if (dev == Device::Sim)
    return {"SONILO_AUDIO_DEVICES=sim:play=" + child.Path("out.raw") + ",pace=fast"};
  return {"ALSA_CONFIG_PATH=" SONILO_ASOUND_TEST_CONF,
          "SONILO_AUDIO_DEVICES=test_out:" + child.Path("out.raw")};
}

std::string Play(RecordChild& child, Device dev, const std::vector<std::string>& vArgs) {
  child.Start(vArgs, DeviceEnv(child, dev));
  // EXPECT, since ASSERT cannot be used in a function that returns a value; after a failure the
  // output is still read and returned.
  EXPECT_EQ(child.Wait(30), 0) << child.Stderr();
  return ReadWholeFile(child.Path("out.raw"));
}

void ExpectPlayed(const std::string& strPlayed, const std::string& strData, size_t cbBuffer,
                  char chSilence) {
  // Rounds up to whole buffers: 24676 bytes in buffers of 8192 give 32768, while 24576 stay 24576
  // and empty data expects nothing.
  size_t cbExpect = (strData.size() + cbBuffer - 1) / cbBuffer * cbBuffer;
  // Must stop here on a mismatch: substr below throws if less was played than the data holds.
  ASSERT_EQ(strPlayed.size(), cbExpect);
  EXPECT_TRUE(strPlayed.compare(0, strData.size(), strData) == 0);
  EXPECT_EQ(strPlayed.substr(strData.size()), std::string(cbExpect - strData.size(), chSilence));
}

std::string ForDevice(Device dev, const std::string& strData, size_t cChannels, size_t cbSample) {
  // Indexed by channel count, then device slot; the entry is the file's channel. With 6 channels,
  // slot 2 takes channel 4. An empty row means the order stays.
  static const std::vector<std::vector<size_t>> kFrom = {
      {}, {}, {}, {}, {0, 1, 2, 3}, {0, 1, 3, 4, 2}, {0, 1, 4, 5, 2, 3}, {}, {0, 1, 4, 5, 2, 3, 6, 7}};
  if (dev == Device::Sim || cChannels >= kFrom.size() || kFrom[cChannels].empty()) return strData;
  const size_t cbFrame = cChannels * cbSample;
  std::string out(strData.size(), '\0');
  for (size_t f = 0; f + cbFrame <= strData.size(); f += cbFrame)
    for (size_t d = 0; d < cChannels; ++d) out.replace(f + d * cbSample, cbSample, strData, f + kFrom[cChannels][d] * cbSample, cbSample);
  return out;
}

bool HaveSox() { return std::system("sox --version >/dev/null 2>&1") == 0; }

bool Shell(const std::string& strCommand) { return std::system(strCommand.c_str()) == 0; }

std::string SoxRaw(const RecordChild& child, const std::string& strFile) {
  std::string strRaw = child.Path("sox.raw");
  EXPECT_TRUE(Shell("sox '" + strFile + "' -t raw '" + strRaw + "' 2>/dev/null")) << strFile;
  return ReadWholeFile(strRaw);
}
