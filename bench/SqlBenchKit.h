#pragma once
// What the SQL benches share: an engine with one session and a database on a temporary folder
// with its SQL proxy, tables made and filled through the proxy, the same tables in SQLite, and the
// Big / SmallIdx / SmallNoIdx data set of the query benches on both sides.
//
// Both sides stand on the same footing: each keeps its tables in files of the same temporary
// folder, each with a page cache of kBenchCacheMB (our engine's RAM limit, SQLite's cache_size),
// so that after the first run both read their pages from their own cache; both keep temporary
// tables and sorts in memory (our engine without a temporary store, SQLite's temp_store MEMORY).
// Durability follows what our side does in the pair's timed part: a statement that changes a
// table on disk goes through the folder's journal and is synced at its commit, whether its
// transaction was asked fail-safe or not, so its pair runs SQLite durable (WAL, synchronous FULL);
// a query syncs nothing, so its pair runs SQLite unsynced (journal in memory, synchronous OFF).
// See bench/SqlitePeerMode.h.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/server/nxsrServerEngine.h"
#include "engine/sqleval/nxsqlTableExp.h"
#include "engine/storage/tests/StorageTestKit.h"

#ifdef KORVI_BENCH_SQLITE
#include <sqlite3.h>

#include "bench/SqlitePeerMode.h"
#endif

namespace korvi::sqlbench {

// An environment variable as a number, the default when unset or empty.
inline int EnvInt(const char* aName, int aDefault) {
  const char* v = std::getenv(aName);
  return v && *v ? std::atoi(v) : aDefault;
}

// The page cache of either side, in megabytes.
constexpr int kBenchCacheMB = 1024;

class TSqlBenchEngine {
public:
  TSqlBenchEngine() {
    nxSetThreadTimeout(0, true);
    Engine = std::make_unique<TnxServerEngine>();
    Engine->SetTempStoreSize(0);
    Engine->SetMaxRAM(kBenchCacheMB);
    Engine->SetActive(true);
    if (Engine->SessionOpen(Session, "", "", "", 600000) != 0) throw std::runtime_error("no session");
    TnxAbstractDatabase* d = nullptr;
    if (Session->DatabaseOpen(d, "Path", Dir.Path, nullptr, omReadWrite, smShared, 600000) != 0)
      throw std::runtime_error("the folder does not open");
    Db = d;
    Proxy = nxSqlDatabaseProxyFor(Db, 1029, dmDisabled);
  }

  // Makes a table of the columns (texts 12 long) with an index on the listed columns when any, and
  // puts in the rows in one transaction.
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
    Fill(aName, aRows, aRow);
  }

  // Puts rows into an existing table (one transaction, batch posting).
  void Fill(const std::string& aName, int aRows, const std::function<std::vector<TVariant>(int)>& aRow) {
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

  // Reads every row of a result table; the number of rows.
  static std::int64_t ReadAll(TnxSqlTableProxy* aTable) {
    std::int64_t n = 0;
    for (bool ok = aTable->First(); ok; ok = aTable->Next()) {
      ++n;
      for (std::int32_t i = 0; i < aTable->FieldCount(); ++i) benchmark::DoNotOptimize(aTable->FieldNC(i)->GetValue());
    }
    return n;
  }

  test::TTempFolder Dir;
  std::unique_ptr<TnxServerEngine> Engine;
  TnxAbstractSession* Session = nullptr;
  TnxAbstractDatabase* Db = nullptr;
  TnxSqlDatabaseProxy* Proxy = nullptr;
};

#ifdef KORVI_BENCH_SQLITE
// A SQLite database in a file (in memory when none is named) with the same page cache as our
// engine, temporary tables in memory, in the durability of the pairs that use it: Durable where
// they change tables (ours journal and sync those), Unsynced where they only read. A fixture
// shared by both kinds stays Unsynced and its writing pairs take sqlitepeer::TModeScope.
class TSqlBenchLite {
public:
  explicit TSqlBenchLite(const std::string& aFile = ":memory:", sqlitepeer::TMode aMode = sqlitepeer::TMode::Unsynced) {
    if (sqlite3_open(aFile.c_str(), &Db) != SQLITE_OK) throw std::runtime_error("SQLite does not open " + aFile);
    Exec("PRAGMA cache_size = -" + std::to_string(kBenchCacheMB * 1024) + "; PRAGMA temp_store = MEMORY");
    sqlitepeer::SetMode(Db, aMode);
  }
  ~TSqlBenchLite() { sqlite3_close(Db); }
  TSqlBenchLite(const TSqlBenchLite&) = delete;
  TSqlBenchLite& operator=(const TSqlBenchLite&) = delete;

