#include "engine/sqleval/nxsqlCondExpExpr.h"

#include <algorithm>
#include <cstring>
#include <typeinfo>

#include "engine/sqleval/nxsqlCondExp.h"
#include "engine/sqleval/nxsqlCondExpAggregates.h"
#include "engine/sqleval/nxsqlCondExpCond.h"
#include "engine/sqleval/nxsqlCondExpFunctions.h"
#include "rtl/Format.h"

namespace korvi {

namespace {

TnxSqlExprNode* AsExpr(TnxSqlNode* n) { return nxSqlNodeAs<TnxSqlExprNode>(n); }

// The text of the whole expression a part belongs to, for error messages.
std::string OuterText(TnxSqlNode* aNode) {
  TnxSqlNode* top = aNode;
  for (TnxSqlNode* n = aNode; n; n = n->Parent()) {
    if (dynamic_cast<TnxSqlSimpleExpression*>(n)) top = n;
    else if (!dynamic_cast<TnxSqlTerm*>(n) && !dynamic_cast<TnxSqlFac*>(n)) break;
  }
  return top->ToString();
}

bool SameClass(TnxSqlNode* a, TnxSqlNode* b) { return a && b && &a->ClassType() == &b->ClassType(); }

}  // namespace

// ---- Factor ----------------------------------------------------------------------------------------

void TnxSqlFac::SetOperand(TnxSqlNode* aOperand) {
  if (aOperand && !AcceptsOperand(aOperand)) nxSqlRaiseInvalidCast(aOperand);
  ClearOperand();
  FOperand = aOperand;
  FOperandLiteral = nxSqlNodeAs<TnxSqlLiteral>(aOperand);
  FOperandExpr = nxSqlNodeAs<TnxSqlExpressionNode>(aOperand);
  if (FOperand) FOperand->SetParent(this);
  TypeKnown = false;
}

TnxSqlNode* TnxSqlFac::ReleaseOperand() {
  TnxSqlNode* n = FOperand;
  FOperand = nullptr;
  FOperandLiteral = nullptr;
  FOperandExpr = nullptr;
  TypeKnown = false;
  return n;
}

void TnxSqlFac::ClearOperand() {
  delete FOperand;
  FOperand = nullptr;
  FOperandLiteral = nullptr;
  FOperandExpr = nullptr;
}

TVariant TnxSqlFac::OperandValue(TnxSqlContext* Context) {
  if (FOperandLiteral) return FOperandLiteral->GetValue(Context);
  if (FOperandExpr) return FOperandExpr->GetValue(Context);
  return TVariant::Null();
}

void TnxSqlFac::CheckType(TnxSqlContext* Context) {
  FType = FOperand ? FOperand->GetType(Context) : nxtBoolean;
  if (FUnaryMinus && !nxSqlIsNumericType(FType)) TypeMismatch("", ToString());
  TypeKnown = true;
}

TnxFieldType TnxSqlFac::GetType(TnxSqlContext* Context) {
  if (!TypeKnown) CheckType(Context);
  return FType;
}

std::int32_t TnxSqlFac::GetSize(TnxSqlContext* Context) { return FOperand ? FOperand->GetSize(Context) : 0; }
std::int32_t TnxSqlFac::GetDecimals(TnxSqlContext* Context) { return FOperand ? FOperand->GetDecimals(Context) : 0; }

TnxLocaleDescriptor* TnxSqlFac::GetLocaleDesc(TnxSqlContext* Context) {
  if (FOperandLiteral) return FOperandLiteral->GetLocaleDesc(Context);
  if (FOperandExpr) return FOperandExpr->GetLocaleDesc(Context);
  return nullptr;
}

TVariant TnxSqlFac::GetValue(TnxSqlContext* Context) {
  TVariant v;
  bool caches = CachesValue();
  if (caches && IsValueCached(Context, v)) return v;
  if (!TypeKnown && FUnaryMinus) CheckType(Context);
  v = OperandValue(Context);
  if (FUnaryMinus && !v.IsNull()) v = nxSqlNegate(v);
  if (caches && senHasStaticValue != hsvNo) SetCachedValue(Context, v);
  return v;
}

void TnxSqlFac::CheckIfStatic(TnxSqlContext*) { senHasStaticValue = hsvNo; }

bool TnxSqlFac::IsAggregate(bool Strict) {
  return FOperandExpr && FOperandExpr->IsAggregate(Strict);
}

bool TnxSqlFac::IsDeterministic(TnxSqlContext* Context, bool aWithinRow) {
  return FOperandExpr && FOperandExpr->IsDeterministic(Context, aWithinRow);
}

bool TnxSqlFac::RefersTo(const std::string& aTableName) {
  if (auto* f = nxSqlNodeAs<TnxSqlFieldRef>(FOperand)) return f->RefersTo(aTableName);
  if (auto* e = AsExpr(FOperand)) return e->RefersTo(aTableName);
  return false;
}

bool TnxSqlFac::RefersTo2(const std::string& aTableName, const std::string& aColumnName) {
  if (auto* f = nxSqlNodeAs<TnxSqlFieldRef>(FOperand)) return f->RefersTo(aTableName, aColumnName);
  if (auto* e = AsExpr(FOperand)) return e->RefersTo2(aTableName, aColumnName);
  return false;
}

bool TnxSqlFac::RefersToContextVars(TnxSqlContext* Context) {
  if (auto* f = nxSqlNodeAs<TnxSqlFieldRef>(FOperand)) return f->RefersToContextVar(Context);
  if (auto* e = AsExpr(FOperand)) return e->RefersToContextVars(Context);
  return false;
}

bool TnxSqlFac::DependsOn(TnxSqlContext* Context, TnxSqlTableProxy* Table) {
  if (auto* e = AsExpr(FOperand)) return e->DependsOn(Context, Table);
  return false;
}

void TnxSqlFac::MatchType(TnxSqlContext* Context, TnxFieldType ExpectedType) {
  if (auto* l = nxSqlNodeAs<TnxSqlLiteral>(FOperand)) l->MatchType(Context, ExpectedType);
  else if (auto* f = nxSqlNodeAs<TnxSqlFieldRef>(FOperand)) f->MatchType(Context, ExpectedType);
  else if (auto* e = AsExpr(FOperand)) e->MatchType(Context, ExpectedType);
}

bool TnxSqlFac::Simplify(TnxSqlContext* Context) {
  if (auto* e = AsExpr(FOperand)) return e->Simplify(Context);
  return false;
}

std::string TnxSqlFac::GetTitle(bool Qualified) {
  if (auto* e = AsExpr(FOperand)) return e->GetTitle(Qualified);
  return "EXPR";
}

void TnxSqlFac::Unbind() {
  if (FOperandExpr) FOperandExpr->Unbind();
  TypeKnown = false;
  ForgetNumberPath();
}

void TnxSqlFac::Assign(TnxSqlNode* Source) {
  if (!SameClass(this, Source)) RaiseNotCompatible(Source);
  auto* s = static_cast<TnxSqlFac*>(Source);
  ClearOperand();
  FMulOp = s->FMulOp;
  FUnaryMinus = s->FUnaryMinus;
  FMulOpLoc = s->FMulOpLoc;
  if (s->FOperand) SetOperand(s->FOperand->Clone(this));
  TypeKnown = false;
}

TnxSqlNode* TnxSqlFac::Clone(TnxSqlNode* AParent) {
  // The factor classes are made by name; the registry holds them once the unit has started.
  nxSqlRegisterCondExpNodes();
  TnxSqlNode* n = nxSqlCreateNodeByClassName(ClassName(), AParent);
  n->Assign(this);
  return n;
}

bool TnxSqlFac::Equals(TnxSqlNode* ANode) {
  if (!SameClass(this, ANode)) return false;
  auto* s = static_cast<TnxSqlFac*>(ANode);
  return s->FMulOp == FMulOp && s->FUnaryMinus == FUnaryMinus && NodesIdentical(FOperand, s->FOperand);
}

std::string TnxSqlFac::ToString() {
  return std::string(FUnaryMinus ? " - " : "") + (FOperand ? FOperand->ToString() : std::string());
}

void TnxSqlFac::Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) {
  Callback(this, UserData);
  if (FOperand) FOperand->Traverse(Callback, UserData, IncludeNested);
}

