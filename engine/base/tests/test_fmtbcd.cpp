#include <gtest/gtest.h>

#include "engine/base/nxsdFmtBcd.h"

using namespace korvi;

namespace {
TnxFmtBcd Bcd(const std::string& text) {
  TnxFmtBcd b;
  EXPECT_TRUE(nxTextToBcd(text, '.', b)) << text;
  return b;
}
std::string Text(const TnxFmtBcd& b) { return nxBcdToText(b, '.'); }
}  // namespace

TEST(FmtBcd, LayoutOfTextForms) {
  TnxFmtBcd b = Bcd("-0.50");
  EXPECT_EQ(b.Precision, 2);
  EXPECT_EQ(b.Scale(), 2);
  EXPECT_TRUE(b.Negative());
  EXPECT_EQ(b.Fraction[0], 0x50);
  TnxFmtBcd z = Bcd("0");
  EXPECT_EQ(z.Precision, 8);
  EXPECT_EQ(z.Scale(), 2);
  for (const char* t : {"-0", "000"}) {
    TnxFmtBcd zeros = Bcd(t);
    EXPECT_EQ(zeros.Precision, 10) << t;
    EXPECT_EQ(zeros.Scale(), 2) << t;
  }
  TnxFmtBcd v = Bcd("123.45");
  EXPECT_EQ(v.Precision, 5);
  EXPECT_EQ(v.Scale(), 2);
  EXPECT_EQ(v.Fraction[0], 0x12);
  EXPECT_EQ(v.Fraction[1], 0x34);
  EXPECT_EQ(v.Fraction[2], 0x50);
  TnxFmtBcd bad;
  for (const char* t : {"1,5", "1.2.3", "1-2", "abc", "1e5", " 1"}) EXPECT_FALSE(nxTextToBcd(t, '.', bad)) << t;
  EXPECT_THROW(nxAnsiStrToBcd("x1"), EBcdException);
}

TEST(FmtBcd, TextOfValues) {
  struct {
    const char* in;
    const char* out;
  } cases[] = {{"-0", "0"}, {"0.0", "0"}, {"-0.0", "0"}, {"1.50", "1.5"}, {"100", "100"},
               {"-0.50", "-0.5"}, {"0.05", "0.05"}, {"12.000", "12"}, {"007", "7"}};
  for (auto& c : cases) EXPECT_EQ(Text(Bcd(c.in)), c.out) << c.in;
  TnxFmtBcd invalid;
  EXPECT_THROW(nxBcdToText(invalid, '.'), EBcdOverflowException);
  // The current settings' separator is the Czech comma.
  EXPECT_EQ(nxBcdToText(Bcd("2.5")), "2,5");
}

TEST(FmtBcd, RescaleLossFlags) {
  TnxFmtBcd v = Bcd("123.45"), r;
  EXPECT_EQ(nxBcdRescale(v, r, 4, 1), nxBcdLossRight);
  EXPECT_EQ(Text(r), "123.4");
  EXPECT_EQ(nxBcdRescale(v, r, 3, 1), nxBcdLossLeft | nxBcdLossRight);
  EXPECT_EQ(nxBcdRescale(v, r, 10, 4), 0);
  EXPECT_EQ(Text(r), "123.45");
  EXPECT_THROW(nxBcdRescaleCheck(v, 3, 1, nxBcdLossRight), EnxBcdOverflow);
  try {
    nxBcdRescaleCheck(v, 3, 0, 0);
    FAIL() << "a value that loses digits on the left was rescaled";
  } catch (const EnxBcdOverflow& e) {
    EXPECT_EQ(e.ErrorCode(), 9985u);
    EXPECT_EQ(e.ErrorString(), "BCD overflow");
  }
}

TEST(FmtBcd, FormattedFieldStorage) {
  EXPECT_EQ(nxFmtBcdFieldSize(7), 6);
  std::uint8_t buf[6] = {};
  nxWriteFmtBcdBuffer(Bcd("1.23456"), 6, 2, buf, sizeof buf);
  EXPECT_EQ(Text(nxReadFmtBcdBuffer(buf, 5)), "1.23");
  EXPECT_EQ(buf[0], 6);
  EXPECT_EQ(buf[1], 2);
  EXPECT_THROW(nxWriteFmtBcdBuffer(Bcd("12345678"), 6, 2, buf, sizeof buf), EnxBcdOverflow);
  EXPECT_THROW(nxWriteFmtBcdBuffer(Bcd("1"), 7, 2, buf, 5), EnxBcdOverflow);  // buffer too short
}

