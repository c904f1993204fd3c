// SELECT over one and several tables: binding of names and wildcards, WHERE, DISTINCT, ORDER BY
// with null placement, TOP with start and percent, grouping with aggregates and HAVING, and the
// errors of binding.

#include <algorithm>
#include <cstring>
#include <functional>
#include <numeric>
#include <random>

#include "engine/sqleval/nxsqlTableExpRows.h"
#include "engine/sqleval/tests/QueryTestKit.h"

using namespace korvi;
using namespace korvi::test;

namespace {

class SelectTest : public QueryFixture {
protected:
  void SetUp() override {
    QueryFixture::SetUp();
    MakeTable("Trees", {{"Id", nxtInt32}, {"Kind", nxtInt32}, {"Name", nxtNullString, 20}}, {{0}}, true);
    Fill("Trees", {{1, 10, "buk"}, {2, 20, "dub"}, {3, 10, "Buk"}, {4, TVariant::Null(), "lípa"},
                   {5, 20, TVariant::Null()}, {6, 30, "dub"}});
    MakeTable("Kinds", {{"Kind", nxtInt32}, {"Title", nxtNullString, 20}}, {{0}});
    Fill("Kinds", {{10, "listnatý"}, {20, "jehličnatý"}, {40, "keř"}});
  }
};

TEST_F(SelectTest, StarWhereOrderAndTop) {
  auto* s = Select({{Star(), ""}}, {TableRef("Trees")}, Cmp(Col("Kind"), roEQ, Int(10)));
  EXPECT_EQ(Rows(Statement(s)), (std::vector<std::string>{"1|10|buk", "3|10|Buk"}));

  auto* o = Select({{Col("Name"), ""}, {Col("Id"), ""}}, {TableRef("Trees", "t")});
  o->SetOrderList(OrderBy({OrderCol("Kind", "t", true), OrderPos(2)}));
  o->FFixedLimitInt = 3;
  o->FFixedLimitStart = 2;
  // Kind descending with nulls first: 4 (null), 6, 2, 5, 1, 3; rows 2 to 4 of that order.
  EXPECT_EQ(Rows(Statement(o)), (std::vector<std::string>{"dub|6", "dub|2", "∅|5"}));
}

TEST_F(SelectTest, TopCountsAndPercents) {
  struct TCase {
    std::int32_t Count, Start;
    bool Percent;
    std::size_t Rows;
  } cases[] = {{0, -1, false, 0}, {2, -1, false, 2}, {10, -1, false, 6}, {3, 5, false, 2},
               {3, 7, false, 0},  {50, -1, true, 3}, {10, -1, true, 0},  {100, -1, true, 6}};
  for (const TCase& c : cases) {
    auto* s = Select({{Col("Id"), ""}}, {TableRef("Trees")});
    s->FFixedLimitInt = c.Count;
    s->FFixedLimitStart = c.Start;
    s->FLimitPercent = c.Percent;
    EXPECT_EQ(Rows(Statement(s)).size(), c.Rows) << c.Count << ", " << c.Start << (c.Percent ? " %" : "");
  }
  auto* bad = Select({{Col("Id"), ""}}, {TableRef("Trees")});
  bad->FFixedLimitInt = 5;
  bad->FFixedLimitStart = 0;
  EXPECT_EQ(ErrorOf([&] { Rows(Statement(bad)); }), "The optional start value on TOP must be 1 or greater");
}

TEST_F(SelectTest, TopFromExpressions) {
  auto* s = Select({{Col("Id"), ""}}, {TableRef("Trees")});
  s->SetOrderList(OrderBy({OrderPos(1, true)}));
  s->SetLimitIntExp(Add(Int(1), aoPlus, Int(1)));
  s->SetLimitStartExp(Int(2));
  TnxSqlTableExp* te = Statement(s);
  EXPECT_EQ(Rows(te), (std::vector<std::string>{"5", "4"}));
  std::unique_ptr<TnxSqlNode> back = RoundTrip(te, Block.get());
  ++Context->ContextID;
  EXPECT_EQ(TableRows(static_cast<TnxSqlTableExp*>(back.get())->GetResultTable(Context.get(), true)),
            (std::vector<std::string>{"5", "4"}));
  EXPECT_EQ(te->ToString(), "SELECT TOP 1 +  1, 2 Id FROM Trees ORDER BY 1 DESC");
  auto* bad = Select({{Col("Id"), ""}}, {TableRef("Trees")});
  bad->SetLimitIntExp(Int(-3));
  EXPECT_EQ(ErrorOf([&] { Rows(Statement(bad)); }), "TOP must specify a value >= 0");
}

TEST_F(SelectTest, DistinctAndNullPlacement) {
  auto* d = Select({{Col("Name"), ""}}, {TableRef("Trees")});
  d->FDistinct = true;
  d->SetOrderList(OrderBy({OrderPos(1, false, nbBottom)}));
  EXPECT_EQ(Rows(Statement(d)), (std::vector<std::string>{"buk", "Buk", "dub", "lípa", "∅"}));
  auto* wrong = Select({{Col("Name"), ""}}, {TableRef("Trees")});
  wrong->FDistinct = true;
  wrong->SetOrderList(OrderBy({OrderCol("Id")}));
  EXPECT_EQ(ErrorOf([&] { Rows(Statement(wrong)); }),
            "For DISTINCT queries, ORDER BY can list only items present in the selection list");
}

TEST_F(SelectTest, JoinsInTheFromListAndByJoinExpressions) {
  // Comma join with the condition in WHERE.
  auto* s = Select({{Col("Id", "t"), ""}, {Col("Title", "k"), ""}}, {TableRef("Trees", "t"), TableRef("Kinds", "k")},
                   Cmp(Col("Kind", "t"), roEQ, Col("Kind", "k")));
  s->SetOrderList(OrderBy({OrderPos(1)}));
  EXPECT_EQ(Rows(Statement(s)),
            (std::vector<std::string>{"1|listnatý", "2|jehličnatý", "3|listnatý", "5|jehličnatý"}));

  struct TCase {
    TnxSqlJoinType Type;
    std::vector<std::string> Rows;
  } cases[] = {
      {jtInner, {"1|10|listnatý", "2|20|jehličnatý", "3|10|listnatý", "5|20|jehličnatý"}},
      {jtLeftOuter,
       {"1|10|listnatý", "2|20|jehličnatý", "3|10|listnatý", "4|∅|∅", "5|20|jehličnatý", "6|30|∅"}},
      {jtRightOuter, {"∅|40|keř", "1|10|listnatý", "2|20|jehličnatý", "3|10|listnatý", "5|20|jehličnatý"}},
      {jtFullOuter,
       {"∅|40|keř", "1|10|listnatý", "2|20|jehličnatý", "3|10|listnatý", "4|∅|∅", "5|20|jehličnatý", "6|30|∅"}},
  };
  for (const TCase& c : cases) {
    for (bool usingKind : {false, true}) {
      TnxSqlJoinTableExp* j =
          usingKind ? Join(TableRef("Trees", "t"), c.Type, TableRef("Kinds", "k"), nullptr, {"Kind"})
                    : Join(TableRef("Trees", "t"), c.Type, TableRef("Kinds", "k"),
                           Cmp(Col("Kind", "t"), roEQ, Col("Kind", "k")));
      // With USING the one Kind column is the left value or, where there is none, the right one.
      auto* q = Select({{Col("Id", "t"), ""}, {usingKind ? Col("Kind") : Col("Kind", "t"), ""}, {Col("Title"), ""}},
                       {JoinRef(j)});
      q->SetOrderList(OrderBy({OrderPos(1), OrderPos(2)}));
      std::vector<std::string> want = c.Rows;
      if (!usingKind)
        for (std::string& r : want)
          if (r.rfind("∅|40", 0) == 0) r = "∅|∅|keř";
      EXPECT_EQ(Rows(Statement(q)), want) << c.Type << (usingKind ? " USING" : " ON");
    }
  }
}

// The USING column's value comes from whichever side has one, also where the sides store it in
// other widths (a small integer on one side, a wider one or a BIGINT on the other) and in either
// order: the values, not the bytes of one side read as the other's.
TEST_F(SelectTest, UsingColumnOfSidesOfOtherWidthsKeepsItsValues) {
  MakeTable("Kinds16", {{"Kind", nxtInt16}, {"Title", nxtNullString, 20}});
  Fill("Kinds16", {{10, "listnatý"}, {-20, "záporný"}, {40, "keř"}, {TVariant::Null(), "bez druhu"}});
  MakeTable("Kinds64", {{"Kind", nxtInt64}, {"Title", nxtNullString, 20}});
  Fill("Kinds64", {{10, "listnatý"}, {4000000000LL, "velký"}, {TVariant::Null(), "bez druhu"}});
  struct TCase {
    const char* Left;
    const char* Right;
    std::vector<std::string> Rows;
  } cases[] = {
      {"Trees", "Kinds16",
       {"-20|∅|záporný", "10|1|listnatý", "10|3|listnatý", "20|2|∅", "20|5|∅", "30|6|∅", "40|∅|keř", "∅|4|∅",
        "∅|∅|bez druhu"}},
      {"Kinds16", "Trees",
       {"-20|∅|záporný", "10|1|listnatý", "10|3|listnatý", "20|2|∅", "20|5|∅", "30|6|∅", "40|∅|keř", "∅|4|∅",
        "∅|∅|bez druhu"}},
      {"Kinds64", "Trees",
       {"10|1|listnatý", "10|3|listnatý", "20|2|∅", "20|5|∅", "30|6|∅", "4000000000|∅|velký", "∅|4|∅",
        "∅|∅|bez druhu"}},
  };
  for (const TCase& c : cases) {
    const bool treesLeft = std::string(c.Left) == "Trees";
    TnxSqlJoinTableExp* j = Join(TableRef(c.Left, treesLeft ? "t" : "k"), jtFullOuter,
                                 TableRef(c.Right, treesLeft ? "k" : "t"), nullptr, {"Kind"});
    auto* q = Select({{Col("Kind"), ""}, {Col("Id", "t"), ""}, {Col("Title", "k"), ""}}, {JoinRef(j)});
    std::vector<std::string> got = Rows(Statement(q));
    std::sort(got.begin(), got.end());
    std::vector<std::string> want = c.Rows;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want) << c.Left << " FULL JOIN " << c.Right;
  }
}

