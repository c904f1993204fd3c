#include "engine/sqleval/nxsqlTableExpSubquery.h"

#include "engine/storage/nxsrTypes.h"
#include "rtl/Format.h"

namespace korvi {

namespace {

template <class T>
void AdoptSubqueryPart(T*& aSlot, T* aValue, TnxSqlNode* aParent) {
  if (aSlot == aValue) return;
  delete aSlot;
  aSlot = aValue;
  if (aValue) aValue->SetParent(aParent);
}

bool IsNullValue(const TVariant& v) { return v.IsNull() || v.IsEmpty(); }

// Equality of a value with a column value under the column's collation.
bool SubqueryValuesEqual(const TVariant& a, const TVariant& b, TnxLocaleDescriptor* aLocale) {
  return nxSqlCompareVariants(roEQ, a, b, aLocale, aLocale, true, true, true);
}

}  // namespace

// ---- Shared part -----------------------------------------------------------------------------------

bool nxSqlQueryDependsOn(TnxSqlSELECT* aQuery, TnxSqlContext* Context, TnxSqlTableProxy* Table) {
  if (!aQuery || !Table) return false;
  try {
    aQuery->GetResultTable(Context, false);
  } catch (const EnxBaseException&) {
    // A query that cannot bind yet is taken as reading every table: it waits for the full row.
    return true;
  }
  if (!aQuery->IsDependent()) return false;
  bool found = false;
  aQuery->Traverse(
      [&](TnxSqlNode* aNode, void*) {
        if (found) return;
        if (auto* ref = dynamic_cast<TnxSqlFieldRef*>(aNode)) {
          TnxSqlFieldProxy* f = nullptr;
          try {
            f = ref->GetField(Context, false);
          } catch (const EnxBaseException&) {
            f = nullptr;
          }
          if (f && f->OwnerTable() == Table) found = true;
        }
      },
      nullptr, true);
  return found;
}

bool nxSqlQueryRefersTo(TnxSqlSELECT* aQuery, const std::string& aTableName, const std::string* aColumnName) {
  if (!aQuery) return false;
  bool found = false;
  aQuery->Traverse(
      [&](TnxSqlNode* aNode, void*) {
        auto* ref = dynamic_cast<TnxSqlFieldRef*>(aNode);
        if (found || !ref) return;
        if (aColumnName) found = ref->RefersTo(aTableName, *aColumnName);
        else found = ref->RefersTo(aTableName);
      },
      nullptr, true);
  return found;
}

void TnxSqlCPQuery::SetQuery(TnxSqlSELECT* v) { AdoptSubqueryPart(FQuery, v, this); }
void TnxSqlCPQuery::SetSimpleExp(TnxSqlSimpleExpression* v) { AdoptSubqueryPart(FSimpleExp, v, this); }

void TnxSqlCPQuery::ClearQuery() {
  delete FSimpleExp;
  delete FQuery;
  FSimpleExp = nullptr;
  FQuery = nullptr;
}

bool TnxSqlCPQuery::IsDeterministic(TnxSqlContext* Context, bool aWithinRow) {
  // A query reads tables that may change between statements; within a row it gives one answer.
  return aWithinRow && (!FSimpleExp || FSimpleExp->IsDeterministic(Context, aWithinRow));
}
bool TnxSqlCPQuery::RefersTo(const std::string& aTableName) {
  return (FSimpleExp && FSimpleExp->RefersTo(aTableName)) || nxSqlQueryRefersTo(FQuery, aTableName, nullptr);
}
bool TnxSqlCPQuery::RefersTo2(const std::string& aTableName, const std::string& aColumnName) {
  return (FSimpleExp && FSimpleExp->RefersTo2(aTableName, aColumnName)) ||
         nxSqlQueryRefersTo(FQuery, aTableName, &aColumnName);
}
bool TnxSqlCPQuery::RefersToContextVars(TnxSqlContext* Context) {
  if (FSimpleExp && FSimpleExp->RefersToContextVars(Context)) return true;
  bool found = false;
  if (FQuery)
    FQuery->Traverse(
        [&](TnxSqlNode* aNode, void*) {
          if (auto* ref = dynamic_cast<TnxSqlFieldRef*>(aNode); ref && !found) found = ref->RefersToContextVar(Context);
        },
        nullptr, true);
  return found;
}
bool TnxSqlCPQuery::DependsOn(TnxSqlContext* Context, TnxSqlTableProxy* Table) {
  return (FSimpleExp && FSimpleExp->DependsOn(Context, Table)) || nxSqlQueryDependsOn(FQuery, Context, Table);
}
bool TnxSqlCPQuery::IsCorrelatedSubquery(TnxSqlContext* Context) {
  if (!FQuery) return false;
  FQuery->GetResultTable(Context, false);
  return FQuery->IsDependent();
}
void TnxSqlCPQuery::Unbind() {
  if (FSimpleExp) FSimpleExp->Unbind();
  if (FQuery) FQuery->Unbind();
  TypeChecked = false;
}
void TnxSqlCPQuery::Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) {
  Callback(this, UserData);
  if (FSimpleExp) FSimpleExp->Traverse(Callback, UserData, IncludeNested);
  // The query's own nodes belong to it (its aggregates are not the enclosing query's).
  if (FQuery) FQuery->Traverse(Callback, UserData, IncludeNested);
}
void TnxSqlCPQuery::AssignQuery(TnxSqlCPQuery* aSource) {
  ClearQuery();
  SetSimpleExp(nxSqlCloneOf(aSource->FSimpleExp, this));
  SetQuery(nxSqlCloneOf(aSource->FQuery, this));
  TypeChecked = false;
}
bool TnxSqlCPQuery::QueryEquals(TnxSqlCPQuery* aOther) {
  return aOther && NodesIdentical(FSimpleExp, aOther->FSimpleExp) && NodesIdentical(FQuery, aOther->FQuery);
}
std::string TnxSqlCPQuery::QueryText() { return " (" + (FQuery ? FQuery->ToString() : std::string()) + ")"; }
void TnxSqlCPQuery::SaveQuery(TnxSqlPSMWriter& Stream) {
  nxSqlWriteOptNode(Stream, FSimpleExp);
  Stream.WriteNode(FQuery);
}
void TnxSqlCPQuery::LoadQuery(TnxSqlPSMReader& Stream) {
  ClearQuery();
  SetSimpleExp(nxSqlReadOptNodeOf<TnxSqlSimpleExpression>(Stream, this));
  SetQuery(nxSqlReadNodeOf<TnxSqlSELECT>(Stream, this));
}
void TnxSqlCPQuery::CheckSingleColumn(TnxSqlContext* Context) {
  TnxSqlTableProxy* t = FQuery->GetResultTable(Context, false);
  if (t->VisibleFieldCount() != 1) {
    if (dynamic_cast<TnxSqlCPInQuery*>(this))
      throw EnxInternalSQLException("Error in IN clause: Single-column query expected");
    throw EnxInternalSQLException("Single-column sub-query expected");
  }
  if (FSimpleExp && !FSimpleExp->IsNullLiteral()) {
    TnxFieldType right = FQuery->GetType(Context);
    FSimpleExp->MatchType(Context, right);
    nxSqlCheckComparable(this, FSimpleExp->GetType(Context), right, FSimpleExp->FLocation);
  }
}

