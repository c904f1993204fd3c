// How the row builder reads each table (index range, hash table, scan) and what the statement log
// says of it; the same rows whatever the plan; the stored and text forms of query trees; the
// cursor a query statement hands out; a query as a value and as a test.

#include <cstdint>
#include <functional>
#include <optional>
#include <random>

#include "engine/sqleval/tests/QueryTestKit.h"
#include "rtl/CodePage.h"

using namespace korvi;
using namespace korvi::test;

namespace {

// EXISTS (query) as the condition's predicates hold a query: the query binds the names it does
// not know through the predicate, in the enclosing query, and becomes correlated.
class TExistsProbe : public TnxSqlCP {
public:
  explicit TExistsProbe(TnxSqlNode* aParent) : TnxSqlCP(aParent) {}
  ~TExistsProbe() override { delete Query; }
  void SetQuery(TnxSqlSELECT* aQuery) {
    Query = aQuery;
    aQuery->SetParent(this);
  }
  TVariant GetValue(TnxSqlContext* Context) override {
    ++Runs;
    return TVariant(Query->Exists(Context));
  }
  void CheckIfStatic(TnxSqlContext*) override { senHasStaticValue = hsvNo; }
  TnxSqlSELECT* Query = nullptr;
  int Runs = 0;
};

class QueryPlans : public QueryFixture {
protected:
  void SetUp() override {
    QueryFixture::SetUp();
    std::vector<TColumnDef> trees = {{"Id", nxtInt32}, {"Kind", nxtInt32}, {"Name", nxtNullString, 20}, {"Height", nxtDouble}};
    std::vector<TColumnDef> kinds = {{"Kind", nxtInt32}, {"Title", nxtNullString, 20}, {"Height", nxtDouble}};
    MakeTable("Trees", trees);
    MakeTable("Kinds", kinds);
    MakeTable("KindsByKey", kinds, {{0}, {1}});
    MakeTable("TreesKeyed", trees, {{1}});
    std::vector<std::vector<TVariant>> t, k;
    for (int i = 1; i <= 60; ++i)
      t.push_back({i, i % 7 == 0 ? TVariant::Null() : TVariant(i % 5), i % 3 ? TVariant("buk") : TVariant("dub"), 1.5 * (i % 4)});
    for (int i = 0; i < 6; ++i) k.push_back({i, i % 2 ? TVariant("buk") : TVariant("dub"), 1.5 * i});
    Fill("Trees", t);
    Fill("Kinds", k);
    Fill("KindsByKey", k);
    Fill("TreesKeyed", t);
  }
  // Trees t JOIN <aKinds> k ON t.<aLeft> = k.<aRight>; with aKindsFirst <aKinds> k JOIN <aTrees> t.
  TnxSqlJoinTableExp* JoinOn(const std::string& aKinds, const std::string& aLeft, const std::string& aRight,
                             TnxSqlTableExp*& aStatement, bool aKindsFirst = false,
                             const std::string& aTrees = "Trees") {
    TnxSqlCondExp* on = Cmp(Col(aLeft, "t"), roEQ, Col(aRight, "k"));
    auto* j = aKindsFirst ? Join(TableRef(aKinds, "k"), jtInner, TableRef(aTrees, "t"), on)
                          : Join(TableRef(aTrees, "t"), jtInner, TableRef(aKinds, "k"), on);
    aStatement = Statement(Select({{Col("Id", "t"), ""}, {Col("Title", "k"), ""}}, {JoinRef(j)}));
    return j;
  }
  static std::vector<std::string> Sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
  }
};

TEST_F(QueryPlans, AccessPathPerTableAndTheSameRows) {
  auto switched = [&](std::vector<const char*> aNames) {
    auto c = std::make_unique<TnxSqlContext>(Proxy, 45000.5, nullptr);
    c->DefineLocals({});
    for (const char* n : aNames) c->SetValue(n, TVariant(1), nullptr);
    return c;
  };
  std::unique_ptr<TnxSqlContext> noHash = switched({"$SQL$NO_HASH_JOIN"});
  std::unique_ptr<TnxSqlContext> noMerge = switched({"$SQL$NO_MERGE_JOIN"});
  std::unique_ptr<TnxSqlContext> noneOfBoth = switched({"$SQL$NO_HASH_JOIN", "$SQL$NO_MERGE_JOIN"});
  enum TSwitch { None, NoHash, NoMerge, NoBoth };
  struct TCase {
    const char* Kinds;
    const char* Left;
    const char* Right;
    TSwitch Switch;
    TnxSqlLevelAccess Inner;
    bool KindsFirst = false;
    const char* Trees = "Trees";
  } cases[] = {
      // 6 kinds look up 60 trees by key: a key range per kind.
      {"Kinds", "Kind", "Kind", None, laIndexRange, true, "TreesKeyed"},
      // 60 trees look up 6 kinds: one pass over the kinds into a hash table beats 60 key ranges.
      {"KindsByKey", "Kind", "Kind", None, laHash},
      {"KindsByKey", "Kind", "Kind", NoHash, laIndexRange},
      {"Kinds", "Kind", "Kind", None, laHash},
      // Without the hash join an integer key of an unindexed table is sorted once and searched.
      {"Kinds", "Kind", "Kind", NoHash, laSorted},
      {"Kinds", "Name", "Title", None, laHash},
      // Equality of floating values has a tolerance: no hash.
      {"Kinds", "Height", "Height", None, laScan},
      // Both sides indexed on the key: the trees are read in kind order and the kinds walked once.
      {"KindsByKey", "Kind", "Kind", None, laMerge, false, "TreesKeyed"},
      {"KindsByKey", "Kind", "Kind", NoHash, laMerge, false, "TreesKeyed"},
      {"KindsByKey", "Kind", "Kind", NoMerge, laHash, false, "TreesKeyed"},
      {"KindsByKey", "Kind", "Kind", NoBoth, laIndexRange, false, "TreesKeyed"},
      // Six kinds before sixty trees: a key range per kind stays cheaper than a pass.
      {"KindsByKey", "Kind", "Kind", None, laIndexRange, true, "TreesKeyed"},
  };
  std::vector<std::string> byKind;
  for (const TCase& c : cases) {
    TnxSqlTableExp* te = nullptr;
    TnxSqlJoinTableExp* j = JoinOn(c.Kinds, c.Left, c.Right, te, c.KindsFirst, c.Trees);
    TnxSqlContext* ctx = c.Switch == NoHash    ? noHash.get()
                         : c.Switch == NoMerge ? noMerge.get()
                         : c.Switch == NoBoth  ? noneOfBoth.get()
                                               : Context.get();
    ++ctx->ContextID;
    std::vector<std::string> rows = Sorted(TableRows(te->GetResultTable(ctx, true)));
    ASSERT_NE(j->RowBuilder(), nullptr);
    EXPECT_EQ(j->RowBuilder()->LevelAccess, (std::vector<TnxSqlLevelAccess>{laScan, c.Inner})) << c.Kinds << " " << c.Left;
    if (std::string(c.Left) == "Kind") {
      if (byKind.empty()) byKind = rows;
      EXPECT_EQ(rows, byKind) << c.Kinds << " " << c.Trees << " switch " << c.Switch;
    }
    EXPECT_FALSE(rows.empty());
  }
  // 60 trees, Kind null for 8 of them; every other Kind 0..4 has its row among the kinds.
  EXPECT_EQ(byKind.size(), 52u);
}

