#include "rtl/SysUtils.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

#include "rtl/Exceptions.h"

namespace korvi {

namespace {

// ---------------------------------------------------------------------------------------------
// Decimal digits of a number.
//
// Every number shown to a person goes through TDec: value = 0.Digits x 10^Exponent with no
// leading or trailing zeros in Digits (empty Digits is zero). Rounding is done on decimal digits
// of the double's exact binary value: std::to_chars gives correctly rounded digits, and the only
// case where its choice among two neighbours matters (an exact tie) is detected from the bits and
// re-rounded by our rule. Displays round half away from zero (what Pascal's FloatToDecimal does
// to the digits); conversions to Currency round half to even.

struct TDec {
  std::string Digits;
  int Exponent = 0;
  bool IsZero() const { return Digits.empty(); }
};

void NormalizeDec(TDec& d) {
  std::size_t lead = 0;
  while (lead < d.Digits.size() && d.Digits[lead] == '0') ++lead;
  if (lead == d.Digits.size()) {
    d.Digits.clear();
    d.Exponent = 0;
    return;
  }
  d.Digits.erase(0, lead);
  d.Exponent -= static_cast<int>(lead);
  d.Digits.resize(d.Digits.find_last_not_of('0') + 1);
}

// Digits with the decimal point after `pointPos` of them (pointPos may lie outside the digits).
TDec MakeDec(std::string digits, int pointPos) {
  TDec d{std::move(digits), pointPos};
  NormalizeDec(d);
  return d;
}

// Reads what std::to_chars wrote: digits, an optional '.', an optional exponent.
TDec ParseCharsOutput(const char* first, const char* last) {
  std::string digits;
  int pointPos = -1;
  int exp10 = 0;
  for (const char* p = first; p < last; ++p) {
    char c = *p;
    if (c >= '0' && c <= '9') {
      digits += c;
    } else if (c == '.') {
      pointPos = static_cast<int>(digits.size());
    } else if (c == 'e' || c == 'E') {
      const char* q = p + 1;
      if (q < last && *q == '+') ++q;
      std::from_chars(q, last, exp10);
      break;
    }
  }
  if (pointPos < 0) pointPos = static_cast<int>(digits.size());
  return MakeDec(std::move(digits), pointPos + exp10);
}

// Keeps the first `keep` digits, rounding by the next ones (the digits are exact).
void RoundDec(TDec& d, int keep, bool halfEven) {
  const int n = static_cast<int>(d.Digits.size());
  if (keep >= n) return;
  if (keep < 0) {
    d = TDec{};
    return;
  }
  const char next = d.Digits[static_cast<std::size_t>(keep)];
  bool up;
  if (next != '5')
    up = next > '5';
  else if (n > keep + 1 || !halfEven)  // above the half, or half and rounding away
    up = true;
  else
    up = keep > 0 && ((d.Digits[static_cast<std::size_t>(keep) - 1] - '0') & 1);
  d.Digits.resize(static_cast<std::size_t>(keep));
  if (up) {
    int i = keep - 1;
    while (i >= 0 && d.Digits[static_cast<std::size_t>(i)] == '9') {
      d.Digits[static_cast<std::size_t>(i)] = '0';
      --i;
    }
    if (i < 0) {
      d.Digits.insert(d.Digits.begin(), '1');
      d.Exponent += 1;
    } else {
      ++d.Digits[static_cast<std::size_t>(i)];
    }
  }
  NormalizeDec(d);
}

// Power of ten of the last non-zero decimal digit of the exact value of v (finite, > 0).
int LastDigitPos(double v) {
  const auto bits = std::bit_cast<std::uint64_t>(v);
  const int expField = static_cast<int>((bits >> 52) & 0x7FF);
  std::uint64_t m = bits & ((std::uint64_t{1} << 52) - 1);
  int e;
  if (expField == 0) {
    e = -1074;
  } else {
    m |= std::uint64_t{1} << 52;
    e = expField - 1075;
  }
  if (m == 0) return INT_MAX;
  const int tz = std::countr_zero(m);
  m >>= tz;
  e += tz;
  // m * 2^e with m odd: a fraction of k binary places has exactly k decimal places, the last a 5.
  if (e < 0) return e;
  // An integer: its trailing decimal zeros are min(twos, fives).
  int fives = 0;
  while (fives < e && m % 5 == 0) {
    m /= 5;
    ++fives;
  }
  return fives;
}

constexpr int MaxDigitsAsked = 120;

// v (finite, >= 0) rounded to n significant digits.
TDec DoubleSig(double v, int n, bool halfEven) {
  n = std::clamp(n, 1, MaxDigitsAsked);
  std::array<char, 200> buf;
  auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::scientific, n - 1);
  TDec d = ParseCharsOutput(buf.data(), r.ptr);
  if (d.IsZero()) return d;
  // A tie is an exact value whose last digit, a 5, is digit n+1. Rounding a tie down keeps the
  // exponent, so d.Exponent locates that digit whenever the choice matters.
  if (LastDigitPos(v) == d.Exponent - 1 - n) {
    r = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::scientific, n);
    TDec exact = ParseCharsOutput(buf.data(), r.ptr);
    RoundDec(exact, n, halfEven);
    return exact;
  }
  return d;
}