void TnxSqlFac::SaveToStream(TnxSqlPSMWriter& Stream) {
  Stream.WriteInt(FMulOp);
  Stream.WriteBool(FUnaryMinus);
  Stream.WriteNode(FOperand);
}

void TnxSqlFac::LoadFromStream(TnxSqlPSMReader& Stream) {
  std::int32_t op = Stream.ReadInt();
  if (op != moMul && op != moDiv) throw EnxInternalSQLException("Stored-routine stream: invalid operator");
  FMulOp = static_cast<TnxSqlMulOp>(op);
  FUnaryMinus = Stream.ReadBool();
  TnxSqlNode* n = Stream.ReadNode(this);
  if (!n) throw EnxInternalSQLException("Stored-routine stream: node expected");
  SetOperand(n);
}

// Column.
bool TnxSqlFacColumn::AcceptsOperand(TnxSqlNode* aOperand) { return nxSqlNodeAs<TnxSqlFieldRef>(aOperand); }

bool TnxSqlFacColumn::IsColumn(std::string& aTableName, std::string& aColumnName) {
  TnxSqlFieldRef* f = FieldRef();
  if (!f || f->ArgCount() > 0 || f->IsUnqualifiedFunction()) return false;
  aTableName = f->TableNameStr();
  aColumnName = f->FieldNameStr();
  return true;
}

bool TnxSqlFacColumn::IsField(TnxSqlContext* Context, TnxSqlFieldProxy*& aField) {
  aField = nullptr;
  if (FUnaryMinus || !FieldRef()) return false;
  std::string t, c;
  if (!IsColumn(t, c)) return false;
  aField = FieldRef()->GetField(Context, true);
  return aField != nullptr;
}

bool TnxSqlFacColumn::IsFieldFrom(TnxSqlContext* Context, TnxSqlTableProxy* Table, TnxSqlFieldProxy*& aField) {
  aField = nullptr;
  // A negated column is no column: index ranges and joins on it would read the column's values.
  if (FUnaryMinus || !FieldRef()) return false;
  std::string t, c;
  if (!IsColumn(t, c)) return false;
  TnxSqlFieldProxy* f = FieldRef()->GetField(Context, true);
  if (!f || f->OwnerTable() != Table) return false;
  aField = f;
  return true;
}

bool TnxSqlFacColumn::IsLocalVariable(TnxSqlContext* Context, std::string& aName) {
  return FieldRef() && FieldRef()->IsLocalVariable(Context, aName);
}

bool TnxSqlFacColumn::DependsOn(TnxSqlContext* Context, TnxSqlTableProxy* Table) {
  if (!FieldRef()) return false;
  for (std::int32_t i = 0; i < FieldRef()->ArgCount(); ++i)
    if (auto* e = AsExpr(FieldRef()->GetArg(i)); e && e->DependsOn(Context, Table)) return true;
  TnxSqlFieldProxy* f = FieldRef()->GetField(Context, false);
  return f && f->OwnerTable() == Table;
}

bool TnxSqlFacColumn::CheckNumberPath(TnxSqlContext* Context) {
  return FieldRef() && FieldRef()->ArgCount() == 0 && nxSqlIsNumberType(GetType(Context));
}

namespace {

// A column factor's number as TnxSqlFacColumn::NumberValue gives it; inline, so that the flat steps
// of an expression read their columns without a call.
[[gnu::always_inline]] inline bool ColumnNumber(TnxSqlFacColumn* aFactor, TnxSqlContext* Context, TnxSqlNumber& aValue) {
  TnxSqlFieldRef* r = aFactor->FieldRef();
  if (!r->TypeKnown() || r->IsLocal() || r->FunctionRef()) return false;
  if (r->ExternalIndex() != -1) {
    if (!Context || !nxSqlNumberOf(Context->ExternalColumnGetter(r->ExternalIndex()), aValue)) return false;
  } else {
    // Grouped rows read their values from the iterated key: the general path knows how.
    if (Context && Context->fIteratorData) return false;
    TnxSqlFieldProxy* f = r->GetField(Context, false);
    if (!f) return false;
    if (const TnxSqlFieldProxy::TRecordPlace* p = f->Place()) {
      // Every row of a filter comes here: the null bit and the value straight from the current
      // record, whose place the field resolved once.
      const std::uint8_t* rec = *p->Record;
      if (!rec || (rec[p->NullByte] & p->NullMask) != 0) {
        aValue.Kind = TnxSqlNumber::nkNull;
      } else if (!nxSqlNumberOfField(f->GetType(), rec + p->Offset, p->Length, aValue)) {
        return false;
      }
      return !aFactor->FUnaryMinus || nxSqlNumberNegate(aValue);
    }
    // The values of system tables' columns are not in a record buffer.
    if (f->IsBlob() || (f->OwnerTable() && f->OwnerTable()->IsMetaTable())) return false;
    if (f->IsNull()) aValue.Kind = TnxSqlNumber::nkNull;
    else if (!nxSqlNumberOfField(f->GetType(), f->GetFieldBuffer(), f->FieldBufferLength(), aValue)) return false;
  }
  return !aFactor->FUnaryMinus || nxSqlNumberNegate(aValue);
}

}  // namespace

bool TnxSqlFacColumn::NumberValue(TnxSqlContext* Context, TnxSqlNumber& aValue) {
  return ColumnNumber(this, Context, aValue);
}

bool TnxSqlFacColumn::NullFromBuffer(TnxSqlContext* Context, bool& aNull) {
  TnxSqlFieldRef* r = FieldRef();
  if (!r || !r->TypeKnown() || r->IsLocal() || r->FunctionRef() || r->ExternalIndex() != -1) return false;
  if (Context && Context->fIteratorData) return false;
  TnxSqlFieldProxy* f = r->GetField(Context, false);
  if (!f) return false;
  if (const TnxSqlFieldProxy::TRecordPlace* p = f->Place()) {
    const std::uint8_t* rec = *p->Record;
    aNull = !rec || (rec[p->NullByte] & p->NullMask) != 0;
    return true;
  }
  if (f->IsBlob() || (f->OwnerTable() && f->OwnerTable()->IsMetaTable())) return false;
  aNull = f->IsNull();
  return true;
}

// Literal.
bool TnxSqlFacLit::CheckNumberPath(TnxSqlContext* Context) {
  TVariant v = OperandValue(Context);
  if (v.IsNull() || !nxSqlNumberOf(v, FNumber)) return false;
  return !FUnaryMinus || nxSqlNumberNegate(FNumber);
}

bool TnxSqlFacLit::AcceptsOperand(TnxSqlNode* aOperand) { return nxSqlNodeAs<TnxSqlLiteral>(aOperand); }
void TnxSqlFacLit::CheckIfStatic(TnxSqlContext*) {
  senHasStaticValue = dynamic_cast<TnxSqlIntervalLiteral*>(FOperand) ? hsvNo : hsvYes;
}
bool TnxSqlFacLit::IsNullLiteral() {
  return nxSqlNodeAs<TnxSqlNullLiteral>(FOperandLiteral) != nullptr;
}
TDateTime TnxSqlFacLit::AddIntervalTo(TnxSqlContext* Context, TDateTime Target) {
  return Literal()->AddIntervalTo(Context, Target);
}
TDateTime TnxSqlFacLit::SubtractIntervalFrom(TnxSqlContext* Context, TDateTime Target) {
  return Literal()->SubtractIntervalFrom(Context, Target);
}

