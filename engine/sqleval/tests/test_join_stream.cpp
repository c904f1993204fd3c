// A join that is a query's only FROM item hands its rows to the query as it makes them, instead of
// writing them into its table first. Every shape here runs both ways (the switch
// $SQL$NO_JOIN_STREAM writes the join's rows first) and must give the same rows; the inner joins
// are checked against their comma form as well, which has no join table at all. The data has null
// keys, duplicate keys and keys without partner, and is read again after deletes, inside a
// transaction that changed it, and with an empty side.

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/sqleval/tests/QueryTestKit.h"

using namespace korvi;
using namespace korvi::test;

namespace {

const char* const kStreamed = "rows as the join makes them";
// COUNT(*) alone: the join counts its rows without making them.
const char* const kCounted = "rows counted, none made";
// ... and a level read through an index counts the entries of its ranges, not their records.
const char* const kKeysCounted = "its entries counted";

TnxSqlCondExp* IsNull(TnxSqlSimpleExpression* e, bool aNegated) {
  auto* p = new TnxSqlCPIs(nullptr);
  p->SetSimpleExp(e);
  p->FIsOp = ioNull;
  p->FUnaryNot = aNegated;
  return Pred(p);
}

// SELECT over the expressions, each under its own name.
TnxSqlSELECT* Sel(const std::vector<TnxSqlSimpleExpression*>& aItems, const std::vector<TnxSqlTableRef*>& aFrom,
                  TnxSqlCondExp* aWhere = nullptr) {
  std::vector<TSelectItem> items;
  for (TnxSqlSimpleExpression* e : aItems) items.push_back({e, ""});
  return Select(items, aFrom, aWhere);
}

class JoinStream : public QueryFixture {
protected:
  void SetUp() override {
    QueryFixture::SetUp();
    Slow = std::make_unique<TnxSqlContext>(Proxy, 45000.5, nullptr);
    // The switch is a local of the context's own: the statements here declare nothing else.
    Slow->DefineLocals({{"$SQL$NO_JOIN_STREAM", &SwitchDef}});
    Slow->SetValue("$SQL$NO_JOIN_STREAM", TVariant(1), nullptr);
    // The planner may hash a small indexed table: this context reads it through its index.
    NoHash = std::make_unique<TnxSqlContext>(Proxy, 45000.5, nullptr);
    NoHash->DefineLocals({{"$SQL$NO_HASH_JOIN", &SwitchDef}});
    NoHash->SetValue("$SQL$NO_HASH_JOIN", TVariant(1), nullptr);
    // Plots(Id, K, Name): K repeats (0..8), null for every seventh plot.
    MakeTable("Plots", {{"Id", nxtInt32}, {"K", nxtInt32}, {"Name", nxtNullString, 20}}, {{0}}, true);
    std::vector<std::vector<TVariant>> plots;
    for (int i = 1; i <= 40; ++i)
      plots.push_back({i, i % 7 == 0 ? TVariant::Null() : TVariant(i % 9), TVariant("plot " + std::to_string(i % 5))});
    Fill("Plots", plots);
    // Works(Id, PlotK, Cost): PlotK 0..10 (9 and 10 match no plot), null for every eighth work;
    // once with an index on PlotK (index ranges per plot) and once without (hashed).
    for (const char* name : {"WorksIx", "WorksNo"}) {
      MakeTable(name, {{"Id", nxtInt32}, {"PlotK", nxtInt32}, {"Cost", nxtInt32}},
                std::string(name) == "WorksIx" ? std::vector<std::vector<std::int32_t>>{{1}, {0}}
                                               : std::vector<std::vector<std::int32_t>>{});
      std::vector<std::vector<TVariant>> works;
      for (int i = 1; i <= 60; ++i)
        works.push_back({i, i % 8 == 0 ? TVariant::Null() : TVariant(i % 11), TVariant(i * 10 % 97)});
      Fill(name, works);
    }
    MakeTable("Nothing", {{"Id", nxtInt32}, {"PlotK", nxtInt32}, {"Cost", nxtInt32}}, {{1}});
  }
  void TearDown() override {
    Slow.reset();
    NoHash.reset();
    QueryFixture::TearDown();
  }

  // The rows of the query made by aMake in aContext, with the plan its builders chose.
  std::vector<std::string> RunIn(TnxSqlContext* aContext, const std::function<TnxSqlTableExp*()>& aMake,
                                 std::string& aPlan) {
    TnxSqlTableExp* q = aMake();
    ++aContext->ContextID;
    std::vector<std::string> rows = TableRows(q->GetResultTable(aContext, true));
    aPlan.clear();
    for (const std::string& l : nxSqlQueryPlan(q)) aPlan += l + "\n";
    return rows;
  }

  // The query streamed and written first gives the same rows (in the same order where aOrdered),
  // and the streamed run was streamed; the streamed rows are returned.
  std::vector<std::string> Same(const std::string& aWhat, const std::function<TnxSqlTableExp*()>& aMake,
                                bool aOrdered = false) {
    SCOPED_TRACE(aWhat);
    std::string fastPlan, slowPlan;
    std::vector<std::string> fast = RunIn(Context.get(), aMake, fastPlan);
    std::vector<std::string> slow = RunIn(Slow.get(), aMake, slowPlan);
    EXPECT_TRUE(fastPlan.find(kStreamed) != std::string::npos || fastPlan.find(kCounted) != std::string::npos)
        << fastPlan;
    EXPECT_EQ(slowPlan.find(kStreamed), std::string::npos) << slowPlan;
    EXPECT_EQ(slowPlan.find(kCounted), std::string::npos) << slowPlan;
    LastFastPlan = fastPlan;
    if (!aOrdered) {
      std::sort(fast.begin(), fast.end());
      std::sort(slow.begin(), slow.end());
    }
    EXPECT_EQ(fast, slow);
    return fast;
  }

  TnxSqlParmDefInternal SwitchDef;
  std::unique_ptr<TnxSqlContext> Slow, NoHash;
  std::string LastFastPlan;

  TnxSqlTableRef* Joined(const std::string& aWorks, TnxSqlJoinType aType) {
    return JoinRef(Join(TableRef("Plots", "p"), aType, TableRef(aWorks, "w"), Cmp(Col("K", "p"), roEQ, Col("PlotK", "w"))));
  }

