#include "engine/sqleval/nxsqlCondExpLiterals.h"

#include <charconv>
#include <cmath>

#include "engine/base/nxsdFieldConvert.h"
#include "engine/sqlrun/nxsqlProxies.h"
#include "engine/sqleval/nxsqlCondExpExpr.h"
#include "rtl/CodePage.h"
#include "rtl/Format.h"

namespace korvi {

std::string nxSqlQuoteString(const std::string& S) {
  std::string r = "'";
  for (char c : S) {
    if (c == '\'') r += '\'';
    r += c;
  }
  return r + "'";
}

std::string nxSqlSessionOption(TnxSqlNode* aNode, const std::string& aName) {
  TnxSqlRootNode* root = aNode ? aNode->Owner() : nullptr;
  TnxSqlDatabaseProxy* db = nullptr;
  for (TnxSqlNode* n = aNode; n && !db; n = n->Parent())
    if (auto* r = dynamic_cast<TnxSqlRootNode*>(n)) db = r->Database();
  if (!db && root) db = root->Database();
  return db ? db->EffectiveOption(aName) : std::string();
}

namespace {

std::string CollapseQuotes(const std::string& S) {
  // Most texts hold no quote: every literal of a long script comes here when it runs.
  if (S.find('\'') == std::string::npos) return S;
  std::string r;
  r.reserve(S.size());
  for (std::size_t i = 0; i < S.size(); ++i) {
    r += S[i];
    if (S[i] == '\'' && i + 1 < S.size() && S[i + 1] == '\'') ++i;
  }
  return r;
}

std::string DoubleQuotes(const std::string& S) {
  std::string r;
  for (char c : S) {
    if (c == '\'') r += '\'';
    r += c;
  }
  return r;
}

std::string Unquote(const std::string& S) {
  if (S.size() >= 2 && S.front() == '\'' && S.back() == '\'') return S.substr(1, S.size() - 2);
  return S;
}

}  // namespace

// ---- Base ------------------------------------------------------------------------------------------

TDateTime TnxSqlLiteral::AddIntervalTo(TnxSqlContext*, TDateTime) { nxSqlRaiseStatementError("Type mismatch"); }
TDateTime TnxSqlLiteral::SubtractIntervalFrom(TnxSqlContext*, TDateTime) {
  nxSqlRaiseStatementError("Type mismatch");
}

void TnxSqlLiteral::RaiseTypeMismatchFor(TnxFieldType) { RaiseTypeMismatch(""); }

#define KORVI_LITERAL_CLONE(Cls)              \
  TnxSqlNode* Cls::Clone(TnxSqlNode* AParent) { \
    auto* n = new Cls(AParent);                 \
    n->Assign(this);                            \
    return n;                                   \
  }

// ---- NULL ------------------------------------------------------------------------------------------

TnxFieldType TnxSqlNullLiteral::GetType(TnxSqlContext* Context) {
  if (Context && Context->AllowNull) return nxtBoolean;
  throw EnxInternalSQLException("Literal NULL cannot be used in this context");
}
void TnxSqlNullLiteral::Assign(TnxSqlNode* Source) {
  if (!dynamic_cast<TnxSqlNullLiteral*>(Source)) RaiseNotCompatible(Source);
}
KORVI_LITERAL_CLONE(TnxSqlNullLiteral)

// ---- Boolean ---------------------------------------------------------------------------------------

void TnxSqlBooleanLiteral::MatchType(TnxSqlContext*, TnxFieldType ExpectedType) {
  if (ExpectedType != nxtBoolean) RaiseTypeMismatchFor(ExpectedType);
}
void TnxSqlBooleanLiteral::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlBooleanLiteral*>(Source);
  if (!s) RaiseNotCompatible(Source);
  FValue = s->FValue;
}
KORVI_LITERAL_CLONE(TnxSqlBooleanLiteral)
bool TnxSqlBooleanLiteral::Equals(TnxSqlNode* ANode) {
  auto* s = dynamic_cast<TnxSqlBooleanLiteral*>(ANode);
  if (!s) return false;
  if (s->FValue.IsNull() || FValue.IsNull()) return s->FValue.IsNull() && FValue.IsNull();
  return s->FValue.AsBoolean() == FValue.AsBoolean();
}
std::string TnxSqlBooleanLiteral::ToString() {
  if (FValue.IsNull()) return " UNKNOWN";
  return FValue.AsBoolean() ? " TRUE" : " FALSE";
}
void TnxSqlBooleanLiteral::SaveToStream(TnxSqlPSMWriter& Stream) {
  Stream.WriteByte(FValue.IsNull() ? 2 : (FValue.AsBoolean() ? 1 : 0));
}
void TnxSqlBooleanLiteral::LoadFromStream(TnxSqlPSMReader& Stream) {
  if (Stream.Version() < 2) {
    FValue = TVariant(Stream.ReadBool());
    return;
  }
  std::uint8_t b = Stream.ReadByte();
  if (b > 2) throw EnxInternalSQLException("Stored-routine stream: invalid truth value");
  FValue = b == 2 ? TVariant::Null() : TVariant(b == 1);
}

