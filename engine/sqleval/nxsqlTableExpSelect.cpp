#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "engine/base/nxllUtils.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/sqleval/nxsqlTableExp.h"
#include "engine/sqleval/nxsqlRecordInts.h"
#include "engine/sqleval/nxsqlTableExpColumnCalc.h"
#include "engine/sqleval/nxsqlTableExpSubquery.h"
#include "engine/sqleval/nxsqlCondExpAggregates.h"
#include "engine/sqleval/nxsqlCondExpFunctions.h"
#include "engine/sqlrun/nxsqlSysTables.h"
#include "engine/storage/nxsrTypes.h"
#include "engine/sqleval/nxsqlTableExpUtil.h"
#include "rtl/Format.h"
#include "rtl/SysUtils.h"

namespace korvi {

// The qualifier of the columns a wildcard takes from a FROM item by its position.
static const char* const kFromItemPrefix = "#FROM_ITEM_";

TnxSqlSELECT::TnxSqlSELECT(TnxSqlNode* AParent) : TnxSqlColumnListOwner(AParent) {
  FSelectionList = new TnxSqlSelectionList(this);
  FTableRefList = new TnxSqlTableRefList(this);
}

TnxSqlSELECT::~TnxSqlSELECT() {
  Unbind();
  FreeClauses();
}

void TnxSqlSELECT::FreeClauses() {
  delete FSelectionList;
  FSelectionList = nullptr;
  delete fOrigSelectionList;
  fOrigSelectionList = nullptr;
  delete FTableRefList;
  FTableRefList = nullptr;
  delete FCondExpWhere;
  FCondExpWhere = nullptr;
  delete FCondExpHaving;
  FCondExpHaving = nullptr;
  delete FGroupColumnList;
  FGroupColumnList = nullptr;
  delete FOrderList;
  FOrderList = nullptr;
  delete fLimitIntExp;
  fLimitIntExp = nullptr;
  delete fLimitStartExp;
  fLimitStartExp = nullptr;
}

namespace {
template <class T>
void Replace(TnxSqlNode* aOwner, T*& aField, T* aValue) {
  if (aField == aValue) return;
  delete aField;
  aField = aValue;
  if (aValue) aValue->SetParent(aOwner);
}
}  // namespace

void TnxSqlSELECT::SetSelectionList(TnxSqlSelectionList* v) {
  Replace(this, FSelectionList, v);
  delete fOrigSelectionList;
  fOrigSelectionList = nullptr;
}
void TnxSqlSELECT::SetTableRefList(TnxSqlTableRefList* v) { Replace(this, FTableRefList, v); }
void TnxSqlSELECT::SetCondExpWhere(TnxSqlCondExp* v) { Replace(this, FCondExpWhere, v); }
void TnxSqlSELECT::SetCondExpHaving(TnxSqlCondExp* v) { Replace(this, FCondExpHaving, v); }
void TnxSqlSELECT::SetGroupColumnList(TnxSqlGroupColumnList* v) { Replace(this, FGroupColumnList, v); }
void TnxSqlSELECT::SetOrderList(TnxSqlOrderList* v) { Replace(this, FOrderList, v); }
TnxSqlOrderList* TnxSqlSELECT::ReleaseOrderList() {
  TnxSqlOrderList* l = FOrderList;
  FOrderList = nullptr;
  return l;
}
void TnxSqlSELECT::SetLimitIntExp(TnxSqlSimpleExpression* v) { Replace(this, fLimitIntExp, v); }
void TnxSqlSELECT::SetLimitStartExp(TnxSqlSimpleExpression* v) { Replace(this, fLimitStartExp, v); }

// ---- Binding ---------------------------------------------------------------------------------------

void TnxSqlSELECT::Unbind() {
  FInHash.reset();
  FExtremes = TExtremes();
  FRowBuilder.reset();
  FResultTable.reset();
  FHiddenOrder.clear();
  FSortKeys.clear();
  FAggregates.clear();
  FColumnList.Clear();
  if (FCondExpWhere) FCondExpWhere->Unbind();
  if (FCondExpHaving) FCondExpHaving->Unbind();
  if (FSelectionList)
    for (std::int32_t i = 0; i < FSelectionList->Count(); ++i)
      if (TnxSqlSimpleExpression* e = FSelectionList->Selection(i)->SimpleExpression()) e->Unbind();
  if (FGroupColumnList)
    for (std::int32_t i = 0; i < FGroupColumnList->Count(); ++i) FGroupColumnList->Column(i)->Unbind();
  if (FTableRefList)
    for (std::int32_t i = 0; i < FTableRefList->Count(); ++i) FTableRefList->Item(i)->Close();
  HaveData = false;
  FGroupsAsDistinct = false;
  Bound = -1;
  FLastContextID = -1;
  FLastGeneration = -1;
  FLastRecordsRead = -1;
  FOuterKey.clear();
  FOuterKeyValid = false;
}

void TnxSqlSELECT::Bind(bool, TnxSqlContext* Context) {
  if (Binding) return;
  Binding = true;
  struct TReset {
    bool& B;
    ~TReset() { B = false; }
  } reset{Binding};
  if (!FDatabase) FDatabase = nxSqlDatabaseOf(Parent() ? Parent() : this);
  Unbind();
  if (FFixedLimitInt < -1) throw EnxInternalSQLException("TOP must specify a value >= 0");
  if (FFixedLimitInt != -1 && FFixedLimitStart != -1 && FFixedLimitStart < 1)
    throw EnxInternalSQLException("The optional start value on TOP must be 1 or greater");
  // Two items of one name: a table named twice without alias, or an alias given twice.
  for (std::int32_t i = 0; i < FTableRefList->Count(); ++i)
    for (std::int32_t j = i + 1; j < FTableRefList->Count(); ++j) {
      TnxSqlTableRef* a = FTableRefList->Item(i);
      TnxSqlTableRef* b = FTableRefList->Item(j);
      // A join answers to its sides' names unless it has an alias of its own.
      if ((a->JoinTableExp() && a->FAliasStr.empty()) || (b->JoinTableExp() && b->FAliasStr.empty())) continue;
      std::string qa = nxSqlUnquote(a->Qualifier()), qb = nxSqlUnquote(b->Qualifier());
      if (!qa.empty() && nxSqlSameText(qa, qb)) throw EnxInternalSQLException(Format("Ambiguous table reference: %s", qa));
    }
  for (std::int32_t i = 0; i < FTableRefList->Count(); ++i) FTableRefList->Item(i)->Open(Context);
  ExpandWildcards();
  for (std::int32_t i = 0; i < FSelectionList->Count(); ++i) FSelectionList->Selection(i)->AddColumnDef(this);
  if (FColumnList.Count() == 0) throw EnxInternalSQLException("Query has no result columns.");
  for (std::int32_t i = 0; i < FColumnList.Count(); ++i) {
    auto* e = static_cast<TnxSqlSimpleExpression*>(FColumnList.GetColumn(i)->Info());
    if (e->IsNullLiteral()) throw EnxInternalSQLException("NULL must be cast to a specific type in this context");
    e->GetType(Context);
  }
  if (FCondExpWhere) FCondExpWhere->MatchType(Context, nxtBoolean);
  if (FCondExpHaving) FCondExpHaving->MatchType(Context, nxtBoolean);
  if (FGroupColumnList)
    for (std::int32_t i = 0; i < FGroupColumnList->Count(); ++i) FGroupColumnList->Column(i)->GetType(Context);
  // The aggregates of this query (those of the select list decide whether it is aggregated).
  FAggregates.clear();
  auto collect = [this](TnxSqlNode* aNode, void*) {
    if (auto* a = nxSqlNodeAs<TnxSqlAggregate>(aNode))
      if (std::find(FAggregates.begin(), FAggregates.end(), a) == FAggregates.end()) FAggregates.push_back(a);
  };
  FSelectionList->Traverse(collect, nullptr, false);
  FHaveAggregates = !FAggregates.empty();
  if (FCondExpHaving) FCondExpHaving->Traverse(collect, nullptr, false);
  CheckGrouping(Context);
  if (FDistinct)
    for (std::int32_t i = 0; i < FColumnList.Count(); ++i) {
      TnxFieldType t = static_cast<TnxSqlSimpleExpression*>(FColumnList.GetColumn(i)->Info())->GetType(Context);
      if (t == nxtInterval || t == nxtBlob || t == nxtBlobMemo || t == nxtBlobGraphic || t == nxtByteArray ||
          t == nxtRecRev || t == nxtBlobWideMemo)
        nxSqlRaiseStatementError(Format("The column %s%s has a data type (%s), which is not supported in DISTINCT operations",
                                        FColumnList.GetColumn(i)->Name(), "", nxSqlFieldTypeText(t, 0, 0)));
    }
  ResolveOrder(Context, FSortKeys);
  if (!FHiddenOrder.empty()) {
    std::size_t before = FAggregates.size();
    for (auto& e : FHiddenOrder) e->Traverse(collect, nullptr, false);
    (void)before;
  }
  BuildResultShape(Context);
  FGroupsAsDistinct = GroupsAreDistinctRows(Context);
  Bound = Context && Context->ContextID >= 0 ? Context->ContextID : 0;
  ++FBindStamp;
}

bool TnxSqlSELECT::GroupsAreDistinctRows(TnxSqlContext* Context) {
  if (!FGroupColumnList || FGroupColumnList->Count() == 0 || FHaveAggregates || !FAggregates.empty() ||
      FCondExpHaving || !FHiddenOrder.empty() || FIsDependent || !FTargetTableStr.empty())
    return false;
  // Grouping columns compared as DISTINCT compares them: the column's own collation, case counting.
  std::vector<TnxSqlFieldProxy*> groups;
  for (std::int32_t i = 0; i < FGroupColumnList->Count(); ++i) {
    TnxSqlFieldProxy* f = nullptr;
    if (FGroupColumnList->Collation(i).Given || FGroupColumnList->IgnoreCase(i) ||
        !FGroupColumnList->Column(i)->IsField(Context, f) || !f)
      return false;
    groups.push_back(f);
  }
  FGroupsIntKeys = std::all_of(groups.begin(), groups.end(), [](TnxSqlFieldProxy* f) {
    return !f->IsBlob() && nxIsIntegerFieldType(f->GetType());
  });
  // Every result column a grouping column or a literal, and every grouping column shown: a group
  // is then exactly a distinct row, and the first row of each gives it in both ways.
  std::vector<bool> shown(groups.size(), false);
  for (std::int32_t i = 0; i < FColumnList.Count(); ++i) {
    auto* e = static_cast<TnxSqlSimpleExpression*>(FColumnList.GetColumn(i)->Info());
    const TnxFieldType t = e->GetType(Context);
    if (t == nxtInterval || t == nxtBlob || t == nxtBlobMemo || t == nxtBlobGraphic || t == nxtByteArray ||
        t == nxtRecRev || t == nxtBlobWideMemo)
      return false;
    if (e->IsLiteral() && !e->IsNullLiteral()) continue;
    TnxSqlFieldProxy* f = nullptr;
    if (!e->IsField(Context, f) || !f) return false;
    const auto at = std::find(groups.begin(), groups.end(), f);
    if (at == groups.end()) return false;
    shown[static_cast<std::size_t>(at - groups.begin())] = true;
  }
  return std::all_of(shown.begin(), shown.end(), [](bool b) { return b; });
}

void TnxSqlSELECT::ExpandWildcards() {
  // The list as written is kept for the text and stored forms and for later bindings, and the
  // bound list is made from it: at the first binding the written list itself is kept (it is never
  // evaluated again), which spares a copy of it per statement.
  const bool took = !fOrigSelectionList;
  if (took) {
    // A list without a star binds as it is written: the bound list would be a copy of it, made
    // and freed again for every statement. Binding leaves nothing in it that Unbind does not clear.
    std::string table;
    bool star = false;
    for (std::int32_t i = 0; !star && i < FSelectionList->Count(); ++i) star = FSelectionList->Selection(i)->IsWildcard(table);
    if (!star) return;
  }
  if (took) {
    fOrigSelectionList = FSelectionList;
    FSelectionList = nullptr;
  }
  try {
    ExpandWildcardsFromWritten();
  } catch (...) {
    // As before the binding: the written list is the selection list again.
    if (took && !FSelectionList) {
      FSelectionList = fOrigSelectionList;
      fOrigSelectionList = nullptr;
    }
    throw;
  }
}

void TnxSqlSELECT::ExpandWildcardsFromWritten() {
  // Owned here until it replaces the selection list: a star that cannot be resolved raises.
  std::unique_ptr<TnxSqlSelectionList> list(new TnxSqlSelectionList(this));
  for (std::int32_t i = 0; i < fOrigSelectionList->Count(); ++i) {
    TnxSqlSelection* s = fOrigSelectionList->Selection(i);
    std::string table;
    if (!s->IsWildcard(table)) {
      list->Add(s->Clone(list.get()));
      continue;
    }
    table = nxSqlUnquote(table);
    std::vector<TnxSqlSourceColumn> cols;
    bool answered = false;
    for (std::int32_t t = 0; t < FTableRefList->Count(); ++t) {
      TnxSqlTableRef* ref = FTableRefList->Item(t);
      if (!table.empty() && !ref->AnswersTo(table)) continue;
      answered = true;
      std::vector<TnxSqlSourceColumn> c = ref->StarColumns(table);
      for (TnxSqlSourceColumn& col : c) col.Item = t;
      cols.insert(cols.end(), c.begin(), c.end());
    }
    if (!table.empty() && !answered)
      throw EnxInternalSQLException("Unable to resolve table or alias " + table + ".");
    for (const TnxSqlSourceColumn& c : cols) {
      std::unique_ptr<TnxSqlSelection> sel(new TnxSqlSelection(list.get()));
      // A merged join column, or a column of a join renamed by a column list, has no qualifier of its
      // own: it is bound through its FROM item, so that a column of the same name in another item
      // does not make it ambiguous.
      // A column of a join under an alias is bound by its place, as two of them may share a name.
      std::string qualifier = c.Qualifier;
      if (c.Position >= 0) qualifier = kFromItemPrefix + std::to_string(c.Item) + ":" + std::to_string(c.Position);
      else if (c.Merged || c.Qualifier.empty()) qualifier = kFromItemPrefix + std::to_string(c.Item);
      TnxSqlSimpleExpression* e = nxSqlColumnExpr(nullptr, qualifier, c.Name);
      static_cast<TnxSqlFacColumn*>(e->SingleFactor())->FieldRef()->SetAddedByWildcard(true);
      sel->SetSimpleExpression(e);
      list->Add(sel.release());
    }
  }
  Replace(this, FSelectionList, list.release());
  if (GetVerboseLogging()) LogVerbose("Expanded to :\r" + ToString());
}

void TnxSqlSELECT::CheckGrouping(TnxSqlContext* Context) {
  // A grouping column named twice.
  auto columnOf = [](TnxSqlSimpleExpression* e, std::string& aTable, std::string& aColumn) {
    TnxSqlFac* f = e ? e->SingleFactor() : nullptr;
    return f && f->IsColumn(aTable, aColumn);
  };
  for (std::int32_t i = 0; FGroupColumnList && i < FGroupColumnList->Count(); ++i) {
    std::string ti, ci;
    if (!columnOf(FGroupColumnList->Column(i), ti, ci)) continue;
    for (std::int32_t j = 0; j < i; ++j) {
      std::string tj, cj;
      // The grouping table names its fields by the qualified names: a1.Id and a2.Id are two.
      if (columnOf(FGroupColumnList->Column(j), tj, cj) && nxSqlSameText(nxSqlUnquote(ci), nxSqlUnquote(cj)) &&
          nxSqlSameText(nxSqlUnquote(ti), nxSqlUnquote(tj)))
        throw EnxInternalSQLException("Duplicate Group by item: " + nxSqlUnquote(ci));
    }
  }
  // SUM, AVG, MED and STD add numbers only.
  for (TnxSqlAggregate* a : FAggregates) {
    TnxSQLAggFunction f = a->FAgFunction;
    if ((f != agSum && f != agAvg && f != agMed && f != agSTD) || !a->SimpleExpression()) continue;
    TnxFieldType t = a->SimpleExpression()->GetType(Context);
    if (!((t >= nxtByte && t <= nxtCurrency) || t == nxtBCD || t == nxtFmtBCD))
      throw EnxInternalSQLException(Format("The %s aggregate function requires a numeric expression as its argument.",
                                           std::string(nxSqlAggFunctionName(f))));
  }
  // In a grouped query every result column is an aggregate or reads grouping columns only.
  if (!FGroupColumnList && !FHaveAggregates) return;
  auto grouped = [this](const std::string& aColumn) {
    return FGroupColumnList && FGroupColumnList->Contains(nxSqlUnquote(aColumn));
  };
  for (std::int32_t i = 0; i < FColumnList.Count(); ++i) {
    auto* e = static_cast<TnxSqlSimpleExpression*>(FColumnList.GetColumn(i)->Info());
    if (e->IsAggregate(false)) continue;
    // A result column that is a column alone is refused by the select list's check, with the
    // column's text as written.
    std::string t, n;
    TnxSqlFac* single = e->SingleFactor();
    if (single && single->IsColumn(t, n) && !n.empty()) {
      auto* c = nxSqlNodeAs<TnxSqlFacColumn>(single);
      if (grouped(n) || (c && c->FieldRef() && c->FieldRef()->IsOuterReference(Context))) continue;
      nxSqlRaiseStatementError("Column references must either be in aggregate functions or grouped on: \"" +
                               Trim(e->ToString()) + "\"");
    }
    // The columns an aggregate of the expression reads are its rows', not the group's:
    // SUM(x) / COUNT(x) and COALESCE(MAX(x), 0) read no ungrouped column.
    std::vector<TnxSqlNode*> inAggregate;
    e->Traverse(
        [&inAggregate](TnxSqlNode* aNode, void*) {
          if (auto* a = nxSqlNodeAs<TnxSqlAggregate>(aNode))
            a->Traverse([&inAggregate](TnxSqlNode* aInner, void*) { inAggregate.push_back(aInner); }, nullptr, false);
        },
        nullptr, false);
    e->Traverse(
        [&](TnxSqlNode* aNode, void*) {
          auto* c = nxSqlNodeAs<TnxSqlFacColumn>(aNode);
          std::string ct, cn;
          if (!c || !c->IsColumn(ct, cn) || cn.empty() || grouped(cn)) return;
          if (std::find(inAggregate.begin(), inAggregate.end(), aNode) != inAggregate.end()) return;
          if (c->FieldRef() && c->FieldRef()->IsOuterReference(Context)) return;
          throw EnxInternalSQLException(
              Format("The column reference \"%s\" must either appear in the grouping list or in an aggregate expression",
                     ct.empty() ? nxSqlUnquote(cn) : nxSqlUnquote(ct) + "." + nxSqlUnquote(cn)));
        },
        nullptr, false);
  }
}

TnxSqlFieldProxy* TnxSqlSELECT::BindColumn(TnxSqlContext* Context, bool aInAggregate, const std::string& DatabaseName,
                                           const std::string& TableName, const std::string& ColumnName,
                                           const std::string& SourceLoc, TnxSqlNode* BindingNode,
                                           TnxSqlBindingStyle BindingStyle, bool& aIsOuterReference,
                                           bool MustSucceed) {
  aIsOuterReference = false;
  if (TableName.rfind(kFromItemPrefix, 0) == 0) {
    std::int32_t item = std::atoi(TableName.c_str() + std::strlen(kFromItemPrefix));
    const std::size_t colon = TableName.find(':');
    if (item >= 0 && item < FTableRefList->Count() && FTableRefList->Item(item)->IsOpen()) {
      TnxSqlTableRef* ref = FTableRefList->Item(item);
      if (colon != std::string::npos) {
        if (TnxSqlFieldProxy* f = ref->ColumnAt(std::atoi(TableName.c_str() + colon + 1))) return f;
      } else if (TnxSqlFieldProxy* f = ref->FindColumn("", ColumnName, SourceLoc)) {
        return f;
      }
    }
    if (MustSucceed) RaiseUnknownColumn(ColumnName + SourceLoc);
    return nullptr;
  }
  TnxSqlFieldProxy* found = nullptr;
  TnxSqlTableRef* foundIn = nullptr;
  for (std::int32_t i = 0; FTableRefList && i < FTableRefList->Count(); ++i) {
    TnxSqlTableRef* ref = FTableRefList->Item(i);
    if (!ref->IsOpen()) continue;
    if (!TableName.empty()) {
      if (!ref->AnswersTo(TableName)) continue;
      found = ref->FindColumn(TableName, ColumnName, SourceLoc);
      if (!found && MustSucceed) RaiseUnknownQualifiedColumn(TableName, ColumnName + SourceLoc);
      foundIn = ref;
      break;
    }
    TnxSqlFieldProxy* f = ref->FindColumn("", ColumnName, SourceLoc);
    if (!f) continue;
    if (found)
      throw EnxInternalSQLException(Format("Ambiguous column reference:\"%s\" - member of %s and %s %s", ColumnName,
                                           ref->Qualifier(), foundIn->JoinTableExp() ? "join result" : foundIn->Qualifier(),
                                           SourceLoc));
    found = f;
    foundIn = ref;
  }
  if (found) {
    // A sub-query of WHERE runs for each row before the grouping: it may read any column. Elsewhere
    // (select list, HAVING) it sees a group, which only the grouping columns describe.
    bool inWhere = false;
    for (TnxSqlNode* n = BindingNode; n && n != this && !inWhere; n = n->Parent()) inWhere = n == FCondExpWhere;
    if (FGroupColumnList && BindingStyle == bsCorrelation && !inWhere && !FGroupColumnList->Contains(ColumnName))
      throw EnxInternalSQLException(Format("Correlated column referenced must appear in the grouping list:%s.%s %s",
                                           TableName, ColumnName, SourceLoc));
    return found;
  }
  if (foundIn) return nullptr;
  return BindOuterColumn(Context, aInAggregate, DatabaseName, TableName, ColumnName, SourceLoc, BindingNode,
                         aIsOuterReference, MustSucceed);
}

TnxSqlFieldProxy* TnxSqlSELECT::BindOuterColumn(TnxSqlContext* Context, bool aInAggregate,
                                                const std::string& DatabaseName, const std::string& TableName,
                                                const std::string& ColumnName, const std::string& SourceLoc,
                                                TnxSqlNode* BindingNode, bool& aIsOuterReference, bool MustSucceed) {
  aIsOuterReference = false;
  // A column of an enclosing query: this one becomes correlated.
  if (TnxSqlNode* p = ContextParent()) {
    TnxSqlFieldProxy* outer = nullptr;
    bool isOuter = false;
    try {
      outer = p->BindColumn(Context, aInAggregate, DatabaseName, TableName, ColumnName, SourceLoc, BindingNode,
                            bsCorrelation, isOuter, false);
    } catch (const EnxBaseException&) {
      outer = nullptr;
    }
    if (outer) {
      aIsOuterReference = true;
      FIsDependent = true;
      if (std::none_of(FOuterBindings.begin(), FOuterBindings.end(),
                       [&](const TOuterBinding& b) { return b.Field == outer; }))
        FOuterBindings.push_back(
            {outer, outer->OwnerTable() ? outer->OwnerTable()->GetLifetimeMontior() : outer->GetLifetimeMontior()});
      return outer;
    }
  }
  if (MustSucceed) {
    if (TableName.empty()) RaiseUnknownColumn(ColumnName + SourceLoc);
    RaiseInvalidColumnReference(TableName + "." + ColumnName + SourceLoc);
  }
  return nullptr;
}

void TnxSqlSELECT::ResolveOrder(TnxSqlContext* Context, std::vector<TnxSqlSortKey>& aKeys) {
  aKeys.clear();
  FHiddenOrder.clear();
  if (!FOrderList) return;
  std::int32_t visible = FColumnList.Count();
  for (std::int32_t i = 0; i < FOrderList->Count(); ++i) {
    TnxSqlOrderItem* item = FOrderList->Item(i);
    TnxSqlSortKey key;
    key.Descending = item->FDescending;
    key.IgnoreCase = item->FIgnoreCase;
    key.Nulls = item->FNullBehaviour;
    key.Column = -1;
    TnxSqlSimpleExpression* expr = nullptr;
    if (!item->Column()) {
      if (item->FIndex < 1 || item->FIndex > visible)
        throw EnxInternalSQLException(Format("Column index in ORDER BY out of range: %d", item->FIndex));
      key.Column = item->FIndex - 1;
    } else {
      std::string t = nxSqlUnquote(item->Column()->FTableName), c = nxSqlUnquote(item->Column()->FFieldName);
      if (t.empty())
        for (std::int32_t k = 0; k < visible && key.Column < 0; ++k)
          if (nxSqlSameText(FColumnList.GetColumn(k)->Name(), c)) key.Column = k;
      if (key.Column < 0) {
        bool outer = false;
        TnxSqlFieldProxy* f = BindColumn(Context, false, "", t, c, item->FLocation, this, bsNormal, outer, false);
        for (std::int32_t k = 0; f && k < visible && key.Column < 0; ++k) {
          TnxSqlFieldProxy* g = nullptr;
          if (static_cast<TnxSqlSimpleExpression*>(FColumnList.GetColumn(k)->Info())->IsField(Context, g) && g == f)
            key.Column = k;
        }
      }
      if (key.Column < 0) {
        if (FDistinct)
          throw EnxInternalSQLException("For DISTINCT queries, ORDER BY can list only items present in the selection list");
        FHiddenOrder.emplace_back(nxSqlColumnExpr(this, t, c));
        FHiddenOrder.back()->GetType(Context);
        key.Column = visible + static_cast<std::int32_t>(FHiddenOrder.size()) - 1;
        expr = FHiddenOrder.back().get();
      }
    }
    if (!expr) expr = static_cast<TnxSqlSimpleExpression*>(FColumnList.GetColumn(key.Column)->Info());
    key.Compare = nxSqlColumnCompareOf(expr->GetLocaleDesc(Context));
    item->FCollation.ApplyTo(key.Compare.Locale, key.Compare.Flags);
    aKeys.push_back(key);
  }
}

void TnxSqlSELECT::BuildResultShape(TnxSqlContext* Context) {
  std::string wide = FDatabase ? FDatabase->EffectiveOption("$SQL$RESULTSET_ALWAYS_WIDE") : std::string();
  bool alwaysWide = nxSqlSameText(wide, "true");
  TnxSqlFieldDefList defs;
  for (std::int32_t i = 0; i < FColumnList.Count(); ++i) {
    TnxColumn* col = FColumnList.GetColumn(i);
    auto* e = static_cast<TnxSqlSimpleExpression*>(col->Info());
    if (e->IsNullLiteral()) throw EnxInternalSQLException("NULL must be cast to a specific type in this context");
    TnxFieldType t = e->GetType(Context);
    if (alwaysWide) {
      if (t == nxtChar) t = nxtWideChar;
      else if (t == nxtBlobMemo) t = nxtBlobWideMemo;
      else if (t == nxtShortString || t == nxtNullString) t = nxtWideString;
    }
    std::int32_t size = e->GetSize(Context);
    if (nxSqlIsTextType(t) && size < 1) size = 1;
    defs.AddField(col->Name(), "", t, size, e->GetDecimals(Context), 1, 1, false, dtNull, TVariant(), col->Hidden(),
                  e->GetLocaleDesc(Context), e);
  }
  // Read in the order the rows were written (sorted ones too): nothing seeks in it by key. Made
  // only when the rows are written into it or its cursor is asked for: a small result read forwards
  // is held in memory and never needs it.
  FResultTable.reset(FDatabase->CreateResultTableOnDemand(nullptr, defs));
  FResultFresh = true;
}

// ---- Execution -------------------------------------------------------------------------------------

bool TnxSqlSELECT::NeedsRun(TnxSqlContext* Context) {
  if (!HaveData || !Context) return true;
  if (FPartialRows && !FExistenceOnly) return true;
  if (Context->ContextID != FLastContextID || Context->Generation != FLastGeneration) return true;
  if (!FIsDependent || Context->RecordsRead == FLastRecordsRead) return false;
  if (!OuterKeyHolds(Context)) return true;
  FLastRecordsRead = Context->RecordsRead;
  ++FOuterKeyReuses;
  return false;
}

namespace {

// Whether the statement the query belongs to only reads: a query as a statement of its own (not
// one that feeds INSERT, a cursor or SELECT INTO), so that no table changes while it runs.
bool StatementOnlyReads(TnxSqlNode* aQuery) {
  TnxSqlNode* n = aQuery;
  while (n->Parent() && !dynamic_cast<TnxSqlStatementBlock*>(n->Parent())) n = n->Parent();
  if (auto* s = dynamic_cast<TnxSqlSELECT*>(n)) return s->FTargetTableStr.empty();
  return dynamic_cast<TnxSqlTableExp*>(n) != nullptr;
}

// The same value in the same kind: a kept run stands only for the values it read, so values that
// merely compare equal (texts under a collation, numbers of other types) do not count.
bool SameOuterValue(const TVariant& a, const TVariant& b) {
  if (a.VarType() != b.VarType()) return false;
  if (a.IsNull() || a.IsEmpty()) return true;
  if (a.IsString()) return a.AsString() == b.AsString();
  try {
    return VarCompareValue(a, b) == vrEqual;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

void TnxSqlSELECT::NoteOuterKey(TnxSqlContext* Context) {
  FOuterKey.clear();
  FOuterKeyValid = false;
  FOuterKeyReuses = 0;
  if (!FIsDependent || !Context || Context->fIteratorData || !StatementOnlyReads(this)) return;
  bool usable = true;
  std::vector<TnxSqlFieldProxy*> fields, inAggregates;
  auto bound = [&](TnxSqlFieldRef* aRef) -> TnxSqlFieldProxy* {
    // A call that may answer differently each time, a variable or a column of the record under
    // test: the run depends on more than the outer row's columns.
    if (!aRef->IsDeterministic(Context, true) || aRef->RefersToContextVar(Context)) {
      usable = false;
      return nullptr;
    }
    return aRef->GetField(Context, false);
  };
  try {
    Traverse(
        [&](TnxSqlNode* aNode, void*) {
          if (!usable) return;
          if (dynamic_cast<TnxSqlsfSystemRow*>(aNode)) usable = false;
          // An outer column inside an aggregate may be read as the enclosing query's aggregate
          // rather than as the column of its row: such a query runs each time.
          if (auto* a = nxSqlNodeAs<TnxSqlAggregate>(aNode))
            a->Traverse(
                [&](TnxSqlNode* aInner, void*) {
                  if (auto* ref = dynamic_cast<TnxSqlFieldRef*>(aInner))
                    if (TnxSqlFieldProxy* f = bound(ref)) inAggregates.push_back(f);
                },
                nullptr, true);
          auto* ref = dynamic_cast<TnxSqlFieldRef*>(aNode);
          if (!ref) return;
          TnxSqlFieldProxy* f = bound(ref);
          if (f && ref->IsOuterReference(Context) && std::find(fields.begin(), fields.end(), f) == fields.end())
            fields.push_back(f);
        },
        nullptr, true);
    if (!usable) return;
    // The names bound through this query's enclosing queries, whatever their nodes say of
    // themselves now.
    for (const TOuterBinding& b : FOuterBindings)
      if (b.Monitor && b.Monitor->IsAlive() && std::find(fields.begin(), fields.end(), b.Field) == fields.end())
        fields.push_back(b.Field);
    for (TnxSqlFieldProxy* f : inAggregates)
      if (std::find(fields.begin(), fields.end(), f) != fields.end()) return;
    FOuterKey.reserve(fields.size());
    for (TnxSqlFieldProxy* f : fields) FOuterKey.push_back({f, f->GetValue(Context, false, nxtBoolean, true)});
  } catch (...) {
    // A reference that does not bind or a value that cannot be read: the query runs each time.
    FOuterKey.clear();
    return;
  }
  FOuterKeyValid = true;
}

bool TnxSqlSELECT::OuterKeyHolds(TnxSqlContext* Context) {
  if (!FOuterKeyValid || Context->fIteratorData || nxSqlContextSwitch(Context, "$SQL$NO_OUTER_KEY")) return false;
  try {
    for (const TOuterColumn& c : FOuterKey)
      if (!SameOuterValue(c.Field->GetValue(Context, false, nxtBoolean, true), c.Value)) return false;
  } catch (...) {
    return false;
  }
  return true;
}

TnxSqlTableProxy* TnxSqlSELECT::GetResultTable(TnxSqlContext* Context, bool aNeedData) {
  // Rows copied into a table are the statement's effect, not a value of a query around it.
  if (aNeedData && !FTargetTableStr.empty() && !FIntoRunning)
    throw EnxInternalSQLException("\"INTO\" cannot be used in this context");
  if (!IsBound() || !FResultTable) Bind(!aNeedData, Context);
  if (aNeedData && NeedsRun(Context)) {
    HaveData = false;
    FInHash.reset();
    FExtremes = TExtremes();
    Run(Context);
    HaveData = true;
    FLastContextID = Context ? Context->ContextID : -1;
    FLastGeneration = Context ? Context->Generation : -1;
    FLastRecordsRead = Context ? Context->RecordsRead : -1;
    NoteOuterKey(Context);
  }
  return FResultTable.get();
}

TnxSqlSimpleExpression* TnxSqlSELECT::OutputExpr(std::size_t aColumn) {
  const std::size_t visible = static_cast<std::size_t>(FColumnList.Count());
  return aColumn < visible ? static_cast<TnxSqlSimpleExpression*>(FColumnList.GetColumn(static_cast<std::int32_t>(aColumn))->Info())
                           : FHiddenOrder[aColumn - visible].get();
}

void TnxSqlSELECT::EvaluateOutputs(TnxSqlContext* Context, TnxSqlRow& aRow) {
  aRow.clear();
  aRow.reserve(static_cast<std::size_t>(FColumnList.Count()) + FHiddenOrder.size());
  for (std::int32_t i = 0; i < FColumnList.Count(); ++i)
    aRow.push_back(static_cast<TnxSqlSimpleExpression*>(FColumnList.GetColumn(i)->Info())->GetValue(Context));
  for (auto& e : FHiddenOrder) aRow.push_back(e->GetValue(Context));
}

std::vector<TnxSqlFieldProxy*> TnxSqlSELECT::OutputFields(TnxSqlContext* Context) {
  const std::size_t n = static_cast<std::size_t>(FColumnList.Count()) + FHiddenOrder.size();
  std::vector<TnxSqlFieldProxy*> fields(n, nullptr);
  for (std::size_t i = 0; i < n; ++i) {
    TnxSqlSimpleExpression* e = OutputExpr(i);
    // The type first: it resolves the name as evaluation would (a column shadows a variable).
    e->GetType(Context);
    TnxSqlFieldProxy* f = nullptr;
    if (e->IsField(Context, f) && f) fields[i] = f;
  }
  return fields;
}

void TnxSqlSELECT::EvaluateOutput(TnxSqlContext* Context, const std::vector<TnxSqlFieldProxy*>& aFields,
                                  std::size_t aColumn, TVariant& aValue) {
  // What the column reference gives, without the expression layers that only pass it on.
  if (TnxSqlFieldProxy* f = aFields[aColumn]) aValue = f->GetValue(Context, false, nxtBoolean, true);
  else aValue = OutputExpr(aColumn)->GetValue(Context);
}

void TnxSqlSELECT::EvaluateOutputs(TnxSqlContext* Context, const std::vector<TnxSqlFieldProxy*>& aFields,
                                   TnxSqlRow& aRow) {
  aRow.resize(aFields.size());
  for (std::size_t i = 0; i < aFields.size(); ++i) EvaluateOutput(Context, aFields, i, aRow[i]);
}

namespace {

// The WHERE that is false (or unknown) whatever the rows: nothing is read.
bool StaticallyFalse(TnxSqlCondExp* aWhere, TnxSqlContext* Context) {
  return aWhere && aWhere->HasStaticValue(Context) == hsvYes && aWhere->AsBoolean(Context) != tsbTrue;
}

}  // namespace

void TnxSqlSELECT::MakeRowBuilder(TnxSqlContext* Context) {
  // A correlated query runs again for every outer row: its join is made once per execution and
  // read as often as it runs.
  TnxSqlJoinTableExp* streamed = nullptr;
  if (FTableRefList->Count() == 1 && !FIsDependent && !nxSqlContextSwitch(Context, "$SQL$NO_JOIN_STREAM"))
    if (TnxSqlJoinTableExp* j = FTableRefList->Item(0)->JoinTableExp(); j && j->CanStream()) streamed = j;
  if (!streamed)
    for (std::int32_t i = 0; i < FTableRefList->Count(); ++i) FTableRefList->Item(i)->Prepare(Context);
  FRowBuilder = std::make_unique<TnxSqlRowBuilder>(this, FCondExpWhere);
  FRowBuilder->RecordOrderScans = true;
  for (std::int32_t i = 0; i < FTableRefList->Count(); ++i) FRowBuilder->AddSource(FTableRefList->Item(i)->ResultTable());
  if (streamed)
    FRowBuilder->SetSourceStream([streamed](TnxSqlContext* aContext, const std::function<bool()>& aRow) {
      streamed->StreamRows(aContext, aRow);
    });
}

void TnxSqlSELECT::FilterRowsByHaving(TnxSqlContext* Context) {
  FRowsOfHaving.clear();
  if (!FRowBuilder || !FCondExpHaving || !FGroupColumnList || FCondExpHaving->CondTermCount() != 1) return;
  // The HAVING is true when each of its conjuncts is. One that reads grouping columns alone has
  // the same value on every row of a group (integers group and compare exactly): the rows where
  // it is not true make only groups that HAVING leaves out.
  std::vector<TnxSqlCondFactor*> conjuncts;
  TnxSqlCondTerm* term = FCondExpHaving->CondTerm(0);
  for (std::int32_t i = 0; i < term->CondFactorCount(); ++i) nxSqlConjunctsOf(term->CondFactor(i), conjuncts);
  for (TnxSqlCondFactor* c : conjuncts) {
    bool plain = true, anyColumn = false;
    c->Traverse(
        [&](TnxSqlNode* n, void*) {
          if (n->IsSelectNode() || n->IsTableExpNode() || nxSqlNodeAs<TnxSqlAggregate>(n)) plain = false;
          if (auto* col = dynamic_cast<TnxSqlFacColumn*>(n)) {
            std::string t, name;
            if (!col->IsColumn(t, name) || name.empty() || !FGroupColumnList->Contains(nxSqlUnquote(name))) plain = false;
            anyColumn = true;
          } else if (dynamic_cast<TnxSqlFieldRef*>(n) && !dynamic_cast<TnxSqlFacColumn*>(n->Parent())) {
            plain = false;  // a function or variable reference
          }
        },
        nullptr, true);
    if (!plain || !anyColumn || !c->IsDeterministic(Context, true)) continue;
    std::unique_ptr<TnxSqlCondFactor> copy(nxSqlCloneOf(c, this));
    // Its columns bound to the FROM items' tables: integers of one of them.
    std::int32_t source = -1;
    bool fits = true;
    copy->Traverse(
        [&](TnxSqlNode* n, void*) {
          auto* col = dynamic_cast<TnxSqlFacColumn*>(n);
          if (!col || !fits) return;
          TnxSqlFieldProxy* f = nullptr;
          try {
            f = col->FieldRef() ? col->FieldRef()->GetField(Context, false) : nullptr;
          } catch (const Exception&) {
            f = nullptr;
          }
          if (!f || !nxIsIntegerFieldType(f->GetType())) {
            fits = false;
            return;
          }
          std::int32_t at = -1;
          for (std::int32_t i = 0; i < FTableRefList->Count(); ++i)
            if (FTableRefList->Item(i)->ResultTable() == f->OwnerTable()) at = i;
          if (at < 0 || (source >= 0 && at != source)) fits = false;
          source = at;
        },
        nullptr, true);
    if (!fits || source < 0) continue;
    FRowBuilder->AddSourceFilter(source, copy.get());
    FRowsOfHaving.push_back(std::move(copy));
  }
}

TnxSqlJoinTableExp* TnxSqlSELECT::CountedJoin(TnxSqlContext* Context) {
  if (FTableRefList->Count() != 1 || FIsDependent || FCondExpWhere || FGroupColumnList || FDistinct ||
      FAggregates.empty() || nxSqlContextSwitch(Context, "$SQL$NO_JOIN_STREAM"))
    return nullptr;
  TnxSqlJoinTableExp* j = FTableRefList->Item(0)->JoinTableExp();
  if (!j || !j->CanStream()) return nullptr;
  for (TnxSqlAggregate* a : FAggregates)
    if (a->FAgFunction != agCount || a->SimpleExpression() || a->FDistinct) return nullptr;
  // Nothing else may read the rows: no column (the first row's value would stand for it) and no
  // query (which might read them) in the results, the hidden ORDER BY columns or HAVING.
  bool plain = true;
  auto check = [&](TnxSqlNode* aNode) {
    if (!aNode) return;
    aNode->Traverse(
        [&](TnxSqlNode* n, void*) {
          if (n->IsSelectNode() || n->IsTableExpNode() || dynamic_cast<TnxSqlFieldRef*>(n)) plain = false;
        },
        nullptr, true);
  };
  for (std::int32_t i = 0; i < FColumnList.Count(); ++i)
    check(static_cast<TnxSqlSimpleExpression*>(FColumnList.GetColumn(i)->Info()));
  for (auto& e : FHiddenOrder) check(e.get());
  check(FCondExpHaving);
  return plain ? j : nullptr;
}

bool TnxSqlSELECT::ProduceDistinctKeys(TnxSqlContext* Context, std::int64_t aStopAfter, TnxSqlRows& aRows) {
  if (!FDistinct || !FUseIndexes || aStopAfter >= 0 || FLimitInt <= 0 || FLimitPercent || FCondExpWhere ||
      FGroupColumnList || FHaveAggregates || FCondExpHaving || !FHiddenOrder.empty() || FTableRefList->Count() != 1 ||
      !Context || Context->fIteratorData || nxSqlContextSwitch(Context, "$SQL$NO_DISTINCT_KEYS"))
    return false;
  TnxSqlTableRef* ref = FTableRefList->Item(0);
  if (!ref->IsNamedTable()) return false;
  TnxSqlTableProxy* t = ref->ResultTable();
  const std::size_t k = static_cast<std::size_t>(FColumnList.Count());
  // Every column a key of the order, in the columns' order: the distinct rows are the index's keys.
  if (FSortKeys.size() != k) return false;
  for (std::size_t i = 0; i < k; ++i)
    if (FSortKeys[i].Column != static_cast<std::int32_t>(i)) return false;
  const std::vector<TnxSqlFieldProxy*> fields = OutputFields(Context);
  for (TnxSqlFieldProxy* f : fields)
    if (!f || f->OwnerTable() != t || f->IsBlob() || !nxIsIntegerFieldType(f->GetType())) return false;
  bool reversed = false;
  TnxSqlFieldProxy* nullsFirst = nullptr;
  const std::string index = OrderIndex(Context, true, reversed, nullsFirst);
  if (index.empty() || reversed || nullsFirst) return false;
  const std::int64_t stop = static_cast<std::int64_t>(FLimitInt) + std::max(0, FLimitStart - 1);
  TnxSqlDistinctRows distinct(DistinctCompare());
  t->SetIndex(index);
  t->ClearRange();
  TnxSqlRow r, key;
  std::int64_t read = 0;
  for (bool ok = t->First(); ok && static_cast<std::int64_t>(aRows.size()) < stop;) {
    if ((++read & 1023) == 0) nxCheckThreadTimeout();
    ++Context->RecordsRead;
    EvaluateOutputs(Context, fields, r);
    key = r;
    distinct.Add(std::move(r), aRows);
    bool null = false;
    for (const TVariant& v : key) null = null || v.IsNull() || v.IsEmpty();
    if (null) {
      // A bound with a Null does not say "after the Nulls": the Nulls, first in the index, are
      // read on one by one.
      ok = t->Next();
      continue;
    }
    t->SetRange(key, {}, static_cast<std::int32_t>(k), 0, false, false, 0);
    ok = t->First();
  }
  t->ClearRange();
  FRowBuilder->LevelAccess = {laIndexInterval};
  FRowBuilder->OwnPlan = nxSqlUnquote(ref->Qualifier()) + ": distinct keys of index " + index + ", one entry each";
  return true;
}

TnxSqlRows TnxSqlSELECT::ProducePlain(TnxSqlContext* Context, std::int64_t aStopAfter) {
  TnxSqlRows rows;
  // The builder of an earlier run says nothing about the order of this run's rows.
  FRowBuilder.reset();
  if (StaticallyFalse(FCondExpWhere, Context)) return rows;
  if (FTableRefList->Count() == 0) {
    if (!FCondExpWhere || FCondExpWhere->AsBoolean(Context) == tsbTrue) {
      TnxSqlRow r;
      EvaluateOutputs(Context, r);
      rows.push_back(std::move(r));
    }
    return rows;
  }
  MakeRowBuilder(Context);
  if (ProduceDistinctKeys(Context, aStopAfter, rows)) return rows;
  bool reversed = false;
  TnxSqlFieldProxy* nullsFirst = nullptr;
  // DISTINCT with ORDER BY and TOP over rows that come in that order: a later row sorts after
  // every distinct row kept (or with the last of them, after it in the stable sort), so the
  // reading stops once TOP has its distinct rows.
  const std::int64_t distinctStop = FDistinct && FHiddenOrder.empty() && !FSortKeys.empty() && FLimitInt > 0 &&
                                            !FLimitPercent && aStopAfter < 0
                                        ? static_cast<std::int64_t>(FLimitInt) + std::max(0, FLimitStart - 1)
                                        : -1;
  const bool firstRows = aStopAfter > 0 || (!FDistinct && FLimitInt > 0 && !FLimitPercent) || distinctStop > 0;
  FRowBuilder->OrderIndex = FUseIndexes ? OrderIndex(Context, firstRows, reversed, nullsFirst) : std::string();
  FRowBuilder->OrderReversed = reversed;
  FRowBuilder->OrderNullsFirst = nullsFirst;
  // With ORDER BY the first rows are the answer only when they come in that order.
  std::int64_t stopAfter = aStopAfter;
  if (stopAfter < 0 && !FDistinct && !FSortKeys.empty() && !FRowBuilder->OrderIndex.empty() && FLimitInt > 0 && !FLimitPercent)
    stopAfter = static_cast<std::int64_t>(FLimitInt) + std::max(0, FLimitStart - 1);
  FRowBuilder->RowLimit = stopAfter;
  FRowBuilder->RowLimitInOrder = aStopAfter < 0;
  // The rows of a statement that stops after a few are kept without growing their list row by row.
  if (stopAfter > 0) rows.reserve(static_cast<std::size_t>(std::min<std::int64_t>(stopAfter, 1024)));
  // ORDER BY with TOP from rows in no order: only the first rows of the sorted order are kept.
  std::size_t keep = 0;
  if (!FDistinct && !FSortKeys.empty() && FLimitInt > 0 && !FLimitPercent)
    keep = static_cast<std::size_t>(FLimitInt) + static_cast<std::size_t>(std::max(0, FLimitStart - 1));
  // DISTINCT without ORDER BY columns of its own drops equal rows while reading (the first stays).
  std::unique_ptr<TnxSqlDistinctRows> distinct;
  if (FDistinct && FHiddenOrder.empty()) distinct = std::make_unique<TnxSqlDistinctRows>(DistinctCompare());
  // After the rows are cut to the first ones, the last of those kept: a later row that does not
  // sort before it can never be among the first (it follows all of them), so it is not kept.
  const bool cutting = keep > 0 && !FSortKeys.empty();
  TnxSqlRow worst;
  bool haveWorst = false;
  const std::vector<TnxSqlFieldProxy*> fields = OutputFields(Context);
  // Once there is a last kept row, the sort keys alone decide whether a row can be kept: the other
  // columns are read only for rows that sort before it.
  std::vector<bool> isKey(fields.size(), false);
  for (const TnxSqlSortKey& k : FSortKeys) isKey[static_cast<std::size_t>(k.Column)] = true;
  // A first key that is an integer column is compared from its field's buffer: most rows of a long
  // read sort after the last kept one on that key alone.
  TnxSqlFieldProxy* firstKeyField = nullptr;
  if (cutting) {
    TnxSqlFieldProxy* f = fields[static_cast<std::size_t>(FSortKeys.front().Column)];
    if (f && !f->IsBlob() && nxSqlIsNumberType(f->GetType()) && !(Context && Context->fIteratorData) &&
        !(f->OwnerTable() && f->OwnerTable()->IsMetaTable()))
      firstKeyField = f;
  }
  bool worstFirstIsInt = false;
  std::int64_t worstFirst = 0;
  TnxSqlRow r;
  FRowBuilder->Execute(Context, FUseIndexes, jmNone, [&]() -> bool {
    if (cutting && haveWorst && FRowBuilder->SortedState == ssUnordered) {
      if (worstFirstIsInt && !firstKeyField->IsNull()) {
        TnxSqlNumber n;
        if (nxSqlNumberOfField(firstKeyField->GetType(), firstKeyField->GetFieldBuffer(),
                               firstKeyField->FieldBufferLength(), n) &&
            n.Kind == TnxSqlNumber::nkInt &&
            (FSortKeys.front().Descending ? n.Int < worstFirst : n.Int > worstFirst))
          return true;
      }
      r.resize(fields.size());
      for (const TnxSqlSortKey& k : FSortKeys) EvaluateOutput(Context, fields, static_cast<std::size_t>(k.Column), r[static_cast<std::size_t>(k.Column)]);
      if (nxSqlCompareRows(r, worst, FSortKeys) >= 0) return true;
      for (std::size_t i = 0; i < fields.size(); ++i)
        if (!isKey[i]) EvaluateOutput(Context, fields, i, r[i]);
    } else {
      EvaluateOutputs(Context, fields, r);
    }
    if (distinct) {
      if (!distinct->Add(std::move(r), rows)) return true;
      if (distinctStop > 0 && FRowBuilder->SortedState != ssUnordered && static_cast<std::int64_t>(rows.size()) >= distinctStop)
        return false;
    } else {
      rows.push_back(std::move(r));
    }
    if (!FSortKeys.empty() && FRowBuilder->SortedState == ssUnordered) {
      if (cutting && rows.size() >= 2 * keep + 4096) {
        nxSqlKeepFirstRows(rows, FSortKeys, keep);
        // The kept rows stand in their reading order: the last of the largest is the last kept.
        std::size_t last = 0;
        for (std::size_t i = 1; i < rows.size(); ++i)
          if (nxSqlCompareRows(rows[i], rows[last], FSortKeys) >= 0) last = i;
        worst = rows[last];
        haveWorst = true;
        const TVariant& w = worst[static_cast<std::size_t>(FSortKeys.front().Column)];
        // Only a whole number stands for itself in the comparison of two integers.
        worstFirstIsInt = firstKeyField && !w.IsNull() && !w.IsEmpty() && nxSqlIsIntegerKind(w) && w.VarType() != varUInt64;
        if (worstFirstIsInt) worstFirst = w.AsInt64();
      }
      return true;
    }
    return stopAfter < 0 || static_cast<std::int64_t>(rows.size()) < stopAfter;
  });
  return rows;
}

namespace {

// How a grouped query feeds one aggregate from its row: through the aggregate node (its
// expression's value, the counter swapped in), or, for counts, minima and maxima of integers and
// sums and averages of a column of at most 32 bits read from the records' bytes, into a tally of
// the group that is handed to the counter at the end.
enum TGroupAggKind : std::uint8_t { gaGeneral, gaCountRows, gaCountNotNull, gaCountSteps, gaMin, gaMax, gaSum };

struct TGroupAggPlan {
  TGroupAggKind Kind = gaGeneral;
  // gaCountNotNull: the column's place.
  const TnxSqlFieldProxy::TRecordPlace* Place = nullptr;
  // gaCountSteps, gaMin, gaMax: the expression laid out flat; Single where it is one column as
  // it stands, read without the steps' loop.
  std::vector<TnxSqlFlatIntStep> Steps;
  bool Single = false;
};

// The rows a group has taken on the typed path since its counter last saw them: how many, and
// for a minimum or maximum the extreme among them, for a sum their sum. General: the group's sum
// holds a double (a 32-bit unsigned value from 2^31 on), to which the node adds each value on
// its own, as doubles round.
struct TGroupTally {
  std::int64_t Count = 0;
  std::int64_t Value = 0;
  bool General = false;
};

// A sum's tally goes to its counter after so many rows: values of at most 32 bits then never
// take it beyond 64 bits.
constexpr std::int64_t kGroupSumTallyRows = std::int64_t(1) << 30;

// The value of the steps on the columns' current records: 0 Null, 1 a value (aValue), 2 a value
// the expression's integer loop does not read as an integer (a 32-bit unsigned column from 2^31
// on, which reads as a double), which only the aggregate node gives as it must.
[[gnu::always_inline]] inline int GroupStepsValue(const std::vector<TnxSqlFlatIntStep>& aSteps, std::int64_t& aValue) {
  return nxSqlFlatIntStepsValue<true>(aSteps, nullptr, aValue);
}

// The typed path of an aggregate of a grouped query, where it has one; gaGeneral else.
TGroupAggPlan GroupAggPlanOf(TnxSqlContext* Context, TnxSqlAggregate* a) {
  TGroupAggPlan p;
  const TnxSQLAggFunction fn = a->FAgFunction;
  if (a->FDistinct || (fn != agCount && fn != agMin && fn != agMax && fn != agSum && fn != agAvg)) return p;
  TnxSqlSimpleExpression* e = a->SimpleExpression();
  if (!e) {
    if (a->FAgFunction == agCount) p.Kind = gaCountRows;
    return p;
  }
  if (nxSqlFlatIntStepsOf(Context, nullptr, e, p.Steps)) {
    // A minimum or maximum keeps the value as an integer of 64 bits, as the node's typed path
    // does: the expression's own type must be an integer one.
    const TnxFieldType t = e->GetType(Context);
    p.Single = p.Steps.size() == 1 && p.Steps[0].Place && !p.Steps[0].Negate;
    if (fn == agCount) p.Kind = gaCountSteps;
    else if (nxSqlRecordIntSize(t) == 0) p.Kind = gaGeneral;
    else if (fn == agMin || fn == agMax) p.Kind = fn == agMin ? gaMin : gaMax;
    // A sum (and an average, a sum divided) of one column narrower than 64 bits.
    else if (p.Single && p.Steps[0].Type != nxtInt64) p.Kind = gaSum;
    return p;
  }
  p.Steps.clear();
  // A count of a column of any other type asks only whether its value is Null (NullFromBuffer).
  if (fn != agCount) return p;
  TnxSqlFac* f = e->SingleFactor();
  if (!f || typeid(*f) != typeid(TnxSqlFacColumn) || f->FUnaryMinus) return p;
  TnxSqlFieldRef* r = static_cast<TnxSqlFacColumn*>(f)->FieldRef();
  if (!r || !r->TypeKnown() || r->IsLocal() || r->FunctionRef() || r->ExternalIndex() != -1) return p;
  TnxSqlFieldProxy* field = r->GetField(Context, false);
  if (!field || field->IsBlob() || !field->OwnerTable() || field->OwnerTable()->IsMetaTable()) return p;
  if (const TnxSqlFieldProxy::TRecordPlace* place = field->Place(); place && place->Record == field->OwnerTable()->RecordBufferSlot()) {
    p.Kind = gaCountNotNull;
    p.Place = place;
  }
  return p;
}

// Hands the counter what the tally took and empties the tally: as if the counter had seen each
// of those rows. An extreme goes in as the one number the node's typed path would have kept of
// them (equal integers are one value), a sum as the sum of their integers (the counter already
// holds the group's first value, which it keeps as it came), the rest as counted rows.
void HandGroupTally(TGroupAggKind aKind, TGroupTally& aTally, TAggCounter& aCounter) {
  if (aTally.Count == 0) return;
  if (aKind == gaMin || aKind == gaMax || aKind == gaSum) {
    TnxSqlNumber n;
    n.Kind = TnxSqlNumber::nkInt;
    n.Int = aTally.Value;
    if (!aCounter.AddNumber(n)) aCounter.Add(TVariant(static_cast<long long>(aTally.Value)));
    aCounter.IncrementBy(aTally.Count - 1);
  } else {
    aCounter.IncrementBy(aTally.Count);
  }
  aTally.Count = 0;
}

// A group key of integer columns read from the records' bytes.
struct TGroupIntKey {
  const TnxSqlFieldProxy::TRecordPlace* Place = nullptr;
  TnxFieldType Type = nxtInt32;
};

inline std::uint64_t GroupKeyMix(std::uint64_t h, std::uint64_t v) {
  h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  h *= 0xff51afd7ed558ccdull;
  return h ^ (h >> 33);
}

}  // namespace

TnxSqlRows TnxSqlSELECT::ProduceGrouped(TnxSqlContext* Context) {
  FGroupLimitPassed = false;
  struct TGroup {
    TnxSqlRow Key;
    std::vector<std::vector<std::uint8_t>> Records;
    std::vector<bool> NoRecord;
    std::vector<std::unique_ptr<TAggCounter>> Counters;
    std::vector<std::unique_ptr<TnxSqlUniqueVariantList>> Values;
    std::vector<TGroupTally> Tallies;
  };
  std::vector<TGroup> groups;
  std::unordered_multimap<std::uint32_t, std::size_t> index;
  std::vector<TnxSqlTableProxy*> sources;
  // COUNT(*) alone over a join: the join counts its rows, none of them made or handed over.
  TnxSqlJoinTableExp* counted = CountedJoin(Context);
  std::int64_t rowCount = 0;
  // The builder prepares the FROM items (a join it streams is not filled): made before any row.
  if (counted) FRowBuilder.reset();
  else if (FTableRefList->Count() > 0 && !StaticallyFalse(FCondExpWhere, Context)) {
    MakeRowBuilder(Context);
    FilterRowsByHaving(Context);
  } else {
    for (std::int32_t i = 0; i < FTableRefList->Count(); ++i) FTableRefList->Item(i)->Prepare(Context);
  }
  for (std::int32_t i = 0; i < FTableRefList->Count(); ++i) sources.push_back(FTableRefList->Item(i)->ResultTable());
  std::vector<TnxSqlSimpleExpression*> keys;
  std::vector<TnxSqlColumnCompare> keyCompare;
  for (std::int32_t i = 0; FGroupColumnList && i < FGroupColumnList->Count(); ++i) {
    keys.push_back(FGroupColumnList->Column(i));
    keyCompare.push_back(nxSqlColumnCompareOf(keys.back()->GetLocaleDesc(Context)));
    // A collation written after the column groups by it, IGNORE CASE without regard to case.
    FGroupColumnList->Collation(i).ApplyTo(keyCompare.back().Locale, keyCompare.back().Flags);
    if (FGroupColumnList->IgnoreCase(i)) keyCompare.back().Flags |= nxSqlIgnoreCaseFlag;
  }
  // The typed paths read the columns from the records of the FROM items' own tables (a streamed
  // join has none); grouped rows read from an iterated key have no records to read. The context
  // switch $SQL$NO_TYPED_GROUPS feeds every aggregate through its node, as a check of them.
  bool typedSources = FRowBuilder && !(Context && Context->fIteratorData) &&
                      !nxSqlContextSwitch(Context, "$SQL$NO_TYPED_GROUPS");
  for (std::int32_t i = 0; typedSources && i < FTableRefList->Count(); ++i)
    if (FTableRefList->Item(i)->JoinTableExp()) typedSources = false;
  // Keys that are all bare integer columns are compared and hashed as integers: equal integers are
  // equal values whatever the columns' types, and their collations do not apply to numbers.
  std::vector<TGroupIntKey> intKeys;
  bool typedKeys = typedSources && keys.size() <= 64;
  for (std::size_t k = 0; typedKeys && k < keys.size(); ++k) {
    std::vector<TnxSqlFlatIntStep> steps;
    if (!nxSqlFlatIntStepsOf(Context, nullptr, keys[k], steps) || steps.size() != 1 || !steps[0].Place || steps[0].Negate)
      typedKeys = false;
    else
      intKeys.push_back({steps[0].Place, steps[0].Type});
  }
  std::vector<TGroupAggPlan> plans(FAggregates.size());
  // Whether no row reaches an aggregate node: a sum takes each group's first value through it, an
  // extreme over a 32-bit unsigned column each value from 2^31 on.
  bool allTyped = typedKeys;
  for (std::size_t i = 0; i < FAggregates.size(); ++i) {
    if (typedSources) plans[i] = GroupAggPlanOf(Context, FAggregates[i]);
    const TGroupAggPlan& p = plans[i];
    if (p.Kind == gaGeneral || p.Kind == gaSum) allTyped = false;
    if (p.Kind == gaMin || p.Kind == gaMax)
      for (const TnxSqlFlatIntStep& s : p.Steps)
        if (s.Place && s.Type == nxtWord32) allTyped = false;
  }
  // Nothing of the row handler below reads the rows but the tallies, which read the records'
  // bytes: the scan may decide its filter on the records as the cursor reads them. (A node may
  // not run there: the pass counts its records at its end, and the nodes' values cached for the
  // row would stand for every record of the pass.)
  if (FRowBuilder && allTyped) FRowBuilder->RowsCopiedByBytes = true;
  // A new group keeps the rows it started with (the values of its grouping columns) and a fresh
  // counter per aggregate.
  auto newGroup = [&](TnxSqlRow aKey) -> TGroup& {
    TGroup g;
    g.Key = std::move(aKey);
    for (TnxSqlTableProxy* t : sources) {
      g.Records.emplace_back(t->RecordBuffer(), t->RecordBuffer() + t->RecordLen());
      g.NoRecord.push_back(t->IsNoRecord());
    }
    for (TnxSqlAggregate* a : FAggregates) {
      a->CreateCounter(a->SimpleExpression(), Context);
      g.Counters.emplace_back();
      g.Values.emplace_back();
      a->SwapCounter(g.Counters.back(), g.Values.back());
    }
    g.Tallies.resize(FAggregates.size());
    groups.push_back(std::move(g));
    return groups.back();
  };
  auto updateOne = [&](TGroup& g, std::size_t i) {
    FAggregates[i]->SwapCounter(g.Counters[i], g.Values[i]);
    try {
      FAggregates[i]->Update(Context);
    } catch (...) {
      FAggregates[i]->SwapCounter(g.Counters[i], g.Values[i]);
      throw;
    }
    FAggregates[i]->SwapCounter(g.Counters[i], g.Values[i]);
  };
  auto update = [&](TGroup& g) {
    for (std::size_t i = 0; i < FAggregates.size(); ++i) {
      const TGroupAggPlan& p = plans[i];
      TGroupTally& t = g.Tallies[i];
      switch (p.Kind) {
        case gaGeneral:
          updateOne(g, i);
          break;
        case gaCountRows:
          ++t.Count;
          break;
        case gaCountNotNull: {
          const std::uint8_t* rec = *p.Place->Record;
          if (rec && (rec[p.Place->NullByte] & p.Place->NullMask) == 0) ++t.Count;
          break;
        }
        case gaCountSteps: {
          std::int64_t v;
          if (GroupStepsValue(p.Steps, v) != 0) ++t.Count;
          break;
        }
        case gaMin:
        case gaMax: {
          std::int64_t v;
          const int got = p.Single ? nxSqlFlatIntColumnValue(p.Steps[0], nullptr, v) : GroupStepsValue(p.Steps, v);
          if (got == 0) break;
          if (got == 2) {
            // The node reads this value as a double: what the tally holds goes to the counter
            // first, so that the counter sees the rows in their order.
            HandGroupTally(p.Kind, t, *g.Counters[i]);
            updateOne(g, i);
            break;
          }
          if (t.Count == 0 || (p.Kind == gaMax ? v > t.Value : v < t.Value)) t.Value = v;
          ++t.Count;
          break;
        }
        case gaSum: {
          // The group's first value goes through the node, which keeps it as it comes.
          TAggCounter& counter = *g.Counters[i];
          if (t.General || counter.Count() == 0) {
            updateOne(g, i);
            break;
          }
          std::int64_t v;
          const int got = nxSqlFlatIntColumnValue(p.Steps[0], nullptr, v);
          if (got == 0) break;
          if (got == 2) {
            HandGroupTally(p.Kind, t, counter);
            t.General = true;
            updateOne(g, i);
            break;
          }
          if (t.Count == kGroupSumTallyRows) HandGroupTally(p.Kind, t, counter);
          t.Value = t.Count == 0 ? v : t.Value + v;
          ++t.Count;
          break;
        }
      }
    }
  };
  if (counted) {
    rowCount = counted->CountRows(Context);
  } else if (!StaticallyFalse(FCondExpWhere, Context)) {
    // One key row for every input row: only a new group takes it over (and a new one is made).
    TnxSqlRow key;
    auto onRow = [&]() -> bool {
      key.clear();
      key.reserve(keys.size());
      for (TnxSqlSimpleExpression* e : keys) key.push_back(e->GetValue(Context));
      std::uint32_t h = nxSqlRowHash(key, keyCompare);
      TGroup* g = nullptr;
      auto range = index.equal_range(h);
      for (auto it = range.first; it != range.second && !g; ++it)
        if (nxSqlRowsEqual(groups[it->second].Key, key, keyCompare)) g = &groups[it->second];
      if (!g) {
        g = &newGroup(std::move(key));
        index.emplace(h, groups.size() - 1);
        if (FGroupLimit > 0 && groups.size() > FGroupLimit) {
          FGroupLimitPassed = true;
          return false;
        }
      }
      update(*g);
      return true;
    };
    // Integer keys: each group's key integers side by side (a null as 0 with its bit set), found
    // through an open table of group numbers (plus one) by the key's hash.
    const std::size_t nk = intKeys.size();
    std::vector<std::int64_t> groupInts;
    std::vector<std::uint64_t> groupNulls, groupHashes;
    std::vector<std::uint32_t> slots(typedKeys ? 64 : 0);
    std::vector<std::int64_t> rowInts(nk);
    auto onRowTyped = [&]() -> bool {
      std::uint64_t nulls = 0, h = 0;
      for (std::size_t k = 0; k < nk; ++k) {
        const TGroupIntKey& c = intKeys[k];
        const std::uint8_t* rec = *c.Place->Record;
        std::int64_t v = 0;
        if (!rec || (rec[c.Place->NullByte] & c.Place->NullMask) != 0) nulls |= std::uint64_t(1) << k;
        else v = nxSqlRecordInt(c.Type, rec + c.Place->Offset);
        rowInts[k] = v;
        h = GroupKeyMix(h, static_cast<std::uint64_t>(v));
      }
      h = GroupKeyMix(h, nulls);
      std::size_t mask = slots.size() - 1, at = h & mask;
      TGroup* g = nullptr;
      for (; slots[at] != 0; at = (at + 1) & mask) {
        const std::size_t n = slots[at] - 1;
        if (groupHashes[n] == h && groupNulls[n] == nulls &&
            std::equal(rowInts.begin(), rowInts.end(), groupInts.begin() + static_cast<std::ptrdiff_t>(n * nk))) {
          g = &groups[n];
          break;
        }
      }
      if (!g) {
        g = &newGroup({});
        groupInts.insert(groupInts.end(), rowInts.begin(), rowInts.end());
        groupNulls.push_back(nulls);
        groupHashes.push_back(h);
        slots[at] = static_cast<std::uint32_t>(groups.size());
        // At half full the table doubles, each group in its place of the larger one.
        if (groups.size() * 2 > slots.size()) {
          slots.assign(slots.size() * 2, 0);
          mask = slots.size() - 1;
          for (std::size_t n = 0; n < groups.size(); ++n) {
            std::size_t i = groupHashes[n] & mask;
            while (slots[i] != 0) i = (i + 1) & mask;
            slots[i] = static_cast<std::uint32_t>(n + 1);
          }
        }
        if (FGroupLimit > 0 && groups.size() > FGroupLimit) {
          FGroupLimitPassed = true;
          return false;
        }
      }
      update(*g);
      return true;
    };
    if (sources.empty()) {
      if (!FCondExpWhere || FCondExpWhere->AsBoolean(Context) == tsbTrue) onRow();
    } else if (typedKeys) {
      FRowBuilder->Execute(Context, FUseIndexes, jmNone, onRowTyped);
    } else {
      FRowBuilder->Execute(Context, FUseIndexes, jmNone, onRow);
    }
    // Past the groups the run may have: it starts again another way (Run).
    if (FGroupLimitPassed) return TnxSqlRows();
  }
  // What the tallies took goes to the counters, which the results read.
  for (TGroup& g : groups)
    for (std::size_t i = 0; i < FAggregates.size(); ++i)
      if (plans[i].Kind != gaGeneral) HandGroupTally(plans[i].Kind, g.Tallies[i], *g.Counters[i]);
  // Without GROUP BY the whole (possibly empty) input is one group.
  if (groups.empty() && !FGroupColumnList) {
    for (TnxSqlTableProxy* t : sources) t->NullRecord();
    newGroup({});
  }
  if (counted && rowCount > 0)
    for (std::unique_ptr<TAggCounter>& c : groups.front().Counters) c->IncrementBy(rowCount);
  TnxSqlRows rows;
  for (TGroup& g : groups) {
    for (std::size_t s = 0; s < sources.size(); ++s) {
      // A source without a record (an empty group's) has nothing to copy, and no buffer to give.
      if (!g.Records[s].empty()) std::memcpy(sources[s]->RecordBuffer(), g.Records[s].data(), g.Records[s].size());
      if (g.NoRecord[s]) sources[s]->NullRecord();
      else sources[s]->ClearNoRecordFlag();
    }
    ++Context->RecordsRead;
    for (std::size_t i = 0; i < FAggregates.size(); ++i) FAggregates[i]->SwapCounter(g.Counters[i], g.Values[i]);
    try {
      if (!FCondExpHaving || FCondExpHaving->AsBoolean(Context) == tsbTrue) {
        TnxSqlRow r;
        EvaluateOutputs(Context, r);
        rows.push_back(std::move(r));
      }
    } catch (...) {
      for (std::size_t i = 0; i < FAggregates.size(); ++i) FAggregates[i]->SwapCounter(g.Counters[i], g.Values[i]);
      throw;
    }
    for (std::size_t i = 0; i < FAggregates.size(); ++i) FAggregates[i]->SwapCounter(g.Counters[i], g.Values[i]);
  }
  return rows;
}

std::string TnxSqlSELECT::OrderIndex(TnxSqlContext* Context, bool aFirstRows, bool& aReversed,
                                     TnxSqlFieldProxy*& aNullsFirst) {
  aReversed = false;
  aNullsFirst = nullptr;
  // One named table, every ORDER BY key a plain column of it: an index whose leading fields are
  // those columns, ascending, with nulls first and no text keys (whose collation and case rules
  // might order otherwise), gives the rows in the order asked. An index on a prefix of the keys
  // does not: the rows of one prefix value would still need sorting, so TOP could not cut early.
  if (FSortKeys.empty() || FTableRefList->Count() != 1) return std::string();
  TnxSqlTableRef* ref = FTableRefList->Item(0);
  if (ref->TableExp() || ref->JoinTableExp() || !ref->IsOpen()) return std::string();
  TnxSqlTableProxy* table = ref->ResultTable();
  // Read forwards, the index gives ascending keys with nulls first; read backwards, descending keys
  // with nulls last. For its first rows, a single descending key with nulls first is read
  // backwards after its nulls, which stand at the index's start (the row builder's
  // OrderNullsFirst); all of its rows are read in the order they are stored and sorted.
  bool reversed = FSortKeys.front().Descending;
  bool nullsThenBackwards = false;
  std::vector<TnxSqlFieldProxy*> fields;
  for (const TnxSqlSortKey& k : FSortKeys) {
    if (k.Descending != reversed || k.IgnoreCase) return std::string();
    bool nullsFirst = k.Nulls == nbTop || (k.Nulls == nbAsAscend && !k.Descending);
    bool nullsLast = k.Nulls == nbBottom || (k.Nulls == nbAsAscend && k.Descending);
    if (reversed && nullsFirst && FSortKeys.size() == 1 && aFirstRows)
      nullsThenBackwards = true;
    else if (reversed ? !nullsLast : !nullsFirst)
      return std::string();
    std::int32_t visible = FColumnList.Count();
    auto* e = k.Column < visible ? static_cast<TnxSqlSimpleExpression*>(FColumnList.GetColumn(k.Column)->Info())
                                 : FHiddenOrder[static_cast<std::size_t>(k.Column - visible)].get();
    TnxSqlFieldProxy* f = nullptr;
    if (!e->IsField(Context, f) || !f || f->OwnerTable() != table || nxSqlIsTextType(f->GetType()) || f->IsBlob())
      return std::string();
    fields.push_back(f);
  }
  std::vector<std::string> refs;
  std::string name = table->IndexOnFields(fields, false, true, false, refs, false);
  if (name.empty()) return name;
  TnxIndexDups dups;
  std::string constraint;
  std::vector<TnxSqlIndexSegmentInfo> segments;
  std::int32_t count = 0;
  bool filtered = false;
  table->GetIndexProperties(name, dups, constraint, segments, count, filtered);
  if (filtered || segments.size() < fields.size()) return std::string();
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (!segments[i].Ascending || segments[i].IsTextKey || segments[i].NullBehaviour != nbTop) return std::string();
  aReversed = reversed;
  if (nullsThenBackwards) aNullsFirst = fields.front();
  return name;
}

std::vector<TnxSqlColumnCompare> TnxSqlSELECT::DistinctCompare() {
  std::vector<TnxSqlColumnCompare> cmp;
  for (std::int32_t i = 0; i < FColumnList.Count(); ++i)
    cmp.push_back(nxSqlColumnCompareOf(FResultTable->FieldNC(i)->GetLocaleDesc()));
  return cmp;
}

void TnxSqlSELECT::ApplyTop(TnxSqlRows& aRows) {
  if (FLimitInt < 0) return;
  std::int64_t n = FLimitPercent ? static_cast<std::int64_t>(FLimitInt) * static_cast<std::int64_t>(aRows.size()) / 100
                                 : FLimitInt;
  std::int64_t start = FLimitStart >= 1 ? FLimitStart - 1 : 0;
  std::int64_t size = static_cast<std::int64_t>(aRows.size());
  if (start >= size) {
    aRows.clear();
    return;
  }
  std::int64_t end = std::min(size, start + n);
  aRows.erase(aRows.begin() + end, aRows.end());
  aRows.erase(aRows.begin(), aRows.begin() + start);
}

namespace {

// A result of at most this many bytes of records is held in memory instead of written into its
// table (TnxSqlTableProxy::HoldRecords): a small statement then neither writes nor reads its table.
// The table lives in the engine's cache, which may hand it to the temporary store; rows held here
// stay in the process, so a larger result is written as before.
constexpr std::size_t kHeldResultBytes = std::size_t(4) << 20;

// The records of a result side by side in one block of their exact size.
class TSelectHeldRecords final : public TnxSqlTableProxy::THeldRecords {
public:
  TSelectHeldRecords(std::vector<std::uint8_t> aBytes, std::size_t aLen, std::size_t aCount)
      : FBytes(std::move(aBytes)), FLen(aLen), FCount(aCount) {}
  std::size_t Count() const override { return FCount; }
  const std::uint8_t* At(std::size_t i) const override { return FBytes.data() + i * FLen; }
  void WriteInto(TnxSqlTableProxy* aTable) override {
    TnxSqlRecordBlocks records(FLen);
    for (std::size_t i = 0; i < FCount; ++i) records.Add(At(i));
    nxSqlWriteRecords(aTable, records, true);
  }

private:
  std::vector<std::uint8_t> FBytes;
  std::size_t FLen;
  std::size_t FCount;
};

// The records of a result left in the blocks they were made in, in the order aOrder gives (none:
// as they stand). A long result copied into one block of its exact size touched as many pages of
// fresh memory as it had records, each page a fault at its first write; the blocks come from the
// pool of blocks earlier queries gave back.
class TSelectHeldBlocks final : public TnxSqlTableProxy::THeldRecords {
public:
  TSelectHeldBlocks(TnxSqlRecordBlocks aRecords, std::vector<std::uint32_t> aOrder)
      : FRecords(std::move(aRecords)), FOrder(std::move(aOrder)) {}
  std::size_t Count() const override { return FRecords.Count(); }
  const std::uint8_t* At(std::size_t i) const override { return FRecords.At(FOrder.empty() ? i : FOrder[i]); }
  void WriteInto(TnxSqlTableProxy* aTable) override {
    nxSqlWriteRecords(aTable, FRecords, true, FOrder.empty() ? nullptr : &FOrder);
  }

private:
  TnxSqlRecordBlocks FRecords;
  std::vector<std::uint32_t> FOrder;
};

// The records of a result kept without the zeros that pad their long columns, read out whole.
class TSelectHeldCompact final : public TnxSqlTableProxy::THeldRecords {
public:
  explicit TSelectHeldCompact(TnxSqlCompactRecords aRecords)
      : FRecords(std::move(aRecords)), FRecord(FRecords.RecordLen()) {}
  std::size_t Count() const override { return FRecords.Count(); }
  // Kept whole nowhere: the record is made in a buffer of its own, good until the next call.
  const std::uint8_t* At(std::size_t i) const override {
    FRecords.Read(i, FRecord.data());
    return FRecord.data();
  }
  void ReadInto(std::size_t i, std::uint8_t* aRecord, std::size_t aLen) const override {
    if (aLen != FRecords.RecordLen()) throw EnxInternalSQLException("The held records do not fit their table");
    FRecords.Read(i, aRecord);
  }
  void WriteInto(TnxSqlTableProxy* aTable) override { nxSqlWriteRecords(aTable, FRecords, true); }

private:
  TnxSqlCompactRecords FRecords;
  mutable std::vector<std::uint8_t> FRecord;
};

// A result shorter than this is copied into a block of its exact size when it is held (the pool's
// blocks are of a megabyte each); a longer one keeps the blocks it was made in.
constexpr std::size_t kHeldCopiedBytes = std::size_t(256) << 10;

// Hands a result table that holds nothing the records made for it, in the order of the positions
// aOrder lists (none: as they stand), taking them (and the order) over when they are long; false (nothing done, aRecords as they were) when the table
// cannot hold them or they are too many.
bool HoldResultBlocks(TnxSqlTableProxy* aTable, TnxSqlRecordBlocks& aRecords, std::vector<std::uint32_t>* aOrder);

// Hands a result table that holds nothing its aCount records, each made by aMake into the place it
// is given, to keep in memory; false (nothing done) when the table cannot hold them or they are too
// many.
template <typename TMake>
bool HoldResultRecords(TnxSqlTableProxy* aTable, std::size_t aCount, TMake&& aMake) {
  const std::size_t len = static_cast<std::size_t>(aTable->RecordLen());
  if (len == 0 || aCount > kHeldResultBytes / len || !aTable->CanHoldRecords()) return false;
  std::vector<std::uint8_t> bytes(aCount * len);
  for (std::size_t i = 0; i < aCount; ++i) aMake(i, bytes.data() + i * len);
  aTable->HoldRecords(std::make_unique<TSelectHeldRecords>(std::move(bytes), len, aCount));
  return true;
}

bool HoldResultBlocks(TnxSqlTableProxy* aTable, TnxSqlRecordBlocks& aRecords, std::vector<std::uint32_t>* aOrder) {
  const std::size_t len = static_cast<std::size_t>(aTable->RecordLen());
  const std::size_t n = aRecords.Count();
  if (aOrder && aOrder->size() != n) throw EnxInternalSQLException("The order of the result records is not theirs");
  if (len == 0 || aRecords.RecordLen() != len || n > kHeldResultBytes / len) return false;
  if (n * len < kHeldCopiedBytes)
    return HoldResultRecords(aTable, n, [&](std::size_t i, std::uint8_t* aRecord) {
      std::memcpy(aRecord, aRecords.At(aOrder ? (*aOrder)[i] : i), len);
    });
  if (!aTable->CanHoldRecords()) return false;
  aTable->HoldRecords(std::make_unique<TSelectHeldBlocks>(std::move(aRecords),
                                                          aOrder ? std::move(*aOrder) : std::vector<std::uint32_t>()));
  return true;
}

// HoldResultBlocks of compact records, in the order they were added.
bool HoldResultCompact(TnxSqlTableProxy* aTable, TnxSqlCompactRecords& aRecords) {
  const std::size_t len = static_cast<std::size_t>(aTable->RecordLen());
  const std::size_t n = aRecords.Count();
  if (len == 0 || aRecords.RecordLen() != len || n > kHeldResultBytes / len) return false;
  // A short result is held whole in a buffer of its size, as HoldResultBlocks holds it, and gives
  // its block back at once.
  if (n * len < kHeldCopiedBytes)
    return HoldResultRecords(aTable, n, [&](std::size_t i, std::uint8_t* aRecord) { aRecords.Read(i, aRecord); });
  if (!aTable->CanHoldRecords()) return false;
  aTable->HoldRecords(std::make_unique<TSelectHeldCompact>(std::move(aRecords)));
  return true;
}

}  // namespace

void TnxSqlSELECT::Run(TnxSqlContext* Context) {
  // Only the first run after the table was made may skip emptying it; a run that fails half-way
  // may have written rows.
  bool fresh = FResultFresh;
  FResultFresh = false;
  FSortedStraight = false;
  // Rows the table only held were never written: without them it is as new.
  if (FResultTable->HoldsRecords()) {
    FResultTable->Empty();
    fresh = true;
  }
  TnxSqlTableProxy* t = FResultTable.get();
  auto write = [&](TnxSqlRows& aRows) {
    const std::size_t len = static_cast<std::size_t>(t->RecordLen());
    if (fresh && HoldResultRecords(t, aRows.size(), [&](std::size_t i, std::uint8_t* aRecord) {
          nxSqlFillRecord(t, aRows[i]);
          std::memcpy(aRecord, t->RecordBuffer(), len);
        }))
      return;
    nxSqlWriteRows(t, aRows, !FSortKeys.empty(), fresh);
  };
  // Groups that are the distinct rows of the grouping columns: the run takes DISTINCT's paths
  // (rows made straight, keys of bytes), which group no values. The query stays as written. A few
  // groups of integer keys are found sooner by the grouping's table of integers than by
  // DISTINCT's keys of bytes (a key made per row): such a query is grouped first, and starts again
  // as DISTINCT once it has more than nxSqlGroupsBeforeDistinct groups (nothing is written before).
  if (FGroupsAsDistinct && FGroupsIntKeys) {
    struct TLimit {
      TnxSqlSELECT* Query;
      ~TLimit() { Query->FGroupLimit = 0; }
    } limit{this};
    FGroupLimit = nxSqlGroupsBeforeDistinct;
    FGroupLimitPassed = false;
    TnxSqlRows rows = ComputeRows(Context);
    if (!FGroupLimitPassed) {
      write(rows);
      return;
    }
  }
  struct TAsDistinct {
    TnxSqlSELECT* Query;
    TnxSqlGroupColumnList* Groups = nullptr;
    bool Distinct = false;
    explicit TAsDistinct(TnxSqlSELECT* aQuery) : Query(aQuery) {
      if (!Query->FGroupsAsDistinct) return;
      Groups = Query->FGroupColumnList;
      Distinct = Query->FDistinct;
      Query->FGroupColumnList = nullptr;
      Query->FDistinct = true;
    }
    ~TAsDistinct() {
      if (!Groups) return;
      Query->FGroupColumnList = Groups;
      Query->FDistinct = Distinct;
    }
    TAsDistinct(const TAsDistinct&) = delete;
    TAsDistinct& operator=(const TAsDistinct&) = delete;
  } asDistinct(this);
  if (asDistinct.Groups && GetLogging()) LogNormal("Grouping by the result columns alone, run as DISTINCT");
  if (RunStraight(Context, fresh) || RunStraightSorted(Context, fresh)) return;
  TnxSqlRows rows = ComputeRows(Context);
  write(rows);
}

namespace {

// Stores an integer into a field of an integer type when it lies in the type's range (the bytes
// the general conversion writes for it); false leaves the value to the general conversion.
bool StoreStraightInt(TnxFieldType aType, std::int64_t aValue, std::uint8_t* aBuffer, std::int32_t aLength) {
  auto store = [&](auto aSample, std::int64_t aLow, std::int64_t aHigh) {
    if (aValue < aLow || aValue > aHigh || aLength < static_cast<std::int32_t>(sizeof aSample)) return false;
    const auto v = static_cast<decltype(aSample)>(aValue);
    std::memcpy(aBuffer, &v, sizeof v);
    return true;
  };
  switch (aType) {
    case nxtByte: return store(std::uint8_t(), 0, 255);
    case nxtInt8: return store(std::int8_t(), -128, 127);
    case nxtWord16: return store(std::uint16_t(), 0, 65535);
    case nxtInt16: return store(std::int16_t(), -32768, 32767);
    case nxtInt32: return store(std::int32_t(), INT32_MIN, INT32_MAX);
    case nxtInt64: return store(std::int64_t(), INT64_MIN, INT64_MAX);
    default: return false;
  }
}

bool StraightIntType(TnxFieldType t) {
  return t == nxtByte || t == nxtInt8 || t == nxtWord16 || t == nxtInt16 || t == nxtInt32 || t == nxtInt64;
}

// Whether the value of aSource, written into aTarget, gives aSource's own bytes: the same type,
// length, code page and no padding, of a kind whose conversion keeps every value: integers, and
// narrow texts in Windows-1250, whose every byte reads as a character that is written back as that
// byte (bytes that are no UTF-8 or UTF-16 would come back as replacement characters). The source
// is a stored column read from its record.
bool SameStoredForm(TnxSqlFieldProxy* aSource, TnxSqlFieldProxy* aTarget, TnxSqlContext* Context) {
  if (!aSource || aSource->IsBlob() || aSource->CalculatedField() || !aSource->Descriptor() ||
      (Context && Context->fIteratorData) || !aSource->OwnerTable() || aSource->OwnerTable()->IsMetaTable())
    return false;
  const TnxFieldType t = aSource->GetType();
  if (t != aTarget->GetType() || aSource->FieldBufferLength() != aTarget->FieldBufferLength() ||
      aSource->GetSize() != aTarget->GetSize() || aSource->GetDecimals() != 0 || aTarget->GetDecimals() != 0 ||
      aSource->CodePage() != aTarget->CodePage())
    return false;
  if (StraightIntType(t) || t == nxtWord32) return true;
  const std::uint32_t cp = aSource->CodePage() == 0 ? nxDefaultCodePage : aSource->CodePage();
  return (t == nxtNullString || t == nxtShortString) && cp == 1250;
}

// Whether aTarget, a BLOB column, takes the BLOB of aSource byte for byte when the caller copies
// its stored contents: a stored BLOB column of the same type, whose value read and written again
// gives those bytes: binary BLOBs, and narrow memos in Windows-1250 (as SameStoredForm's texts).
// A wide memo is left to the value path: its UTF-16 goes through UTF-8, which an unpaired
// surrogate does not survive.
bool CarriesBlob(TnxSqlFieldProxy* aSource, TnxSqlFieldProxy* aTarget, TnxSqlContext* Context) {
  if (!aSource || !aTarget || aSource->CalculatedField() || !aSource->Descriptor() ||
      (Context && Context->fIteratorData) || !aSource->OwnerTable() || aSource->OwnerTable()->IsMetaTable() ||
      aSource->OwnerTable()->HoldsRecords() || typeid(*aSource) != typeid(TnxSqlFieldProxy))
    return false;
  return nxSqlSameBlobForm(aSource, aTarget);
}

}  // namespace

bool nxSqlSameBlobForm(TnxSqlFieldProxy* aSource, TnxSqlFieldProxy* aTarget) {
  if (!aSource->IsBlob() || !aTarget->IsBlob() || aTarget->CalculatedField()) return false;
  const TnxFieldType t = aSource->GetRealType();
  if (t != aTarget->GetRealType() || aSource->GetType() != aTarget->GetType()) return false;
  if (t == nxtBlob || t == nxtBlobGraphic) return true;
  const std::uint32_t from = aSource->CodePage() == 0 ? nxDefaultCodePage : aSource->CodePage();
  const std::uint32_t to = aTarget->CodePage() == 0 ? nxDefaultCodePage : aTarget->CodePage();
  return t == nxtBlobMemo && from == 1250 && to == 1250;
}

bool TnxSqlSELECT::PlainSources() const {
  // Keys of bytes read the fields of stored tables; a derived table, join or table function in
  // FROM takes the value path.
  for (std::int32_t i = 0; i < FTableRefList->Count(); ++i) {
    TnxSqlTableRef* r = FTableRefList->Item(i);
    if (r->TableExp() || r->JoinTableExp() || r->IsFunctionItem()) return false;
  }
  return true;
}

bool TnxSqlSELECT::IsStraight(TnxSqlContext* Context, TnxSqlTableProxy* aTarget,
                              const std::vector<TnxSqlFieldProxy*>* aCarried) {
  if (!FTargetTableStr.empty() || FGroupColumnList || FHaveAggregates || FCondExpHaving || !FSortKeys.empty() ||
      !FHiddenOrder.empty() || FTableRefList->Count() == 0 || FExistenceOnly || !Context)
    return false;
  // Rows written straight into a table are never numbered: SYSTEM_ROW# needs them made first.
  if (NumbersSystemRows()) return false;
  // BLOB values are written into the table's BLOB file as they are set: only inside the write,
  // unless the caller copies them itself.
  for (std::int32_t i = 0; i < aTarget->FieldCount(); ++i)
    if (aTarget->FieldNC(i)->IsBlob() &&
        !(aCarried && static_cast<std::size_t>(i) < aCarried->size() && (*aCarried)[static_cast<std::size_t>(i)]))
      return false;
  EffectiveLimits(Context);
  return FLimitInt == -1 && FLimitStart == -1 && !FLimitPercent;
}

bool TnxSqlSELECT::IsStraightTop(TnxSqlContext* Context, TnxSqlTableProxy* aTarget) {
  if (!FTargetTableStr.empty() || FGroupColumnList || FHaveAggregates || FCondExpHaving || FSortKeys.empty() ||
      !FHiddenOrder.empty() || FTableRefList->Count() != 1 || FExistenceOnly || FDistinct || !FUseIndexes || !Context)
    return false;
  if (NumbersSystemRows()) return false;
  for (std::int32_t i = 0; i < aTarget->FieldCount(); ++i)
    if (aTarget->FieldNC(i)->IsBlob()) return false;
  EffectiveLimits(Context);
  return FLimitInt > 0 && FLimitStart == -1 && !FLimitPercent;
}

bool TnxSqlSELECT::ByteKeyKinds(TnxSqlContext* Context, const std::vector<TnxSqlColumnCompare>& aCompare,
                                std::vector<TnxSqlFieldProxy*>& aFields, std::vector<TnxSqlByteKeyKind>& aKinds) {
  // The value path alone, where a test or a doubt asks for it.
  if (nxSqlContextSwitch(Context, "$SQL$NO_BYTE_KEYS")) return false;
  aFields = OutputFields(Context);
  if (aFields.size() != aCompare.size()) return false;
  // The other operands of a set operation gave their kinds: a text against a number compares as a
  // number, which no key of bytes does.
  const bool given = !aKinds.empty();
  if (given && aKinds.size() != aFields.size()) return false;
  aKinds.resize(aFields.size(), bkNone);
  for (std::size_t i = 0; i < aFields.size(); ++i) {
    const TnxSqlByteKeyKind k = nxSqlByteKeyKindOf(aFields[i], aCompare[i], Context);
    if (k == bkNone || (given && k != aKinds[i])) return false;
    aKinds[i] = k;
  }
  return true;
}

bool TnxSqlSELECT::ProduceStraight(TnxSqlContext* Context, TnxSqlTableProxy* t, const std::function<bool()>& aAccept,
                                   const std::function<void(const std::uint8_t*)>& aRecord, std::int64_t aTop,
                                   bool aOrdered, const std::vector<TnxSqlFieldProxy*>* aCarried) {
  struct TOut {
    TnxSqlSimpleExpression* Expr;
    TnxSqlFieldProxy* Field;
    bool Typed;
    // A column of the same stored form: its bytes are copied as they stand, straight from the
    // source's record to the result's where the source knows its place.
    TnxSqlFieldProxy* Same;
    // The source field a plain column reference reads (as EvaluateOutput does): its value is taken
    // without the expression layers that only pass it on.
    TnxSqlFieldProxy* Direct;
    // A column of a system table: it writes the values it computes straight into the record
    // where it can (numbers, logical values, ASCII texts), without making each a variant.
    TnxSqlDicField* Dic;
    std::int32_t ToOffset, ToLength, ToNullByte;
    std::uint8_t ToNullMask;
    // A correlated query used as a value whose rows a probe finds: where its value column has the
    // same stored form, its bytes are copied from the row the probe finds (decided at the first
    // row, once the query is bound to the outer rows).
    TnxSqlFacSubQuery* Sub = nullptr;
    bool SubChecked = false;
    TnxSqlFieldProxy* SubSource = nullptr;
    // A BLOB column the caller copies: it stays as Insert left it (null, its bytes zero).
    bool Carried = false;
  };
  if (StaticallyFalse(FCondExpWhere, Context)) return true;
  MakeRowBuilder(Context);
  if (aTop > 0) {
    // The first rows of the order are the answer only when an index gives them in that order.
    bool reversed = false;
    TnxSqlFieldProxy* nullsFirst = nullptr;
    FRowBuilder->OrderIndex = OrderIndex(Context, true, reversed, nullsFirst);
    if (FRowBuilder->OrderIndex.empty()) return false;
    FRowBuilder->OrderReversed = reversed;
    FRowBuilder->OrderNullsFirst = nullsFirst;
    FRowBuilder->RowLimit = aTop;
    FRowBuilder->RowLimitInOrder = true;
  } else if (aOrdered && FUseIndexes) {
    // As the value path reads an ordered query: through an index of its order where one serves.
    bool reversed = false;
    TnxSqlFieldProxy* nullsFirst = nullptr;
    FRowBuilder->OrderIndex = OrderIndex(Context, false, reversed, nullsFirst);
    FRowBuilder->OrderReversed = reversed;
    FRowBuilder->OrderNullsFirst = nullsFirst;
  }
  TnxFieldsDescriptor* fields = t->FieldsDescriptor();
  const std::vector<TnxSqlFieldProxy*> sources = OutputFields(Context);
  std::vector<TOut> outs;
  for (std::int32_t i = 0; i < t->FieldCount(); ++i) {
    auto* e = static_cast<TnxSqlSimpleExpression*>(FColumnList.GetColumn(i)->Info());
    TnxSqlFieldProxy* f = t->FieldNC(i);
    TnxSqlFieldProxy* same = fields && static_cast<std::size_t>(i) < sources.size() && SameStoredForm(sources[static_cast<std::size_t>(i)], f, Context)
                                 ? sources[static_cast<std::size_t>(i)]
                                 : nullptr;
    TnxSqlFieldProxy* direct = static_cast<std::size_t>(i) < sources.size() ? sources[static_cast<std::size_t>(i)] : nullptr;
    TnxSqlDicField* dic = fields && !same && direct ? dynamic_cast<TnxSqlDicField*>(direct) : nullptr;
    outs.push_back({e, f, fields && StraightIntType(f->GetType()) && e->HasNumberPath(Context), same, direct, dic,
                    f->FieldBufferOffset(), f->FieldBufferLength(), fields ? fields->NullFlagByte(f->Index()) : 0,
                    TnxFieldsDescriptor::NullFlagMask(f->Index())});
    if (aCarried && static_cast<std::size_t>(i) < aCarried->size() && (*aCarried)[static_cast<std::size_t>(i)]) {
      outs.back().Carried = true;
      outs.back().Same = outs.back().Direct = nullptr;
      outs.back().Dic = nullptr;
      outs.back().Typed = false;
      continue;
    }
    if (TnxSqlFac* fac = fields && !same ? e->SingleFactor() : nullptr; fac && !fac->FUnaryMinus)
      outs.back().Sub = dynamic_cast<TnxSqlFacSubQuery*>(fac);
  }
  // Where every column is copied from a record's place, each row writes every column's null flag
  // and all its bytes: the record is cleared once, not for every row (the bytes between and after
  // the columns stay as that clearing left them).
  bool allPlaced = fields != nullptr && !outs.empty();
  for (const TOut& o : outs) allPlaced = allPlaced && (o.Carried || (o.Same && !o.Sub && o.Same->Place()));
  // The columns of a system table write every byte of their field too (a null or a value left to
  // the general path has its field zeroed first, as the clearing leaves it): a listing of them
  // clears the record once as well, unless a row is made under an iterated key.
  bool allSystem = fields != nullptr && !outs.empty() && !allPlaced;
  for (const TOut& o : outs)
    allSystem = allSystem && !o.Sub && ((o.Same && o.Same->Place()) || (!o.Same && o.Dic) || o.Carried);
  const std::uint8_t* cleared = nullptr;
  bool inOrder = true;
  std::int64_t made = 0;
  // A column's value as the general path writes it into a record that Insert left (its field
  // null and zeroed).
  auto general = [&](TOut& o, std::uint8_t* rec) {
    TnxSqlNumber n;
    if (o.Typed && o.Expr->NumberValue(Context, n)) {
      if (n.Kind == TnxSqlNumber::nkNull) {
        o.Field->SetFieldToNull();
        return;
      }
      if (n.Kind == TnxSqlNumber::nkInt &&
          StoreStraightInt(o.Field->GetType(), n.Int, o.Field->GetFieldBuffer(), o.Field->FieldBufferLength())) {
        fields->SetRecordFieldNull(o.Field->Index(), rec, false);
        return;
      }
    }
    // The value as the general path writes it (conversions, range errors and all).
    TVariant v = o.Direct ? o.Direct->GetValue(Context, false, nxtBoolean, true) : o.Expr->GetValue(Context);
    if (v.IsNull() || v.IsEmpty()) o.Field->SetFieldToNull();
    else o.Field->SetValue(v, true, false);
  };
  FRowBuilder->RowsCopiedByBytes = allPlaced && !aAccept;
  // A column whose value lies in a source record: its bytes copied, or zeros under its null flag
  // as Insert leaves a null column.
  auto copyPlaced = [](const TOut& o, std::uint8_t* rec) {
    const TnxSqlFieldProxy::TRecordPlace* p = o.Same->Place();
    const std::uint8_t* from = *p->Record;
    if (from && (from[p->NullByte] & p->NullMask) == 0) {
      std::memcpy(rec + o.ToOffset, from + p->Offset, static_cast<std::size_t>(o.ToLength));
      rec[o.ToNullByte] = static_cast<std::uint8_t>(rec[o.ToNullByte] & ~o.ToNullMask);
    } else {
      std::memset(rec + o.ToOffset, 0, static_cast<std::size_t>(o.ToLength));
      rec[o.ToNullByte] = static_cast<std::uint8_t>(rec[o.ToNullByte] | o.ToNullMask);
    }
  };
  FRowBuilder->Execute(Context, FUseIndexes, jmNone, [&]() -> bool {
    // The plan is laid out before the first row comes: one that reads in no order (a WHERE
    // served by another index) leaves the query to the sorting path.
    if (aTop > 0 && FRowBuilder->SortedState == ssUnordered) {
      inOrder = false;
      return false;
    }
    if (aAccept && !aAccept()) return true;
    std::uint8_t* rec = t->RecordBuffer();
    if (allPlaced && rec && rec == cleared) {
      for (const TOut& o : outs)
        if (!o.Carried) copyPlaced(o, rec);
      aRecord(rec);
      return aTop <= 0 || ++made < aTop;
    }
    if (allSystem && rec && rec == cleared && !Context->fIteratorData) {
      for (TOut& o : outs) {
        if (o.Carried) continue;
        if (o.Same) {
          copyPlaced(o, rec);
          continue;
        }
        const TnxSqlDicField::TWritten w = o.Dic->WriteValueInto(o.Field);
        if (w == TnxSqlDicField::wvValue) {
          rec[o.ToNullByte] = static_cast<std::uint8_t>(rec[o.ToNullByte] & ~o.ToNullMask);
          continue;
        }
        std::memset(rec + o.ToOffset, 0, static_cast<std::size_t>(o.ToLength));
        rec[o.ToNullByte] = static_cast<std::uint8_t>(rec[o.ToNullByte] | o.ToNullMask);
        if (w == TnxSqlDicField::wvRefused) general(o, rec);
      }
      aRecord(rec);
      return aTop <= 0 || ++made < aTop;
    }
    t->Insert();
    rec = t->RecordBuffer();
    cleared = allPlaced || allSystem ? rec : nullptr;
    for (TOut& o : outs) {
      if (o.Carried) continue;
      if (o.Sub) {
        if (!o.SubChecked) {
          o.SubChecked = true;
          TnxSqlFieldProxy* source = o.Sub->ProbedValueField(Context);
          o.SubSource = source && SameStoredForm(source, o.Field, Context) ? source : nullptr;
        }
        if (o.SubSource &&
            o.Sub->WriteStoredValue(Context, o.SubSource, rec, o.ToOffset, o.ToLength, o.ToNullByte, o.ToNullMask))
          continue;
      }
      if (o.Same) {
        if (const TnxSqlFieldProxy::TRecordPlace* p = o.Same->Place()) {
          // Insert left the field null and zeroed: a null source leaves it so.
          const std::uint8_t* from = *p->Record;
          if (from && (from[p->NullByte] & p->NullMask) == 0) {
            std::memcpy(rec + o.ToOffset, from + p->Offset, static_cast<std::size_t>(o.ToLength));
            rec[o.ToNullByte] = static_cast<std::uint8_t>(rec[o.ToNullByte] & ~o.ToNullMask);
          }
          continue;
        }
        if (o.Same->IsNull()) {
          o.Field->SetFieldToNull();
        } else {
          std::memcpy(o.Field->GetFieldBuffer(), o.Same->GetFieldBuffer(), static_cast<std::size_t>(o.Field->FieldBufferLength()));
          fields->SetRecordFieldNull(o.Field->Index(), rec, false);
        }
        continue;
      }
      if (o.Dic && !Context->fIteratorData) {
        const TnxSqlDicField::TWritten w = o.Dic->WriteValueInto(o.Field);
        if (w == TnxSqlDicField::wvValue) {
          rec[o.ToNullByte] = static_cast<std::uint8_t>(rec[o.ToNullByte] & ~o.ToNullMask);
          continue;
        }
        if (w == TnxSqlDicField::wvNull) {
          o.Field->SetFieldToNull();
          continue;
        }
      }
      general(o, rec);
    }
    aRecord(rec);
    return aTop <= 0 || ++made < aTop;
  });
  return inOrder;
}

bool TnxSqlSELECT::RunStraight(TnxSqlContext* Context, bool aFresh) {
  TnxSqlTableProxy* t = FResultTable.get();
  const bool top = IsStraightTop(Context, t);
  if (!top && !IsStraight(Context, t)) return false;
  // DISTINCT keeps the first row of every key of bytes, where every column has one.
  std::vector<TnxSqlFieldProxy*> keyFields;
  std::vector<TnxSqlByteKeyKind> kinds;
  const std::vector<TnxSqlColumnCompare> compare = FDistinct ? DistinctCompare() : std::vector<TnxSqlColumnCompare>();
  if (FDistinct && (!PlainSources() || !ByteKeyKinds(Context, compare, keyFields, kinds))) return false;
  if (FDistinct && GetVerboseLogging()) LogVerbose("*** Distinct query");
  FPartialRows = false;
  TnxSqlRecordBlocks records(static_cast<std::size_t>(t->RecordLen()));
  // A result that may be held keeps its records without the padding of its long columns: the
  // first long result of a process wrote every byte of it into memory new to the process.
  std::optional<TnxSqlCompactRecords> compact;
  if (aFresh && t->CanHoldRecords())
    if (std::vector<TnxSqlCompactRecords::TPart> parts = TnxSqlCompactRecords::LongParts(t); !parts.empty())
      compact.emplace(records.RecordLen(), parts);
  // The records of a result too long to be held in memory are written a part at a time while the
  // rows are made, not all of them after the last (which held them all beside the table they went
  // into). A part is written in a transaction of its own between two rows: the sources are read
  // outside it, with their read-ahead.
  const std::size_t part = std::max<std::size_t>(kHeldResultBytes / records.RecordLen(), 1) + 1;
  bool written = false;
  auto writePart = [&] {
    if (compact) {
      nxSqlWriteRecords(t, *compact, aFresh || written);
      compact->Clear();
    } else {
      nxSqlWriteRecords(t, records, aFresh || written);
      records.Clear();
    }
    written = true;
  };
  auto add = [&](const std::uint8_t* aRec) {
    if (compact) {
      compact->Add(aRec);
      if (compact->Count() >= part) writePart();
      return;
    }
    records.Add(aRec);
    if (records.Count() >= part) writePart();
  };
  if (FDistinct) {
    // Every row is made, and kept when its key is new, a batch at a time.
    TnxSqlKeySet seen;
    TnxSqlKeyedBatch batch(records.RecordLen());
    const TnxSqlKeySet* sets[] = {&seen};
    auto flush = [&] {
      batch.Prefetch(sets);
      for (std::size_t i = 0; i < batch.Count(); ++i)
        if (seen.Add(batch.Key(i), batch.Hash(i))) add(batch.Record(i));
      batch.Clear();
    };
    ProduceKeyed(
        Context, t, compare, kinds,
        [&](const std::string& aKey) {
          batch.AddKey(aKey);
          return true;
        },
        [&](const std::uint8_t* aRec) {
          batch.AddRecord(aRec);
          if (batch.Full()) flush();
        });
    flush();
  } else if (top) {
    if (!ProduceStraight(Context, t, nullptr, add, FLimitInt)) return false;
  } else {
    ProduceStraight(Context, t, nullptr, add);
  }
  if (written) {
    if ((compact ? compact->Count() : records.Count()) > 0) writePart();
  } else if (compact) {
    if (!HoldResultCompact(t, *compact)) nxSqlWriteRecords(t, *compact, aFresh);
  } else if (!aFresh || !HoldResultBlocks(t, records, nullptr)) {
    nxSqlWriteRecords(t, records, aFresh);
  }
  return true;
}

bool TnxSqlSELECT::RunStraightSorted(TnxSqlContext* Context, bool aFresh) {
  TnxSqlTableProxy* t = FResultTable.get();
  if (FSortKeys.empty() || FDistinct || !FTargetTableStr.empty() || FGroupColumnList || FHaveAggregates ||
      FCondExpHaving || FTableRefList->Count() == 0 || FExistenceOnly || !Context || NumbersSystemRows() ||
      nxSqlContextSwitch(Context, "$SQL$NO_STRAIGHT_SORT"))
    return false;
  // NO NULLS and NULLS ONLY leave rows out: the value path drops them before it sorts.
  for (const TnxSqlSortKey& k : FSortKeys)
    if (k.Nulls == nbFilterNull || k.Nulls == nbFilterNonNull) return false;
  for (std::int32_t i = 0; i < t->FieldCount(); ++i)
    if (t->FieldNC(i)->IsBlob()) return false;
  EffectiveLimits(Context);
  if (FLimitInt != -1 || FLimitStart != -1 || FLimitPercent) return false;
  FPartialRows = false;
  // The sort keys of every record side by side, the keys renumbered to count from a record's first.
  std::vector<TnxSqlSortKey> keys = FSortKeys;
  for (std::size_t j = 0; j < keys.size(); ++j) keys[j].Column = static_cast<std::int32_t>(j);
  const std::size_t width = keys.size();
  std::vector<TVariant> values;
  std::vector<TnxSqlFieldProxy*> fields;
  bool ready = false;
  TnxSqlMemoryCharge keysCharge;
  TnxSqlRecordBlocks records(static_cast<std::size_t>(t->RecordLen()));
  ProduceStraight(
      Context, t, nullptr,
      [&](const std::uint8_t* aRec) {
        // The fields as the opened sources give them.
        if (!ready) {
          fields = OutputFields(Context);
          ready = true;
        }
        if (records.Count() >= 0xFFFFFFFFu) throw EnxInternalSQLException("Too many rows to sort");
        records.Add(aRec);
        for (const TnxSqlSortKey& k : FSortKeys)
          EvaluateOutput(Context, fields, static_cast<std::size_t>(k.Column), values.emplace_back());
        // The keys against the statement's memory as their list grows (their texts' own bytes
        // aside).
        const auto keyBytes = static_cast<std::int64_t>(values.capacity() * sizeof(TVariant));
        if (keyBytes > keysCharge.Bytes()) keysCharge.TakeOrRaise(keyBytes - keysCharge.Bytes(), "klíče řazení");
      },
      -1, true);
  const std::size_t n = records.Count();
  std::vector<std::uint32_t> order(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = static_cast<std::uint32_t>(i);
  const bool inOrder = FRowBuilder && FRowBuilder->SortedState != ssUnordered;
  if (!inOrder) {
    if (GetLogging()) LogNormal("No existing index that matched the ORDER BY clause was found - sorting results");
    // Rows that came in the keys' order (a table written in that order) stay as they are, as a
    // stable sort would leave them, without the sort's comparisons.
    auto at = [&](std::uint32_t i) { return values.data() + static_cast<std::size_t>(i) * width; };
    bool sorted = true;
    for (std::size_t i = 1; i < n && sorted; ++i) sorted = nxSqlCompareRowsAt(at(order[i - 1]), at(order[i]), keys) <= 0;
    if (!sorted) {
      std::size_t calls = 0;
      std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        if ((++calls & 65535) == 0) nxCheckThreadTimeout();
        return nxSqlCompareRowsAt(at(a), at(b), keys) < 0;
      });
    }
  }
  FSortedStraight = true;
  if (aFresh && HoldResultBlocks(t, records, &order)) return true;
  nxSqlWriteRecords(t, records, aFresh, &order);
  return true;
}

bool TnxSqlSELECT::CanProduceKeyed(TnxSqlContext* Context, TnxSqlTableProxy* aTarget,
                                   const std::vector<TnxSqlColumnCompare>& aCompare,
                                   std::vector<TnxSqlByteKeyKind>& aKinds) {
  if (!IsBound() || !FResultTable) Bind(false, Context);
  // A result at hand is read as it stands, by the value path.
  if (FDistinct || !NeedsRun(Context) || !PlainSources() || !IsStraight(Context, aTarget)) return false;
  std::vector<TnxSqlFieldProxy*> fields;
  return ByteKeyKinds(Context, aCompare, fields, aKinds);
}

void TnxSqlSELECT::ProduceKeyed(TnxSqlContext* Context, TnxSqlTableProxy* aTarget,
                                const std::vector<TnxSqlColumnCompare>& aCompare,
                                const std::vector<TnxSqlByteKeyKind>& aKinds,
                                const std::function<bool(const std::string&)>& aKeep,
                                const std::function<void(const std::uint8_t*)>& aRecord) {
  std::vector<TnxSqlFieldProxy*> fields;
  std::vector<TnxSqlByteKeyKind> kinds;
  bool ready = false;
  std::string key;
  ProduceStraight(
      Context, aTarget,
      [&]() {
        // The fields as the opened sources give them.
        if (!ready) {
          kinds = aKinds;
          if (!ByteKeyKinds(Context, aCompare, fields, kinds))
            throw EnxInternalSQLException("The query's columns lost their keys of bytes");
          ready = true;
        }
        key.clear();
        for (std::size_t i = 0; i < fields.size(); ++i) nxSqlAppendByteKey(fields[i], kinds[i], key);
        return aKeep(key);
      },
      aRecord);
}

TnxSqlRows TnxSqlSELECT::GetRows(TnxSqlContext* Context) {
  if (!IsBound() || !FResultTable) Bind(false, Context);
  // A result already made for this context is read; else the rows are made without a table.
  if (!NeedsRun(Context)) return nxSqlReadRows(FResultTable.get());
  // The table keeps what it holds (and whether that is only the first rows).
  const bool partial = FPartialRows;
  TnxSqlRows rows = ComputeRows(Context);
  FPartialRows = partial;
  for (TnxSqlRow& r : rows) r.resize(static_cast<std::size_t>(FColumnList.Count()));
  return rows;
}

bool TnxSqlSELECT::StreamRows(TnxSqlContext* Context, const std::function<bool(const TnxSqlRow&)>& aRow) {
  if (!IsBound() || !FResultTable) Bind(false, Context);
  if (!NeedsRun(Context) || !FTargetTableStr.empty() || FGroupColumnList || FHaveAggregates || FCondExpHaving ||
      FDistinct || !FSortKeys.empty() || FTableRefList->Count() == 0 || NumbersSystemRows())
    return false;
  EffectiveLimits(Context);
  if (FLimitInt != -1 || FLimitStart != -1 || FLimitPercent) return false;
  if (StaticallyFalse(FCondExpWhere, Context)) return true;
  MakeRowBuilder(Context);
  // One row, reused: its values are read before the next row is evaluated.
  TnxSqlRow r;
  const std::vector<TnxSqlFieldProxy*> fields = OutputFields(Context);
  FRowBuilder->Execute(Context, FUseIndexes, jmNone, [&]() -> bool {
    EvaluateOutputs(Context, fields, r);
    return aRow(r);
  });
  return true;
}

bool TnxSqlSELECT::StreamRecords(TnxSqlContext* Context, TnxSqlTableProxy* aTarget,
                                 const std::function<bool(const std::uint8_t*)>& aRecord) {
  if (!IsBound() || !FResultTable) Bind(false, Context);
  if (!aTarget || !NeedsRun(Context) || FDistinct || !IsStraight(Context, aTarget)) return false;
  // The row loop cannot be told to stop from the record's end: a refused record leaves it by
  // this, which the row builder passes on after closing its ranges.
  struct TStop {};
  try {
    ProduceStraight(Context, aTarget, nullptr, [&](const std::uint8_t* aRec) {
      if (!aRecord(aRec)) throw TStop{};
    });
  } catch (const TStop&) {
  }
  return true;
}

bool TnxSqlSELECT::StreamRecordsCarryingBlobs(TnxSqlContext* Context, TnxSqlTableProxy* aTarget,
                                              const std::function<bool(const std::uint8_t*)>& aRecord,
                                              std::vector<TnxSqlFieldProxy*>& aBlobs) {
  aBlobs.clear();
  if (!IsBound() || !FResultTable) Bind(false, Context);
  // The BLOBs are read from the FROM tables' own rows: a derived table or a join would hand rows
  // of its own result (or a row made of nulls) in their place.
  if (!aTarget || !Context || !NeedsRun(Context) || FDistinct || !PlainSources()) return false;
  const std::vector<TnxSqlFieldProxy*> sources = OutputFields(Context);
  std::vector<TnxSqlFieldProxy*> blobs(static_cast<std::size_t>(aTarget->FieldCount()), nullptr);
  bool any = false;
  for (std::int32_t i = 0; i < aTarget->FieldCount(); ++i) {
    TnxSqlFieldProxy* f = aTarget->FieldNC(i);
    if (!f->IsBlob()) continue;
    TnxSqlFieldProxy* source = static_cast<std::size_t>(i) < sources.size() ? sources[static_cast<std::size_t>(i)] : nullptr;
    if (!CarriesBlob(source, f, Context)) return false;
    blobs[static_cast<std::size_t>(i)] = source;
    any = true;
  }
  if (!any || !IsStraight(Context, aTarget, &blobs)) return false;
  aBlobs = blobs;
  struct TStop {};
  try {
    ProduceStraight(
        Context, aTarget, nullptr,
        [&](const std::uint8_t* aRec) {
          if (!aRecord(aRec)) throw TStop{};
        },
        -1, false, &aBlobs);
  } catch (const TStop&) {
  }
  return true;
}

TnxSqlTableProxy* TnxSqlSELECT::StoredCopySource(TnxSqlContext* Context, std::vector<TnxSqlFieldProxy*>& aFields) {
  aFields.clear();
  if (!IsBound() || !FResultTable) Bind(false, Context);
  TnxSqlTableProxy* result = FResultTable.get();
  if (!NeedsRun(Context) || FDistinct || FCondExpWhere || FTableRefList->Count() != 1 || !PlainSources() ||
      !IsStraight(Context, result))
    return nullptr;
  // A named table's records are its rows; a view's result table may hold its rows in memory.
  TnxSqlTableRef* ref = FTableRefList->Item(0);
  if (!ref->IsNamedTable()) return nullptr;
  ref->Prepare(Context);
  TnxSqlTableProxy* t = ref->ResultTable();
  if (!t || t->IsMetaTable() || t->HoldsRecords()) return nullptr;
  std::vector<TnxSqlFieldProxy*> fields = OutputFields(Context);
  if (fields.size() != static_cast<std::size_t>(result->FieldCount())) return nullptr;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    TnxSqlFieldProxy* f = fields[i];
    if (!f || f->OwnerTable() != t || !SameStoredForm(f, result->FieldNC(static_cast<std::int32_t>(i)), Context))
      return nullptr;
    const TnxSqlFieldProxy::TRecordPlace* p = f->Place();
    if (!p || p->Record != t->RecordBufferSlot()) return nullptr;
  }
  // As the row builder reads a scan in no particular order: block by block, not through an index.
  // A table that cannot leave its index is refused its runs by the cursor.
  try {
    t->SetIndex(std::string());
  } catch (const EnxSqlDatabaseProxyException&) {
  }
  aFields = std::move(fields);
  return t;
}

void TnxSqlSELECT::EffectiveLimits(TnxSqlContext* Context) {
  // TOP given as expressions (parameters) is read for every execution.
  auto valueOf = [&](TnxSqlSimpleExpression* aExp, std::int32_t aFixed) -> std::int32_t {
    if (!aExp) return aFixed;
    TVariant v = aExp->GetValue(Context);
    if (v.IsNull() || v.IsEmpty()) return -1;
    return v.AsInteger();
  };
  FLimitInt = valueOf(fLimitIntExp, FFixedLimitInt);
  FLimitStart = valueOf(fLimitStartExp, FFixedLimitStart);
  if (FLimitInt < -1 || (fLimitIntExp && FLimitInt < 0)) throw EnxInternalSQLException("TOP must specify a value >= 0");
  if (FLimitInt != -1 && FLimitStart != -1 && FLimitStart < 1)
    throw EnxInternalSQLException("The optional start value on TOP must be 1 or greater");
}

bool TnxSqlSELECT::NumbersSystemRows() {
  if (FColumnList.Count() < 1) return false;
  auto* e = nxSqlNodeAs<TnxSqlSimpleExpression>(FColumnList.GetColumn(0)->Info());
  auto* f = e ? nxSqlNodeAs<TnxSqlFacFunc>(e->SingleFactor()) : nullptr;
  return f && dynamic_cast<TnxSqlsfSystemRow*>(f->ScalarFunc());
}

void TnxSqlSELECT::NumberSystemRows(TnxSqlRows& aRows) {
  // SYSTEM_ROW# as the first result column numbers the rows as they stand; elsewhere it is Null.
  if (aRows.empty() || !NumbersSystemRows()) return;
  for (std::size_t i = 0; i < aRows.size(); ++i) aRows[i][0] = TVariant(static_cast<std::int32_t>(i + 1));
}

TnxSqlRows TnxSqlSELECT::ComputeRows(TnxSqlContext* Context) {
  FPartialRows = false;
  EffectiveLimits(Context);
  TnxSqlRows rows;
  bool grouped = FGroupColumnList || FHaveAggregates || FCondExpHaving;
  if (grouped) {
    rows = ProduceGrouped(Context);
  } else {
    // Without DISTINCT and ORDER BY the first rows are the answer: the builder stops after them.
    std::int64_t stop = -1;
    if (!FDistinct && FSortKeys.empty() && FLimitInt >= 0 && !FLimitPercent)
      stop = static_cast<std::int64_t>(FLimitInt) + std::max(0, FLimitStart - 1);
    // EXISTS only asks whether a row is left after the rows TOP skips: that many rows answer it,
    // in any order (with DISTINCT only when nothing is skipped).
    if (FExistenceOnly && !FLimitPercent) {
      const std::int64_t need = std::max(1, FLimitStart);
      if (!FDistinct || need == 1) {
        stop = stop < 0 ? need : std::min(stop, need);
        FPartialRows = true;
      }
    }
    // TOP 0 reads nothing.
    if (!(FLimitInt == 0 && !FLimitPercent)) rows = ProducePlain(Context, stop);
  }
  if (FDistinct) {
    if (GetVerboseLogging()) LogVerbose("*** Distinct query");
    // The plain rows without ORDER BY columns of their own were made distinct while read.
    if (grouped || !FHiddenOrder.empty()) nxSqlDistinctRows(rows, DistinctCompare());
  }
  // Plain rows read through an index in the order asked for are in that order already (and TOP
  // stopped the reading after its rows): a stable sort would leave them as they are.
  const bool inOrder = !grouped && !FDistinct && FRowBuilder && FRowBuilder->SortedState != ssUnordered;
  if (!FSortKeys.empty() && !inOrder) {
    if (GetLogging()) LogNormal("No existing index that matched the ORDER BY clause was found - sorting results");
    nxSqlSortRows(rows, FSortKeys);
  }
  ApplyTop(rows);
  NumberSystemRows(rows);
  return rows;
}

TnxErrorCode TnxSqlSELECT::Execute(TnxSqlContext* Context, bool& aLiveResult, TnxAbstractCursor*& aCursor,
                                   std::int32_t& RecordsRead, std::int32_t& RowsAffected) {
  (void)RowsAffected;
  if (!FTargetTableStr.empty()) return ExecuteInto(Context, aCursor, RecordsRead);
  if (aLiveResult && !FIsDependent) {
    if (std::unique_ptr<TnxSqlTableProxy> live = TryLiveResult(Context)) {
      if (aCursor) TnxAbstractServerObject::Close(aCursor);
      aCursor = live->Cursor();
      live->SetLeaveCursorOpen(true);
      return 0;
    }
  }
  std::int64_t before = Context ? Context->RecordsRead : 0;
  TnxSqlTableProxy* t = GetResultTable(Context, true);
  aLiveResult = false;
  if (aCursor) TnxAbstractServerObject::Close(aCursor);
  aCursor = t->Cursor();
  t->SetLeaveCursorOpen(true);
  // The cursor goes to the caller; the next execution makes a new result.
  FResultTable.reset();
  HaveData = false;
  Bound = -1;
  std::int64_t read = static_cast<std::int64_t>(RecordsRead) + (Context ? Context->RecordsRead - before : 0);
  RecordsRead = static_cast<std::int32_t>(std::min<std::int64_t>(read, 2147483647));
  return 0;
}

std::unique_ptr<TnxSqlTableProxy> TnxSqlSELECT::TryLiveResult(TnxSqlContext* Context) {
  auto say = [&](const std::string& aLine) {
    if (GetLogging()) LogNormal(aLine);
  };
  say("Live result requested");
  auto refuse = [&](const std::string& aWhy) {
    say(aWhy + ", live request cannot be satisfied");
    return std::unique_ptr<TnxSqlTableProxy>();
  };
  if (!FTableRefList || FTableRefList->Count() != 1) return refuse("Request is for multi-table query");
  TnxSqlTableRef* ref = FTableRefList->Item(0);
  if (ref->TableExp() || ref->JoinTableExp() || ref->FTableNameStr.empty())
    return refuse("Outermost table is an intermediate result");
  // The table's own cursor would show its columns under their own names.
  if (ref->ColumnList()) return refuse("Columns are renamed");
  if (FGroupColumnList || FCondExpHaving) return refuse("Query is grouped");
  if (FFixedLimitInt >= 0 || fLimitIntExp) return refuse("Request is limited");
  if (FDistinct) return refuse("Request is for distinct values");
  // The table's own cursor has no row numbers: the rows are made and numbered instead.
  if (NumbersSystemRows()) return refuse("Request numbers its rows");
  // The cursor handed out reads the base table in an index's order: an ordered query is served
  // only by an index of that order (found once the table is open).
  std::string star;
  // The list as written: binding replaces a star by the columns it stands for. All columns are
  // served by the table's own cursor, a list of columns through a mapping cursor over it.
  TnxSqlSelectionList* written = fOrigSelectionList ? fOrigSelectionList : FSelectionList;
  if (!written || written->Count() == 0) return refuse("Query selects no columns");
  const bool allColumns = written->Count() == 1 && written->Selection(0)->IsWildcard(star) &&
                          (star.empty() || nxSqlSameText(nxSqlUnquote(star), ref->Qualifier()));
  std::string where;
  if (FCondExpWhere) {
    where = FCondExpWhere->ToString();
    // The filter runs over the cursor's records alone, where a sub-query has no outer row.
    std::string upper = where;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
    if (upper.find("SELECT") != std::string::npos) return refuse("Query has sub query");
  }
  TnxSqlDatabaseProxy* db = Context ? Context->DatabaseProxy() : nullptr;
  if (!db) db = BindingDatabase();
  if (!db || !ref->FDatabaseNameStr.empty()) return refuse("Table is not part of the current default database");
  std::unique_ptr<TnxSqlTableProxy> live(
      db->TableByName(nullptr, "", nxSqlUnquote(ref->FTableNameStr), ref->FAliasStr, somWriteShared, false, ""));
  if (!live) return refuse("Table cannot be opened for writing");
  if (dynamic_cast<TnxSqlDicTable*>(live.get())) return refuse("Request is for a system table");
  if (live->IsWrapper() || !live->Cursor()) return refuse("Table is a cursor wrapper");
  std::string orderIndex;
  if (FOrderList && FOrderList->Count() > 0) {
    orderIndex = nxSqlLiveOrderIndex(FOrderList, FSelectionList, live.get());
    if (orderIndex.empty()) return refuse("Query is ordered in a way that does not match an existing index");
    say("Found matching index:" + orderIndex);
    live->SetIndex(orderIndex);
  }
  std::vector<TnxSqlLiveColumn> columns;
  if (!allColumns) {
    const std::string why = nxSqlLiveColumns(Context, written, FSelectionList, live.get(), columns);
    if (!why.empty()) return refuse(why);
  }
  if (!where.empty()) {
    // The filter reads WHERE back from its text: what the client edits through is exactly what
    // the text says, as every other reader of the statement sees it.
    std::shared_ptr<TnxSqlColumnCalculator> calc;
    try {
      // No database: the filter lives with the cursor, which may outlive the statement and its
      // database proxy, and a condition without sub-queries reads only the record.
      calc = std::make_shared<TnxSqlColumnCalculator>(live->FieldsDescriptor(), nullptr, where);
    } catch (const Exception&) {
      return refuse("Not able to build valid SQL filter");
    }
    TnxCallbackFilterDescriptor filter(nullptr, [calc](void*, const std::uint8_t* aRecord) { return calc->IsTrue(aRecord); });
    TnxFilterID id = 0;
    TnxSqlAbstractCursor* c = live->Cursor();
    TnxErrorCode r = c->FilterAddCustom(&filter, id);
    if (r == 0) r = c->FilterActivate(id);
    if (r != 0) return refuse("Not able to build valid SQL filter");
  }
  if (!allColumns) {
    TnxSqlAbstractCursor* mapped = nullptr;
    try {
      mapped = nxSqlMakeLiveMappingCursor(live.get(), std::move(columns), orderIndex);
    } catch (const Exception&) {
      return refuse("Not able to map the requested columns");
    }
    live.reset(new TnxSqlTableProxy(nullptr, db, mapped, live->Name(), ref->FAliasStr, somWriteShared, false));
  }
  say("Result is live");
  return live;
}

TVariant TnxSqlSELECT::GetScalarValue(TnxSqlContext* Context) {
  TnxSqlTableProxy* t = GetResultTable(Context, true);
  if (!t->First()) return TVariant::Null();
  TVariant v = t->FieldNC(0)->GetValue();
  if (t->Next()) nxSqlRaiseScalarRows(this, v, t->FieldNC(0)->GetValue());
  return v;
}

bool TnxSqlSELECT::Exists(TnxSqlContext* Context) {
  // A run for this test reads only as many rows as the answer needs; its result is then partial
  // and serves no other use.
  FExistenceOnly = true;
  struct TReset {
    bool& B;
    ~TReset() { B = false; }
  } reset{FExistenceOnly};
  return GetResultTable(Context, true)->First();
}

TnxSqlTriStateBool TnxSqlSELECT::InResult(TnxSqlContext* Context, const TVariant& aValue) {
  TnxSqlTableProxy* t = GetResultTable(Context, true);
  TnxSqlFieldProxy* f = t->FieldNC(0);
  const TnxFieldType type = f->GetType();
  // Only exact equalities hash: integers against integers, texts against texts (trailing blanks
  // do not count, as in the comparison); numbers with a tolerance and mixed kinds are scanned.
  const bool integral = type == nxtByte || type == nxtWord16 || type == nxtWord32 || type == nxtInt8 ||
                        type == nxtInt16 || type == nxtInt32 || type == nxtInt64 || type == nxtAutoInc;
  const bool text = nxSqlIsTextType(type);
  // A Null value is unknown; any other value is in the rows or not, whatever Null rows there are
  // besides (a Null row equals nothing), so that NOT IN finds the values that no row holds.
  if (aValue.IsNull() || aValue.IsEmpty()) return tsbUnknown;
  // A correlated query's rows are hashed once they serve a second outer row (see NoteOuterKey).
  const bool once = FIsDependent && FOuterKeyReuses == 0;
  if (once || !(integral || text) || !(integral ? aValue.IsOrdinal() : aValue.IsString()))
    return Quantified(Context, roEQ, aValue, false) == tsbTrue ? tsbTrue : tsbFalse;
  if (!FInHash) {
    FInHash = std::make_unique<TnxSqlUniqueVariantList>(f->GetLocaleDesc());
    std::int64_t n = 0;
    for (bool ok = t->First(); ok; ok = t->Next()) {
      if ((++n & 1023) == 0) nxCheckThreadTimeout();
      TVariant v = f->GetValue();
      if (!v.IsNull() && !v.IsEmpty()) FInHash->AddValue(text ? TVariant(nxSqlTrimRightSpaces(v.AsString())) : v);
    }
  }
  return FInHash->Contains(text ? TVariant(nxSqlTrimRightSpaces(aValue.AsString())) : aValue) ? tsbTrue : tsbFalse;
}

TnxSqlTriStateBool TnxSqlSELECT::Quantified(TnxSqlContext* Context, TnxSqlRelOp aOp, const TVariant& aValue, bool aAll) {
  TnxSqlTableProxy* t = GetResultTable(Context, true);
  TnxSqlFieldProxy* f = t->FieldNC(0);
  TnxLocaleDescriptor* loc = f->GetLocaleDesc();
  if ((!FIsDependent || FOuterKeyReuses > 0) && (aOp == roL || aOp == roLE || aOp == roG || aOp == roGE)) {
    TExtremes& x = FExtremes;
    if (!x.Built) {
      std::int64_t n = 0;
      for (bool ok = t->First(); ok; ok = t->Next()) {
        if ((++n & 1023) == 0) nxCheckThreadTimeout();
        x.HasRows = true;
        TVariant v = f->GetValue();
        if (v.IsNull() || v.IsEmpty()) {
          x.HasNull = true;
          continue;
        }
        if (!x.HasValue || nxSqlCompareVariants(roL, v, x.Least, loc, loc, true, true, true)) x.Least = v;
        if (!x.HasValue || nxSqlCompareVariants(roG, v, x.Greatest, loc, loc, true, true, true)) x.Greatest = v;
        x.HasValue = true;
      }
      x.Built = true;
    }
    if (!x.HasRows) return aAll ? tsbTrue : tsbFalse;
    if (aValue.IsNull() || aValue.IsEmpty() || !x.HasValue) return tsbUnknown;
    // Some row is below x exactly when the least one is; every row is below x when the greatest is.
    const bool below = aOp == roG || aOp == roGE;
    const TVariant& extreme = below == aAll ? x.Greatest : x.Least;
    const bool holds = nxSqlCompareVariants(aOp, aValue, extreme, loc, loc, true, true, true);
    if (aAll && !holds) return tsbFalse;
    if (!aAll && holds) return tsbTrue;
    return x.HasNull ? tsbUnknown : (aAll ? tsbTrue : tsbFalse);
  }
  bool sawUnknown = false;
  std::int64_t n = 0;
  for (bool ok = t->First(); ok; ok = t->Next()) {
    if ((++n & 1023) == 0) nxCheckThreadTimeout();
    TVariant v = f->GetValue();
    if (aValue.IsNull() || aValue.IsEmpty() || v.IsNull() || v.IsEmpty()) {
      sawUnknown = true;
      continue;
    }
    bool holds = nxSqlCompareVariants(aOp, aValue, v, loc, loc, true, true, true);
    if (aAll && !holds) return tsbFalse;
    if (!aAll && holds) return tsbTrue;
  }
  if (sawUnknown) return tsbUnknown;
  // No row: ANY is false and ALL is true.
  return aAll ? tsbTrue : tsbFalse;
}

TnxFieldType TnxSqlSELECT::GetType(TnxSqlContext* Context) {
  if (!IsBound() || !FResultTable) Bind(true, Context);
  return FResultTable->FieldNC(0)->GetType();
}
std::int32_t TnxSqlSELECT::GetSize(TnxSqlContext* Context) {
  if (!IsBound() || !FResultTable) Bind(true, Context);
  return FResultTable->FieldNC(0)->GetSize();
}
std::int32_t TnxSqlSELECT::GetDecimals(TnxSqlContext* Context) {
  if (!IsBound() || !FResultTable) Bind(true, Context);
  return FResultTable->FieldNC(0)->GetDecimals();
}

bool TnxSqlSELECT::WhereIsValidFilterStatement() { return FCondExpWhere && FCondExpWhere->IsValidFilterStatement(); }
void TnxSqlSELECT::BindWhere(TnxSqlContext* aContext) {
  if (FCondExpWhere) FCondExpWhere->Validate(aContext);
}
TnxSqlTriStateBool TnxSqlSELECT::EvaluateWhere(TnxSqlContext* Context) {
  if (!FCondExpWhere) throw EnxInternalSQLException("No WHERE clause in SQL expression");
  return FCondExpWhere->AsBoolean(Context);
}
TVariant TnxSqlSELECT::EvaluateFirst(TnxSqlContext* Context) {
  if (!FCondExpWhere) throw EnxInternalSQLException("No WHERE clause in SQL expression");
  return FCondExpWhere->GetValue(Context);
}

bool TnxSqlSELECT::RefersTo(const std::string& aTableName) {
  for (std::int32_t i = 0; i < FTableRefList->Count(); ++i)
    if (nxSqlSameText(nxSqlUnquote(FTableRefList->Item(i)->FTableNameStr), aTableName)) return true;
  return false;
}

// ---- Node boilerplate ------------------------------------------------------------------------------

void TnxSqlSELECT::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlSELECT*>(Source);
  if (!s) RaiseNotCompatible(Source);
  Unbind();
  FreeClauses();
  FDistinct = s->FDistinct;
  FFixedLimitInt = s->FFixedLimitInt;
  FFixedLimitStart = s->FFixedLimitStart;
  fLimitIntExp = nxSqlCloneOf(s->fLimitIntExp, this);
  fLimitStartExp = nxSqlCloneOf(s->fLimitStartExp, this);
  FLimitPercent = s->FLimitPercent;
  FTargetTableStr = s->FTargetTableStr;
  FTargetDatabaseStr = s->FTargetDatabaseStr;
  TnxSqlSelectionList* written = s->fOrigSelectionList ? s->fOrigSelectionList : s->FSelectionList;
  FSelectionList = static_cast<TnxSqlSelectionList*>(written->Clone(this));
  FTableRefList = static_cast<TnxSqlTableRefList*>(s->FTableRefList->Clone(this));
  FCondExpWhere = nxSqlCloneOf(s->FCondExpWhere, this);
  FCondExpHaving = nxSqlCloneOf(s->FCondExpHaving, this);
  FGroupColumnList = nxSqlCloneOf(s->FGroupColumnList, this);
  FOrderList = nxSqlCloneOf(s->FOrderList, this);
}

TnxSqlNode* TnxSqlSELECT::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlSELECT(AParent);
  n->Assign(this);
  return n;
}

