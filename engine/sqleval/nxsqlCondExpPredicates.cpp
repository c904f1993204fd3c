#include "engine/sqleval/nxsqlCondExpPredicates.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <typeinfo>

#include "engine/base/nxllUtils.h"
#include "engine/sqleval/nxsqlCondExpAggregates.h"
#include "engine/sqleval/nxsqlCondExpExpr.h"
#include "engine/sqlrun/nxsqlFieldRef.h"
#include "engine/sqleval/nxsqlCondExpFunctions.h"
#include "rtl/CodePage.h"
#include "rtl/Format.h"

namespace korvi {

namespace {

void ReplaceOperand(TnxSqlSimpleExpression*& aSlot, TnxSqlSimpleExpression* aValue, TnxSqlNode* aParent) {
  if (aSlot == aValue) return;
  delete aSlot;
  aSlot = aValue;
  if (aValue) aValue->SetParent(aParent);
}

TnxSqlHasStaticValue StaticOf(TnxSqlContext* Context, std::initializer_list<TnxSqlSimpleExpression*> aParts) {
  TnxSqlHasStaticValue s = hsvYes;
  for (auto* p : aParts) {
    if (!p) continue;
    s = nxSqlCombineStatic(s, p->HasStaticValue(Context));
    if (s < hsvRow) return hsvNo;
  }
  return s;
}

}  // namespace

// ---- BETWEEN ---------------------------------------------------------------------------------------

void TnxSqlCPBetween::Clear() {
  delete FSimpleExp;
  delete FSimpleLow;
  delete FSimpleHigh;
  FSimpleExp = FSimpleLow = FSimpleHigh = nullptr;
}
void TnxSqlCPBetween::SetOperands(TnxSqlSimpleExpression* aExp, TnxSqlSimpleExpression* aLow,
                                  TnxSqlSimpleExpression* aHigh) {
  ReplaceOperand(FSimpleExp, aExp, this);
  ReplaceOperand(FSimpleLow, aLow, this);
  ReplaceOperand(FSimpleHigh, aHigh, this);
}
void TnxSqlCPBetween::CheckType(TnxSqlContext* Context) {
  TnxFieldType t = FSimpleExp->GetType(Context);
  FSimpleLow->MatchType(Context, t);
  FSimpleHigh->MatchType(Context, t);
  TypeChecked = true;
}
TVariant TnxSqlCPBetween::GetValue(TnxSqlContext* Context) {
  TVariant r;
  if (IsValueCached(Context, r)) return r;
  if (!TypeChecked) CheckType(Context);
  // Numbers on the typed path: each side as GetValue gives it, compared as the general values are.
  TnxSqlNumber n, lo, hi;
  bool ge = false, le = false;
  if (FSimpleExp->HasNumberPath(Context) && FSimpleLow->HasNumberPath(Context) &&
      FSimpleHigh->HasNumberPath(Context) && FSimpleExp->NumberValue(Context, n) &&
      (n.Kind == TnxSqlNumber::nkNull ||
       (FSimpleLow->NumberValue(Context, lo) &&
        (lo.Kind == TnxSqlNumber::nkNull ||
         (FSimpleHigh->NumberValue(Context, hi) &&
          (hi.Kind == TnxSqlNumber::nkNull ||
           (nxSqlNumberRelation(roGE, n, lo, ge) && nxSqlNumberRelation(roLE, n, hi, le)))))))) {
    if (n.Kind == TnxSqlNumber::nkNull || lo.Kind == TnxSqlNumber::nkNull || hi.Kind == TnxSqlNumber::nkNull)
      r = TVariant::Null();
    else
      r = TVariant((ge && le) != FNegated);
    SetCachedValue(Context, r);
    return r;
  }
  TVariant v = FSimpleExp->GetValue(Context);
  if (v.IsNull()) r = v;
  else {
    TVariant lo = FSimpleLow->GetValue(Context);
    if (lo.IsNull()) r = lo;
    else {
      TVariant hi = FSimpleHigh->GetValue(Context);
      if (hi.IsNull()) r = hi;
      else {
        TnxLocaleDescriptor* l = FSimpleExp->GetLocaleDesc(Context);
        bool in = nxSqlCompareVariants(roGE, v, lo, l, FSimpleLow->GetLocaleDesc(Context), false, false, true) &&
                  nxSqlCompareVariants(roLE, v, hi, l, FSimpleHigh->GetLocaleDesc(Context), false, false, true);
        r = TVariant(in != FNegated);
      }
    }
  }
  SetCachedValue(Context, r);
  return r;
}
void TnxSqlCPBetween::CheckIfStatic(TnxSqlContext* Context) {
  senHasStaticValue = hsvNo;
  senHasStaticValue = StaticOf(Context, {FSimpleExp, FSimpleLow, FSimpleHigh});
}
bool TnxSqlCPBetween::IsDeterministic(TnxSqlContext* C, bool w) {
  return FSimpleExp->IsDeterministic(C, w) && FSimpleLow->IsDeterministic(C, w) && FSimpleHigh->IsDeterministic(C, w);
}
bool TnxSqlCPBetween::RefersTo(const std::string& t) {
  return FSimpleExp->RefersTo(t) || FSimpleLow->RefersTo(t) || FSimpleHigh->RefersTo(t);
}
bool TnxSqlCPBetween::RefersTo2(const std::string& t, const std::string& c) {
  return FSimpleExp->RefersTo2(t, c) || FSimpleLow->RefersTo2(t, c) || FSimpleHigh->RefersTo2(t, c);
}
bool TnxSqlCPBetween::RefersToContextVars(TnxSqlContext* C) {
  return FSimpleExp->RefersToContextVars(C) || FSimpleLow->RefersToContextVars(C) || FSimpleHigh->RefersToContextVars(C);
}
bool TnxSqlCPBetween::DependsOn(TnxSqlContext* C, TnxSqlTableProxy* T) {
  return FSimpleExp->DependsOn(C, T) || FSimpleLow->DependsOn(C, T) || FSimpleHigh->DependsOn(C, T);
}
bool TnxSqlCPBetween::Simplify(TnxSqlContext* C) {
  return FSimpleExp->Simplify(C) || FSimpleLow->Simplify(C) || FSimpleHigh->Simplify(C);
}
void TnxSqlCPBetween::Unbind() {
  FSimpleExp->Unbind();
  FSimpleLow->Unbind();
  FSimpleHigh->Unbind();
}
void TnxSqlCPBetween::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlCPBetween*>(Source);
  if (!s) RaiseNotCompatible(Source);
  Clear();
  FNegated = s->FNegated;
  SetOperands(nxSqlCloneOf(s->FSimpleExp, this), nxSqlCloneOf(s->FSimpleLow, this), nxSqlCloneOf(s->FSimpleHigh, this));
  TypeChecked = false;
}
TnxSqlNode* TnxSqlCPBetween::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlCPBetween(AParent);
  n->Assign(this);
  return n;
}
bool TnxSqlCPBetween::Equals(TnxSqlNode* ANode) {
  auto* s = dynamic_cast<TnxSqlCPBetween*>(ANode);
  return s && s->FNegated == FNegated && NodesIdentical(FSimpleExp, s->FSimpleExp) &&
         NodesIdentical(FSimpleLow, s->FSimpleLow) && NodesIdentical(FSimpleHigh, s->FSimpleHigh);
}
std::string TnxSqlCPBetween::ToString() {
  return FSimpleExp->ToString() + (FNegated ? " NOT" : "") + " BETWEEN" + FSimpleLow->ToString() + " AND" +
         FSimpleHigh->ToString();
}
void TnxSqlCPBetween::Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) {
  Callback(this, UserData);
  FSimpleExp->Traverse(Callback, UserData, IncludeNested);
  FSimpleLow->Traverse(Callback, UserData, IncludeNested);
  FSimpleHigh->Traverse(Callback, UserData, IncludeNested);
}
void TnxSqlCPBetween::SaveToStream(TnxSqlPSMWriter& Stream) {
  Stream.WriteBool(FNegated);
  Stream.WriteNode(FSimpleExp);
  Stream.WriteNode(FSimpleLow);
  Stream.WriteNode(FSimpleHigh);
}
void TnxSqlCPBetween::LoadFromStream(TnxSqlPSMReader& Stream) {
  Clear();
  FNegated = Stream.ReadBool();
  FSimpleExp = nxSqlReadNodeOf<TnxSqlSimpleExpression>(Stream, this);
  FSimpleLow = nxSqlReadNodeOf<TnxSqlSimpleExpression>(Stream, this);
  FSimpleHigh = nxSqlReadNodeOf<TnxSqlSimpleExpression>(Stream, this);
}