// ---- EXISTS ----------------------------------------------------------------------------------------

TVariant TnxSqlCPExists::GetValue(TnxSqlContext* Context) { return TVariant(FQuery->Exists(Context)); }
void TnxSqlCPExists::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlCPExists*>(Source);
  if (!s) RaiseNotCompatible(Source);
  AssignQuery(s);
}
TnxSqlNode* TnxSqlCPExists::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlCPExists(AParent);
  n->Assign(this);
  return n;
}
bool TnxSqlCPExists::Equals(TnxSqlNode* ANode) { return QueryEquals(dynamic_cast<TnxSqlCPExists*>(ANode)); }
std::string TnxSqlCPExists::ToString() { return " EXISTS" + QueryText(); }
void TnxSqlCPExists::Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) {
  TnxSqlCPQuery::Traverse(Callback, UserData, IncludeNested);
}
void TnxSqlCPExists::SaveToStream(TnxSqlPSMWriter& Stream) { SaveQuery(Stream); }
void TnxSqlCPExists::LoadFromStream(TnxSqlPSMReader& Stream) { LoadQuery(Stream); }

// ---- UNIQUE ----------------------------------------------------------------------------------------

TVariant TnxSqlCPUnique::GetValue(TnxSqlContext* Context) {
  TnxSqlTableProxy* t = FQuery->GetResultTable(Context, true);
  const std::int32_t n = t->VisibleFieldCount();
  std::vector<std::vector<TVariant>> rows;
  std::vector<TnxLocaleDescriptor*> locales;
  for (std::int32_t i = 0; i < n; ++i) locales.push_back(t->FieldNC(i)->GetLocaleDesc());
  std::int64_t steps = 0;
  for (bool ok = t->First(); ok; ok = t->Next()) {
    std::vector<TVariant> row;
    bool hasNull = false;
    for (std::int32_t i = 0; i < n && !hasNull; ++i) {
      row.push_back(t->FieldNC(i)->GetValue());
      hasNull = IsNullValue(row.back());
    }
    // A row with a Null equals no other row.
    if (hasNull) continue;
    for (const auto& other : rows) {
      if ((++steps & 1023) == 0) nxCheckThreadTimeout();
      bool same = true;
      for (std::int32_t i = 0; i < n && same; ++i)
        same = SubqueryValuesEqual(row[static_cast<std::size_t>(i)], other[static_cast<std::size_t>(i)],
                                   locales[static_cast<std::size_t>(i)]);
      if (same) return TVariant(false);
    }
    rows.push_back(std::move(row));
  }
  return TVariant(true);
}
void TnxSqlCPUnique::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlCPUnique*>(Source);
  if (!s) RaiseNotCompatible(Source);
  AssignQuery(s);
}
TnxSqlNode* TnxSqlCPUnique::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlCPUnique(AParent);
  n->Assign(this);
  return n;
}
bool TnxSqlCPUnique::Equals(TnxSqlNode* ANode) { return QueryEquals(dynamic_cast<TnxSqlCPUnique*>(ANode)); }
std::string TnxSqlCPUnique::ToString() { return " UNIQUE" + QueryText(); }
void TnxSqlCPUnique::Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) {
  TnxSqlCPQuery::Traverse(Callback, UserData, IncludeNested);
}
void TnxSqlCPUnique::SaveToStream(TnxSqlPSMWriter& Stream) { SaveQuery(Stream); }
void TnxSqlCPUnique::LoadFromStream(TnxSqlPSMReader& Stream) { LoadQuery(Stream); }

