// Volume and gain on samples: a percentage 0..100 applied to PCM of 8 to 32
// bits, to float samples, and to mu-law and A-law through their linear
// values.
#pragma once

#include <cstddef>
#include <cstdint>

#include "AudioFormat.h"

namespace mmpm {

class VolumeScaler {
 public:
  // Apply: out[i] := in[i] scaled by percent; in and out may be the same
  // buffer. Wider data is little-endian; a trailing partial sample is copied. At
  // 100 percent the bytes are copied unchanged. No allocation.
  void Apply(SampleKind kind, unsigned percent, const uint8_t* in, uint8_t* out, size_t bytes);

 private:
  void BuildTable(SampleKind kind, unsigned percent);
  uint8_t table_[256] = {};
  SampleKind tableKind_ = SampleKind::S16;  // S16: no table yet
  unsigned tablePercent_ = 101;
};

}  // namespace mmpm