bool TnxSqlSELECT::Equals(TnxSqlNode* ANode) {
  auto* s = dynamic_cast<TnxSqlSELECT*>(ANode);
  if (!s || s->FDistinct != FDistinct) return false;
  if (!nxSqlSameText(FTargetTableStr, s->FTargetTableStr) || !nxSqlSameText(FTargetDatabaseStr, s->FTargetDatabaseStr))
    return false;
  // Queries that differ only in their TOP give different rows.
  if (s->FFixedLimitInt != FFixedLimitInt || s->FFixedLimitStart != FFixedLimitStart ||
      s->FLimitPercent != FLimitPercent || !NodesIdentical(fLimitIntExp, s->fLimitIntExp) ||
      !NodesIdentical(fLimitStartExp, s->fLimitStartExp))
    return false;
  TnxSqlSelectionList* a = fOrigSelectionList ? fOrigSelectionList : FSelectionList;
  TnxSqlSelectionList* b = s->fOrigSelectionList ? s->fOrigSelectionList : s->FSelectionList;
  return TnxSqlNodeList::Identical(a, b) && TnxSqlNodeList::Identical(FTableRefList, s->FTableRefList) &&
         NodesIdentical(FCondExpWhere, s->FCondExpWhere) && NodesIdentical(FGroupColumnList, s->FGroupColumnList) &&
         NodesIdentical(FCondExpHaving, s->FCondExpHaving) && NodesIdentical(FOrderList, s->FOrderList);
}