TEST_F(QueryPlans, MergeJoinCompletesOuterRowsLikeEveryOtherPlan) {
  // Trees with a null Kind have no partner; kind 5 has no tree. Both sides indexed on Kind.
  TnxSqlContext noMerge(Proxy, 45000.5, nullptr);
  noMerge.DefineLocals({});
  noMerge.SetValue("$SQL$NO_MERGE_JOIN", TVariant(1), nullptr);
  TnxSqlContext neither(Proxy, 45000.5, nullptr);
  neither.DefineLocals({});
  neither.SetValue("$SQL$NO_MERGE_JOIN", TVariant(1), nullptr);
  neither.SetValue("$SQL$NO_HASH_JOIN", TVariant(1), nullptr);
  struct TCase {
    TnxSqlJoinType Type;
    std::size_t Rows;  // 52 pairs, 8 trees without kind, 1 kind without tree
    TnxSqlLevelAccess Plan;
  } cases[] = {{jtInner, 52, laMerge},
               {jtLeftOuter, 60, laMerge},
               // The right join reads the 6 kinds first: a key range per kind beats a pass over 60 trees.
               {jtRightOuter, 53, laIndexRange},
               {jtFullOuter, 61, laMerge}};
  for (const TCase& c : cases) {
    std::vector<std::string> byPlan[3];
    TnxSqlContext* contexts[3] = {Context.get(), &noMerge, &neither};
    for (int p = 0; p < 3; ++p) {
      auto* j = Join(TableRef("TreesKeyed", "t"), c.Type, TableRef("KindsByKey", "k"), Cmp(Col("Kind", "t"), roEQ, Col("Kind", "k")));
      TnxSqlTableExp* te = Statement(Select({{Col("Id", "t"), ""}, {Col("Kind", "k"), ""}, {Col("Title", "k"), ""}}, {JoinRef(j)}));
      ++contexts[p]->ContextID;
      byPlan[p] = Sorted(TableRows(te->GetResultTable(contexts[p], true)));
      ASSERT_NE(j->RowBuilder(), nullptr);
      TnxSqlLevelAccess inner = j->RowBuilder()->LevelAccess.back();
      if (p == 0) EXPECT_EQ(inner, c.Plan) << static_cast<int>(c.Type);
      else EXPECT_NE(inner, laMerge) << static_cast<int>(c.Type);
    }
    EXPECT_EQ(byPlan[0].size(), c.Rows) << c.Type;
    EXPECT_EQ(byPlan[0], byPlan[1]) << c.Type;
    EXPECT_EQ(byPlan[0], byPlan[2]) << c.Type;
  }
}

TEST_F(QueryPlans, HashJoinFindsEveryPartnerOfWideAndCrowdedKeys) {
  // Many rows per key and keys of the whole 64-bit range share buckets and chains; the unsigned
  // 32-bit keys above 2^31 read as doubles and take the general path on one side only.
  const std::int64_t wide[] = {INT64_MIN + 1, -4611686018427387904LL, -1, 0, 1, 9007199254740993LL,
                               4611686018427387904LL, INT64_MAX, 3000000000LL, 4294967295LL};
  MakeTable("Outer64", {{"Id", nxtInt32}, {"Key", nxtInt64}});
  MakeTable("Inner64", {{"Tag", nxtInt32}, {"Key", nxtInt64}});
  MakeTable("InnerW32", {{"Tag", nxtInt32}, {"Key", nxtWord32}});
  std::vector<std::vector<TVariant>> outer, inner, innerW;
  std::vector<std::pair<std::int32_t, std::int64_t>> o, in, inW;  // null keys left out
  std::mt19937 r(11);
  for (int i = 0; i < 700; ++i) {
    const bool null = i % 23 == 0;
    const std::int64_t k = i % 10 == 0 ? wide[(i / 10) % 10] : static_cast<std::int64_t>(r() % 150);
    outer.push_back({i, null ? TVariant::Null() : TVariant(static_cast<long long>(k))});
    if (!null) o.emplace_back(i, k);
  }
  for (int i = 0; i < 400; ++i) {
    const bool null = i % 17 == 0;
    const std::int64_t k = i % 8 == 0 ? wide[(i / 8) % 10] : static_cast<std::int64_t>(r() % 150);
    inner.push_back({i, null ? TVariant::Null() : TVariant(static_cast<long long>(k))});
    if (!null) in.emplace_back(i, k);
    if (k >= 0 && k <= 4294967295LL) {
      innerW.push_back({i, null ? TVariant::Null() : TVariant(static_cast<long long>(k))});
      if (!null) inW.emplace_back(i, k);
    }
  }
  Fill("Outer64", outer);
  Fill("Inner64", inner);
  Fill("InnerW32", innerW);
  for (const auto& c : {std::make_pair("Inner64", &in), std::make_pair("InnerW32", &inW)}) {
    std::vector<std::string> expected;
    for (const auto& a : o)
      for (const auto& b : *c.second)
        if (a.second == b.second) expected.push_back(std::to_string(a.first) + "|" + std::to_string(b.first));
    auto* j = Join(TableRef("Outer64", "t"), jtInner, TableRef(c.first, "k"), Cmp(Col("Key", "t"), roEQ, Col("Key", "k")));
    TnxSqlTableExp* te = Statement(Select({{Col("Id", "t"), ""}, {Col("Tag", "k"), ""}}, {JoinRef(j)}));
    ++Context->ContextID;
    EXPECT_EQ(Sorted(TableRows(te->GetResultTable(Context.get(), true))), Sorted(expected)) << c.first;
    ASSERT_NE(j->RowBuilder(), nullptr);
    EXPECT_EQ(j->RowBuilder()->LevelAccess.back(), laHash) << c.first;
    EXPECT_GT(expected.size(), 1000u) << c.first;
  }
}

