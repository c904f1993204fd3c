#pragma once
// Test kit of the SQL evaluation: a table of trees over the runtime's proxies (Czech names, NULLs,
// integers near 2^53, dates, currency), a scope node that binds column names to it the way a
// SELECT will, builders of expression and condition trees, and helpers that evaluate a tree row by
// row and round-trip it through the stored form.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/nxllMemoryStream.h"
#include "engine/sqleval/nxsqlCondExp.h"
#include "engine/sqlrun/tests/SqlTestKit.h"

namespace korvi::test {

// Binds names to the columns of one table (what a SELECT does for its FROM items).
class TEvalScope : public TnxSqlNode {
public:
  explicit TEvalScope(TnxSqlNode* aParent) : TnxSqlNode(aParent) {}
  TnxSqlFieldProxy* BindColumn(TnxSqlContext*, bool, const std::string&, const std::string& TableName,
                               const std::string& ColumnName, const std::string&, TnxSqlNode*, TnxSqlBindingStyle,
                               bool&, bool) override {
    if (!Table) return nullptr;
    if (!TableName.empty() && !nxSqlSameText(TableName, Table->Alias()) && !nxSqlSameText(TableName, TableNameStr))
      return nullptr;
    return Table->FieldByName(ColumnName);
  }
  TnxSqlTableProxy* Table = nullptr;
  std::string TableNameStr;
};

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

// The bare message of the error a call raises ("" when none).
inline std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const EnxBaseException& e) {
    return e.ErrorString();
  } catch (const Exception& e) {
    return e.Message();
  }
  return "";
}

// ---- Evaluation and round trips ------------------------------------------------------------------------

// The stored form of a node read back.
inline std::unique_ptr<TnxSqlNode> RoundTrip(TnxSqlNode* aNode, TnxSqlNode* aParent) {
  TnxMemoryStream out;
  TnxSqlPSMWriter w(out);
  w.WriteNode(aNode);
  out.SetPosition(0);
  TnxSqlPSMReader r(out);
  return std::unique_ptr<TnxSqlNode>(r.ReadNode(aParent));
}

// A database with the trees table: Id INT, Name NULLSTRING(40), Height DOUBLE, Big LARGEINT,
// Price MONEY, Planted DATE, Healthy BOOL (all but Id may be Null).
class EvalFixture : public SqlFixture {
protected:
  struct TRow {
    int Id;
    const char* Name;  // nullptr: Null
    TVariant Height, Big, Price, Planted, Healthy;
  };
  void SetUp() override {
    // The runtime's fixture, with a session time-out long enough for the differential runs.
    TSqlTestCursor::InstallSql();
    Session = E.Session(600000, "zahradnik");
    Db = E.Database(Session, Folder.Path, nullptr, omReadWrite, smShared, 600000);
    Proxy = nxSqlDatabaseProxyFor(Db, 1029, dmDisabled);
    nxSqlRegisterCondExpNodes();
    Block = std::make_unique<TnxSqlBlock>(nullptr);
    Block->BindDatabase(Proxy, nullptr);
    // A statement of the block owns the trees, as a statement of a compiled text does.
    Statement = std::make_unique<TnxSqlRootNode>(Block.get());
    ScopeOwner = std::make_unique<TEvalScope>(Statement.get());
    Scope = ScopeOwner.get();
  }
  void TearDown() override {
    Owned.clear();
    ScopeOwner.reset();
    Statement.reset();
    Block.reset();
    Table.reset();
    SqlFixture::TearDown();
  }
  void MakeTrees(const std::vector<TRow>& aRows) {
    TnxSqlFieldDefList defs;
    defs.AddField("Id", "", nxtInt32, 0, 0, 1, 1, true, dtNull, TVariant(), false, nullptr, nullptr);
    // Names compare in Czech (the locale of the system's texts).
    TnxLocaleDescriptor czech(nullptr);
    czech.SetLocale(1029);
    defs.AddField("Name", "", nxtNullString, 40, 0, 1, 1, false, dtNull, TVariant(), false, &czech, nullptr);
    defs.AddField("Height", "", nxtDouble, 0, 0, 1, 1, false, dtNull, TVariant(), false, nullptr, nullptr);
    defs.AddField("Big", "", nxtInt64, 0, 0, 1, 1, false, dtNull, TVariant(), false, nullptr, nullptr);
    defs.AddField("Price", "", nxtCurrency, 0, 0, 1, 1, false, dtNull, TVariant(), false, nullptr, nullptr);
    defs.AddField("Planted", "", nxtDate, 0, 0, 1, 1, false, dtNull, TVariant(), false, nullptr, nullptr);
    defs.AddField("Healthy", "", nxtBoolean, 0, 0, 1, 1, false, dtNull, TVariant(), false, nullptr, nullptr);
    std::vector<std::int32_t> keys = {-1};
    Proxy->CreateTable(nullptr, "Trees", defs, keys, 0, 0, 0, "", "", "", "", {}, 0, 0, "", {}, {}, tsPersistent,
                       false, false, false, false, false);
    Table = Open("Trees");
    Start();
    for (const TRow& r : aRows) {
      Table->Insert();
      Table->FieldC(0)->SetValue(TVariant(r.Id), false, false);
      if (r.Name) Table->FieldC(1)->SetValue(TVariant(std::string(r.Name)), false, false);
      const TVariant* vals[] = {&r.Height, &r.Big, &r.Price, &r.Planted, &r.Healthy};
      for (int i = 0; i < 5; ++i)
        if (!vals[i]->IsEmpty() && !vals[i]->IsNull()) Table->FieldC(2 + i)->SetValue(*vals[i], false, false);
      ASSERT_EQ(Table->Post(false), 0u) << LastMessage();
    }
    Commit();
    Scope->Table = Table.get();
    Scope->TableNameStr = "Trees";
  }
  // Hangs a tree under the scope (the scope frees it with the fixture).
  template <class T>
  T* Adopt(T* aNode) {
    aNode->SetParent(Scope);
    Owned.emplace_back(aNode);
    return aNode;
  }
  // The value of an expression on each row in the stored order.
  std::vector<TVariant> Values(TnxSqlExprNode* aNode) {
    std::vector<TVariant> r;
    TnxSqlContext c(Proxy, 45000.5, nullptr);
    for (bool ok = Table->First(); ok; ok = Table->Next()) {
      ++c.RecordsRead;
      r.push_back(aNode->GetValue(&c));
    }
    return r;
  }
  std::vector<TnxSqlTriStateBool> Truths(TnxSqlCondExp* aCond) {
    std::vector<TnxSqlTriStateBool> r;
    TnxSqlContext c(Proxy, 45000.5, nullptr);
    for (bool ok = Table->First(); ok; ok = Table->Next()) {
      ++c.RecordsRead;
      r.push_back(aCond->AsBoolean(&c));
    }
    return r;
  }

  std::unique_ptr<TnxSqlBlock> Block;
  std::unique_ptr<TnxSqlRootNode> Statement;
  std::unique_ptr<TEvalScope> ScopeOwner;
  TEvalScope* Scope = nullptr;
  std::unique_ptr<TnxSqlTableProxy> Table;
  std::vector<std::unique_ptr<TnxSqlNode>> Owned;
};

}  // namespace korvi::test