  void Exec(const std::string& s) {
    char* err = nullptr;
    if (sqlite3_exec(Db, s.c_str(), nullptr, nullptr, &err) != SQLITE_OK) throw std::runtime_error(err ? err : s);
  }
  // Reads every row; the number of rows.
  std::int64_t Rows(const std::string& s) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(Db, s.c_str(), -1, &st, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(Db));
    std::int64_t n = 0, sum = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
      ++n;
      for (int i = 0; i < sqlite3_column_count(st); ++i) sum += sqlite3_column_bytes(st, i);
    }
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(sum);
    return n;
  }
  // Puts in the rows of integers (a transaction of its own).
  void InsertInts(const std::string& aTable, int aRows, int aColumns, const std::function<int(int, int)>& aValue) {
    std::string marks = "?";
    for (int c = 1; c < aColumns; ++c) marks += ", ?";
    Exec("BEGIN");
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(Db, ("INSERT INTO " + aTable + " VALUES (" + marks + ")").c_str(), -1, &st, nullptr);
    for (int i = 0; i < aRows; ++i) {
      for (int c = 0; c < aColumns; ++c) sqlite3_bind_int(st, c + 1, aValue(i, c));
      sqlite3_step(st);
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    Exec("COMMIT");
  }

  sqlite3* Db = nullptr;
};
#endif

// Big(Id, K, V) with K in 0..aKRange-1 and V in 0..999 (fixed seed), and Small(K, Title) twice,
// SmallIdx with an index on K and SmallNoIdx without; the same rows on both sides.
class TSqlBenchQueryData : public TSqlBenchEngine {
public:
  TSqlBenchQueryData(int aBig, int aSmall, int aKRange) : Big(aBig), Small(aSmall) {
#ifdef KORVI_BENCH_SQLITE
    Lite = std::make_unique<TSqlBenchLite>(Dir.Path + "/lite.db");
#endif
    std::mt19937 r(7);
    std::vector<std::array<int, 3>> big;
    big.reserve(static_cast<std::size_t>(Big));
    for (int i = 0; i < Big; ++i) {
      const int k = static_cast<int>(r() % static_cast<unsigned>(aKRange));
      big.push_back({i, k, static_cast<int>(r() % 1000)});
    }
    Make("Big", {{"Id", nxtInt32}, {"K", nxtInt32}, {"V", nxtInt32}}, {}, Big,
         [&](int i) { return std::vector<TVariant>{big[i][0], big[i][1], big[i][2]}; });
    for (const char* name : {"SmallIdx", "SmallNoIdx"})
      Make(name, {{"K", nxtInt32}, {"Title", nxtNullString}},
           std::string(name) == "SmallIdx" ? std::vector<int>{0} : std::vector<int>{}, Small,
           [&](int i) { return std::vector<TVariant>{i, "t" + std::to_string(i % 977)}; });
#ifdef KORVI_BENCH_SQLITE
    TSqlBenchLite& lite = *Lite;
    lite.Exec("CREATE TABLE Big (Id INTEGER, K INTEGER, V INTEGER); CREATE TABLE SmallIdx (K INTEGER, Title TEXT);"
              "CREATE TABLE SmallNoIdx (K INTEGER, Title TEXT);");
    lite.InsertInts("Big", Big, 3, [&](int i, int c) { return big[static_cast<std::size_t>(i)][static_cast<std::size_t>(c)]; });
    lite.Exec("BEGIN");
    for (const char* name : {"SmallIdx", "SmallNoIdx"}) {
      sqlite3_stmt* st = nullptr;
      sqlite3_prepare_v2(lite.Db, (std::string("INSERT INTO ") + name + " VALUES (?, ?)").c_str(), -1, &st, nullptr);
      for (int i = 0; i < Small; ++i) {
        sqlite3_bind_int(st, 1, i);
        std::string t = "t" + std::to_string(i % 977);
        sqlite3_bind_text(st, 2, t.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_reset(st);
      }
      sqlite3_finalize(st);
    }
    lite.Exec("COMMIT");
    lite.Exec("CREATE INDEX SmallIdxK ON SmallIdx (K)");
#endif
  }

  int Big, Small;
#ifdef KORVI_BENCH_SQLITE
  std::unique_ptr<TSqlBenchLite> Lite;
#endif
};

}  // namespace korvi::sqlbench
