// Field mappers of Boolean and integer sources: the common rules of cutting, checking and best fit.

#include "MapperTestKit.h"
#include "engine/base/nxsdFieldDescriptors.h"

using namespace korvi;
using namespace korvi::test;

namespace {

struct TCaseMappersInteger {
  const char* What;
  TnxFieldType Src;
  TBytes In;
  TnxFieldType Tgt;
  std::int32_t TgtUnits;
  std::int32_t TgtDecPl;
  TnxDataLossAction Action;
  TnxErrorCode Code;
  TBytes Out;  // the target's expected first bytes (unchecked after a refusal)
};

void RunCasesMappersInteger(const std::vector<TCaseMappersInteger>& aCases) {
  for (const TCaseMappersInteger& c : aCases) {
    TTable t;
    TnxFieldDescriptor* s = t.Add(c.Src, 0);
    TnxFieldDescriptor* d = t.Add(c.Tgt, c.TgtUnits, c.TgtDecPl);
    TMapRun r = Map(s, d, c.Action, c.In);
    SCOPED_TRACE(std::string(c.What) + " under " + ActionName(c.Action));
    ASSERT_TRUE(r.Found);
    EXPECT_EQ(r.Code, c.Code);
    if (c.Code == 0) {
      ASSERT_GE(r.Target.size(), c.Out.size());
      EXPECT_EQ(TBytes(r.Target.begin(), r.Target.begin() + static_cast<std::ptrdiff_t>(c.Out.size())), c.Out);
    }
  }
}

constexpr TnxErrorCode X_MAPPERSINTEGER = DBIERR_INVALIDXLATION;

}  // namespace

TEST(IntegerMappers, IntegerTargetsSaturateOrRefuse) {
  RunCasesMappersInteger({
      {"Int16 300 to Byte", nxtInt16, Val<std::int16_t>(300), nxtByte, 0, 0, dlaBestFit, 0, Val<std::uint8_t>(255)},
      {"Int16 300 to Byte", nxtInt16, Val<std::int16_t>(300), nxtByte, 0, 0, dlaFail, X_MAPPERSINTEGER, {}},
      {"Int16 300 to Byte", nxtInt16, Val<std::int16_t>(300), nxtByte, 0, 0, dlaNull, X_MAPPERSINTEGER, {}},
      {"Int16 -5 to Word16", nxtInt16, Val<std::int16_t>(-5), nxtWord16, 0, 0, dlaBestFit, 0, Val<std::uint16_t>(0)},
      {"Int16 -5 to Word16", nxtInt16, Val<std::int16_t>(-5), nxtWord16, 0, 0, dlaFail, X_MAPPERSINTEGER, {}},
      {"Word16 40000 to Int16", nxtWord16, Val<std::uint16_t>(40000), nxtInt16, 0, 0, dlaBestFit, 0,
       Val<std::int16_t>(32767)},
      {"Word32 3e9 to Int32", nxtWord32, Val<std::uint32_t>(3000000000u), nxtInt32, 0, 0, dlaBestFit, 0,
       Val<std::int32_t>(INT32_MAX)},
      {"AutoInc 3e9 to Int32", nxtAutoInc, Val<std::uint32_t>(3000000000u), nxtInt32, 0, 0, dlaFail, X_MAPPERSINTEGER, {}},
      {"Int32 300 to Int8", nxtInt32, Val<std::int32_t>(300), nxtInt8, 0, 0, dlaFail, X_MAPPERSINTEGER, {}},
      {"Int32 -300 to Int8", nxtInt32, Val<std::int32_t>(-300), nxtInt8, 0, 0, dlaBestFit, 0, Val<std::int8_t>(-128)},
      {"Int32 100 to Int8", nxtInt32, Val<std::int32_t>(100), nxtInt8, 0, 0, dlaFail, 0, Val<std::int8_t>(100)},
      {"Int8 -1 to Int64", nxtInt8, Val<std::int8_t>(-1), nxtInt64, 0, 0, dlaFail, 0, Val<std::int64_t>(-1)},
      {"Byte 255 to Int16", nxtByte, Val<std::uint8_t>(255), nxtInt16, 0, 0, dlaFail, 0, Val<std::int16_t>(255)},
      {"Word32 to RecRev", nxtWord32, Val<std::uint32_t>(4000000000u), nxtRecRev, 0, 0, dlaFail, 0,
       Val<std::uint32_t>(4000000000u)},
      {"Int64 min to Int32", nxtInt64, Val<std::int64_t>(INT64_MIN), nxtInt32, 0, 0, dlaBestFit, 0,
       Val<std::int32_t>(INT32_MIN)},
      {"Int64 -1 to Word32", nxtInt64, Val<std::int64_t>(-1), nxtWord32, 0, 0, dlaFail, X_MAPPERSINTEGER, {}},
  });
}

