#pragma once
// TVariant: the Pascal Variant as a value type. It keeps Unassigned (varEmpty) and Null apart,
// holds one of the Pascal simple types, text (UTF-8), bytes or an exact decimal number, and
// converts between them as Pascal's Variants do, with the Czech number and date formats.
//
// Conversions (the As... getters):
// - Unassigned reads as "", 0, false, an empty byte array; Null raises EVariantError
//   "Variant typu (Null) nelze převést na typ (...)" (VarToStr gives "" for it).
// - Boolean reads as -1 / 0 and "True" / "False"; text reads as a Boolean when it says
//   True or False (any case) or is a number (non-zero is true).
// - Numbers become text in the Czech format (FloatToStr, CurrToStr, DateTimeToStr); text becomes
//   a number by the Czech format, exactly where the text is a plain decimal number.
// - Narrowing to an integer rounds half to even (Double, Currency, Decimal, fractional text);
//   a value beyond the target's range raises EVariantError.
// - Text and bytes convert byte for byte; other kinds have no byte form.
//
// Comparison (VarCompareValue) is exact across all numeric kinds: Boolean (-1 / 0), integers,
// Single, Double, Date, Currency and Decimal are compared by their exact values, so the double
// 0.1 is not equal to the decimal 0.1 (it is 0.1000000000000000055...).

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "rtl/CodePage.h"
#include "rtl/DateTime.h"
#include "rtl/Exceptions.h"
#include "rtl/SysUtils.h"

namespace korvi {

// An exact decimal number kept as normalised text: an optional "-", the integer digits without
// leading zeros, and "." with the fraction digits without trailing zeros ("-123.45", "0.001",
// "7"); zero is "0". Used for the database engine's BCD values.
class TDecimalText {
public:
  TDecimalText() = default;  // zero
  // Accepts [+|-] digits ["." digits] (also ".5" and "5."); no blanks, no exponent.
  // Raises EConvertError for anything else.
  explicit TDecimalText(std::string_view text);
  static bool TryParse(std::string_view text, TDecimalText& value);

  static TDecimalText FromInt64(std::int64_t value);
  static TDecimalText FromUInt64(std::uint64_t value);
  static TDecimalText FromCurrency(Currency value);
  // The shortest decimal that reads back as the same double; false for NaN and infinities.
  static bool TryFromDouble(double value, TDecimalText& result);
  // The exact value of the double (every finite double is a finite decimal fraction).
  static bool TryFromDoubleExact(double value, TDecimalText& result);

  const std::string& Text() const { return FText; }
  bool IsNegative() const { return FText[0] == '-'; }
  bool IsZero() const { return FText == "0"; }

  // Compares by value: < 0, 0, > 0.
  static int Compare(const TDecimalText& a, const TDecimalText& b);
  friend bool operator==(const TDecimalText& a, const TDecimalText& b) { return a.FText == b.FText; }
  friend std::strong_ordering operator<=>(const TDecimalText& a, const TDecimalText& b) {
    return Compare(a, b) <=> 0;
  }

private:
  std::string FText = "0";
};

enum TVarType : std::uint16_t {
  varEmpty = 0x0000,
  varNull = 0x0001,
  varSmallint = 0x0002,
  varInteger = 0x0003,
  varSingle = 0x0004,
  varDouble = 0x0005,
  varCurrency = 0x0006,
  varDate = 0x0007,
  varBoolean = 0x000B,
  varDecimal = 0x000E,
  varShortInt = 0x0010,
  varByte = 0x0011,
  varWord = 0x0012,
  varLongWord = 0x0013,
  varInt64 = 0x0014,
  varUInt64 = 0x0015,
  varString = 0x0100,
  varBytes = 0x2011,  // the Pascal array of Byte
};

// "Empty", "Null", "Integer", "String", ... as Pascal names the types.
std::string VarTypeAsText(TVarType type);

enum TVariantRelationship { vrEqual, vrLessThan, vrGreaterThan, vrNotEqual };

class TVariant;
// Null equals Null and differs from everything else (vrNotEqual); Unassigned stands for 0 or ""
// against a value of another kind. Text against text uses AnsiCompareStr. Text against a number
// is read as a number and raises EVariantError when it is none: as a Boolean against a Boolean,
// as a date (or a number) against a Date, rounded to the precision of a Single or a Double against
// those (so "0,1" equals the double 0.1), exactly against integers, Currency and Decimal.
// Bytes compare bytewise (text too, against bytes). A NaN is vrNotEqual to everything.
TVariantRelationship VarCompareValue(const TVariant& a, const TVariant& b);

class TVariant {
public:
  TVariant() = default;  // Unassigned
  TVariant(bool value) : FValue(std::in_place_type<bool>, value) {}
  TVariant(signed char value) : FValue(std::in_place_type<std::int8_t>, value) {}
  TVariant(short value) : FValue(std::in_place_type<std::int16_t>, value) {}
  TVariant(int value) : FValue(std::in_place_type<std::int32_t>, value) {}
  TVariant(long value) : FValue(std::in_place_type<std::int64_t>, value) {}
  TVariant(long long value) : FValue(std::in_place_type<std::int64_t>, value) {}
  TVariant(unsigned char value) : FValue(std::in_place_type<std::uint8_t>, value) {}
  TVariant(unsigned short value) : FValue(std::in_place_type<std::uint16_t>, value) {}
  TVariant(unsigned int value) : FValue(std::in_place_type<std::uint32_t>, value) {}
  TVariant(unsigned long value) : FValue(std::in_place_type<std::uint64_t>, value) {}
  TVariant(unsigned long long value) : FValue(std::in_place_type<std::uint64_t>, value) {}
  TVariant(float value) : FValue(std::in_place_type<float>, value) {}
  TVariant(double value) : FValue(std::in_place_type<double>, value) {}
  TVariant(const char* value) : FValue(std::in_place_type<std::string>, value ? value : "") {}
  TVariant(std::string value) : FValue(std::in_place_type<std::string>, std::move(value)) {}
  TVariant(std::string_view value) : FValue(std::in_place_type<std::string>, value) {}
  TVariant(TBytes value) : FValue(std::in_place_type<TBytes>, std::move(value)) {}
  TVariant(const TDecimalText& value) : FValue(std::in_place_type<TDecimalText>, value) {}
  // A char is no number, and a pointer would silently become a Boolean.
  TVariant(char) = delete;
  TVariant(const void*) = delete;
  TVariant(std::nullptr_t) = delete;

