// Code-page conversion at the boundary of stored forms: Windows-1250 and UTF-16LE.
#include <benchmark/benchmark.h>

#include <string>

#include "rtl/CodePage.h"

using namespace korvi;

namespace {

std::string CzechText(std::size_t bytes) {
  const std::string sentence = "Příliš žluťoučký kůň úpěl ďábelské ódy; lípa srdčitá 12,5 m. ";
  std::string s;
  while (s.size() < bytes) s += sentence;
  return s;
}

// Mostly ASCII with a Czech word here and there, as the record texts of the change archive.
std::string RecordText(std::size_t bytes) {
  const std::string record = "<record><Id>17</Id><Name>Lípa srdčitá 17</Name><Height>5.25</Height></record>";
  std::string s;
  while (s.size() < bytes) s += record;
  return s;
}

void BM_Utf8ToCp1250(benchmark::State& state) {
  const std::string text = CzechText(std::size_t(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(Utf8ToCp1250(text));
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}

void BM_Cp1250ToUtf8(benchmark::State& state) {
  const std::string ansi = Utf8ToCp1250(CzechText(std::size_t(state.range(0))));
  for (auto _ : state) benchmark::DoNotOptimize(Cp1250ToUtf8(ansi));
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(ansi.size()));
}

void BM_Utf8ToCp1250Record(benchmark::State& state) {
  const std::string text = RecordText(std::size_t(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(Utf8ToCp1250(text));
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}

void BM_Cp1250ToUtf8Record(benchmark::State& state) {
  const std::string ansi = Utf8ToCp1250(RecordText(std::size_t(state.range(0))));
  for (auto _ : state) benchmark::DoNotOptimize(Cp1250ToUtf8(ansi));
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(ansi.size()));
}

void BM_Utf8ToUtf16LE(benchmark::State& state) {
  const std::string text = CzechText(std::size_t(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(Utf8ToUtf16LE(text));
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}

void BM_Utf16LEToUtf8(benchmark::State& state) {
  const std::string wide = Utf8ToUtf16LE(CzechText(std::size_t(state.range(0))));
  for (auto _ : state) benchmark::DoNotOptimize(Utf16LEToUtf8(wide));
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(wide.size()));
}

}  // namespace

BENCHMARK(BM_Utf8ToCp1250)->Arg(64)->Arg(64 << 10);
BENCHMARK(BM_Cp1250ToUtf8)->Arg(64)->Arg(64 << 10);
BENCHMARK(BM_Utf8ToCp1250Record)->Arg(80)->Arg(64 << 10);
BENCHMARK(BM_Cp1250ToUtf8Record)->Arg(80)->Arg(64 << 10);
BENCHMARK(BM_Utf8ToUtf16LE)->Arg(64)->Arg(64 << 10);
BENCHMARK(BM_Utf16LEToUtf8)->Arg(64)->Arg(64 << 10);

BENCHMARK_MAIN();
