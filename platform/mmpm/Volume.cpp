#include "Volume.h"

#include <cstring>

#include "G711.h"

namespace mmpm {

static int Scale(int sample, unsigned percent) {
  return sample * static_cast<int>(percent) / 100;
}

void VolumeScaler::BuildTable(SampleKind kind, unsigned percent) {
  for (int c = 0; c < 256; ++c) {
    uint8_t code = static_cast<uint8_t>(c);
    switch (kind) {
      case SampleKind::U8:
        table_[c] = static_cast<uint8_t>(Scale(c - 128, percent) + 128);
        break;
      case SampleKind::MuLaw:
        table_[c] = LinearToMuLaw(static_cast<int16_t>(Scale(MuLawToLinear(code), percent)));
        break;
      case SampleKind::ALaw:
        table_[c] = LinearToALaw(static_cast<int16_t>(Scale(ALawToLinear(code), percent)));
        break;
      case SampleKind::S16:
        break;
    }
  }
  tableKind_ = kind;
  tablePercent_ = percent;
}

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
  if (kind != tableKind_ || percent != tablePercent_) BuildTable(kind, percent);
  for (size_t i = 0; i < bytes; ++i) out[i] = table_[in[i]];
}

}  // namespace mmpm
