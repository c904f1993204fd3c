#include "rtl/Variant.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <type_traits>
#include <utility>

#include "rtl/Locale.h"

namespace korvi {

// ---------------------------------------------------------------------------------------------
// TDecimalText

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The integer and fraction digits of a normalised decimal text, without its sign.
struct TDecimalParts {
  bool Negative;
  std::string_view Int;
  std::string_view Frac;
};

TDecimalParts PartsOf(const std::string& text) {
  std::string_view t = text;
  TDecimalParts p{false, {}, {}};
  if (!t.empty() && t[0] == '-') {
    p.Negative = true;
    t.remove_prefix(1);
  }
  const std::size_t dot = t.find('.');
  p.Int = t.substr(0, dot);
  if (dot != std::string_view::npos) p.Frac = t.substr(dot + 1);
  return p;
}

}  // namespace

TDecimalText::TDecimalText(std::string_view text) {
  if (!TryParse(text, *this)) {
    throw EConvertError("'" + std::string(text) + "' není platné desetinné číslo");
  }
}

bool TDecimalText::TryParse(std::string_view t, TDecimalText& value) {
  std::size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  std::size_t start = i;
  while (i < t.size() && IsDigit(t[i])) ++i;
  std::string_view intPart = t.substr(start, i - start);
  std::string_view fracPart;
  if (i < t.size() && t[i] == '.') {
    start = ++i;
    while (i < t.size() && IsDigit(t[i])) ++i;
    fracPart = t.substr(start, i - start);
  }
  if (i != t.size() || (intPart.empty() && fracPart.empty())) return false;
  while (!intPart.empty() && intPart.front() == '0') intPart.remove_prefix(1);
  while (!fracPart.empty() && fracPart.back() == '0') fracPart.remove_suffix(1);
  std::string result = intPart.empty() ? std::string("0") : std::string(intPart);
  if (!fracPart.empty()) {
    result += '.';
    result += fracPart;
  }
  if (negative && result != "0") result.insert(0, 1, '-');
  value.FText = std::move(result);
  return true;
}

TDecimalText TDecimalText::FromInt64(std::int64_t value) {
  TDecimalText d;
  d.FText = std::to_string(value);
  return d;
}

TDecimalText TDecimalText::FromUInt64(std::uint64_t value) {
  TDecimalText d;
  d.FText = std::to_string(value);
  return d;
}

TDecimalText TDecimalText::FromCurrency(Currency value) {
  const std::uint64_t mag =
      value < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  std::string frac = std::to_string(mag % 10000);
  frac.insert(0, 4 - frac.size(), '0');
  const std::string text = (value < 0 ? "-" : "") + std::to_string(mag / 10000) + "." + frac;
  TDecimalText d;
  TryParse(text, d);
  return d;
}

namespace {

// Room for the longest fixed form of a double: 309 integer digits or 1074 fraction digits.
constexpr std::size_t DoubleTextRoom = 1600;

}  // namespace

bool TDecimalText::TryFromDouble(double value, TDecimalText& result) {
  if (!std::isfinite(value)) return false;
  char buf[DoubleTextRoom];
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  return r.ec == std::errc() && TryParse(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)), result);
}

bool TDecimalText::TryFromDoubleExact(double value, TDecimalText& result) {
  if (!std::isfinite(value)) return false;
  char buf[DoubleTextRoom];
  // 1074 fraction digits hold the exact value of every double, the smallest subnormal included.
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 1074);
  return r.ec == std::errc() && TryParse(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)), result);
}

int TDecimalText::Compare(const TDecimalText& a, const TDecimalText& b) {
  const TDecimalParts pa = PartsOf(a.FText);
  const TDecimalParts pb = PartsOf(b.FText);
  if (pa.Negative != pb.Negative) return pa.Negative ? -1 : 1;
  int mag;
  if (pa.Int.size() != pb.Int.size()) {
    mag = pa.Int.size() < pb.Int.size() ? -1 : 1;  // no leading zeros: longer is larger
  } else {
    mag = pa.Int.compare(pb.Int);
    // Fractions have no trailing zeros, so plain text order is the order of their values.
    if (mag == 0) mag = pa.Frac.compare(pb.Frac);
    mag = (mag > 0) - (mag < 0);
  }
  return pa.Negative ? -mag : mag;
}

