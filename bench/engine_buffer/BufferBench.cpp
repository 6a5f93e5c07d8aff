// Throughput of the record path's ring: one thread stores pieces the size of
// a mixer buffer with CBuffer::Write, the writer takes them out with
// CBuffer::Read in pieces of at most 4096 bytes straight into a WAV file on
// /dev/shm. 1 GiB per run. The goal is 1 GB/s or more: then the ring never
// limits a recording.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "Buffer.h"
#include "Mem.h"
#include "Wav.h"

namespace {

constexpr size_t kTotal = size_t{1} << 30;

// Args: producer piece, consumer piece, ring size in MiB.
void BM_RingToFile(benchmark::State& state) {
  const ULONG cbPut = static_cast<ULONG>(state.range(0));
  const ULONG cbTake = static_cast<ULONG>(state.range(1));
  const ULONG cbRing = static_cast<ULONG>(state.range(2)) << 20;
  const std::string strPath = "/dev/shm/sonilo-bench-ring-" + std::to_string(::getpid()) + ".wav";
  std::vector<char> source(cbPut);
  for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<char>(i * 7);

  for (auto _ : state) {
    state.PauseTiming();
    std::remove(strPath.c_str());
    CBuffer ring;
    ring.Init();
    ring.SetSize(cbRing);
    CWav wav;
    ULONG ulBits = 16, ulRate = 44100, ulTag = 1, ulChannels = 2;
    try {
      wav.Open(strPath.c_str(), WAV_MODE_CREATE, 0, 0u, &ulBits, &ulRate, &ulTag, &ulChannels);
    } catch (const CString& e) {
      state.SkipWithError(e.Text());
      break;
    }
    state.ResumeTiming();

    std::thread producer([&] {
      for (size_t cb = 0; cb < kTotal; cb += cbPut)
        ring.Write(source.data(), cbPut, SEM_INDEFINITE_WAIT);
    });
    APIRET rc = NO_ERROR;
    while (rc == NO_ERROR && wav.qwDataSize < _qword::FromUll(kTotal))
      rc = ring.Read(wav, cbTake, 100);
    producer.join();
    wav.Close();

    state.PauseTiming();
    if (rc != NO_ERROR || wav.qwDataSize != _qword::FromUll(kTotal))
      state.SkipWithError("the file did not receive every byte");
    std::remove(strPath.c_str());
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotal));
}

// The same bytes without a second thread: Write and Read by turns, so that
// no thread ever waits. Shows the cost of the ring and the file per piece.
void BM_RingToFileOneThread(benchmark::State& state) {
  const ULONG cbPiece = static_cast<ULONG>(state.range(0));
  const std::string strPath = "/dev/shm/sonilo-bench-one-" + std::to_string(::getpid()) + ".wav";
  std::vector<char> source(cbPiece, 'x');
  for (auto _ : state) {
    state.PauseTiming();
    std::remove(strPath.c_str());
    CBuffer ring;
    ring.Init();
    ring.SetSize(16u << 20);
    CWav wav;
    ULONG ulBits = 16, ulRate = 44100, ulTag = 1, ulChannels = 2;
    wav.Open(strPath.c_str(), WAV_MODE_CREATE, 0, 0u, &ulBits, &ulRate, &ulTag, &ulChannels);
    state.ResumeTiming();
    for (size_t cb = 0; cb < kTotal; cb += cbPiece) {
      ring.Write(source.data(), cbPiece, SEM_INDEFINITE_WAIT);
      ring.Read(wav, cbPiece, 0);
    }
    wav.Close();
    state.PauseTiming();
    if (wav.qwDataSize != _qword::FromUll(kTotal)) state.SkipWithError("bytes lost");
    std::remove(strPath.c_str());
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotal));
}

// CWav::Write alone, the floor under both.
void BM_WavWrite(benchmark::State& state) {
  const ULONG cbPiece = static_cast<ULONG>(state.range(0));
  const std::string strPath = "/dev/shm/sonilo-bench-wav-" + std::to_string(::getpid()) + ".wav";
  std::vector<char> source(cbPiece, 'x');
  for (auto _ : state) {
    state.PauseTiming();
    std::remove(strPath.c_str());
    CWav wav;
    ULONG ulBits = 16, ulRate = 44100, ulTag = 1, ulChannels = 2;
    wav.Open(strPath.c_str(), WAV_MODE_CREATE, 0, 0u, &ulBits, &ulRate, &ulTag, &ulChannels);
    state.ResumeTiming();
    for (size_t cb = 0; cb < kTotal; cb += cbPiece) wav.Write(source.data(), cbPiece, nullptr);
    wav.Close();
    state.PauseTiming();
    std::remove(strPath.c_str());
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotal));
}

}  // namespace

BENCHMARK(BM_WavWrite)->Arg(4096)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RingToFileOneThread)
    ->Arg(4096)
    ->Iterations(2)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RingToFile)
    ->ArgNames({"put", "take", "ringMiB"})
    ->Args({2048, 4096, 16})    // the default recording: 2048-byte mixer buffers
    ->Args({16384, 4096, 16})   // larger mixer buffers
    ->Args({16384, 65536, 16})  // what the ring does when the writer takes more
    ->Args({4096, 4096, 1})     // a small ring: no block renewal
    ->Iterations(2)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
