// Field mappers of floating-point, currency and BCD sources.

#include <cfloat>
#include <cmath>
#include <limits>

#include "MapperTestKit.h"

using namespace korvi;
using namespace korvi::test;

namespace {

constexpr TnxErrorCode X_MAPPERSFLOAT = DBIERR_INVALIDXLATION;
const double NaN = std::numeric_limits<double>::quiet_NaN();

struct TCase {
  const char* What;
  TnxFieldType Src;
  TBytes In;
  TnxFieldType Tgt;
  std::int32_t TgtUnits;
  std::int32_t TgtDecPl;
  TnxDataLossAction Action;
  TnxErrorCode Code;
  TBytes Out;
};

void RunCases(const std::vector<TCase>& aCases) {
  for (const TCase& c : aCases) {
    TTable t;
    TMapRun r = Map(t.Add(c.Src, c.Src == nxtBCD ? 20 : 0, c.Src == nxtBCD ? 4 : 0), t.Add(c.Tgt, c.TgtUnits, c.TgtDecPl),
                    c.Action, c.In);
    SCOPED_TRACE(std::string(c.What) + " under " + ActionName(c.Action));
    ASSERT_TRUE(r.Found);
    EXPECT_EQ(r.Code, c.Code);
    if (c.Code == 0) {
      EXPECT_EQ(TBytes(r.Target.begin(), r.Target.begin() + static_cast<std::ptrdiff_t>(c.Out.size())), c.Out);
    }
  }
}

}  // namespace

TEST(FloatMappers, IntegerTargetsRoundHalfToEven) {
  RunCases({
      {"2.5 to Int32", nxtDouble, Val(2.5), nxtInt32, 0, 0, dlaBestFit, 0, Val<std::int32_t>(2)},
      {"3.5 to Int32", nxtDouble, Val(3.5), nxtInt32, 0, 0, dlaBestFit, 0, Val<std::int32_t>(4)},
      {"-2.5 to Int32", nxtDouble, Val(-2.5), nxtInt32, 0, 0, dlaBestFit, 0, Val<std::int32_t>(-2)},
      {"-1e10 to Int32", nxtDouble, Val(-1e10), nxtInt32, 0, 0, dlaBestFit, 0, Val<std::int32_t>(INT32_MIN)},
      {"NaN to Int32", nxtDouble, Val(NaN), nxtInt32, 0, 0, dlaBestFit, 0, Val<std::int32_t>(INT32_MIN)},
      {"NaN to Word16", nxtDouble, Val(NaN), nxtWord16, 0, 0, dlaBestFit, 0, Val<std::uint16_t>(0)},
      {"-7 to Word16", nxtDouble, Val(-7.0), nxtWord16, 0, 0, dlaBestFit, 0, Val<std::uint16_t>(0)},
      {"1e6 to Word16", nxtSingle, Val(1e6f), nxtWord16, 0, 0, dlaBestFit, 0, Val<std::uint16_t>(65535)},
      {"3.0000001 to Int16", nxtDouble, Val(3.0000001), nxtInt16, 0, 0, dlaFail, X_MAPPERSFLOAT, {}},
      {"3.0 to Int16", nxtDouble, Val(3.0), nxtInt16, 0, 0, dlaFail, 0, Val<std::int16_t>(3)},
      {"300 to Byte", nxtDouble, Val(300.0), nxtByte, 0, 0, dlaFail, X_MAPPERSFLOAT, {}},
      {"NaN to Int8", nxtDouble, Val(NaN), nxtInt8, 0, 0, dlaFail, X_MAPPERSFLOAT, {}},
      {"Extended 2^63-1 to Int64", nxtExtended, Ext(9223372036854775807.0L), nxtInt64, 0, 0, dlaFail, 0,
       Val<std::int64_t>(INT64_MAX)},
      {"Extended 1e30 to Int64", nxtExtended, Ext(1e30L), nxtInt64, 0, 0, dlaBestFit, 0, Val<std::int64_t>(INT64_MAX)},
  });
}

