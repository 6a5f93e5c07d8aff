/*
 * Converts single samples between 16-bit linear values and 8-bit codes without shared state: the
 * encoders choose one of eight segments by magnitude and keep four bits within it, and the
 * decoders rebuild a value from sign, segment and those bits.
 */
#include "G711.h"

namespace mmpm {

namespace {
constexpr int kMuBias = 0x84;
constexpr int kMuClip = 8159;  // in 14-bit units
constexpr int kMuEnd[8] = {0x3F, 0x7F, 0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF, 0x1FFF};
constexpr int kAEnd[8] = {0x1F, 0x3F, 0x7F, 0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF};

int Segment(int value, const int* ends) {
  int seg = 0;
  while (seg < 8 && value > ends[seg]) ++seg;
  return seg;
}
}  // namespace

int16_t MuLawToLinear(uint8_t code) {
  code = static_cast<uint8_t>(~code);
  int t = ((code & 0x0F) << 3) + kMuBias;
  t <<= (code & 0x70) >> 4;
  return static_cast<int16_t>((code & 0x80) ? (kMuBias - t) : (t - kMuBias));
}

uint8_t LinearToMuLaw(int16_t sample) {
  int v = sample >> 2;
  int mask = 0xFF;
  if (v < 0) {
    v = -v;
    mask = 0x7F;
  }
  if (v > kMuClip) v = kMuClip;
  // The bias lines segment bounds up with powers of two: sample 1000 gives 250 + 33 = 283, segment
  // 3, code 0xCE, which decodes to 988.
  v += kMuBias >> 2;
  int seg = Segment(v, kMuEnd);
  if (seg >= 8) return static_cast<uint8_t>(0x7F ^ mask);
  return static_cast<uint8_t>(((seg << 4) | ((v >> (seg + 1)) & 0x0F)) ^ mask);
}

int16_t ALawToLinear(uint8_t code) {
  code ^= 0x55;
  int t = (code & 0x0F) << 4;
  int seg = (code & 0x70) >> 4;
  if (seg == 0) {
    t += 8;
  } else {
    t += 0x108;
    t <<= seg - 1;
  }
  return static_cast<int16_t>((code & 0x80) ? t : -t);
}

uint8_t LinearToALaw(int16_t sample) {
  int v = sample >> 3;
  int mask = 0xD5;
  if (v < 0) {
    // Subtracting 1 maps -4096 to 4095, which still fits the last segment.
    v = -v - 1;
    mask = 0x55;
  }
  int seg = Segment(v, kAEnd);
  if (seg >= 8) return static_cast<uint8_t>(0x7F ^ mask);
  int code = seg << 4;
  // Segments 0 and 1 share the same step size, hence the same shift.
  code |= (seg < 2) ? ((v >> 1) & 0x0F) : ((v >> seg) & 0x0F);
  return static_cast<uint8_t>(code ^ mask);
}

}  // namespace mmpm
