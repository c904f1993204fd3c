// The application tables' readers against SQLite on the same work: the batch reader of the
// tables (ReadRecords) over 1 000 000 records; 100 000 rows with 5 coded columns decoded to
// their texts (SQLite joins a code table for each); and an analysis grouping 100 000 distinct
// keys with a sum (SQLite's GROUP BY ... ORDER BY). Both sides copy out what they read; the
// analyses then read every row of their results (key text, count, sum) and count the page faults
// of a run.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/T_Xml.h"
#include "dbaccess/JIV_Vizer4.h"
#include "dbaccess/tables/R_Analyse.h"
#include "dbaccess/tables/R_ColumnValues.h"
#include "dbaccess/tables/S_JIVFile.h"
#include "rtl/Format.h"
#include "bench/QtBenchMain.h"

using namespace korvi;
namespace fs = std::filesystem;

namespace {

constexpr int kBig = 1000000;
constexpr int kSmall = 100000;
constexpr int kCoded = 5;
constexpr int kCodes = 20;
constexpr int kBatch = 1000;

std::string TablesBenchFolder(const char* Tag) {
  std::string base = fs::temp_directory_path().string() + "/korvi_bench_tables_" + Tag + "_XXXXXX";
  std::vector<char> buf(base.begin(), base.end());
  buf.push_back('\0');
  const char* dir = mkdtemp(buf.data());
  return dir ? std::string(dir) : std::string();
}

std::string TreeName(int i) { return Format("Strom %.7d", i); }
std::string CodeText(int c) { return Format("Položka číselníku %d", c); }
int CodeOf(int Row, int Column) { return (Row * (Column + 3) + Column) % kCodes; }

TjivFields TablesBenchFields() {
  TjivFields f = MakeJivFields({TjivField::Make("Id", "", jivInt32, 0, fmData, ""),
                                TjivField::Make("Grp", "", jivInt32, 0, fmData, ""),
                                TjivField::Make("Name", "", jivUniString, 20, fmData, ""),
                                TjivField::Make("Val", "", jivDouble, 0, fmData, "")});
  for (int c = 1; c <= kCoded; ++c) f.push_back(TjivField::Make(Format("C%d", c), "", jivInt16, 0, fmData, ""));
  return f;
}

// The engine embedded in the process with two tables: 1 000 000 and 100 000 records.
struct TTablesEngine {
  std::string Folder = TablesBenchFolder("engine");
  Ref<TjivManager> Mgr = MakeRef<TjivManager>();
  Ref<IjivTable> Big, Small;
  TTablesEngine() {
    RegisterJivVizer4();
    TjivSessionConfig cfg;
    cfg.Name = "eng";
    cfg.DBType = stVizer4;
    cfg.ConnType = ctLocalServer;
    cfg.Params = "MaxRAM=1024";
    Mgr->SessionAdd(cfg);
    Mgr->SessionOpen("eng")->DatabaseCreate("DATA", {TVariant(Folder)});
    Big = Make("BIG", kBig);
    Small = Make("SMALL", kSmall);
  }
  ~TTablesEngine() {
    Big = nullptr;
    Small = nullptr;
    Mgr = nullptr;
    std::error_code ec;
    fs::remove_all(Folder, ec);
  }
  Ref<IjivTable> Make(const char* Name, int Rows) {
    Ref<IjivTable> t = Mgr->TableOpen("eng", "DATA", Name, "", TablesBenchFields(),
                                      {TjivIndex::Make("PK", "Id", "", true, true, false, false)}, EmptyJivTableInfo,
                                      {ooCanCreate}, nullptr, nullptr);
    if (!t) std::abort();
    const int size = t->GetRecordSize();
    std::vector<std::uint8_t> recs(static_cast<std::size_t>(size) * kBatch, 0);
    for (int from = 0; from < Rows; from += kBatch) {
      for (int i = 0; i < kBatch; ++i) {
        std::uint8_t* r = recs.data() + static_cast<std::size_t>(i) * size;
        const int id = from + i;
        t->SetValue(r, 0, TjivValue(id));
        t->SetValue(r, 1, TjivValue(id % 97));
        t->SetValue(r, 2, TjivValue(TreeName(id)));
        t->SetValue(r, 3, TjivValue(id * 0.25));
        for (int c = 0; c < kCoded; ++c) t->SetValue(r, 4 + c, TjivValue(CodeOf(id, c)));
      }
      if (!t->RecordsAdd(recs.data(), kBatch)) std::abort();
    }
    for (int i = 0; i < kBatch; ++i) t->RecordNull(recs.data() + static_cast<std::size_t>(i) * size);
    return t;
  }
};

// Made on first use and closed by main: left to the exit, the tables would close after the
// collation they compare names with is gone.
std::unique_ptr<TTablesEngine>& EngineSlot() {
  static std::unique_ptr<TTablesEngine> e;
  return e;
}

TTablesEngine& Engine() {
  if (!EngineSlot()) EngineSlot() = std::make_unique<TTablesEngine>();
  return *EngineSlot();
}

struct TTablesSqlite {
  std::string Folder = TablesBenchFolder("sqlite");
  sqlite3* Db = nullptr;
  TTablesSqlite() {
    sqlite3_open((Folder + "/t.db").c_str(), &Db);
    Exec("CREATE TABLE K (Code INTEGER PRIMARY KEY, Text TEXT NOT NULL)");
    for (int c = 0; c < kCodes; ++c) Exec(("INSERT INTO K VALUES (" + std::to_string(c) + ", '" + CodeText(c) + "')").c_str());
    Make("BIG", kBig);
    Make("SMALL", kSmall);
  }
  ~TTablesSqlite() {
    sqlite3_close(Db);
    std::error_code ec;
    fs::remove_all(Folder, ec);
  }
  void Exec(const char* Sql) {
    if (sqlite3_exec(Db, Sql, nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
  }
  void Make(const std::string& Name, int Rows) {
    Exec(("CREATE TABLE " + Name +
          " (Id INTEGER PRIMARY KEY, Grp INTEGER, Name TEXT, Val REAL, C1 INTEGER, C2 INTEGER, C3 INTEGER, C4 INTEGER, "
          "C5 INTEGER)").c_str());
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(Db, ("INSERT INTO " + Name + " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)").c_str(), -1, &s, nullptr);
    Exec("BEGIN");
    for (int id = 0; id < Rows; ++id) {
      const std::string name = TreeName(id);
      sqlite3_bind_int(s, 1, id);
      sqlite3_bind_int(s, 2, id % 97);
      sqlite3_bind_text(s, 3, name.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_double(s, 4, id * 0.25);
      for (int c = 0; c < kCoded; ++c) sqlite3_bind_int(s, 5 + c, CodeOf(id, c));
      if (sqlite3_step(s) != SQLITE_DONE) std::abort();
      sqlite3_reset(s);
    }
    Exec("COMMIT");
    sqlite3_finalize(s);
  }
};

TTablesSqlite& Sqlite() {
  static TTablesSqlite s;
  return s;
}

// The coded columns' definitions: code lists of 20 items each.
TWizardFields CodedWizards() {
  std::string params;
  for (int c = 0; c < kCodes; ++c) params += (c ? "," : "") + std::to_string(c) + "=" + CodeText(c);
  TWizardFields w(4 + kCoded);
  for (std::size_t i = 0; i < w.size(); ++i) w[i].Name = TablesBenchFields()[i].Name;
  for (int c = 0; c < kCoded; ++c) {
    w[4 + c].DataType = wtItems;
    w[4 + c].Params = params;
  }
  return w;
}

void BM_ReadRecords(benchmark::State& state) {
  Ref<IjivTable> t = Engine().Big;
  std::int64_t sum = 0;
  // One untimed run first, on both sides: the timed runs read from a warm cache.
  auto run = [&] {
    int total = 0;
    const TReadResult r = TJivFile::ReadRecords(pmNone, "", t, "", false, rdForward, [&](void* rec) {
      ++total;
      sum += JivSlotText(static_cast<const std::uint8_t*>(rec) + 8).size();
    });
    if (r != lrOK || total != kBig) state.SkipWithError("not every record was read");
  };
  run();
  for (auto _ : state) run();
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kBig);
}
// Every record of the big table read in key order and copied out (ours the batch reader, SQLite
// one SELECT ... ORDER BY Id), outside transactions, from a warm cache.
// aim: 1.0
BENCHMARK(BM_ReadRecords)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadRecords_Sqlite(benchmark::State& state) {
  sqlite3* db = Sqlite().Db;
  std::int64_t sum = 0;
  std::string name;
  // One untimed run first, on both sides: the timed runs read from a warm cache.
  auto run = [&] {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT Id, Grp, Name, Val, C1, C2, C3, C4, C5 FROM BIG ORDER BY Id", -1, &s, nullptr);
    int total = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
      sum += sqlite3_column_int(s, 0) + sqlite3_column_int(s, 1);
      name = reinterpret_cast<const char*>(sqlite3_column_text(s, 2));
      sum += static_cast<std::int64_t>(name.size()) + static_cast<std::int64_t>(sqlite3_column_double(s, 3));
      for (int c = 0; c < kCoded; ++c) sum += sqlite3_column_int(s, 4 + c);
      ++total;
    }
    sqlite3_finalize(s);
    if (total != kBig) state.SkipWithError("not every row was read");
  };
  run();
  for (auto _ : state) run();
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kBig);
}
BENCHMARK(BM_ReadRecords_Sqlite)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DecodeCoded(benchmark::State& state) {
  Ref<IjivTable> t = Engine().Small;
  const TWizardFields wizards = CodedWizards();
  std::int64_t sum = 0;
  std::string text;
  // One untimed run first, on both sides: the timed runs read from a warm cache.
  auto run = [&] {
    int total = 0;
    TJivFile::ReadRecords(pmNone, "", t, "", false, rdForward, [&](void* rec) {
      for (int c = 0; c < kCoded; ++c) {
        TjivValue v = t->GetValue(rec, 4 + c);
        StoredProcedureText(wizards[4 + c], v, text);
        sum += static_cast<std::int64_t>(text.size());
      }
      ++total;
    });
    if (total != kSmall) state.SkipWithError("not every record was read");
  };
  run();
  for (auto _ : state) run();
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kSmall);
}
// 100 000 rows with their five coded columns turned into texts (ours the columns' code books,
// SQLite a LEFT JOIN of the code table per column), every text copied out into one string the
// caller keeps (both sides; ours made a new value and a new string per text before).
// aim: 1.0
BENCHMARK(BM_DecodeCoded)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DecodeCoded_Sqlite(benchmark::State& state) {
  sqlite3* db = Sqlite().Db;
  std::int64_t sum = 0;
  std::string text;
  // One untimed run first, on both sides: the timed runs read from a warm cache.
  auto run = [&] {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT k1.Text, k2.Text, k3.Text, k4.Text, k5.Text FROM SMALL s "
                       "LEFT JOIN K k1 ON k1.Code = s.C1 LEFT JOIN K k2 ON k2.Code = s.C2 "
                       "LEFT JOIN K k3 ON k3.Code = s.C3 LEFT JOIN K k4 ON k4.Code = s.C4 "
                       "LEFT JOIN K k5 ON k5.Code = s.C5 ORDER BY s.Id",
                       -1, &s, nullptr);
    int total = 0;
    while (sqlite3_step(s) == SQLITE_ROW) {
      for (int c = 0; c < kCoded; ++c) {
        text = reinterpret_cast<const char*>(sqlite3_column_text(s, c));
        sum += static_cast<std::int64_t>(text.size());
      }
      ++total;
    }
    sqlite3_finalize(s);
    if (total != kSmall) state.SkipWithError("not every row was read");
  };
  run();
  for (auto _ : state) run();
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kSmall);
}
BENCHMARK(BM_DecodeCoded_Sqlite)->Unit(benchmark::kMillisecond)->Iterations(3);

