#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "rtl/Exceptions.h"
#include "rtl/Locale.h"
#include "rtl/SysUtils.h"

using namespace korvi;

namespace {

const TFormatSettings& Cz() { return CzechFormatSettings(); }
const TFormatSettings& Inv() { return InvariantFormatSettings(); }

// The exact decimal expansion of a double, as glibc prints it (an oracle independent of ours).
std::string ExactFixed(double v) {
  static char buf[2000];
  std::snprintf(buf, sizeof buf, "%.1100f", v);
  std::string s = buf;
  s.resize(s.find_last_not_of('0') + 1);
  if (s.back() == '.') s.pop_back();
  return s;
}

// Rounds a plain decimal text "123.456" (no sign) to `decimals` places, half away or half even.
std::string RoundDecimalText(std::string s, int decimals, bool halfEven) {
  std::size_t point = s.find('.');
  if (point == std::string::npos) {
    point = s.size();
    s += '.';
  }
  s.append(static_cast<std::size_t>(decimals) + 2, '0');
  std::string kept = s.substr(0, point) + s.substr(point + 1, static_cast<std::size_t>(decimals));
  const std::string rest = s.substr(point + 1 + static_cast<std::size_t>(decimals));
  bool up;
  if (rest[0] != '5')
    up = rest[0] > '5';
  else if (rest.find_first_not_of('0', 1) != std::string::npos)
    up = true;
  else
    up = !halfEven || ((kept.back() - '0') & 1);
  if (up) {
    int i = static_cast<int>(kept.size()) - 1;
    while (i >= 0 && kept[static_cast<std::size_t>(i)] == '9') kept[static_cast<std::size_t>(i--)] = '0';
    if (i < 0)
      kept.insert(kept.begin(), '1');
    else
      ++kept[static_cast<std::size_t>(i)];
  }
  const std::size_t intLen = kept.size() - static_cast<std::size_t>(decimals);
  std::string out = kept.substr(0, intLen);
  out.erase(0, std::min(out.find_first_not_of('0'), out.size() - 1));
  if (decimals > 0) out += "." + kept.substr(intLen);
  return out;
}

}  // namespace

// --------------------------------------------------------------------------------------------

TEST(Locale, CzechAndInvariantSettings) {
  EXPECT_EQ(Cz().DecimalSeparator, ",");
  EXPECT_EQ(Cz().ThousandSeparator, " ");
  EXPECT_EQ(Cz().ShortDateFormat, "dd.mm.yyyy");
  EXPECT_EQ(Cz().LongTimeFormat, "h:nn:ss");
  EXPECT_EQ(Cz().CurrencyString, "Kč");
  EXPECT_EQ(Cz().LongMonthNames[1], "únor");
  EXPECT_EQ(Cz().ShortMonthNames[6], "čvc");
  EXPECT_EQ(Cz().LongDayNames[0], "neděle");
  EXPECT_EQ(Cz().ShortDayNames[2], "út");
  EXPECT_EQ(&DefaultFormatSettings(), &CzechFormatSettings());
  EXPECT_EQ(Inv().DecimalSeparator, ".");
  EXPECT_EQ(Inv().ShortDateFormat, "yyyy-mm-dd");
  EXPECT_EQ(Inv().LongTimeFormat, "hh:nn:ss");
  EXPECT_EQ(Inv().LongMonthNames[11], "December");
}

