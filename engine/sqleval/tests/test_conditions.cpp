// Conditions: Kleene's three-valued logic, the literal NULL in comparisons, the comparison type
// check, simplification (each rewrite keeps the rows a condition selects), key relations for the
// planner, native comparers and the stored and text forms.

#include "engine/sqleval/tests/EvalTestKit.h"

using namespace korvi;
using namespace korvi::test;

namespace {

TnxSqlSimpleExpression* Unknown() {
  auto* l = new TnxSqlBooleanLiteral(nullptr);
  l->FValue = TVariant::Null();
  return Lit(l);
}

TnxSqlCondExp* Truth(TnxSqlTriStateBool t) {
  return Value(t == tsbUnknown ? Unknown() : Bool(t == tsbTrue));
}

// Simplifies until nothing changes (as the statement does).
int SimplifyAll(TnxSqlCondExp* c, TnxSqlContext* ctx) {
  int n = 0;
  while (c->Simplify(ctx) && n < 100) ++n;
  return n;
}

}  // namespace

class SqlEvalCond : public EvalFixture {
protected:
  void SetUp() override {
    EvalFixture::SetUp();
    MakeTrees({
        {1, "Lípa", TVariant(12.5), TVariant(3LL), TVariant(), TVariant(), TVariant(true)},
        {2, "Javor", TVariant(), TVariant(7LL), TVariant(), TVariant(), TVariant(false)},
        {3, nullptr, TVariant(3.0), TVariant(), TVariant(), TVariant(), TVariant()},
        {4, "Buk", TVariant(5.0), TVariant(5LL), TVariant(), TVariant(), TVariant(true)},
    });
  }
};

// The dialect's logic reads from the left: AND is its first operand that is not true, OR is true
// when an operand is true and else its last operand's value.
TEST_F(SqlEvalCond, LogicReadsFromTheLeft) {
  const TnxSqlTriStateBool U = tsbUnknown, F = tsbFalse, T = tsbTrue;
  struct {
    TnxSqlTriStateBool x, y, and_, or_;
  } table[] = {
      {U, F, U, F}, {F, U, F, U}, {U, U, U, U}, {U, T, U, T}, {T, U, U, T},
      {T, T, T, T}, {T, F, F, T}, {F, T, F, T}, {F, F, F, F},
  };
  TnxSqlContext c(Proxy, 0, nullptr);
  for (auto& k : table) {
    auto* a = Adopt(And(Truth(k.x), Truth(k.y)));
    auto* o = Adopt(Or(Truth(k.x), Truth(k.y)));
    EXPECT_EQ(a->AsBoolean(&c), k.and_) << a->ToString();
    EXPECT_EQ(o->AsBoolean(&c), k.or_) << o->ToString();
    // Simplification never changes the answer.
    SimplifyAll(a, &c);
    SimplifyAll(o, &c);
    TnxSqlContext c2(Proxy, 0, nullptr);
    EXPECT_EQ(a->AsBoolean(&c2), k.and_) << a->ToString();
    EXPECT_EQ(o->AsBoolean(&c2), k.or_) << o->ToString();
  }
  for (auto [x, n] : {std::pair{U, U}, {T, F}, {F, T}}) {
    auto* e = Adopt(Not(Truth(x)));
    EXPECT_EQ(e->AsBoolean(&c), n);
  }
}

TEST_F(SqlEvalCond, NullLiteralComparisons) {
  const TnxSqlTriStateBool U = tsbUnknown, F = tsbFalse, T = tsbTrue;
  struct {
    TnxSqlRelOp op;
    std::vector<TnxSqlTriStateBool> rows;  // Height: 12.5, Null, 3, 5
  } cases[] = {
      {roEQ, {F, T, F, F}},  // the null test
      {roNE, {T, F, T, T}},  // its negation
      {roL, {U, U, U, U}},
      {roGE, {U, U, U, U}},
  };
  for (auto& k : cases) {
    auto* c = Adopt(Cmp(Col("Height"), k.op, Null()));
    EXPECT_EQ(Truths(c), k.rows) << c->ToString();
  }
  // Against a column that is null, an ordinary comparison is unknown.
  auto* e = Adopt(Cmp(Col("Height"), roG, Int(4)));
  EXPECT_EQ(Truths(e), (std::vector<TnxSqlTriStateBool>{T, U, F, T}));
  auto* n = Adopt(Not(Cmp(Col("Height"), roG, Int(4))));
  EXPECT_EQ(Truths(n), (std::vector<TnxSqlTriStateBool>{F, U, T, F}));
}