// The minor page faults of the process so far: memory fresh from the system.
long MinorFaults() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_minflt;
}

// What a reader of an analysis takes from every row: the key's text, the count and the sum.
struct TAnalyseCheck {
  std::int64_t Text = 0, Count = 0;
  double Sum = 0;
  void Add(std::size_t TextSize, int Count_, double Sum_) {
    Text += static_cast<std::int64_t>(TextSize);
    Count += Count_;
    Sum += Sum_;
  }
};

void BM_Analyse(benchmark::State& state) {
  Ref<IjivTable> t = Engine().Small;
  TWizardFields wizards(4 + kCoded);
  for (std::size_t i = 0; i < wizards.size(); ++i) wizards[i].Name = TablesBenchFields()[i].Name;
  Ref<IXmlDocument> recipe = MakeRef<TXmlDocument>();
  if (!recipe->LoadFromXml("<?xml version=\"1.0\"?><Analyse><Agregate><Id Sort=\"1\"/></Agregate>"
                           "<Sum><Val Agregation=\"1\"/></Sum></Analyse>"))
    std::abort();
  TAnalyseCheck check;
  // One untimed run first, on both sides: the timed runs read from a warm cache.
  auto run = [&] {
    std::vector<TAnalyseItem> a, s;
    TAnalyseRows rows;
    std::string error;
    bool interrupted = false;
    if (!EvaluateAnalyse(t, wizards, recipe, a, s, rows, error, interrupted) ||
        rows.size() != static_cast<std::size_t>(kSmall) + 1)
      state.SkipWithError("the analysis failed");
    // The rows of the keys; the grand total, which SQLite's side sums itself, last.
    for (std::size_t r = 0; r < rows.size(); ++r) check.Add(rows.Agregate(r, 0).size(), rows.Count(r), rows.SumValue(r, 0));
  };
  run();
  const long faults = MinorFaults();
  for (auto _ : state) run();
  state.counters["faults"] = benchmark::Counter(static_cast<double>(MinorFaults() - faults) / state.iterations());
  benchmark::DoNotOptimize(check);
  state.SetItemsProcessed(state.iterations() * kSmall);
}
// 100 000 keys grouped with a count and a sum and the grand total, every row of the answer read.
// aim: 1.0
BENCHMARK(BM_Analyse)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Analyse_Sqlite(benchmark::State& state) {
  sqlite3* db = Sqlite().Db;
  struct TLiteRow {
    std::string Key;
    int Count;
    double Sum;
  };
  TAnalyseCheck check;
  // One untimed run first, on both sides: the timed runs read from a warm cache.
  auto run = [&] {
    std::vector<TLiteRow> rows;
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT Id, COUNT(*), SUM(Val) FROM SMALL GROUP BY Id ORDER BY Id", -1, &s, nullptr);
    // The grand total as the analysis makes it, from the groups as they come.
    TLiteRow total{"*Summ*", 0, 0};
    while (sqlite3_step(s) == SQLITE_ROW) {
      rows.push_back({reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), sqlite3_column_int(s, 1),
                      sqlite3_column_double(s, 2)});
      total.Count += rows.back().Count;
      total.Sum += rows.back().Sum;
    }
    sqlite3_finalize(s);
    rows.push_back(std::move(total));
    if (rows.size() != static_cast<std::size_t>(kSmall) + 1) state.SkipWithError("the query failed");
    for (const TLiteRow& r : rows) check.Add(r.Key.size(), r.Count, r.Sum);
  };
  run();
  const long faults = MinorFaults();
  for (auto _ : state) run();
  state.counters["faults"] = benchmark::Counter(static_cast<double>(MinorFaults() - faults) / state.iterations());
  benchmark::DoNotOptimize(check);
  state.SetItemsProcessed(state.iterations() * kSmall);
}
BENCHMARK(BM_Analyse_Sqlite)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// The analysis runs with the progress of the user interface: an offscreen application.
int main(int argc, char** argv) {
  return korvi::RunQtBenchmarks(argc, argv, [] {
    EngineSlot().reset();
  });
}