// Parenthesised condition.
bool TnxSqlFacCond::AcceptsOperand(TnxSqlNode* aOperand) { return dynamic_cast<TnxSqlCondExp*>(aOperand); }
TnxSqlCondExp* TnxSqlFacCond::CondExp() const { return static_cast<TnxSqlCondExp*>(FOperand); }
void TnxSqlFacCond::CheckIfStatic(TnxSqlContext* Context) {
  senHasStaticValue = hsvNo;
  TnxSqlHasStaticValue s = CondExp() ? CondExp()->HasStaticValue(Context) : hsvNo;
  if (s > hsvNo) senHasStaticValue = s;
}
TnxSqlSimpleExpression* TnxSqlFacCond::InnerValue() const {
  TnxSqlCondExp* c = CondExp();
  if (!c || c->CondTermCount() != 1 || c->CondTerm(0)->CondFactorCount() != 1) return nullptr;
  TnxSqlCondFactor* f = c->CondTerm(0)->CondFactor(0);
  auto* cp = f->FUnaryNot ? nullptr : dynamic_cast<TnxSqlCPSimple*>(f->CondPrimary());
  return cp && cp->FRelOp == roNone && !cp->SimpleExp2() ? cp->SimpleExp1() : nullptr;
}
bool TnxSqlFacCond::CheckNumberPath(TnxSqlContext* Context) {
  TnxSqlSimpleExpression* e = InnerValue();
  return e && e->HasNumberPath(Context);
}
bool TnxSqlFacCond::NumberValue(TnxSqlContext* Context, TnxSqlNumber& aValue) {
  // The tree is looked at again for every value: simplification may have changed it.
  TnxSqlSimpleExpression* e = InnerValue();
  if (!e || !e->HasNumberPath(Context) || !e->NumberValue(Context, aValue)) return false;
  return !FUnaryMinus || nxSqlNumberNegate(aValue);
}
std::string TnxSqlFacCond::ToString() {
  return std::string(FUnaryMinus ? " - " : "") + " (" + (FOperand ? FOperand->ToString() : std::string()) + ")";
}

// Function.
bool TnxSqlFacFunc::AcceptsOperand(TnxSqlNode* aOperand) { return dynamic_cast<TnxSqlSimpleFunc*>(aOperand); }
TnxSqlSimpleFunc* TnxSqlFacFunc::ScalarFunc() const { return static_cast<TnxSqlSimpleFunc*>(FOperand); }
void TnxSqlFacFunc::CheckIfStatic(TnxSqlContext* Context) {
  senHasStaticValue = hsvNo;
  TnxSqlHasStaticValue s = ScalarFunc() ? ScalarFunc()->HasStaticValue(Context) : hsvNo;
  if (s > hsvNo) senHasStaticValue = s;
}
bool TnxSqlFacFunc::IsIndependent() { return ScalarFunc() && ScalarFunc()->IsIndependent(); }

// Aggregate.
bool TnxSqlFacAgg::AcceptsOperand(TnxSqlNode* aOperand) { return dynamic_cast<TnxSqlAggregate*>(aOperand); }
TnxSqlAggregate* TnxSqlFacAgg::Aggregate() const { return static_cast<TnxSqlAggregate*>(FOperand); }
TVariant TnxSqlFacAgg::OperandValue(TnxSqlContext*) { return Aggregate()->GetAggregateValue(); }

// ---- Parameter -------------------------------------------------------------------------------------

TnxSqlFacParm::TnxSqlFacParm(TnxSqlNode* AParent) : TnxSqlFac(AParent) {
  if (TnxSqlRootNode* r = Owner()) {
    FParmIndex = r->Parameters();
    r->IncParmCount();
  }
}

TnxFieldType TnxSqlFacParm::GetType(TnxSqlContext* Context) {
  if (FParmTypeKnown) return FParmType;
  TnxSqlRootNode* r = Owner();
  if (!r || r->Parameters() == 0)
    throw EnxInternalSQLException(
        "No parameter values specified for query. Verify that the parameters listed in the TnxQuery.Params property "
        "matches the parameters specified in the TnxQuery.SQL  property.");
  FValuePtr = r->GetParmPtr(FParmIndex);
  if (!FValuePtr) return nxtInterval;
  FParmType = r->GetParameterFieldType(FParmIndex);
  if (FParmType == nxtBlob && FValuePtr->VarType() != varBytes) FParmType = nxtInterval;
  FParmTypeKnown = true;
  return FParmType;
}

void TnxSqlFacParm::CheckType(TnxSqlContext* Context) {
  FType = GetType(Context);
  if (FUnaryMinus && FType != nxtInterval && !nxSqlIsNumericType(FType)) TypeMismatch("", ToString());
  TypeKnown = true;
}

std::int32_t TnxSqlFacParm::GetSize(TnxSqlContext* Context) {
  TnxFieldType t = GetType(Context);
  if (!FValuePtr || FValuePtr->IsNull()) return 0;
  if (t == nxtBlob) return static_cast<std::int32_t>(FValuePtr->AsBytes().size());
  if (t == nxtNullString || t == nxtWideString) return static_cast<std::int32_t>(Utf8Length(FValuePtr->AsString()));
  return 0;
}

TnxLocaleDescriptor* TnxSqlFacParm::GetLocaleDesc(TnxSqlContext* Context) {
  if (TnxSqlRootNode* r = Owner())
    if (TnxLocaleDescriptor* l = r->GetParameterLocale(FParmIndex)) return l;
  return Context ? Context->DefaultStringLiteralLocale() : nullptr;
}

TVariant TnxSqlFacParm::GetValue(TnxSqlContext* Context) {
  if (!FValuePtr) GetType(Context);
  if (!FValuePtr) return TVariant();
  TVariant v = *FValuePtr;
  if (FUnaryMinus && !v.IsNull()) v = nxSqlNegate(v);
  return v;
}

void TnxSqlFacParm::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlFacParm*>(Source);
  if (!s) RaiseNotCompatible(Source);
  FMulOp = s->FMulOp;
  FUnaryMinus = s->FUnaryMinus;
  FParmIndex = s->FParmIndex;
  FParmName = s->FParmName;
}

TnxSqlNode* TnxSqlFacParm::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlFacParm(AParent);
  n->Assign(this);
  return n;
}

bool TnxSqlFacParm::Equals(TnxSqlNode* ANode) {
  auto* s = dynamic_cast<TnxSqlFacParm*>(ANode);
  return s && s->FMulOp == FMulOp && s->FUnaryMinus == FUnaryMinus && s->FParmIndex == FParmIndex &&
         nxSqlSameText(s->FParmName, FParmName);
}

