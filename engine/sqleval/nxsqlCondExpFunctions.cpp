#include "engine/sqleval/nxsqlCondExpFunctions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "engine/base/nxllUtils.h"
#include "engine/base/nxsdFieldConvert.h"
#include "engine/sqleval/nxsqlCondExpCond.h"
#include "rtl/CodePage.h"
#include "rtl/Format.h"

namespace korvi {

namespace {

template <class T>
T* CloneArg(T* a, TnxSqlNode* parent) {
  return a ? static_cast<T*>(a->Clone(parent)) : nullptr;
}

void Adopt(TnxSqlSimpleExpression*& aSlot, TnxSqlSimpleExpression* aValue, TnxSqlNode* aParent) {
  aSlot = aValue;
  if (aValue) aValue->SetParent(aParent);
}

TnxSqlSimpleExpression* ReadOpt(TnxSqlPSMReader& Stream, TnxSqlNode* aOwner) {
  if (!Stream.ReadBool()) return nullptr;
  return nxSqlReadNodeOf<TnxSqlSimpleExpression>(Stream, aOwner);
}

std::int32_t ReadEnum(TnxSqlPSMReader& Stream, std::int32_t aMax) {
  std::int32_t v = Stream.ReadInt();
  if (v < 0 || v > aMax) throw EnxInternalSQLException("Stored-routine stream: invalid option");
  return v;
}

bool IsWideType(TnxFieldType t) { return t == nxtWideChar || t == nxtWideString || t == nxtBlobWideMemo; }

}  // namespace

std::string nxSqlArgText(const TVariant& V) {
  if (V.VarType() == varBytes) {
    TBytes b = V.AsBytes();
    std::string s;
    for (std::uint8_t c : b) Utf8Append(s, Cp1250ToCodePoint(c));
    return s;
  }
  switch (V.VarType()) {
    case varString: return V.AsString();
    case varDouble: case varSingle: {
      // Numbers as stored text writes them: "." and the shortest exact digits.
      TDecimalText d;
      if (TDecimalText::TryFromDouble(V.AsDouble(), d)) return d.Text();
      return VarToStr(V);
    }
    case varCurrency: return TDecimalText::FromCurrency(V.AsCurrency()).Text();
    case varDecimal: return V.AsDecimal().Text();
    case varBoolean: return V.AsBoolean() ? "TRUE" : "FALSE";
    default: return VarToStr(V);
  }
}

// ---- Base ------------------------------------------------------------------------------------------

TnxSqlSimpleFunc::~TnxSqlSimpleFunc() = default;

void TnxSqlSimpleFunc::Clear() {
  for (TnxSqlExprNode** slot : ArgSlots()) {
    delete *slot;
    *slot = nullptr;
  }
  TypeKnown = false;
}

std::vector<TnxSqlExprNode*> TnxSqlSimpleFunc::Args() const {
  std::vector<TnxSqlExprNode*> r;
  for (TnxSqlExprNode** slot : const_cast<TnxSqlSimpleFunc*>(this)->ArgSlots())
    if (*slot) r.push_back(*slot);
  return r;
}

TnxFieldType TnxSqlSimpleFunc::GetType(TnxSqlContext* Context) {
  if (!TypeKnown) {
    ResolveType(Context);
    TypeKnown = true;
  }
  return FType;
}

TVariant TnxSqlSimpleFunc::GetValue(TnxSqlContext* Context) {
  TVariant v;
  if (IsValueCached(Context, v)) return v;
  GetType(Context);
  v = Compute(Context);
  SetCachedValue(Context, v);
  return v;
}

void TnxSqlSimpleFunc::CheckIfStatic(TnxSqlContext* Context) {
  senHasStaticValue = hsvNo;
  TnxSqlHasStaticValue s = hsvYes;
  for (TnxSqlExprNode* a : Args()) {
    s = nxSqlCombineStatic(s, a->HasStaticValue(Context));
    if (s == hsvNo) return;
  }
  senHasStaticValue = s;
}

bool TnxSqlSimpleFunc::IsAggregate(bool Strict) {
  for (TnxSqlExprNode* a : Args())
    if (a->IsAggregate(Strict)) return true;
  return false;
}
bool TnxSqlSimpleFunc::IsDeterministic(TnxSqlContext* Context, bool aWithinRow) {
  for (TnxSqlExprNode* a : Args())
    if (!a->IsDeterministic(Context, aWithinRow)) return false;
  return true;
}
bool TnxSqlSimpleFunc::RefersTo(const std::string& t) {
  for (TnxSqlExprNode* a : Args())
    if (a->RefersTo(t)) return true;
  return false;
}
bool TnxSqlSimpleFunc::RefersTo2(const std::string& t, const std::string& c) {
  for (TnxSqlExprNode* a : Args())
    if (a->RefersTo2(t, c)) return true;
  return false;
}
bool TnxSqlSimpleFunc::RefersToContextVars(TnxSqlContext* C) {
  for (TnxSqlExprNode* a : Args())
    if (a->RefersToContextVars(C)) return true;
  return false;
}
bool TnxSqlSimpleFunc::DependsOn(TnxSqlContext* C, TnxSqlTableProxy* T) {
  for (TnxSqlExprNode* a : Args())
    if (a->DependsOn(C, T)) return true;
  return false;
}
bool TnxSqlSimpleFunc::Simplify(TnxSqlContext* C) {
  for (TnxSqlExprNode* a : Args())
    if (a->Simplify(C)) return true;
  return false;
}
void TnxSqlSimpleFunc::Unbind() {
  for (TnxSqlExprNode* a : Args()) a->Unbind();
  TypeKnown = false;
}
void TnxSqlSimpleFunc::Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) {
  Callback(this, UserData);
  for (TnxSqlExprNode* a : Args()) a->Traverse(Callback, UserData, IncludeNested);
}
void TnxSqlSimpleFunc::CopyArgs(TnxSqlSimpleFunc* aSource) {
  Clear();
  auto mine = ArgSlots();
  auto theirs = aSource->ArgSlots();
  for (std::size_t i = 0; i < mine.size() && i < theirs.size(); ++i) *mine[i] = CloneArg(*theirs[i], this);
  TypeKnown = false;
}
bool TnxSqlSimpleFunc::ArgsEqual(TnxSqlSimpleFunc* aOther) {
  auto mine = ArgSlots();
  auto theirs = aOther->ArgSlots();
  if (mine.size() != theirs.size()) return false;
  for (std::size_t i = 0; i < mine.size(); ++i)
    if (!NodesIdentical(*mine[i], *theirs[i])) return false;
  return true;
}

#define KORVI_FUNC_CLONE(Cls)                   \
  TnxSqlNode* Cls::Clone(TnxSqlNode* AParent) { \
    auto* n = new Cls(AParent);                 \
    n->Assign(this);                            \
    return n;                                   \
  }

#define KORVI_SLOTS(...) \
  return { __VA_ARGS__ }

// ---- POSITION --------------------------------------------------------------------------------------

std::vector<TnxSqlExprNode**> TnxSqlsfPosition::ArgSlots() {
  return {reinterpret_cast<TnxSqlExprNode**>(&FArg1), reinterpret_cast<TnxSqlExprNode**>(&FArg2)};
}
void TnxSqlsfPosition::ResolveType(TnxSqlContext* Context) {
  FArg1->MatchType(Context, nxtShortString);
  FArg2->MatchType(Context, nxtShortString);
  FType = nxtInt32;
}
TVariant TnxSqlsfPosition::Compute(TnxSqlContext* Context) {
  TVariant a = FArg1->GetValue(Context), b = FArg2->GetValue(Context);
  if (a.IsNull() || b.IsNull()) return TVariant(0);
  std::int32_t p = nxSqlStrPos(nxSqlToU32(VarToStr(a)), nxSqlToU32(nxSqlArgText(b)));
  if (FResultUnit == clruBytes && IsWideType(FArg2->GetType(Context))) p *= 2;
  return TVariant(p);
}
// A count compares with any number.
void TnxSqlsfPosition::MatchType(TnxSqlContext*, TnxFieldType t) {
  if (!nxSqlIsNumericType(t)) RaiseTypeMismatch("");
}
void TnxSqlsfPosition::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlsfPosition*>(Source);
  if (!s) RaiseNotCompatible(Source);
  CopyArgs(s);
  FResultUnit = s->FResultUnit;
}
KORVI_FUNC_CLONE(TnxSqlsfPosition)
bool TnxSqlsfPosition::Equals(TnxSqlNode* ANode) {
  auto* s = dynamic_cast<TnxSqlsfPosition*>(ANode);
  return s && s->FResultUnit == FResultUnit && ArgsEqual(s);
}
std::string TnxSqlsfPosition::ToString() {
  return " POSITION(" + FArg1->ToString() + " IN " + FArg2->ToString() + (FResultUnit == clruBytes ? " USING OCTETS" : "") +
         ")";
}
void TnxSqlsfPosition::SaveToStream(TnxSqlPSMWriter& Stream) {
  Stream.WriteNode(FArg1);
  Stream.WriteNodeOpt(FArg2);
  Stream.WriteInt(FResultUnit);
}
void TnxSqlsfPosition::LoadFromStream(TnxSqlPSMReader& Stream) {
  Clear();
  Adopt(FArg1, nxSqlReadNodeOf<TnxSqlSimpleExpression>(Stream, this), this);
  Adopt(FArg2, ReadOpt(Stream, this), this);
  if (!FArg2) throw EnxInternalSQLException("Stored-routine stream: operand expected");
  FResultUnit = static_cast<TnxSqlCharLenResultUnit>(ReadEnum(Stream, clruBytes));
}