TEST(FloatMappers, BooleanAndCharTargets) {
  RunCases({
      {"Single 0.00005 to Boolean", nxtSingle, Val(0.00005f), nxtBoolean, 0, 0, dlaBestFit, 0, {0}},
      {"Double 0.00005 to Boolean", nxtDouble, Val(0.00005), nxtBoolean, 0, 0, dlaBestFit, 0, {255}},
      {"Double 1 to Boolean", nxtDouble, Val(1.0), nxtBoolean, 0, 0, dlaFail, 0, {255}},
      {"Double 0.5 to Boolean", nxtDouble, Val(0.5), nxtBoolean, 0, 0, dlaFail, X_MAPPERSFLOAT, {}},
      {"Double 7.0 to Char", nxtDouble, Val(7.0), nxtChar, 0, 0, dlaFail, 0, {'7'}},
      {"Double 7.5 to Char", nxtDouble, Val(7.5), nxtChar, 0, 0, dlaFail, X_MAPPERSFLOAT, {}},
      {"Double 12.0 to Char", nxtDouble, Val(12.0), nxtChar, 0, 0, dlaBestFit, 0, {'1'}},
      {"Double -0.5 to WideChar", nxtDouble, Val(-0.5), nxtWideChar, 0, 0, dlaBestFit, 0, {'-', 0}},
  });
}

TEST(FloatMappers, FloatTargetsNarrowWithinTheirRange) {
  RunCases({
      {"1e300 to Single", nxtDouble, Val(1e300), nxtSingle, 0, 0, dlaBestFit, 0, Val(FLT_MAX)},
      {"1e300 to Single", nxtDouble, Val(1e300), nxtSingle, 0, 0, dlaFail, X_MAPPERSFLOAT, {}},
      {"-1e300 to Single", nxtDouble, Val(-1e300), nxtSingle, 0, 0, dlaBestFit, 0, Val(-FLT_MAX)},
      {"1e-300 to Single", nxtDouble, Val(1e-300), nxtSingle, 0, 0, dlaFail, X_MAPPERSFLOAT, {}},
      {"1e-300 to Single", nxtDouble, Val(1e-300), nxtSingle, 0, 0, dlaBestFit, 0, Val(0.0f)},
      {"NaN to Single", nxtDouble, Val(NaN), nxtSingle, 0, 0, dlaBestFit, 0, Val(FLT_MAX)},
      {"0.1 to Single", nxtDouble, Val(0.1), nxtSingle, 0, 0, dlaFail, 0, Val(0.1f)},
      {"0 to Single", nxtDouble, Val(0.0), nxtSingle, 0, 0, dlaFail, 0, Val(0.0f)},
      {"Extended 1e400 to Double", nxtExtended, Ext(1e400L), nxtDouble, 0, 0, dlaBestFit, 0, Val(DBL_MAX)},
      {"Single 0.1 to Double", nxtSingle, Val(0.1f), nxtDouble, 0, 0, dlaFail, 0, Val(static_cast<double>(0.1f))},
      {"Double to Extended", nxtDouble, Val(1.0 / 3), nxtExtended, 0, 0, dlaFail, 0, Ext(1.0 / 3)},
  });
}

