#pragma once
// Test kit of the query expressions: a database on the server's own table cursor (indices and key
// ranges as in production), tables made from a column list with optional indices, builders of
// SELECT, FROM items, joins and set operations, and the rows of a result as text.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/sqleval/nxsqlTableExp.h"
#include "engine/sqleval/tests/EvalTestKit.h"

namespace korvi::test {

struct TColumnDef {
  std::string Name;
  TnxFieldType Type;
  std::int32_t Size = 0;
};

// A value as the tests compare it: integers without decimals, other numbers to 6 digits, Null as "∅".
inline std::string CellText(const TVariant& v) {
  if (v.IsNull() || v.IsEmpty()) return "∅";
  if (v.VarType() == varBoolean) return v.AsBoolean() ? "1" : "0";
  if (v.IsOrdinal()) return std::to_string(v.AsInt64());
  if (v.IsFloat()) {
    double d = v.AsDouble();
    if (d == std::trunc(d) && std::fabs(d) < 1e15) return std::to_string(static_cast<long long>(d));
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6g", d);
    return buf;
  }
  return v.AsString();
}

inline std::vector<std::string> TableRows(TnxSqlTableProxy* t) {
  std::vector<std::string> rows;
  for (bool ok = t->First(); ok; ok = t->Next()) {
    std::string r;
    for (std::int32_t i = 0; i < t->FieldCount(); ++i) r += (i ? "|" : "") + CellText(t->FieldNC(i)->GetValue());
    rows.push_back(r);
  }
  return rows;
}

class QueryFixture : public SqlFixture {
protected:
  void SetUp() override {
    // The server's own table cursor: indices, ranges and record numbers as in production.
    TTestTableCursor::Uninstall();
    Session = E.Session(600000, "zahradnik");
    Db = E.Database(Session, Folder.Path, nullptr, omReadWrite, smShared, 600000);
    Proxy = nxSqlDatabaseProxyFor(Db, 1029, dmDisabled);
    nxSqlRegisterTableExpNodes();
    Block = std::make_unique<TnxSqlBlock>(nullptr);
    Block->BindDatabase(Proxy, nullptr);
    Context = std::make_unique<TnxSqlContext>(Proxy, 45000.5, nullptr);
  }
  // Closes the database and opens it again from its folder: a new proxy, the block bound to it.
  void ReopenDatabase() {
    nxSqlReleaseDatabaseProxy(Proxy);
    TnxAbstractServerObject::Close(Db);
    Db = E.Database(Session, Folder.Path, nullptr, omReadWrite, smShared, 600000);
    Proxy = nxSqlDatabaseProxyFor(Db, 1029, dmDisabled);
    Block->BindDatabase(Proxy, nullptr);
  }
  void TearDown() override {
    Queries.clear();
    Context.reset();
    Block.reset();
    SqlFixture::TearDown();
  }
  // aIndexes: per index its fields; aUnique marks the first as a unique primary key.
  void MakeTable(const std::string& aName, const std::vector<TColumnDef>& aColumns,
                 const std::vector<std::vector<std::int32_t>>& aIndexes = {}, bool aUnique = false) {
    TnxSqlFieldDefList defs;
    TnxLocaleDescriptor czech(nullptr);
    czech.SetLocale(1029);
    for (const TColumnDef& c : aColumns)
      defs.AddField(c.Name, "", c.Type, c.Size, 0, 1, 1, false, dtNull, TVariant(), false,
                    nxSqlIsTextType(c.Type) ? &czech : nullptr, nullptr);
    std::vector<std::int32_t> keys;
    for (std::size_t i = 0; i < aIndexes.size(); ++i) {
      bool unique = aUnique && i == 0;
      keys.insert(keys.end(), {unique ? 0 : 1, unique ? 1 : 0, -1});
      for (std::int32_t f : aIndexes[i]) keys.insert(keys.end(), {f, 0});
      keys.push_back(-1);
    }
    keys.push_back(-1);
    Proxy->CreateTable(nullptr, aName, defs, keys, 0, 0, 0, "", "", "", "", {}, 0, 0, "", {}, {}, tsPersistent, false,
                       false, false, false, false);
  }
  void Fill(const std::string& aName, const std::vector<std::vector<TVariant>>& aRows) {
    auto t = Open(aName);
    Start();
    t->BeginBatchPostMode();
    for (const auto& r : aRows) {
      t->Insert();
      for (std::size_t i = 0; i < r.size(); ++i)
        if (!r[i].IsNull() && !r[i].IsEmpty()) t->FieldC(static_cast<std::int32_t>(i))->SetValue(r[i], false, false);
      ASSERT_EQ(t->Post(false), 0u) << LastMessage();
    }
    t->EndBatchPostMode(false);
    Commit();
  }
  // A query expression as a statement of the block (the fixture frees it).
  TnxSqlTableExp* Statement(TnxSqlNode* aOperand) {
    auto* te = new TnxSqlTableExp(Block.get());
    te->SetOperand(aOperand);
    Queries.emplace_back(te);
    return te;
  }
  std::vector<std::string> Rows(TnxSqlTableExp* aQuery) {
    ++Context->ContextID;
    return TableRows(aQuery->GetResultTable(Context.get(), true));
  }

