// Buffers and bytes per second through the device wrapper CDart (fast
// simulated device, ALSA's "null" device; 8192-byte buffers), the CPU time
// per second of audio when the simulated device is paced in real time, and
// how soon a seek is heard (from the simulated device's trace).
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <ctime>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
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
  // SONILO_SEEK_DEVICES: another device list (an ALSA PCM of a sound server).
  const char* devices = getenv("SONILO_SEEK_DEVICES");
  setenv("SONILO_AUDIO_DEVICES", devices && *devices ? devices : "sim:pace=real", 1);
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

// When the first buffer of the stream begun after the seek (the trace's
// second "start", which the mixer thread writes after the lines of every
// buffer of the stream before) begins to sound (its "heard at=" time), and
// when the audio written before would have run out; -1 when the trace has
// no such line.
struct SeekTimes {
  double firstNew = -1;
  double oldEnd = -1;
};

SeekTimes ReadSeekTimes(const std::string& path, double bytesPerSecond) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  size_t stop = lines.size(), starts = 0;
  for (size_t i = 0; i < lines.size() && stop == lines.size(); ++i) {
    if (lines[i].find(" start") != std::string::npos && ++starts == 2) stop = i;
  }
  SeekTimes t;
  // A device that knows when a write sounds only once its stream runs (ALSA)
  // gives no time for the writes before: their bytes sound just before the
  // first write that has one.
  unsigned long untimed = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    size_t done = lines[i].find(" done len=");
    if (i > stop && t.firstNew < 0 && done != std::string::npos) untimed += std::stoul(lines[i].substr(done + 10));
    size_t at = lines[i].find("heard at=");
    if (at == std::string::npos) continue;
    double when = 0;
    unsigned long len = 0;
    std::istringstream(lines[i].substr(at + 9)) >> when;
    size_t l = lines[i].find("len=");
    if (l != std::string::npos) len = std::stoul(lines[i].substr(l + 4));
    if (i < stop) t.oldEnd = when + len / bytesPerSecond;
    if (i > stop && t.firstNew < 0) t.firstNew = when - untimed / bytesPerSecond;
  }
  return t;
}

// A seek during real-time playback (44100 Hz stereo 16-bit, 8192-byte
// buffers of 46 ms, Arg buffers as /bufcnt): the seek drops what is queued
// and refills, as the keys and the mouse do. Counters: the latency until
// the new position sounds (ms and mixer buffers, the worst of the runs), and
// how much old audio the device and the mixer held at the seek. On the
// simulated device, or on the devices in SONILO_SEEK_DEVICES.
void BM_DartSeekHeard(benchmark::State& state) {
  std::string trace = "/tmp/sonilo-seek-bench-" + std::to_string(getpid()) + ".trace";
  // SONILO_SEEK_DEVICES: another device list (an ALSA PCM of a sound server).
  const char* devices = getenv("SONILO_SEEK_DEVICES");
  setenv("SONILO_AUDIO_DEVICES", devices && *devices ? devices : "sim:pace=real", 1);
  setenv("SONILO_AUDIO_TRACE", trace.c_str(), 1);
  if (!ModulesLoaded()) {
    state.SkipWithError("the multimedia modules could not be loaded");
    return;
  }
  const ULONG size = 8192;
  const double bytesPerSecond = 44100.0 * 4;
  const double bufferMs = 1000.0 * size / bytesPerSecond;
  double worst = 0, held = 0;
  for (auto _ : state) {
    std::remove(trace.c_str());
    BenchDart dart(0xFFFFFFFFu, true);
    dart.ulBufferCount = static_cast<ULONG>(state.range(0));
    try {
      dart.Open(1, 0, size, 16, 44100, MCI_WAVE_FORMAT_PCM, 2, 0);
    } catch (const CString& s) {
      state.SkipWithError(s.Text());
      break;
    }
    dart.Start();
    std::this_thread::sleep_for(std::chrono::milliseconds(600));  // the queues are full
    double seekAt = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    dart.DropQueued();
    dart.Requeue(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    dart.Close();
    SeekTimes t = ReadSeekTimes(trace, bytesPerSecond);
    if (t.firstNew < 0 || t.oldEnd < 0) {
      state.SkipWithError("the trace shows no buffer heard before or after the seek");
      break;
    }
    double latency = 1000.0 * (t.firstNew - seekAt);
    if (latency > worst) worst = latency;
    held = 1000.0 * (t.oldEnd - seekAt);
  }
  std::remove(trace.c_str());
  unsetenv("SONILO_AUDIO_TRACE");
  state.counters["latency_ms"] = worst;
  state.counters["latency_buffers"] = worst / bufferMs;
  state.counters["old_audio_held_ms"] = held;
}
BENCHMARK(BM_DartSeekHeard)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