TEST(FloatMappers, CurrencyTargetsCheckFourDecimalsAndTheRange) {
  RunCases({
      {"Double 0.1 to Currency", nxtDouble, Val(0.1), nxtCurrency, 0, 0, dlaFail, X_MAPPERSFLOAT, {}},
      {"Double 0.1 to Currency", nxtDouble, Val(0.1), nxtCurrency, 0, 0, dlaBestFit, 0, Val<std::int64_t>(1000)},
      {"Double 0.5 to Currency", nxtDouble, Val(0.5), nxtCurrency, 0, 0, dlaFail, 0, Val<std::int64_t>(5000)},
      {"Single 0.1 to Currency", nxtSingle, Val(0.1f), nxtCurrency, 0, 0, dlaFail, X_MAPPERSFLOAT, {}},
      {"Double 1e20 to Currency", nxtDouble, Val(1e20), nxtCurrency, 0, 0, dlaFail, X_MAPPERSFLOAT, {}},
      {"Double 1e20 to Currency", nxtDouble, Val(1e20), nxtCurrency, 0, 0, dlaBestFit, 0, Val<std::int64_t>(nxCurrencyMax)},
      {"Double -1e20 to Currency", nxtDouble, Val(-1e20), nxtCurrency, 0, 0, dlaBestFit, 0,
       Val<std::int64_t>(nxCurrencyMin)},
      {"NaN to Currency", nxtDouble, Val(NaN), nxtCurrency, 0, 0, dlaBestFit, 0, Val<std::int64_t>(nxCurrencyMin)},
      {"Double 0.1 to BCD(10,2)", nxtDouble, Val(0.1), nxtBCD, 10, 2, dlaFail, 0, Val<std::int64_t>(1000)},
      {"Single 0.1 to BCD(10,2)", nxtSingle, Val(0.1f), nxtBCD, 10, 2, dlaFail, X_MAPPERSFLOAT, {}},
      {"Single 0.1 to BCD(10,2)", nxtSingle, Val(0.1f), nxtBCD, 10, 2, dlaBestFit, 0, Val<std::int64_t>(1000)},
      {"Double 12345.6 to BCD(6,2)", nxtDouble, Val(12345.6), nxtBCD, 6, 2, dlaBestFit, 0, Val<std::int64_t>(99999900)},
      {"NaN to BCD(6,2)", nxtDouble, Val(NaN), nxtBCD, 6, 2, dlaFail, X_MAPPERSFLOAT, {}},
  });
}

TEST(FloatMappers, DoubleToDateTime) {
  RunCases({
      {"0", nxtDouble, Val(0.0), nxtDateTime, 0, 0, dlaFail, 0, Val<double>(693594.0 * 86400000.0)},
      {"1.5", nxtDouble, Val(1.5), nxtDateTime, 0, 0, dlaFail, 0, Val<double>(693595.0 * 86400000.0 + 43200000.0)},
      {"-1.25", nxtDouble, Val(-1.25), nxtDateTime, 0, 0, dlaFail, 0, Val<double>(693593.0 * 86400000.0 + 21600000.0)},
  });
  TTable t;
  EXPECT_THROW(Map(t.Add(nxtDouble), t.Add(nxtDateTime), dlaBestFit, Val(-700000.0)), EConvertError);
  EXPECT_FALSE(Map(t.Add(nxtSingle), t.Add(nxtDateTime), dlaBestFit, Val(1.0f)).Found);
}

TEST(FloatMappers, TextOfAFloatHasFifteenDigits) {
  struct T {
    TnxFieldType Src;
    TBytes In;
    TnxFieldType Tgt;
    std::int32_t Units;
    TnxDataLossAction Action;
    TnxErrorCode Code;
    std::string Text;
  } cases[] = {
      {nxtSingle, Val(0.1f), nxtNullString, 30, dlaFail, 0, "0,100000001490116"},
      {nxtDouble, Val(-1.7e308), nxtNullString, 30, dlaFail, 0, "-1,7E308"},
      {nxtDouble, Val(1e15), nxtWideString, 30, dlaFail, 0, "1E15"},
      {nxtDouble, Val(123456789012345.0), nxtShortString, 30, dlaFail, 0, "123456789012345"},
      {nxtDouble, Val(0.00001), nxtShortString, 30, dlaFail, 0, "0,00001"},
      {nxtDouble, Val(0.000001), nxtShortString, 30, dlaFail, 0, "1E-6"},
      {nxtDouble, Val(2.0), nxtShortString, 30, dlaFail, 0, "2"},
      // The text of -3.4E38 fits ten characters: the cutting routine even under dlaFail.
      {nxtSingle, Val(3.14159274f), nxtNullString, 10, dlaFail, 0, "3,14159274"},
      {nxtDouble, Val(3.14159274), nxtNullString, 7, dlaFail, X_MAPPERSFLOAT, ""},
      {nxtDouble, Val(3.14159274), nxtNullString, 7, dlaBestFit, 0, "3,14159"},
      {nxtCurrency, Cur(1.5), nxtNullString, 20, dlaFail, 0, "1,5"},
      {nxtCurrency, Val<std::int64_t>(nxCurrencyMin), nxtNullString, 16, dlaFail, 0, "-922337203685478"},
      {nxtCurrency, Val<std::int64_t>(nxCurrencyMin), nxtNullString, 15, dlaFail, X_MAPPERSFLOAT, ""},
  };
  for (const T& c : cases) {
    TTable t;
    TMapRun r = Map(t.Add(c.Src), t.Add(c.Tgt, c.Units), c.Action, c.In);
    SCOPED_TRACE(c.Text);
    ASSERT_TRUE(r.Found);
    EXPECT_EQ(r.Code, c.Code);
    if (c.Code == 0) {
      EXPECT_EQ(Text(c.Tgt, r.Target), c.Text);
    }
  }
}