// v (finite, >= 0) rounded to `decimals` places after the point.
TDec DoubleFixed(double v, int decimals, bool halfEven) {
  decimals = std::clamp(decimals, 0, MaxDigitsAsked);
  std::array<char, 512> buf;  // 309 integer digits, the point, the decimals
  auto r = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed, decimals);
  if (LastDigitPos(v) == -(decimals + 1)) {
    r = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed, decimals + 1);
    TDec exact = ParseCharsOutput(buf.data(), r.ptr);
    RoundDec(exact, exact.Exponent + decimals, halfEven);
    return exact;
  }
  return ParseCharsOutput(buf.data(), r.ptr);
}

std::uint64_t Magnitude(std::int64_t v) {
  return v < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
}

std::string UDigits(std::uint64_t v) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

TDec CurrencyDec(Currency c) {
  std::string digits = UDigits(Magnitude(c));
  const int len = static_cast<int>(digits.size());
  return MakeDec(std::move(digits), len - 4);
}

// A number to be shown: a double, or the exact digits of a Currency.
struct TNumSrc {
  bool Negative = false;
  bool NaN = false;
  bool Inf = false;
  bool Exact = false;
  TDec Dec;       // when Exact
  double Abs = 0;  // when not Exact

  TDec Sig(int n) const {
    if (!Exact) return DoubleSig(Abs, n, false);
    TDec d = Dec;
    RoundDec(d, n, false);
    return d;
  }
  TDec Fixed(int decimals) const {
    if (!Exact) return DoubleFixed(Abs, decimals, false);
    TDec d = Dec;
    RoundDec(d, d.Exponent + decimals, false);
    return d;
  }
};

TNumSrc FromDouble(double v) {
  TNumSrc s;
  s.Negative = std::signbit(v);
  s.NaN = std::isnan(v);
  s.Inf = std::isinf(v);
  s.Abs = std::fabs(v);
  return s;
}

TNumSrc FromCurrency(Currency c) {
  TNumSrc s;
  s.Negative = c < 0;
  s.Exact = true;
  s.Dec = CurrencyDec(c);
  return s;
}

std::string ExponentText(int e, int minDigits, bool plus) {
  std::string s;
  if (e < 0)
    s += '-';
  else if (plus)
    s += '+';
  std::string digits = UDigits(static_cast<std::uint64_t>(e < 0 ? -static_cast<std::int64_t>(e) : e));
  if (static_cast<int>(digits.size()) < minDigits)
    s.append(static_cast<std::size_t>(minDigits) - digits.size(), '0');
  return s + digits;
}

// Digit `i` of the number counted from its first significant digit, zeros outside.
char DigitAt(const TDec& d, int i) {
  return i >= 0 && i < static_cast<int>(d.Digits.size()) ? d.Digits[static_cast<std::size_t>(i)] : '0';
}

std::string Group(const std::string& intDigits, const std::string& sep) {
  if (sep.empty() || intDigits.size() <= 3) return intDigits;
  std::string out;
  const std::size_t n = intDigits.size();
  for (std::size_t i = 0; i < n; ++i) {
    out += intDigits[i];
    const std::size_t rest = n - 1 - i;
    if (rest > 0 && rest % 3 == 0) out += sep;
  }
  return out;
}

// Digits left of the point ("" for a number below one).
std::string IntDigits(const TDec& d) {
  if (d.IsZero() || d.Exponent <= 0) return {};
  std::string s;
  for (int i = 0; i < d.Exponent; ++i) s += DigitAt(d, i);
  return s;
}

std::string LayoutGeneral(const TDec& d, int precision, int expDigits, const std::string& dec) {
  if (d.IsZero()) return "0";
  const int e = d.Exponent;
  const int n = static_cast<int>(d.Digits.size());
  std::string s;
  if (e > precision || e < -4) {
    s += d.Digits[0];
    if (n > 1) {
      s += dec;
      s.append(d.Digits, 1);
    }
    s += 'E';
    s += ExponentText(e - 1, expDigits, false);
  } else if (e <= 0) {
    s = "0" + dec;
    s.append(static_cast<std::size_t>(-e), '0');
    s += d.Digits;
  } else if (n <= e) {
    s = d.Digits;
    s.append(static_cast<std::size_t>(e - n), '0');
  } else {
    s.assign(d.Digits, 0, static_cast<std::size_t>(e));
    s += dec;
    s.append(d.Digits, static_cast<std::size_t>(e));
  }
  return s;
}

std::string LayoutExponent(const TDec& d, int precision, int expDigits, const std::string& dec) {
  std::string s;
  s += DigitAt(d, 0);
  if (precision > 1) {
    s += dec;
    for (int i = 1; i < precision; ++i) s += DigitAt(d, i);
  }
  s += 'E';
  s += ExponentText(d.IsZero() ? 0 : d.Exponent - 1, expDigits, true);
  return s;
}

