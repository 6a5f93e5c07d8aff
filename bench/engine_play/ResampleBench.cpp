// The speed resampler per sample width, on a work buffer in memory (no file
// I/O): 16-bit against 24-bit, 32-bit, float and double, stereo at 44100 Hz,
// at 0.5 and 2.0 in real mode and 0.5 in block mode.
// Counter s_per_frame: CPU time per output frame; goal: 24-bit and float
// at least as fast per frame as 16-bit (within the run's noise).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "Record.h"

namespace {

const ULONG CHANNELS = 2;
const ULONG OUT_FRAMES = 2048;  // one mixer buffer

struct WidthArg {
  ULONG ulBits, ulTag;
};

const WidthArg kWidths[] = {{16, 1}, {24, 1}, {32, 1}, {32, 3}, {64, 3}};

void BM_Resample(benchmark::State& state) {
  const WidthArg& w = kWidths[state.range(0)];
  const double dSpeed = state.range(1) / 100.0;
  const ULONG fReal = static_cast<ULONG>(state.range(2));
  CRunOptions opt;
  opt.fNoCodePage = 1;
  setenv("SONILO_VIO_NOTTY", "1", 1);
  auto rec = std::make_unique<CRecord>(opt, "", YM_OPEN_PLAY, 0, 0, 200, 0, 0);
  const ULONG cbFrame = w.ulBits / 8 * CHANNELS;
  rec->ulChannels = CHANNELS;
  rec->ulBitsPerSample = w.ulBits;
  rec->ulFrameBytes = cbFrame;
  rec->wav.header.usBitsPerSample = static_cast<USHORT>(w.ulBits);
  rec->wav.header.usChannels = CHANNELS;
  rec->wav.header.usFormatTag = static_cast<USHORT>(w.ulTag);
  rec->wav.header.usBlockAlign = static_cast<USHORT>(cbFrame);
  rec->ucSilence = 0;
  rec->ViewSpeed(fReal, dSpeed);
  // The source one fill needs at the highest speed tested, and 2 frames more.
  const ULONG cbSource = (OUT_FRAMES * 2 + 2) * cbFrame;
  rec->memWork.SetLength(cbSource);
  PBYTE pb = rec->memWork.Data();
  uint32_t x = 1;
  for (ULONG i = 0; i < cbSource; ++i) pb[i] = static_cast<BYTE>((x = x * 1664525u + 1013904223u) >> 24);
  if (w.ulTag == 3) {  // floats in range: a slow ramp
    for (ULONG i = 0; i < cbSource / (w.ulBits / 8); ++i) {
      if (w.ulBits == 32) {
        const float f = static_cast<float>((i % 2000) / 1000.0 - 1.0);
        std::memcpy(pb + 4 * i, &f, 4);
      } else {
        const double d = (i % 2000) / 1000.0 - 1.0;
        std::memcpy(pb + 8 * i, &d, 8);
      }
    }
  }
  std::vector<BYTE> out(OUT_FRAMES * cbFrame);
  ULONG ulFrame = 0;
  for (auto _ : state) {
    rec->Resample(ulFrame, out.data(), cbSource, static_cast<ULONG>(out.size()));
    ulFrame += OUT_FRAMES;
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["s_per_frame"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * OUT_FRAMES,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void Args(benchmark::internal::Benchmark* b) {
  b->ArgNames({"width", "speed_pct", "real"});
  for (int iWidth = 0; iWidth < 5; ++iWidth) {
    b->Args({iWidth, 50, 1});
    b->Args({iWidth, 200, 1});
    b->Args({iWidth, 50, 0});
  }
}

}  // namespace

// width: 0 = 16-bit, 1 = 24-bit, 2 = 32-bit, 3 = float, 4 = double.
BENCHMARK(BM_Resample)->Name("Resample")->Apply(Args);