// ---- SUBSTRING and OVERLAY -------------------------------------------------------------------------

TnxSqlsfSubString::TnxSqlsfSubString(TnxSqlNode* AParent) : TnxSqlSimpleFunc(AParent) {}
TnxSqlsfSubString::~TnxSqlsfSubString() { Clear(); }

std::vector<TnxSqlExprNode**> TnxSqlsfSubString::ArgSlots() {
  return {reinterpret_cast<TnxSqlExprNode**>(&FArg1), reinterpret_cast<TnxSqlExprNode**>(&FArgPlacing),
          reinterpret_cast<TnxSqlExprNode**>(&FArg2), reinterpret_cast<TnxSqlExprNode**>(&FArg3)};
}

void TnxSqlsfSubString::DropCompiled() {
  RegEx.reset();
  CachedGroup = TVariant();
}

void TnxSqlsfSubString::Clear() {
  TnxSqlSimpleFunc::Clear();
  DropCompiled();
  FPositionUnits = clruCharCount;
  FFromDirection = dirLeft;
  FArg2IsSimilar = false;
  FArg3IsTo = false;
  FArg3Direction = dirLeft;
  FSimilarIgnoreCase = false;
  FDateTimeComponent = iUnspec;
}

std::int32_t TnxSqlsfSubString::StreamVersion() {
  if (FArg2IsSimilar || FSimilarIgnoreCase) return 3;
  if (FFromDirection == dirRight || FArg3Direction == dirRight || FArg3IsTo) return 2;
  return 1;
}

void TnxSqlsfSubString::ResolveType(TnxSqlContext* Context) {
  if (FDateTimeComponent != iUnspec) {
    bool date = FDateTimeComponent <= iDay;
    FArg1->MatchType(Context, date ? nxtDate : nxtTime);
    if (FArgPlacing) FArgPlacing->MatchType(Context, FDateTimeComponent == iSecond ? nxtDouble : nxtInt32);
  } else {
    FArg1->MatchType(Context, nxtShortString);
    if (FArg2) FArg2->MatchType(Context, FArg2IsSimilar ? nxtShortString : nxtInt32);
    if (FArg3)
      FArg3->MatchType(Context, FArg2IsSimilar && nxSqlIsTextType(FArg3->GetType(Context)) ? nxtShortString : nxtInt32);
    if (FArgPlacing) FArgPlacing->MatchType(Context, nxtShortString);
  }
  FType = FArg1->GetType(Context);
}

void TnxSqlsfSubString::MatchType(TnxSqlContext* Context, TnxFieldType t) {
  if (FDateTimeComponent != iUnspec) {
    bool date = FDateTimeComponent <= iDay;
    if (date ? (t != nxtDate && t != nxtDateTime) : (t != nxtTime && t != nxtDateTime)) RaiseTypeMismatch("");
  } else if (!nxIsTextOrBlobFieldType(t)) {
    RaiseTypeMismatch("");
  }
}

void TnxSqlsfSubString::CheckIfStatic(TnxSqlContext* Context) {
  TnxSqlSimpleFunc::CheckIfStatic(Context);
  DropCompiled();
}

void TnxSqlsfSubString::Unbind() {
  DropCompiled();
  TnxSqlSimpleFunc::Unbind();
}

TVariant TnxSqlsfSubString::Compute(TnxSqlContext* Context) {
  TVariant s = FArg1->GetValue(Context);
  if (s.IsNull()) return s;
  TVariant t;
  if (IsOverlay()) {
    t = FArgPlacing ? FArgPlacing->GetValue(Context) : TVariant::Null();
    if (t.IsNull()) return TVariant::Null();
  }
  if (IsOverlay() && FDateTimeComponent != iUnspec) {
    int y, mo, d, h, mi, se, ms;
    DecodeDateTime(s.AsDateTime(), y, mo, d, h, mi, se, ms);
    switch (FDateTimeComponent) {
      case iYear:
        y = t.AsInteger();
        if (mo == 2 && d == 29 && !IsLeapYear(y)) d = 28;
        break;
      case iMonth:
        mo = t.AsInteger();
        if (mo >= 1 && mo <= 12) d = std::min(d, DaysInAMonth(y, mo));
        break;
      case iDay: d = t.AsInteger(); break;
      case iHour: h = t.AsInteger(); break;
      case iMinute: mi = t.AsInteger(); break;
      default: {
        double v = t.AsDouble();
        se = static_cast<int>(std::trunc(v));
        ms = static_cast<int>(std::trunc((v - std::trunc(v)) * 1000));
        break;
      }
    }
    TDateTime dt;
    TDateTime tt;
    if (!TryEncodeDate(y, mo, d, dt) || !TryEncodeTime(h, mi, se, ms, tt))
      throw EConvertError("Invalid argument to date encode");
    return TVariant::FromDate(dt < 0 ? dt - tt : dt + tt);
  }
  std::u32string text = nxSqlToU32(nxSqlArgText(s));
  std::int64_t L = static_cast<std::int64_t>(text.size());
  std::int64_t start = 0, end = 0;
  if (FArg2IsSimilar) {
    TnxSqlRegExPtr local;
    TnxSqlRegEx* rx = RegEx.get();
    if (!rx) {
      TVariant p = FArg2->GetValue(Context);
      if (p.IsNull()) return p;
      local = nxSqlCompileRegEx(p.AsString(), FSimilarIgnoreCase);
      rx = local.get();
      if (FArg2->HasStaticValue(Context) == hsvYes) RegEx = std::move(local);
    }
    std::int32_t group = 0;
    std::string groupName;
    if (FArg3) {
      TVariant g = CachedGroup;
      if (g.IsEmpty()) {
        g = FArg3->GetValue(Context);
        if (g.IsNull()) return g;
        if (FArg3->HasStaticValue(Context) == hsvYes) CachedGroup = g;
      }
      if (g.IsString()) groupName = g.AsString();
      else group = g.AsInteger();
    }
    std::size_t ms = 0, ml = 0;
    if (!nxSqlRegExSearch(rx, nxSqlFromU32(text), group, groupName, ms, ml)) return TVariant(nxSqlFromU32(text));
    start = static_cast<std::int64_t>(ms) + 1;
    end = start + static_cast<std::int64_t>(ml) - 1;
  } else {
    TVariant p = FArg2->GetValue(Context);
    if (p.IsNull()) return p;
    std::int64_t n;
    if (FArg3) {
      TVariant nv = FArg3->GetValue(Context);
      if (nv.IsNull()) return nv;
      n = nv.AsInt64();
    } else {
      n = IsOverlay() ? static_cast<std::int64_t>(nxSqlToU32(nxSqlArgText(t)).size()) : 2147483647;
    }
    std::int64_t pos = p.AsInt64();
    if (FPositionUnits == clruBytes && IsWideType(FArg1->GetType(Context))) {
      pos /= 2;
      n /= 2;
    }
    start = FFromDirection == dirRight ? L - pos + 1 : pos;
    if (!FArg3IsTo) {
      if (FArg3 && FArg3Direction == dirRight) {
        end = start;
        start = start - n + 1;
      } else if (!FArg3 && FFromDirection == dirRight) {
        // FROM RIGHT without FOR reads leftwards: everything up to that character.
        end = start;
        start = 1;
      } else {
        end = start + n - 1;
      }
    } else {
      end = FArg3Direction == dirRight ? L - n + 1 : n;
    }
  }
  if (start <= 0) start = 1;
  end = std::min(end, L);
  std::int64_t count = end - start + 1;
  if (!IsOverlay()) {
    if (count <= 0 || start > L) return TVariant(std::string());
    return TVariant(nxSqlFromU32(text.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(count))));
  }
  std::u32string r = text.substr(0, static_cast<std::size_t>(std::min(start - 1, L)));
  r += nxSqlToU32(nxSqlArgText(t));
  std::int64_t from = start - 1 + std::max<std::int64_t>(count, 0);
  if (from < L) r += text.substr(static_cast<std::size_t>(from));
  return TVariant(nxSqlFromU32(r));
}

