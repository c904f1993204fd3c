#include "rtl/Variant.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>

#include "rtl/DateTime.h"
#include "rtl/SysUtils.h"

namespace korvi {

void PrintToVariant(const TVariant& v, std::ostream* os) {
  *os << VarTypeAsText(v.VarType());
  if (!v.IsNull() && v.VarType() != varBytes) *os << "(" << v.AsString() << ")";
}

namespace {

constexpr std::int64_t I64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::uint64_t U64Max = std::numeric_limits<std::uint64_t>::max();

// ---------------------------------------------------------------------------------------------
// TDecimalText

TEST(DecimalText, NormalisesValidText) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"-123.4500", "-123.45"}, {"+0.0", "0"}, {"-0", "0"},          {"-0.000", "0"},
      {"007", "7"},             {".5", "0.5"}, {"5.", "5"},          {"-.050", "-0.05"},
      {"000.000", "0"},         {"10", "10"},  {"100.001", "100.001"},
      {"123456789012345678901234567890.0000000000000000001", "123456789012345678901234567890.0000000000000000001"},
  };
  for (const auto& c : cases) {
    TDecimalText d;
    ASSERT_TRUE(TDecimalText::TryParse(c.in, d)) << c.in;
    EXPECT_EQ(d.Text(), c.out) << c.in;
    EXPECT_EQ(TDecimalText(c.in).Text(), c.out);
  }
}

TEST(DecimalText, RefusesMalformedText) {
  for (const char* bad : {"", "-", "+", ".", "-.", "1.2.3", "1e5", " 1", "1 ", "1,5", "abc", "--1",
                          "+-1", "0x10", "1_000"}) {
    TDecimalText d(TDecimalText("42"));
    EXPECT_FALSE(TDecimalText::TryParse(bad, d)) << bad;
    EXPECT_EQ(d.Text(), "42") << "a refused text leaves the value alone";
    EXPECT_THROW(TDecimalText{std::string_view(bad)}, EConvertError) << bad;
  }
  EXPECT_THROW(TVariant::FromDecimal("1,5"), EConvertError);
}

TEST(DecimalText, ComparesByValue) {
  const struct {
    const char* a;
    const char* b;
    int expected;
  } cases[] = {
      {"1.5", "1.50", 0},         {"-2", "-10", 1},           {"0.001", "0.0009", 1},
      {"10", "9.99", 1},          {"-0.5", "0", -1},          {"123.456", "123.4561", -1},
      {"0.5", "0.51", -1},        {"0.6", "0.51", 1},         {"-0.6", "-0.51", -1},
      {"99999999999999999999", "100000000000000000000", -1}, {"0", "-0.0", 0},
  };
  for (const auto& c : cases) {
    const TDecimalText a(c.a), b(c.b);
    EXPECT_EQ(TDecimalText::Compare(a, b), c.expected) << c.a << " vs " << c.b;
    EXPECT_EQ(TDecimalText::Compare(b, a), -c.expected) << c.b << " vs " << c.a;
    EXPECT_EQ(a == b, c.expected == 0);
    EXPECT_EQ(a < b, c.expected < 0);
  }
}

TEST(DecimalText, FromOtherNumbers) {
  EXPECT_EQ(TDecimalText::FromCurrency(-5).Text(), "-0.0005");
  EXPECT_EQ(TDecimalText::FromCurrency(150000).Text(), "15");
  EXPECT_EQ(TDecimalText::FromCurrency(std::numeric_limits<Currency>::min()).Text(),
            "-922337203685477.5808");
  EXPECT_EQ(TDecimalText::FromInt64(std::numeric_limits<std::int64_t>::min()).Text(),
            "-9223372036854775808");
  EXPECT_EQ(TDecimalText::FromUInt64(U64Max).Text(), "18446744073709551615");
  TDecimalText d;
  ASSERT_TRUE(TDecimalText::TryFromDouble(0.1, d));
  EXPECT_EQ(d.Text(), "0.1");
  ASSERT_TRUE(TDecimalText::TryFromDouble(-1e20, d));
  EXPECT_EQ(d.Text(), "-100000000000000000000");
  ASSERT_TRUE(TDecimalText::TryFromDoubleExact(0.1, d));
  EXPECT_EQ(d.Text(), "0.1000000000000000055511151231257827021181583404541015625");
  ASSERT_TRUE(TDecimalText::TryFromDoubleExact(std::ldexp(1.0, -1074), d));
  EXPECT_EQ(d.Text().size(), 2u + 1074u);  // "0." and every digit of the smallest double
  EXPECT_EQ(d.Text().back(), '5');
  EXPECT_FALSE(TDecimalText::TryFromDouble(std::numeric_limits<double>::quiet_NaN(), d));
  EXPECT_FALSE(TDecimalText::TryFromDoubleExact(std::numeric_limits<double>::infinity(), d));
}