  static TVariant Null();
  static TVariant Unassigned() { return TVariant(); }
  // Currency and Date share their representation with Int64 and Double: say which is meant.
  static TVariant FromCurrency(Currency value);
  static TVariant FromDate(TDateTime value);
  // Raises EConvertError for a text that is no decimal number (see TDecimalText).
  static TVariant FromDecimal(std::string_view text);

  TVarType VarType() const;
  bool IsNull() const { return FValue.index() == 1; }
  bool IsEmpty() const { return FValue.index() == 0; }
  // Boolean, the integers, Single, Double, Currency, Date and Decimal.
  bool IsNumeric() const;
  bool IsOrdinal() const;  // Boolean and the integers
  bool IsFloat() const;    // Single, Double, Currency, Date
  bool IsString() const { return VarType() == varString; }

  bool AsBoolean() const;
  std::int32_t AsInteger() const;
  std::int64_t AsInt64() const;
  std::uint64_t AsUInt64() const;
  double AsDouble() const;
  Currency AsCurrency() const;
  TDateTime AsDateTime() const;
  std::string AsString() const;
  // The text a string variant holds, without a copy (AsString's text); null for any other kind.
  const std::string* StringIf() const { return std::get_if<std::string>(&FValue); }
  TBytes AsBytes() const;
  TDecimalText AsDecimal() const;

  // Equal when VarCompareValue says vrEqual; raises as it does.
  friend bool operator==(const TVariant& a, const TVariant& b) {
    return VarCompareValue(a, b) == vrEqual;
  }
  friend bool operator!=(const TVariant& a, const TVariant& b) { return !(a == b); }

private:
  struct TNullTag {};
  struct TCurrencyValue {
    Currency Value;
  };
  struct TDateValue {
    TDateTime Value;
  };
  // The order of the alternatives is the order of kKinds in Variant.cpp.
  std::variant<std::monostate, TNullTag, bool, std::int8_t, std::int16_t, std::int32_t,
               std::int64_t, std::uint8_t, std::uint16_t, std::uint32_t, std::uint64_t, float,
               double, TCurrencyValue, TDateValue, std::string, TBytes, TDecimalText>
      FValue;

  friend struct TVariantAccess;
};

// The text of a variant; Null gives "" (VarToStr) or `def` (VarToStrDef; Unassigned gives "").
std::string VarToStr(const TVariant& v);
std::string VarToStrDef(const TVariant& v, const std::string& def);
inline bool VarIsNull(const TVariant& v) { return v.IsNull(); }
inline bool VarIsEmpty(const TVariant& v) { return v.IsEmpty(); }

// The Pascal VarSameValue: Unassigned only with Unassigned, Null only with Null, otherwise
// VarCompareValue(a, b) == vrEqual (raising as it does).
bool VarSameValue(const TVariant& a, const TVariant& b);

}  // namespace korvi