std::string LayoutFixed(const TDec& d, int decimals, const std::string& thousand,
                        const std::string& dec) {
  std::string i = IntDigits(d);
  std::string s = i.empty() ? std::string("0") : Group(i, thousand);
  if (decimals > 0) {
    s += dec;
    for (int k = 0; k < decimals; ++k) s += DigitAt(d, d.Exponent + k);
  }
  return s;
}

std::string CurrencyText(const std::string& num, bool neg, const TFormatSettings& fs) {
  const std::string& c = fs.CurrencyString;
  if (!neg) {
    switch (fs.CurrencyFormat) {
      case 0: return c + num;
      case 1: return num + c;
      case 2: return c + " " + num;
      default: return num + " " + c;
    }
  }
  switch (fs.NegCurrFormat) {
    case 0: return "(" + c + num + ")";
    case 1: return "-" + c + num;
    case 2: return c + "-" + num;
    case 3: return c + num + "-";
    case 4: return "(" + num + c + ")";
    case 5: return "-" + num + c;
    case 6: return num + "-" + c;
    case 7: return num + c + "-";
    case 9: return "-" + c + " " + num;
    case 10: return num + " " + c + "-";
    case 11: return c + " " + num + "-";
    case 12: return c + " -" + num;
    case 13: return num + "- " + c;
    case 14: return "(" + c + " " + num + ")";
    case 15: return "(" + num + " " + c + ")";
    default: return "-" + num + " " + c;  // 8
  }
}

std::string FloatText(const TNumSrc& src, TFloatFormat format, int precision, int digits,
                      const TFormatSettings& fs, int maxPrecision) {
  if (src.NaN) return "NAN";
  if (src.Inf) return src.Negative ? "-INF" : "INF";
  const std::string& dec = fs.DecimalSeparator;
  const int prec = std::clamp(precision, 1, maxPrecision);
  TDec d;
  std::string s;
  switch (format) {
    case TFloatFormat::ffGeneral:
      d = src.Sig(prec);
      s = LayoutGeneral(d, prec, std::clamp(digits, 0, 4), dec);
      break;
    case TFloatFormat::ffExponent:
      d = src.Sig(prec);
      s = LayoutExponent(d, prec, std::clamp(digits, 0, 4), dec);
      break;
    case TFloatFormat::ffFixed:
    case TFloatFormat::ffNumber:
    case TFloatFormat::ffCurrency: {
      const int decimals = std::clamp(digits, 0, 18);
      d = src.Fixed(decimals);
      if (d.Exponent > prec) {
        // More integer digits than the precision holds: the general form, as Pascal does.
        d = src.Sig(prec);
        s = LayoutGeneral(d, prec, 0, dec);
        break;
      }
      s = LayoutFixed(d, decimals, format == TFloatFormat::ffFixed ? std::string() : fs.ThousandSeparator,
                      dec);
      if (format == TFloatFormat::ffCurrency) return CurrencyText(s, src.Negative && !d.IsZero(), fs);
      break;
    }
  }
  // A value that rounds to zero shows no sign.
  if (src.Negative && !d.IsZero()) s.insert(s.begin(), '-');
  return s;
}

// ---------------------------------------------------------------------------------------------
// FormatFloat pictures.

bool IsQuote(char c) { return c == '\'' || c == '"'; }

// Splits a picture at ';' outside quotes (at most three sections are used).
std::vector<std::string_view> PictureSections(std::string_view pic) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (std::size_t i = 0; i < pic.size(); ++i) {
    char c = pic[i];
    if (IsQuote(c)) {
      std::size_t close = pic.find(c, i + 1);
      i = close == std::string_view::npos ? pic.size() - 1 : close;
    } else if (c == ';') {
      out.push_back(pic.substr(start, i - start));
      start = i + 1;
      if (out.size() == 3) return out;
    }
  }
  out.push_back(pic.substr(start));
  return out;
}

struct TPicture {
  int IntPh = 0;    // digit places left of the point
  int FracPh = 0;   // digit places right of the point
  int MinInt = 0;   // integer digits always shown (from the first '0' to the point)
  int MinFrac = 0;  // decimals always shown (up to the last '0' after the point)
  bool Group = false;
  bool Sci = false;
  int ExpDigits = 0;
};

