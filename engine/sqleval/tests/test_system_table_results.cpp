// Queries over the column list "#FIELDS" of many tables: the result is made into record blocks,
// held in memory and read from there; blocks of earlier results are used again. Every row must be
// the system table's own, whatever results came and went before and whatever is still open.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdDataDictionary.h"
#include "engine/sqleval/tests/QueryTestKit.h"
#include "engine/sqlrun/nxsqlSysTables.h"

using namespace korvi;
using namespace korvi::test;

namespace {

class SystemTableResults : public QueryFixture {
protected:
  // aTables tables of four to eight columns, Czech names of descriptions and text defaults.
  void MakeTables(int aTables, const std::string& aPrefix) {
    for (int t = 0; t < aTables; ++t) {
      TnxSqlFieldDefList defs;
      const int columns = 4 + t % 5;
      for (int c = 0; c < columns; ++c) {
        const bool text = c % 2 == 1;
        defs.AddField("Sloupec" + std::to_string(c), "Šířka koruny č. " + std::to_string(c), text ? nxtWideString : nxtInt32,
                      text ? 30 : 0, 0, 1, 1, c == 0, text ? dtLiteral : dtNull,
                      text ? TVariant(std::string("žlutá")) : TVariant(), false, nullptr, nullptr);
      }
      Proxy->CreateTable(nullptr, aPrefix + std::to_string(t), defs, {-1}, 0, 0, 0, "", "", "", "", {}, 0, 0, "", {}, {},
                         tsPersistent, false, false, false, false, false);
    }
  }
  // Every column of every row as the system table itself shows them, walked straight.
  std::vector<std::string> Walked() {
    std::unique_ptr<TnxSqlTableProxy> t(Proxy->TableByName(nullptr, "", "#FIELDS", "", somReadOnly, true, ""));
    return TableRows(t.get());
  }
  TnxSqlSELECT* AllFields() { return Select({{Star(), ""}}, {TableRef("#FIELDS")}); }
  // A statement freed by the test itself (the fixture frees the others at its end).
  std::unique_ptr<TnxSqlTableExp> Own(TnxSqlNode* aOperand) {
    auto te = std::make_unique<TnxSqlTableExp>(Block.get());
    te->SetOperand(aOperand);
    return te;
  }
  TnxSqlTableProxy* Run(TnxSqlTableExp* aQuery) {
    ++Context->ContextID;
    return aQuery->GetResultTable(Context.get(), true);
  }
  static std::string RowText(TnxSqlTableProxy* t) {
    std::string r;
    for (std::int32_t i = 0; i < t->FieldCount(); ++i) r += (i ? "|" : "") + CellText(t->FieldNC(i)->GetValue());
    return r;
  }
  static std::string Column(const std::string& aRow, std::size_t aColumn) {
    std::size_t at = 0;
    for (std::size_t c = 0; c < aColumn; ++c) at = aRow.find('|', at) + 1;
    return aRow.substr(at, aRow.find('|', at) - at);
  }
};

TEST_F(SystemTableResults, ListingsOfManyTablesAreTheSystemTablesRowsWhateverCameBefore) {
  // 1 500 rows of about a kilobyte: a result of two blocks, the last one written in part.
  MakeTables(250, "Vysadba");
  const std::vector<std::string> walked = Walked();
  ASSERT_EQ(walked.size(), 1500u);
  // The columns the dictionaries give, for the name, description and default of every column.
  {
    TStringList names;
    ASSERT_EQ(Db->TableGetList(names), 0u);
    std::vector<std::string> expected, shown;
    for (int i = 0; i < names.Count(); ++i) {
      TnxDataDictionary d;
      ASSERT_EQ(Db->TableGetDictionary(names.Strings(i), "", &d), 0u);
      for (int f = 0; f < d.FieldsDescriptor()->FieldCount(); ++f) {
        TnxFieldDescriptor* fd = d.FieldsDescriptor()->FieldDescriptor(f);
        expected.push_back(names.Strings(i) + "|" + fd->Name() + "|" + fd->Desc() + "|" +
                           (fd->DefaultValue() ? "'žlutá'" : "∅"));
      }
    }
    for (const std::string& r : walked)
      shown.push_back(Column(r, 1) + "|" + Column(r, 3) + "|" + Column(r, 11) + "|" + Column(r, 18));
    EXPECT_EQ(shown, expected);
  }

  {
    auto* t = Run(Statement(AllFields()));
    ASSERT_TRUE(t->HoldsRecords());
    ASSERT_GT(static_cast<std::size_t>(t->RecordLen()) * walked.size(), std::size_t(1) << 20);
  }
  // The same listing again and again: each run takes the blocks the one before gave back.
  for (int run = 0; run < 3; ++run) EXPECT_EQ(Rows(Statement(AllFields())), walked) << run;

  // A listing read in part and closed, then one read whole.
  for (std::size_t stop : {std::size_t(0), std::size_t(1), walked.size() / 2, walked.size() - 1}) {
    SCOPED_TRACE("stop " + std::to_string(stop));
    auto partly = Own(AllFields());
    TnxSqlTableProxy* t = Run(partly.get());
    std::size_t i = 0;
    for (bool ok = t->First(); ok && i <= stop; ok = t->Next(), ++i) ASSERT_EQ(RowText(t), walked[i]) << i;
    partly.reset();
    EXPECT_EQ(Rows(Statement(AllFields())), walked);
  }

  // Two listings open at once, read in turns, while a third one comes and goes between them: no
  // result reads another's records.
  auto first = Own(AllFields());
  auto second = Own(AllFields());
  TnxSqlTableProxy* a = Run(first.get());
  TnxSqlTableProxy* b = Run(second.get());
  std::vector<std::string> fromA, fromB;
  bool okA = a->First(), okB = b->First();
  for (std::size_t i = 0; okA || okB; ++i) {
    if (okA) fromA.push_back(RowText(a));
    if (okB) fromB.push_back(RowText(b));
    if (i == walked.size() / 3) {
      auto third = Own(AllFields());
      EXPECT_EQ(TableRows(Run(third.get())), walked);
    }
    if (okA) okA = a->Next();
    if (okB) okB = b->Next();
  }
  EXPECT_EQ(fromA, walked);
  EXPECT_EQ(fromB, walked);
}

TEST_F(SystemTableResults, ListingFollowsTablesChangedBetweenTwoListings) {
  MakeTables(60, "Zivotnost");
  const std::vector<std::string> before = Rows(Statement(AllFields()));
  EXPECT_EQ(before, Walked());
  // One table dropped and made again with other columns, one more made, while the first listing
  // is still open: the next listing shows the dictionaries as they are now.
  Proxy->DeleteTable("Zivotnost7");
  {
    TnxSqlFieldDefList defs;
    defs.AddField("Kod", "Kód ošetření", nxtWideString, 12, 0, 1, 1, true, dtLiteral, TVariant(std::string("řez")), false,
                  nullptr, nullptr);
    Proxy->CreateTable(nullptr, "Zivotnost7", defs, {-1}, 0, 0, 0, "", "", "", "", {}, 0, 0, "", {}, {}, tsPersistent,
                       false, false, false, false, false);
  }
  MakeTables(1, "Novy");
  const std::vector<std::string> after = Rows(Statement(AllFields()));
  EXPECT_EQ(after, Walked());
  EXPECT_NE(after, before);
  const auto kod = std::find_if(after.begin(), after.end(), [&](const std::string& r) {
    return Column(r, 1) == "Zivotnost7";
  });
  ASSERT_NE(kod, after.end());
  EXPECT_EQ(Column(*kod, 3), "Kod");
  EXPECT_EQ(Column(*kod, 11), "Kód ošetření");
  EXPECT_EQ(Column(*kod, 18), "'řez'");
  EXPECT_EQ(std::count_if(after.begin(), after.end(), [](const std::string& r) { return Column(r, 1) == "Zivotnost7"; }), 1);
  EXPECT_EQ(std::count_if(after.begin(), after.end(), [](const std::string& r) { return Column(r, 1) == "Novy0"; }), 4);
  // The list of tables reads the same dictionaries: the table's count of columns as it is now.
  auto* s = Select({{Col("COLUMNS"), ""}}, {TableRef("#TABLES")}, Cmp(Col("TABLE_NAME"), roEQ, Str("Zivotnost7")));
  EXPECT_EQ(Rows(Statement(s)), (std::vector<std::string>{"1"}));
}

TEST_F(SystemTableResults, FilterAndOrderOverTheListingKeepTheSystemTablesRows) {
  MakeTables(80, "Osetreni");
  const std::vector<std::string> walked = Walked();
  // Columns named like the system table's: the result of a query with fewer columns in another order.
  auto pick = [&](const std::vector<std::string>& aRows, auto aKeep) {
    std::vector<std::string> r;
    for (const std::string& row : aRows)
      if (aKeep(row)) r.push_back(Column(row, 3) + "|" + Column(row, 1) + "|" + Column(row, 11));
    return r;
  };
  auto items = [] {
    return std::vector<TSelectItem>{{Col("FIELD_NAME"), ""}, {Col("TABLE_NAME"), ""}, {Col("FIELD_DESC"), ""}};
  };
  // One table by name, its columns from the last to the first.
  {
    auto* s = Select(items(), {TableRef("#FIELDS")}, Cmp(Col("TABLE_NAME"), roEQ, Str("Osetreni13")));
    s->SetOrderList(OrderBy({OrderCol("FIELD_INDEX", "", true)}));
    std::vector<std::string> expected = pick(walked, [](const std::string& r) { return Column(r, 1) == "Osetreni13"; });
    std::reverse(expected.begin(), expected.end());
    ASSERT_EQ(expected.size(), 7u);
    EXPECT_EQ(Rows(Statement(s)), expected);
  }
  // Every table's third column (a filter on a number), sorted by table name descending.
  {
    auto* s = Select(items(), {TableRef("#FIELDS")}, Cmp(Col("FIELD_INDEX"), roEQ, Int(2)));
    s->SetOrderList(OrderBy({OrderCol("TABLE_NAME", "", true)}));
    std::vector<std::string> expected = pick(walked, [](const std::string& r) { return Column(r, 2) == "2"; });
    std::stable_sort(expected.begin(), expected.end(), [&](const std::string& x, const std::string& y) {
      return Column(x, 1) > Column(y, 1);
    });
    ASSERT_EQ(expected.size(), 80u);
    EXPECT_EQ(Rows(Statement(s)), expected);
  }
  // And the whole listing once more, after the sorted ones gave their blocks back.
  EXPECT_EQ(Rows(Statement(AllFields())), walked);
}

}  // namespace
