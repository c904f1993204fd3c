// Speed of the expression and condition nodes over 1 000 000 rows of values: a filter (arithmetic,
// LIKE '%x%', IN of 100 values) and aggregates without GROUP BY. The nodes read the values through
// the context's external-column hooks (the path of SQL filters and CHECK conditions) from vectors
// built beforehand, so the figures are those of the evaluation alone. No pair with SQLite here:
// with no table behind our side the two would not do the same work. The same conditions and
// aggregates over a real table on both sides are the pairs of bench/bench_sqlscan.cpp.

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "engine/sqleval/tests/EvalBuilders.h"

using namespace korvi;
using namespace korvi::test;

namespace {

constexpr int kRows = 1000000;

struct TData {
  std::vector<long long> Id, Big;
  std::vector<double> Height;
  std::vector<std::string> Name;
  std::vector<TVariant> IdV, BigV, HeightV, NameV;  // the values as the nodes read them

  TData() {
    std::mt19937 r(7);
    static const char* const words[] = {"Lípa", "Javor", "Buk", "Dub", "Habr", "Jasan", "Bříza", "Olše"};
    for (int i = 0; i < kRows; ++i) {
      Id.push_back(i);
      Big.push_back(static_cast<long long>(r() % 1000));
      Height.push_back((r() % 4000) / 100.0);
      Name.push_back(std::string(words[r() % 8]) + " " + std::to_string(r() % 100000));
    }
    for (int i = 0; i < kRows; ++i) {
      IdV.emplace_back(Id[i]);
      BigV.emplace_back(Big[i]);
      HeightV.emplace_back(Height[i]);
      NameV.emplace_back(Name[i]);
    }
  }
};

TData& Data() {
  static TData d;
  return d;
}

// A context whose column names are the table's columns of the current row.
struct TRowContext {
  TnxSqlContext C{nullptr, 45000, nullptr};
  int Row = 0;
  TRowContext() {
    C.ExternalColumnResolver = [](const std::string& aName, TnxFieldType& aType, std::int32_t& aSize,
                                  std::int32_t& aDecimals, TnxLocaleDescriptor*& aLocale) -> std::int32_t {
      aSize = 0;
      aDecimals = 0;
      aLocale = nullptr;
      if (nxSqlSameText(aName, "Id")) return aType = nxtInt64, 0;
      if (nxSqlSameText(aName, "Big")) return aType = nxtInt64, 1;
      if (nxSqlSameText(aName, "Height")) return aType = nxtDouble, 2;
      if (nxSqlSameText(aName, "Name")) return aSize = 40, aType = nxtNullString, 3;
      return -1;
    };
    C.ExternalColumnGetter = [this](std::int32_t aIndex) -> TVariant {
      TData& d = Data();
      switch (aIndex) {
        case 0: return d.IdV[static_cast<std::size_t>(Row)];
        case 1: return d.BigV[static_cast<std::size_t>(Row)];
        case 2: return d.HeightV[static_cast<std::size_t>(Row)];
        default: return d.NameV[static_cast<std::size_t>(Row)];
      }
    };
  }
};

std::int64_t CountOurs(TnxSqlCondExp* aCond) {
  TRowContext rc;
  std::int64_t n = 0;
  for (rc.Row = 0; rc.Row < kRows; ++rc.Row) {
    ++rc.C.RecordsRead;
    if (aCond->AsBoolean(&rc.C) == tsbTrue) ++n;
  }
  return n;
}

TnxSqlCondExp* Arithmetic() {
  return Cmp(Add(Mul(Col("Big"), moMul, Int(3)), aoPlus, Mul(Col("Height"), moMul, Flt("2.0"))), roG, Int(1500));
}
TnxSqlCondExp* LikeX() {
  auto* p = new TnxSqlCPLike(nullptr);
  p->SetOperands(Col("Name"), Str("%a 7%"), nullptr);
  return Pred(p);
}
TnxSqlCondExp* In100() {
  auto* in = new TnxSqlInSimple(nullptr);
  for (int i = 0; i < 100; ++i) in->List()->Add(Int(i * 7));
  auto* p = new TnxSqlCPIn(nullptr);
  p->SetOperands(Col("Big"), in);
  return Pred(p);
}

void BM_Condition(benchmark::State& st, TnxSqlCondExp* (*aMake)()) {
  Data();
  std::unique_ptr<TnxSqlCondExp> c(aMake());
  std::int64_t n = 0;
  for (auto _ : st) benchmark::DoNotOptimize(n = CountOurs(c.get()));
  st.counters["rows"] = static_cast<double>(n);
  st.SetItemsProcessed(st.iterations() * kRows);
}

void BM_Aggregates(benchmark::State& st) {
  Data();
  std::vector<std::unique_ptr<TnxSqlAggregate>> aggs;
  auto add = [&](TnxSQLAggFunction f, TnxSqlSimpleExpression* e) {
    auto* a = new TnxSqlAggregate(nullptr);
    a->FAgFunction = f;
    a->SetSimpleExpression(e);
    aggs.emplace_back(a);
  };
  add(agCount, nullptr);
  add(agSum, Col("Big"));
  add(agAvg, Col("Height"));
  add(agMin, Col("Height"));
  add(agMax, Col("Big"));
  for (auto _ : st) {
    TRowContext rc;
    for (auto& a : aggs) {
      a->CreateCounter(a->SimpleExpression(), &rc.C);
      a->ResetCounters();
    }
    for (rc.Row = 0; rc.Row < kRows; ++rc.Row) {
      ++rc.C.RecordsRead;
      for (auto& a : aggs) a->Update(&rc.C);
    }
    benchmark::DoNotOptimize(aggs[1]->GetAggregateValue());
  }
  st.SetItemsProcessed(st.iterations() * kRows);
}

}  // namespace

BENCHMARK_CAPTURE(BM_Condition, Arithmetic, Arithmetic)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Condition, LikeContains, LikeX)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Condition, In100, In100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Aggregates)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