// ---- Integer ---------------------------------------------------------------------------------------

TnxFieldType TnxSqlIntegerLiteral::GetType(TnxSqlContext*) {
  return (FValue >= -2147483647LL && FValue <= 2147483647LL) ? nxtInt32 : nxtInt64;
}
void TnxSqlIntegerLiteral::MatchType(TnxSqlContext*, TnxFieldType t) {
  if ((t >= nxtByte && t <= nxtCurrency) || t == nxtShortString || t == nxtNullString || t == nxtWideString ||
      t == nxtBCD || t == nxtFmtBCD)
    return;
  if (t == nxtBoolean) {
    if (nxSqlSessionOption(this, "NONSTRICTASSIGNMENT") == "1") return;
    RaiseTypeMismatch("(Boolean is not compatible with integer. Use NONSTRICTASSIGNMENT option for query if needed.)");
  }
  RaiseTypeMismatchFor(t);
}
void TnxSqlIntegerLiteral::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlIntegerLiteral*>(Source);
  if (!s) RaiseNotCompatible(Source);
  FValue = s->FValue;
}
KORVI_LITERAL_CLONE(TnxSqlIntegerLiteral)
bool TnxSqlIntegerLiteral::Equals(TnxSqlNode* ANode) {
  auto* s = dynamic_cast<TnxSqlIntegerLiteral*>(ANode);
  return s && s->FValue == FValue;
}

// ---- Float -----------------------------------------------------------------------------------------

void TnxSqlFloatLiteral::SetValueStr(const std::string& v) {
  if (v != FValueStr) FValueStr = v;
}

void TnxSqlFloatLiteral::LoadFromStream(TnxSqlPSMReader& Stream) { SetValueStr(Stream.ReadLString()); }

void TnxSqlFloatLiteral::Convert() {
  if (Converted) return;
  FType = nxtDouble;
  std::string up = nxSqlUpperText(FValueStr);
  if (up.find('E') == std::string::npos && up.size() > 2) {
    TDecimalText d;
    if (TDecimalText::TryParse(FValueStr, d)) {
      std::int32_t digits = 0, scale = 0;
      bool after = false, leading = true;
      for (char c : FValueStr) {
        if (c == '.') {
          after = true;
          continue;
        }
        if (c < '0' || c > '9') continue;
        if (after) ++scale;
        if (leading && c == '0' && !after) continue;
        leading = false;
        ++digits;
      }
      if (digits > 18) {
        FType = nxtFmtBCD;
        FPrecision = digits;
        FScale = scale;
      }
    }
  }
  const char* b = FValueStr.data();
  const char* e = b + FValueStr.size();
  if (b != e && *b == '+') ++b;
  auto [p, ec] = std::from_chars(b, e, DoubleValue);
  if (ec != std::errc() || p != e || FValueStr.empty())
    throw EnxInternalSQLException(Format("'%s' is not a valid floating point value", FValueStr));
  Converted = true;
}

TnxFieldType TnxSqlFloatLiteral::GetType(TnxSqlContext*) {
  Convert();
  return FType;
}
std::int32_t TnxSqlFloatLiteral::GetSize(TnxSqlContext*) {
  Convert();
  return FType == nxtFmtBCD ? FPrecision : 4;
}
std::int32_t TnxSqlFloatLiteral::GetDecimals(TnxSqlContext*) {
  Convert();
  return FType == nxtFmtBCD ? FScale : 4;
}
TVariant TnxSqlFloatLiteral::GetValue(TnxSqlContext*) {
  Convert();
  if (FType == nxtFmtBCD) return TVariant::FromDecimal(FValueStr[0] == '+' ? FValueStr.substr(1) : FValueStr);
  return TVariant(DoubleValue);
}
void TnxSqlFloatLiteral::MatchType(TnxSqlContext*, TnxFieldType t) {
  if ((t >= nxtByte && t <= nxtCurrency) || t == nxtRecRev || t == nxtBCD || t == nxtFmtBCD) return;
  RaiseTypeMismatchFor(t);
}
void TnxSqlFloatLiteral::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlFloatLiteral*>(Source);
  if (!s) RaiseNotCompatible(Source);
  SetValueStr(s->FValueStr);
  Converted = false;
}
KORVI_LITERAL_CLONE(TnxSqlFloatLiteral)
bool TnxSqlFloatLiteral::Equals(TnxSqlNode* ANode) {
  auto* s = dynamic_cast<TnxSqlFloatLiteral*>(ANode);
  return s && nxSqlSameText(s->FValueStr, FValueStr);
}