TEST_F(SelectTest, StarOverUsingJoinListsTheJoinColumnOnce) {
  auto* q = Select({{Star(), ""}},
                   {JoinRef(Join(TableRef("Trees", "t"), jtInner, TableRef("Kinds", "k"), nullptr, {"Kind"}))});
  auto* te = Statement(q);
  TnxSqlTableProxy* r = te->GetResultTable(Context.get(), false);
  ASSERT_EQ(r->FieldCount(), 4);
  EXPECT_EQ(r->FieldNC(1)->Name(), "Kind");
  EXPECT_EQ(r->FieldNC(3)->Name(), "Title");
  auto* t = Select({{Star("k"), ""}}, {TableRef("Trees", "t"), TableRef("Kinds", "k")});
  EXPECT_EQ(Statement(t)->GetResultTable(Context.get(), false)->FieldCount(), 2);
  auto* bad = Select({{Star("x"), ""}}, {TableRef("Trees", "t")});
  TnxSqlTableExp* badStatement = Statement(bad);
  const std::string written = badStatement->ToString();
  // A failed binding leaves the list as written: the next one fails the same way, the text stays.
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_EQ(ErrorOf([&] { badStatement->GetResultTable(Context.get(), false); }),
              "Unable to resolve table or alias x.")
        << attempt;
    EXPECT_EQ(badStatement->ToString(), written) << attempt;
  }
}

TEST_F(SelectTest, BindingAgainGivesTheSameColumnsAndRows) {
  // The first binding keeps the list as written and binds a copy; later bindings copy it again.
  auto* q = Select({{Star("t"), ""}, {Add(Col("Id"), aoPlus, Int(1)), "Next"}}, {TableRef("Trees", "t")},
                   Cmp(Col("Kind"), roEQ, Int(20)));
  TnxSqlTableExp* te = Statement(q);
  const std::string text = te->ToString();
  const std::vector<std::string> expected{"2|20|dub|3", "5|20|∅|6"};
  for (int run = 0; run < 3; ++run) {
    ++Context->ContextID;
    EXPECT_EQ(Rows(te), expected) << run;
    EXPECT_EQ(te->GetResultTable(Context.get(), false)->FieldCount(), 4) << run;
    EXPECT_EQ(te->ToString(), text) << run;
    te->Unbind();
  }
}