TEST_F(QueryPlans, IntegerColumnsOfBothSidesComparedInTheirBytesGiveTheRowsOfTheirValues) {
  // A key of three integer columns of other widths on each side (hashed from the records' bytes),
  // and a fourth pair compared by a relation in the ON (decided on both records' bytes for every
  // partner, as it is on a scan or a sorted level). Nulls in every column; values at the ends of
  // the narrower types and beyond them on the wider side, which equal nothing there. Every column
  // of both sides, fractions, a text and a truth value among them, is read back through the
  // join's record.
  MakeTable("OuterMix", {{"Id", nxtInt32}, {"A", nxtInt8}, {"B", nxtInt16}, {"C", nxtInt64}, {"D", nxtWord32},
                         {"R", nxtDouble}, {"S", nxtNullString, 10}, {"F", nxtSingle}, {"Y", nxtBoolean}});
  MakeTable("InnerMix", {{"Tag", nxtInt32}, {"A", nxtInt32}, {"B", nxtInt64}, {"C", nxtInt32}, {"D", nxtInt64},
                         {"R", nxtDouble}, {"S", nxtNullString, 10}, {"F", nxtSingle}, {"Y", nxtBoolean}});
  using TCell = std::optional<std::int64_t>;
  struct TRow {
    int Id;
    TCell A, B, C, D;
    TVariant R, S, F, Y;
    std::string Text() const {
      std::string t = std::to_string(Id);
      for (const TCell& c : {A, B, C, D}) t += "|" + (c ? std::to_string(*c) : std::string("∅"));
      return t + "|" + CellText(R) + "|" + CellText(S) + "|" + CellText(F) + "|" + CellText(Y);
    }
  };
  const std::int64_t cs[] = {0, -1, 2147483647, -2147483647 - 1, 2147483648LL, 5};
  const std::int64_t ds[] = {0, 1, 4294967295LL, 7, -1, 3000000000LL};
  std::vector<TRow> outer, inner;
  std::vector<std::vector<TVariant>> outerRows, innerRows;
  auto cell = [](const TCell& c) { return c ? TVariant(static_cast<long long>(*c)) : TVariant::Null(); };
  std::mt19937 r(5);
  for (int i = 1; i <= 300; ++i) {
    TRow o{i, i % 13 == 0 ? TCell() : TCell(static_cast<std::int64_t>(r() % 5) - 2),
           i % 17 == 0 ? TCell() : TCell(i % 11 == 0 ? -32768 : static_cast<std::int64_t>(r() % 3)),
           i % 19 == 0 ? TCell() : TCell(cs[r() % 6]), i % 23 == 0 ? TCell() : TCell(ds[r() % 4]), {}, {}, {}, {}};
    o.R = i % 9 == 0 ? TVariant::Null() : TVariant(1.5 * (i % 7) - 3.25);
    o.S = i % 8 == 0 ? TVariant::Null() : TVariant("o" + std::to_string(i));
    o.F = i % 5 == 0 ? TVariant::Null() : TVariant(0.5 * i);
    o.Y = i % 4 == 0 ? TVariant::Null() : TVariant(i % 3 == 0);
    outer.push_back(o);
    outerRows.push_back({o.Id, cell(o.A), cell(o.B), cell(o.C), cell(o.D), o.R, o.S, o.F, o.Y});
  }
  for (int i = 1; i <= 200; ++i) {
    TRow k{i, i % 11 == 0 ? TCell() : TCell(static_cast<std::int64_t>(r() % 5) - 2),
           i % 7 == 0 ? TCell() : TCell(i % 9 == 0 ? -32768 : static_cast<std::int64_t>(r() % 3)),
           i % 29 == 0 ? TCell() : TCell(cs[r() % 4]), i % 31 == 0 ? TCell() : TCell(ds[r() % 6]), {}, {}, {}, {}};
    // Only what a signed 32-bit column holds.
    if (k.C && (*k.C > 2147483647 || *k.C < -2147483647 - 1)) k.C = 5;
    k.R = i % 10 == 0 ? TVariant::Null() : TVariant(-0.75 * (i % 5) + 1e9);
    k.S = i % 6 == 0 ? TVariant::Null() : TVariant("k" + std::to_string(i * 7));
    k.F = i % 7 == 0 ? TVariant::Null() : TVariant(-0.25 * i);
    k.Y = i % 3 == 0 ? TVariant::Null() : TVariant(i % 2 == 0);
    inner.push_back(k);
    innerRows.push_back({k.Id, cell(k.A), cell(k.B), cell(k.C), cell(k.D), k.R, k.S, k.F, k.Y});
  }
  Fill("OuterMix", outerRows);
  Fill("InnerMix", innerRows);
  TnxSqlContext noHash(Proxy, 45000.5, nullptr);
  noHash.DefineLocals({});
  noHash.SetValue("$SQL$NO_HASH_JOIN", TVariant(1), nullptr);
  auto eq = [](const TCell& a, const TCell& b) { return a && b && *a == *b; };
  struct TCase {
    const char* What;
    TnxSqlJoinType Type;
    std::function<TnxSqlCondExp*()> On;
    std::function<bool(const TRow& o, const TRow& k)> Holds;
  };
  auto key = [] {
    return And(And(Cmp(Col("A", "t"), roEQ, Col("A", "k")), Cmp(Col("B", "k"), roEQ, Col("B", "t"))),
               Cmp(Col("C", "t"), roEQ, Col("C", "k")));
  };
  auto keyHolds = [eq](const TRow& o, const TRow& k) { return eq(o.A, k.A) && eq(o.B, k.B) && eq(o.C, k.C); };
  const TCase cases[] = {
      {"key", jtInner, key, keyHolds},
      {"key and a less-than", jtInner, [key] { return And(key(), Cmp(Col("D", "t"), roL, Col("D", "k"))); },
       [keyHolds](const TRow& o, const TRow& k) { return keyHolds(o, k) && o.D && k.D && *o.D < *k.D; }},
      {"key and the inner column first", jtInner,
       [key] { return And(key(), Cmp(Col("D", "k"), roGE, Col("D", "t"))); },
       [keyHolds](const TRow& o, const TRow& k) { return keyHolds(o, k) && o.D && k.D && *k.D >= *o.D; }},
      {"key and not equal", jtInner, [key] { return And(key(), Not(Cmp(Col("D", "t"), roEQ, Col("D", "k")))); },
       [keyHolds](const TRow& o, const TRow& k) { return keyHolds(o, k) && o.D && k.D && *o.D != *k.D; }},
      {"left, key and a less-than", jtLeftOuter,
       [key] { return And(key(), Cmp(Col("D", "t"), roL, Col("D", "k"))); },
       [keyHolds](const TRow& o, const TRow& k) { return keyHolds(o, k) && o.D && k.D && *o.D < *k.D; }},
  };
  for (const TCase& c : cases) {
    std::vector<std::string> want;
    for (const TRow& o : outer) {
      bool any = false;
      for (const TRow& k : inner)
        if (c.Holds(o, k)) {
          any = true;
          want.push_back(o.Text() + "|" + k.Text());
        }
      if (!any && c.Type == jtLeftOuter) want.push_back(o.Text() + "|∅|∅|∅|∅|∅|∅|∅|∅|∅");
    }
    ASSERT_GT(want.size(), 20u) << c.What;
    for (TnxSqlContext* ctx : {Context.get(), &noHash}) {
      auto* j = Join(TableRef("OuterMix", "t"), c.Type, TableRef("InnerMix", "k"), c.On());
      TnxSqlTableExp* te = Statement(Select({{Star("t"), ""}, {Star("k"), ""}}, {JoinRef(j)}));
      ++ctx->ContextID;
      EXPECT_EQ(Sorted(TableRows(te->GetResultTable(ctx, true))), Sorted(want)) << c.What;
      ASSERT_NE(j->RowBuilder(), nullptr);
      if (ctx == Context.get()) EXPECT_EQ(j->RowBuilder()->LevelAccess.back(), laHash) << c.What;
      else EXPECT_NE(j->RowBuilder()->LevelAccess.back(), laHash) << c.What;
    }
  }
}

