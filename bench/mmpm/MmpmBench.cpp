// Buffers and bytes per second through the module MDM (fast simulated
// device, ALSA's "null" device), and the CPU time per second of audio when
// the simulated device is paced in real time.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <vector>

#include "os2cp.h"
#include "os2mci.h"

namespace {

// ok turns true only when both the load and the lookup have succeeded; otherwise send stays null.
// Test ok before building a Stream, because its constructor calls send without looking.
struct Module {
  PFNMCISENDCOMMAND send = nullptr;
  bool ok = false;
};

// The static local runs the load once, on the first call, and keeps the outcome for the whole
// process, a failure included: a later benchmark does not try again.
const Module& Mdm() {
  static Module m = [] {
    Module r;
    char fail[100] = "";
    HMODULE mod = 0;
    PFN pfn = nullptr;
    if (DosLoadModule(fail, sizeof fail, "MDM", &mod) == 0 &&
        DosQueryProcAddr(mod, 0, "mciSendCommand", &pfn) == 0) {
      // The detour through void (*)() is the generic function pointer type; GCC can warn about a
      // direct cast between unlike function types.
      r.send = reinterpret_cast<PFNMCISENDCOMMAND>(reinterpret_cast<void (*)()>(pfn));
      r.ok = true;
    }
    return r;
  }();
  return m;
}

// One playback of `total` buffers of `size` bytes, refilled by length only.
class Stream {
 public:
  // rc_ keeps the first error: each later step runs only while it is 0, and Run refuses to start
  // once it is set. The constructor itself reports nothing, so the caller has to ask rc().
  Stream(ULONG total, ULONG size, ULONG count, ULONG rate, ULONG volume = 100) : total_(total), size_(size) {
    const Module& mdm = Mdm();
    MCI_OPEN_PARMS open = {};
    // With MCI_OPEN_TYPE_ID the field carries a device number in place of a string pointer.
    open.pszDeviceType = reinterpret_cast<PSZ>(static_cast<ULONG_PTR>(MCI_DEVTYPE_AUDIO_AMPMIX));
    rc_ = mdm.send(0, MCI_OPEN, MCI_WAIT | MCI_OPEN_TYPE_ID | MCI_OPEN_SHAREABLE, &open, 0);
    id_ = open.usDeviceID;
    setup_.ulBitsPerSample = 16;
    setup_.ulFormatTag = MCI_WAVE_FORMAT_PCM;
    setup_.ulSamplesPerSec = rate;
    setup_.ulChannels = 2;
    setup_.ulFormatMode = MCI_PLAY;
    setup_.ulDeviceType = MCI_DEVTYPE_WAVEFORM_AUDIO;
    setup_.pmixEvent = Event;
    // The event routine has to be in setup_ before this call. In return the call fills in
    // pmixWrite and ulMixHandle, which Run and Event use.
    if (!rc_) rc_ = mdm.send(id_, MCI_MIXSETUP, MCI_WAIT | MCI_MIXSETUP_INIT, &setup_, 0);
    buffers_.assign(count, MCI_MIX_BUFFER{});
    parms_.ulNumBuffers = count;
    parms_.ulBufferSize = size;
    // The module is given the address of the vector's storage, so buffers_ must not grow or be
    // reassigned after this point.
    parms_.pBufList = buffers_.data();
    if (!rc_) rc_ = mdm.send(id_, MCI_BUFFER, MCI_WAIT | MCI_ALLOCATE_MEMORY, &parms_, 0);
    MCI_SET_PARMS set = {};
    set.ulLevel = volume;
    if (!rc_) rc_ = mdm.send(id_, MCI_SET, MCI_WAIT | MCI_SET_AUDIO | MCI_SET_VOLUME, &set, 0);
  }
  // The order matters: playback stops before its buffers are released, and the device closes last.
  // An id_ of 0 means that no device was opened. After a failure later in the constructor, the id
  // is set and the device is still closed here.
  ~Stream() {
    const Module& mdm = Mdm();
    if (!id_) return;
    mdm.send(id_, MCI_STOP, MCI_WAIT, nullptr, 0);
    mdm.send(id_, MCI_BUFFER, MCI_WAIT | MCI_DEALLOCATE_MEMORY, &parms_, 0);
    mdm.send(id_, MCI_CLOSE, MCI_WAIT, nullptr, 0);
  }
  // Can be called again on the same stream, as the counter and the flag start afresh before the
  // first write. With 4 buffers and a total of 20000, the loop here counts up to 4 and Event
  // queues the other 19996.
  bool Run() {
    if (rc_) return false;
    queued_ = 0;
    done_ = false;
    for (MCI_MIX_BUFFER& b : buffers_) {
      b.ulUserParm = reinterpret_cast<ULONG_PTR>(this);
      Next(b);
    }
    if (setup_.pmixWrite(setup_.ulMixHandle, buffers_.data(), static_cast<ULONG>(buffers_.size()))) return false;
    std::unique_lock<std::mutex> lock(m_);
    // The predicate covers an end that came before the wait began; a bare wait would then sleep
    // on.
    cv_.wait(lock, [&] { return done_; });
    return true;
  }
  ULONG rc() const { return rc_; }