TEST(IntegerMappers, BooleanCharAndCurrencyTargets) {
  RunCasesMappersInteger({
      {"Int64 2^32 to Boolean", nxtInt64, Val<std::int64_t>(4294967296LL), nxtBoolean, 0, 0, dlaFail, X_MAPPERSINTEGER, {}},
      {"Int64 2^32 to Boolean", nxtInt64, Val<std::int64_t>(4294967296LL), nxtBoolean, 0, 0, dlaBestFit, 0, {255}},
      {"Int32 1 to Boolean", nxtInt32, Val<std::int32_t>(1), nxtBoolean, 0, 0, dlaFail, 0, {255}},
      {"Int32 0 to Boolean", nxtInt32, Val<std::int32_t>(0), nxtBoolean, 0, 0, dlaFail, 0, {0}},
      {"Int32 12345 to Char", nxtInt32, Val<std::int32_t>(12345), nxtChar, 0, 0, dlaBestFit, 0, {'1'}},
      {"Int32 12345 to Char", nxtInt32, Val<std::int32_t>(12345), nxtChar, 0, 0, dlaFail, X_MAPPERSINTEGER, {}},
      {"Int32 7 to Char", nxtInt32, Val<std::int32_t>(7), nxtChar, 0, 0, dlaFail, 0, {'7'}},
      {"Int32 7 to Char", nxtInt32, Val<std::int32_t>(7), nxtChar, 0, 0, dlaBestFit, 0, {'7'}},
      {"Int32 -3 to Char", nxtInt32, Val<std::int32_t>(-3), nxtChar, 0, 0, dlaBestFit, 0, {'-'}},
      {"Int64 2^32+5 to WideChar", nxtInt64, Val<std::int64_t>(4294967301LL), nxtWideChar, 0, 0, dlaFail, X_MAPPERSINTEGER, {}},
      {"Word16 4 to WideChar", nxtWord16, Val<std::uint16_t>(4), nxtWideChar, 0, 0, dlaFail, 0, {'4', 0}},
      {"Int64 beyond currency", nxtInt64, Val<std::int64_t>(922337203685478LL), nxtCurrency, 0, 0, dlaFail, 0,
       Val<std::int64_t>(9223372036854770000LL)},
      {"Int64 beyond currency", nxtInt64, Val<std::int64_t>(INT64_MIN), nxtCurrency, 0, 0, dlaBestFit, 0,
       Val<std::int64_t>(-9223372036854770000LL)},
      {"Word32 max to Currency", nxtWord32, Val<std::uint32_t>(4294967295u), nxtCurrency, 0, 0, dlaFail, 0,
       Val<std::int64_t>(42949672950000LL)},
      {"Int8 -128 to Currency", nxtInt8, Val<std::int8_t>(-128), nxtCurrency, 0, 0, dlaFail, 0,
       Val<std::int64_t>(-1280000)},
  });
}

TEST(IntegerMappers, FloatTargetsRoundToNearestEven) {
  RunCasesMappersInteger({
      {"Int64 2^24+1 to Single", nxtInt64, Val<std::int64_t>(16777217), nxtSingle, 0, 0, dlaFail, 0,
       Val<float>(16777216.0f)},
      {"Int64 2^24+3 to Single", nxtInt64, Val<std::int64_t>(16777219), nxtSingle, 0, 0, dlaFail, 0,
       Val<float>(16777220.0f)},
      {"Int64 2^53+1 to Double", nxtInt64, Val<std::int64_t>(9007199254740993LL), nxtDouble, 0, 0, dlaFail, 0,
       Val<double>(9007199254740992.0)},
      {"Int64 max to Extended", nxtInt64, Val<std::int64_t>(INT64_MAX), nxtExtended, 0, 0, dlaFail, 0,
       Ext(9223372036854775807.0L)},
      {"Word32 max to Double", nxtWord32, Val<std::uint32_t>(4294967295u), nxtDouble, 0, 0, dlaFail, 0,
       Val<double>(4294967295.0)},
  });
}