TEST_F(SelectTest, BindingErrors) {
  EXPECT_EQ(ErrorOf([&] { Rows(Statement(Select({{Col("Kind"), ""}}, {TableRef("Trees"), TableRef("Kinds")}))); }),
            "Ambiguous column reference:\"Kind\" - member of Kinds and Trees ");
  EXPECT_EQ(ErrorOf([&] { Rows(Statement(Select({{Star(), ""}}, {TableRef("Trees"), TableRef("Trees")}))); }),
            "Ambiguous table reference: Trees");
  EXPECT_EQ(ErrorOf([&] { Rows(Statement(Select({{Null(), ""}}, {TableRef("Trees")}))); }),
            "NULL must be cast to a specific type in this context");
  auto* o = Select({{Col("Id"), ""}}, {TableRef("Trees")});
  o->SetOrderList(OrderBy({OrderPos(2)}));
  EXPECT_EQ(ErrorOf([&] { Rows(Statement(o)); }), "Column index in ORDER BY out of range: 2");
}

TEST_F(SelectTest, GroupingAggregatesAndHaving) {
  auto* g = Select({{Col("Kind"), ""}, {Agg(agCount, nullptr), "N"}, {Agg(agMax, Col("Id")), ""}},
                   {TableRef("Trees")});
  g->SetGroupColumnList(GroupBy({Col("Kind")}));
  g->SetCondExpHaving(Cmp(Agg(agCount, nullptr), roGE, Int(1)));
  g->SetOrderList(OrderBy({OrderPos(1)}));
  EXPECT_EQ(Rows(Statement(g)), (std::vector<std::string>{"∅|1|4", "10|2|3", "20|2|5", "30|1|6"}));

  auto* h = Select({{Col("Name"), ""}, {Agg(agSum, Col("Id")), ""}}, {TableRef("Trees")});
  h->SetGroupColumnList(GroupBy({Col("Name")}));
  h->SetCondExpHaving(Cmp(Agg(agCount, nullptr), roG, Int(1)));
  EXPECT_EQ(Rows(Statement(h)), (std::vector<std::string>{"dub|8"}));

  // Without GROUP BY the input is one group, also when it is empty.
  auto* all = Select({{Agg(agCount, nullptr), ""}, {Agg(agSum, Col("Kind")), ""}, {Agg(agCount, Col("Name"), true), ""}},
                     {TableRef("Trees")});
  EXPECT_EQ(Rows(Statement(all)), (std::vector<std::string>{"6|90|4"}));
  auto* none = Select({{Agg(agCount, nullptr), ""}, {Agg(agSum, Col("Kind")), ""}}, {TableRef("Trees")},
                      Cmp(Col("Id"), roG, Int(100)));
  EXPECT_EQ(Rows(Statement(none)), (std::vector<std::string>{"0|∅"}));
}

TEST_F(SelectTest, SetOperations) {
  auto names = [&](std::int32_t aFrom) {
    return Select({{Col("Name"), ""}}, {TableRef("Trees")}, Cmp(Col("Id"), roGE, Int(aFrom)));
  };
  struct TCase {
    TnxSqlSetOperator Op;
    bool All;
    std::vector<std::string> Rows;
  } cases[] = {
      {soUnion, false, {"buk", "Buk", "dub", "lípa", "∅"}},
      {soUnion, true, {"buk", "Buk", "dub", "dub", "dub", "lípa", "lípa", "∅", "∅"}},
      {soExcept, false, {"buk", "Buk"}},
      {soExcept, true, {"buk", "Buk", "dub"}},
      {soIntersect, false, {"dub", "lípa", "∅"}},
      {soIntersect, true, {"dub", "lípa", "∅"}},
  };
  for (const TCase& c : cases) {
    auto* te = Statement(names(1));
    te->AddTerm(c.Op, c.All, names(4));
    te->SetOrderList(OrderBy({OrderPos(1, false, nbBottom)}));
    EXPECT_EQ(Rows(te), c.Rows) << c.Op << c.All;
  }
}

// LIKE over a text column reads the record's bytes directly: every text type, Czech and
// Windows-1250 punctuation, a character outside the basic plane, empty and null values select the
// same rows as the matcher over the column's value as the general path reads it.
TEST_F(SelectTest, LikeOverTextColumnsOfEveryKindMatchesTheValuePath) {
  MakeTable("Texts", {{"Id", nxtInt32}, {"N", nxtNullString, 40}, {"S", nxtShortString, 30}, {"W", nxtWideString, 40}});
  const char* texts[] = {"Lípa srdčitá", "ČÁRKA", "chata", "„uvozovky“ €", "", "a_b%c", "ř", nullptr,
                         "  mezery  ", "\xF0\x9F\x8C\xB3 strom", "Ťuk ŤUK ťuk"};
  std::vector<std::vector<TVariant>> rows;
  for (std::size_t i = 0; i < std::size(texts); ++i) {
    TVariant t = texts[i] ? TVariant(std::string(texts[i])) : TVariant::Null();
    rows.push_back({static_cast<int>(i), t, t, t});
  }
  Fill("Texts", rows);
  const char* patterns[] = {"%á%", "Lí%", "%a", "_", "", "%", "%%", "%ř_%", "ch%", "%€%", "%\xF0\x9F\x8C\xB3%",
                            "__", "%ťuk", "%A%", "% ", "_ %", "%uk%uk%", "Ť%k", "%„%“%", "%ťuk%ťuk", "L%á", "%a%a%a"};
  for (const char* column : {"N", "S", "W"}) {
    // The values as the general path reads them, one per Id.
    std::vector<TVariant> values;
    {
      auto* all = Select({{Col(column), ""}}, {TableRef("Texts")});
      all->SetOrderList(OrderBy({OrderCol("Id")}));
      TnxSqlTableProxy* t = Statement(all)->GetResultTable(Context.get(), true);
      for (bool ok = t->First(); ok; ok = t->Next()) values.push_back(t->FieldNC(0)->GetValue());
    }
    ASSERT_EQ(values.size(), std::size(texts));
    for (const char* pattern : patterns)
      for (bool ignoreCase : {false, true}) {
        auto* like = new TnxSqlCPLike(nullptr);
        like->SetOperands(Col(column), Str(pattern), nullptr);
        like->FIgnoreCase = ignoreCase;
        auto* q = Select({{Col("Id"), ""}}, {TableRef("Texts")}, Pred(like));
        q->SetOrderList(OrderBy({OrderCol("Id")}));
        std::vector<std::string> expected;
        TnxSqlLikePattern matcher(pattern, "", ignoreCase);
        for (std::size_t i = 0; i < values.size(); ++i)
          if (!values[i].IsNull() && matcher.Find(values[i])) expected.push_back(std::to_string(i));
        EXPECT_EQ(Rows(Statement(q)), expected) << column << " LIKE '" << pattern << "'" << (ignoreCase ? " IGNORE CASE" : "");
      }
  }
}