TPicture ScanPicture(std::string_view sec) {
  TPicture p;
  bool afterPoint = false;
  int firstZero = -1;
  for (std::size_t i = 0; i < sec.size(); ++i) {
    char c = sec[i];
    if (IsQuote(c)) {
      std::size_t close = sec.find(c, i + 1);
      if (close == std::string_view::npos) break;
      i = close;
    } else if (c == '#' || c == '0') {
      if (afterPoint) {
        ++p.FracPh;
        if (c == '0') p.MinFrac = p.FracPh;
      } else {
        if (c == '0' && firstZero < 0) firstZero = p.IntPh;
        ++p.IntPh;
      }
    } else if (c == '.') {
      afterPoint = true;
    } else if (c == ',') {
      p.Group = true;
    } else if ((c == 'E' || c == 'e') && i + 1 < sec.size() && (sec[i + 1] == '+' || sec[i + 1] == '-')) {
      p.Sci = true;
      std::size_t j = i + 2;
      while (j < sec.size() && sec[j] == '0') ++j;
      p.ExpDigits = std::min(static_cast<int>(j - (i + 2)), 4);
      break;  // what follows the exponent is plain text
    }
  }
  p.MinInt = firstZero < 0 ? 0 : p.IntPh - firstZero;
  if (p.Sci) p.Group = false;
  return p;
}

struct TPictureNumber {
  std::string Int;   // integer digits to place
  std::string Frac;  // decimals to place
  int Exp = 0;
  bool ExpNegative = false;
};

TPictureNumber PlaceDigits(const TPicture& p, const TDec& d) {
  TPictureNumber r;
  if (p.Sci) {
    for (int i = 0; i < p.IntPh; ++i) r.Int += DigitAt(d, i);
    if (d.IsZero()) r.Int.erase(0, r.Int.size() - std::min<std::size_t>(r.Int.size(), p.MinInt));
    for (int i = 0; i < p.FracPh; ++i) r.Frac += DigitAt(d, p.IntPh + i);
    const int e = d.IsZero() ? 0 : d.Exponent - p.IntPh;
    r.Exp = e < 0 ? -e : e;
    r.ExpNegative = e < 0;
  } else {
    r.Int = IntDigits(d);
    if (static_cast<int>(r.Int.size()) < p.MinInt)
      r.Int.insert(0, static_cast<std::size_t>(p.MinInt) - r.Int.size(), '0');
    for (int i = 0; i < p.FracPh; ++i) r.Frac += DigitAt(d, d.Exponent + i);
  }
  while (static_cast<int>(r.Frac.size()) > p.MinFrac && r.Frac.back() == '0') r.Frac.pop_back();
  return r;
}

std::string RenderPicture(std::string_view sec, const TPicture& p, const TPictureNumber& n,
                          bool minus, const TFormatSettings& fs) {
  std::string out;
  if (minus) out += '-';
  const std::string& thousand = p.Group ? fs.ThousandSeparator : std::string();
  const int intLen = static_cast<int>(n.Int.size());
  const int offset = intLen - p.IntPh;  // digits beyond the places go to the first place
  int intPlace = 0;
  int fracPlace = 0;
  bool afterPoint = false;
  auto putInt = [&](int j) {
    out += n.Int[static_cast<std::size_t>(j)];
    const int rest = intLen - 1 - j;
    if (!thousand.empty() && rest > 0 && rest % 3 == 0) out += thousand;
  };
  for (std::size_t i = 0; i < sec.size(); ++i) {
    char c = sec[i];
    if (IsQuote(c)) {
      std::size_t close = sec.find(c, i + 1);
      if (close == std::string_view::npos) {
        out.append(sec.substr(i + 1));
        break;
      }
      out.append(sec.substr(i + 1, close - i - 1));
      i = close;
    } else if (c == '#' || c == '0') {
      if (afterPoint) {
        if (fracPlace < static_cast<int>(n.Frac.size())) out += n.Frac[static_cast<std::size_t>(fracPlace)];
        ++fracPlace;
      } else {
        if (intPlace == 0)
          for (int j = 0; j < offset; ++j) putInt(j);
        const int j = intPlace + offset;
        if (j >= 0) putInt(j);
        ++intPlace;
      }
    } else if (c == '.') {
      if (!afterPoint) {
        afterPoint = true;
        if (p.IntPh == 0)
          for (int j = 0; j < intLen; ++j) putInt(j);
        if (!n.Frac.empty()) out += fs.DecimalSeparator;
      }
    } else if (c == ',') {
      // grouping is switched on by the picture; the separators come from the digits' places
    } else if ((c == 'E' || c == 'e') && p.Sci && i + 1 < sec.size() && (sec[i + 1] == '+' || sec[i + 1] == '-')) {
      out += c;
      if (n.ExpNegative)
        out += '-';
      else if (sec[i + 1] == '+')
        out += '+';
      std::string digits = UDigits(static_cast<std::uint64_t>(n.Exp));
      if (static_cast<int>(digits.size()) < std::max(p.ExpDigits, 1))
        out.append(static_cast<std::size_t>(std::max(p.ExpDigits, 1)) - digits.size(), '0');
      out += digits;
      std::size_t j = i + 2;
      while (j < sec.size() && sec[j] == '0') ++j;
      out.append(sec.substr(j));  // the rest is plain text
      break;
    } else {
      out += c;
    }
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Reading numbers.

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

std::string_view TrimView(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// A decimal number as text: sign, digits, the separator, digits, an exponent; blanks around.
struct TNumberText {
  bool Negative = false;
  TDec Dec;  // the exact value read
};

bool ParseNumberText(std::string_view text, const std::string& decSep, TNumberText& out) {
  std::string_view t = TrimView(text);
  std::size_t i = 0;
  bool neg = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
  std::string digits;
  int pointPos = -1;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') digits += t[i++];
  if (!decSep.empty() && t.substr(i, decSep.size()) == decSep) {
    i += decSep.size();
    pointPos = static_cast<int>(digits.size());
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') digits += t[i++];
  }
  if (digits.empty()) return false;
  if (pointPos < 0) pointPos = static_cast<int>(digits.size());
  long exp = 0;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    bool eneg = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) eneg = t[i++] == '-';
    if (i >= t.size() || t[i] < '0' || t[i] > '9') return false;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
      if (exp < 1000000) exp = exp * 10 + (t[i] - '0');  // beyond any double; stays bounded
      ++i;
    }
    if (eneg) exp = -exp;
  }
  if (i != t.size()) return false;
  // Bound the digits' own position too, so the sum below fits an int.
  if (digits.size() > 100000) return false;
  out.Negative = neg;
  out.Dec = MakeDec(std::move(digits), pointPos + static_cast<int>(exp));
  return true;
}

