// Statements of the SQL runtime against SQLite doing the same in one transaction, on a table of
// KORVI_BENCH_RUN_ROWS rows (1 000 000 by default): INSERT INTO ... SELECT of every row, UPDATE of
// every row under a CHECK constraint, SELECT DISTINCT on three columns, and the column list of
// the system table "#FIELDS" over 500 tables (SQLite: its schema joined with table_info; seven
// columns on both sides). Each side runs its text (compiling included); rows changed or read must
// agree.
//
// Src(Id, K, V, W): K 0..999, V 0..49, W 0..4 at random (fixed seed); Dst has the same columns and
// is made empty again outside the timing; Chk holds Src's rows under CHECK (V >= 0).
//
// The INSERT ... SELECT pair also counts the page faults of a row ("minflt/row": memory new to the
// process costs far more than memory used again). Our DROP TABLE removes the table's file, so each
// fill grows a new file; SQLite keeps the dropped table's pages free in its own file and its later
// fills reuse them. BM_InsertSelectVacuumed_Sqlite (no twin of ours) cuts SQLite's file back by VACUUM before each
// fill, so that it too grows its file anew: the pair that shows what file re-creation costs.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <array>
#include <chrono>
#include <functional>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "bench/SqlTextBenchKit.h"

using namespace korvi;
using namespace korvi::test;

namespace {

const char* const kRunDst = "CREATE TABLE Dst (Id INTEGER, K INTEGER, V INTEGER, W INTEGER)";

class TRunData : public sqlbench::TSqlTextBench {
public:
  // aPeerFirst: SQLite's tables are made before ours, so that our set-up is the last work of the
  // process before its first query, as SQLite's is otherwise.
  explicit TRunData(bool aPeerFirst) {
    RowCount = sqlbench::EnvInt("KORVI_BENCH_RUN_ROWS", 1000000);
    Tables = sqlbench::EnvInt("KORVI_BENCH_RUN_TABLES", 500);
    std::mt19937 r(21);
    Values.resize(static_cast<std::size_t>(RowCount));
    for (auto& v : Values)
      v = {static_cast<int>(r() % 1000), static_cast<int>(r() % 50), static_cast<int>(r() % 5)};
    const std::vector<std::string> make = {
        "CREATE TABLE Src (Id INTEGER, K INTEGER, V INTEGER, W INTEGER)", kRunDst,
        "CREATE TABLE Chk (Id INTEGER, K INTEGER, V INTEGER, W INTEGER, CHECK (V >= 0))"};
    auto ours = [&] {
      for (const std::string& s : make) Run(s);
      for (const char* t : {"Src", "Chk"})
        Fill(t, RowCount, [&](int i) {
          const auto& v = Values[static_cast<std::size_t>(i)];
          return std::vector<TVariant>{i, v[0], v[1], v[2]};
        });
      // The dictionary of many tables: 500 tables of five to nine columns.
      for (int t = 0; t < Tables; ++t) Run(ManyText(t));
    };
    auto peer = [&] {
#ifdef KORVI_BENCH_SQLITE
      for (const std::string& s : make) Lite->Exec(s);
      for (const char* t : {"Src", "Chk"})
        LiteFill(t, RowCount, 4, [&](sqlite3_stmt* st, int i) {
          const auto& v = Values[static_cast<std::size_t>(i)];
          sqlite3_bind_int(st, 1, i);
          for (int c = 0; c < 3; ++c) sqlite3_bind_int(st, c + 2, v[static_cast<std::size_t>(c)]);
        });
      Lite->Exec("BEGIN");
      for (int t = 0; t < Tables; ++t) Lite->Exec(ManyText(t));
      Lite->Exec("COMMIT");
#endif
    };
    if (aPeerFirst) peer();
    ours();
    if (!aPeerFirst) peer();
  }

  static std::string ManyText(int t) {
    std::string s = "CREATE TABLE Many" + std::to_string(t) + " (Id INTEGER, Nazev VARCHAR(40), Datum DATE";
    for (int c = 0; c < 2 + t % 5; ++c) s += ", Hodnota" + std::to_string(c) + " INTEGER";
    return s + ")";
  }

  int RowCount = 0, Tables = 0;
  std::vector<std::array<int, 3>> Values;
};

// The first call makes the data; aPeerFirst as the constructor's.
TRunData& RunData(bool aPeerFirst = false) {
  static TRunData d(aPeerFirst);
  return d;
}

const char* const kRunInsertSelect = "INSERT INTO Dst SELECT * FROM Src";

// Page faults of the process so far (those served without a read).
double MinorFaults() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_minflt);
}