TEST_F(SelectTest, PlainResultTableHoldsWhatTheRowValuesAre) {
  // A plain query writes its records while it reads; integers of every width go in without
  // variants. Each column must read back as the value the expression gives, Null and extremes
  // included, and a value beyond its column's type must meet the same conversion as before.
  MakeTable("Numbers", {{"Id", nxtInt32}, {"Tiny", nxtInt8}, {"Small", nxtInt16}, {"Word", nxtWord16},
                        {"Big", nxtInt64}, {"U32", nxtWord32}, {"Real", nxtDouble}, {"Name", nxtNullString, 12}});
  const TVariant null = TVariant::Null();
  Fill("Numbers", {{1, -128, -32768, 0, static_cast<long long>(INT64_MIN + 1), 0, -0.5, "a"},
                   {2, 127, 32767, 65535, static_cast<long long>(INT64_MAX), 4294967295LL, 1e300, "Žluťoučký"},
                   {3, null, null, null, null, null, null, null},
                   {4, 0, 1, 2, 9007199254740993LL, 2147483648LL, 0.0, ""},
                   {5, -1, -2, 3, -9007199254740993LL, 2147483647LL, 3.25, "x"}});
  auto query = [&] {
    return Select({{Col("Id"), ""},
                   {Col("Tiny"), ""},
                   {Col("Small"), ""},
                   {Col("Word"), ""},
                   {Col("Big"), ""},
                   {Col("U32"), ""},
                   {Col("Real"), ""},
                   {Col("Name"), ""},
                   {Neg(Col("Big")), ""},
                   {Add(Col("Small"), aoPlus, Col("Id")), ""},
                   {Mul(Col("Tiny"), moMul, Int(1000)), ""},
                   {Add(Col("U32"), aoPlus, Int(1)), ""},
                   {Int(7), ""}},
                  {TableRef("Numbers")}, Cmp(Col("Id"), roNE, Int(4)));
  };
  const std::vector<std::string> written = Rows(Statement(query()));
  auto* s = query();
  Statement(s);
  ++Context->ContextID;
  std::vector<std::string> values;
  for (const TnxSqlRow& r : s->GetRows(Context.get())) {
    std::string line;
    for (std::size_t c = 0; c < r.size(); ++c) line += (c ? "|" : "") + CellText(r[c]);
    values.push_back(line);
  }
  EXPECT_EQ(written, values);
  ASSERT_EQ(written.size(), 4u);
  EXPECT_EQ(written[2], "3|∅|∅|∅|∅|∅|∅|∅|∅|∅|∅|∅|7");
  // -(-32768) does not fit the 16-bit column of its result: refused, never cut to 16 bits.
  auto* negated = Select({{Neg(Col("Small")), ""}}, {TableRef("Numbers")});
  EXPECT_NE(ErrorOf([&] { Rows(Statement(negated)); }).find("Value out of range"), std::string::npos);
}

TEST_F(SelectTest, OrderedResultStaysOrderedWhenTheQueryRunsAgain) {
  // The second run writes its sorted rows into the emptied result table of the first: they must
  // read back in their sorted order, as the first run's did, whatever places the records take.
  MakeTable("Many", {{"N", nxtInt32}});
  std::vector<std::vector<TVariant>> rows;
  for (int i = 0; i < 4000; ++i) rows.push_back({(i * 7919) % 4001});
  Fill("Many", rows);
  auto* s = Select({{Col("N"), ""}}, {TableRef("Many")});
  s->SetOrderList(OrderBy({OrderCol("N")}));
  TnxSqlTableExp* te = Statement(s);
  for (int run = 0; run < 3; ++run) {
    std::vector<std::string> got = Rows(te);
    ASSERT_EQ(got.size(), 4000u) << run;
    std::vector<long long> numbers;
    for (const std::string& g : got) numbers.push_back(std::stoll(g));
    EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end())) << "run " << run;
  }
}

