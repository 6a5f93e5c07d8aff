// Cost of opening and closing a function guard, alone and with values.
#include <benchmark/benchmark.h>

#include "Trap.h"

namespace {

// noinline keeps a real call in all three variants, so their difference from Plain is the guard
// alone.
__attribute__((noinline)) int Guarded(int i) {
  YM_GUARD("GuardBench::Guarded");
  return i + 1;
}

__attribute__((noinline)) int GuardedWithValues(int i) {
  YM_GUARD("GuardBench::GuardedWithValues", static_cast<ULONG>(i), 2, 3, 4);
  return i + 1;
}

__attribute__((noinline)) int Plain(int i) { return i + 1; }

void BM_Plain(benchmark::State& state) {
  int i = 0;
  // Each result is the next argument and is also kept alive, so the compiler can neither drop the
  // calls nor move them out of the loop.
  for (auto _ : state) benchmark::DoNotOptimize(i = Plain(i));
}

void BM_Guard(benchmark::State& state) {
  int i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(i = Guarded(i));
}

void BM_GuardWithValues(benchmark::State& state) {
  int i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(i = GuardedWithValues(i));
}

BENCHMARK(BM_Plain);
BENCHMARK(BM_Guard);
BENCHMARK(BM_GuardWithValues);

}  // namespace

BENCHMARK_MAIN();
