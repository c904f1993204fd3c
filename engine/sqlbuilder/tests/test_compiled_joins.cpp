// The application's join shapes written as text, on small tables with and without the indices
// they are written for: each level of a join is read through an index that its equalities bind
// (in any order, a constant among them) or through a hash table on every column they bind (a table
// with BLOBs too), never by pairing every row with every row; the conditions of the WHERE that
// read one side filter it before the join grows, and outer joins keep their rows; single tables
// read through an index for a value computed from constants, a LIKE prefix and an IN list. The
// answers are those of the same question written with a comma or derived by hand.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>

#include "engine/sqleval/tests/QueryTestKit.h"
#include "engine/sqlbuilder/nxsqlCompile.h"
#include "engine/sqlbuilder/tests/StatementTestKit.h"
#include "engine/sqlrun/nxsqlEngine.h"
#include "engine/sqlrun/nxsqlStatementMemory.h"

using namespace korvi;
using namespace korvi::test;

namespace {

using TRows = std::vector<std::string>;

// The rows of the fixture, as the tests derive their answers from them.
struct TTreeRow {
  int Id, Kind, Level, Specif, Number, District;
  std::string Street;
};

class CompiledJoins : public QueryFixture, public ::testing::WithParamInterface<bool> {
protected:
  static constexpr int kTrees = 400, kSel = 40, kOps = 600;
  static bool Indexed() { return GetParam(); }

  void SetUp() override {
    QueryFixture::SetUp();
    nxSqlInstallBuilder();
    Stmt = NewSqlStatement(Engine, Db);
    ASSERT_EQ(Exec("CREATE TABLE trees (id INTEGER, kind INTEGER, level INTEGER, specif INTEGER, number INTEGER,"
                   " district_id INTEGER, street VARCHAR(30), photo BLOB);"
                   "CREATE TABLE sel (id INTEGER, kind INTEGER, level INTEGER, specif INTEGER, number INTEGER);"
                   "CREATE TABLE codes (code_name VARCHAR(20), code INTEGER, title VARCHAR(30));"
                   "CREATE TABLE ops (id INTEGER, op_code INTEGER, tree_id INTEGER, op_date DATE)"),
              "");
    if (Indexed()) {
      ASSERT_EQ(Exec("CREATE INDEX ix_trees_key ON trees (kind, level, specif, number);"
                     "CREATE INDEX ix_codes_key ON codes (code_name, code);"
                     "CREATE INDEX ix_trees_id ON trees (id);"
                     "CREATE INDEX ix_trees_street ON trees (street);"
                     "CREATE INDEX ix_ops_tree ON ops (tree_id);"
                     "CREATE INDEX ix_ops_date ON ops (op_date)"),
                "");
    }
    const char* streets[] = {"na Bělidle", "Na Příkopě", "nad Lesem", "na Slupi", "Karlova", "náměstí Míru", "naproti"};
    std::vector<std::vector<TVariant>> trees, sel, codes, ops;
    for (int i = 1; i <= kTrees; ++i) {
      TTreeRow t{i, i % 5 + 1, i % 3, i % 4, i / 7, i % 10, streets[i % 7]};
      Trees.push_back(t);
      trees.push_back({t.Id, t.Kind, t.Level, t.Specif, t.Number, t.District, t.Street});
    }
    // A selection: 35 trees by their key, and 5 keys no tree has.
    for (int j = 0; j < kSel; ++j) {
      if (j < 35) {
        const TTreeRow& t = Trees[static_cast<std::size_t>(7 * j + 2)];
        sel.push_back({j + 1, t.Kind, t.Level, t.Specif, t.Number});
      } else {
        sel.push_back({j + 1, 99, j % 3, 0, j});
      }
    }
    const char* books[] = {"DRUH", "OPERACE", "STAV"};
    for (const char* b : books)
      for (int c = 1; c <= 30; ++c) codes.push_back({b, c, std::string(b) + " " + std::to_string(c)});
    // Operations: codes 1 to 35 (31 to 35 are in no code book), on trees 1 to 400, in March 2023.
    for (int i = 1; i <= kOps; ++i)
      ops.push_back({i, i % 35 + 1, i % kTrees + 1, TVariant::FromDate(44986 + i % 30)});
    Fill("trees", trees);
    Fill("sel", sel);
    Fill("codes", codes);
    Fill("ops", ops);
    // Photos of some trees: a table with BLOBs is joined like any other.
    ASSERT_EQ(Exec("UPDATE trees SET photo = X'466F746F' WHERE id <= 60"), "");
  }
  void TearDown() override {
    FBlock.reset();
    TnxAbstractServerObject::Free(Stmt);
    QueryFixture::TearDown();
  }
  std::string Exec(const std::string& aText) { return StatementExec(Stmt, aText); }

  // Runs a query; its rows, the records it read and the plans its row builders chose.
  struct TRun {
    TRows Rows;
    std::int64_t Read = 0;
    std::vector<std::string> Plan;
  };
  TRun Run(const std::string& aText) {
    TRun r;
    FBlock = nxSqlCompile(aText);
    auto* q = dynamic_cast<TnxSqlTableExp*>(FBlock->StatementList().front());
    if (!q) {
      ADD_FAILURE() << "no query: " << aText;
      return r;
    }
    FBlock->BindDatabase(Proxy, nullptr);
    ++Context->ContextID;
    const std::int64_t before = Context->RecordsRead;
    r.Rows = TableRows(q->GetResultTable(Context.get(), true));
    r.Read = Context->RecordsRead - before;
    r.Plan = nxSqlQueryPlan(q);
    return r;
  }
  static std::string PlanText(const TRun& r) {
    std::string s;
    for (const std::string& l : r.Plan) s += l + "\n";
    return s;
  }
  static bool Has(const TRun& r, const std::string& aText) { return PlanText(r).find(aText) != std::string::npos; }
  // No level of any builder is read by a scan, but the first (the outer rows) of each.
  static bool NoInnerScan(const TRun& r) {
    for (const std::string& l : r.Plan) {
      const std::size_t first = l.find("; ");
      if (first != std::string::npos && l.find(": scan", first) != std::string::npos) return false;
    }
    return true;
  }