TEST(FmtBcd, CurrencyConversions) {
  TnxFmtBcd b;
  EXPECT_EQ(nxCurrencyToBcd(b, 10, 2, 12345), nxBcdLossRight);  // 1.2345 cut to 1.23
  EXPECT_EQ(Text(b), "1.23");
  Currency c;
  ASSERT_TRUE(nxBcdToCurrency(Bcd("-1.23456"), c));
  EXPECT_EQ(c, -12346);
  ASSERT_TRUE(nxBcdToCurrency(Bcd("0.00005"), c));
  EXPECT_EQ(c, 0);  // a tie goes to the even count
  ASSERT_TRUE(nxBcdToCurrency(Bcd("0.00015"), c));
  EXPECT_EQ(c, 2);
  ASSERT_TRUE(nxBcdToCurrency(Bcd("922337203685477.5807"), c));
  EXPECT_EQ(c, INT64_MAX);
  EXPECT_FALSE(nxBcdToCurrency(Bcd("922337203685477.5808"), c));
  ASSERT_TRUE(nxBcdToCurrency(Bcd("-922337203685477.5808"), c));
  EXPECT_EQ(c, INT64_MIN);
  EXPECT_EQ(nxBcdToInt64(Bcd("-42.9"), true), -42);
  EXPECT_THROW(nxBcdToInt64(Bcd("42.9"), false), EConvertError);
}

TEST(FmtBcd, FixedPointFieldRule) {
  EXPECT_EQ(nxCurrencyFieldValue(Currency{9999900}, 5, 2), 9999900);  // 999.99
  EXPECT_THROW(nxCurrencyFieldValue(Currency{10000000}, 5, 2), EnxBcdOverflow);  // 1000
  EXPECT_THROW(nxCurrencyFieldValue(Currency{1}, 2, 2), EnxBcdOverflow);
  EXPECT_EQ(nxCurrencyFieldValue(Currency{12350}, 10, 2), 12400);   // 1.235 -> 1.24 (to even)
  EXPECT_EQ(nxCurrencyFieldValue(Currency{12250}, 10, 2), 12200);   // 1.225 -> 1.22
  EXPECT_EQ(nxCurrencyFieldValue(Currency{-15000}, 10, 0), -20000);  // -1.5 -> -2
  EXPECT_EQ(nxCurrencyFieldValue(1.5, 20, 4), 15000);
  EXPECT_THROW(nxCurrencyFieldValue(1e30, 20, 4), EnxBcdOverflow);
}

TEST(FmtBcd, DoublesRecordsAndComparison) {
  EXPECT_EQ(Text(nxDoubleToBcd(0.1)), "0.1");
  EXPECT_EQ(Text(nxDoubleToBcd(-1234.5)), "-1234.5");
  EXPECT_EQ(Text(nxDoubleToBcd(1e20)), "100000000000000000000");
  EXPECT_DOUBLE_EQ(nxBcdToDouble(Bcd("-12.75")), -12.75);
  EXPECT_EQ(Text(nxFloatRecToBcd("123", 1, false)), "1.23");
  TnxFmtBcd small = nxFloatRecToBcd("123", -1, true);
  EXPECT_EQ(small.Precision, 4);
  EXPECT_EQ(Text(small), "-0.0123");
  EXPECT_EQ(Text(nxFloatRecToBcd("12", 4, false)), "1200");
  EXPECT_EQ(nxFloatRecToBcd("", 0, false).Precision, 8);
  EXPECT_EQ(nxBcdCompare(Bcd("1.50"), Bcd("1.5")), 0);
  EXPECT_EQ(nxBcdCompare(Bcd("-0"), Bcd("0.00")), 0);
  EXPECT_EQ(nxBcdCompare(Bcd("-2"), Bcd("1")), -1);
  EXPECT_EQ(nxBcdCompare(Bcd("-2"), Bcd("-10")), 1);
  EXPECT_EQ(nxBcdCompare(Bcd("0.001"), Bcd("0.0009")), 1);
}

TEST(FmtBcd, MoreThanSixtyFourDigits) {
  TnxFmtBcd b;
  std::string longDecimals = "1." + std::string(70, '5');
  ASSERT_TRUE(nxTextToBcd(longDecimals, '.', b));
  EXPECT_EQ(b.Precision, 64);
  EXPECT_EQ(b.Scale(), 63);
  ASSERT_TRUE(nxTextToBcd(std::string(70, '9'), '.', b));
  EXPECT_THROW(nxBcdToText(b, '.'), EBcdOverflowException);
  TnxFmtBcd r;
  EXPECT_THROW(nxBcdRescale(b, r, 10, 0), EnxBcdOverflow);
}