void TnxSqlsfSubString::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlsfSubString*>(Source);
  if (!s || s->IsOverlay() != IsOverlay()) RaiseNotCompatible(Source);
  CopyArgs(s);
  FPositionUnits = s->FPositionUnits;
  FFromDirection = s->FFromDirection;
  FArg2IsSimilar = s->FArg2IsSimilar;
  FArg3IsTo = s->FArg3IsTo;
  FArg3Direction = s->FArg3Direction;
  FSimilarIgnoreCase = s->FSimilarIgnoreCase;
  FDateTimeComponent = s->FDateTimeComponent;
}
KORVI_FUNC_CLONE(TnxSqlsfSubString)
TnxSqlNode* TnxSqlsfOverlay::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlsfOverlay(AParent);
  n->Assign(this);
  return n;
}
bool TnxSqlsfSubString::Equals(TnxSqlNode* ANode) {
  auto* s = dynamic_cast<TnxSqlsfSubString*>(ANode);
  return s && ArgsEqual(s) && s->FPositionUnits == FPositionUnits && s->FFromDirection == FFromDirection &&
         s->FArg2IsSimilar == FArg2IsSimilar && s->FArg3IsTo == FArg3IsTo && s->FArg3Direction == FArg3Direction &&
         s->FSimilarIgnoreCase == FSimilarIgnoreCase && s->FDateTimeComponent == FDateTimeComponent;
}
std::string TnxSqlsfSubString::ToString() {
  static const char* const comps[] = {"Unspec", "YEAR", "MONTH", "DAY", "HOUR", "MINUTE", "SECOND"};
  std::string s = IsOverlay() ? " OVERLAY(" + FArg1->ToString() + " PLACING" + (FArgPlacing ? FArgPlacing->ToString() : "")
                              : " SUBSTRING(" + FArg1->ToString();
  if (FDateTimeComponent != iUnspec) {
    s += std::string(" IN ") + comps[FDateTimeComponent];
  } else if (FArg2IsSimilar) {
    s += " SIMILAR TO" + FArg2->ToString();
    if (FSimilarIgnoreCase) s += " IGNORE CASE";
    if (FArg3) s += " GROUP" + FArg3->ToString();
  } else {
    s += " FROM ";
    if (FFromDirection == dirRight) s += "RIGHT ";
    s += FArg2->ToString();
    if (FArg3) {
      s += FArg3IsTo ? " TO " : " FOR ";
      if (FArg3Direction != FFromDirection) s += FArg3Direction == dirRight ? "RIGHT " : "LEFT ";
      s += FArg3->ToString();
    }
    if (FPositionUnits == clruBytes) s += " USING OCTETS";
  }
  return s + ")";
}
void TnxSqlsfSubString::SaveToStream(TnxSqlPSMWriter& Stream) {
  Stream.WriteNode(FArg1);
  if (IsOverlay()) {
    Stream.WriteNode(FArgPlacing);
    Stream.WriteInt(FDateTimeComponent);
    if (FDateTimeComponent != iUnspec) return;
  }
  Stream.WriteNode(FArg2);
  Stream.WriteNodeOpt(FArg3);
  Stream.WriteInt(FPositionUnits);
  std::int32_t v = StreamVersion();
  if (v >= 2) {
    Stream.WriteInt(FFromDirection);
    Stream.WriteBool(FArg3IsTo);
    Stream.WriteInt(FArg3Direction);
  }
  if (v >= 3) {
    Stream.WriteBool(FArg2IsSimilar);
    Stream.WriteBool(FSimilarIgnoreCase);
  }
}
void TnxSqlsfSubString::LoadFromStream(TnxSqlPSMReader& Stream) {
  Clear();
  std::int32_t v = Stream.Version();
  Adopt(FArg1, nxSqlReadNodeOf<TnxSqlSimpleExpression>(Stream, this), this);
  if (IsOverlay()) {
    Adopt(FArgPlacing, nxSqlReadNodeOf<TnxSqlSimpleExpression>(Stream, this), this);
    FDateTimeComponent = static_cast<TnxSqlIntervalDef>(ReadEnum(Stream, iSecond));
    if (FDateTimeComponent != iUnspec) return;
  }
  Adopt(FArg2, nxSqlReadNodeOf<TnxSqlSimpleExpression>(Stream, this), this);
  Adopt(FArg3, ReadOpt(Stream, this), this);
  FPositionUnits = static_cast<TnxSqlCharLenResultUnit>(ReadEnum(Stream, clruBytes));
  if (v >= 2) {
    FFromDirection = static_cast<TnxSqlDirection>(ReadEnum(Stream, dirRight));
    FArg3IsTo = Stream.ReadBool();
    FArg3Direction = static_cast<TnxSqlDirection>(ReadEnum(Stream, dirRight));
  }
  if (v >= 3) {
    FArg2IsSimilar = Stream.ReadBool();
    FSimilarIgnoreCase = Stream.ReadBool();
  }
}

// ---- TRIM ------------------------------------------------------------------------------------------

std::vector<TnxSqlExprNode**> TnxSqlsfTrim::ArgSlots() {
  return {reinterpret_cast<TnxSqlExprNode**>(&FArg1), reinterpret_cast<TnxSqlExprNode**>(&FArg2)};
}
std::int32_t TnxSqlsfTrim::GetSize(TnxSqlContext* Context) {
  return FArg2 ? FArg2->GetSize(Context) : FArg1 ? FArg1->GetSize(Context) : 0;
}
TnxLocaleDescriptor* TnxSqlsfTrim::GetLocaleDesc(TnxSqlContext* Context) {
  return FArg2 ? FArg2->GetLocaleDesc(Context) : FArg1 ? FArg1->GetLocaleDesc(Context) : nullptr;
}
void TnxSqlsfTrim::ResolveType(TnxSqlContext* Context) {
  if (FArg1 && !FArg1->IsNullLiteral()) FArg1->MatchType(Context, nxtShortString);
  if (FArg2 && !FArg2->IsNullLiteral()) FArg2->MatchType(Context, nxtShortString);
  if (FArg1 && FArg2 && !FArg1->IsNullLiteral()) {
    TnxFieldType t = FArg1->GetType(Context);
    bool ok = t == nxtChar || t == nxtWideChar;
    if (!ok && (t == nxtNullString || t == nxtWideString)) {
      TVariant c = FArg1->GetValue(Context);
      ok = c.IsNull() || Utf8Length(VarToStr(c)) == 1;
    }
    if (!ok)
      RaiseTypeMismatch(" in Trim. First parameter character must be of type CHAR or a string of length 1!");
  }
  TnxSqlSimpleExpression* text = FArg2 ? FArg2 : FArg1;
  FType = text && !text->IsNullLiteral() ? text->GetType(Context) : nxtNullString;
}
void TnxSqlsfTrim::MatchType(TnxSqlContext*, TnxFieldType t) {
  if (!nxIsTextOrBlobFieldType(t)) RaiseTypeMismatch("");
}
void TnxSqlsfTrim::CheckIfStatic(TnxSqlContext* Context) { TnxSqlSimpleFunc::CheckIfStatic(Context); }
TVariant TnxSqlsfTrim::Compute(TnxSqlContext* Context) {
  char32_t ch = U' ';
  TVariant s;
  if (FArg2 && FArg1) {
    TVariant c = FArg1->GetValue(Context);
    if (c.IsNull()) return c;
    std::u32string ct = nxSqlToU32(VarToStr(c));
    // An empty trim character is the TRIM type mismatch as well.
    if (ct.size() != 1)
      RaiseTypeMismatch(" in Trim. First parameter character must be of type CHAR or a string of length 1!");
    ch = ct[0];
    s = FArg2->GetValue(Context);
    if (s.IsNull()) return TVariant(std::string());
  } else {
    s = (FArg2 ? FArg2 : FArg1)->GetValue(Context);
    if (s.IsNull()) return s;
  }
  std::u32string t = nxSqlToU32(nxSqlArgText(s));
  std::size_t b = 0, e = t.size();
  if (FLTB != ltbTrailing)
    while (b < e && t[b] == ch) ++b;
  if (FLTB != ltbLeading)
    while (e > b && t[e - 1] == ch) --e;
  return TVariant(nxSqlFromU32(t.substr(b, e - b)));
}
void TnxSqlsfTrim::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlsfTrim*>(Source);
  if (!s) RaiseNotCompatible(Source);
  CopyArgs(s);
  FLTB = s->FLTB;
}
KORVI_FUNC_CLONE(TnxSqlsfTrim)
bool TnxSqlsfTrim::Equals(TnxSqlNode* ANode) {
  auto* s = dynamic_cast<TnxSqlsfTrim*>(ANode);
  return s && s->FLTB == FLTB && ArgsEqual(s);
}
std::string TnxSqlsfTrim::ToString() {
  static const char* const sides[] = {"BOTH", "LEADING", "TRAILING"};
  std::string s = std::string(" TRIM(") + sides[FLTB];
  if (FArg1) s += FArg1->ToString();
  if (FArg2) s += " FROM" + FArg2->ToString();
  return s + ")";
}
void TnxSqlsfTrim::SaveToStream(TnxSqlPSMWriter& Stream) {
  Stream.WriteNodeOpt(FArg1);
  Stream.WriteNodeOpt(FArg2);
  Stream.WriteInt(FLTB);
}
void TnxSqlsfTrim::LoadFromStream(TnxSqlPSMReader& Stream) {
  Clear();
  if (Stream.Version() < 2) Adopt(FArg1, nxSqlReadNodeOf<TnxSqlSimpleExpression>(Stream, this), this);
  else Adopt(FArg1, ReadOpt(Stream, this), this);
  Adopt(FArg2, ReadOpt(Stream, this), this);
  if (!FArg1 && !FArg2) throw EnxInternalSQLException("Stored-routine stream: operand expected");
  FLTB = static_cast<TnxSqlLTB>(ReadEnum(Stream, ltbTrailing));
}

// ---- CHAR_LENGTH, OCTET_LENGTH, UPPER, LOWER ---------------------------------------------------------