// ---- String ----------------------------------------------------------------------------------------

namespace {
bool IsCharOrBlobType(TnxFieldType t) {
  return t == nxtChar || t == nxtWideChar || t == nxtBlob || t == nxtBlobMemo || t == nxtBlobGraphic ||
         t == nxtShortString || t == nxtNullString || t == nxtWideString || t == nxtBlobWideMemo;
}
}  // namespace

void TnxSQLStringLiteral::AddValue(const std::string& aQuotedPiece) {
  FRawStr += Unquote(aQuotedPiece);
  Converted = false;
}

void TnxSQLStringLiteral::SetValue(const std::string& v) {
  FRawStr = DoubleQuotes(v);
  FValue = v;
  Converted = true;
}

const std::string& TnxSQLStringLiteral::Value() {
  if (!Converted) {
    FValue = CollapseQuotes(FRawStr);
    Converted = true;
  }
  return FValue;
}

std::int32_t TnxSQLStringLiteral::GetSize(TnxSqlContext*) { return static_cast<std::int32_t>(Utf8Length(Value())); }

TnxLocaleDescriptor* TnxSQLStringLiteral::GetLocaleDesc(TnxSqlContext* Context) {
  return Context ? Context->DefaultStringLiteralLocale() : nullptr;
}

void TnxSQLStringLiteral::MatchType(TnxSqlContext* Context, TnxFieldType t) {
  if (t == GetType(Context) || IsCharOrBlobType(t)) return;
  RaiseTypeMismatch(FPlace.Text());
}

void TnxSQLStringLiteral::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSQLStringLiteral*>(Source);
  if (!s) RaiseNotCompatible(Source);
  FRawStr = s->FRawStr;
  FIsUnicode = s->FIsUnicode;
  Converted = false;
}
KORVI_LITERAL_CLONE(TnxSQLStringLiteral)
bool TnxSQLStringLiteral::Equals(TnxSqlNode* ANode) {
  auto* s = dynamic_cast<TnxSQLStringLiteral*>(ANode);
  return s && s->FRawStr == FRawStr && s->FIsUnicode == FIsUnicode;
}
void TnxSQLStringLiteral::SaveToStream(TnxSqlPSMWriter& Stream) {
  Stream.WriteWString(FRawStr);
  Stream.WriteBool(FIsUnicode);
}
void TnxSQLStringLiteral::LoadFromStream(TnxSqlPSMReader& Stream) {
  FRawStr = Stream.ReadWString();
  FIsUnicode = Stream.ReadBool();
  Converted = false;
}

// ---- Unicode ---------------------------------------------------------------------------------------

void TnxSqlUnicodeLiteral::AddValue(const std::string& aQuotedPiece) {
  FRawStr += Unquote(aQuotedPiece);
  Converted = false;
}

