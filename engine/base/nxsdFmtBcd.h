#pragma once
// BCD values: the 34-byte packed decimal of up to 64 digits behind the formatted-BCD field type,
// its stored prefix form, rescaling with loss flags, and the conversions to and from currency,
// integers, texts, floating-point numbers and variants.

#include <cstdint>
#include <string>

#include "engine/base/nxllException.h"
#include "rtl/SysUtils.h"
#include "rtl/Variant.h"

namespace korvi {

KORVI_NX_EXCEPTION(EnxBcdException, EnxBaseException)

// "BCD overflow" with error 9985.
class EnxBcdOverflow : public EnxBcdException {
public:
  EnxBcdOverflow();
  using EnxBcdException::EnxBcdException;
};

// Plain exceptions of the text conversions (no error code).
class EBcdException : public Exception {
public:
  using Exception::Exception;
};
class EBcdOverflowException : public EBcdException {
public:
  EBcdOverflowException() : EBcdException("BCD overflow") {}
  using EBcdException::EBcdException;
};

struct TnxFmtBcd {
  std::uint8_t Precision = 0;          // digits held, 1 to 64
  std::uint8_t SignSpecialPlaces = 0;  // bit 7 negative, bit 6 special, bits 0-5 decimal places
  std::uint8_t Fraction[32] = {};      // two digits per byte, high half first

  int Scale() const { return SignSpecialPlaces & 0x3F; }
  bool Negative() const { return (SignSpecialPlaces & 0x80) != 0; }
  // Digit i (0-based from the first), 0 beyond the 64 the record holds.
  int Digit(int i) const;
  void SetDigit(int i, int aDigit);
};
static_assert(sizeof(TnxFmtBcd) == 34);

// Loss flags of a rescale.
constexpr std::uint8_t nxBcdLossLeft = 1;   // digits lost on the left (overflow)
constexpr std::uint8_t nxBcdLossRight = 2;  // decimals cut off

// The zero made from "0": precision 8, two decimals.
TnxFmtBcd nxBcdZero();

std::uint8_t nxBcdRescale(const TnxFmtBcd& aSource, TnxFmtBcd& aTarget, int aPrecision, int aScale);
TnxFmtBcd nxBcdRescaleCheck(const TnxFmtBcd& aSource, int aPrecision, int aScale, std::uint8_t aAllowed);
std::uint8_t nxCurrencyToBcd(TnxFmtBcd& aBcd, int aPrecision, int aScale, Currency aValue);
TnxFmtBcd nxCurrencyToBcdCheck(Currency aValue, int aPrecision, int aScale, std::uint8_t aAllowed);
std::int64_t nxBcdToInt64(const TnxFmtBcd& aBcd, bool aDropDecimals);
bool nxBcdToCurrency(const TnxFmtBcd& aBcd, Currency& aValue);

// Text with the given decimal separator (the current settings' by default).
AnsiString nxBcdToText(const TnxFmtBcd& aBcd, char aDecimalSeparator);
AnsiString nxBcdToText(const TnxFmtBcd& aBcd);
bool nxTextToBcd(const AnsiString& aText, char aDecimalSeparator, TnxFmtBcd& aBcd);
// With the current settings' separator; the raising form says "%s is not a valid BCD value".
bool nxTryAnsiStrToBcd(const AnsiString& aText, TnxFmtBcd& aBcd);
TnxFmtBcd nxAnsiStrToBcd(const AnsiString& aText);

TnxFmtBcd nxDoubleToBcd(double aValue);
double nxBcdToDouble(const TnxFmtBcd& aBcd);
// Decimal digits d of a value 0.d × 10^aExponent.
TnxFmtBcd nxFloatRecToBcd(const std::string& aDigits, int aExponent, bool aNegative);
int nxBcdCompare(const TnxFmtBcd& a, const TnxFmtBcd& b);

// The fixed-point rule of the BCD field type: the amount rounded to the scale (ties to even) and
// checked against the precision.
Currency nxCurrencyFieldValue(Currency aValue, int aPrecision, int aScale);
Currency nxCurrencyFieldValue(double aValue, int aPrecision, int aScale);
// The stored form of a formatted-BCD field: 2 + (p + 1) / 2 bytes of the rescaled value.
int nxFmtBcdFieldSize(int aPrecision);
void nxWriteFmtBcdBuffer(const TnxFmtBcd& aValue, int aPrecision, int aScale, void* aBuffer, int aLength);
TnxFmtBcd nxReadFmtBcdBuffer(const void* aBuffer, int aLength);

// The BCD variant type is the exact decimal of TVariant.
TVariant nxBcdToVariant(const TnxFmtBcd& aBcd);
// A decimal variant directly; any other by the variant conversion to a decimal.
TnxFmtBcd nxVariantToBcd(const TVariant& aValue);
// Unary minus of a BCD variant: the sign bit inverted.
TVariant nxNegateBcdVariant(const TVariant& aValue);
// The fixed-point rule for a variant; texts are read as numbers with the format settings.
Currency nxCurrencyFieldValue(const TVariant& aValue, int aPrecision, int aScale,
                              const TFormatSettings& aSettings = DefaultFormatSettings());
// The packed-BCD field write: decimals beyond the scale are cut, digits lost on the left fail.
void nxWriteFmtBcdField(const TVariant& aValue, int aPrecision, int aScale, void* aBuffer, int aLength);

}  // namespace korvi