TEST_F(SqlEvalCond, ComparisonTypeCheck) {
  TnxSqlContext c(Proxy, 0, nullptr);
  // A column against a column of another kind is refused by the column's own type match.
  auto* e = Adopt(Cmp(Col("Id"), roEQ, Col("Name")));
  EXPECT_EQ(ErrorOf([&] { e->AsBoolean(&c); }), "Error in statement: Type mismatch [ Name]");
  struct {
    TnxFieldType left, right;
    bool ok;
  } pairs[] = {{nxtInt32, nxtWideString, false}, {nxtWideString, nxtNullString, true}, {nxtByte, nxtBoolean, true},
               {nxtBoolean, nxtInt32, false}, {nxtDate, nxtDateTime, false}, {nxtGuid, nxtGuid, true},
               {nxtInterval, nxtDate, false}, {nxtBlob, nxtBlobGraphic, true}};
  for (auto& k : pairs) {
    std::string err = ErrorOf([&] { nxSqlCheckComparable(e, k.left, k.right, "here"); });
    if (k.ok) EXPECT_EQ(err, "");
    else
      EXPECT_EQ(err, std::string("Type mismatch (") + nxFieldTypeEnumName(k.left) + " <> " +
                         nxFieldTypeEnumName(k.right) + ") when comparing here");
  }
  auto* cast = new TnxSqlCastExpression(nullptr);
  cast->FArg1 = Col("Planted");
  cast->FArg1->SetParent(cast);
  cast->FTargetType = nxtDateTime;
  auto* d = Adopt(Cmp(Col("Planted"), roEQ, Func(cast)));
  EXPECT_NE(ErrorOf([&] { d->AsBoolean(&c); }).find("Type mismatch (nxtDate <> nxtDateTime)"), std::string::npos);
  auto* b = Adopt(Cmp(Col("Healthy"), roEQ, Int(1)));
  EXPECT_NE(ErrorOf([&] { b->AsBoolean(&c); }).find("Use NONSTRICTASSIGNMENT"), std::string::npos);
}

TEST_F(SqlEvalCond, SimplificationRewrites) {
  TnxSqlContext c(Proxy, 0, nullptr);
  struct {
    std::function<TnxSqlCondExp*()> make;
    const char* simplified;
  } cases[] = {
      {[] { return Not(Cmp(Col("Big"), roL, Int(5))); }, " Big >= 5"},
      {[] {
         auto* b = new TnxSqlCPBetween(nullptr);
         b->SetOperands(Col("Big"), Int(1), Int(3));
         return Pred(b);
       },
       " Big >= 1 AND Big <= 3"},
      {[] {
         auto* b = new TnxSqlCPBetween(nullptr);
         b->SetOperands(Col("Big"), Int(1), Int(3));
         b->FNegated = true;
         return Pred(b);
       },
       " Big NOT BETWEEN 1 AND 3"},
      {[] {
         return And(Cmp(Col("Id"), roEQ, Int(1)), Or(Cmp(Col("Big"), roEQ, Int(3)), Cmp(Col("Big"), roEQ, Int(7))));
       },
       " Big = 3 AND Id = 1 OR Big = 7 AND Id = 1"},
      {[] { return Or(Cmp(Col("Id"), roEQ, Int(1)), And(Cmp(Col("Id"), roEQ, Int(1)), Cmp(Col("Big"), roG, Int(0)))); },
       " Id = 1"},
      {[] { return Or(Cmp(Col("Id"), roEQ, Int(1)), Cmp(Col("Id"), roEQ, Int(1))); }, " Id = 1"},
      {[] { return Not(Not(Cmp(Col("Id"), roEQ, Int(1)))); }, " Id = 1"},
      {[] { return Not(Value(Col("Healthy"))); }, " Healthy = FALSE"},
  };
  for (auto& k : cases) {
    auto* e = Adopt(k.make());
    std::string before = e->ToString();
    // The rewrites keep the rows a condition selects; with the dialect's left-to-right logic an
    // unknown and a false may trade places (distributing AND over OR moves a Null operand ahead).
    auto selected = [](const std::vector<TnxSqlTriStateBool>& aTruths) {
      std::vector<bool> r;
      for (TnxSqlTriStateBool t : aTruths) r.push_back(t == tsbTrue);
      return r;
    };
    auto rowsBefore = selected(Truths(e));
    SimplifyAll(e, &c);
    std::string text = e->ToString();
    // Texts carry the blanks of their fragments; compare with single blanks.
    std::string squeezed;
    for (char ch : text)
      if (!(ch == ' ' && !squeezed.empty() && squeezed.back() == ' ')) squeezed += ch;
    EXPECT_EQ(squeezed, k.simplified) << before;
    EXPECT_EQ(selected(Truths(e)), rowsBefore) << before << " became " << text;
  }
}