// ---- IN (query) ------------------------------------------------------------------------------------

void TnxSqlCPInQuery::CheckType(TnxSqlContext* Context) {
  CheckSingleColumn(Context);
  TypeChecked = true;
}
TVariant TnxSqlCPInQuery::GetValue(TnxSqlContext* Context) {
  if (!TypeChecked) CheckType(Context);
  TnxSqlTriStateBool r = FQuery->InResult(Context, FSimpleExp->GetValue(Context));
  if (r == tsbUnknown) return TVariant::Null();
  return TVariant((r == tsbTrue) != FNegated);
}
bool TnxSqlCPInQuery::IsNonNullFilterOn(const std::string& aTableName) {
  // x IN (...) is never true for a Null x; NOT IN may be true for an empty query.
  std::string t, c;
  return !FNegated && FSimpleExp && FSimpleExp->IsColumn(t, c) && nxSqlSameText(t, aTableName);
}
void TnxSqlCPInQuery::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlCPInQuery*>(Source);
  if (!s) RaiseNotCompatible(Source);
  AssignQuery(s);
  FNegated = s->FNegated;
}
TnxSqlNode* TnxSqlCPInQuery::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlCPInQuery(AParent);
  n->Assign(this);
  return n;
}
bool TnxSqlCPInQuery::Equals(TnxSqlNode* ANode) {
  auto* s = dynamic_cast<TnxSqlCPInQuery*>(ANode);
  return s && s->FNegated == FNegated && QueryEquals(s);
}
std::string TnxSqlCPInQuery::ToString() {
  return (FSimpleExp ? FSimpleExp->ToString() : std::string()) + (FNegated ? " NOT" : "") + " IN" + QueryText();
}
void TnxSqlCPInQuery::Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) {
  TnxSqlCPQuery::Traverse(Callback, UserData, IncludeNested);
}
void TnxSqlCPInQuery::SaveToStream(TnxSqlPSMWriter& Stream) {
  Stream.WriteBool(FNegated);
  SaveQuery(Stream);
}
void TnxSqlCPInQuery::LoadFromStream(TnxSqlPSMReader& Stream) {
  FNegated = Stream.ReadBool();
  LoadQuery(Stream);
  if (!FSimpleExp) throw EnxInternalSQLException("Stored-routine stream: node expected");
}

