// Random scripts of definitions and data changes that both engines take (CREATE TABLE with keys,
// CREATE and DROP INDEX, ALTER TABLE adding, dropping and renaming columns and renaming tables,
// INSERT, UPDATE, DELETE, DROP TABLE) run on our server statement and on SQLite; after every
// statement both agree in whether it failed and in the rows of every table, read back whole and
// through a query. Fixed seeds: a difference is reproduced by its seed and step.

#include <algorithm>
#include <cstring>
#include <map>
#include <random>

#include "engine/sqleval/tests/QueryTestKit.h"
#include "engine/sqlparse/builder/nxsqlCompile.h"
#include "engine/sqlrun/nxsqlEngine.h"
#include "rtl/CodePage.h"

#ifdef KORVI_TEST_SQLITE
#include <sqlite3.h>
#endif

using namespace korvi;
using namespace korvi::test;

namespace {

#ifdef KORVI_TEST_SQLITE

// A statement in the two dialects (the same text where they agree).
struct TDdlStep {
  std::string Ours;
  std::string Lite;
};

// What the generator knows of the schema, so that most statements are valid in both; the ones
// that are not (a repeated key, a unique index over repeated values, a dropped column that is in a
// key) must fail in both.
struct TDdlColumn {
  std::string Name;
  bool Text = false;
  bool Unique = false;
};
struct TDdlTable {
  std::vector<TDdlColumn> Columns;
  std::map<std::string, std::string> Indices;  // index name -> column
};

class DdlScriptGenerator {
public:
  explicit DdlScriptGenerator(unsigned aSeed) : R(aSeed) {}
  std::map<std::string, TDdlTable> Tables;

  TDdlStep Next() {
    if (Tables.empty()) return CreateTable();
    switch (N(20)) {
      case 0: return Tables.size() < 4 ? CreateTable() : Insert();
      case 1: return CreateIndex();
      case 2: return DropIndex();
      case 3: return AddColumn();
      case 4: return DropColumn();
      case 5: return RenameColumn();
      case 6: return RenameTable();
      case 7: return N(3) == 0 ? DropTable() : Insert();
      case 8: case 9: case 10: case 11: case 12: return Insert();
      case 13: case 14: case 15: return Update();
      default: return Delete();
    }
  }

private:
  int N(int aMax) { return static_cast<int>(R() % static_cast<unsigned>(aMax)); }
  std::string Fresh(const char* aPrefix) { return aPrefix + std::to_string(++Counter); }
  std::pair<const std::string, TDdlTable>& AnyTable() {
    auto it = Tables.begin();
    std::advance(it, N(static_cast<int>(Tables.size())));
    return *it;
  }
  std::string Value(const TDdlColumn& c) {
    if (N(6) == 0) return "NULL";
    if (c.Text) {
      static const char* const words[] = {"buk", "dub", "lipa", "javor", "habr"};
      return std::string("'") + words[N(5)] + "'";
    }
    return std::to_string(N(12));
  }
  std::string Cond(const TDdlTable& t) {
    const TDdlColumn& c = t.Columns[static_cast<std::size_t>(N(static_cast<int>(t.Columns.size())))];
    if (N(5) == 0) return c.Name + " IS NULL";
    // Never "= NULL": the dialect reads it as the null test (a known difference to SQLite).
    static const char* const words[] = {"'buk'", "'dub'", "'lipa'", "'javor'", "'habr'"};
    if (c.Text) return c.Name + (N(2) ? " = " : " <> ") + words[N(5)];
    const char* ops[] = {"=", "<", ">", "<=", ">=", "<>"};
    return c.Name + " " + ops[N(6)] + " " + std::to_string(N(12));
  }
  TDdlStep Same(const std::string& aText) { return {aText, aText}; }

