// Grouped queries whose keys are integer columns and whose counts, minima and maxima are of
// integers read from the records' bytes (tallies per group, handed to the counters at the end)
// must give what the aggregate nodes give row by row (the context switch $SQL$NO_TYPED_GROUPS
// takes that way): the same rows in the same order, Null for groups and inputs without values,
// 32-bit unsigned values from 2^31 on read as doubles wherever they fall in a group, next to
// aggregates the tallies do not serve (sums, averages, texts, DISTINCT).

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/sqleval/tests/QueryTestKit.h"

using namespace korvi;
using namespace korvi::test;

namespace {

class GroupedTallies : public QueryFixture {
protected:
  void SetUp() override {
    QueryFixture::SetUp();
    Plain = std::make_unique<TnxSqlContext>(Proxy, 45000.5, nullptr);
    Plain->DefineLocals({{"$SQL$NO_TYPED_GROUPS", &SwitchDef}});
    Plain->SetValue("$SQL$NO_TYPED_GROUPS", TVariant(1), nullptr);
    // M(Id, K8, K16, K32, K64, W, I, B, L, S): keys of every width with nulls; W a 32-bit unsigned
    // value, from 2^31 on in a few rows of some groups (first, inside or last of the group's rows);
    // I negative too; L near the 64-bit ends; S a text with nulls and case differences.
    MakeTable("M", {{"Id", nxtInt32}, {"K8", nxtInt8}, {"K16", nxtWord16}, {"K32", nxtInt32}, {"K64", nxtInt64},
                    {"W", nxtWord32}, {"I", nxtInt32}, {"B", nxtByte}, {"L", nxtInt64}, {"S", nxtNullString, 12}},
              {{3}});
    std::vector<std::vector<TVariant>> rows;
    auto orNull = [](bool aNull, TVariant v) { return aNull ? TVariant::Null() : v; };
    for (int i = 1; i <= 3000; ++i) {
      const long long w = i % 97 == 5 ? 4294967295LL - i : i % 89 == 0 ? 2147483648LL + i : (i * 7919LL) % 100000;
      rows.push_back({i, orNull(i % 13 == 0, TVariant(i % 5 - 2)), TVariant(i % 7), orNull(i % 31 == 0, TVariant(i % 257)),
                      TVariant(static_cast<long long>(i % 3) * 4000000000000000000LL - 2),
                      orNull(i % 11 == 0 || i % 257 == 3, TVariant(w)), orNull(i % 17 == 0, TVariant(-(i * 37 % 5003) + 2000)),
                      TVariant(i % 251), orNull(i % 19 == 0, TVariant(i % 2 ? 9223372036854775807LL - i : -9223372036854775807LL + i)),
                      orNull(i % 23 == 0, TVariant(std::string(i % 2 ? "lípa " : "LÍPA ") + std::to_string(i % 9)))});
    }
    Fill("M", rows);
    // N(Id, G, V): a second table for a comma join.
    MakeTable("N", {{"Id", nxtInt32}, {"G", nxtInt16}, {"V", nxtWord32}});
    std::vector<std::vector<TVariant>> n;
    for (int i = 1; i <= 40; ++i) n.push_back({i, TVariant(i % 4), orNull(i % 6 == 0, TVariant(i % 9 == 0 ? 3000000000LL : i * 3LL))});
    Fill("N", n);
    MakeTable("Empty", {{"Id", nxtInt32}, {"K", nxtInt32}, {"W", nxtWord32}});
  }
  void TearDown() override {
    Plain.reset();
    QueryFixture::TearDown();
  }
  // The rows, or the error as its one line.
  std::vector<std::string> RunIn(TnxSqlContext* aContext, TnxSqlSELECT* aQuery) {
    TnxSqlTableExp* q = Statement(aQuery);
    ++aContext->ContextID;
    try {
      return TableRows(q->GetResultTable(aContext, true));
    } catch (const std::exception& e) {
      return {std::string("error: ") + e.what()};
    }
  }

