// Queries with ORDER BY make their records straight from the rows they read (a join streamed to
// them included), with only the sort keys taken as values, and write the records in the keys'
// order. Each query here runs that way and as values (the switch $SQL$NO_STRAIGHT_SORT) and must
// give the same rows in the same order: duplicate keys keep their reading order, nulls stand where
// the key puts them, texts compare by their collation and case rules, keys that are no result
// column, descending keys, rows that come in order already and rows that come through an index of
// the order; again after deletes, inside a transaction that changed the tables, and a second time
// into a result table that held the first run's rows. The orders that leave rows out (NO NULLS,
// NULLS ONLY), TOP and DISTINCT keep the value path.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/sqlbuilder/nxsqlCompile.h"
#include "engine/sqlbuilder/tests/StatementTestKit.h"
#include "engine/sqleval/tests/QueryTestKit.h"
#include "engine/sqlrun/nxsqlEngine.h"

using namespace korvi;
using namespace korvi::test;

namespace {

using TRows = std::vector<std::string>;

class CompiledOrder : public QueryFixture, public ::testing::WithParamInterface<bool> {
protected:
  static bool Indexed() { return GetParam(); }

  void SetUp() override {
    QueryFixture::SetUp();
    nxSqlInstallBuilder();
    Stmt = NewSqlStatement(Engine, Db);
    ASSERT_EQ(Exec("CREATE TABLE trees (id INTEGER, kind INTEGER, num INTEGER, name VARCHAR(20), planted DATE);"
                   "CREATE TABLE sel (id INTEGER, kind INTEGER, num INTEGER)"),
              "");
    if (Indexed()) {
      ASSERT_EQ(Exec("CREATE INDEX ix_trees_key ON trees (kind, num); CREATE INDEX ix_trees_id ON trees (id);"
                     "CREATE INDEX ix_sel_id ON sel (id)"),
                "");
    }
    // Trees stored out of id order; kinds repeat and every ninth is null; names differ by case and
    // accents only, some of them.
    const char* names[] = {"lípa", "Lípa", "lipa", "buk", "Buk", "dub", "javor", "Javor", "čimišník", "cedr"};
    std::vector<std::vector<TVariant>> trees, sel;
    for (int i = 0; i < 70; ++i) {
      const int id = (i * 37) % 71 + 1;
      trees.push_back({id, id % 9 == 0 ? TVariant::Null() : TVariant(id % 5), id % 7, names[id % 10],
                       id % 11 == 0 ? TVariant::Null() : TVariant::FromDate(44986 + id % 13)});
    }
    // The selection in id order: keys of trees (several trees each) and some no tree has.
    for (int j = 1; j <= 30; ++j) sel.push_back({j, j % 8 == 7 ? TVariant(99) : TVariant(j % 5), j % 7});
    Fill("trees", trees);
    Fill("sel", sel);
    Slow = std::make_unique<TnxSqlContext>(Proxy, 45000.5, nullptr);
    // The switch is a local of the context's own: the statements here declare nothing else.
    Slow->DefineLocals({{"$SQL$NO_STRAIGHT_SORT", &SwitchDef}});
    Slow->SetValue("$SQL$NO_STRAIGHT_SORT", TVariant(1), nullptr);
  }
  void TearDown() override {
    FBlock.reset();
    Slow.reset();
    TnxAbstractServerObject::Free(Stmt);
    QueryFixture::TearDown();
  }
  std::string Exec(const std::string& aText) { return StatementExec(Stmt, aText); }