TEST(IntegerMappers, TextTargetsCutOrCheckByTheWidestText) {
  RunCasesMappersInteger({
      {"Int32 123456 to ShortString(5)", nxtInt32, Val<std::int32_t>(123456), nxtShortString, 5, 0, dlaFail, X_MAPPERSINTEGER, {}},
      {"Int32 1234 to ShortString(5)", nxtInt32, Val<std::int32_t>(1234), nxtShortString, 5, 0, dlaFail, 0,
       Short("1234")},
      {"Int32 123456 to ShortString(5)", nxtInt32, Val<std::int32_t>(123456), nxtShortString, 5, 0, dlaBestFit, 0,
       Short("12345")},
      {"Int16 min to NullString(6)", nxtInt16, Val<std::int16_t>(-32768), nxtNullString, 6, 0, dlaFail, 0,
       Null("-32768")},
      {"Int8 100 to WideString(2)", nxtInt8, Val<std::int8_t>(100), nxtWideString, 2, 0, dlaFail, X_MAPPERSINTEGER, {}},
      {"Int8 100 to WideString(2)", nxtInt8, Val<std::int8_t>(100), nxtWideString, 2, 0, dlaBestFit, 0, Wide("10")},
      {"Int64 min to ShortString(20)", nxtInt64, Val<std::int64_t>(INT64_MIN), nxtShortString, 20, 0, dlaFail, 0,
       Short("-9223372036854775808")},
      {"Word32 max to NullString(10)", nxtWord32, Val<std::uint32_t>(4294967295u), nxtNullString, 10, 0, dlaFail, 0,
       Null("4294967295")},
  });
}

TEST(IntegerMappers, RoutineChoiceIsMadeOncePerField) {
  TTable t;
  TnxFieldDescriptor* i16 = t.Add(nxtInt16);
  TnxFieldDescriptor* i32 = t.Add(nxtInt32);
  TnxFieldDescriptor* null6 = t.Add(nxtNullString, 6);
  TnxFieldDescriptor* short5 = t.Add(nxtShortString, 5);
  TnxFieldDescriptor* i8 = t.Add(nxtInt8);
  // The text of -32768 always fits six characters: the cutting routine even under dlaFail.
  TMapRun r = Map(i16, null6, dlaFail, Val<std::int16_t>(1));
  EXPECT_EQ(r.Routine, "ToNullString");
  EXPECT_TRUE(r.Instance);
  r = Map(i32, short5, dlaFail, Val<std::int32_t>(1));
  EXPECT_EQ(r.Routine, "ToShortStringCheck");
  // A target that holds every source value gets one routine of the class, without an instance.
  r = Map(i8, i16, dlaFail, Val<std::int8_t>(-7));
  EXPECT_EQ(r.Routine, "ToInt16");
  EXPECT_FALSE(r.Instance);
  EXPECT_FALSE(r.ReturnedInstance);
  EXPECT_EQ(As<std::int16_t>(r.Target), -7);
  // Without a descriptor the checking routine serves.
  r = Map(i16, i8, dlaBestFit, Val<std::int16_t>(300), false);
  EXPECT_EQ(r.Code, DBIERR_INVALIDXLATION);
}

