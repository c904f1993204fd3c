// Field mappers of date, time, date-time and GUID sources.

#include "MapperTestKit.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "rtl/DateTime.h"
#include "rtl/Exceptions.h"

using namespace korvi;
using namespace korvi::test;

namespace {

constexpr TnxErrorCode X_MAPPERSDATE = DBIERR_INVALIDXLATION;

std::int32_t Day(int y, int m, int d) { return static_cast<std::int32_t>(EncodeDate(y, m, d)) + 693594; }
double Stamp(std::int32_t aDay, std::int32_t aMSecs) { return static_cast<double>(aDay) * 86400000.0 + aMSecs; }

}  // namespace

TEST(DateMappers, BetweenDateTimeAndTheirParts) {
  const std::int32_t day = Day(2024, 3, 1);
  struct C {
    const char* What;
    TnxFieldType Src;
    TBytes In;
    TnxFieldType Tgt;
    TnxDataLossAction Action;
    bool Found;
    TnxErrorCode Code;
    TBytes Out;
  } cases[] = {
      {"time to date", nxtTime, Val<std::int32_t>(48600000), nxtDate, dlaBestFit, true, 0, Val<std::int32_t>(0)},
      {"time to date", nxtTime, Val<std::int32_t>(48600000), nxtDate, dlaFail, false, 0, {}},
      {"time to date-time", nxtTime, Val<std::int32_t>(48600000), nxtDateTime, dlaNull, false, 0, {}},
      {"time to time", nxtTime, Val<std::int32_t>(48600000), nxtTime, dlaFail, true, 0, Val<std::int32_t>(48600000)},
      {"date to date-time", nxtDate, Val(day), nxtDateTime, dlaFail, true, 0, Val(Stamp(day, 0))},
      {"date to time", nxtDate, Val(day), nxtTime, dlaBestFit, true, 0, Val<std::int32_t>(0)},
      {"date to time", nxtDate, Val(day), nxtTime, dlaFail, false, 0, {}},
      {"date-time to date", nxtDateTime, Val(Stamp(day, 43200000)), nxtDate, dlaBestFit, true, 0, Val(day)},
      {"date-time to date", nxtDateTime, Val(Stamp(day, 43200000)), nxtDate, dlaFail, true, X_MAPPERSDATE, {}},
      {"midnight to date", nxtDateTime, Val(Stamp(day, 0)), nxtDate, dlaFail, true, 0, Val(day)},
      {"date-time to time", nxtDateTime, Val(Stamp(day, 43200000)), nxtTime, dlaBestFit, true, 0,
       Val<std::int32_t>(43200000)},
      {"date-time to time", nxtDateTime, Val(Stamp(day, 43200000)), nxtTime, dlaFail, true, X_MAPPERSDATE, {}},
      {"day 0 at noon to time", nxtDateTime, Val(Stamp(0, 43200000)), nxtTime, dlaFail, true, 0,
       Val<std::int32_t>(43200000)},
      // Milliseconds of the day are exact: the way through a fraction of a day lost one.
      {"12:30:00.123 to time", nxtDateTime, Val(Stamp(Day(2024, 3, 5), 45000123)), nxtTime, dlaBestFit, true, 0,
       Val<std::int32_t>(45000123)},
      {"day 0 at 12:30:00.123 to time", nxtDateTime, Val(Stamp(0, 45000123)), nxtTime, dlaFail, true, 0,
       Val<std::int32_t>(45000123)},
      {"date-time to double", nxtDateTime, Val(Stamp(693594, 43200000)), nxtDouble, dlaFail, true, 0, Val(0.5)},
      {"before 1899 to double", nxtDateTime, Val(Stamp(693593, 21600000)), nxtDouble, dlaFail, true, 0, Val(-1.25)},
  };
  for (const C& c : cases) {
    TTable t;
    TMapRun r = Map(t.Add(c.Src), t.Add(c.Tgt), c.Action, c.In);
    SCOPED_TRACE(std::string(c.What) + " under " + ActionName(c.Action));
    ASSERT_EQ(r.Found, c.Found);
    if (!c.Found) continue;
    EXPECT_EQ(r.Code, c.Code);
    if (c.Code == 0) {
      EXPECT_EQ(r.Target, c.Out);
    }
  }
}