std::vector<TnxSqlExprNode**> TnxSqlsfCharLen::ArgSlots() { return {reinterpret_cast<TnxSqlExprNode**>(&FArg1)}; }
void TnxSqlsfCharLen::ResolveType(TnxSqlContext* Context) {
  FArg1->MatchType(Context, nxtShortString);
  FType = nxtInt32;
}
TVariant TnxSqlsfCharLen::Compute(TnxSqlContext* Context) {
  TVariant s = FArg1->GetValue(Context);
  if (s.IsNull()) return s;
  std::int32_t n = s.VarType() == varBytes ? static_cast<std::int32_t>(s.AsBytes().size())
                                           : static_cast<std::int32_t>(Utf8Length(nxSqlArgText(s)));
  if (FResultUnit == clruBytes && IsWideType(FArg1->GetType(Context)) && s.VarType() != varBytes) n *= 2;
  return TVariant(n);
}
// A count compares with any number.
void TnxSqlsfCharLen::MatchType(TnxSqlContext*, TnxFieldType t) {
  if (!nxSqlIsNumericType(t)) RaiseTypeMismatch("");
}
void TnxSqlsfCharLen::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlsfCharLen*>(Source);
  if (!s) RaiseNotCompatible(Source);
  CopyArgs(s);
  FResultUnit = s->FResultUnit;
}
KORVI_FUNC_CLONE(TnxSqlsfCharLen)
bool TnxSqlsfCharLen::Equals(TnxSqlNode* ANode) {
  auto* s = dynamic_cast<TnxSqlsfCharLen*>(ANode);
  return s && s->FResultUnit == FResultUnit && ArgsEqual(s);
}
std::string TnxSqlsfCharLen::ToString() {
  return " CHAR_LENGTH(" + FArg1->ToString() + (FResultUnit == clruBytes ? " USING OCTETS " : "") + ")";
}
void TnxSqlsfCharLen::SaveToStream(TnxSqlPSMWriter& Stream) {
  Stream.WriteNode(FArg1);
  Stream.WriteInt(FResultUnit);
}
void TnxSqlsfCharLen::LoadFromStream(TnxSqlPSMReader& Stream) {
  Clear();
  Adopt(FArg1, nxSqlReadNodeOf<TnxSqlSimpleExpression>(Stream, this), this);
  FResultUnit = static_cast<TnxSqlCharLenResultUnit>(ReadEnum(Stream, clruBytes));
}

std::vector<TnxSqlExprNode**> TnxSqlsfOctetLen::ArgSlots() { return {reinterpret_cast<TnxSqlExprNode**>(&FArg1)}; }
void TnxSqlsfOctetLen::ResolveType(TnxSqlContext* Context) {
  FArg1->MatchType(Context, nxtShortString);
  FType = nxtInt32;
}
TVariant TnxSqlsfOctetLen::Compute(TnxSqlContext* Context) {
  TVariant s = FArg1->GetValue(Context);
  if (s.IsNull()) return s;
  if (s.VarType() == varBytes) return TVariant(static_cast<std::int32_t>(s.AsBytes().size()));
  std::int32_t n = static_cast<std::int32_t>(Utf8Length(nxSqlArgText(s)));
  if (IsWideType(FArg1->GetType(Context))) n *= 2;
  return TVariant(n);
}
// A count compares with any number.
void TnxSqlsfOctetLen::MatchType(TnxSqlContext*, TnxFieldType t) {
  if (!nxSqlIsNumericType(t)) RaiseTypeMismatch("");
}
void TnxSqlsfOctetLen::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlsfOctetLen*>(Source);
  if (!s) RaiseNotCompatible(Source);
  CopyArgs(s);
}
KORVI_FUNC_CLONE(TnxSqlsfOctetLen)
bool TnxSqlsfOctetLen::Equals(TnxSqlNode* ANode) {
  auto* s = dynamic_cast<TnxSqlsfOctetLen*>(ANode);
  return s && ArgsEqual(s);
}
void TnxSqlsfOctetLen::SaveToStream(TnxSqlPSMWriter& Stream) { Stream.WriteNode(FArg1); }
void TnxSqlsfOctetLen::LoadFromStream(TnxSqlPSMReader& Stream) {
  Clear();
  Adopt(FArg1, nxSqlReadNodeOf<TnxSqlSimpleExpression>(Stream, this), this);
}

std::vector<TnxSqlExprNode**> TnxSqlsfUpperLower::ArgSlots() { return {reinterpret_cast<TnxSqlExprNode**>(&FArg1)}; }
void TnxSqlsfUpperLower::ResolveType(TnxSqlContext* Context) {
  TnxFieldType t = FArg1->GetType(Context);
  if (!nxSqlIsTextType(t)) RaiseTypeMismatch("");
  FType = t;
}
TVariant TnxSqlsfUpperLower::Compute(TnxSqlContext* Context) {
  TVariant s = FArg1->GetValue(Context);
  if (s.IsNull()) return s;
  return TVariant(FUpper ? nxSqlUpperText(s.AsString()) : nxSqlLowerText(s.AsString()));
}
void TnxSqlsfUpperLower::MatchType(TnxSqlContext*, TnxFieldType t) {
  if (!nxIsTextOrBlobFieldType(t)) RaiseTypeMismatch("");
}
void TnxSqlsfUpperLower::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlsfUpperLower*>(Source);
  if (!s) RaiseNotCompatible(Source);
  CopyArgs(s);
  FUpper = s->FUpper;
}
KORVI_FUNC_CLONE(TnxSqlsfUpperLower)
bool TnxSqlsfUpperLower::Equals(TnxSqlNode* ANode) {
  auto* s = dynamic_cast<TnxSqlsfUpperLower*>(ANode);
  return s && s->FUpper == FUpper && ArgsEqual(s);
}
std::string TnxSqlsfUpperLower::ToString() {
  return std::string(FUpper ? " UPPER(" : " LOWER(") + FArg1->ToString() + ")";
}
void TnxSqlsfUpperLower::SaveToStream(TnxSqlPSMWriter& Stream) {
  Stream.WriteNode(FArg1);
  Stream.WriteBool(FUpper);
}
void TnxSqlsfUpperLower::LoadFromStream(TnxSqlPSMReader& Stream) {
  Clear();
  Adopt(FArg1, nxSqlReadNodeOf<TnxSqlSimpleExpression>(Stream, this), this);
  FUpper = Stream.ReadBool();
}

// ---- CASE ------------------------------------------------------------------------------------------

TnxSqlCaseWhen::~TnxSqlCaseWhen() {
  delete FWhenCond;
  delete FWhenValue;
  delete FThen;
}
void TnxSqlCaseWhen::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlCaseWhen*>(Source);
  if (!s) RaiseNotCompatible(Source);
  delete FWhenCond;
  delete FWhenValue;
  delete FThen;
  FWhenCond = CloneArg(s->FWhenCond, this);
  FWhenValue = CloneArg(s->FWhenValue, this);
  FThen = CloneArg(s->FThen, this);
}
TnxSqlNode* TnxSqlCaseWhen::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlCaseWhen(AParent);
  n->Assign(this);
  return n;
}
bool TnxSqlCaseWhen::Equals(TnxSqlNode* ANode) {
  auto* s = dynamic_cast<TnxSqlCaseWhen*>(ANode);
  return s && NodesIdentical(FWhenCond, s->FWhenCond) && NodesIdentical(FWhenValue, s->FWhenValue) &&
         NodesIdentical(FThen, s->FThen);
}
std::string TnxSqlCaseWhen::ToString() {
  std::string s = " WHEN" + (FWhenCond ? FWhenCond->ToString() : FWhenValue ? FWhenValue->ToString() : "");
  return s + " THEN" + (FThen ? FThen->ToString() : std::string(" NULL"));
}
void TnxSqlCaseWhen::Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) {
  Callback(this, UserData);
  if (FWhenCond) FWhenCond->Traverse(Callback, UserData, IncludeNested);
  if (FWhenValue) FWhenValue->Traverse(Callback, UserData, IncludeNested);
  if (FThen) FThen->Traverse(Callback, UserData, IncludeNested);
}
void TnxSqlCaseWhen::SaveToStream(TnxSqlPSMWriter& Stream) {
  Stream.WriteNodeOpt(FWhenCond);
  Stream.WriteNodeOpt(FWhenValue);
  Stream.WriteNodeOpt(FThen);
}
void TnxSqlCaseWhen::LoadFromStream(TnxSqlPSMReader& Stream) {
  if (Stream.ReadBool()) FWhenCond = nxSqlReadNodeOf<TnxSqlCondExp>(Stream, this);
  FWhenValue = ReadOpt(Stream, this);
  FThen = ReadOpt(Stream, this);
  if (!FWhenCond == !FWhenValue) throw EnxInternalSQLException("Stored-routine stream: WHEN expected");
}

TnxSqlCaseExpression::~TnxSqlCaseExpression() { Clear(); }
void TnxSqlCaseExpression::Clear() {
  TnxSqlSimpleFunc::Clear();
  for (auto* w : FWhens) delete w;
  FWhens.clear();
}
std::vector<TnxSqlExprNode**> TnxSqlCaseExpression::ArgSlots() {
  return {reinterpret_cast<TnxSqlExprNode**>(&FOperand), reinterpret_cast<TnxSqlExprNode**>(&FElse)};
}
TnxSqlCaseWhen* TnxSqlCaseExpression::AddWhen(TnxSqlCaseWhen* aWhen) {
  aWhen->SetParent(this);
  FWhens.push_back(aWhen);
  TypeKnown = false;
  return aWhen;
}

