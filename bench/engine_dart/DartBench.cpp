// Buffers and bytes per second through the device wrapper CDart (fast
// simulated device, ALSA's "null" device; 8192-byte buffers), and the CPU
// time per second of audio when the simulated device is paced in real time.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <vector>

#include "Dart.h"
#include "Mem.h"
#include "mciLib.h"

namespace {

bool ModulesLoaded() {
  static const bool fLoaded = MciLibLoad() != 0;
  return fLoaded;
}

// A playback of `total` buffers per run. With fCopy each buffer is filled
// from a source block, as a player fills it from its file.
class BenchDart : public CDart {
 public:
  BenchDart(ULONG total, bool fCopy) : total_(total), fCopy_(fCopy), source_(8192 * 16, 0x55) {
    ulBufferCount = 4;
  }
  ~BenchDart() override { Close(); }

  ULONG ReadHandler(PVOID pBuffer, ULONG cbBuffer) override {
    if (filled_ >= total_) return 0;
    if (fCopy_) std::memcpy(pBuffer, source_.data() + (filled_ % 16) * 8192, cbBuffer);
    ++filled_;
    return cbBuffer;
  }
  void EndOfStream() override {
    std::lock_guard<std::mutex> lock(m_);
    fDone_ = true;
    cv_.notify_all();
  }
  void Run() {
    filled_ = 0;
    fDone_ = false;
    Start();
    std::unique_lock<std::mutex> lock(m_);
    cv_.wait(lock, [&] { return fDone_; });
  }

 private:
  ULONG total_;
  bool fCopy_;
  std::vector<BYTE> source_;
  ULONG filled_ = 0;
  std::mutex m_;
  std::condition_variable cv_;
  bool fDone_ = false;
};

void Throughput(benchmark::State& state, const char* pszDevice) {
  setenv("SONILO_AUDIO_DEVICES", pszDevice, 1);
  unsetenv("SONILO_AUDIO_TRACE");
  if (!ModulesLoaded()) {
    state.SkipWithError("the multimedia modules could not be loaded");
    return;
  }
  const ULONG size = 8192, total = 20000;
  BenchDart dart(total, state.range(0) != 0);
  try {
    dart.Open(1, 0, size, 16, 44100, MCI_WAVE_FORMAT_PCM, 2, 0);
  } catch (const CString& s) {
    state.SkipWithError(s.Text());
    return;
  }
  for (auto _ : state) dart.Run();
  state.SetItemsProcessed(state.iterations() * total);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(total) * size);
  state.counters["buffers/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * total, benchmark::Counter::kIsRate);
}

void BM_DartSimFast(benchmark::State& state) { Throughput(state, "sim:pace=fast"); }
void BM_DartAlsaNull(benchmark::State& state) { Throughput(state, "null"); }
// Arg 0: the handler only sets the length; 1: it copies 8192 bytes in.
BENCHMARK(BM_DartSimFast)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DartAlsaNull)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// 44100 Hz stereo 16-bit, 8192-byte buffers (46 ms each), 3 s of audio,
// filled by copying as a player does.
void BM_DartRealTimeCpu(benchmark::State& state) {
  setenv("SONILO_AUDIO_DEVICES", "sim:pace=real", 1);
  unsetenv("SONILO_AUDIO_TRACE");
  if (!ModulesLoaded()) {
    state.SkipWithError("the multimedia modules could not be loaded");
    return;
  }
  const ULONG size = 8192, total = 3 * 44100 * 4 / size;
  BenchDart dart(total, true);
  try {
    dart.Open(1, 0, size, 16, 44100, MCI_WAVE_FORMAT_PCM, 2, 0);
  } catch (const CString& s) {
    state.SkipWithError(s.Text());
    return;
  }
  double audio = 0, cpu = 0;
  for (auto _ : state) {
    std::clock_t c0 = std::clock();
    dart.Run();
    cpu += static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC;
    audio += static_cast<double>(total) * size / (44100.0 * 4);
  }
  state.counters["cpu_percent_of_core"] = 100.0 * cpu / audio;
  state.counters["cpu_us_per_audio_s"] = 1e6 * cpu / audio;
}
BENCHMARK(BM_DartRealTimeCpu)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
