// The batch asset-register receipt over 10 000 objects: for each object the test whether it has a
// receipt, its next order and one history row of 48 columns, in transactions of a thousand rows,
// against SQLite doing the same on a table of the same columns and the same five indices (the
// receipt test on the object and type, the order on the object's last row, the insert), in WAL
// with synchronous=FULL (our commits are on disk when they return). Both in a folder on disk; the
// table is emptied before each iteration, outside the timing; no change archive is registered.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/EngineBenchKit.h"
#include "bench/QtBenchMain.h"
#include "dbaccess/JIV_Vizer4.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "economics/F_SettingPEHistoryDlg.h"
#include "economics/S_PECodeFile.h"
#include "economics/S_PEHistoryFile.h"
#include "ui/R_Msg.h"

#ifdef KORVI_BENCH_SQLITE
#include <sqlite3.h>

#include "bench/SqlitePeerMode.h"
#endif

using namespace korvi;
namespace fs = std::filesystem;

namespace {

constexpr int kObjects = 10000;

std::string PEBenchFolder() {
  std::string base = fs::temp_directory_path().string() + "/korvi_bench_pe_XXXXXX";
  std::vector<char> buf(base.begin(), base.end());
  buf.push_back('\0');
  const char* dir = mkdtemp(buf.data());
  return dir ? std::string(dir) : std::string();
}

TPESettings PEBenchRows() {
  TPESettings rows(kObjects);
  for (int i = 0; i < kObjects; ++i) {
    rows[static_cast<std::size_t>(i)].Idt = TGrfIdt{3, 80, 0, i + 1};
    rows[static_cast<std::size_t>(i)].Inv_cislo = "INV-" + std::to_string(i + 1);
    rows[static_cast<std::size_t>(i)].Tech_nazev = "Trávník u školy";
    rows[static_cast<std::size_t>(i)].Cena_zustat = 1200;
  }
  return rows;
}

struct TPEEngine {
  std::string Folder = PEBenchFolder();
  Ref<TjivManager> Mgr = MakeRef<TjivManager>();
  Ref<TTableMgrsSlots> Registry = MakeRef<TTableMgrsSlots>();
  Ref<IPEHistoryFile> Db;
  TPESettings Rows = PEBenchRows();