std::string TnxSqlFacParm::ToString() {
  TVariant* p = FValuePtr;
  if (!p && Owner()) p = Owner()->GetParmPtr(FParmIndex);
  if (!p && !FParmName.empty()) return std::string(FUnaryMinus ? " - " : "") + " :" + nxSqlQuotedName(FParmName);
  if (!p) return std::string(FUnaryMinus ? " - " : "") + " ? /* " + std::to_string(FParmIndex) + " */";
  std::string s = FUnaryMinus ? " - " : " ";
  if (p->IsNull() || p->IsEmpty()) return s + "NULL";
  TnxFieldType t = Owner() ? Owner()->GetParameterFieldType(FParmIndex) : nxtNullString;
  switch (t) {
    case nxtChar: case nxtWideChar: case nxtShortString: case nxtNullString: case nxtWideString:
      return s + nxSqlQuoteString(p->AsString());
    case nxtDate: return s + "DATE " + nxSqlQuoteString(FormatDateTime("yyyy-mm-dd", p->AsDateTime()));
    case nxtTime: return s + "TIME " + nxSqlQuoteString(FormatDateTime("hh:nn:ss.zzz", p->AsDateTime()));
    case nxtDateTime:
      return s + "TIMESTAMP " + nxSqlQuoteString(FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", p->AsDateTime()));
    case nxtGuid: return s + "GUID " + nxSqlQuoteString(p->AsString());
    default: return s + VarToStr(*p);
  }
}

void TnxSqlFacParm::SaveToStream(TnxSqlPSMWriter&) {
  throw EnxInternalSQLException(":-style parameter references cannot be streamed");
}
void TnxSqlFacParm::LoadFromStream(TnxSqlPSMReader&) {
  throw EnxInternalSQLException(":-style parameter references cannot be streamed");
}

std::vector<std::int32_t> nxSqlNamedParameterPlaces(TnxSqlNode* aRoot, const std::string& aName) {
  std::vector<std::int32_t> places;
  if (!aRoot) return places;
  aRoot->Traverse(
      [&](TnxSqlNode* aNode, void*) {
        auto* p = dynamic_cast<TnxSqlFacParm*>(aNode);
        if (p && !p->FParmName.empty() && nxSqlSameText(p->FParmName, aName)) places.push_back(p->ParmIndex());
      },
      nullptr, true);
  std::sort(places.begin(), places.end());
  places.erase(std::unique(places.begin(), places.end()), places.end());
  return places;
}

// ---- Term ------------------------------------------------------------------------------------------

TnxSqlTerm::~TnxSqlTerm() { Clear(); }

void TnxSqlTerm::Clear() {
  for (TnxSqlFac* f : FactorList) delete f;
  FactorList.clear();
  TypeKnown = false;
  FactorsChanged();
}

TnxSqlFac* TnxSqlTerm::AddFactor(TnxSqlFac* aFactor) {
  aFactor->SetParent(this);
  FactorList.push_back(aFactor);
  TypeKnown = false;
  FactorsChanged();
  return aFactor;
}

void TnxSqlTerm::FactorsChanged() {
  if (auto* e = nxSqlNodeAs<TnxSqlSimpleExpression>(Parent())) e->ForgetNumberSteps();
}

TnxFieldType TnxSqlTerm::GetType(TnxSqlContext* Context) {
  if (TypeKnown) return FType;
  TnxFieldType t = FactorList.empty() ? nxtBoolean : FactorList[0]->GetType(Context);
  if (FactorList.size() > 1) {
    if (!nxSqlIsNumericType(t)) TypeMismatch(FactorList[1]->FMulOpLoc, OuterText(this));
    for (std::size_t i = 1; i < FactorList.size(); ++i) {
      TnxFieldType ft = FactorList[i]->GetType(Context);
      if (!nxSqlIsNumericType(ft)) TypeMismatch(FactorList[i]->FMulOpLoc, OuterText(this));
      t = nxSqlNumericResultType(t, ft);
    }
  }
  FType = t;
  TypeKnown = true;
  return FType;
}

std::int32_t TnxSqlTerm::GetSize(TnxSqlContext* Context) {
  if (FactorList.empty()) return 0;
  TnxFieldType t = GetType(Context);
  if (t != nxtBCD && t != nxtFmtBCD) return FactorList[0]->GetSize(Context);
  std::int32_t best = 0;
  for (TnxSqlFac* f : FactorList) {
    TnxFieldType ft = f->GetType(Context);
    best = std::max(best, (ft == nxtBCD || ft == nxtFmtBCD) ? f->GetSize(Context) : 20);
  }
  if (t == nxtBCD) best = std::min(best, 20 - GetDecimals(Context));
  return best;
}

std::int32_t TnxSqlTerm::GetDecimals(TnxSqlContext* Context) {
  if (FactorList.empty()) return 0;
  if (GetType(Context) == nxtBCD) {
    std::int32_t d = FactorList[0]->GetDecimals(Context);
    for (std::size_t i = 1; i < FactorList.size(); ++i)
      d = FactorList[i]->FMulOp == moMul ? std::min(d + FactorList[i]->GetDecimals(Context), 4) : 4;
    return std::min(d, 4);
  }
  std::int32_t d = 0;
  for (TnxSqlFac* f : FactorList) d = std::max(d, f->GetDecimals(Context));
  return d;
}

TnxLocaleDescriptor* TnxSqlTerm::GetLocaleDesc(TnxSqlContext* Context) {
  return FactorList.size() == 1 ? FactorList[0]->GetLocaleDesc(Context) : nullptr;
}

TVariant TnxSqlTerm::GetValue(TnxSqlContext* Context) {
  TVariant v;
  if (IsValueCached(Context, v)) return v;
  if (FactorList.empty()) return TVariant::Null();
  v = FactorList[0]->GetValue(Context);
  for (std::size_t i = 1; i < FactorList.size() && !v.IsNull(); ++i) {
    TnxSqlFac* f = FactorList[i];
    TVariant w = f->GetValue(Context);
    if (w.IsNull()) {
      v = TVariant::Null();
      break;
    }
    if (f->FMulOp == moMul) {
      v = nxSqlMultiply(v, w);
    } else {
      if (nxSqlIsZero(w)) throw EnxInternalSQLException("Division by 0.\rOperand source: " + f->ToString());
      v = nxSqlDivide(v, w);
    }
  }
  SetCachedValue(Context, v);
  return v;
}

void TnxSqlTerm::CheckIfStatic(TnxSqlContext* Context) {
  senHasStaticValue = hsvNo;
  TnxSqlHasStaticValue s = hsvYes;
  for (TnxSqlFac* f : FactorList) {
    s = nxSqlCombineStatic(s, f->HasStaticValue(Context));
    if (s == hsvNo) return;
  }
  senHasStaticValue = s;
}

bool TnxSqlTerm::IsAggregate(bool Strict) { return FactorList.size() == 1 && FactorList[0]->IsAggregate(Strict); }

bool TnxSqlTerm::IsDeterministic(TnxSqlContext* Context, bool aWithinRow) {
  for (TnxSqlFac* f : FactorList)
    if (!f->IsDeterministic(Context, aWithinRow)) return false;
  return true;
}

bool TnxSqlTerm::RefersTo(const std::string& aTableName) {
  return std::any_of(FactorList.begin(), FactorList.end(), [&](TnxSqlFac* f) { return f->RefersTo(aTableName); });
}
bool TnxSqlTerm::RefersTo2(const std::string& aTableName, const std::string& aColumnName) {
  return std::any_of(FactorList.begin(), FactorList.end(),
                     [&](TnxSqlFac* f) { return f->RefersTo2(aTableName, aColumnName); });
}
bool TnxSqlTerm::RefersToContextVars(TnxSqlContext* Context) {
  return std::any_of(FactorList.begin(), FactorList.end(), [&](TnxSqlFac* f) { return f->RefersToContextVars(Context); });
}
bool TnxSqlTerm::DependsOn(TnxSqlContext* Context, TnxSqlTableProxy* Table) {
  return std::any_of(FactorList.begin(), FactorList.end(), [&](TnxSqlFac* f) { return f->DependsOn(Context, Table); });
}
void TnxSqlTerm::MatchType(TnxSqlContext* Context, TnxFieldType ExpectedType) {
  for (TnxSqlFac* f : FactorList) f->MatchType(Context, ExpectedType);
}

bool TnxSqlTerm::Simplify(TnxSqlContext* Context) {
  for (std::size_t i = 0; i < FactorList.size(); ++i) {
    // (x) with a bare single factor inside becomes that factor.
    if (auto* fc = dynamic_cast<TnxSqlFacCond*>(FactorList[i]); fc && fc->CondExp()) {
      TnxSqlCondExp* c = fc->CondExp();
      if (c->CondTermCount() == 1 && c->CondTerm(0)->CondFactorCount() == 1) {
        TnxSqlCondFactor* cf = c->CondTerm(0)->CondFactor(0);
        auto* cp = dynamic_cast<TnxSqlCPSimple*>(cf->CondPrimary());
        if (!cf->FUnaryNot && cp && cp->IsBareValue() && cp->SimpleExp1() && cp->SimpleExp1()->SingleFactor()) {
          auto* inner = static_cast<TnxSqlFac*>(cp->SimpleExp1()->SingleFactor()->Clone(this));
          inner->FMulOp = fc->FMulOp;
          inner->FMulOpLoc = fc->FMulOpLoc;
          if (fc->FUnaryMinus) inner->FUnaryMinus = !inner->FUnaryMinus;
          FactorList[i] = inner;
          delete fc;
          TypeKnown = false;
          FactorsChanged();
          return true;
        }
      }
    }
    if (FactorList[i]->Simplify(Context)) return true;
  }
  return false;
}

std::string TnxSqlTerm::GetTitle(bool Qualified) {
  return FactorList.size() == 1 ? FactorList[0]->GetTitle(Qualified) : "EXPR";
}

void TnxSqlTerm::Unbind() {
  for (TnxSqlFac* f : FactorList) f->Unbind();
  TypeKnown = false;
  ForgetNumberPath();
}

bool TnxSqlTerm::CheckNumberPath(TnxSqlContext* Context) {
  if (FactorList.empty()) return false;
  for (TnxSqlFac* f : FactorList)
    if (!f->HasNumberPath(Context)) return false;
  return true;
}

// GetValue's order: left to right, a Null ends the chain.
bool TnxSqlTerm::NumberValue(TnxSqlContext* Context, TnxSqlNumber& aValue) {
  if (!FactorList[0]->NumberValue(Context, aValue)) return false;
  for (std::size_t i = 1; i < FactorList.size() && aValue.Kind != TnxSqlNumber::nkNull; ++i) {
    TnxSqlFac* f = FactorList[i];
    TnxSqlNumber w;
    if (!f->NumberValue(Context, w)) return false;
    if (!nxSqlNumberArith(f->FMulOp == moMul ? '*' : '/', aValue, w, aValue)) return false;
  }
  return true;
}

void TnxSqlTerm::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlTerm*>(Source);
  if (!s) RaiseNotCompatible(Source);
  Clear();
  FAddOp = s->FAddOp;
  FAddOpLoc = s->FAddOpLoc;
  for (TnxSqlFac* f : s->FactorList) AddFactor(static_cast<TnxSqlFac*>(f->Clone(this)));
}