// ---------------------------------------------------------------------------------------------
// Kinds

TEST(Variant, KindsOfTheConstructors) {
  const struct {
    TVariant v;
    TVarType type;
    bool numeric;
    bool ordinal;
    bool isFloat;
  } cases[] = {
      {TVariant(), varEmpty, false, false, false},
      {TVariant::Null(), varNull, false, false, false},
      {TVariant(true), varBoolean, true, true, false},
      {TVariant(std::int8_t(-1)), varShortInt, true, true, false},
      {TVariant(std::int16_t(1)), varSmallint, true, true, false},
      {TVariant(1), varInteger, true, true, false},
      {TVariant(std::int64_t(1)), varInt64, true, true, false},
      {TVariant(1LL), varInt64, true, true, false},
      {TVariant(std::uint8_t(1)), varByte, true, true, false},
      {TVariant(std::uint16_t(1)), varWord, true, true, false},
      {TVariant(1u), varLongWord, true, true, false},
      {TVariant(std::uint64_t(1)), varUInt64, true, true, false},
      {TVariant(1ULL), varUInt64, true, true, false},
      {TVariant(1.0f), varSingle, true, false, true},
      {TVariant(1.0), varDouble, true, false, true},
      {TVariant::FromCurrency(10000), varCurrency, true, false, true},
      {TVariant::FromDate(1.0), varDate, true, false, true},
      {TVariant("a"), varString, false, false, false},
      {TVariant(std::string("a")), varString, false, false, false},
      {TVariant(std::string_view("a")), varString, false, false, false},
      {TVariant(TBytes{1}), varBytes, false, false, false},
      {TVariant::FromDecimal("1.5"), varDecimal, true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(VarTypeAsText(c.type));
    EXPECT_EQ(c.v.VarType(), c.type);
    EXPECT_EQ(c.v.IsNumeric(), c.numeric);
    EXPECT_EQ(c.v.IsOrdinal(), c.ordinal);
    EXPECT_EQ(c.v.IsFloat(), c.isFloat);
    EXPECT_EQ(c.v.IsNull(), c.type == varNull);
    EXPECT_EQ(c.v.IsEmpty(), c.type == varEmpty);
    EXPECT_EQ(c.v.IsString(), c.type == varString);
  }
  // Copies are independent values.
  TVariant a("text");
  TVariant b = a;
  a = TVariant(5);
  EXPECT_EQ(b.AsString(), "text");
  EXPECT_EQ(a.AsInteger(), 5);
}

// ---------------------------------------------------------------------------------------------
// Conversions: every kind to every target.

enum TTarget { tBoolean, tInteger, tInt64, tUInt64, tDouble, tCurrency, tDate, tString, tBytes, tDecimal };
constexpr int TargetCount = 10;
const char* const TargetNames[TargetCount] = {"Boolean",  "Integer", "Int64",  "UInt64", "Double",
                                              "Currency", "Date",    "String", "Bytes",  "Decimal"};

std::string DoubleText(double d) {
  if (std::isnan(d)) return "nan";
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, d);
  return std::string(buf, r.ptr);
}

std::string HexVariant(const TBytes& b) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  for (std::uint8_t x : b) {
    if (!s.empty()) s += ' ';
    s += digits[x >> 4];
    s += digits[x & 15];
  }
  return s;
}

// The result as text, or "!" and the message of the EVariantError raised.
std::string Convert(const TVariant& v, int target) {
  try {
    switch (target) {
      case tBoolean: return v.AsBoolean() ? "true" : "false";
      case tInteger: return std::to_string(v.AsInteger());
      case tInt64: return std::to_string(v.AsInt64());
      case tUInt64: return std::to_string(v.AsUInt64());
      case tDouble: return DoubleText(v.AsDouble());
      case tCurrency: return std::to_string(v.AsCurrency());
      case tDate: return DoubleText(v.AsDateTime());
      case tString: return v.AsString();
      case tBytes: return HexVariant(v.AsBytes());
      case tDecimal: return v.AsDecimal().Text();
    }
  } catch (const EVariantError& e) {
    return std::string("!") + e.what();
  }
  return "?";
}