// Faults of the timed parts over the rows they put in.
void FaultsPerRow(benchmark::State& state, double aFaults, std::int64_t aRows) {
  if (aRows > 0) state.counters["minflt/row"] = aFaults / static_cast<double>(aRows);
}
const char* const kRunUpdateCheck = "UPDATE Chk SET V = V + 1";
const char* const kRunDistinct = "SELECT DISTINCT K, V, W FROM Src";
// The column list of every table, seven columns a row on both sides: the table, the column's place,
// name and declared type, whether it is required and its default; SQLite's type text carries the
// length ("VARCHAR(40)"), which ours gives in a column of its own, and in its place SQLite answers
// whether the column belongs to the primary key.
const char* const kRunFields =
    "SELECT TABLE_NAME, FIELD_INDEX, FIELD_NAME, FIELD_TYPE_SQL, FIELD_LENGTH, FIELD_REQUIRED, FIELD_DEFAULTVALUE "
    "FROM \"#FIELDS\"";
const char* const kRunFieldsLite =
    "SELECT m.name, p.* FROM sqlite_schema m, pragma_table_info(m.name) p WHERE m.type = 'table'";

void BM_InsertSelect(benchmark::State& state) {
  TRunData& d = RunData();
  std::int64_t n = 0;
  double faults = 0;
  for (auto _ : state) {
    state.PauseTiming();
    d.Run("DROP TABLE Dst");
    d.Run(kRunDst);
    const double before = MinorFaults();
    state.ResumeTiming();
    n = d.Run(kRunInsertSelect);
    faults += MinorFaults() - before;
  }
  FaultsPerRow(state, faults, n * static_cast<std::int64_t>(state.iterations()));
  sqlbench::SameWork(state, n, d.RowCount);
}

void BM_UpdateAllChecked(benchmark::State& state) {
  TRunData& d = RunData();
  std::int64_t n = 0;
  for (auto _ : state) n = d.Run(kRunUpdateCheck);
  sqlbench::SameWork(state, n, d.RowCount);
}

void BM_DistinctThree(benchmark::State& state) {
  TRunData& d = RunData();
  std::int64_t expected = -1;
#ifdef KORVI_BENCH_SQLITE
  expected = d.LiteRows(kRunDistinct);
#endif
  std::int64_t n = 0;
  for (auto _ : state) n = d.Rows(kRunDistinct);
  sqlbench::SameWork(state, n, expected);
}

// The first look at the dictionaries after the set-up differs by side: SQLite made the 500 tables in
// this connection and holds their schema in memory; ours made them too, but its first query checks
// each table file against the dictionary it kept (files changed a moment ago are read once) and pages
// in the code of the query path. So that the pair times the listing and not the warming of a
// process, both sides first list one column of every table (kFieldsWarmUp, outside the timing,
// reported as the counter "first_ms"); BM_FieldsFirstQuery and its twin time that first listing of
// each side's process on its own, so the one-time cost stays in the table. Its aim is that of a
// process's first query, 3.0 (bench_sqlplans' BM_PlanFirstQuery): ours pays there what a program's
// first listing pays (the catalogue of the system's locales for the collation column's width, the
// dictionaries read); the 500 tables made a moment before were watched from their build on and are
// answered from the dictionaries kept without a look at their files.
const char* const kFieldsWarmUp = "SELECT TABLE_NAME, FIELD_INDEX FROM \"#FIELDS\" WHERE FIELD_INDEX = 0";
const char* const kFieldsWarmUpLite =
    "SELECT m.name, p.cid FROM sqlite_schema m, pragma_table_info(m.name) p WHERE m.type = 'table' AND p.cid = 0";