namespace {
// The type of two branches of a CASE; refuses what cannot be one column.
bool CombineCaseTypes(TnxFieldType cur, TnxFieldType next, TnxFieldType& aResult) {
  if (cur == next) {
    aResult = cur == nxtByte ? nxtWord16 : cur == nxtAutoInc ? nxtWord32 : cur;
    return true;
  }
  if (nxSqlIsNumericType(cur) && nxSqlIsNumericType(next)) {
    aResult = nxSqlNumericResultType(cur, next);
    if (aResult == nxtExtended && cur != nxtExtended && next != nxtExtended) aResult = nxtDouble;
    return true;
  }
  if (nxSqlIsTextType(cur) && nxSqlIsTextType(next)) {
    if (cur == nxtWideChar) return false;
    aResult = nxSqlTextResultType(cur, next);
    return true;
  }
  if ((cur == nxtBlob || cur == nxtBlobGraphic) && (next == nxtBlob || next == nxtBlobGraphic)) {
    aResult = nxtBlobGraphic;
    return true;
  }
  if (cur == nxtInterval && next == nxtDateTime) {
    aResult = nxtInterval;
    return true;
  }
  return false;
}
}  // namespace

void TnxSqlCaseExpression::ResolveType(TnxSqlContext* Context) {
  bool first = true;
  TnxFieldType t = nxtBoolean;
  auto take = [&](TnxSqlSimpleExpression* e) {
    if (!e || e->IsNullLiteral()) {
      if (first) first = false;
      return;
    }
    TnxFieldType n = e->GetType(Context);
    if (first) {
      t = n;
      first = false;
      return;
    }
    if (!CombineCaseTypes(t, n, t)) throw EnxInternalSQLException("Error: Type mismatch between cases in CASE statement");
  };
  // Branches with a NULL result take the type of the others.
  bool seen = false;
  for (auto* w : FWhens) {
    if (!w->FThen || w->FThen->IsNullLiteral()) continue;
    if (!seen) {
      t = w->FThen->GetType(Context);
      seen = true;
    } else {
      take(w->FThen);
    }
  }
  first = !seen;
  take(FElse && !FElse->IsNullLiteral() ? FElse : nullptr);
  if (FOperand) {
    TnxFieldType ot = FOperand->GetType(Context);
    for (auto* w : FWhens)
      if (w->FWhenValue && !w->FWhenValue->IsNullLiteral()) {
        w->FWhenValue->MatchType(Context, ot);
        nxSqlCheckComparable(this, ot, w->FWhenValue->GetType(Context), " [" + ToString() + "]");
      }
  }
  for (auto* w : FWhens)
    if (w->FWhenCond) w->FWhenCond->GetType(Context);
  FType = t;
}

TVariant TnxSqlCaseExpression::Compute(TnxSqlContext* Context) {
  if (FOperand) {
    TVariant o = FOperand->GetValue(Context);
    TnxLocaleDescriptor* ol = FOperand->GetLocaleDesc(Context);
    for (auto* w : FWhens) {
      TVariant v = w->FWhenValue->GetValue(Context);
      bool eq = o.IsNull() ? v.IsNull()
                           : !v.IsNull() && nxSqlCompareVariants(roEQ, o, v, ol, w->FWhenValue->GetLocaleDesc(Context),
                                                                 false, false, true);
      if (eq) return w->FThen ? w->FThen->GetValue(Context) : TVariant::Null();
    }
  } else {
    for (auto* w : FWhens)
      if (w->FWhenCond->AsBoolean(Context) == tsbTrue)
        return w->FThen ? w->FThen->GetValue(Context) : TVariant::Null();
  }
  return FElse ? FElse->GetValue(Context) : TVariant::Null();
}

std::int32_t TnxSqlCaseExpression::GetSize(TnxSqlContext* Context) {
  std::int32_t s = FElse ? FElse->GetSize(Context) : 0;
  for (auto* w : FWhens)
    if (w->FThen) s = std::max(s, w->FThen->GetSize(Context));
  return s;
}
std::int32_t TnxSqlCaseExpression::GetDecimals(TnxSqlContext* Context) {
  std::int32_t s = FElse ? FElse->GetDecimals(Context) : 0;
  for (auto* w : FWhens)
    if (w->FThen) s = std::max(s, w->FThen->GetDecimals(Context));
  return s;
}
TnxLocaleDescriptor* TnxSqlCaseExpression::GetLocaleDesc(TnxSqlContext* Context) {
  for (auto* w : FWhens)
    if (w->FThen && !w->FThen->IsNullLiteral())
      if (TnxLocaleDescriptor* l = w->FThen->GetLocaleDesc(Context)) return l;
  return FElse ? FElse->GetLocaleDesc(Context) : nullptr;
}
void TnxSqlCaseExpression::MatchType(TnxSqlContext* Context, TnxFieldType ExpectedType) {
  for (auto* w : FWhens)
    if (w->FThen) w->FThen->MatchType(Context, ExpectedType);
  if (FElse) FElse->MatchType(Context, ExpectedType);
}
void TnxSqlCaseExpression::CheckIfStatic(TnxSqlContext* Context) {
  senHasStaticValue = hsvNo;
  TnxSqlHasStaticValue s = hsvYes;
  auto part = [&](TnxSqlExprNode* e) {
    if (e) s = nxSqlCombineStatic(s, e->HasStaticValue(Context));
  };
  part(FOperand);
  for (auto* w : FWhens) {
    part(w->FWhenCond);
    part(w->FWhenValue);
    part(w->FThen);
  }
  part(FElse);
  senHasStaticValue = s;
}
bool TnxSqlCaseExpression::IsAggregate(bool Strict) {
  if (TnxSqlSimpleFunc::IsAggregate(Strict)) return true;
  for (auto* w : FWhens)
    if ((w->FThen && w->FThen->IsAggregate(Strict)) || (w->FWhenCond && w->FWhenCond->IsAggregate(Strict)))
      return true;
  return false;
}
void TnxSqlCaseExpression::Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) {
  Callback(this, UserData);
  if (FOperand) FOperand->Traverse(Callback, UserData, IncludeNested);
  for (auto* w : FWhens) w->Traverse(Callback, UserData, IncludeNested);
  if (FElse) FElse->Traverse(Callback, UserData, IncludeNested);
}
void TnxSqlCaseExpression::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlCaseExpression*>(Source);
  if (!s) RaiseNotCompatible(Source);
  Clear();
  CopyArgs(s);
  for (auto* w : s->FWhens) AddWhen(static_cast<TnxSqlCaseWhen*>(w->Clone(this)));
}
KORVI_FUNC_CLONE(TnxSqlCaseExpression)
bool TnxSqlCaseExpression::Equals(TnxSqlNode* ANode) {
  auto* s = dynamic_cast<TnxSqlCaseExpression*>(ANode);
  if (!s || !ArgsEqual(s) || s->FWhens.size() != FWhens.size()) return false;
  for (std::size_t i = 0; i < FWhens.size(); ++i)
    if (!FWhens[i]->Equals(s->FWhens[i])) return false;
  return true;
}
std::string TnxSqlCaseExpression::ToString() {
  std::string s = " CASE";
  if (FOperand) s += FOperand->ToString();
  for (auto* w : FWhens) s += w->ToString();
  if (FElse) s += " ELSE" + FElse->ToString();
  return s + " END";
}
void TnxSqlCaseExpression::SaveToStream(TnxSqlPSMWriter& Stream) {
  Stream.WriteNodeOpt(FOperand);
  Stream.WriteInt(static_cast<std::int32_t>(FWhens.size()));
  for (auto* w : FWhens) Stream.WriteNode(w);
  Stream.WriteNodeOpt(FElse);
}
void TnxSqlCaseExpression::LoadFromStream(TnxSqlPSMReader& Stream) {
  Clear();
  Adopt(FOperand, ReadOpt(Stream, this), this);
  std::int32_t n = nxSqlReadCount(Stream);
  for (std::int32_t i = 0; i < n; ++i) {
    auto* w = nxSqlReadNodeOf<TnxSqlCaseWhen>(Stream, this);
    AddWhen(w);
    if (!FOperand != !w->FWhenValue) throw EnxInternalSQLException("Stored-routine stream: WHEN expected");
  }
  Adopt(FElse, ReadOpt(Stream, this), this);
}

// ---- COALESCE --------------------------------------------------------------------------------------

TnxSqlCoalesceExpression::TnxSqlCoalesceExpression(TnxSqlNode* AParent)
    : TnxSqlSimpleFunc(AParent), FList(new TnxSqlSimpleExpressionList(this)), FListSlot(FList) {}
