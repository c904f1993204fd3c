// Random scripts of definitions and data changes that both engines take (CREATE TABLE with keys,
// CHECK and foreign keys with their actions, CREATE and DROP INDEX, ALTER TABLE adding, dropping
// and renaming columns, adding and dropping constraints and renaming tables, INSERT with VALUES
// and with a query, UPDATE, DELETE, DROP TABLE) run on our server statement and on SQLite with
// its foreign keys on; after every statement both agree in whether it failed, in the rows it
// affected and in the rows of every table, read back whole and through a query. Fixed seeds: a
// difference is reproduced by its seed and step (KORVI_SQL_DIFFERENTIAL_TRACE=1 prints the steps).
//
// Left out on purpose, where the dialects differ by design: a shift of a unique key's values
// (SQLite checks the key row by row, we at the statement's end), a foreign key of a table on
// itself (SQLite checks a new row's reference at the statement's end, we row by row), renaming a
// table in a foreign key (SQLite rewrites the other table, we refuse) and dropping a table others
// refer to (we refuse, SQLite only when rows refer to it).

#include <algorithm>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <functional>
#include <map>
#include <random>

#include "engine/sqleval/tests/QueryTestKit.h"
#include "engine/sqlbuilder/nxsqlCompile.h"
#include "engine/sqlbuilder/tests/StatementTestKit.h"
#include "engine/sqlrun/nxsqlEngine.h"
#include "rtl/CodePage.h"

#ifdef KORVI_TEST_SQLITE
#include <sqlite3.h>
#endif

using namespace korvi;
using namespace korvi::test;

namespace {

#ifdef KORVI_TEST_SQLITE

// A statement in the two dialects (the same text where they agree). SQLite has no ALTER TABLE ADD
// or DROP CONSTRAINT: there the table is built anew with the constraint added to its definition
// or taken out of it (Rebuild), as SQLite's own documentation does a general ALTER TABLE.
struct TDdlStep {
  std::string Ours;
  std::string Lite;
  struct {
    std::string Table, Add, Drop;
  } Rebuild;
  // What the generator's picture of the schema learns when our engine carried the step out.
  std::function<void()> OnSuccess;
  bool Data = false;  // INSERT, UPDATE or DELETE: the rows affected are compared
};

// What the generator knows of the schema, so that most statements are valid in both; the ones
// that are not (a repeated key, a unique index over repeated values, a dropped column that is in a
// key, a row without its master) must fail in both.
struct TDdlColumn {
  std::string Name;
  bool Text = false;
  bool Unique = false;
  bool Checked = false;  // a CHECK names it
  std::string Ref;       // the table its foreign key refers to
};
struct TDdlIndex {
  std::string Column;
  bool Unique = false;
};
struct TDdlConstraint {
  std::string Text;  // as it stands in SQLite's definition of the table
  std::string Column;
  bool Unique = false;
  std::string Ref;
};
struct TDdlTable {
  std::vector<TDdlColumn> Columns;
  std::map<std::string, TDdlIndex> Indices;
  std::map<std::string, TDdlConstraint> Constraints;
};

// Replaces the whole word aFrom (a column's name) by aTo.
std::string DdlRenameWord(const std::string& aText, const std::string& aFrom, const std::string& aTo) {
  std::string out;
  auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  for (std::size_t i = 0; i < aText.size();) {
    if (aText.compare(i, aFrom.size(), aFrom) == 0 && (i == 0 || !word(aText[i - 1])) &&
        (i + aFrom.size() == aText.size() || !word(aText[i + aFrom.size()]))) {
      out += aTo;
      i += aFrom.size();
    } else {
      out += aText[i++];
    }
  }
  return out;
}

class DdlScriptGenerator {
public:
  explicit DdlScriptGenerator(unsigned aSeed) : R(aSeed) {}
  std::map<std::string, TDdlTable> Tables;

