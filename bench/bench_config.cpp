// A user's configuration of 10 000 keys (200 sections of 50 keys, texts, numbers and Booleans as
// the managers write them): loading it from a file and reading every key, and writing every key
// and saving it to a file, with the map configuration store against QSettings on an INI file
// holding the same keys.
//
//   BM_CfgStoreLoad / BM_QSettingsLoad   open the file, read all 10 000 keys
//   BM_CfgStoreSave / BM_QSettingsSave   write all 10 000 keys into a new store, save the file
//
// Aim: the store at least as fast as QSettings. Measured (release, two cores, CPU time, medians of
// three): load 23.9 ms against 11.2 ms (2.1x slower), save 24.7 ms against 40.0 ms (1.6x faster).
// The load goes into the look-ups of the base store: a binary search whose every step compares
// keys by the Czech collation (ICU), about 70 % of the time; the reading of the file is a small part.
// Since then the store compares plain-ASCII keys without the collator and finds names asked as
// stored without searching: bench_cfg_store (the base store alone) gives the figures after it.

#include <benchmark/benchmark.h>

#include <QSettings>
#include <QString>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "config/T_MapCfgStorage.h"

using namespace korvi;

namespace {

struct TBenchKey {
  std::string Section, Ident, Value;
};

const std::vector<TBenchKey>& BenchKeys() {
  static const std::vector<TBenchKey> keys = [] {
    std::vector<TBenchKey> k;
    for (int s = 0; s < 200; ++s)
      for (int i = 0; i < 50; ++i) {
        std::string value;
        switch (i % 3) {
          case 0: value = std::to_string(s * 1000 + i); break;
          case 1: value = i % 2 ? "True" : "False"; break;
          default: value = "Hodnota nastavení č. " + std::to_string(i) + " vrstvy " + std::to_string(s); break;
        }
        k.push_back({"Layers\\L" + std::to_string(s) + "\\Files", "Key" + std::to_string(i), value});
      }
    return k;
  }();
  return keys;
}

std::string BenchDir() {
  static const std::string dir = [] {
    auto p = std::filesystem::temp_directory_path() / ("korvi-bench-config-" + std::to_string(::getpid()));
    std::filesystem::create_directories(p);
    return p.string();
  }();
  return dir;
}

QString QtSection(const TBenchKey& k) {
  // QSettings takes "/" as its group separator; the key path is the same.
  QString s = QString::fromStdString(k.Section);
  s.replace('\\', '/');
  return s + "/" + QString::fromStdString(k.Ident);
}

void WriteStore(const std::string& File) {
  Ref<IMapCfgStore> s = NewMapCfgStorage();
  s->BeginWrite();
  for (const TBenchKey& k : BenchKeys()) s->WriteString(k.Section, k.Ident, k.Value);
  s->EndWrite(false);
  s->SaveToFile(File);
}

void WriteQSettings(const std::string& File) {
  std::filesystem::remove(File);
  QSettings q(QString::fromStdString(File), QSettings::IniFormat);
  for (const TBenchKey& k : BenchKeys()) q.setValue(QtSection(k), QString::fromStdString(k.Value));
  q.sync();
}

std::string FreshCopy(const std::string& File, int N) {
  const std::string name = File + "." + std::to_string(N);
  std::filesystem::copy_file(File, name, std::filesystem::copy_options::overwrite_existing);
  return name;
}

void BM_CfgStoreSave(benchmark::State& state) {
  const std::string file = BenchDir() + "/store.cfg";
  for (auto _ : state) WriteStore(file);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(BenchKeys().size()));
}

void BM_QSettingsSave(benchmark::State& state) {
  const std::string file = BenchDir() + "/settings.ini";
  for (auto _ : state) WriteQSettings(file);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(BenchKeys().size()));
}

void BM_CfgStoreLoad(benchmark::State& state) {
  const std::string file = BenchDir() + "/store-load.cfg";
  WriteStore(file);
  int copy = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string fresh = FreshCopy(file, ++copy);
    state.ResumeTiming();
    Ref<IMapCfgStore> s = NewMapCfgStorage();
    s->LoadFromFile(fresh);
    std::size_t n = 0;
    for (const TBenchKey& k : BenchKeys()) n += s->ReadString(k.Section, k.Ident, "").size();
    if (n == 0) state.SkipWithError("nothing read");
    benchmark::DoNotOptimize(n);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(BenchKeys().size()));
}

void BM_QSettingsLoad(benchmark::State& state) {
  const std::string file = BenchDir() + "/settings-load.ini";
  WriteQSettings(file);
  int copy = 0;
  for (auto _ : state) {
    // A file QSettings has not seen: it keeps the files it parsed in a cache of its own.
    state.PauseTiming();
    const std::string fresh = FreshCopy(file, ++copy);
    state.ResumeTiming();
    QSettings q(QString::fromStdString(fresh), QSettings::IniFormat);
    std::size_t n = 0;
    for (const TBenchKey& k : BenchKeys()) n += static_cast<std::size_t>(q.value(QtSection(k)).toString().size());
    if (n == 0) state.SkipWithError("nothing read");
    benchmark::DoNotOptimize(n);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(BenchKeys().size()));
}

BENCHMARK(BM_CfgStoreLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QSettingsLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CfgStoreSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QSettingsSave)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
