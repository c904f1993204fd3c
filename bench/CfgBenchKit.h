#pragma once
// The configuration benches' common part: 10 000 keys (200 sections of 50 keys, texts, numbers
// and Booleans as the managers write them), and the four benchmarks of a store against QSettings on
// an INI file holding the same keys:
//
//   BM_CfgStoreLoad / BM_QSettingsLoad   open the file, read all 10 000 keys
//   BM_CfgStoreSave / BM_QSettingsSave   write all 10 000 keys into a new store, save the file

#include <benchmark/benchmark.h>

#include <QSettings>
#include <QString>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace korvi::cfgbench {

struct TBenchKey {
  std::string Section, Ident, Value;
};

inline const std::vector<TBenchKey>& BenchKeys() {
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

// A folder of this process for the bench's files.
inline std::string BenchDir(const std::string& aTag) {
  auto p = std::filesystem::temp_directory_path() / ("korvi-bench-" + aTag + "-" + std::to_string(::getpid()));
  std::filesystem::create_directories(p);
  return p.string();
}

inline QString QtSection(const TBenchKey& k) {
  // QSettings takes "/" as its group separator; the key path is the same.
  QString s = QString::fromStdString(k.Section);
  s.replace('\\', '/');
  return s + "/" + QString::fromStdString(k.Ident);
}

inline void WriteQSettings(const std::string& File) {
  std::filesystem::remove(File);
  QSettings q(QString::fromStdString(File), QSettings::IniFormat);
  for (const TBenchKey& k : BenchKeys()) q.setValue(QtSection(k), QString::fromStdString(k.Value));
  q.sync();
}

// A copy of the file under a name not read before (QSettings keeps the files it parsed).
inline std::string FreshCopy(const std::string& File, int N) {
  const std::string name = File + "." + std::to_string(N);
  std::filesystem::copy_file(File, name, std::filesystem::copy_options::overwrite_existing);
  return name;
}

// Registers the four benchmarks; aMake gives a new, empty store (BeginWrite, WriteString, EndWrite,
// SaveToFile, LoadFromFile, ReadString).
template <class TMake>
void RegisterCfgBenches(const std::string& aTag, TMake aMake) {
  const std::string dir = BenchDir(aTag);
  const auto keys = static_cast<std::int64_t>(BenchKeys().size());
  auto writeStore = [aMake](const std::string& File) {
    auto s = aMake();
    s->BeginWrite();
    for (const TBenchKey& k : BenchKeys()) s->WriteString(k.Section, k.Ident, k.Value);
    s->EndWrite(false);
    s->SaveToFile(File);
  };
  benchmark::RegisterBenchmark("BM_CfgStoreLoad", [=](benchmark::State& state) {
    const std::string file = dir + "/store-load.cfg";
    writeStore(file);
    int copy = 0;
    for (auto _ : state) {
      state.PauseTiming();
      const std::string fresh = FreshCopy(file, ++copy);
      state.ResumeTiming();
      auto s = aMake();
      s->LoadFromFile(fresh);
      std::size_t n = 0;
      for (const TBenchKey& k : BenchKeys()) n += s->ReadString(k.Section, k.Ident, "").size();
      if (n == 0) state.SkipWithError("nothing read");
      benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations() * keys);
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_QSettingsLoad", [=](benchmark::State& state) {
    const std::string file = dir + "/settings-load.ini";
    WriteQSettings(file);
    int copy = 0;
    for (auto _ : state) {
      state.PauseTiming();
      const std::string fresh = FreshCopy(file, ++copy);
      state.ResumeTiming();
      QSettings q(QString::fromStdString(fresh), QSettings::IniFormat);
      std::size_t n = 0;
      for (const TBenchKey& k : BenchKeys()) n += static_cast<std::size_t>(q.value(QtSection(k)).toString().size());
      if (n == 0) state.SkipWithError("nothing read");
      benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations() * keys);
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_CfgStoreSave", [=](benchmark::State& state) {
    const std::string file = dir + "/store.cfg";
    for (auto _ : state) writeStore(file);
    state.SetItemsProcessed(state.iterations() * keys);
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_QSettingsSave", [=](benchmark::State& state) {
    const std::string file = dir + "/settings.ini";
    for (auto _ : state) WriteQSettings(file);
    state.SetItemsProcessed(state.iterations() * keys);
  })->Unit(benchmark::kMillisecond);
}

}  // namespace korvi::cfgbench