const std::string& TnxSqlUnicodeLiteral::Value() {
  if (Converted) return FValue;
  std::u32string esc = nxSqlToU32(FEscapeStr.empty() ? std::string("\\") : FEscapeStr);
  if (esc.size() != 1) throw EnxSqlException("A Unicode escape sequence must be a single character");
  char32_t e = esc[0];
  if (e <= 255) {
    bool hex = (e >= '0' && e <= '9') || (e >= 'A' && e <= 'F') || (e >= 'a' && e <= 'f');
    if (e < 32 || e == 32 || e == '"' || e == '\'' || e == '+' || hex)
      throw EnxSqlException("Invalid Unicode escape character specified");
  }
  std::u32string t = nxSqlToU32(FRawStr), out;
  auto hexValue = [&](std::size_t from, std::size_t count, std::uint32_t max) -> std::uint32_t {
    if (from + count > t.size()) throw EnxSqlException("Syntax error in Unicode escape sequence");
    std::uint32_t v = 0;
    for (std::size_t i = from; i < from + count; ++i) {
      char32_t c = t[i];
      int d = (c >= '0' && c <= '9') ? int(c - '0')
              : (c >= 'a' && c <= 'f') ? int(c - 'a' + 10)
              : (c >= 'A' && c <= 'F') ? int(c - 'A' + 10)
                                       : -1;
      if (d < 0) throw EnxSqlException("Syntax error in Unicode escape sequence");
      v = v * 16 + static_cast<std::uint32_t>(d);
    }
    if (v < 1 || v > max) throw EnxSqlException("Syntax error in Unicode escape sequence");
    return v;
  };
  for (std::size_t i = 0; i < t.size();) {
    if (t[i] != e) {
      out += t[i++];
      continue;
    }
    if (i + 1 < t.size() && t[i + 1] == U'+') {
      // Code points beyond Unicode have no UTF-16 form: refused like any other bad sequence.
      std::uint32_t v = hexValue(i + 2, 6, 0x10FFFF);
      out += static_cast<char32_t>(v);
      i += 8;
    } else if (i + 1 < t.size() && t[i + 1] == e) {
      out += e;
      i += 2;
    } else {
      std::uint32_t v = hexValue(i + 1, 4, 0xFFFF);
      out += static_cast<char32_t>(v);
      i += 5;
    }
  }
  FValue = CollapseQuotes(nxSqlFromU32(out));
  Converted = true;
  return FValue;
}

std::int32_t TnxSqlUnicodeLiteral::GetSize(TnxSqlContext*) { return static_cast<std::int32_t>(Utf8Length(Value())); }
TnxLocaleDescriptor* TnxSqlUnicodeLiteral::GetLocaleDesc(TnxSqlContext* Context) {
  return Context ? Context->DefaultStringLiteralLocale() : nullptr;
}
void TnxSqlUnicodeLiteral::MatchType(TnxSqlContext*, TnxFieldType t) {
  if (IsCharOrBlobType(t)) return;
  RaiseTypeMismatch(FPlace.Text());
}
void TnxSqlUnicodeLiteral::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlUnicodeLiteral*>(Source);
  if (!s) RaiseNotCompatible(Source);
  FRawStr = s->FRawStr;
  FEscapeStr = s->FEscapeStr;
  Converted = false;
}
KORVI_LITERAL_CLONE(TnxSqlUnicodeLiteral)
bool TnxSqlUnicodeLiteral::Equals(TnxSqlNode* ANode) {
  auto* s = dynamic_cast<TnxSqlUnicodeLiteral*>(ANode);
  return s && s->FRawStr == FRawStr && s->FEscapeStr == FEscapeStr;
}
void TnxSqlUnicodeLiteral::SaveToStream(TnxSqlPSMWriter& Stream) {
  Stream.WriteWString(FRawStr);
  Stream.WriteWString(FEscapeStr);
}
void TnxSqlUnicodeLiteral::LoadFromStream(TnxSqlPSMReader& Stream) {
  FRawStr = Stream.ReadWString();
  FEscapeStr = Stream.ReadWString();
  Converted = false;
}

// ---- Date, time, time stamp -------------------------------------------------------------------------

void TnxSqlDateTimeLiteralBase::Convert() {
  if (Converted) return;
  FDateValue = ConvertText();
  Converted = true;
}
TVariant TnxSqlDateTimeLiteralBase::GetValue(TnxSqlContext*) {
  Convert();
  return TVariant::FromDate(FDateValue);
}
void TnxSqlDateTimeLiteralBase::Assign(TnxSqlNode* Source) {
  if (!Source || Source->ClassType().Name != ClassType().Name) RaiseNotCompatible(Source);
  SetValueStr(static_cast<TnxSqlDateTimeLiteralBase*>(Source)->FValueStr);
  Converted = false;
}
bool TnxSqlDateTimeLiteralBase::Equals(TnxSqlNode* ANode) {
  return ANode && ANode->ClassType().Name == ClassType().Name &&
         nxSqlSameText(static_cast<TnxSqlDateTimeLiteralBase*>(ANode)->FValueStr, FValueStr);
}