TEST_F(SqlEvalCond, ImpliedRelationsOfQualifiedColumns) {
  TnxSqlContext c(Proxy, 0, nullptr);
  auto* q = Adopt(And(Cmp(Col("a", "t1"), roEQ, Col("b", "t2")), Cmp(Col("b", "t2"), roEQ, Int(5))));
  SimplifyAll(q, &c);
  ASSERT_EQ(q->CondTermCount(), 1);
  EXPECT_EQ(q->CondTerm(0)->CondFactorCount(), 3);
  EXPECT_NE(q->ToString().find("t1.a = 5"), std::string::npos) << q->ToString();
  auto* u = Adopt(And(Cmp(Col("a"), roEQ, Col("b")), Cmp(Col("b"), roEQ, Int(5))));
  SimplifyAll(u, &c);
  EXPECT_EQ(u->CondTerm(0)->CondFactorCount(), 2);
}

TEST_F(SqlEvalCond, WideConditionsAreNotRewritten) {
  TnxSqlContext c(Proxy, 0, nullptr);
  for (int terms : {30, 31}) {
    TnxSqlCondExp* e = Cmp(Col("Id"), roEQ, Int(0));
    for (int i = 1; i < terms; ++i) e = Or(e, Cmp(Col("Id"), roEQ, Int(i % 29)));
    Adopt(e);
    EXPECT_EQ(e->Simplify(&c), terms == 30) << terms;  // duplicates go only when there are at most 30 terms
  }
}

TEST_F(SqlEvalCond, KeyRelationsForThePlanner) {
  TnxSqlContext c(Proxy, 0, nullptr);
  struct {
    TnxSqlCondExp* cond;
    bool relation;
    TnxSqlRelOp op;
    bool nullTest;
  } cases[] = {
      {Cmp(Int(5), roL, Col("Big")), true, roG, false},
      {Cmp(Int(5), roEQ, Col("Big")), true, roEQ, false},
      {Not(Cmp(Col("Big"), roLE, Int(5))), true, roG, false},
      {Cmp(Col("Big"), roEQ, Col("Big")), false, roNone, false},  // the argument depends on the table
      {Cmp(Add(Col("Big"), aoPlus, Int(1)), roEQ, Int(5)), false, roNone, false},
      {[] {
         auto* p = new TnxSqlCPIs(nullptr);
         p->SetSimpleExp(Col("Name"));
         return Pred(p);
       }(),
       true, roEQ, true},
  };
  for (auto& k : cases) {
    auto* e = Adopt(k.cond);
    TnxSqlFieldProxy* f = nullptr;
    TnxSqlRelOp op = roNone;
    TnxSqlNode* arg = nullptr;
    bool nullTest = false;
    bool r = e->CondTerm(0)->CondFactor(0)->IsRelationTo(&c, Table.get(), f, op, arg, nullTest);
    EXPECT_EQ(r, k.relation) << e->ToString();
    if (r) {
      EXPECT_EQ(op, k.op) << e->ToString();
      EXPECT_EQ(nullTest, k.nullTest);
      EXPECT_NE(f, nullptr);
    }
  }
}

TEST_F(SqlEvalCond, NativeComparerGivesTheSameRows) {
  TnxSqlContext c(Proxy, 0, nullptr);
  auto* same = Adopt(Cmp(Col("Name"), roEQ, Col("Name")));
  auto rows = Truths(same);
  auto* cp = static_cast<TnxSqlCPSimple*>(same->CondTerm(0)->CondFactor(0)->CondPrimary());
  EXPECT_TRUE(cp->UsesNativeComparer());
  EXPECT_EQ(rows, (std::vector<TnxSqlTriStateBool>{tsbTrue, tsbTrue, tsbUnknown, tsbTrue}));
  auto* mixed = Adopt(Cmp(Col("Height"), roEQ, Col("Big")));
  Truths(mixed);
  EXPECT_FALSE(static_cast<TnxSqlCPSimple*>(mixed->CondTerm(0)->CondFactor(0)->CondPrimary())->UsesNativeComparer());
  EXPECT_EQ(Truths(mixed), (std::vector<TnxSqlTriStateBool>{tsbFalse, tsbUnknown, tsbUnknown, tsbTrue}));
}