// ---- IN --------------------------------------------------------------------------------------------

TnxSqlInSimple::TnxSqlInSimple(TnxSqlNode* AParent)
    : TnxSqlExprNode(AParent), FList(new TnxSqlSimpleExpressionList(this)) {}
TnxSqlInSimple::~TnxSqlInSimple() { delete FList; }

TnxFieldType TnxSqlInSimple::GetElementType(TnxSqlContext* Context) {
  for (std::int32_t i = 0; i < FList->Count(); ++i)
    if (!FList->GetItem(i)->IsNullLiteral()) return FList->GetItem(i)->GetType(Context);
  return nxtBoolean;
}

bool TnxSqlInSimple::AsBoolean(TnxSqlContext* Context, const TVariant& aValue, TnxLocaleDescriptor* aLocale,
                               bool aPadSpace) {
  // A constant list of many items is hashed once (by the collation's sort key for texts).
  if (!aPadSpace && FList->Count() >= 8 && FList->HasStaticValue(Context) == hsvYes) {
    if (!FHashed) {
      FHashed = std::make_unique<TnxSqlUniqueVariantList>(aLocale);
      for (std::int32_t i = 0; i < FList->Count(); ++i) {
        TVariant w = FList->GetItem(i)->GetValue(Context);
        if (!w.IsNull()) FHashed->AddValue(w);
      }
    }
    return FHashed->Contains(aValue) != FNegated;
  }
  TVariant v = aPadSpace ? TVariant(nxSqlTrimControl(VarToStr(aValue))) : aValue;
  bool found = false;
  for (std::int32_t i = 0; i < FList->Count() && !found; ++i) {
    TnxSqlSimpleExpression* e = FList->GetItem(i);
    TVariant w = e->GetValue(Context);
    if (w.IsNull()) continue;
    if (aPadSpace) w = TVariant(nxSqlTrimControl(VarToStr(w)));
    found = nxSqlCompareVariants(roEQ, v, w, aLocale, e->GetLocaleDesc(Context), false, false, true);
  }
  return found != FNegated;
}

bool TnxSqlInSimple::ContainsNumber(TnxSqlContext* Context, const TnxSqlNumber& aValue, bool& aResult) {
  if (aValue.Kind != TnxSqlNumber::nkInt) return false;
  if (FIntegerItems == iiUnchecked) {
    FIntegerItems = iiNo;
    FIntegers.clear();
    if (FList->HasStaticValue(Context) != hsvYes) return false;
    for (std::int32_t i = 0; i < FList->Count(); ++i) {
      TnxSqlNumber n;
      if (!nxSqlNumberOf(FList->GetItem(i)->GetValue(Context), n) || n.Kind == TnxSqlNumber::nkDouble) return false;
      if (n.Kind == TnxSqlNumber::nkInt) FIntegers.push_back(n.Int);
    }
    std::sort(FIntegers.begin(), FIntegers.end());
    FIntegerItems = iiYes;
  }
  if (FIntegerItems != iiYes) return false;
  aResult = std::binary_search(FIntegers.begin(), FIntegers.end(), aValue.Int) != FNegated;
  return true;
}

void TnxSqlInSimple::CheckIfStatic(TnxSqlContext* Context) {
  senHasStaticValue = hsvNo;
  senHasStaticValue = FList->HasStaticValue(Context);
  if (senHasStaticValue < hsvRow) senHasStaticValue = hsvNo;
}
bool TnxSqlInSimple::IsDeterministic(TnxSqlContext* Context, bool aWithinRow) {
  return FList->IsDeterministic(Context, aWithinRow);
}
void TnxSqlInSimple::Unbind() {
  FList->Unbind();
  FHashed.reset();
  FIntegerItems = iiUnchecked;
}
void TnxSqlInSimple::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlInSimple*>(Source);
  if (!s) RaiseNotCompatible(Source);
  FNegated = s->FNegated;
  FList->Assign(s->FList);
  FHashed.reset();
  FIntegerItems = iiUnchecked;
}
TnxSqlNode* TnxSqlInSimple::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlInSimple(AParent);
  n->Assign(this);
  return n;
}
bool TnxSqlInSimple::Equals(TnxSqlNode* ANode) {
  auto* s = dynamic_cast<TnxSqlInSimple*>(ANode);
  return s && s->FNegated == FNegated && FList->Equals(s->FList);
}
std::string TnxSqlInSimple::ToString() { return std::string(FNegated ? " NOT" : "") + " IN (" + FList->ToString() + ")"; }
void TnxSqlInSimple::Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) {
  Callback(this, UserData);
  FList->Traverse(Callback, UserData, IncludeNested);
}
void TnxSqlInSimple::SaveToStream(TnxSqlPSMWriter& Stream) {
  Stream.WriteBool(FNegated);
  Stream.WriteNode(FList);
}
void TnxSqlInSimple::LoadFromStream(TnxSqlPSMReader& Stream) {
  FNegated = Stream.ReadBool();
  auto* l = nxSqlReadNodeOf<TnxSqlSimpleExpressionList>(Stream, this);
  delete FList;
  FList = l;
  FHashed.reset();
}

void TnxSqlCPIn::Clear() {
  delete FSimpleExp;
  delete FInClause;
  FSimpleExp = nullptr;
  FInClause = nullptr;
}
void TnxSqlCPIn::SetOperands(TnxSqlSimpleExpression* aExp, TnxSqlInSimple* aIn) {
  ReplaceOperand(FSimpleExp, aExp, this);
  if (FInClause != aIn) {
    delete FInClause;
    FInClause = aIn;
    if (aIn) aIn->SetParent(this);
  }
}
void TnxSqlCPIn::CheckType(TnxSqlContext* Context) {
  TnxFieldType t = FSimpleExp->GetType(Context);
  for (std::int32_t i = 0; i < FInClause->List()->Count(); ++i) {
    TnxSqlSimpleExpression* e = FInClause->List()->GetItem(i);
    if (e->IsNullLiteral()) continue;
    e->MatchType(Context, t);
    nxSqlCheckComparable(this, e->GetType(Context), t, FSimpleExp->FLocation);
  }
  TypeChecked = true;
}
TVariant TnxSqlCPIn::GetValue(TnxSqlContext* Context) {
  TVariant r;
  if (IsValueCached(Context, r)) return r;
  if (!TypeChecked) CheckType(Context);
  TnxSqlNumber n;
  bool in = false;
  if (FSimpleExp->HasNumberPath(Context) && FSimpleExp->NumberValue(Context, n) &&
      (n.Kind == TnxSqlNumber::nkNull || FInClause->ContainsNumber(Context, n, in))) {
    r = n.Kind == TnxSqlNumber::nkNull ? TVariant::Null() : TVariant(in);
    SetCachedValue(Context, r);
    return r;
  }
  TVariant v = FSimpleExp->GetValue(Context);
  if (v.IsNull()) r = v;
  else {
    bool pad = FSimpleExp->GetDecimals(Context) != 0 && nxSqlIsTextType(FSimpleExp->GetType(Context));
    r = TVariant(FInClause->AsBoolean(Context, v, FSimpleExp->GetLocaleDesc(Context), pad));
  }
  SetCachedValue(Context, r);
  return r;
}
bool TnxSqlCPIn::ByteTexts(TnxSqlContext* Context, TnxSqlFieldProxy*& aField, std::vector<std::string>& aTexts) {
  if (!FSimpleExp || !FInClause || FInClause->FNegated || FInClause->List()->Count() == 0) return false;
  if (!TypeChecked) {
    // The general path raises what is wrong when it meets it.
    try {
      CheckType(Context);
    } catch (const std::exception&) {
      return false;
    }
  }
  TnxSqlFieldProxy* f = nxSqlTextColumnOf(Context, FSimpleExp);
  if (!f || (f->GetType() != nxtNullString && f->GetType() != nxtShortString)) return false;
  // GetValue's comparison: the column's locale against each item's, no padding (the column has
  // no decimals), every item a text literal of ASCII compared by its code points.
  TnxLocaleDescriptor* column = FSimpleExp->GetLocaleDesc(Context);
  std::vector<std::string> texts;
  for (std::int32_t i = 0; i < FInClause->List()->Count(); ++i) {
    TnxSqlSimpleExpression* e = FInClause->List()->GetItem(i);
    if (!e->IsLiteral() || e->IsNullLiteral()) return false;
    std::uint32_t loc = 0, flags = 0;
    nxSqlCompareLocaleId(column, e->GetLocaleDesc(Context), loc, flags);
    if (loc != 0 || (flags & nxSqlIgnoreCaseFlag)) return false;
    const TVariant v = e->GetValue(Context);
    if (!v.IsString()) return false;
    std::string text = v.AsString();
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c != 0 && static_cast<unsigned char>(c) < 0x80; }))
      return false;
    texts.push_back(std::move(text));
  }
  aField = f;
  aTexts = std::move(texts);
  return true;
}