double TnxSqlDateLiteral::ConvertText() {
  if (!nxIsDateLiteral(FValueStr)) nxSqlRaiseStatementError("Syntax error in date literal" + FPlace.Text());
  return nxDateLiteralToDate(FValueStr);
}
void TnxSqlDateLiteral::MatchType(TnxSqlContext*, TnxFieldType t) {
  if (t != nxtDate && t != nxtDateTime) RaiseTypeMismatchFor(t);
  Convert();
}
KORVI_LITERAL_CLONE(TnxSqlDateLiteral)

double TnxSqlTimeLiteral::ConvertText() {
  if (!nxIsTimeLiteral(FValueStr)) nxSqlRaiseStatementError("Syntax error in time literal");
  return nxTimeLiteralToTime(FValueStr);
}
void TnxSqlTimeLiteral::MatchType(TnxSqlContext*, TnxFieldType t) {
  if (t != nxtTime && t != nxtDateTime) RaiseTypeMismatchFor(t);
  Convert();
}
KORVI_LITERAL_CLONE(TnxSqlTimeLiteral)

double TnxSqlTimestampLiteral::ConvertText() {
  if (!nxIsTimestampLiteral(FValueStr)) nxSqlRaiseStatementError("Syntax error in time stamp literal");
  return nxTimestampLiteralToDateTime(FValueStr);
}
void TnxSqlTimestampLiteral::MatchType(TnxSqlContext*, TnxFieldType t) {
  if (t != nxtTime && t != nxtDateTime) RaiseTypeMismatchFor(t);
  Convert();
}
KORVI_LITERAL_CLONE(TnxSqlTimestampLiteral)

// ---- GUID ------------------------------------------------------------------------------------------

void TnxSqlGuidLiteral::SetValueStr(const std::string& v) { FValueStr = nxSqlUpperText(Unquote(v)); }

void TnxSqlGuidLiteral::Convert() {
  static const int groups[] = {8, 4, 4, 4, 12};
  const std::string& s = FValueStr;
  bool ok = s.size() == 38 && s.front() == '{' && s.back() == '}';
  std::size_t at = 1;
  for (int g = 0; ok && g < 5; ++g) {
    for (int i = 0; i < groups[g] && ok; ++i, ++at) ok = std::isxdigit(static_cast<unsigned char>(s[at])) != 0;
    if (ok && g < 4) ok = s[at++] == '-';
  }
  if (!ok) throw EConvertError(Format("'%s' is not a valid GUID value", s));
}
TVariant TnxSqlGuidLiteral::GetValue(TnxSqlContext*) {
  Convert();
  return TVariant(FValueStr);
}
void TnxSqlGuidLiteral::MatchType(TnxSqlContext*, TnxFieldType t) {
  if (t != nxtGuid) RaiseTypeMismatchFor(t);
  Convert();
}
void TnxSqlGuidLiteral::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlGuidLiteral*>(Source);
  if (!s) RaiseNotCompatible(Source);
  FValueStr = s->FValueStr;
}
KORVI_LITERAL_CLONE(TnxSqlGuidLiteral)
bool TnxSqlGuidLiteral::Equals(TnxSqlNode* ANode) {
  auto* s = dynamic_cast<TnxSqlGuidLiteral*>(ANode);
  return s && nxSqlSameText(s->FValueStr, FValueStr);
}

// ---- BLOB ------------------------------------------------------------------------------------------

