// The dialect's intended differences from SQLite (engine/sqleval/dialect-differences.md): each is
// checked against its own expected value on both sides, so that neither drifts unnoticed.

#include "engine/sqleval/tests/EvalTestKit.h"
#include "engine/sqleval/tests/SqliteKit.h"

using namespace korvi;
using namespace korvi::test;

namespace {

std::string Show(const TVariant& v) {
  if (v.IsNull()) return "NULL";
  if (v.VarType() == varDate) return FormatDateTime("yyyy-mm-dd", v.AsDateTime());
  return nxSqlArgText(v);
}

}  // namespace

class SqlEvalDialect : public EvalFixture {
protected:
  void SetUp() override {
    EvalFixture::SetUp();
    MakeTrees({{1, "Lípa", TVariant(), TVariant(3LL), TVariant(), TVariant(), TVariant()},
               {2, "Javor", TVariant(2.0), TVariant(4LL), TVariant(), TVariant(), TVariant()}});
  }
  TSqlite Lite;
};

TEST_F(SqlEvalDialect, IntendedDifferencesFromSQLite) {
  auto avg = [] {
    auto* a = new TnxSqlAggregate(nullptr);
    a->FAgFunction = agAvg;
    a->SetSimpleExpression(Col("Big"));
    return a;
  };
  auto simpleCaseOnNull = [] {
    auto* f = new TnxSqlCaseExpression(nullptr);
    f->FOperand = Col("Height");
    f->FOperand->SetParent(f);
    auto* w = new TnxSqlCaseWhen(nullptr);
    w->FWhenValue = Null();
    w->FThen = Str("null");
    w->FWhenValue->SetParent(w);
    w->FThen->SetParent(w);
    f->AddWhen(w);
    f->FElse = Str("other");
    f->FElse->SetParent(f);
    return Func(f);
  };
  auto castText = [] {
    auto* f = new TnxSqlCastExpression(nullptr);
    f->FArg1 = Flt("12.0");
    f->FArg1->SetParent(f);
    f->FTargetType = nxtNullString;
    f->FSize = 20;
    return Func(f);
  };
  auto notInWithNull = [] {
    auto* in = new TnxSqlInSimple(nullptr);
    in->List()->Add(Int(1));
    in->List()->Add(Null());
    in->FNegated = true;
    auto* p = new TnxSqlCPIn(nullptr);
    p->SetOperands(Col("Big"), in);
    return Pred(p);
  };
  auto like = [] {
    auto* p = new TnxSqlCPLike(nullptr);
    p->SetOperands(Col("Name"), Str("lípa"), nullptr);
    return Pred(p);
  };
  struct {
    const char* what;
    std::function<TnxSqlExprNode*()> ours;
    const char* oursExpected;
    const char* sqlite;
    const char* sqliteExpected;
  } cases[] = {
      {"the literal NULL with = is the null test", [] { return Cmp(Col("Height"), roEQ, Null()); }, "TRUE",
       "SELECT Height = NULL FROM Trees", "NULL"},
      {"<> NULL is its negation", [] { return Cmp(Col("Big"), roNE, Null()); }, "TRUE",
       "SELECT Big <> NULL FROM Trees", "NULL"},
      {"a NULL item of an IN list never matches", notInWithNull, "TRUE", "SELECT Big NOT IN (1, NULL) FROM Trees",
       "NULL"},
      {"months clamp to the month's last day",
       [] { return Add(DateLit("'2020-01-31'"), aoPlus, Interval("'1'", iMonth)); }, "2020-02-29",
       "SELECT date('2020-01-31', '+1 month')", "2020-03-02"},
      {"integers beyond 64 bits stay exact", [] { return Add(Int(9223372036854775807LL), aoPlus, Int(1)); },
       "9223372036854775808", "SELECT typeof(9223372036854775807 + 1)", "real"},
      {"the average of integers is an integer", avg, "3", "SELECT AVG(Big) FROM Trees", "3.5"},
      {"a simple CASE finds a NULL WHEN for a NULL operand", simpleCaseOnNull, "null",
       "SELECT CASE Height WHEN NULL THEN 'null' ELSE 'other' END FROM Trees", "other"},
      {"floating equality has a tolerance",
       [] { return Cmp(Add(Flt("0.1"), aoPlus, Flt("0.2")), roEQ, Flt("0.3")); }, "TRUE", "SELECT 0.1 + 0.2 = 0.3",
       "0"},
      {"LIKE tells case apart", like, "FALSE", "SELECT Name LIKE 'lípa' FROM Trees", "0"},
      {"a whole double casts to text without a fraction", castText, "12", "SELECT CAST(12.0 AS TEXT)", "12.0"},
      {"division by zero is an error", [] { return Mul(Int(5), moDiv, Int(0)); }, "Division by 0.\rOperand source:  0",
       "SELECT 5 / 0", "NULL"},
  };
  Lite.Exec("CREATE TABLE Trees (Id INTEGER, Name TEXT, Height REAL, Big INTEGER)");
  Lite.Exec("INSERT INTO Trees VALUES (1, 'Lípa', NULL, 3), (2, 'Javor', 2.0, 4)");
  for (auto& k : cases) {
    TnxSqlNode* n = k.ours();
    Adopt(n);
    std::string got;
    if (auto* a = dynamic_cast<TnxSqlAggregate*>(n)) {
      TnxSqlContext c(Proxy, 0, nullptr);
      a->CreateCounter(a->SimpleExpression(), &c);
      a->ResetCounters();
      for (bool ok = Table->First(); ok; ok = Table->Next()) a->Update(&c);
      got = Show(a->GetAggregateValue());
    } else {
      got = ErrorOf([&] { got = Show(Values(static_cast<TnxSqlExprNode*>(n))[0]); });
      if (got.empty()) got = Show(Values(static_cast<TnxSqlExprNode*>(n))[0]);
      if (got == "True" || got == "False") got = got == "True" ? "TRUE" : "FALSE";
    }
    EXPECT_EQ(got, k.oursExpected) << k.what;
    EXPECT_EQ(Show(Lite.Column(k.sqlite)[0]), k.sqliteExpected) << k.what;
  }
}