TEST_F(QueryPlans, StatementLogExplainsThePlan) {
  Block->SetLogging(true);
  TnxSqlTableExp* te = nullptr;
  JoinOn("Kinds", "Kind", "Kind", te, true, "TreesKeyed");
  Rows(te);
  TnxSqlTableExp* te2 = nullptr;
  JoinOn("Kinds", "Kind", "Kind", te2);
  Rows(te2);
  TnxSqlTableExp* te3 = nullptr;
  JoinOn("Kinds", "Height", "Height", te3);
  Rows(te3);
  auto has = [&](const std::string& aLine) {
    for (const std::string& l : Block->LogList()->Lines())
      if (l.find(aLine) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(has("Using index "));
  EXPECT_TRUE(has(" for table TreesKeyed t"));
  EXPECT_TRUE(has("Hash join on table Kinds k: 6 rows hashed"));
  EXPECT_TRUE(has("Participating tables:"));
  // The join on floating values has no key access at all.
  Block->LogList()->Clear();
  Rows(te3);
  EXPECT_TRUE(has("Hash join deemed unsuitable"));
  EXPECT_TRUE(has("Merge join deemed unsuitable"));
  EXPECT_TRUE(has("Using standard join"));
  Block->LogList()->Clear();
  Rows(te2);
  EXPECT_TRUE(has("Hash join on table Kinds k: 6 rows hashed"));
  Block->LogList()->Clear();
  TnxSqlTableExp* te4 = nullptr;
  JoinOn("KindsByKey", "Kind", "Kind", te4, false, "TreesKeyed");
  Rows(te4);
  EXPECT_TRUE(has("Merge join of table TreesKeyed t through index "));
  EXPECT_TRUE(has("Hash join deemed unsuitable"));
}

TEST_F(QueryPlans, StoredAndTextFormsOfAQuery) {
  auto* j = Join(TableRef("Trees", "t"), jtLeftOuter, TableRef("Kinds", "k"), nullptr, {"Kind"});
  auto* s = Select({{Col("Kind"), ""}, {Agg(agCount, nullptr), "N"}, {Agg(agMax, Col("Name", "t")), ""}}, {JoinRef(j)},
                   Cmp(Col("Id", "t"), roG, Int(3)));
  s->SetGroupColumnList(GroupBy({Col("Kind")}));
  s->SetCondExpHaving(Cmp(Agg(agCount, nullptr), roG, Int(1)));
  s->SetOrderList(OrderBy({OrderPos(2, true), OrderCol("Kind", "", false, nbBottom)}));
  s->FDistinct = true;
  s->FFixedLimitInt = 3;
  s->FFixedLimitStart = 2;
  TnxSqlTableExp* te = Statement(s);
  te->AddTerm(soExcept, true, Select({{Col("Kind"), ""}, {Int(1), ""}, {Str("dub"), ""}}, {TableRef("Kinds")}));
  std::vector<std::string> rows = Rows(te);
  EXPECT_EQ(te->ToString(),
            "SELECT DISTINCT TOP 3, 2 Kind, COUNT(*) AS N, MAX( ALL t.Name) FROM Trees t LEFT OUTER JOIN Kinds k USING (Kind)"
            " WHERE t.Id > 3 GROUP BY Kind HAVING COUNT(*) > 1 ORDER BY 2 DESC, Kind NULLS LAST"
            " EXCEPT ALL SELECT Kind, 1, 'dub' FROM Kinds");
  std::unique_ptr<TnxSqlNode> back = RoundTrip(te, Block.get());
  auto* te2 = dynamic_cast<TnxSqlTableExp*>(back.get());
  ASSERT_NE(te2, nullptr);
  EXPECT_TRUE(te2->Equals(te));
  EXPECT_EQ(te2->ToString(), te->ToString());
  ++Context->ContextID;
  EXPECT_EQ(TableRows(te2->GetResultTable(Context.get(), true)), rows);
  std::unique_ptr<TnxSqlNode> copy(te->Clone(Block.get()));
  EXPECT_TRUE(copy->Equals(te));
  s->FDistinct = false;
  EXPECT_FALSE(copy->Equals(te));
}

TEST_F(QueryPlans, AnIndexInOrderByOrderLetsTopStopEarly) {
  std::vector<TColumnDef> cols = {{"Id", nxtInt32}, {"Kind", nxtInt32}};
  MakeTable("TreesByKind", cols, {{1}});
  MakeTable("TreesUnindexed", cols);
  std::vector<std::vector<TVariant>> rows;
  for (int i = 1; i <= 60; ++i) rows.push_back({i, i % 7 == 0 ? TVariant::Null() : TVariant((60 - i) / 2)});
  Fill("TreesByKind", rows);
  Fill("TreesUnindexed", rows);
  Block->SetLogging(true);
  struct TCase {
    std::vector<TnxSqlOrderItem*> (*Order)();
    bool ByIndex;
  } cases[] = {
      {[] { return std::vector<TnxSqlOrderItem*>{OrderCol("Kind"), OrderCol("Id")}; }, false},
      {[] { return std::vector<TnxSqlOrderItem*>{OrderCol("Kind")}; }, true},
      {[] { return std::vector<TnxSqlOrderItem*>{OrderPos(1)}; }, true},
      // Descending with nulls last: the index read backwards.
      {[] { return std::vector<TnxSqlOrderItem*>{OrderCol("Kind", "", true, nbBottom)}; }, true},
      // Descending with nulls first: the nulls (the first 8 of the index) read forwards, then the
      // index backwards.
      {[] { return std::vector<TnxSqlOrderItem*>{OrderCol("Kind", "", true)}; }, true},
      // Ascending with nulls last, or an index on a prefix of the keys only: sorted after reading all.
      {[] { return std::vector<TnxSqlOrderItem*>{OrderCol("Kind", "", false, nbBottom)}; }, false},
  };
  auto run = [&](const char* aTable, const TCase& c, TnxSqlSELECT*& aSelect) {
    Block->LogList()->Clear();
    aSelect = Select({{Col("Kind"), ""}}, {TableRef(aTable)});
    aSelect->SetOrderList(OrderBy(c.Order()));
    aSelect->FFixedLimitInt = 4;
    aSelect->FFixedLimitStart = 8;
    return Rows(Statement(aSelect));
  };
  for (const TCase& c : cases) {
    TnxSqlSELECT* plain = nullptr;
    TnxSqlSELECT* indexed = nullptr;
    std::vector<std::string> want = run("TreesUnindexed", c, plain);
    std::vector<std::string> got = run("TreesByKind", c, indexed);
    bool logged = false;
    for (const std::string& l : Block->LogList()->Lines()) logged = logged || l.find("for the output order") != std::string::npos;
    EXPECT_EQ(logged, c.ByIndex);
    EXPECT_EQ(got, want);
    // Reading stops after start - 1 + count rows when the index gives the order.
    EXPECT_EQ(indexed->RowBuilder()->RecordsVisited, c.ByIndex ? 11 : 60);
    EXPECT_EQ(plain->RowBuilder()->RecordsVisited, 60);
  }
  // Kind null for 7, 14 ... 56 (8 rows), then 0 (Ids 59 and 60), 1 (57, 58), 2 (55, 56 has none).
  TnxSqlSELECT* s = nullptr;
  EXPECT_EQ(run("TreesByKind", cases[1], s), (std::vector<std::string>{"∅", "0", "0", "1"}));
}

// LIKE 'prefix%' reads a text index from the prefix to a bound past every text that begins with it.
// In Czech collation such texts do not lie together by their characters ("ch" sorts after "h",
// accents and case count after the letters, blanks and signs have weights of their own): every
// prefix of every word must give the rows of a plain scan and of a test of the first characters.
TEST_F(QueryPlans, LikePrefixReadsAnIndexRangeAndFindsEveryRow) {
  const std::vector<std::string> words = {
      "chata", "Chata", "CHATA", "cHata", "cesta", "cukr", "czech", "c", "ch", "h", "hora", "hzz", "i", "ína",
      "abc", "ábc", "Abc", "ÁBC", "ab-c", "ab c", "ab", "a", "á", "a~", "a{", "a_b", "a%b", "t123", "t1234",
      "t12", "t13", "t123x", "T123", "t-123", "t 123", "t12 3", "t12-", "zz", "z", "ž", "Ž", "zz9", "~", "9",
      "10", "1", "ř", "rz", "s", "š", "ß", "ss", "sz", "Jasan", "jasan ztepilý", "lípa", "Lípa", "lip", "lípy"};
  MakeTable("Names", {{"Id", nxtInt32}, {"Name", nxtNullString, 20}}, {{1}});
  MakeTable("NamesPlain", {{"Id", nxtInt32}, {"Name", nxtNullString, 20}});
  {
    // The same column without a locale: its index keeps the texts in byte order.
    TnxSqlFieldDefList defs;
    defs.AddField("Id", "", nxtInt32, 0, 0, 1, 1, false, dtNull, TVariant(), false, nullptr, nullptr);
    defs.AddField("Name", "", nxtNullString, 20, 0, 1, 1, false, dtNull, TVariant(), false, nullptr, nullptr);
    Proxy->CreateTable(nullptr, "NamesBytes", defs, {1, 0, -1, 1, 0, -1, -1}, 0, 0, 0, "", "", "", "", {}, 0, 0, "",
                       {}, {}, tsPersistent, false, false, false, false, false);
  }
  std::vector<std::vector<TVariant>> rows;
  for (std::size_t i = 0; i < words.size(); ++i) rows.push_back({static_cast<int>(i), TVariant(words[i])});
  rows.push_back({1000, TVariant::Null()});
  Fill("Names", rows);
  Fill("NamesPlain", rows);
  Fill("NamesBytes", rows);
  auto like = [](const std::string& aPattern) {
    auto* p = new TnxSqlCPLike(nullptr);
    p->SetOperands(Col("Name"), Str(aPattern), nullptr);
    return Pred(p);
  };
  auto run = [&](const char* aTable, const std::string& aPattern, TnxSqlSELECT*& aSelect) {
    aSelect = Select({{Col("Name"), ""}}, {TableRef(aTable)}, like(aPattern));
    return Sorted(Rows(Statement(aSelect)));
  };
  std::vector<std::string> prefixes = {"t123", "a", "á", "ch", "Ch", "c", "h", "ab ", "ab-", "t12 ", "z", "zz", "~", "1"};
  for (const std::string& w : words)
    for (std::size_t n = 1; n <= w.size(); ++n)
      if (w.find_first_of("%_") >= n) prefixes.push_back(w.substr(0, n));
  int ranged = 0;
  for (const std::string& p : prefixes) {
    // Cutting a word inside a two-byte character leaves no valid text: skip those.
    if (!IsValidUtf8(p)) continue;
    std::vector<std::string> want;
    for (const std::string& w : words)
      if (w.compare(0, p.size(), p) == 0) want.push_back(w);
    std::sort(want.begin(), want.end());
    TnxSqlSELECT* indexed = nullptr;
    TnxSqlSELECT* plain = nullptr;
    TnxSqlSELECT* bytes = nullptr;
    EXPECT_EQ(run("Names", p + "%", indexed), want) << "LIKE '" << p << "%' through the index";
    EXPECT_EQ(run("NamesPlain", p + "%", plain), want) << "LIKE '" << p << "%' by a scan";
    EXPECT_EQ(run("NamesBytes", p + "%", bytes), want) << "LIKE '" << p << "%' through a byte-order index";
    for (TnxSqlSELECT* q : {indexed, bytes})
      if (q->RowBuilder()->LevelAccess == std::vector<TnxSqlLevelAccess>{laIndexInterval}) {
        ++ranged;
        EXPECT_LT(q->RowBuilder()->RecordsVisited, static_cast<std::int64_t>(rows.size())) << p;
      }
  }
  // A plain ASCII prefix is read through the index, and only a few rows past its texts.
  TnxSqlSELECT* s = nullptr;
  EXPECT_EQ(run("Names", "t12%", s), (std::vector<std::string>{"t12", "t12 3", "t12-", "t123", "t1234", "t123x"}));
  EXPECT_EQ(s->RowBuilder()->LevelAccess, std::vector<TnxSqlLevelAccess>{laIndexInterval});
  EXPECT_LE(s->RowBuilder()->RecordsVisited, 10);
  EXPECT_EQ(run("NamesBytes", "t12%", s), (std::vector<std::string>{"t12", "t12 3", "t12-", "t123", "t1234", "t123x"}));
  EXPECT_EQ(s->RowBuilder()->LevelAccess, std::vector<TnxSqlLevelAccess>{laIndexInterval});
  EXPECT_LE(s->RowBuilder()->RecordsVisited, 7);
  EXPECT_GT(ranged, static_cast<int>(prefixes.size()));
  // A case-blind LIKE and NOT LIKE are no range of a case-sensitive index.
  auto* blind = new TnxSqlCPLike(nullptr);
  blind->SetOperands(Col("Name"), Str("t12%"), nullptr);
  blind->FIgnoreCase = true;
  s = Select({{Col("Name"), ""}}, {TableRef("Names")}, Pred(blind));
  EXPECT_EQ(Rows(Statement(s)).size(), 7u);
  EXPECT_EQ(s->RowBuilder()->LevelAccess, std::vector<TnxSqlLevelAccess>{laScan});
}

TEST_F(QueryPlans, DamagedStoredFormsAreRefused) {
  auto* s = Select({{Col("Kind"), "K"}, {Agg(agCount, nullptr), ""}},
                   {JoinRef(Join(TableRef("Trees", "t"), jtFullOuter, TableRef("Kinds", "k"), nullptr, {"Kind"}))},
                   Cmp(Col("Id", "t"), roG, Int(3)));
  s->SetGroupColumnList(GroupBy({Col("Kind")}));
  s->SetOrderList(OrderBy({OrderPos(1, true)}));
  TnxSqlTableExp* te = Statement(s);
  te->AddTerm(soIntersect, false, Select({{Col("Kind"), ""}, {Int(1), ""}}, {DerivedRef(Select({{Star(), ""}}, {TableRef("Kinds")}), "d")}));
  TnxMemoryStream out;
  TnxSqlPSMWriter w(out);
  w.WriteNode(te);
  std::vector<std::uint8_t> bytes(out.Memory(), out.Memory() + out.Size());
  // Every cut of the stored form, and every byte turned to 0xFF, is refused or read as some tree:
  // never a crash (the sanitizers watch the reads).
  int refused = 0;
  for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
    TnxMemoryStream in;
    in.Write(bytes.data(), static_cast<std::int64_t>(cut));
    in.SetPosition(0);
    TnxSqlPSMReader r(in);
    try {
      std::unique_ptr<TnxSqlNode> n(r.ReadNode(Block.get()));
    } catch (const EnxBaseException&) {
      ++refused;
    } catch (const Exception&) {
      ++refused;
    }
  }
  EXPECT_EQ(refused, static_cast<int>(bytes.size()));
  int refusedFlips = 0;
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    std::vector<std::uint8_t> bad = bytes;
    bad[at] = 0xFF;
    TnxMemoryStream in;
    in.Write(bad.data(), static_cast<std::int64_t>(bad.size()));
    in.SetPosition(0);
    TnxSqlPSMReader r(in);
    try {
      std::unique_ptr<TnxSqlNode> n(r.ReadNode(Block.get()));
    } catch (const EnxBaseException&) {
      ++refusedFlips;
    } catch (const Exception&) {
      ++refusedFlips;
    }
  }
  // Counts, lengths, enumerations and class names turned to 0xFF are refused.
  EXPECT_GT(refusedFlips, static_cast<int>(bytes.size()) / 4);
}