  // Every shape over the works table aWorks (and the empty one), in the data as it stands.
  void AllShapes(const std::string& aWorks) {
    SCOPED_TRACE(aWorks);
    // COUNT(*) and SUM over the inner join, and the same over the comma form.
    const auto count = Same("count", [&] {
      return Statement(Sel({Agg(agCount, nullptr), Agg(agSum, Col("Cost", "w"))}, {Joined(aWorks, jtInner)}));
    });
    std::string plan;
    const auto comma = RunIn(Context.get(), [&] {
      return Statement(Sel({Agg(agCount, nullptr), Agg(agSum, Col("Cost", "w"))},
                              {TableRef("Plots", "p"), TableRef(aWorks, "w")}, Cmp(Col("K", "p"), roEQ, Col("PlotK", "w"))));
    }, plan);
    EXPECT_EQ(count, comma);
    // COUNT(*) alone over every kind of join: counted without making the rows, the same as the
    // rows written first. Over the index on PlotK (the inner table of an inner and a left join)
    // the ranges' entries are counted without their records; the comma form of the inner join,
    // which has no join at all, gives the same count.
    const bool indexed = aWorks == "WorksIx";
    for (auto [what, type] : {std::pair{"inner", jtInner}, {"left", jtLeftOuter}, {"right", jtRightOuter},
                              {"full", jtFullOuter}}) {
      SCOPED_TRACE(what);
      auto countAlone = [&, type = type] {
        return Statement(Sel({Agg(agCount, nullptr), Add(Agg(agCount, nullptr), aoPlus, Int(1))}, {Joined(aWorks, type)}));
      };
      const auto counted = Same("count alone", countAlone);
      EXPECT_NE(LastFastPlan.find(kCounted), std::string::npos) << LastFastPlan;
      // Only a range of the inner table's index is counted by its entries (a hashed or outer
      // table, and the full join, which marks the partners it found, count the rows they make).
      EXPECT_EQ(LastFastPlan.find(kKeysCounted) != std::string::npos,
                LastFastPlan.find("w: index") != std::string::npos && type != jtRightOuter && type != jtFullOuter)
          << LastFastPlan;
      std::string keysPlan;
      EXPECT_EQ(RunIn(NoHash.get(), countAlone, keysPlan), counted);
      const bool keys = indexed && (type == jtInner || type == jtLeftOuter);
      EXPECT_EQ(keysPlan.find(kKeysCounted) != std::string::npos, keys) << keysPlan;
      if (type == jtInner) {
        const auto commaCount = RunIn(Context.get(), [&] {
          return Statement(Sel({Agg(agCount, nullptr), Add(Agg(agCount, nullptr), aoPlus, Int(1))},
                               {TableRef("Plots", "p"), TableRef(aWorks, "w")}, Cmp(Col("K", "p"), roEQ, Col("PlotK", "w"))));
        }, plan);
        EXPECT_EQ(counted, commaCount);
      }
    }
    // An ON condition beyond the key's equality: the range's rows are tested, not counted.
    {
      auto filtered = [&] {
        return Statement(Sel({Agg(agCount, nullptr)},
                             {JoinRef(Join(TableRef("Plots", "p"), jtLeftOuter, TableRef(aWorks, "w"),
                                           And(Cmp(Col("K", "p"), roEQ, Col("PlotK", "w")), Cmp(Col("Cost", "w"), roG, Int(40)))))}));
      };
      const auto counted = Same("count alone, ON with a filter", filtered);
      std::string keysPlan;
      EXPECT_EQ(RunIn(NoHash.get(), filtered, keysPlan), counted);
      EXPECT_NE(keysPlan.find(kCounted), std::string::npos) << keysPlan;
      EXPECT_EQ(keysPlan.find(kKeysCounted), std::string::npos) << keysPlan;
    }
    // A HAVING on the count alone keeps the counted way; a count of a column (its nulls are not
    // counted) and a WHERE make the rows.
    Same("count alone with HAVING", [&] {
      auto* s = Sel({Agg(agCount, nullptr)}, {Joined(aWorks, jtInner)});
      s->SetCondExpHaving(Cmp(Agg(agCount, nullptr), roG, Int(3)));
      return Statement(s);
    });
    EXPECT_NE(LastFastPlan.find(kCounted), std::string::npos) << LastFastPlan;
    Same("count of a column", [&] {
      return Statement(Sel({Agg(agCount, nullptr), Agg(agCount, Col("PlotK", "w"))}, {Joined(aWorks, jtLeftOuter)}));
    });
    EXPECT_EQ(LastFastPlan.find(kCounted), std::string::npos) << LastFastPlan;
    Same("count with WHERE", [&] {
      return Statement(Sel({Agg(agCount, nullptr)}, {Joined(aWorks, jtInner)}, Cmp(Col("Cost", "w"), roG, Int(40))));
    });
    EXPECT_EQ(LastFastPlan.find(kCounted), std::string::npos) << LastFastPlan;
    // The joined rows themselves, against the comma form.
    const auto inner = Same("inner rows", [&] {
      return Statement(Sel({Col("Id", "p"), Col("Name", "p"), Col("Id", "w"), Col("Cost", "w")},
                              {Joined(aWorks, jtInner)}));
    });
    auto commaRows = RunIn(Context.get(), [&] {
      return Statement(Sel({Col("Id", "p"), Col("Name", "p"), Col("Id", "w"), Col("Cost", "w")},
                              {TableRef("Plots", "p"), TableRef(aWorks, "w")}, Cmp(Col("K", "p"), roEQ, Col("PlotK", "w"))));
    }, plan);
    std::sort(commaRows.begin(), commaRows.end());
    EXPECT_EQ(inner, commaRows);
    // The selection read back: LEFT JOIN, the rows with a partner, in the left table's order.
    Same(
        "read back ordered",
        [&] {
          auto* s = Sel({Star("p"), Col("Id", "w")}, {Joined(aWorks, jtLeftOuter)},
                           IsNull(Col("PlotK", "w"), true));
          s->SetOrderList(OrderBy({OrderCol("Id", "p"), OrderCol("Id", "w")}));
          return Statement(s);
        },
        true);
    // A left join filtered on its left table, and one whose WHERE reads both sides.
    Same("left filtered", [&] {
      return Statement(Sel({Col("Id", "p"), Col("Name", "p"), Col("Id", "w")}, {Joined(aWorks, jtLeftOuter)},
                              Cmp(Col("Id", "p"), roLE, Int(15))));
    });
    Same("where on both sides", [&] {
      return Statement(Sel({Col("Id", "p"), Col("Id", "w")}, {Joined(aWorks, jtLeftOuter)},
                              Or(Cmp(Col("Id", "p"), roL, Int(5)), Cmp(Col("Cost", "w"), roG, Int(50)))));
    });
    Same("anti-join", [&] {
      return Statement(Sel({Star("p")}, {Joined(aWorks, jtLeftOuter)}, IsNull(Col("PlotK", "w"), false)));
    });
    Same("right join", [&] {
      return Statement(Sel({Col("Id", "p"), Col("Id", "w"), Col("PlotK", "w")}, {Joined(aWorks, jtRightOuter)}));
    });
    Same("full join", [&] {
      return Statement(Sel({Col("Id", "p"), Col("K", "p"), Col("Id", "w")}, {Joined(aWorks, jtFullOuter)}));
    });
    Same("grouped", [&] {
      auto* s = Sel({Col("K", "p"), Agg(agCount, nullptr), Agg(agMax, Col("Cost", "w"))},
                       {Joined(aWorks, jtLeftOuter)});
      s->SetGroupColumnList(GroupBy({Col("K", "p")}));
      return Statement(s);
    });
    Same("distinct", [&] {
      auto* s = Sel({Col("PlotK", "w"), Col("Name", "p")}, {Joined(aWorks, jtInner)});
      s->FDistinct = true;
      return Statement(s);
    });
    // SYSTEM_ROW# numbers the rows in their final order.
    Same(
        "numbered",
        [&] {
          auto* s = Sel({Func(new TnxSqlsfSystemRow(nullptr)), Col("Id", "p"), Col("Id", "w")},
                           {Joined(aWorks, jtInner)});
          s->SetOrderList(OrderBy({OrderCol("Id", "w"), OrderCol("Id", "p")}));
          return Statement(s);
        },
        true);
    // A join of a join: the outer one streams, the inner one is written first.
    Same("join of a join", [&] {
      return Statement(Sel({Col("Id", "p"), Col("Id", "w"), Col("Id", "q")},
                              {JoinRef(Join(Joined(aWorks, jtInner), jtLeftOuter, TableRef("Plots", "q"),
                                            Cmp(Col("Id", "q"), roEQ, Col("Id", "w"))))}));
    });
    // TOP without ORDER BY stops the join early: its rows are some of the whole join's.
    {
      std::string topPlan;
      auto top = RunIn(Context.get(), [&] {
        auto* s = Sel({Col("Id", "p"), Col("Id", "w")}, {Joined(aWorks, jtInner)});
        s->FFixedLimitInt = 5;
        return Statement(s);
      }, topPlan);
      EXPECT_NE(topPlan.find(kStreamed), std::string::npos) << topPlan;
      auto all = RunIn(Context.get(), [&] {
        return Statement(Sel({Col("Id", "p"), Col("Id", "w")}, {Joined(aWorks, jtInner)}));
      }, topPlan);
      const std::size_t want = std::min<std::size_t>(5, all.size());
      EXPECT_EQ(top.size(), want);
      for (const std::string& r : top) EXPECT_NE(std::find(all.begin(), all.end(), r), all.end()) << r;
    }
    // An empty side on either hand.
    EXPECT_EQ(Same("empty inner", [&] {
                return Statement(Sel({Col("Id", "p"), Col("Id", "w")},
                                        {JoinRef(Join(TableRef("Plots", "p"), jtInner, TableRef("Nothing", "w"),
                                                      Cmp(Col("K", "p"), roEQ, Col("PlotK", "w"))))}));
              }).size(),
              0u);
    EXPECT_EQ(Same("empty outer", [&] {
                return Statement(Sel({Agg(agCount, nullptr)},
                                        {JoinRef(Join(TableRef("Nothing", "w"), jtLeftOuter, TableRef(aWorks, "x"),
                                                      Cmp(Col("PlotK", "w"), roEQ, Col("PlotK", "x"))))}));
              }),
              std::vector<std::string>{"0"});
  }
};

TEST_F(JoinStream, ShapesGiveTheRowsOfTheWrittenJoin) {
  for (const char* works : {"WorksIx", "WorksNo"}) AllShapes(works);
}

TEST_F(JoinStream, CountedKeysOfSeveralColumnsInAnyOrder) {
  // COUNT(*) over a join whose inner table is read through an index on two integer columns, the
  // ranges' entries counted without their records. The outer keys repeat, lack a partner, hold a
  // null in either part, and come in no order; once with small values and once with values spread
  // over the whole 64-bit range.
  struct TSet {
    const char* Name;
    std::vector<std::int64_t> As;
    std::vector<std::int64_t> Bs;
  };
  const std::int64_t big = std::int64_t(1) << 62;
  for (const TSet& set : {TSet{"narrow", {-5, 0, 3, 7, 12}, {-2, 0, 9}},
                          TSet{"wide", {-big, -1, 0, big, big + 12345}, {-2147483647, 0, 2147483647}}}) {
    SCOPED_TRACE(set.Name);
    const std::string inner = std::string("Keyed_") + set.Name, outer = std::string("Probes_") + set.Name;
    MakeTable(inner, {{"Id", nxtInt32}, {"A", nxtInt64}, {"B", nxtInt32}}, {{1, 2}});
    MakeTable(outer, {{"Id", nxtInt32}, {"A", nxtInt64}, {"B", nxtInt32}});
    // Inner: every (A, B) pair i % 4 times (some none), and rows with a null part.
    std::vector<std::vector<TVariant>> keyed, probes;
    std::vector<std::pair<std::int64_t, std::int64_t>> keyedPairs;
    int id = 0;
    for (std::size_t a = 0; a < set.As.size(); ++a)
      for (std::size_t b = 0; b < set.Bs.size(); ++b)
        for (std::size_t n = 0; n < (a * 3 + b) % 4; ++n) {
          keyed.push_back({++id, TVariant(set.As[a]), TVariant(set.Bs[b])});
          keyedPairs.emplace_back(set.As[a], set.Bs[b]);
        }
    keyed.push_back({++id, TVariant::Null(), TVariant(set.Bs[0])});
    keyed.push_back({++id, TVariant(set.As[0]), TVariant::Null()});
    // Outer: the pairs in a scrambled order, each one to three times, pairs no inner row has, and
    // null parts.
    std::vector<std::pair<TVariant, TVariant>> probeKeys;
    for (int i = 0; i < 60; ++i) {
      const std::size_t a = static_cast<std::size_t>(i * 7) % set.As.size(), b = static_cast<std::size_t>(i * 5) % set.Bs.size();
      if (i % 11 == 3) probeKeys.emplace_back(TVariant::Null(), TVariant(set.Bs[b]));
      else if (i % 13 == 4) probeKeys.emplace_back(TVariant(set.As[a]), TVariant::Null());
      else if (i % 9 == 2) probeKeys.emplace_back(TVariant(set.As[a] + 1), TVariant(set.Bs[b]));
      else probeKeys.emplace_back(TVariant(set.As[a]), TVariant(set.Bs[b]));
    }
    std::int64_t wantInner = 0, wantLeft = 0;
    for (std::size_t i = 0; i < probeKeys.size(); ++i) {
      probes.push_back({static_cast<int>(i + 1), probeKeys[i].first, probeKeys[i].second});
      std::int64_t n = 0;
      if (!probeKeys[i].first.IsNull() && !probeKeys[i].second.IsNull())
        for (const auto& [ka, kb] : keyedPairs) n += ka == probeKeys[i].first.AsInt64() && kb == probeKeys[i].second.AsInt64();
      wantInner += n;
      wantLeft += std::max<std::int64_t>(n, 1);
    }
    Fill(inner, keyed);
    Fill(outer, probes);
    for (auto [what, type, want] : {std::tuple{"inner", jtInner, wantInner}, {"left", jtLeftOuter, wantLeft}}) {
      SCOPED_TRACE(what);
      auto count = [&, type = type] {
        // The key's parts written the other way round: the index's order decides the key's.
        return Statement(Sel({Agg(agCount, nullptr)},
                             {JoinRef(Join(TableRef(outer, "p"), type, TableRef(inner, "k"),
                                           And(Cmp(Col("B", "k"), roEQ, Col("B", "p")), Cmp(Col("A", "p"), roEQ, Col("A", "k")))))}));
      };
      std::string plan;
      EXPECT_EQ(RunIn(NoHash.get(), count, plan), std::vector<std::string>{std::to_string(want)});
      EXPECT_NE(plan.find(kKeysCounted), std::string::npos) << plan;
      EXPECT_EQ(Same("counted and made", count), std::vector<std::string>{std::to_string(want)});
    }
  }
}

TEST_F(JoinStream, CountedKeysOfManyOuterRowsAcrossLeaves) {
  // COUNT(*) over a join whose outer rows are many more than one count of the index takes at once,
  // their keys scrambled, repeated, without partner, null in either part or out of the range of the
  // inner column; the inner index spans many leaves, with groups of equal keys that cross them.
  MakeTable("Spread", {{"Id", nxtInt32}, {"A", nxtInt32}, {"B", nxtInt16}}, {{1, 2}});
  MakeTable("Lookups", {{"Id", nxtInt32}, {"A", nxtInt32}, {"B", nxtInt32}});
  std::vector<std::vector<TVariant>> spread, lookups;
  std::vector<std::pair<std::int64_t, std::int64_t>> pairs;
  for (int i = 0; i < 4000; ++i) {
    // A few keys have hundreds of entries, most a handful, the last thousand one each.
    const std::int64_t a = i < 1200 ? i % 3 : i < 3000 ? 10 + i % 211 : 1000 + i, b = i < 3000 ? i % 2 : -i;
    spread.push_back({i + 1, TVariant(a), TVariant(b)});
    pairs.emplace_back(a, b);
  }
  spread.push_back({5001, TVariant::Null(), TVariant(0)});
  spread.push_back({5002, TVariant(1), TVariant::Null()});
  std::int64_t want = 0, wantLeft = 0;
  for (int j = 0; j < 2600; ++j) {
    const int i = (j * 1543) % 4000;  // scrambled, each key about once or twice
    TVariant a(pairs[static_cast<std::size_t>(i)].first), b(pairs[static_cast<std::size_t>(i)].second);
    if (j % 17 == 5) a = TVariant::Null();
    else if (j % 19 == 7) b = TVariant::Null();
    else if (j % 23 == 3) b = TVariant(40000 + j);  // beyond a 16-bit column: equals nothing
    else if (j % 13 == 1) a = TVariant(a.AsInt64() + 5000);  // no partner
    lookups.push_back({j + 1, a, b});
    std::int64_t n = 0;
    if (!a.IsNull() && !b.IsNull())
      for (const auto& [pa, pb] : pairs) n += pa == a.AsInt64() && pb == b.AsInt64();
    want += n;
    wantLeft += std::max<std::int64_t>(n, 1);
  }
  Fill("Spread", spread);
  Fill("Lookups", lookups);
  ASSERT_GT(want, 20000);
  for (auto [what, type, expected] : {std::tuple{"inner", jtInner, want}, {"left", jtLeftOuter, wantLeft}}) {
    SCOPED_TRACE(what);
    auto count = [&, type = type] {
      return Statement(Sel({Agg(agCount, nullptr)},
                           {JoinRef(Join(TableRef("Lookups", "p"), type, TableRef("Spread", "k"),
                                         And(Cmp(Col("A", "k"), roEQ, Col("A", "p")), Cmp(Col("B", "p"), roEQ, Col("B", "k")))))}));
    };
    std::string plan;
    EXPECT_EQ(RunIn(NoHash.get(), count, plan), std::vector<std::string>{std::to_string(expected)});
    EXPECT_NE(plan.find(kKeysCounted), std::string::npos) << plan;
    EXPECT_EQ(Same("counted and made", count), std::vector<std::string>{std::to_string(expected)});
  }
  // Inside a transaction that deleted every tenth inner row and added a group of one key long
  // enough to cross leaves: the keys are counted as the transaction sees the index.
  Start();
  {
    auto t = Open("Spread");
    std::vector<std::int64_t> gone;
    for (bool ok = t->First(); ok; ok = t->Next())
      if (t->FieldByName("Id")->GetValue().AsInt64() % 10 == 0) gone.push_back(t->GetCurrentRecordID());
    for (std::int64_t id : gone) ASSERT_EQ(t->DeleteAt(id), 0u) << LastMessage();
    for (int i = 0; i < 700; ++i) {
      t->Insert();
      t->FieldC(0)->SetValue(TVariant(6000 + i), false, false);
      t->FieldC(1)->SetValue(TVariant(1), false, false);
      t->FieldC(2)->SetValue(TVariant(1), false, false);
      ASSERT_EQ(t->Post(false), 0u) << LastMessage();
    }
  }
  std::int64_t changed = 0;
  for (const auto& l : lookups) {
    if (l[1].IsNull() || l[2].IsNull()) continue;
    for (std::size_t i = 0; i < pairs.size(); ++i)
      changed += (i + 1) % 10 != 0 && pairs[i].first == l[1].AsInt64() && pairs[i].second == l[2].AsInt64();
    if (l[1].AsInt64() == 1 && l[2].AsInt64() == 1) changed += 700;
  }
  std::string plan;
  EXPECT_EQ(RunIn(NoHash.get(), [&] {
              return Statement(Sel({Agg(agCount, nullptr)},
                                   {JoinRef(Join(TableRef("Lookups", "p"), jtInner, TableRef("Spread", "k"),
                                                 And(Cmp(Col("A", "k"), roEQ, Col("A", "p")), Cmp(Col("B", "p"), roEQ, Col("B", "k")))))}));
            }, plan),
            std::vector<std::string>{std::to_string(changed)});
  EXPECT_NE(plan.find(kKeysCounted), std::string::npos) << plan;
  ASSERT_EQ(Db->TransactionRollback(), 0u) << LastMessage();
}

TEST_F(JoinStream, HashedRowsReadInStoredOrderKeepTheirRecords) {
  // The hashed side is read block by block in the order its records are stored, which after
  // deletions and new rows in the freed places is not the order of their numbers: a full join
  // still knows which of them found a partner, and a memo is read again from the right record.
  MakeTable("Notes", {{"Id", nxtInt32}, {"K", nxtInt32}, {"Note", nxtBlobMemo}});
  std::vector<std::vector<TVariant>> notes;
  for (int i = 1; i <= 300; ++i)
    notes.push_back({i, i % 13 == 0 ? TVariant::Null() : TVariant(i % 12), TVariant("note " + std::to_string(i))});
  Fill("Notes", notes);
  {
    auto t = Open("Notes");
    std::vector<std::int64_t> gone;
    for (bool ok = t->First(); ok; ok = t->Next())
      if (t->FieldByName("Id")->GetValue().AsInt64() % 3 == 0) gone.push_back(t->GetCurrentRecordID());
    Start();
    for (std::int64_t id : gone) ASSERT_EQ(t->DeleteAt(id), 0u) << LastMessage();
    Commit();
  }
  std::vector<std::vector<TVariant>> more;
  for (int i = 301; i <= 360; ++i) more.push_back({i, TVariant(i % 15), TVariant("note " + std::to_string(i))});
  Fill("Notes", more);
  for (TnxSqlJoinType type : {jtInner, jtLeftOuter, jtFullOuter}) {
    SCOPED_TRACE(static_cast<int>(type));
    auto query = [&] {
      return Statement(Sel({Col("Id", "p"), Col("Id", "n"), Col("Note", "n")},
                           {JoinRef(Join(TableRef("Plots", "p"), type, TableRef("Notes", "n"),
                                         Cmp(Col("K", "p"), roEQ, Col("K", "n"))))}));
    };
    std::string hashedPlan, plainPlan;
    std::vector<std::string> hashed = RunIn(Context.get(), query, hashedPlan);
    // Without a hash the rows come from a scan of the table for each plot.
    std::vector<std::string> plain = RunIn(NoHash.get(), query, plainPlan);
    EXPECT_NE(hashedPlan.find("hash on"), std::string::npos) << hashedPlan;
    EXPECT_EQ(plainPlan.find("hash on"), std::string::npos) << plainPlan;
    std::sort(hashed.begin(), hashed.end());
    std::sort(plain.begin(), plain.end());
    EXPECT_EQ(hashed, plain);
    // Each row's note is the one of its own record: "<plot>|<note's id>|note <note's id>".
    std::size_t withNote = 0;
    for (const std::string& r : hashed) {
      const std::size_t bar = r.find('|'), second = r.find('|', bar + 1);
      ASSERT_NE(second, std::string::npos) << r;
      const std::string id = r.substr(bar + 1, second - bar - 1), note = r.substr(second + 1);
      if (note.rfind("note ", 0) != 0) continue;
      ++withNote;
      EXPECT_EQ(note, "note " + id) << r;
    }
    EXPECT_GT(withNote, 100u);
    EXPECT_GT(hashed.size(), 100u);
  }
}

TEST_F(JoinStream, NestedRangesOfOneTableWalkedInsideEachOther) {
  // The inner levels of a join read their index ranges one inside the other: here three readers of
  // the same indexed table, each range read while the one around it is, some stopped early by TOP.
  // The rows are those a plain count of the keys gives.
  std::vector<std::int64_t> perKey(11, 0);
  for (int i = 1; i <= 60; ++i)
    if (i % 8 != 0) ++perKey[static_cast<std::size_t>(i % 11)];
  std::int64_t pairs = 0, triples = 0;
  for (std::int64_t n : perKey) {
    pairs += n * n;
    triples += n * n * n;
  }
  auto self = [&](bool aThree, bool aCountOnly, std::int32_t aTop) {
    TnxSqlTableRef* from = JoinRef(Join(TableRef("WorksIx", "a"), jtInner, TableRef("WorksIx", "b"),
                                        Cmp(Col("PlotK", "b"), roEQ, Col("PlotK", "a"))));
    if (aThree)
      from = JoinRef(Join(from, jtInner, TableRef("WorksIx", "c"), Cmp(Col("PlotK", "c"), roEQ, Col("PlotK", "b"))));
    // A WHERE that every row passes makes the rows rather than counting them.
    auto* s = aCountOnly ? Sel({Agg(agCount, nullptr)}, {from}, Cmp(Col("Cost", "a"), roGE, Int(0)))
                         : Sel({Col("Id", "a"), Col("Id", "b")}, {from});
    if (aTop > 0) s->FFixedLimitInt = aTop;
    return Statement(s);
  };
  // Neither hashed nor merged: every inner level reads its index's range per outer row.
  TnxSqlContext ranges(Proxy, 45000.5, nullptr);
  ranges.DefineLocals({{"$SQL$NO_HASH_JOIN", &SwitchDef}, {"$SQL$NO_MERGE_JOIN", &SwitchDef}});
  ranges.SetValue("$SQL$NO_HASH_JOIN", TVariant(1), nullptr);
  ranges.SetValue("$SQL$NO_MERGE_JOIN", TVariant(1), nullptr);
  std::string plan;
  EXPECT_EQ(RunIn(&ranges, [&] { return self(false, true, -1); }, plan), std::vector<std::string>{std::to_string(pairs)});
  EXPECT_NE(plan.find("b: index"), std::string::npos) << plan;
  EXPECT_EQ(RunIn(&ranges, [&] { return self(true, true, -1); }, plan), std::vector<std::string>{std::to_string(triples)});
  EXPECT_NE(plan.find("c: index"), std::string::npos) << plan;
  const auto rows = RunIn(&ranges, [&] { return self(false, false, -1); }, plan);
  EXPECT_EQ(static_cast<std::int64_t>(rows.size()), pairs);
  const auto top = RunIn(&ranges, [&] { return self(false, false, 7); }, plan);
  EXPECT_EQ(top.size(), 7u);
  for (const std::string& r : top) EXPECT_NE(std::find(rows.begin(), rows.end(), r), rows.end()) << r;
}

TEST_F(JoinStream, DeletedAndUncommittedRows) {
  // Deleted rows are no partners any more.
  for (const char* works : {"WorksIx", "WorksNo"}) {
    auto t = Open(works);
    std::vector<std::int64_t> gone;
    for (bool ok = t->First(); ok; ok = t->Next())
      if (t->FieldByName("Id")->GetValue().AsInt64() % 3 == 0) gone.push_back(t->GetCurrentRecordID());
    Start();
    for (std::int64_t id : gone) ASSERT_EQ(t->DeleteAt(id), 0u) << LastMessage();
    Commit();
  }
  for (const char* works : {"WorksIx", "WorksNo"}) AllShapes(works);
  // Rows this transaction added and deleted are seen by the join as the transaction sees them.
  Start();
  for (const char* works : {"WorksIx", "WorksNo"}) {
    auto t = Open(works);
    for (int i = 100; i < 110; ++i) {
      t->Insert();
      t->FieldC(0)->SetValue(TVariant(i), false, false);
      t->FieldC(1)->SetValue(TVariant(i % 4), false, false);
      t->FieldC(2)->SetValue(TVariant(i), false, false);
      ASSERT_EQ(t->Post(false), 0u) << LastMessage();
    }
    std::vector<std::int64_t> gone;
    for (bool ok = t->First(); ok; ok = t->Next())
      if (t->FieldByName("Id")->GetValue().AsInt64() % 5 == 1) gone.push_back(t->GetCurrentRecordID());
    for (std::int64_t id : gone) ASSERT_EQ(t->DeleteAt(id), 0u) << LastMessage();
  }
  for (const char* works : {"WorksIx", "WorksNo"}) AllShapes(works);
  std::string plan;
  const auto seen = RunIn(Context.get(), [&] {
    return Statement(Sel({Agg(agCount, nullptr)}, {Joined("WorksIx", jtInner)}, Cmp(Col("Cost", "w"), roGE, Int(100))));
  }, plan);
  // The ten new works of keys 0..3, less the one deleted again (Id 106), each with its plots.
  int want = 0;
  for (int i = 100; i < 110; ++i)
    if (i % 5 != 1)
      for (int p = 1; p <= 40; ++p) want += p % 7 != 0 && p % 9 == i % 4;
  EXPECT_EQ(seen, std::vector<std::string>{std::to_string(want)});
  ASSERT_EQ(Db->TransactionRollback(), 0u) << LastMessage();
}

TEST_F(JoinStream, LongCommaJoinIsWrittenInPartsAsItIsMade) {
  // A result of more records than a query holds in memory (4 MiB) is written into its table a
  // part at a time while the sources are read: every row once, the same read forwards, backwards
  // and again, after a run that emptied it first, inside a transaction and with DISTINCT.
  MakeTable("Longs", {{"Id", nxtInt32}, {"K", nxtInt32}, {"Pad", nxtNullString, 1000}});
  MakeTable("Keys", {{"K", nxtInt32}, {"Title", nxtNullString, 20}}, {{0}});
  const int n = 20000;
  const std::string pad(950, 'x');
  std::vector<std::vector<TVariant>> longs, keys;
  for (int i = 1; i <= n; ++i) longs.push_back({i, i % 97 == 0 ? TVariant::Null() : TVariant(i % 50), TVariant(pad + std::to_string(i))});
  for (int k = 0; k < 50; k += 2) keys.push_back({k, TVariant("key " + std::to_string(k))});
  Fill("Longs", longs);
  Fill("Keys", keys);
  std::vector<std::string> want;
  for (int i = 1; i <= n; ++i)
    if (i % 97 != 0 && (i % 50) % 2 == 0)
      want.push_back(std::to_string(i) + "|" + pad + std::to_string(i) + "|key " + std::to_string(i % 50));
  std::sort(want.begin(), want.end());
  ASSERT_GT(want.size() * pad.size(), std::size_t(8) << 20);
  auto comma = [&](bool aDistinct) {
    auto* s = Sel({Col("Id", "l"), Col("Pad", "l"), Col("Title", "k")}, {TableRef("Longs", "l"), TableRef("Keys", "k")},
                  Cmp(Col("K", "l"), roEQ, Col("K", "k")));
    s->FDistinct = aDistinct;
    return Statement(s);
  };
  auto sorted = [](std::vector<std::string> aRows) {
    std::sort(aRows.begin(), aRows.end());
    return aRows;
  };
  TnxSqlTableExp* q = comma(false);
  ++Context->ContextID;
  TnxSqlTableProxy* t = q->GetResultTable(Context.get(), true);
  const std::vector<std::string> forwards = TableRows(t);
  // Rows of a long text each: compared whole, reported by their number.
  auto same = [&](const std::vector<std::string>& aRows, const std::vector<std::string>& aWant) {
    EXPECT_EQ(aRows.size(), aWant.size());
    EXPECT_TRUE(aRows == aWant);
  };
  same(sorted(forwards), want);
  std::vector<std::string> backwards;
  for (bool ok = t->Last(); ok; ok = t->Prior()) {
    std::string r;
    for (std::int32_t i = 0; i < t->FieldCount(); ++i) r += (i ? "|" : "") + CellText(t->FieldNC(i)->GetValue());
    backwards.push_back(r);
  }
  std::reverse(backwards.begin(), backwards.end());
  same(backwards, forwards);
  // The same statement run again empties its table before the first part.
  same(sorted(Rows(q)), want);
  same(sorted(Rows(comma(true))), want);
  Start();
  same(sorted(Rows(comma(false))), want);
  ASSERT_EQ(Db->TransactionRollback(), 0u) << LastMessage();
}

TEST_F(JoinStream, ResultReadBackwardsAndAgain) {
  // The result of a streamed join is a table like any other: read backwards, and read twice.
  TnxSqlTableExp* q = Statement(Sel({Col("Id", "p"), Col("Id", "w"), Col("Cost", "w")}, {Joined("WorksIx", jtLeftOuter)}));
  ++Context->ContextID;
  TnxSqlTableProxy* t = q->GetResultTable(Context.get(), true);
  std::string plan;
  for (const std::string& l : nxSqlQueryPlan(q)) plan += l + "\n";
  EXPECT_NE(plan.find(kStreamed), std::string::npos) << plan;
  const std::vector<std::string> forwards = TableRows(t);
  ASSERT_FALSE(forwards.empty());
  std::vector<std::string> backwards;
  for (bool ok = t->Last(); ok; ok = t->Prior()) {
    std::string r;
    for (std::int32_t i = 0; i < t->FieldCount(); ++i) r += (i ? "|" : "") + CellText(t->FieldNC(i)->GetValue());
    backwards.push_back(r);
  }
  std::reverse(backwards.begin(), backwards.end());
  EXPECT_EQ(backwards, forwards);
  EXPECT_EQ(TableRows(t), forwards);
  // The same query run again in the same context reads the rows it made.
  EXPECT_EQ(TableRows(q->GetResultTable(Context.get(), true)), forwards);
}


TEST_F(JoinStream, OneStatementStreamedWrittenAndStreamedAgain) {
  // The join's table is made only when rows are written into it: one statement streamed (its join
  // table never made), then written first (made now), then streamed again (the made table holds
  // the written rows, which the stream must not hand over) gives the rows of each run's own data;
  // between the runs rows are added and deleted. The WHERE on a join column has the planner look
  // for an interval on the join's table on every run.
  for (const char* works : {"WorksIx", "WorksNo"}) {
    SCOPED_TRACE(works);
    TnxSqlTableExp* q = Statement(Sel({Col("Id", "p"), Col("Id", "w"), Col("Cost", "w")}, {Joined(works, jtLeftOuter)},
                                      Cmp(Col("Id", "p"), roLE, Int(30))));
    auto run = [&](TnxSqlContext* aContext) {
      ++aContext->ContextID;
      std::vector<std::string> rows = TableRows(q->GetResultTable(aContext, true));
      std::sort(rows.begin(), rows.end());
      return rows;
    };
    // The rows worked out from the data as it stands.
    auto expected = [&]() {
      std::vector<std::string> rows;
      TnxSqlTableExp* plots = Statement(Sel({Col("Id", "p"), Col("K", "p")}, {TableRef("Plots", "p")}));
      ++Context->ContextID;
      std::vector<std::pair<std::int64_t, TVariant>> p;
      TnxSqlTableProxy* pt = plots->GetResultTable(Context.get(), true);
      for (bool ok = pt->First(); ok; ok = pt->Next()) p.emplace_back(pt->FieldNC(0)->GetValue().AsInt64(), pt->FieldNC(1)->GetValue());
      TnxSqlTableExp* ws = Statement(Sel({Col("Id", "w"), Col("PlotK", "w"), Col("Cost", "w")}, {TableRef(works, "w")}));
      ++Context->ContextID;
      std::vector<std::vector<TVariant>> w;
      TnxSqlTableProxy* wt = ws->GetResultTable(Context.get(), true);
      for (bool ok = wt->First(); ok; ok = wt->Next())
        w.push_back({wt->FieldNC(0)->GetValue(), wt->FieldNC(1)->GetValue(), wt->FieldNC(2)->GetValue()});
      for (const auto& [id, k] : p) {
        if (id > 30) continue;
        bool any = false;
        for (const auto& r : w)
          if (!k.IsNull() && !r[1].IsNull() && r[1].AsInt64() == k.AsInt64()) {
            rows.push_back(CellText(TVariant(id)) + "|" + CellText(r[0]) + "|" + CellText(r[2]));
            any = true;
          }
        if (!any) rows.push_back(CellText(TVariant(id)) + "|" + CellText(TVariant::Null()) + "|" + CellText(TVariant::Null()));
      }
      std::sort(rows.begin(), rows.end());
      return rows;
    };
    const std::vector<std::string> first = run(Context.get());
    EXPECT_EQ(first, expected());
    ASSERT_FALSE(first.empty());
    Fill(works, {{TVariant(61), TVariant(3), TVariant(5)}, {TVariant(62), TVariant(4), TVariant(6)}});
    const std::vector<std::string> written = run(Slow.get());
    EXPECT_EQ(written, expected());
    EXPECT_NE(written, first);
    {
      auto t = Open(works);
      std::vector<std::int64_t> gone;
      for (bool ok = t->First(); ok; ok = t->Next()) {
        const TVariant k = t->FieldByName("PlotK")->GetValue();
        if (!k.IsNull() && k.AsInt64() == 4) gone.push_back(t->GetCurrentRecordID());
      }
      Start();
      for (std::int64_t id : gone) ASSERT_EQ(t->DeleteAt(id), 0u) << LastMessage();
      Commit();
    }
    const std::vector<std::string> again = run(Context.get());
    EXPECT_EQ(again, expected());
    EXPECT_NE(again, written);
  }
}
}  // namespace

