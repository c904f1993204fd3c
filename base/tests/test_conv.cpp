#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "base/R_Conv.h"
#include "base/R_Log.h"
#include "rtl/Exceptions.h"
#include "rtl/Stream.h"

using namespace korvi;
namespace fs = std::filesystem;

TEST(Base64, KnownTextsAndRoundTrips) {
  EXPECT_EQ(EncodeStrToText("abc"), "YWJj");
  struct Case { std::string plain, b64; };
  const Case rfc[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},
                      {"foo", "Zm9v"},  {"foob", "Zm9vYg=="},  {"fooba", "Zm9vYmE="},
                      {"foobar", "Zm9vYmFy"}};
  for (const auto& c : rfc) {
    EXPECT_EQ(EncodeBinToText(c.plain.data(), int(c.plain.size())), c.b64);
    EXPECT_EQ(DecodeTextToStr(c.b64), c.plain);
  }
  EXPECT_EQ(EncodeBinToText("x", 0), "");
  EXPECT_EQ(EncodeBinToText("x", -3), "");
  // ANSI and UTF-16 forms of Czech text.
  EXPECT_EQ(DecodeTextToStr(EncodeStrToText("Příliš žluťoučký")), "Příliš žluťoučký");
  EXPECT_EQ(EncodeUniStrToText("A"), "QQA=");
  EXPECT_EQ(DecodeTextToUniStr(EncodeUniStrToText("kůň 😀")), "kůň 😀");
  // A zero byte other than the last reads as CR.
  EXPECT_EQ(DecodeTextToStr(EncodeBinToText("a\0b\0", 4)), std::string("a\rb\0", 4));
  // Line breaks inside the text are skipped; foreign characters are refused.
  EXPECT_EQ(DecodeTextToStr("Zm9v\r\nYmFy"), "foobar");
  EXPECT_THROW(DecodeTextToStr("Zm9v!"), EConvertError);

  std::mt19937 rng(3);
  for (int len = 0; len < 200; ++len) {
    TBytes b(len);
    for (auto& x : b) x = std::uint8_t(rng());
    EXPECT_EQ(DecodeTextToBytes(EncodeBytesToText(b)), b);
  }
}

TEST(Base64, DecodeIntoBufferAndStream) {
  char buf[4];
  int len = sizeof buf;
  DecodeTextToBin("Zm9v", buf, len);
  EXPECT_EQ(len, 3);
  EXPECT_EQ(std::string(buf, 3), "foo");
  len = 2;
  try {
    DecodeTextToBin("Zm9v", buf, len);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Data too small in DecodeTextToBin");
  }
  len = 4;
  DecodeTextToBin("", buf, len);
  EXPECT_EQ(len, 0);

  TMemoryStream ms;
  ms.WriteBuffer("xy", 2);
  DecodeTextToStream("Zm9v", ms);
  EXPECT_EQ(ms.Size(), 5);
  EXPECT_EQ(EncodeStreamToText(ms), EncodeStrToText("xyfoo"));
}