TEST(IntegerMappers, BcdTargetsWithinAndBeyondTheFieldsDigits) {
  RunCasesMappersInteger({
      {"Int32 12345 to BCD(6,2)", nxtInt32, Val<std::int32_t>(12345), nxtBCD, 6, 2, dlaFail, X_MAPPERSINTEGER, {}},
      // Best fit keeps the magnitude: the largest value the field holds, not the last digits.
      {"Int32 12345 to BCD(6,2)", nxtInt32, Val<std::int32_t>(12345), nxtBCD, 6, 2, dlaBestFit, 0,
       Val<std::int64_t>(99999900)},
      {"Int32 -12345 to BCD(6,2)", nxtInt32, Val<std::int32_t>(-12345), nxtBCD, 6, 2, dlaBestFit, 0,
       Val<std::int64_t>(-99999900)},
      {"Int32 1234 to BCD(6,2)", nxtInt32, Val<std::int32_t>(1234), nxtBCD, 6, 2, dlaFail, 0, Val<std::int64_t>(12340000)},
      {"Int32 12345 to BCD(10,0)", nxtInt32, Val<std::int32_t>(12345), nxtBCD, 10, 0, dlaFail, 0,
       Val<std::int64_t>(123450000)},
      {"Int64 1e17 to BCD(20,0)", nxtInt64, Val<std::int64_t>(100000000000000000LL), nxtBCD, 20, 0, dlaFail, X_MAPPERSINTEGER, {}},
      {"Int64 1e17 to BCD(20,0)", nxtInt64, Val<std::int64_t>(100000000000000000LL), nxtBCD, 20, 0, dlaBestFit, 0,
       Val<std::int64_t>(nxCurrencyMax)},
      {"Int64 42 to BCD(20,4)", nxtInt64, Val<std::int64_t>(42), nxtBCD, 20, 4, dlaFail, 0, Val<std::int64_t>(420000)},
  });
}

TEST(IntegerMappers, ByteArrayNeedsTheSourcesWidth) {
  TTable t;
  TnxFieldDescriptor* i16 = t.Add(nxtInt16);
  TnxFieldDescriptor* a1 = t.Add(nxtByteArray, 1);
  TnxFieldDescriptor* a4 = t.Add(nxtByteArray, 4);
  EXPECT_FALSE(Map(i16, a1, dlaBestFit, Val<std::int16_t>(1)).Found);
  TMapRun r = Map(i16, a4, dlaFail, Val<std::int16_t>(0x1234));
  ASSERT_TRUE(r.Found);
  EXPECT_EQ(r.Target, (TBytes{0x34, 0x12, 0, 0}));
}

TEST(BooleanMapper, EveryTargetTakesTheStoredByte) {
  struct TB {
    TnxFieldType Tgt;
    std::int32_t Units;
    std::uint8_t In;
    TBytes Out;
  } cases[] = {
      {nxtBoolean, 0, 255, {255}},
      {nxtInt8, 0, 255, Val<std::int8_t>(-1)},
      {nxtByte, 0, 1, {1}},
      {nxtInt16, 0, 255, Val<std::int16_t>(255)},
      {nxtInt32, 0, 255, Val<std::int32_t>(255)},
      {nxtInt64, 0, 255, Val<std::int64_t>(-1)},
      {nxtWord16, 0, 255, Val<std::uint16_t>(1)},
      {nxtWord32, 0, 255, Val<std::uint32_t>(1)},
      {nxtAutoInc, 0, 1, Val<std::uint32_t>(1)},
      {nxtDouble, 0, 255, Val<double>(-1)},
      {nxtSingle, 0, 1, Val<float>(1)},
      {nxtExtended, 0, 255, Ext(-1)},
      {nxtCurrency, 0, 1, Val<std::int64_t>(10000)},
      {nxtCurrency, 0, 255, Val<std::int64_t>(-10000)},
      {nxtBCD, 4, 1, Val<std::int64_t>(10000)},
      {nxtByteArray, 3, 7, {255, 0, 0}},
      {nxtChar, 0, 2, {'1'}},
      {nxtWideChar, 0, 0, {'0', 0}},
      {nxtShortString, 4, 9, Short("1")},
      {nxtNullString, 1, 0, Null("0")},
      {nxtWideString, 1, 1, Wide("1")},
  };
  for (const TB& c : cases)
    for (TnxDataLossAction a : {dlaFail, dlaBestFit}) {
      TTable t;
      TMapRun r = Map(t.Add(nxtBoolean), t.Add(c.Tgt, c.Units), a, {c.In});
      SCOPED_TRACE(nxFieldTypeName(c.Tgt));
      ASSERT_TRUE(r.Found);
      EXPECT_EQ(r.Code, 0u);
      EXPECT_EQ(TBytes(r.Target.begin(), r.Target.begin() + static_cast<std::ptrdiff_t>(c.Out.size())), c.Out);
    }
}