TnxSqlNode* TnxSqlTerm::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlTerm(AParent);
  n->Assign(this);
  return n;
}

bool TnxSqlTerm::Equals(TnxSqlNode* ANode) {
  auto* s = dynamic_cast<TnxSqlTerm*>(ANode);
  if (!s || s->FAddOp != FAddOp || s->FactorList.size() != FactorList.size()) return false;
  for (std::size_t i = 0; i < FactorList.size(); ++i)
    if (!FactorList[i]->Equals(s->FactorList[i])) return false;
  return true;
}

std::string TnxSqlTerm::ToString() {
  std::string s;
  for (std::size_t i = 0; i < FactorList.size(); ++i) {
    if (i > 0) s += FactorList[i]->FMulOp == moMul ? " * " : " / ";
    s += FactorList[i]->ToString();
  }
  return s;
}

void TnxSqlTerm::Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) {
  Callback(this, UserData);
  for (TnxSqlFac* f : FactorList) f->Traverse(Callback, UserData, IncludeNested);
}

void TnxSqlTerm::SaveToStream(TnxSqlPSMWriter& Stream) {
  Stream.WriteInt(FAddOp);
  Stream.WriteInt(static_cast<std::int32_t>(FactorList.size()));
  for (TnxSqlFac* f : FactorList) Stream.WriteNode(f);
}

void TnxSqlTerm::LoadFromStream(TnxSqlPSMReader& Stream) {
  Clear();
  std::int32_t op = Stream.ReadInt();
  if (op < aoPlus || op > aoConcat) throw EnxInternalSQLException("Stored-routine stream: invalid operator");
  FAddOp = static_cast<TnxSqlAddOp>(op);
  std::int32_t n = nxSqlReadCount(Stream);
  for (std::int32_t i = 0; i < n; ++i) AddFactor(nxSqlReadNodeOf<TnxSqlFac>(Stream, this));
}

// ---- Simple expression -----------------------------------------------------------------------------

TnxSqlSimpleExpression::~TnxSqlSimpleExpression() { Clear(); }

void TnxSqlSimpleExpression::Clear() {
  for (TnxSqlTerm* t : TermList) delete t;
  TermList.clear();
  TypeKnown = false;
  ForgetNumberSteps();
}

TnxSqlTerm* TnxSqlSimpleExpression::AddTerm(TnxSqlTerm* aTerm) {
  aTerm->SetParent(this);
  TermList.push_back(aTerm);
  TypeKnown = false;
  ForgetNumberSteps();
  return aTerm;
}

TnxSqlFac* TnxSqlSimpleExpression::SingleFactor() const {
  if (TermList.size() != 1 || TermList[0]->FactorCount() != 1) return nullptr;
  return TermList[0]->Factor(0);
}

TnxFieldType TnxSqlSimpleExpression::GetType(TnxSqlContext* Context) {
  if (TypeKnown) return FType;
  if (TermList.empty()) return nxtBoolean;
  TnxFieldType t = TermList[0]->GetType(Context);
  if (TermList.size() > 1) {
    TnxSqlTerm* second = TermList[1];
    bool ok = false;
    switch (second->FAddOp) {
      case aoPlus: ok = nxSqlIsAddableType(t); break;
      case aoMinus: ok = nxSqlIsNumericType(t) || nxSqlIsDateTimeType(t); break;
      case aoConcat: ok = nxIsTextOrBlobFieldType(t); break;
    }
    if (!ok) TypeMismatch(second->FAddOpLoc, ToString());
    if (second->FAddOp == aoMinus && nxSqlIsDateTimeType(t) && nxSqlIsDateTimeType(second->GetType(Context)))
      t = nxtDouble;
    for (std::size_t i = 1; i < TermList.size(); ++i) {
      TnxSqlTerm* term = TermList[i];
      TnxFieldType T = term->GetType(Context);
      if (term->FAddOp == aoPlus || term->FAddOp == aoMinus) {
        bool okT = nxSqlIsAddOperandType(T) || T == nxtInterval;
        if (nxSqlIsDateTimeType(t) && T != nxtInterval) okT = false;
        if (!okT) TypeMismatch(term->FAddOpLoc, ToString());
      } else {
        if (nxSqlIsTextType(T)) {
          if (!nxSqlIsTextType(t)) TypeMismatch(term->FAddOpLoc, ToString());
          if (!nxSqlLocalesComparable(TermList[0]->GetLocaleDesc(Context), term->GetLocaleDesc(Context)))
            throw EnxInternalSQLException("Incompatible locale information in concatenation");
        } else if (T == nxtBlob) {
          if (t != nxtBlob) TypeMismatch(term->FAddOpLoc, ToString());
        } else if (T == nxtBlobGraphic) {
          if (t != nxtBlobGraphic) TypeMismatch(term->FAddOpLoc, ToString());
        } else {
          TypeMismatch(term->FAddOpLoc, ToString());
        }
      }
      if (nxSqlIsNumericType(T) && nxSqlIsNumericType(t)) t = nxSqlNumericResultType(t, T);
      else if (nxSqlIsTextType(T) && nxSqlIsTextType(t)) t = nxSqlTextResultType(t, T);
    }
  }
  FType = t;
  TypeKnown = true;
  return FType;
}

