#pragma once
// SQL benches that run texts on both sides: statements through the server statement (what a
// client's text costs: compiling, binding, running), queries compiled and read row by row, tables
// filled through the proxy outside the timing, and the same texts on SQLite with their results
// counted, so that each pair can be checked to do the same work.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/SqlBenchKit.h"
#include "engine/sqlbuilder/nxsqlCompile.h"
#include "engine/sqlrun/nxsqlEngine.h"
#include "rtl/CodePage.h"

namespace korvi::sqlbench {

class TSqlTextBench : public TSqlBenchEngine {
public:
  TSqlTextBench() {
    nxSqlInstallBuilder();
    nxSqlRegisterTableExpNodes();
    TnxAbstractStatement* st = nullptr;
    if (SqlEngine.ServerStatementAlloc(Db, st, 600000) != 0) throw std::runtime_error("no statement");
    Stmt = static_cast<TnxSqlStatement*>(st);
    Context = std::make_unique<TnxSqlContext>(Proxy, 45000.5, nullptr);
#ifdef KORVI_BENCH_SQLITE
    Lite = std::make_unique<TSqlBenchLite>(Dir.Path + "/lite.db");
#endif
  }

  // Runs a statement text on the server statement; the rows it changed (-1 for a result set).
  std::int64_t Run(const std::string& aText) {
    TnxMemoryStream s;
    if (Stmt->Prepare(stQuery, Utf8ToUtf16(aText), &s) != 0) throw std::runtime_error("does not prepare: " + aText);
    TnxAbstractCursor* c = nullptr;
    if (Stmt->Exec(c, omNotOpen, &s) != 0) throw std::runtime_error("does not run: " + aText);
    if (c) {
      TnxAbstractServerObject::Free(c);
      return -1;
    }
    std::int32_t n = 0;
    if (s.Read(&n, sizeof n) != sizeof n) throw std::runtime_error("no reply: " + aText);
    return n;
  }

  // Compiles and runs a query text; reads every row of its result.
  std::int64_t Rows(const std::string& aText) {
    std::unique_ptr<TnxSqlBlock> b = nxSqlCompile(aText);
    auto* q = dynamic_cast<TnxSqlTableExp*>(b->StatementList().front());
    if (!q) throw std::runtime_error("no query: " + aText);
    b->BindDatabase(Proxy, nullptr);
    ++Context->ContextID;
    return ReadAll(q->GetResultTable(Context.get(), true));
  }

#ifdef KORVI_BENCH_SQLITE
  // Runs a statement on SQLite; the rows it changed.
  std::int64_t LiteRun(const std::string& aText) {
    Lite->Exec(aText);
    return sqlite3_changes64(Lite->Db);
  }
  std::int64_t LiteRows(const std::string& aText) { return Lite->Rows(aText); }
  // Puts rows into a SQLite table (one transaction); a value is an integer or a text.
  void LiteFill(const std::string& aName, int aRows, int aColumns,
                const std::function<void(sqlite3_stmt*, int)>& aBind) {
    std::string marks = "?";
    for (int c = 1; c < aColumns; ++c) marks += ", ?";
    Lite->Exec("BEGIN");
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(Lite->Db, ("INSERT INTO " + aName + " VALUES (" + marks + ")").c_str(), -1, &st, nullptr);
    for (int i = 0; i < aRows; ++i) {
      aBind(st, i);
      if (sqlite3_step(st) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(Lite->Db));
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    Lite->Exec("COMMIT");
  }
  std::unique_ptr<TSqlBenchLite> Lite;
#endif

  TnxSqlEngine SqlEngine;
  TnxSqlStatement* Stmt = nullptr;
  std::unique_ptr<TnxSqlContext> Context;
};

// Both sides must give the same count (rows read or changed); a difference stops the benchmark.
inline bool SameWork(benchmark::State& state, std::int64_t aOurs, std::int64_t aExpected) {
  state.counters["rows"] = static_cast<double>(aOurs);
  if (aExpected >= 0 && aOurs != aExpected) {
    state.SkipWithError(("rows " + std::to_string(aOurs) + ", the other side " + std::to_string(aExpected)).c_str());
    return false;
  }
  return true;
}

}  // namespace korvi::sqlbench