  TDdlStep CreateTable() {
    const std::string name = Fresh("D");
    TDdlTable t;
    t.Columns.push_back({"Id", false});
    std::string s = "CREATE TABLE " + name + " (Id INT NOT NULL PRIMARY KEY";
    for (int i = 0, k = 1 + N(3); i < k; ++i) {
      TDdlColumn c{Fresh("c"), N(3) == 0};
      s += ", " + c.Name + (c.Text ? " VARCHAR(10)" : " INT");
      if (N(3) == 0) s += " DEFAULT " + Value(c);
      if (!c.Text && N(4) == 0) {
        s += " UNIQUE";
        c.Unique = true;
      }
      t.Columns.push_back(c);
    }
    Tables[name] = t;
    return Same(s + ")");
  }
  TDdlStep CreateIndex() {
    auto& [name, t] = AnyTable();
    const TDdlColumn& c = t.Columns[static_cast<std::size_t>(N(static_cast<int>(t.Columns.size())))];
    const std::string ix = Fresh("ix");
    const bool unique = N(3) == 0;
    // A unique index over repeated values fails in both and is then not there.
    TDdlStep s = Same(std::string("CREATE ") + (unique ? "UNIQUE " : "") + "INDEX " + ix + " ON " + name + " (" + c.Name +
                      (N(2) ? " DESC" : "") + ")");
    Pending = {name, ix, c.Name};
    return s;
  }
  TDdlStep DropIndex() {
    auto& [name, t] = AnyTable();
    if (t.Indices.empty()) return Insert();
    auto it = t.Indices.begin();
    std::advance(it, N(static_cast<int>(t.Indices.size())));
    TDdlStep s{"DROP INDEX " + name + "." + it->first, "DROP INDEX " + it->first};
    t.Indices.erase(it);
    return s;
  }
  TDdlStep AddColumn() {
    auto& [name, t] = AnyTable();
    TDdlColumn c{Fresh("c"), N(3) == 0};
    std::string s = "ALTER TABLE " + name + " ADD COLUMN " + c.Name + (c.Text ? " VARCHAR(10)" : " INT");
    if (N(2) == 0) s += " DEFAULT " + Value(c);
    t.Columns.push_back(c);
    return Same(s);
  }
  TDdlStep DropColumn() {
    auto& [name, t] = AnyTable();
    if (t.Columns.size() < 3) return AddColumn();
    // Any column but Id; one in a key or an index makes both refuse.
    const std::size_t i = 1 + static_cast<std::size_t>(N(static_cast<int>(t.Columns.size()) - 1));
    const std::string col = t.Columns[i].Name;
    PendingDrop = {name, col};
    return Same("ALTER TABLE " + name + " DROP COLUMN " + col);
  }
  TDdlStep RenameColumn() {
    auto& [name, t] = AnyTable();
    TDdlColumn& c = t.Columns[1 + static_cast<std::size_t>(N(static_cast<int>(t.Columns.size()) - 1))];
    const std::string to = Fresh("c");
    TDdlStep s{"ALTER TABLE " + name + " ALTER " + c.Name + " RENAME TO " + to + " RESTRICT",
               "ALTER TABLE " + name + " RENAME COLUMN " + c.Name + " TO " + to};
    for (auto& [ix, col] : t.Indices)
      if (col == c.Name) col = to;
    c.Name = to;
    return s;
  }
  TDdlStep RenameTable() {
    auto node = Tables.extract(AnyTable().first);
    const std::string from = node.key();
    node.key() = Fresh("D");
    const std::string to = node.key();
    Tables.insert(std::move(node));
    return {"ALTER TABLE " + from + " RENAME TO " + to + " RESTRICT", "ALTER TABLE " + from + " RENAME TO " + to};
  }
  TDdlStep DropTable() {
    const std::string name = AnyTable().first;
    Tables.erase(name);
    return Same("DROP TABLE " + name);
  }
  TDdlStep Insert() {
    auto& [name, t] = AnyTable();
    std::string s = "INSERT INTO " + name + " VALUES ";
    for (int i = 0, k = 1 + N(3); i < k; ++i) {
      s += i ? ", (" : "(";
      for (std::size_t j = 0; j < t.Columns.size(); ++j)
        s += (j ? ", " : "") + (j == 0 ? std::to_string(N(25)) : Value(t.Columns[j]));
      s += ")";
    }
    return Same(s);
  }
  TDdlStep Update() {
    auto& [name, t] = AnyTable();
    const TDdlColumn& c = t.Columns[static_cast<std::size_t>(N(static_cast<int>(t.Columns.size())))];
    // A key is set to a value, never shifted: SQLite checks a unique key when the statement ends, we
    // check it row by row, so "Id = Id + 1" over 5 and 6 differs by design of the engines.
    const bool shift = !c.Text && !c.Unique && c.Name != "Id";
    std::string set = shift ? c.Name + " = " + c.Name + " + " + std::to_string(1 + N(3)) : c.Name + " = " + Value(c);
    return Same("UPDATE " + name + " SET " + set + (N(4) ? " WHERE " + Cond(t) : std::string()));
  }
  TDdlStep Delete() {
    auto& [name, t] = AnyTable();
    return Same("DELETE FROM " + name + (N(4) ? " WHERE " + Cond(t) : std::string()));
  }

public:
  // The outcome of the last CREATE INDEX or DROP COLUMN decides what the schema holds.
  void Settle(bool aFailed) {
    if (!Pending.Index.empty()) {
      if (!aFailed && Tables.count(Pending.Table)) Tables[Pending.Table].Indices[Pending.Index] = Pending.Column;
      Pending = {};
    }
    if (!PendingDrop.Column.empty()) {
      if (!aFailed && Tables.count(PendingDrop.Table)) {
        auto& cols = Tables[PendingDrop.Table].Columns;
        cols.erase(std::remove_if(cols.begin(), cols.end(), [&](const TDdlColumn& c) { return c.Name == PendingDrop.Column; }),
                   cols.end());
      }
      PendingDrop = {};
    }
  }
  // A query over a table both engines answer the same (rows compared as a set).
  std::string Query(const std::string& aTable) {
    const TDdlTable& t = Tables.at(aTable);
    return "SELECT * FROM " + aTable + " WHERE " + Cond(t);
  }

private:
  struct {
    std::string Table, Index, Column;
  } Pending;
  struct {
    std::string Table, Column;
  } PendingDrop;
  std::mt19937 R;
  int Counter = 0;
};

class DefinitionsDifferential : public QueryFixture {
protected:
  void SetUp() override {
    QueryFixture::SetUp();
    nxSqlInstallBuilder();
    TnxAbstractStatement* st = nullptr;
    ASSERT_EQ(Engine.ServerStatementAlloc(Db, st, 10000), 0u) << LastMessage();
    Stmt = static_cast<TnxSqlStatement*>(st);
    ASSERT_EQ(sqlite3_open(":memory:", &Lite), SQLITE_OK);
  }
  void TearDown() override {
    sqlite3_close(Lite);
    TnxAbstractServerObject::Free(Stmt);
    QueryFixture::TearDown();
  }
  bool OursFailed(const std::string& aText) {
    TnxMemoryStream s;
    if (Stmt->Prepare(stQuery, Utf8ToUtf16(aText), &s) != 0) {
      ADD_FAILURE() << "does not prepare: " << aText;
      return true;
    }
    TnxAbstractCursor* c = nullptr;
    TnxMemoryStream reply;
    const bool failed = Stmt->Exec(c, omNotOpen, &reply) != 0;
    if (c) TnxAbstractServerObject::Free(c);
    return failed;
  }
  bool LiteFailed(const std::string& aText) {
    char* err = nullptr;
    const bool failed = sqlite3_exec(Lite, aText.c_str(), nullptr, nullptr, &err) != SQLITE_OK;
    sqlite3_free(err);
    return failed;
  }
  std::vector<std::string> OurRows(const std::string& aQuery) {
    std::unique_ptr<TnxSqlBlock> b = nxSqlCompile(aQuery);
    auto* q = dynamic_cast<TnxSqlTableExp*>(b->StatementList().front());
    b->BindDatabase(Proxy, nullptr);
    ++Context->ContextID;
    std::vector<std::string> rows = TableRows(q->GetResultTable(Context.get(), true));
    std::sort(rows.begin(), rows.end());
    return rows;
  }
  std::vector<std::string> LiteRows(const std::string& aQuery) {
    std::vector<std::string> rows;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(Lite, aQuery.c_str(), -1, &st, nullptr);
    while (st && sqlite3_step(st) == SQLITE_ROW) {
      std::string r;
      for (int i = 0; i < sqlite3_column_count(st); ++i) {
        if (i) r += "|";
        const int type = sqlite3_column_type(st, i);
        r += type == SQLITE_NULL      ? std::string("∅")
             : type == SQLITE_INTEGER ? std::to_string(sqlite3_column_int64(st, i))
                                      : std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
      }
      rows.push_back(r);
    }
    sqlite3_finalize(st);
    std::sort(rows.begin(), rows.end());
    return rows;
  }
  TnxSqlEngine Engine;
  TnxSqlStatement* Stmt = nullptr;
  sqlite3* Lite = nullptr;
};

TEST_F(DefinitionsDifferential, DefinitionsAndChangesAgreeAfterEveryStatement) {
  int statements = 0, definitions = 0, failures = 0, reads = 0, mismatches = 0;
  for (unsigned seed = 1; seed <= 6; ++seed) {
    DdlScriptGenerator g(seed);
    for (int step = 0; step < 120; ++step) {
      const TDdlStep s = g.Next();
      SCOPED_TRACE("seed " + std::to_string(seed) + " step " + std::to_string(step) + ": " + s.Ours);
      const bool ours = OursFailed(s.Ours), lite = LiteFailed(s.Lite);
      g.Settle(ours);
      ++statements;
      if (s.Ours.rfind("INSERT", 0) != 0 && s.Ours.rfind("UPDATE", 0) != 0 && s.Ours.rfind("DELETE", 0) != 0)
        ++definitions;
      failures += ours ? 1 : 0;
      if (ours != lite) ++mismatches;
      EXPECT_EQ(ours, lite) << s.Lite;
      for (const auto& [name, t] : g.Tables) {
        EXPECT_TRUE(Proxy->TableExists(name, "")) << name;
        const std::string all = "SELECT * FROM " + name;
        const std::string some = g.Query(name);
        for (const std::string& q : {all, some}) {
          ++reads;
          const auto a = OurRows(q), b = LiteRows(q);
          if (a != b) ++mismatches;
          EXPECT_EQ(a, b) << q;
        }
      }
      if (HasFailure()) return;
    }
    for (const auto& [name, t] : g.Tables) {
      OursFailed("DROP TABLE " + name);
      LiteFailed("DROP TABLE " + name);
    }
  }
  std::printf("definitions differential: %d statements (%d definitions, %d refused by both), %d reads compared, "
              "%d mismatches\n",
              statements, definitions, failures, reads, mismatches);
  EXPECT_EQ(mismatches, 0);
}

#else

TEST(DefinitionsDifferential, NeedsSQLite) { GTEST_SKIP() << "SQLite's development files are not installed"; }

#endif

}  // namespace
