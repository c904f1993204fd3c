// Speed of the run-time layer's formatting: Format with a typical mix of types, and FloatToStr.
#include <benchmark/benchmark.h>

#include <bit>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "rtl/Format.h"
#include "rtl/SysUtils.h"

using namespace korvi;

namespace {

std::vector<double> SampleDoubles(std::size_t n) {
  std::mt19937_64 rng(12345);
  std::uniform_real_distribution<double> mantissa(-1e6, 1e6);
  std::uniform_int_distribution<int> scale(-12, 12);
  std::vector<double> v;
  v.reserve(n);
  for (std::size_t i = 0; i < n; ++i) v.push_back(mantissa(rng) * std::pow(10.0, scale(rng)));
  return v;
}

void BM_FormatMix(benchmark::State& state) {
  const std::vector<double> values = SampleDoubles(1024);
  const std::string name = "Parcela č. 1234/5";
  std::size_t i = 0;
  for (auto _ : state) {
    const double v = values[i++ & 1023];
    std::string s = Format("%d: %s = %f m (%.3n m²) #%x", static_cast<int>(i), name, v, v * 1000,
                           static_cast<unsigned>(i * 2654435761u));
    benchmark::DoNotOptimize(s);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_FormatMix);

void BM_FormatInteger(benchmark::State& state) {
  int i = 0;
  for (auto _ : state) {
    std::string s = Format("%d", ++i);
    benchmark::DoNotOptimize(s);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_FormatInteger);

void BM_FloatToStr(benchmark::State& state) {
  const std::vector<double> values = SampleDoubles(1024);
  std::size_t i = 0;
  for (auto _ : state) {
    std::string s = FloatToStr(values[i++ & 1023]);
    benchmark::DoNotOptimize(s);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_FloatToStr);

void BM_FloatToStrRandomBits(benchmark::State& state) {
  std::mt19937_64 rng(777);
  std::vector<double> values;
  while (values.size() < 1024) {
    const double v = std::bit_cast<double>(rng());
    if (std::isfinite(v)) values.push_back(v);
  }
  std::size_t i = 0;
  for (auto _ : state) {
    std::string s = FloatToStr(values[i++ & 1023]);
    benchmark::DoNotOptimize(s);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_FloatToStrRandomBits);

}  // namespace

BENCHMARK_MAIN();