TEST(SysUtils, IntToStrAndHex) {
  EXPECT_EQ(IntToStr(0), "0");
  EXPECT_EQ(IntToStr(-42), "-42");
  EXPECT_EQ(IntToStr(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
  EXPECT_EQ(UIntToStr(18446744073709551615ull), "18446744073709551615");
  EXPECT_EQ(IntToHex(255, 4), "00FF");
  EXPECT_EQ(IntToHex(0xABCDEF, 2), "ABCDEF");
  EXPECT_EQ(IntToHex(0, 0), "0");
  EXPECT_EQ(IntToHex(~0ull, 1), "FFFFFFFFFFFFFFFF");
}

TEST(SysUtils, TryStrToIntTable) {
  struct Case { const char* text; bool ok; int value; };
  const Case cases[] = {
      {"0", true, 0},
      {"123", true, 123},
      {"+5", true, 5},
      {"-2147483648", true, std::numeric_limits<int>::min()},
      {"2147483647", true, std::numeric_limits<int>::max()},
      {"2147483648", false, 0},
      {"-2147483649", false, 0},
      {"99999999999999999999999", false, 0},
      {"$FF", true, 255},
      {"$ff", true, 255},
      {"0x1f", true, 31},
      {"0X10", true, 16},
      {"-$10", true, -16},
      {"$FFFFFFFF", true, -1},  // the bit pattern, as Pascal reads hexadecimal
      {"$80000000", true, std::numeric_limits<int>::min()},
      {"-$80000000", true, std::numeric_limits<int>::min()},
      {"-$80000001", false, 0},
      {"$100000000", false, 0},
      {"", false, 0},
      {"-", false, 0},
      {"$", false, 0},
      {"0x", false, 0},
      {" 1", false, 0},
      {"1 ", false, 0},
      {"12a", false, 0},
      {"1,5", false, 0},
      {"$G", false, 0},
      {"--1", false, 0},
  };
  for (const Case& c : cases) {
    int v = 7777;
    EXPECT_EQ(TryStrToInt(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
    if (!c.ok) {
      EXPECT_EQ(v, 7777) << "value untouched on failure: " << c.text;
    }
    EXPECT_EQ(StrToIntDef(c.text, -99), c.ok ? c.value : -99) << c.text;
  }
}

TEST(SysUtils, TryStrToInt64AndUInt64) {
  std::int64_t v = 0;
  EXPECT_TRUE(TryStrToInt64("9223372036854775807", v));
  EXPECT_EQ(v, std::numeric_limits<std::int64_t>::max());
  EXPECT_TRUE(TryStrToInt64("-9223372036854775808", v));
  EXPECT_EQ(v, std::numeric_limits<std::int64_t>::min());
  EXPECT_FALSE(TryStrToInt64("9223372036854775808", v));
  EXPECT_FALSE(TryStrToInt64("-9223372036854775809", v));
  EXPECT_TRUE(TryStrToInt64("$FFFFFFFFFFFFFFFF", v));
  EXPECT_EQ(v, -1);
  EXPECT_TRUE(TryStrToInt64("$FFFFFFFF", v));
  EXPECT_EQ(v, 4294967295);
  EXPECT_FALSE(TryStrToInt64("$10000000000000000", v));
  EXPECT_EQ(StrToInt64Def("x", 5), 5);

  std::uint64_t u = 0;
  EXPECT_TRUE(TryStrToUInt64("18446744073709551615", u));
  EXPECT_EQ(u, 18446744073709551615ull);
  EXPECT_FALSE(TryStrToUInt64("18446744073709551616", u));
  EXPECT_FALSE(TryStrToUInt64("-1", u));
  EXPECT_TRUE(TryStrToUInt64("-0", u));
  EXPECT_EQ(u, 0u);
  EXPECT_TRUE(TryStrToUInt64("0xFFFFFFFFFFFFFFFF", u));
  EXPECT_EQ(u, ~0ull);
}

TEST(SysUtils, StrToIntRaisesCzechError) {
  EXPECT_EQ(StrToInt("-17"), -17);
  EXPECT_EQ(StrToInt64("$7FFFFFFFFFFFFFFF"), std::numeric_limits<std::int64_t>::max());
  try {
    StrToInt("12x%s");
    FAIL() << "no exception";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'12x%s' není platné celé číslo");
  }
  EXPECT_THROW(StrToInt("2147483648"), EConvertError);
  EXPECT_THROW(StrToInt64(""), EConvertError);
}

TEST(SysUtils, FloatToStrTable) {
  struct Case { double value; const char* cz; const char* inv; };
  const Case cases[] = {
      {0.0, "0", "0"},
      {-0.0, "0", "0"},
      {1.0, "1", "1"},
      {-1.5, "-1,5", "-1.5"},
      {0.1, "0,1", "0.1"},
      {0.1 + 0.2, "0,3", "0.3"},  // 15 digits hide the binary noise
      {1.0 / 3.0, "0,333333333333333", "0.333333333333333"},
      {2.0 / 3.0, "0,666666666666667", "0.666666666666667"},
      {123456.789, "123456,789", "123456.789"},  // never grouped
      {1e20, "1E20", "1E20"},
      {1.5e20, "1,5E20", "1.5E20"},
      {1.5e-7, "1,5E-7", "1.5E-7"},
      {-2.5e-10, "-2,5E-10", "-2.5E-10"},
      {999999999999999.0, "999999999999999", "999999999999999"},
      {1e15, "1E15", "1E15"},
      {999999999999999.9, "1E15", "1E15"},  // rounding to 15 digits reaches the next power
      {0.00001, "0,00001", "0.00001"},
      {0.0000099, "9,9E-6", "9.9E-6"},
      {0.0001234, "0,0001234", "0.0001234"},
      {1234567890123455.0, "1,23456789012346E15", "1.23456789012346E15"},  // exact tie: away
      {1e100, "1E100", "1E100"},
      {5e-324, "4,94065645841247E-324", "4.94065645841247E-324"},
      {1.7976931348623157e308, "1,79769313486232E308", "1.79769313486232E308"},
      {std::numeric_limits<double>::quiet_NaN(), "NAN", "NAN"},
      {std::numeric_limits<double>::infinity(), "INF", "INF"},
      {-std::numeric_limits<double>::infinity(), "-INF", "-INF"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FloatToStr(c.value), c.cz) << c.inv;
    EXPECT_EQ(FloatToStr(c.value, Inv()), c.inv) << c.inv;
  }
}

TEST(SysUtils, FloatToStrFTable) {
  using F = TFloatFormat;
  struct Case { double value; F format; int precision, digits; const char* expected; };
  const Case cases[] = {
      // Fixed: half away from zero on the exact binary value.
      {0.125, F::ffFixed, 15, 2, "0,13"},   // an exact tie goes away from zero
      {-0.125, F::ffFixed, 15, 2, "-0,13"},
      {0.375, F::ffFixed, 15, 2, "0,38"},
      {2.5, F::ffFixed, 15, 0, "3"},
      {3.5, F::ffFixed, 15, 0, "4"},
      {-2.5, F::ffFixed, 15, 0, "-3"},
      {2.675, F::ffFixed, 15, 2, "2,67"},  // 2.67499999999999982236431605997495353221893310546875
      {1.005, F::ffFixed, 15, 2, "1,00"},  // 1.00499999999999989341858963598497211933135986328125
      {0.045, F::ffFixed, 15, 2, "0,04"},  // 0.0449999999999999983346654630622651893645524978637695
      {9.995, F::ffFixed, 15, 2, "9,99"},  // 9.9949999999999992184029906638897955417633056640625
      {9.9951, F::ffFixed, 15, 2, "10,00"},
      {-0.001, F::ffFixed, 15, 2, "0,00"},  // no sign on a zero
      {1234567.891, F::ffFixed, 15, 2, "1234567,89"},
      {1e-300, F::ffFixed, 15, 4, "0,0000"},
      {5.0, F::ffFixed, 15, 25, "5,000000000000000000"},  // at most 18 decimals
      {1234.5, F::ffFixed, 2, 2, "1,2E3"},  // more integer digits than the precision
      {1e20, F::ffFixed, 18, 2, "1E20"},
      // Number: groups of three with a blank.
      {1234567.891, F::ffNumber, 15, 2, "1 234 567,89"},
      {-1234.5, F::ffNumber, 15, 0, "-1 235"},
      {999.999, F::ffNumber, 15, 2, "1 000,00"},
      {0.5, F::ffNumber, 15, 1, "0,5"},
      // Currency: "n Kč" and "-n Kč".
      {1234.5, F::ffCurrency, 15, 2, "1 234,50 Kč"},
      {-1234.5, F::ffCurrency, 15, 2, "-1 234,50 Kč"},
      {-0.001, F::ffCurrency, 15, 2, "0,00 Kč"},
      // Exponent: precision digits in all, a signed exponent of at least `digits` digits.
      {1.0, F::ffExponent, 15, 3, "1,00000000000000E+000"},
      {-12345.678, F::ffExponent, 4, 2, "-1,235E+04"},
      {1.5e-7, F::ffExponent, 3, 0, "1,50E-7"},
      {0.0, F::ffExponent, 3, 1, "0,00E+0"},
      {9.9999, F::ffExponent, 3, 2, "1,00E+01"},
      {1e300, F::ffExponent, 1, 3, "1E+300"},
      // General.
      {1234.5, F::ffGeneral, 3, 0, "1,23E3"},
      {1234.5, F::ffGeneral, 4, 0, "1235"},
      {0.5, F::ffGeneral, 15, 0, "0,5"},
      {1e20, F::ffGeneral, 15, 3, "1E020"},
      {std::numeric_limits<double>::quiet_NaN(), F::ffFixed, 15, 2, "NAN"},
      {-std::numeric_limits<double>::infinity(), F::ffCurrency, 15, 2, "-INF"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FloatToStrF(c.value, c.format, c.precision, c.digits), c.expected) << c.expected;
  EXPECT_EQ(FloatToStrF(1234.5, F::ffNumber, 15, 2, Inv()), "1,234.50");
  EXPECT_EQ(FloatToStrF(-1234.5, F::ffCurrency, 15, 2, Inv()), "(\xC2\xA4" "1,234.50)");
}

TEST(SysUtils, FixedRoundingMatchesExactDecimalValue) {
  // Oracle: the exact expansion printed by the C library, rounded half away by hand. Values
  // k / 2^j make exact ties at j - 1 decimals; random doubles cover the ordinary case.
  std::mt19937_64 rng(20240229);
  for (int i = 0; i < 4000; ++i) {
    double v;
    int decimals;
    if (i % 2 == 0) {
      const int j = 1 + static_cast<int>(rng() % 12);
      v = static_cast<double>(rng() % 2000000) / std::ldexp(1.0, j);
      decimals = j - 1;
    } else {
      v = std::ldexp(static_cast<double>(rng() % (1ull << 53)), -static_cast<int>(rng() % 70));
      decimals = static_cast<int>(rng() % 19);
    }
    if (v >= 1e18) continue;
    std::string expected = RoundDecimalText(ExactFixed(v), decimals, false);
    for (char& ch : expected)
      if (ch == '.') ch = ',';
    EXPECT_EQ(FloatToStrF(v, TFloatFormat::ffFixed, 18, decimals), expected) << ExactFixed(v);
  }
}

TEST(SysUtils, FormatFloatPictures) {
  struct Case { const char* picture; double value; const char* expected; };
  const Case cases[] = {
      {"0.00", 1.5, "1,50"},
      {"0.00", 0.125, "0,13"},
      {"#,##0.00", 1234567.891, "1 234 567,89"},
      {"#,##0.00", -1234.5, "-1 234,50"},
      {"#,##0", 0.0, "0"},
      {"#", 0.0, ""},
      {"#.##", 0.5, ",5"},
      {"0.##", 1.0, "1"},
      {"0.0#", 1.25, "1,25"},
      {"0.0#", 1.2, "1,2"},
      {"000", 7.0, "007"},
      {"00", 12345.0, "12345"},  // more digits than places: all shown
      {"000-000", 12345.0, "012-345"},
      {"0", 2.5, "3"},
      {"0", -0.4, "0"},  // rounds to zero: no sign
      {"0.00E+00", 12345.0, "1,23E+04"},
      {"00.00E+00", 12345.0, "12,35E+03"},
      {"0.0E-0", 0.00012, "1,2E-4"},
      {"0.0E-0", 120000.0, "1,2E5"},
      {"0.00E+00", 0.0, "0,00E+00"},
      {"0.00;(0.00)", -1.5, "(1,50)"},
      {"0.00;(0.00)", 1.5, "1,50"},
      {"0.00;;'nula'", 0.0, "nula"},
      {"0.00;(0.00);'nula'", 0.001, "nula"},  // rounds to zero: the zero section
      {"0.00;(0.00);'nula'", -0.001, "nula"},
      {"0.00;", -2.0, "-2,00"},  // an empty negative section uses the first with a sign
      {"'Kč' 0.00", 3.0, "Kč 3,00"},
      {"\"a;b\" 0", 3.0, "a;b 3"},
      {"0 %", 50.0, "50 %"},
      {"", 1.5, "1,5"},
      {";0", 1.5, "1,5"},
      {"0.00", 1e30, "1E30"},  // beyond 18 integer digits: the general form
  };
  for (const Case& c : cases) EXPECT_EQ(FormatFloat(c.picture, c.value), c.expected) << c.picture;
  EXPECT_EQ(FormatFloat("#,##0.00", 1234.5, Inv()), "1,234.50");
  EXPECT_EQ(FormatFloat("0.00", std::numeric_limits<double>::quiet_NaN()), "NAN");
}

TEST(SysUtils, TryStrToFloatTable) {
  struct Case { const char* text; bool ok; double value; };
  const Case cases[] = {
      {"1,5", true, 1.5},
      {"  -1,5  ", true, -1.5},
      {"+2", true, 2.0},
      {"1,", true, 1.0},
      {",5", true, 0.5},
      {"1E3", true, 1000.0},
      {"1,5e-3", true, 0.0015},
      {"-2,5E+2", true, -250.0},
      {"0,1", true, 0.1},
      {"1e400", false, 0},      // overflow
      {"1e-400", true, 0.0},    // below the smallest double: zero
      {"1.5", false, 0},        // not the Czech separator
      {"1 000", false, 0},      // no grouping
      {"", false, 0},
      {"   ", false, 0},
      {",", false, 0},
      {"-", false, 0},
      {"1E", false, 0},
      {"1E+", false, 0},
      {"1,5x", false, 0},
      {"NAN", false, 0},
      {"INF", false, 0},
      {"0x10", false, 0},
  };
  for (const Case& c : cases) {
    double v = 12345;
    EXPECT_EQ(TryStrToFloat(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
    EXPECT_EQ(StrToFloatDef(c.text, -7.0), c.ok ? c.value : -7.0) << c.text;
  }
  double v = 0;
  EXPECT_TRUE(TryStrToFloat("1.25", v, Inv()));
  EXPECT_EQ(v, 1.25);
  EXPECT_FALSE(TryStrToFloat("1,25", v, Inv()));
  // The nearest double, also for long texts.
  EXPECT_TRUE(TryStrToFloat("0,1000000000000000055511151231257827021181583404541015625", v));
  EXPECT_EQ(v, 0.1);
  EXPECT_TRUE(TryStrToFloat("2,2250738585072011e-308", v));
  EXPECT_EQ(v, std::bit_cast<double>(std::uint64_t{0x000FFFFFFFFFFFFF}));
  try {
    StrToFloat("abc");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'abc' není platné číslo");
  }
}

TEST(SysUtils, FloatToStrRoundTripsRandomDoubles) {
  std::mt19937_64 rng(1899123);
  int checked = 0;
  for (int i = 0; i < 20000; ++i) {
    const double v = std::bit_cast<double>(rng());
    if (!std::isfinite(v)) continue;
    ++checked;
    for (const TFormatSettings* fs : {&Cz(), &Inv()}) {
      const std::string text = FloatToStr(v, *fs);
      double back = 0;
      ASSERT_TRUE(TryStrToFloat(text, back, *fs)) << text;
      // Within half a unit of the 15th significant digit.
      if (v == 0) {
        EXPECT_EQ(back, 0.0);
      } else {
        EXPECT_LE(std::fabs(back - v), std::fabs(v) * 5.000001e-15) << text;
      }
      EXPECT_EQ(FloatToStr(back, *fs), text) << "stable on the second pass";
    }
  }
  EXPECT_GT(checked, 19000);
  // Numbers of at most 15 significant digits come back exactly.
  for (int i = 0; i < 5000; ++i) {
    const std::int64_t mantissa = static_cast<std::int64_t>(rng() % 1000000000000000ull);
    const int exp10 = static_cast<int>(rng() % 60) - 30;
    double v = 0;
    ASSERT_TRUE(TryStrToFloat(std::to_string(mantissa) + "E" + std::to_string(exp10), v));
    double back = 0;
    ASSERT_TRUE(TryStrToFloat(FloatToStr(v), back));
    EXPECT_EQ(back, v) << FloatToStr(v);
  }
}

TEST(SysUtils, CurrencyTextAndParsing) {
  EXPECT_EQ(CurrToStr(15000), "1,5");
  EXPECT_EQ(CurrToStr(1000000), "100");
  EXPECT_EQ(CurrToStr(-1), "-0,0001");
  EXPECT_EQ(CurrToStr(0), "0");
  EXPECT_EQ(CurrToStr(std::numeric_limits<std::int64_t>::min()), "-922337203685477,5808");
  EXPECT_EQ(CurrToStr(123456789, Inv()), "12345.6789");

  struct Case { const char* text; bool ok; Currency value; };
  const Case cases[] = {
      {"1,5", true, 15000},
      {"  -0,0001 ", true, -1},
      {"0,00005", true, 0},    // half to even: 0
      {"0,00015", true, 2},    // half to even: 2
      {"0,00025", true, 2},
      {"0,000251", true, 3},
      {"-0,00015", true, -2},
      {"1,5E3", true, 15000000},
      {"922337203685477,5807", true, std::numeric_limits<std::int64_t>::max()},
      {"-922337203685477,5808", true, std::numeric_limits<std::int64_t>::min()},
      {"922337203685477,5808", false, 0},
      {"922337203685477,58075", false, 0},  // rounds up past the top
      {"1E20", false, 0},
      {"1,5 Kč", false, 0},
      {"", false, 0},
  };
  for (const Case& c : cases) {
    Currency v = 77;
    EXPECT_EQ(TryStrToCurr(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
  EXPECT_THROW(StrToCurr("x"), EConvertError);
  EXPECT_EQ(StrToCurr("2.5", Inv()), 25000);
}

TEST(SysUtils, CurrencyToStrFUsesExactDigits) {
  using F = TFloatFormat;
  const Currency big = std::numeric_limits<std::int64_t>::max();
  EXPECT_EQ(CurrencyToStrF(big, F::ffFixed, 19, 4), "922337203685477,5807");
  EXPECT_EQ(CurrencyToStrF(big, F::ffNumber, 19, 2), "922 337 203 685 477,58");
  EXPECT_EQ(CurrencyToStrF(-150, F::ffFixed, 19, 2), "-0,02");   // -0.015: a tie goes away
  EXPECT_EQ(CurrencyToStrF(-125, F::ffFixed, 19, 2), "-0,01");
  EXPECT_EQ(CurrencyToStrF(-12345, F::ffCurrency, 19, 2), "-1,23 Kč");
  EXPECT_EQ(CurrencyToStrF(15000, F::ffGeneral, 15, 0), "1,5");
  EXPECT_EQ(CurrencyToStrF(15000, F::ffExponent, 3, 3), "1,50E+000");
}

TEST(SysUtils, DoubleToCurrRoundsHalfToEvenAndChecksRange) {
  EXPECT_EQ(DoubleToCurr(1.5), 15000);
  EXPECT_EQ(DoubleToCurr(-1.5), -15000);
  EXPECT_EQ(DoubleToCurr(1.03125), 10312);   // exact tie, 2 is even
  EXPECT_EQ(DoubleToCurr(1.09375), 10938);   // exact tie, 7 is odd
  EXPECT_EQ(DoubleToCurr(-1.03125), -10312);
  EXPECT_EQ(DoubleToCurr(0.00005), 1);       // the double lies just above the half
  EXPECT_EQ(DoubleToCurr(922337203685477.0), 9223372036854770000);
  EXPECT_EQ(DoubleToCurr(-922337203685477.0), -9223372036854770000);
  for (double bad : {922337203685478.0, -922337203685478.0, 1e300,
                     std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
    EXPECT_THROW(DoubleToCurr(bad), EConvertError) << bad;
  // Oracle: the exact expansion rounded half to even by hand.
  std::mt19937_64 rng(42);
  for (int i = 0; i < 3000; ++i) {
    const double v = (i % 2 ? 1 : -1) * static_cast<double>(rng() % 100000000000ull) /
                     std::ldexp(1.0, static_cast<int>(rng() % 20));
    const std::string r = RoundDecimalText(ExactFixed(std::fabs(v)), 4, true);
    std::string digits = r.substr(0, r.find('.')) + r.substr(r.find('.') + 1);
    const Currency expected = (v < 0 ? -1 : 1) * std::stoll(digits);
    EXPECT_EQ(DoubleToCurr(v), expected) << ExactFixed(v);
  }
  EXPECT_EQ(CurrToDouble(15000), 1.5);
  EXPECT_EQ(CurrToDouble(-1), -0.0001);
  EXPECT_EQ(CurrToDouble(std::numeric_limits<std::int64_t>::max()), 922337203685477.5807);
  EXPECT_EQ(CurrToDouble(1234567890123456789), 123456789012345.6789);
}

TEST(SysUtils, TrimAndCase) {
  EXPECT_EQ(Trim(" \t\r\n a b \x01"), "a b");
  EXPECT_EQ(TrimLeft("  a "), "a ");
  EXPECT_EQ(TrimRight("  a \n"), "  a");
  EXPECT_EQ(Trim("\xC2\xA0x\xC2\xA0"), "\xC2\xA0x\xC2\xA0");  // UTF-8 bytes are not blanks
  EXPECT_EQ(Trim("   "), "");
  EXPECT_EQ(UpperCase("abc-Žluť"), "ABC-ŽLUť");  // ASCII only
  EXPECT_EQ(LowerCase("ABC-ŽLUŤ"), "abc-ŽluŤ");
  struct Case { const char* lower; const char* upper; };
  const Case pairs[] = {
      {"příliš žluťoučký kůň úpěl ďábelské ódy", "PŘÍLIŠ ŽLUŤOUČKÝ KŮŇ ÚPĚL ĎÁBELSKÉ ÓDY"},
      {"ľúbostná báseň: ĺ ŕ ä ô", "ĽÚBOSTNÁ BÁSEŇ: Ĺ Ŕ Ä Ô"},
      {"àáâãäåæçèéêëìíîïðñòóôõöøùúûüýþ", "ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖØÙÚÛÜÝÞ"},
      {"āăąćĉċčďđēĕėęěĝğġģĥħĩīĭįĳĵķĺļľŀłńņňŋōŏőœŕŗřśŝşšţťŧũūŭůűųŵŷźżž",
       "ĀĂĄĆĈĊČĎĐĒĔĖĘĚĜĞĠĢĤĦĨĪĬĮĲĴĶĹĻĽĿŁŃŅŇŊŌŎŐŒŔŖŘŚŜŞŠŢŤŦŨŪŬŮŰŲŴŶŹŻŽ"},
  };
  for (const Case& c : pairs) {
    EXPECT_EQ(AnsiUpperCase(c.lower), c.upper);
    EXPECT_EQ(AnsiLowerCase(c.upper), c.lower);
  }
  EXPECT_EQ(AnsiUpperCase("ÿ"), "Ÿ");
  EXPECT_EQ(AnsiLowerCase("Ÿ"), "ÿ");
  EXPECT_EQ(AnsiUpperCase("ß×÷ĸŉ€"), "ß×÷ĸŉ€");  // no simple upper case, or not a Latin letter
  EXPECT_EQ(AnsiUpperCase(std::string("a\xFF" "b\xC4", 4)), std::string("A\xFF" "B\xC4", 4));
}

TEST(SysUtils, Comparisons) {
  EXPECT_LT(CompareStr("a", "b"), 0);
  EXPECT_GT(CompareStr("a", "_"), 0);
  EXPECT_LT(CompareText("a", "_"), 0);  // folded to upper case, as Pascal does
  EXPECT_EQ(CompareText("Hello", "hELLO"), 0);
  EXPECT_LT(CompareText("abc", "ABCD"), 0);
  EXPECT_GT(CompareStr("\xC3\xA1", "z"), 0);  // bytes compare unsigned
  EXPECT_TRUE(SameText("ABC", "abc"));
  EXPECT_FALSE(SameText("Č", "č"));  // ASCII only

  EXPECT_TRUE(AnsiSameText("Čaj s MÁTOU", "čAJ s mátou"));
  EXPECT_EQ(AnsiCompareText("ŽLUŤ", "žluť"), 0);
  EXPECT_GT(AnsiCompareStr("č", "z"), 0);  // code point order by default
  EXPECT_LT(AnsiCompareStr("Č", "č"), 0);
  EXPECT_LT(AnsiCompareText("ab", "ABC"), 0);

  static int calls = 0;
  SetLocaleCompareHook([](std::string_view a, std::string_view b, bool caseSensitive) {
    ++calls;
    return caseSensitive ? -CompareStr(a, b) : 0;
  });
  EXPECT_GT(AnsiCompareStr("a", "b"), 0);
  EXPECT_TRUE(AnsiSameText("a", "b"));
  EXPECT_EQ(calls, 2);
  SetLocaleCompareHook(nullptr);
  EXPECT_LT(AnsiCompareStr("a", "b"), 0);
  EXPECT_EQ(calls, 2);

  // Equal bytes are the same text without the collation; every other pair is the collation's to
  // decide (here nothing is the same text, a case-folded twin neither).
  calls = 0;
  SetLocaleCompareHook([](std::string_view, std::string_view, bool) {
    ++calls;
    return 1;
  });
  EXPECT_TRUE(AnsiSameText("PAR_ID", "PAR_ID"));
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(AnsiSameText("PAR_ID", "par_id"));
  EXPECT_FALSE(AnsiSameText("PAR_ID", "PAR_IDX"));
  EXPECT_EQ(calls, 2);
  SetLocaleCompareHook(nullptr);
  EXPECT_TRUE(AnsiSameText("PAR_ID", "par_id"));
}

TEST(SysUtils, PosReplaceQuoteSplit) {
  struct PosCase { const char* sub; const char* s; int offset; int expected; };
  const PosCase pos[] = {
      {"b", "abcb", 1, 2}, {"b", "abcb", 3, 4}, {"b", "abcb", 5, 0}, {"x", "abc", 1, 0},
      {"", "abc", 1, 0},   {"a", "", 1, 0},     {"a", "abc", 0, 0},  {"ř", "křeč", 1, 2},
      {"eč", "křeč", 1, 4},
  };
  for (const PosCase& c : pos) EXPECT_EQ(Pos(c.sub, c.s, c.offset), c.expected) << c.sub << " in " << c.s;

  EXPECT_EQ(StringReplaceAll("a-b-c", "-", "--"), "a--b--c");
  EXPECT_EQ(StringReplaceAll("aaa", "aa", "b"), "ba");
  EXPECT_EQ(StringReplaceAll("abc", "", "x"), "abc");
  EXPECT_EQ(StringReplaceAll("%Latitude% a %LATITUDE%", "%latitude%", "50.1", true), "50.1 a 50.1");
  EXPECT_EQ(StringReplaceAll("ČAS čas Čas", "čas", "x", true), "x x x");
  EXPECT_EQ(StringReplaceAll("ČAS čas", "čas", "x", false), "ČAS x");
  EXPECT_EQ(StringReplaceAll("žŽž", "Ž", "-", true), "---");

  EXPECT_EQ(QuotedStr("it's"), "'it''s'");
  EXPECT_EQ(QuotedStr(""), "''");
  EXPECT_EQ(QuotedStr("a\"b", '"'), "\"a\"\"b\"");

  using V = std::vector<std::string>;
  EXPECT_EQ(SplitString("a;b;;c", ";"), (V{"a", "b", "", "c"}));
  EXPECT_EQ(SplitString("a;", ";"), (V{"a", ""}));
  EXPECT_EQ(SplitString("", ";"), V{});
  EXPECT_EQ(SplitString("a, b", ", "), (V{"a", "b"}));
  EXPECT_EQ(SplitString("abc", ""), (V{"abc"}));
}
