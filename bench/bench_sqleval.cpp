// Queries of the SQL evaluation against SQLite on the same data: a join of the big table
// (KORVI_BENCH_BIG rows, 1 000 000 by default) with the small one (KORVI_BENCH_SMALL, 100 000) on an
// indexed and on an unindexed key, GROUP BY with SUM and COUNT into 1 000 groups, ORDER BY with
// TOP 10, DISTINCT, and UNION, EXCEPT and INTERSECT of two halves of the small table. Each side
// reads every row of its result.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>

#include "engine/server/nxsrServerEngine.h"
#include "engine/sqleval/nxsqlTableExp.h"
#include "engine/storage/tests/StorageTestKit.h"

#ifdef KORVI_BENCH_SQLITE
#include <sqlite3.h>
#endif

using namespace korvi;
using namespace korvi::test;

namespace {

int EnvInt(const char* aName, int aDefault) {
  const char* v = std::getenv(aName);
  return v && *v ? std::atoi(v) : aDefault;
}

// Big(Id, K, V) with K in 0..Small-1 and V in 0..999; Small(K, Title) twice, with and without an
// index on K; the same tables in SQLite.
class TData {
public:
  TData() {
    Big = EnvInt("KORVI_BENCH_BIG", 1000000);
    Small = EnvInt("KORVI_BENCH_SMALL", 100000);
    nxSetThreadTimeout(0, true);
    Engine = std::make_unique<TnxServerEngine>();
    Engine->SetTempStoreSize(0);
    Engine->SetMaxRAM(1024);
    Engine->SetActive(true);
    if (Engine->SessionOpen(Session, "", "", "", 600000) != 0) throw std::runtime_error("no session");
    TnxAbstractDatabase* d = nullptr;
    if (Session->DatabaseOpen(d, "Path", Dir.Path, nullptr, omReadWrite, smShared, 600000) != 0)
      throw std::runtime_error("the folder does not open");
    Db = d;
    Proxy = nxSqlDatabaseProxyFor(Db, 1029, dmDisabled);
    nxSqlRegisterTableExpNodes();
    Block = std::make_unique<TnxSqlBlock>(nullptr);
    Block->BindDatabase(Proxy, nullptr);
    Context = std::make_unique<TnxSqlContext>(Proxy, 45000.5, nullptr);

    std::mt19937 r(7);
    Make("Big", {{"Id", nxtInt32}, {"K", nxtInt32}, {"V", nxtInt32}}, {}, Big,
         [&](int i) { return std::vector<TVariant>{i, static_cast<int>(r() % Small), static_cast<int>(r() % 1000)}; });
    for (const char* name : {"SmallIdx", "SmallNoIdx"})
      Make(name, {{"K", nxtInt32}, {"Title", nxtNullString}}, std::string(name) == "SmallIdx" ? std::vector<int>{0} : std::vector<int>{},
           Small, [&](int i) { return std::vector<TVariant>{i, "t" + std::to_string(i % 977)}; });
#ifdef KORVI_BENCH_SQLITE
    sqlite3_open(":memory:", &Lite);
    Exec("CREATE TABLE Big (Id INTEGER, K INTEGER, V INTEGER); CREATE TABLE SmallIdx (K INTEGER, Title TEXT);"
         "CREATE TABLE SmallNoIdx (K INTEGER, Title TEXT);");
    std::mt19937 r2(7);
    Exec("BEGIN");
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(Lite, "INSERT INTO Big VALUES (?, ?, ?)", -1, &st, nullptr);
    for (int i = 0; i < Big; ++i) {
      sqlite3_bind_int(st, 1, i);
      sqlite3_bind_int(st, 2, static_cast<int>(r2() % Small));
      sqlite3_bind_int(st, 3, static_cast<int>(r2() % 1000));
      sqlite3_step(st);
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    for (const char* name : {"SmallIdx", "SmallNoIdx"}) {
      sqlite3_prepare_v2(Lite, (std::string("INSERT INTO ") + name + " VALUES (?, ?)").c_str(), -1, &st, nullptr);
      for (int i = 0; i < Small; ++i) {
        sqlite3_bind_int(st, 1, i);
        std::string t = "t" + std::to_string(i % 977);
        sqlite3_bind_text(st, 2, t.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_reset(st);
      }
      sqlite3_finalize(st);
    }
    Exec("COMMIT");
    Exec("CREATE INDEX SmallIdxK ON SmallIdx (K)");
    // SQLite's planner would build an index of its own for the unindexed join: it may.
#endif
  }

  void Make(const std::string& aName, const std::vector<std::pair<std::string, TnxFieldType>>& aColumns,
            const std::vector<int>& aIndex, int aRows, const std::function<std::vector<TVariant>(int)>& aRow) {
    TnxSqlFieldDefList defs;
    for (const auto& c : aColumns)
      defs.AddField(c.first, "", c.second, c.second == nxtNullString ? 12 : 0, 0, 1, 1, false, dtNull, TVariant(), false,
                    nullptr, nullptr);
    std::vector<std::int32_t> keys;
    if (!aIndex.empty()) {
      keys = {1, 0, -1};
      for (int f : aIndex) keys.insert(keys.end(), {f, 0});
      keys.push_back(-1);
    }
    keys.push_back(-1);
    Proxy->CreateTable(nullptr, aName, defs, keys, 0, 0, 0, "", "", "", "", {}, 0, 0, "", {}, {}, tsPersistent, false,
                       false, false, false, false);
    std::unique_ptr<TnxSqlTableProxy> t(Proxy->TableByName(nullptr, "", aName, "", somWriteShared, true, ""));
    Db->TransactionStart(false, false);
    t->BeginBatchPostMode();
    for (int i = 0; i < aRows; ++i) {
      t->Insert();
      std::vector<TVariant> v = aRow(i);
      for (std::size_t f = 0; f < v.size(); ++f) t->FieldNC(static_cast<std::int32_t>(f))->SetValue(v[f], false, false);
      t->Post(false);
    }
    t->EndBatchPostMode(false);
    Db->TransactionCommit();
  }

#ifdef KORVI_BENCH_SQLITE
  void Exec(const std::string& s) {
    char* err = nullptr;
    if (sqlite3_exec(Lite, s.c_str(), nullptr, nullptr, &err) != SQLITE_OK) throw std::runtime_error(err ? err : s);
  }
  // Reads every row; the number of rows.
  std::int64_t LiteRows(const std::string& s) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(Lite, s.c_str(), -1, &st, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(Lite));
    std::int64_t n = 0, sum = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
      ++n;
      for (int i = 0; i < sqlite3_column_count(st); ++i) sum += sqlite3_column_bytes(st, i);
    }
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(sum);
    return n;
  }
  sqlite3* Lite = nullptr;
#endif

