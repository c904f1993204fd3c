#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "rtl/Exceptions.h"
#include "rtl/Format.h"

using namespace korvi;

namespace {

struct Case {
  const char* format;
  TVarRecs args;
  const char* expected;
};

TVarRec Money(Currency c) { return TVarRec::FromCurrency(c); }

}  // namespace

TEST(Format, IntegersAndHex) {
  const Case cases[] = {
      {"%d", {42}, "42"},
      {"%D", {-42}, "-42"},
      {"%5d", {42}, "   42"},
      {"%-5d|", {42}, "42   |"},
      {"%.5d", {-42}, "-00042"},
      {"%8.5d", {-42}, "  -00042"},
      {"%.1d", {123}, "123"},
      {"%05d", {7}, "    7"},  // no zero flag: 05 is the width
      {"%d", {std::numeric_limits<std::int64_t>::min()}, "-9223372036854775808"},
      {"%d", {std::numeric_limits<std::uint64_t>::max()}, "18446744073709551615"},
      {"%d", {static_cast<short>(-3)}, "-3"},
      {"%d", {static_cast<unsigned char>(200)}, "200"},
      {"%u", {-1}, "4294967295"},
      {"%u", {std::numeric_limits<std::int32_t>::min()}, "2147483648"},
      {"%u", {-5000000000LL}, "18446744068709551616"},
      {"%u", {7u}, "7"},
      {"%.3u", {7}, "007"},
      {"%x", {255}, "FF"},
      {"%X", {255}, "FF"},
      {"%.4x", {255}, "00FF"},
      {"%x", {-1}, "FFFFFFFF"},
      {"%x", {-5000000000LL}, "FFFFFFFED5FA0E00"},
      {"%x", {0x123456789ull}, "123456789"},
      {"%6x|%-6x|", {171, 171}, "    AB|AB    |"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatV(c.format, c.args), c.expected) << c.format;
}

TEST(Format, FloatsWithTheCzechDecimalComma) {
  const Case cases[] = {
      {"%e", {1.0}, "1,00000000000000E+000"},
      {"%.3e", {-12345.678}, "-1,23E+004"},
      {"%E", {1.5e-7}, "1,50000000000000E-007"},
      {"%e", {0.0}, "0,00000000000000E+000"},
      {"%f", {2.5}, "2,50"},
      {"%.0f", {2.5}, "3"},
      {"%.0f", {0.5}, "1"},
      {"%.0f", {-0.5}, "-1"},
      {"%.3f", {-0.0005}, "-0,001"},  // the double lies just above the half
      {"%.2f", {-0.001}, "0,00"},
      {"%.2f", {0.125}, "0,13"},
      {"%.2f", {2.675}, "2,67"},  // below the half in binary
      {"%0.9f", {1.0 / 3}, "0,333333333"},
      {"%2.5f", {3.14159265}, "3,14159"},
      {"%10.2f|", {-3.14159}, "     -3,14|"},
      {"%-10.2f|", {-3.14159}, "-3,14     |"},
      {"%f", {1e20}, "1E20"},
      {"%f", {1.5f}, "1,50"},
      {"%g", {1e20}, "1E20"},
      {"%g", {0.00001}, "0,00001"},
      {"%g", {0.000001}, "1E-6"},
      {"%g", {123456.0}, "123456"},
      {"%g", {1.0 / 3}, "0,333333333333333"},
      {"%.3g", {123456.0}, "1,23E5"},
      {"%.3g", {999.0}, "999"},
      {"%.3g", {1234.0}, "1,23E3"},
      {"%.3g", {0.0001234}, "0,000123"},
      {"%n", {1234567.891}, "1 234 567,89"},
      {"%.0n", {-1234.5}, "-1 235"},
      {"%.3n", {1234.5678}, "1 234,568"},
      {"%n", {0.5}, "0,50"},
      {"%m", {1234.5}, "1 234,50 Kč"},
      {"%m", {-1234.5}, "-1 234,50 Kč"},
      {"%.0m", {2.5}, "3 Kč"},
      {"%12m|", {5.0}, "     5,00 Kč|"},  // the width counts characters, č is one
      {"%f", {std::numeric_limits<double>::quiet_NaN()}, "NAN"},
      {"%6g|", {-std::numeric_limits<double>::infinity()}, "  -INF|"},
      {"%d° %2d' %2.5f''", {49, 5, 3.25}, "49°  5' 3,25000''"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatV(c.format, c.args), c.expected) << c.format;
  EXPECT_EQ(FormatV("%.2f|%n|%m|%e", {1234.5, 1234.5, -1.0, 1.0}, InvariantFormatSettings()),
            "1234.50|1,234.50|(\xC2\xA4" "1.00)|1.00000000000000E+000");
}

TEST(Format, CurrencyArgumentsUseTheirExactDigits) {
  const Case cases[] = {
      {"%m", {Money(15000)}, "1,50 Kč"},
      {"%f", {Money(std::numeric_limits<std::int64_t>::max())}, "922337203685477,58"},
      {"%.4f", {Money(std::numeric_limits<std::int64_t>::min())}, "-922337203685477,5808"},
      {"%.4f", {Money(-1)}, "-0,0001"},
      {"%.2f", {Money(-150)}, "-0,02"},  // -0.015, a tie: away from zero
      {"%e", {Money(15000)}, "1,50000000000000E+000"},
      {"%g", {Money(123456789)}, "12345,6789"},
      {"%n", {Money(12345678900)}, "1 234 567,89"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatV(c.format, c.args), c.expected) << c.format;
}

TEST(Format, StringsPointersAndPercent) {
  const Case cases[] = {
      {"%s", {"abc"}, "abc"},
      {"%s", {std::string("std")}, "std"},
      {"%s", {std::string_view("view")}, "view"},
      {"%s", {'c'}, "c"},
      {"%s", {""}, ""},
      {"%S", {"Up"}, "Up"},
      {"%.2s", {"čšř"}, "čš"},  // characters, not bytes
      {"%.0s", {"abc"}, ""},
      {"%.10s", {"abc"}, "abc"},
      {"%5s|", {"čš"}, "   čš|"},
      {"%-5s|", {"čš"}, "čš   |"},
      {"%2s|", {"long"}, "long|"},
      {"a%sb", {"%d %%"}, "a%d %%b"},  // an argument is data, never a format
      {"%p", {reinterpret_cast<const void*>(0x1234)}, "0000000000001234"},
      {"%p", {static_cast<const void*>(nullptr)}, "0000000000000000"},
      {"%%", {}, "%"},
      {"100%% %d", {5}, "100% 5"},
      {"no arguments", {}, "no arguments"},
      {"%d", {1, 2, 3}, "1"},  // arguments left over are ignored
  };
  for (const Case& c : cases) EXPECT_EQ(FormatV(c.format, c.args), c.expected) << c.format;
  EXPECT_EQ(Format("%d %u %s %.1f %s", static_cast<short>(-3), static_cast<unsigned char>(200),
                   std::string_view("sv"), 1.25f, std::string("x")),
            "-3 200 sv 1,3 x");
}

TEST(Format, IndexesAndStars) {
  const Case cases[] = {
      {"%1:s %0:s", {"a", "b"}, "b a"},
      {"%1:s %s", {"a", "b", "c"}, "b c"},  // after an index the next argument follows it
      {"%0:s%0:s", {"x"}, "xx"},
      {"%2:d %0:d %d", {1, 2, 3}, "3 1 2"},
      {"%1:-4d|", {1, 2}, "2   |"},
      {"%1:5.2f|", {0, 2.5}, " 2,50|"},
      {"%*d", {5, 42}, "   42"},
      {"%-*d|", {5, 42}, "42   |"},
      {"%*d|", {-5, 42}, "42   |"},  // a negative width from the arguments pads on the right
      {"%.*f", {3, 2.0}, "2,000"},
      {"%*.*f", {8, 1, 2.25}, "     2,3"},
      {"%*:s", {2, "a", "b"}, "b"},
      {"%*d", {5u, 1}, "    1"},
      {"%.*s", {2, "abc"}, "ab"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatV(c.format, c.args), c.expected) << c.format;
}

TEST(Format, MalformedFormatsAndWrongArguments) {
  struct Bad {
    const char* format;
    TVarRecs args;
    bool missing;  // "chybí argument" rather than "je neplatný"
  };
  const Bad cases[] = {
      {"%", {1}, false},
      {"abc%", {1}, false},
      {"%5", {1}, false},
      {"%.d", {1}, false},
      {"%.5", {1}, false},
      {"%y", {1}, false},
      {"%-", {1}, false},
      {"%1:", {1, 2}, false},
      {"%:d", {1}, false},
      {"%-1:d", {1}, false},
      {"%999999d", {1}, false},  // no giant widths
      {"%*d", {1000000, 1}, false},
      {"%d", {}, true},
      {"%s %s", {"a"}, true},
      {"%*d", {5}, true},
      {"%.*f", {}, true},
      {"%5:d", {1}, true},  // index out of range
      {"%1:d %d", {1, 2}, true},
      {"%d", {"x"}, false},
      {"%d", {1.5}, false},
      {"%d", {true}, false},
      {"%d", {'c'}, false},
      {"%d", {Money(1)}, false},
      {"%u", {"x"}, false},
      {"%x", {1.0}, false},
      {"%s", {5}, false},
      {"%s", {true}, false},
      {"%s", {1.5}, false},
      {"%s", {static_cast<const void*>(nullptr)}, false},
      {"%f", {5}, false},
      {"%e", {5u}, false},
      {"%g", {"1,5"}, false},
      {"%n", {true}, false},
      {"%m", {'x'}, false},
      {"%p", {5}, false},
      {"%*d", {"5", 1}, false},
      {"%.*f", {1.5, 2.0}, false},
      {"%*:s", {Money(0), "a"}, false},
  };
  for (const Bad& c : cases) {
    try {
      FormatV(c.format, c.args);
      ADD_FAILURE() << "no error for " << c.format;
    } catch (const EConvertError& e) {
      const std::string expected = c.missing ? "Pro formát '" + std::string(c.format) + "' chybí argument"
                                             : "Formát '" + std::string(c.format) +
                                                   "' je neplatný nebo neodpovídá argumentu";
      EXPECT_EQ(e.Message(), expected) << c.format;
    }
  }
  // The format text goes into the message as it stands.
  try {
    Format("%s 50%% %y", "a");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Formát '%s 50%% %y' je neplatný nebo neodpovídá argumentu");
  }
}

TEST(Format, RandomFormatsEitherFormatOrRaiseConvertError) {
  // Any text as a format with any arguments: a result or EConvertError, nothing else.
  std::mt19937 rng(31);
  const std::string alphabet = "%%%-.*:0123456789dusxefgnmpDSX abč;";
  int formatted = 0, refused = 0;
  for (int i = 0; i < 30000; ++i) {
    std::string f;
    for (int k = static_cast<int>(rng() % 10); k > 0; --k) f += alphabet[rng() % alphabet.size()];
    TVarRecs args;
    for (int k = static_cast<int>(rng() % 4); k > 0; --k) {
      switch (rng() % 6) {
        case 0: args.emplace_back(static_cast<int>(rng() % 200) - 100); break;
        case 1: args.emplace_back(static_cast<double>(static_cast<int>(rng())) / 7.0); break;
        case 2: args.emplace_back("čš"); break;
        case 3: args.emplace_back(true); break;
        case 4: args.push_back(Money(static_cast<Currency>(static_cast<int>(rng())) * 1000)); break;
        default: args.emplace_back(static_cast<unsigned>(rng()));
      }
    }
    try {
      FormatV(f, args);
      ++formatted;
    } catch (const EConvertError&) {
      ++refused;
    }
  }
  EXPECT_GT(formatted, 1000);
  EXPECT_GT(refused, 1000);
}
