// The set operations of map-object selections against SQLite running the same statements.
//
// Two selections of N members each (N = 10⁴, 10⁵, 10⁶), half of them shared: members 0..N-1 and
// N/2..3N/2-1 of one level. Both sides keep the members in memory: ours in the selection's
// temporary in-memory table of the engine, SQLite in an in-memory database. Each side's table has
// the selection's layout (an auto-incremented order Id, Kind, Level, Specif, Number, Clip)
// with the unique index on the identity and the index on the order.
//
// What each iteration times, on both sides:
// - union: the first selection gains the members of the second it lacks (one INSERT … SELECT
//   with a LEFT JOIN on the identity, the order numbers assigned anew);
// - intersection: a new table is made with its indices, filled with the members of the first
//   that the second holds (INSERT … SELECT with an inner join on the identity), and the first
//   selection's old table is dropped;
// - difference: the same with the members of the first that the second lacks (LEFT JOIN … IS NULL).
// Outside the timed part each iteration fills the first selection anew with its N members.
//
// Each side first runs the operation once untimed, as the timed ones: the first operation of a
// process pays once for what the process keeps (the number formats of the session's locale, the
// first temporary table, memory touched for the first time), which is not the operation's cost and
// made the small case's mean of three a matter of which iteration came first.
//
// Equal work on both sides: the same statements (SQLite's dialect gives NULL where ours gives 0 for
// a new order number), each statement its own transaction (ours runs every INSERT in one
// transaction of the engine, SQLite in autocommit), nothing made durable (the engine's in-memory
// table, SQLite's in-memory database: neither syncs), the same indices maintained (the identity's
// unique index and the order: our "Id" index, SQLite's row id), the new table of the intersection
// and difference made with its indices and the old one dropped inside the timed part, the count
// and the drop of the result outside it on both.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/EngineBenchKit.h"
#include "dbaccess/JIV_Vizer4.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "selection/S_SelectFile.h"
#include "ui/R_Msg.h"
#include "bench/QtBenchMain.h"

using namespace korvi;
namespace fs = std::filesystem;