TnxSqlCoalesceExpression::~TnxSqlCoalesceExpression() { Clear(); }
std::vector<TnxSqlExprNode**> TnxSqlCoalesceExpression::ArgSlots() { return {&FListSlot}; }
void TnxSqlCoalesceExpression::ResolveType(TnxSqlContext* Context) {
  bool seen = false;
  TnxFieldType t = nxtBoolean;
  for (std::int32_t i = 0; i < FList->Count(); ++i) {
    TnxSqlSimpleExpression* e = FList->GetItem(i);
    if (e->IsNullLiteral()) continue;
    TnxFieldType n = e->GetType(Context);
    if (!seen) {
      t = n;
      seen = true;
    } else if (!CombineCaseTypes(t, n, t)) {
      RaiseTypeMismatch("");
    }
  }
  FType = t;
}
TVariant TnxSqlCoalesceExpression::Compute(TnxSqlContext* Context) {
  for (std::int32_t i = 0; i < FList->Count(); ++i) {
    TVariant v = FList->GetItem(i)->GetValue(Context);
    if (!v.IsNull()) return v;
  }
  return TVariant::Null();
}
std::int32_t TnxSqlCoalesceExpression::GetSize(TnxSqlContext* Context) {
  std::int32_t s = 0;
  for (std::int32_t i = 0; i < FList->Count(); ++i) s = std::max(s, FList->GetItem(i)->GetSize(Context));
  return s;
}
std::int32_t TnxSqlCoalesceExpression::GetDecimals(TnxSqlContext* Context) {
  std::int32_t s = 0;
  for (std::int32_t i = 0; i < FList->Count(); ++i) s = std::max(s, FList->GetItem(i)->GetDecimals(Context));
  return s;
}
TnxLocaleDescriptor* TnxSqlCoalesceExpression::GetLocaleDesc(TnxSqlContext* Context) {
  for (std::int32_t i = 0; i < FList->Count(); ++i)
    if (TnxLocaleDescriptor* l = FList->GetItem(i)->GetLocaleDesc(Context)) return l;
  return nullptr;
}
void TnxSqlCoalesceExpression::MatchType(TnxSqlContext* Context, TnxFieldType ExpectedType) {
  FList->MatchType(Context, ExpectedType);
}
void TnxSqlCoalesceExpression::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlCoalesceExpression*>(Source);
  if (!s) RaiseNotCompatible(Source);
  FList->Assign(s->FList);
  TypeKnown = false;
}
KORVI_FUNC_CLONE(TnxSqlCoalesceExpression)
bool TnxSqlCoalesceExpression::Equals(TnxSqlNode* ANode) {
  auto* s = dynamic_cast<TnxSqlCoalesceExpression*>(ANode);
  return s && FList->Equals(s->FList);
}
std::string TnxSqlCoalesceExpression::ToString() { return " COALESCE(" + FList->ToString() + ")"; }
void TnxSqlCoalesceExpression::SaveToStream(TnxSqlPSMWriter& Stream) { Stream.WriteNode(FList); }
void TnxSqlCoalesceExpression::LoadFromStream(TnxSqlPSMReader& Stream) {
  auto* l = nxSqlReadNodeOf<TnxSqlSimpleExpressionList>(Stream, this);
  delete FList;
  FList = l;
  FListSlot = l;
  TypeKnown = false;
}

// ---- NULLIF ----------------------------------------------------------------------------------------

std::vector<TnxSqlExprNode**> TnxSqlNullIfExpression::ArgSlots() {
  return {reinterpret_cast<TnxSqlExprNode**>(&FArg1), reinterpret_cast<TnxSqlExprNode**>(&FArg2)};
}
void TnxSqlNullIfExpression::ResolveType(TnxSqlContext* Context) {
  TnxFieldType t = FArg1->GetType(Context);
  FArg2->MatchType(Context, t);
  nxSqlCheckComparable(this, t, FArg2->GetType(Context), " [" + ToString() + "]");
  FType = t;
}
TVariant TnxSqlNullIfExpression::Compute(TnxSqlContext* Context) {
  TVariant a = FArg1->GetValue(Context);
  if (a.IsNull()) return a;
  TVariant b = FArg2->GetValue(Context);
  if (!b.IsNull() &&
      nxSqlCompareVariants(roEQ, a, b, FArg1->GetLocaleDesc(Context), FArg2->GetLocaleDesc(Context), false, false, true))
    return TVariant::Null();
  return a;
}
void TnxSqlNullIfExpression::MatchType(TnxSqlContext* Context, TnxFieldType ExpectedType) {
  FArg1->MatchType(Context, ExpectedType);
}
void TnxSqlNullIfExpression::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlNullIfExpression*>(Source);
  if (!s) RaiseNotCompatible(Source);
  CopyArgs(s);
}
KORVI_FUNC_CLONE(TnxSqlNullIfExpression)
bool TnxSqlNullIfExpression::Equals(TnxSqlNode* ANode) {
  auto* s = dynamic_cast<TnxSqlNullIfExpression*>(ANode);
  return s && ArgsEqual(s);
}
std::string TnxSqlNullIfExpression::ToString() {
  return " NULLIF(" + FArg1->ToString() + "," + FArg2->ToString() + ")";
}
void TnxSqlNullIfExpression::SaveToStream(TnxSqlPSMWriter& Stream) {
  Stream.WriteNode(FArg1);
  Stream.WriteNode(FArg2);
}
void TnxSqlNullIfExpression::LoadFromStream(TnxSqlPSMReader& Stream) {
  Clear();
  Adopt(FArg1, nxSqlReadNodeOf<TnxSqlSimpleExpression>(Stream, this), this);
  Adopt(FArg2, nxSqlReadNodeOf<TnxSqlSimpleExpression>(Stream, this), this);
}

// ---- CAST ------------------------------------------------------------------------------------------

std::string nxSqlCastTypeText(TnxFieldType aType, std::int32_t aSize, std::int32_t aDecimals) {
  // BYTEARRAY is written only with its length, so the text must carry it to read back.
  if (aType == nxtByteArray) return " BYTEARRAY(" + std::to_string(aSize) + ")";
  // A fixed-length text (the flag in the decimals) reads back only as CHAR(n).
  if (aType == nxtNullString && aDecimals > 0 && aSize > 0) return " CHAR(" + std::to_string(aSize) + ")";
  return nxSqlFieldTypeText(aType, aDecimals, aSize);
}

namespace {

[[noreturn]] void InvalidCast() { nxSqlRaiseStatementError("Invalid cast"); }

std::int64_t CastToInt64(const TVariant& V) {
  switch (V.VarType()) {
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord: case varLongWord: case varInt64:
      return V.AsInt64();
    case varUInt64: return static_cast<std::int64_t>(V.AsUInt64());
    case varSingle: case varDouble: case varDate: {
      double d = std::trunc(V.AsDouble());
      if (!(d >= -9.2233720368547758e18 && d < 9.2233720368547758e18)) InvalidCast();
      return static_cast<std::int64_t>(d);
    }
    case varCurrency: return V.AsCurrency() / 10000;
    case varBoolean: return V.AsBoolean() ? 1 : 0;
    case varDecimal: {
      std::string t = V.AsDecimal().Text();
      std::size_t p = t.find('.');
      if (p != std::string::npos) t.erase(p);
      return std::stoll(t);
    }
    case varString: {
      std::string s = V.AsString();
      std::size_t b = 0, e = s.size();
      while (b < e && s[b] == ' ') ++b;
      while (e > b && s[e - 1] == ' ') --e;
      s = s.substr(b, e - b);
      const char* first = s.data();
      if (!s.empty() && *first == '+') ++first;
      long long r = 0;
      auto [p, ec] = std::from_chars(first, s.data() + s.size(), r);
      if (ec != std::errc() || p != s.data() + s.size() || s.empty())
        throw EConvertError(Format("'%s' is not a valid integer value", V.AsString()));
      return r;
    }
    default: InvalidCast();
  }
}

std::string FloatText(double d, int digits) {
  if (std::isnan(d) || std::isinf(d)) return d != d ? "NAN" : (d > 0 ? "INF" : "-INF");
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*g", digits, d);
  std::string s = buf;
  // The exponent as Pascal writes it: E followed by the sign and the digits without leading zeros.
  std::size_t e = s.find('e');
  if (e != std::string::npos) {
    std::string mant = s.substr(0, e), ex = s.substr(e + 1);
    char sign = ex[0];
    std::string digs = ex.substr(1);
    while (digs.size() > 1 && digs[0] == '0') digs.erase(0, 1);
    s = mant + "E" + (sign == '-' ? "-" : "+") + digs;
  }
  return s;
}

}  // namespace

