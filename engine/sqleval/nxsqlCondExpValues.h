#pragma once
// The value routines every expression, predicate and aggregate of the SQL evaluation shares: the
// classes of field types and the result type of two operand types, the three-way comparison of two
// SQL values and the relational operators over them under the operands' locales (Czech collation
// through ICU), hashing of values so that values equal under a locale hash alike, the arithmetic
// of SQL values (exact for integers and currency), the text search of LIKE and POSITION, and the
// addition of time parts to a date-time.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/base/nxsdFieldTypes.h"
#include "engine/base/nxsdLocaleDescriptors.h"
#include "rtl/Variant.h"

namespace korvi {

// The operator of a comparison or key relation, read with the column on the left.
enum TnxSqlRelOp : std::uint8_t {
  roNone, roEQ, roLE, roL, roG, roGE, roNE, roBeginsWith, roDoesNotBeginWith, roInList, roNotInList
};
// "=", "<=", ... as a predicate prints its operator.
const char* nxSqlRelOpText(TnxSqlRelOp aOp);
// NOT (a op b) is a (negation) b.
TnxSqlRelOp nxSqlNegateRelOp(TnxSqlRelOp aOp);
// a op b is b (swap) a; roNone where no such operator exists.
TnxSqlRelOp nxSqlSwapRelOp(TnxSqlRelOp aOp);

// ---- Field-type classes ----------------------------------------------------------------------------

bool nxIsIntegerFieldType(TnxFieldType t);
bool nxSqlIsNumericType(TnxFieldType t);  // the integers, floats, currency, BCD, RecRev
bool nxSqlIsTextType(TnxFieldType t);
bool nxIsTextOrBlobFieldType(TnxFieldType t);
bool nxSqlIsDateTimeType(TnxFieldType t);
bool nxSqlIsAddableType(TnxFieldType t);
bool nxSqlIsAddOperandType(TnxFieldType t);
TnxFieldType nxSqlNumericResultType(TnxFieldType A, TnxFieldType B);
TnxFieldType nxSqlTextResultType(TnxFieldType A, TnxFieldType B);
TnxFieldType nxSqlCommonType(TnxFieldType A, TnxFieldType B);

// ---- Comparison ------------------------------------------------------------------------------------

// The tolerance of equality between floating values and between dates (one millisecond).
double nxSqlFloatTolerance();
double nxSqlDateTolerance();

// The engine's compare flag that ignores case (the key engines' collators know it; a locale
// descriptor never carries it, IGNORE CASE adds it).
constexpr std::uint32_t nxSqlIgnoreCaseFlag = 0x1;

// Three-way comparison: 0 less, 1 equal, 2 greater, 3 when a side is Null. Texts compare by the
// collation of the locale id with the compare flags, by code points when the locale id is 0.
int nxSqlVarCompare(const TVariant& Left, const TVariant& Right, std::uint32_t aLocale, std::uint32_t aFlags);
// The same, but two Nulls are equal (1).
int nxSqlVarCompareNullsEqual(const TVariant& Left, const TVariant& Right, std::uint32_t aLocale,
                              std::uint32_t aFlags);
// Texts by collation: -1, 0, 1.
int nxSqlCompareTexts(const std::string& A, const std::string& B, std::uint32_t aLocale, std::uint32_t aFlags);

bool nxSqlLocalesComparable(TnxLocaleDescriptor* L1, TnxLocaleDescriptor* L2);
bool nxSqlComparableLocale(TnxLocaleDescriptor* L1, TnxLocaleDescriptor* L2, TnxLocaleDescriptor*& aUse);
void nxSqlCompareLocaleId(TnxLocaleDescriptor* L1, TnxLocaleDescriptor* L2, std::uint32_t& aLocale,
                          std::uint32_t& aFlags);

// Whether Value1 stands in the relation to Value2 (false with a Null side). Raises
// "Incompatible locales" for texts of incomparable locales unless the check is skipped.
bool nxSqlCompareVariants(TnxSqlRelOp aOp, const TVariant& Value1, const TVariant& Value2,
                          TnxLocaleDescriptor* Locale1, TnxLocaleDescriptor* Locale2, bool Pad1, bool Pad2,
                          bool SkipLocaleCheck);

// ---- Hashing ---------------------------------------------------------------------------------------

std::uint32_t nxSqlHashBytes(const std::uint8_t* aData, std::size_t aLen);
// Values equal under the locale hash alike (texts hash their collation sort key).
std::uint32_t nxSqlHashVariant(const TVariant& aValue, TnxLocaleDescriptor* aLocale);
// The collation sort key of a text.
std::string nxSqlSortKey(const std::string& aText, std::uint32_t aLocale, std::uint32_t aFlags);

// ---- Arithmetic ------------------------------------------------------------------------------------

// Integer kinds of SQL values (Boolean is not one).
bool nxSqlIsIntegerKind(const TVariant& V);
// The general arithmetic of SQL values: integers stay exact 64-bit integers (a result beyond them
// becomes an exact decimal), currency stays currency, any floating operand makes a double, two
// texts add by concatenation, a text against a number is read as a number. Null in, Null out.
TVariant nxSqlAdd(const TVariant& A, const TVariant& B);
TVariant nxSqlSubtract(const TVariant& A, const TVariant& B);
TVariant nxSqlMultiply(const TVariant& A, const TVariant& B);
// Integer kinds divide truncating toward zero; anything else gives the real quotient. The caller
// has refused a zero divisor.
TVariant nxSqlDivide(const TVariant& A, const TVariant& B);
TVariant nxSqlNegate(const TVariant& A);
// Whether a value equals zero by number (0, 0.0, a zero currency or decimal).
bool nxSqlIsZero(const TVariant& V);
// A number read from a text with "." as the decimal point (exact decimal, integer or double);
// raises EVariantError when the text is no number.
TVariant nxSqlTextToNumber(const std::string& S);
// The bytes of a value for byte concatenation: a byte array's bytes, else its text in Windows-1250.
TBytes nxSqlValueBytes(const TVariant& V);

// ---- Numbers without variants ----------------------------------------------------------------------

// A value of the typed path of evaluation: Null, an integer (every integer kind of a value but
// UInt64, as 64 bits) or a double. Columns, literals and arithmetic of numeric types compute with
// these instead of variants; each routine below gives exactly what its variant routine gives, or
// declines (false) where that routine would leave these kinds (an integer overflow becoming a
// decimal, a zero divisor raising its error, a NaN against an integer): the caller then takes the
// variant routine for that value.
struct TnxSqlNumber {
  enum TKind : std::uint8_t { nkNull, nkInt, nkDouble };
  TKind Kind = nkNull;
  std::int64_t Int = 0;
  double Dbl = 0;
};
// The number a value is; false for a value of another kind.
bool nxSqlNumberOf(const TVariant& V, TnxSqlNumber& N);
// nxSqlAdd, nxSqlSubtract, nxSqlMultiply (aOp '+', '-', '*') and nxSqlDivide ('/'), Null in, Null out.
bool nxSqlNumberArith(char aOp, const TnxSqlNumber& A, const TnxSqlNumber& B, TnxSqlNumber& R);
// nxSqlNegate.
bool nxSqlNumberNegate(TnxSqlNumber& N);
// The sum, difference or product (aOp '+', '-', '*') of two integers; false on overflow, which the
// variant routine makes an exact decimal.
inline bool nxSqlIntArith(char aOp, const TnxSqlNumber& A, const TnxSqlNumber& B, TnxSqlNumber& R) {
  long long r = 0;
  const bool over = aOp == '+'   ? __builtin_add_overflow(A.Int, B.Int, &r)
                    : aOp == '-' ? __builtin_sub_overflow(A.Int, B.Int, &r)
                                 : __builtin_mul_overflow(A.Int, B.Int, &r);
  if (over) return false;
  R.Kind = TnxSqlNumber::nkInt;
  R.Int = r;
  return true;
}
// nxSqlCompareVariants for the relational operators =, <>, <, <=, >, >= of two numbers that are
// not Null.
bool nxSqlNumberRelation(TnxSqlRelOp aOp, const TnxSqlNumber& A, const TnxSqlNumber& B, bool& aResult);
// The field types whose values are such numbers (a column of them reads as one).
bool nxSqlIsNumberType(TnxFieldType t);
// The value of a field buffer of such a type (nxFieldBufferToVariant's reading); false for another
// type or a buffer too short.
// Inline: every row of a filter or a set operation reads its number columns through it.
inline bool nxSqlNumberOfField(TnxFieldType aType, const std::uint8_t* aBuffer, std::int32_t aLength, TnxSqlNumber& N) {
  auto read = [&](auto aSample) {
    decltype(aSample) v;
    std::memcpy(&v, aBuffer, sizeof v);
    return v;
  };
  auto fits = [&](std::int32_t aBytes) { return aLength >= aBytes; };
  N.Kind = TnxSqlNumber::nkInt;
  switch (aType) {
    case nxtByte: if (!fits(1)) return false; N.Int = aBuffer[0]; return true;
    case nxtInt8: if (!fits(1)) return false; N.Int = static_cast<std::int8_t>(aBuffer[0]); return true;
    case nxtWord16: if (!fits(2)) return false; N.Int = read(std::uint16_t()); return true;
    case nxtInt16: if (!fits(2)) return false; N.Int = read(std::int16_t()); return true;
    case nxtInt32: if (!fits(4)) return false; N.Int = read(std::int32_t()); return true;
    case nxtInt64: if (!fits(8)) return false; N.Int = read(std::int64_t()); return true;
    case nxtWord32: case nxtAutoInc: case nxtRecRev: {
      // Read as an integer below 2^31, else as a double (as the variant reading does).
      if (!fits(4)) return false;
      const std::uint32_t v = read(std::uint32_t());
      if (v < 2147483648u) {
        N.Int = static_cast<std::int64_t>(v);
      } else {
        N.Kind = TnxSqlNumber::nkDouble;
        N.Dbl = static_cast<double>(v);
      }
      return true;
    }
    case nxtSingle:
      if (!fits(4)) return false;
      N.Kind = TnxSqlNumber::nkDouble;
      N.Dbl = static_cast<double>(read(float()));
      return true;
    case nxtDouble:
      if (!fits(8)) return false;
      N.Kind = TnxSqlNumber::nkDouble;
      N.Dbl = read(double());
      return true;
    default:
      return false;
  }
}

// ---- Text search (positions count characters) --------------------------------------------------------

std::int32_t nxSqlStrPos(const std::u32string& Sub, const std::u32string& S);
bool nxSqlMatchAt(const char32_t* Piece, std::int32_t Length, const std::u32string& Text, std::int32_t Index,
                  std::int32_t Available);
bool nxSqlMatchAtWild(const char32_t* Piece, const char32_t* Mask, std::int32_t Length, const std::u32string& Text,
                      std::int32_t Index, std::int32_t Available);
std::int32_t nxSqlFind(const char32_t* Piece, std::int32_t Length, const std::u32string& Text, std::int32_t Index);
std::int32_t nxSqlFindWild(const char32_t* Piece, const char32_t* Mask, std::int32_t Length, const std::u32string& Text,
                           std::int32_t Index);
std::string nxSqlTrimRightSpaces(const std::string& S);
std::u32string nxSqlToU32(const std::string& S);
std::string nxSqlFromU32(const std::u32string& S);
// Upper and lower case of each character alone (the length never changes).
std::u32string nxSqlUpperChars(const std::u32string& S);
std::u32string nxSqlLowerChars(const std::u32string& S);
std::string nxSqlUpperText(const std::string& S);
std::string nxSqlLowerText(const std::string& S);

// ---- Dates -----------------------------------------------------------------------------------------

TDateTime nxSqlAddTimeParts(TDateTime DateTime, std::int32_t Hours, std::int32_t Minutes, std::int32_t Seconds,
                            std::int32_t MSecs);
// The month increment of the calendar: the day is clamped to the last day of the new month.
TDateTime nxSqlIncMonth(TDateTime DateTime, std::int32_t Months);

void nxSqlSortDoubles(std::vector<double>& A, std::int32_t First, std::int32_t Last);
void nxSqlSortVariants(std::vector<TVariant>& A, std::int32_t First, std::int32_t Last);

}  // namespace korvi
