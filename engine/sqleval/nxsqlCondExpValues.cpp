#include "engine/sqleval/nxsqlCondExpValues.h"

#include <unicode/ucol.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>

#include "engine/base/nxllUtils.h"
#include "engine/base/nxsdDictionaryTypes.h"
#include "engine/sqlparse/nxsqlParser.h"
#include "rtl/CodePage.h"
#include "rtl/Format.h"

namespace korvi {

const char* nxSqlRelOpText(TnxSqlRelOp aOp) {
  static const char* const texts[] = {"", "=", "<=", "<", ">", ">=", "<>", "%", "%%", "IN", "NOTIN"};
  return aOp <= roNotInList ? texts[aOp] : "";
}

TnxSqlRelOp nxSqlNegateRelOp(TnxSqlRelOp aOp) {
  static const TnxSqlRelOp neg[] = {roNone, roNE, roG, roGE, roLE, roL, roEQ,
                                    roDoesNotBeginWith, roBeginsWith, roNotInList, roInList};
  return aOp <= roNotInList ? neg[aOp] : roNone;
}

TnxSqlRelOp nxSqlSwapRelOp(TnxSqlRelOp aOp) {
  static const TnxSqlRelOp swp[] = {roNone, roEQ, roGE, roG, roL, roLE, roNE, roNone, roNone, roNone, roNone};
  return aOp <= roNotInList ? swp[aOp] : roNone;
}

// ---- Field-type classes ----------------------------------------------------------------------------

bool nxIsIntegerFieldType(TnxFieldType t) { return (t >= nxtByte && t <= nxtAutoInc) || t == nxtRecRev; }
bool nxSqlIsNumericType(TnxFieldType t) {
  return (t >= nxtByte && t <= nxtCurrency) || t == nxtRecRev || t == nxtBCD || t == nxtFmtBCD;
}
bool nxSqlIsTextType(TnxFieldType t) {
  return t == nxtChar || t == nxtWideChar || t == nxtBlobMemo || t == nxtShortString || t == nxtNullString ||
         t == nxtWideString || t == nxtBlobWideMemo;
}
bool nxIsTextOrBlobFieldType(TnxFieldType t) { return nxSqlIsTextType(t) || t == nxtBlob || t == nxtBlobGraphic; }
bool nxSqlIsDateTimeType(TnxFieldType t) { return t == nxtDate || t == nxtTime || t == nxtDateTime; }
bool nxSqlIsAddableType(TnxFieldType t) {
  return (t >= nxtChar && t <= nxtDateTime) || t == nxtBlobMemo || (t >= nxtShortString && t <= nxtRecRev) ||
         t == nxtBCD || t == nxtBlobWideMemo || t == nxtFmtBCD;
}
bool nxSqlIsAddOperandType(TnxFieldType t) { return nxSqlIsAddableType(t) && !nxSqlIsDateTimeType(t); }

TnxFieldType nxSqlNumericResultType(TnxFieldType A, TnxFieldType B) {
  bool ia = nxIsIntegerFieldType(A), ib = nxIsIntegerFieldType(B);
  if (ia && ib) return nxtInt64;
  if (A == B) return A;
  if (ia) return B;
  if (ib) return A;
  return nxtExtended;
}

TnxFieldType nxSqlTextResultType(TnxFieldType A, TnxFieldType B) {
  auto idx = [](TnxFieldType t) -> int {
    switch (t) {
      case nxtChar: return 0;
      case nxtWideChar: return 1;
      case nxtBlobMemo: return 2;
      case nxtShortString: return 3;
      case nxtNullString: return 4;
      case nxtWideString: return 5;
      case nxtBlobWideMemo: return 6;
      default: return -1;
    }
  };
  constexpr TnxFieldType C = nxtChar, NS = nxtNullString, WS = nxtWideString, M = nxtBlobMemo, WM = nxtBlobWideMemo,
                         SS = nxtShortString;
  (void)C;
  static const TnxFieldType table[7][7] = {
      {NS, WS, M, NS, NS, WS, WM},   {WS, WS, WM, WS, WS, WS, WM}, {M, WS, M, M, M, WM, WM},
      {SS, WS, M, SS, NS, WS, WM},   {NS, WS, M, NS, NS, WS, WM},  {WS, WS, WM, WS, WS, WS, WM},
      {WM, WM, WM, WM, WM, WM, WM}};
  int a = idx(A), b = idx(B);
  if (a < 0 || b < 0) return A;
  return table[a][b];
}

TnxFieldType nxSqlCommonType(TnxFieldType A, TnxFieldType B) {
  if (nxSqlIsNumericType(A) && nxSqlIsNumericType(B)) return nxSqlNumericResultType(A, B);
  if (nxSqlIsTextType(A) && nxSqlIsTextType(B)) return nxSqlTextResultType(A, B);
  return A;
}

// ---- Collation -------------------------------------------------------------------------------------

namespace {

// A collator of the key engines' settings (strength by the flags, symbols shifted), able to give
// sort keys too, so that hashing agrees with comparison.
class TSqlCollator {
public:
  TSqlCollator(std::uint32_t aLocale, std::uint32_t aFlags) {
    std::string icu = nxLocaleToIcu(static_cast<std::int32_t>(nxConvertDefaultLocale(aLocale)));
    if (icu.empty()) icu = nxLocaleToIcu(static_cast<std::int32_t>(nxSystemDefaultLocale));
    UErrorCode e = U_ZERO_ERROR;
    FCollator = ucol_open(icu.c_str(), &e);
    if (U_FAILURE(e) || !FCollator)
      throw EnxInternalSQLException(Format("Operating system error in %s: %s", "CompareString", u_errorName(e)));
    bool ignoreCase = (aFlags & 0x1) != 0;
    bool ignoreNonSpace = (aFlags & 0x2) != 0;
    if (ignoreNonSpace) {
      ucol_setStrength(FCollator, UCOL_PRIMARY);
      if (!ignoreCase) ucol_setAttribute(FCollator, UCOL_CASE_LEVEL, UCOL_ON, &e);
    } else if (ignoreCase) {
      ucol_setStrength(FCollator, UCOL_SECONDARY);
    } else {
      ucol_setStrength(FCollator, UCOL_TERTIARY);
    }
    if (aFlags & 0x4) ucol_setAttribute(FCollator, UCOL_ALTERNATE_HANDLING, UCOL_SHIFTED, &e);
  }
  ~TSqlCollator() {
    if (FCollator) ucol_close(FCollator);
  }
  TSqlCollator(const TSqlCollator&) = delete;
  TSqlCollator& operator=(const TSqlCollator&) = delete;

