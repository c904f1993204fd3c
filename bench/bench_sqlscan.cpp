// Scans, indexed look-ups and aggregates of one table of KORVI_BENCH_SCAN_ROWS rows (1 000 000 by
// default) against SQLite on the same rows: filters that read every row (arithmetic, LIKE '%x%',
// IN of 100 values), look-ups through an index (1 000 equalities, a range, a LIKE prefix a hundred
// times), aggregates without GROUP BY, counts and extremes grouped by a column, and ORDER BY with
// TOP 10 on an indexed column (a hundred times).
// Each side compiles its text and reads every row of its result, each statement outside
// transactions; the row counts of both sides must agree. Each pair is BM_Scan/<query> (ours) and
// BM_Scan_Sqlite/<query>; its aim is the counter "aim" of ours (1.0 for every query).
//
// The first query of a process pays what no later one does: the code of the query path is paged in
// and the processor's caches know none of it. SQLite's set-up has run its ANALYZE through the virtual
// machine its queries use; ours has run no query. So that each pair times statements and not the
// warming of a process, both sides run one query of another shape (kWarmUp, the same text on both)
// before their timed loop, outside the timing, and report its time as the counter "first_ms". The
// one-time cost is not dropped: BM_Scan/FirstQuery and its twin time that first query of each side's
// process on its own (each side's own set-up done last, nothing else queried), with the aim of a
// process's first query, 3.0, as bench_sqlplans' BM_PlanFirstQuery.
//
// Scan(Id, K, V, C, T, Name): K 0..99 999 (indexed), V 0..999, C 0..9 999, T 0..999 999 (indexed),
// Name 't' and a number 0..99 999 (indexed), all at random with a fixed seed. SQLite compares LIKE
// case-sensitively here (as we do), so its index serves the prefix as ours does.

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "bench/SqlTextBenchKit.h"

using namespace korvi;
using namespace korvi::test;

namespace {

class TScanData : public sqlbench::TSqlTextBench {
public:
  // aPeerFirst: SQLite's tables are made before ours, so that our set-up is the last work of the
  // process before its first query, as SQLite's is otherwise.
  explicit TScanData(bool aPeerFirst) {
    RowCount = sqlbench::EnvInt("KORVI_BENCH_SCAN_ROWS", 1000000);
    std::mt19937 r(23);
    std::vector<std::array<int, 5>> rows(static_cast<std::size_t>(RowCount));
    for (int i = 0; i < RowCount; ++i)
      rows[static_cast<std::size_t>(i)] = {static_cast<int>(r() % 100000), static_cast<int>(r() % 1000),
                                           static_cast<int>(r() % 10000), static_cast<int>(r() % 1000000),
                                           static_cast<int>(r() % 100000)};
    const char* kTable = "CREATE TABLE Scan (Id INTEGER, K INTEGER, V INTEGER, C INTEGER, T INTEGER, Name VARCHAR(12))";
    const char* kIndices[] = {"CREATE INDEX ScanK ON Scan (K)", "CREATE INDEX ScanT ON Scan (T)",
                              "CREATE INDEX ScanName ON Scan (Name)"};
    auto ours = [&] {
      Run(kTable);
      Fill("Scan", RowCount, [&](int i) {
        const auto& v = rows[static_cast<std::size_t>(i)];
        return std::vector<TVariant>{i, v[0], v[1], v[2], v[3], "t" + std::to_string(v[4])};
      });
      for (const char* t : kIndices) Run(t);
    };
    auto peer = [&] {
#ifdef KORVI_BENCH_SQLITE
      Lite->Exec(kTable);
      LiteFill("Scan", RowCount, 6, [&](sqlite3_stmt* st, int i) {
        const auto& v = rows[static_cast<std::size_t>(i)];
        sqlite3_bind_int(st, 1, i);
        for (int c = 0; c < 4; ++c) sqlite3_bind_int(st, c + 2, v[static_cast<std::size_t>(c)]);
        std::string name = "t" + std::to_string(v[4]);
        sqlite3_bind_text(st, 6, name.c_str(), -1, SQLITE_TRANSIENT);
      });
      for (const char* t : kIndices) Lite->Exec(t);
      Lite->Exec("PRAGMA case_sensitive_like = ON; ANALYZE");
#endif
    };
    if (aPeerFirst) peer();
    ours();
    if (!aPeerFirst) peer();
  }

