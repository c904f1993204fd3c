#pragma once
// Shared tools of the field mappers: typed access to field bytes, the code pages of fields and
// conversions through them with the behaviour the converters rely on (a too small output is told
// apart from other failures), the texts of numbers, and the writing of text targets.

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "engine/base/nxllException.h"
#include "engine/base/nxsdDictionaryTypes.h"
#include "engine/base/nxsdFieldTypes.h"
#include "engine/base/nxsdFmtBcd.h"
#include "engine/mappers/nxsdFieldMapperBase.h"
#include "rtl/Locale.h"

namespace korvi {

static_assert(std::numeric_limits<long double>::digits == 64, "Extended fields need the x87 80-bit long double");

// ---- Field bytes (little-endian, unaligned) -------------------------------------------------------

template <class T>
inline T nxGetField(const std::uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof(T));
  return v;
}
template <class T>
inline void nxPutField(std::uint8_t* p, T v) {
  std::memcpy(p, &v, sizeof(T));
}
inline long double nxGetExtended(const std::uint8_t* p) {
  long double v = 0;
  std::memcpy(&v, p, 10);
  return v;
}
inline void nxPutExtended(std::uint8_t* p, long double v) { std::memcpy(p, &v, 10); }

// Bytes of a numeric type as stored (1, 2, 4, 8 or 10); 0 for the others.
int nxNumericWidth(TnxFieldType aType);
bool nxIsIntegerType(TnxFieldType aType);  // the seven integer types, AutoInc and RecRev
bool nxIsSignedIntegerType(TnxFieldType aType);
// The range of an integer type.
void nxIntegerRange(TnxFieldType aType, std::int64_t& aMin, std::int64_t& aMax);
// Writes an integer that lies in the type's range.
void nxPutInteger(std::uint8_t* aTarget, TnxFieldType aType, std::int64_t aValue);
std::int64_t nxGetInteger(const std::uint8_t* aSource, TnxFieldType aType);

// The currency bounds: ±922337203685477.5807 (the 64-bit extremes are not used).
constexpr std::int64_t nxCurrencyMax = 9223372036854775807LL;
constexpr std::int64_t nxCurrencyMin = -9223372036854775807LL;

// Rounds to the nearest integer, ties to even.
long double nxRoundHalfEven(long double aValue);
// r / 10000 rounded to an integer, ties to even.
std::int64_t nxCurrencyRound(std::int64_t r);

// ---- Code pages ---------------------------------------------------------------------------------

// The code page of a field: its locale's storage code page, 0 without a locale descriptor.
std::uint16_t nxFieldCodePage(TnxFieldDescriptor* aField);
// The formatting settings of a field's locale (the system default locale without one).
const TFormatSettings& nxFieldFormatSettings(TnxFieldDescriptor* aField);
// The largest number of bytes one character takes in a code page (0 is the system's ANSI code
// page); a code page the system does not know raises the operating-system error.
int nxCodePageMaxCharSize(std::uint32_t aCodePage);

enum class TnxConvResult { Ok, TooSmall, Failed };

// Windows-like conversions without flags: aCodePage 0 is the system's ANSI code page
// (Windows-1250). A character the target code page lacks becomes a similar one or "?". When the
// result needs more than aCapacity units or bytes, TooSmall; Failed for a code page the system
// does not know (errno is set either way for the operating-system error).
TnxConvResult nxMultiByteToWide(std::uint32_t aCodePage, const std::uint8_t* aSource, std::size_t aCount,
                                char16_t* aDest, std::size_t aCapacity, std::size_t& aWritten);
TnxConvResult nxWideToMultiByte(std::uint32_t aCodePage, const char16_t* aSource, std::size_t aCount,
                                std::uint8_t* aDest, std::size_t aCapacity, std::size_t& aWritten);
// Raises the engine's operating-system error with the action "Class.Routine/Function".
[[noreturn]] void nxRaiseMapperOSError(const char* aClass, const char* aRoutine, const char* aFunction);

// ---- Texts --------------------------------------------------------------------------------------

// The platform's general floating-point text: 15 significant digits, fixed notation when at most
// 15 digits precede the separator and the magnitude is at least 0.00001, otherwise scientific
// notation ("-1,7E308"); trailing zeros dropped.
std::string nxFloatToGeneralText(long double aValue, const std::string& aDecimalSeparator);

// A text target (ShortString, NullString, WideString): writes a UTF-8 text cutting it to the
// capacity (the truncating routine) or refusing one that does not fit with 10002 and writing
// nothing (the checking routine). 8-bit targets get the text in the system's ANSI code page.
struct TnxTextTarget {
  TnxFieldType Type = nxtNullString;
  std::int32_t Length = 0;  // the field's fdLength
  bool Truncate = false;

  // The number of characters a text takes in this target (ANSI bytes or UTF-16 units).
  std::size_t TextLength(const std::string& aUtf8) const;
  // Whether a text of this length always fits.
  bool Fits(std::size_t aLength) const;
  TnxErrorCode Write(const std::string& aUtf8, std::uint8_t* aTarget) const;
  // The truncating routine under best fit, or when the widest text fits anyway.
  static TnxTextTarget For(TnxFieldDescriptor* aTarget, bool aBestFit, const std::string& aWidestText);
};

// Writes a one-character target from a text: best fit the first character of the text (a zero
// for an empty text).
void nxWriteFirstChar(const std::string& aUtf8, TnxFieldType aTargetType, std::uint8_t* aTarget);
// Writes the digit d (0 to 9) into a Char or WideChar target.
void nxWriteDigit(int aDigit, TnxFieldType aTargetType, std::uint8_t* aTarget);

// ---- BCD helpers --------------------------------------------------------------------------------

// Rescales to (aPrecision, aScale). Best fit keeps the value's magnitude: digits that would be
// lost on the left give the largest value of that precision and scale with the value's sign;
// decimals beyond the scale are cut. Answers the loss flags of the plain rescale.
std::uint8_t nxBcdRescaleBestFit(const TnxFmtBcd& aSource, TnxFmtBcd& aTarget, int aPrecision, int aScale);
// The largest value of a precision and scale, with a sign.
TnxFmtBcd nxBcdMaxValue(int aPrecision, int aScale, bool aNegative);
// A BCD into the 8-byte currency form of a BCD or currency field. When the value lies beyond the
// currency range the checking form answers false; the best-fit form clamps to the range.
bool nxBcdToCurrencyChecked(const TnxFmtBcd& aBcd, bool aBestFit, std::int64_t& aValue);

}  // namespace korvi