namespace {

// Log lines of the conversions go to a file of the test's own.
class ConvLog : public ::testing::Test {
protected:
  void SetUp() override {
    file = fs::temp_directory_path() / ("korvi-conv-" + std::to_string(::getpid()) + ".log");
    fs::remove(file);
    SetLogFileName(file.string());
    setenv("TZ", "CET-1", 1);  // one hour east of Greenwich, no summer time
    tzset();
  }
  void TearDown() override {
    SetLogFileName("");
    fs::remove(file);
    unsetenv("TZ");
    tzset();
  }
  std::string Log() {
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  fs::path file;
};

}  // namespace

TEST_F(ConvLog, IsoDates) {
  TDateTime noon = EncodeDateTime(2024, 3, 5, 12, 0, 0, 0);
  EXPECT_EQ(DateTimeToIso(noon), "2024-03-05T12:00:00+01:00");
  EXPECT_EQ(DateTimeToIso(0), "");
  EXPECT_EQ(DateToIso(noon), "2024-03-05");
  EXPECT_EQ(DateToIso(0), "");
  EXPECT_DOUBLE_EQ(IsoToDateTime("2024-03-05T12:00:00+05:00"), noon);
  EXPECT_DOUBLE_EQ(IsoToDateTime(DateTimeToIso(noon)), noon);
  EXPECT_DOUBLE_EQ(IsoToDate("2024-03-05 tail"), EncodeDate(2024, 3, 5));
  EXPECT_EQ(IsoToDateTime(""), 0);
  EXPECT_EQ(Log(), "") << "empty text is not an error";

  struct Bad { const char* text; const char* logged; };
  const Bad bad[] = {
      {"2024-03-05", "IsoToDateTime: Unexpacted end"},
      {"2024/03/05T12:00:00", "IsoToDateTime: Unknown terminator /"},
      {"2024-13-05T12:00:00", "IsoToDateTime: "},
      {"20x4-03-05T12:00:00", "IsoToDateTime: "},
      {"2024-03-05T25:00:00", "IsoToDateTime: "},
  };
  for (const auto& b : bad) {
    SCOPED_TRACE(b.text);
    fs::remove(file);
    EXPECT_EQ(IsoToDateTime(b.text), 0);
    EXPECT_NE(Log().find(std::string("ERR: ") + b.logged), std::string::npos) << Log();
  }
  fs::remove(file);
  EXPECT_EQ(IsoToDate("2024-02-30"), 0);
  EXPECT_NE(Log().find("ERR: IsoToDate: "), std::string::npos);
}

TEST(Conv, FileTime) {
  EXPECT_EQ(DateTimeToFileTime(EncodeDate(1601, 1, 1)), 0);
  EXPECT_EQ(DateTimeToFileTime(EncodeDate(1970, 1, 1)), 116444736000000000LL);
}

TEST(Conv, MachineNeutralNumbers) {
  struct Case { double v; int dec; const char* text; };
  const Case cases[] = {
      {2.5, 0, "2"},       {3.5, 0, "4"},     {1234.5678, 3, "1234.568"}, {-0.0001, 3, "0"},
      {0.1, 3, "0.1"},     {1e20, 3, "1E20"}, {-12.25, 1, "-12.2"},       {100, 3, "100"},
  };
  for (const auto& c : cases) EXPECT_EQ(FloatToStrDot(c.v, c.dec), c.text) << c.v;
  EXPECT_DOUBLE_EQ(StrToFloatDot("1,5", 0), 1.5);
  EXPECT_DOUBLE_EQ(StrToFloatDot("1.5", 0), 1.5);
  EXPECT_DOUBLE_EQ(StrToFloatDot("abc", 7), 7);
  EXPECT_EQ(DecStrToIntDef("16", 1), 16);
  EXPECT_EQ(DecStrToIntDef("0x10", 1), 1);
  EXPECT_EQ(DecStrToIntDef("$10", 1), 1);
  EXPECT_EQ(DecStrToIntDef("", 1), 1);
  EXPECT_EQ(DecStrToIntDef("12a", 1), 1);
  EXPECT_EQ(DecStrToInt64Def("-9000000000", 1), -9000000000LL);
  EXPECT_EQ(DecStrToInt64Def("1X", 1), 1);
}

TEST(Conv, CzechNumberTexts) {
  struct Case { double v; int dec; bool pad; const char* text; };
  const Case cases[] = {
      {-123456, 0, false, "-123 456"},
      {1234567.891, 2, true, "1 234 567,89"},
      {1234567, 2, true, "1 234 567,00"},
      {12.5, 3, true, "12,500"},
      {999, 0, false, "999"},
      {-999, 0, false, "-999"},
      {1000, 0, false, "1 000"},
      {0.5, 0, false, "0"},
      {123456789012345.0, 0, false, "123 456 789 012 345"},
      // Whole numbers on both sides of the short way for them, and zero.
      {100023, 3, false, "100 023"},
      {-7, 3, true, "-7,000"},
      {999999999999.0, 3, false, "999 999 999 999"},
      {-999999999999.0, 1, false, "-999 999 999 999"},
      {1e12, 3, false, "1 000 000 000 000"},
      {0, 3, false, "0"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatNumber(c.v, c.dec, c.pad), c.text) << c.v;
  EXPECT_EQ(FormatNumberHtml(1234.5), "1&nbsp;234,5");
  EXPECT_EQ(FloatToPercent(0.125), "12%");
  EXPECT_EQ(FloatToPercent(0.135), "14%");
  EXPECT_EQ(CompareDouble(1, 1.00001, 0.001), 0);
  EXPECT_EQ(CompareDouble(1, 2, 0.001), -1);
  EXPECT_EQ(CompareDouble(2, 1, 0.001), 1);
  EXPECT_EQ(CompareDouble(NAN, 1, 0.001), 0);
  EXPECT_EQ(TextBySign("z", "p", "n", 1e-9), "z");
  EXPECT_EQ(TextBySign("z", "p", "n", 2), "p");
  EXPECT_EQ(TextBySign("z", "p", "n", -2), "n");
}

TEST(Conv, DurationsAndLengths) {
  const double hour = 1.0 / 24, minute = hour / 60, second = minute / 60;
  EXPECT_EQ(DurationToShortStr(2.7), "2 d");
  EXPECT_EQ(DurationToShortStr(5 * hour + 30 * minute), "5 hod");
  EXPECT_EQ(DurationToShortStr(3 * minute), "3 min");
  EXPECT_EQ(DurationToShortStr(42 * second), "42 sec");

  struct Case { double days; TDurationUnit unit; const char* text; };
  const Case cases[] = {
      {1 + 6 * hour, TDurationUnit::duHours, "1 d 6 hod "},
      {1 + 6 * hour + 5 * minute, TDurationUnit::duDays, "1 d "},
      {0.2, TDurationUnit::duDays, "0 d "},
      {1 + 5 * minute, TDurationUnit::duMinutes, "1 d 5 min "},
      {7 * second, TDurationUnit::duSeconds, "7 sec"},
      {2 * hour + 7.25 * second, TDurationUnit::duHundredths, "2 hod 7,25 sec"},
      {0, TDurationUnit::duHours, "0 hod "},
  };
  for (const auto& c : cases) EXPECT_EQ(DurationToStr(c.days, c.unit), c.text) << c.text;

  struct Len { double m; const char* text; };
  const Len lens[] = {{25000, "25 km"}, {1500, "1,5 km"}, {12.4, "12 m"}, {2.25, "2,2 m"},
                      {0.5, "50 cm"},   {0.05, "5 cm"},   {0.012, "1,2 cm"}};
  for (const auto& l : lens) EXPECT_EQ(LengthToUnitStr(l.m), l.text) << l.m;
}

TEST(Conv, BooleansSetsAndSmallUtilities) {
  EXPECT_EQ(BoolToText(true), "Ano");
  EXPECT_TRUE(TextToBool("ano", false));
  EXPECT_FALSE(TextToBool("NE", true));
  EXPECT_TRUE(TextToBool("možná", true));
  EXPECT_EQ(BoolToXmlText(false), "false");
  EXPECT_TRUE(XmlTextToBool("-1", false));
  EXPECT_TRUE(XmlTextToBool("TRUE", false));
  EXPECT_FALSE(XmlTextToBool("0", true));
  EXPECT_TRUE(XmlTextToBool("yes", true));

  TByteSet set;
  set.set(1).set(3).set(200);
  EXPECT_EQ(ByteSetToStr(set, ","), "1,3,200");
  std::vector<std::string> names = {"nula", "jedna", "dva", "tři"};
  EXPECT_EQ(ByteSetToNames(set, names, "; "), "jedna; tři");
  NamesToByteSet(" DVA ;nula; pět", names, ";", set);
  EXPECT_EQ(ByteSetToStr(set, ","), "0,2,200") << "members beyond the names stay";

  EXPECT_EQ(StrToContentType("text/xml"), 3);
  EXPECT_EQ(StrToContentType("TEXT/XML"), 0);
  EXPECT_TRUE(IsKnownContentType("text/plain"));
  EXPECT_FALSE(IsKnownContentType("image/png"));

  TGUID g = TextToGUID("{12345678-9ABC-DEF0-1122-334455667788}");
  EXPECT_EQ(g.D1, 0x12345678u);
  EXPECT_EQ(g.D4[7], 0x88);
  EXPECT_EQ(GUIDToString(g), "{12345678-9ABC-DEF0-1122-334455667788}");
  EXPECT_TRUE(TextToGUID("{12345678-9ABC-DEF0-1122-33445566778}").IsNull());
  EXPECT_TRUE(TextToGUID("{12345678-9ABC-DEF0-1122-33445566778G}").IsNull());

  EXPECT_EQ(JoinPathParts({"", "", "a", "b"}), "a\\b");
  EXPECT_EQ(JoinPathParts({"a", "", "b"}), "a\\\\b");
  const char zeros[5] = {};
  EXPECT_TRUE(IsMemoryZero(zeros, 5));
  EXPECT_FALSE(IsMemoryZero("\0\1", 2));
  EXPECT_THROW(RaiseErrorFmt("chyba %d", 5), Exception);
}