// An outer join whose WHERE refuses every row with a partner (a null test, in every OR term, of an
// inner column the ON's equality compares) makes only the rows without partner, and its plan says
// so; any other WHERE keeps the join as written. Both are checked against the join worked out here
// from the data (null keys on both sides, duplicate keys, keys without partner, an empty side),
// each way round, left and right, streamed, written first and without the hash join.
TEST_F(JoinStream, AntiJoinGivesTheRowsWithoutPartner) {
  const char* const kAnti = "rows without partner only";
  struct TSide {
    std::string Table, Alias, Key;
    std::vector<std::pair<int, std::optional<int>>> Rows;  // Id, key
  };
  TSide plots{"Plots", "p", "K", {}}, nothing{"Nothing", "w", "PlotK", {}};
  for (int i = 1; i <= 40; ++i) plots.Rows.push_back({i, i % 7 == 0 ? std::nullopt : std::optional<int>(i % 9)});
  auto works = [](const std::string& aTable) {
    TSide s{aTable, "w", "PlotK", {}};
    for (int i = 1; i <= 60; ++i) s.Rows.push_back({i, i % 8 == 0 ? std::nullopt : std::optional<int>(i % 11)});
    return s;
  };
  struct TCase {
    const char* What;
    bool Anti;
    std::function<TnxSqlCondExp*(const TSide& o, const TSide& i)> Where;
    std::function<bool(int OuterId, bool OuterKeyNull, int InnerId)> Keeps;  // InnerId 0: none
  };
  const std::vector<TCase> cases = {
      {"inner key is null", true, [](const TSide&, const TSide& i) { return IsNull(Col(i.Key, i.Alias), false); },
       [](int, bool, int in) { return in == 0; }},
      {"and an outer filter", true,
       [](const TSide& o, const TSide& i) {
         return And(IsNull(Col(i.Key, i.Alias), false), Cmp(Col("Id", o.Alias), roG, Int(20)));
       },
       [](int out, bool, int in) { return in == 0 && out > 20; }},
      {"in both OR terms", true,
       [](const TSide& o, const TSide& i) {
         return Or(And(IsNull(Col(i.Key, i.Alias), false), Cmp(Col("Id", o.Alias), roG, Int(30))),
                   And(Cmp(Col("Id", o.Alias), roLE, Int(5)), IsNull(Col(i.Key, i.Alias), false)));
       },
       [](int out, bool, int in) { return in == 0 && (out > 30 || out <= 5); }},
      {"or an outer filter", false,
       [](const TSide& o, const TSide& i) {
         return Or(IsNull(Col(i.Key, i.Alias), false), Cmp(Col("Id", o.Alias), roG, Int(20)));
       },
       [](int out, bool, int in) { return in == 0 || out > 20; }},
      {"inner column outside the ON", false, [](const TSide&, const TSide& i) { return IsNull(Col("Id", i.Alias), false); },
       [](int, bool, int in) { return in == 0; }},
      {"outer key is null", false, [](const TSide& o, const TSide&) { return IsNull(Col(o.Key, o.Alias), false); },
       [](int, bool outNull, int) { return outNull; }},
      {"inner key is not null", false, [](const TSide&, const TSide& i) { return IsNull(Col(i.Key, i.Alias), true); },
       [](int, bool, int in) { return in != 0; }},
  };
  const std::vector<std::pair<TSide, TSide>> pairs = {{works("WorksIx"), plots}, {works("WorksNo"), plots},
                                                      {plots, works("WorksIx")}, {plots, works("WorksNo")},
                                                      {nothing, plots},          {plots, nothing}};
  for (const auto& [outer, inner] : pairs) {
    for (const TCase& c : cases) {
      std::vector<std::string> want;
      for (const auto& [oid, okey] : outer.Rows) {
        bool any = false;
        for (const auto& [iid, ikey] : inner.Rows) {
          if (!okey || !ikey || *okey != *ikey) continue;
          any = true;
          if (c.Keeps(oid, false, iid)) want.push_back(std::to_string(oid) + "|" + std::to_string(iid));
        }
        if (!any && c.Keeps(oid, !okey, 0)) want.push_back(std::to_string(oid) + "|∅");
      }
      std::sort(want.begin(), want.end());
      for (TnxSqlJoinType type : {jtLeftOuter, jtRightOuter}) {
        for (TnxSqlContext* ctx : {Context.get(), Slow.get(), NoHash.get()}) {
          SCOPED_TRACE(outer.Table + " outer, " + inner.Table + " inner, " + c.What +
                       (type == jtLeftOuter ? ", left" : ", right") +
                       (ctx == Slow.get() ? ", written first" : ctx == NoHash.get() ? ", no hash" : ""));
          std::string plan;
          std::vector<std::string> got = RunIn(ctx, [&] {
            TnxSqlCondExp* on = Cmp(Col(outer.Key, outer.Alias), roEQ, Col(inner.Key, inner.Alias));
            TnxSqlTableRef* o = TableRef(outer.Table, outer.Alias);
            TnxSqlTableRef* i = TableRef(inner.Table, inner.Alias);
            return Statement(Sel({Col("Id", outer.Alias), Col("Id", inner.Alias)},
                                 {JoinRef(type == jtLeftOuter ? Join(o, type, i, on) : Join(i, type, o, on))},
                                 c.Where(outer, inner)));
          }, plan);
          std::sort(got.begin(), got.end());
          EXPECT_EQ(got, want);
          EXPECT_EQ(plan.find(kAnti) != std::string::npos, c.Anti) << plan;
        }
      }
    }
  }
}

