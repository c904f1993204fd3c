#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <optional>
#include <random>
#include <string>

#include "rtl/DateTime.h"
#include "rtl/Exceptions.h"

using namespace korvi;

namespace {

struct Ymd { int y, m, d; };

Ymd Decoded(TDateTime v) {
  Ymd r{};
  DecodeDate(v, r.y, r.m, r.d);
  return r;
}

std::string Hex(const TExtended10& b) {
  static const char* digits = "0123456789ABCDEF";
  std::string s;
  for (std::uint8_t x : b) {
    if (!s.empty()) s += ' ';
    s += digits[x >> 4];
    s += digits[x & 15];
  }
  return s;
}

TExtended10 Ext(std::uint64_t mantissa, unsigned signExp) {
  TExtended10 b{};
  for (int i = 0; i < 8; ++i) b[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(mantissa >> (8 * i));
  b[8] = static_cast<std::uint8_t>(signExp & 0xFF);
  b[9] = static_cast<std::uint8_t>(signExp >> 8);
  return b;
}

std::uint64_t Bits(double v) { return std::bit_cast<std::uint64_t>(v); }

// Sets TZ for the life of the object.
class TZone {
public:
  explicit TZone(const char* tz) {
    if (const char* old = std::getenv("TZ")) FOld = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~TZone() {
    if (FOld)
      setenv("TZ", FOld->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

private:
  std::optional<std::string> FOld;
};

int CurrentYear() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm.tm_year + 1900;
}

}  // namespace

TEST(DateTime, KnownDays) {
  struct Case { int y, m, d; double value; };
  const Case cases[] = {
      {1899, 12, 30, 0},      {1899, 12, 31, 1},     {1900, 1, 1, 2},        {1899, 12, 29, -1},
      {2000, 1, 1, 36526},    {2024, 2, 29, 45351},  {1, 1, 1, -693593},     {9999, 12, 31, 2958465},
      {1600, 3, 1, -109511},  {1970, 1, 1, 25569},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.value) << c.y << "-" << c.m << "-" << c.d;
    const Ymd r = Decoded(c.value);
    EXPECT_EQ(r.y, c.y);
    EXPECT_EQ(r.m, c.m);
    EXPECT_EQ(r.d, c.d);
  }
}

TEST(DateTime, EveryDayRoundTripsAndFollowsTheLastOne) {
  // The whole calendar, years 1 to 9999: consecutive days, weekdays in turn, month lengths.
  Ymd prev = Decoded(-693593);
  int prevDow = DayOfWeek(-693593);
  EXPECT_EQ(prevDow, 2);  // 0001-01-01 was a Monday
  for (int day = -693592; day <= 2958465; ++day) {
    const Ymd r = Decoded(day);
    TDateTime back;
    ASSERT_TRUE(TryEncodeDate(r.y, r.m, r.d, back)) << day;
    ASSERT_EQ(back, day);
    const bool nextDay = r.y == prev.y && r.m == prev.m && r.d == prev.d + 1;
    const bool nextMonth = r.y == prev.y && r.m == prev.m + 1 && r.d == 1 &&
                           prev.d == DaysInAMonth(prev.y, prev.m);
    const bool nextYear = r.y == prev.y + 1 && r.m == 1 && r.d == 1 && prev.m == 12 && prev.d == 31;
    ASSERT_TRUE(nextDay || nextMonth || nextYear) << day;
    const int dow = DayOfWeek(day);
    ASSERT_EQ(dow, prevDow % 7 + 1) << day;
    prev = r;
    prevDow = dow;
  }
  EXPECT_EQ(prev.y, 9999);
}

TEST(DateTime, LeapYearsAndInvalidDates) {
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_TRUE(IsLeapYear(2024));
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_FALSE(IsLeapYear(2023));
  EXPECT_EQ(DaysInAMonth(2024, 2), 29);
  EXPECT_EQ(DaysInAMonth(2100, 2), 28);
  EXPECT_EQ(DaysInAMonth(2023, 4), 30);
  EXPECT_EQ(DaysInAMonth(2023, 13), 0);
  struct Case { int y, m, d; bool ok; };
  const Case cases[] = {
      {2000, 2, 29, true},  {1600, 2, 29, true},  {1900, 2, 29, false}, {2100, 2, 29, false},
      {2023, 2, 29, false}, {0, 1, 1, false},     {10000, 1, 1, false}, {2024, 0, 1, false},
      {2024, 13, 1, false}, {2024, 1, 0, false},  {2024, 1, 32, false}, {2024, 4, 31, false},
      {-5, 1, 1, false},
  };
  for (const Case& c : cases) {
    TDateTime v = 123;
    EXPECT_EQ(TryEncodeDate(c.y, c.m, c.d, v), c.ok) << c.y << "-" << c.m << "-" << c.d;
    if (!c.ok) {
      EXPECT_EQ(v, 123);
      EXPECT_THROW(EncodeDate(c.y, c.m, c.d), EConvertError);
    }
  }
  TDateTime t;
  EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, t));
  EXPECT_FALSE(TryEncodeTime(0, 60, 0, 0, t));
  EXPECT_FALSE(TryEncodeTime(0, 0, 60, 0, t));
  EXPECT_FALSE(TryEncodeTime(0, 0, 0, 1000, t));
  EXPECT_FALSE(TryEncodeTime(-1, 0, 0, 0, t));
  EXPECT_THROW(EncodeTime(25, 0, 0, 0), EConvertError);
  // Out of the calendar: zeros.
  for (double v : {-693594.0, 2958466.0, 1e300, std::numeric_limits<double>::quiet_NaN()}) {
    const Ymd r = Decoded(v);
    EXPECT_EQ(r.y + r.m + r.d, 0) << v;
  }
}