// ---- ANY, SOME and ALL -----------------------------------------------------------------------------

void TnxSqlCPQuantified::CheckType(TnxSqlContext* Context) {
  CheckSingleColumn(Context);
  TypeChecked = true;
}
TVariant TnxSqlCPQuantified::GetValue(TnxSqlContext* Context) {
  if (!TypeChecked) CheckType(Context);
  TnxSqlTriStateBool r = FQuery->Quantified(Context, FRelOp, FSimpleExp->GetValue(Context), FQuantifier == qtAll);
  if (r == tsbUnknown) return TVariant::Null();
  return TVariant(r == tsbTrue);
}
void TnxSqlCPQuantified::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlCPQuantified*>(Source);
  if (!s) RaiseNotCompatible(Source);
  AssignQuery(s);
  FRelOp = s->FRelOp;
  FQuantifier = s->FQuantifier;
}
TnxSqlNode* TnxSqlCPQuantified::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlCPQuantified(AParent);
  n->Assign(this);
  return n;
}
bool TnxSqlCPQuantified::Equals(TnxSqlNode* ANode) {
  auto* s = dynamic_cast<TnxSqlCPQuantified*>(ANode);
  return s && s->FRelOp == FRelOp && s->FQuantifier == FQuantifier && QueryEquals(s);
}
std::string TnxSqlCPQuantified::ToString() {
  static const char* const words[] = {" ALL", " ANY", " SOME"};
  return (FSimpleExp ? FSimpleExp->ToString() : std::string()) + " " + nxSqlRelOpText(FRelOp) + words[FQuantifier] +
         QueryText();
}
void TnxSqlCPQuantified::Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) {
  TnxSqlCPQuery::Traverse(Callback, UserData, IncludeNested);
}
void TnxSqlCPQuantified::SaveToStream(TnxSqlPSMWriter& Stream) {
  Stream.WriteInt(FRelOp);
  Stream.WriteInt(FQuantifier);
  SaveQuery(Stream);
}
void TnxSqlCPQuantified::LoadFromStream(TnxSqlPSMReader& Stream) {
  std::int32_t op = Stream.ReadInt();
  std::int32_t q = Stream.ReadInt();
  // Only the plain comparisons have a quantified form.
  if (op < roEQ || op > roNE || q < qtAll || q > qtSome)
    throw EnxInternalSQLException("Stored-routine stream: invalid quantified comparison");
  FRelOp = static_cast<TnxSqlRelOp>(op);
  FQuantifier = static_cast<TnxSqlQuantifier>(q);
  LoadQuery(Stream);
  if (!FSimpleExp) throw EnxInternalSQLException("Stored-routine stream: node expected");
}

// ---- MATCH -----------------------------------------------------------------------------------------

