// Process control's Increment inside a running layer (the display is refreshed at most every
// 0.1 s, so nearly every call only counts and reads the clock) against a bare read of the
// monotonic clock.
//
// Aim: Increment at most 20 ns more than the bare clock read. Measured (release, two pinned cores,
// CPU time, medians of three, load average 30): Increment 38.0 ns, the bare clock read 34.8 ns
// (3.2 ns more).

#include <benchmark/benchmark.h>

#include <chrono>

#include "shell/managers/M_ProcessControl.h"

using namespace korvi;

namespace {

void BM_ProcessIncrement(benchmark::State& state) {
  Ref<TProcessControlMgr> p = MakeRef<TProcessControlMgr>();
  // No application in this program: a display update has nothing to process.
  p->OnRefreshDisplay = nullptr;
  p->Start("Kreslení - okno č. 1");
  p->StartLayer("Stromy");
  for (auto _ : state) p->Increment(1);
  state.counters["updates"] = p->DisplayUpdates();
  p->Stop();
}

void BM_BareSteadyClock(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(std::chrono::steady_clock::now());
}

}  // namespace

BENCHMARK(BM_ProcessIncrement);
BENCHMARK(BM_BareSteadyClock);

BENCHMARK_MAIN();
