// The SQL front end: statements per second and the cost of nesting.
// - Corpus: every accepted text of the parser's test corpus through the calling protocol (UTF-8 to
//   UTF-16, tokens without comments and white space, recognition), and the same with the walk
//   that replays the decisions as the building pass will.
// - Standard SQL: the texts of the corpus that SQLite also prepares (against a schema of the same
//   tables), through our recognition, and through our building pass (statement trees) on the
//   texts it takes. No pair with SQLite: its prepare resolves names, plans and writes its program,
//   which our recognition and building do not (names are resolved when a tree is bound to a
//   database, plans made when it runs), so the two would not do the same work.
// - Nesting 1 to 40: parentheses in expressions, derived tables in FROM, parenthesised queries,
//   nested joins, and derived tables that miss their last parenthesis (a failure found at the
//   very end). The same derived tables with remembering switched off show what it mends.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cmake/ProgramPaths.h"
#include "engine/sqlbuilder/nxsqlCompile.h"
#include "engine/sqlparse/nxsqlParser.h"
#include "rtl/CodePage.h"

#ifdef KORVI_BENCH_SQLITE
#include <sqlite3.h>
#endif

using namespace korvi;

namespace {

std::vector<std::string> ReadEntries(const std::string& aPath) {
  std::ifstream in(aPath, std::ios::binary);
  std::vector<std::string> out;
  std::string cur, line;
  while (std::getline(in, line)) {
    if (line == "----") {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += line + "\n";
    }
  }
  out.push_back(cur);
  return out;
}

const std::vector<std::string>& Corpus() {
  static const std::vector<std::string> all = [] {
    std::vector<std::string> files, out;
    for (const auto& e : std::filesystem::directory_iterator(std::string(KORVI_SQL_CORPUS) + "/accepted"))
      files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    for (const std::string& f : files)
      for (std::string& e : ReadEntries(f)) out.push_back(std::move(e));
    return out;
  }();
  return all;
}

std::size_t Bytes(const std::vector<std::string>& aTexts) {
  std::size_t n = 0;
  for (const std::string& t : aTexts) n += t.size();
  return n;
}

class TNoVisitor : public TnxGrammarVisitor {};

void BM_CorpusRecognise(benchmark::State& state) {
  const std::vector<std::string>& corpus = Corpus();
  for (auto _ : state)
    for (const std::string& t : corpus) {
      TnxSqlRecognition r(t);
      benchmark::DoNotOptimize(r.Parser().CodeCount());
    }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * corpus.size()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Bytes(corpus)));
}
BENCHMARK(BM_CorpusRecognise)->Unit(benchmark::kMillisecond);

void BM_CorpusRecogniseAndWalk(benchmark::State& state) {
  const std::vector<std::string>& corpus = Corpus();
  TNoVisitor v;
  for (auto _ : state)
    for (const std::string& t : corpus) {
      TnxSqlRecognition r(t);
      r.Parser().Walk(v);
    }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * corpus.size()));
}
BENCHMARK(BM_CorpusRecogniseAndWalk)->Unit(benchmark::kMillisecond);

void BM_CorpusTokenizeOnly(benchmark::State& state) {
  std::vector<std::u16string> texts;
  for (const std::string& t : Corpus()) texts.push_back(Utf8ToUtf16(t));
  for (auto _ : state)
    for (const std::u16string& t : texts) benchmark::DoNotOptimize(nxSqlTokenize(t)->TokenCount());
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * texts.size()));
}
BENCHMARK(BM_CorpusTokenizeOnly)->Unit(benchmark::kMillisecond);

#ifdef KORVI_BENCH_SQLITE

// The tables the corpus names, for SQLite to resolve.
const char* const kSchema =
    "CREATE TABLE Stromy (ID INTEGER PRIMARY KEY, Druh TEXT, Obvod INT, Vyska REAL, Poznamka TEXT, Oblast INT,"
    " Stav INT, Vysadba DATE, Chranen BOOLEAN, Kontrola DATE, Zmeneno BOOLEAN, Kaceni DATE, Ozn TEXT,"
    " \"Dřevina\" TEXT, \"Výška\" REAL, Obec TEXT, Guid TEXT, Verze INT, Foto BLOB);"
    "CREATE TABLE Oblasti (ID INTEGER PRIMARY KEY, Nazev TEXT, Zrusena BOOLEAN, Obec INT);"
    "CREATE TABLE Obce (ID INTEGER PRIMARY KEY, Nazev TEXT);"
    "CREATE TABLE Udrzba (ID INTEGER PRIMARY KEY, Objekt INT, Operace INT, Termin TIMESTAMP, Zapsal TEXT, Cena NUMERIC,"
    " Poznamka TEXT);"
    "CREATE TABLE Kere (ID INTEGER PRIMARY KEY, Oblast INT, Obvod INT, Vyska REAL, Ulice TEXT);"
    "CREATE TABLE Zivoplot (ID INTEGER PRIMARY KEY, Oblast INT);"
    "CREATE TABLE Katalog (Kod TEXT, Nazev TEXT, Platny BOOLEAN);"
    "CREATE TABLE Kontroly (Objekt INT);"
    "CREATE TABLE Travniky (Oblast INT, Plocha REAL);"
    "CREATE TABLE Zahony (Oblast INT, Plocha REAL);"
    "CREATE TABLE Archiv (Objekt INT, Kdy TIMESTAMP);"
    "CREATE TABLE Fronta (ID INT, Stav INT);"
    "CREATE TABLE t (a, b, c, d, e, f, g, x, y, k, name, type, user, key, data, rename, size, work);"
    "CREATE TABLE u (a, b, k, x, y);"
    "CREATE TABLE v (a, b);"
    "CREATE TABLE w (a, b);"
    "CREATE TABLE x (a, b, ID, Druh, Obvod, Vyska, Vysadba);";