void TnxSqlBlobLiteral::Convert() {
  if (Converted) return;
  const std::string& s = FValueOldFormatStr.empty() ? FValueNewFormatStr : FValueOldFormatStr;
  if (FValueOldFormatStr.empty()) {
    if (s.size() <= 2) throw EnxInternalSQLException("BLOB literal can't be empty");
    if (s.size() % 2 != 0) throw EnxInternalSQLException("BLOB literal does not have an even number of characters");
  }
  std::size_t n = s.size() >= 2 ? (s.size() - 2) / 2 : 0;
  TBytes bytes(n);
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    throw EnxInternalSQLException(Format("Invalid character in BLOB literal: %s", std::string(1, c)));
  };
  for (std::size_t i = 0; i < n; ++i)
    bytes[i] = static_cast<std::uint8_t>(nibble(s[1 + 2 * i]) * 16 + nibble(s[2 + 2 * i]));
  RawValue = std::move(bytes);
  Converted = true;
}
std::int32_t TnxSqlBlobLiteral::GetSize(TnxSqlContext*) {
  Convert();
  return static_cast<std::int32_t>(RawValue.size());
}
TVariant TnxSqlBlobLiteral::GetValue(TnxSqlContext*) {
  Convert();
  return TVariant(RawValue);
}
std::string TnxSqlBlobLiteral::ToString() {
  // The bracketed form prints as written; the new format high nibble first, so that either text
  // reads back as the same literal.
  if (!FValueOldFormatStr.empty()) return " " + FValueOldFormatStr;
  Convert();
  static const char* hex = "0123456789ABCDEF";
  std::string s = " X'";
  for (std::uint8_t b : RawValue) {
    s += hex[b >> 4];
    s += hex[b & 15];
  }
  return s + "'";
}
void TnxSqlBlobLiteral::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlBlobLiteral*>(Source);
  if (!s) RaiseNotCompatible(Source);
  FValueNewFormatStr = s->FValueNewFormatStr;
  FValueOldFormatStr = s->FValueOldFormatStr;
  Converted = false;
}
KORVI_LITERAL_CLONE(TnxSqlBlobLiteral)
bool TnxSqlBlobLiteral::Equals(TnxSqlNode* ANode) {
  auto* s = dynamic_cast<TnxSqlBlobLiteral*>(ANode);
  return s && nxSqlSameText(s->FValueNewFormatStr, FValueNewFormatStr) &&
         nxSqlSameText(s->FValueOldFormatStr, FValueOldFormatStr);
}
void TnxSqlBlobLiteral::SaveToStream(TnxSqlPSMWriter& Stream) {
  Stream.WriteLString(FValueNewFormatStr);
  Stream.WriteLString(FValueOldFormatStr);
}
void TnxSqlBlobLiteral::LoadFromStream(TnxSqlPSMReader& Stream) {
  FValueNewFormatStr = Stream.ReadLString();
  FValueOldFormatStr = Stream.ReadLString();
  Converted = false;
}

// ---- Interval --------------------------------------------------------------------------------------

namespace {
const char* IntervalKeyword(TnxSqlIntervalDef d) {
  static const char* const k[] = {"Unspec", "YEAR", "MONTH", "DAY", "HOUR", "MINUTE", "SECOND"};
  return d <= iSecond ? k[d] : "Unspec";
}
}  // namespace

void TnxSqlIntervalLiteral::Convert() {
  if (Converted) return;
  std::string text = FValueStr;
  if (!text.empty() && text[0] != '\'') text = nxSqlQuoteString(text);
  for (std::size_t i = 1; i + 1 < text.size(); ++i) {
    char c = text[i];
    if (!(c == ' ' || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == ':'))
      throw EnxInternalSQLException(Format("Invalid character in interval literal%s:%s", FPlace.Text(), std::string(1, c)));
  }
  std::string work = Unquote(text);
  Y1 = M1 = D1 = H1 = S1 = MS1 = 0;
  auto digits = [](const std::string& s) {
    return nxParseDigits(s, 1, static_cast<std::int32_t>(std::min<std::size_t>(s.size(), 9)));
  };
  // Takes the part before the separator off the working text.
  auto take = [&](char sep, const char* detail) -> std::int32_t {
    std::size_t p = work.find(sep);
    if (p == std::string::npos) nxSqlRaiseStatementError(std::string("Syntax error in interval literal") + detail);
    std::int32_t v = digits(work.substr(0, p));
    work.erase(0, p + 1);
    return v;
  };
  auto seconds = [&]() {
    std::size_t p = work.find('.');
    if (p == std::string::npos) {
      S1 = digits(work);
    } else {
      S1 = digits(work.substr(0, p));
      MS1 = digits(work.substr(p + 1));
    }
  };
  TnxSqlIntervalDef s = FStartDef, e = FEndDef;
  auto bad = [] { nxSqlRaiseStatementError("Syntax error in interval literal"); };
  switch (s) {
    case iYear:
      if (e == iUnspec) Y1 = digits(work);
      else if (e == iMonth) {
        Y1 = take('-', ": \"-\" expected");
        M1 = digits(work);
      } else bad();
      break;
    case iMonth:
      if (e != iUnspec) bad();
      M1 = digits(work);
      break;
    case iDay:
      if (e == iUnspec) D1 = digits(work);
      else if (e == iHour) {
        D1 = take(' ', ": \" \" expected.");
        H1 = digits(work);
      } else if (e == iMinute) {
        D1 = take(' ', ": \" \" expected.");
        H1 = take(':', ": \":\" expected.");
        M1 = digits(work);
      } else if (e == iSecond) {
        D1 = take(' ', ": \" \" expected.");
        H1 = take(':', ": \":\" expected.");
        M1 = take(':', ": \":\" expected.");
        seconds();
      } else bad();
      break;
    case iHour:
      if (e == iUnspec) H1 = digits(work);
      else if (e == iMinute) {
        H1 = take(':', ": \":\" expected.");
        M1 = digits(work);
      } else if (e == iSecond) {
        H1 = take(':', ": \":\" expected.");
        M1 = take(':', ": \":\" expected.");
        seconds();
      } else bad();
      break;
    case iMinute:
      if (e == iUnspec) M1 = digits(work);
      else if (e == iSecond) {
        M1 = take(':', ": \":\" expected.");
        seconds();
      } else bad();
      break;
    case iSecond:
      if (e != iUnspec) bad();
      if (work.find(':') != std::string::npos)
        nxSqlRaiseStatementError("Syntax error in interval literalUse \".\" to specify milliseconds.");
      seconds();
      break;
    default: bad();
  }
  Converted = true;
}