  std::vector<TTreeRow> Trees;
  TnxSqlEngine Engine;
  TnxSqlStatement* Stmt = nullptr;
  std::unique_ptr<TnxSqlBlock> FBlock;
};

std::string SelKeyOn(const char* aTrees, const char* aSel, const std::vector<int>& aOrder) {
  const char* cols[] = {"kind", "level", "specif", "number"};
  std::string s;
  for (int i : aOrder)
    s += std::string(s.empty() ? "" : " AND ") + "(" + aTrees + "." + cols[i] + " = " + aSel + "." + cols[i] + ")";
  return s;
}

TEST_P(CompiledJoins, SelectionReadBackUsesTheKeyIndexOrAHashOnEveryKeyColumn) {
  const std::string comma =
      "SELECT source.* FROM sel AS sel, trees AS source WHERE " + SelKeyOn("source", "sel", {0, 1, 2, 3}) + " ORDER BY sel.id";
  const TRun expected = Run(comma);
  ASSERT_EQ(expected.Rows.size(), 35u);
  // Trees 3, 10, ..., 59 have photos: the rows read back carry them.
  EXPECT_EQ(std::count_if(expected.Rows.begin(), expected.Rows.end(),
                          [](const std::string& r) { return r.find("|Foto") != std::string::npos; }),
            9);
  // The terms in the written order and in two others: the same plan, rows and reading.
  std::string firstPlan;
  std::int64_t firstRead = -1;
  for (const std::vector<int>& order : {std::vector<int>{0, 1, 2, 3}, {3, 1, 0, 2}, {2, 3, 1, 0}}) {
    const std::string on = SelKeyOn("source", "sel", order);
    const TRun outer = Run("SELECT source.* FROM sel AS sel LEFT JOIN trees AS source ON " + on +
                           " WHERE (not source.kind is null) ORDER BY sel.id");
    const TRun inner = Run("SELECT COUNT(*) FROM sel AS sel JOIN trees AS source ON " + on);
    EXPECT_EQ(outer.Rows, expected.Rows) << on;
    EXPECT_EQ(inner.Rows, TRows{"35"}) << on;
    for (const TRun* r : {&outer, &inner}) {
      EXPECT_TRUE(NoInnerScan(*r)) << PlanText(*r);
      EXPECT_TRUE(Has(*r, Indexed() ? "trees source: index ix_trees_key on (kind, level, specif, number)"
                                    : "trees source: hash on (kind, level, specif, number)"))
          << PlanText(*r);
    }
    if (firstRead < 0) {
      firstPlan = PlanText(outer);
      firstRead = outer.Read;
    }
    EXPECT_EQ(PlanText(outer), firstPlan) << on;
    EXPECT_EQ(outer.Read, firstRead) << on;
    // Reading the join costs about what the comma form costs, far below pairing every row.
    EXPECT_LE(outer.Read, 2 * expected.Read + 100) << PlanText(outer);
    EXPECT_LT(outer.Read, kSel * kTrees / 10) << PlanText(outer);
  }
}

TEST_P(CompiledJoins, CodeBookJoinFiltersByItsConstantAndHashesOnTheCode) {
  // Operations whose code is one of the OPERACE book (codes 1 to 30 of 35).
  int expected = 0;
  for (int i = 1; i <= kOps; ++i) expected += i % 35 + 1 <= 30;
  std::string firstPlan;
  for (const char* on : {"c.code_name = 'OPERACE' AND c.code = o.op_code", "c.code = o.op_code AND c.code_name = 'OPERACE'",
                         "o.op_code = c.code AND 'OPERACE' = c.code_name"}) {
    const TRun r = Run(std::string("SELECT o.id, c.title FROM ops o JOIN codes c ON ") + on);
    EXPECT_EQ(static_cast<int>(r.Rows.size()), expected) << on;
    for (const std::string& row : r.Rows) EXPECT_EQ(row.find("|OPERACE "), row.find('|')) << row;
    // The constant is never the hash key: the code is, and the constant narrows the rows hashed
    // (through the index that begins with its column, where there is one).
    EXPECT_TRUE(Has(r, "codes c: hash on (code)")) << PlanText(r);
    if (Indexed()) {
      EXPECT_TRUE(Has(r, "of index ix_codes_key on (code_name)")) << PlanText(r);
    }
    EXPECT_LT(r.Read, 3 * kOps) << PlanText(r);
    if (firstPlan.empty()) firstPlan = PlanText(r);
    EXPECT_EQ(PlanText(r), firstPlan) << on;
  }
  // A LEFT join keeps every operation; those outside the book get no title.
  const TRun left = Run("SELECT COUNT(*), COUNT(c.title) FROM ops o LEFT JOIN codes c ON c.code_name = 'OPERACE' AND "
                        "c.code = o.op_code");
  EXPECT_EQ(left.Rows, TRows{std::to_string(kOps) + "|" + std::to_string(expected)});
  EXPECT_TRUE(Has(left, "codes c: hash on (code)")) << PlanText(left);
}

TEST_P(CompiledJoins, WhereFiltersTheSidesBeforeTheJoinGrows) {
  // Trees 1 and 2 have the operations numbered like them, and those 400 further on.
  const TRun comma = Run("SELECT a.id, o.id FROM trees a, ops o WHERE o.tree_id = a.id AND a.id <= 2 ORDER BY o.id");
  const TRun join = Run("SELECT a.id, o.id FROM trees a JOIN ops o ON o.tree_id = a.id WHERE a.id <= 2 ORDER BY o.id");
  const TRows expected{"2|1", "1|400", "2|401"};
  EXPECT_EQ(comma.Rows, expected);
  EXPECT_EQ(join.Rows, expected);
  EXPECT_LE(join.Read, 2 * comma.Read + 10) << PlanText(join) << " against " << PlanText(comma);
  if (Indexed()) {
    EXPECT_TRUE(Has(join, "trees a: index range ix_trees_id on (id)")) << PlanText(join);
  }
  // The same filter written on the right side of an inner join, and under OR terms that all have it.
  const TRun right = Run("SELECT a.id, o.id FROM ops o JOIN trees a ON o.tree_id = a.id WHERE a.id <= 2 ORDER BY o.id");
  EXPECT_EQ(right.Rows, expected);
  EXPECT_LE(right.Read, 2 * comma.Read + 10 + kOps) << PlanText(right);
  const TRun terms = Run("SELECT a.id, o.id FROM trees a JOIN ops o ON o.tree_id = a.id WHERE (a.id <= 2 AND o.id < 100) "
                         "OR (a.id <= 2 AND o.id > 300) ORDER BY o.id");
  EXPECT_EQ(terms.Rows, expected);
  EXPECT_LE(terms.Read, 2 * comma.Read + 10) << PlanText(terms);
}

TEST_P(CompiledJoins, OuterJoinsKeepTheirRowsUnderTheWhere) {
  // sel 1 to 35 found trees 3, 10, 17, ... (7j + 3); sel 36 to 40 none.
  auto treeOf = [](int aSel) { return aSel <= 35 ? std::to_string(7 * (aSel - 1) + 3) : std::string("∅"); };
  const std::string on = SelKeyOn("source", "sel", {0, 1, 2, 3});
  // A filter on the left table: only its rows, each with its partner or completed with nulls.
  TRows leftRows;
  for (int s : {1, 2, 3, 36, 37}) leftRows.push_back(std::to_string(s) + "|" + treeOf(s));
  const TRun left = Run("SELECT sel.id, source.id FROM sel LEFT JOIN trees source ON " + on +
                        " WHERE sel.id IN (1, 2, 3, 36, 37) ORDER BY sel.id");
  EXPECT_EQ(left.Rows, leftRows);
  // A filter on the right table is applied to the completed rows: nulls pass IS NULL ...
  TRows unmatched;
  for (int s = 36; s <= 40; ++s) unmatched.push_back(std::to_string(s));
  EXPECT_EQ(Run("SELECT sel.id FROM sel LEFT JOIN trees source ON " + on + " WHERE source.kind IS NULL ORDER BY sel.id").Rows,
            unmatched);
  // ... and fail a comparison; in ON the same comparison completes the rows instead.
  TRows district3, completed;
  for (int s = 1; s <= kSel; ++s) {
    const bool match = s <= 35 && Trees[static_cast<std::size_t>(7 * (s - 1) + 2)].District == 3;
    if (match) district3.push_back(std::to_string(s));
    completed.push_back(std::to_string(s) + "|" + (match ? treeOf(s) : "∅"));
  }
  ASSERT_FALSE(district3.empty());
  EXPECT_EQ(Run("SELECT sel.id FROM sel LEFT JOIN trees source ON " + on +
                " WHERE source.district_id = 3 ORDER BY sel.id")
                .Rows,
            district3);
  EXPECT_EQ(Run("SELECT sel.id, source.id FROM sel LEFT JOIN trees source ON " + on +
                " AND source.district_id = 3 ORDER BY sel.id")
                .Rows,
            completed);
  // RIGHT join: the WHERE on its kept side filters it, the other side completes with nulls.
  EXPECT_EQ(Run("SELECT sel.id, source.id FROM trees source RIGHT JOIN sel ON " + on +
                " WHERE sel.id <= 3 OR sel.id IN (36, 37) ORDER BY sel.id")
                .Rows,
            leftRows);
}

TEST_P(CompiledJoins, StreetNetworkAntiJoinFindsTheTreesNoSelectionHolds) {
  // Trees of district 7 whose (kind, number) no selection row has.
  std::set<std::pair<int, int>> selected;
  for (int j = 0; j < 35; ++j) {
    const TTreeRow& t = Trees[static_cast<std::size_t>(7 * j + 2)];
    selected.insert({t.Kind, t.Number});
  }
  for (int j = 35; j < kSel; ++j) selected.insert({99, j});
  TRows expected;
  for (const TTreeRow& t : Trees)
    if (t.District == 7 && !selected.count({t.Kind, t.Number})) expected.push_back(std::to_string(t.Id));
  ASSERT_FALSE(expected.empty());
  ASSERT_LT(expected.size(), static_cast<std::size_t>(kTrees / 10));
  const TRun r = Run("SELECT a.id FROM trees a LEFT JOIN sel ON (a.kind=sel.kind) and (a.number=sel.number) "
                     "WHERE (a.district_id=7) AND (sel.kind is null) ORDER BY a.id");
  EXPECT_EQ(r.Rows, expected);
  EXPECT_TRUE(Has(r, "sel: hash on (kind, number)")) << PlanText(r);
  EXPECT_TRUE(NoInnerScan(r)) << PlanText(r);
  // The district filter leaves a tenth of the trees to join.
  EXPECT_LT(r.Read, kTrees + kSel + kTrees / 5 + 2 * static_cast<int>(expected.size())) << PlanText(r);
}

TEST_P(CompiledJoins, SingleTablesReadTheirIndexForComputedValuesPrefixesAndLists) {
  struct TCase {
    std::string Where;       // through the index where there is one
    std::string Same;        // the same rows by a condition no index serves
    std::string PlanLine;    // the plan with the indices
  } cases[] = {
      {"op_date >= Current_Date + interval '2' day", "op_date + interval '0' day >= Current_Date + interval '2' day",
       "ops: index range ix_ops_date on (op_date)"},
      {"(op_date >= Current_Date + interval '2' day) AND (op_code < 30)",
       "op_date + interval '0' day >= Current_Date + interval '2' day AND op_code + 0 < 30",
       "ops: index range ix_ops_date on (op_date)"},
      {"op_date BETWEEN Current_Date - interval '3' day AND Current_Date", "op_date + interval '0' day BETWEEN "
       "Current_Date - interval '3' day AND Current_Date", "ops: index range ix_ops_date on (op_date)"},
  };
  for (const TCase& c : cases) {
    const TRun r = Run("SELECT id FROM ops WHERE " + c.Where + " ORDER BY id");
    const TRun same = Run("SELECT id FROM ops WHERE " + c.Same + " ORDER BY id");
    EXPECT_EQ(r.Rows, same.Rows) << c.Where;
    EXPECT_FALSE(r.Rows.empty()) << c.Where;
    EXPECT_LT(r.Rows.size(), static_cast<std::size_t>(kOps)) << c.Where;
    if (Indexed()) {
      EXPECT_TRUE(Has(r, c.PlanLine)) << PlanText(r);
      EXPECT_LE(r.Read, 2 * static_cast<std::int64_t>(r.Rows.size()) + 2) << c.Where;
    }
  }
  // A LIKE with a fixed prefix: the trees of the streets that begin with "na " (case counts).
  TRows na;
  for (const TTreeRow& t : Trees)
    if (t.Street.rfind("na ", 0) == 0) na.push_back(std::to_string(t.Id));
  for (const char* where : {"street LIKE 'na %'", "(street LIKE 'na %') AND (id > 0)"}) {
    const TRun like = Run(std::string("SELECT id FROM trees WHERE ") + where + " ORDER BY id");
    EXPECT_EQ(like.Rows, na) << where;
    // The range holds the texts that begin with "na" in any case and accent ("Na Příkopě",
    // "náměstí Míru", "nad Lesem"): the LIKE decides each.
    if (Indexed()) {
      EXPECT_TRUE(Has(like, "trees: index range ix_trees_street on (street)")) << PlanText(like);
      EXPECT_LT(like.Read, kTrees * 5 / 7) << PlanText(like);
    }
  }
  // An IN list: each value once, nulls and values the column cannot hold find nothing.
  const TRun in = Run("SELECT id FROM trees WHERE (id IN (11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 12, NULL, "
                      "99999999999)) ORDER BY id");
  EXPECT_EQ(in.Rows, (TRows{"11", "12", "13", "14", "15", "16", "17", "18", "19", "20"}));
  if (Indexed()) {
    EXPECT_TRUE(Has(in, "trees: index ix_trees_id at each value of a list on (id)")) << PlanText(in);
    EXPECT_LE(in.Read, 10) << PlanText(in);
  }
  // A value that is no integer is compared as the IN compares it.
  EXPECT_EQ(Run("SELECT id FROM trees WHERE id IN (11, 12.0, 12.5) ORDER BY id").Rows, (TRows{"11", "12"}));
}

TEST_P(CompiledJoins, IntegerKeysOfEveryWidthFindThroughTheIndexThePartnersTheHashFinds) {
  // An inner table of each integer width, indexed on (b, a) and once more without an index (read
  // through a hash); the outer keys are BIGINTs with nulls, negatives, duplicates and values the
  // narrow columns cannot hold. The index is read at the outer row's integers, the hash finds the
  // same partners, in every shape of key: both columns in either order, one, one with a constant.
  ASSERT_EQ(Exec("CREATE TABLE outer_keys (id INTEGER, a BIGINT, b BIGINT)"), "");
  std::vector<std::vector<TVariant>> outerRows;
  const std::int64_t odd[] = {-5, -1, 255, 256, 70000, 5000000000LL};
  for (int j = 1; j <= 60; ++j)
    outerRows.push_back({j, j % 9 == 0 ? TVariant::Null() : TVariant(j % 10 == 0 ? odd[j / 10 % 6] : std::int64_t(j % 13)),
                         j % 11 == 0 ? TVariant::Null() : TVariant(std::int64_t(j % 7))});
  Fill("outer_keys", outerRows);
  for (const char* type : {"TINYINT", "SHORTINT", "WORD", "SMALLINT", "INTEGER", "BIGINT"}) {
    SCOPED_TRACE(type);
    const bool unsignedType = std::string(type) == "TINYINT" || std::string(type) == "WORD";
    std::vector<std::vector<TVariant>> innerRows;
    for (int i = 1; i <= 120; ++i) {
      const int a = unsignedType ? i % 13 : i % 13 - 3;
      innerRows.push_back({i, i % 17 == 0 ? TVariant::Null() : TVariant(a), TVariant(i % 7)});
    }
    for (const char* suffix : {"_ix", "_no"}) {
      const std::string name = std::string("inner_") + type + suffix;
      ASSERT_EQ(Exec("CREATE TABLE " + name + " (id INTEGER, a " + type + ", b " + type + ")"), "");
      Fill(name, innerRows);
      if (std::string(suffix) == "_ix") {
        ASSERT_EQ(Exec("CREATE INDEX ix_" + name + " ON " + name + " (b, a)"), "");
      }
    }
    const std::string ix = std::string("inner_") + type + "_ix", no = std::string("inner_") + type + "_no";
    auto compare = [&](const std::string& aRows, const std::string& aOn, const char* aPlan) {
      SCOPED_TRACE(aRows + " ON " + aOn);
      const TRun byIndex = Run("SELECT " + aRows + " FROM outer_keys o " + aOn + " ORDER BY 1, 2");
      const TRun byHash = Run("SELECT " + aRows + " FROM outer_keys o " +
                              std::regex_replace(aOn, std::regex(ix), no) + " ORDER BY 1, 2");
      EXPECT_EQ(byIndex.Rows, byHash.Rows);
      EXPECT_FALSE(byIndex.Rows.empty() || byIndex.Rows.front() == "0|0");
      EXPECT_TRUE(Has(byIndex, std::string(ix) + " i: index ix_" + ix + " on " + aPlan)) << PlanText(byIndex);
      EXPECT_TRUE(Has(byHash, std::string(no) + " i: hash on")) << PlanText(byHash);
    };
    for (int pass = 0; pass < 2; ++pass) {
      compare("o.id, i.id", "JOIN " + ix + " i ON i.a = o.a AND i.b = o.b", "(b, a)");
      compare("o.id, i.id", "LEFT JOIN " + ix + " i ON o.b = i.b AND o.a = i.a", "(b, a)");
      compare("o.id, i.id", "JOIN " + ix + " i ON i.b = o.b", "(b)");
      compare("o.id, i.id", "LEFT JOIN " + ix + " i ON i.a = o.a AND i.b = 3", "(b, a)");
      compare("COUNT(*), COUNT(o.id)", "JOIN " + ix + " i ON i.a = o.a AND i.b = o.b", "(b, a)");
      // Again without some partners.
      ASSERT_EQ(Exec("DELETE FROM " + ix + " WHERE id BETWEEN 30 AND 50; DELETE FROM " + no + " WHERE id BETWEEN 30 AND 50"), "");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Indices, CompiledJoins, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Indexed" : "Bare"; });

// Joins whose inner table has no index and no hash serves its equalities (dates compare with a
// tolerance; texts when the hash join is switched off): the run indexes the columns they bind for
// itself, reads the table by key, and leaves the table as it found it.
class AutoJoinIndices : public QueryFixture {
protected:
  struct TRow {
    int Id, WorkDay, DueDay;
    std::string Crew, Area;
  };
  static constexpr int kDay = 44986;

  void SetUp() override {
    QueryFixture::SetUp();
    nxSqlInstallBuilder();
    Stmt = NewSqlStatement(Engine, Db);
    ASSERT_EQ(Exec("CREATE TABLE plan (id INTEGER, work_day DATE, due_day DATE, crew VARCHAR(10), area VARCHAR(10));"
                   "CREATE TABLE work (id INTEGER, work_day DATE, due_day DATE, crew VARCHAR(10), area VARCHAR(10));"
                   "CREATE TABLE one (id INTEGER, work_day DATE, due_day DATE);"
                   "CREATE TABLE named (id INTEGER, work_day DATE, due_day DATE)"),
              "");
    std::vector<std::vector<TVariant>> plan, work, named;
    for (int i = 1; i <= 20; ++i) {
      Plan.push_back({i, i % 5, 10 + i % 4, "c" + std::to_string(i % 3), "a" + std::to_string(i % 2)});
      plan.push_back(Values(Plan.back()));
    }
    for (int k = 1; k <= 300; ++k) {
      Work.push_back({k, k % 7, 10 + k % 6, "c" + std::to_string(k % 4), "a" + std::to_string(k % 3)});
      work.push_back(Values(Work.back()));
      named.push_back({k, TVariant::FromDate(kDay + k % 7), TVariant::FromDate(kDay + 10 + k % 6)});
    }
    Fill("plan", plan);
    Fill("work", work);
    Fill("named", named);
    Fill("one", {{1, TVariant::FromDate(kDay + 1), TVariant::FromDate(kDay + 11)}});
    NoHash = std::make_unique<TnxSqlContext>(Proxy, 45000.5, nullptr);
    NoHash->DefineLocals({});
    NoHash->SetValue("$SQL$NO_HASH_JOIN", TVariant(1), nullptr);
  }
  void TearDown() override {
    FBlock.reset();
    NoHash.reset();
    TnxAbstractServerObject::Free(Stmt);
    QueryFixture::TearDown();
  }
  static std::vector<TVariant> Values(const TRow& r) {
    return {r.Id, TVariant::FromDate(kDay + r.WorkDay), TVariant::FromDate(kDay + r.DueDay), r.Crew, r.Area};
  }
  std::string Exec(const std::string& aText) { return StatementExec(Stmt, aText); }

  struct TRun {
    TRows Rows;
    std::int64_t Read = 0;
    std::string Plan;
    std::vector<std::string> Added;
  };
  TRun Run(const std::string& aText, TnxSqlContext* aContext) {
    FBlock = nxSqlCompile(aText);
    FQuery = dynamic_cast<TnxSqlTableExp*>(FBlock->StatementList().front());
    if (!FQuery) {
      ADD_FAILURE() << "no query: " << aText;
      return TRun{};
    }
    FBlock->BindDatabase(Proxy, nullptr);
    return Again(aContext);
  }
  // The last query once more, on the tables it has open.
  TRun Again(TnxSqlContext* aContext) {
    TRun r;
    TnxSqlTableExp* q = FQuery;
    ++aContext->ContextID;
    const std::int64_t before = aContext->RecordsRead;
    r.Rows = TableRows(q->GetResultTable(aContext, true));
    r.Read = aContext->RecordsRead - before;
    for (const std::string& l : nxSqlQueryPlan(q)) r.Plan += l + "\n";
    q->Traverse(
        [&r](TnxSqlNode* n, void*) {
          TnxSqlRowBuilder* b = nullptr;
          if (auto* s = dynamic_cast<TnxSqlSELECT*>(n)) b = s->RowBuilder();
          else if (auto* j = dynamic_cast<TnxSqlJoinTableExp*>(n)) b = j->RowBuilder();
          if (b) r.Added.insert(r.Added.end(), b->AutoJoinIndices.begin(), b->AutoJoinIndices.end());
        },
        nullptr, true);
    return r;
  }
  // Every file of the database's folder with its bytes.
  std::map<std::string, std::string> FolderFiles() const {
    std::map<std::string, std::string> r;
    for (const auto& e : std::filesystem::directory_iterator(Folder.Path)) {
      std::ifstream in(e.path(), std::ios::binary);
      r[e.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return r;
  }
  // The index names, as the dictionary of the table on disk has them.
  std::vector<std::string> StoredIndices(const std::string& aTable) {
    std::unique_ptr<TnxSqlTableProxy> t(Proxy->TableByName(nullptr, "", aTable, "", somReadOnly, true, ""));
    std::vector<std::string> r;
    for (std::int32_t i = 0; i < t->GetIndexCount(); ++i) r.push_back(t->IndexName(i));
    return r;
  }

  std::vector<TRow> Plan, Work;
  TnxSqlTableExp* FQuery = nullptr;
  std::unique_ptr<TnxSqlContext> NoHash;
  TnxSqlEngine Engine;
  TnxSqlStatement* Stmt = nullptr;
  std::unique_ptr<TnxSqlBlock> FBlock;
};

TEST_F(AutoJoinIndices, UnkeyedInnerTablesAreIndexedForTheRunOnTheColumnsTheirEqualitiesBind) {
  using TMatch = bool (*)(const TRow&, const TRow&);
  struct TCase {
    std::string On;
    bool NoHashJoin;
    TMatch Match;
    std::vector<std::string> Added;  // the automatic indices, in the order they were made
    std::string PlanLine;            // how the work table is read
  } cases[] = {
      // One column: an index on it alone is not made; the table is scanned.
      {"w.work_day = p.work_day", false, [](const TRow& p, const TRow& w) { return p.WorkDay == w.WorkDay; }, {},
       "work w: scan"},
      // Two: both orders, the second named with the number 2; the first serves the key.
      {"w.work_day = p.work_day AND w.due_day = p.due_day", false,
       [](const TRow& p, const TRow& w) { return p.WorkDay == w.WorkDay && p.DueDay == w.DueDay; },
       {"work w: $AUTO_JOIN_INDEX#1 (due_day, work_day)", "work w: $AUTO_JOIN_INDEX#2 (work_day, due_day)"},
       "work w: index $AUTO_JOIN_INDEX#1 on (due_day, work_day)"},
      {"p.due_day = w.due_day AND w.work_day = p.work_day", false,
       [](const TRow& p, const TRow& w) { return p.WorkDay == w.WorkDay && p.DueDay == w.DueDay; },
       {"work w: $AUTO_JOIN_INDEX#1 (work_day, due_day)", "work w: $AUTO_JOIN_INDEX#2 (due_day, work_day)"},
       "work w: index $AUTO_JOIN_INDEX#1 on (work_day, due_day)"},
      // Texts without the hash join; a constant binds its column as well as an outer row does.
      {"w.crew = p.crew AND w.work_day = p.work_day", true,
       [](const TRow& p, const TRow& w) { return p.Crew == w.Crew && p.WorkDay == w.WorkDay; },
       {"work w: $AUTO_JOIN_INDEX#1 (work_day, crew)", "work w: $AUTO_JOIN_INDEX#2 (crew, work_day)"},
       "work w: index $AUTO_JOIN_INDEX#1 on (work_day, crew)"},
      {"w.work_day = p.work_day AND w.area = 'a1'", true,
       [](const TRow& p, const TRow& w) { return p.WorkDay == w.WorkDay && w.Area == "a1"; },
       {"work w: $AUTO_JOIN_INDEX#1 (area, work_day)", "work w: $AUTO_JOIN_INDEX#2 (work_day, area)"},
       "work w: index $AUTO_JOIN_INDEX#1 on (area, work_day)"},
      // An IN list follows the equalities; the key is the equality's column.
      {"w.due_day = p.due_day AND w.work_day IN (p.work_day, p.due_day)", false,
       [](const TRow& p, const TRow& w) { return p.DueDay == w.DueDay && (w.WorkDay == p.WorkDay || w.WorkDay == p.DueDay); },
       {"work w: $AUTO_JOIN_INDEX#1 (due_day, work_day)", "work w: $AUTO_JOIN_INDEX#2 (work_day, due_day)"},
       "work w: index $AUTO_JOIN_INDEX#1 on (due_day)"},
      // Four columns or more: each alone.
      {"w.crew = p.crew AND w.area = p.area AND w.work_day = p.work_day AND w.due_day = p.due_day", true,
       [](const TRow& p, const TRow& w) {
         return p.Crew == w.Crew && p.Area == w.Area && p.WorkDay == w.WorkDay && p.DueDay == w.DueDay;
       },
       {"work w: $AUTO_JOIN_INDEX#1 (due_day)", "work w: $AUTO_JOIN_INDEX#2 (work_day)",
        "work w: $AUTO_JOIN_INDEX#3 (area)", "work w: $AUTO_JOIN_INDEX#4 (crew)"},
       "work w: index $AUTO_JOIN_INDEX#1 on (due_day)"},
  };
  const std::vector<std::string> stored = StoredIndices("work");
  const std::map<std::string, std::string> files = FolderFiles();
  for (const TCase& c : cases) {
    TnxSqlContext* ctx = c.NoHashJoin ? NoHash.get() : Context.get();
    TRows inner, left;
    for (const TRow& p : Plan) {
      int partners = 0;
      for (const TRow& w : Work)
        if (c.Match(p, w)) {
          inner.push_back(std::to_string(p.Id) + "|" + std::to_string(w.Id));
          ++partners;
        }
      left.push_back(std::to_string(p.Id) + "|" + std::to_string(partners));
    }
    ASSERT_FALSE(inner.empty()) << c.On;
    const std::string text = "SELECT p.id, w.id FROM plan p JOIN work w ON " + c.On + " ORDER BY p.id, w.id";
    // Twice on the same open tables: what the first run added it removed again, the second adds
    // the same names.
    for (int pass = 0; pass < 2; ++pass) {
      const TRun r = pass == 0 ? Run(text, ctx) : Again(ctx);
      EXPECT_EQ(r.Rows, inner) << c.On;
      EXPECT_EQ(r.Added, c.Added) << c.On;
      EXPECT_NE(r.Plan.find(c.PlanLine), std::string::npos) << c.On << "\n" << r.Plan;
      // A key per plan row reads its partners, not the 300 rows of the table each time.
      if (!c.Added.empty()) {
        EXPECT_LT(r.Read, static_cast<std::int64_t>(Plan.size() * Work.size() / 4)) << c.On;
      }
    }
    // A LEFT join completes the plan rows that found no work.
    const TRun l =
        Run("SELECT p.id, COUNT(w.id) FROM plan p LEFT JOIN work w ON " + c.On + " GROUP BY p.id ORDER BY p.id", ctx);
    EXPECT_EQ(l.Rows, left) << c.On;
    EXPECT_EQ(l.Added, c.Added) << c.On;
  }
  // Nothing of it reached the table's dictionary or any file.
  EXPECT_EQ(StoredIndices("work"), stored);
  EXPECT_TRUE(FolderFiles() == files);
}

TEST_F(AutoJoinIndices, NamesInUseTooSmallTablesAndIndexedTablesAreLeftAlone) {
  const auto both = [](const std::string& aInner) {
    return "SELECT COUNT(*) FROM plan p JOIN " + aInner + " w ON w.work_day = p.work_day AND w.due_day = p.due_day";
  };
  int matches = 0;
  for (const TRow& p : Plan)
    for (const TRow& w : Work) matches += p.WorkDay == w.WorkDay && p.DueDay == w.DueDay;
  // A name the table already has is skipped: the automatic ones take the next free numbers.
  ASSERT_EQ(Exec("CREATE INDEX \"$AUTO_JOIN_INDEX#1\" ON named (id)"), "");
  const TRun named = Run(both("named"), Context.get());
  EXPECT_EQ(named.Rows, TRows{std::to_string(matches)});
  EXPECT_EQ(named.Added, (std::vector<std::string>{"named w: $AUTO_JOIN_INDEX#2 (due_day, work_day)",
                                                   "named w: $AUTO_JOIN_INDEX#3 (work_day, due_day)"}));
  EXPECT_NE(named.Plan.find("named w: index $AUTO_JOIN_INDEX#2 on (due_day, work_day)"), std::string::npos) << named.Plan;
  EXPECT_EQ(StoredIndices("named").size(), 2u);
  // A table of one row is read as it is; so is a table that one outer row reads once.
  const TRun one = Run(both("one"), Context.get());
  EXPECT_TRUE(one.Added.empty());
  EXPECT_NE(one.Plan.find("one w: scan"), std::string::npos) << one.Plan;
  const TRun once = Run("SELECT w.id FROM one p JOIN work w ON w.work_day = p.work_day AND w.due_day = p.due_day "
                        "ORDER BY w.id",
                        Context.get());
  TRows onceRows;
  for (const TRow& w : Work)
    if (w.WorkDay == 1 && w.DueDay == 11) onceRows.push_back(std::to_string(w.Id));
  ASSERT_FALSE(onceRows.empty());
  EXPECT_EQ(once.Rows, onceRows);
  EXPECT_TRUE(once.Added.empty());
  EXPECT_NE(once.Plan.find("work w: scan"), std::string::npos) << once.Plan;
  // An index of the table's own that begins with the columns serves; none is added. (The last
  // query's tables are closed first: a table in use takes no index.)
  FBlock.reset();
  ASSERT_EQ(Exec("CREATE INDEX ix_work_days ON work (work_day, due_day)"), "");
  const TRun indexed = Run(both("work"), Context.get());
  EXPECT_EQ(indexed.Rows, TRows{std::to_string(matches)});
  EXPECT_TRUE(indexed.Added.empty());
  EXPECT_NE(indexed.Plan.find("work w: index ix_work_days on (work_day, due_day)"), std::string::npos) << indexed.Plan;
}

// The rows an automatic index finds are those a scan finds: nulls in the key columns (which no
// equality matches, and which the index sorts first), keys repeated many times and whole rows
// repeated, in the JOIN form, the comma form and a LEFT join.
TEST_F(AutoJoinIndices, AnswersThroughAnAutomaticIndexAreThoseOfAScan) {
  using TKey = std::optional<int>;
  struct TNullRow {
    int Id;
    TKey D1, D2;
  };
  const auto day = [](const TKey& k) { return k ? TVariant::FromDate(kDay + *k) : TVariant(); };
  const auto make = [&](const std::string& aName, int aCount, int aMod1, int aMod2, bool aRepeat,
                        std::vector<TNullRow>& aRows) {
    ASSERT_EQ(Exec("CREATE TABLE " + aName + " (id INTEGER, d1 DATE, d2 DATE)"), "");
    std::vector<std::vector<TVariant>> values;
    for (int k = 1; k <= aCount; ++k) {
      TNullRow r{k, k % aMod1, k % aMod2};
      if (k % 5 == 0) r.D1.reset();
      if (k % 7 == 3) r.D2.reset();
      // Every tenth row twice, id and all.
      for (int copy = 0; copy < (aRepeat && k % 10 == 0 ? 2 : 1); ++copy) {
        aRows.push_back(r);
        values.push_back({r.Id, day(r.D1), day(r.D2)});
      }
    }
    Fill(aName, values);
  };
  std::vector<TNullRow> outer, inner;
  make("pn", 40, 4, 3, false, outer);
  make("wn", 250, 4, 3, true, inner);
  const auto same = [](const TKey& a, const TKey& b) { return a && b && *a == *b; };
  TRows joined, left;
  for (const TNullRow& p : outer) {
    int partners = 0;
    for (const TNullRow& w : inner)
      if (same(p.D1, w.D1) && same(p.D2, w.D2)) {
        joined.push_back(std::to_string(p.Id) + "|" + std::to_string(w.Id));
        ++partners;
      }
    left.push_back(std::to_string(p.Id) + "|" + std::to_string(partners));
  }
  std::sort(joined.begin(), joined.end());
  std::sort(left.begin(), left.end());
  ASSERT_GT(joined.size(), outer.size());
  const std::vector<std::string> added{"wn w: $AUTO_JOIN_INDEX#1 (d2, d1)", "wn w: $AUTO_JOIN_INDEX#2 (d1, d2)"};
  const struct {
    std::string Text;
    const TRows* Expected;
  } queries[] = {
      {"SELECT p.id, w.id FROM pn p JOIN wn w ON w.d1 = p.d1 AND w.d2 = p.d2", &joined},
      {"SELECT p.id, w.id FROM pn p, wn w WHERE w.d1 = p.d1 AND w.d2 = p.d2", &joined},
      {"SELECT p.id, COUNT(w.id) FROM pn p LEFT JOIN wn w ON w.d1 = p.d1 AND w.d2 = p.d2 GROUP BY p.id",
       &left},
  };
  for (const auto& q : queries) {
    TRun r = Run(q.Text, Context.get());
    std::sort(r.Rows.begin(), r.Rows.end());
    EXPECT_EQ(r.Rows, *q.Expected) << q.Text;
    EXPECT_EQ(r.Added, added) << q.Text << "\n" << r.Plan;
  }
}

// An automatic index whose rows would pass the statement's memory is not made: the inner table is
// read by scans and gives the same rows; with room the same statement indexes it, and the run's
// indices hold the memory only while they stand.
TEST_F(AutoJoinIndices, AnIndexPastTheStatementsMemoryIsNotMadeAndTheTableIsScanned) {
  ASSERT_EQ(Exec("CREATE TABLE wide (id INTEGER, work_day DATE, due_day DATE)"), "");
  constexpr int kWide = 40000;
  std::vector<std::vector<TVariant>> values;
  for (int k = 1; k <= kWide; ++k) values.push_back({k, TVariant::FromDate(kDay + k % 7), TVariant::FromDate(kDay + 10 + k % 6)});
  Fill("wide", values);
  TRows expected;
  for (const TRow& p : Plan) {
    int partners = 0;
    for (int k = 1; k <= kWide; ++k) partners += k % 7 == p.WorkDay && 10 + k % 6 == p.DueDay;
    expected.push_back(std::to_string(p.Id) + "|" + std::to_string(partners));
  }
  std::sort(expected.begin(), expected.end());
  const std::string text =
      "SELECT p.id, COUNT(w.id) FROM plan p JOIN wide w ON w.work_day = p.work_day AND w.due_day = p.due_day "
      "GROUP BY p.id";
  const std::int64_t budget = nxSqlStatementMemoryBudget();
  auto run = [&](std::int64_t aBudget, std::int64_t& aHeldAfter) {
    nxSqlSetStatementMemoryBudget(aBudget);
    TnxSqlStatementMemoryScope scope;
    TRun r = Run(text, Context.get());
    std::sort(r.Rows.begin(), r.Rows.end());
    aHeldAfter = nxSqlCurrentStatementMemory()->Held.load();
    FBlock.reset();
    return r;
  };
  std::int64_t roomyHeld = 0, tightHeld = 0;
  // Each index of the 40 000 rows is estimated at about 2 MB, the result at one block of 1 MiB.
  const TRun roomy = run(std::int64_t(64) << 20, roomyHeld);
  const TRun tight = run(std::int64_t(3) << 19, tightHeld);
  nxSqlSetStatementMemoryBudget(budget);
  EXPECT_EQ(roomy.Rows, expected);
  EXPECT_EQ(roomy.Added, (std::vector<std::string>{"wide w: $AUTO_JOIN_INDEX#1 (due_day, work_day)",
                                                   "wide w: $AUTO_JOIN_INDEX#2 (work_day, due_day)"}));
  EXPECT_EQ(tight.Rows, expected);
  EXPECT_TRUE(tight.Added.empty()) << tight.Plan;
  EXPECT_NE(tight.Plan.find("wide w: scan"), std::string::npos) << tight.Plan;
  // The run removed its indices and gave their memory back: what the roomy run still held after it
  // is no more than the tight one's (the result's records).
  EXPECT_LE(roomyHeld, tightHeld);
}

// A local temporary table is this session's alone: it takes real indices, which its writes keep up
// to date and the next statement reads by as it finds them; nothing of them reaches a file.
TEST_F(AutoJoinIndices, LocalTemporaryTablesTakeRealIndicesThatLaterStatementsUse) {
  const std::map<std::string, std::string> files = FolderFiles();
  ASSERT_EQ(Exec("CREATE LOCAL TEMPORARY TABLE ##work (id INTEGER, work_day DATE, due_day DATE, crew VARCHAR(10), "
                 "area VARCHAR(10)); INSERT INTO ##work SELECT * FROM work"),
            "");
  const auto expected = [&](const std::vector<TRow>& aWork) {
    TRows r;
    for (const TRow& p : Plan)
      for (const TRow& w : aWork)
        if (p.WorkDay == w.WorkDay && p.DueDay == w.DueDay)
          r.push_back(std::to_string(p.Id) + "|" + std::to_string(w.Id));
    return r;
  };
  const std::string text = "SELECT p.id, w.id FROM plan p JOIN ##work w ON w.work_day = p.work_day AND "
                           "w.due_day = p.due_day ORDER BY p.id, w.id";
  const TRun first = Run(text, Context.get());
  EXPECT_EQ(first.Rows, expected(Work));
  EXPECT_EQ(first.Added, (std::vector<std::string>{"##work w: $AUTO_JOIN_INDEX#1 (due_day, work_day)",
                                                   "##work w: $AUTO_JOIN_INDEX#2 (work_day, due_day)"}));
  EXPECT_NE(first.Plan.find("##work w: index $AUTO_JOIN_INDEX#1 on (due_day, work_day)"), std::string::npos)
      << first.Plan;
  // The table keeps them after the run; the next run adds none and reads by the first.
  const std::vector<std::string> indices{"Sequential Access Index", "$AUTO_JOIN_INDEX#1", "$AUTO_JOIN_INDEX#2"};
  EXPECT_EQ(StoredIndices("##work"), indices);
  const TRun again = Again(Context.get());
  EXPECT_EQ(again.Rows, first.Rows);
  EXPECT_TRUE(again.Added.empty());
  EXPECT_NE(again.Plan.find("##work w: index $AUTO_JOIN_INDEX#1 on (due_day, work_day)"), std::string::npos)
      << again.Plan;
  // Rows written since are found through them, rows deleted are not.
  FBlock.reset();
  std::vector<TRow> work = Work;
  work.push_back({1001, 1, 11, "c1", "a1"});
  work.push_back({1002, 1, 11, "c2", "a2"});
  ASSERT_EQ(Exec("INSERT INTO ##work VALUES (1001, DATE '2023-03-02', DATE '2023-03-12', 'c1', 'a1');"
                 "INSERT INTO ##work VALUES (1002, DATE '2023-03-02', DATE '2023-03-12', 'c2', 'a2');"
                 "DELETE FROM ##work WHERE id < 20"),
            "");
  std::erase_if(work, [](const TRow& w) { return w.Id < 20; });
  const TRun changed = Run(text, Context.get());
  EXPECT_EQ(changed.Rows, expected(work));
  EXPECT_TRUE(changed.Added.empty());
  EXPECT_NE(changed.Plan.find("##work w: index $AUTO_JOIN_INDEX#1"), std::string::npos) << changed.Plan;
  // Texts (without the hash join) that differ by case and accents only: the index's keys compare
  // as the column's equality does, so the answer is that of the same query read without indices.
  FBlock.reset();
  std::string texts =
      "DROP TABLE ##work; CREATE LOCAL TEMPORARY TABLE ##work (id INTEGER, work_day DATE, due_day DATE, "
      "crew VARCHAR(10), area VARCHAR(10)); INSERT INTO ##work SELECT * FROM work;"
      "CREATE LOCAL TEMPORARY TABLE ##crews (crew VARCHAR(10), area VARCHAR(10))";
  const char* const words[] = {"ch", "Ch", "CH", "c", "h", "\u010c\u00e1p", "\u010d\u00e1p", "cap", "Cap", "c1"};
  int n = 0;
  for (const char* crew : words)
    for (const char* area : {"a1", "A1", "\u00e11"}) {
      const std::string row = std::string("'") + crew + "', '" + area + "'";
      texts += "; INSERT INTO ##crews VALUES (" + row + ")";
      if (++n % 3 == 0)
        texts += "; INSERT INTO ##work VALUES (" + std::to_string(5000 + n) + ", NULL, NULL, " + row + ")";
    }
  ASSERT_EQ(Exec(texts), "");
  // The same equalities on expressions of the inner columns bind no key: the table is scanned.
  const TRun bare = Run("SELECT p.crew, p.area, w.id FROM ##crews p JOIN ##work w ON w.crew || '' = p.crew AND "
                        "w.area || '' = p.area ORDER BY 1, 2, 3",
                        NoHash.get());
  EXPECT_NE(bare.Plan.find("##work w: scan"), std::string::npos) << bare.Plan;
  const TRun indexed = Run("SELECT p.crew, p.area, w.id FROM ##crews p JOIN ##work w ON w.crew = p.crew AND "
                           "w.area = p.area ORDER BY 1, 2, 3",
                           NoHash.get());
  EXPECT_EQ(indexed.Rows, bare.Rows);
  EXPECT_GT(indexed.Rows.size(), 10u);
  EXPECT_NE(indexed.Plan.find("##work w: index $AUTO_JOIN_INDEX#1 on (area, crew)"), std::string::npos)
      << indexed.Plan;
  EXPECT_EQ(Again(NoHash.get()).Rows, bare.Rows);
  FBlock.reset();
  ASSERT_EQ(Exec("DROP TABLE ##crews"), "");
  // Indexed while the same table is being read: by itself in a join, and by an outer query
  // whose sub-query joins it.
  FBlock.reset();
  ASSERT_EQ(Exec("DROP TABLE ##work; CREATE LOCAL TEMPORARY TABLE ##work (id INTEGER, work_day DATE, due_day DATE, "
                 "crew VARCHAR(10), area VARCHAR(10)); INSERT INTO ##work SELECT * FROM work"),
            "");
  std::int64_t pairs = 0, outer = 0;
  for (const TRow& a : Work) {
    bool any = false;
    for (const TRow& b : Work) pairs += a.WorkDay == b.WorkDay && a.DueDay == b.DueDay;
    for (const TRow& p : Plan) any = any || (p.WorkDay == a.WorkDay && p.DueDay == a.DueDay);
    outer += any;
  }
  const TRun self = Run("SELECT COUNT(*) FROM ##work a JOIN ##work b ON b.work_day = a.work_day AND "
                        "b.due_day = a.due_day",
                        Context.get());
  EXPECT_EQ(self.Rows, TRows{std::to_string(pairs)}) << self.Plan;
  EXPECT_EQ(StoredIndices("##work"), indices);
  FBlock.reset();
  ASSERT_EQ(Exec("DROP TABLE ##work; CREATE LOCAL TEMPORARY TABLE ##work (id INTEGER, work_day DATE, due_day DATE, "
                 "crew VARCHAR(10), area VARCHAR(10)); INSERT INTO ##work SELECT * FROM work"),
            "");
  const TRun nested = Run("SELECT COUNT(*) FROM ##work x WHERE EXISTS (SELECT 1 FROM plan p JOIN ##work w ON "
                          "w.work_day = p.work_day AND w.due_day = p.due_day WHERE w.id = x.id)",
                          Context.get());
  EXPECT_EQ(nested.Rows, TRows{std::to_string(outer)}) << nested.Plan;
  EXPECT_NE(nested.Plan.find("##work w: index $AUTO_JOIN_INDEX#1"), std::string::npos) << nested.Plan;
  EXPECT_EQ(StoredIndices("##work"), indices);
  FBlock.reset();
  ASSERT_EQ(Exec("DROP TABLE ##work"), "");
  EXPECT_TRUE(FolderFiles() == files);
}

// A transaction rolled back, or a statement that fails after the index was made, leaves the table
// either with a sound index or without one, and every later answer right.
TEST_F(AutoJoinIndices, TemporaryTableIndicesSurviveRollbacksAndFailedStatements) {
  const std::string join = "FROM plan p JOIN ##work w ON w.work_day = p.work_day AND w.due_day = p.due_day";
  std::int64_t count = 0;
  for (const TRow& p : Plan)
    for (const TRow& w : Work)
      if (p.WorkDay == w.WorkDay && p.DueDay == w.DueDay) ++count;
  ASSERT_EQ(Exec("CREATE LOCAL TEMPORARY TABLE ##work (id INTEGER, work_day DATE, due_day DATE, crew VARCHAR(10), "
                 "area VARCHAR(10)); INSERT INTO ##work SELECT * FROM work"),
            "");
  // Inside a transaction the run indexes the table for itself alone; a statement that fails after
  // its run added real indices leaves them, whole.
  const std::vector<std::string> seq{"Sequential Access Index"},
      added{"Sequential Access Index", "$AUTO_JOIN_INDEX#1", "$AUTO_JOIN_INDEX#2"};
  const struct {
    std::string Script;
    const std::vector<std::string>* Indices;
  } scripts[] = {
      {"START TRANSACTION; SELECT COUNT(*) " + join + "; ROLLBACK", &seq},
      {"START TRANSACTION; SELECT COUNT(*) " + join + "; COMMIT", &seq},
      {"SELECT p.id / (p.id - 7) " + join, &added},
  };
  for (const auto& [script, indices] : scripts) {
    Exec(script);
    EXPECT_EQ(StoredIndices("##work"), *indices) << script;
    EXPECT_EQ(Run("SELECT COUNT(*) " + join, Context.get()).Rows, TRows{std::to_string(count)}) << script;
    FBlock.reset();
    ASSERT_EQ(Exec("INSERT INTO ##work VALUES (2000, DATE '2023-03-02', DATE '2023-03-12', 'c1', 'a1')"), "");
    ++count;
    EXPECT_EQ(Run("SELECT COUNT(*) " + join, Context.get()).Rows, TRows{std::to_string(count)}) << script;
    FBlock.reset();
    ASSERT_EQ(Exec("DROP TABLE ##work; CREATE LOCAL TEMPORARY TABLE ##work (id INTEGER, work_day DATE, due_day DATE, "
                   "crew VARCHAR(10), area VARCHAR(10)); INSERT INTO ##work SELECT * FROM work"),
              "");
    --count;
  }
}

// The statement's verbose log tells what the planner looked at, what it suggested and what it
// added, in that order; a table too small for an index says so.
TEST_F(AutoJoinIndices, TheVerboseLogNamesEveryIndexSuggestedAndAdded) {
  const auto log = [&](const std::string& aText) {
    Run("#L+ #V+ " + aText, Context.get());
    std::vector<std::string> r;
    if (FBlock->LogList())
      for (const std::string& l : FBlock->LogList()->Lines()) r.push_back(l.size() > 9 ? l.substr(9) : std::string());
    return r;
  };
  // Each expected line is found after the one before it (as a part of the line: the log indents).
  const auto inOrder = [](const std::vector<std::string>& aLog, const std::vector<std::string>& aExpected) {
    std::size_t at = 0;
    for (const std::string& e : aExpected) {
      while (at < aLog.size() && aLog[at].find(e) == std::string::npos) ++at;
      if (at == aLog.size()) return ::testing::AssertionFailure() << "missing in order: " << e;
      ++at;
    }
    return ::testing::AssertionSuccess();
  };
  const std::vector<std::string> added =
      log("SELECT COUNT(*) FROM plan p JOIN work w ON w.work_day = p.work_day AND w.due_day = p.due_day");
  EXPECT_TRUE(inOrder(added, {"Looking for possible index additions", "Table: work w", "Suggested key:", "0:due_day",
                              "1:work_day", " Adding index to table work w (due_day, work_day)", " elapsed:",
                              "Suggested key:", "0:work_day", "1:due_day",
                              " Adding index to table work w (work_day, due_day)", " elapsed:"}))
      << ::testing::PrintToString(added);
  const std::vector<std::string> small =
      log("SELECT COUNT(*) FROM plan p JOIN one w ON w.work_day = p.work_day AND w.due_day = p.due_day");
  EXPECT_TRUE(inOrder(small, {"Looking for possible index additions", "Table: one w", "Table too small"}))
      << ::testing::PrintToString(small);
  for (const std::string& l : small) EXPECT_EQ(l.find("Adding index"), std::string::npos) << l;
}


// Outer rows whose keys rise (an outer table read through its index on the key, or looked up in
// key order) find their partners in an integer index by reading on from the partners of the key
// before: the rows must be those of a look-up per key wherever the keys skip entries (a few, or a
// long run of keys no outer row has), repeat, find nothing, lie past the index's last entry or
// meet entries with a null key; with a left join's completion between them, an anti-join that
// stops at the first partner, keys of two parts, a key part beyond the inner column's range, a
// third level, and an outer table read in its own order (keys falling between runs that rise).
class RisingKeys : public QueryFixture {
protected:
  static constexpr int kLast = 1500;
  struct TParent {
    std::optional<int> Id, Grp;
    std::string Name;
  };
  struct TKid {
    int Id;
    std::optional<int> Pid;
    int Part;
    bool Deleted = false;
  };

  void SetUp() override {
    QueryFixture::SetUp();
    nxSqlInstallBuilder();
    Stmt = NewSqlStatement(Engine, Db);
    ASSERT_EQ(Exec("CREATE TABLE parents (id INTEGER, grp INTEGER, name VARCHAR(10));"
                   "CREATE TABLE kids1 (id INTEGER, pid INTEGER, part SMALLINT);"
                   "CREATE TABLE kids2 (id INTEGER, pid INTEGER, part SMALLINT);"
                   "CREATE INDEX ix_parents_id ON parents (id);"
                   "CREATE INDEX ix_kids1_pid ON kids1 (pid);"
                   "CREATE INDEX ix_kids2_key ON kids2 (pid, part)"),
              "");
    // Parents in blocks of 50 rising ids, the blocks scrambled; every sixth id and a run of 61 ids
    // missing (their kids are entries no outer key finds); two ids twice, five without an id.
    auto add = [&](int id) {
      TParent p;
      p.Id = id;
      if (id % 11 != 4) p.Grp = id % 13 == 2 ? 70000 : id % 3;
      p.Name = "p" + std::to_string(id % 17);
      Parents.push_back(p);
    };
    constexpr int kBlocks = (kLast + 20) / 50 + 1;
    for (int b = 0; b < kBlocks; ++b) {
      const int block = (b * 7) % kBlocks;
      for (int id = block * 50 + 1; id <= block * 50 + 50 && id <= kLast + 20; ++id)
        if (id % 6 != 0 && (id < 700 || id > 760)) add(id);
    }
    add(101);
    add(1201);
    for (int i = 0; i < 5; ++i) Parents.push_back({std::nullopt, i % 3, "bez"});
    // Kids: none, up to three or sixty a key (a group across leaves), also for the missing ids;
    // thirty without a parent's id.
    int next = 1;
    for (int p = 1; p <= kLast; ++p) {
      const int n = p % 7 == 3 ? 0 : p % 97 == 5 ? 60 : p % 4;
      for (int j = 0; j < n; ++j) Kids.push_back({next++, p, j % 3});
    }
    for (int j = 0; j < 30; ++j) Kids.push_back({next++, std::nullopt, j % 3});
    std::vector<std::vector<TVariant>> parents, kids;
    auto opt = [](const std::optional<int>& v) { return v ? TVariant(*v) : TVariant::Null(); };
    for (const TParent& p : Parents) parents.push_back({opt(p.Id), opt(p.Grp), TVariant(p.Name)});
    // Stored out of key order: the index, not the records, orders the entries.
    ASSERT_NE(Kids.size() % 733, 0u);  // 733 is prime: the order below is a permutation
    for (std::size_t i = 0; i < Kids.size(); ++i) {
      const TKid& k = Kids[(i * 733) % Kids.size()];
      kids.push_back({k.Id, opt(k.Pid), k.Part});
    }
    Fill("parents", parents);
    Fill("kids1", kids);
    Fill("kids2", kids);
  }
  void TearDown() override {
    FBlock.reset();
    TnxAbstractServerObject::Free(Stmt);
    QueryFixture::TearDown();
  }
  std::string Exec(const std::string& aText) { return StatementExec(Stmt, aText); }
  TRows Run(const std::string& aText, std::string& aPlan) {
    FBlock = nxSqlCompile(aText);
    auto* q = dynamic_cast<TnxSqlTableExp*>(FBlock->StatementList().front());
    if (!q) {
      ADD_FAILURE() << "no query: " << aText;
      return {};
    }
    FBlock->BindDatabase(Proxy, nullptr);
    ++Context->ContextID;
    TRows rows = TableRows(q->GetResultTable(Context.get(), true));
    aPlan.clear();
    for (const std::string& l : nxSqlQueryPlan(q)) aPlan += l + "\n";
    std::sort(rows.begin(), rows.end());
    return rows;
  }
  static std::string Text(const std::optional<int>& v) { return v ? std::to_string(*v) : "∅"; }

  std::vector<TParent> Parents;
  std::vector<TKid> Kids;
  TnxSqlEngine Engine;
  TnxSqlStatement* Stmt = nullptr;
  std::unique_ptr<TnxSqlBlock> FBlock;
};

TEST_F(RisingKeys, PartnersFoundByReadingOnAreThoseOfALookUpPerKey) {
  // The kids of a parent: of its id alone, or of its id and group (kids2's two-part key).
  auto partners = [&](const TParent& p, bool aTwoParts) {
    std::vector<const TKid*> r;
    for (const TKid& k : Kids)
      if (!k.Deleted && p.Id && k.Pid == p.Id && (!aTwoParts || (p.Grp && k.Part == *p.Grp))) r.push_back(&k);
    return r;
  };
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "as filled" : "after deletes");
    for (bool left : {true, false})
      for (bool twoParts : {false, true})
        for (bool whole : {false, true}) {
          const std::string text =
              std::string("SELECT p.id, p.name, k.id FROM parents p ") + (left ? "LEFT " : "") + "JOIN " +
              (twoParts ? "kids2" : "kids1") + " k ON k.pid = p.id" + (twoParts ? " AND p.grp = k.part" : "") +
              (whole ? "" : " WHERE p.id BETWEEN 1 AND " + std::to_string(kLast + 20));
          SCOPED_TRACE(text);
          TRows want;
          for (const TParent& p : Parents) {
            if (!whole && !p.Id) continue;
            const std::vector<const TKid*> ks = partners(p, twoParts);
            for (const TKid* k : ks) want.push_back(Text(p.Id) + "|" + p.Name + "|" + std::to_string(k->Id));
            if (ks.empty() && left) want.push_back(Text(p.Id) + "|" + p.Name + "|∅");
          }
          std::sort(want.begin(), want.end());
          std::string plan;
          EXPECT_EQ(Run(text, plan), want);
          EXPECT_NE(plan.find(twoParts ? "kids2 k: index ix_kids2_key on (pid, part)" : "kids1 k: index ix_kids1_pid on (pid)"),
                    std::string::npos)
              << plan;
        }
    {
      // Only the parents without kids: each outer row stops at its first partner.
      TRows want;
      for (const TParent& p : Parents)
        if (p.Id && partners(p, false).empty()) want.push_back(Text(p.Id));
      std::sort(want.begin(), want.end());
      std::string plan;
      EXPECT_EQ(Run("SELECT p.id FROM parents p LEFT JOIN kids1 k ON k.pid = p.id WHERE p.id >= 1 AND k.pid IS NULL", plan),
                want);
    }
    {
      // Two sources of one SELECT: the parents in their stored order, rising block by block.
      TRows want;
      for (const TParent& p : Parents)
        for (const TKid* k : partners(p, true)) want.push_back(Text(p.Id) + "|" + std::to_string(k->Id));
      std::sort(want.begin(), want.end());
      std::string plan;
      EXPECT_EQ(Run("SELECT p.id, k.id FROM parents p, kids2 k WHERE k.pid = p.id AND k.part = p.grp", plan), want);
    }
    {
      // A third level looked up from the second: kids2 at each kid's key.
      TRows want;
      for (const TParent& p : Parents) {
        if (!p.Id || *p.Id > 400) continue;
        for (const TKid* k : partners(p, false))
          for (const TKid& k2 : Kids)
            if (!k2.Deleted && k2.Pid == k->Pid && k2.Part == k->Part)
              want.push_back(Text(p.Id) + "|" + std::to_string(k->Id) + "|" + std::to_string(k2.Id));
      }
      std::sort(want.begin(), want.end());
      std::string plan;
      EXPECT_EQ(Run("SELECT p.id, k.id, k2.id FROM parents p JOIN kids1 k ON k.pid = p.id"
                    " JOIN kids2 k2 ON k2.pid = k.pid AND k2.part = k.part WHERE p.id BETWEEN 1 AND 400",
                    plan),
                want);
    }
    // Runs of entries that no key finds, at the start of groups and inside the long ones.
    for (TKid& k : Kids)
      if (k.Id % 5 == 0 || (k.Pid && *k.Pid % 97 == 5 && k.Id % 3 != 0)) k.Deleted = true;
    ASSERT_EQ(Exec("DELETE FROM kids1 WHERE (id - (id / 5) * 5 = 0) OR (pid - (pid / 97) * 97 = 5 AND id - (id / 3) * 3 <> 0);"
                   "DELETE FROM kids2 WHERE (id - (id / 5) * 5 = 0) OR (pid - (pid / 97) * 97 = 5 AND id - (id / 3) * 3 <> 0)"),
              "");
  }
}

}  // namespace