  // The query's rows in the order its result gives them, twice (the second run writes into the
  // table that holds the first's rows), and whether its outermost SELECT made its rows straight.
  struct TRun {
    TRows Rows, Again;
    bool Straight = false;
  };
  TRun Run(const std::string& aText, TnxSqlContext* aContext) {
    TRun r;
    FBlock = nxSqlCompile(aText);
    auto* q = dynamic_cast<TnxSqlTableExp*>(FBlock->StatementList().front());
    if (!q) {
      ADD_FAILURE() << "no query: " << aText;
      return r;
    }
    FBlock->BindDatabase(Proxy, nullptr);
    ++aContext->ContextID;
    r.Rows = TableRows(q->GetResultTable(aContext, true));
    ++aContext->ContextID;
    r.Again = TableRows(q->GetResultTable(aContext, true));
    TnxSqlSELECT* outer = nullptr;
    q->Traverse(
        [&](TnxSqlNode* n, void*) {
          if (auto* s = dynamic_cast<TnxSqlSELECT*>(n); s && !outer) outer = s;
        },
        nullptr, true);
    r.Straight = outer && outer->MadeSortedStraight();
    return r;
  }

  // Every query both ways: the same rows in the same order, made straight where expected.
  void AllQueries() {
    struct TCase {
      std::string Text;
      bool Straight;
    };
    const std::string key = "(t.kind = s.kind) AND (t.num = s.num)";
    const TCase cases[] = {
        {"SELECT id, name FROM trees ORDER BY kind", true},
        {"SELECT id, kind, num FROM trees ORDER BY kind DESC, num", true},
        {"SELECT name FROM trees ORDER BY kind NULLS LAST, id DESC", true},
        {"SELECT id, name FROM trees ORDER BY name", true},
        {"SELECT id, name FROM trees ORDER BY name IGNORE CASE, id DESC", true},
        {"SELECT id, planted FROM trees ORDER BY planted DESC NULLS FIRST, id", true},
        {"SELECT id FROM trees ORDER BY id", true},
        {"SELECT id, kind FROM trees WHERE kind = 2 ORDER BY num, id", true},
        {"SELECT id, kind FROM trees WHERE 2 = kind AND num > 1 ORDER BY 2, 1 DESC", true},
        {"SELECT id, num + 1 FROM trees ORDER BY 2 DESC, id", true},
        // The selection read back: the rows come in sel's order already.
        {"SELECT t.* FROM sel AS s LEFT JOIN trees AS t ON " + key + " WHERE (NOT t.kind IS NULL) ORDER BY s.id", true},
        {"SELECT s.id, t.id FROM sel AS s LEFT JOIN trees AS t ON " + key + " ORDER BY s.id DESC, t.id", true},
        {"SELECT s.id, t.id FROM sel AS s JOIN trees AS t ON t.kind = s.kind ORDER BY t.id, s.id", true},
        {"SELECT s.id, t.name FROM sel s, trees t WHERE " + key + " ORDER BY t.name, s.id", true},
        // Orders that leave rows out, TOP and DISTINCT: the value path.
        {"SELECT id FROM trees ORDER BY kind NO NULLS, id", false},
        {"SELECT id FROM trees ORDER BY kind NULLS ONLY, id", false},
        {"SELECT TOP 5 id FROM trees ORDER BY name, id", false},
        {"SELECT DISTINCT kind FROM trees ORDER BY kind", false},
    };
    for (const TCase& c : cases) {
      SCOPED_TRACE(c.Text);
      const TRun fast = Run(c.Text, Context.get());
      const TRun slow = Run(c.Text, Slow.get());
      EXPECT_EQ(fast.Straight, c.Straight);
      EXPECT_FALSE(slow.Straight);
      EXPECT_FALSE(slow.Rows.empty());
      EXPECT_EQ(fast.Rows, slow.Rows);
      EXPECT_EQ(fast.Again, slow.Rows);
      EXPECT_EQ(slow.Again, slow.Rows);
    }
  }