// ---------------------------------------------------------------------------------------------
// Access to the stored alternatives.

struct TVariantAccess {
  using TNullTag = TVariant::TNullTag;
  using TCurrencyValue = TVariant::TCurrencyValue;
  using TDateValue = TVariant::TDateValue;
  static const auto& Value(const TVariant& v) { return v.FValue; }
  static auto& Value(TVariant& v) { return v.FValue; }
};

namespace {

using TStorage = std::remove_cvref_t<decltype(TVariantAccess::Value(std::declval<const TVariant&>()))>;

// The kind of each alternative of the storage, in its order.
constexpr TVarType kKinds[] = {varEmpty,    varNull,    varBoolean, varShortInt, varSmallint,
                               varInteger,  varInt64,   varByte,    varWord,     varLongWord,
                               varUInt64,   varSingle,  varDouble,  varCurrency, varDate,
                               varString,   varBytes,   varDecimal};
static_assert(std::size(kKinds) == std::variant_size_v<TStorage>);
static_assert(std::is_same_v<std::variant_alternative_t<16, TStorage>, TBytes>);

enum : std::size_t {
  kEmpty, kNull, kBoolean, kInt8, kInt16, kInt32, kInt64, kUInt8, kUInt16, kUInt32, kUInt64,
  kSingle, kDouble, kCurrency, kDate, kString, kBytes, kDecimal
};

[[noreturn]] void CastError(TVarType from, const std::string& to) {
  throw EVariantError("Variant typu (" + VarTypeAsText(from) + ") nelze převést na typ (" + to + ")");
}

[[noreturn]] void OverflowError(TVarType from, const std::string& to) {
  throw EVariantError("Variant typu (" + VarTypeAsText(from) + ") nelze převést na typ (" + to +
                      "): hodnota je mimo rozsah");
}

const TStorage& V(const TVariant& v) { return TVariantAccess::Value(v); }
template <std::size_t I>
const auto& Get(const TVariant& v) {
  return std::get<I>(V(v));
}

// The signed value of an integer alternative (Boolean is -1 / 0).
std::int64_t SignedOf(const TVariant& v) {
  switch (V(v).index()) {
    case kBoolean: return Get<kBoolean>(v) ? -1 : 0;
    case kInt8: return Get<kInt8>(v);
    case kInt16: return Get<kInt16>(v);
    case kInt32: return Get<kInt32>(v);
    case kInt64: return Get<kInt64>(v);
    case kUInt8: return Get<kUInt8>(v);
    case kUInt16: return Get<kUInt16>(v);
    case kUInt32: return Get<kUInt32>(v);
    default: return 0;
  }
}

bool IsSignedAlt(std::size_t i) { return i >= kBoolean && i <= kUInt32; }

// The shortest decimal of a float, read back as a double: 0.1f shows as 0,1, not 0,100000001.
double FloatAsShortDouble(float f) {
  if (!std::isfinite(f)) return f;
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, f);
  double d = f;
  std::from_chars(buf, r.ptr, d);
  return d;
}

// ---- Whole numbers: a sign and a 64-bit magnitude, rounded half to even from fractions.

struct TWhole {
  bool Negative = false;
  std::uint64_t Magnitude = 0;
};

TWhole WholeOf(std::int64_t i) {
  return {i < 0, i < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(i) : static_cast<std::uint64_t>(i)};
}

bool RoundDoubleWhole(double d, TWhole& w) {
  if (!std::isfinite(d)) return false;
  const double f = std::floor(d);
  const double diff = d - f;  // exact
  double r = f;
  if (diff > 0.5 || (diff == 0.5 && std::fmod(f, 2.0) != 0)) r = f + 1;
  if (std::fabs(r) >= 18446744073709551616.0) return false;
  w.Negative = r < 0;
  w.Magnitude = static_cast<std::uint64_t>(std::fabs(r));
  return true;
}