double WarmUpMilliseconds(const std::function<void()>& aRun) {
  const auto t0 = std::chrono::steady_clock::now();
  aRun();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Every column of every table, as kRunFields says; both sides list the same columns. Equal work:
// both sides compile their text and read every column of every row (ours each value as the
// reader's value, SQLite each column's bytes, which makes its integers text), and the row counts
// must agree. "minflt" counts the page faults of a listing: the rows a first listing writes go
// into memory new to the process, which SQLite, handing each row over as it is made, never needs;
// ours holds them without the padding of their long texts (TnxSqlCompactRecords), a fraction of
// the bytes, so that few such pages are left.
void BM_FieldsOfManyTables(benchmark::State& state) {
  TRunData& d = RunData();
  state.counters["first_ms"] = WarmUpMilliseconds([&] { benchmark::DoNotOptimize(d.Rows(kFieldsWarmUp)); });
  std::int64_t expected = -1;
#ifdef KORVI_BENCH_SQLITE
  expected = d.LiteRows(kRunFieldsLite);
#endif
  std::int64_t n = 0;
  const double before = MinorFaults();
  for (auto _ : state) n = d.Rows(kRunFields);
  state.counters["minflt"] = (MinorFaults() - before) / static_cast<double>(state.iterations());
  sqlbench::SameWork(state, n, expected);
}

// The first listing of the process (its set-up done last, SQLite's before it, nothing queried
// before): a process of its own.
void BM_FieldsFirstQuery(benchmark::State& state) {
  TRunData& d = RunData(true);
  std::int64_t n = 0;
  for (auto _ : state) n = d.Rows(kFieldsWarmUp);
  std::int64_t expected = -1;
#ifdef KORVI_BENCH_SQLITE
  expected = d.LiteRows(kFieldsWarmUpLite);
#endif
  sqlbench::SameWork(state, n, expected);
}

// Every column of "#FIELDS" (no twin), after a first query: the tables' files have not changed
// since, so their dictionaries need not be read from them again.
void BM_FieldsOfManyTablesAgain(benchmark::State& state) {
  TRunData& d = RunData();
  std::int64_t n = d.Rows("SELECT * FROM \"#FIELDS\"");
  for (auto _ : state) n = d.Rows("SELECT * FROM \"#FIELDS\"");
  state.counters["rows"] = static_cast<double>(n);
}

// Each pair runs the same text (compiling included) in one transaction. The two changes commit
// durably on both sides: ours goes through the folder's journal and syncs three times, so SQLite's
// shared database runs them in WAL with synchronous=FULL (sqlitepeer::TModeScope); the reads sync
// nothing, SQLite's journal in memory at synchronous OFF (see bench/SqlBenchKit.h). Every row of
// Src copied into the empty Dst.
// aim: 1.0
BENCHMARK(BM_InsertSelect)->Unit(benchmark::kMillisecond)->Iterations(1);
// Every row of Chk changed, its CHECK tested per row.
// aim: 1.0
BENCHMARK(BM_UpdateAllChecked)->Unit(benchmark::kMillisecond)->Iterations(1);
// The distinct triples of Src, every row of the answer read.
// aim: 1.0
BENCHMARK(BM_DistinctThree)->Unit(benchmark::kMillisecond)->Iterations(1);
// The column list of the 500 tables (SQLite: its schema joined with table_info), every row read.
// aim: 1.0
BENCHMARK(BM_FieldsOfManyTables)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FieldsOfManyTablesAgain)->Unit(benchmark::kMillisecond)->Iterations(3);
// aim: 3.0
BENCHMARK(BM_FieldsFirstQuery)->Unit(benchmark::kMillisecond)->Iterations(1);

#ifdef KORVI_BENCH_SQLITE
void SqliteInsertSelect(benchmark::State& state, bool aVacuum) {
  TRunData& d = RunData();
  sqlitepeer::TModeScope durable(d.Lite->Db, sqlitepeer::TMode::Durable);
  std::int64_t n = 0;
  double faults = 0;
  for (auto _ : state) {
    state.PauseTiming();
    d.Lite->Exec(std::string("DROP TABLE Dst; ") + kRunDst);
    if (aVacuum) d.Lite->Exec("VACUUM");
    const double before = MinorFaults();
    state.ResumeTiming();
    n = d.LiteRun(std::string("BEGIN; ") + kRunInsertSelect + "; COMMIT");
    faults += MinorFaults() - before;
  }
  FaultsPerRow(state, faults, n * static_cast<std::int64_t>(state.iterations()));
  sqlbench::SameWork(state, n, d.RowCount);
}

void BM_InsertSelect_Sqlite(benchmark::State& state) { SqliteInsertSelect(state, false); }
void BM_InsertSelectVacuumed_Sqlite(benchmark::State& state) { SqliteInsertSelect(state, true); }

void BM_UpdateAllChecked_Sqlite(benchmark::State& state) {
  TRunData& d = RunData();
  sqlitepeer::TModeScope durable(d.Lite->Db, sqlitepeer::TMode::Durable);
  std::int64_t n = 0;
  for (auto _ : state) n = d.LiteRun(std::string("BEGIN; ") + kRunUpdateCheck + "; COMMIT");
  sqlbench::SameWork(state, n, d.RowCount);
}

void BM_DistinctThree_Sqlite(benchmark::State& state) {
  TRunData& d = RunData();
  std::int64_t n = 0;
  for (auto _ : state) n = d.LiteRows(kRunDistinct);
  state.counters["rows"] = static_cast<double>(n);
}

void BM_FieldsOfManyTables_Sqlite(benchmark::State& state) {
  TRunData& d = RunData();
  state.counters["first_ms"] = WarmUpMilliseconds([&] { benchmark::DoNotOptimize(d.LiteRows(kFieldsWarmUpLite)); });
  std::int64_t n = 0;
  const double before = MinorFaults();
  for (auto _ : state) n = d.LiteRows(kRunFieldsLite);
  state.counters["minflt"] = (MinorFaults() - before) / static_cast<double>(state.iterations());
  state.counters["rows"] = static_cast<double>(n);
}

BENCHMARK(BM_InsertSelect_Sqlite)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_InsertSelectVacuumed_Sqlite)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_UpdateAllChecked_Sqlite)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DistinctThree_Sqlite)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FieldsOfManyTables_Sqlite)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FieldsFirstQuery_Sqlite(benchmark::State& state) {
  TRunData& d = RunData();
  std::int64_t n = 0;
  for (auto _ : state) n = d.LiteRows(kFieldsWarmUpLite);
  state.counters["rows"] = static_cast<double>(n);
}
BENCHMARK(BM_FieldsFirstQuery_Sqlite)->Unit(benchmark::kMillisecond)->Iterations(1);
#endif

}  // namespace

BENCHMARK_MAIN();
