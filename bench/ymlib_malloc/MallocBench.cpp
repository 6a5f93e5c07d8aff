// The cost of the bad-address check that YmMalloc (resize, release) and
// YmFree run on every call, next to a plain allocation, and DosQueryMem
// (which walks the process's memory map) for comparison.
#include <benchmark/benchmark.h>

#include "Malloc.h"
#include "os2cp.h"

namespace {

// Resize back and forth between two sizes: one check per call.
void BM_YmMallocResize(benchmark::State& state) {
  PVOID pv = YmMalloc(nullptr, 100);
  ULONG cb = 100;
  for (auto _ : state) {
    cb = cb == 100 ? 120 : 100;
    pv = YmMalloc(pv, cb);
    benchmark::DoNotOptimize(pv);
  }
  YmFree(&pv);
}

// Allocate and release with YmFree: one check per pair.
void BM_YmMallocAndFree(benchmark::State& state) {
  for (auto _ : state) {
    PVOID pv = YmMalloc(nullptr, 64);
    YmFree(&pv);
    benchmark::DoNotOptimize(pv);
  }
}

void BM_YmIsHeapBlock(benchmark::State& state) {
  PVOID pv = YmMalloc(nullptr, 64);
  for (auto _ : state) benchmark::DoNotOptimize(YmIsHeapBlock(pv));
  YmFree(&pv);
}

void BM_DosQueryMem(benchmark::State& state) {
  PVOID pv = YmMalloc(nullptr, 64);
  for (auto _ : state) {
    ULONG cb = 0, fl = 0;
    benchmark::DoNotOptimize(DosQueryMem(pv, &cb, &fl));
  }
  YmFree(&pv);
}

}  // namespace

BENCHMARK(BM_YmMallocResize)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_YmMallocAndFree)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_YmIsHeapBlock)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DosQueryMem)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
