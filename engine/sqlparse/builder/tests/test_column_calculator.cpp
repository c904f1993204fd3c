// Calculated columns: an expression text computes its value over raw records of a table, and a
// text that would be anything but one expression is refused before anything runs.

#include "engine/sqleval/nxsqlTableExpColumnCalc.h"
#include "engine/sqleval/tests/QueryTestKit.h"
#include "engine/sqlparse/builder/nxsqlCompile.h"

using namespace korvi;
using namespace korvi::test;

namespace {

class ColumnCalculator : public QueryFixture {
protected:
  void SetUp() override {
    QueryFixture::SetUp();
    nxSqlInstallBuilder();
    MakeTable("Trees", {{"Id", nxtInt32}, {"Kind", nxtInt32}, {"Name", nxtNullString, 20}, {"Height", nxtDouble}}, {{0}},
              true);
    Fill("Trees", {{1, 10, "buk", 2.5}, {2, TVariant::Null(), "dub", 12.0}, {3, 30, TVariant::Null(), TVariant::Null()}});
  }
  // The calculator's value for every record of Trees, in key order, as text.
  std::vector<std::string> Values(const std::string& aText) {
    auto t = Open("Trees");
    TnxSqlColumnCalculator calc(t->FieldsDescriptor(), Proxy, aText);
    std::vector<std::string> out;
    for (bool ok = t->First(); ok; ok = t->Next()) out.push_back(CellText(calc.GetValue(t->RecordBuffer())));
    return out;
  }
};

TEST_F(ColumnCalculator, ComputesEveryRecordsValueFromItsOwnColumns) {
  struct TCase {
    const char* Text;
    std::vector<std::string> Values;
  } cases[] = {
      {"Id * 10 + 1", {"11", "21", "31"}},
      {"Kind + Id", {"11", "∅", "33"}},
      {"Name || '!'", {"buk!", "dub!", "∅"}},
      {"COALESCE(Name, 'bez jména')", {"buk", "dub", "bez jména"}},
      {"CASE WHEN Height > 10 THEN 'vysoký' ELSE 'nízký' END", {"nízký", "vysoký", "nízký"}},
      {"Height > 2 AND Kind IS NOT NULL", {"1", "0", "∅"}},
      {"UPPER(Name)", {"BUK", "DUB", "∅"}},
  };
  for (const TCase& c : cases) EXPECT_EQ(Values(c.Text), c.Values) << c.Text;
}

TEST_F(ColumnCalculator, RefusesAnythingButOneExpression) {
  auto t = Open("Trees");
  const char* refused[] = {
      // another statement after the expression
      "Id; DELETE FROM Trees",
      "Id; SELECT * FROM Trees",
      // clauses the expression's statement must not grow
      "Id > 1 ORDER BY Id",
      "Id > 1 GROUP BY Id",
      "Id > 1 GROUP BY Id HAVING COUNT(*) > 0",
      // a second query joined to the first
      "Id > 1 UNION SELECT * FROM Trees",
      "Id > 1 EXCEPT SELECT * FROM Trees",
      // nothing, or not an expression
      "",
      ";",
      "Id,",
      // names that are no column of the records
      "Nonexistent + 1",
  };
  for (const char* text : refused) {
    EXPECT_THROW(TnxSqlColumnCalculator(t->FieldsDescriptor(), Proxy, text), EnxBaseException) << text;
  }
  // The table is untouched by everything refused.
  std::int32_t n = 0;
  for (bool ok = t->First(); ok; ok = t->Next()) ++n;
  EXPECT_EQ(n, 3);
}

TEST_F(ColumnCalculator, ShapeCheckNamesWhatTheTextAdded) {
  struct TCase {
    const char* Text;
    const char* Says;
  } cases[] = {
      {"SELECT * FROM x WHERE a = 1; SELECT * FROM x WHERE b = 2;", "more than one statement"},
      {"SELECT * FROM x WHERE a = 1 ORDER BY a;", "adds a clause"},
      {"SELECT DISTINCT * FROM x WHERE a = 1;", "adds a clause"},
      {"SELECT TOP 1 * FROM x WHERE a = 1;", "adds a clause"},
      {"SELECT a FROM x WHERE a = 1;", "select list"},
      {"SELECT * FROM y WHERE a = 1;", "source table"},
      {"SELECT * FROM x, y WHERE a = 1;", "source table"},
      {"SELECT * FROM x;", "empty"},
  };
  for (const TCase& c : cases) {
    std::unique_ptr<TnxSqlBlock> b = nxSqlCompile(c.Text);
    try {
      nxSqlSingleWhereOf(b.get());
      ADD_FAILURE() << c.Text << " was taken";
    } catch (const EnxBaseException& e) {
      EXPECT_NE(e.ErrorString().find(c.Says), std::string::npos) << c.Text << ": " << e.ErrorString();
    }
  }
  std::unique_ptr<TnxSqlBlock> ok = nxSqlCompile("SELECT * FROM x WHERE a = 1;");
  ASSERT_NE(nxSqlSingleWhereOf(ok.get()), nullptr);
  EXPECT_EQ(nxSqlSingleWhereOf(ok.get())->ToString().find("a = 1"), 1u);
}

}  // namespace