// The decimal times 10^scale rounded half to even; false when the magnitude passes 2^64 - 1.
bool RoundDecimalWhole(const TDecimalText& d, int scale, TWhole& w) {
  const TDecimalParts p = PartsOf(d.Text());
  std::string digits(p.Int == "0" ? std::string_view() : p.Int);
  std::string_view frac = p.Frac;
  for (int i = 0; i < scale; ++i) {
    digits += frac.empty() ? '0' : frac.front();
    if (!frac.empty()) frac.remove_prefix(1);
  }
  std::size_t lead = 0;
  while (lead < digits.size() && digits[lead] == '0') ++lead;
  digits.erase(0, lead);
  if (digits.size() > 20) return false;
  std::uint64_t mag = 0;
  for (char c : digits) {
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (mag > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return false;
    mag = mag * 10 + digit;
  }
  if (!frac.empty()) {
    bool up = frac.front() > '5';
    if (frac.front() == '5') up = frac.size() > 1 || (mag & 1) != 0;  // no trailing zeros
    if (up) {
      if (mag == std::numeric_limits<std::uint64_t>::max()) return false;
      ++mag;
    }
  }
  w.Negative = p.Negative;
  w.Magnitude = mag;
  return true;
}

TWhole CurrencyWhole(Currency c) {
  TWhole w = WholeOf(c);
  std::uint64_t q = w.Magnitude / 10000;
  const std::uint64_t r = w.Magnitude % 10000;
  if (r > 5000 || (r == 5000 && (q & 1) != 0)) ++q;
  w.Magnitude = q;
  return w;
}

// A number written in the Czech way: blanks around, a sign, digits, the decimal comma, digits
// and an exponent. Read exactly; false for anything else or an exponent beyond reason.
bool ParseLocalDecimal(const std::string& text, TDecimalText& result) {
  const std::string t = Trim(text);
  const std::string& sep = DefaultFormatSettings().DecimalSeparator;
  std::size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  std::string digits;
  while (i < t.size() && IsDigit(t[i])) digits += t[i++];
  long point = static_cast<long>(digits.size());
  if (!sep.empty() && t.compare(i, sep.size(), sep) == 0) {
    i += sep.size();
    while (i < t.size() && IsDigit(t[i])) digits += t[i++];
  }
  if (digits.empty()) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    bool eneg = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) eneg = t[i++] == '-';
    if (i >= t.size() || !IsDigit(t[i])) return false;
    long exp = 0;
    while (i < t.size() && IsDigit(t[i])) {
      exp = exp * 10 + (t[i++] - '0');
      if (exp > 4000) return false;
    }
    point += eneg ? -exp : exp;
  }
  if (i != t.size() || digits.size() > 4000) return false;
  std::string plain = negative ? "-" : "";
  const auto n = static_cast<long>(digits.size());
  if (point <= 0) {
    plain += "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
  } else if (point >= n) {
    plain += digits + std::string(static_cast<std::size_t>(point - n), '0');
  } else {
    plain += digits.substr(0, static_cast<std::size_t>(point)) + "." +
             digits.substr(static_cast<std::size_t>(point));
  }
  return TDecimalText::TryParse(plain, result);
}

enum class TParse { Ok, NotNumber, Overflow };

TParse StringWhole(const std::string& s, TWhole& w) {
  const std::string t = Trim(s);
  std::int64_t i;
  if (TryStrToInt64(t, i)) {
    w = WholeOf(i);
    return TParse::Ok;
  }
  std::uint64_t u;
  if (TryStrToUInt64(t, u)) {
    w = {false, u};
    return TParse::Ok;
  }
  TDecimalText d;
  if (ParseLocalDecimal(t, d)) return RoundDecimalWhole(d, 0, w) ? TParse::Ok : TParse::Overflow;
  double x;
  if (TryStrToFloat(t, x)) return RoundDoubleWhole(x, w) ? TParse::Ok : TParse::Overflow;
  return TParse::NotNumber;
}