std::int32_t TnxSqlSimpleExpression::GetSize(TnxSqlContext* Context) {
  std::int32_t s = 0;
  for (TnxSqlTerm* t : TermList) s += t->GetSize(Context);
  return s;
}

std::int32_t TnxSqlSimpleExpression::GetDecimals(TnxSqlContext* Context) {
  bool text = nxSqlIsTextType(GetType(Context));
  std::int32_t d = 0;
  for (TnxSqlTerm* t : TermList) {
    std::int32_t td = t->GetDecimals(Context);
    if (text && td == 0) return 0;
    d = std::max(d, td);
  }
  return d;
}

TnxLocaleDescriptor* TnxSqlSimpleExpression::GetLocaleDesc(TnxSqlContext* Context) {
  if (TermList.empty()) return nullptr;
  TnxLocaleDescriptor* l = TermList[0]->GetLocaleDesc(Context);
  for (std::size_t i = 1; i < TermList.size(); ++i)
    if (!nxSqlLocalesComparable(l, TermList[i]->GetLocaleDesc(Context)))
      throw EnxInternalSQLException(Format("Incompatible locales in expression:%s", ToString()));
  return l;
}

TVariant TnxSqlSimpleExpression::GetValue(TnxSqlContext* Context) {
  TVariant v;
  if (IsValueCached(Context, v)) return v;
  if (TermList.empty()) return TVariant::Null();
  v = TermList[0]->GetValue(Context);
  if (TermList.size() > 1 && !v.IsNull()) {
    TnxFieldType E = GetType(Context);
    bool blobE = E == nxtBlob || E == nxtBlobGraphic;
    for (std::size_t i = 1; i < TermList.size(); ++i) {
      TnxSqlTerm* term = TermList[i];
      TVariant w = term->GetValue(Context);
      if (w.IsNull()) {
        v = TVariant::Null();
        break;
      }
      TnxFieldType T = term->GetType(Context);
      bool blob = blobE || T == nxtBlob || T == nxtBlobGraphic;
      switch (term->FAddOp) {
        case aoPlus:
          if (nxSqlIsDateTimeType(E) && T == nxtInterval)
            v = TVariant::FromDate(term->Factor(0)->AddIntervalTo(Context, v.AsDateTime()));
          else if (blob) {
            TBytes a = nxSqlValueBytes(v), b = nxSqlValueBytes(w);
            a.insert(a.end(), b.begin(), b.end());
            v = TVariant(std::move(a));
          } else v = nxSqlAdd(v, w);
          break;
        case aoMinus:
          if (nxSqlIsDateTimeType(E) && T == nxtInterval)
            v = TVariant::FromDate(term->Factor(0)->SubtractIntervalFrom(Context, v.AsDateTime()));
          else v = nxSqlSubtract(v, w);
          break;
        case aoConcat:
          if (blob) {
            TBytes a = nxSqlValueBytes(v), b = nxSqlValueBytes(w);
            a.insert(a.end(), b.begin(), b.end());
            v = TVariant(std::move(a));
          } else {
            v = TVariant(nxSqlArgText(v) + nxSqlArgText(w));
          }
          break;
      }
    }
  }
  SetCachedValue(Context, v);
  return v;
}

void TnxSqlSimpleExpression::CheckIfStatic(TnxSqlContext* Context) {
  senHasStaticValue = hsvNo;
  TnxSqlHasStaticValue s = hsvYes;
  for (TnxSqlTerm* t : TermList) {
    s = nxSqlCombineStatic(s, t->HasStaticValue(Context));
    if (s == hsvNo) return;
  }
  senHasStaticValue = s;
}

bool TnxSqlSimpleExpression::IsAggregate(bool Strict) {
  if (TermList.empty()) return false;
  for (TnxSqlTerm* t : TermList)
    if (!t->IsAggregate(Strict)) return false;
  return true;
}

bool TnxSqlSimpleExpression::IsDeterministic(TnxSqlContext* Context, bool aWithinRow) {
  for (TnxSqlTerm* t : TermList)
    if (!t->IsDeterministic(Context, aWithinRow)) return false;
  return true;
}

bool TnxSqlSimpleExpression::IsColumnRefExpr() {
  for (TnxSqlTerm* t : TermList)
    for (std::int32_t i = 0; i < t->FactorCount(); ++i)
      if (t->Factor(i)->IsColumnRefExpr()) return true;
  return false;
}

bool TnxSqlSimpleExpression::RefersTo(const std::string& aTableName) {
  return std::any_of(TermList.begin(), TermList.end(), [&](TnxSqlTerm* t) { return t->RefersTo(aTableName); });
}
bool TnxSqlSimpleExpression::RefersTo2(const std::string& aTableName, const std::string& aColumnName) {
  return std::any_of(TermList.begin(), TermList.end(),
                     [&](TnxSqlTerm* t) { return t->RefersTo2(aTableName, aColumnName); });
}
bool TnxSqlSimpleExpression::RefersToContextVars(TnxSqlContext* Context) {
  return std::any_of(TermList.begin(), TermList.end(), [&](TnxSqlTerm* t) { return t->RefersToContextVars(Context); });
}
bool TnxSqlSimpleExpression::DependsOn(TnxSqlContext* Context, TnxSqlTableProxy* Table) {
  return std::any_of(TermList.begin(), TermList.end(), [&](TnxSqlTerm* t) { return t->DependsOn(Context, Table); });
}
void TnxSqlSimpleExpression::MatchType(TnxSqlContext* Context, TnxFieldType ExpectedType) {
  for (TnxSqlTerm* t : TermList) t->MatchType(Context, ExpectedType);
}
bool TnxSqlSimpleExpression::Simplify(TnxSqlContext* Context) {
  for (TnxSqlTerm* t : TermList)
    if (t->Simplify(Context)) {
      TypeKnown = false;
      return true;
    }
  return false;
}
std::string TnxSqlSimpleExpression::GetTitle(bool Qualified) {
  return TermList.size() == 1 ? TermList[0]->GetTitle(Qualified) : "EXPR";
}
void TnxSqlSimpleExpression::Unbind() {
  for (TnxSqlTerm* t : TermList) t->Unbind();
  TypeKnown = false;
  ForgetNumberPath();
  ForgetNumberSteps();
}

bool TnxSqlSimpleExpression::CheckNumberPath(TnxSqlContext* Context) {
  if (TermList.empty()) return false;
  for (TnxSqlTerm* t : TermList)
    if (t->FAddOp == aoConcat || !t->HasNumberPath(Context)) return false;
  return true;
}

void TnxSqlSimpleExpression::LayOutNumberSteps() {
  FNumberSteps.clear();
  FNumberStepsReady = true;
  FIntegerSteps = false;
  for (std::size_t t = 0; t < TermList.size(); ++t) {
    TnxSqlTerm* term = TermList[t];
    const std::int32_t n = term->FactorCount();
    if (n == 0) {
      FNumberSteps.clear();
      return;
    }
    for (std::int32_t i = 0; i < n; ++i) {
      TnxSqlFac* f = term->Factor(i);
      // Only the exact classes: a descendant may read its number otherwise. Each node class has its
      // own class record, so the record tells the class without comparing type names.
      const TnxClass& cls = f->ClassType();
      const TNumberStep::TKind kind = &cls == &TnxSqlFacColumn::StaticClass() ? TNumberStep::skColumn
                                      : &cls == &TnxSqlFacLit::StaticClass()  ? TNumberStep::skLiteral
                                                                               : TNumberStep::skFactor;
      assert((kind == TNumberStep::skColumn) == (typeid(*f) == typeid(TnxSqlFacColumn)) &&
             (kind == TNumberStep::skLiteral) == (typeid(*f) == typeid(TnxSqlFacLit)));
      FNumberSteps.push_back({kind, i == 0, i == n - 1, t == 0, f, term});
    }
  }
  FIntegerSteps = !FNumberSteps.empty() && std::all_of(FNumberSteps.begin(), FNumberSteps.end(), [](const TNumberStep& s) {
    return s.Kind != TNumberStep::skFactor;
  });
}

