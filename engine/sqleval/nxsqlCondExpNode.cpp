#include "engine/sqleval/nxsqlCondExpNode.h"

#include <cstring>

#include "rtl/Format.h"

namespace korvi {

TnxSqlHasStaticValue TnxSqlExprNode::HasStaticValue(TnxSqlContext* Context) {
  if (senHasStaticValue == hsvUnchecked) CheckIfStatic(Context);
  return senHasStaticValue;
}

bool TnxSqlExprNode::CacheValid(TnxSqlContext* Context) {
  if (!senValueCached && senHasStaticValue != hsvUnchecked) return false;
  if (senHasStaticValue == hsvUnchecked) CheckIfStatic(Context);
  if (!senValueCached || senHasStaticValue <= hsvNo) return false;
  if (senHasStaticValue != hsvYes) {
    bool valid = Context && Context->ContextID == senCachedValueContext;
    if (valid && senHasStaticValue != hsvContext)
      valid = Context->Generation == senCachedValueGen && Context->RecordsRead == senCachedValueRecord;
    if (!valid) {
      senValueCached = false;
      if (!senCachedIsTri) senCachedValue = TVariant();
      return false;
    }
  }
  return true;
}

bool TnxSqlExprNode::IsValueCached(TnxSqlContext* Context, TVariant& aValue) {
  if (!CacheValid(Context)) {
    aValue = TVariant();
    return false;
  }
  if (senCachedIsTri) nxSqlBoolStateToVariant(senCachedTri, aValue);
  else aValue = senCachedValue;
  return true;
}

bool TnxSqlExprNode::IsValueCached(TnxSqlContext* Context, TnxSqlTriStateBool& aValue) {
  if (!CacheValid(Context)) return false;
  aValue = senCachedIsTri ? senCachedTri : nxSqlBoolStateOf(senCachedValue);
  return true;
}

bool TnxSqlExprNode::StartCaching(TnxSqlContext* Context) {
  if (senHasStaticValue == hsvNo) return false;
  if (senHasStaticValue == hsvUnchecked) {
    CheckIfStatic(Context);
    if (senHasStaticValue <= hsvNo) return false;
  }
  senValueCached = true;
  if (senHasStaticValue != hsvYes && Context) {
    senCachedValueContext = Context->ContextID;
    senCachedValueGen = Context->Generation;
    senCachedValueRecord = Context->RecordsRead;
  } else {
    senCachedValueContext = -1;
    senCachedValueGen = -1;
    senCachedValueRecord = -1;
  }
  return true;
}

void TnxSqlExprNode::SetCachedValue(TnxSqlContext* Context, const TVariant& aValue) {
  if (!StartCaching(Context)) return;
  senCachedValue = aValue;
  senCachedIsTri = false;
}

void TnxSqlExprNode::SetCachedValue(TnxSqlContext* Context, TnxSqlTriStateBool aValue) {
  if (!StartCaching(Context)) return;
  // A variant held before is dropped: only one of the two forms is the cached value.
  if (!senCachedIsTri && !senCachedValue.IsEmpty()) senCachedValue = TVariant();
  senCachedTri = aValue;
  senCachedIsTri = true;
}

void TnxSqlExprNode::TypeMismatch(const std::string& aOperatorPos, const std::string& aExprText) {
  nxSqlRaiseStatementError("Operator/operand mismatch " + aOperatorPos + " [" + aExprText + "]");
}

TnxSqlHasStaticValue nxSqlCombineStatic(TnxSqlHasStaticValue aSoFar, TnxSqlHasStaticValue aPart) {
  if (aSoFar <= hsvNo || aPart <= hsvNo) return hsvNo;
  return aPart < aSoFar ? aPart : aSoFar;
}

// ---- Places in the statement text -----------------------------------------------------------------

std::string TnxSqlPlace::Text() const {
  if (!IsSet()) return {};
  return " at line " + std::to_string(Line) + ", pos " + std::to_string(Pos);
}

// ---- Compare flags ---------------------------------------------------------------------------------

void TnxSqlCompareFlags::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlCompareFlags*>(Source);
  if (!s) RaiseNotCompatible(Source);
  FIgnoreSymbols = s->FIgnoreSymbols;
  FIgnoreNonSpace = s->FIgnoreNonSpace;
  FIgnoreWidth = s->FIgnoreWidth;
  FIgnoreKanaType = s->FIgnoreKanaType;
  FUseStringSort = s->FUseStringSort;
}

TnxSqlNode* TnxSqlCompareFlags::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlCompareFlags(AParent);
  n->Assign(this);
  return n;
}

bool TnxSqlCompareFlags::Equals(TnxSqlNode* ANode) {
  auto* s = dynamic_cast<TnxSqlCompareFlags*>(ANode);
  return s && s->FIgnoreSymbols == FIgnoreSymbols && s->FIgnoreNonSpace == FIgnoreNonSpace &&
         s->FIgnoreWidth == FIgnoreWidth && s->FIgnoreKanaType == FIgnoreKanaType &&
         s->FUseStringSort == FUseStringSort;
}