void TnxSqlCPIn::CheckIfStatic(TnxSqlContext* Context) {
  senHasStaticValue = hsvNo;
  TnxSqlHasStaticValue s = StaticOf(Context, {FSimpleExp});
  if (s == hsvNo) return;
  s = nxSqlCombineStatic(s, FInClause->HasStaticValue(Context));
  senHasStaticValue = s < hsvRow ? hsvNo : s;
}
bool TnxSqlCPIn::IsDeterministic(TnxSqlContext* C, bool w) {
  return FSimpleExp->IsDeterministic(C, w) && FInClause->IsDeterministic(C, w);
}
bool TnxSqlCPIn::RefersTo(const std::string& t) { return FSimpleExp->RefersTo(t) || FInClause->RefersTo(t); }
bool TnxSqlCPIn::RefersTo2(const std::string& t, const std::string& c) {
  return FSimpleExp->RefersTo2(t, c) || FInClause->RefersTo2(t, c);
}
bool TnxSqlCPIn::RefersToContextVars(TnxSqlContext* C) {
  return FSimpleExp->RefersToContextVars(C) || FInClause->RefersToContextVars(C);
}
bool TnxSqlCPIn::DependsOn(TnxSqlContext* C, TnxSqlTableProxy* T) {
  return FSimpleExp->DependsOn(C, T) || FInClause->DependsOn(C, T);
}
bool TnxSqlCPIn::IsRelationTo(TnxSqlContext* Context, TnxSqlTableProxy* Table, TnxSqlFieldProxy*& FieldReferenced,
                              TnxSqlRelOp& Op, TnxSqlNode*& ArgExpression, bool& IsNullTest) {
  IsNullTest = false;
  ArgExpression = nullptr;
  if (!FSimpleExp->IsFieldFrom(Context, Table, FieldReferenced)) return false;
  if (FInClause->FNegated) return false;
  Op = roInList;
  ArgExpression = FInClause->List();
  CheckType(Context);
  return true;
}
namespace {
bool IsColumnOfTable(TnxSqlSimpleExpression* e, const std::string& aTableName) {
  std::string t, c;
  return e && e->IsColumn(t, c) && nxSqlSameText(t, aTableName);
}
bool IsAnyColumn(TnxSqlSimpleExpression* e) {
  std::string t, c;
  return e && e->IsColumn(t, c);
}
}  // namespace

bool TnxSqlCPIn::IsConstantFilterOn(TnxSqlContext* Context, TnxSqlTableProxy* Table1) {
  TnxSqlFieldProxy* f = nullptr;
  return FSimpleExp->IsFieldFrom(Context, Table1, f) && FInClause->HasStaticValue(Context) == hsvYes &&
         FInClause->List()->IsDeterministic(Context, false);
}
bool TnxSqlCPIn::IsNonNullFilterOn(const std::string& aTableName) { return IsColumnOfTable(FSimpleExp, aTableName); }
bool TnxSqlCPIn::IsRelationOnlyTo(const std::string& aTableName) {
  return !FInClause->FNegated && IsColumnOfTable(FSimpleExp, aTableName);
}

bool TnxSqlCPIn::Simplify(TnxSqlContext* C) { return FSimpleExp->Simplify(C) || FInClause->Simplify(C); }
void TnxSqlCPIn::Unbind() {
  FSimpleExp->Unbind();
  FInClause->Unbind();
}
void TnxSqlCPIn::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlCPIn*>(Source);
  if (!s) RaiseNotCompatible(Source);
  Clear();
  SetOperands(nxSqlCloneOf(s->FSimpleExp, this), nxSqlCloneOf(s->FInClause, this));
  TypeChecked = false;
}
TnxSqlNode* TnxSqlCPIn::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlCPIn(AParent);
  n->Assign(this);
  return n;
}
bool TnxSqlCPIn::Equals(TnxSqlNode* ANode) {
  auto* s = dynamic_cast<TnxSqlCPIn*>(ANode);
  return s && NodesIdentical(FSimpleExp, s->FSimpleExp) && NodesIdentical(FInClause, s->FInClause);
}
std::string TnxSqlCPIn::ToString() { return FSimpleExp->ToString() + FInClause->ToString(); }
void TnxSqlCPIn::Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) {
  Callback(this, UserData);
  FSimpleExp->Traverse(Callback, UserData, IncludeNested);
  FInClause->Traverse(Callback, UserData, IncludeNested);
}
void TnxSqlCPIn::SaveToStream(TnxSqlPSMWriter& Stream) {
  Stream.WriteNode(FSimpleExp);
  Stream.WriteNode(FInClause);
}
void TnxSqlCPIn::LoadFromStream(TnxSqlPSMReader& Stream) {
  Clear();
  FSimpleExp = nxSqlReadNodeOf<TnxSqlSimpleExpression>(Stream, this);
  FInClause = nxSqlReadNodeOf<TnxSqlInSimple>(Stream, this);
}

// ---- IS --------------------------------------------------------------------------------------------

void TnxSqlCPIs::Clear() {
  delete FSimpleExp;
  FSimpleExp = nullptr;
  ScratchArgExp.reset();
}
void TnxSqlCPIs::SetSimpleExp(TnxSqlSimpleExpression* aExp) { ReplaceOperand(FSimpleExp, aExp, this); }
void TnxSqlCPIs::CheckType(TnxSqlContext* Context) {
  if (FIsOp == ioUnknown && FSimpleExp->GetType(Context) != nxtBoolean)
    throw EnxInternalSQLException("Type mismatch. IS UNKNOWN may only be used in connection with Boolean expression");
  TypeChecked = true;
}
TVariant TnxSqlCPIs::GetValue(TnxSqlContext* Context) {
  TVariant r;
  if (IsValueCached(Context, r)) return r;
  if (!TypeChecked) {
    CheckType(Context);
    if (FIsOp != ioNull) FSimpleExp->MatchType(Context, nxtBoolean);
  }
  if (FIsOp == ioNull) {
    r = TVariant(FSimpleExp->IsNull(Context) != FUnaryNot);
  } else {
    TVariant v = FSimpleExp->GetValue(Context);
    bool b = !v.IsNull() && nxSqlBoolStateOf(v) == tsbTrue;
    bool res;
    switch (FIsOp) {
      case ioTrue: res = v.IsNull() ? FUnaryNot : (b != FUnaryNot); break;
      case ioFalse: res = v.IsNull() ? FUnaryNot : (b == FUnaryNot); break;
      default: res = v.IsNull() != FUnaryNot; break;
    }
    r = TVariant(res);
  }
  SetCachedValue(Context, r);
  return r;
}
void TnxSqlCPIs::CheckIfStatic(TnxSqlContext* Context) {
  senHasStaticValue = hsvNo;
  senHasStaticValue = StaticOf(Context, {FSimpleExp});
}
bool TnxSqlCPIs::IsDeterministic(TnxSqlContext* C, bool w) { return FSimpleExp->IsDeterministic(C, w); }
bool TnxSqlCPIs::RefersTo(const std::string& t) { return FSimpleExp->RefersTo(t); }
bool TnxSqlCPIs::RefersTo2(const std::string& t, const std::string& c) { return FSimpleExp->RefersTo2(t, c); }
bool TnxSqlCPIs::RefersToContextVars(TnxSqlContext* C) { return FSimpleExp->RefersToContextVars(C); }
bool TnxSqlCPIs::DependsOn(TnxSqlContext* C, TnxSqlTableProxy* T) { return FSimpleExp->DependsOn(C, T); }
bool TnxSqlCPIs::IsRelationTo(TnxSqlContext* Context, TnxSqlTableProxy* Table, TnxSqlFieldProxy*& FieldReferenced,
                              TnxSqlRelOp& Op, TnxSqlNode*& ArgExpression, bool& IsNullTest) {
  IsNullTest = false;
  ArgExpression = nullptr;
  if (!FSimpleExp->IsFieldFrom(Context, Table, FieldReferenced)) return false;
  if (FIsOp == ioUnknown) return false;
  // IS NOT TRUE / IS NOT FALSE also hold for Null, which no single key range covers.
  if (FIsOp != ioNull && FUnaryNot) return false;
  if (!ScratchArgExp) {
    TnxSqlLiteral* lit;
    if (FIsOp == ioNull) {
      lit = new TnxSqlNullLiteral(nullptr);
    } else {
      auto* b = new TnxSqlBooleanLiteral(nullptr);
      b->FValue = TVariant(FIsOp == ioTrue);
      lit = b;
    }
    ScratchArgExp.reset(nxSqlExprOfLiteral(this, lit));
  }
  ArgExpression = ScratchArgExp.get();
  if (FIsOp == ioNull) {
    Op = FUnaryNot ? roNE : roEQ;
    IsNullTest = true;
  } else {
    Op = roEQ;
  }
  return true;
}
bool TnxSqlCPIs::IsConstantFilterOn(TnxSqlContext* Context, TnxSqlTableProxy* Table1) {
  TnxSqlFieldProxy* f = nullptr;
  return FSimpleExp->IsFieldFrom(Context, Table1, f);
}