TEST(DateMappers, TextsInTheTargetsLocale) {
  const std::int32_t day = Day(2024, 3, 1);
  struct C {
    TnxFieldType Src;
    TBytes In;
    TnxFieldType Tgt;
    std::int32_t Units;
    TnxDataLossAction Action;
    TnxErrorCode Code;
    std::string Text;
  } cases[] = {
      {nxtDate, Val(day), nxtShortString, 10, dlaFail, 0, "01.03.2024"},
      {nxtTime, Val<std::int32_t>(48600000), nxtNullString, 8, dlaFail, 0, "13:30:00"},
      {nxtTime, Val<std::int32_t>(32700000), nxtNullString, 7, dlaFail, 0, "9:05:00"},
      {nxtTime, Val<std::int32_t>(48600000), nxtNullString, 7, dlaFail, X_MAPPERSDATE, ""},
      {nxtTime, Val<std::int32_t>(48600000), nxtNullString, 7, dlaBestFit, 0, "13:30:0"},
      {nxtDateTime, Val(Stamp(day, 0)), nxtWideString, 30, dlaFail, 0, "01.03.2024"},
      {nxtDateTime, Val(Stamp(day, 45296000)), nxtWideString, 30, dlaFail, 0, "01.03.2024 12:34:56"},
  };
  for (const C& c : cases) {
    TTable t;
    TMapRun r = Map(t.Add(c.Src), t.Add(c.Tgt, c.Units), c.Action, c.In);
    SCOPED_TRACE(c.Text);
    ASSERT_TRUE(r.Found);
    EXPECT_EQ(r.Code, c.Code);
    if (c.Code == 0) {
      EXPECT_EQ(Text(c.Tgt, r.Target), c.Text);
    }
  }
  TTable t;
  EXPECT_THROW(Map(t.Add(nxtDate), t.Add(nxtNullString, 20), dlaBestFit, Val<std::int32_t>(0)), EConvertError);
  EXPECT_THROW(Map(t.Add(nxtTime), t.Add(nxtNullString, 20), dlaBestFit, Val<std::int32_t>(86400000)), EConvertError);
}

TEST(DateMappers, CuttingOrCheckingDoesNotDependOnTheClock) {
  // The widest sample has a two-digit hour: eight characters of "h:nn:ss".
  TTable t;
  TnxFieldDescriptor* time = t.Add(nxtTime);
  EXPECT_EQ(Map(time, t.Add(nxtNullString, 8), dlaFail, Val<std::int32_t>(0)).Routine, "ToNullString");
  EXPECT_EQ(Map(time, t.Add(nxtNullString, 7), dlaFail, Val<std::int32_t>(0)).Routine, "ToNullStringCheck");
  TnxFieldDescriptor* date = t.Add(nxtDate);
  EXPECT_EQ(Map(date, t.Add(nxtWideString, 10), dlaFail, Val(Day(2000, 1, 1))).Routine, "ToWideString");
  EXPECT_EQ(Map(date, t.Add(nxtWideString, 9), dlaFail, Val(Day(2000, 1, 1))).Routine, "ToWideStringCheck");
}

TEST(DateMappers, ByteArraysHoldTheStoredForm) {
  TTable t;
  EXPECT_FALSE(Map(t.Add(nxtDate), t.Add(nxtByteArray, 4), dlaBestFit, Val<std::int32_t>(1)).Found);
  TMapRun r = Map(t.Add(nxtDate), t.Add(nxtByteArray, 8), dlaFail, Val<std::int32_t>(0x01020304));
  EXPECT_EQ(r.Target, (TBytes{4, 3, 2, 1, 0, 0, 0, 0}));
  r = Map(t.Add(nxtDateTime), t.Add(nxtByteArray, 8), dlaFail, Val(1.0));
  EXPECT_EQ(r.Target, Val(1.0));
}

TEST(GuidMapper, TextNeedsThirtyNineCharacters) {
  TGUID g{0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};
  TBytes bytes(16);
  std::memcpy(bytes.data(), &g.D1, 4);
  std::memcpy(bytes.data() + 4, &g.D2, 2);
  std::memcpy(bytes.data() + 6, &g.D3, 2);
  std::memcpy(bytes.data() + 8, g.D4.data(), 8);
  const std::string text = "{12345678-9ABC-DEF0-0102-030405060708}";
  TTable t;
  TnxFieldDescriptor* src = t.Add(nxtGuid);
  EXPECT_FALSE(Map(src, t.Add(nxtShortString, 38), dlaBestFit, bytes).Found);
  EXPECT_EQ(ShortText(Map(src, t.Add(nxtShortString, 39), dlaFail, bytes).Target), text);
  EXPECT_EQ(WideText(Map(src, t.Add(nxtWideString, 39), dlaFail, bytes).Target), text);
  TMapRun wide40 = Map(src, t.Add(nxtWideString, 40), dlaFail, bytes);
  EXPECT_EQ(WideText(wide40.Target), text);
  EXPECT_EQ(wide40.Target[76], 0);
  EXPECT_EQ(NullText(Map(src, t.Add(nxtNullString, 50), dlaFail, bytes).Target), text);
  EXPECT_EQ(Map(src, t.Add(nxtGuid), dlaFail, bytes).Target, bytes);
  EXPECT_FALSE(Map(src, t.Add(nxtByteArray, 15), dlaBestFit, bytes).Found);
  TMapRun arr = Map(src, t.Add(nxtByteArray, 20), dlaFail, bytes);
  EXPECT_EQ(TBytes(arr.Target.begin(), arr.Target.begin() + 16), bytes);
}