void TnxSqlCompareFlags::SaveToStream(TnxSqlPSMWriter& Stream) {
  Stream.WriteBool(FIgnoreKanaType);
  Stream.WriteBool(FIgnoreNonSpace);
  Stream.WriteBool(FIgnoreSymbols);
  Stream.WriteBool(FIgnoreWidth);
  Stream.WriteBool(FUseStringSort);
}

void TnxSqlCompareFlags::LoadFromStream(TnxSqlPSMReader& Stream) {
  FIgnoreKanaType = Stream.ReadBool();
  FIgnoreNonSpace = Stream.ReadBool();
  FIgnoreSymbols = Stream.ReadBool();
  FIgnoreWidth = Stream.ReadBool();
  FUseStringSort = Stream.ReadBool();
}

std::string TnxSqlCompareFlags::ToString() {
  std::string s;
  if (FIgnoreKanaType) s += " IGNORE KANA TYPE";
  // As the grammar reads it, so that a printed collation reads back.
  if (FIgnoreNonSpace) s += " IGNORE NONSPACE";
  if (FIgnoreSymbols) s += " IGNORE SYMBOLS";
  if (FIgnoreWidth) s += " IGNORE WIDTH";
  if (FUseStringSort) s += " USE STRING SORT";
  return s;
}

std::uint32_t TnxSqlCompareFlags::Flags() const {
  std::uint32_t f = 0;
  if (FIgnoreKanaType) f |= 0x10000;
  if (FIgnoreNonSpace) f |= 0x2;
  if (FIgnoreSymbols) f |= 0x4;
  if (FIgnoreWidth) f |= 0x20000;
  if (FUseStringSort) f |= 0x1000;
  return f;
}

// ---- Native comparers ------------------------------------------------------------------------------

namespace {

// Fixed-size buffers equal exactly when the values are.
class TBufferComparer : public TnxSqlNativeComparer {
public:
  TBufferComparer(TnxSqlFieldProxy* a, TnxSqlFieldProxy* b, std::size_t n) : TnxSqlNativeComparer(a, b), N(n) {}
  TnxSqlTriStateBool Compare() override {
    if (F1->IsNull() || F2->IsNull()) return tsbUnknown;
    return std::memcmp(F1->GetFieldBuffer(), F2->GetFieldBuffer(), N) == 0 ? tsbTrue : tsbFalse;
  }

private:
  std::size_t N;
};

class TBooleanComparer : public TnxSqlNativeComparer {
public:
  using TnxSqlNativeComparer::TnxSqlNativeComparer;
  TnxSqlTriStateBool Compare() override {
    if (F1->IsNull() || F2->IsNull()) return tsbUnknown;
    std::uint8_t a = *F1->GetFieldBuffer(), b = *F2->GetFieldBuffer();
    return (a == b || (a & b) != 0) ? tsbTrue : tsbFalse;
  }
};

// Texts by the general comparison's locale rules.
class TTextComparer : public TnxSqlNativeComparer {
public:
  using TnxSqlNativeComparer::TnxSqlNativeComparer;
  TnxSqlTriStateBool Compare() override {
    if (F1->IsNull() || F2->IsNull()) return tsbUnknown;
    return nxSqlCompareVariants(roEQ, F1->GetValue(), F2->GetValue(), F1->GetLocaleDesc(), F2->GetLocaleDesc(),
                                false, false, true)
               ? tsbTrue
               : tsbFalse;
  }
};

}  // namespace

std::unique_ptr<TnxSqlNativeComparer> nxSqlCreateNativeComparer(TnxSqlFieldProxy* F1, TnxSqlFieldProxy* F2) {
  if (!F1 || !F2 || F1->GetType() != F2->GetType()) return nullptr;
  switch (F1->GetType()) {
    case nxtBoolean: return std::make_unique<TBooleanComparer>(F1, F2);
    case nxtByte: case nxtInt8: return std::make_unique<TBufferComparer>(F1, F2, 1);
    case nxtWord16: case nxtInt16: return std::make_unique<TBufferComparer>(F1, F2, 2);
    case nxtWord32: case nxtAutoInc: case nxtInt32: return std::make_unique<TBufferComparer>(F1, F2, 4);
    case nxtInt64: return std::make_unique<TBufferComparer>(F1, F2, 8);
    case nxtChar: case nxtWideChar: case nxtShortString: case nxtNullString: case nxtWideString:
      return std::make_unique<TTextComparer>(F1, F2);
    default: return nullptr;
  }
}

// ---- Stream helpers --------------------------------------------------------------------------------

std::int32_t nxSqlReadCount(TnxSqlPSMReader& Stream) {
  std::int32_t n = Stream.ReadInt();
  if (n < 0 || n > 1000000) throw EnxInternalSQLException(Format("Stored-routine stream: invalid node count %d", n));
  return n;
}

void nxSqlRaiseInvalidCast(TnxSqlNode* aNode) {
  delete aNode;
  throw EnxInternalSQLException("Invalid class typecast");
}

}  // namespace korvi
