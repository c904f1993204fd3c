#include "engine/sqleval/nxsqlCondExpAggregates.h"

#include <algorithm>
#include <cmath>

#include "engine/sqleval/nxsqlCondExpExpr.h"
#include "rtl/Format.h"

namespace korvi {

const char* nxSqlAggFunctionName(TnxSQLAggFunction aFunction) {
  static const char* const names[] = {"COUNT", "MIN", "MAX", "SUM", "AVG", "MED", "STD", "LIST"};
  return aFunction <= agList ? names[aFunction] : "";
}

// ---- Counters --------------------------------------------------------------------------------------

namespace {
[[noreturn]] void NotImplemented() { throw EnxInternalSQLException("Not implemented"); }
}  // namespace

TVariant TAggCounter::Max() { NotImplemented(); }
TVariant TAggCounter::Min() { NotImplemented(); }
TVariant TAggCounter::Sum() { NotImplemented(); }
TVariant TAggCounter::Avg() { NotImplemented(); }
TVariant TAggCounter::Med() { NotImplemented(); }
TVariant TAggCounter::STD() { NotImplemented(); }
std::string TAggCounter::List() { NotImplemented(); }
void TAggCounter::Increment() { NotImplemented(); }

namespace {

bool IsNumericKind(const TVariant& v) {
  switch (v.VarType()) {
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord: case varLongWord: case varInt64:
    case varUInt64: case varSingle: case varDouble: case varCurrency:
      return true;
    default:
      return false;
  }
}

class TAggCounterCount : public TAggCounter {
public:
  void Increment() override { ++FCount; }
};

// The extreme of numbers of the typed path is held as a number (FTyped) until a value needs the
// general comparison or the extreme is read.
class TAggCounterMinMax : public TAggCounter {
public:
  explicit TAggCounterMinMax(bool aMax) : FIsMax(aMax) {}
  void Add(const TVariant& Value) override {
    Settle();
    if (FCount == 0 || nxSqlVarCompare(Value, FValue, FLocale, FFlags) == (FIsMax ? 2 : 0)) FValue = Value;
    ++FCount;
  }
  bool AddNumber(const TnxSqlNumber& Value) override {
    if (FCount == 0) {
      FTypedValue = Value;
      FTyped = true;
      ++FCount;
      return true;
    }
    if (!FTyped) {
      if (!nxSqlNumberOf(FValue, FTypedValue) || FTypedValue.Kind == TnxSqlNumber::nkNull) return false;
      FTyped = true;
    }
    bool better = false;
    if (!nxSqlNumberRelation(FIsMax ? roG : roL, Value, FTypedValue, better)) {
      Settle();
      return false;
    }
    if (better) FTypedValue = Value;
    ++FCount;
    return true;
  }
  TVariant Min() override {
    if (FIsMax) NotImplemented();
    Settle();
    return FCount == 0 ? TVariant::Null() : FValue;
  }
  TVariant Max() override {
    if (!FIsMax) NotImplemented();
    Settle();
    return FCount == 0 ? TVariant::Null() : FValue;
  }
  void Reset() override {
    TAggCounter::Reset();
    FTyped = false;
  }
  std::uint32_t FLocale = 0, FFlags = 0;

private:
  void Settle() {
    if (!FTyped) return;
    FValue = FTypedValue.Kind == TnxSqlNumber::nkInt ? TVariant(static_cast<long long>(FTypedValue.Int))
                                                     : TVariant(FTypedValue.Dbl);
    FTyped = false;
  }
  bool FIsMax;
  TVariant FValue;
  TnxSqlNumber FTypedValue;
  bool FTyped = false;
};

// Integers and currency add exactly; a double or a decimal makes the sum follow their kind.
// A sum of numbers of the typed path is held as a number (FTyped) until a value needs the general
// addition or the sum is read; the first value is kept as it comes, as the general path keeps it.
class TAggCounterSum : public TAggCounter {
public:
  void Add(const TVariant& Value) override {
    Settle();
    FSum = FCount == 0 ? Value : nxSqlAdd(FSum, Value);
    ++FCount;
  }
  bool AddNumber(const TnxSqlNumber& Value) override {
    if (FCount == 0) return false;
    if (!FTyped) {
      if (!nxSqlNumberOf(FSum, FTypedSum) || FTypedSum.Kind == TnxSqlNumber::nkNull) return false;
      FTyped = true;
    }
    TnxSqlNumber r;
    if (!nxSqlNumberArith('+', FTypedSum, Value, r)) {
      Settle();
      return false;
    }
    FTypedSum = r;
    ++FCount;
    return true;
  }
  TVariant Sum() override {
    Settle();
    return FCount == 0 ? TVariant::Null() : FSum;
  }
  void Reset() override {
    TAggCounter::Reset();
    FSum = TVariant();
    FTyped = false;
  }

protected:
  // The typed sum becomes the variant sum.
  void Settle() {
    if (!FTyped) return;
    FSum = FTypedSum.Kind == TnxSqlNumber::nkInt ? TVariant(static_cast<long long>(FTypedSum.Int))
                                                 : TVariant(FTypedSum.Dbl);
    FTyped = false;
  }
  TVariant FSum;
  TnxSqlNumber FTypedSum;
  bool FTyped = false;
};

class TAggCounterAvg : public TAggCounterSum {
public:
  TVariant Sum() override { NotImplemented(); }
  TVariant Avg() override {
    Settle();
    if (FCount == 0) return TVariant::Null();
    TVariant n(static_cast<long long>(FCount));
    if (nxSqlIsIntegerKind(FSum) || FSum.VarType() == varCurrency || FSum.VarType() == varDecimal) {
      // Exact division: integers keep their digits as a decimal before the caller truncates.
      TVariant q = nxSqlIsIntegerKind(FSum) ? TVariant(static_cast<double>(0)) : TVariant();
      (void)q;
      if (FSum.VarType() == varCurrency) {
        return TVariant::FromCurrency(static_cast<std::int64_t>(
            std::llround(static_cast<long double>(FSum.AsCurrency()) / static_cast<long double>(FCount))));
      }
      long double s = FSum.VarType() == varDecimal ? std::strtold(FSum.AsDecimal().Text().c_str(), nullptr)
                                                   : static_cast<long double>(FSum.AsInt64());
      return TVariant(static_cast<double>(s / static_cast<long double>(FCount)));
    }
    return nxSqlDivide(FSum, TVariant(static_cast<double>(FCount)));
  }
};

class TAggCounterMed : public TAggCounter {
public:
  void Add(const TVariant& Value) override {
    ++FCount;
    if (Value.VarType() == varDecimal) FValues.push_back(Value);
    else if (IsNumericKind(Value)) FValues.push_back(TVariant(Value.AsDouble()));
  }
  TVariant Med() override {
    std::int32_t n = static_cast<std::int32_t>(FValues.size());
    if (n == 0) return TVariant::Null();
    if (n == 1) return FValues[0];
    nxSqlSortVariants(FValues, 0, n - 1);
    if (n % 2) return FValues[static_cast<std::size_t>(n / 2)];
    return nxSqlDivide(nxSqlAdd(FValues[static_cast<std::size_t>(n / 2 - 1)], FValues[static_cast<std::size_t>(n / 2)]),
                       TVariant(2.0));
  }
  void Reset() override {
    TAggCounter::Reset();
    FValues.clear();
  }

private:
  std::vector<TVariant> FValues;
};

class TAggCounterStd : public TAggCounter {
public:
  void Add(const TVariant& Value) override {
    ++FCount;
    if (IsNumericKind(Value) || Value.VarType() == varDecimal) {
      double d = Value.VarType() == varDecimal ? std::strtod(Value.AsDecimal().Text().c_str(), nullptr) : Value.AsDouble();
      FValues.push_back(d);
      FSum += d;
    }
  }
  TVariant STD() override {
    std::size_t n = FValues.size();
    if (n == 0) return TVariant::Null();
    if (n == 1) return TVariant(0);
    double mean = FSum / static_cast<double>(n);
    double total = 0;
    for (double v : FValues) total += (v - mean) * (v - mean);
    return TVariant(std::sqrt(total / static_cast<double>(n - 1)));
  }
  void Reset() override {
    TAggCounter::Reset();
    FValues.clear();
    FSum = 0;
  }

private:
  std::vector<double> FValues;
  double FSum = 0;
};

class TAggCounterList : public TAggCounter {
public:
  void Add(const TVariant& Value) override {
    ++FCount;
    if (!Value.IsString()) return;
    std::string s = Value.AsString();
    std::size_t b = 0, e = s.size();
    auto trimmable = [](char c) { return static_cast<unsigned char>(c) <= 32 && c != '\r' && c != '\n'; };
    while (b < e && trimmable(s[b])) ++b;
    while (e > b && trimmable(s[e - 1])) --e;
    s = s.substr(b, e - b);
    if (fDistinct) {
      for (const std::string& x : FItems)
        if (nxSqlCompareTexts(x, s, 0, nxSqlIgnoreCaseFlag) == 0) return;
      FItems.push_back(s);
      std::stable_sort(FItems.begin(), FItems.end(), [](const std::string& a, const std::string& c) {
        return nxSqlCompareTexts(a, c, 0, nxSqlIgnoreCaseFlag) < 0;
      });
    } else {
      FItems.push_back(s);
    }
  }
  std::string List() override {
    std::string r;
    for (std::size_t i = 0; i < FItems.size(); ++i) r += (i ? ", " : "") + FItems[i];
    return r;
  }
  void Reset() override {
    TAggCounter::Reset();
    FItems.clear();
  }

private:
  std::vector<std::string> FItems;
};

}  // namespace

// ---- Distinct values -------------------------------------------------------------------------------

namespace {
// Equal numbers of different kinds (an Integer column against an Int64 literal, 3 against 3.0) must
// land in one bucket: integral numbers hash as 64-bit integers.
std::uint32_t BucketHash(const TVariant& v, TnxLocaleDescriptor* aLocale) {
  switch (v.VarType()) {
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord: case varLongWord: case varInt64:
      return nxSqlHashVariant(TVariant(static_cast<long long>(v.AsInt64())), nullptr);
    case varSingle: case varDouble: case varCurrency: case varDecimal: {
      double d = v.VarType() == varDecimal ? std::strtod(v.AsDecimal().Text().c_str(), nullptr) : v.AsDouble();
      if (d == std::trunc(d) && std::fabs(d) < 9.2e18)
        return nxSqlHashVariant(TVariant(static_cast<long long>(d)), nullptr);
      return nxSqlHashVariant(TVariant(d), nullptr);
    }
    default: return nxSqlHashVariant(v, aLocale);
  }
}
}  // namespace

bool TnxSqlUniqueVariantList::Contains(const TVariant& aValue) {
  auto& bucket = FTable[BucketHash(aValue, FLocaleDesc) % Buckets];
  for (const TVariant& v : bucket)
    if (nxSqlCompareVariants(roEQ, v, aValue, FLocaleDesc, FLocaleDesc, false, false, true)) return true;
  return false;
}

bool TnxSqlUniqueVariantList::AddValue(const TVariant& aValue) {
  if (Contains(aValue)) return false;
  auto& bucket = FTable[BucketHash(aValue, FLocaleDesc) % Buckets];
  bucket.insert(bucket.begin(), aValue);
  ++FCount;
  return true;
}

void TnxSqlUniqueVariantList::Clear() {
  for (auto& b : FTable) b.clear();
  FCount = 0;
}

// ---- Aggregate node --------------------------------------------------------------------------------

TnxSqlAggregate::~TnxSqlAggregate() { delete FSimpleExpression; }

void TnxSqlAggregate::SetSimpleExpression(TnxSqlSimpleExpression* v) {
  if (v == FSimpleExpression) return;
  delete FSimpleExpression;
  FSimpleExpression = v;
  if (v) v->SetParent(this);
}

bool TnxSqlAggregate::ValidType(TnxFieldType aType) const {
  if (FAgFunction == agCount || FAgFunction == agMin || FAgFunction == agMax || FAgFunction == agList) return true;
  return (aType >= nxtByte && aType <= nxtCurrency) || aType == nxtBCD || aType == nxtFmtBCD;
}

void TnxSqlAggregate::MakeCounter(TnxFieldType aSourceType, TnxLocaleDescriptor* aLocale, const std::string& aFieldName,
                                  const std::string& aExprText, bool aIsField) {
  switch (FAgFunction) {
    case agCount: FCounter = std::make_unique<TAggCounterCount>(); break;
    case agMin: case agMax: {
      auto c = std::make_unique<TAggCounterMinMax>(FAgFunction == agMax);
      if (aLocale) {
        c->FLocale = aLocale->Locale();
        c->FFlags = aLocale->Flags();
      }
      FCounter = std::move(c);
      break;
    }
    case agSum: FCounter = std::make_unique<TAggCounterSum>(); break;
    case agAvg: FCounter = std::make_unique<TAggCounterAvg>(); break;
    case agMed: FCounter = std::make_unique<TAggCounterMed>(); break;
    case agSTD: FCounter = std::make_unique<TAggCounterStd>(); break;
    case agList: FCounter = std::make_unique<TAggCounterList>(); break;
  }
  FCounter->fDistinct = FDistinct;
  ValueList.reset();
  if (FDistinct) {
    switch (aSourceType) {
      case nxtInterval: case nxtBlob: case nxtBlobMemo: case nxtBlobGraphic: case nxtByteArray: case nxtRecRev:
      case nxtBlobWideMemo: {
        std::string typeName = nxFieldTypeName(aSourceType);
        if (aIsField)
          nxSqlRaiseStatementError(Format(
              "The column %s has a data type (%s), which is not supported in DISTINCT operations", aFieldName, typeName));
        nxSqlRaiseStatementError(
            Format("The expression \"%s\" has a data type (%s), which is not supported in DISTINCT operations",
                   aExprText, typeName));
      }
      default: break;
    }
    if (FAgFunction != agMin && FAgFunction != agMax) ValueList = std::make_unique<TnxSqlUniqueVariantList>(aLocale);
  }
}

void TnxSqlAggregate::CreateCounter(TnxSqlFieldProxy* aSourceField) {
  FSourceField = aSourceField;
  FSourceExpression = nullptr;
  FSourceColumn = nullptr;
  MakeCounter(aSourceField->GetType(), aSourceField->GetLocaleDesc(), aSourceField->Name(), "", true);
}

void TnxSqlAggregate::CreateCounter(TnxSqlSimpleExpression* aSourceExpression, TnxSqlContext* Context) {
  FSourceExpression = aSourceExpression;
  FSourceField = nullptr;
  FSourceColumn = nullptr;
  if (TnxSqlSimpleExpression* e = aSourceExpression ? aSourceExpression : FSimpleExpression) {
    auto* c = dynamic_cast<TnxSqlFacColumn*>(e->SingleFactor());
    if (c && !c->FUnaryMinus) FSourceColumn = c;
  }
  TnxFieldType t = aSourceExpression ? aSourceExpression->GetType(Context) : nxtInt32;
  TnxLocaleDescriptor* l = aSourceExpression ? aSourceExpression->GetLocaleDesc(Context) : nullptr;
  // The expression's text only names it in the refusal of a DISTINCT over a type it cannot
  // compare; a grouped query makes a counter for every group.
  std::string text = aSourceExpression && FDistinct ? aSourceExpression->ToString() : std::string();
  std::size_t b = text.find_first_not_of(' ');
  MakeCounter(t, l, "", b == std::string::npos ? std::string() : text.substr(b), false);
}

void TnxSqlAggregate::DeleteCounter() {
  FCounter.reset();
  ValueList.reset();
  FSourceField = nullptr;
  FSourceExpression = nullptr;
  FSourceColumn = nullptr;
}

void TnxSqlAggregate::ResetCounters() {
  if (FCounter) FCounter->Reset();
  if (ValueList) ValueList->Clear();
}

void TnxSqlAggregate::Update(TnxSqlContext* Context) {
  if (!FCounter) return;
  if (FAgFunction == agCount && !FSimpleExpression) {
    FCounter->Increment();
    return;
  }
  if (!ValueList && UpdateNumber(Context)) return;
  TVariant v = FSourceField ? FSourceField->GetValue(Context, false, nxtBoolean, true)
               : FSourceExpression ? FSourceExpression->GetValue(Context)
                                   : FSimpleExpression->GetValue(Context);
  if (v.IsNull()) return;
  if (ValueList && !ValueList->AddValue(v)) return;
  if (FAgFunction == agCount) FCounter->Increment();
  else FCounter->Add(v);
}

bool TnxSqlAggregate::UpdateNumber(TnxSqlContext* Context) {
  const bool count = FAgFunction == agCount;
  if (!count && FAgFunction != agSum && FAgFunction != agAvg && FAgFunction != agMin && FAgFunction != agMax)
    return false;
  TnxSqlNumber n;
  if (FSourceField) {
    // Grouped rows read the iterated key, system tables have no record buffer, and an empty BLOB
    // reads as Null: the general path knows those.
    TnxSqlFieldProxy* f = FSourceField;
    if ((Context && Context->fIteratorData) || f->IsBlob() || (f->OwnerTable() && f->OwnerTable()->IsMetaTable()))
      return false;
    if (f->IsNull()) return true;
    if (count) {
      FCounter->Increment();
      return true;
    }
    if (!nxSqlNumberOfField(f->GetType(), f->GetFieldBuffer(), f->FieldBufferLength(), n)) return false;
  } else if (bool null = false; count && FSourceColumn && FSourceColumn->NullFromBuffer(Context, null)) {
    // A count asks only whether the value is Null.
    if (!null) FCounter->Increment();
    return true;
  } else if (FSourceColumn && FSourceColumn->HasNumberPath(Context)) {
    // The expression's value is its one column's.
    if (!FSourceColumn->NumberValue(Context, n)) return false;
    if (n.Kind == TnxSqlNumber::nkNull) return true;
  } else if (TnxSqlSimpleExpression* e = FSourceExpression ? FSourceExpression : FSimpleExpression;
             e && e->HasNumberPath(Context)) {
    if (!e->NumberValue(Context, n)) return false;
    if (n.Kind == TnxSqlNumber::nkNull) return true;
    if (count) {
      FCounter->Increment();
      return true;
    }
  } else if (auto* c = count && e ? dynamic_cast<TnxSqlFacColumn*>(e->SingleFactor()) : nullptr) {
    // A count of a column of another type asks only whether the value is Null.
    bool null = false;
    if (!c->NullFromBuffer(Context, null)) return false;
    if (!null) FCounter->Increment();
    return true;
  } else {
    return false;
  }
  return FCounter->AddNumber(n);
}

TVariant TnxSqlAggregate::GetAggregateValue() {
  if (!FCounter) return TVariant(0);
  switch (FAgFunction) {
    case agCount: return TVariant(static_cast<long long>(FCounter->Count()));
    case agMin: return FCounter->Min();
    case agMax: return FCounter->Max();
    case agSum: return FCounter->Sum();
    case agMed: return FCounter->Med();
    case agSTD: return FCounter->STD();
    case agList: return TVariant(FCounter->List());
    case agAvg: {
      TVariant a = FCounter->Avg();
      // The average of integers is an integer of the column's type, truncated toward zero; over
      // no rows it is 0 (the average of other numbers is Null there).
      TnxFieldType t = GetType(nullptr);
      if (t >= nxtByte && t <= nxtAutoInc)
        return TVariant(a.IsNull() ? 0LL : static_cast<long long>(std::trunc(a.AsDouble())));
      return a;
    }
  }
  return TVariant::Null();
}

TnxFieldType TnxSqlAggregate::GetType(TnxSqlContext* Context) {
  if (FAgFunction == agCount) return nxtInt64;
  if (!FSimpleExpression) return nxtDouble;
  TnxFieldType T = FSimpleExpression->GetType(Context);
  if (FAgFunction == agList) {
    if (!nxSqlIsTextType(T)) throw EnxSqlException("The LIST aggregate function expects an argument of character type");
    return nxtNullString;
  }
  bool integer = T >= nxtByte && T <= nxtAutoInc;
  switch (FAgFunction) {
    case agMin: case agMax: return T;
    case agSum:
      if (integer) return nxtInt64;
      if (T == nxtSingle || T == nxtDouble) return nxtDouble;
      return T;
    default:
      if (integer || T == nxtSingle || T == nxtDouble || T == nxtExtended || T == nxtCurrency || T == nxtBCD ||
          T == nxtFmtBCD)
        return T;
      return nxtDouble;
  }
}

std::int32_t TnxSqlAggregate::GetSize(TnxSqlContext* Context) {
  if (FAgFunction == agList) return 4096;
  if (!FSimpleExpression) return 0;
  if (FAgFunction == agSum && GetType(Context) == nxtBCD) return 20 - GetDecimals(Context);
  return FSimpleExpression->GetSize(Context);
}

std::int32_t TnxSqlAggregate::GetDecimals(TnxSqlContext* Context) {
  if (FAgFunction == agCount) return 0;
  return FSimpleExpression ? FSimpleExpression->GetDecimals(Context) : 2;
}

TnxLocaleDescriptor* TnxSqlAggregate::GetLocaleDesc(TnxSqlContext* Context) {
  return FSimpleExpression ? FSimpleExpression->GetLocaleDesc(Context) : nullptr;
}

void TnxSqlAggregate::MatchType(TnxSqlContext* Context, TnxFieldType t) {
  if ((t >= nxtByte && t <= nxtCurrency) || t == nxtBCD || t == nxtFmtBCD) return;
  TnxFieldType own = GetType(Context);
  if (own == t || (nxSqlIsDateTimeType(own) && nxSqlIsDateTimeType(t))) return;
  RaiseTypeMismatch("");
}

std::string TnxSqlAggregate::GetTitle(bool Qualified) {
  std::string s = std::string(nxSqlAggFunctionName(FAgFunction)) + "(";
  if (FDistinct) s += "DISTINCT ";
  if (FSimpleExpression) s += FSimpleExpression->GetTitle(Qualified);
  return s + ")";
}

bool TnxSqlAggregate::RefersTo(const std::string& t) { return FSimpleExpression && FSimpleExpression->RefersTo(t); }
bool TnxSqlAggregate::RefersTo2(const std::string& t, const std::string& c) {
  return FSimpleExpression && FSimpleExpression->RefersTo2(t, c);
}
bool TnxSqlAggregate::RefersToContextVars(TnxSqlContext* C) {
  return FSimpleExpression && FSimpleExpression->RefersToContextVars(C);
}
bool TnxSqlAggregate::DependsOn(TnxSqlContext* C, TnxSqlTableProxy* T) {
  return FSimpleExpression && FSimpleExpression->DependsOn(C, T);
}
bool TnxSqlAggregate::Simplify(TnxSqlContext* C) { return FSimpleExpression && FSimpleExpression->Simplify(C); }
void TnxSqlAggregate::Unbind() {
  if (FSimpleExpression) FSimpleExpression->Unbind();
}

void TnxSqlAggregate::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlAggregate*>(Source);
  if (!s) RaiseNotCompatible(Source);
  FAgFunction = s->FAgFunction;
  SetSimpleExpression(nxSqlCloneOf(s->FSimpleExpression, this));
  FDistinct = s->FDistinct;
}
TnxSqlNode* TnxSqlAggregate::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlAggregate(AParent);
  n->Assign(this);
  return n;
}
bool TnxSqlAggregate::Equals(TnxSqlNode* ANode) {
  auto* s = dynamic_cast<TnxSqlAggregate*>(ANode);
  return s && s->FAgFunction == FAgFunction && s->FDistinct == FDistinct &&
         NodesIdentical(FSimpleExpression, s->FSimpleExpression);
}
std::string TnxSqlAggregate::ToString() {
  std::string s = std::string(" ") + nxSqlAggFunctionName(FAgFunction) + "(";
  if (FSimpleExpression) s += std::string(FDistinct ? " DISTINCT" : " ALL") + FSimpleExpression->ToString();
  else s += "*";
  return s + ")";
}
void TnxSqlAggregate::Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) {
  Callback(this, UserData);
  if (FSimpleExpression) FSimpleExpression->Traverse(Callback, UserData, IncludeNested);
}
void TnxSqlAggregate::SaveToStream(TnxSqlPSMWriter& Stream) {
  Stream.WriteInt(FAgFunction);
  Stream.WriteBool(FDistinct);
  Stream.WriteBool(FSimpleExpression != nullptr);
  if (FSimpleExpression) Stream.WriteNode(FSimpleExpression);
}
void TnxSqlAggregate::LoadFromStream(TnxSqlPSMReader& Stream) {
  std::int32_t f = Stream.ReadInt();
  if (f < agCount || f > agList) throw EnxInternalSQLException("Stored-routine stream: invalid aggregate");
  FAgFunction = static_cast<TnxSQLAggFunction>(f);
  FDistinct = Stream.ReadBool();
  SetSimpleExpression(Stream.ReadBool() ? nxSqlReadNodeOf<TnxSqlSimpleExpression>(Stream, this) : nullptr);
}

}  // namespace korvi