TnxSqlIntervalLiteral::~TnxSqlIntervalLiteral() { delete FFactor; }

void TnxSqlIntervalLiteral::SetFactor(TnxSqlFacParm* v) {
  if (v == FFactor) return;
  delete FFactor;
  FFactor = v;
  if (v) v->SetParent(this);
  Converted = false;
}

void TnxSqlIntervalLiteral::Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) {
  Callback(this, UserData);
  if (FFactor) FFactor->Traverse(Callback, UserData, IncludeNested);
}

TVariant TnxSqlIntervalLiteral::GetValue(TnxSqlContext* Context) {
  if (FFactor) {
    TVariant v = FFactor->GetValue(Context);
    if (v.IsNull() || v.IsEmpty()) return TVariant::Null();
  }
  return TVariant(std::string());
}

bool TnxSqlIntervalLiteral::ParameterText(TnxSqlContext* Context, std::string& aText, bool& aNegative) {
  aNegative = false;
  TVariant v = FFactor->GetValue(Context);
  if (v.IsNull() || v.IsEmpty()) return false;
  if (v.IsOrdinal() && v.VarType() != varBoolean && v.VarType() != varUInt64) {
    // A number counts the field's units; its sign goes with it (digits alone would lose it).
    const std::int64_t n = v.AsInt64();
    aNegative = n < 0;
    const std::uint64_t magnitude = aNegative ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    aText = nxSqlQuoteString(std::to_string(magnitude));
    return true;
  }
  if (v.IsString()) {
    aText = nxSqlQuoteString(v.AsString());
    return true;
  }
  nxSqlRaiseStatementError("Type mismatch: an interval parameter takes a whole number or a text");
}

TDateTime TnxSqlIntervalLiteral::Apply(TnxSqlContext* Context, TDateTime T, int sign) {
  if (FFactor) {
    // The parameter's value may change from one execution to the next: read every time.
    bool negative = false;
    if (!ParameterText(Context, FValueStr, negative)) return T;
    Converted = false;
    // The text is the parameter's for this use only: the node stays as it was written.
    try {
      Convert();
    } catch (...) {
      FValueStr.clear();
      Converted = false;
      throw;
    }
    FValueStr.clear();
    if (negative) sign = -sign;
  } else
    Convert();
  if (FNegated) sign = -sign;
  switch (FStartDef) {
    case iYear: {
      // Years beyond the calendar's are refused before they overflow the month count.
      std::int64_t months = std::int64_t(Y1) * 12 + (FEndDef != iUnspec ? M1 : 0);
      if (months > 120000) nxSqlRaiseStatementError("Syntax error in interval literal");
      return nxSqlIncMonth(T, sign * static_cast<std::int32_t>(months));
    }
    case iMonth: return nxSqlIncMonth(T, sign * M1);
    case iDay: {
      TDateTime r = T;
      if (FEndDef == iHour) r = nxSqlAddTimeParts(r, sign * H1, 0, 0, 0);
      else if (FEndDef == iMinute) r = nxSqlAddTimeParts(r, sign * H1, sign * M1, 0, 0);
      else if (FEndDef == iSecond) r = nxSqlAddTimeParts(r, sign * H1, sign * M1, sign * S1, sign * MS1);
      return r + sign * D1;
    }
    case iHour:
      return nxSqlAddTimeParts(T, sign * H1, FEndDef != iUnspec ? sign * M1 : 0, FEndDef == iSecond ? sign * S1 : 0,
                               FEndDef == iSecond ? sign * MS1 : 0);
    case iMinute:
      return nxSqlAddTimeParts(T, 0, sign * M1, FEndDef != iUnspec ? sign * S1 : 0,
                               FEndDef != iUnspec ? sign * MS1 : 0);
    case iSecond: return nxSqlAddTimeParts(T, 0, 0, sign * S1, sign * MS1);
    default: return T;
  }
}