bool TnxSqlCPIs::Simplify(TnxSqlContext* C) { return FSimpleExp->Simplify(C); }
void TnxSqlCPIs::Unbind() { FSimpleExp->Unbind(); }
void TnxSqlCPIs::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlCPIs*>(Source);
  if (!s) RaiseNotCompatible(Source);
  Clear();
  FIsOp = s->FIsOp;
  FUnaryNot = s->FUnaryNot;
  SetSimpleExp(nxSqlCloneOf(s->FSimpleExp, this));
  TypeChecked = false;
}
TnxSqlNode* TnxSqlCPIs::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlCPIs(AParent);
  n->Assign(this);
  return n;
}
bool TnxSqlCPIs::Equals(TnxSqlNode* ANode) {
  auto* s = dynamic_cast<TnxSqlCPIs*>(ANode);
  return s && s->FIsOp == FIsOp && s->FUnaryNot == FUnaryNot && NodesIdentical(FSimpleExp, s->FSimpleExp);
}
std::string TnxSqlCPIs::ToString() {
  static const char* const ops[] = {" NULL", " TRUE", " FALSE", " UNKNOWN"};
  return FSimpleExp->ToString() + " IS" + (FUnaryNot ? " NOT" : "") + ops[FIsOp];
}
void TnxSqlCPIs::Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) {
  Callback(this, UserData);
  FSimpleExp->Traverse(Callback, UserData, IncludeNested);
}
void TnxSqlCPIs::SaveToStream(TnxSqlPSMWriter& Stream) {
  Stream.WriteInt(FIsOp);
  Stream.WriteNode(FSimpleExp);
  Stream.WriteBool(FUnaryNot);
}
void TnxSqlCPIs::LoadFromStream(TnxSqlPSMReader& Stream) {
  Clear();
  std::int32_t op = Stream.ReadInt();
  if (op < ioNull || op > ioUnknown) throw EnxInternalSQLException("Stored-routine stream: invalid IS test");
  FIsOp = static_cast<TnxSqlIsOp>(op);
  FSimpleExp = nxSqlReadNodeOf<TnxSqlSimpleExpression>(Stream, this);
  FUnaryNot = Stream.ReadBool();
}

// ---- LIKE pattern ----------------------------------------------------------------------------------

TnxSqlLikePattern::TnxSqlLikePattern(const std::string& aSearchPattern, const std::string& aEscape,
                                     bool aIgnoreCase) {
  FMatchAll = aSearchPattern == "%";
  std::u32string pattern = nxSqlToU32(aSearchPattern);
  FIgnoreCase = aIgnoreCase;
  if (aIgnoreCase) pattern = nxSqlUpperChars(pattern);
  std::u32string mask = pattern;
  std::u32string esc = nxSqlToU32(aEscape);
  if (aIgnoreCase) esc = nxSqlUpperChars(esc);
  if (esc.size() > 1) throw EnxInternalSQLException("Invalid escape character");
  if (!esc.empty()) {
    // Read from the right: an escape makes the character after it literal (its mask a blank) and
    // goes. An escape that another escape stands before is passed over at first, so "!!%" is a
    // literal "!" before a wildcard and "!!!%" two literal "!" before one; an escape at the very
    // end stays a literal character.
    const char32_t E = esc[0];
    for (std::size_t p = pattern.size(); p >= 2; --p) {
      if (pattern[p - 2] != E) continue;
      if (p > 2 && pattern[p - 3] == E) continue;
      mask[p - 1] = U' ';
      pattern.erase(p - 2, 1);
      mask.erase(p - 2, 1);
    }
  }
  if (pattern.empty()) {
    FEmpty = true;
    PrepareCp1250();
    return;
  }
  auto hasWild = [](const std::u32string& m) { return m.find(U'_') != std::u32string::npos; };
  if (mask[0] != U'%') {
    std::size_t k = mask.find(U'%');
    if (k == std::u32string::npos) {
      FLeadPattern = pattern;
      FLeadMask = hasWild(mask) ? mask : std::u32string();
      FFullMask = true;
      PrepareCp1250();
      return;
    }
    FLeadPattern = pattern.substr(0, k);
    FLeadMask = hasWild(mask.substr(0, k)) ? mask.substr(0, k) : std::u32string();
    pattern.erase(0, k);
    mask.erase(0, k);
  }
  if (mask.back() != U'%') {
    std::size_t j = mask.rfind(U'%');
    FTrailPattern = pattern.substr(j + 1);
    std::u32string tm = mask.substr(j + 1);
    FTrailMask = hasWild(tm) ? tm : std::u32string();
    pattern.erase(j + 1);
    mask.erase(j + 1);
  }
  pattern.erase(0, 1);
  mask.erase(0, 1);
  while (!pattern.empty()) {
    std::size_t k = mask.find(U'%');
    TPiece p;
    p.Pattern = pattern.substr(0, k);
    std::u32string pm = mask.substr(0, k);
    p.Mask = hasWild(pm) ? pm : std::u32string();
    FPieces.push_back(std::move(p));
    pattern.erase(0, k + 1);
    mask.erase(0, k + 1);
  }
  PrepareCp1250();
}

namespace {
// The Windows-1250 bytes of characters; false for a character without its own byte.
bool ToCp1250(const std::u32string& aChars, std::string& aBytes) {
  aBytes.clear();
  for (char32_t c : aChars) {
    const int b = CodePointToCp1250(c);
    if (b < 0 || Cp1250ToCodePoint(static_cast<std::uint8_t>(b)) != c) return false;
    aBytes.push_back(static_cast<char>(b));
  }
  return true;
}
}  // namespace

void TnxSqlLikePattern::PrepareCp1250() {
  FBytesReady = false;
  // Case folding and _ need characters; a character no single byte stands for cannot be looked
  // for in bytes (the general path gives its answer).
  if (FIgnoreCase || !FLeadMask.empty() || !FTrailMask.empty()) return;
  for (const TPiece& p : FPieces)
    if (!p.Mask.empty()) return;
  if (!ToCp1250(FLeadPattern, FLeadBytes) || !ToCp1250(FTrailPattern, FTrailBytes)) return;
  for (TPiece& p : FPieces)
    if (!ToCp1250(p.Pattern, p.Bytes)) return;
  FAnyPieceBytes = std::any_of(FPieces.begin(), FPieces.end(), [](const TPiece& p) { return !p.Bytes.empty(); });
  FBytesReady = true;
}