TVariant nxSqlCastValue(const TVariant& V, TnxFieldType aSourceType, TnxFieldType aTarget, std::int32_t aSize,
                        std::int32_t aDecimals) {
  if (V.IsNull()) return V;
  TVarType k = V.VarType();
  bool isInt = k == varSmallint || k == varInteger || k == varShortInt || k == varByte || k == varWord ||
               k == varLongWord || k == varInt64 || k == varUInt64;
  switch (aTarget) {
    case nxtBoolean:
      if (isInt || k == varSingle || k == varDouble || k == varCurrency) return TVariant(!nxSqlIsZero(V));
      if (k == varDecimal) return TVariant(!V.AsDecimal().IsZero());
      if (k == varBoolean) return V;
      if (k == varString) {
        std::string u = nxSqlUpperText(V.AsString());
        if (u == "TRUE") return TVariant(true);
        if (u == "FALSE") return TVariant(false);
      }
      InvalidCast();
    case nxtChar: case nxtWideChar: case nxtBlobMemo: case nxtShortString: case nxtNullString: case nxtWideString:
    case nxtBlobWideMemo: {
      std::string text;
      bool isString = k == varString;
      if (isString) {
        text = V.AsString();
        std::u32string u = nxSqlToU32(text);
        if (aSize > 0 && static_cast<std::int32_t>(u.size()) > aSize) text = nxSqlFromU32(u.substr(0, aSize));
      } else {
        if (isInt) text = std::to_string(k == varUInt64 ? static_cast<long long>(V.AsUInt64()) : V.AsInt64());
        else if (k == varSingle) text = FloatText(V.AsDouble(), 7);
        else if (k == varDouble) text = FloatText(V.AsDouble(), aSourceType == nxtSingle ? 7 : 15);
        else if (k == varCurrency || k == varDecimal) text = nxSqlArgText(V);
        else if (k == varBoolean) text = V.AsBoolean() ? "TRUE" : "FALSE";
        else if (k == varDate) {
          double d = V.AsDouble();
          double whole = std::trunc(d);
          if (whole == 0) text = "TIME'" + FormatDateTime("hh:nn:ss", d) + "'";
          else if (d == whole) text = "DATE'" + FormatDateTime("yyyy-mm-dd", d) + "'";
          else text = "TIMESTAMP'" + FormatDateTime("yyyy-mm-dd hh:nn:ss", d) + "'";
        } else {
          InvalidCast();
        }
        if (aSize > 0 && static_cast<std::int32_t>(Utf8Length(text)) > aSize)
          nxSqlRaiseStatementError("Invalid cast string data truncation");
      }
      if (aTarget == nxtNullString && aDecimals > 0 && aSize > 0) {
        std::size_t n = Utf8Length(text);
        if (n < static_cast<std::size_t>(aSize)) text.append(static_cast<std::size_t>(aSize) - n, ' ');
      }
      return TVariant(text);
    }
    case nxtByte: case nxtWord16: case nxtWord32: case nxtInt8: case nxtInt16: case nxtInt32: case nxtInt64:
    case nxtAutoInc: case nxtRecRev: {
      std::int64_t v = CastToInt64(V);
      auto range = [&](std::int64_t lo, std::int64_t hi, const char* what) {
        if (v < lo || v > hi)
          throw EnxInternalSQLException(
              Format("Range error while casting: %s value out of range:%s", std::string(what), std::to_string(v)));
      };
      switch (aTarget) {
        case nxtByte: range(0, 255, "byte"); return TVariant(static_cast<std::uint8_t>(v));
        case nxtWord16: range(0, 65535, "word"); return TVariant(static_cast<std::uint16_t>(v));
        case nxtWord32: case nxtAutoInc: case nxtRecRev:
          range(0, 4294967295LL, "dword");
          return TVariant(static_cast<double>(v));
        case nxtInt8: range(-128, 127, "shortint"); return TVariant(static_cast<signed char>(v));
        case nxtInt16: range(-32768, 32767, "smallint"); return TVariant(static_cast<short>(v));
        case nxtInt32: range(-2147483648LL, 2147483647LL, "integer"); return TVariant(static_cast<int>(v));
        default: return TVariant(static_cast<long long>(v));
      }
    }
    case nxtSingle: case nxtDouble: case nxtExtended: case nxtCurrency: case nxtBCD: case nxtFmtBCD: {
      if (k == varDecimal && aTarget == nxtFmtBCD) return V;
      double d;
      if (k == varString) {
        TVariant n = nxSqlTextToNumber(V.AsString());
        if (n.VarType() == varString) InvalidCast();
        TDecimalText exact;
        if (aTarget == nxtFmtBCD && TDecimalText::TryParse(V.AsString(), exact)) return TVariant(exact);
        d = n.AsDouble();
      } else if (k == varBoolean) {
        d = V.AsBoolean() ? 1 : 0;
      } else if (isInt || k == varSingle || k == varDouble || k == varCurrency || k == varDate || k == varDecimal) {
        if (aTarget == nxtFmtBCD && isInt) return TVariant::FromDecimal(std::to_string(V.AsInt64()));
        if ((aTarget == nxtCurrency || aTarget == nxtBCD) && k == varCurrency) return V;
        d = k == varDecimal ? std::strtod(V.AsDecimal().Text().c_str(), nullptr) : V.AsDouble();
      } else {
        InvalidCast();
      }
      switch (aTarget) {
        case nxtSingle: return TVariant(static_cast<double>(static_cast<float>(d)));
        case nxtDouble: case nxtExtended: return TVariant(d);
        case nxtCurrency: case nxtBCD: {
          if (aSize > 0 && aDecimals >= aSize && aTarget == nxtBCD)
            throw EnxInternalSQLException("DECIMAL precision must be greater than scale");
          return TVariant::FromCurrency(static_cast<std::int64_t>(std::llround(d * 10000.0)));
        }
        default: {
          TDecimalText t;
          if (!TDecimalText::TryFromDouble(d, t)) InvalidCast();
          return TVariant(t);
        }
      }
    }
    case nxtDate: {
      if (isInt) return TVariant::FromDate(static_cast<double>(V.AsInt64()));
      if (k == varSingle || k == varDouble || k == varDate) return TVariant::FromDate(std::trunc(V.AsDouble()));
      if (k == varCurrency) return TVariant::FromDate(std::trunc(static_cast<double>(V.AsCurrency()) / 10000.0));
      if (k == varString) {
        if (!nxIsDateLiteral(V.AsString()))
          nxSqlRaiseStatementError(
              Format("Cast error: The string \"%s\" does not represent a valid SQL date", V.AsString()));
        return TVariant::FromDate(std::trunc(nxDateLiteralToDate(V.AsString())));
      }
      InvalidCast();
    }
    case nxtTime: {
      if (k == varSingle || k == varDouble || k == varDate) {
        double d = V.AsDouble();
        return TVariant::FromDate(std::fabs(d - std::trunc(d)));
      }
      if (k == varString) {
        if (!nxIsTimeLiteral(V.AsString()))
          nxSqlRaiseStatementError(
              Format("Cast error: The string \"%s\" does not represent a valid SQL time", V.AsString()));
        double t = nxTimeLiteralToTime(V.AsString());
        return TVariant::FromDate(t - std::trunc(t));
      }
      InvalidCast();
    }
    case nxtDateTime: {
      if (isInt && k != varUInt64) return TVariant::FromDate(static_cast<double>(V.AsInt64()));
      if (k == varSingle || k == varDouble) return TVariant::FromDate(V.AsDouble());
      if (k == varDate) {
        double d = V.AsDouble();
        if (std::trunc(d) == 0) d += Date();
        return TVariant::FromDate(d);
      }
      if (k == varString) {
        if (!nxIsTimestampLiteral(V.AsString()))
          nxSqlRaiseStatementError(
              Format("Cast error: The string \"%s\" does not represent a valid SQL timestamp", V.AsString()));
        return TVariant::FromDate(nxTimestampLiteralToDateTime(V.AsString()));
      }
      if (k == varDecimal) return TVariant::FromDate(std::strtod(V.AsDecimal().Text().c_str(), nullptr));
      InvalidCast();
    }
    case nxtBlob: case nxtBlobGraphic:
      if (aSourceType != nxtBlob && aSourceType != nxtBlobGraphic) InvalidCast();
      return V;
    case nxtGuid:
      if (k == varString) return V;
      InvalidCast();
    default: InvalidCast();
  }
}