// Exact decimal to the nearest double (ties to even), false on overflow.
bool DecToDouble(const TDec& d, bool negative, double& value) {
  if (d.IsZero()) {
    value = negative ? -0.0 : 0.0;
    return true;
  }
  if (d.Exponent > 310) return false;  // at least 1e309
  if (d.Exponent < -330) {             // below half of the smallest subnormal
    value = negative ? -0.0 : 0.0;
    return true;
  }
  std::string text = "0." + d.Digits + "e" + std::to_string(d.Exponent);
  double v = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) {
    if (d.Exponent > 0) return false;
    v = 0;
  } else if (r.ec != std::errc() || std::isinf(v)) {
    return false;
  }
  value = negative ? -v : v;
  return true;
}

// Exact decimal times 10^4, rounded half to even, within the Currency range.
bool DecToCurrency(TDec d, bool negative, Currency& value) {
  d.Exponent += 4;
  RoundDec(d, d.Exponent, true);
  if (d.IsZero()) {
    value = 0;
    return true;
  }
  if (d.Exponent > 19) return false;
  std::uint64_t mag = 0;
  for (int i = 0; i < d.Exponent; ++i) {
    const unsigned digit = static_cast<unsigned>(DigitAt(d, i) - '0');
    if (mag > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return false;
    mag = mag * 10 + digit;
  }
  constexpr std::uint64_t limit = std::uint64_t{1} << 63;
  if (negative) {
    if (mag > limit) return false;
    value = static_cast<Currency>(std::uint64_t{0} - mag);
  } else {
    if (mag >= limit) return false;
    value = static_cast<Currency>(mag);
  }
  return true;
}

// Whole numbers: sign, then decimal digits or "$"/"0x" and hexadecimal digits; no blanks.
bool ParseWhole(std::string_view t, bool& neg, bool& hex, std::uint64_t& mag) {
  std::size_t i = 0;
  neg = false;
  hex = false;
  mag = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
  if (i < t.size() && t[i] == '$') {
    hex = true;
    ++i;
  } else if (i + 1 < t.size() && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  if (i >= t.size()) return false;
  const unsigned base = hex ? 16 : 10;
  for (; i < t.size(); ++i) {
    char c = t[i];
    unsigned digit;
    if (c >= '0' && c <= '9')
      digit = static_cast<unsigned>(c - '0');
    else if (hex && c >= 'a' && c <= 'f')
      digit = static_cast<unsigned>(c - 'a' + 10);
    else if (hex && c >= 'A' && c <= 'F')
      digit = static_cast<unsigned>(c - 'A' + 10);
    else
      return false;
    if (mag > (std::numeric_limits<std::uint64_t>::max() - digit) / base) return false;
    mag = mag * base + digit;
  }
  return true;
}

// Signed whole number of `bits` bits. Hexadecimal without a sign may give the full bit pattern
// ("$FFFFFFFF" is -1 as an Integer), as Pascal reads it.
bool WholeToSigned(std::string_view t, int bits, std::int64_t& value) {
  bool neg, hex;
  std::uint64_t mag;
  if (!ParseWhole(t, neg, hex, mag)) return false;
  const std::uint64_t maxPos = (std::uint64_t{1} << (bits - 1)) - 1;
  const std::uint64_t allBits = bits == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
  if (neg) {
    if (mag > maxPos + 1) return false;
    value = static_cast<std::int64_t>(std::uint64_t{0} - mag);
    return true;
  }
  if (mag <= maxPos) {
    value = static_cast<std::int64_t>(mag);
    return true;
  }
  if (hex && mag <= allBits) {
    const std::uint64_t signExtended = bits == 64 ? mag : mag | ~allBits;
    value = static_cast<std::int64_t>(signExtended);
    return true;
  }
  return false;
}

[[noreturn]] void ConvertError(const std::string& text, const char* what) {
  throw EConvertError("'" + text + "' " + what);
}

// ---------------------------------------------------------------------------------------------
// UTF-8 and Latin letters.

// Decodes one code point at s[i]; an invalid byte gives -1 and length 1.
int DecodeUtf8(std::string_view s, std::size_t i, char32_t& cp) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  int len;
  char32_t c;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
    c = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    c = b0 & 0x0F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    c = b0 & 0x07;
  } else {
    cp = static_cast<char32_t>(-1);
    return 1;
  }
  if (i + static_cast<std::size_t>(len) > s.size()) {
    cp = static_cast<char32_t>(-1);
    return 1;
  }
  for (int k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
    if ((b & 0xC0) != 0x80) {
      cp = static_cast<char32_t>(-1);
      return 1;
    }
    c = (c << 6) | (b & 0x3F);
  }
  const bool overlong = (len == 3 && c < 0x800) || (len == 4 && c < 0x10000);
  if (overlong || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    cp = static_cast<char32_t>(-1);
    return 1;
  }
  cp = c;
  return len;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Simple Unicode case mapping of Basic Latin, Latin-1 and Latin Extended-A.
char32_t UpperLatin(char32_t c) {
  if (c < 0x80) return c >= 'a' && c <= 'z' ? c - 32 : c;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
  if (c == 0xFF) return 0x178;
  if (c == 0x131) return 'I';
  if (c == 0x17F) return 'S';
  if (c >= 0x100 && c <= 0x137 && c != 0x130) return c & ~char32_t{1};
  if (c >= 0x139 && c <= 0x148) return (c & 1) ? c : c - 1;
  if (c >= 0x14A && c <= 0x177) return c & ~char32_t{1};
  if (c >= 0x179 && c <= 0x17E) return (c & 1) ? c : c - 1;
  return c;
}

char32_t LowerLatin(char32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
  if (c == 0x178) return 0xFF;
  if (c == 0x130) return 'i';
  if (c >= 0x100 && c <= 0x137 && c != 0x131) return c | 1;
  if (c >= 0x139 && c <= 0x148) return (c & 1) ? c + 1 : c;
  if (c >= 0x14A && c <= 0x177) return c | 1;
  if (c >= 0x179 && c <= 0x17E) return (c & 1) ? c + 1 : c;
  return c;
}

char32_t FoldLatin(char32_t c) { return LowerLatin(UpperLatin(c)); }

template <class Map>
std::string MapUtf8(std::string_view s, Map map) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    char32_t cp;
    const int len = DecodeUtf8(s, i, cp);
    if (cp == static_cast<char32_t>(-1))
      out += s[i];
    else
      AppendUtf8(out, map(cp));
    i += static_cast<std::size_t>(len);
  }
  return out;
}