namespace {
// The first place of aPiece in aText. A column's text is mostly a few bytes: a plain loop finds the
// piece there before the library's search has set itself up; a long text goes to the library.
inline const std::uint8_t* FindPiece(const std::uint8_t* aText, std::size_t aLength, const std::string& aPiece) {
  const std::size_t m = aPiece.size();
  if (aLength >= 64) return static_cast<const std::uint8_t*>(memmem(aText, aLength, aPiece.data(), m));
  if (m > aLength) return nullptr;
  const auto* p = reinterpret_cast<const std::uint8_t*>(aPiece.data());
  const std::uint8_t first = p[0];
  for (std::size_t i = 0, last = aLength - m; i <= last; ++i) {
    if (aText[i] != first) continue;
    std::size_t k = 1;
    while (k < m && aText[i + k] == p[k]) ++k;
    if (k == m) return aText + i;
  }
  return nullptr;
}
}  // namespace

// FindInString step by step, on bytes.
bool TnxSqlLikePattern::FindInCp1250(const std::uint8_t* aText, std::size_t aLength) const {
  if (FMatchAll) return true;
  const std::size_t n = aLength;
  if (n == 0) return FLeadBytes.empty() && FTrailBytes.empty() && !FAnyPieceBytes;
  std::size_t pos = 0;
  const std::size_t leadLen = FLeadBytes.size();
  if (leadLen > 0) {
    if (n < leadLen || std::memcmp(aText, FLeadBytes.data(), leadLen) != 0) return false;
    pos = leadLen;
  }
  if (FFullMask) return n == leadLen;
  std::size_t end = n;
  const std::size_t trailLen = FTrailBytes.size();
  if (trailLen > 0) {
    if (n < trailLen) return false;
    const std::size_t s = n - trailLen;
    if (pos > s || std::memcmp(aText + s, FTrailBytes.data(), trailLen) != 0) return false;
    end = s;
  }
  if (FPieces.empty()) return leadLen > 0 || trailLen > 0;
  for (const TPiece& p : FPieces) {
    const std::size_t len = p.Bytes.size();
    if (len > end - pos) return false;
    if (len == 0) continue;
    const std::uint8_t* r = FindPiece(aText + pos, end - pos, p.Bytes);
    if (!r) return false;
    pos = static_cast<std::size_t>(r - aText) + len;
  }
  return true;
}

bool TnxSqlLikePattern::FindInString(const std::u32string& aText) {
  if (FMatchAll) return true;
  std::int32_t n = static_cast<std::int32_t>(aText.size());
  bool nonEmptyPiece = std::any_of(FPieces.begin(), FPieces.end(), [](const TPiece& p) { return !p.Pattern.empty(); });
  if (n == 0) return FLeadPattern.empty() && FTrailPattern.empty() && !nonEmptyPiece;
  auto matchAt = [&](const std::u32string& piece, const std::u32string& m, std::int32_t at) {
    std::int32_t len = static_cast<std::int32_t>(piece.size());
    return m.empty() ? nxSqlMatchAt(piece.data(), len, aText, at, n - at)
                     : nxSqlMatchAtWild(piece.data(), m.data(), len, aText, at, n - at);
  };
  std::int32_t pos = 0;
  std::int32_t leadLen = static_cast<std::int32_t>(FLeadPattern.size());
  if (leadLen > 0) {
    if (!matchAt(FLeadPattern, FLeadMask, 0)) return false;
    pos = leadLen;
  }
  if (FFullMask) return n == leadLen;
  std::int32_t end = n;
  std::int32_t trailLen = static_cast<std::int32_t>(FTrailPattern.size());
  if (trailLen > 0) {
    if (n < trailLen) return false;
    std::int32_t s = n - trailLen;
    if (pos > s) return false;
    if (!matchAt(FTrailPattern, FTrailMask, s)) return false;
    end = s;
  }
  if (FPieces.empty()) return leadLen > 0 || trailLen > 0;
  // The pieces are looked for before the trailing part only: without one, in the whole text.
  std::u32string cut;
  if (end < n) cut = aText.substr(0, static_cast<std::size_t>(end));
  const std::u32string& usable = end < n ? cut : aText;
  for (const TPiece& p : FPieces) {
    std::int32_t len = static_cast<std::int32_t>(p.Pattern.size());
    if (len > end - pos) return false;
    if (len == 0) continue;
    std::int32_t r = p.Mask.empty() ? nxSqlFind(p.Pattern.data(), len, usable, pos)
                                    : nxSqlFindWild(p.Pattern.data(), p.Mask.data(), len, usable, pos);
    if (r < 0) return false;
    pos = r;
  }
  return true;
}

bool TnxSqlLikePattern::Find(const TVariant& TextToSearch) {
  if (FMatchAll) return true;
  if (TextToSearch.VarType() == varBytes) throw EnxInternalSQLException("Type mismatch");
  std::u32string t = nxSqlToU32(TextToSearch.AsString());
  if (FIgnoreCase) t = nxSqlUpperChars(t);
  return FindInString(t);
}

bool TnxSqlLikePattern::FindInChars(std::u32string& aText) {
  if (FMatchAll) return true;
  if (FIgnoreCase) aText = nxSqlUpperChars(aText);
  return FindInString(aText);
}

std::string TnxSqlLikePattern::Prefix() const {
  std::u32string p = FLeadPattern;
  std::size_t k = FLeadMask.find(U'_');
  if (k != std::u32string::npos) p.erase(k);
  return nxSqlFromU32(p);
}

// ---- LIKE ------------------------------------------------------------------------------------------

void TnxSqlCPLike::Clear() {
  delete FSimpleExp;
  delete FPatternExp;
  delete FEscapeExp;
  FSimpleExp = FPatternExp = FEscapeExp = nullptr;
  LikePattern.reset();
  FArgExpression.reset();
}
void TnxSqlCPLike::SetOperands(TnxSqlSimpleExpression* aExp, TnxSqlSimpleExpression* aPattern,
                               TnxSqlSimpleExpression* aEscape) {
  ReplaceOperand(FSimpleExp, aExp, this);
  ReplaceOperand(FPatternExp, aPattern, this);
  ReplaceOperand(FEscapeExp, aEscape, this);
  LikePattern.reset();
}
void TnxSqlCPLike::CheckType(TnxSqlContext* Context) {
  TnxFieldType t = FSimpleExp->GetType(Context);
  switch (t) {
    case nxtChar: case nxtWideChar: case nxtShortString: case nxtNullString: case nxtWideString:
      FPatternExp->MatchType(Context, t);
      break;
    case nxtBlob: case nxtBlobMemo: case nxtBlobGraphic: case nxtBlobWideMemo:
      FPatternExp->MatchType(Context, nxtNullString);
      break;
    default:
      nxSqlRaiseStatementError(
          Format("The LIKE operator cannot be applied to columns of type %s", std::string(nxFieldTypeName(t))));
  }
  Padded = FSimpleExp->GetDecimals(Context) != 0 && nxSqlIsTextType(t);
  TypeChecked = true;
}
void TnxSqlCPLike::Compile(TnxSqlContext* Context) {
  TVariant p = FPatternExp->GetValue(Context);
  TVariant e = FEscapeExp ? FEscapeExp->GetValue(Context) : TVariant(std::string());
  if (p.IsNull() || e.IsNull()) throw EVariantError("Could not convert variant of type (Null) into type (String)");
  LikePattern = std::make_unique<TnxSqlLikePattern>(p.AsString(), e.AsString(), FIgnoreCase);
}
const std::uint8_t* TnxSqlCPLike::ColumnBytes(TnxSqlContext* Context, TnxFieldType& aType, std::size_t& aLength,
                                              bool& aNull) {
  // A padded column is trimmed first: the general path does that.
  if (Padded) return nullptr;
  return nxSqlColumnTextBytes(Context, FSimpleExp, aType, aLength, aNull);
}