// Expected errors, spelled as the messages the user sees.
std::string Cast(const std::string& from, const std::string& to) {
  return "!Variant typu (" + from + ") nelze převést na typ (" + to + ")";
}
std::string Over(const std::string& from, const std::string& to) {
  return Cast(from, to) + ": hodnota je mimo rozsah";
}

struct TConversionRow {
  const char* name;
  TVariant v;
  std::string expected[TargetCount];
};

TEST(Variant, ConversionTable) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::string N = "Null";
  const TConversionRow rows[] = {
      {"Unassigned", TVariant(), {"false", "0", "0", "0", "0", "0", "0", "", "", "0"}},
      {"Null", TVariant::Null(),
       {Cast(N, "Boolean"), Cast(N, "Integer"), Cast(N, "Int64"), Cast(N, "UInt64"), Cast(N, "Double"),
        Cast(N, "Currency"), Cast(N, "Date"), Cast(N, "String"), Cast(N, "Bytes"), Cast(N, "Decimal")}},
      {"True", TVariant(true),
       {"true", "-1", "-1", Over("Boolean", "UInt64"), "-1", "-10000", "-1", "True",
        Cast("Boolean", "Bytes"), "-1"}},
      {"False", TVariant(false),
       {"false", "0", "0", "0", "0", "0", "0", "False", Cast("Boolean", "Bytes"), "0"}},
      {"ShortInt", TVariant(std::int8_t(-5)),
       {"true", "-5", "-5", Over("ShortInt", "UInt64"), "-5", "-50000", "-5", "-5",
        Cast("ShortInt", "Bytes"), "-5"}},
      {"Smallint", TVariant(std::int16_t(300)),
       {"true", "300", "300", "300", "300", "3000000", "300", "300", Cast("Smallint", "Bytes"), "300"}},
      {"Integer", TVariant(std::numeric_limits<std::int32_t>::min()),
       {"true", "-2147483648", "-2147483648", Over("Integer", "UInt64"), "-2147483648",
        "-21474836480000", "-2147483648", "-2147483648", Cast("Integer", "Bytes"), "-2147483648"}},
      {"Int64 2^40", TVariant(std::int64_t(1) << 40),
       {"true", Over("Int64", "Integer"), "1099511627776", "1099511627776", "1099511627776",
        "10995116277760000", "1099511627776", "1099511627776", Cast("Int64", "Bytes"), "1099511627776"}},
      {"Int64 max", TVariant(I64Max),
       {"true", Over("Int64", "Integer"), "9223372036854775807", "9223372036854775807",
        "9223372036854775808", Over("Int64", "Currency"), "9223372036854775808",
        "9223372036854775807", Cast("Int64", "Bytes"), "9223372036854775807"}},
      {"Byte", TVariant(std::uint8_t(200)),
       {"true", "200", "200", "200", "200", "2000000", "200", "200", Cast("Byte", "Bytes"), "200"}},
      {"Word", TVariant(std::uint16_t(65535)),
       {"true", "65535", "65535", "65535", "65535", "655350000", "65535", "65535", Cast("Word", "Bytes"),
        "65535"}},
      {"LongWord", TVariant(4294967295u),
       {"true", Over("LongWord", "Integer"), "4294967295", "4294967295", "4294967295",
        "42949672950000", "4294967295", "4294967295", Cast("LongWord", "Bytes"), "4294967295"}},
      {"UInt64 max", TVariant(U64Max),
       {"true", Over("UInt64", "Integer"), Over("UInt64", "Int64"), "18446744073709551615",
        "18446744073709551616", Over("UInt64", "Currency"), "18446744073709551616",
        "18446744073709551615", Cast("UInt64", "Bytes"), "18446744073709551615"}},
      {"Single 0.1", TVariant(0.1f),
       {"true", "0", "0", "0", "0.10000000149011612", "1000", "0.10000000149011612", "0,1",
        Cast("Single", "Bytes"), "0.1"}},
      {"Single 2.5", TVariant(2.5f),
       {"true", "2", "2", "2", "2.5", "25000", "2.5", "2,5", Cast("Single", "Bytes"), "2.5"}},
      {"Double -3.5", TVariant(-3.5),
       {"true", "-4", "-4", Over("Double", "UInt64"), "-3.5", "-35000", "-3.5", "-3,5",
        Cast("Double", "Bytes"), "-3.5"}},
      {"Double 1e20", TVariant(1e20),
       {"true", Over("Double", "Integer"), Over("Double", "Int64"), Over("Double", "UInt64"), "1e+20",
        Over("Double", "Currency"), "1e+20", "1E20", Cast("Double", "Bytes"), "100000000000000000000"}},
      {"Double NaN", TVariant(nan),
       {"true", Over("Double", "Integer"), Over("Double", "Int64"), Over("Double", "UInt64"), "nan",
        Over("Double", "Currency"), "nan", "NAN", Cast("Double", "Bytes"), Over("Double", "Decimal")}},
      {"Currency 1.2345", TVariant::FromCurrency(12345),
       {"true", "1", "1", "1", "1.2345", "12345", "1.2345", "1,2345", Cast("Currency", "Bytes"), "1.2345"}},
      {"Currency -2.5", TVariant::FromCurrency(-25000),
       {"true", "-2", "-2", Over("Currency", "UInt64"), "-2.5", "-25000", "-2.5", "-2,5",
        Cast("Currency", "Bytes"), "-2.5"}},
      {"Date", TVariant::FromDate(45356.5),
       {"true", "45356", "45356", "45356", "45356.5", "453565000", "45356.5", "05.03.2024 12:00:00",
        Cast("Date", "Bytes"), "45356.5"}},
      {"String 12,5", TVariant("12,5"),
       {"true", "12", "12", "12", "12.5", "125000", Cast("String", "Date"), "12,5", "31 32 2c 35", "12.5"}},
      {"String 13,5", TVariant(" 13,5 "),
       {"true", "14", "14", "14", "13.5", "135000", Cast("String", "Date"), " 13,5 ",
        "20 31 33 2c 35 20", "13.5"}},
      {"String True", TVariant("tRuE"),
       {"true", Cast("String", "Integer"), Cast("String", "Int64"), Cast("String", "UInt64"),
        Cast("String", "Double"), Cast("String", "Currency"), Cast("String", "Date"), "tRuE",
        "74 52 75 45", Cast("String", "Decimal")}},
      {"String False", TVariant("False"),
       {"false", Cast("String", "Integer"), Cast("String", "Int64"), Cast("String", "UInt64"),
        Cast("String", "Double"), Cast("String", "Currency"), Cast("String", "Date"), "False",
        "46 61 6c 73 65", Cast("String", "Decimal")}},
      {"String empty", TVariant(""),
       {Cast("String", "Boolean"), Cast("String", "Integer"), Cast("String", "Int64"),
        Cast("String", "UInt64"), Cast("String", "Double"), Cast("String", "Currency"),
        Cast("String", "Date"), "", "", Cast("String", "Decimal")}},
      {"String date", TVariant("5.3.2024"),
       {Cast("String", "Boolean"), Cast("String", "Integer"), Cast("String", "Int64"),
        Cast("String", "UInt64"), Cast("String", "Double"), Cast("String", "Currency"), "45356",
        "5.3.2024", "35 2e 33 2e 32 30 32 34", Cast("String", "Decimal")}},
      {"String hex", TVariant("$FF"),
       {Cast("String", "Boolean"), "255", "255", "255", Cast("String", "Double"),
        Cast("String", "Currency"), Cast("String", "Date"), "$FF", "24 46 46", Cast("String", "Decimal")}},
      {"String big", TVariant("99999999999"),
       {"true", Over("String", "Integer"), "99999999999", "99999999999", "99999999999",
        "999999999990000", Cast("String", "Date"), "99999999999", "39 39 39 39 39 39 39 39 39 39 39",
        "99999999999"}},
      {"String -1", TVariant("-1"),
       {"true", "-1", "-1", Over("String", "UInt64"), "-1", "-10000", Cast("String", "Date"), "-1",
        "2d 31", "-1"}},
      {"String exponent", TVariant("1,5E3"),
       {"true", "1500", "1500", "1500", "1500", "15000000", Cast("String", "Date"), "1,5E3",
        "31 2c 35 45 33", "1500"}},
      {"String huge", TVariant("123456789012345678901234567890"),
       {"true", Over("String", "Integer"), Over("String", "Int64"), Over("String", "UInt64"),
        "1.2345678901234568e+29", Over("String", "Currency"), Cast("String", "Date"),
        "123456789012345678901234567890",
        "31 32 33 34 35 36 37 38 39 30 31 32 33 34 35 36 37 38 39 30 31 32 33 34 35 36 37 38 39 30",
        "123456789012345678901234567890"}},
      {"Bytes", TVariant(TBytes{0x61, 0x62}),
       {Cast("Bytes", "Boolean"), Cast("Bytes", "Integer"), Cast("Bytes", "Int64"), Cast("Bytes", "UInt64"),
        Cast("Bytes", "Double"), Cast("Bytes", "Currency"), Cast("Bytes", "Date"), "ab", "61 62",
        Cast("Bytes", "Decimal")}},
      {"Decimal -123.45", TVariant::FromDecimal("-123.4500"),
       {"true", "-123", "-123", Over("Decimal", "UInt64"), "-123.45", "-1234500", "-123.45", "-123,45",
        Cast("Decimal", "Bytes"), "-123.45"}},
      {"Decimal huge", TVariant::FromDecimal("99999999999999999999999.5"),
       {"true", Over("Decimal", "Integer"), Over("Decimal", "Int64"), Over("Decimal", "UInt64"), "1e+23",
        Over("Decimal", "Currency"), "1e+23", "99999999999999999999999,5", Cast("Decimal", "Bytes"),
        "99999999999999999999999.5"}},
      {"Decimal zero", TVariant::FromDecimal("-0.000"),
       {"false", "0", "0", "0", "0", "0", "0", "0", Cast("Decimal", "Bytes"), "0"}},
  };
  for (const auto& row : rows) {
    for (int t = 0; t < TargetCount; ++t) {
      EXPECT_EQ(Convert(row.v, t), row.expected[t]) << row.name << " -> " << TargetNames[t];
    }
  }
}