namespace {

inline void CopyNumber(const TnxSqlNumber& aFrom, TnxSqlNumber& aTo) {
  aTo.Kind = aFrom.Kind;
  aTo.Int = aFrom.Int;
  aTo.Dbl = aFrom.Dbl;
}

// nxSqlNumberArith with the sum, difference and product of two integers inline (the same
// overflow rule: false, so the general path decides).
inline bool NumberArith(char aOp, const TnxSqlNumber& A, const TnxSqlNumber& B, TnxSqlNumber& R) {
  if (aOp != '/' && A.Kind == TnxSqlNumber::nkInt && B.Kind == TnxSqlNumber::nkInt) return nxSqlIntArith(aOp, A, B, R);
  return nxSqlNumberArith(aOp, A, B, R);
}

}  // namespace

// The flat steps when every value is an integer, in registers instead of numbers in memory (a
// filter's arithmetic of integer columns and literals, row after row). False with aDone unset as
// soon as a value is no integer or a step divides: the general steps then start over (reading a
// column twice changes nothing). An overflow is false with aDone set, as the general steps answer.
bool TnxSqlSimpleExpression::IntegerNumberValue(TnxSqlContext* Context, TnxSqlNumber& aValue, bool& aDone) {
  aDone = false;
  std::int64_t sum = 0, product = 0;
  for (const TNumberStep& s : FNumberSteps) {
    std::int64_t x;
    if (s.Kind == TNumberStep::skLiteral) {
      const TnxSqlNumber& n = static_cast<TnxSqlFacLit*>(s.Factor)->LiteralNumber();
      if (n.Kind != TnxSqlNumber::nkInt) return false;
      x = n.Int;
    } else {
      TnxSqlNumber v;
      if (!ColumnNumber(static_cast<TnxSqlFacColumn*>(s.Factor), Context, v)) {
        aDone = true;
        return false;
      }
      if (v.Kind == TnxSqlNumber::nkNull) {
        aValue.Kind = TnxSqlNumber::nkNull;
        aDone = true;
        return true;
      }
      if (v.Kind != TnxSqlNumber::nkInt) return false;
      x = v.Int;
    }
    if (s.FirstOfTerm) {
      product = x;
    } else {
      if (s.Factor->FMulOp != moMul) return false;
      if (__builtin_mul_overflow(product, x, &product)) {
        aDone = true;
        return false;
      }
    }
    if (!s.LastOfTerm) continue;
    if (s.FirstTerm) {
      sum = product;
    } else if (s.Term->FAddOp != aoPlus && s.Term->FAddOp != aoMinus) {
      return false;
    } else if (s.Term->FAddOp == aoPlus ? __builtin_add_overflow(sum, product, &sum)
                                        : __builtin_sub_overflow(sum, product, &sum)) {
      aDone = true;
      return false;
    }
  }
  aValue.Kind = TnxSqlNumber::nkInt;
  aValue.Int = sum;
  aValue.Dbl = 0;
  aDone = true;
  return true;
}

bool TnxSqlSimpleExpression::NumberValue(TnxSqlContext* Context, TnxSqlNumber& aValue) {
  if (!FNumberStepsReady) LayOutNumberSteps();
  if (FIntegerSteps) {
    bool done;
    const bool r = IntegerNumberValue(Context, aValue, done);
    if (done) return r;
  }
  if (!FNumberSteps.empty()) {
    // The tree's order: the factors of each term left to right, then the terms left to right; the
    // first Null makes the whole value Null and nothing after it is read.
    TnxSqlNumber sum, product, x;
    for (const TNumberStep& s : FNumberSteps) {
      switch (s.Kind) {
        case TNumberStep::skColumn:
          if (!ColumnNumber(static_cast<TnxSqlFacColumn*>(s.Factor), Context, x)) return false;
          break;
        case TNumberStep::skLiteral:
          CopyNumber(static_cast<TnxSqlFacLit*>(s.Factor)->LiteralNumber(), x);
          break;
        case TNumberStep::skFactor:
          if (!s.Factor->NumberValue(Context, x)) return false;
          break;
      }
      if (x.Kind == TnxSqlNumber::nkNull) {
        aValue.Kind = TnxSqlNumber::nkNull;
        return true;
      }
      // Field by field: a copy of the whole number would read its parts back in one wide load just
      // after they were written one by one, which the processor cannot forward.
      if (s.FirstOfTerm) CopyNumber(x, product);
      else if (!NumberArith(s.Factor->FMulOp == moMul ? '*' : '/', product, x, product)) return false;
      if (!s.LastOfTerm) continue;
      if (s.FirstTerm) CopyNumber(product, sum);
      else if (!NumberArith(s.Term->FAddOp == aoPlus ? '+' : '-', sum, product, sum)) return false;
    }
    CopyNumber(sum, aValue);
    return true;
  }
  if (!TermList[0]->NumberValue(Context, aValue)) return false;
  for (std::size_t i = 1; i < TermList.size() && aValue.Kind != TnxSqlNumber::nkNull; ++i) {
    TnxSqlTerm* t = TermList[i];
    TnxSqlNumber w;
    if (!t->NumberValue(Context, w)) return false;
    if (!nxSqlNumberArith(t->FAddOp == aoPlus ? '+' : '-', aValue, w, aValue)) return false;
  }
  return true;
}

bool TnxSqlSimpleExpression::IsColumn(std::string& aTableName, std::string& aColumnName) {
  TnxSqlFac* f = SingleFactor();
  return f && f->IsColumn(aTableName, aColumnName);
}
bool TnxSqlSimpleExpression::IsField(TnxSqlContext* Context, TnxSqlFieldProxy*& aField) {
  aField = nullptr;
  TnxSqlFac* f = SingleFactor();
  return f && f->IsField(Context, aField);
}
bool TnxSqlSimpleExpression::IsFieldFrom(TnxSqlContext* Context, TnxSqlTableProxy* Table, TnxSqlFieldProxy*& aField) {
  aField = nullptr;
  TnxSqlFac* f = SingleFactor();
  return f && f->IsFieldFrom(Context, Table, aField);
}
bool TnxSqlSimpleExpression::IsLiteral() {
  TnxSqlFac* f = SingleFactor();
  return f && f->IsLiteral();
}
bool TnxSqlSimpleExpression::IsNullLiteral() {
  TnxSqlFac* f = SingleFactor();
  return f && f->IsNullLiteral();
}
bool TnxSqlSimpleExpression::IsParameter() {
  TnxSqlFac* f = SingleFactor();
  return f && f->IsParameter();
}
bool TnxSqlSimpleExpression::IsIndependent() {
  for (TnxSqlTerm* t : TermList)
    for (std::int32_t i = 0; i < t->FactorCount(); ++i)
      if (!t->Factor(i)->IsIndependent()) return false;
  return true;
}
bool TnxSqlSimpleExpression::IsNull(TnxSqlContext* Context) {
  TnxSqlFac* f = SingleFactor();
  return f ? f->IsNull(Context) : GetValue(Context).IsNull();
}
bool TnxSqlSimpleExpression::IsLocalVariable(TnxSqlContext* Context, std::string& aName) {
  TnxSqlFac* f = SingleFactor();
  return f && f->IsLocalVariable(Context, aName);
}

