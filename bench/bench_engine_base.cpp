// Speed of the engine base's byte streams: the typed value stream writing and reading 1 000 000
// mixed values, and the growable memory stream.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/nxllMemoryStream.h"
#include "engine/base/nxllStreams.h"

using namespace korvi;

namespace {

constexpr int kValues = 1000000;

// Integers of every width, strings (ASCII, accented, long), Booleans, floats, currency, dates.
void WriteMixed(TnxWriter& w) {
  const std::string ascii = "Orders";
  const std::string accented = "Žluťoučký kůň";
  const std::string longText(300, 'x');
  for (int i = 0; i < kValues; ++i) {
    switch (i % 10) {
      case 0: w.WriteInteger(i % 100); break;
      case 1: w.WriteInteger(i); break;
      case 2: w.WriteInteger(static_cast<std::int64_t>(i) * 100000); break;
      case 3: w.WriteString(ascii); break;
      case 4: w.WriteString(accented); break;
      case 5: w.WriteBoolean(i & 1); break;
      case 6: w.WriteDouble(i * 0.5); break;
      case 7: w.WriteCurrency(i * 10000LL); break;
      case 8: w.WriteDate(45000.25 + i); break;
      default: w.WriteString(i % 1000 == 9 ? longText : ascii); break;
    }
  }
}

void ReadMixed(TnxReader& r, std::int64_t& sink) {
  for (int i = 0; i < kValues; ++i) {
    switch (i % 10) {
      case 0: case 1: sink += r.ReadInteger(); break;
      case 2: sink += r.ReadInt64(); break;
      case 3: case 4: case 9: sink += static_cast<std::int64_t>(r.ReadString().size()); break;
      case 5: sink += r.ReadBoolean(); break;
      case 6: sink += static_cast<std::int64_t>(r.ReadDouble()); break;
      case 7: sink += r.ReadCurrency(); break;
      default: sink += static_cast<std::int64_t>(r.ReadDate()); break;
    }
  }
}

void BM_TypedStreamWrite(benchmark::State& state) {
  std::int64_t bytes = 0;
  for (auto _ : state) {
    TnxMemoryStream s(-1);
    {
      TnxWriter w(s);
      WriteMixed(w);
    }
    bytes = s.Size();
    benchmark::DoNotOptimize(s.Memory());
  }
  state.counters["values/s"] = benchmark::Counter(static_cast<double>(kValues), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["stream_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_TypedStreamWrite)->Unit(benchmark::kMillisecond);

void BM_TypedStreamRead(benchmark::State& state) {
  TnxMemoryStream s(-1);
  {
    TnxWriter w(s);
    WriteMixed(w);
  }
  for (auto _ : state) {
    s.SetPosition(0);
    TnxReader r(s);
    std::int64_t sink = 0;
    ReadMixed(r, sink);
    benchmark::DoNotOptimize(sink);
  }
  state.counters["values/s"] = benchmark::Counter(static_cast<double>(kValues), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_TypedStreamRead)->Unit(benchmark::kMillisecond);

void BM_TypedStreamWriteRead(benchmark::State& state) {
  for (auto _ : state) {
    TnxMemoryStream s(-1);
    {
      TnxWriter w(s);
      WriteMixed(w);
    }
    s.SetPosition(0);
    TnxReader r(s);
    std::int64_t sink = 0;
    ReadMixed(r, sink);
    benchmark::DoNotOptimize(sink);
  }
  state.counters["values/s"] = benchmark::Counter(static_cast<double>(kValues), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_TypedStreamWriteRead)->Unit(benchmark::kMillisecond);

// Growing a memory stream by chunks of the given size up to 64 MiB.
void BM_MemoryStreamGrow(benchmark::State& state) {
  const std::int64_t chunk = state.range(0);
  const std::int64_t total = 64LL << 20;
  std::vector<std::uint8_t> data(static_cast<std::size_t>(chunk), 0x5A);
  for (auto _ : state) {
    TnxMemoryStream s(-1);
    for (std::int64_t written = 0; written < total; written += chunk) s.Write(data.data(), chunk);
    benchmark::DoNotOptimize(s.Memory());
  }
  state.SetBytesProcessed(state.iterations() * total);
}
BENCHMARK(BM_MemoryStreamGrow)->Arg(16)->Arg(4096)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

// Small request-sized streams made and dropped, as the remote layer does per request.
void BM_MemoryStreamSmallRequests(benchmark::State& state) {
  std::vector<std::uint8_t> data(200, 1);
  for (auto _ : state) {
    TnxMemoryStream s(-1);
    s.Write(data.data(), static_cast<std::int64_t>(data.size()));
    s.SetPosition(0);
    std::uint8_t buf[200];
    benchmark::DoNotOptimize(s.Read(buf, sizeof buf));
  }
}
BENCHMARK(BM_MemoryStreamSmallRequests);

void BM_MemoryStreamRead(benchmark::State& state) {
  const std::int64_t total = 16LL << 20;
  TnxMemoryStream s(-1);
  s.SetSize(total);
  std::vector<std::uint8_t> buf(4096);
  for (auto _ : state) {
    s.SetPosition(0);
    while (s.Read(buf.data(), static_cast<std::int64_t>(buf.size())) > 0) {
    }
    benchmark::DoNotOptimize(buf.data());
  }
  state.SetBytesProcessed(state.iterations() * total);
}
BENCHMARK(BM_MemoryStreamRead)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