namespace {


// The identities of members From..From+Count-1: points of level 7, Specif 0.
TGrfIdts Members(int From, int Count) {
  TGrfIdts r;
  r.reserve(static_cast<std::size_t>(Count));
  for (int i = From; i < From + Count; ++i) r.push_back(TGrfIdt::Make(1, 7, 0, i + 1));
  return r;
}

struct TSelEngine {
  std::string Folder;
  Ref<TjivManager> Mgr = MakeRef<TjivManager>();
  Ref<TTableMgrsSlots> Registry = MakeRef<TTableMgrsSlots>();
  TSelEngine() {
    std::string base = fs::temp_directory_path().string() + "/korvi_bench_sel_XXXXXX";
    std::vector<char> buf(base.begin(), base.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) std::abort();
    Folder = buf.data();
    SetSilentMode(true);
    benchkit::OpenBenchEngine(*Mgr, Folder, 1024);
    Registry->SetJIV(Mgr);
    Registry->SetASC(MakeRef<benchkit::TBenchAsc>());
    SetMapInterface(Registry);
  }
  ~TSelEngine() {
    SetMapInterface(nullptr);
    Registry = nullptr;
    Mgr = nullptr;
    std::error_code ec;
    fs::remove_all(Folder, ec);
  }
  static Ref<ISelectFile> Selection(const TGrfIdts& Idts) {
    Ref<ISelectFile> s = TSelectFile::Create();
    s->Assign("eng", "DATA", "Zelen", "", true);
    s->Make(Idts);
    return s;
  }
};

enum TSetOp { opUnion, opIntersection, opDifference };

void RunOurs(benchmark::State& State, TSetOp Op) {
  const int n = static_cast<int>(State.range(0));
  TSelEngine eng;
  const TGrfIdts a = Members(0, n);
  const Ref<ISelectFile> b = TSelEngine::Selection(Members(n / 2, n));
  int expected = Op == opUnion ? n + n / 2 : Op == opIntersection ? n - n / 2 : n / 2;
  // aTimed: inside the loop, where only the operation is timed; else the untimed first one.
  auto once = [&](bool aTimed) {
    if (aTimed) State.PauseTiming();
    Ref<ISelectFile> s = TSelEngine::Selection(a);
    if (aTimed) State.ResumeTiming();
    if (Op == opUnion) s->Disjunction(b);
    else if (Op == opIntersection) s->Conjunction(b);
    else s->Supplement(b);
    if (aTimed) State.PauseTiming();
    if (s->Count() != expected) State.SkipWithError("wrong member count");
    s = nullptr;
    if (aTimed) State.ResumeTiming();
  };
  once(false);
  for (auto _ : State) once(true);
}

const char* const kSqliteLayout =
    "(Id INTEGER PRIMARY KEY AUTOINCREMENT, Kind INTEGER, Level INTEGER, Specif INTEGER, Number INTEGER, Clip REAL)";

void Exec(sqlite3* Db, const std::string& Sql) {
  char* err = nullptr;
  if (sqlite3_exec(Db, Sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    std::fprintf(stderr, "%s: %s\n", Sql.c_str(), err ? err : "?");
    std::abort();
  }
}

void MakeTable(sqlite3* Db, const std::string& Name) {
  Exec(Db, "CREATE TABLE " + Name + " " + kSqliteLayout);
  Exec(Db, "CREATE UNIQUE INDEX " + Name + "_Idt ON " + Name + " (Kind, Level, Specif, Number)");
}

void FillTable(sqlite3* Db, const std::string& Name, int From, int Count) {
  Exec(Db, "BEGIN");
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(Db, ("INSERT INTO " + Name + " VALUES (NULL, 1, 7, 0, ?, 1.0)").c_str(), -1, &st, nullptr);
  for (int i = From; i < From + Count; ++i) {
    sqlite3_bind_int(st, 1, i + 1);
    sqlite3_step(st);
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  Exec(Db, "COMMIT");
}

int CountOf(sqlite3* Db, const std::string& Name) {
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(Db, ("SELECT COUNT(*) FROM " + Name).c_str(), -1, &st, nullptr);
  sqlite3_step(st);
  const int n = sqlite3_column_int(st, 0);
  sqlite3_finalize(st);
  return n;
}

void RunSqlite(benchmark::State& State, TSetOp Op) {
  const int n = static_cast<int>(State.range(0));
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  MakeTable(db, "b");
  FillTable(db, "b", n / 2, n);
  const int expected = Op == opUnion ? n + n / 2 : Op == opIntersection ? n - n / 2 : n / 2;
  auto once = [&](bool aTimed) {
    if (aTimed) State.PauseTiming();
    MakeTable(db, "a");
    FillTable(db, "a", 0, n);
    if (aTimed) State.ResumeTiming();
    std::string result = "a";
    if (Op == opUnion) {
      Exec(db, "INSERT INTO a SELECT NULL, A.Kind, A.Level, A.Specif, A.Number, 1 FROM b AS A LEFT JOIN a AS B ON "
               "A.Kind=B.Kind AND A.Level=B.Level AND A.Specif=B.Specif AND A.Number=B.Number WHERE B.Kind IS NULL");
    } else {
      MakeTable(db, "n");
      if (Op == opIntersection)
        Exec(db, "INSERT INTO n SELECT A.Id, A.Kind, A.Level, A.Specif, A.Number, 1 FROM a AS A INNER JOIN b AS B "
                 "USING (Kind, Level, Specif, Number)");
      else
        Exec(db, "INSERT INTO n SELECT A.* FROM a AS A LEFT JOIN b AS B ON A.Kind=B.Kind AND A.Level=B.Level AND "
                 "A.Specif=B.Specif AND A.Number=B.Number WHERE B.Kind IS NULL");
      Exec(db, "DROP TABLE a");
      result = "n";
    }
    if (aTimed) State.PauseTiming();
    if (CountOf(db, result) != expected) State.SkipWithError("wrong member count");
    Exec(db, "DROP TABLE " + result);
    if (aTimed) State.ResumeTiming();
  };
  once(false);
  for (auto _ : State) once(true);
  sqlite3_close(db);
}

void BM_SelUnion(benchmark::State& S) { RunOurs(S, opUnion); }
void BM_SelUnion_Sqlite(benchmark::State& S) { RunSqlite(S, opUnion); }
void BM_SelIntersection(benchmark::State& S) { RunOurs(S, opIntersection); }
void BM_SelIntersection_Sqlite(benchmark::State& S) { RunSqlite(S, opIntersection); }
void BM_SelDifference(benchmark::State& S) { RunOurs(S, opDifference); }
void BM_SelDifference_Sqlite(benchmark::State& S) { RunSqlite(S, opDifference); }

// aim: 1.5
BENCHMARK(BM_SelUnion)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SelUnion_Sqlite)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);
// aim: 1.5
BENCHMARK(BM_SelIntersection)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SelIntersection_Sqlite)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);
// aim: 1.5
BENCHMARK(BM_SelDifference)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SelDifference_Sqlite)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  return korvi::RunQtBenchmarks(argc, argv);
}