// TOP over the order of an index stops reading after its rows, and the cursor reads no further
// ahead than those: whatever the count and start (inside the cursor's first read-ahead, at its
// end, past it), and run after run, the rows are the first of the sorted order.
TEST_F(SelectTest, TopInAnIndexOrderGivesTheFirstRowsOfThatOrder) {
  MakeTable("Many", {{"N", nxtInt32}}, {{0}});
  std::vector<std::vector<TVariant>> rows;
  std::vector<std::string> sorted;
  for (int i = 0; i < 300; ++i) rows.push_back({(i * 7919) % 301});
  for (int i = 0; i < 301; ++i)
    if (i != (300 * 7919) % 301) sorted.push_back(std::to_string(i));
  Fill("Many", rows);
  for (std::int32_t count : {1, 8, 9, 10, 11, 25, 26, 27, 300, 400}) {
    for (std::int32_t start : {-1, 2, 9}) {
      auto* s = Select({{Col("N"), ""}}, {TableRef("Many")});
      s->SetOrderList(OrderBy({OrderCol("N")}));
      s->FFixedLimitInt = count;
      s->FFixedLimitStart = start;
      TnxSqlTableExp* te = Statement(s);
      const std::size_t from = std::min(sorted.size(), static_cast<std::size_t>(std::max(start, 1) - 1));
      const std::size_t to = std::min(sorted.size(), from + static_cast<std::size_t>(count));
      const std::vector<std::string> want(sorted.begin() + static_cast<std::ptrdiff_t>(from),
                                          sorted.begin() + static_cast<std::ptrdiff_t>(to));
      for (int run = 0; run < 2; ++run) EXPECT_EQ(Rows(te), want) << count << ", " << start << ", run " << run;
    }
  }
  // With a WHERE: an equality the index answers alone, and a condition that turns most records
  // away after they are read.
  MakeTable("Dups", {{"K", nxtInt32}, {"V", nxtInt32}}, {{0}});
  rows.clear();
  for (int i = 0; i < 400; ++i) rows.push_back({i % 4, i});
  Fill("Dups", rows);
  for (std::int32_t count : {1, 8, 9, 10, 50, 150}) {
    auto* eq = Select({{Col("V"), ""}}, {TableRef("Dups")}, Cmp(Col("K"), roEQ, Int(2)));
    eq->FFixedLimitInt = count;
    std::vector<std::string> got = Rows(Statement(eq));
    EXPECT_EQ(got.size(), std::min<std::size_t>(100, static_cast<std::size_t>(count))) << count;
    for (const std::string& g : got) EXPECT_EQ(std::stoi(g) % 4, 2) << count;
    auto* late = Select({{Col("K"), ""}, {Col("V"), ""}}, {TableRef("Dups")}, Cmp(Col("V"), roGE, Int(390)));
    late->SetOrderList(OrderBy({OrderCol("K")}));
    late->FFixedLimitInt = count;
    // V 390 to 399 by K: 0 0 1 1 2 2 2 3 3 3 (the order within one K is not fixed).
    const std::vector<int> keys = {0, 0, 1, 1, 2, 2, 2, 3, 3, 3};
    got = Rows(Statement(late));
    ASSERT_EQ(got.size(), std::min<std::size_t>(keys.size(), static_cast<std::size_t>(count))) << count;
    for (std::size_t i = 0; i < got.size(); ++i) {
      const int k = std::stoi(got[i].substr(0, got[i].find('|')));
      const int v = std::stoi(got[i].substr(got[i].find('|') + 1));
      EXPECT_EQ(k, keys[i]) << count;
      EXPECT_TRUE(v >= 390 && v % 4 == k) << got[i];
    }
  }
}

TEST_F(SelectTest, HeldResultRowsGoOnThroughTheCursorFromTheRowReached) {
  // A small result is read from memory until something needs its table's cursor; then its rows are
  // written into the table and the cursor must stand on the row the reading had reached (before the
  // first, on one, past the last), the record buffer unchanged, for the plain rows and for the
  // sorted rows of a TOP and of a whole ORDER BY alike. A later run of the same query must give the
  // same rows again. Short
  // records are held as a copy, long ones in the blocks they were made in (the sorted ones through
  // their order): both must read alike.
  for (const std::int32_t pad : {4, 3000}) {
    SCOPED_TRACE("pad " + std::to_string(pad));
    const std::string name = "Many" + std::to_string(pad);
    MakeTable(name, {{"N", nxtInt32}, {"Name", nxtNullString, 12}, {"Pad", nxtNullString, pad}});
    std::vector<std::vector<TVariant>> rows;
    for (int i = 0; i < 300; ++i)
      rows.push_back({(i * 7919) % 301, i % 7 == 0 ? TVariant::Null() : TVariant("n" + std::to_string(i)),
                      TVariant("p" + std::to_string(i % 97))});
    Fill(name, rows);
    const std::vector<std::function<TnxSqlSELECT*()>> queries = {
        [&]() -> TnxSqlSELECT* {
          return Select({{Col("N"), ""}, {Col("Name"), ""}, {Col("Pad"), ""}}, {TableRef(name)}, Cmp(Col("N"), roG, Int(20)));
        },
        [&]() -> TnxSqlSELECT* {
          auto* s = Select({{Col("Name"), ""}, {Col("N"), ""}, {Col("Pad"), ""}}, {TableRef(name)});
          s->SetOrderList(OrderBy({OrderCol("N", "", true)}));
          s->FFixedLimitInt = 100;
          return s;
        },
        [&]() -> TnxSqlSELECT* {
          auto* s = Select({{Col("Name"), ""}, {Col("N"), ""}, {Col("Pad"), ""}}, {TableRef(name)}, Cmp(Col("N"), roG, Int(20)));
          s->SetOrderList(OrderBy({OrderCol("N", "", true)}));
          return s;
        }};
    auto text = [](TnxSqlTableProxy* t) {
      std::string r;
      for (std::int32_t i = 0; i < t->FieldCount(); ++i) r += (i ? "|" : "") + CellText(t->FieldNC(i)->GetValue());
      return r;
    };
    for (std::size_t q = 0; q < queries.size(); ++q) {
      const std::vector<std::string> all = Rows(Statement(queries[q]()));
      ASSERT_GT(all.size(), 50u) << q;
      const std::int64_t n = static_cast<std::int64_t>(all.size());
      if (q > 0) {
        // The sorted rows come in the order of N (descending), each with its own Pad.
        for (std::size_t i = 1; i < all.size(); ++i) {
          const auto num = [](const std::string& r) {
            const std::size_t a = r.find('|') + 1;
            return std::stoi(r.substr(a, r.find('|', a) - a));
          };
          EXPECT_GE(num(all[i - 1]), num(all[i])) << all[i];
        }
      }
      for (std::int64_t stop : {std::int64_t(-1), std::int64_t(0), n / 2, n - 1, n}) {
        SCOPED_TRACE("query " + std::to_string(q) + ", stop " + std::to_string(stop));
        TnxSqlTableExp* te = Statement(queries[q]());
        ++Context->ContextID;
        TnxSqlTableProxy* t = te->GetResultTable(Context.get(), true);
        ASSERT_TRUE(t->HoldsRecords());
        EXPECT_EQ(t->GetRecordCount(), static_cast<std::uint32_t>(n));
        std::vector<std::string> got;
        for (std::int64_t i = 0; i <= stop; ++i)
          if (i == 0 ? t->First() : t->Next()) got.push_back(text(t));
        EXPECT_EQ(t->Eof(), stop == n);
        // Read from memory alone, the result never needed its table: it is made now.
        EXPECT_FALSE(t->TableMade());
        ASSERT_NE(t->Cursor(), nullptr);
        EXPECT_TRUE(t->TableMade());
        EXPECT_FALSE(t->HoldsRecords());
        if (stop >= 0 && stop < n) {
          EXPECT_EQ(text(t), all[static_cast<std::size_t>(stop)]);
        }
        while (t->Next()) got.push_back(text(t));
        EXPECT_EQ(got, all);
        ASSERT_TRUE(t->Prior());
        EXPECT_EQ(text(t), all.back());
        // The table written, the next run writes into it again: plain rows in any order.
        std::vector<std::string> again = Rows(te), expected = all;
        if (q == 0) {
          std::sort(again.begin(), again.end());
          std::sort(expected.begin(), expected.end());
        }
        EXPECT_EQ(again, expected);
      }
    }
    // Emptied while it only held rows, a result holds none.
    TnxSqlTableExp* te = Statement(queries[0]());
    ++Context->ContextID;
    TnxSqlTableProxy* t = te->GetResultTable(Context.get(), true);
    ASSERT_TRUE(t->HoldsRecords());
    t->Empty();
    EXPECT_EQ(t->GetRecordCount(), 0u);
    EXPECT_FALSE(t->First());
    ASSERT_NE(t->Cursor(), nullptr);
    EXPECT_FALSE(t->First());
  }
}