 private:
  void Next(MCI_MIX_BUFFER& b) {
    b.ulBufferLength = size_;
    // The increment comes first, so with a total of 64 the 64th buffer carries the end mark. If
    // the total is below the number of buffers, the surplus ones carry it too.
    b.ulFlags = ++queued_ >= total_ ? MIX_BUFFER_EOS : 0;
  }
  // A plain callback has no object, so the stream comes from ulUserParm, which Run stored in each
  // buffer. A returned buffer is either the last one, which wakes Run, or is queued again.
  static LONG Event(ULONG, PMCI_MIX_BUFFER b, ULONG) {
    Stream& s = *reinterpret_cast<Stream*>(b->ulUserParm);
    if (b->ulFlags & MIX_BUFFER_EOS) {
      std::lock_guard<std::mutex> lock(s.m_);
      // Set under the mutex so that the change cannot fall between Run's test of the flag and its
      // sleep.
      s.done_ = true;
      s.cv_.notify_all();
    } else if (s.queued_ < s.total_) {
      s.Next(*b);
      s.setup_.pmixWrite(s.setup_.ulMixHandle, b, 1);
    }
    return 1;
  }

  ULONG total_, size_;
  ULONG queued_ = 0;
  ULONG rc_ = 0;
  USHORT id_ = 0;
  MCI_MIXSETUP_PARMS setup_ = {};
  MCI_BUFFER_PARMS parms_ = {};
  std::vector<MCI_MIX_BUFFER> buffers_;
  std::mutex m_;
  std::condition_variable cv_;
  bool done_ = false;
};

// At volume 100 the buffers go to the device as they are; at 50 the module
// scales every sample into a copy first.
void Throughput(benchmark::State& state, const char* device, ULONG volume) {
  // The environment is set before the module is loaded and before the device is opened.
  setenv("SONILO_AUDIO_DEVICES", device, 1);
  unsetenv("SONILO_AUDIO_TRACE");
  if (!Mdm().ok) {
    state.SkipWithError("MDM could not be loaded");
    return;
  }
  const ULONG size = 8192, total = 20000;
  // Built outside the loop, so opening and buffer allocation stay out of the measured time.
  Stream stream(total, size, 4, 44100, volume);
  if (stream.rc()) {
    state.SkipWithError("the device could not be opened");
    return;
  }
  for (auto _ : state) {
    if (!stream.Run()) state.SkipWithError("stream failed");
  }
  state.SetItemsProcessed(state.iterations() * total);
  // One pass is 20000 * 8192 = 163,840,000 bytes, about 929 s of audio at 176,400 bytes per
  // second.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(total) * size);
  state.counters["buffers/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * total,
                                                   benchmark::Counter::kIsRate);
}

void BM_SimFast(benchmark::State& state) { Throughput(state, "sim:pace=fast", static_cast<ULONG>(state.range(0))); }
void BM_AlsaNull(benchmark::State& state) { Throughput(state, "null", static_cast<ULONG>(state.range(0))); }
// Wall time is the measure because the benchmark thread spends the pass blocked in Run, where its
// own CPU time says little.
BENCHMARK(BM_SimFast)->Arg(100)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AlsaNull)->Arg(100)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();

// The process clock adds up all threads, so work done outside the calling thread counts as well.
double CpuSeconds() {
  timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

// 44100 Hz stereo 16-bit, 8192-byte buffers (46 ms), 3 s of audio.
void BM_SimRealTimeCpu(benchmark::State& state) {
  setenv("SONILO_AUDIO_DEVICES", "sim:pace=real", 1);
  unsetenv("SONILO_AUDIO_TRACE");
  if (!Mdm().ok) {
    state.SkipWithError("MDM could not be loaded");
    return;
  }
  // The division rounds down: 529200 / 8192 gives 64 buffers, or 2.97 s. The audio sum below is
  // therefore computed from the buffers, not taken as 3 s.
  const ULONG size = 8192, total = 3 * 44100 * 4 / size;
  double audio = 0, cpu = 0;
  for (auto _ : state) {
    Stream stream(total, size, 4, 44100);
    // Read after the stream is built, and again before it is destroyed, so only the playback is
    // charged.
    double c0 = CpuSeconds();
    if (!stream.Run()) state.SkipWithError("stream failed");
    cpu += CpuSeconds() - c0;
    audio += static_cast<double>(total) * size / (44100.0 * 4);
  }
  state.counters["cpu_percent_of_core"] = 100.0 * cpu / audio;
  state.counters["cpu_us_per_audio_s"] = 1e6 * cpu / audio;
}
BENCHMARK(BM_SimRealTimeCpu)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