TDateTime TnxSqlIntervalLiteral::AddIntervalTo(TnxSqlContext* Context, TDateTime Target) {
  return Apply(Context, Target, 1);
}
TDateTime TnxSqlIntervalLiteral::SubtractIntervalFrom(TnxSqlContext* Context, TDateTime Target) {
  return Apply(Context, Target, -1);
}

void TnxSqlIntervalLiteral::MatchType(TnxSqlContext*, TnxFieldType t) {
  if (t != nxtDate && t != nxtDateTime) RaiseTypeMismatchFor(t);
  // A parameter's text is known only when it is used.
  if (!FFactor) Convert();
}
void TnxSqlIntervalLiteral::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlIntervalLiteral*>(Source);
  if (!s) RaiseNotCompatible(Source);
  FValueStr = s->FValueStr;
  FStartDef = s->FStartDef;
  FEndDef = s->FEndDef;
  FNegated = s->FNegated;
  SetFactor(s->FFactor ? static_cast<TnxSqlFacParm*>(s->FFactor->Clone(this)) : nullptr);
  Converted = false;
}
KORVI_LITERAL_CLONE(TnxSqlIntervalLiteral)
bool TnxSqlIntervalLiteral::Equals(TnxSqlNode* ANode) {
  auto* s = dynamic_cast<TnxSqlIntervalLiteral*>(ANode);
  return s && nxSqlSameText(s->FValueStr, FValueStr) && s->FStartDef == FStartDef && s->FEndDef == FEndDef &&
         s->FNegated == FNegated && NodesIdentical(FFactor, s->FFactor);
}
std::string TnxSqlIntervalLiteral::ToString() {
  std::string value = FValueStr;
  bool negated = FNegated;
  if (FFactor) {
    // With a value given the text shows it (as a quoted text, the form that reads back), else the
    // parameter.
    TnxSqlRootNode* r = FFactor->Owner();
    TVariant* p = r ? r->GetParmPtr(FFactor->ParmIndex()) : nullptr;
    bool negative = false;
    if (p && !(p->IsNull() || p->IsEmpty()) && (p->IsOrdinal() || p->IsString()) && p->VarType() != varBoolean &&
        ParameterText(nullptr, value, negative))
      negated = negated != negative;
    else
      value = FFactor->ToString();
  }
  std::string s = " INTERVAL ";
  if (negated) s += "- ";
  s += value + " " + IntervalKeyword(FStartDef);
  if (FEndDef != iUnspec) s += std::string(" TO ") + IntervalKeyword(FEndDef);
  return s;
}
void TnxSqlIntervalLiteral::SaveToStream(TnxSqlPSMWriter& Stream) {
  Stream.WriteInt(FEndDef);
  Stream.WriteInt(FStartDef);
  Stream.WriteLString(FValueStr);
  Stream.WriteBool(FNegated);
  Stream.WriteNodeOpt(FFactor);
}
void TnxSqlIntervalLiteral::LoadFromStream(TnxSqlPSMReader& Stream) {
  const std::int32_t version = Stream.Version();
  std::int32_t e = Stream.ReadInt(), s = Stream.ReadInt();
  if (e < iUnspec || e > iSecond || s < iUnspec || s > iSecond)
    throw EnxInternalSQLException("Stored-routine stream: invalid interval qualifier");
  FEndDef = static_cast<TnxSqlIntervalDef>(e);
  FStartDef = static_cast<TnxSqlIntervalDef>(s);
  FValueStr = Stream.ReadLString();
  FNegated = Stream.ReadBool();
  SetFactor(nullptr);
  if (version > 1) {
    TnxSqlNode* f = Stream.ReadNodeOpt(this);
    if (f && !dynamic_cast<TnxSqlFacParm*>(f)) {
      delete f;
      throw EnxInternalSQLException("Stored-routine stream: an interval takes a parameter only");
    }
    SetFactor(static_cast<TnxSqlFacParm*>(f));
  }
  Converted = false;
}

}  // namespace korvi