std::string TnxSqlSELECT::ToString() {
  std::string s = "SELECT";
  if (FDistinct) s += " DISTINCT";
  if (FFixedLimitInt >= 0 || fLimitIntExp) {
    s += " TOP" + (fLimitIntExp ? fLimitIntExp->ToString() : " " + std::to_string(FFixedLimitInt));
    // PERCENT belongs to the count: the language reads it before the start.
    if (FLimitPercent) s += " PERCENT";
    if (fLimitStartExp) s += "," + fLimitStartExp->ToString();
    else if (FFixedLimitStart >= 1) s += ", " + std::to_string(FFixedLimitStart);
  }
  TnxSqlSelectionList* list = fOrigSelectionList ? fOrigSelectionList : FSelectionList;
  for (std::int32_t i = 0; i < list->Count(); ++i) {
    std::string item = list->Selection(i)->ToString();
    if (item.find_first_not_of(' ') == std::string::npos) item = " *";
    std::string table;
    if (list->Selection(i)->IsWildcard(table) && !table.empty()) item = " " + nxSqlQuotedName(table) + ".*";
    s += (i ? "," : "") + item;
  }
  if (!FTargetTableStr.empty()) s += " INTO " + (FTargetDatabaseStr.empty() ? std::string() : nxSqlQuotedName(FTargetDatabaseStr) + ".") +
         nxSqlQuotedName(FTargetTableStr);
  if (FTableRefList->Count() > 0) {
    s += " FROM";
    for (std::int32_t i = 0; i < FTableRefList->Count(); ++i) s += (i ? "," : "") + FTableRefList->Item(i)->ToString();
  }
  if (FCondExpWhere) s += " WHERE" + FCondExpWhere->ToString();
  if (FGroupColumnList) {
    s += " GROUP BY";
    for (std::int32_t i = 0; i < FGroupColumnList->Count(); ++i) s += (i ? "," : "") + FGroupColumnList->ColumnText(i);
  }
  if (FCondExpHaving) s += " HAVING" + FCondExpHaving->ToString();
  if (FOrderList) s += FOrderList->OrderByText();
  return s;
}