  // Runs the query tree; reads every row of its result.
  std::int64_t Rows(TnxSqlTableExp* aQuery) {
    ++Context->ContextID;
    TnxSqlTableProxy* t = aQuery->GetResultTable(Context.get(), true);
    std::int64_t n = 0;
    for (bool ok = t->First(); ok; ok = t->Next()) {
      ++n;
      for (std::int32_t i = 0; i < t->FieldCount(); ++i) benchmark::DoNotOptimize(t->FieldNC(i)->GetValue());
    }
    return n;
  }

  int Big, Small;
  TTempFolder Dir;
  std::unique_ptr<TnxServerEngine> Engine;
  TnxAbstractSession* Session = nullptr;
  TnxAbstractDatabase* Db = nullptr;
  TnxSqlDatabaseProxy* Proxy = nullptr;
  std::unique_ptr<TnxSqlBlock> Block;
  std::unique_ptr<TnxSqlContext> Context;
};

TData& Data() {
  static TData d;
  return d;
}

// ---- Trees ---------------------------------------------------------------------------------------------

TnxSqlSimpleExpression* Col(const std::string& aName, const std::string& aTable = "") {
  auto* r = new TnxSqlFieldRef(nullptr);
  r->SetFieldNameStr(aName);
  if (!aTable.empty()) r->SetTableNameStr(aTable);
  auto* f = new TnxSqlFacColumn(nullptr);
  f->SetOperand(r);
  return nxSqlExprOfFactor(nullptr, f);
}
TnxSqlSimpleExpression* IntLit(long long v) {
  auto* l = new TnxSqlIntegerLiteral(nullptr);
  l->FValue = v;
  return nxSqlExprOfLiteral(nullptr, l);
}
TnxSqlSimpleExpression* Agg(TnxSQLAggFunction aFn, TnxSqlSimpleExpression* aArg) {
  auto* a = new TnxSqlAggregate(nullptr);
  a->FAgFunction = aFn;
  if (aArg) a->SetSimpleExpression(aArg);
  auto* f = new TnxSqlFacAgg(nullptr);
  f->SetOperand(a);
  return nxSqlExprOfFactor(nullptr, f);
}
TnxSqlTableRef* Ref(const std::string& aName, const std::string& aAlias) {
  auto* r = new TnxSqlTableRef(nullptr);
  r->FTableNameStr = aName;
  r->FAliasStr = aAlias;
  return r;
}
TnxSqlSELECT* Select(const std::vector<TnxSqlSimpleExpression*>& aItems, const std::vector<TnxSqlTableRef*>& aFrom,
                     TnxSqlCondExp* aWhere = nullptr) {
  auto* s = new TnxSqlSELECT(nullptr);
  auto* list = new TnxSqlSelectionList(nullptr);
  for (TnxSqlSimpleExpression* e : aItems) {
    auto* sel = new TnxSqlSelection(list);
    sel->SetSimpleExpression(e);
    list->Add(sel);
  }
  s->SetSelectionList(list);
  auto* from = new TnxSqlTableRefList(nullptr);
  for (TnxSqlTableRef* r : aFrom) from->Add(r);
  s->SetTableRefList(from);
  if (aWhere) s->SetCondExpWhere(aWhere);
  return s;
}
TnxSqlCondExp* Cmp(TnxSqlSimpleExpression* a, TnxSqlRelOp op, TnxSqlSimpleExpression* b) {
  return nxSqlCondOfPredicate(nullptr, nxSqlComparison(nullptr, a, op, b));
}
std::unique_ptr<TnxSqlTableExp> Statement(TnxSqlNode* aOperand) {
  auto te = std::make_unique<TnxSqlTableExp>(Data().Block.get());
  te->SetOperand(aOperand);
  return te;
}

void Report(benchmark::State& state, std::int64_t aRows) { state.counters["rows"] = static_cast<double>(aRows); }

// ---- Joins ---------------------------------------------------------------------------------------------

void Join(benchmark::State& state, const char* aSmall) {
  TData& d = Data();
  std::int64_t n = 0;
  for (auto _ : state) {
    auto q = Statement(Select({Col("Id", "b"), Col("Title", "s")}, {Ref("Big", "b"), Ref(aSmall, "s")},
                              Cmp(Col("K", "b"), roEQ, Col("K", "s"))));
    n = d.Rows(q.get());
  }
  Report(state, n);
}
void BM_JoinIndexed(benchmark::State& state) { Join(state, "SmallIdx"); }
void BM_JoinUnindexed(benchmark::State& state) { Join(state, "SmallNoIdx"); }

void BM_GroupBySumCount(benchmark::State& state) {
  TData& d = Data();
  std::int64_t n = 0;
  for (auto _ : state) {
    auto* s = Select({Col("V"), Agg(agSum, Col("K")), Agg(agCount, nullptr)}, {Ref("Big", "")});
    auto* g = new TnxSqlGroupColumnList(nullptr);
    g->Add(Col("V"));
    s->SetGroupColumnList(g);
    n = d.Rows(Statement(s).get());
  }
  Report(state, n);
}

void BM_OrderByTop10(benchmark::State& state) {
  TData& d = Data();
  std::int64_t n = 0;
  for (auto _ : state) {
    auto* s = Select({Col("Id"), Col("V")}, {Ref("Big", "")});
    auto* o = new TnxSqlOrderList(nullptr);
    auto* item = new TnxSqlOrderItem(nullptr);
    auto* c = new TnxSqlOrderColumn(nullptr);
    c->FFieldName = "V";
    item->SetColumn(c);
    o->Add(item);
    s->SetOrderList(o);
    s->FFixedLimitInt = 10;
    n = d.Rows(Statement(s).get());
  }
  Report(state, n);
}

void BM_Distinct(benchmark::State& state) {
  TData& d = Data();
  std::int64_t n = 0;
  for (auto _ : state) {
    auto* s = Select({Col("K")}, {Ref("Big", "")});
    s->FDistinct = true;
    n = d.Rows(Statement(s).get());
  }
  Report(state, n);
}

void SetOp(benchmark::State& state, TnxSqlSetOperator aOp) {
  TData& d = Data();
  std::int64_t n = 0;
  for (auto _ : state) {
    // Two overlapping thirds of the small table.
    auto q = Statement(Select({Col("K"), Col("Title")}, {Ref("SmallNoIdx", "")},
                              Cmp(Col("K"), roL, IntLit(d.Small * 2 / 3))));
    q->AddTerm(aOp, false,
               Select({Col("K"), Col("Title")}, {Ref("SmallNoIdx", "")}, Cmp(Col("K"), roGE, IntLit(d.Small / 3))));
    n = d.Rows(q.get());
  }
  Report(state, n);
}
void BM_Union(benchmark::State& state) { SetOp(state, soUnion); }
void BM_Except(benchmark::State& state) { SetOp(state, soExcept); }
void BM_Intersect(benchmark::State& state) { SetOp(state, soIntersect); }

BENCHMARK(BM_JoinIndexed)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_JoinUnindexed)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GroupBySumCount)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OrderByTop10)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Distinct)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Union)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Except)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Intersect)->Unit(benchmark::kMillisecond)->Iterations(1);