TEST_F(SelectTest, FiltersReadNumbersOfEveryWidthFromTheCurrentRecord) {
  // A filter reads its number columns straight from the record the scan lends, row after row: each
  // row must see its own values and Null bits (never the first record's), every width must read
  // as its value does, and a second run of the query must give the same rows, not twice as many.
  MakeTable("Numbers", {{"Id", nxtInt32}, {"Tiny", nxtInt8}, {"Small", nxtInt16}, {"Word", nxtWord16},
                        {"Big", nxtInt64}, {"U32", nxtWord32}, {"Real", nxtDouble}});
  const TVariant null = TVariant::Null();
  Fill("Numbers", {{1, -128, -32768, 0, static_cast<long long>(INT64_MIN + 1), 0, -0.5},
                   {2, 127, 32767, 65535, static_cast<long long>(INT64_MAX), 4294967295LL, 1e300},
                   {3, null, null, null, null, null, null},
                   {4, 0, 1, 2, 9007199254740993LL, 2147483648LL, 0.0},
                   {5, -1, -2, 3, -9007199254740993LL, 2147483647LL, 3.25}});
  struct TCase {
    const char* Name;
    std::function<TnxSqlCondExp*()> Where;
    std::vector<std::string> Ids;
  };
  const std::vector<TCase> cases = {
      {"Tiny * 2 < 0", [] { return Cmp(Mul(Col("Tiny"), moMul, Int(2)), roL, Int(0)); }, {"1", "5"}},
      {"Small + Id = 3", [] { return Cmp(Add(Col("Small"), aoPlus, Col("Id")), roEQ, Int(3)); }, {"5"}},
      {"-Word < -1", [] { return Cmp(Neg(Col("Word")), roL, Int(-1)); }, {"2", "4", "5"}},
      {"Big - 1 > 0", [] { return Cmp(Add(Col("Big"), aoMinus, Int(1)), roG, Int(0)); }, {"2", "4"}},
      {"Big = 2^53 + 1", [] { return Cmp(Col("Big"), roEQ, Int(9007199254740993LL)); }, {"4"}},
      {"U32 + 1 > 2^31", [] { return Cmp(Add(Col("U32"), aoPlus, Int(1)), roG, Int(2147483648LL)); }, {"2", "4"}},
      {"Real * 2 >= 0", [] { return Cmp(Mul(Col("Real"), moMul, Int(2)), roGE, Int(0)); }, {"2", "4", "5"}},
      {"Id * 10 + Tiny > Small", [] {
         return Cmp(Add(Mul(Col("Id"), moMul, Int(10)), aoPlus, Col("Tiny")), roG, Col("Small"));
       }, {"1", "4", "5"}},
  };
  for (const TCase& c : cases) {
    TnxSqlTableExp* te = Statement(Select({{Col("Id"), ""}}, {TableRef("Numbers")}, c.Where()));
    EXPECT_EQ(Rows(te), c.Ids) << c.Name;
    // Without ORDER BY the rows of a run into the emptied table may come in another order.
    std::vector<std::string> again = Rows(te);
    std::sort(again.begin(), again.end());
    EXPECT_EQ(again, c.Ids) << c.Name << ", run again";
  }
  // COUNT of a column tells Null from the record's bit alone.
  auto* counts = Select({{Agg(agCount, Col("Tiny")), ""}, {Agg(agCount, Col("Real")), ""}, {Agg(agCount, nullptr), ""}},
                        {TableRef("Numbers")});
  EXPECT_EQ(Rows(Statement(counts)), std::vector<std::string>{"4|4|5"});
}

