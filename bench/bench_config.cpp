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

#include "bench/CfgBenchKit.h"
#include "config/T_MapCfgStorage.h"

using namespace korvi;

namespace {

const bool kCfgBenchesRegistered = (cfgbench::RegisterCfgBenches("config", [] { return NewMapCfgStorage(); }), true);

}  // namespace

BENCHMARK_MAIN();