  std::unique_ptr<TnxSqlContext> Plain;
  TnxSqlParmDefInternal SwitchDef;
};

TnxSqlSimpleExpression* GroupedDifference(TnxSqlSimpleExpression* a, TnxSqlSimpleExpression* b) { return Add(a, aoMinus, b); }

struct TGroupedCase {
  const char* Name;
  std::function<TnxSqlSELECT*()> Make;
  // The rows worked out from the data where a case has a known answer (else only the two ways).
  std::vector<std::string> Expected = {};
};

TEST_F(GroupedTallies, TalliesGiveWhatTheAggregatesGiveRowByRow) {
  auto grouped = [](std::vector<TSelectItem> aItems, std::vector<TnxSqlTableRef*> aFrom, TnxSqlCondExp* aWhere,
                    std::vector<TnxSqlSimpleExpression*> aKeys, TnxSqlCondExp* aHaving = nullptr) {
    TnxSqlSELECT* s = Select(aItems, aFrom, aWhere);
    if (!aKeys.empty()) s->SetGroupColumnList(GroupBy(aKeys));
    if (aHaving) s->SetCondExpHaving(aHaving);
    return s;
  };
  const std::vector<TGroupedCase> cases = {
      {"every kind of aggregate by a key with nulls",
       [&] {
         return grouped({{Col("K8"), ""}, {Agg(agCount, nullptr), ""}, {Agg(agCount, Col("W")), ""},
                         {Agg(agCount, Col("S")), ""}, {Agg(agMin, Col("W")), ""}, {Agg(agMax, Col("W")), ""},
                         {Agg(agMin, Col("I")), ""}, {Agg(agMax, GroupedDifference(Col("W"), Col("B"))), ""},
                         {Agg(agMax, GroupedDifference(Col("W"), Col("I"))), ""},
                         {Agg(agMin, Neg(Col("I"))), ""}, {Agg(agCount, Add(Col("I"), aoPlus, Col("B"))), ""},
                         {Agg(agMax, Col("L")), ""}, {Agg(agMin, Col("L")), ""}, {Agg(agSum, Col("I")), ""},
                         {Agg(agAvg, Col("B")), ""}, {Agg(agMax, Col("S")), ""}, {Agg(agCount, Col("B"), true), ""},
                         {Agg(agMax, Col("B"), true), ""}},
                        {TableRef("M")}, nullptr, {Col("K8")});
       }},
      {"many groups of two keys, filtered on the records' bytes",
       [&] {
         return grouped({{Col("K32"), ""}, {Col("K16"), ""}, {Agg(agCount, Col("I")), ""}, {Agg(agMin, Col("L")), ""},
                         {Agg(agMax, Col("I")), ""}, {Agg(agMax, Mul(Col("B"), moMul, Col("K16"))), ""}, {Agg(agCount, Col("S")), ""},
                         {Agg(agMin, GroupedDifference(Col("I"), Col("B"))), ""}, {Agg(agCount, nullptr), ""}},
                        {TableRef("M")}, And(Cmp(Col("K16"), roG, Int(1)), Cmp(Col("B"), roL, Int(240))),
                        {Col("K32"), Col("K16")});
       }},
      {"a 64-bit key, a filter that is no flat comparison, and HAVING",
       [&] {
         return grouped({{Col("K64"), ""}, {Agg(agMin, Col("I")), ""}, {Agg(agMax, Col("W")), ""}, {Agg(agCount, Col("L")), ""}},
                        {TableRef("M")}, Or(Cmp(Col("I"), roL, Int(0)), Cmp(Col("S"), roEQ, Str("lípa 3"))), {Col("K64")},
                        Cmp(Agg(agMin, Col("I")), roL, Int(100)));
       }},
      {"extremes of 32-bit unsigned values read as doubles, seen by HAVING",
       [&] {
         TnxSqlSimpleExpression* twiceHalf = Mul(Mul(Agg(agMax, Col("W")), moDiv, Int(2)), moMul, Int(2));
         return grouped({{Col("K16"), ""}, {Agg(agMax, Col("W")), ""}, {Agg(agMin, Col("W")), ""}},
                        {TableRef("M")}, nullptr, {Col("K16")}, Cmp(twiceHalf, roEQ, Agg(agMax, Col("W"))));
       }},
      {"sums and averages, in groups of one row and of many, with doubles among them",
       [&] {
         return grouped({{Col("K16"), ""}, {Agg(agSum, Col("W")), ""}, {Agg(agAvg, Col("W")), ""}, {Agg(agSum, Col("I")), ""},
                         {Agg(agAvg, Col("I")), ""}, {Agg(agSum, Col("K8")), ""}, {Agg(agAvg, Col("B")), ""},
                         {Agg(agAvg, Col("L")), ""}},
                        {TableRef("M")}, nullptr, {Col("K16")});
       }},
      {"a sum beyond 64 bits is refused as before",
       [&] {
         return grouped({{Col("K16"), ""}, {Agg(agSum, Col("L")), ""}, {Agg(agMax, Col("W")), ""}}, {TableRef("M")}, nullptr,
                        {Col("K16")});
       }, {"error: Talvoka: '18446744073709549568' is not a valid integer value [Field: SUM(L)] [no error code]"}},
      {"sums of one row each",
       [&] {
         return grouped({{Col("Id"), ""}, {Agg(agSum, Col("W")), ""}, {Agg(agAvg, Col("I")), ""}, {Agg(agSum, Col("B")), ""}},
                        {TableRef("M")}, Cmp(Col("Id"), roLE, Int(400)), {Col("Id")});
       }},
      {"sums of 32-bit unsigned values read as doubles, seen by HAVING",
       [&] {
         TnxSqlSimpleExpression* twiceHalf = Mul(Mul(Agg(agSum, Col("W")), moDiv, Int(2)), moMul, Int(2));
         return grouped({{Col("K32"), ""}, {Agg(agSum, Col("W")), ""}, {Agg(agCount, Col("W")), ""}},
                        {TableRef("M")}, nullptr, {Col("K32")}, Cmp(twiceHalf, roEQ, Agg(agSum, Col("W"))));
       }},
      {"a text key keeps its collation",
       [&] {
         return grouped({{Col("S"), ""}, {Agg(agCount, nullptr), ""}, {Agg(agMax, Col("W")), ""}, {Agg(agMin, Col("K8")), ""}},
                        {TableRef("M")}, nullptr, {Col("S")});
       }},
      {"a key of the second table of a comma join",
       [&] {
         return grouped({{Col("G", "N"), ""}, {Agg(agMax, Col("V", "N")), ""}, {Agg(agMin, GroupedDifference(Col("W", "M"), Col("V", "N"))), ""},
                         {Agg(agCount, Col("V", "N")), ""}},
                        {TableRef("M"), TableRef("N")}, Cmp(Col("Id", "M"), roLE, Int(60)), {Col("G", "N")});
       }},
      {"a group without values", [&] {
         return grouped({{Col("K16"), ""}, {Agg(agMin, Col("W")), ""}, {Agg(agMax, Col("I")), ""}, {Agg(agCount, Col("W")), ""},
                         {Agg(agCount, nullptr), ""}},
                        {TableRef("M")}, Cmp(Col("Id"), roEQ, Int(187)), {Col("K16")});
       }, {"5|∅|∅|0|1"}},
      {"no rows without GROUP BY", [&] {
         return grouped({{Agg(agCount, nullptr), ""}, {Agg(agMin, Col("W")), ""}, {Agg(agMax, Col("K")), ""},
                         {Agg(agCount, Col("W")), ""}},
                        {TableRef("Empty")}, Cmp(Col("K"), roG, Int(0)), {});
       }, {"0|∅|∅|0"}},
      {"no rows with GROUP BY", [&] {
         return grouped({{Col("K"), ""}, {Agg(agMin, Col("W")), ""}, {Agg(agCount, nullptr), ""}}, {TableRef("Empty")}, nullptr,
                        {Col("K")});
       }, {}},
      {"the whole table as one group", [&] {
         return grouped({{Agg(agCount, nullptr), ""}, {Agg(agMax, Col("W")), ""}, {Agg(agMin, Col("L")), ""},
                         {Agg(agCount, Col("K32")), ""}},
                        {TableRef("M")}, Cmp(Col("Id"), roG, Int(0)), {});
       }, {"3000|4294967290|-9223372036854775805|2904"}},
  };
  for (const TGroupedCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::vector<std::string> typed = RunIn(Context.get(), c.Make());
    const std::vector<std::string> plain = RunIn(Plain.get(), c.Make());
    EXPECT_EQ(typed, plain);
    if (std::string(c.Name).rfind("no rows", 0) == 0 || !c.Expected.empty()) EXPECT_EQ(typed, c.Expected);
    else EXPECT_FALSE(typed.empty());
  }
}

}  // namespace