  int Compare(const std::string& a, const std::string& b) const {
    UErrorCode e = U_ZERO_ERROR;
    UCollationResult r = ucol_strcollUTF8(FCollator, a.data(), static_cast<int32_t>(a.size()), b.data(),
                                          static_cast<int32_t>(b.size()), &e);
    if (U_FAILURE(e)) {
      std::u16string ua = Utf8ToUtf16(a), ub = Utf8ToUtf16(b);
      r = ucol_strcoll(FCollator, reinterpret_cast<const UChar*>(ua.data()), static_cast<int32_t>(ua.size()),
                       reinterpret_cast<const UChar*>(ub.data()), static_cast<int32_t>(ub.size()));
    }
    return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
  }
  std::string SortKey(const std::string& a) const {
    std::u16string ua = Utf8ToUtf16(a);
    std::string key(64, '\0');
    for (;;) {
      int32_t n = ucol_getSortKey(FCollator, reinterpret_cast<const UChar*>(ua.data()), static_cast<int32_t>(ua.size()),
                                  reinterpret_cast<uint8_t*>(key.data()), static_cast<int32_t>(key.size()));
      if (n <= static_cast<int32_t>(key.size())) {
        key.resize(n > 0 ? static_cast<std::size_t>(n - 1) : 0);  // without the closing zero
        return key;
      }
      key.assign(static_cast<std::size_t>(n), '\0');
    }
  }

private:
  UCollator* FCollator = nullptr;
};

// Collators are costly to open: one per locale and flags and thread.
const TSqlCollator& CollatorFor(std::uint32_t aLocale, std::uint32_t aFlags) {
  thread_local std::map<std::uint64_t, std::unique_ptr<TSqlCollator>> cache;
  std::uint64_t key = (std::uint64_t(aLocale) << 32) | aFlags;
  auto it = cache.find(key);
  if (it == cache.end()) it = cache.emplace(key, std::make_unique<TSqlCollator>(aLocale, aFlags)).first;
  return *it->second;
}

// Code-point order of two UTF-8 texts (their byte order).
int CompareCodePoints(const std::string& a, const std::string& b) {
  int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

enum TKind { kNull, kEmpty, kBool, kInt, kUInt, kSingle, kDouble, kCurrency, kDate, kDecimal, kText, kBytes };

TKind KindOf(const TVariant& V) {
  switch (V.VarType()) {
    case varEmpty: return kEmpty;
    case varNull: return kNull;
    case varBoolean: return kBool;
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord: case varLongWord:
    case varInt64: return kInt;
    case varUInt64: return kUInt;
    case varSingle: return kSingle;
    case varDouble: return kDouble;
    case varCurrency: return kCurrency;
    case varDate: return kDate;
    case varDecimal: return kDecimal;
    case varString: return kText;
    case varBytes: return kBytes;
  }
  return kEmpty;
}

int FromRelationship(TVariantRelationship r) {
  switch (r) {
    case vrLessThan: return 0;
    case vrGreaterThan: return 2;
    default: return 1;
  }
}

template <class T>
int Cmp3(T a, T b) {
  return a < b ? 0 : (b < a ? 2 : 1);
}

}  // namespace

int nxSqlCompareTexts(const std::string& A, const std::string& B, std::uint32_t aLocale, std::uint32_t aFlags) {
  if (aLocale == 0) {
    if (aFlags & nxSqlIgnoreCaseFlag) return CompareCodePoints(nxSqlUpperText(A), nxSqlUpperText(B));
    return CompareCodePoints(A, B);
  }
  return CollatorFor(aLocale, aFlags).Compare(A, B);
}

std::string nxSqlSortKey(const std::string& aText, std::uint32_t aLocale, std::uint32_t aFlags) {
  if (aLocale == 0) return (aFlags & nxSqlIgnoreCaseFlag) ? nxSqlUpperText(aText) : aText;
  return CollatorFor(aLocale, aFlags).SortKey(aText);
}

double nxSqlFloatTolerance() { return 1e-10; }
double nxSqlDateTolerance() {
  static const double tol = EncodeTime(0, 0, 0, 2) - EncodeTime(0, 0, 0, 1);
  return tol;
}

int nxSqlVarCompare(const TVariant& Left, const TVariant& Right, std::uint32_t aLocale, std::uint32_t aFlags) {
  TKind a = KindOf(Left), b = KindOf(Right);
  if (a == kNull || b == kNull) return 3;
  if (a == b) {
    switch (a) {
      case kInt: return Cmp3(Left.AsInt64(), Right.AsInt64());
      case kUInt: return Cmp3(Left.AsUInt64(), Right.AsUInt64());
      case kBool: return Cmp3(Left.AsBoolean() ? 0xFFFF : 0, Right.AsBoolean() ? 0xFFFF : 0);
      case kSingle: return Cmp3(static_cast<float>(Left.AsDouble()), static_cast<float>(Right.AsDouble()));
      case kDouble: case kDate: return Cmp3(Left.AsDouble(), Right.AsDouble());
      case kText: return nxSqlCompareTexts(Left.AsString(), Right.AsString(), aLocale, aFlags) + 1;
      default: break;
    }
  }
  // A double against an integer: exact in extended precision (64 bits of mantissa).
  if ((a == kDouble && b == kInt) || (a == kInt && b == kDouble)) {
    long double x = a == kInt ? static_cast<long double>(Left.AsInt64()) : static_cast<long double>(Left.AsDouble());
    long double y = b == kInt ? static_cast<long double>(Right.AsInt64()) : static_cast<long double>(Right.AsDouble());
    if (x == x && y == y) return Cmp3(x, y);
  }
  if ((a == kInt || a == kUInt) && (b == kInt || b == kUInt)) {
    __int128 x = a == kInt ? __int128(Left.AsInt64()) : __int128(Left.AsUInt64());
    __int128 y = b == kInt ? __int128(Right.AsInt64()) : __int128(Right.AsUInt64());
    return Cmp3(x, y);
  }
  if (a == kText && b == kText) return nxSqlCompareTexts(Left.AsString(), Right.AsString(), aLocale, aFlags) + 1;
  // A text against a number is read as a number with the point of stored text.
  if (a == kText && b != kText && b != kBytes && b != kEmpty)
    return nxSqlVarCompare(nxSqlTextToNumber(Left.AsString()), Right, aLocale, aFlags);
  if (b == kText && a != kText && a != kBytes && a != kEmpty)
    return nxSqlVarCompare(Left, nxSqlTextToNumber(Right.AsString()), aLocale, aFlags);
  return FromRelationship(VarCompareValue(Left, Right));
}

int nxSqlVarCompareNullsEqual(const TVariant& Left, const TVariant& Right, std::uint32_t aLocale,
                              std::uint32_t aFlags) {
  if (Left.IsNull() && Right.IsNull()) return 1;
  return nxSqlVarCompare(Left, Right, aLocale, aFlags);
}

bool nxSqlLocalesComparable(TnxLocaleDescriptor* L1, TnxLocaleDescriptor* L2) {
  if (!L1 || !L2) return true;
  if (L1->IsDefaultStringLiteralLocale() || L2->IsDefaultStringLiteralLocale()) return true;
  return L1->IsCompareable(L2);
}

bool nxSqlComparableLocale(TnxLocaleDescriptor* L1, TnxLocaleDescriptor* L2, TnxLocaleDescriptor*& aUse) {
  if (!nxSqlLocalesComparable(L1, L2)) return false;
  aUse = (L1 && !L1->IsDefaultStringLiteralLocale()) ? L1 : L2;
  return true;
}

void nxSqlCompareLocaleId(TnxLocaleDescriptor* L1, TnxLocaleDescriptor* L2, std::uint32_t& aLocale,
                          std::uint32_t& aFlags) {
  TnxLocaleDescriptor* use = nullptr;
  if (L1 && !L1->IsDefaultStringLiteralLocale()) use = L1;
  else if (L2 && !L2->IsDefaultStringLiteralLocale()) use = L2;
  else if (L1) use = L1;
  else use = L2;
  if (!use) {
    aLocale = 0;
    aFlags = 0;
    return;
  }
  aLocale = use->Locale();
  aFlags = use->Flags();
}

namespace {

bool ApplyOp(TnxSqlRelOp aOp, const TVariant& V1, const TVariant& V2, std::uint32_t aLocale, std::uint32_t aFlags) {
  TKind a = KindOf(V1), b = KindOf(V2);
  bool floatPair = a == b && (a == kDouble || a == kSingle || a == kCurrency || a == kDate);
  double diff = 0, tol = 0;
  if (floatPair) {
    if (a == kCurrency) {
      diff = std::fabs(double(V1.AsCurrency() - V2.AsCurrency()) / 10000.0);
      tol = nxSqlFloatTolerance();
    } else {
      diff = std::fabs(V1.AsDouble() - V2.AsDouble());
      tol = a == kDate ? nxSqlDateTolerance() : nxSqlFloatTolerance();
    }
  }
  switch (aOp) {
    case roEQ:
      if ((a == kBool && b == kInt) || (a == kInt && b == kBool)) {
        bool bv = a == kBool ? V1.AsBoolean() : V2.AsBoolean();
        std::int64_t iv = a == kInt ? V1.AsInt64() : V2.AsInt64();
        return bv == (iv == 1);
      }
      if (floatPair) return diff < tol;
      return nxSqlVarCompare(V1, V2, aLocale, aFlags) == 1;
    case roLE: {
      int r = nxSqlVarCompare(V1, V2, aLocale, aFlags);
      return r == 0 || r == 1;
    }
    case roL: return nxSqlVarCompare(V1, V2, aLocale, aFlags) == 0;
    case roG: return nxSqlVarCompare(V1, V2, aLocale, aFlags) == 2;
    case roGE: {
      int r = nxSqlVarCompare(V1, V2, aLocale, aFlags);
      return r == 1 || r == 2;
    }
    case roBeginsWith:
    case roDoesNotBeginWith: {
      // "%" asks whether the first text begins with the second (under the same collation as the
      // equality), "%%" the opposite; other values are compared by their texts.
      std::string whole = V1.AsString(), lead = V2.AsString();
      std::size_t cut = 0, chars = 0, wanted = 0;
      for (unsigned char c : lead)
        if ((c & 0xC0) != 0x80) ++wanted;
      while (cut < whole.size() && chars <= wanted) {
        if ((static_cast<unsigned char>(whole[cut]) & 0xC0) != 0x80 && chars++ == wanted) break;
        ++cut;
      }
      bool begins = nxSqlVarCompare(TVariant(whole.substr(0, cut)), TVariant(lead), aLocale, aFlags) == 1;
      return aOp == roBeginsWith ? begins : !begins;
    }
    default: {
      if (floatPair) return diff >= tol;
      int r = nxSqlVarCompare(V1, V2, aLocale, aFlags);
      return r == 0 || r == 2;
    }
  }
}

}  // namespace

bool nxSqlCompareVariants(TnxSqlRelOp aOp, const TVariant& Value1, const TVariant& Value2,
                          TnxLocaleDescriptor* Locale1, TnxLocaleDescriptor* Locale2, bool Pad1, bool Pad2,
                          bool SkipLocaleCheck) {
  if (Value1.IsNull() || Value2.IsNull()) return false;
  if (Value1.VarType() == varBytes || Value2.VarType() == varBytes) {
    TBytes x = nxSqlValueBytes(Value1), y = nxSqlValueBytes(Value2);
    int c = std::lexicographical_compare_three_way(x.begin(), x.end(), y.begin(), y.end()) < 0 ? 0 : (x == y ? 1 : 2);
    switch (aOp) {
      case roEQ: return c == 1;
      case roLE: return c <= 1;
      case roL: return c == 0;
      case roG: return c == 2;
      case roGE: return c >= 1;
      default: return c != 1;
    }
  }
  if (!SkipLocaleCheck && !nxSqlLocalesComparable(Locale1, Locale2))
    throw EnxInternalSQLException("Incompatible locales");
  std::uint32_t loc = 0, flags = 0;
  nxSqlCompareLocaleId(Locale1, Locale2, loc, flags);
  if ((Pad1 && Value1.IsString()) || (Pad2 && Value2.IsString())) {
    TVariant v1 = Pad1 && Value1.IsString() ? TVariant(nxSqlTrimRightSpaces(Value1.AsString())) : Value1;
    TVariant v2 = Pad2 && Value2.IsString() ? TVariant(nxSqlTrimRightSpaces(Value2.AsString())) : Value2;
    return ApplyOp(aOp, v1, v2, loc, flags);
  }
  return ApplyOp(aOp, Value1, Value2, loc, flags);
}

// ---- Hashing ---------------------------------------------------------------------------------------

std::uint32_t nxSqlHashBytes(const std::uint8_t* aData, std::size_t aLen) {
  std::uint32_t h = 0;
  for (std::size_t i = 0; i < aLen && aData[i] != 0; ++i) h = ((h << 1) | (h >> 31)) ^ aData[i];
  return h;
}

std::uint32_t nxSqlHashVariant(const TVariant& aValue, TnxLocaleDescriptor* aLocale) {
  auto fold64 = [](std::uint64_t v) { return std::uint32_t(v) ^ std::uint32_t(v >> 32); };
  switch (aValue.VarType()) {
    case varSmallint: return std::uint32_t(std::int32_t(std::int16_t(aValue.AsInteger())));
    case varBoolean: return aValue.AsBoolean() ? 0xFFFFFFFFu : 0u;
    case varInteger: return std::uint32_t(aValue.AsInteger());
    case varLongWord: return std::uint32_t(aValue.AsInt64());
    case varSingle: {
      float f = static_cast<float>(aValue.AsDouble());
      std::uint32_t u;
      std::memcpy(&u, &f, 4);
      return u;
    }
    case varDouble: case varDate: {
      double d = aValue.AsDouble();
      std::uint64_t u;
      std::memcpy(&u, &d, 8);
      return fold64(u);
    }
    case varCurrency: return fold64(std::uint64_t(aValue.AsCurrency()));
    case varInt64: return fold64(std::uint64_t(aValue.AsInt64()));
    case varShortInt: return std::uint32_t(std::int32_t(std::int8_t(aValue.AsInteger())));
    case varByte: case varWord: return std::uint32_t(aValue.AsInteger());
    case varString: {
      std::uint32_t loc = aLocale ? aLocale->Locale() : 0, flags = aLocale ? aLocale->Flags() : 0;
      std::string key = nxSqlSortKey(aValue.AsString(), loc, flags);
      return nxSqlHashBytes(reinterpret_cast<const std::uint8_t*>(key.data()), key.size());
    }
    default: return 0;
  }
}

// ---- Arithmetic ------------------------------------------------------------------------------------

bool nxSqlIsIntegerKind(const TVariant& V) {
  TKind k = KindOf(V);
  return k == kInt || k == kUInt;
}

namespace {

std::string Int128Text(__int128 v) {
  if (v == 0) return "0";
  bool neg = v < 0;
  unsigned __int128 u = neg ? (unsigned __int128)(-(v + 1)) + 1 : (unsigned __int128)v;
  std::string s;
  while (u) {
    s.push_back(char('0' + int(u % 10)));
    u /= 10;
  }
  if (neg) s.push_back('-');
  std::reverse(s.begin(), s.end());
  return s;
}

TVariant FromInt128(__int128 v) {
  if (v >= std::numeric_limits<std::int64_t>::min() && v <= std::numeric_limits<std::int64_t>::max())
    return TVariant(static_cast<long long>(v));
  return TVariant::FromDecimal(Int128Text(v));
}

__int128 AsInt128(const TVariant& V) {
  return KindOf(V) == kUInt ? __int128(V.AsUInt64()) : __int128(V.AsInt64());
}

// A text operand of arithmetic read as a number; other values as they are.
TVariant Numeric(const TVariant& V) {
  switch (KindOf(V)) {
    case kText: return nxSqlTextToNumber(V.AsString());
    case kBool: return TVariant(V.AsBoolean() ? -1 : 0);
    case kEmpty: return TVariant(0);
    default: return V;
  }
}

long double AsLongDouble(const TVariant& V) {
  if (KindOf(V) == kDecimal) return std::strtold(V.AsDecimal().Text().c_str(), nullptr);
  if (KindOf(V) == kInt) return static_cast<long double>(V.AsInt64());
  if (KindOf(V) == kUInt) return static_cast<long double>(V.AsUInt64());
  if (KindOf(V) == kCurrency) return static_cast<long double>(V.AsCurrency()) / 10000.0L;
  return V.AsDouble();
}

TVariant DecimalFromLongDouble(long double v) {
  TDecimalText d;
  if (TDecimalText::TryFromDouble(static_cast<double>(v), d)) return TVariant(d);
  return TVariant(static_cast<double>(v));
}

enum TArith { aAdd, aSub, aMul };

TVariant Arith(TArith op, const TVariant& A0, const TVariant& B0) {
  if (A0.IsNull() || B0.IsNull()) return TVariant::Null();
  TKind ka0 = KindOf(A0), kb0 = KindOf(B0);
  // The common cases first: two integers, two doubles, an integer and a double.
  if (ka0 == kInt && kb0 == kInt) {
    long long x = A0.AsInt64(), y = B0.AsInt64(), r;
    bool over = op == aAdd ? __builtin_add_overflow(x, y, &r)
                : op == aSub ? __builtin_sub_overflow(x, y, &r)
                             : __builtin_mul_overflow(x, y, &r);
    if (!over) return TVariant(r);
  } else if ((ka0 == kDouble || ka0 == kInt) && (kb0 == kDouble || kb0 == kInt) && (ka0 == kDouble || kb0 == kDouble)) {
    double x = A0.AsDouble(), y = B0.AsDouble();
    return TVariant(op == aAdd ? x + y : op == aSub ? x - y : x * y);
  }
  if (op == aAdd && ka0 == kText && kb0 == kText) return TVariant(A0.AsString() + B0.AsString());
  if (op == aAdd && (ka0 == kBytes || kb0 == kBytes)) {
    TBytes r = nxSqlValueBytes(A0), b = nxSqlValueBytes(B0);
    r.insert(r.end(), b.begin(), b.end());
    return TVariant(std::move(r));
  }
  TVariant A = Numeric(A0), B = Numeric(B0);
  TKind a = KindOf(A), b = KindOf(B);
  bool ia = a == kInt || a == kUInt, ib = b == kInt || b == kUInt;
  if (a == kDate || b == kDate) {
    double x = A.AsDouble(), y = B.AsDouble();
    double r = op == aAdd ? x + y : op == aSub ? x - y : x * y;
    if (op == aSub && a == kDate && b == kDate) return TVariant(r);
    if (op == aMul) return TVariant(r);
    return TVariant::FromDate(r);
  }
  if (a == kDouble || b == kDouble || a == kSingle || b == kSingle) {
    double x = A.AsDouble(), y = B.AsDouble();
    double r = op == aAdd ? x + y : op == aSub ? x - y : x * y;
    if (a == kSingle && b == kSingle) return TVariant(static_cast<float>(r));
    return TVariant(r);
  }
  if (a == kDecimal || b == kDecimal) {
    long double x = AsLongDouble(A), y = AsLongDouble(B);
    return DecimalFromLongDouble(op == aAdd ? x + y : op == aSub ? x - y : x * y);
  }
  if (a == kCurrency || b == kCurrency) {
    // Ten-thousandths: an integer operand counts whole units.
    __int128 x = a == kCurrency ? __int128(A.AsCurrency()) : AsInt128(A) * 10000;
    __int128 y = b == kCurrency ? __int128(B.AsCurrency()) : AsInt128(B) * 10000;
    __int128 r;
    if (op == aMul) {
      __int128 p = x * y;
      r = p / 10000;
      __int128 rem = p % 10000;
      if (rem >= 5000) ++r;
      else if (rem <= -5000) --r;
    } else {
      r = op == aAdd ? x + y : x - y;
    }
    if (r >= std::numeric_limits<std::int64_t>::min() && r <= std::numeric_limits<std::int64_t>::max())
      return TVariant::FromCurrency(static_cast<std::int64_t>(r));
    // Beyond currency: the exact decimal of the ten-thousandths.
    std::string t = Int128Text(r < 0 ? -r : r);
    while (t.size() < 5) t.insert(0, "0");
    t.insert(t.size() - 4, ".");
    return TVariant::FromDecimal((r < 0 ? "-" : "") + t);
  }
  if (ia && ib) {
    __int128 x = AsInt128(A), y = AsInt128(B);
    return FromInt128(op == aAdd ? x + y : op == aSub ? x - y : x * y);
  }
  double x = A.AsDouble(), y = B.AsDouble();
  return TVariant(op == aAdd ? x + y : op == aSub ? x - y : x * y);
}

}  // namespace

TVariant nxSqlAdd(const TVariant& A, const TVariant& B) { return Arith(aAdd, A, B); }
TVariant nxSqlSubtract(const TVariant& A, const TVariant& B) { return Arith(aSub, A, B); }
TVariant nxSqlMultiply(const TVariant& A, const TVariant& B) { return Arith(aMul, A, B); }

TVariant nxSqlDivide(const TVariant& A0, const TVariant& B0) {
  if (A0.IsNull() || B0.IsNull()) return TVariant::Null();
  TVariant A = Numeric(A0), B = Numeric(B0);
  if (nxSqlIsIntegerKind(A) && nxSqlIsIntegerKind(B)) return FromInt128(AsInt128(A) / AsInt128(B));
  if (KindOf(A) == kDecimal || KindOf(B) == kDecimal) return DecimalFromLongDouble(AsLongDouble(A) / AsLongDouble(B));
  return TVariant(static_cast<double>(AsLongDouble(A) / AsLongDouble(B)));
}

// ---- Numbers without variants ----------------------------------------------------------------------

bool nxSqlNumberOf(const TVariant& V, TnxSqlNumber& N) {
  switch (KindOf(V)) {
    case kNull: N.Kind = TnxSqlNumber::nkNull; return true;
    case kInt: N.Kind = TnxSqlNumber::nkInt; N.Int = V.AsInt64(); return true;
    case kDouble: N.Kind = TnxSqlNumber::nkDouble; N.Dbl = V.AsDouble(); return true;
    default: return false;
  }
}

bool nxSqlNumberArith(char aOp, const TnxSqlNumber& A, const TnxSqlNumber& B, TnxSqlNumber& R) {
  if (A.Kind == TnxSqlNumber::nkNull || B.Kind == TnxSqlNumber::nkNull) {
    R.Kind = TnxSqlNumber::nkNull;
    return true;
  }
  const bool ints = A.Kind == TnxSqlNumber::nkInt && B.Kind == TnxSqlNumber::nkInt;
  if (aOp == '/') {
    // A zero divisor raises the division error in the caller's variant path.
    if (B.Kind == TnxSqlNumber::nkInt ? B.Int == 0 : B.Dbl == 0.0) return false;
    if (ints) {
      if (A.Int == std::numeric_limits<std::int64_t>::min() && B.Int == -1) return false;
      R.Kind = TnxSqlNumber::nkInt;
      R.Int = A.Int / B.Int;
      return true;
    }
    // As nxSqlDivide: the quotient in extended precision, an integer operand exactly.
    const long double x = A.Kind == TnxSqlNumber::nkInt ? static_cast<long double>(A.Int) : A.Dbl;
    const long double y = B.Kind == TnxSqlNumber::nkInt ? static_cast<long double>(B.Int) : B.Dbl;
    R.Kind = TnxSqlNumber::nkDouble;
    R.Dbl = static_cast<double>(x / y);
    return true;
  }
  if (ints) return nxSqlIntArith(aOp, A, B, R);
  const double x = A.Kind == TnxSqlNumber::nkInt ? static_cast<double>(A.Int) : A.Dbl;
  const double y = B.Kind == TnxSqlNumber::nkInt ? static_cast<double>(B.Int) : B.Dbl;
  R.Kind = TnxSqlNumber::nkDouble;
  R.Dbl = aOp == '+' ? x + y : aOp == '-' ? x - y : x * y;
  return true;
}

bool nxSqlNumberNegate(TnxSqlNumber& N) {
  if (N.Kind == TnxSqlNumber::nkInt) {
    if (N.Int == std::numeric_limits<std::int64_t>::min()) return false;
    N.Int = -N.Int;
  } else if (N.Kind == TnxSqlNumber::nkDouble) {
    N.Dbl = -N.Dbl;
  }
  return true;
}

bool nxSqlNumberRelation(TnxSqlRelOp aOp, const TnxSqlNumber& A, const TnxSqlNumber& B, bool& aResult) {
  if (A.Kind == TnxSqlNumber::nkNull || B.Kind == TnxSqlNumber::nkNull) return false;
  int c = 1;  // nxSqlVarCompare's 0, 1, 2
  const bool floatPair = A.Kind == TnxSqlNumber::nkDouble && B.Kind == TnxSqlNumber::nkDouble;
  if (A.Kind == TnxSqlNumber::nkInt && B.Kind == TnxSqlNumber::nkInt) {
    c = Cmp3(A.Int, B.Int);
  } else if (floatPair) {
    c = Cmp3(A.Dbl, B.Dbl);
  } else {
    const long double x = A.Kind == TnxSqlNumber::nkInt ? static_cast<long double>(A.Int) : A.Dbl;
    const long double y = B.Kind == TnxSqlNumber::nkInt ? static_cast<long double>(B.Int) : B.Dbl;
    if (x != x || y != y) return false;
    c = Cmp3(x, y);
  }
  switch (aOp) {
    case roEQ: aResult = floatPair ? std::fabs(A.Dbl - B.Dbl) < nxSqlFloatTolerance() : c == 1; return true;
    case roNE: aResult = floatPair ? std::fabs(A.Dbl - B.Dbl) >= nxSqlFloatTolerance() : c != 1; return true;
    case roL: aResult = c == 0; return true;
    case roLE: aResult = c <= 1; return true;
    case roG: aResult = c == 2; return true;
    case roGE: aResult = c >= 1; return true;
    default: return false;
  }
}

bool nxSqlIsNumberType(TnxFieldType t) {
  switch (t) {
    case nxtByte: case nxtWord16: case nxtInt8: case nxtInt16: case nxtInt32: case nxtInt64: case nxtWord32:
    case nxtAutoInc: case nxtRecRev: case nxtSingle: case nxtDouble:
      return true;
    default:
      return false;
  }
}

TVariant nxSqlNegate(const TVariant& A0) {
  if (A0.IsNull()) return A0;
  TVariant A = Numeric(A0);
  switch (KindOf(A)) {
    case kInt: case kUInt: return FromInt128(-AsInt128(A));
    case kSingle: return TVariant(-static_cast<float>(A.AsDouble()));
    case kDouble: return TVariant(-A.AsDouble());
    case kDate: return TVariant::FromDate(-A.AsDouble());
    case kCurrency: return TVariant::FromCurrency(-A.AsCurrency());
    case kDecimal: {
      std::string t = A.AsDecimal().Text();
      if (t == "0") return A;
      return TVariant::FromDecimal(t[0] == '-' ? t.substr(1) : "-" + t);
    }
    default: return A;
  }
}

bool nxSqlIsZero(const TVariant& V) {
  if (V.IsNull()) return false;
  switch (KindOf(V)) {
    case kInt: case kUInt: return AsInt128(V) == 0;
    case kSingle: case kDouble: case kDate: return V.AsDouble() == 0.0;
    case kCurrency: return V.AsCurrency() == 0;
    case kDecimal: return V.AsDecimal().IsZero();
    case kBool: return !V.AsBoolean();
    case kText: {
      try {
        return nxSqlIsZero(nxSqlTextToNumber(V.AsString()));
      } catch (const Exception&) {
        return false;
      }
    }
    default: return false;
  }
}

TVariant nxSqlTextToNumber(const std::string& S0) {
  std::size_t b = 0, e = S0.size();
  while (b < e && static_cast<unsigned char>(S0[b]) <= 32) ++b;
  while (e > b && static_cast<unsigned char>(S0[e - 1]) <= 32) --e;
  std::string s = S0.substr(b, e - b);
  if (!s.empty()) {
    const char* first = s.data();
    if (*first == '+') ++first;
    long long i = 0;
    auto [p, ec] = std::from_chars(first, s.data() + s.size(), i);
    if (ec == std::errc() && p == s.data() + s.size()) return TVariant(i);
    double d = 0;
    auto [p2, ec2] = std::from_chars(first, s.data() + s.size(), d);
    if (ec2 == std::errc() && p2 == s.data() + s.size()) return TVariant(d);
  }
  throw EVariantError(Format("Could not convert variant of type (%s) into type (%s)", "String", "Double"));
}

TBytes nxSqlValueBytes(const TVariant& V) {
  if (V.VarType() == varBytes) return V.AsBytes();
  std::string s = Utf8ToCp1250(V.AsString());
  return TBytes(s.begin(), s.end());
}

// ---- Text search -----------------------------------------------------------------------------------

std::u32string nxSqlToU32(const std::string& S) {
  std::u32string r;
  r.reserve(S.size());
  std::size_t pos = 0;
  while (pos < S.size()) r.push_back(Utf8Next(S, pos));
  return r;
}

std::string nxSqlFromU32(const std::u32string& S) {
  std::string r;
  r.reserve(S.size());
  for (char32_t c : S) Utf8Append(r, c);
  return r;
}

std::u32string nxSqlUpperChars(const std::u32string& S) {
  std::u32string r(S);
  for (char32_t& c : r) c = static_cast<char32_t>(u_toupper(static_cast<UChar32>(c)));
  return r;
}

std::u32string nxSqlLowerChars(const std::u32string& S) {
  std::u32string r(S);
  for (char32_t& c : r) c = static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)));
  return r;
}

