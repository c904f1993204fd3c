// The per-block and per-record work of the engine's encryption, record compression and field
// mappers: coding and decoding a table block, compressing and rebuilding a record, and one
// conversion routine.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "engine/base/nxsdDataDictionary.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/mappers/nxsdFieldMapper.h"
#include "engine/mappers/nxsrEncryptionEngine.h"
#include "engine/mappers/nxsrRecordCompressionEngine.h"

using namespace korvi;

static void BM_CodeAndDecodeBlock(benchmark::State& state) {
  const auto size = static_cast<std::uint32_t>(state.range(0));
  std::vector<std::uint8_t> header(48), block(size), disk(size);
  std::unique_ptr<TnxBaseEncryptionEngine> engine;
  TnxBaseEncryptionEngine::CreateEngine("Qeld", {"heslo"}, header.data(), true, false, engine);
  std::mt19937 rng(1);
  for (auto& b : block) b = static_cast<std::uint8_t>(rng());
  for (auto _ : state) {
    engine->CodeBlock(block.data(), disk.data(), size, 1);
    engine->DecodeBlock(disk.data(), size, 1);
    benchmark::DoNotOptimize(disk.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * size * 2);
}
BENCHMARK(BM_CodeAndDecodeBlock)->Arg(4096)->Arg(65536);

// One direction at a time, as a table scan reads (decode) or a commit writes (code): MB/s of
// block bytes. A decode starts from a copy of the coded block (the copy is in the time, a
// memcpy of the block is a small part of it).
static std::unique_ptr<TnxBaseEncryptionEngine> BenchQeldEngine(std::vector<std::uint8_t>& aHeader) {
  aHeader.assign(48, 0);
  std::unique_ptr<TnxBaseEncryptionEngine> engine;
  TnxBaseEncryptionEngine::CreateEngine("Qeld", {}, aHeader.data(), true, false, engine);
  return engine;
}

static void BM_DecodeBlock(benchmark::State& state) {
  const auto size = static_cast<std::uint32_t>(state.range(0));
  std::vector<std::uint8_t> header, block(size), coded(size), work(size);
  auto engine = BenchQeldEngine(header);
  std::mt19937 rng(2);
  for (auto& b : block) b = static_cast<std::uint8_t>(rng());
  engine->CodeBlock(block.data(), coded.data(), size, 1);
  for (auto _ : state) {
    std::memcpy(work.data(), coded.data(), size);
    engine->DecodeBlock(work.data(), size, 1);
    benchmark::DoNotOptimize(work.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * size);
}
BENCHMARK(BM_DecodeBlock)->Arg(4096)->Arg(16384)->Arg(65536);

static void BM_CodeBlock(benchmark::State& state) {
  const auto size = static_cast<std::uint32_t>(state.range(0));
  std::vector<std::uint8_t> header, block(size), coded(size);
  auto engine = BenchQeldEngine(header);
  std::mt19937 rng(3);
  for (auto& b : block) b = static_cast<std::uint8_t>(rng());
  for (auto _ : state) {
    engine->CodeBlock(block.data(), coded.data(), size, 1);
    benchmark::DoNotOptimize(coded.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * size);
}
BENCHMARK(BM_CodeBlock)->Arg(4096)->Arg(16384)->Arg(65536);

static void BM_SmartCompression(benchmark::State& state) {
  nxRegisterDictionaryClasses();
  TnxDataDictionary dict;
  TnxFieldsDescriptor& f = *dict.FieldsDescriptor();
  f.AddField("Id", "", nxtInt32, 0, 0, false);
  f.AddField("Nazev", "", nxtNullString, 100, 0, false);
  f.AddField("Popis", "", nxtWideString, 200, 0, false);
  f.AddField("Cena", "", nxtCurrency, 0, 0, false);
  f.AddField("Datum", "", nxtDate, 0, 0, false);
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(f.RecordLength())), packed(rec.size()), back(rec.size());
  f.InitRecord(rec.data());
  for (int i = 0; i < f.FieldCount(); ++i) f.SetRecordFieldNull(i, rec.data(), false);
  std::memcpy(rec.data() + f.FieldDescriptor(1)->Offset(), "Lipa srdcita", 13);
  TnxSmartRecordCompressionEngine engine(f);
  for (auto _ : state) {
    std::uint16_t n = engine.CompressRecord(rec.data(), packed.data());
    engine.DecompressRecord(packed.data(), n, back.data());
    benchmark::DoNotOptimize(back.data());
  }
}
BENCHMARK(BM_SmartCompression);

static void BM_MappingRoutine(benchmark::State& state) {
  nxRegisterDictionaryClasses();
  TnxDataDictionary dict;
  TnxFieldsDescriptor& f = *dict.FieldsDescriptor();
  TnxFieldDescriptor* s = f.AddField("S", "", nxtInt32, 0, 0, false);
  TnxFieldDescriptor* t = f.AddField("T", "", nxtNullString, 20, 0, false);
  TnxFieldMapperDescriptor desc("S", "T", dlaFail);
  TnxMappingMethod m;
  auto inst = TnxBaseFieldMapper::CreateMapper(s, nullptr, t, nullptr, &desc, m);
  std::int32_t v = 123456789;
  std::uint8_t out[21];
  for (auto _ : state) {
    benchmark::DoNotOptimize(m(reinterpret_cast<const std::uint8_t*>(&v), out));
  }
}
BENCHMARK(BM_MappingRoutine);

BENCHMARK_MAIN();