TEST(Variant, NarrowingRoundsHalfToEven) {
  const struct {
    TVariant v;
    std::int64_t expected;
  } cases[] = {
      {TVariant(0.5), 0},
      {TVariant(1.5), 2},
      {TVariant(2.5), 2},
      {TVariant(-0.5), 0},
      {TVariant(-1.5), -2},
      {TVariant(2.4999999999999996), 2},
      {TVariant(2.5000000000000004), 3},
      {TVariant(4503599627370497.0), 4503599627370497},  // 2^52 + 1: no fraction left to round
      {TVariant::FromCurrency(5000), 0},
      {TVariant::FromCurrency(15000), 2},
      {TVariant::FromCurrency(25001), 3},
      {TVariant::FromCurrency(-35000), -4},
      {TVariant::FromDecimal("2.5"), 2},
      {TVariant::FromDecimal("3.5"), 4},
      {TVariant::FromDecimal("2.50000000000000000000001"), 3},
      {TVariant::FromDecimal("-2.5"), -2},
      {TVariant::FromDate(45356.5), 45356},
      {TVariant("2,5"), 2},
      {TVariant("3,5"), 4},
      {TVariant("-0,5"), 0},
      {TVariant("2,50000000000000000001"), 3},  // exact: a double would read 2.5
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.v.AsInt64(), c.expected) << ::testing::PrintToString(c.v);
  }
  // Currency keeps four decimals, rounding the fifth half to even.
  EXPECT_EQ(TVariant::FromDecimal("0.00005").AsCurrency(), 0);
  EXPECT_EQ(TVariant::FromDecimal("0.00015").AsCurrency(), 2);
  EXPECT_EQ(TVariant::FromDecimal("-922337203685477.5808").AsCurrency(), std::numeric_limits<Currency>::min());
  EXPECT_THROW(TVariant::FromDecimal("922337203685477.5808").AsCurrency(), EVariantError);
  EXPECT_EQ(TVariant("1,00005").AsCurrency(), 10000);
  // Integer range edges.
  EXPECT_EQ(TVariant(2147483647.4).AsInteger(), 2147483647);
  EXPECT_THROW(TVariant(2147483647.5).AsInteger(), EVariantError);
  EXPECT_EQ(TVariant(-2147483648.5).AsInteger(), std::numeric_limits<std::int32_t>::min());
  EXPECT_THROW(TVariant(9223372036854775808.0).AsInt64(), EVariantError);
  EXPECT_EQ(TVariant(-9223372036854775808.0).AsInt64(), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(TVariant(18446744073709549568.0).AsUInt64(), 18446744073709549568ull);
  EXPECT_THROW(TVariant(18446744073709551616.0).AsUInt64(), EVariantError);
  EXPECT_EQ(TVariant("-9223372036854775808").AsInt64(), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(TVariant("18446744073709551615").AsUInt64(), U64Max);
}

TEST(Variant, VarToStrAndDefaults) {
  EXPECT_EQ(VarToStr(TVariant::Null()), "");
  EXPECT_EQ(VarToStr(TVariant()), "");
  EXPECT_EQ(VarToStr(TVariant(1.25)), "1,25");
  EXPECT_EQ(VarToStrDef(TVariant::Null(), "n/a"), "n/a");
  EXPECT_EQ(VarToStrDef(TVariant(), "n/a"), "") << "Unassigned is no Null";
  EXPECT_EQ(VarToStrDef(TVariant(7), "n/a"), "7");
  EXPECT_THROW(TVariant::Null().AsString(), EVariantError);
  EXPECT_EQ(TVariant::FromDate(EncodeDate(2024, 3, 5)).AsString(), "05.03.2024");
  EXPECT_EQ(TVariant::FromCurrency(-15).AsString(), "-0,0015");
  EXPECT_EQ(TVariant(TBytes{}).AsString(), "");
}

// ---------------------------------------------------------------------------------------------
// Comparison

const char* RelName(TVariantRelationship r) {
  switch (r) {
    case vrEqual: return "=";
    case vrLessThan: return "<";
    case vrGreaterThan: return ">";
    case vrNotEqual: return "<>";
  }
  return "?";
}

TEST(Variant, CompareValueTable) {
  const double two53 = 9007199254740992.0;
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* what;
    TVariant a;
    TVariant b;
    TVariantRelationship expected;
  } cases[] = {
      {"Null Null", TVariant::Null(), TVariant::Null(), vrEqual},
      {"Null 0", TVariant::Null(), TVariant(0), vrNotEqual},
      {"0 Null", TVariant(0), TVariant::Null(), vrNotEqual},
      {"Null Unassigned", TVariant::Null(), TVariant(), vrNotEqual},
      {"Null text", TVariant::Null(), TVariant(""), vrNotEqual},
      {"Unassigned Unassigned", TVariant(), TVariant(), vrEqual},
      {"Unassigned 0", TVariant(), TVariant(0), vrEqual},
      {"Unassigned empty text", TVariant(), TVariant(""), vrEqual},
      {"Unassigned text", TVariant(), TVariant("a"), vrLessThan},
      {"text Unassigned", TVariant("a"), TVariant(), vrGreaterThan},
      {"Unassigned -1", TVariant(), TVariant(-1), vrGreaterThan},
      {"Unassigned 0.5", TVariant(), TVariant(0.5), vrLessThan},
      {"Unassigned False", TVariant(), TVariant(false), vrEqual},
      {"Unassigned bytes", TVariant(), TVariant(TBytes{}), vrEqual},
      {"Unassigned decimal", TVariant(), TVariant::FromDecimal("-0.001"), vrGreaterThan},
      // Integers and doubles, exactly.
      {"2^53+1 vs 2^53", TVariant(std::int64_t(9007199254740993)), TVariant(two53), vrGreaterThan},
      {"2^53 vs 2^53", TVariant(std::int64_t(9007199254740992)), TVariant(two53), vrEqual},
      {"2^53 vs 2^53+1", TVariant(two53), TVariant(std::int64_t(9007199254740993)), vrLessThan},
      {"uint64 max vs 2^64", TVariant(U64Max), TVariant(18446744073709551616.0), vrLessThan},
      {"2^63 uint vs double", TVariant(std::uint64_t(1) << 63), TVariant(9223372036854775808.0), vrEqual},
      {"int64 max vs 2^63", TVariant(I64Max), TVariant(9223372036854775808.0), vrLessThan},
      {"-1 vs uint64 max", TVariant(-1), TVariant(U64Max), vrLessThan},
      {"uint64 max vs int64 max", TVariant(U64Max), TVariant(I64Max), vrGreaterThan},
      {"uint64 vs negative double", TVariant(std::uint64_t(0)), TVariant(-0.5), vrGreaterThan},
      {"int vs fraction", TVariant(2), TVariant(2.5), vrLessThan},
      {"negative int vs fraction", TVariant(-3), TVariant(-2.5), vrLessThan},
      {"byte vs word", TVariant(std::uint8_t(7)), TVariant(std::uint16_t(7)), vrEqual},
      // Currency, Decimal, Single, Date.
      {"currency 1.5 vs 1.5", TVariant::FromCurrency(15000), TVariant(1.5), vrEqual},
      {"currency 0.1 vs double 0.1", TVariant::FromCurrency(1000), TVariant(0.1), vrLessThan},
      {"currency vs decimal", TVariant::FromCurrency(1000), TVariant::FromDecimal("0.1"), vrEqual},
      {"currency vs int", TVariant::FromCurrency(-30000), TVariant(-3), vrEqual},
      {"currency max vs int64", TVariant::FromCurrency(I64Max), TVariant(I64Max), vrLessThan},
      {"decimal vs double 0.1", TVariant::FromDecimal("0.1"), TVariant(0.1), vrLessThan},
      {"decimal 2^53+1 vs double", TVariant::FromDecimal("9007199254740993"), TVariant(two53), vrGreaterThan},
      {"decimal vs int64", TVariant::FromDecimal("9223372036854775807"), TVariant(I64Max), vrEqual},
      {"decimal vs uint64", TVariant::FromDecimal("18446744073709551616"), TVariant(U64Max), vrGreaterThan},
      {"decimal vs decimal", TVariant::FromDecimal("1.50"), TVariant::FromDecimal("1.5"), vrEqual},
      {"decimal vs false", TVariant::FromDecimal("-0.5"), TVariant(false), vrLessThan},
      {"true vs -1", TVariant(true), TVariant(-1), vrEqual},
      {"true vs false", TVariant(true), TVariant(false), vrLessThan},
      {"single vs double", TVariant(0.5f), TVariant(0.5), vrEqual},
      {"single 0.1 vs double 0.1", TVariant(0.1f), TVariant(0.1), vrGreaterThan},
      {"date vs double", TVariant::FromDate(45356.5), TVariant(45356.5), vrEqual},
      {"date vs int", TVariant::FromDate(45356.0), TVariant(45356), vrEqual},
      {"inf vs huge decimal", TVariant(inf), TVariant::FromDecimal("1" + std::string(400, '0')), vrGreaterThan},
      {"-inf vs currency", TVariant(-inf), TVariant::FromCurrency(0), vrLessThan},
      {"nan vs nan", TVariant(nan), TVariant(nan), vrNotEqual},
      {"nan vs 1", TVariant(nan), TVariant(1), vrNotEqual},
      {"decimal vs nan", TVariant::FromDecimal("1"), TVariant(nan), vrNotEqual},
      // Text.
      {"abc vs abd", TVariant("abc"), TVariant("abd"), vrLessThan},
      {"a vs A", TVariant("a"), TVariant("A"), vrGreaterThan},
      {"same text", TVariant("čaj"), TVariant(std::string("čaj")), vrEqual},
      {"text 10 vs text 9", TVariant("10"), TVariant("9"), vrLessThan},
      {"text 10 vs 9", TVariant("10"), TVariant(9), vrGreaterThan},
      {"9 vs text 10", TVariant(9), TVariant("10"), vrLessThan},
      {"text 1,5 vs 1.5", TVariant("1,5"), TVariant(1.5), vrEqual},
      {"text 0,1 vs double 0.1", TVariant("0,1"), TVariant(0.1), vrEqual},
      {"text 0,1 vs single 0.1", TVariant("0,1"), TVariant(0.1f), vrEqual},
      {"text 0,1 vs decimal", TVariant(" 0,1 "), TVariant::FromDecimal("0.1"), vrEqual},
      {"text vs currency", TVariant("1,00005"), TVariant::FromCurrency(10000), vrGreaterThan},
      {"text vs uint64", TVariant("18446744073709551615"), TVariant(U64Max), vrEqual},
      {"text 1,5 vs int", TVariant("1,5"), TVariant(2), vrLessThan},
      {"text True vs true", TVariant("True"), TVariant(true), vrEqual},
      {"text 0 vs false", TVariant("0"), TVariant(false), vrEqual},
      {"text date vs date", TVariant("05.03.2024 12:00:00"), TVariant::FromDate(45356.5), vrEqual},
      {"text day vs date", TVariant("5.3.2024"), TVariant::FromDate(45356.5), vrLessThan},
      {"text number vs date", TVariant("45356,5"), TVariant::FromDate(45356.5), vrEqual},
      // Bytes.
      {"bytes prefix", TVariant(TBytes{1, 2}), TVariant(TBytes{1, 2, 0}), vrLessThan},
      {"bytes order", TVariant(TBytes{2}), TVariant(TBytes{1, 9}), vrGreaterThan},
      {"bytes unsigned", TVariant(TBytes{0x80}), TVariant(TBytes{0x7F}), vrGreaterThan},
      {"text vs bytes", TVariant("ab"), TVariant(TBytes{0x61, 0x62}), vrEqual},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(RelName(VarCompareValue(c.a, c.b)), RelName(c.expected)) << c.what;
  }
}