TnxSqlFieldProxy* nxSqlTextColumnOf(TnxSqlContext* Context, TnxSqlSimpleExpression* aExp) {
  // Every row of a filter asks: the exact class is one compare, where a cast walked the hierarchy
  // (nothing derives from the column factor).
  TnxSqlFac* sf = aExp ? aExp->SingleFactor() : nullptr;
  if (!sf || typeid(*sf) != typeid(TnxSqlFacColumn)) return nullptr;
  auto* fc = static_cast<TnxSqlFacColumn*>(sf);
  if (fc->FUnaryMinus) return nullptr;
  TnxSqlFieldRef* ref = fc->FieldRef();
  if (!ref || !ref->TypeKnown() || ref->IsLocal() || ref->FunctionRef() || ref->ExternalIndex() != -1) return nullptr;
  // Grouped rows read their values from the iterated key.
  if (Context && Context->fIteratorData) return nullptr;
  TnxSqlFieldProxy* f = ref->GetField(Context, false);
  if (!f) return nullptr;
  // A field read from its record (no BLOB, no system table's column): its null bit and bytes
  // straight from the current record, whose place the field resolved once.
  const TnxSqlFieldProxy::TRecordPlace* place = f->Place();
  if (!place || f->GetDecimals() != 0) return nullptr;
  const TnxFieldType type = f->GetType();
  if (type != nxtNullString && type != nxtShortString && type != nxtWideString) return nullptr;
  // Narrow texts of the Central European code page map byte by byte; other code pages go the
  // general way.
  if (type != nxtWideString && (f->CodePage() == 0 ? nxDefaultCodePage : f->CodePage()) != 1250) return nullptr;
  if (type == nxtShortString && place->Length <= 0) return nullptr;
  return f;
}

const std::uint8_t* nxSqlColumnTextBytes(TnxSqlContext* Context, TnxSqlSimpleExpression* aExp, TnxFieldType& aType,
                                         std::size_t& aLength, bool& aNull) {
  TnxSqlFieldProxy* f = nxSqlTextColumnOf(Context, aExp);
  if (!f) return nullptr;
  const TnxSqlFieldProxy::TRecordPlace* place = f->Place();
  const TnxFieldType type = f->GetType();
  const std::size_t length = static_cast<std::size_t>(std::max(place->Length, 0));
  aType = type;
  const std::uint8_t* rec = *place->Record;
  aNull = !rec || (rec[place->NullByte] & place->NullMask) != 0;
  if (aNull) {
    aLength = 0;
    return rec ? rec + place->Offset : reinterpret_cast<const std::uint8_t*>("");
  }
  const std::uint8_t* b = rec + place->Offset;
  if (type == nxtNullString) {
    // The text ends at its first zero byte.
    const void* z = std::memchr(b, 0, length);
    aLength = z ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(z) - b) : length;
    return b;
  }
  if (type == nxtShortString) {
    aLength = std::min<std::size_t>(b[0], length - 1);
    return b + 1;
  }
  aLength = length;
  return b;
}

bool TnxSqlCPLike::BytesToChars(TnxFieldType aType, const std::uint8_t* b, std::size_t aLength, std::u32string& aText) {
  aText.clear();
  if (aType != nxtWideString) {
    for (std::size_t i = 0; i < aLength; ++i) aText.push_back(Cp1250ToCodePoint(b[i]));
    return true;
  }
  const std::size_t units = aLength / 2;
  for (std::size_t i = 0; i < units; ++i) {
    char16_t u;
    std::memcpy(&u, b + 2 * i, 2);
    if (u == 0) break;
    if (u < 0xD800 || u > 0xDFFF) {
      aText.push_back(u);
      continue;
    }
    char16_t low = 0;
    if (u <= 0xDBFF && i + 1 < units) std::memcpy(&low, b + 2 * (i + 1), 2);
    // A lone surrogate: the general path decides what it stands for.
    if (low < 0xDC00 || low > 0xDFFF) return false;
    aText.push_back(0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (static_cast<char32_t>(low) - 0xDC00));
    ++i;
  }
  return true;
}

TVariant TnxSqlCPLike::GetValue(TnxSqlContext* Context) {
  TnxSqlTriStateBool r = TruthValue(Context);
  TVariant v;
  nxSqlBoolStateToVariant(r, v);
  return v;
}

TnxSqlTriStateBool TnxSqlCPLike::TruthValue(TnxSqlContext* Context) {
  TnxSqlTriStateBool r;
  if (IsValueCached(Context, r)) return r;
  r = Evaluate(Context);
  SetCachedValue(Context, r);
  return r;
}

TnxSqlTriStateBool TnxSqlCPLike::Evaluate(TnxSqlContext* Context) {
  if (!TypeChecked) CheckType(Context);
  // A plain text column is matched from its record bytes, without a variant or a UTF-8 copy;
  // a narrow one, for a pattern that allows it, without even a copy of characters.
  bool isNull = false;
  TnxFieldType type = nxtNullString;
  std::size_t length = 0;
  const std::uint8_t* bytes = ColumnBytes(Context, type, length, isNull);
  const bool direct = bytes != nullptr;
  TVariant v;
  if (!direct) v = FSimpleExp->GetValue(Context);
  if (isNull || (!direct && v.IsNull())) return tsbUnknown;
  if (Padded) {
    std::string t = nxSqlTrimControl(VarToStr(v));
    if (!t.empty()) v = TVariant(t);
  }
  // A Null pattern or escape is an error of the statement, not an unknown test (Compile).
  if (!LikePattern) Compile(Context);
  bool found;
  if (direct && type != nxtWideString && LikePattern->HasCp1250Form()) {
    found = LikePattern->FindInCp1250(bytes, length);
  } else if (direct && BytesToChars(type, bytes, length, FChars)) {
    found = LikePattern->FindInChars(FChars);
  } else {
    if (direct) v = FSimpleExp->GetValue(Context);
    found = LikePattern->Find(v);
  }
  if (FPatternExp->HasStaticValue(Context) < hsvYes || (FEscapeExp && FEscapeExp->HasStaticValue(Context) < hsvYes))
    LikePattern.reset();
  return found != FNegated ? tsbTrue : tsbFalse;
}
void TnxSqlCPLike::CheckIfStatic(TnxSqlContext* Context) {
  senHasStaticValue = hsvNo;
  senHasStaticValue = StaticOf(Context, {FSimpleExp, FPatternExp, FEscapeExp});
}
bool TnxSqlCPLike::IsDeterministic(TnxSqlContext* C, bool w) {
  return FSimpleExp->IsDeterministic(C, w) && FPatternExp->IsDeterministic(C, w) &&
         (!FEscapeExp || FEscapeExp->IsDeterministic(C, w));
}
bool TnxSqlCPLike::RefersTo(const std::string& t) {
  return FSimpleExp->RefersTo(t) || FPatternExp->RefersTo(t) || (FEscapeExp && FEscapeExp->RefersTo(t));
}
bool TnxSqlCPLike::RefersTo2(const std::string& t, const std::string& c) {
  return FSimpleExp->RefersTo2(t, c) || FPatternExp->RefersTo2(t, c) || (FEscapeExp && FEscapeExp->RefersTo2(t, c));
}
bool TnxSqlCPLike::RefersToContextVars(TnxSqlContext* C) {
  return FSimpleExp->RefersToContextVars(C) || FPatternExp->RefersToContextVars(C) ||
         (FEscapeExp && FEscapeExp->RefersToContextVars(C));
}
bool TnxSqlCPLike::DependsOn(TnxSqlContext* C, TnxSqlTableProxy* T) {
  return FSimpleExp->DependsOn(C, T) || FPatternExp->DependsOn(C, T) || (FEscapeExp && FEscapeExp->DependsOn(C, T));
}
bool TnxSqlCPLike::IsRelationTo(TnxSqlContext* Context, TnxSqlTableProxy* Table, TnxSqlFieldProxy*& FieldReferenced,
                                TnxSqlRelOp& Op, TnxSqlNode*& ArgExpression, bool& IsNullTest) {
  ArgExpression = nullptr;
  IsNullTest = false;
  if (!FSimpleExp->IsFieldFrom(Context, Table, FieldReferenced)) return false;
  if (FPatternExp->HasStaticValue(Context) != hsvYes) return false;
  if (FEscapeExp && FEscapeExp->HasStaticValue(Context) != hsvYes) return false;
  // A case-blind pattern gives no range over a case-sensitive index.
  if (FIgnoreCase) return false;
  // A padded column is compared trimmed at both ends: its stored text need not begin with the prefix.
  if (!TypeChecked) CheckType(Context);
  if (Padded) return false;
  if (!LikePattern) Compile(Context);
  std::string prefix = LikePattern->Prefix();
  if (prefix.empty()) return false;
  if (!FArgExpression) {
    auto* lit = new TnxSQLStringLiteral(nullptr);
    lit->SetValue(prefix);
    FArgExpression.reset(nxSqlExprOfLiteral(this, lit));
  }
  ArgExpression = FArgExpression.get();
  if (LikePattern->IsExact()) Op = FNegated ? roNE : roEQ;
  else Op = FNegated ? roDoesNotBeginWith : roBeginsWith;
  return true;
}
bool TnxSqlCPLike::RequiresTableScan(TnxSqlContext* Context) {
  bool hasParam = false;
  FPatternExp->Traverse([&](TnxSqlNode* n, void*) { hasParam = hasParam || dynamic_cast<TnxSqlFacParm*>(n); },
                        nullptr, true);
  if (!FPatternExp->IsDeterministic(Context, false) || hasParam || FEscapeExp) return true;
  try {
    std::u32string t = nxSqlToU32(FPatternExp->GetValue(Context).AsString());
    std::size_t pct = t.find(U'%');
    return !(t.find(U'_') == std::u32string::npos && t.size() >= 2 && pct != std::u32string::npos && pct >= 1);
  } catch (const std::exception&) {
    return true;
  }
}
bool TnxSqlCPLike::IsConstantFilterOn(TnxSqlContext* Context, TnxSqlTableProxy* Table1) {
  TnxSqlFieldProxy* f = nullptr;
  return !RequiresTableScan(Context) && FSimpleExp->IsFieldFrom(Context, Table1, f);
}
bool TnxSqlCPLike::IsNonNullFilterOn(const std::string& aTableName) { return IsColumnOfTable(FSimpleExp, aTableName); }
bool TnxSqlCPLike::IsRelationOnlyTo(const std::string& aTableName) {
  return IsColumnOfTable(FSimpleExp, aTableName) && !IsAnyColumn(FPatternExp) && !IsAnyColumn(FEscapeExp);
}