void TnxSqlSimpleExpression::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlSimpleExpression*>(Source);
  if (!s) RaiseNotCompatible(Source);
  Clear();
  FLocation = s->FLocation;
  for (TnxSqlTerm* t : s->TermList) AddTerm(static_cast<TnxSqlTerm*>(t->Clone(this)));
}
TnxSqlNode* TnxSqlSimpleExpression::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlSimpleExpression(AParent);
  n->Assign(this);
  return n;
}
bool TnxSqlSimpleExpression::Equals(TnxSqlNode* ANode) {
  auto* s = dynamic_cast<TnxSqlSimpleExpression*>(ANode);
  if (!s || s->TermList.size() != TermList.size()) return false;
  for (std::size_t i = 0; i < TermList.size(); ++i)
    if (!TermList[i]->Equals(s->TermList[i])) return false;
  return true;
}
std::string TnxSqlSimpleExpression::ToString() {
  std::string s;
  for (std::size_t i = 0; i < TermList.size(); ++i) {
    if (i > 0) s += TermList[i]->FAddOp == aoPlus ? " + " : TermList[i]->FAddOp == aoMinus ? " - " : " || ";
    s += TermList[i]->ToString();
  }
  return s;
}
void TnxSqlSimpleExpression::Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) {
  Callback(this, UserData);
  for (TnxSqlTerm* t : TermList) t->Traverse(Callback, UserData, IncludeNested);
}
void TnxSqlSimpleExpression::SaveToStream(TnxSqlPSMWriter& Stream) {
  Stream.WriteInt(static_cast<std::int32_t>(TermList.size()));
  for (TnxSqlTerm* t : TermList) Stream.WriteNode(t);
}
void TnxSqlSimpleExpression::LoadFromStream(TnxSqlPSMReader& Stream) {
  Clear();
  std::int32_t n = nxSqlReadCount(Stream);
  for (std::int32_t i = 0; i < n; ++i) AddTerm(nxSqlReadNodeOf<TnxSqlTerm>(Stream, this));
}

// ---- Simple-expression list ------------------------------------------------------------------------

TnxSqlSimpleExpressionList::~TnxSqlSimpleExpressionList() { Clear(); }
void TnxSqlSimpleExpressionList::Clear() {
  for (auto* e : FItems) delete e;
  FItems.clear();
}
TnxSqlSimpleExpression* TnxSqlSimpleExpressionList::Add(TnxSqlSimpleExpression* aItem) {
  aItem->SetParent(this);
  FItems.push_back(aItem);
  return aItem;
}
void TnxSqlSimpleExpressionList::CheckIfStatic(TnxSqlContext* Context) {
  senHasStaticValue = hsvNo;
  TnxSqlHasStaticValue s = hsvYes;
  for (auto* e : FItems) {
    s = nxSqlCombineStatic(s, e->HasStaticValue(Context));
    if (s == hsvNo) return;
  }
  senHasStaticValue = s;
}
bool TnxSqlSimpleExpressionList::IsDeterministic(TnxSqlContext* Context, bool) {
  for (auto* e : FItems)
    if (!e->IsDeterministic(Context, true)) return false;
  return true;
}
bool TnxSqlSimpleExpressionList::RefersTo(const std::string& aTableName) {
  return std::any_of(FItems.begin(), FItems.end(), [&](auto* e) { return e->RefersTo(aTableName); });
}
bool TnxSqlSimpleExpressionList::RefersTo2(const std::string& aTableName, const std::string& aColumnName) {
  return std::any_of(FItems.begin(), FItems.end(), [&](auto* e) { return e->RefersTo2(aTableName, aColumnName); });
}
bool TnxSqlSimpleExpressionList::RefersToContextVars(TnxSqlContext* Context) {
  return std::any_of(FItems.begin(), FItems.end(), [&](auto* e) { return e->RefersToContextVars(Context); });
}
bool TnxSqlSimpleExpressionList::DependsOn(TnxSqlContext* Context, TnxSqlTableProxy* Table) {
  return std::any_of(FItems.begin(), FItems.end(), [&](auto* e) { return e->DependsOn(Context, Table); });
}
void TnxSqlSimpleExpressionList::MatchType(TnxSqlContext* Context, TnxFieldType ExpectedType) {
  for (auto* e : FItems) e->MatchType(Context, ExpectedType);
}
bool TnxSqlSimpleExpressionList::Simplify(TnxSqlContext* Context) {
  for (auto* e : FItems)
    if (e->Simplify(Context)) return true;
  return false;
}
void TnxSqlSimpleExpressionList::Unbind() {
  for (auto* e : FItems) e->Unbind();
}
bool TnxSqlSimpleExpressionList::HasJustStaticsAndParms(TnxSqlContext* Context) {
  for (auto* e : FItems)
    if (e->HasStaticValue(Context) != hsvYes && !e->IsParameter()) return false;
  return true;
}

std::string nxSqlTrimControl(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= 32) ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32) --e;
  return s.substr(b, e - b);
}

bool TnxSqlSimpleExpressionList::ContainsValue(TnxSqlContext* Context, const TVariant& aValue, bool Trim) {
  TVariant v = Trim ? TVariant(nxSqlTrimControl(VarToStr(aValue))) : aValue;
  for (auto* e : FItems) {
    TVariant w = e->GetValue(Context);
    if (w.IsNull()) continue;
    if (Trim) w = TVariant(nxSqlTrimControl(VarToStr(w)));
    if (nxSqlVarCompare(w, v, 0, 0) == 1) return true;
  }
  return false;
}

void TnxSqlSimpleExpressionList::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlSimpleExpressionList*>(Source);
  if (!s) RaiseNotCompatible(Source);
  Clear();
  for (auto* e : s->FItems) Add(static_cast<TnxSqlSimpleExpression*>(e->Clone(this)));
}
TnxSqlNode* TnxSqlSimpleExpressionList::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlSimpleExpressionList(AParent);
  n->Assign(this);
  return n;
}
bool TnxSqlSimpleExpressionList::Equals(TnxSqlNode* ANode) {
  auto* s = dynamic_cast<TnxSqlSimpleExpressionList*>(ANode);
  if (!s || s->FItems.size() != FItems.size()) return false;
  for (std::size_t i = 0; i < FItems.size(); ++i)
    if (!FItems[i]->Equals(s->FItems[i])) return false;
  return true;
}
std::string TnxSqlSimpleExpressionList::ToString() {
  std::string s;
  for (std::size_t i = 0; i < FItems.size(); ++i) s += (i ? "," : "") + FItems[i]->ToString();
  return s;
}
void TnxSqlSimpleExpressionList::Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) {
  Callback(this, UserData);
  for (auto* e : FItems) e->Traverse(Callback, UserData, IncludeNested);
}
void TnxSqlSimpleExpressionList::SaveToStream(TnxSqlPSMWriter& Stream) {
  Stream.WriteInt(static_cast<std::int32_t>(FItems.size()));
  for (auto* e : FItems) Stream.WriteNode(e);
}
void TnxSqlSimpleExpressionList::LoadFromStream(TnxSqlPSMReader& Stream) {
  Clear();
  std::int32_t n = nxSqlReadCount(Stream);
  for (std::int32_t i = 0; i < n; ++i) Add(nxSqlReadNodeOf<TnxSqlSimpleExpression>(Stream, this));
}

// ---- Builders --------------------------------------------------------------------------------------

TnxSqlSimpleExpression* nxSqlExprOfFactor(TnxSqlNode* AParent, TnxSqlFac* aFactor) {
  auto* e = new TnxSqlSimpleExpression(AParent);
  auto* t = e->AddTerm(new TnxSqlTerm(e));
  t->AddFactor(aFactor);
  return e;
}

TnxSqlSimpleExpression* nxSqlExprOfLiteral(TnxSqlNode* AParent, TnxSqlLiteral* aLiteral) {
  auto* f = new TnxSqlFacLit(nullptr);
  f->SetOperand(aLiteral);
  return nxSqlExprOfFactor(AParent, f);
}

}  // namespace korvi