  TPEEngine() {
    SetSilentMode(true);
    benchkit::OpenBenchEngine(*Mgr, Folder, 256);
    Registry->SetJIV(Mgr);
    SetMapInterface(Registry);
    PEWorkFileHook() = [](TPEWorkFile& F) {
      F = {"DATA", "Zelen", ""};
      return true;
    };
    TJivError e;
    Db = TPEHistoryFile::Open(TPEHistoryFile::BrowseOptions(), e);
  }
  ~TPEEngine() {
    if (Db) Db->Close();
    Db = nullptr;
    PEWorkFileHook() = nullptr;
    SetMapInterface(nullptr);
    Registry = nullptr;
    Mgr = nullptr;
    std::error_code ec;
    fs::remove_all(Folder, ec);
  }
};

TPEEngine* gPEEngine = nullptr;

void BM_PEBatch10k(benchmark::State& state) {
  if (!gPEEngine) gPEEngine = new TPEEngine();
  if (!gPEEngine->Db) return state.SkipWithError("the history table did not open");
  TPEBatchHeader header;
  header.FinishDate = 46000;
  header.IC = "00123456";
  int count = 0, written = 0;
  for (auto _ : state) {
    state.PauseTiming();
    gPEEngine->Db->ClearDb();
    state.ResumeTiming();
    PEBatchWrite(*gPEEngine->Db, header, gPEEngine->Rows, nullptr, count, written);
  }
  if (written != kObjects) state.SkipWithError("wrong number of written rows");
  state.counters["rows"] = written;
}
// aim: 2.0
BENCHMARK(BM_PEBatch10k)->Unit(benchmark::kMillisecond)->MinTime(2.0);

#ifdef KORVI_BENCH_SQLITE
// The same 48 columns (texts as TEXT, numbers as INTEGER and REAL) and the same five indices.
constexpr const char* kPEColumns =
    "finishdate REAL, kind INTEGER, level INTEGER, specif INTEGER, number INTEGER, ord INTEGER, petype INTEGER, "
    "stav INTEGER, ic TEXT, ucs TEXT, nks TEXT, rok INTEGER, idreq TEXT, popis TEXT, titledeed1 TEXT, "
    "kindtitledeed1 INTEGER, titledeed2 TEXT, kindtitledeed2 INTEGER, prijal INTEGER, typ_dokladu INTEGER, "
    "kod_pohybu INTEGER, skupina_majetku INTEGER, inv_cislo TEXT, druh_majetku INTEGER, klasifikace TEXT, "
    "tech_nazev TEXT, datum_porizeni REAL, datum_zarazeni REAL, cena_poriz REAL, cena_zustat REAL, evid_stred TEXT, "
    "di TEXT, su_au TEXT, evid_cislo TEXT, zpusob_odpisu INTEGER, zp_odpisu_rok INTEGER, odpis_skupina TEXT, "
    "doba_uziti INTEGER, zp_doba_uziti INTEGER, zbytkova_hod REAL, cenaopravky REAL, cenatransferu REAL, "
    "druhtransferu INTEGER, comment TEXT, dat_zal REAL, uziv_zal INTEGER, dat_zmena REAL, uziv_zmena INTEGER, "
    "PRIMARY KEY(kind, level, specif, number, ord)";

struct TPESqlite {
  std::string Folder = PEBenchFolder();
  sqlite3* Db = nullptr;
  TPESqlite() {
    sqlite3_open((Folder + "/pe.db").c_str(), &Db);
    sqlitepeer::SetMode(Db, sqlitepeer::TMode::Durable);
    sqlite3_exec(Db, (std::string("CREATE TABLE h(") + kPEColumns + ")").c_str(), nullptr, nullptr, nullptr);
    sqlite3_exec(Db,
                 "CREATE INDEX idate ON h(kind, level, specif, number, finishdate DESC);"
                 "CREATE INDEX ityp ON h(kind, level, specif, number, petype);"
                 "CREATE INDEX irq ON h(idreq); CREATE INDEX date ON h(finishdate DESC);",
                 nullptr, nullptr, nullptr);
  }
  ~TPESqlite() {
    sqlite3_close(Db);
    std::error_code ec;
    fs::remove_all(Folder, ec);
  }
};

TPESqlite* gPESqlite = nullptr;

void BM_PEBatch10k_Sqlite(benchmark::State& state) {
  if (!gPESqlite) gPESqlite = new TPESqlite();
  sqlite3* db = gPESqlite->Db;
  sqlite3_stmt *exists = nullptr, *last = nullptr, *insert = nullptr;
  sqlite3_prepare_v2(db, "SELECT 1 FROM h WHERE kind=?1 AND level=?2 AND specif=?3 AND number=?4 AND petype=0",
                     -1, &exists, nullptr);
  sqlite3_prepare_v2(db, "SELECT max(ord) FROM h WHERE kind=?1 AND level=?2 AND specif=?3 AND number=?4", -1,
                     &last, nullptr);
  std::string sql = "INSERT INTO h VALUES(";
  for (int i = 1; i <= 48; ++i) sql += (i > 1 ? ",?" : "?") + std::to_string(i);
  sql += ")";
  sqlite3_prepare_v2(db, sql.c_str(), -1, &insert, nullptr);
  const TPESettings rows = PEBenchRows();
  int written = 0;
  for (auto _ : state) {
    state.PauseTiming();
    sqlite3_exec(db, "DELETE FROM h", nullptr, nullptr, nullptr);
    state.ResumeTiming();
    written = 0;
    int inTransaction = 0;
    for (const TPESettingRec& r : rows) {
      for (sqlite3_stmt* s : {exists, last}) {
        sqlite3_bind_int(s, 1, r.Idt.Kind);
        sqlite3_bind_int(s, 2, r.Idt.Level);
        sqlite3_bind_int(s, 3, r.Idt.Specif);
        sqlite3_bind_int(s, 4, r.Idt.Number);
      }
      const bool has = sqlite3_step(exists) == SQLITE_ROW;
      sqlite3_reset(exists);
      if (has) continue;
      if (inTransaction == 0) sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
      sqlite3_step(last);
      const int order = sqlite3_column_int(last, 0) + 1;
      sqlite3_reset(last);
      for (int i = 1; i <= 48; ++i) sqlite3_bind_null(insert, i);
      sqlite3_bind_double(insert, 1, 46000);
      sqlite3_bind_int(insert, 2, r.Idt.Kind);
      sqlite3_bind_int(insert, 3, r.Idt.Level);
      sqlite3_bind_int(insert, 4, r.Idt.Specif);
      sqlite3_bind_int(insert, 5, r.Idt.Number);
      sqlite3_bind_int(insert, 6, order);
      sqlite3_bind_int(insert, 7, 0);
      sqlite3_bind_text(insert, 9, "00123456", -1, SQLITE_STATIC);
      const std::string idReq = PEGenerateIdReq();
      sqlite3_bind_text(insert, 13, idReq.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 14, r.Tech_nazev.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 23, r.Inv_cislo.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 26, r.Tech_nazev.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_double(insert, 30, r.Cena_zustat);
      if (sqlite3_step(insert) == SQLITE_DONE) ++written;
      sqlite3_reset(insert);
      if (++inTransaction >= 1000) {
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        inTransaction = 0;
      }
    }
    if (inTransaction > 0) sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  }
  for (sqlite3_stmt* s : {exists, last, insert}) sqlite3_finalize(s);
  if (written != kObjects) state.SkipWithError("wrong number of written rows");
  state.counters["rows"] = written;
}
BENCHMARK(BM_PEBatch10k_Sqlite)->Unit(benchmark::kMillisecond)->MinTime(2.0);
#endif

}  // namespace

int main(int argc, char** argv) {
  return RunQtBenchmarks(argc, argv, [] {
    delete gPEEngine;
    gPEEngine = nullptr;
#ifdef KORVI_BENCH_SQLITE
    delete gPESqlite;
    gPESqlite = nullptr;
#endif
  });
}