TEST_F(QueryPlans, TopOfAnUnorderedReadKeepsOnlyTheFirstRows) {
  MakeTable("Many", {{"Id", nxtInt32}, {"Kind", nxtInt32}});
  std::vector<std::vector<TVariant>> rows;
  // Negative and positive kinds with many ties, and nulls: the cut compares an integer first key
  // from the record, the rest of the keys and the nulls by the general comparison.
  for (int i = 1; i <= 12000; ++i) rows.push_back({i, i % 13 == 0 ? TVariant::Null() : TVariant((i * 7919) % 50 - 25)});
  Fill("Many", rows);
  struct TCase {
    bool Desc;
    TnxNullBehaviour Nulls;
    bool ThenIdDesc;  // a second key that orders the ties of the first
  };
  const TCase cases[] = {{false, nbBottom, false}, {true, nbBottom, false}, {false, nbTop, false},
                         {true, nbTop, true},      {false, nbBottom, true}, {true, nbAsAscend, false}};
  for (const TCase& c : cases) {
    auto query = [&](std::int32_t aCount, std::int32_t aStart) {
      auto* s = Select({{Col("Kind"), ""}, {Col("Id"), ""}}, {TableRef("Many")});
      std::vector<TnxSqlOrderItem*> items{OrderCol("Kind", "", c.Desc, c.Nulls)};
      if (c.ThenIdDesc) items.push_back(OrderCol("Id", "", true));
      s->SetOrderList(OrderBy(items));
      s->FFixedLimitInt = aCount;
      s->FFixedLimitStart = aStart;
      return Rows(Statement(s));
    };
    const std::string what = std::string(c.Desc ? "DESC" : "ASC") + " nulls " + std::to_string(c.Nulls) +
                             (c.ThenIdDesc ? " then Id DESC" : "");
    // All rows sorted (ties in the order they were read), then the window of the TOP.
    std::vector<std::string> all = query(20000, -1);
    ASSERT_EQ(all.size(), 12000u) << what;
    for (std::int32_t count : {1, 5, 300, 1000}) {
      std::vector<std::string> want(all.begin() + 2, all.begin() + 2 + count);
      EXPECT_EQ(query(count, 3), want) << count << " " << what;
    }
  }
}

