// Field mappers of byte arrays, and between formatted BCD and the numeric types.

#include "MapperTestKit.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdFmtBcd.h"

using namespace korvi;
using namespace korvi::test;

namespace {

constexpr TnxErrorCode X_MAPPERSBYTES = DBIERR_INVALIDXLATION;

// The stored form of a formatted BCD field of (aPrecision, aScale) holding a decimal text.
TBytes Fmt(const std::string& aText, int aPrecision, int aScale) {
  TnxFmtBcd v, r;
  EXPECT_TRUE(nxTextToBcd(aText, '.', v)) << aText;
  nxBcdRescale(v, r, aPrecision, aScale);
  TBytes b(static_cast<std::size_t>((aPrecision + 1) / 2 + 2));
  b[0] = r.Precision;
  b[1] = r.SignSpecialPlaces;
  std::memcpy(b.data() + 2, r.Fraction, b.size() - 2);
  return b;
}

std::string FmtText(const TBytes& aStored) {
  TnxFmtBcd v;
  v.Precision = aStored[0];
  v.SignSpecialPlaces = aStored[1];
  std::memcpy(v.Fraction, aStored.data() + 2, aStored.size() - 2);
  return nxBcdToText(v, '.');
}

}  // namespace

TEST(ByteArrayMapper, ArraysAndGuids) {
  TTable t;
  TnxFieldDescriptor* a10 = t.Add(nxtByteArray, 10);
  TnxFieldDescriptor* a8 = t.Add(nxtByteArray, 8);
  const TBytes ten = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  TMapRun r = Map(a10, a8, dlaBestFit, ten);
  EXPECT_EQ(r.Target, TBytes(ten.begin(), ten.begin() + 8));
  // A target that may be too small is mapped only with best fit: no routine at all otherwise.
  EXPECT_FALSE(Map(a10, a8, dlaFail, ten).Found);
  EXPECT_FALSE(Map(a10, a8, dlaNull, ten).Found);
  EXPECT_EQ(TBytes(Map(a8, a10, dlaFail, ten).Target), (TBytes{1, 2, 3, 4, 5, 6, 7, 8, 0, 0}));
  TnxFieldDescriptor* guid = t.Add(nxtGuid);
  EXPECT_FALSE(Map(a8, guid, dlaFail, ten).Found);
  r = Map(a8, guid, dlaBestFit, ten);
  EXPECT_EQ(r.Target, (TBytes{1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(ByteArrayMapper, TextTargets) {
  TTable t;
  TnxFieldDescriptor* a5 = t.Add(nxtByteArray, 5);
  EXPECT_EQ(Map(a5, t.Add(nxtNullString, 10), dlaFail, {'a', 'b', 'c', 'd', 'e'}).Target,
            (TBytes{'a', 'b', 'c', 'd', 'e', 0, 0, 0, 0, 0, 0}));
  // A zero byte: the null string ends there, the short string keeps every byte.
  EXPECT_EQ(NullText(Map(a5, t.Add(nxtNullString, 10), dlaFail, {0, 'b', 'c', 0, 0}).Target), "");
  TMapRun r = Map(a5, t.Add(nxtShortString, 10), dlaFail, {'a', 0, 'c', 0, 0});
  EXPECT_EQ(r.Target[0], 5);
  EXPECT_FALSE(Map(a5, t.Add(nxtShortString, 4), dlaFail, {'a'}).Found);
  EXPECT_EQ(ShortText(Map(a5, t.Add(nxtShortString, 3), dlaBestFit, {'a', 'b', 'c', 'd', 'e'}).Target), "abc");
  EXPECT_EQ(WideText(Map(a5, t.Add(nxtWideString, 10), dlaFail, {'a', 'b', 'c', 0, 0}).Target), "abc");
  EXPECT_FALSE(Map(a5, t.Add(nxtWideString, 4), dlaFail, {'a'}).Found);
  EXPECT_EQ(WideText(Map(a5, t.Add(nxtWideString, 4), dlaBestFit, {'a', 'b', 'c', 'd', 'e'}).Target), "abcd");

  // Across code pages the bytes are text of the source's code page.
  TnxFieldDescriptor* a1252 = t.Add(nxtByteArray, 4, 0, 1252);
  r = Map(a1252, t.Add(nxtNullString, 10, 0, 1250), dlaFail, {0x80, 'x', 0, 0});
  EXPECT_EQ(r.Routine, "ToNullStringConvertCheck");
  EXPECT_EQ(NullText(r.Target), "€x");
  EXPECT_EQ(NullText(Map(a1252, t.Add(nxtNullString, 10, 0, 1250), dlaFail, {0, 'x', 0, 0}).Target), "");
  r = Map(a1252, t.Add(nxtNullString, 1, 0, 1250), dlaFail, {'a', 'b', 0, 0});
  EXPECT_EQ(r.Code, X_MAPPERSBYTES);
  EXPECT_EQ(NullText(Map(a1252, t.Add(nxtNullString, 1, 0, 1250), dlaBestFit, {'a', 'b', 0, 0}).Target), "a");
  // A long array is decoded whole, not refused with an operating-system error.
  TnxFieldDescriptor* a300 = t.Add(nxtByteArray, 300, 0, 1252);
  TBytes many(300, 'z');
  EXPECT_EQ(NullText(Map(a300, t.Add(nxtNullString, 400, 0, 1250), dlaFail, many).Target), std::string(300, 'z'));
}

TEST(FmtBcdMapper, IntoFormattedBcd) {
  struct C {
    const char* What;
    TnxFieldType Src;
    std::int32_t SrcUnits, SrcDecPl;
    TBytes In;
    std::int32_t Precision, Scale;
    TnxDataLossAction Action;
    TnxErrorCode Code;
    std::string Text;
  } cases[] = {
      {"12.345 to scale 2", nxtFmtBCD, 10, 3, Fmt("12.345", 10, 3), 10, 2, dlaFail, X_MAPPERSBYTES, ""},
      {"12.345 to scale 2", nxtFmtBCD, 10, 3, Fmt("12.345", 10, 3), 10, 2, dlaBestFit, 0, "12.34"},
      {"same layout", nxtFmtBCD, 10, 3, Fmt("-12.345", 10, 3), 10, 3, dlaFail, 0, "-12.345"},
      {"Int32 12345 to (4,0)", nxtInt32, 0, 0, Val<std::int32_t>(12345), 4, 0, dlaFail, X_MAPPERSBYTES, ""},
      {"Int32 12345 to (4,0)", nxtInt32, 0, 0, Val<std::int32_t>(12345), 4, 0, dlaBestFit, 0, "9999"},
      {"Int32 1234 to (4,0)", nxtInt32, 0, 0, Val<std::int32_t>(1234), 4, 0, dlaFail, 0, "1234"},
      {"Int64 min to (19,0)", nxtInt64, 0, 0, Val<std::int64_t>(INT64_MIN), 19, 0, dlaFail, 0, "-9223372036854775808"},
      {"Word32 max to (10,0)", nxtWord32, 0, 0, Val<std::uint32_t>(4294967295u), 10, 0, dlaFail, 0, "4294967295"},
      {"Single 0.1 to scale 10", nxtSingle, 0, 0, Val(0.1f), 20, 10, dlaFail, 0, "0.1"},
      {"Double 0.1 to scale 10", nxtDouble, 0, 0, Val(0.1), 20, 10, dlaFail, 0, "0.1"},
      {"Extended 1/3 to scale 5", nxtExtended, 0, 0, Ext(1.0L / 3), 20, 5, dlaFail, X_MAPPERSBYTES, ""},
      {"Extended 1/3 to scale 5", nxtExtended, 0, 0, Ext(1.0L / 3), 20, 5, dlaBestFit, 0, "0.33333"},
      {"Currency 12.3456 to (10,4)", nxtCurrency, 0, 0, Cur(12.3456), 10, 4, dlaFail, 0, "12.3456"},
      {"BCD -5 to (3,1)", nxtBCD, 20, 4, Cur(-5), 3, 1, dlaFail, 0, "-5"},
  };
  for (const C& c : cases) {
    TTable t;
    TMapRun r = Map(t.Add(c.Src, c.SrcUnits, c.SrcDecPl), t.Add(nxtFmtBCD, c.Precision, c.Scale), c.Action, c.In);
    SCOPED_TRACE(std::string(c.What) + " under " + ActionName(c.Action));
    ASSERT_TRUE(r.Found);
    EXPECT_EQ(r.Code, c.Code);
    if (c.Code == 0) {
      EXPECT_EQ(FmtText(r.Target), c.Text);
    }
  }
}

TEST(FmtBcdMapper, OutOfFormattedBcd) {
  struct C {
    const char* What;
    std::string Value;
    TnxFieldType Tgt;
    std::int32_t Units, DecPl;
    TnxDataLossAction Action;
    TnxErrorCode Code;
    TBytes Out;
  } cases[] = {
      {"300 to Byte", "300", nxtByte, 0, 0, dlaFail, X_MAPPERSBYTES, {}},
      {"300 to Byte", "300", nxtByte, 0, 0, dlaBestFit, 0, {255}},
      {"12.9 to Int32", "12.9", nxtInt32, 0, 0, dlaFail, X_MAPPERSBYTES, {}},
      {"12.9 to Int32", "12.9", nxtInt32, 0, 0, dlaBestFit, 0, Val<std::int32_t>(12)},
      {"-12.9 to Int32", "-12.9", nxtInt32, 0, 0, dlaBestFit, 0, Val<std::int32_t>(-12)},
      {"1e25 to Int64", "10000000000000000000000000", nxtInt64, 0, 0, dlaBestFit, 0, Val<std::int64_t>(INT64_MAX)},
      {"0.1 to Single", "0.1", nxtSingle, 0, 0, dlaFail, 0, Val(0.1f)},
      {"2^24+1 to Single", "16777217", nxtSingle, 0, 0, dlaFail, X_MAPPERSBYTES, {}},
      {"2^24+1 to Single", "16777217", nxtSingle, 0, 0, dlaBestFit, 0, Val(16777216.0f)},
      {"0.1 to Double", "0.1", nxtDouble, 0, 0, dlaFail, 0, Val(0.1)},
      {"1.23456 to Currency", "1.23456", nxtCurrency, 0, 0, dlaFail, X_MAPPERSBYTES, {}},
      {"1.23456 to Currency", "1.23456", nxtCurrency, 0, 0, dlaBestFit, 0, Cur(1.2346)},
      {"1e20 to Currency", "100000000000000000000", nxtCurrency, 0, 0, dlaFail, X_MAPPERSBYTES, {}},
      {"1e20 to Currency", "100000000000000000000", nxtCurrency, 0, 0, dlaBestFit, 0, Val<std::int64_t>(nxCurrencyMax)},
      {"12345.6 to BCD(6,2)", "12345.6", nxtBCD, 6, 2, dlaFail, X_MAPPERSBYTES, {}},
      {"12345.6 to BCD(6,2)", "12345.6", nxtBCD, 6, 2, dlaBestFit, 0, Cur(9999.99)},
      {"1234.5 to BCD(6,2)", "1234.5", nxtBCD, 6, 2, dlaFail, 0, Cur(1234.5)},
  };
  for (const C& c : cases) {
    TTable t;
    TMapRun r = Map(t.Add(nxtFmtBCD, 40, 5), t.Add(c.Tgt, c.Units, c.DecPl), c.Action, Fmt(c.Value, 40, 5));
    SCOPED_TRACE(std::string(c.What) + " under " + ActionName(c.Action));
    ASSERT_TRUE(r.Found);
    EXPECT_EQ(r.Code, c.Code);
    if (c.Code == 0) {
      EXPECT_EQ(TBytes(r.Target.begin(), r.Target.begin() + static_cast<std::ptrdiff_t>(c.Out.size())), c.Out);
    }
  }
}

TEST(FmtBcdMapper, DamagedSourcesAreRefused) {
  TTable t;
  TnxFieldDescriptor* src = t.Add(nxtFmtBCD, 6, 2);
  TBytes good = Fmt("12.5", 6, 2);
  TBytes noPrecision = good;
  noPrecision[0] = 0;
  TBytes tooLong = good;
  tooLong[0] = 60;  // more digits than the field stores
  TBytes badDigit = good;
  badDigit[2] = 0xFA;
  for (const TBytes& bad : {noPrecision, tooLong, badDigit})
    for (TnxDataLossAction a : {dlaFail, dlaBestFit}) {
      EXPECT_EQ(Map(src, t.Add(nxtInt32), a, bad).Code, X_MAPPERSBYTES);
      EXPECT_EQ(Map(src, t.Add(nxtDouble), a, bad).Code, X_MAPPERSBYTES);
      EXPECT_EQ(Map(src, t.Add(nxtCurrency), a, bad).Code, X_MAPPERSBYTES);
      EXPECT_EQ(Map(src, t.Add(nxtFmtBCD, 10, 2), a, bad).Code, X_MAPPERSBYTES);
    }
  EXPECT_EQ(As<std::int32_t>(Map(src, t.Add(nxtInt32), dlaBestFit, good).Target), 12);
  EXPECT_FALSE(Map(src, t.Add(nxtBoolean), dlaBestFit, good).Found);
}
