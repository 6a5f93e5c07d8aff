/*
 * Scales audio samples by a percentage, choosing the method by sample kind. Apply caps the
 * percentage and copies the data at 100; below that, wider samples are computed arithmetically,
 * while one-byte kinds go through a 256-entry table. BuildTable fills that table, and Apply calls
 * it again just when the kind or percentage differs from the cached pair. This cache makes Apply
 * change the object, so threads sharing one scaler need their own locking.
 */
#include "Volume.h"

#include <cstring>

#include "G711.h"

namespace mmpm {

// The division truncates toward zero: -5 at 50 percent gives -2, not -3.
static int Scale(int sample, unsigned percent) {
  return sample * static_cast<int>(percent) / 100;
}

void VolumeScaler::BuildTable(SampleKind kind, unsigned percent) {
  for (int c = 0; c < 256; ++c) {
    uint8_t code = static_cast<uint8_t>(c);
    switch (kind) {
      case SampleKind::U8:
        // Unsigned 8-bit silence is 128, so that offset comes off before scaling and goes back
        // after: code 0 at 50 percent becomes -128, then -64, then 64.
        table_[c] = static_cast<uint8_t>(Scale(c - 128, percent) + 128);
        break;
      case SampleKind::MuLaw:
        table_[c] = LinearToMuLaw(static_cast<int16_t>(Scale(MuLawToLinear(code), percent)));
        break;
      case SampleKind::ALaw:
        table_[c] = LinearToALaw(static_cast<int16_t>(Scale(ALawToLinear(code), percent)));
        break;
      default:  // the linear kinds of two bytes and more need no table
        break;
    }
  }
  tableKind_ = kind;
  tablePercent_ = percent;
}

namespace {

// Wide samples scaled in blocks, each read and written whole: integers
// through 64-bit products, floats by the factor.
template <class T, class Wide>
void ScaleBlocks(unsigned percent, const uint8_t* in, uint8_t* out, size_t bytes) {
  const size_t n = bytes / sizeof(T);
  T block[128];
  for (size_t i = 0; i < n; i += 128) {
    const size_t m = n - i < 128 ? n - i : 128;
    // Copying through a local block avoids unaligned access, and lets in equal out because a block
    // is read in full before it is written.
    std::memcpy(block, in + sizeof(T) * i, sizeof(T) * m);
    for (size_t k = 0; k < m; ++k)
      block[k] = static_cast<T>(static_cast<Wide>(block[k]) * static_cast<Wide>(percent) / 100);
    std::memcpy(out + sizeof(T) * i, block, sizeof(T) * m);
  }
  for (size_t k = n * sizeof(T); k < bytes; ++k) out[k] = in[k];
}

void Scale24(unsigned percent, const uint8_t* in, uint8_t* out, size_t bytes) {
  const size_t n = bytes / 3;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* p = in + 3 * i;
    // The three bytes fill the upper 24 bits, so the shift back by 8 carries the sign down: FF FF
    // FF becomes -1.
    int32_t v = static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 8 | static_cast<uint32_t>(p[1]) << 16 |
                                     static_cast<uint32_t>(p[2]) << 24) >> 8;
    // The product fits in 32 bits: the largest magnitude, 8388608 * 100, is below 2^31.
    v = v * static_cast<int32_t>(percent) / 100;
    out[3 * i] = static_cast<uint8_t>(v);
    out[3 * i + 1] = static_cast<uint8_t>(v >> 8);
    out[3 * i + 2] = static_cast<uint8_t>(v >> 16);
  }
  for (size_t k = n * 3; k < bytes; ++k) out[k] = in[k];
}

}  // namespace

void VolumeScaler::Apply(SampleKind kind, unsigned percent, const uint8_t* in, uint8_t* out,
                         size_t bytes) {
  if (percent > 100) percent = 100;
  if (percent == 100) {
    if (in != out) std::memmove(out, in, bytes);
    return;
  }
  if (kind == SampleKind::S16) {
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "16-bit samples are little-endian");
    // Little-endian host: the samples are read and written as int16_t in
    // blocks, which the compiler turns into vector code.
    size_t n = bytes / 2;
    const int p = static_cast<int>(percent);
    int16_t block[256];
    for (size_t i = 0; i < n; i += 256) {
      size_t m = n - i < 256 ? n - i : 256;
      std::memcpy(block, in + 2 * i, 2 * m);
      for (size_t k = 0; k < m; ++k) block[k] = static_cast<int16_t>(block[k] * p / 100);
      std::memcpy(out + 2 * i, block, 2 * m);
    }
    if (bytes & 1) out[bytes - 1] = in[bytes - 1];
    return;
  }
  switch (kind) {
    case SampleKind::S24_3: Scale24(percent, in, out, bytes); return;
    case SampleKind::S32: ScaleBlocks<int32_t, int64_t>(percent, in, out, bytes); return;
    case SampleKind::F32: ScaleBlocks<float, float>(percent, in, out, bytes); return;
    case SampleKind::F64: ScaleBlocks<double, double>(percent, in, out, bytes); return;
    default: break;
  }
  // S16 data returns earlier, so the initial tableKind_ matches no kind that gets here, and the
  // first use builds the table.
  if (kind != tableKind_ || percent != tablePercent_) BuildTable(kind, percent);
  for (size_t i = 0; i < bytes; ++i) out[i] = table_[in[i]];
}

}  // namespace mmpm