TEST_F(JoinStream, OuterRowsLookedUpInKeyOrderGiveTheirRowsInTheOrderOfTheScan) {
  // The outer rows of a scan look their partners up through an integer index in the order of their
  // keys, more of them than one batch holds; the rows must come as the walk of the scan gives them:
  // outer row by outer row, each with its partners in the index's order. Keys scrambled and
  // repeated (next to each other and far apart), without partner, null in either part and beyond
  // the range of the narrower inner column; groups of equal inner keys cross leaves.
  MakeTable("Spread", {{"Id", nxtInt32}, {"A", nxtInt32}, {"B", nxtInt16}}, {{1, 2}});
  MakeTable("Lookups", {{"Id", nxtInt32}, {"A", nxtInt32}, {"B", nxtInt32}, {"Name", nxtNullString, 12}});
  std::vector<std::vector<TVariant>> spread, lookups;
  std::vector<std::pair<std::int64_t, std::int64_t>> pairs;
  for (int i = 0; i < 3000; ++i) {
    const std::int64_t a = i < 900 ? i % 3 : i < 2200 ? 10 + i % 211 : 1000 + i, b = i < 2200 ? i % 2 : -i;
    spread.push_back({i + 1, TVariant(a), TVariant(b)});
    pairs.emplace_back(a, b);
  }
  struct TLookup {
    int Id;
    TVariant A, B;
  };
  std::vector<TLookup> outer;
  for (int j = 0; j < 9000; ++j) {
    const int i = (j * 1543) % 3000;
    TVariant a(pairs[static_cast<std::size_t>(i)].first), b(pairs[static_cast<std::size_t>(i)].second);
    if (j % 17 == 5) a = TVariant::Null();
    else if (j % 19 == 7) b = TVariant::Null();
    else if (j % 23 == 3) b = TVariant(40000 + j);  // beyond a 16-bit column: equals nothing
    else if (j % 13 == 1) a = TVariant(a.AsInt64() + 5000);  // no partner
    else if (j % 11 == 4) a = outer.back().A, b = outer.back().B;  // the key of the row before
    outer.push_back({j + 1, a, b});
    lookups.push_back({j + 1, a, b, TVariant("n" + std::to_string(j % 97))});
  }
  Fill("Spread", spread);
  Fill("Lookups", lookups);
  for (auto [what, type] : {std::pair{"inner", jtInner}, {"left", jtLeftOuter}}) {
    SCOPED_TRACE(what);
    std::vector<std::string> want;
    for (const TLookup& o : outer) {
      bool any = false;
      for (std::size_t i = 0; i < pairs.size(); ++i)
        if (!o.A.IsNull() && !o.B.IsNull() && pairs[i].first == o.A.AsInt64() && pairs[i].second == o.B.AsInt64()) {
          any = true;
          want.push_back(std::to_string(o.Id) + "|n" + std::to_string((o.Id - 1) % 97) + "|" + std::to_string(i + 1));
        }
      if (!any && type == jtLeftOuter) want.push_back(std::to_string(o.Id) + "|n" + std::to_string((o.Id - 1) % 97) + "|∅");
    }
    ASSERT_GT(want.size(), 20000u);
    auto rows = [&, type = type] {
      return Statement(Sel({Col("Id", "p"), Col("Name", "p"), Col("Id", "k")},
                           {JoinRef(Join(TableRef("Lookups", "p"), type, TableRef("Spread", "k"),
                                         And(Cmp(Col("A", "k"), roEQ, Col("A", "p")), Cmp(Col("B", "p"), roEQ, Col("B", "k")))))}));
    };
    std::string plan;
    EXPECT_EQ(RunIn(NoHash.get(), rows, plan), want);
    EXPECT_NE(plan.find("p: scan; Spread k: index"), std::string::npos) << plan;
    // Written into the join's table first, the same rows in the same order.
    TnxSqlContext slow(Proxy, 45000.5, nullptr);
    slow.DefineLocals({{"$SQL$NO_JOIN_STREAM", &SwitchDef}, {"$SQL$NO_HASH_JOIN", &SwitchDef}});
    slow.SetValue("$SQL$NO_JOIN_STREAM", TVariant(1), nullptr);
    slow.SetValue("$SQL$NO_HASH_JOIN", TVariant(1), nullptr);
    EXPECT_EQ(RunIn(&slow, rows, plan), want);
  }
}