std::vector<TnxSqlExprNode**> TnxSqlCastExpression::ArgSlots() { return {reinterpret_cast<TnxSqlExprNode**>(&FArg1)}; }
void TnxSqlCastExpression::ResolveType(TnxSqlContext* Context) {
  if (FArg1 && !FArg1->IsNullLiteral()) FArg1->GetType(Context);
  FType = FTargetType;
}
TVariant TnxSqlCastExpression::Compute(TnxSqlContext* Context) {
  if (!FArg1 || FArg1->IsNullLiteral()) return TVariant::Null();
  TVariant v = FArg1->GetValue(Context);
  if (v.IsNull()) return v;
  return nxSqlCastValue(v, FArg1->GetType(Context), FTargetType, FSize, FDecimals);
}
std::int32_t TnxSqlCastExpression::GetSize(TnxSqlContext*) { return FSize; }
std::int32_t TnxSqlCastExpression::CodePage() {
  if (FCodepage == 0 && !FCharacterSetStr.empty()) FCodepage = nxCodePageFromName(FCharacterSetStr);
  return FCodepage;
}
std::int32_t TnxSqlCastExpression::Locale() {
  if (FLocale == 0 && !FCollationNameStr.empty()) FLocale = nxLocaleFromName(FCollationNameStr);
  return FLocale;
}
TnxLocaleDescriptor* TnxSqlCastExpression::GetLocaleDesc(TnxSqlContext* Context) {
  if (FLocaleDesc) return FLocaleDesc.get();
  if (FCodepage == 0 && FCollationNameStr.empty() && FCharacterSetStr.empty() && FLocale == 0)
    return FArg1 ? FArg1->GetLocaleDesc(Context) : nullptr;
  FLocaleDesc = std::make_unique<TnxLocaleDescriptor>(nullptr);
  if (Locale() > 0) FLocaleDesc->SetLocale(static_cast<std::uint32_t>(Locale()));
  if (CodePage() > 0) FLocaleDesc->SetOverrideStorageCodepage(static_cast<std::uint16_t>(CodePage()));
  if (FCompareFlags) FLocaleDesc->SetFlags(FCompareFlags->Flags());
  return FLocaleDesc.get();
}
void TnxSqlCastExpression::MatchType(TnxSqlContext*, TnxFieldType t) {
  TnxFieldType own = FTargetType;
  bool ok = t == own || (nxIsTextOrBlobFieldType(t) && nxIsTextOrBlobFieldType(own)) ||
            (nxSqlIsDateTimeType(t) && nxSqlIsDateTimeType(own)) || (nxSqlIsNumericType(t) && nxSqlIsNumericType(own));
  if (!ok) RaiseTypeMismatch("");
}
void TnxSqlCastExpression::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlCastExpression*>(Source);
  if (!s) RaiseNotCompatible(Source);
  CopyArgs(s);
  FTargetType = s->FTargetType;
  FSize = s->FSize;
  FDecimals = s->FDecimals;
  FCharacterSetStr = s->FCharacterSetStr;
  FCodepage = s->CodePage();
  FCollationNameStr = s->FCollationNameStr;
  FLocale = s->Locale();
  FCompareFlags.reset(s->FCompareFlags ? static_cast<TnxSqlCompareFlags*>(s->FCompareFlags->Clone(this)) : nullptr);
  FLocaleDesc.reset();
}
KORVI_FUNC_CLONE(TnxSqlCastExpression)
bool TnxSqlCastExpression::Equals(TnxSqlNode* ANode) {
  auto* s = dynamic_cast<TnxSqlCastExpression*>(ANode);
  return s && ArgsEqual(s) && s->FTargetType == FTargetType && s->FSize == FSize && s->FDecimals == FDecimals &&
         nxSqlSameText(s->FCharacterSetStr, FCharacterSetStr) && nxSqlSameText(s->FCollationNameStr, FCollationNameStr) &&
         s->CodePage() == CodePage() && s->Locale() == Locale() &&
         NodesIdentical(FCompareFlags.get(), s->FCompareFlags.get());
}
std::string TnxSqlCastExpression::ToString() {
  return " CAST(" + (FArg1 ? FArg1->ToString() : std::string(" NULL")) + " AS" +
         nxSqlCastTypeText(FTargetType, FSize, FDecimals) + " )";
}
void TnxSqlCastExpression::SaveToStream(TnxSqlPSMWriter& Stream) {
  Stream.WriteInt(2147483647);
  Stream.WriteInt(1);
  Stream.WriteInt(FTargetType);
  Stream.WriteInt(FDecimals);
  Stream.WriteNodeOpt(FArg1);
  Stream.WriteInt(FSize);
  Stream.WriteWString(FCharacterSetStr);
  Stream.WriteInt(CodePage());
  Stream.WriteWString(FCollationNameStr);
  Stream.WriteInt(Locale());
  Stream.WriteBool(FCompareFlags != nullptr);
  if (FCompareFlags) FCompareFlags->SaveToStream(Stream);
}
void TnxSqlCastExpression::LoadFromStream(TnxSqlPSMReader& Stream) {
  Clear();
  std::int32_t first = Stream.ReadInt();
  std::int32_t version = 0;
  if (first == 2147483647) {
    version = Stream.ReadInt();
    first = Stream.ReadInt();
  }
  if (first < 0 || first > nxtFmtBCD) throw EnxInternalSQLException("Stored-routine stream: invalid type");
  FTargetType = static_cast<TnxFieldType>(first);
  FDecimals = Stream.ReadInt();
  Adopt(FArg1, ReadOpt(Stream, this), this);
  FSize = Stream.ReadInt();
  FCharacterSetStr.clear();
  FCollationNameStr.clear();
  FCodepage = FLocale = 0;
  FCompareFlags.reset();
  FLocaleDesc.reset();
  if (version > 0) {
    FCharacterSetStr = Stream.ReadWString();
    FCodepage = Stream.ReadInt();
    FCollationNameStr = Stream.ReadWString();
    FLocale = Stream.ReadInt();
    if (Stream.ReadBool()) {
      FCompareFlags = std::make_unique<TnxSqlCompareFlags>(this);
      FCompareFlags->LoadFromStream(Stream);
    }
  }
}

// ---- EXTRACT ---------------------------------------------------------------------------------------

const char* nxSqlExtractKeyword(TnxSqlExtractDef aDef) {
  static const char* const k[] = {"Unspec",   "YEAR",         "QUARTER", "MONTH",     "DAY",
                                  "HOUR",     "MINUTE",       "SECOND",  "DAYOFYEAR", "ISODAYOFWEEK",
                                  "ISOWEEK",  "ISOMONTH",     "ISOYEAR", "ISOWEEKOFMONTH", "ISODAYOFMONTH",
                                  "ISODAYOFYEAR"};
  return aDef <= edISODOY ? k[aDef] : "Unspec";
}

namespace {

int IsoDow(TDateTime d) {
  int w = DayOfWeek(d);  // 1 = Sunday
  return w == 1 ? 7 : w - 1;
}

void IsoWeek(TDateTime d, int& aYear, int& aWeek) {
  double day = std::floor(d);
  double thursday = day - IsoDow(day) + 4;
  int y, m, dd;
  DecodeDate(thursday, y, m, dd);
  aYear = y;
  aWeek = static_cast<int>((thursday - EncodeDate(y, 1, 1)) / 7) + 1;
}

// Weeks belong to the month of their Thursday.
void MonthWeek(TDateTime d, int& aYear, int& aMonth, int& aWeek) {
  double day = std::floor(d);
  double thursday = day - IsoDow(day) + 4;
  int y, m, dd;
  DecodeDate(thursday, y, m, dd);
  aYear = y;
  aMonth = m;
  aWeek = (dd - 1) / 7 + 1;
}

}  // namespace

TVariant nxSqlExtract(TnxSqlExtractDef aDef, TDateTime v) {
  int y, mo, d, h, mi, s, ms;
  DecodeDateTime(v, y, mo, d, h, mi, s, ms);
  auto word = [](int x) { return TVariant(static_cast<std::uint16_t>(x)); };
  switch (aDef) {
    case edYear: return word(y);
    case edQuarter: return word((mo - 1) / 3 + 1);
    case edMonth: return word(mo);
    case edDay: return word(d);
    case edHour: return word(h);
    case edMinute: return word(mi);
    case edSecond: return TVariant(s + ms / 1000.0);
    case edDOY: return word(static_cast<int>(std::floor(v) - EncodeDate(y, 1, 1)) + 1);
    case edISODOW: return word(IsoDow(v));
    case edISOWeek: case edISOYear: case edISODOY: {
      int iy, iw;
      IsoWeek(v, iy, iw);
      if (aDef == edISOWeek) return word(iw);
      if (aDef == edISOYear) return word(iy);
      return TVariant((iw - 1) * 7 + IsoDow(v));
    }
    case edISOMonth: case edISOWOM: case edISODOM: {
      int my, mm, mw;
      MonthWeek(v, my, mm, mw);
      if (aDef == edISOMonth) return word(mm);
      if (aDef == edISOWOM) return word(mw);
      return TVariant((mw - 1) * 7 + IsoDow(v));
    }
    default: return TVariant::Null();
  }
}

std::vector<TnxSqlExprNode**> TnxSqlExtractExpression::ArgSlots() {
  return {reinterpret_cast<TnxSqlExprNode**>(&FArg1)};
}
void TnxSqlExtractExpression::ResolveType(TnxSqlContext* Context) {
  TnxFieldType t = FArg1->GetType(Context);
  if (!nxSqlIsDateTimeType(t)) RaiseTypeMismatch("");
  FType = FXDef == edSecond ? nxtDouble : nxtInt32;
}
TVariant TnxSqlExtractExpression::Compute(TnxSqlContext* Context) {
  TVariant v = FArg1->GetValue(Context);
  if (v.IsNull()) return v;
  return nxSqlExtract(FXDef, v.AsDateTime());
}
void TnxSqlExtractExpression::MatchType(TnxSqlContext*, TnxFieldType t) {
  if (!nxSqlIsNumericType(t)) RaiseTypeMismatch("");
}
void TnxSqlExtractExpression::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlExtractExpression*>(Source);
  if (!s) RaiseNotCompatible(Source);
  CopyArgs(s);
  FXDef = s->FXDef;
}
KORVI_FUNC_CLONE(TnxSqlExtractExpression)
bool TnxSqlExtractExpression::Equals(TnxSqlNode* ANode) {
  auto* s = dynamic_cast<TnxSqlExtractExpression*>(ANode);
  return s && s->FXDef == FXDef && ArgsEqual(s);
}
std::string TnxSqlExtractExpression::ToString() {
  return std::string(" EXTRACT(") + nxSqlExtractKeyword(FXDef) + " FROM" + FArg1->ToString() + ")";
}
void TnxSqlExtractExpression::SaveToStream(TnxSqlPSMWriter& Stream) {
  Stream.WriteNode(FArg1);
  Stream.WriteInt(FXDef);
}
void TnxSqlExtractExpression::LoadFromStream(TnxSqlPSMReader& Stream) {
  Clear();
  Adopt(FArg1, nxSqlReadNodeOf<TnxSqlSimpleExpression>(Stream, this), this);
  FXDef = static_cast<TnxSqlExtractDef>(ReadEnum(Stream, edISODOY));
}

}  // namespace korvi