bool TnxSqlCPLike::Simplify(TnxSqlContext* C) {
  if (FSimpleExp->Simplify(C) || FPatternExp->Simplify(C) || (FEscapeExp && FEscapeExp->Simplify(C))) return true;
  // UPPER(x) LIKE p is x LIKE p IGNORE CASE, which keeps x's index usable.
  TnxSqlFac* f = FSimpleExp->SingleFactor();
  if (!f || f->FUnaryMinus) return false;
  TnxSqlSimpleExpression* arg = nullptr;
  if (auto* ff = dynamic_cast<TnxSqlFacFunc*>(f)) {
    auto* u = dynamic_cast<TnxSqlsfUpperLower*>(ff->ScalarFunc());
    if (u && u->FUpper) arg = u->FArg1;
  } else if (auto* fc = dynamic_cast<TnxSqlFacColumn*>(f); fc && fc->FieldRef()) {
    TnxSqlExpressionNode* a = nullptr;
    if (fc->FieldRef()->ArgCount() == 1 && fc->FieldRef()->IsUpperExpr(a)) arg = dynamic_cast<TnxSqlSimpleExpression*>(a);
  }
  if (!arg) return false;
  // Only sound for a constant pattern that upper-casing leaves as it is: UPPER(x) LIKE 'ch%' never
  // matches, while x LIKE 'ch%' IGNORE CASE would.
  auto unchangedByUpper = [&](TnxSqlSimpleExpression* e) {
    if (!e) return true;
    if (e->HasStaticValue(C) != hsvYes) return false;
    try {
      TVariant v = e->GetValue(C);
      return !v.IsNull() && v.IsString() && nxSqlUpperText(v.AsString()) == v.AsString();
    } catch (const Exception&) {
      return false;
    }
  };
  if (!unchangedByUpper(FPatternExp) || !unchangedByUpper(FEscapeExp)) return false;
  auto* copy = static_cast<TnxSqlSimpleExpression*>(arg->Clone(this));
  delete FSimpleExp;
  FSimpleExp = copy;
  FIgnoreCase = true;
  LikePattern.reset();
  FArgExpression.reset();
  TypeChecked = false;
  return true;
}
void TnxSqlCPLike::Unbind() {
  FSimpleExp->Unbind();
  FPatternExp->Unbind();
  if (FEscapeExp) FEscapeExp->Unbind();
  LikePattern.reset();
}
void TnxSqlCPLike::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlCPLike*>(Source);
  if (!s) RaiseNotCompatible(Source);
  Clear();
  FIgnoreCase = s->FIgnoreCase;
  FNegated = s->FNegated;
  SetOperands(nxSqlCloneOf(s->FSimpleExp, this), nxSqlCloneOf(s->FPatternExp, this), nxSqlCloneOf(s->FEscapeExp, this));
  TypeChecked = false;
}
TnxSqlNode* TnxSqlCPLike::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlCPLike(AParent);
  n->Assign(this);
  return n;
}
bool TnxSqlCPLike::Equals(TnxSqlNode* ANode) {
  auto* s = dynamic_cast<TnxSqlCPLike*>(ANode);
  return s && s->FIgnoreCase == FIgnoreCase && s->FNegated == FNegated && NodesIdentical(FSimpleExp, s->FSimpleExp) &&
         NodesIdentical(FPatternExp, s->FPatternExp) && NodesIdentical(FEscapeExp, s->FEscapeExp);
}
std::string TnxSqlCPLike::ToString() {
  std::string s = FSimpleExp->ToString() + (FNegated ? " NOT" : "") + " LIKE" + FPatternExp->ToString();
  if (FEscapeExp) s += " ESCAPE" + FEscapeExp->ToString();
  if (FIgnoreCase) s += " IGNORE CASE";
  return s;
}
void TnxSqlCPLike::Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) {
  Callback(this, UserData);
  FSimpleExp->Traverse(Callback, UserData, IncludeNested);
  FPatternExp->Traverse(Callback, UserData, IncludeNested);
  if (FEscapeExp) FEscapeExp->Traverse(Callback, UserData, IncludeNested);
}
void TnxSqlCPLike::SaveToStream(TnxSqlPSMWriter& Stream) {
  Stream.WriteNode(FSimpleExp);
  Stream.WriteNode(FPatternExp);
  Stream.WriteNodeOpt(FEscapeExp);
  Stream.WriteBool(FIgnoreCase);
  Stream.WriteBool(FNegated);
}
void TnxSqlCPLike::LoadFromStream(TnxSqlPSMReader& Stream) {
  Clear();
  FSimpleExp = nxSqlReadNodeOf<TnxSqlSimpleExpression>(Stream, this);
  FPatternExp = nxSqlReadNodeOf<TnxSqlSimpleExpression>(Stream, this);
  if (Stream.ReadBool()) FEscapeExp = nxSqlReadNodeOf<TnxSqlSimpleExpression>(Stream, this);
  FIgnoreCase = Stream.ReadBool();
  FNegated = Stream.ReadBool();
}

// ---- Regular expressions ---------------------------------------------------------------------------

struct TnxSqlRegEx {
  pcre2_code* Code = nullptr;
  pcre2_match_data* Match = nullptr;
  pcre2_match_context* MatchContext = nullptr;
};

namespace {
std::atomic<std::uint32_t> gMatchLimit{1000000};
std::atomic<std::uint32_t> gDepthLimit{1000};

std::string PcreMessage(int aCode) {
  PCRE2_UCHAR buf[256];
  pcre2_get_error_message(aCode, buf, sizeof buf);
  return reinterpret_cast<const char*>(buf);
}
}  // namespace

void nxSqlSetRegExLimits(std::uint32_t aMatchLimit, std::uint32_t aDepthLimit) {
  gMatchLimit = aMatchLimit;
  gDepthLimit = aDepthLimit;
}

void nxSqlFreeRegEx(TnxSqlRegEx* r) {
  if (!r) return;
  if (r->Match) pcre2_match_data_free(r->Match);
  if (r->MatchContext) pcre2_match_context_free(r->MatchContext);
  if (r->Code) pcre2_code_free(r->Code);
  delete r;
}

TnxSqlRegExPtr nxSqlCompileRegEx(const std::string& aPattern, bool aIgnoreCase) {
  int err = 0;
  PCRE2_SIZE at = 0;
  std::uint32_t options = PCRE2_UTF | PCRE2_UCP | (aIgnoreCase ? PCRE2_CASELESS : 0);
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(aPattern.data()), aPattern.size(), options, &err, &at,
                                   nullptr);
  if (!code)
    throw EnxInternalSQLException(Format("Invalid regular expression at %d: %s", static_cast<int>(at), PcreMessage(err)));
  TnxSqlRegExPtr r(new TnxSqlRegEx);
  r->Code = code;
  r->Match = pcre2_match_data_create_from_pattern(code, nullptr);
  r->MatchContext = pcre2_match_context_create(nullptr);
  return r;
}