// The value of any kind as a whole number, for the integer getters.
TWhole WholeOfVariant(const TVariant& v, const char* target) {
  const TVarType kind = v.VarType();
  const std::size_t i = V(v).index();
  TWhole w;
  if (IsSignedAlt(i)) return WholeOf(SignedOf(v));
  switch (i) {
    case kEmpty: return w;
    case kInt64: return WholeOf(Get<kInt64>(v));
    case kUInt64: return {false, Get<kUInt64>(v)};
    case kSingle:
      if (!RoundDoubleWhole(Get<kSingle>(v), w)) OverflowError(kind, target);
      return w;
    case kDouble:
      if (!RoundDoubleWhole(Get<kDouble>(v), w)) OverflowError(kind, target);
      return w;
    case kDate:
      if (!RoundDoubleWhole(Get<kDate>(v).Value, w)) OverflowError(kind, target);
      return w;
    case kCurrency: return CurrencyWhole(Get<kCurrency>(v).Value);
    case kDecimal:
      if (!RoundDecimalWhole(Get<kDecimal>(v), 0, w)) OverflowError(kind, target);
      return w;
    case kString:
      switch (StringWhole(Get<kString>(v), w)) {
        case TParse::Ok: return w;
        case TParse::Overflow: OverflowError(kind, target);
        case TParse::NotNumber: break;
      }
      break;
    default: break;
  }
  CastError(kind, target);
}

std::int64_t WholeToSignedVariant(const TWhole& w, std::int64_t lo, std::int64_t hi, TVarType kind,
                           const char* target) {
  if (w.Negative && w.Magnitude != 0) {
    const std::uint64_t limit = static_cast<std::uint64_t>(-(lo + 1)) + 1;
    if (w.Magnitude > limit) OverflowError(kind, target);
    return static_cast<std::int64_t>(std::uint64_t{0} - w.Magnitude);
  }
  if (w.Magnitude > static_cast<std::uint64_t>(hi)) OverflowError(kind, target);
  return static_cast<std::int64_t>(w.Magnitude);
}

bool DecimalToDouble(const TDecimalText& d, double& value) {
  const std::string& t = d.Text();
  double v = 0;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::fixed);
  if (r.ec == std::errc::result_out_of_range) {
    if (PartsOf(t).Int != "0") return false;  // too large for a double
    v = 0;                                     // below the smallest double
  } else if (r.ec != std::errc()) {
    return false;
  }
  value = d.IsNegative() && v == 0 ? -0.0 : v;
  return true;
}

// ---- Exact numbers for comparison.

struct TNum {
  enum TKind { Int, UInt, Dbl, Cur, Dec } Kind = Int;
  std::int64_t I = 0;  // Int, Cur
  std::uint64_t U = 0;
  double D = 0;
  TDecimalText Decimal;
};

TNum NumInt(std::int64_t i) {
  TNum n;
  n.I = i;
  return n;
}

TNum NumDouble(double d) {
  TNum n;
  n.Kind = TNum::Dbl;
  n.D = d;
  return n;
}

// The numeric value of a numeric kind (or Unassigned, which counts as 0).
TNum NumOf(const TVariant& v) {
  const std::size_t i = V(v).index();
  if (IsSignedAlt(i)) return NumInt(SignedOf(v));
  TNum n;
  switch (i) {
    case kInt64: return NumInt(Get<kInt64>(v));
    case kUInt64:
      n.Kind = TNum::UInt;
      n.U = Get<kUInt64>(v);
      return n;
    case kSingle: return NumDouble(Get<kSingle>(v));
    case kDouble: return NumDouble(Get<kDouble>(v));
    case kDate: return NumDouble(Get<kDate>(v).Value);
    case kCurrency:
      n.Kind = TNum::Cur;
      n.I = Get<kCurrency>(v).Value;
      return n;
    case kDecimal:
      n.Kind = TNum::Dec;
      n.Decimal = Get<kDecimal>(v);
      return n;
    default: return n;  // Unassigned
  }
}

// Text standing against a number of kind `other`: read as a Boolean against a Boolean, as a
// date (or else a number) against a Date, rounded to the binary precision of a Single or a Double
// (so "0,1" equals the double 0.1), and exactly against the integers, Currency and Decimal.
TNum NumOfText(const std::string& s, TVarType other) {
  if (other == varBoolean) return NumInt(TVariant(s).AsBoolean() ? -1 : 0);
  if (other == varDate) {
    TDateTime dt;
    if (TryStrToDateTime(s, dt)) return NumDouble(dt);
  }
  if (other == varDouble || other == varDate || other == varSingle) {
    double d;
    if (TryStrToFloat(s, d)) return NumDouble(other == varSingle ? static_cast<float>(d) : d);
    CastError(varString, VarTypeAsText(other));
  }
  const std::string t = Trim(s);
  std::int64_t i;
  if (TryStrToInt64(t, i)) return NumInt(i);
  TNum n;
  if (ParseLocalDecimal(t, n.Decimal)) {
    n.Kind = TNum::Dec;
    return n;
  }
  double d;
  if (TryStrToFloat(t, d)) return NumDouble(d);
  CastError(varString, VarTypeAsText(other));
}