void TnxSqlSELECT::Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) {
  if (!IncludeNested) return;
  Callback(this, UserData);
  if (fLimitIntExp) fLimitIntExp->Traverse(Callback, UserData, IncludeNested);
  if (fLimitStartExp) fLimitStartExp->Traverse(Callback, UserData, IncludeNested);
  FSelectionList->Traverse(Callback, UserData, IncludeNested);
  FTableRefList->Traverse(Callback, UserData, IncludeNested);
  if (FCondExpWhere) FCondExpWhere->Traverse(Callback, UserData, IncludeNested);
  if (FGroupColumnList) FGroupColumnList->Traverse(Callback, UserData, IncludeNested);
  if (FCondExpHaving) FCondExpHaving->Traverse(Callback, UserData, IncludeNested);
  if (FOrderList) FOrderList->Traverse(Callback, UserData, IncludeNested);
}

void TnxSqlSELECT::SaveToStream(TnxSqlPSMWriter& Stream) {
  Stream.WriteBool(FDistinct);
  Stream.WriteInt(FFixedLimitInt);
  Stream.WriteInt(FFixedLimitStart);
  nxSqlWriteOptNode(Stream, fLimitIntExp);
  nxSqlWriteOptNode(Stream, fLimitStartExp);
  Stream.WriteBool(FLimitPercent);
  Stream.WriteNode(fOrigSelectionList ? fOrigSelectionList : FSelectionList);
  Stream.WriteNode(FTableRefList);
  nxSqlWriteOptNode(Stream, FCondExpWhere);
  nxSqlWriteOptNode(Stream, FGroupColumnList);
  nxSqlWriteOptNode(Stream, FCondExpHaving);
  nxSqlWriteOptNode(Stream, FOrderList);
  Stream.WriteLString(FTargetTableStr);
  Stream.WriteLString(FTargetDatabaseStr);
}

