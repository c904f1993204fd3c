// The events' summary over 100 000 events: every event of the history read newest first (the
// review's "Date" index and range) and its total price added to its object's layer, against
// SQLite's GROUP BY over a table of the same 34 stored columns with the same six indices. Both
// tables lie in a folder on disk and are filled once; no change archive is registered.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/EngineBenchKit.h"
#include "bench/QtBenchMain.h"
#include "dbaccess/JIV_Vizer4.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "economics/Ed_SumWCEHistory.h"
#include "economics/F_WCEHistoryBrw.h"
#include "economics/S_WCEHistoryFile.h"
#include "ui/R_Msg.h"

#ifdef KORVI_BENCH_SQLITE
#include <sqlite3.h>

#include "bench/SqlitePeerMode.h"
#endif

using namespace korvi;
namespace fs = std::filesystem;

namespace {

constexpr int kEvents = 100000;
constexpr std::uint16_t kLevels[] = {30, 31, 32, 80, 81, 90, 7, 255};

std::string WCEBenchFolder() {
  std::string base = fs::temp_directory_path().string() + "/korvi_bench_wce_XXXXXX";
  std::vector<char> buf(base.begin(), base.end());
  buf.push_back('\0');
  const char* dir = mkdtemp(buf.data());
  return dir ? std::string(dir) : std::string();
}

// Event i: its layer, object, order and price, the same on both sides.
TWCEHistoryRec WCEBenchEvent(int i) {
  TWCEHistoryRec r;
  r.WCEType = i % 4 == 0 ? WCETypeCapital : WCETypeOperating;
  r.Idt = TGrfIdt{1, kLevels[i % 8], 0, i / 8 + 1};
  r.Order = 1;
  r.FinishDate = 40000 + (i * 7919 % kEvents) / 10.0;
  r.IdPrice = {3, r.Idt.Level, 5 + i % 11, false, "", 0};
  r.CountUnitsMeasure = {static_cast<double>(1 + i % 5), 0, 0};
  r.SpecifPrice.Price = {125.5, 0, 0};
  r.TotalPrice = r.CountUnitsMeasure[0] * 125.5;
  return r;
}

struct TWCEEngine {
  std::string Folder = WCEBenchFolder();
  Ref<TjivManager> Mgr = MakeRef<TjivManager>();
  Ref<TTableMgrsSlots> Registry = MakeRef<TTableMgrsSlots>();
  Ref<IWCEHistoryFile> Db;
  bool Filled = false;