// Code points, case-folded; an invalid byte sorts after every character.
struct TFoldedText {
  std::vector<char32_t> Cps;
  std::vector<std::size_t> Offsets;  // byte offset of each code point, plus the end
};

TFoldedText FoldText(std::string_view s) {
  TFoldedText f;
  for (std::size_t i = 0; i < s.size();) {
    char32_t cp;
    const int len = DecodeUtf8(s, i, cp);
    f.Cps.push_back(cp == static_cast<char32_t>(-1) ? 0x110000 + static_cast<unsigned char>(s[i])
                                                    : FoldLatin(cp));
    f.Offsets.push_back(i);
    i += static_cast<std::size_t>(len);
  }
  f.Offsets.push_back(s.size());
  return f;
}

int Sign(int v) { return (v > 0) - (v < 0); }

int DefaultLocaleCompare(std::string_view a, std::string_view b, bool caseSensitive) {
  if (caseSensitive) return CompareStr(a, b);  // UTF-8 byte order is code point order
  const TFoldedText fa = FoldText(a), fb = FoldText(b);
  const std::size_t n = std::min(fa.Cps.size(), fb.Cps.size());
  for (std::size_t i = 0; i < n; ++i)
    if (fa.Cps[i] != fb.Cps[i]) return fa.Cps[i] < fb.Cps[i] ? -1 : 1;
  return fa.Cps.size() < fb.Cps.size() ? -1 : fa.Cps.size() > fb.Cps.size() ? 1 : 0;
}

std::atomic<TStringCompareHook> gCompareHook{nullptr};

}  // namespace

// -----------------------------------------------------------------------------------------------
// Whole numbers

std::string IntToStr(std::int64_t value) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

std::string UIntToStr(std::uint64_t value) { return UDigits(value); }

std::string IntToHex(std::uint64_t value, int digits) {
  char buf[20];
  auto r = std::to_chars(buf, buf + sizeof buf, value, 16);
  std::string s(buf, r.ptr);
  for (char& c : s)
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 32);
  if (digits > static_cast<int>(s.size())) s.insert(0, static_cast<std::size_t>(digits) - s.size(), '0');
  return s;
}

bool TryStrToInt(const std::string& text, int& value) {
  std::int64_t v;
  if (!WholeToSigned(text, 32, v)) return false;
  value = static_cast<int>(v);
  return true;
}