std::string nxSqlUpperText(const std::string& S) {
  bool ascii = true;
  for (char c : S) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) {
    std::string r(S);
    for (char& c : r)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return r;
  }
  return nxSqlFromU32(nxSqlUpperChars(nxSqlToU32(S)));
}

std::string nxSqlLowerText(const std::string& S) {
  bool ascii = true;
  for (char c : S) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) {
    std::string r(S);
    for (char& c : r)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return r;
  }
  return nxSqlFromU32(nxSqlLowerChars(nxSqlToU32(S)));
}

std::int32_t nxSqlStrPos(const std::u32string& Sub, const std::u32string& S) {
  if (Sub.empty()) return 1;
  if (Sub.size() > S.size()) return 0;
  std::size_t p = S.find(Sub);
  return p == std::u32string::npos ? 0 : static_cast<std::int32_t>(p + 1);
}

bool nxSqlMatchAt(const char32_t* Piece, std::int32_t Length, const std::u32string& Text, std::int32_t Index,
                  std::int32_t Available) {
  if (Available < Length) return false;
  for (std::int32_t i = 0; i < Length; ++i)
    if (Text[static_cast<std::size_t>(Index + i)] != Piece[i]) return false;
  return true;
}

bool nxSqlMatchAtWild(const char32_t* Piece, const char32_t* Mask, std::int32_t Length, const std::u32string& Text,
                      std::int32_t Index, std::int32_t Available) {
  if (Available < Length) return false;
  for (std::int32_t i = 0; i < Length; ++i)
    if (Mask[i] != U'_' && Text[static_cast<std::size_t>(Index + i)] != Piece[i]) return false;
  return true;
}