struct TSqlite {
  sqlite3* Db = nullptr;
  std::vector<std::string> Standard;  // the corpus texts both accept
  TSqlite() {
    sqlite3_open(":memory:", &Db);
    sqlite3_exec(Db, kSchema, nullptr, nullptr, nullptr);
    for (const std::string& t : Corpus()) {
      sqlite3_stmt* s = nullptr;
      const char* tail = nullptr;
      if (sqlite3_prepare_v2(Db, t.c_str(), static_cast<int>(t.size()), &s, &tail) != SQLITE_OK || !s) {
        sqlite3_finalize(s);
        continue;
      }
      sqlite3_finalize(s);
      // One statement only (SQLite prepares the first of a script).
      std::string rest(tail ? tail : "");
      if (rest.find_first_not_of(" \t\r\n;") != std::string::npos) continue;
      Standard.push_back(t);
    }
  }
  ~TSqlite() { sqlite3_close(Db); }
};

TSqlite& Sqlite() {
  static TSqlite s;
  return s;
}

void BM_StandardRecognise(benchmark::State& state) {
  const std::vector<std::string>& texts = Sqlite().Standard;
  for (auto _ : state)
    for (const std::string& t : texts) {
      TnxSqlRecognition r(t);
      benchmark::DoNotOptimize(r.Parser().CodeCount());
    }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * texts.size()));
  state.counters["statements"] = static_cast<double>(texts.size());
}
BENCHMARK(BM_StandardRecognise)->Unit(benchmark::kMicrosecond);


// The whole front end: our statement trees built from the texts (tokens, recognition and the
// building pass; names are resolved when a tree is bound to a database), over the texts of the
// standard part that our builder takes.
const std::vector<std::string>& CompiledStandard() {
  static const std::vector<std::string> texts = [] {
    nxSqlInstallBuilder();
    std::vector<std::string> r;
    for (const std::string& t : Sqlite().Standard) {
      try {
        if (nxSqlCompile(t)) r.push_back(t);
      } catch (const std::exception&) {
      }
    }
    return r;
  }();
  return texts;
}

void BM_StandardCompiled(benchmark::State& state) {
  const std::vector<std::string>& texts = CompiledStandard();
  for (auto _ : state)
    for (const std::string& t : texts) {
      std::unique_ptr<TnxSqlBlock> b = nxSqlCompile(t);
      benchmark::DoNotOptimize(b.get());
    }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * texts.size()));
  state.counters["statements"] = static_cast<double>(texts.size());
}
BENCHMARK(BM_StandardCompiled)->Unit(benchmark::kMicrosecond);


#endif

// ---- Nesting ---------------------------------------------------------------------------------------

std::string Repeat(const std::string& s, int n) {
  std::string o;
  for (int i = 0; i < n; ++i) o += s;
  return o;
}

std::string Parentheses(int d) { return "SELECT " + Repeat("(", d) + "a + 1" + Repeat(")", d) + " FROM t"; }
std::string Derived(int d) {
  return "SELECT * FROM " + Repeat("(SELECT * FROM ", d) + "t" + Repeat(") d", d) + " WHERE b = 1";
}
std::string DerivedUnclosed(int d) {
  std::string s = Derived(d);
  return s.substr(0, s.rfind(')')) + s.substr(s.rfind(')') + 1);
}
std::string ParenthesisedQuery(int d) { return Repeat("(", d) + "SELECT a FROM t" + Repeat(")", d); }
std::string Joins(int d) { return "SELECT * FROM " + Repeat("(t JOIN ", d) + "u" + Repeat(" ON c = d)", d); }

void Nested(benchmark::State& state, std::string (*aMake)(int), bool aRemember) {
  const int depth = static_cast<int>(state.range(0));
  const std::u16string text = Utf8ToUtf16(aMake(depth));
  auto tokens = nxSqlTokenize(text);
  TnxSQLParser p(tokens.get());
  p.SetRemembering(aRemember);
  bool ok = false;
  for (auto _ : state) {
    ok = p.Parse();
    benchmark::DoNotOptimize(ok);
  }
  state.counters["tokens"] = tokens->TokenCount();
  state.counters["recognised"] = ok ? 1 : 0;
}

void BM_NestParentheses(benchmark::State& s) { Nested(s, Parentheses, true); }
void BM_NestDerivedTables(benchmark::State& s) { Nested(s, Derived, true); }
void BM_NestDerivedUnclosed(benchmark::State& s) { Nested(s, DerivedUnclosed, true); }
void BM_NestParenthesisedQuery(benchmark::State& s) { Nested(s, ParenthesisedQuery, true); }
void BM_NestJoins(benchmark::State& s) { Nested(s, Joins, true); }
void BM_NestDerivedNotRemembered(benchmark::State& s) { Nested(s, Derived, false); }
void BM_NestParenthesisedQueryNotRemembered(benchmark::State& s) { Nested(s, ParenthesisedQuery, false); }

BENCHMARK(BM_NestParentheses)->DenseRange(1, 9, 2)->DenseRange(10, 40, 5)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NestDerivedTables)->DenseRange(1, 9, 2)->DenseRange(10, 40, 5)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NestDerivedUnclosed)->DenseRange(1, 9, 2)->DenseRange(10, 40, 5)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NestParenthesisedQuery)->DenseRange(1, 9, 2)->DenseRange(10, 40, 5)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NestJoins)->DenseRange(1, 9, 2)->DenseRange(10, 40, 5)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NestDerivedNotRemembered)->DenseRange(1, 12, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NestParenthesisedQueryNotRemembered)->DenseRange(1, 9, 1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
