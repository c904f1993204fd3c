#pragma once
// Builders of expression and condition trees with the structure the front end gives them (the
// tests, the differential generator and the benchmarks write trees with them).

#include <string>

#include "engine/sqleval/nxsqlCondExp.h"

namespace korvi::test {

// ---- Builders --------------------------------------------------------------------------------------

inline TnxSqlSimpleExpression* Lit(TnxSqlLiteral* l) { return nxSqlExprOfLiteral(nullptr, l); }
inline TnxSqlSimpleExpression* Int(long long v) {
  auto* l = new TnxSqlIntegerLiteral(nullptr);
  l->FValue = v;
  return Lit(l);
}
inline TnxSqlSimpleExpression* Flt(const std::string& text) {
  auto* l = new TnxSqlFloatLiteral(nullptr);
  l->SetValueStr(text);
  return Lit(l);
}
inline TnxSqlSimpleExpression* Str(const std::string& value) {
  auto* l = new TnxSQLStringLiteral(nullptr);
  l->SetValue(value);
  return Lit(l);
}
inline TnxSqlSimpleExpression* Null() { return Lit(new TnxSqlNullLiteral(nullptr)); }
inline TnxSqlSimpleExpression* Bool(bool v) {
  auto* l = new TnxSqlBooleanLiteral(nullptr);
  l->FValue = TVariant(v);
  return Lit(l);
}
inline TnxSqlSimpleExpression* DateLit(const std::string& quoted) {
  auto* l = new TnxSqlDateLiteral(nullptr);
  l->SetValueStr(quoted);
  return Lit(l);
}
inline TnxSqlSimpleExpression* TimestampLit(const std::string& quoted) {
  auto* l = new TnxSqlTimestampLiteral(nullptr);
  l->SetValueStr(quoted);
  return Lit(l);
}
inline TnxSqlSimpleExpression* Interval(const std::string& quoted, TnxSqlIntervalDef aStart,
                                        TnxSqlIntervalDef aEnd = iUnspec, bool aNegated = false) {
  auto* l = new TnxSqlIntervalLiteral(nullptr);
  l->SetValueStr(quoted);
  l->FStartDef = aStart;
  l->FEndDef = aEnd;
  l->FNegated = aNegated;
  return Lit(l);
}
inline TnxSqlSimpleExpression* Col(const std::string& aName, const std::string& aTable = "") {
  auto* r = new TnxSqlFieldRef(nullptr);
  r->SetFieldNameStr(aName);
  if (!aTable.empty()) r->SetTableNameStr(aTable);
  auto* f = new TnxSqlFacColumn(nullptr);
  f->SetOperand(r);
  return nxSqlExprOfFactor(nullptr, f);
}
inline TnxSqlFac* FactorOf(TnxSqlNode* aOperand) {
  TnxSqlFac* f;
  if (dynamic_cast<TnxSqlCondExp*>(aOperand)) f = new TnxSqlFacCond(nullptr);
  else if (dynamic_cast<TnxSqlAggregate*>(aOperand)) f = new TnxSqlFacAgg(nullptr);
  else f = new TnxSqlFacFunc(nullptr);
  f->SetOperand(aOperand);
  return f;
}
inline TnxSqlSimpleExpression* Func(TnxSqlSimpleFunc* aFunc) { return nxSqlExprOfFactor(nullptr, FactorOf(aFunc)); }

// (e) as a factor: a parenthesised condition holding the bare value.
inline TnxSqlFac* Paren(TnxSqlSimpleExpression* e) {
  auto* cp = new TnxSqlCPSimple(nullptr);
  cp->SetSimpleExp1(e);
  return FactorOf(nxSqlCondOfPredicate(nullptr, cp));
}

// a op b for + - || (aAdd) and * / (aMul), keeping the structure the parser would build.
inline TnxSqlSimpleExpression* Add(TnxSqlSimpleExpression* a, TnxSqlAddOp op, TnxSqlSimpleExpression* b) {
  auto* e = static_cast<TnxSqlSimpleExpression*>(a->Clone(nullptr));
  TnxSqlTerm* t;
  if (b->TermCount() == 1) {
    t = static_cast<TnxSqlTerm*>(b->Term(0)->Clone(nullptr));
  } else {
    t = new TnxSqlTerm(nullptr);
    t->AddFactor(Paren(static_cast<TnxSqlSimpleExpression*>(b->Clone(nullptr))));
  }
  t->FAddOp = op;
  e->AddTerm(t);
  delete a;
  delete b;
  return e;
}
inline TnxSqlSimpleExpression* Mul(TnxSqlSimpleExpression* a, TnxSqlMulOp op, TnxSqlSimpleExpression* b) {
  TnxSqlSimpleExpression* e;
  if (a->TermCount() == 1) {
    e = static_cast<TnxSqlSimpleExpression*>(a->Clone(nullptr));
    e->Term(0)->FAddOp = aoPlus;
  } else {
    e = nxSqlExprOfFactor(nullptr, Paren(static_cast<TnxSqlSimpleExpression*>(a->Clone(nullptr))));
  }
  TnxSqlTerm* t = e->Term(0);
  if (b->TermCount() == 1 && b->Term(0)->FactorCount() == 1) {
    auto* f = static_cast<TnxSqlFac*>(b->Term(0)->Factor(0)->Clone(nullptr));
    f->FMulOp = op;
    t->AddFactor(f);
  } else {
    TnxSqlFac* f = Paren(static_cast<TnxSqlSimpleExpression*>(b->Clone(nullptr)));
    f->FMulOp = op;
    t->AddFactor(f);
  }
  delete a;
  delete b;
  return e;
}
inline TnxSqlSimpleExpression* Neg(TnxSqlSimpleExpression* a) {
  TnxSqlFac* f;
  if (TnxSqlFac* single = a->SingleFactor(); single && !single->FUnaryMinus) {
    f = static_cast<TnxSqlFac*>(single->Clone(nullptr));
  } else {
    f = Paren(static_cast<TnxSqlSimpleExpression*>(a->Clone(nullptr)));
  }
  f->FUnaryMinus = true;
  delete a;
  return nxSqlExprOfFactor(nullptr, f);
}

inline TnxSqlCondExp* Cmp(TnxSqlSimpleExpression* a, TnxSqlRelOp op, TnxSqlSimpleExpression* b) {
  return nxSqlCondOfPredicate(nullptr, nxSqlComparison(nullptr, a, op, b));
}
inline TnxSqlCondExp* Pred(TnxSqlCP* p) { return nxSqlCondOfPredicate(nullptr, p); }
inline TnxSqlCondExp* Value(TnxSqlSimpleExpression* e) {
  auto* cp = new TnxSqlCPSimple(nullptr);
  cp->SetSimpleExp1(e);
  return nxSqlCondOfPredicate(nullptr, cp);
}
// The condition as one factor of a term: its own factor when it has one, else in parentheses.
inline TnxSqlCondFactor* AsFactor(TnxSqlCondExp* c) {
  if (c->CondTermCount() == 1 && c->CondTerm(0)->CondFactorCount() == 1) {
    auto* f = static_cast<TnxSqlCondFactor*>(c->CondTerm(0)->CondFactor(0)->Clone(nullptr));
    delete c;
    return f;
  }
  auto* cp = new TnxSqlCPSimple(nullptr);
  cp->SetSimpleExp1(nxSqlExprOfFactor(nullptr, FactorOf(c)));
  auto* f = new TnxSqlCondFactor(nullptr);
  f->SetCondPrimary(cp);
  return f;
}
inline TnxSqlCondExp* And(TnxSqlCondExp* a, TnxSqlCondExp* b) {
  auto* r = new TnxSqlCondExp(nullptr);
  auto* t = r->AddCondTerm(new TnxSqlCondTerm(nullptr));
  for (TnxSqlCondExp* c : {a, b}) {
    if (c->CondTermCount() == 1) {
      for (std::int32_t i = 0; i < c->CondTerm(0)->CondFactorCount(); ++i)
        t->AddCondFactor(static_cast<TnxSqlCondFactor*>(c->CondTerm(0)->CondFactor(i)->Clone(nullptr)));
      delete c;
    } else {
      t->AddCondFactor(AsFactor(c));
    }
  }
  return r;
}
inline TnxSqlCondExp* Or(TnxSqlCondExp* a, TnxSqlCondExp* b) {
  auto* r = new TnxSqlCondExp(nullptr);
  for (TnxSqlCondExp* c : {a, b}) {
    for (std::int32_t i = 0; i < c->CondTermCount(); ++i)
      r->AddCondTerm(static_cast<TnxSqlCondTerm*>(c->CondTerm(i)->Clone(nullptr)));
    delete c;
  }
  return r;
}
inline TnxSqlCondExp* Not(TnxSqlCondExp* a) {
  TnxSqlCondFactor* f;
  if (a->CondTermCount() == 1 && a->CondTerm(0)->CondFactorCount() == 1) {
    f = AsFactor(a);
    f->FUnaryNot = !f->FUnaryNot;
  } else {
    f = AsFactor(a);
    f->FUnaryNot = true;
  }
  auto* r = new TnxSqlCondExp(nullptr);
  r->AddCondTerm(new TnxSqlCondTerm(nullptr))->AddCondFactor(f);
  return r;
}

}  // namespace korvi::test