TEST_F(SelectTest, IntegerColumnAgainstAConstantKeepsTheRowsOfTheValuePath) {
  // A filter "integer column <op> constant" is decided from the record's bytes. Every width and
  // signedness must read as its value does, Null must be left out whatever the operator, a constant
  // on the left swaps the operator, NOT negates it, a constant past the column's range compares as
  // it stands, and a negated column is no bare column. The same again where every column has an
  // index, which a range may read by.
  const std::vector<TColumnDef> shape = {{"Id", nxtInt32}, {"B", nxtByte}, {"T", nxtInt8}, {"W", nxtWord16},
                                         {"S", nxtInt16}, {"I", nxtInt32}, {"L", nxtInt64}};
  MakeTable("Widths", shape);
  MakeTable("Indexed", shape, {{1}, {2}, {3}, {4}, {5}, {6}});
  const TVariant null = TVariant::Null();
  const std::vector<std::vector<TVariant>> rows = {
      {1, 0, -128, 0, -32768, INT32_MIN, static_cast<long long>(INT64_MIN + 1)},
      {2, 255, 127, 65535, 32767, INT32_MAX, static_cast<long long>(INT64_MAX)},
      {3, null, null, null, null, null, null},
      {4, 7, -1, 7, -1, -7, -7LL},
      {5, 128, 5, 32768, 5, 5, 5LL}};
  Fill("Widths", rows);
  Fill("Indexed", rows);
  const std::vector<std::string> columns = {"B", "T", "W", "S", "I", "L"};
  const std::vector<long long> constants = {-200, -1, 0, 5, 7, 128, 300, 40000, 3000000000LL};
  const std::vector<TnxSqlRelOp> ops = {roEQ, roNE, roL, roLE, roG, roGE};
  auto holds = [](TnxSqlRelOp op, long long a, long long b) {
    switch (op) {
      case roEQ: return a == b;
      case roNE: return a != b;
      case roL: return a < b;
      case roLE: return a <= b;
      case roG: return a > b;
      default: return a >= b;
    }
  };
  auto swapped = [](TnxSqlRelOp op) {
    switch (op) {
      case roL: return roG;
      case roLE: return roGE;
      case roG: return roL;
      case roGE: return roLE;
      default: return op;
    }
  };
  for (std::size_t c = 0; c < columns.size(); ++c) {
    for (long long k : constants) {
      for (TnxSqlRelOp op : ops) {
        // 0: column op k; 1: k op' column (the same relation); 2: NOT (column op k); 3: -column op -k
        // (the relation of the negated values, which no bare-column reading gives).
        for (int form = 0; form < 4; ++form) {
          std::vector<std::string> want;
          for (const auto& r : rows) {
            const TVariant& v = r[c + 1];
            if (v.IsNull()) continue;
            const long long x = v.AsInt64();
            const bool ok = form == 2 ? !holds(op, x, k) : form == 3 ? holds(op, -x, -k) : holds(op, x, k);
            if (ok) want.push_back(std::to_string(r[0].AsInt64()));
          }
          TnxSqlCondExp* where = form == 0   ? Cmp(Col(columns[c]), op, Int(k))
                                 : form == 1 ? Cmp(Int(k), swapped(op), Col(columns[c]))
                                 : form == 2 ? Not(Cmp(Col(columns[c]), op, Int(k)))
                                             : Cmp(Neg(Col(columns[c])), op, Int(-k));
          for (const char* table : {"Widths", "Indexed"}) {
            TnxSqlTableExp* te = Statement(Select({{Col("Id"), ""}}, {TableRef(table)},
                                           static_cast<TnxSqlCondExp*>(where->Clone(nullptr))));
            std::vector<std::string> got = Rows(te);
            std::sort(got.begin(), got.end());
            EXPECT_EQ(got, want) << table << ": " << columns[c] << " op " << static_cast<int>(op) << " " << k
                                 << " form " << form;
          }
          delete where;
        }
      }
    }
  }
}

// Records kept without the zeros at the end of their long parts read back byte for byte, whatever
// the bytes: parts all zero, full to their last byte, zeros inside followed by others, a last byte
// alone; parts side by side, a part that is the whole record, one of the longest length; records
// over several blocks, read in any order, after the list was emptied and filled again, and moved.
TEST(CompactRecords, ReadBackByteForByteAcrossBlocks) {
  using TPart = TnxSqlCompactRecords::TPart;
  struct TCase {
    std::size_t Len;
    std::vector<TPart> Parts;
    std::size_t Count;
  } cases[] = {{612, {{8, 258}, {300, 258}}, 6000},
               {300, {{0, 300}}, 9000},
               {1000, {{0, 100}, {100, 100}, {400, 64}}, 3000},
               {70000, {{100, 65535}}, 40}};
  std::mt19937 random(7);
  for (const TCase& c : cases) {
    SCOPED_TRACE("record " + std::to_string(c.Len));
    auto make = [&](std::size_t aCount) {
      std::vector<std::vector<std::uint8_t>> records(aCount, std::vector<std::uint8_t>(c.Len));
      for (std::size_t r = 0; r < aCount; ++r) {
        std::vector<std::uint8_t>& rec = records[r];
        for (auto& b : rec) b = static_cast<std::uint8_t>(random() % 4 == 0 ? 0 : random());
        for (const TPart& p : c.Parts) {
          std::uint8_t* part = rec.data() + p.Offset;
          switch (r % 5) {
            case 0: std::fill(part, part + p.Length, 0); break;                     // all zero
            case 1: part[p.Length - 1] = 0xFF; break;                               // full
            case 2: std::fill(part, part + p.Length, 0); part[p.Length - 1] = 1; break;  // the last byte alone
            default: {
              // A value of some length, zeros inside it, zeros after it.
              const std::size_t kept = random() % (p.Length + 1);
              std::fill(part + kept, part + p.Length, 0);
              if (kept > 2) part[kept / 2] = 0;
              break;
            }
          }
        }
      }
      return records;
    };
    TnxSqlCompactRecords compact(c.Len, c.Parts);
    auto check = [&](const TnxSqlCompactRecords& aRecords, const std::vector<std::vector<std::uint8_t>>& aExpected) {
      ASSERT_EQ(aRecords.Count(), aExpected.size());
      ASSERT_EQ(aRecords.RecordLen(), c.Len);
      std::vector<std::size_t> order(aExpected.size());
      std::iota(order.begin(), order.end(), std::size_t(0));
      std::shuffle(order.begin(), order.end(), random);
      std::vector<std::uint8_t> out(c.Len);
      for (std::size_t i : order) {
        // Whatever the buffer held before is overwritten.
        std::fill(out.begin(), out.end(), 0xAB);
        aRecords.Read(i, out.data());
        ASSERT_EQ(out, aExpected[i]) << i;
      }
    };
    const auto first = make(c.Count);
    for (const auto& r : first) compact.Add(r.data());
    check(compact, first);
    compact.Clear();
    EXPECT_EQ(compact.Count(), 0u);
    const auto second = make(c.Count / 2 + 1);
    for (const auto& r : second) compact.Add(r.data());
    check(compact, second);
    TnxSqlCompactRecords moved(std::move(compact));
    check(moved, second);
  }
  // Parts that overlap, leave the record or are too long are refused.
  EXPECT_THROW(TnxSqlCompactRecords(100, {{0, 60}, {50, 40}}), EnxInternalSQLException);
  EXPECT_THROW(TnxSqlCompactRecords(100, {{80, 40}}), EnxInternalSQLException);
  EXPECT_THROW(TnxSqlCompactRecords(70000, {{0, 65536}}), EnxInternalSQLException);
}