TEST_F(QueryPlans, StatementHandsOutTheResultCursor) {
  auto* s = Select({{Col("Id"), ""}, {Col("Name"), ""}}, {TableRef("Trees")}, Cmp(Col("Id"), roLE, Int(4)));
  TnxSqlTableExp* te = Statement(s);
  bool live = true;
  TnxAbstractCursor* cursor = nullptr;
  std::int32_t read = 0, affected = 0;
  ASSERT_EQ(te->Execute(Context.get(), live, cursor, read, affected), 0u);
  ASSERT_NE(cursor, nullptr);
  EXPECT_FALSE(live);
  EXPECT_GE(read, 60);
  std::vector<std::string> rows;
  std::uint8_t* buf = cursor->RecordBufferAlloc();
  ASSERT_EQ(cursor->SetToBegin(), 0u);
  while (cursor->RecordGetNext(nxltNoLock, buf) == 0)
    rows.push_back(CellText(cursor->acGetFieldByIndexAsVariant(buf, 0)) + "|" +
                   CellText(cursor->acGetFieldByIndexAsVariant(buf, 1)));
  cursor->RecordBufferFree(buf);
  TnxAbstractServerObject::Close(cursor);
  EXPECT_EQ(rows, (std::vector<std::string>{"1|buk", "2|buk", "3|dub", "4|buk"}));
  // A second execution makes a new result.
  ++Context->ContextID;
  EXPECT_EQ(Rows(te).size(), 4u);
}

