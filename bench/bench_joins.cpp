// The application's join shapes compiled from text against SQLite on the same rows, once on tables
// with the indices the application makes and once on the same tables without them (our side then
// joins through hash tables): the selection read back through an outer join, the same counted
// through an inner join, an outer join filtered on its left table, the street network's anti-join
// and the code-book join with a constant. Each side compiles (prepares) its text and reads every
// row of its result outside any transaction; both must give the same number of rows. Our plan of
// each shape is printed once to stderr.
//
// trees(id, kind, level, specif, number, district_id, street): KORVI_BENCH_JOIN_TREES rows (100 000);
// ops(id, op_code, tree_id): five per two trees (300 000); sel(id, kind, level, specif, number):
// KORVI_BENCH_JOIN_SEL rows (3 000), all but a thirtieth of them keys of trees; codes(code_name,
// code, title): five books of 200 codes. The indexed copies (suffix _ix) have ix_trees_key on
// (kind, level, specif, number), an index on trees' id and on ops' tree_id, ix_codes_key on
// (code_name, code) and one on sel's (kind, number).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <iostream>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "bench/SqlTextBenchKit.h"

using namespace korvi;
using namespace korvi::test;

namespace {

class TJoinData : public sqlbench::TSqlTextBench {
public:
  TJoinData() {
    Trees = sqlbench::EnvInt("KORVI_BENCH_JOIN_TREES", 100000);
    Ops = 3 * Trees;
    Sel = sqlbench::EnvInt("KORVI_BENCH_JOIN_SEL", 3000);
    const char* streets[] = {"na Bělidle", "Na Příkopě", "nad Lesem", "na Slupi", "Karlova", "náměstí Míru", "naproti"};
    const char* books[] = {"DRUH", "OPERACE", "STAV", "TYP", "VLASTNIK"};
    auto tree = [&](int i) {
      return std::vector<TVariant>{i, i % 5 + 1, i % 3, i % 4, i / 7, i % 50, streets[i % 7]};
    };
    // Selection row j: a tree spread over the table, or (every thirtieth) a key no tree has.
    auto selRow = [&](int j) {
      if (j % 30 == 29) return std::vector<TVariant>{j + 1, 99, j % 3, 0, j};
      const int i = static_cast<int>((static_cast<std::int64_t>(j) * Trees) / Sel) + 1;
      return std::vector<TVariant>{j + 1, i % 5 + 1, i % 3, i % 4, i / 7};
    };
    auto op = [&](int i) { return std::vector<TVariant>{i, i % 240 + 1, i % Trees + 1}; };
    auto code = [&](int i) {
      return std::vector<TVariant>{books[i / 200], i % 200 + 1, std::string(books[i / 200]) + " " + std::to_string(i % 200 + 1)};
    };
    for (const std::string sfx : {"", "_ix"}) {
      const std::vector<std::string> tables = {
          "CREATE TABLE trees" + sfx + " (id INTEGER, kind INTEGER, level INTEGER, specif INTEGER, number INTEGER,"
                                       " district_id INTEGER, street VARCHAR(30))",
          "CREATE TABLE sel" + sfx + " (id INTEGER, kind INTEGER, level INTEGER, specif INTEGER, number INTEGER)",
          "CREATE TABLE ops" + sfx + " (id INTEGER, op_code INTEGER, tree_id INTEGER)",
          "CREATE TABLE codes" + sfx + " (code_name VARCHAR(20), code INTEGER, title VARCHAR(30))"};
      std::vector<std::string> indices;
      if (!sfx.empty())
        indices = {"CREATE INDEX ix_trees_key ON trees_ix (kind, level, specif, number)",
                   "CREATE INDEX ix_trees_id ON trees_ix (id)", "CREATE INDEX ix_ops_tree ON ops_ix (tree_id)",
                   "CREATE INDEX ix_codes_key ON codes_ix (code_name, code)",
                   "CREATE INDEX ix_sel_key ON sel_ix (kind, number)"};
      for (const std::string& t : tables) Run(t);
      Fill("trees" + sfx, Trees, [&](int i) { return tree(i + 1); });
      Fill("sel" + sfx, Sel, selRow);
      Fill("ops" + sfx, Ops, [&](int i) { return op(i + 1); });
      Fill("codes" + sfx, 1000, code);
      for (const std::string& t : indices) Run(t);
#ifdef KORVI_BENCH_SQLITE
      for (const std::string& t : tables) Lite->Exec(t);
      auto bind = [](sqlite3_stmt* st, const std::vector<TVariant>& aRow) {
        for (std::size_t c = 0; c < aRow.size(); ++c) {
          const int k = static_cast<int>(c) + 1;
          if (aRow[c].IsString()) sqlite3_bind_text(st, k, aRow[c].AsString().c_str(), -1, SQLITE_TRANSIENT);
          else sqlite3_bind_int64(st, k, aRow[c].AsInt64());
        }
      };
      LiteFill("trees" + sfx, Trees, 7, [&](sqlite3_stmt* st, int i) { bind(st, tree(i + 1)); });
      LiteFill("sel" + sfx, Sel, 5, [&](sqlite3_stmt* st, int j) { bind(st, selRow(j)); });
      LiteFill("ops" + sfx, Ops, 3, [&](sqlite3_stmt* st, int i) { bind(st, op(i + 1)); });
      LiteFill("codes" + sfx, 1000, 3, [&](sqlite3_stmt* st, int i) { bind(st, code(i)); });
      for (const std::string& t : indices) Lite->Exec(t);
#endif
    }
#ifdef KORVI_BENCH_SQLITE
    Lite->Exec("ANALYZE");
#endif
  }