bool TryStrToInt64(const std::string& text, std::int64_t& value) {
  return WholeToSigned(text, 64, value);
}

bool TryStrToUInt64(const std::string& text, std::uint64_t& value) {
  bool neg, hex;
  std::uint64_t mag;
  if (!ParseWhole(text, neg, hex, mag)) return false;
  if (neg && mag != 0) return false;
  value = mag;
  return true;
}

int StrToInt(const std::string& text) {
  int v;
  if (!TryStrToInt(text, v)) ConvertError(text, "není platné celé číslo");
  return v;
}

std::int64_t StrToInt64(const std::string& text) {
  std::int64_t v;
  if (!TryStrToInt64(text, v)) ConvertError(text, "není platné celé číslo");
  return v;
}

int StrToIntDef(const std::string& text, int def) {
  int v;
  return TryStrToInt(text, v) ? v : def;
}

std::int64_t StrToInt64Def(const std::string& text, std::int64_t def) {
  std::int64_t v;
  return TryStrToInt64(text, v) ? v : def;
}

// -----------------------------------------------------------------------------------------------
// Floating point

std::string FloatToStr(double value, const TFormatSettings& fs) {
  return FloatText(FromDouble(value), TFloatFormat::ffGeneral, 15, 0, fs, 18);
}

std::string FloatToStrF(double value, TFloatFormat format, int precision, int digits,
                        const TFormatSettings& fs) {
  return FloatText(FromDouble(value), format, precision, digits, fs, 18);
}

std::string CurrencyToStrF(Currency value, TFloatFormat format, int precision, int digits,
                           const TFormatSettings& fs) {
  return FloatText(FromCurrency(value), format, precision, digits, fs, 19);
}

std::string FormatFloat(const std::string& picture, double value, const TFormatSettings& fs) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  const std::vector<std::string_view> sections = PictureSections(picture);
  auto general = [&] { return FloatToStrF(value, TFloatFormat::ffGeneral, 15, 0, fs); };
  if (sections[0].empty()) return general();
  auto sectionOrFirst = [&](std::size_t k) {
    return k < sections.size() && !sections[k].empty() ? sections[k] : sections[0];
  };
  std::size_t chosen = value > 0 ? 0 : value < 0 ? 1 : 2;
  std::string_view sec = sectionOrFirst(chosen);
  // The first section carries a sign of its own; a negative section writes the number as it is.
  bool minus = value < 0 && sec.data() == sections[0].data();
  const double abs = std::fabs(value);
  TPicture p = ScanPicture(sec);
  TDec d;
  if (p.Sci) {
    d = DoubleSig(abs, std::max(p.IntPh + p.FracPh, 1), false);
  } else {
    d = DoubleFixed(abs, p.FracPh, false);
    if (d.Exponent > 18) return general();
  }
  if (d.IsZero() && value != 0) {
    // Rounded to nothing: the zero section when there is one, and no sign.
    minus = false;
    if (sections.size() > 2 && !sections[2].empty()) {
      sec = sections[2];
      p = ScanPicture(sec);
    }
  }
  return RenderPicture(sec, p, PlaceDigits(p, d), minus, fs);
}

bool TryStrToFloat(const std::string& text, double& value, const TFormatSettings& fs) {
  TNumberText n;
  if (!ParseNumberText(text, fs.DecimalSeparator, n)) return false;
  return DecToDouble(n.Dec, n.Negative, value);
}

double StrToFloat(const std::string& text, const TFormatSettings& fs) {
  double v;
  if (!TryStrToFloat(text, v, fs)) ConvertError(text, "není platné číslo");
  return v;
}

double StrToFloatDef(const std::string& text, double def, const TFormatSettings& fs) {
  double v;
  return TryStrToFloat(text, v, fs) ? v : def;
}

// -----------------------------------------------------------------------------------------------
// Currency

std::string CurrToStr(Currency value, const TFormatSettings& fs) {
  const std::uint64_t mag = Magnitude(value);
  std::string s = value < 0 ? "-" : "";
  s += UDigits(mag / 10000);
  std::uint64_t frac = mag % 10000;
  if (frac != 0) {
    std::string f = UDigits(frac);
    f.insert(0, 4 - f.size(), '0');
    f.resize(f.find_last_not_of('0') + 1);
    s += fs.DecimalSeparator + f;
  }
  return s;
}

bool TryStrToCurr(const std::string& text, Currency& value, const TFormatSettings& fs) {
  TNumberText n;
  if (!ParseNumberText(text, fs.DecimalSeparator, n)) return false;
  return DecToCurrency(n.Dec, n.Negative, value);
}

Currency StrToCurr(const std::string& text, const TFormatSettings& fs) {
  Currency v;
  if (!TryStrToCurr(text, v, fs)) ConvertError(text, "není platná peněžní částka");
  return v;
}