#ifdef KORVI_BENCH_SQLITE
void Lite(benchmark::State& state, const std::string& aSql) {
  TData& d = Data();
  std::int64_t n = 0;
  for (auto _ : state) n = d.LiteRows(aSql);
  Report(state, n);
}
void BM_SqliteJoinIndexed(benchmark::State& state) {
  Lite(state, "SELECT b.Id, s.Title FROM Big b, SmallIdx s WHERE b.K = s.K");
}
void BM_SqliteJoinUnindexed(benchmark::State& state) {
  Lite(state, "SELECT b.Id, s.Title FROM Big b, SmallNoIdx s WHERE b.K = s.K");
}
void BM_SqliteGroupBySumCount(benchmark::State& state) { Lite(state, "SELECT V, SUM(K), COUNT(*) FROM Big GROUP BY V"); }
void BM_SqliteOrderByTop10(benchmark::State& state) { Lite(state, "SELECT Id, V FROM Big ORDER BY V LIMIT 10"); }
void BM_SqliteDistinct(benchmark::State& state) { Lite(state, "SELECT DISTINCT K FROM Big"); }
void SetOpLite(benchmark::State& state, const char* aOp) {
  int s = Data().Small;
  Lite(state, "SELECT K, Title FROM SmallNoIdx WHERE K < " + std::to_string(s * 2 / 3) + " " + aOp +
                  " SELECT K, Title FROM SmallNoIdx WHERE K >= " + std::to_string(s / 3));
}
void BM_SqliteUnion(benchmark::State& state) { SetOpLite(state, "UNION"); }
void BM_SqliteExcept(benchmark::State& state) { SetOpLite(state, "EXCEPT"); }
void BM_SqliteIntersect(benchmark::State& state) { SetOpLite(state, "INTERSECT"); }

BENCHMARK(BM_SqliteJoinIndexed)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SqliteJoinUnindexed)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SqliteGroupBySumCount)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SqliteOrderByTop10)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SqliteDistinct)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SqliteUnion)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SqliteExcept)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SqliteIntersect)->Unit(benchmark::kMillisecond)->Iterations(1);
#endif

}  // namespace

BENCHMARK_MAIN();