  TDdlStep Next() {
    if (Tables.empty()) return CreateTable();
    switch (N(25)) {
      case 0: return Tables.size() < 5 ? CreateTable() : Insert();
      case 1: return CreateIndex();
      case 2: return DropIndex();
      case 3: return AddColumn();
      case 4: return DropColumn();
      case 5: return RenameColumn();
      case 6: return RenameTable();
      case 7: return N(3) == 0 ? DropTable() : Insert();
      case 8: case 9: return AddConstraint();
      case 10: return DropConstraint();
      case 11: case 12: return InsertSelect();
      case 13: case 14: case 15: case 16: return Insert();
      case 17: case 18: case 19: return Update();
      default: return Delete();
    }
  }

  // The tables in an order in which each comes after the tables it refers to.
  std::vector<std::string> DropOrder() const {
    std::vector<std::string> order, left;
    for (const auto& [name, t] : Tables) left.push_back(name);
    while (!left.empty()) {
      auto it = std::find_if(left.begin(), left.end(), [&](const std::string& n) { return !ReferencedBy(n, left); });
      if (it == left.end()) it = left.begin();  // never met: keys run in no circle
      order.push_back(*it);
      left.erase(it);
    }
    return order;
  }

  // A query over a table both engines answer the same (rows compared as a set).
  std::string Query(const std::string& aTable) {
    const TDdlTable& t = Tables.at(aTable);
    return "SELECT * FROM " + aTable + " WHERE " + Cond(t);
  }

private:
  int N(int aMax) { return static_cast<int>(R() % static_cast<unsigned>(aMax)); }
  std::string Fresh(const char* aPrefix) { return aPrefix + std::to_string(++Counter); }
  std::pair<const std::string, TDdlTable>& AnyTable() {
    auto it = Tables.begin();
    std::advance(it, N(static_cast<int>(Tables.size())));
    return *it;
  }
  // Whether aFrom refers to aTo, directly or through other tables.
  bool Reaches(const std::string& aFrom, const std::string& aTo, int aDepth = 0) const {
    if (aFrom == aTo) return true;
    if (aDepth > 10 || !Tables.count(aFrom)) return false;
    const TDdlTable& t = Tables.at(aFrom);
    for (const TDdlColumn& c : t.Columns)
      if (!c.Ref.empty() && Reaches(c.Ref, aTo, aDepth + 1)) return true;
    for (const auto& [n, k] : t.Constraints)
      if (!k.Ref.empty() && Reaches(k.Ref, aTo, aDepth + 1)) return true;
    return false;
  }
  // Another table than aTable that aTable may refer to, "" when there is none. Keys never run in
  // a circle: such tables could not be dropped one after the other.
  std::string OtherTable(const std::string& aTable) {
    std::vector<std::string> names;
    for (const auto& [name, t] : Tables)
      if (name != aTable && !Reaches(name, aTable)) names.push_back(name);
    return names.empty() ? std::string() : names[static_cast<std::size_t>(N(static_cast<int>(names.size())))];
  }
  static bool Refers(const TDdlTable& t, const std::string& aMaster) {
    for (const TDdlColumn& c : t.Columns)
      if (c.Ref == aMaster) return true;
    for (const auto& [n, k] : t.Constraints)
      if (k.Ref == aMaster) return true;
    return false;
  }
  bool ReferencedBy(const std::string& aTable, const std::vector<std::string>& aAmong) const {
    for (const std::string& other : aAmong)
      if (other != aTable && Refers(Tables.at(other), aTable)) return true;
    return false;
  }
  static bool HasOwnReference(const TDdlTable& t) {
    for (const TDdlColumn& c : t.Columns)
      if (!c.Ref.empty()) return true;
    for (const auto& [n, k] : t.Constraints)
      if (!k.Ref.empty()) return true;
    return false;
  }
  static bool IsUnique(const TDdlTable& t, const TDdlColumn& c) {
    if (c.Unique || c.Name == "Id") return true;
    for (const auto& [n, ix] : t.Indices)
      if (ix.Unique && ix.Column == c.Name) return true;
    for (const auto& [n, k] : t.Constraints)
      if (k.Unique && k.Column == c.Name) return true;
    return false;
  }
  TDdlColumn* Column(const std::string& aTable, const std::string& aName) {
    if (!Tables.count(aTable)) return nullptr;
    for (TDdlColumn& c : Tables[aTable].Columns)
      if (c.Name == aName) return &c;
    return nullptr;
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
  // A CHECK over the column that some generated values break (nulls pass in both).
  std::string CheckOf(const TDdlColumn& c) {
    if (c.Text) return c.Name + " <> 'habr'";
    return c.Name + (N(2) ? " < 10" : " <> 3");
  }
  // ON DELETE and ON UPDATE of a foreign key; ours takes RESTRICT where none is named, and SQLite
  // is told so (its own default, NO ACTION, checks at the statement's end).
  std::pair<std::string, std::string> Actions(std::string& aDefault) {
    static const char* const del[] = {"", "ON DELETE CASCADE", "ON DELETE SET NULL", "ON DELETE RESTRICT",
                                      "ON DELETE SET DEFAULT"};
    static const char* const upd[] = {"", "ON UPDATE CASCADE", "ON UPDATE SET NULL", "ON UPDATE RESTRICT",
                                      "ON UPDATE SET DEFAULT"};
    const int d = N(5), u = N(5);
    if (d == 4 || u == 4) aDefault = " DEFAULT " + std::to_string(N(12));
    std::string ours = std::string(del[d]) + (d && u ? " " : "") + upd[u];
    std::string lite = std::string(d ? del[d] : "ON DELETE RESTRICT") + " " + (u ? upd[u] : "ON UPDATE RESTRICT");
    return {ours, lite};
  }
  static TDdlStep Two(const std::string& aOurs, const std::string& aLite) {
    TDdlStep s;
    s.Ours = aOurs;
    s.Lite = aLite;
    return s;
  }
  static TDdlStep Same(const std::string& aText) { return Two(aText, aText); }
  static TDdlColumn Col(const std::string& aName, bool aText) {
    TDdlColumn c;
    c.Name = aName;
    c.Text = aText;
    return c;
  }

  TDdlStep CreateTable() {
    const std::string name = Fresh("D");
    TDdlTable t;
    t.Columns.push_back(Col("Id", false));
    std::string ours = "CREATE TABLE " + name + " (Id INT NOT NULL PRIMARY KEY", lite = ours;
    for (int i = 0, k = 1 + N(3); i < k; ++i) {
      TDdlColumn c = Col(Fresh("c"), N(3) == 0);
      std::string def = " " + std::string(c.Text ? "VARCHAR(10)" : "INT");
      const std::string master = c.Text || N(3) ? std::string() : OtherTable(name);
      if (!master.empty()) {
        std::string dflt;
        auto [o, l] = Actions(dflt);
        c.Ref = master;
        ours += ", " + c.Name + def + dflt + " REFERENCES " + master + (o.empty() ? "" : " " + o);
        lite += ", " + c.Name + def + dflt + " REFERENCES " + master + " " + l;
        t.Columns.push_back(c);
        continue;
      }
      if (N(3) == 0) def += " DEFAULT " + Value(c);
      if (!c.Text && N(4) == 0) {
        def += " UNIQUE";
        c.Unique = true;
      }
      if (N(5) == 0) {
        def += " CHECK (" + CheckOf(c) + ")";
        c.Checked = true;
      }
      ours += ", " + c.Name + def;
      lite += ", " + c.Name + def;
      t.Columns.push_back(c);
    }
    TDdlStep s = Two(ours + ")", lite + ")");
    s.OnSuccess = [this, name, t] { Tables[name] = t; };
    return s;
  }
  TDdlStep CreateIndex() {
    auto& [name, t] = AnyTable();
    const TDdlColumn& c = t.Columns[static_cast<std::size_t>(N(static_cast<int>(t.Columns.size())))];
    const std::string ix = Fresh("ix");
    const bool unique = N(3) == 0;
    // A unique index over repeated values fails in both and is then not there.
    TDdlStep s = Same(std::string("CREATE ") + (unique ? "UNIQUE " : "") + "INDEX " + ix + " ON " + name + " (" + c.Name +
                      (N(2) ? " DESC" : "") + ")");
    s.OnSuccess = [this, table = name, ix, col = c.Name, unique] {
      if (Tables.count(table)) Tables[table].Indices[ix] = {col, unique};
    };
    return s;
  }
  TDdlStep DropIndex() {
    auto& [name, t] = AnyTable();
    if (t.Indices.empty()) return Insert();
    auto it = t.Indices.begin();
    std::advance(it, N(static_cast<int>(t.Indices.size())));
    TDdlStep s = Two("DROP INDEX " + name + "." + it->first, "DROP INDEX " + it->first);
    s.OnSuccess = [this, table = name, ix = it->first] { Tables[table].Indices.erase(ix); };
    return s;
  }
  TDdlStep AddColumn() {
    auto& [name, t] = AnyTable();
    TDdlColumn c = Col(Fresh("c"), N(3) == 0);
    std::string s = "ALTER TABLE " + name + " ADD COLUMN " + c.Name + (c.Text ? " VARCHAR(10)" : " INT");
    std::string lite = s;
    // A new column may refer to another table; SQLite takes that only without a default.
    const std::string master = c.Text || N(3) ? std::string() : OtherTable(name);
    if (!master.empty()) {
      std::string dflt;
      auto [o, l] = Actions(dflt);
      if (!dflt.empty()) o = l = "";
      c.Ref = master;
      s += " REFERENCES " + master + (o.empty() ? "" : " " + o);
      lite += " REFERENCES " + master + (l.empty() ? " ON DELETE RESTRICT ON UPDATE RESTRICT" : " " + l);
    } else if (N(2) == 0) {
      const std::string v = " DEFAULT " + Value(c);
      s += v;
      lite += v;
    }
    TDdlStep st = Two(s, lite);
    st.OnSuccess = [this, table = name, c] { Tables[table].Columns.push_back(c); };
    return st;
  }
  TDdlStep DropColumn() {
    auto& [name, t] = AnyTable();
    if (t.Columns.size() < 3) return AddColumn();
    // Any column but Id; one in a key, an index or a foreign key makes both refuse. One a CHECK
    // names is left alone: SQLite refuses it only when the CHECK is not the column's own.
    const std::size_t i = 1 + static_cast<std::size_t>(N(static_cast<int>(t.Columns.size()) - 1));
    const std::string col = t.Columns[i].Name;
    if (t.Columns[i].Checked) return Insert();
    for (const auto& [n, k] : t.Constraints)
      if (k.Column == col) return Insert();
    TDdlStep s = Same("ALTER TABLE " + name + " DROP COLUMN " + col);
    s.OnSuccess = [this, table = name, col] {
      auto& cols = Tables[table].Columns;
      cols.erase(std::remove_if(cols.begin(), cols.end(), [&](const TDdlColumn& c) { return c.Name == col; }),
                 cols.end());
    };
    return s;
  }
  TDdlStep RenameColumn() {
    auto& [name, t] = AnyTable();
    const TDdlColumn& c = t.Columns[1 + static_cast<std::size_t>(N(static_cast<int>(t.Columns.size()) - 1))];
    const std::string to = Fresh("c");
    TDdlStep s = Two("ALTER TABLE " + name + " ALTER " + c.Name + " RENAME TO " + to + " RESTRICT",
                     "ALTER TABLE " + name + " RENAME COLUMN " + c.Name + " TO " + to);
    s.OnSuccess = [this, table = name, from = c.Name, to] {
      TDdlTable& t = Tables[table];
      for (auto& [ix, i] : t.Indices)
        if (i.Column == from) i.Column = to;
      for (auto& [n, k] : t.Constraints) {
        if (k.Column == from) k.Column = to;
        k.Text = DdlRenameWord(k.Text, from, to);
      }
      for (TDdlColumn& col : t.Columns)
        if (col.Name == from) col.Name = to;
    };
    return s;
  }
  TDdlStep RenameTable() {
    const std::string from = AnyTable().first;
    // The other table of a foreign key names this one: ours refuses the rename, SQLite rewrites
    // the reference (a documented difference), so such tables keep their names.
    if (HasOwnReference(Tables[from]) || ReferencedBy(from, DropOrder())) return Insert();
    const std::string to = Fresh("D");
    TDdlStep s = Two("ALTER TABLE " + from + " RENAME TO " + to + " RESTRICT", "ALTER TABLE " + from + " RENAME TO " + to);
    s.OnSuccess = [this, from, to] {
      auto node = Tables.extract(from);
      node.key() = to;
      Tables.insert(std::move(node));
    };
    return s;
  }
  TDdlStep DropTable() {
    const std::string name = AnyTable().first;
    // A table others refer to: ours refuses always, SQLite when rows refer to it (a documented
    // difference), so only tables nobody refers to are dropped.
    if (ReferencedBy(name, DropOrder())) return Insert();
    TDdlStep s = Same("DROP TABLE " + name);
    s.OnSuccess = [this, name] { Tables.erase(name); };
    return s;
  }
  TDdlStep AddConstraint() {
    auto& [name, t] = AnyTable();
    const std::size_t i = 1 + static_cast<std::size_t>(N(static_cast<int>(t.Columns.size()) - 1));
    if (i >= t.Columns.size()) return Insert();
    const TDdlColumn& c = t.Columns[i];
    const std::string k = Fresh("k");
    TDdlConstraint con;
    con.Column = c.Name;
    std::string ours;
    const int kind = N(3);
    const std::string master = c.Text ? std::string() : OtherTable(name);
    if (kind == 0 && !master.empty()) {
      std::string dflt;
      auto [o, l] = Actions(dflt);
      if (!dflt.empty()) o = l = "";  // no default to set: the actions without SET DEFAULT
      con.Ref = master;
      ours = "FOREIGN KEY (" + c.Name + ") REFERENCES " + master + (o.empty() ? "" : " " + o);
      con.Text = "CONSTRAINT " + k + " FOREIGN KEY (" + c.Name + ") REFERENCES " + master +
                 (l.empty() ? " ON DELETE RESTRICT ON UPDATE RESTRICT" : " " + l);
    } else if (kind == 1 && !c.Text) {
      con.Unique = true;
      ours = "UNIQUE (" + c.Name + ")";
      con.Text = "CONSTRAINT " + k + " " + ours;
    } else {
      ours = "CHECK (" + CheckOf(c) + ")";
      con.Text = "CONSTRAINT " + k + " " + ours;
    }
    TDdlStep s;
    s.Ours = "ALTER TABLE " + name + " ADD CONSTRAINT " + k + " " + ours;
    s.Rebuild = {name, con.Text, ""};
    s.OnSuccess = [this, table = name, k, con] { Tables[table].Constraints[k] = con; };
    return s;
  }
  TDdlStep DropConstraint() {
    auto& [name, t] = AnyTable();
    if (t.Constraints.empty()) return AddConstraint();
    auto it = t.Constraints.begin();
    std::advance(it, N(static_cast<int>(t.Constraints.size())));
    TDdlStep s;
    s.Ours = "ALTER TABLE " + name + " DROP CONSTRAINT " + it->first;
    s.Rebuild = {name, "", it->second.Text};
    s.OnSuccess = [this, table = name, k = it->first] { Tables[table].Constraints.erase(k); };
    return s;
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
    TDdlStep st = Same(s);
    st.Data = true;
    return st;
  }
  // INSERT ... SELECT from another table: its Id moved by a number, and a column of the same kind.
  TDdlStep InsertSelect() {
    auto& [name, t] = AnyTable();
    std::string from;
    for (const auto& [n, u] : Tables)
      if (n != name && (from.empty() || N(2))) from = n;
    if (from.empty() || t.Columns.size() < 2) return Insert();
    const TDdlTable& u = Tables[from];
    const TDdlColumn& target = t.Columns[1 + static_cast<std::size_t>(N(static_cast<int>(t.Columns.size()) - 1))];
    std::string source;
    for (const TDdlColumn& c : u.Columns)
      if (c.Name != "Id" && c.Text == target.Text && N(2)) source = c.Name;
    // A bare NULL has no type in a query of the dialect: it is cast.
    if (source.empty()) source = target.Text ? "CAST(NULL AS VARCHAR(10))" : "CAST(NULL AS INT)";
    TDdlStep st = Same("INSERT INTO " + name + " (Id, " + target.Name + ") SELECT Id + " + std::to_string(N(20)) + ", " +
                       source + " FROM " + from + (N(2) ? " WHERE " + Cond(u) : std::string()));
    st.Data = true;
    return st;
  }
  TDdlStep Update() {
    auto& [name, t] = AnyTable();
    const TDdlColumn& c = t.Columns[static_cast<std::size_t>(N(static_cast<int>(t.Columns.size())))];
    // A unique key is set to a value, never shifted: SQLite checks it row by row and refuses
    // "k = k + 1" over 5 and 6, we check it when the statement ends (a documented difference).
    const bool shift = !c.Text && !IsUnique(t, c);
    std::string set = shift && N(2) ? c.Name + " = " + c.Name + " + " + std::to_string(1 + N(3)) : c.Name + " = " + Value(c);
    if (c.Name == "Id" && N(2)) set = "Id = " + std::to_string(N(25));
    TDdlStep st = Same("UPDATE " + name + " SET " + set + (N(4) ? " WHERE " + Cond(t) : std::string()));
    st.Data = true;
    return st;
  }
  TDdlStep Delete() {
    auto& [name, t] = AnyTable();
    TDdlStep st = Same("DELETE FROM " + name + (N(4) ? " WHERE " + Cond(t) : std::string()));
    st.Data = true;
    return st;
  }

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
    LiteFailed("PRAGMA foreign_keys = ON");
  }
  void TearDown() override {
    sqlite3_close(Lite);
    TnxAbstractServerObject::Free(Stmt);
    QueryFixture::TearDown();
  }
  bool LiteFailed(const std::string& aText) {
    char* err = nullptr;
    const bool failed = sqlite3_exec(Lite, aText.c_str(), nullptr, nullptr, &err) != SQLITE_OK;
    sqlite3_free(err);
    return failed;
  }
  std::vector<std::string> LiteTexts(const std::string& aQuery) {
    std::vector<std::string> texts;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(Lite, aQuery.c_str(), -1, &st, nullptr);
    while (st && sqlite3_step(st) == SQLITE_ROW)
      texts.push_back(sqlite3_column_type(st, 0) == SQLITE_NULL
                          ? std::string()
                          : std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))));
    sqlite3_finalize(st);
    return texts;
  }
  // The table built anew with a constraint added to or taken out of its definition; its rows
  // copied, its indices made again. A row the new definition refuses fails it, and it is undone.
  bool LiteRebuild(const std::string& aTable, const std::string& aAdd, const std::string& aDrop) {
    const std::vector<std::string> defs = LiteTexts("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = '" + aTable + "'");
    if (defs.empty()) return true;
    std::string def = defs.front();
    if (!aDrop.empty()) {
      const std::size_t at = def.find(", " + aDrop);
      if (at == std::string::npos) return true;
      def.erase(at, aDrop.size() + 2);
    }
    if (!aAdd.empty()) def.insert(def.rfind(')'), ", " + aAdd);
    def.replace(def.find(aTable), aTable.size(), "Rebuilt");
    const std::vector<std::string> indices =
        LiteTexts("SELECT sql FROM sqlite_master WHERE type = 'index' AND tbl_name = '" + aTable + "' AND sql IS NOT NULL");
    LiteFailed("PRAGMA foreign_keys = OFF");
    LiteFailed("BEGIN");
    bool failed = LiteFailed(def) || LiteFailed("INSERT INTO Rebuilt SELECT * FROM " + aTable) ||
                  LiteFailed("DROP TABLE " + aTable) || LiteFailed("ALTER TABLE Rebuilt RENAME TO " + aTable);
    for (const std::string& ix : indices) failed = failed || LiteFailed(ix);
    failed = failed || !LiteTexts("PRAGMA foreign_key_check(" + aTable + ")").empty();
    LiteFailed(failed ? "ROLLBACK" : "COMMIT");
    LiteFailed("PRAGMA foreign_keys = ON");
    return failed;
  }
  TStatementOutcome LiteStep(const TDdlStep& aStep) {
    TStatementOutcome o;
    if (!aStep.Rebuild.Table.empty()) {
      o.Failed = LiteRebuild(aStep.Rebuild.Table, aStep.Rebuild.Add, aStep.Rebuild.Drop);
      return o;
    }
    o.Failed = LiteFailed(aStep.Lite);
    o.Affected = o.Failed ? 0 : sqlite3_changes(Lite);
    return o;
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

  struct TFigures {
    int Statements = 0, Definitions = 0, Refused = 0, Reads = 0, Mismatches = 0;
  };
  // Runs aSteps statements of each seed on both engines and compares after every one.
  void RunSeeds(unsigned aFirst, unsigned aLast, int aSteps, TFigures& f) {
    for (unsigned seed = aFirst; seed <= aLast; ++seed) {
      DdlScriptGenerator g(seed);
      for (int step = 0; step < aSteps; ++step) {
        const TDdlStep s = g.Next();
        SCOPED_TRACE("seed " + std::to_string(seed) + " step " + std::to_string(step) + ": " + s.Ours);
        const TStatementOutcome ours = StatementOutcome(Stmt, s.Ours), lite = LiteStep(s);
        if (std::getenv("KORVI_SQL_DIFFERENTIAL_TRACE"))
          std::printf("%u.%d %s%s -> %s\n", seed, step, s.Ours.c_str(), s.Lite == s.Ours ? "" : (" | " + s.Lite).c_str(),
                      ours.Failed ? LastMessage().c_str() : "ok");
        if (!ours.Failed && s.OnSuccess) s.OnSuccess();
        ++f.Statements;
        if (!s.Data) ++f.Definitions;
        f.Refused += ours.Failed ? 1 : 0;
        const bool differ = ours.Failed != lite.Failed || (s.Data && ours.Affected != lite.Affected);
        if (differ) ++f.Mismatches;
        EXPECT_EQ(ours.Failed, lite.Failed) << (s.Rebuild.Table.empty() ? s.Lite : "rebuilt " + s.Rebuild.Table);
        if (s.Data && !ours.Failed) {
          EXPECT_EQ(ours.Affected, lite.Affected) << "rows affected";
        }
        for (const auto& [name, t] : g.Tables) {
          EXPECT_TRUE(Proxy->TableExists(name, "")) << name;
          const std::string all = "SELECT * FROM " + name;
          const std::string some = g.Query(name);
          for (const std::string& q : {all, some}) {
            ++f.Reads;
            const auto a = OurRows(q), b = LiteRows(q);
            if (a != b) ++f.Mismatches;
            EXPECT_EQ(a, b) << q;
          }
        }
        if (HasFailure()) return;
      }
      // Details go before the tables they refer to.
      for (const std::string& name : g.DropOrder()) {
        EXPECT_EQ(StatementExec(Stmt, "DROP TABLE " + name), "") << name;
        LiteFailed("DROP TABLE " + name);
      }
    }
  }
  void Report(const TFigures& f) {
    std::printf("definitions differential: %d statements (%d definitions, %d refused by both), %d reads compared, "
                "%d mismatches\n",
                f.Statements, f.Definitions, f.Refused, f.Reads, f.Mismatches);
  }
  TnxSqlEngine Engine;
  TnxSqlStatement* Stmt = nullptr;
  sqlite3* Lite = nullptr;
};

TEST_F(DefinitionsDifferential, DefinitionsAndChangesAgreeAfterEveryStatement) {
  TFigures f;
  RunSeeds(1, 6, 120, f);
  Report(f);
  EXPECT_EQ(f.Mismatches, 0);
}

// Labelled heavy. KORVI_SQL_DIFFERENTIAL=full runs over 10 000 statements (25 seeds of 420).
TEST_F(DefinitionsDifferential, HeavyManySeeds) {
  const char* v = std::getenv("KORVI_SQL_DIFFERENTIAL");
  const bool full = v && std::string(v) == "full";
  TFigures f;
  RunSeeds(101, full ? 125 : 106, 420, f);
  Report(f);
  EXPECT_EQ(f.Mismatches, 0);
}

#else

TEST(DefinitionsDifferential, NeedsSQLite) { GTEST_SKIP() << "SQLite's development files are not installed"; }

#endif

}  // namespace
