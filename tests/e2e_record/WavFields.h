// Test helper: the fields of a 44-byte WAV header.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

// When the text is too short or a tag is wrong, all fields keep these zeros, so a size check on a
// missing file sees 0.
struct WavFields {
  bool fValid = false;
  uint32_t ulRiffSize = 0;
  uint16_t usTag = 0;
  uint16_t usChannels = 0;
  uint32_t ulRate = 0;
  uint32_t ulByteRate = 0;
  uint16_t usAlign = 0;
  uint16_t usBits = 0;
  uint32_t ulDataSize = 0;
};

inline WavFields ParseWav(const std::string& str) {
  WavFields w;
  if (str.size() < 44 || str.compare(0, 4, "RIFF") != 0 || str.compare(8, 8, "WAVEfmt ") != 0 ||
      str.compare(36, 4, "data") != 0)
    return w;
  // memcpy allows an offset of any alignment; the bytes are taken in host order, which must be
  // little-endian as in WAV.
  auto u32 = [&](size_t o) { uint32_t v; std::memcpy(&v, str.data() + o, 4); return v; };
  auto u16 = [&](size_t o) { uint16_t v; std::memcpy(&v, str.data() + o, 2); return v; };
  // Another fmt size leaves fValid false, yet the fields below are still filled.
  w.fValid = u32(16) == 16;
  w.ulRiffSize = u32(4);
  w.usTag = u16(20);
  w.usChannels = u16(22);
  w.ulRate = u32(24);
  w.ulByteRate = u32(28);
  w.usAlign = u16(32);
  w.usBits = u16(34);
  w.ulDataSize = u32(40);
  return w;
}