TEST_F(QueryPlans, QueryAsValueAndAsTest) {
  auto* one = Select({{Agg(agMax, Col("Id")), ""}}, {TableRef("Trees")});
  Statement(one);
  EXPECT_EQ(CellText(one->GetScalarValue(Context.get())), "60");
  auto* none = Select({{Col("Id"), ""}}, {TableRef("Trees")}, Cmp(Col("Id"), roG, Int(100)));
  Statement(none);
  EXPECT_TRUE(none->GetScalarValue(Context.get()).IsNull());
  EXPECT_FALSE(none->Exists(Context.get()));
  auto* many = Select({{Col("Id"), ""}}, {TableRef("Trees")});
  Statement(many);
  EXPECT_TRUE(many->Exists(Context.get()));
  EXPECT_NE(ErrorOf([&] { many->GetScalarValue(Context.get()); }).find("Scalar sub-query expected:"), std::string::npos);
}

TEST_F(QueryPlans, CorrelatedQueryRunsAgainForEveryOuterRow) {
  for (const char* kinds : {"KindsByKey", "Kinds"}) {
    for (bool negated : {false, true}) {
      auto* inner = Select({{Col("Title", "k"), ""}}, {TableRef(kinds, "k")}, Cmp(Col("Kind", "k"), roEQ, Col("Kind", "t")));
      auto* probe = new TExistsProbe(nullptr);
      probe->SetQuery(inner);
      TnxSqlCondExp* where = Pred(probe);
      where->CondTerm(0)->CondFactor(0)->FUnaryNot = negated;
      auto* outer = Select({{Col("Id", "t"), ""}}, {TableRef("Trees", "t")}, where);
      std::vector<std::string> rows = Rows(Statement(outer));
      EXPECT_TRUE(inner->IsDependent());
      EXPECT_EQ(probe->Runs, 60);
      // Kind is null for every seventh tree: those have no kind; every other Kind (0..4) has one.
      EXPECT_EQ(rows.size(), negated ? 8u : 52u) << kinds;
      EXPECT_EQ(rows.front(), negated ? "7" : "1");
    }
  }
}

TEST_F(QueryPlans, QueryAsASetWithNulls) {
  // The kinds of trees 1..14: 1 2 3 4 0 1 ∅ 3 4 0 1 2 3 ∅.
  auto* kinds = Select({{Col("Kind"), ""}}, {TableRef("Trees")}, Cmp(Col("Id"), roLE, Int(14)));
  auto* noNull = Select({{Col("Kind"), ""}}, {TableRef("Trees")}, Cmp(Col("Id"), roLE, Int(4)));
  auto* empty = Select({{Col("Kind"), ""}}, {TableRef("Trees")}, Cmp(Col("Id"), roG, Int(100)));
  for (TnxSqlSELECT* s : {kinds, noNull, empty}) Statement(s);
  TVariant null = TVariant::Null();
  struct TCase {
    TnxSqlSELECT* Query;
    TnxSqlRelOp Op;
    TVariant Value;
    bool All;
    TnxSqlTriStateBool Want;
    // IN passes over Null rows: a non-Null value is in the rows or not; a Null value is unknown.
    TnxSqlTriStateBool InWant = tsbUnknown;
  } cases[] = {
      {kinds, roEQ, 3, false, tsbTrue, tsbTrue},         {kinds, roEQ, 9, false, tsbUnknown, tsbFalse},
      {noNull, roEQ, 9, false, tsbFalse, tsbFalse},      {noNull, roEQ, null, false, tsbUnknown, tsbUnknown},
      {empty, roEQ, null, false, tsbFalse, tsbUnknown},  {empty, roG, 1, true, tsbTrue},
      // value op row: 3 > 1 holds for some row; 0 > no row, but a Null row might.
      {kinds, roG, 3, false, tsbTrue},        {kinds, roG, 0, false, tsbUnknown},
      {noNull, roG, 1, false, tsbFalse},      {noNull, roL, 0, false, tsbTrue},
      {noNull, roG, 9, true, tsbTrue},        {kinds, roG, 9, true, tsbUnknown},
      {kinds, roG, 2, true, tsbFalse},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(c.Query->Quantified(Context.get(), c.Op, c.Value, c.All), c.Want)
        << CellText(c.Value) << " " << c.Op << (c.All ? " ALL" : " ANY");
    if (c.Op == roEQ && !c.All) {
      EXPECT_EQ(c.Query->InResult(Context.get(), c.Value), c.InWant) << CellText(c.Value);
    }
  }
}

