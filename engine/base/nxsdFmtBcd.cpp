#include "engine/base/nxsdFmtBcd.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "rtl/Locale.h"

namespace korvi {

EnxBcdOverflow::EnxBcdOverflow() : EnxBcdException(DBIERR_OUTOFRANGE, "BCD overflow") {}

int TnxFmtBcd::Digit(int i) const {
  if (i < 0 || i >= 64) return 0;
  std::uint8_t b = Fraction[i / 2];
  return (i % 2 == 0) ? (b >> 4) : (b & 0x0F);
}

void TnxFmtBcd::SetDigit(int i, int aDigit) {
  if (i < 0 || i >= 64) return;
  std::uint8_t& b = Fraction[i / 2];
  if (i % 2 == 0)
    b = static_cast<std::uint8_t>((b & 0x0F) | (aDigit << 4));
  else
    b = static_cast<std::uint8_t>((b & 0xF0) | (aDigit & 0x0F));
}

TnxFmtBcd nxBcdZero() {
  TnxFmtBcd z;
  z.Precision = 8;
  z.SignSpecialPlaces = 2;
  return z;
}

namespace {
TnxFmtBcd MakeBcd(int aPrecision, int aScale, bool aNegative) {
  TnxFmtBcd b;
  b.Precision = static_cast<std::uint8_t>(aPrecision);
  b.SignSpecialPlaces = static_cast<std::uint8_t>((aScale & 0x3F) | (aNegative ? 0x80 : 0));
  return b;
}
bool ValidShape(const TnxFmtBcd& b) { return b.Precision >= 1 && b.Precision <= 64; }
char CurrentSeparator() {
  const std::string& s = DefaultFormatSettings().DecimalSeparator;
  return s.empty() ? '.' : s[0];
}
}  // namespace

std::uint8_t nxBcdRescale(const TnxFmtBcd& aSource, TnxFmtBcd& aTarget, int aPrecision, int aScale) {
  if (aPrecision < 1 || aPrecision > 64 || aScale < 0 || aScale > aPrecision || aSource.Precision > 64)
    throw EnxBcdOverflow();
  TnxFmtBcd t = MakeBcd(aPrecision, aScale, false);
  t.SignSpecialPlaces |= aSource.SignSpecialPlaces & 0xC0;
  std::uint8_t flags = 0;
  int shift = (aPrecision - aScale) - (aSource.Precision - aSource.Scale());
  for (int i = 0; i < aSource.Precision; ++i) {
    int d = aSource.Digit(i);
    int place = i + shift;
    if (place < 0) {
      if (d) flags |= nxBcdLossLeft;
    } else if (place >= aPrecision) {
      if (d) flags |= nxBcdLossRight;
    } else {
      t.SetDigit(place, d);
    }
  }
  aTarget = t;
  return flags;
}

TnxFmtBcd nxBcdRescaleCheck(const TnxFmtBcd& aSource, int aPrecision, int aScale, std::uint8_t aAllowed) {
  TnxFmtBcd r;
  std::uint8_t flags = nxBcdRescale(aSource, r, aPrecision, aScale);
  if (flags & ~aAllowed) throw EnxBcdOverflow();
  return r;
}

std::uint8_t nxCurrencyToBcd(TnxFmtBcd& aBcd, int aPrecision, int aScale, Currency aValue) {
  TnxFmtBcd c = MakeBcd(32, 4, aValue < 0);
  std::uint64_t u = aValue < 0 ? 0 - static_cast<std::uint64_t>(aValue) : static_cast<std::uint64_t>(aValue);
  for (int i = 31; i >= 0 && u; --i, u /= 10) c.SetDigit(i, static_cast<int>(u % 10));
  return nxBcdRescale(c, aBcd, aPrecision, aScale);
}

TnxFmtBcd nxCurrencyToBcdCheck(Currency aValue, int aPrecision, int aScale, std::uint8_t aAllowed) {
  TnxFmtBcd r;
  std::uint8_t flags = nxCurrencyToBcd(r, aPrecision, aScale, aValue);
  if (flags & ~aAllowed) throw EnxBcdOverflow();
  return r;
}

AnsiString nxBcdToText(const TnxFmtBcd& aBcd, char aDecimalSeparator) {
  if (!ValidShape(aBcd)) throw EBcdOverflowException();
  int p = aBcd.Precision;
  int s = std::min(aBcd.Scale(), p);
  std::string r;
  bool hasSeparator = false;
  for (int i = 0; i < p; ++i) {
    int d = aBcd.Digit(i);
    if (i == p - s) {
      if (r.empty()) r = "0";
      r += aDecimalSeparator;
      hasSeparator = true;
    }
    if (r.empty() && d == 0) continue;  // leading zeros
    r += static_cast<char>('0' + d);
  }
  if (hasSeparator) {
    while (r.size() > 1 && r.back() == '0') r.pop_back();
    if (!r.empty() && r.back() == aDecimalSeparator) r.pop_back();
  }
  if (r.empty()) r = "0";
  if (aBcd.Negative()) r = "-" + r;
  std::string zeroDot = std::string("0") + aDecimalSeparator + "0";
  if (r == "-0" || r == zeroDot || r == "-" + zeroDot) r = "0";
  return r;
}

AnsiString nxBcdToText(const TnxFmtBcd& aBcd) { return nxBcdToText(aBcd, CurrentSeparator()); }

bool nxTextToBcd(const AnsiString& aText, char aDecimalSeparator, TnxFmtBcd& aBcd) {
  for (char c : aText)
    if (!(c >= '0' && c <= '9') && c != '-' && c != aDecimalSeparator) return false;
  if (aText.empty() || aText == "0") {
    aBcd = nxBcdZero();
    return true;
  }
  std::size_t i = 0;
  while (i < aText.size() && aText[i] == '0') ++i;
  bool negative = false;
  if (i < aText.size() && aText[i] == '-') {
    negative = true;
    ++i;
    if (i < aText.size() && aText[i] == '0') ++i;
  }
  std::string rest = aText.substr(i);
  if (std::count(rest.begin(), rest.end(), '-') > 0) return false;
  std::size_t sep = rest.find(aDecimalSeparator);
  if (sep != std::string::npos && rest.find(aDecimalSeparator, sep + 1) != std::string::npos) return false;
  std::string digits = rest;
  if (sep != std::string::npos) digits.erase(sep, 1);
  if (digits.empty()) {
    aBcd = MakeBcd(10, 2, negative);
    return true;
  }
  int precision = static_cast<int>(digits.size());
  int scale = sep == std::string::npos ? 0 : static_cast<int>(rest.size() - sep - 1);
  if (precision > 64) {
    if (sep != std::string::npos && sep <= 64) {
      // Decimals beyond the 64th digit are cut off.
      scale -= precision - 64;
      precision = 64;
      digits.resize(64);
    } else {
      // Cannot be represented: every later operation fails with "BCD overflow".
      precision = std::min(precision, 255);
      digits.resize(64);
    }
  }
  TnxFmtBcd b = MakeBcd(precision, std::min(scale, 63), negative);
  for (std::size_t k = 0; k < digits.size() && k < 64; ++k) b.SetDigit(static_cast<int>(k), digits[k] - '0');
  aBcd = b;
  return true;
}

bool nxTryAnsiStrToBcd(const AnsiString& aText, TnxFmtBcd& aBcd) {
  return nxTextToBcd(aText, CurrentSeparator(), aBcd);
}

TnxFmtBcd nxAnsiStrToBcd(const AnsiString& aText) {
  TnxFmtBcd b;
  if (!nxTryAnsiStrToBcd(aText, b)) throw EBcdException(Format("%s is not a valid BCD value", aText));
  return b;
}

std::int64_t nxBcdToInt64(const TnxFmtBcd& aBcd, bool aDropDecimals) {
  TnxFmtBcd b = aBcd;
  if (aDropDecimals) {
    if (!ValidShape(b)) throw EBcdOverflowException();
    int intDigits = std::max(1, b.Precision - std::min<int>(b.Scale(), b.Precision));
    nxBcdRescale(aBcd, b, intDigits, 0);
  }
  std::string text = nxBcdToText(b, '.');
  std::int64_t v;
  if (!TryStrToInt64(text, v)) throw EConvertError(Format("'%s' is not a valid integer value", text));
  return v;
}

bool nxBcdToCurrency(const TnxFmtBcd& aBcd, Currency& aValue) {
  if (aBcd.Precision == 0 || aBcd.Precision > 64) return false;
  int p = aBcd.Precision, s = std::min(aBcd.Scale(), p);
  int keep = s > 4 ? p - (s - 4) : p;  // digits that stay whole ten-thousandths
  unsigned __int128 v = 0;
  const unsigned __int128 limit = static_cast<unsigned __int128>(1) << 63;
  for (int i = 0; i < keep; ++i) {
    v = v * 10 + aBcd.Digit(i);
    if (v > limit) return false;
  }
  if (s <= 4) {
    for (int i = s; i < 4; ++i) {
      v *= 10;
      if (v > limit) return false;
    }
  } else {
    int first = aBcd.Digit(keep);
    bool restNonZero = false;
    for (int i = keep + 1; i < p; ++i) restNonZero = restNonZero || aBcd.Digit(i) != 0;
    if (first > 5 || (first == 5 && (restNonZero || (v & 1)))) ++v;
    if (v > limit) return false;
  }
  if (aBcd.Negative()) {
    aValue = v == limit ? INT64_MIN : -static_cast<std::int64_t>(v);
  } else {
    if (v == limit) return false;
    aValue = static_cast<std::int64_t>(v);
  }
  return true;
}

TnxFmtBcd nxFloatRecToBcd(const std::string& aDigits, int aExponent, bool aNegative) {
  if (aDigits.empty()) return nxBcdZero();
  int n = static_cast<int>(aDigits.size());
  std::string digits = aDigits;
  int precision, scale;
  if (aExponent < 0) {
    digits = std::string(static_cast<std::size_t>(-aExponent), '0') + digits;
    precision = n - aExponent;
  } else if (aExponent <= n) {
    precision = n;
  } else {
    digits += std::string(static_cast<std::size_t>(aExponent - n), '0');
    precision = aExponent;
  }
  scale = aExponent < n ? n - aExponent : 0;
  if (precision > 64) throw EnxBcdOverflow();
  TnxFmtBcd b = MakeBcd(precision, scale, aNegative);
  for (int i = 0; i < precision; ++i) b.SetDigit(i, digits[static_cast<std::size_t>(i)] - '0');
  return b;
}

TnxFmtBcd nxDoubleToBcd(double aValue) {
  if (!std::isfinite(aValue)) throw EBcdException(Format("%s is not a valid BCD value", FloatToStr(aValue)));
  if (aValue == 0) return nxBcdZero();
  // The shortest of 15 significant digits, as the general number text has them.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.14e", std::fabs(aValue));
  std::string m(buf);
  std::size_t e = m.find('e');
  int exponent = std::atoi(m.c_str() + e + 1);
  std::string digits = m.substr(0, 1) + m.substr(2, e - 2);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  return nxFloatRecToBcd(digits, exponent + 1, aValue < 0);
}

double nxBcdToDouble(const TnxFmtBcd& aBcd) {
  return StrToFloat(nxBcdToText(aBcd, '.'), InvariantFormatSettings());
}

int nxBcdCompare(const TnxFmtBcd& a, const TnxFmtBcd& b) {
  auto parts = [](const TnxFmtBcd& x, std::string& intPart, std::string& frac) {
    int p = std::min<int>(x.Precision, 64), s = std::min(x.Scale(), p);
    for (int i = 0; i < p - s; ++i) intPart += static_cast<char>('0' + x.Digit(i));
    for (int i = p - s; i < p; ++i) frac += static_cast<char>('0' + x.Digit(i));
    intPart.erase(0, std::min(intPart.find_first_not_of('0'), intPart.size()));
    while (!frac.empty() && frac.back() == '0') frac.pop_back();
  };
  std::string ia, fa, ib, fb;
  parts(a, ia, fa);
  parts(b, ib, fb);
  bool zeroA = ia.empty() && fa.empty(), zeroB = ib.empty() && fb.empty();
  int signA = zeroA ? 0 : (a.Negative() ? -1 : 1), signB = zeroB ? 0 : (b.Negative() ? -1 : 1);
  if (signA != signB) return signA < signB ? -1 : 1;
  if (signA == 0) return 0;
  int mag;
  if (ia.size() != ib.size())
    mag = ia.size() < ib.size() ? -1 : 1;
  else if (ia != ib)
    mag = ia < ib ? -1 : 1;
  else
    mag = fa == fb ? 0 : (fa < fb ? -1 : 1);
  return signA < 0 ? -mag : mag;
}

Currency nxCurrencyFieldValue(Currency aValue, int aPrecision, int aScale) {
  Currency v = aValue;
  if (aScale >= 0 && aScale <= 3) {
    static const std::int64_t steps[4] = {10000, 1000, 100, 10};
    std::int64_t step = steps[aScale];
    std::int64_t q = v / step, r = v % step;
    std::int64_t twice = 2 * (r < 0 ? -r : r);
    if (twice > step || (twice == step && (q % 2 != 0))) q += (v < 0 ? -1 : 1);
    // The rounded count can leave the 64-bit range only at its very ends.
    if (q > INT64_MAX / step || q < INT64_MIN / step) throw EnxBcdOverflow();
    v = q * step;
  }
  int k = aPrecision - aScale;
  if (k <= 0) throw EnxBcdOverflow();
  if (k <= 14) {
    std::int64_t whole = v / 10000;
    std::int64_t limit = 1;
    for (int i = 0; i < k; ++i) limit *= 10;
    if (whole >= limit || whole <= -limit) throw EnxBcdOverflow();
  }
  return v;
}

Currency nxCurrencyFieldValue(double aValue, int aPrecision, int aScale) {
  if (!std::isfinite(aValue) || std::fabs(aValue) * 10000.0 > 9223372036854775807.0) throw EnxBcdOverflow();
  return nxCurrencyFieldValue(DoubleToCurr(aValue), aPrecision, aScale);
}

int nxFmtBcdFieldSize(int aPrecision) { return 2 + (aPrecision + 1) / 2; }

void nxWriteFmtBcdBuffer(const TnxFmtBcd& aValue, int aPrecision, int aScale, void* aBuffer, int aLength) {
  TnxFmtBcd r = nxBcdRescaleCheck(aValue, aPrecision, aScale, nxBcdLossRight);
  int n = nxFmtBcdFieldSize(aPrecision);
  if (aLength < n) throw EnxBcdOverflow();
  std::memcpy(aBuffer, &r, static_cast<std::size_t>(n));
}

TnxFmtBcd nxReadFmtBcdBuffer(const void* aBuffer, int aLength) {
  TnxFmtBcd r;
  int n = std::clamp(aLength, 0, static_cast<int>(sizeof(TnxFmtBcd)));
  std::memcpy(&r, aBuffer, static_cast<std::size_t>(n));
  // Digits beyond the stored precision are 0.
  if (r.Precision <= 64)
    for (int i = r.Precision; i < 64; ++i) r.SetDigit(i, 0);
  return r;
}

TVariant nxBcdToVariant(const TnxFmtBcd& aBcd) { return TVariant::FromDecimal(nxBcdToText(aBcd, '.')); }

TnxFmtBcd nxVariantToBcd(const TVariant& aValue) {
  std::string text = aValue.AsDecimal().Text();
  TnxFmtBcd b;
  if (!nxTextToBcd(text, '.', b)) throw EBcdException(Format("%s is not a valid BCD value", text));
  return b;
}

TVariant nxNegateBcdVariant(const TVariant& aValue) {
  if (aValue.VarType() != varDecimal) throw EVariantError("Invalid variant operation");
  TnxFmtBcd b = nxVariantToBcd(aValue);
  b.SignSpecialPlaces ^= 0x80;
  return nxBcdToVariant(b);
}

Currency nxCurrencyFieldValue(const TVariant& aValue, int aPrecision, int aScale, const TFormatSettings& aSettings) {
  if (aValue.IsString()) {
    double d;
    if (!TryStrToFloat(aValue.AsString(), d, aSettings))
      throw EConvertError(Format("'%s' is not a valid floating point value", aValue.AsString()));
    return nxCurrencyFieldValue(d, aPrecision, aScale);
  }
  if (aValue.VarType() == varDouble || aValue.VarType() == varSingle || aValue.VarType() == varDate)
    return nxCurrencyFieldValue(aValue.AsDouble(), aPrecision, aScale);
  return nxCurrencyFieldValue(aValue.AsCurrency(), aPrecision, aScale);
}

void nxWriteFmtBcdField(const TVariant& aValue, int aPrecision, int aScale, void* aBuffer, int aLength) {
  nxWriteFmtBcdBuffer(nxVariantToBcd(aValue), aPrecision, aScale, aBuffer, aLength);
}

}  // namespace korvi