bool nxSqlRegExSearch(TnxSqlRegEx* aRegEx, const std::string& aText, std::int32_t aGroup, const std::string& aGroupName,
                      std::size_t& aStart, std::size_t& aLength) {
  pcre2_set_match_limit(aRegEx->MatchContext, gMatchLimit.load());
  pcre2_set_depth_limit(aRegEx->MatchContext, gDepthLimit.load());
  int rc = pcre2_match(aRegEx->Code, reinterpret_cast<PCRE2_SPTR>(aText.data()), aText.size(), 0,
                       PCRE2_NO_UTF_CHECK * 0, aRegEx->Match, aRegEx->MatchContext);
  if (rc == PCRE2_ERROR_NOMATCH) return false;
  if (rc < 0) throw EnxInternalSQLException(Format("Regular expression search failed: %s", PcreMessage(rc)));
  int group = aGroup;
  if (!aGroupName.empty()) {
    group = pcre2_substring_number_from_name(aRegEx->Code, reinterpret_cast<PCRE2_SPTR>(aGroupName.c_str()));
    if (group < 0) throw EnxInternalSQLException(Format("Unknown group: %s", aGroupName));
  }
  std::uint32_t count = 0;
  pcre2_pattern_info(aRegEx->Code, PCRE2_INFO_CAPTURECOUNT, &count);
  if (group < 0 || static_cast<std::uint32_t>(group) > count)
    throw EnxInternalSQLException(Format("Unknown group: %d", group));
  if (group >= rc) return false;
  PCRE2_SIZE* ov = pcre2_get_ovector_pointer(aRegEx->Match);
  if (ov[2 * group] == PCRE2_UNSET) return false;
  std::size_t b = ov[2 * group], e = ov[2 * group + 1];
  aStart = Utf8Length(std::string_view(aText).substr(0, b));
  aLength = Utf8Length(std::string_view(aText).substr(b, e - b));
  return true;
}

// ---- SIMILAR ---------------------------------------------------------------------------------------

TnxSqlCPSimilar::~TnxSqlCPSimilar() { Clear(); }
void TnxSqlCPSimilar::Clear() {
  delete FSimpleExp;
  delete FPatternExp;
  FSimpleExp = FPatternExp = nullptr;
  RegEx.reset();
}
void TnxSqlCPSimilar::SetOperands(TnxSqlSimpleExpression* aExp, TnxSqlSimpleExpression* aPattern) {
  ReplaceOperand(FSimpleExp, aExp, this);
  ReplaceOperand(FPatternExp, aPattern, this);
  RegEx.reset();
}
void TnxSqlCPSimilar::CheckType(TnxSqlContext* Context) {
  TnxFieldType t = FSimpleExp->GetType(Context);
  switch (t) {
    case nxtChar: case nxtWideChar: case nxtShortString: case nxtNullString: case nxtWideString:
      FPatternExp->MatchType(Context, t);
      break;
    case nxtBlob: case nxtBlobMemo: case nxtBlobGraphic: case nxtBlobWideMemo:
      FPatternExp->MatchType(Context, nxtNullString);
      break;
    default:
      nxSqlRaiseStatementError(
          Format("The SIMILAR operator cannot be applied to columns of type %s", std::string(nxFieldTypeName(t))));
  }
  Padded = FSimpleExp->GetDecimals(Context) != 0 && nxSqlIsTextType(t);
  TypeChecked = true;
}
TVariant TnxSqlCPSimilar::GetValue(TnxSqlContext* Context) {
  TVariant r;
  if (IsValueCached(Context, r)) return r;
  if (!TypeChecked) CheckType(Context);
  TVariant v = FSimpleExp->GetValue(Context);
  if (v.IsNull()) {
    SetCachedValue(Context, v);
    return v;
  }
  std::string text = Padded ? nxSqlTrimControl(VarToStr(v)) : nxSqlArgText(v);
  TnxSqlRegExPtr local;
  TnxSqlRegEx* rx = RegEx.get();
  if (!rx) {
    TVariant p = FPatternExp->GetValue(Context);
    if (p.IsNull()) {
      r = TVariant::Null();
      SetCachedValue(Context, r);
      return r;
    }
    local = nxSqlCompileRegEx(p.AsString(), FIgnoreCase);
    rx = local.get();
    if (FPatternExp->HasStaticValue(Context) == hsvYes) RegEx = std::move(local);
  }
  std::size_t s = 0, l = 0;
  r = TVariant(nxSqlRegExSearch(rx, text, 0, "", s, l) != FNegated);
  SetCachedValue(Context, r);
  return r;
}
void TnxSqlCPSimilar::CheckIfStatic(TnxSqlContext* Context) {
  senHasStaticValue = hsvNo;
  senHasStaticValue = StaticOf(Context, {FSimpleExp, FPatternExp});
  if (senHasStaticValue >= hsvRow) RegEx.reset();
}
bool TnxSqlCPSimilar::IsDeterministic(TnxSqlContext* C, bool w) {
  return FSimpleExp->IsDeterministic(C, w) && FPatternExp->IsDeterministic(C, w);
}
bool TnxSqlCPSimilar::RefersTo(const std::string& t) { return FSimpleExp->RefersTo(t) || FPatternExp->RefersTo(t); }
bool TnxSqlCPSimilar::RefersTo2(const std::string& t, const std::string& c) {
  return FSimpleExp->RefersTo2(t, c) || FPatternExp->RefersTo2(t, c);
}
bool TnxSqlCPSimilar::RefersToContextVars(TnxSqlContext* C) {
  return FSimpleExp->RefersToContextVars(C) || FPatternExp->RefersToContextVars(C);
}
bool TnxSqlCPSimilar::DependsOn(TnxSqlContext* C, TnxSqlTableProxy* T) {
  return FSimpleExp->DependsOn(C, T) || FPatternExp->DependsOn(C, T);
}
bool TnxSqlCPSimilar::Simplify(TnxSqlContext* C) { return FSimpleExp->Simplify(C) || FPatternExp->Simplify(C); }
void TnxSqlCPSimilar::Unbind() {
  FSimpleExp->Unbind();
  FPatternExp->Unbind();
  RegEx.reset();
}
void TnxSqlCPSimilar::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlCPSimilar*>(Source);
  if (!s) RaiseNotCompatible(Source);
  Clear();
  FIgnoreCase = s->FIgnoreCase;
  FNegated = s->FNegated;
  SetOperands(nxSqlCloneOf(s->FSimpleExp, this), nxSqlCloneOf(s->FPatternExp, this));
  TypeChecked = false;
}
TnxSqlNode* TnxSqlCPSimilar::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlCPSimilar(AParent);
  n->Assign(this);
  return n;
}
bool TnxSqlCPSimilar::Equals(TnxSqlNode* ANode) {
  auto* s = dynamic_cast<TnxSqlCPSimilar*>(ANode);
  return s && s->FIgnoreCase == FIgnoreCase && s->FNegated == FNegated && NodesIdentical(FSimpleExp, s->FSimpleExp) &&
         NodesIdentical(FPatternExp, s->FPatternExp);
}
std::string TnxSqlCPSimilar::ToString() {
  return FSimpleExp->ToString() + (FNegated ? " NOT" : "") + " SIMILAR TO" + FPatternExp->ToString() +
         (FIgnoreCase ? " IGNORE CASE" : "");
}
void TnxSqlCPSimilar::Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) {
  Callback(this, UserData);
  FSimpleExp->Traverse(Callback, UserData, IncludeNested);
  FPatternExp->Traverse(Callback, UserData, IncludeNested);
}
void TnxSqlCPSimilar::SaveToStream(TnxSqlPSMWriter& Stream) {
  Stream.WriteNode(FSimpleExp);
  Stream.WriteNode(FPatternExp);
  Stream.WriteBool(FIgnoreCase);
  Stream.WriteBool(FNegated);
}
void TnxSqlCPSimilar::LoadFromStream(TnxSqlPSMReader& Stream) {
  Clear();
  FSimpleExp = nxSqlReadNodeOf<TnxSqlSimpleExpression>(Stream, this);
  FPatternExp = nxSqlReadNodeOf<TnxSqlSimpleExpression>(Stream, this);
  FIgnoreCase = Stream.ReadBool();
  FNegated = Stream.ReadBool();
}

}  // namespace korvi
