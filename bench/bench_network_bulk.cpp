// The street register's bulk selections over 50 000 laps (KORVI_BENCH_STN_BULK_LAPS sets another
// count) against SQLite running the same statements on the same rows.
//
// The rows: streets of 20 laps in a row in twelve city districts, a crossing between each two laps
// of a street (every third one meeting another street), the laps in nine cadastral areas in runs
// of seven. Ours are the register's three tables and the user's selections of them on the engine
// (the selections are working tables in memory of the client); SQLite's tables carry every stored
// column of ours with the same unique keys, in one database file with a page cache as large as our
// engine's memory limit, unsynced, and its selections are temporary tables in memory.
//
// What one run does, from three empty selections: the laps of a district and of a cadastral area,
// the streets of the selected laps and the crossings of the selected streets and laps (the
// statements that group), the laps of the selected crossings and streets, the main streets of the
// selected crossings, the crossings of a district, "Vybrat vše" of the laps with a filter (the
// filtered ones deleted and inserted again) and "Invertovat výběr" of the lap list. Ours run the
// browser's statements on the engine, the inversion by the lap browser's own command; SQLite runs
// the same statement texts, and the inversion translated into statements (the laps not selected
// kept aside, the selection emptied and filled with them). Before the timing both sides' three
// selections are compared key by key after a run: a difference stops the twin with an error.
// Each side makes one run before its time (the twin's is that check), so neither measures a
// first run over cold caches.
//
// Aim: within 1.5x of SQLite.

#include <benchmark/benchmark.h>
#ifdef KORVI_BENCH_SQLITE
#include <sqlite3.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/EngineBenchKit.h"
#include "bench/QtBenchMain.h"
#include "bench/SqlitePeerMode.h"
#include "bench/StnBenchKit.h"
#include "dbaccess/JIV.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/network/Br_StreetLap.h"
#include "layers/network/R_StnSelectSql.h"
#include "layers/network/S_LayerStnRegister.h"
#include "mapview/I_MapServices.h"
#include "objects/I_ObjServices.h"
#include "ui/R_Msg.h"

using namespace korvi;