  std::unique_ptr<TnxSqlBlock> Block;
  std::unique_ptr<TnxSqlContext> Context;
  std::vector<std::unique_ptr<TnxSqlTableExp>> Queries;
};

// ---- Builders ----------------------------------------------------------------------------------------

inline TnxSqlTableRef* TableRef(const std::string& aName, const std::string& aAlias = "") {
  auto* r = new TnxSqlTableRef(nullptr);
  r->FTableNameStr = aName;
  r->FAliasStr = aAlias;
  return r;
}
inline TnxSqlTableRef* DerivedRef(TnxSqlNode* aQuery, const std::string& aAlias) {
  auto* r = new TnxSqlTableRef(nullptr);
  auto* te = dynamic_cast<TnxSqlTableExp*>(aQuery);
  if (!te) {
    te = new TnxSqlTableExp(nullptr);
    te->SetOperand(aQuery);
  }
  r->SetTableExp(te);
  r->FAliasStr = aAlias;
  return r;
}
inline TnxSqlJoinTableExp* Join(TnxSqlTableRef* aLeft, TnxSqlJoinType aType, TnxSqlTableRef* aRight,
                                TnxSqlCondExp* aOn = nullptr, const std::vector<std::string>& aUsing = {},
                                bool aNatural = false) {
  auto* j = new TnxSqlJoinTableExp(nullptr);
  j->SetLeft(aLeft);
  j->SetRight(aRight);
  j->FJoinType = aType;
  j->FNatural = aNatural;
  if (aOn) j->SetCondExp(aOn);
  if (!aUsing.empty()) {
    auto* u = new TnxSqlUsingList(nullptr);
    for (const std::string& n : aUsing) u->AddName(n);
    j->SetUsingList(u);
  }
  return j;
}
inline TnxSqlTableRef* JoinRef(TnxSqlJoinTableExp* aJoin) {
  auto* r = new TnxSqlTableRef(nullptr);
  r->SetJoinTableExp(aJoin);
  return r;
}
inline TnxSqlSimpleExpression* Agg(TnxSQLAggFunction aFunction, TnxSqlSimpleExpression* aArg, bool aDistinct = false) {
  auto* a = new TnxSqlAggregate(nullptr);
  a->FAgFunction = aFunction;
  a->FDistinct = aDistinct;
  if (aArg) a->SetSimpleExpression(aArg);
  return nxSqlExprOfFactor(nullptr, FactorOf(a));
}
inline TnxSqlSimpleExpression* Star(const std::string& aTable = "") { return Col("", aTable); }

// SELECT with its items; each item an expression with an optional AS name.
struct TSelectItem {
  TnxSqlSimpleExpression* Expr;
  std::string As;
};
inline TnxSqlSELECT* Select(const std::vector<TSelectItem>& aItems, const std::vector<TnxSqlTableRef*>& aFrom,
                            TnxSqlCondExp* aWhere = nullptr) {
  auto* s = new TnxSqlSELECT(nullptr);
  auto* list = new TnxSqlSelectionList(nullptr);
  for (const TSelectItem& i : aItems) {
    auto* sel = new TnxSqlSelection(list);
    sel->SetSimpleExpression(i.Expr);
    if (!i.As.empty()) sel->SetColumnNameStr(i.As);
    list->Add(sel);
  }
  s->SetSelectionList(list);
  auto* from = new TnxSqlTableRefList(nullptr);
  for (TnxSqlTableRef* r : aFrom) {
    r->SetParent(from);
    from->Add(r);
  }
  s->SetTableRefList(from);
  if (aWhere) s->SetCondExpWhere(aWhere);
  return s;
}
inline TnxSqlOrderItem* OrderCol(const std::string& aColumn, const std::string& aTable = "", bool aDesc = false,
                                 TnxNullBehaviour aNulls = nbTop) {
  auto* i = new TnxSqlOrderItem(nullptr);
  auto* c = new TnxSqlOrderColumn(nullptr);
  c->FFieldName = aColumn;
  c->FTableName = aTable;
  i->SetColumn(c);
  i->FDescending = aDesc;
  i->FNullBehaviour = aNulls;
  return i;
}
inline TnxSqlOrderItem* OrderPos(std::int32_t aPosition, bool aDesc = false, TnxNullBehaviour aNulls = nbTop) {
  auto* i = new TnxSqlOrderItem(nullptr);
  i->FIndex = aPosition;
  i->FDescending = aDesc;
  i->FNullBehaviour = aNulls;
  return i;
}
inline TnxSqlOrderList* OrderBy(const std::vector<TnxSqlOrderItem*>& aItems) {
  auto* l = new TnxSqlOrderList(nullptr);
  for (TnxSqlOrderItem* i : aItems) {
    i->SetParent(l);
    l->Add(i);
  }
  return l;
}
inline TnxSqlGroupColumnList* GroupBy(const std::vector<TnxSqlSimpleExpression*>& aColumns) {
  auto* l = new TnxSqlGroupColumnList(nullptr);
  for (TnxSqlSimpleExpression* e : aColumns) {
    e->SetParent(l);
    l->Add(e);
  }
  return l;
}

}  // namespace korvi::test