// The record numbers DELETE and UPDATE collect: the rows Execute hands over, in its order, for
// every way the table is read, with and without reading in storage order, over records stored out
// of key order (the places of deleted ones taken by later keys).
TEST_F(QueryPlans, CollectedRecordNumbersAreTheRowsExecuteGives) {
  // Short records are read in runs of copies, long ones where they lie: both ways give the same.
  for (const std::int32_t width : {20, 400}) {
    SCOPED_TRACE(width);
    const std::string table = "Plots" + std::to_string(width);
    MakeTable(table, {{"Id", nxtInt32}, {"Name", nxtNullString, width}, {"Area", nxtInt32}, {"Rank", nxtInt16}}, {{0}},
              true);
    std::vector<std::vector<TVariant>> first, second;
    for (int i = 1; i <= 300; ++i)
      first.push_back({i, TVariant("p" + std::to_string(i % 9)), i % 11 == 0 ? TVariant::Null() : TVariant(i % 7),
                       TVariant(i % 13 - 6)});
    for (int i = 1001; i <= 1100; ++i) second.push_back({i, TVariant("q"), TVariant(i % 5), TVariant(i % 13 - 6)});
    Fill(table, first);
    {
      auto t = Open(table);
      std::vector<std::int64_t> gone;
      for (bool ok = t->First(); ok; ok = t->Next())
        if (t->FieldByName("Id")->GetValue().AsInt64() % 3 == 0) gone.push_back(t->GetCurrentRecordID());
      Start();
      for (std::int64_t id : gone) ASSERT_EQ(t->DeleteAt(id), 0u) << LastMessage();
      Commit();
    }
    Fill(table, second);
    const struct {
      const char* What;
      std::function<TnxSqlCondExp*()> Where;
      std::size_t Rows;
    } cases[] = {
        {"no condition", [] { return nullptr; }, 300},
        // Decided from the record's bytes; a null Area is left out.
        {"Area = 3", [] { return Cmp(Col("Area"), roEQ, Int(3)); }, 46},
        {"Area + 1 > 4", [] { return Cmp(Add(Col("Area"), aoPlus, Int(1)), roG, Int(4)); }, 98},
        {"Name = 'p4'", [] { return Cmp(Col("Name"), roEQ, Str("p4")); }, 33},
        {"Area = 1 OR Id > 1090",
         [] { return Or(Cmp(Col("Area"), roEQ, Int(1)), Cmp(Col("Id"), roG, Int(1090))); }, 54},
        {"Id = 1002", [] { return Cmp(Col("Id"), roEQ, Int(1002)); }, 1},
        {"Id >= 290", [] { return Cmp(Col("Id"), roGE, Int(290)); }, 107},
        {"Id = 3", [] { return Cmp(Col("Id"), roEQ, Int(3)); }, 0},
        {"Area <> 3", [] { return Cmp(Col("Area"), roNE, Int(3)); }, 236},
        // Several comparisons on the record's bytes, each of them to hold.
        {"Area >= 2 AND Area < 5 AND Id <= 1050",
         [] {
           return And(And(Cmp(Col("Area"), roGE, Int(2)), Cmp(Col("Area"), roL, Int(5))),
                      Cmp(Col("Id"), roLE, Int(1050)));
         },
         108},
        // A column of two bytes, negative values among them.
        {"Rank < 0", [] { return Cmp(Col("Rank"), roL, Int(0)); }, 141},
        {"Rank <= -5 AND Area > 0",
         [] { return And(Cmp(Col("Rank"), roLE, Int(-5)), Cmp(Col("Area"), roG, Int(0))); }, 37},
        // Constants at the ends of the integers: nothing lies beyond them.
        {"Area < lowest", [] { return Cmp(Col("Area"), roL, Int(INT64_MIN)); }, 0},
        {"Area > highest", [] { return Cmp(Col("Area"), roG, Int(INT64_MAX)); }, 0},
        {"Area <= highest", [] { return Cmp(Col("Area"), roLE, Int(INT64_MAX)); }, 282},
    };
    for (const auto& c : cases) {
      for (const bool storageOrder : {false, true}) {
        SCOPED_TRACE(std::string(c.What) + (storageOrder ? ", storage order" : ", index order"));
        TnxSqlSELECT* s = Select({{Col("Id"), ""}}, {TableRef(table)}, c.Where());
        ASSERT_EQ(Rows(Statement(s)).size(), c.Rows);
        TnxSqlTableProxy* t = s->RowBuilder()->Source(0);
        TnxSqlRowBuilder b(nullptr, s->CondExpWhere());
        b.AddSource(t);
        b.RecordOrderScans = storageOrder;
        std::vector<std::int64_t> executed;
        b.Execute(Context.get(), true, jmNone, [&] {
          executed.push_back(t->GetCurrentRecordID());
          return true;
        });
        const std::int64_t visited = b.RecordsVisited;
        const std::vector<TnxSqlLevelAccess> access = b.LevelAccess;
        TnxSqlRowNumbers collected;
        b.CollectRecordNumbers(Context.get(), true, collected);
        std::vector<std::int64_t> got;
        for (std::size_t i = 0; i < collected.Count(); ++i) got.push_back(collected[i]);
        EXPECT_EQ(got, executed);
        EXPECT_EQ(got.size(), c.Rows);
        EXPECT_EQ(b.RecordsVisited, visited);
        EXPECT_EQ(b.LevelAccess, access);
      }
    }
  }
}

}  // namespace