TEST(Variant, CompareRaisesWhenTextIsNoNumber) {
  const struct {
    TVariant a;
    TVariant b;
    const char* message;
  } cases[] = {
      {TVariant("abc"), TVariant(1), "Variant typu (String) nelze převést na typ (Integer)"},
      {TVariant(1.5), TVariant("abc"), "Variant typu (String) nelze převést na typ (Double)"},
      {TVariant("x"), TVariant(true), "Variant typu (String) nelze převést na typ (Boolean)"},
      {TVariant("zítra"), TVariant::FromDate(1), "Variant typu (String) nelze převést na typ (Date)"},
      {TVariant(""), TVariant::FromDecimal("0"), "Variant typu (String) nelze převést na typ (Decimal)"},
      {TVariant(TBytes{1}), TVariant(1), "Variant typu (Bytes) nelze převést na typ (Integer)"},
      {TVariant(1.0), TVariant(TBytes{1}), "Variant typu (Bytes) nelze převést na typ (Double)"},
  };
  for (const auto& c : cases) {
    try {
      VarCompareValue(c.a, c.b);
      ADD_FAILURE() << "no error for " << c.message;
    } catch (const EVariantError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST(Variant, EqualityOperatorsAndSameValue) {
  EXPECT_TRUE(TVariant(1) == TVariant(1.0));
  EXPECT_TRUE(TVariant(std::int64_t(9007199254740993)) != TVariant(9007199254740992.0));
  EXPECT_TRUE(TVariant(5) == 5);
  EXPECT_TRUE(5 == TVariant(std::uint8_t(5)));
  EXPECT_TRUE(TVariant("a") != TVariant("b"));
  EXPECT_TRUE(TVariant::Null() == TVariant::Null());
  EXPECT_TRUE(TVariant::Null() != TVariant());
  EXPECT_TRUE(TVariant() == TVariant(0));
  EXPECT_THROW((void)(TVariant("abc") == TVariant(1)), EVariantError);

  // VarSameValue keeps Unassigned and Null to themselves.
  EXPECT_FALSE(VarSameValue(TVariant(), TVariant(0)));
  EXPECT_FALSE(VarSameValue(TVariant(0), TVariant()));
  EXPECT_TRUE(VarSameValue(TVariant(), TVariant()));
  EXPECT_TRUE(VarSameValue(TVariant::Null(), TVariant::Null()));
  EXPECT_FALSE(VarSameValue(TVariant::Null(), TVariant()));
  EXPECT_FALSE(VarSameValue(TVariant(1), TVariant::Null()));
  EXPECT_TRUE(VarSameValue(TVariant::FromCurrency(25000), TVariant::FromDecimal("2.5")));
  EXPECT_FALSE(VarSameValue(TVariant(std::numeric_limits<double>::quiet_NaN()),
                            TVariant(std::numeric_limits<double>::quiet_NaN())));
}

TEST(Variant, TextComparisonUsesTheLocaleHook) {
  SetLocaleCompareHook([](std::string_view a, std::string_view b, bool) { return -a.compare(b); });
  const TVariantRelationship r = VarCompareValue(TVariant("a"), TVariant("b"));
  SetLocaleCompareHook(nullptr);
  EXPECT_EQ(r, vrGreaterThan);
}

}  // namespace
}  // namespace korvi