void TnxSqlCPMatch::CheckType(TnxSqlContext* Context) {
  CheckSingleColumn(Context);
  TypeChecked = true;
}
TVariant TnxSqlCPMatch::GetValue(TnxSqlContext* Context) {
  if (!TypeChecked) CheckType(Context);
  TVariant v = FSimpleExp->GetValue(Context);
  if (IsNullValue(v)) return TVariant(true);
  TnxSqlTableProxy* t = FQuery->GetResultTable(Context, true);
  TnxSqlFieldProxy* f = t->FieldNC(0);
  TnxLocaleDescriptor* loc = f->GetLocaleDesc();
  std::int32_t matches = 0;
  std::int64_t steps = 0;
  for (bool ok = t->First(); ok; ok = t->Next()) {
    if ((++steps & 1023) == 0) nxCheckThreadTimeout();
    TVariant r = f->GetValue();
    if (IsNullValue(r) || !SubqueryValuesEqual(v, r, loc)) continue;
    ++matches;
    if (!FUnique || matches > 1) break;
  }
  return TVariant(FUnique ? matches == 1 : matches > 0);
}
void TnxSqlCPMatch::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlCPMatch*>(Source);
  if (!s) RaiseNotCompatible(Source);
  AssignQuery(s);
  FUnique = s->FUnique;
  FKind = s->FKind;
}
TnxSqlNode* TnxSqlCPMatch::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlCPMatch(AParent);
  n->Assign(this);
  return n;
}
bool TnxSqlCPMatch::Equals(TnxSqlNode* ANode) {
  auto* s = dynamic_cast<TnxSqlCPMatch*>(ANode);
  return s && s->FUnique == FUnique && s->FKind == FKind && QueryEquals(s);
}
std::string TnxSqlCPMatch::ToString() {
  static const char* const kinds[] = {" SIMPLE", " PARTIAL", " FULL", ""};
  return (FSimpleExp ? FSimpleExp->ToString() : std::string()) + " MATCH" + (FUnique ? " UNIQUE" : "") + kinds[FKind] +
         QueryText();
}
void TnxSqlCPMatch::Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) {
  TnxSqlCPQuery::Traverse(Callback, UserData, IncludeNested);
}
void TnxSqlCPMatch::SaveToStream(TnxSqlPSMWriter& Stream) {
  Stream.WriteBool(FUnique);
  Stream.WriteInt(FKind);
  SaveQuery(Stream);
}
void TnxSqlCPMatch::LoadFromStream(TnxSqlPSMReader& Stream) {
  FUnique = Stream.ReadBool();
  std::int32_t k = Stream.ReadInt();
  if (k < mkSimple || k > mkUnspecified) throw EnxInternalSQLException("Stored-routine stream: invalid MATCH kind");
  FKind = static_cast<TnxSqlMatchKind>(k);
  LoadQuery(Stream);
  if (!FSimpleExp) throw EnxInternalSQLException("Stored-routine stream: node expected");
}

// ---- A query as a value ----------------------------------------------------------------------------

bool TnxSqlFacSubQuery::AcceptsOperand(TnxSqlNode* aOperand) { return dynamic_cast<TnxSqlSELECT*>(aOperand); }
void TnxSqlFacSubQuery::CheckType(TnxSqlContext* Context) {
  TnxSqlTableProxy* t = Query()->GetResultTable(Context, false);
  if (t->VisibleFieldCount() != 1)
    throw EnxSqlException("Single-value query expected:\"" + Trim(Query()->ToString()) + "\"");
  TnxSqlFac::CheckType(Context);
}
TVariant TnxSqlFacSubQuery::OperandValue(TnxSqlContext* Context) {
  if (!TypeKnown) CheckType(Context);
  return Query()->GetScalarValue(Context);
}
TnxLocaleDescriptor* TnxSqlFacSubQuery::GetLocaleDesc(TnxSqlContext* Context) {
  return Query()->GetResultTable(Context, false)->FieldNC(0)->GetLocaleDesc();
}
bool TnxSqlFacSubQuery::RefersTo(const std::string& aTableName) {
  return nxSqlQueryRefersTo(Query(), aTableName, nullptr);
}
bool TnxSqlFacSubQuery::RefersTo2(const std::string& aTableName, const std::string& aColumnName) {
  return nxSqlQueryRefersTo(Query(), aTableName, &aColumnName);
}
bool TnxSqlFacSubQuery::RefersToContextVars(TnxSqlContext* Context) {
  bool found = false;
  Query()->Traverse(
      [&](TnxSqlNode* aNode, void*) {
        if (auto* ref = dynamic_cast<TnxSqlFieldRef*>(aNode); ref && !found) found = ref->RefersToContextVar(Context);
      },
      nullptr, true);
  return found;
}
bool TnxSqlFacSubQuery::DependsOn(TnxSqlContext* Context, TnxSqlTableProxy* Table) {
  return nxSqlQueryDependsOn(Query(), Context, Table);
}
bool TnxSqlFacSubQuery::IsCorrelatedSubquery(TnxSqlContext* Context) {
  Query()->GetResultTable(Context, false);
  return Query()->IsDependent();
}
void TnxSqlFacSubQuery::Unbind() {
  if (Query()) Query()->Unbind();
  TypeKnown = false;
}
TnxSqlNode* TnxSqlFacSubQuery::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlFacSubQuery(AParent);
  n->Assign(this);
  return n;
}
std::string TnxSqlFacSubQuery::ToString() {
  return std::string(FUnaryMinus ? " - " : "") + " (" + (Query() ? Query()->ToString() : std::string()) + ")";
}

}  // namespace korvi