  int RowCount = 0;
};

// The first call makes the data; aPeerFirst as the constructor's.
TScanData& ScanData(bool aPeerFirst = false) {
  static TScanData d(aPeerFirst);
  return d;
}

// One pair: the same texts on both sides (they differ only where the dialects do: TOP and LIMIT).
struct TScanQuery {
  const char* Name;
  std::vector<std::string> Ours;
  std::vector<std::string> Lite;
};

std::string InHundred() {
  std::string s;
  for (int i = 0; i < 100; ++i) s += (i ? ", " : "") + std::to_string(i * 97 + 13);
  return s;
}
std::vector<std::string> Equalities() {
  std::vector<std::string> q;
  for (int i = 0; i < 1000; ++i) q.push_back("SELECT Id, Name FROM Scan WHERE K = " + std::to_string((i * 7919) % 100000));
  return q;
}
std::vector<std::string> Same(const std::string& s) { return {s}; }
// A statement of a few rows takes a tenth of a millisecond: one run alone is mostly the noise of the
// machine, a hundred of them are a figure.
std::vector<std::string> Hundred(const std::string& s) { return std::vector<std::string>(100, s); }

const char* const kGroupByExtents =
    "SELECT V, CAST(MAX(T - K) AS INTEGER), MIN(K), MAX(T), MIN(C), MAX(C), COUNT(C), COUNT(*) FROM Scan "
    "WHERE (K > 0) AND (C > 0) AND (T > 0) GROUP BY V";

const std::vector<TScanQuery>& ScanQueries() {
  static const std::vector<TScanQuery> q = {
      {"FilterArithmetic", Same("SELECT Id FROM Scan WHERE V * 3 + C * 2 - K > 0"),
       Same("SELECT Id FROM Scan WHERE V * 3 + C * 2 - K > 0")},
      {"FilterLikeContains", Same("SELECT Id FROM Scan WHERE Name LIKE '%77%'"),
       Same("SELECT Id FROM Scan WHERE Name LIKE '%77%'")},
      {"FilterIn100", Same("SELECT Id FROM Scan WHERE C IN (" + InHundred() + ")"),
       Same("SELECT Id FROM Scan WHERE C IN (" + InHundred() + ")")},
      {"IndexEquality1000", Equalities(), Equalities()},
      {"IndexRange", Same("SELECT Id, V FROM Scan WHERE K BETWEEN 40000 AND 40999"),
       Same("SELECT Id, V FROM Scan WHERE K BETWEEN 40000 AND 40999")},
      {"IndexLikePrefix", Hundred("SELECT Id FROM Scan WHERE Name LIKE 't123%'"),
       Hundred("SELECT Id FROM Scan WHERE Name LIKE 't123%'")},
      {"Aggregates", Same("SELECT COUNT(*), SUM(V), MIN(K), MAX(K), AVG(C), COUNT(Name) FROM Scan"),
       Same("SELECT COUNT(*), SUM(V), MIN(K), MAX(K), AVG(C), COUNT(Name) FROM Scan")},
      // Counts, minima and maxima of integer columns and of a difference per group of V (1 000
      // groups), behind a filter of comparisons with constants, as a graphic file's summary asks.
      {"GroupByExtents", Same(kGroupByExtents), Same(kGroupByExtents)},
      {"TopIndexed", Hundred("SELECT TOP 10 Id, T FROM Scan ORDER BY T"),
       Hundred("SELECT Id, T FROM Scan ORDER BY T LIMIT 10")},
  };
  return q;
}

#ifdef KORVI_BENCH_SQLITE
std::int64_t LiteCount(TScanData& d, const TScanQuery& aQuery) {
  std::int64_t n = 0;
  for (const std::string& s : aQuery.Lite) n += d.LiteRows(s);
  return n;
}
#endif

constexpr double kAim = 1.0;

// The query each side runs first (a shape none of the pairs times: another column, another index).
const char* const kWarmUp = "SELECT Id, V FROM Scan WHERE K = 4242";

// Whether this process has queried its engine yet (set-up statements do not count).
bool gOursQueried = false;
#ifdef KORVI_BENCH_SQLITE
bool gLiteQueried = false;
#endif

template <class F>
double Milliseconds(F&& aRun) {
  const auto t0 = std::chrono::steady_clock::now();
  aRun();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

double OursWarmUp(TScanData& d) {
  gOursQueried = true;
  return Milliseconds([&] { benchmark::DoNotOptimize(d.Rows(kWarmUp)); });
}

#ifdef KORVI_BENCH_SQLITE
double LiteWarmUp(TScanData& d) {
  gLiteQueried = true;
  return Milliseconds([&] { benchmark::DoNotOptimize(d.LiteRows(kWarmUp)); });
}
#endif

void BM_Scan(benchmark::State& state, const TScanQuery* aQuery) {
  TScanData& d = ScanData();
  std::int64_t expected = -1;
#ifdef KORVI_BENCH_SQLITE
  expected = LiteCount(d, *aQuery);
  gLiteQueried = true;
#endif
  state.counters["first_ms"] = OursWarmUp(d);
  std::int64_t n = 0;
  for (auto _ : state) {
    n = 0;
    for (const std::string& s : aQuery->Ours) n += d.Rows(s);
  }
  sqlbench::SameWork(state, n, expected);
  state.counters["aim"] = kAim;
}

#ifdef KORVI_BENCH_SQLITE
void BM_Scan_Sqlite(benchmark::State& state, const TScanQuery* aQuery) {
  TScanData& d = ScanData();
  state.counters["first_ms"] = LiteWarmUp(d);
  std::int64_t n = 0;
  for (auto _ : state) n = LiteCount(d, *aQuery);
  state.counters["rows"] = static_cast<double>(n);
}
#endif

// The first query of the process, once: meaningful only as the first benchmark a process runs
// (tools/bench-ratios runs each case in a process of its own).
void BM_ScanFirstQuery(benchmark::State& state) {
  TScanData& d = ScanData(true);
  if (gOursQueried) {
    state.SkipWithError("not the first query of this process: run this case alone");
    return;
  }
  std::int64_t n = 0;
  for (auto _ : state) {
    gOursQueried = true;
    n = d.Rows(kWarmUp);
  }
  std::int64_t expected = -1;
#ifdef KORVI_BENCH_SQLITE
  expected = d.LiteRows(kWarmUp);
  gLiteQueried = true;
#endif
  sqlbench::SameWork(state, n, expected);
  state.counters["aim"] = 3.0;
}

#ifdef KORVI_BENCH_SQLITE
void BM_ScanFirstQuery_Sqlite(benchmark::State& state) {
  TScanData& d = ScanData();
  if (gLiteQueried) {
    state.SkipWithError("not the first query of this process: run this case alone");
    return;
  }
  std::int64_t n = 0;
  for (auto _ : state) {
    gLiteQueried = true;
    n = d.LiteRows(kWarmUp);
  }
  state.counters["rows"] = static_cast<double>(n);
}
#endif

int RegisterScanBenchmarks() {
  benchmark::RegisterBenchmark("BM_Scan/FirstQuery", BM_ScanFirstQuery)->Unit(benchmark::kMillisecond)->Iterations(1);
#ifdef KORVI_BENCH_SQLITE
  benchmark::RegisterBenchmark("BM_Scan_Sqlite/FirstQuery", BM_ScanFirstQuery_Sqlite)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
#endif
  for (const TScanQuery& q : ScanQueries()) {
    benchmark::RegisterBenchmark((std::string("BM_Scan/") + q.Name).c_str(), BM_Scan, &q)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
#ifdef KORVI_BENCH_SQLITE
    benchmark::RegisterBenchmark((std::string("BM_Scan_Sqlite/") + q.Name).c_str(), BM_Scan_Sqlite, &q)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
#endif
  }
  return 0;
}
[[maybe_unused]] const int kScanRegistered = RegisterScanBenchmarks();

}  // namespace

BENCHMARK_MAIN();
