// Compiled conditions have the structure the evaluation's tests and differential runs write by
// hand (EvalBuilders.h): what those runs check against SQLite is what compiled text evaluates.

#include <gtest/gtest.h>

#include "engine/sqleval/tests/EvalBuilders.h"
#include "engine/sqlbuilder/nxsqlCompile.h"

using namespace korvi;
using namespace korvi::test;

namespace {

TEST(CompiledStructure, ConditionsMatchTheHandBuiltTrees) {
  nxSqlInstallBuilder();
  struct TCase {
    const char* Text;
    std::function<TnxSqlCondExp*()> Tree;
  } cases[] = {
      {"a = 1", [] { return Cmp(Col("a"), roEQ, Int(1)); }},
      {"t.a <> 'x'", [] { return Cmp(Col("a", "t"), roNE, Str("x")); }},
      {"a + 2 * b > 3", [] { return Cmp(Add(Col("a"), aoPlus, Mul(Int(2), moMul, Col("b"))), roG, Int(3)); }},
      {"(a + 2) * b >= 3", [] { return Cmp(Mul(Add(Col("a"), aoPlus, Int(2)), moMul, Col("b")), roGE, Int(3)); }},
      {"a - (b - c) < 1", [] { return Cmp(Add(Col("a"), aoMinus, Add(Col("b"), aoMinus, Col("c"))), roL, Int(1)); }},
      {"-a <= 1.5", [] { return Cmp(Neg(Col("a")), roLE, Flt("1.5")); }},
      {"a || 'x' = 'yx'", [] { return Cmp(Add(Col("a"), aoConcat, Str("x")), roEQ, Str("yx")); }},
      {"a = 1 AND b = 2 OR c = 3",
       [] { return Or(And(Cmp(Col("a"), roEQ, Int(1)), Cmp(Col("b"), roEQ, Int(2))), Cmp(Col("c"), roEQ, Int(3))); }},
      {"NOT a = 1", [] { return Not(Cmp(Col("a"), roEQ, Int(1))); }},
      {"d = DATE '2024-01-31'", [] { return Cmp(Col("d"), roEQ, DateLit("'2024-01-31'")); }},
      {"d + INTERVAL '1' MONTH > TIMESTAMP '2024-01-01 10:00:00'",
       [] {
         return Cmp(Add(Col("d"), aoPlus, Interval("'1'", iMonth)), roG, TimestampLit("'2024-01-01 10:00:00'"));
       }},
      {"h = TRUE", [] { return Cmp(Col("h"), roEQ, Bool(true)); }},
      // A literal NULL is refused on the right of a comparison only.
      {"NULL = a", [] { return Cmp(Null(), roEQ, Col("a")); }},
  };
  for (const TCase& c : cases) {
    std::unique_ptr<TnxSqlBlock> b = nxSqlCompileCondition(c.Text);
    std::unique_ptr<TnxSqlCondExp> want(c.Tree());
    TnxSqlCondExp* got = nxSqlConditionOf(b.get());
    ASSERT_NE(got, nullptr) << c.Text;
    EXPECT_TRUE(got->Equals(want.get())) << c.Text << "\n  compiled:" << got->ToString() << "\n  by hand: "
                                         << want->ToString();
  }
  EXPECT_THROW(nxSqlCompileCondition("a = NULL"), Exception);
}

}  // namespace