  // Compiles and runs the text, reads every row of its result; the plan is printed the first time.
  std::int64_t Query(const std::string& aCase, const std::string& aText) {
    std::unique_ptr<TnxSqlBlock> b = nxSqlCompile(aText);
    auto* q = dynamic_cast<TnxSqlTableExp*>(b->StatementList().front());
    if (!q) throw std::runtime_error("no query: " + aText);
    b->BindDatabase(Proxy, nullptr);
    ++Context->ContextID;
    const std::int64_t n = ReadAll(q->GetResultTable(Context.get(), true));
    static std::mutex lock;
    static std::set<std::string> printed;
    std::lock_guard<std::mutex> guard(lock);
    if (printed.insert(aCase).second) {
      std::cerr << aCase << " plan:";
      for (const std::string& l : nxSqlQueryPlan(q)) std::cerr << "\n    " << l;
      std::cerr << "\n";
    }
    return n;
  }

  int Trees = 0, Ops = 0, Sel = 0;
};

TJoinData& JoinData() {
  static TJoinData d;
  return d;
}

// The texts of a shape on the tables with the suffix; the same text runs on both sides.
std::string SelKey(const std::string& t, const std::string& s) {
  return "(" + t + ".kind = " + s + ".kind) AND (" + t + ".level = " + s + ".level) AND (" + t + ".specif = " + s +
         ".specif) AND (" + t + ".number = " + s + ".number)";
}
std::string SelReadBack(const std::string& x) {
  return "SELECT source.* FROM sel" + x + " AS sel LEFT JOIN trees" + x + " AS source ON " + SelKey("source", "sel") +
         " WHERE (not source.kind is null) ORDER BY sel.id";
}
std::string SelCount(const std::string& x) {
  return "SELECT COUNT(*) FROM sel" + x + " AS sel JOIN trees" + x + " AS source ON " + SelKey("source", "sel");
}
std::string LeftFiltered(const std::string& x) {
  return "SELECT a.id, a.street, o.id FROM trees" + x + " a LEFT JOIN ops" + x + " o ON o.tree_id = a.id WHERE a.id <= 200";
}
std::string AntiJoin(const std::string& x) {
  return "SELECT a.* FROM trees" + x + " a LEFT JOIN sel" + x +
         " sel ON (a.kind=sel.kind) and (a.number=sel.number) WHERE (a.district_id=7) AND (sel.kind is null)";
}
std::string CodeBook(const std::string& x) {
  return "SELECT o.id, c.title FROM ops" + x + " o JOIN codes" + x + " c ON c.code_name = 'OPERACE' AND c.code = o.op_code";
}

// Our side: compiles the text and reads every row of the result, no transaction.
void OursJoin(benchmark::State& state, const std::string& aCase, const std::string& aText) {
  TJoinData& d = JoinData();
  std::int64_t n = 0;
  for (auto _ : state) n = d.Query(aCase, aText);
#ifdef KORVI_BENCH_SQLITE
  sqlbench::SameWork(state, n, d.LiteRows(aText));
#else
  state.counters["rows"] = static_cast<double>(n);
#endif
}
#ifdef KORVI_BENCH_SQLITE
// SQLite's side: prepares the same text and steps through every row, no transaction.
void LiteJoin(benchmark::State& state, const std::string& aText) {
  TJoinData& d = JoinData();
  std::int64_t n = 0;
  for (auto _ : state) n = d.LiteRows(aText);
  state.counters["rows"] = static_cast<double>(n);
}
#endif

// Both: the selection read back through LEFT JOIN with the key index on trees.
void BM_JoinSelReadBackIndexed(benchmark::State& state) { OursJoin(state, "SelReadBackIndexed", SelReadBack("_ix")); }
// aim: 1.0
BENCHMARK(BM_JoinSelReadBackIndexed)->Unit(benchmark::kMillisecond);
// Both: the selection read back without any index (we hash trees on the four key columns).
void BM_JoinSelReadBackHashed(benchmark::State& state) { OursJoin(state, "SelReadBackHashed", SelReadBack("")); }
// aim: 1.0
BENCHMARK(BM_JoinSelReadBackHashed)->Unit(benchmark::kMillisecond);
// Both: the selection's trees counted through an inner join, with the key index.
void BM_JoinSelCountIndexed(benchmark::State& state) { OursJoin(state, "SelCountIndexed", SelCount("_ix")); }
// aim: 1.0
BENCHMARK(BM_JoinSelCountIndexed)->Unit(benchmark::kMillisecond);
// Both: the same count without indices.
void BM_JoinSelCountHashed(benchmark::State& state) { OursJoin(state, "SelCountHashed", SelCount("")); }
// aim: 1.0
BENCHMARK(BM_JoinSelCountHashed)->Unit(benchmark::kMillisecond);
// Both: 200 trees by their id with their operations through LEFT JOIN, indices on both ids.
void BM_JoinLeftFilteredIndexed(benchmark::State& state) { OursJoin(state, "LeftFilteredIndexed", LeftFiltered("_ix")); }
// aim: 1.0
BENCHMARK(BM_JoinLeftFilteredIndexed)->Unit(benchmark::kMillisecond);
// Both: the same without indices.
void BM_JoinLeftFilteredHashed(benchmark::State& state) { OursJoin(state, "LeftFilteredHashed", LeftFiltered("")); }
// aim: 1.0
BENCHMARK(BM_JoinLeftFilteredHashed)->Unit(benchmark::kMillisecond);
// Both: the trees of a district that no selection row holds (anti-join), sel indexed on (kind, number).
void BM_JoinAntiIndexed(benchmark::State& state) { OursJoin(state, "AntiIndexed", AntiJoin("_ix")); }
// aim: 1.0
BENCHMARK(BM_JoinAntiIndexed)->Unit(benchmark::kMillisecond);
// Both: the same anti-join without indices.
void BM_JoinAntiHashed(benchmark::State& state) { OursJoin(state, "AntiHashed", AntiJoin("")); }
// aim: 1.0
BENCHMARK(BM_JoinAntiHashed)->Unit(benchmark::kMillisecond);
// Both: every operation with its title from one code book, with ix_codes_key.
void BM_JoinCodeBookIndexed(benchmark::State& state) { OursJoin(state, "CodeBookIndexed", CodeBook("_ix")); }
// aim: 1.0
BENCHMARK(BM_JoinCodeBookIndexed)->Unit(benchmark::kMillisecond);
// Both: the same without indices.
void BM_JoinCodeBookHashed(benchmark::State& state) { OursJoin(state, "CodeBookHashed", CodeBook("")); }
// aim: 1.0
BENCHMARK(BM_JoinCodeBookHashed)->Unit(benchmark::kMillisecond);

#ifdef KORVI_BENCH_SQLITE
void BM_JoinSelReadBackIndexed_Sqlite(benchmark::State& state) { LiteJoin(state, SelReadBack("_ix")); }
BENCHMARK(BM_JoinSelReadBackIndexed_Sqlite)->Unit(benchmark::kMillisecond);
void BM_JoinSelReadBackHashed_Sqlite(benchmark::State& state) { LiteJoin(state, SelReadBack("")); }
BENCHMARK(BM_JoinSelReadBackHashed_Sqlite)->Unit(benchmark::kMillisecond);
void BM_JoinSelCountIndexed_Sqlite(benchmark::State& state) { LiteJoin(state, SelCount("_ix")); }
BENCHMARK(BM_JoinSelCountIndexed_Sqlite)->Unit(benchmark::kMillisecond);
void BM_JoinSelCountHashed_Sqlite(benchmark::State& state) { LiteJoin(state, SelCount("")); }
BENCHMARK(BM_JoinSelCountHashed_Sqlite)->Unit(benchmark::kMillisecond);
void BM_JoinLeftFilteredIndexed_Sqlite(benchmark::State& state) { LiteJoin(state, LeftFiltered("_ix")); }
BENCHMARK(BM_JoinLeftFilteredIndexed_Sqlite)->Unit(benchmark::kMillisecond);
void BM_JoinLeftFilteredHashed_Sqlite(benchmark::State& state) { LiteJoin(state, LeftFiltered("")); }
BENCHMARK(BM_JoinLeftFilteredHashed_Sqlite)->Unit(benchmark::kMillisecond);
void BM_JoinAntiIndexed_Sqlite(benchmark::State& state) { LiteJoin(state, AntiJoin("_ix")); }
BENCHMARK(BM_JoinAntiIndexed_Sqlite)->Unit(benchmark::kMillisecond);
void BM_JoinAntiHashed_Sqlite(benchmark::State& state) { LiteJoin(state, AntiJoin("")); }
BENCHMARK(BM_JoinAntiHashed_Sqlite)->Unit(benchmark::kMillisecond);
void BM_JoinCodeBookIndexed_Sqlite(benchmark::State& state) { LiteJoin(state, CodeBook("_ix")); }
BENCHMARK(BM_JoinCodeBookIndexed_Sqlite)->Unit(benchmark::kMillisecond);
void BM_JoinCodeBookHashed_Sqlite(benchmark::State& state) { LiteJoin(state, CodeBook("")); }
BENCHMARK(BM_JoinCodeBookHashed_Sqlite)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