  TWCEEngine() {
    SetSilentMode(true);
    benchkit::OpenBenchEngine(*Mgr, Folder, 256);
    Registry->SetJIV(Mgr);
    SetMapInterface(Registry);
    TJivError e;
    Db = TWCEHistoryFile::Open(WCEHistoryOpenOptions(), "DATA", "Zelen", "", e);
    if (!Db) return;
    const Ref<IjivDatabase> database = Db->FetchDataSource()->GetDatabase();
    int added = 0;
    for (int i = 0; i < kEvents; i += 5000) {
      if (database) database->TransactionStart(false);
      for (int j = i; j < i + 5000 && j < kEvents; ++j) added += Db->AddRec(WCEBenchEvent(j)) ? 1 : 0;
      if (database) database->TransactionCommit();
    }
    Filled = added == kEvents;
  }
  ~TWCEEngine() {
    if (Db) Db->Close();
    Db = nullptr;
    SetMapInterface(nullptr);
    Registry = nullptr;
    Mgr = nullptr;
    std::error_code ec;
    fs::remove_all(Folder, ec);
  }
};

TWCEEngine* gWCEEngine = nullptr;

void BM_WCESummary100k(benchmark::State& state) {
  if (!gWCEEngine) gWCEEngine = new TWCEEngine();
  if (!gWCEEngine->Filled) return state.SkipWithError("the history table was not filled");
  tSumLvWCE sums;
  for (auto _ : state) {
    const Ref<IjivDataSource> rows = gWCEEngine->Db->FetchDataSource()->Duplicate();
    rows->SetActiveIndex("Date");
    const TWCEHistoryRange r = WCEHistoryRangeOf("Date", WCETypeOperating, TGrfIdt{}, -1);
    rows->RangeApplyF(r.From, r.To);
    WCESumByLayer(rows, nullptr, sums);
    benchmark::DoNotOptimize(sums.data());
  }
  if (sums.size() != 8) state.SkipWithError("wrong number of layers");
  state.counters["total"] = SumWCETotal(sums);
}
// aim: 1.5
BENCHMARK(BM_WCESummary100k)->Unit(benchmark::kMillisecond)->MinTime(2.0);

#ifdef KORVI_BENCH_SQLITE
// The stored columns of the history (texts as TEXT, numbers as INTEGER and REAL), its key and
// its five other indices.
constexpr const char* kWCEColumns =
    "finishdate REAL, type INTEGER, kind INTEGER, level INTEGER, specif INTEGER, number INTEGER, ord INTEGER, "
    "firm INTEGER, plevel INTEGER, operation INTEGER, linkage INTEGER, namecodebook TEXT, value INTEGER, "
    "pricebyslope INTEGER, priceum1 REAL, priceum2 REAL, priceum3 REAL, countum1 REAL, countum2 REAL, "
    "countum3 REAL, unitmeasure INTEGER, totalprice REAL, pohyb TEXT, performer TEXT, sourcefinance INTEGER, "
    "legislativedoc INTEGER, transfereu REAL, transferother REAL, datemaintainable REAL, comment TEXT, "
    "dat_zal REAL, uziv_zal INTEGER, dat_zmena REAL, uziv_zmena INTEGER, "
    "PRIMARY KEY(type, kind, level, specif, number, ord)";

struct TWCESqlite {
  std::string Folder = WCEBenchFolder();
  sqlite3* Db = nullptr;
  TWCESqlite() {
    sqlite3_open((Folder + "/wce.db").c_str(), &Db);
    sqlitepeer::SetMode(Db, sqlitepeer::TMode::Durable);
    sqlite3_exec(Db, (std::string("CREATE TABLE h(") + kWCEColumns + ")").c_str(), nullptr, nullptr, nullptr);
    sqlite3_exec(Db,
                 "CREATE INDEX idate ON h(type, kind, level, specif, number, finishdate DESC);"
                 "CREATE INDEX date ON h(finishdate DESC); CREATE INDEX tdate ON h(type, finishdate DESC);"
                 "CREATE INDEX plop ON h(plevel, operation); CREATE INDEX tplop ON h(type, plevel, operation);",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    std::string sql = "INSERT INTO h VALUES(";
    for (int i = 1; i <= 34; ++i) sql += (i > 1 ? ",?" : "?") + std::to_string(i);
    sql += ")";
    sqlite3_prepare_v2(Db, sql.c_str(), -1, &insert, nullptr);
    sqlite3_exec(Db, "BEGIN", nullptr, nullptr, nullptr);
    for (int i = 0; i < kEvents; ++i) {
      const TWCEHistoryRec r = WCEBenchEvent(i);
      for (int c = 1; c <= 34; ++c) sqlite3_bind_int(insert, c, 0);
      sqlite3_bind_double(insert, 1, r.FinishDate);
      sqlite3_bind_int(insert, 2, r.WCEType);
      sqlite3_bind_int(insert, 3, r.Idt.Kind);
      sqlite3_bind_int(insert, 4, r.Idt.Level);
      sqlite3_bind_int(insert, 6, r.Idt.Number);
      sqlite3_bind_int(insert, 7, r.Order);
      sqlite3_bind_int(insert, 8, r.IdPrice.Firm);
      sqlite3_bind_int(insert, 9, r.IdPrice.Level);
      sqlite3_bind_int(insert, 10, r.IdPrice.Operation);
      sqlite3_bind_text(insert, 12, "", -1, SQLITE_STATIC);
      sqlite3_bind_double(insert, 15, r.SpecifPrice.Price[0]);
      sqlite3_bind_double(insert, 18, r.CountUnitsMeasure[0]);
      sqlite3_bind_double(insert, 22, r.TotalPrice);
      for (int c : {23, 24, 30}) sqlite3_bind_text(insert, c, "", -1, SQLITE_STATIC);
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    sqlite3_exec(Db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_finalize(insert);
  }
  ~TWCESqlite() {
    sqlite3_close(Db);
    std::error_code ec;
    fs::remove_all(Folder, ec);
  }
};

TWCESqlite* gWCESqlite = nullptr;

void BM_WCESummary100k_Sqlite(benchmark::State& state) {
  if (!gWCESqlite) gWCESqlite = new TWCESqlite();
  sqlite3_stmt* sum = nullptr;
  sqlite3_prepare_v2(gWCESqlite->Db, "SELECT level, SUM(totalprice) FROM h GROUP BY level", -1, &sum, nullptr);
  int layers = 0;
  double total = 0;
  for (auto _ : state) {
    layers = 0;
    total = 0;
    while (sqlite3_step(sum) == SQLITE_ROW) {
      ++layers;
      total += sqlite3_column_double(sum, 1);
    }
    sqlite3_reset(sum);
    benchmark::DoNotOptimize(total);
  }
  sqlite3_finalize(sum);
  if (layers != 8) state.SkipWithError("wrong number of layers");
  state.counters["total"] = total;
}
BENCHMARK(BM_WCESummary100k_Sqlite)->Unit(benchmark::kMillisecond)->MinTime(2.0);
#endif

}  // namespace

int main(int argc, char** argv) {
  return RunQtBenchmarks(argc, argv, [] {
    delete gWCEEngine;
    gWCEEngine = nullptr;
#ifdef KORVI_BENCH_SQLITE
    delete gWCESqlite;
    gWCESqlite = nullptr;
#endif
  });
}
