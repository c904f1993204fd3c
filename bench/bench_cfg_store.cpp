// The base library's configuration store alone against QSettings on an INI file: the same
// 10 000 keys (200 sections of 50 keys) as the map configuration's bench, without the libraries
// above the base, so that a release build of the store's look-ups needs only rtl and base.
//
//   BM_CfgStoreLoad / BM_QSettingsLoad   open the file, read all 10 000 keys
//   BM_CfgStoreSave / BM_QSettingsSave   write all 10 000 keys into a new store, save the file
//
// Aim: the store at least as fast as QSettings. Measured (release, shared machine, CPU time,
// medians of 12 with random interleaving): load 9.7 ms against 10.8 ms (0.90x); before the
// look-ups compared plain-ASCII keys by the collator's order without it and went straight to
// names asked as stored, 21.8 ms against 15.7 ms in the same conditions.

#include "bench/CfgBenchKit.h"
#include "base/T_CfgStorage.h"

using namespace korvi;

namespace {

const bool kCfgBenchesRegistered = (cfgbench::RegisterCfgBenches("cfgstore", [] { return Ref<ICfgStorage>(MakeRef<TCfgStorage>()); }), true);

}  // namespace

BENCHMARK_MAIN();