  TnxSqlEngine Engine;
  TnxSqlStatement* Stmt = nullptr;
  std::unique_ptr<TnxSqlBlock> FBlock;
  TnxSqlParmDefInternal SwitchDef;
  std::unique_ptr<TnxSqlContext> Slow;
};

TEST_P(CompiledOrder, SortedRowsMadeStraightAreTheRowsMadeAsValues) {
  // The order itself, checked once against the rows as generated: the kinds descending with
  // their nulls last, then the numbers and ids.
  struct TKey {
    int Kind, Num, Id;  // Kind -1: null
  };
  std::vector<TKey> keys;
  for (int id = 1; id <= 71; ++id)
    keys.push_back({id % 9 == 0 ? -1 : id % 5, id % 7, id});
  // The 70 trees hold every id from 1 to 71 but the one (i * 37) % 71 + 1 never gives.
  std::vector<bool> used(72, false);
  for (int i = 0; i < 70; ++i) used[static_cast<std::size_t>((i * 37) % 71 + 1)] = true;
  std::erase_if(keys, [&](const TKey& k) { return !used[static_cast<std::size_t>(k.Id)]; });
  std::sort(keys.begin(), keys.end(), [](const TKey& a, const TKey& b) {
    if (a.Kind != b.Kind) return a.Kind >= 0 && (b.Kind < 0 || a.Kind > b.Kind);
    return a.Num != b.Num ? a.Num < b.Num : a.Id < b.Id;
  });
  TRows expected;
  for (const TKey& k : keys) expected.push_back((k.Kind < 0 ? std::string("∅") : std::to_string(k.Kind)) + "|" + std::to_string(k.Id));
  const TRun byKind = Run("SELECT kind, id FROM trees ORDER BY kind DESC NULLS LAST, num, id", Context.get());
  EXPECT_TRUE(byKind.Straight);
  EXPECT_EQ(byKind.Rows, expected);
  AllQueries();
}

TEST_P(CompiledOrder, DeletedAndUncommittedRowsAreSortedAsTheTransactionSeesThem) {
  ASSERT_EQ(Exec("DELETE FROM trees WHERE num = 1 OR id BETWEEN 20 AND 24; DELETE FROM sel WHERE id IN (3, 4)"), "");
  AllQueries();
  Start();
  ASSERT_EQ(Exec("INSERT INTO trees (id, kind, num, name) VALUES (100, 2, 3, 'lípa'), (101, NULL, 0, 'Buk'), "
                 "(102, 4, 6, 'dub');"
                 "UPDATE trees SET kind = 3 WHERE id < 10; DELETE FROM trees WHERE id BETWEEN 40 AND 45;"
                 "INSERT INTO sel VALUES (3, 2, 3), (31, 4, 6)"),
            "");
  AllQueries();
  ASSERT_EQ(Db->TransactionRollback(), 0u) << LastMessage();
  AllQueries();
}

TEST_P(CompiledOrder, LongSortedResultIsWrittenInItsOrderEveryTime) {
  // More records than a result holds in memory (4 MiB): written into the table, which the second
  // run finds holding the first run's rows; keys out of their order, many of them equal.
  ASSERT_EQ(Exec("CREATE TABLE longs (id INTEGER, k INTEGER, pad VARCHAR(1000))"), "");
  std::vector<std::vector<TVariant>> longs;
  for (int i = 0; i < 5000; ++i) longs.push_back({i, (i * 7919) % 613, std::string(900, static_cast<char>('a' + i % 26))});
  Fill("longs", longs);
  for (const char* text : {"SELECT id, pad FROM longs ORDER BY k DESC", "SELECT id, k FROM longs ORDER BY pad, k"}) {
    SCOPED_TRACE(text);
    const TRun fast = Run(text, Context.get());
    const TRun slow = Run(text, Slow.get());
    EXPECT_TRUE(fast.Straight);
    ASSERT_EQ(slow.Rows.size(), 5000u);
    // Rows of a kilobyte each: compared without printing them.
    EXPECT_TRUE(fast.Rows == slow.Rows);
    EXPECT_TRUE(fast.Again == slow.Rows);
  }
}

INSTANTIATE_TEST_SUITE_P(Indices, CompiledOrder, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Indexed" : "Bare"; });

}  // namespace