void TnxSqlSELECT::LoadFromStream(TnxSqlPSMReader& Stream) {
  Unbind();
  FreeClauses();
  FDistinct = Stream.ReadBool();
  FFixedLimitInt = Stream.ReadInt();
  FFixedLimitStart = Stream.ReadInt();
  fLimitIntExp = nxSqlReadOptNodeOf<TnxSqlSimpleExpression>(Stream, this);
  fLimitStartExp = nxSqlReadOptNodeOf<TnxSqlSimpleExpression>(Stream, this);
  FLimitPercent = Stream.ReadBool();
  FSelectionList = nxSqlReadNodeOf<TnxSqlSelectionList>(Stream, this);
  FTableRefList = nxSqlReadNodeOf<TnxSqlTableRefList>(Stream, this);
  FCondExpWhere = nxSqlReadOptNodeOf<TnxSqlCondExp>(Stream, this);
  FGroupColumnList = nxSqlReadOptNodeOf<TnxSqlGroupColumnList>(Stream, this);
  FCondExpHaving = nxSqlReadOptNodeOf<TnxSqlCondExp>(Stream, this);
  FOrderList = nxSqlReadOptNodeOf<TnxSqlOrderList>(Stream, this);
  FTargetTableStr.clear();
  FTargetDatabaseStr.clear();
  if (Stream.Version() > 2) {
    FTargetTableStr = Stream.ReadLString();
    FTargetDatabaseStr = Stream.ReadLString();
  }
}

}  // namespace korvi