TEST_F(SqlEvalCond, TitlesTypesAndStoredForms) {
  TnxSqlContext c(Proxy, 0, nullptr);
  auto* cmp = Adopt(Cmp(Col("Big"), roEQ, Int(1)));
  EXPECT_EQ(cmp->GetTitle(false), "COND");
  auto* bare = Adopt(Value(Col("Big")));
  EXPECT_EQ(bare->GetTitle(false), "Big");
  EXPECT_EQ(bare->GetType(&c), nxtInt64);
  auto* both = Adopt(Or(Cmp(Col("Big"), roEQ, Int(1)), Cmp(Col("Id"), roG, Int(2))));
  EXPECT_EQ(both->GetTitle(false), "COND");
  auto* constant = Adopt(Cmp(Int(1), roEQ, Int(1)));
  EXPECT_EQ(constant->HasStaticValue(&c), hsvYes);
  EXPECT_EQ(cmp->HasStaticValue(&c), hsvNo);
  auto* mixedText = Adopt(Or(Value(Add(Int(1), aoPlus, Int(2))), Cmp(Col("Id"), roG, Int(2))));
  EXPECT_EQ(ErrorOf([&] { mixedText->GetType(&c); }).substr(0, 33), "Error in statement: Type mismatch");
  for (TnxSqlCondExp* e : {cmp, bare, both, constant, Adopt(Not(And(Cmp(Col("Id"), roNE, Int(4)), Value(Col("Healthy")))))}) {
    auto back = RoundTrip(e, Scope);
    EXPECT_TRUE(back->Equals(e)) << e->ToString();
    EXPECT_EQ(back->ToString(), e->ToString());
  }
}

TEST_F(SqlEvalCond, PlannerQuestions) {
  TnxSqlContext c(Proxy, 0, nullptr);
  // Levels: a factor over the table is decided at level 0, a constant one at every level.
  auto* lev = Adopt(And(Cmp(Col("Big"), roG, Int(4)), Cmp(Int(2), roEQ, Int(2))));
  lev->SetLevelDep(&c, {Table.get()});
  EXPECT_EQ(lev->CondTerm(0)->CondFactor(0)->EvalLevel, 0);
  EXPECT_EQ(lev->CondTerm(0)->CondFactor(1)->EvalLevel, 1);
  std::vector<TnxSqlTriStateBool> level0, level1;
  for (bool ok = Table->First(); ok; ok = Table->Next()) {
    ++c.RecordsRead;
    level0.push_back(lev->AsBooleanLevel(0, &c));
    level1.push_back(lev->AsBooleanLevel(1, &c));
  }
  EXPECT_EQ(level0, (std::vector<TnxSqlTriStateBool>{tsbFalse, tsbTrue, tsbUnknown, tsbTrue}));
  EXPECT_EQ(level1, (std::vector<TnxSqlTriStateBool>(4, tsbTrue)));
  struct {
    TnxSqlCondExp* cond;
    bool constant, nonNull, onlyTo, between;
  } cases[] = {
      {Cmp(Col("Big", "Trees"), roG, Int(5)), true, true, true, false},
      {Cmp(Col("Big", "Trees"), roEQ, Null()), true, false, true, false},
      {Cmp(Col("Name", "Trees"), roEQ, Col("Name", "Trees")), false, true, false, true},
      {Cmp(Add(Col("Big", "Trees"), aoPlus, Int(1)), roG, Int(5)), false, false, false, false},
  };
  for (auto& k : cases) {
    auto* e = Adopt(k.cond);
    TnxSqlCondFactor* f = e->CondTerm(0)->CondFactor(0);
    EXPECT_EQ(f->IsConstantFilterOn(&c, Table.get()), k.constant) << e->ToString();
    EXPECT_EQ(f->IsNonNullFilterOn("trees"), k.nonNull) << e->ToString();
    EXPECT_EQ(f->IsRelationOnlyTo("TREES"), k.onlyTo) << e->ToString();
    TnxSqlFieldProxy *a = nullptr, *b = nullptr;
    EXPECT_EQ(f->IsSimpleRelationBetween(&c, Table.get(), Table.get(), a, b), k.between) << e->ToString();
  }
}