// Record lists of lengths whose small first block holds many records, one record, or every record
// of a full block (a record of 1 MiB and one longer than the pool's blocks): every record reads
// back as added, across the first block's end and the later blocks' ends, the pointers taken while
// adding stay where they were, and so after the list was emptied, filled again and moved.
TEST(RecordBlocks, ReadBackAcrossTheSmallFirstBlockAndTheFullOnes) {
  struct TCase {
    std::size_t Len;
    std::size_t First;  // the records of the first block
  } cases[] = {{1, 4096}, {24, 170}, {4000, 1}, {5000, 1}, {300000, 1}, {1u << 20, 1}, {(1u << 20) + 8, 1}};
  for (const TCase& c : cases) {
    SCOPED_TRACE("record " + std::to_string(c.Len));
    TnxSqlRecordBlocks records(c.Len);
    EXPECT_EQ(records.FirstBlockRecords(), c.First);
    const std::size_t perBlock = std::max<std::size_t>((std::size_t(1) << 20) / c.Len, 1);
    // The first block, two full blocks and a part of a third, at most a few dozen MiB.
    const std::size_t count = c.Len > 100000 ? c.First + 2 * perBlock + 1 : c.First + 2 * perBlock + perBlock / 3 + 1;
    std::vector<std::uint8_t> rec(c.Len);
    auto fill = [&](std::size_t aRecord, std::uint8_t aSalt) {
      for (std::size_t b = 0; b < c.Len; b += std::max<std::size_t>(c.Len / 7, 1))
        rec[b] = static_cast<std::uint8_t>(aRecord * 31 + b + aSalt);
      rec[c.Len - 1] = static_cast<std::uint8_t>(aRecord ^ aSalt);
    };
    auto check = [&](const TnxSqlRecordBlocks& aRecords, std::size_t aCount, std::uint8_t aSalt) {
      ASSERT_EQ(aRecords.Count(), aCount);
      for (std::size_t i = 0; i < aCount; ++i) {
        fill(i, aSalt);
        ASSERT_EQ(std::memcmp(aRecords.At(i), rec.data(), c.Len), 0) << i;
      }
    };
    std::vector<const std::uint8_t*> at;
    for (std::size_t i = 0; i < count; ++i) {
      fill(i, 1);
      records.Add(rec.data());
      at.push_back(records.At(i));
    }
    check(records, count, 1);
    for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(records.At(i), at[i]) << i;
    records.Clear();
    for (std::size_t i = 0; i < count / 2 + 1; ++i) {
      fill(i, 2);
      records.Add(rec.data());
    }
    check(records, count / 2 + 1, 2);
    TnxSqlRecordBlocks moved(std::move(records));
    check(moved, count / 2 + 1, 2);
    EXPECT_EQ(records.Count(), 0u);
  }
}

// Which results keep their records compact: long texts that make most of the record do, short
// ones and numbers do not.
TEST_F(SelectTest, OnlyRecordsMostlyOfLongColumnsAreKeptCompact) {
  MakeTable("Wide", {{"N", nxtInt32}, {"Code", nxtNullString, 12}, {"Note", nxtWideString, 200}});
  MakeTable("Narrow", {{"N", nxtInt32}, {"M", nxtInt64}, {"Title", nxtNullString, 40}});
  auto wide = Open("Wide");
  const std::vector<TnxSqlCompactRecords::TPart> parts = TnxSqlCompactRecords::LongParts(wide.get());
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(parts[0].Offset, static_cast<std::uint32_t>(wide->FieldNC(2)->FieldBufferOffset()));
  EXPECT_EQ(parts[0].Length, static_cast<std::uint32_t>(wide->FieldNC(2)->FieldBufferLength()));
  EXPECT_TRUE(TnxSqlCompactRecords::LongParts(Open("Narrow").get()).empty());
}

// A plain query over a table of long, mostly short texts: a result held in memory (read forwards,
// backwards, then through its table's cursor) and one too long to be held, written into its table
// a part at a time while the rows are made, both give the table's rows, texts empty, Null, full to
// their last character, ending in blanks and beyond ASCII.
TEST_F(SelectTest, LongResultsOfPaddedTextsAreTheirTablesRows) {
  for (const int count : {1800, 6000}) {
    SCOPED_TRACE(std::to_string(count) + " rows");
    const std::string name = "Texts" + std::to_string(count);
    MakeTable(name, {{"N", nxtInt32}, {"Text", nxtWideString, 400}, {"Note", nxtNullString, 60}});
    std::vector<std::vector<TVariant>> rows;
    for (int i = 0; i < count; ++i) {
      TVariant text;
      switch (i % 6) {
        case 0: text = TVariant::Null(); break;
        case 1: text = TVariant(std::string()); break;
        case 2: text = TVariant(std::string(400, static_cast<char>('a' + i % 26))); break;
        case 3: text = TVariant("lípa " + std::to_string(i) + "   "); break;
        case 4: text = TVariant("Šířka koruny č. " + std::to_string(i)); break;
        default: text = TVariant(std::string(static_cast<std::size_t>(i % 399) + 1, 'x')); break;
      }
      rows.push_back({i, text, i % 4 == 0 ? TVariant::Null() : TVariant("pozn. " + std::to_string(i))});
    }
    Fill(name, rows);
    const std::vector<std::string> stored = TableRows(Open(name, somReadOnly).get());
    ASSERT_EQ(stored.size(), static_cast<std::size_t>(count));
    auto all = [&] { return Select({{Star(), ""}}, {TableRef(name)}); };
    ++Context->ContextID;
    TnxSqlTableProxy* t = Statement(all())->GetResultTable(Context.get(), true);
    ASSERT_GT(static_cast<std::size_t>(t->RecordLen()) * stored.size(), std::size_t(1) << 20);
    EXPECT_EQ(t->HoldsRecords(), count == 1800);
    EXPECT_EQ(TableRows(t), stored);
    std::vector<std::string> backwards;
    for (bool ok = t->Last(); ok; ok = t->Prior()) {
      std::string r;
      for (std::int32_t i = 0; i < t->FieldCount(); ++i) r += (i ? "|" : "") + CellText(t->FieldNC(i)->GetValue());
      backwards.push_back(r);
    }
    std::reverse(backwards.begin(), backwards.end());
    EXPECT_EQ(backwards, stored);
    ASSERT_NE(t->Cursor(), nullptr);
    EXPECT_FALSE(t->HoldsRecords());
    EXPECT_EQ(TableRows(t), stored);
    EXPECT_EQ(Rows(Statement(all())), stored);
  }
}

}  // namespace
