// Set operations and DISTINCT over plain columns compare keys made of the values' bytes where the
// column types allow it (integers, texts compared by code points); every other column keeps the
// comparison of values. Each query here runs both ways (the switch $SQL$NO_BYTE_KEYS forces the
// values) and must give the same rows in the same order: Nulls, duplicates, trailing blanks, case,
// Czech letters in either storage code page, integers of different widths across the operands,
// padded and collated texts, -0.0, dates and decimals.

#include <algorithm>

#include "engine/base/nxllErrors.h"
#include "engine/base/nxllException.h"
#include "engine/sqleval/tests/QueryTestKit.h"
#include "engine/sqlrun/nxsqlStatementMemory.h"

using namespace korvi;
using namespace korvi::test;

namespace {

class KeyedRows : public QueryFixture {
protected:
  void SetUp() override {
    QueryFixture::SetUp();
    TnxSqlFieldDefList defs;
    TnxLocaleDescriptor binary(nullptr);
    TnxLocaleDescriptor binaryUtf8(nullptr);
    binaryUtf8.SetOverrideStorageCodepage(65001);
    TnxLocaleDescriptor czech(nullptr);
    czech.SetLocale(1029);
    struct TCol {
      const char* Name;
      TnxFieldType Type;
      std::int32_t Size, Dec;
      const TnxLocaleDescriptor* Locale;
    } cols[] = {{"Id", nxtInt32, 0, 0, nullptr},          {"I8", nxtInt8, 0, 0, nullptr},
                {"I16", nxtInt16, 0, 0, nullptr},         {"I32", nxtInt32, 0, 0, nullptr},
                {"I64", nxtInt64, 0, 0, nullptr},         {"W32", nxtWord32, 0, 0, nullptr},
                {"Bin", nxtNullString, 12, 0, nullptr},   {"Utf", nxtNullString, 12, 0, &binaryUtf8},
                {"Cz", nxtNullString, 12, 0, &czech},     {"Pad", nxtNullString, 6, 6, &binary},
                {"Short", nxtShortString, 12, 0, &binary}, {"Real", nxtDouble, 0, 0, nullptr},
                {"Day", nxtDateTime, 0, 0, nullptr},      {"Money", nxtCurrency, 0, 0, nullptr}};
    for (const TCol& c : cols)
      defs.AddField(c.Name, "", c.Type, c.Size, c.Dec, 1, 1, false, dtNull, TVariant(), false, c.Locale, nullptr);
    Proxy->CreateTable(nullptr, "Vals", defs, {-1}, 0, 0, 0, "", "", "", "", {}, 0, 0, "", {}, {}, tsPersistent,
                       false, false, false, false, false);
    const TVariant null = TVariant::Null();
    auto text = [](const char* s) { return s ? TVariant(std::string(s)) : TVariant::Null(); };
    // Ids 1..12; the operands below read 1..8 and 5..12, so rows 5..8 stand on both sides.
    struct TRow {
      TVariant I8, I16, I32, I64, W32;
      const char* Text;
      double Real, Day, Money;
    } rows[] = {
        {-128, 7, 1, static_cast<long long>(INT64_MIN), 0LL, "a", 0.0, 45000.0, 1.5},
        {127, 7, 1, 4294967295LL, 4294967295LL, "a ", -0.0, 45000.0, 1.5},
        {null, null, null, null, null, nullptr, 0.0, 45000.5, 0.0001},
        {0, -1, 2147483647, 2147483648LL, 2147483648LL, "A", 1.0, 45000.5, -0.0},
        {0, -1, 2147483647, 2147483648LL, 2147483648LL, "ž", 1e-11, 45001.0, 2.0},
        {1, 0, -2147483647 - 1, -1, 1LL, "", 2.0, 45001.0, 2.0},
        {null, null, null, null, null, nullptr, -0.0, 45001.0, 1.5},
        {1, 0, -5, -1, 1LL, "chata", 2.0, 45002.0, 3.0},
        {2, 3, 4, 5, 6LL, "Žluť", 0.0, 45000.0, 2.0},
        {-128, 7, 1, 4294967295LL, 0LL, "a", 1.0, 45000.5, 1.5},
        {0, -1, 2147483647, 2147483648LL, 2147483648LL, "ž", 2.0, 45001.0, 3.0},
        {1, 0, -5, -1, 1LL, "Chata", 2.0000000000001, 45002.0, 3.0},
    };
    auto t = Open("Vals");
    Start();
    for (std::size_t i = 0; i < std::size(rows); ++i) {
      const TRow& r = rows[i];
      const TVariant values[] = {static_cast<int>(i + 1), r.I8, r.I16, r.I32, r.I64, r.W32, text(r.Text),
                                 text(r.Text), text(r.Text), text(r.Text), text(r.Text), r.Real,
                                 TVariant::FromDate(r.Day), r.Money};
      t->Insert();
      for (std::int32_t c = 0; c < static_cast<std::int32_t>(std::size(values)); ++c)
        if (!values[c].IsNull()) t->FieldC(c)->SetValue(values[c], false, false);
      ASSERT_EQ(t->Post(false), 0u) << LastMessage();
    }
    Commit();
    ValuesOnly = std::make_unique<TnxSqlContext>(Proxy, 45000.5, nullptr);
    // The switch is a local of the context's own: the statements here declare nothing else.
    ValuesOnly->DefineLocals({{"$SQL$NO_BYTE_KEYS", &SwitchDef}});
    ValuesOnly->SetValue("$SQL$NO_BYTE_KEYS", TVariant(1), nullptr);
  }
  void TearDown() override {
    ValuesOnly.reset();
    QueryFixture::TearDown();
  }