namespace {

int LapCount() {
  const char* v = std::getenv("KORVI_BENCH_STN_BULK_LAPS");
  const int n = v ? std::atoi(v) : 0;
  return n > 0 ? n : 50000;
}

using stnbench::TBenchRegistry;

struct TRegister {
  std::string Folder;
  Ref<TjivManager> Jiv;
  Ref<TBenchRegistry> Reg;
  Ref<TLayerStnRegister> Layer;
  int Count = 0;
  std::vector<TStreetRec> Streets;
  std::vector<TCrossingRec> Crossings;
  std::vector<TStreetLapRec> Laps;
  // The tables' names as the statements use them.
  std::string LapT, LapS, CroT, CroS, StrT, StrS;
};

constexpr int Districts = 12, Cadasters = 9;

TRegister* Build() {
  auto* t = new TRegister;
  t->Count = LapCount();
  t->Folder = (std::filesystem::temp_directory_path() / ("korvi-bench-stn-bulk-" + std::to_string(getpid()))).string();
  std::filesystem::create_directories(t->Folder);
  t->Jiv = MakeRef<TjivManager>();
  Ref<IjivSession> s = benchkit::OpenBenchEngine(*t->Jiv, t->Folder, 1024);
  t->Jiv->SessionAddAlias("applic", "eng");
  t->Reg = MakeRef<TBenchRegistry>();
  t->Reg->SetJIV(t->Jiv);
  SetMapInterface(t->Reg);
  t->Layer = MakeRef<TLayerStnRegister>();
  t->Layer->SetDatabaseName("DATA");
  t->Reg->LayerMgr->Stn = t->Layer;
  const int streets = (t->Count + 19) / 20;
  const auto district = [](int Street) { return (Street - 1) % Districts + 1; };
  for (int n = 1; n <= streets; ++n) {
    TStreetRec r;
    r.StreetNumber = n;
    r.Name = "Ulice " + std::to_string(n);
    if (!t->Layer->StreetFile(false)->AddStreet(r, false)) std::exit(1);
    t->Streets.push_back(r);
  }
  for (int c = 1; c <= t->Count + 1; ++c) {
    TCrossingRec r;
    r.Idt = TGrfIdt::Make(1, 3, 0, c);
    r.CrossingNumber = c;
    r.MainStreetNumber = (c - 1) / 20 + 1;
    if (r.MainStreetNumber > streets) r.MainStreetNumber = streets;
    r.SecondStreetNumber = c % 3 == 0 ? (c / 3) % streets + 1 : 0;
    r.District = district(r.MainStreetNumber);
    r.Cadaster = (c / 7) % Cadasters + 1;
    if (!t->Layer->CrossingFile(false)->AddCrossing(r, false)) std::exit(1);
    t->Crossings.push_back(r);
  }
  for (int i = 0; i < t->Count; ++i) {
    TStreetLapRec r;
    r.Idt = TGrfIdt::Make(2, 1, i / 20 + 1, i + 1);
    r.StreetNumber = i / 20 + 1;
    r.StreetLap = {i + 1, i + 2};
    r.CommunicationClass = static_cast<std::uint8_t>(i % 14);
    r.Length = static_cast<float>(40 + i % 50);
    r.MapLength = r.Length;
    r.District = district(r.StreetNumber);
    r.Cadaster = (i / 7) % Cadasters + 1;
    if (!t->Layer->StreetLapFile(false)->AddStreetlap(r, false)) std::exit(1);
    t->Laps.push_back(r);
  }
  t->LapT = t->Layer->StreetLapFile(false)->FetchTableName();
  t->LapS = t->Layer->SelectStreetLapFile(false)->FetchTableName();
  t->CroT = t->Layer->CrossingFile(false)->FetchTableName();
  t->CroS = t->Layer->SelectCrossingFile(false)->FetchTableName();
  t->StrT = t->Layer->StreetFile(false)->FetchTableName();
  t->StrS = t->Layer->SelectStreetFile(false)->FetchTableName();
  return t;
}

TRegister& Register() {
  static TRegister* t = Build();
  return *t;
}

// With KORVI_BENCH_STN_BULK_STEPS set, each statement's wall time is added up over the runs and
// printed per side at the end of its benchmark: which statement forms cost is read from there.
struct TStepTimes {
  std::vector<double> Seconds;
  std::vector<int> Rows;  // the rows the statement changed in the last run (ours)
  int Runs = 0;
};

bool StepsWanted() { return std::getenv("KORVI_BENCH_STN_BULK_STEPS") != nullptr; }

void TimeStep(TStepTimes* Steps, std::size_t Step, const std::function<void()>& Work) {
  if (!Steps) return Work();
  const auto start = std::chrono::steady_clock::now();
  Work();
  if (Steps->Seconds.size() <= Step) Steps->Seconds.resize(Step + 1, 0.0);
  Steps->Seconds[Step] += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void PrintSteps(const char* Side, const TStepTimes& Steps, const std::vector<std::string>& Sql) {
  if (Steps.Runs == 0) return;
  for (std::size_t i = 0; i < Steps.Seconds.size(); ++i)
    std::fprintf(stderr, "%s step %2zu: %10.3f ms %6d rows  %.90s\n", Side, i, 1000.0 * Steps.Seconds[i] / Steps.Runs,
                 i < Steps.Rows.size() ? Steps.Rows[i] : -1, i < Sql.size() ? Sql[i].c_str() : "(inversion)");
}

// The statements of one run before the inversion, in order.
std::vector<std::string> BulkSql(const TRegister& T) {
  return {StnDeleteSelectedSql(T.LapS, ""),
          StnDeleteSelectedSql(T.CroS, ""),
          StnDeleteSelectedSql(T.StrS, ""),
          LapsByAreaSql(T.LapS, T.LapT, true, 3),
          LapsByAreaSql(T.LapS, T.LapT, false, 4),
          StreetsByLapsSql(T.StrS, T.StrT, T.LapS),
          CrossingsByStreetsSql(T.CroS, T.CroT, T.StrS),
          CrossingsByLapsSql(T.CroS, T.CroT, T.LapS),
          LapsByCrossingsSql(T.LapS, T.LapT, T.CroS),
          LapsByStreetsSql(T.LapS, T.LapT, T.StrS),
          StreetsByCrossingsSql(T.StrS, T.StrT, T.CroS),
          CrossingsByAreaSql(T.CroS, T.CroT, true, 5),
          StnDeleteSelectedSql(T.LapS, "Cadaster=2"),
          StnInsertAllSql(T.LapS, T.LapT, "Cadaster=2")};
}

bool OursRun(TRegister& T, TStreetLapDlg& Dlg, std::string& Error, TStepTimes* Steps = nullptr) {
  const std::vector<std::string> all = BulkSql(T);
  for (std::size_t i = 0; i < all.size(); ++i) {
    bool ok = true;
    TimeStep(Steps, i, [&] {
      const Ref<IjivQuery> q = T.Jiv->ExecQuery("eng", "DATA", "", all[i], 600000);
      ok = q && T.Jiv->LastError().Number == EmptyJivError.Number;
      if (ok && Steps) {
        if (Steps->Rows.size() <= i) Steps->Rows.resize(i + 1, -1);
        Steps->Rows[i] = q->GetRowsAffected();
      }
    });
    if (!ok) {
      Error = all[i] + ": " + T.Jiv->LastErrorStr();
      return false;
    }
  }
  TimeStep(Steps, all.size(), [&] { Dlg.InvertAllClick(); });
  if (Steps) ++Steps->Runs;
  return true;
}

void BM_StnBulkSelect50k(benchmark::State& State) {
  TRegister& t = Register();
  TStreetLapDlg dlg;
  if (!dlg.Prepare()) {
    State.SkipWithError("the lap tables did not open");
    return;
  }
  dlg.Show(t.Layer->StreetLapFile(false)->FetchDataSource(), StreetLapColumns, "Streetlap", "", "Seznam úseků");
  std::string error;
  // One run before the time, as the twin makes its check run before its own: both sides then
  // measure runs that start from the selections a run leaves.
  if (!OursRun(t, dlg, error)) {
    State.SkipWithError(error.c_str());
    return;
  }
  TStepTimes steps;
  TStepTimes* timed = StepsWanted() ? &steps : nullptr;
  for (auto _ : State) {
    if (!OursRun(t, dlg, error, timed)) {
      State.SkipWithError(error.c_str());
      break;
    }
  }
  PrintSteps("ours", steps, BulkSql(t));
  State.counters["laps"] = t.Layer->SelectStreetLapFile(false)->FetchDataSource()->GetRecordCount();
}

#ifdef KORVI_BENCH_SQLITE

void Exec(sqlite3* Db, const std::string& Sql) {
  char* error = nullptr;
  if (sqlite3_exec(Db, Sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: %s\n%s\n", error ? error : "?", Sql.c_str());
    std::exit(1);
  }
}

// Every stored column of ours, the same unique keys; a column the rows leave empty holds what
// ours holds there (0, or the empty text), so that each copied row is as wide as ours. Temp: a
// working table of the connection in memory, as our selections are working tables in memory.
std::string TwinTable(const std::string& Name, const TjivFields& Fields, const TjivIndices& Indices, bool Temp) {
  std::string sql = std::string(Temp ? "CREATE TEMP TABLE \"" : "CREATE TABLE \"") + Name + "\" (";
  bool first = true;
  for (const TjivField& f : Fields) {
    if (f.Mode != fmData) continue;
    const bool text = f.DataType == jivAnsiString || f.DataType == jivAnsiText || f.DataType == jivUniString ||
                      f.DataType == jivUniText;
    const bool real = f.DataType == jivDouble || f.DataType == jivSingle || f.DataType == jivDate ||
                      f.DataType == jivDateTime;
    sql += (first ? "" : ", ") + f.Name + (text ? " TEXT DEFAULT ''" : real ? " REAL DEFAULT 0" : " INTEGER DEFAULT 0");
    first = false;
  }
  sql += ");";
  for (const TjivIndex& i : Indices) {
    if (!i.Unique) continue;
    std::string cols = i.Definition;
    for (char& c : cols)
      if (c == ';') c = ',';
    sql += "CREATE UNIQUE INDEX \"" + Name + "_" + i.Name + "\" ON \"" + Name + "\" (" + cols + ");";
  }
  return sql;
}

sqlite3* TwinDatabase(TRegister& T) {
  sqlite3* db = nullptr;
  const std::string name = T.Folder + "/twin.db";
  std::filesystem::remove(name);
  sqlite3_open(name.c_str(), &db);
  sqlitepeer::SetMode(db, sqlitepeer::TMode::Unsynced);
  Exec(db, "PRAGMA cache_size=-1048576; PRAGMA temp_store=MEMORY; PRAGMA temp.cache_size=-1048576");
  std::string schema;
  schema += TwinTable(T.LapT, StreetLapFields, StreetLapIndices, false);
  schema += TwinTable(T.LapS, StreetLapFields, StreetLapIndices, true);
  schema += TwinTable(T.CroT, CrossingFields, CrossingIndices, false);
  schema += TwinTable(T.CroS, CrossingFields, CrossingIndices, true);
  schema += TwinTable(T.StrT, StreetFields, StreetIndices, false);
  schema += TwinTable(T.StrS, StreetFields, StreetIndices, true);
  Exec(db, schema + "BEGIN");
  sqlite3_stmt* st = nullptr;
  const auto prepare = [&](const std::string& Sql) {
    if (sqlite3_prepare_v2(db, Sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
      std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
      std::exit(1);
    }
  };
  const auto step = [&] {
    if (sqlite3_step(st) != SQLITE_DONE) {
      std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
      std::exit(1);
    }
    sqlite3_reset(st);
  };
  prepare("INSERT INTO \"" + T.StrT + "\" (StreetNumber, Name) VALUES (?, ?)");
  for (const TStreetRec& r : T.Streets) {
    sqlite3_bind_int(st, 1, r.StreetNumber);
    sqlite3_bind_text(st, 2, r.Name.c_str(), -1, SQLITE_TRANSIENT);
    step();
  }
  sqlite3_finalize(st);
  prepare("INSERT INTO \"" + T.CroT +
          "\" (Kind, Level, Specif, Number, CrossingNumber, MainStreetNumber, SecondStreetNumber, District, Cadaster) "
          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
  for (const TCrossingRec& r : T.Crossings) {
    const std::int64_t v[] = {r.Idt.Kind,         r.Idt.Level,          r.Idt.Specif, r.Idt.Number, r.CrossingNumber,
                              r.MainStreetNumber, r.SecondStreetNumber, r.District,   r.Cadaster};
    for (int i = 0; i < 9; ++i) sqlite3_bind_int64(st, i + 1, v[i]);
    step();
  }
  sqlite3_finalize(st);
  prepare("INSERT INTO \"" + T.LapT +
          "\" (Kind, Level, Specif, Number, StreetNumber, Crossing1, Crossing2, CommunicationClass, MapLength, "
          "Length, District, Cadaster) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  for (const TStreetLapRec& r : T.Laps) {
    const std::int64_t v[] = {r.Idt.Kind,   r.Idt.Level,           r.Idt.Specif,          r.Idt.Number,
                              r.StreetNumber, r.StreetLap.Crossing1, r.StreetLap.Crossing2, r.CommunicationClass};
    for (int i = 0; i < 8; ++i) sqlite3_bind_int64(st, i + 1, v[i]);
    sqlite3_bind_double(st, 9, r.MapLength);
    sqlite3_bind_double(st, 10, r.Length);
    sqlite3_bind_int(st, 11, r.District);
    sqlite3_bind_int(st, 12, r.Cadaster);
    step();
  }
  sqlite3_finalize(st);
  Exec(db, "COMMIT");
  return db;
}

// The inversion of the lap selection over the whole list, as statements: what is not selected
// kept aside, the selection emptied and filled with it.
std::string TwinInvertSql(const TRegister& T) {
  return "CREATE TEMP TABLE inverted AS SELECT l.* FROM \"" + T.LapT + "\" l LEFT JOIN \"" + T.LapS +
         "\" s ON s.Crossing1 = l.Crossing1 AND s.Crossing2 = l.Crossing2 WHERE s.Crossing1 IS NULL;"
         "DELETE FROM \"" + T.LapS + "\";"
         "INSERT INTO \"" + T.LapS + "\" SELECT * FROM inverted;"
         "DROP TABLE inverted;";
}

void TwinRun(sqlite3* Db, const TRegister& T, const std::string& Invert, TStepTimes* Steps = nullptr) {
  const std::vector<std::string> all = BulkSql(T);
  for (std::size_t i = 0; i < all.size(); ++i) TimeStep(Steps, i, [&] { Exec(Db, all[i]); });
  TimeStep(Steps, all.size(), [&] { Exec(Db, Invert); });
  if (Steps) ++Steps->Runs;
}

struct TSelections {
  std::set<std::pair<int, int>> Laps;
  std::set<int> Crossings, Streets;
  bool operator==(const TSelections&) const = default;
};

TSelections OursSelections(TRegister& T) {
  TSelections s;
  const Ref<IStreetLapFile> laps = T.Layer->SelectStreetLapFile(false);
  for (const TStreetLapRec& r : T.Laps) {
    TStreetLapRec x;
    if (laps->ReadStreetlap(r.StreetLap, x)) s.Laps.insert({r.StreetLap.Crossing1, r.StreetLap.Crossing2});
  }
  const Ref<ICrossingFile> crossings = T.Layer->SelectCrossingFile(false);
  for (const TCrossingRec& r : T.Crossings) {
    TCrossingRec x;
    if (crossings->ReadCrossing(r.CrossingNumber, x)) s.Crossings.insert(r.CrossingNumber);
  }
  const Ref<IStreetFile> streets = T.Layer->SelectStreetFile(false);
  for (const TStreetRec& r : T.Streets) {
    TStreetRec x;
    if (streets->ReadStreet(r.StreetNumber, x)) s.Streets.insert(r.StreetNumber);
  }
  return s;
}

TSelections TwinSelections(sqlite3* Db, const TRegister& T) {
  TSelections s;
  sqlite3_stmt* st = nullptr;
  const auto each = [&](const std::string& Sql, const std::function<void()>& Row) {
    sqlite3_prepare_v2(Db, Sql.c_str(), -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) Row();
    sqlite3_finalize(st);
  };
  each("SELECT Crossing1, Crossing2 FROM \"" + T.LapS + "\"",
       [&] { s.Laps.insert({sqlite3_column_int(st, 0), sqlite3_column_int(st, 1)}); });
  each("SELECT CrossingNumber FROM \"" + T.CroS + "\"", [&] { s.Crossings.insert(sqlite3_column_int(st, 0)); });
  each("SELECT StreetNumber FROM \"" + T.StrS + "\"", [&] { s.Streets.insert(sqlite3_column_int(st, 0)); });
  return s;
}

void BM_StnBulkSelect50k_Sqlite(benchmark::State& State) {
  TRegister& t = Register();
  sqlite3* db = TwinDatabase(t);
  const std::string invert = TwinInvertSql(t);
  // Both sides must end with the same selections, or the pair would not do the same work.
  {
    TStreetLapDlg dlg;
    std::string error;
    if (!dlg.Prepare()) {
      State.SkipWithError("the lap tables did not open");
      sqlite3_close(db);
      return;
    }
    dlg.Show(t.Layer->StreetLapFile(false)->FetchDataSource(), StreetLapColumns, "Streetlap", "", "Seznam úseků");
    if (!OursRun(t, dlg, error)) {
      State.SkipWithError(error.c_str());
      sqlite3_close(db);
      return;
    }
  }
  TwinRun(db, t, invert);
  const TSelections ours = OursSelections(t), twin = TwinSelections(db, t);
  std::fprintf(stderr, "selected: %zu laps, %zu crossings, %zu streets (SQLite %zu, %zu, %zu)\n", ours.Laps.size(),
               ours.Crossings.size(), ours.Streets.size(), twin.Laps.size(), twin.Crossings.size(),
               twin.Streets.size());
  if (!(ours == twin) || ours.Laps.empty() || ours.Crossings.empty() || ours.Streets.empty()) {
    State.SkipWithError("SQLite's selections differ from ours");
    sqlite3_close(db);
    return;
  }
  TStepTimes steps;
  TStepTimes* timed = StepsWanted() ? &steps : nullptr;
  for (auto _ : State) TwinRun(db, t, invert, timed);
  PrintSteps("sqlite", steps, BulkSql(t));
  State.counters["laps"] = static_cast<double>(twin.Laps.size());
  sqlite3_close(db);
}

#endif

}  // namespace

// aim: 1.5
BENCHMARK(BM_StnBulkSelect50k)->Unit(benchmark::kMillisecond)->UseRealTime();
#ifdef KORVI_BENCH_SQLITE
BENCHMARK(BM_StnBulkSelect50k_Sqlite)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

int main(int argc, char** argv) {
  SetSilentMode(true);
  return RunQtBenchmarks(argc, argv, [] {
    TRegister& t = Register();
    t.Layer->Close();
    t.Layer = nullptr;
    SetMapInterface(nullptr);
    t.Reg = nullptr;
    t.Jiv = nullptr;
    std::error_code ec;
    if (!std::getenv("KORVI_BENCH_KEEP")) std::filesystem::remove_all(t.Folder, ec);
  });
}