int SignVariant(int c) { return (c > 0) - (c < 0); }
template <class T>
int Cmp(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

int CompareIntDouble(std::int64_t i, double d) {
  if (d >= 9223372036854775808.0) return -1;
  if (d < -9223372036854775808.0) return 1;
  const double t = std::trunc(d);
  const auto ti = static_cast<std::int64_t>(t);  // exact: |t| < 2^63
  if (i != ti) return Cmp(i, ti);
  return Cmp(0.0, d - t);
}

int CompareUIntDouble(std::uint64_t u, double d) {
  if (d < 0) return 1;
  if (d >= 18446744073709551616.0) return -1;
  const double t = std::trunc(d);
  const auto tu = static_cast<std::uint64_t>(t);
  if (u != tu) return Cmp(u, tu);
  return Cmp(0.0, d - t);
}

TDecimalText ExactDecimal(const TNum& n) {
  TDecimalText d;
  switch (n.Kind) {
    case TNum::Int: return TDecimalText::FromInt64(n.I);
    case TNum::UInt: return TDecimalText::FromUInt64(n.U);
    case TNum::Dbl: TDecimalText::TryFromDoubleExact(n.D, d); return d;
    case TNum::Cur: return TDecimalText::FromCurrency(n.I);
    case TNum::Dec: return n.Decimal;
  }
  return d;
}

constexpr int kUnordered = 2;

int CompareNum(const TNum& a, const TNum& b) {
  using K = TNum;
  if ((a.Kind == K::Dbl && std::isnan(a.D)) || (b.Kind == K::Dbl && std::isnan(b.D))) return kUnordered;
  const bool aWhole = a.Kind == K::Int || a.Kind == K::UInt;
  const bool bWhole = b.Kind == K::Int || b.Kind == K::UInt;
  if (aWhole && bWhole) {
    if (a.Kind == K::Int && b.Kind == K::Int) return Cmp(a.I, b.I);
    if (a.Kind == K::UInt && b.Kind == K::UInt) return Cmp(a.U, b.U);
    if (a.Kind == K::Int) return a.I < 0 ? -1 : Cmp(static_cast<std::uint64_t>(a.I), b.U);
    return b.I < 0 ? 1 : Cmp(a.U, static_cast<std::uint64_t>(b.I));
  }
  if (a.Kind == K::Dbl && b.Kind == K::Dbl) return Cmp(a.D, b.D);
  if (a.Kind == K::Cur && b.Kind == K::Cur) return Cmp(a.I, b.I);
  if (aWhole && b.Kind == K::Dbl) {
    return a.Kind == K::Int ? CompareIntDouble(a.I, b.D) : CompareUIntDouble(a.U, b.D);
  }
  if (bWhole && a.Kind == K::Dbl) {
    return -(b.Kind == K::Int ? CompareIntDouble(b.I, a.D) : CompareUIntDouble(b.U, a.D));
  }
  if (a.Kind == K::Dbl && std::isinf(a.D)) return a.D > 0 ? 1 : -1;
  if (b.Kind == K::Dbl && std::isinf(b.D)) return b.D > 0 ? -1 : 1;
  return TDecimalText::Compare(ExactDecimal(a), ExactDecimal(b));
}

TVariantRelationship Relation(int c) {
  if (c == kUnordered) return vrNotEqual;
  return c < 0 ? vrLessThan : (c > 0 ? vrGreaterThan : vrEqual);
}

int CompareBytes(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  const int c = n == 0 ? 0 : std::memcmp(a.data(), b.data(), n);
  if (c != 0) return SignVariant(c);
  return Cmp(a.size(), b.size());
}

std::string_view BytesView(const TBytes& b) {
  return std::string_view(reinterpret_cast<const char*>(b.data()), b.size());
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TVariant

std::string VarTypeAsText(TVarType type) {
  switch (type) {
    case varEmpty: return "Empty";
    case varNull: return "Null";
    case varSmallint: return "Smallint";
    case varInteger: return "Integer";
    case varSingle: return "Single";
    case varDouble: return "Double";
    case varCurrency: return "Currency";
    case varDate: return "Date";
    case varBoolean: return "Boolean";
    case varDecimal: return "Decimal";
    case varShortInt: return "ShortInt";
    case varByte: return "Byte";
    case varWord: return "Word";
    case varLongWord: return "LongWord";
    case varInt64: return "Int64";
    case varUInt64: return "UInt64";
    case varString: return "String";
    case varBytes: return "Bytes";
  }
  return "Unknown";
}

TVariant TVariant::Null() {
  TVariant v;
  v.FValue.emplace<TNullTag>();
  return v;
}

TVariant TVariant::FromCurrency(Currency value) {
  TVariant v;
  v.FValue.emplace<TCurrencyValue>(TCurrencyValue{value});
  return v;
}

TVariant TVariant::FromDate(TDateTime value) {
  TVariant v;
  v.FValue.emplace<TDateValue>(TDateValue{value});
  return v;
}

TVariant TVariant::FromDecimal(std::string_view text) { return TVariant(TDecimalText(text)); }

TVarType TVariant::VarType() const { return kKinds[FValue.index()]; }

bool TVariant::IsOrdinal() const {
  const std::size_t i = FValue.index();
  return i >= kBoolean && i <= kUInt64;
}

bool TVariant::IsFloat() const {
  const std::size_t i = FValue.index();
  return i >= kSingle && i <= kDate;
}

bool TVariant::IsNumeric() const { return IsOrdinal() || IsFloat() || FValue.index() == kDecimal; }

bool TVariant::AsBoolean() const {
  const std::size_t i = FValue.index();
  if (IsSignedAlt(i)) return SignedOf(*this) != 0;
  switch (i) {
    case kEmpty: return false;
    case kInt64: return Get<kInt64>(*this) != 0;
    case kUInt64: return Get<kUInt64>(*this) != 0;
    case kSingle: return Get<kSingle>(*this) != 0;
    case kDouble: return Get<kDouble>(*this) != 0;
    case kDate: return Get<kDate>(*this).Value != 0;
    case kCurrency: return Get<kCurrency>(*this).Value != 0;
    case kDecimal: return !Get<kDecimal>(*this).IsZero();
    case kString: {
      const std::string& s = Get<kString>(*this);
      if (SameText(s, "True")) return true;
      if (SameText(s, "False")) return false;
      double d;
      if (TryStrToFloat(s, d)) return d != 0;
      break;
    }
    default: break;
  }
  CastError(VarType(), "Boolean");
}

std::int32_t TVariant::AsInteger() const {
  const TWhole w = WholeOfVariant(*this, "Integer");
  return static_cast<std::int32_t>(WholeToSignedVariant(w, std::numeric_limits<std::int32_t>::min(),
                                                 std::numeric_limits<std::int32_t>::max(), VarType(),
                                                 "Integer"));
}

std::int64_t TVariant::AsInt64() const {
  const TWhole w = WholeOfVariant(*this, "Int64");
  return WholeToSignedVariant(w, std::numeric_limits<std::int64_t>::min(),
                       std::numeric_limits<std::int64_t>::max(), VarType(), "Int64");
}

std::uint64_t TVariant::AsUInt64() const {
  const TWhole w = WholeOfVariant(*this, "UInt64");
  if (w.Negative && w.Magnitude != 0) OverflowError(VarType(), "UInt64");
  return w.Magnitude;
}

double TVariant::AsDouble() const {
  const std::size_t i = FValue.index();
  if (IsSignedAlt(i)) return static_cast<double>(SignedOf(*this));
  switch (i) {
    case kEmpty: return 0;
    case kInt64: return static_cast<double>(Get<kInt64>(*this));
    case kUInt64: return static_cast<double>(Get<kUInt64>(*this));
    case kSingle: return Get<kSingle>(*this);
    case kDouble: return Get<kDouble>(*this);
    case kDate: return Get<kDate>(*this).Value;
    case kCurrency: return CurrToDouble(Get<kCurrency>(*this).Value);
    case kDecimal: {
      double d;
      if (!DecimalToDouble(Get<kDecimal>(*this), d)) OverflowError(VarType(), "Double");
      return d;
    }
    case kString: {
      double d;
      if (TryStrToFloat(Get<kString>(*this), d)) return d;
      break;
    }
    default: break;
  }
  CastError(VarType(), "Double");
}

Currency TVariant::AsCurrency() const {
  const std::size_t i = FValue.index();
  const TVarType kind = VarType();
  auto fromDouble = [&](double d) -> Currency {
    if (!std::isfinite(d)) OverflowError(kind, "Currency");
    try {
      return DoubleToCurr(d);
    } catch (const EConvertError&) {
      OverflowError(kind, "Currency");
    }
  };
  auto fromWhole = [&](const TWhole& w) -> Currency {
    constexpr std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<Currency>::max()) / 10000;
    if (w.Magnitude > limit) OverflowError(kind, "Currency");
    const auto c = static_cast<Currency>(w.Magnitude * 10000);
    return w.Negative ? -c : c;
  };
  if (IsSignedAlt(i)) return fromWhole(WholeOf(SignedOf(*this)));
  switch (i) {
    case kEmpty: return 0;
    case kInt64: return fromWhole(WholeOf(Get<kInt64>(*this)));
    case kUInt64: return fromWhole({false, Get<kUInt64>(*this)});
    case kSingle: return fromDouble(Get<kSingle>(*this));
    case kDouble: return fromDouble(Get<kDouble>(*this));
    case kDate: return fromDouble(Get<kDate>(*this).Value);
    case kCurrency: return Get<kCurrency>(*this).Value;
    case kDecimal: {
      TWhole w;
      if (!RoundDecimalWhole(Get<kDecimal>(*this), 4, w)) OverflowError(kind, "Currency");
      return WholeToSignedVariant(w, std::numeric_limits<Currency>::min(), std::numeric_limits<Currency>::max(),
                           kind, "Currency");
    }
    case kString: {
      const std::string& s = Get<kString>(*this);
      Currency c;
      if (TryStrToCurr(s, c)) return c;
      double d;
      if (TryStrToFloat(s, d)) OverflowError(kind, "Currency");  // a number, but too large
      break;
    }
    default: break;
  }
  CastError(kind, "Currency");
}

TDateTime TVariant::AsDateTime() const {
  const std::size_t i = FValue.index();
  if (i == kString) {
    TDateTime d;
    if (TryStrToDateTime(Get<kString>(*this), d)) return d;
    CastError(varString, "Date");
  }
  if (i == kNull || i == kBytes) CastError(VarType(), "Date");
  if (i == kDecimal) {
    double d;
    if (!DecimalToDouble(Get<kDecimal>(*this), d)) OverflowError(varDecimal, "Date");
    return d;
  }
  return AsDouble();
}

std::string TVariant::AsString() const {
  const std::size_t i = FValue.index();
  switch (i) {
    case kEmpty: return {};
    case kBoolean: return Get<kBoolean>(*this) ? "True" : "False";
    case kInt8:
    case kInt16:
    case kInt32:
    case kUInt8:
    case kUInt16:
    case kUInt32: return IntToStr(SignedOf(*this));
    case kInt64: return IntToStr(Get<kInt64>(*this));
    case kUInt64: return UIntToStr(Get<kUInt64>(*this));
    case kSingle: return FloatToStr(FloatAsShortDouble(Get<kSingle>(*this)));
    case kDouble: return FloatToStr(Get<kDouble>(*this));
    case kCurrency: return CurrToStr(Get<kCurrency>(*this).Value);
    case kDate: return DateTimeToStr(Get<kDate>(*this).Value);
    case kString: return Get<kString>(*this);
    case kBytes: return std::string(BytesView(Get<kBytes>(*this)));
    case kDecimal: {
      std::string s = Get<kDecimal>(*this).Text();
      const std::size_t dot = s.find('.');
      if (dot != std::string::npos) s.replace(dot, 1, DefaultFormatSettings().DecimalSeparator);
      return s;
    }
    default: break;
  }
  CastError(VarType(), "String");
}

TBytes TVariant::AsBytes() const {
  switch (FValue.index()) {
    case kEmpty: return {};
    case kBytes: return Get<kBytes>(*this);
    case kString: {
      const std::string& s = Get<kString>(*this);
      return TBytes(s.begin(), s.end());
    }
    default: break;
  }
  CastError(VarType(), "Bytes");
}

TDecimalText TVariant::AsDecimal() const {
  const std::size_t i = FValue.index();
  const TVarType kind = VarType();
  TDecimalText d;
  if (IsSignedAlt(i)) return TDecimalText::FromInt64(SignedOf(*this));
  switch (i) {
    case kEmpty: return d;
    case kInt64: return TDecimalText::FromInt64(Get<kInt64>(*this));
    case kUInt64: return TDecimalText::FromUInt64(Get<kUInt64>(*this));
    case kSingle: {
      const float f = Get<kSingle>(*this);
      char buf[DoubleTextRoom];
      const auto r = std::to_chars(buf, buf + sizeof buf, f, std::chars_format::fixed);
      if (!std::isfinite(f) || r.ec != std::errc() ||
          !TDecimalText::TryParse(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)), d))
        OverflowError(kind, "Decimal");
      return d;
    }
    case kDouble:
      if (!TDecimalText::TryFromDouble(Get<kDouble>(*this), d)) OverflowError(kind, "Decimal");
      return d;
    case kDate:
      if (!TDecimalText::TryFromDouble(Get<kDate>(*this).Value, d)) OverflowError(kind, "Decimal");
      return d;
    case kCurrency: return TDecimalText::FromCurrency(Get<kCurrency>(*this).Value);
    case kDecimal: return Get<kDecimal>(*this);
    case kString: {
      if (ParseLocalDecimal(Get<kString>(*this), d)) return d;
      double x;
      if (TryStrToFloat(Get<kString>(*this), x) && TDecimalText::TryFromDouble(x, d)) return d;
      break;
    }
    default: break;
  }
  CastError(kind, "Decimal");
}