  // The rows of a query made by aMake, run by keys where allowed and by values alone.
  template <class TMake>
  std::pair<std::vector<std::string>, std::vector<std::string>> BothWays(TMake&& aMake) {
    std::vector<std::string> keyed = Rows(Statement(aMake()));
    ++ValuesOnly->ContextID;
    std::vector<std::string> values = TableRows(Statement(aMake())->GetResultTable(ValuesOnly.get(), true));
    return {keyed, values};
  }
  static TnxSqlSELECT* Part(const std::vector<std::string>& aColumns, bool aLow) {
    std::vector<TSelectItem> items;
    for (const std::string& c : aColumns) items.push_back({Col(c), ""});
    return Select(items, {TableRef("Vals")}, aLow ? Cmp(Col("Id"), roLE, Int(8)) : Cmp(Col("Id"), roGE, Int(5)));
  }

  TnxSqlParmDefInternal SwitchDef;
  std::unique_ptr<TnxSqlContext> ValuesOnly;
};

TEST_F(KeyedRows, SetOperationsGiveTheRowsOfTheValuePath) {
  // Per case the columns of the left and of the right operand (the same position pairs up).
  const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> columns = {
      {{"I8"}, {"I8"}},
      {{"I64"}, {"W32"}},
      {{"I32", "I16"}, {"I32", "I8"}},
      {{"W32"}, {"I64"}},
      {{"Bin"}, {"Bin"}},
      {{"Utf"}, {"Utf"}},
      {{"Bin"}, {"Utf"}},
      {{"Cz"}, {"Cz"}},
      {{"Pad"}, {"Pad"}},
      {{"Short"}, {"Short"}},
      {{"Real"}, {"Real"}},
      {{"Day"}, {"Day"}},
      {{"Money"}, {"Money"}},
      {{"I8", "Bin"}, {"I16", "Bin"}},
      {{"Bin", "I64"}, {"Cz", "I64"}},
      {{"I32", "Real"}, {"I32", "Real"}},
  };
  const std::pair<TnxSqlSetOperator, bool> ops[] = {{soUnion, false}, {soUnion, true},      {soExcept, false},
                                                    {soExcept, true}, {soIntersect, false}, {soIntersect, true}};
  for (const auto& [left, right] : columns)
    for (const auto& [op, all] : ops) {
      auto [keyed, values] = BothWays([&, &left = left, &right = right, op = op, all = all] {
        auto* q = new TnxSqlTableExp(nullptr);
        q->SetOperand(Part(left, true));
        q->AddTerm(op, all, Part(right, false));
        return q;
      });
      EXPECT_EQ(keyed, values) << left.front() << " " << int(op) << (all ? " ALL " : " ") << right.front();
    }
}

TEST_F(KeyedRows, ThreeOperandsAndTheRowsOfOneCase) {
  // UNION then EXCEPT then INTERSECT ALL: each term works on the rows the terms before left.
  auto make = [&] {
    auto* q = new TnxSqlTableExp(nullptr);
    q->SetOperand(Part({"Bin", "I8"}, true));
    q->AddTerm(soUnion, false, Part({"Bin", "I8"}, false));
    q->AddTerm(soExcept, false, Select({{Col("Bin"), ""}, {Col("I8"), ""}}, {TableRef("Vals")}, Cmp(Col("Id"), roEQ, Int(6))));
    q->AddTerm(soIntersect, true, Part({"Bin", "I8"}, false));
    return q;
  };
  auto [keyed, values] = BothWays(make);
  EXPECT_EQ(keyed, values);
  // Trailing blanks and case keep texts apart; the two Null rows are one; "a"/-128 meets itself.
  EXPECT_EQ(keyed, (std::vector<std::string>{"a|-128", "∅|∅", "ž|0", "chata|1", "Žluť|2", "Chata|1"}));
}

TEST_F(KeyedRows, ChainsOfExceptAndIntersectFilterTheFirstOperand) {
  // Without ALL each term lets a row of the first operand pass or not by its key alone; the
  // rows come in the first operand's order, the first of every key once an INTERSECT takes part
  // (EXCEPT alone keeps the first operand's duplicates).
  auto ids = [](int aFrom, int aTo) {
    return Select({{Col("Bin"), ""}, {Col("I8"), ""}}, {TableRef("Vals")},
                  And(Cmp(Col("Id"), roGE, Int(aFrom)), Cmp(Col("Id"), roLE, Int(aTo))));
  };
  struct TCase {
    std::vector<std::tuple<TnxSqlSetOperator, int, int>> Terms;
    std::vector<std::string> Expected;
  } cases[] = {
      {{{soExcept, 6, 8}, {soExcept, 1, 1}}, {"a |127", "A|0", "ž|0", "Žluť|2", "ž|0", "Chata|1"}},
      {{{soIntersect, 2, 12}, {soExcept, 4, 4}}, {"a|-128", "a |127", "∅|∅", "ž|0", "|1", "chata|1", "Žluť|2", "Chata|1"}},
      {{{soExcept, 9, 9}, {soIntersect, 10, 12}}, {"a|-128", "ž|0", "Chata|1"}},
      {{{soIntersect, 11, 11}, {soIntersect, 5, 5}}, {"ž|0"}},
      {{{soExcept, 1, 12}}, {}},
      // An empty later operand: nothing meets it, and nothing is taken away.
      {{{soIntersect, 13, 20}}, {}},
      {{{soExcept, 13, 20}},
       {"a|-128", "a |127", "∅|∅", "A|0", "ž|0", "|1", "∅|∅", "chata|1", "Žluť|2", "a|-128", "ž|0", "Chata|1"}},
      // Duplicates on both sides: every key the later operand holds once, at its first row.
      {{{soIntersect, 10, 12}}, {"a|-128", "ž|0", "Chata|1"}},
      {{{soIntersect, 1, 12}}, {"a|-128", "a |127", "∅|∅", "A|0", "ž|0", "|1", "chata|1", "Žluť|2", "Chata|1"}},
      {{{soExcept, 6, 6}, {soIntersect, 1, 12}, {soExcept, 9, 9}},
       {"a|-128", "a |127", "∅|∅", "A|0", "ž|0", "chata|1", "Chata|1"}},
  };
  for (const TCase& c : cases) {
    auto make = [&] {
      auto* q = new TnxSqlTableExp(nullptr);
      q->SetOperand(ids(1, 12));
      for (const auto& [op, from, to] : c.Terms) q->AddTerm(op, false, ids(from, to));
      return q;
    };
    auto [keyed, values] = BothWays(make);
    EXPECT_EQ(keyed, values) << c.Terms.size() << " terms, first " << int(std::get<0>(c.Terms.front()));
    EXPECT_EQ(keyed, c.Expected) << c.Terms.size() << " terms, first " << int(std::get<0>(c.Terms.front()));
  }
}

TEST_F(KeyedRows, CombinedResultsHeldInMemoryGoOnThroughTheirTable) {
  // A small combined result is held in memory until something needs its table's cursor: then its
  // rows are written and the reading goes on from the row it had reached. A second run writes
  // into the table made, and must give the same rows again (as plain rows, in any order), not
  // twice as many.
  const std::pair<TnxSqlSetOperator, const char*> ops[] = {{soUnion, "UNION"}, {soExcept, "EXCEPT"}, {soIntersect, "INTERSECT"}};
  for (const auto& [op, name] : ops) {
    SCOPED_TRACE(name);
    auto make = [&, op = op] {
      auto* q = new TnxSqlTableExp(nullptr);
      q->SetOperand(Part({"Bin", "I8"}, true));
      q->AddTerm(op, false, Part({"Bin", "I8"}, false));
      return q;
    };
    const std::vector<std::string> expected = BothWays(make).second;
    ASSERT_FALSE(expected.empty());
    auto* q = make();
    TnxSqlTableExp* te = Statement(q);
    ++Context->ContextID;
    TnxSqlTableProxy* t = te->GetResultTable(Context.get(), true);
    ASSERT_TRUE(t->HoldsRecords());
    EXPECT_FALSE(t->TableMade());
    EXPECT_EQ(t->GetRecordCount(), static_cast<std::uint32_t>(expected.size()));
    std::vector<std::string> got;
    auto text = [&] {
      std::string r;
      for (std::int32_t i = 0; i < t->FieldCount(); ++i) r += (i ? "|" : "") + CellText(t->FieldNC(i)->GetValue());
      return r;
    };
    ASSERT_TRUE(t->First());
    got.push_back(text());
    ASSERT_NE(t->Cursor(), nullptr);
    EXPECT_TRUE(t->TableMade());
    EXPECT_FALSE(t->HoldsRecords());
    while (t->Next()) got.push_back(text());
    EXPECT_EQ(got, expected);
    std::vector<std::string> sorted = expected;
    std::sort(sorted.begin(), sorted.end());
    for (int run = 0; run < 2; ++run) {
      std::vector<std::string> again = Rows(te);
      std::sort(again.begin(), again.end());
      EXPECT_EQ(again, sorted) << "run " << run;
    }
  }
}

TEST_F(KeyedRows, ManyRowsGiveTheRowsOfTheValuePath) {
  // Rows are looked up a few dozen at a time: duplicates within one batch, across batches and
  // across operands, and operands whose rows end in the middle of a batch, must keep the first
  // row of every key in order as the value path does.
  MakeTable("Many", {{"N", nxtInt32}, {"Name", nxtNullString, 12}});
  std::vector<std::vector<TVariant>> rows;
  for (int i = 0; i < 1000; ++i) {
    const int n = (i * 37) % 211;
    rows.push_back({n, i % 13 == 0 ? TVariant::Null() : TVariant("n" + std::to_string(n % 4))});
  }
  Fill("Many", rows);
  auto part = [](int aFrom, int aTo) {
    return Select({{Col("N"), ""}, {Col("Name"), ""}}, {TableRef("Many")},
                  And(Cmp(Col("N"), roGE, Int(aFrom)), Cmp(Col("N"), roLE, Int(aTo))));
  };
  const std::pair<TnxSqlSetOperator, const char*> ops[] = {{soUnion, "UNION"}, {soExcept, "EXCEPT"}, {soIntersect, "INTERSECT"}};
  for (const auto& [op, name] : ops) {
    auto [keyed, values] = BothWays([&, op = op] {
      auto* q = new TnxSqlTableExp(nullptr);
      q->SetOperand(part(0, 150));
      q->AddTerm(op, false, part(60, 210));
      q->AddTerm(op, false, part(50, 200));
      return q;
    });
    EXPECT_GT(values.size(), 32u) << name;
    EXPECT_EQ(keyed, values) << name;
  }
  auto [keyed, values] = BothWays([&] {
    auto* s = part(0, 210);
    s->FDistinct = true;
    return s;
  });
  EXPECT_GT(values.size(), 32u);
  EXPECT_LT(values.size(), 1000u);
  EXPECT_EQ(keyed, values);
}

TEST_F(KeyedRows, MemoColumnsAndAnOrderOverTheCombinedRows) {
  // A memo has no byte key: its set operations compare values, Nulls as one value, and an ORDER BY
  // of the whole combination sorts the rows the operation left. EXCEPT, which compares whole
  // rows by their order, refuses it.
  MakeTable("Notes", {{"Id", nxtInt32}, {"K", nxtInt32}, {"Note", nxtBlobMemo}});
  Fill("Notes", {{1, 1, TVariant("dub")},
                 {2, 2, TVariant::Null()},
                 {3, 3, TVariant("lípa")},
                 {4, 1, TVariant("dub")},
                 {5, 2, TVariant::Null()},
                 {6, 4, TVariant("javor")},
                 {7, 3, TVariant("lípa")},
                 {8, 5, TVariant("buk")}});
  auto part = [](int aFrom, int aTo) {
    return Select({{Col("K"), ""}, {Col("Note"), ""}}, {TableRef("Notes")},
                  And(Cmp(Col("Id"), roGE, Int(aFrom)), Cmp(Col("Id"), roLE, Int(aTo))));
  };
  struct TCase {
    TnxSqlSetOperator Op;
    bool All;
    std::vector<std::string> Expected;  // ordered by K descending
  } cases[] = {
      {soUnion, false, {"5|buk", "4|javor", "3|lípa", "2|∅", "1|dub"}},
      {soUnion, true, {"5|buk", "4|javor", "3|lípa", "3|lípa", "2|∅", "2|∅", "1|dub", "1|dub"}},
      {soIntersect, false, {"3|lípa", "2|∅", "1|dub"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Op) * 2 + c.All);
    auto make = [&] {
      auto* q = new TnxSqlTableExp(nullptr);
      q->SetOperand(part(1, 3));
      q->AddTerm(c.Op, c.All, part(4, 8));
      auto* order = new TnxSqlOrderList(nullptr);
      auto* item = new TnxSqlOrderItem(nullptr);
      item->FIndex = 1;
      item->FDescending = true;
      order->Add(item);
      q->SetOrderList(order);
      return q;
    };
    auto [keyed, values] = BothWays(make);
    EXPECT_EQ(keyed, values);
    EXPECT_EQ(keyed, c.Expected);
  }
  for (bool all : {false, true}) {
    auto* q = new TnxSqlTableExp(nullptr);
    q->SetOperand(part(1, 3));
    q->AddTerm(soExcept, all, part(4, 8));
    TnxSqlTableExp* except = Statement(q);
    EXPECT_EQ(ErrorOf([&] { Rows(except); }), "All columns participating in an EXCEPT statement must be sortable (Note)");
  }
}

TEST(KeySet, KeepsEveryDistinctKeyAcrossGrowthAndChunks) {
  // Keys of every length up to one longer than a chunk, keys that are prefixes of others, the
  // empty key, and enough of them to grow the table many times.
  std::vector<std::string> keys{"", std::string(1, '\0'), std::string(2, '\0')};
  for (int i = 0; i < 20000; ++i) keys.push_back("k" + std::to_string(i));
  for (std::size_t n : {3u, 4u, 5u, 7u, 8u, 9u, 65527u, 65528u, 65532u, 65533u, 65536u, 70000u, 200000u}) keys.push_back(std::string(n, 'x'));
  // Sized by guesses from none to far too many; each set after the first takes the memory the
  // ones before gave back, which must hold none of their keys.
  for (std::size_t expected : {std::size_t(0), std::size_t(10), keys.size(), std::size_t(1) << 24, std::size_t(0)}) {
    TnxSqlKeySet set(expected);
    for (const std::string& k : {std::string("k1"), std::string(65536, 'x'), std::string()})
      EXPECT_FALSE(set.Contains(k)) << expected << ": " << k.size();
    for (const std::string& k : keys) EXPECT_TRUE(set.Add(k)) << expected << ": " << k.size();
    EXPECT_EQ(set.Count(), keys.size());
    for (const std::string& k : keys) {
      EXPECT_TRUE(set.Contains(k)) << expected << ": " << k.size();
      EXPECT_FALSE(set.Add(k)) << expected << ": " << k.size();
    }
    EXPECT_EQ(set.Count(), keys.size());
    for (const std::string& k : {std::string("k20000"), std::string("k"), std::string(10, 'x'), std::string(3, '\0')})
      EXPECT_FALSE(set.Contains(k)) << expected << ": " << k;
  }
}

// A set's table and chunks count against the statement that runs it: past the budget it raises
// 9473, keeps the keys it had, and gives everything back when it goes. Outside a statement nothing
// is counted.
TEST(KeySet, HoldsItsMemoryAgainstTheStatement) {
  const std::int64_t budget = nxSqlStatementMemoryBudget();
  nxSqlSetStatementMemoryBudget(std::int64_t(4) << 20);
  const auto key = [](int i) { return std::to_string(i) + std::string(1000, 'k'); };
  {
    TnxSqlStatementMemoryScope scope;
    const std::shared_ptr<TnxSqlStatementMemory> account = nxSqlCurrentStatementMemory();
    ASSERT_TRUE(account);
    int added = 0;
    {
      TnxSqlKeySet set;
      try {
        for (; added < 100000; ++added) set.Add(key(added));
        ADD_FAILURE() << "a set of 100 MB of keys stayed within 4 MiB";
      } catch (const EnxBaseException& e) {
        EXPECT_EQ(e.ErrorCode(), DBIERR_NOMEMORY);
        EXPECT_NE(e.ErrorString().find("klíče různých řádků"), std::string::npos) << e.ErrorString();
      }
      // Megabytes of keys were kept before the limit, and stay found.
      EXPECT_GT(added, 2000);
      EXPECT_LE(account->Held.load(), account->Limit);
      EXPECT_EQ(set.Count(), static_cast<std::size_t>(added));
      for (int i = 0; i < added; i += 97) EXPECT_TRUE(set.Contains(key(i))) << i;
      EXPECT_FALSE(set.Contains(key(added)));
    }
    EXPECT_EQ(account->Held.load(), 0);
    TnxSqlKeySet again;
    for (int i = 0; i < 1000; ++i) EXPECT_TRUE(again.Add(key(i)));
  }
  TnxSqlKeySet unbound;
  for (int i = 0; i < 10000; ++i) unbound.Add(key(i));
  EXPECT_EQ(unbound.Count(), 10000u);
  nxSqlSetStatementMemoryBudget(budget);
}

TEST_F(KeyedRows, DistinctGivesTheRowsOfTheValuePath) {
  const std::vector<std::vector<std::string>> lists = {
      {"I8"}, {"W32"}, {"I64", "I16"}, {"Bin"}, {"Utf"}, {"Cz"}, {"Pad"}, {"Short"}, {"Real"},
      {"Day"}, {"Money"}, {"Bin", "I8"}, {"Cz", "I8"}, {"I32", "Real"},
  };
  for (const auto& list : lists) {
    auto [keyed, values] = BothWays([&] {
      std::vector<TSelectItem> items;
      for (const std::string& c : list) items.push_back({Col(c), ""});
      auto* s = Select(items, {TableRef("Vals")});
      s->FDistinct = true;
      return s;
    });
    EXPECT_EQ(keyed, values) << list.front();
  }
  auto* s = Select({{Col("Bin"), ""}}, {TableRef("Vals")});
  s->FDistinct = true;
  EXPECT_EQ(Rows(Statement(s)), (std::vector<std::string>{"a", "a ", "∅", "A", "ž", "", "chata", "Žluť", "Chata"}));
}

}  // namespace