TEST(CurrencyMappers, EveryTarget) {
  RunCases({
      {"2.5 to Int8", nxtCurrency, Cur(2.5), nxtInt8, 0, 0, dlaBestFit, 0, Val<std::int8_t>(2)},
      {"3.5 to Int8", nxtCurrency, Cur(3.5), nxtInt8, 0, 0, dlaBestFit, 0, Val<std::int8_t>(4)},
      {"2.5 to Int8", nxtCurrency, Cur(2.5), nxtInt8, 0, 0, dlaFail, X_MAPPERSFLOAT, {}},
      {"300 to Byte", nxtCurrency, Cur(300), nxtByte, 0, 0, dlaBestFit, 0, {255}},
      {"300 to Byte", nxtCurrency, Cur(300), nxtByte, 0, 0, dlaFail, X_MAPPERSFLOAT, {}},
      {"-1 to Word32", nxtCurrency, Cur(-1), nxtWord32, 0, 0, dlaBestFit, 0, Val<std::uint32_t>(0)},
      {"-12 to Int64", nxtBCD, Cur(-12), nxtInt64, 0, 0, dlaFail, 0, Val<std::int64_t>(-12)},
      {"1 to Boolean", nxtCurrency, Cur(1), nxtBoolean, 0, 0, dlaFail, 0, {255}},
      {"2 to Boolean", nxtCurrency, Cur(2), nxtBoolean, 0, 0, dlaFail, X_MAPPERSFLOAT, {}},
      {"9 to Char", nxtCurrency, Cur(9), nxtChar, 0, 0, dlaFail, 0, {'9'}},
      {"9.5 to Char", nxtCurrency, Cur(9.5), nxtChar, 0, 0, dlaFail, X_MAPPERSFLOAT, {}},
      {"1.25 to Double", nxtCurrency, Cur(1.25), nxtDouble, 0, 0, dlaFail, 0, Val(1.25)},
      {"min to Currency", nxtCurrency, Val<std::int64_t>(INT64_MIN), nxtCurrency, 0, 0, dlaFail, 0,
       Val<std::int64_t>(nxCurrencyMin)},
      {"to BCD(20,4)", nxtCurrency, Cur(123.4567), nxtBCD, 20, 4, dlaFail, 0, Cur(123.4567)},
      {"1.2345 to BCD(10,2)", nxtCurrency, Cur(1.2345), nxtBCD, 10, 2, dlaFail, X_MAPPERSFLOAT, {}},
      {"1.2345 to BCD(10,2)", nxtCurrency, Cur(1.2345), nxtBCD, 10, 2, dlaBestFit, 0, Cur(1.23)},
      {"12345 to BCD(6,2)", nxtCurrency, Cur(12345), nxtBCD, 6, 2, dlaBestFit, 0, Cur(9999.99)},
      {"to ByteArray(8)", nxtCurrency, Val<std::int64_t>(0x0102030405060708LL), nxtByteArray, 8, 0, dlaFail, 0,
       {8, 7, 6, 5, 4, 3, 2, 1}},
  });
  TTable t;
  EXPECT_FALSE(Map(t.Add(nxtCurrency), t.Add(nxtByteArray, 7), dlaBestFit, Cur(1)).Found);
}