TEST(DateTime, TimesAndThePascalRuleForNegativeValues) {
  EXPECT_EQ(EncodeTime(12, 0, 0, 0), 0.5);
  EXPECT_EQ(EncodeTime(6, 0, 0, 0), 0.25);
  EXPECT_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), -1.25);  // the day -1, a quarter past midnight
  EXPECT_EQ(EncodeDateTime(1899, 12, 30, 6, 0, 0, 0), 0.25);
  EXPECT_EQ(EncodeDateTime(2024, 2, 29, 18, 0, 0, 0), 45351.75);
  struct Case { double value; int y, mo, d, h, mi, s, ms; };
  const Case cases[] = {
      {-1.25, 1899, 12, 29, 6, 0, 0, 0},
      {-0.25, 1899, 12, 30, 6, 0, 0, 0},  // the whole part is 0: 1899-12-30
      {-2.75, 1899, 12, 28, 18, 0, 0, 0},
      {45351.5 + 7.0 / 86400 + 0.089 / 86400, 2024, 2, 29, 12, 0, 7, 89},
      {1 - 1e-10, 1899, 12, 31, 0, 0, 0, 0},  // a time that rounds to a day is the next midnight
      {-1 - (1 - 1e-10), 1899, 12, 30, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    int y, mo, d, h, mi, s, ms;
    DecodeDateTime(c.value, y, mo, d, h, mi, s, ms);
    EXPECT_EQ((std::array<int, 7>{y, mo, d, h, mi, s, ms}),
              (std::array<int, 7>{c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms}))
        << c.value;
  }
  // Every millisecond of a day survives encode and decode, before and after 1899-12-30.
  std::mt19937 rng(7);
  for (int i = 0; i < 20000; ++i) {
    const int y = 1 + static_cast<int>(rng() % 9999), mo = 1 + static_cast<int>(rng() % 12);
    const int d = 1 + static_cast<int>(rng() % static_cast<unsigned>(DaysInAMonth(y, mo)));
    const int h = static_cast<int>(rng() % 24), mi = static_cast<int>(rng() % 60);
    const int s = static_cast<int>(rng() % 60), ms = static_cast<int>(rng() % 1000);
    const TDateTime v = EncodeDateTime(y, mo, d, h, mi, s, ms);
    int y2, mo2, d2, h2, mi2, s2, ms2;
    DecodeDateTime(v, y2, mo2, d2, h2, mi2, s2, ms2);
    ASSERT_EQ((std::array<int, 7>{y, mo, d, h, mi, s, ms}), (std::array<int, 7>{y2, mo2, d2, h2, mi2, s2, ms2}))
        << v;
  }
}