std::int32_t nxSqlFind(const char32_t* Piece, std::int32_t Length, const std::u32string& Text, std::int32_t Index) {
  std::int32_t n = static_cast<std::int32_t>(Text.size());
  for (std::int32_t i = Index; i + Length <= n; ++i)
    if (nxSqlMatchAt(Piece, Length, Text, i, n - i)) return i + Length;
  return -1;
}

std::int32_t nxSqlFindWild(const char32_t* Piece, const char32_t* Mask, std::int32_t Length, const std::u32string& Text,
                           std::int32_t Index) {
  std::int32_t n = static_cast<std::int32_t>(Text.size());
  for (std::int32_t i = Index; i + Length <= n; ++i)
    if (nxSqlMatchAtWild(Piece, Mask, Length, Text, i, n - i)) return i + Length;
  return -1;
}

std::string nxSqlTrimRightSpaces(const std::string& S) {
  std::size_t e = S.size();
  while (e > 0 && S[e - 1] == ' ') --e;
  return S.substr(0, e);
}

// ---- Dates -----------------------------------------------------------------------------------------

TDateTime nxSqlAddTimeParts(TDateTime DateTime, std::int32_t Hours, std::int32_t Minutes, std::int32_t Seconds,
                            std::int32_t MSecs) {
  int h, m, s, ms;
  DecodeTime(DateTime, h, m, s, ms);
  std::int64_t days = 0;
  std::int64_t nms = ms + MSecs % 1000;
  std::int64_t ns = s + Seconds % 60, nm = m + Minutes % 60 + Seconds / 60, nh = h + Hours % 24 + Minutes / 60;
  days += Hours / 24;
  if (nms < 0) { nms += 1000; --ns; }
  else if (nms >= 1000) { nms -= 1000; ++ns; }
  if (ns < 0) { ns += 60; --nm; }
  else if (ns >= 60) { ns -= 60; ++nm; }
  if (nm < 0) { nm += 60; --nh; }
  else if (nm >= 60) { nm -= 60; ++nh; }
  if (nh < 0) { nh += 24; --days; }
  else if (nh >= 24) { nh -= 24; ++days; }
  double whole = std::trunc(DateTime);
  double t = EncodeTime(static_cast<int>(nh), static_cast<int>(nm), static_cast<int>(ns), static_cast<int>(nms));
  double base = whole + static_cast<double>(days);
  // Days before 1899-12-30 count their time backwards from the day.
  return base < 0 ? base - t : base + t;
}

TDateTime nxSqlIncMonth(TDateTime DateTime, std::int32_t Months) {
  int y, m, d;
  DecodeDate(DateTime, y, m, d);
  double time = std::fabs(DateTime - std::trunc(DateTime));
  std::int64_t total = std::int64_t(y) * 12 + (m - 1) + Months;
  int ny = static_cast<int>(total / 12), nm = static_cast<int>(total % 12) + 1;
  if (nm <= 0) { nm += 12; --ny; }
  int nd = std::min(d, DaysInAMonth(ny, nm));
  double r = EncodeDate(ny, nm, nd);
  return r < 0 ? r - time : r + time;
}

void nxSqlSortDoubles(std::vector<double>& A, std::int32_t First, std::int32_t Last) {
  if (First >= Last) return;
  std::sort(A.begin() + First, A.begin() + Last + 1);
}

void nxSqlSortVariants(std::vector<TVariant>& A, std::int32_t First, std::int32_t Last) {
  if (First >= Last) return;
  std::sort(A.begin() + First, A.begin() + Last + 1,
            [](const TVariant& x, const TVariant& y) { return nxSqlVarCompare(x, y, 0, 0) == 0; });
}

}  // namespace korvi