// ---------------------------------------------------------------------------------------------

std::string VarToStr(const TVariant& v) { return v.IsNull() ? std::string() : v.AsString(); }

std::string VarToStrDef(const TVariant& v, const std::string& def) {
  return v.IsNull() ? def : v.AsString();
}

TVariantRelationship VarCompareValue(const TVariant& a, const TVariant& b) {
  if (a.IsNull() || b.IsNull()) return a.IsNull() && b.IsNull() ? vrEqual : vrNotEqual;
  const std::size_t ia = V(a).index();
  const std::size_t ib = V(b).index();
  if (ia == kEmpty && ib == kEmpty) return vrEqual;
  const bool aText = ia == kString || ia == kBytes;
  const bool bText = ib == kString || ib == kBytes;
  auto textOf = [](const TVariant& v, std::size_t i) -> std::string_view {
    if (i == kString) return Get<kString>(v);
    if (i == kBytes) return BytesView(Get<kBytes>(v));
    return {};  // Unassigned against text is ""
  };
  if ((aText || ia == kEmpty) && (bText || ib == kEmpty)) {
    if (ia != kBytes && ib != kBytes) return Relation(SignVariant(AnsiCompareStr(textOf(a, ia), textOf(b, ib))));
    return Relation(CompareBytes(textOf(a, ia), textOf(b, ib)));
  }
  if (ia == kBytes) CastError(varBytes, VarTypeAsText(b.VarType()));
  if (ib == kBytes) CastError(varBytes, VarTypeAsText(a.VarType()));
  if (ia == kString) return Relation(CompareNum(NumOfText(Get<kString>(a), b.VarType()), NumOf(b)));
  if (ib == kString) return Relation(CompareNum(NumOf(a), NumOfText(Get<kString>(b), a.VarType())));
  return Relation(CompareNum(NumOf(a), NumOf(b)));
}

bool VarSameValue(const TVariant& a, const TVariant& b) {
  if (a.IsEmpty()) return b.IsEmpty();
  if (a.IsNull()) return b.IsNull();
  if (b.IsEmpty() || b.IsNull()) return false;
  return VarCompareValue(a, b) == vrEqual;
}

}  // namespace korvi