Currency DoubleToCurr(double value) {
  Currency c = 0;
  if (!std::isfinite(value) || std::fabs(value) >= 1e16 ||
      !DecToCurrency(DoubleFixed(std::fabs(value), 4, true), std::signbit(value), c))
    throw EConvertError("Číslo " + FloatToStr(value) + " je mimo rozsah měny");
  return c;
}

double CurrToDouble(Currency value) {
  if (value == 0) return 0;
  std::string digits = UDigits(Magnitude(value));
  double v = 0;
  DecToDouble(MakeDec(digits, static_cast<int>(digits.size()) - 4), value < 0, v);
  return v;
}

// -----------------------------------------------------------------------------------------------
// Text

std::string Trim(std::string_view s) { return std::string(TrimView(s)); }

std::string TrimLeft(std::string_view s) {
  std::size_t b = 0;
  while (b < s.size() && IsBlank(s[b])) ++b;
  return std::string(s.substr(b));
}

std::string TrimRight(std::string_view s) {
  std::size_t e = s.size();
  while (e > 0 && IsBlank(s[e - 1])) --e;
  return std::string(s.substr(0, e));
}

std::string UpperCase(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return out;
}

std::string LowerCase(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

std::string AnsiUpperCase(std::string_view s) { return MapUtf8(s, UpperLatin); }
std::string AnsiLowerCase(std::string_view s) { return MapUtf8(s, LowerLatin); }

int CompareStr(std::string_view a, std::string_view b) { return Sign(a.compare(b)); }

int CompareText(std::string_view a, std::string_view b) {
  // Pascal folds to upper case, which decides where '_' and the like sort against letters.
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    auto ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[i]);
    if (ca >= 'a' && ca <= 'z') ca = static_cast<unsigned char>(ca - 32);
    if (cb >= 'a' && cb <= 'z') cb = static_cast<unsigned char>(cb - 32);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

bool SameText(std::string_view a, std::string_view b) { return CompareText(a, b) == 0; }

int AnsiCompareStr(std::string_view a, std::string_view b) {
  TStringCompareHook hook = gCompareHook.load();
  return Sign(hook ? hook(a, b, true) : DefaultLocaleCompare(a, b, true));
}

int AnsiCompareText(std::string_view a, std::string_view b) {
  TStringCompareHook hook = gCompareHook.load();
  return Sign(hook ? hook(a, b, false) : DefaultLocaleCompare(a, b, false));
}

// Equal bytes are the same text in every collation: the names a data source looks its fields and
// indices up by are nearly always given as they are stored, and the locale's compare of two equal
// names cost as much as a keyed read's conversion of its key.
bool AnsiSameText(std::string_view a, std::string_view b) { return a == b || AnsiCompareText(a, b) == 0; }

void SetLocaleCompareHook(TStringCompareHook hook) { gCompareHook.store(hook); }

TStringCompareHook LocaleCompareHook() { return gCompareHook.load(); }

int Pos(std::string_view sub, std::string_view s, int offset) {
  if (sub.empty() || offset < 1 || static_cast<std::size_t>(offset) > s.size()) return 0;
  const std::size_t at = s.find(sub, static_cast<std::size_t>(offset) - 1);
  return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

std::string StringReplaceAll(std::string_view s, std::string_view from, std::string_view to,
                             bool ignoreCase) {
  if (from.empty()) return std::string(s);
  std::string out;
  if (!ignoreCase) {
    std::size_t start = 0;
    for (std::size_t at; (at = s.find(from, start)) != std::string_view::npos; start = at + from.size()) {
      out.append(s.substr(start, at - start));
      out.append(to);
    }
    out.append(s.substr(start));
    return out;
  }
  // Without regard to case: match code point by code point, as folding may change byte lengths.
  const TFoldedText fs = FoldText(s), ff = FoldText(from);
  const std::size_t n = fs.Cps.size(), m = ff.Cps.size();
  std::size_t copied = 0;  // byte offset in s copied so far
  for (std::size_t i = 0; i + m <= n;) {
    if (std::equal(ff.Cps.begin(), ff.Cps.end(), fs.Cps.begin() + static_cast<std::ptrdiff_t>(i))) {
      out.append(s.substr(copied, fs.Offsets[i] - copied));
      out.append(to);
      i += m;
      copied = fs.Offsets[i];
    } else {
      ++i;
    }
  }
  out.append(s.substr(copied));
  return out;
}

std::string QuotedStr(std::string_view s, char quote) {
  std::string out(1, quote);
  for (char c : s) {
    out += c;
    if (c == quote) out += quote;
  }
  out += quote;
  return out;
}

std::vector<std::string> SplitString(std::string_view s, std::string_view delimiter) {
  std::vector<std::string> parts;
  if (s.empty()) return parts;
  if (delimiter.empty()) {
    parts.emplace_back(s);
    return parts;
  }
  std::size_t start = 0;
  for (std::size_t at; (at = s.find(delimiter, start)) != std::string_view::npos;
       start = at + delimiter.size())
    parts.emplace_back(s.substr(start, at - start));
  parts.emplace_back(s.substr(start));
  return parts;
}

}  // namespace korvi