TEST(DateTime, DayOfWeek) {
  EXPECT_EQ(DayOfWeek(0), 7);                          // 1899-12-30, a Saturday
  EXPECT_EQ(DayOfWeek(EncodeDate(2024, 2, 29)), 5);    // Thursday
  EXPECT_EQ(DayOfWeek(EncodeDate(2005, 1, 2)), 1);     // Sunday
  EXPECT_EQ(DayOfWeek(-1.75), 6);                      // 1899-12-29, a Friday, at 18:00
  EXPECT_EQ(DayOfWeek(EncodeDateTime(2024, 3, 4, 23, 59, 59, 999)), 2);
}

TEST(DateTime, FormatDateTimeLetters) {
  const TDateTime pm = EncodeDateTime(2024, 2, 29, 13, 5, 7, 89);  // a Thursday afternoon
  const TDateTime am = EncodeDateTime(2005, 1, 2, 0, 9, 3, 4);     // a Sunday just after midnight
  struct Case { const char* format; TDateTime value; const char* expected; };
  const Case cases[] = {
      {"d", pm, "29"},
      {"dd", am, "02"},
      {"d", am, "2"},
      {"ddd", pm, "čt"},
      {"dddd", pm, "čtvrtek"},
      {"dddd", am, "neděle"},
      {"ddddd", pm, "29.02.2024"},
      {"dddddd", pm, "29. únor 2024"},
      {"m", pm, "2"},
      {"mm", pm, "02"},
      {"mmm", pm, "úno"},
      {"mmmm", pm, "únor"},
      {"mmmm", am, "leden"},
      {"y", am, "05"},
      {"yy", am, "05"},
      {"yyy", pm, "2024"},
      {"yyyy", EncodeDate(33, 1, 1), "0033"},
      {"h", am, "0"},
      {"hh", am, "00"},
      {"h", pm, "13"},
      {"n", am, "9"},
      {"nn", am, "09"},
      {"s", am, "3"},
      {"ss", am, "03"},
      {"z", am, "4"},
      {"zz", am, "04"},
      {"zzz", am, "004"},
      {"zzz", pm, "089"},
      {"t", pm, "13:05"},
      {"tt", pm, "13:05:07"},
      {"c", pm, "29.02.2024 13:05:07"},
      {"c", EncodeDate(2005, 1, 2), "02.01.2005"},  // no time part
      {"am/pm", pm, "pm"},
      {"AM/PM", am, "AM"},
      {"a/p", am, "a"},
      {"A/P", pm, "P"},
      {"ampm", am, "dop."},
      {"ampm", pm, "odp."},
      {"h am/pm", pm, "1 pm"},
      {"h am/pm", am, "12 am"},
      {"hh:nn ampm", pm, "01:05 odp."},
      {"aaa aaaa", pm, "čt čtvrtek"},
      {"h:m", pm, "13:5"},           // m after h is the minute
      {"hh:mm:ss", pm, "13:05:07"},
      {"m h", pm, "2 13"},           // before h it is the month
      {"h d m", pm, "13 29 2"},      // a letter between resets it
      {"dd/mm/yyyy", pm, "29.02.2024"},
      {"hh:nn", am, "00:09"},
      {"'d' \"m\" x", pm, "d m x"},
      {"'unterminated d", pm, "unterminated d"},
      {"d. mmmm yyyy, dddd", am, "2. leden 2005, neděle"},
      {"yyyy-mm-dd\"T\"hh:nn:ss.zzz", pm, "2024-02-29T13:05:07.089"},
      {"", pm, "29.02.2024 13:05:07"},  // an empty format is "c"
      {"ccc", am, "02.01.2005 0:09:03"},
      {"dd.mm.yyyy hh:nn", -1.25, "29.12.1899 06:00"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatDateTime(c.format, c.value), c.expected) << c.format;
  EXPECT_EQ(FormatDateTime("c", pm, InvariantFormatSettings()), "2024-02-29 13:05:07");
  EXPECT_EQ(FormatDateTime("dd/mm/yyyy dddd mmm", pm, InvariantFormatSettings()), "29-02-2024 Thursday Feb");

  // Named formats that name themselves stop after two levels.
  TFormatSettings loop = CzechFormatSettings();
  loop.ShortDateFormat = "c";
  loop.LongTimeFormat = "tt";
  EXPECT_EQ(FormatDateTime("c", pm, loop), "  ");
}

TEST(DateTime, DateAndTimeToStr) {
  const TDateTime pm = EncodeDateTime(2024, 2, 29, 13, 5, 7, 89);
  EXPECT_EQ(DateToStr(pm), "29.02.2024");
  EXPECT_EQ(TimeToStr(pm), "13:05:07");
  EXPECT_EQ(DateTimeToStr(pm), "29.02.2024 13:05:07");
  EXPECT_EQ(DateTimeToStr(EncodeDate(2024, 2, 29)), "29.02.2024");
  EXPECT_EQ(DateTimeToStr(0.5), "12:00:00");  // only a time
  EXPECT_EQ(DateTimeToStr(0), "30.12.1899");
  EXPECT_EQ(DateTimeToStr(-1.25), "29.12.1899 6:00:00");
  EXPECT_EQ(DateTimeToStr(pm, InvariantFormatSettings()), "2024-02-29 13:05:07");
}

TEST(DateTime, StrToDateAcceptsTheShortDate) {
  struct Case { const char* text; int y, m, d; };
  const Case cases[] = {
      {"29.2.2024", 2024, 2, 29},    {"29.02.2024", 2024, 2, 29}, {" 5. 3. 2021 ", 2021, 3, 5},
      {"5.3.2021.", 2021, 3, 5},     {"31.12.9999", 9999, 12, 31}, {"1.1.0001", 1, 1, 1},
      {"01.01.1850", 1850, 1, 1},
  };
  for (const Case& c : cases) {
    TDateTime v = 0;
    ASSERT_TRUE(TryStrToDate(c.text, v)) << c.text;
    EXPECT_EQ(v, EncodeDate(c.y, c.m, c.d)) << c.text;
  }
  EXPECT_EQ(StrToDate("2024-02-29", InvariantFormatSettings()), EncodeDate(2024, 2, 29));

  // Two-digit years fall in the window of 50 years back and 49 ahead of this year.
  const int now = CurrentYear();
  for (int yy : {0, 24, 49, 50, 74, 75, 99}) {
    const std::string text = "1.2." + std::to_string(yy);
    const Ymd r = Decoded(StrToDate(text));
    EXPECT_EQ(r.y % 100, yy) << text;
    EXPECT_GE(r.y, now - 50) << text;
    EXPECT_LE(r.y, now + 49) << text;
  }
  // A day and a month: this year.
  const Ymd r = Decoded(StrToDate("5.3."));
  EXPECT_EQ(r.y, now);
  EXPECT_EQ(r.m, 3);
  EXPECT_EQ(r.d, 5);
}

TEST(DateTime, StrToDateRefusesBadText) {
  const char* bad[] = {"",          "   ",       "29.2.2023",  "32.1.2024",  "1.13.2024", "0.1.2024",
                       "1.1.0000",  "1.1.10000", "1/1/2024",   "1.1.2024 x", "a.b.c",     "1..2024",
                       "1.1.2024.5", "12:00",    "2024-02-29", "-1.1.2024",  "1",         "1.1.2024 12:00"};
  for (const char* text : bad) {
    TDateTime v = 777;
    EXPECT_FALSE(TryStrToDate(text, v)) << text;
    EXPECT_EQ(v, 777) << text;
  }
  try {
    StrToDate("32.1.2024");
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'32.1.2024' není platné datum");
  }
  TDateTime v;
  EXPECT_FALSE(TryStrToDate("29.02.2024", v, InvariantFormatSettings()));
}

TEST(DateTime, StrToTimeAndDateTime) {
  struct Case { const char* text; bool ok; int h, n, s, ms; };
  const Case cases[] = {
      {"13:05", true, 13, 5, 0, 0},     {"13:05:07", true, 13, 5, 7, 0}, {"1:5:7", true, 1, 5, 7, 0},
      {" 0:00 ", true, 0, 0, 0, 0},     {"23:59:59,999", true, 23, 59, 59, 999},
      {"13:05:07,5", true, 13, 5, 7, 500},
      {"1:05 odp.", true, 13, 5, 0, 0}, {"12:00 dop.", true, 0, 0, 0, 0}, {"12:30 PM", true, 12, 30, 0, 0},
      {"odp. 2:00", true, 14, 0, 0, 0},
      {"24:00", false, 0, 0, 0, 0},     {"12:60", false, 0, 0, 0, 0},    {"13", false, 0, 0, 0, 0},
      {"13:00 odp.", false, 0, 0, 0, 0}, {"", false, 0, 0, 0, 0},        {"1:00:00,1234", false, 0, 0, 0, 0},
      {"1:00:", false, 0, 0, 0, 0},     {"1:00 x", false, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    TDateTime v = -5;
    EXPECT_EQ(TryStrToTime(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, EncodeTime(c.h, c.n, c.s, c.ms)) << c.text;
    }
  }
  EXPECT_THROW(StrToTime("25:00"), EConvertError);

  EXPECT_EQ(StrToDateTime("29.2.2024 13:05:07"), EncodeDateTime(2024, 2, 29, 13, 5, 7, 0));
  EXPECT_EQ(StrToDateTime("29.2.2024"), EncodeDate(2024, 2, 29));
  EXPECT_EQ(StrToDateTime("13:05"), EncodeTime(13, 5, 0, 0));
  EXPECT_EQ(StrToDateTime("29.12.1899 6:00"), -1.25);
  EXPECT_EQ(StrToDateTime("2024-02-29 13:05:07", InvariantFormatSettings()),
            EncodeDateTime(2024, 2, 29, 13, 5, 7, 0));
  for (const char* bad : {"29.2.2024 25:00", "29.2.2024 x", "x", "29.2.2024 13"})
    EXPECT_THROW(StrToDateTime(bad), EConvertError) << bad;

  // What DateTimeToStr writes, StrToDateTime reads back (to the second).
  std::mt19937 rng(99);
  for (int i = 0; i < 3000; ++i) {
    const TDateTime v = EncodeDateTime(1 + static_cast<int>(rng() % 9999), 1 + static_cast<int>(rng() % 12),
                                       1 + static_cast<int>(rng() % 28), static_cast<int>(rng() % 24),
                                       static_cast<int>(rng() % 60), static_cast<int>(rng() % 60), 0);
    for (const TFormatSettings* fs : {&CzechFormatSettings(), &InvariantFormatSettings()})
      ASSERT_EQ(StrToDateTime(DateTimeToStr(v, *fs), *fs), v) << DateTimeToStr(v, *fs);
  }
}

TEST(DateTime, NowDateTimeAndUtcOffset) {
  const std::time_t before = std::time(nullptr);
  const TDateTime now = Now();
  std::tm tm{};
  localtime_r(&before, &tm);
  const TDateTime expected = EncodeDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                                            tm.tm_min, tm.tm_sec, 0);
  EXPECT_NEAR(now, expected, 5.0 / SecsPerDay);
  const TDateTime d = Date(), t = Time();
  EXPECT_EQ(d, std::floor(d));
  EXPECT_GE(t, 0.0);
  EXPECT_LT(t, 1.0);
  EXPECT_NEAR(d + t, Now(), 5.0 / SecsPerDay);
  EXPECT_EQ(LocalUtcOffsetMinutes(now), static_cast<int>(tm.tm_gmtoff / 60));
  {
    TZone prague("Europe/Prague");
    EXPECT_EQ(LocalUtcOffsetMinutes(EncodeDateTime(2024, 1, 15, 12, 0, 0, 0)), 60);
    EXPECT_EQ(LocalUtcOffsetMinutes(EncodeDateTime(2024, 7, 15, 12, 0, 0, 0)), 120);
  }
  {
    TZone posix("XST+5");  // a zone without tzdata: five hours west
    EXPECT_EQ(LocalUtcOffsetMinutes(EncodeDateTime(2024, 7, 15, 12, 0, 0, 0)), -300);
  }
}

TEST(Extended, BytesOfKnownValues) {
  EXPECT_EQ(Hex(DoubleToExtended(1.0)), "00 00 00 00 00 00 00 80 FF 3F");
  EXPECT_EQ(Hex(DoubleToExtended(-2.0)), "00 00 00 00 00 00 00 80 00 C0");
  EXPECT_EQ(Hex(DoubleToExtended(0.0)), "00 00 00 00 00 00 00 00 00 00");
  EXPECT_EQ(Hex(DoubleToExtended(-0.0)), "00 00 00 00 00 00 00 00 00 80");
  EXPECT_EQ(Hex(DoubleToExtended(std::numeric_limits<double>::infinity())), "00 00 00 00 00 00 00 80 FF 7F");
  EXPECT_EQ(Hex(DoubleToExtended(-std::numeric_limits<double>::infinity())), "00 00 00 00 00 00 00 80 FF FF");
  EXPECT_EQ(Hex(DoubleToExtended(std::numeric_limits<double>::quiet_NaN())), "00 00 00 00 00 00 00 C0 FF 7F");
  EXPECT_EQ(Hex(DoubleToExtended(0.1)), "00 D0 CC CC CC CC CC CC FB 3F");
  // The smallest subnormal double, 2^-1074: a normal Extended with exponent 16383 - 1074.
  EXPECT_EQ(Hex(DoubleToExtended(std::numeric_limits<double>::denorm_min())), "00 00 00 00 00 00 00 80 CD 3B");
  EXPECT_EQ(ExtendedToDouble(Ext(0x8000000000000000ull, 0x3FFF)), 1.0);
  EXPECT_EQ(ExtendedToDouble(Ext(0xC000000000000000ull, 0xC000)), -3.0);
}

TEST(Extended, DoublesRoundTripExactly) {
  const double specials[] = {0.0,
                             -0.0,
                             1.0,
                             std::numeric_limits<double>::min(),
                             std::numeric_limits<double>::denorm_min(),
                             -std::numeric_limits<double>::denorm_min(),
                             std::bit_cast<double>(std::uint64_t{0x000FFFFFFFFFFFFF}),  // largest subnormal
                             std::numeric_limits<double>::max(),
                             -std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             std::bit_cast<double>(std::uint64_t{0x7FF8000000000000}),
                             std::bit_cast<double>(std::uint64_t{0xFFF8000000000123}),
                             std::bit_cast<double>(std::uint64_t{0x7FF0000000000001})};  // signalling
  for (double v : specials) EXPECT_EQ(Bits(ExtendedToDouble(DoubleToExtended(v))), Bits(v)) << std::hex << Bits(v);
  std::mt19937_64 rng(80);
  for (int i = 0; i < 200000; ++i) {
    const std::uint64_t bits = rng();
    ASSERT_EQ(Bits(ExtendedToDouble(DoubleToExtended(std::bit_cast<double>(bits)))), bits) << std::hex << bits;
  }
  // Subnormals in particular.
  for (int i = 0; i < 20000; ++i) {
    const std::uint64_t bits = (rng() & 0x800FFFFFFFFFFFFFull);
    ASSERT_EQ(Bits(ExtendedToDouble(DoubleToExtended(std::bit_cast<double>(bits)))), bits) << std::hex << bits;
  }
}

TEST(Extended, NarrowingRoundsToNearestEven) {
  struct Case { std::uint64_t mantissa; unsigned signExp; std::uint64_t expected; };
  const Case cases[] = {
      {0x8000000000000400ull, 0x3FFF, 0x3FF0000000000000ull},  // half an ulp above 1: tie, stays even
      {0x8000000000000C00ull, 0x3FFF, 0x3FF0000000000002ull},  // one and a half ulp: tie, up to even
      {0x8000000000000401ull, 0x3FFF, 0x3FF0000000000001ull},  // above the half
      {0x80000000000003FFull, 0x3FFF, 0x3FF0000000000000ull},  // below the half
      {0xFFFFFFFFFFFFFC00ull, 0x3FFF, 0x4000000000000000ull},  // rounds up into the next binade
      {0xFFFFFFFFFFFFF800ull, 0x43FE, 0x7FEFFFFFFFFFFFFFull},  // the largest double
      {0xFFFFFFFFFFFFFC00ull, 0x43FE, 0x7FF0000000000000ull},  // rounds past it: infinity
      {0x8000000000000000ull, 0x43FF, 0x7FF0000000000000ull},  // 2^1024
      {0x8000000000000000ull, 0xC3FF, 0xFFF0000000000000ull},
      {0x8000000000000000ull, 0x7FFE, 0x7FF0000000000000ull},  // the largest Extended
      {0x8000000000000000ull, 0x3C01, 0x0010000000000000ull},  // 2^-1022, the smallest normal
      {0x8000000000000000ull, 0x3C00, 0x0008000000000000ull},  // 2^-1023, a subnormal
      {0x8000000000000000ull, 0x3BCD, 0x0000000000000001ull},  // 2^-1074
      {0x8000000000000000ull, 0x3BCC, 0x0000000000000000ull},  // 2^-1075: tie, to even zero
      {0xC000000000000000ull, 0x3BCC, 0x0000000000000001ull},  // three quarters of a unit: up
      {0x8000000000000001ull, 0x3BCC, 0x0000000000000001ull},  // just above the half
      {0xC000000000000000ull, 0x3BCD, 0x0000000000000002ull},  // 1.5 units: tie, to even 2
      {0xFFFFFFFFFFFFFFFFull, 0x3C00, 0x0010000000000000ull},  // rounds up to the smallest normal
      {0x8000000000000000ull, 0x0001, 0x0000000000000000ull},  // far below: zero
      {0x8000000000000000ull, 0x8001, 0x8000000000000000ull},  // and keeps its sign
      {0x4000000000000000ull, 0x0000, 0x0000000000000000ull},  // an Extended denormal
      {0x4000000000000000ull, 0x3FFF, 0x3FE0000000000000ull},  // unnormal: the number it spells, 0.5
      {0x0000000000000000ull, 0x3FFF, 0x0000000000000000ull},  // zero mantissa
  };
  for (const Case& c : cases)
    EXPECT_EQ(Bits(ExtendedToDouble(Ext(c.mantissa, c.signExp))), c.expected)
        << std::hex << c.mantissa << " " << c.signExp;
  // NaNs stay NaNs, also those whose payload lies below what a double keeps.
  EXPECT_TRUE(std::isnan(ExtendedToDouble(Ext(0x8000000000000001ull, 0x7FFF))));
  EXPECT_TRUE(std::isnan(ExtendedToDouble(Ext(0xC000000000000000ull, 0xFFFF))));
  EXPECT_TRUE(std::isnan(ExtendedToDouble(Ext(0x0000000000000000ull, 0x7FFF))));  // pseudo-infinity
}
