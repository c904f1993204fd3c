// Field mappers of text and character sources: text to text across code pages, characters, and
// texts read as numbers, truth values, dates, GUIDs and bytes.

#include "MapperTestKit.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "rtl/DateTime.h"

using namespace korvi;
using namespace korvi::test;

namespace {

constexpr TnxErrorCode X_MAPPERSTEXT = DBIERR_INVALIDXLATION;

// Bytes of a text in a code page.
std::string Encoded(const std::string& aUtf8, std::uint32_t aCodePage) {
  std::u16string w = Utf8ToUtf16(aUtf8);
  std::vector<std::uint8_t> out(w.size() * 4 + 4);
  std::size_t n = 0;
  EXPECT_EQ(nxWideToMultiByte(aCodePage, w.data(), w.size(), out.data(), out.size(), n), TnxConvResult::Ok);
  return std::string(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(n));
}

}  // namespace

// ---- Text to text -------------------------------------------------------------------------------

TEST(TextToText, CutUnderBestFitRefuseOtherwise) {
  const std::string thirty = "abcdefghijklmnopqrstuvwxyz0123";
  const std::string twenty = thirty.substr(0, 20);
  for (TnxFieldType src : {nxtShortString, nxtNullString})
    for (TnxFieldType tgt : {nxtShortString, nxtNullString}) {
      TTable t;
      TnxFieldDescriptor* s = t.Add(src, 30, 0, 1250);
      TnxFieldDescriptor* d = t.Add(tgt, 20, 0, 1250);
      SCOPED_TRACE(std::string(nxFieldTypeName(src)) + " to " + nxFieldTypeName(tgt));
      TMapRun r = Map(s, d, dlaBestFit, TextValue(src, thirty));
      EXPECT_EQ(r.Code, 0u);
      EXPECT_EQ(Text(tgt, r.Target), twenty);
      r = Map(s, d, dlaFail, TextValue(src, thirty));
      EXPECT_EQ(r.Code, X_MAPPERSTEXT);
      EXPECT_EQ(Text(tgt, r.Target), "");
      r = Map(s, d, dlaNull, TextValue(src, twenty));
      EXPECT_EQ(r.Code, 0u);
      EXPECT_EQ(Text(tgt, r.Target), twenty);
    }
}

TEST(TextToText, CodePagesConvertThroughUtf16) {
  TTable t;
  // Without a locale nothing is converted: the bytes are copied.
  TMapRun r = Map(t.Add(nxtNullString, 10, 0, 1252), t.Add(nxtNullString, 10), dlaFail, Null("\xF1", true));
  EXPECT_EQ(r.Target[0], 0xF1);
  // 1252 to 1250: a letter both have keeps its meaning; one 1250 lacks is replaced, not refused.
  r = Map(t.Add(nxtNullString, 10, 0, 1252), t.Add(nxtNullString, 10, 0, 1250), dlaFail,
          Null(Encoded("äñ", 1252), true));
  EXPECT_EQ(r.Code, 0u);
  EXPECT_EQ(r.Routine, "ToNullStringConvertCheck");
  std::string out = NullText(r.Target);
  EXPECT_EQ(out.substr(0, 2), "ä");
  EXPECT_TRUE(out.substr(2) == "n" || out.substr(2) == "?") << out;
  // Short string into wide: decoded with the source's code page.
  r = Map(t.Add(nxtShortString, 10, 0, 1252), t.Add(nxtWideString, 10), dlaFail, Short(Encoded("€", 1252), true));
  EXPECT_EQ(WideText(r.Target), "€");
  // Wide into 8-bit: encoded with the target's code page.
  r = Map(t.Add(nxtWideString, 10), t.Add(nxtShortString, 10, 0, 1250), dlaFail, Wide("čř"));
  EXPECT_EQ(ShortText(r.Target), "čř");
}

TEST(TextToText, DoubleByteTargetsNeverSplitACharacter) {
  TTable t;
  TnxFieldDescriptor* s = t.Add(nxtNullString, 20, 0, 932);
  TnxFieldDescriptor* d = t.Add(nxtShortString, 5, 0, 932);
  const TBytes in = Null(Encoded("日本語ab", 932), true);
  TMapRun r = Map(s, d, dlaBestFit, in);
  EXPECT_EQ(r.Routine, "ToShortStringConvert");  // shorter than the source in a double-byte code page
  EXPECT_EQ(r.Code, 0u);
  EXPECT_EQ(std::string(r.Target.begin() + 1, r.Target.begin() + 1 + r.Target[0]), Encoded("日本", 932));
  r = Map(s, d, dlaFail, in);
  EXPECT_EQ(r.Code, X_MAPPERSTEXT);
  EXPECT_EQ(r.Target[0], 0);
}

TEST(TextToText, TargetsThatIgnoreTrailingBlanks) {
  TTable t;
  TnxFieldDescriptor* plain = t.Add(nxtNullString, 10, 0, 1250);
  TnxFieldDescriptor* fixedSrc = t.Add(nxtNullString, 10, 1, 1250);
  TnxFieldDescriptor* fixed = t.Add(nxtShortString, 10, 1, 1250);
  TnxFieldDescriptor* wide = t.Add(nxtWideString, 10, 0);
  TnxFieldDescriptor* wideFixed = t.Add(nxtWideString, 10, 1);
  EXPECT_EQ(ShortText(Map(plain, fixed, dlaFail, Null("abc   ")).Target), "abc");
  EXPECT_EQ(ShortText(Map(plain, fixed, dlaFail, Null("    ")).Target), "");
  EXPECT_EQ(ShortText(Map(fixedSrc, fixed, dlaFail, Null("abc   ")).Target), "abc   ");
  EXPECT_EQ(ShortText(Map(wide, fixed, dlaFail, Wide("   ")).Target), "");
  EXPECT_EQ(WideText(Map(plain, wideFixed, dlaFail, Null("ab  ")).Target), "ab");
  EXPECT_EQ(WideText(Map(wide, wideFixed, dlaFail, Wide("ab  ")).Target), "ab");
}

TEST(TextToText, WideToWide) {
  TTable t;
  TnxFieldDescriptor* w10 = t.Add(nxtWideString, 10);
  TnxFieldDescriptor* w5 = t.Add(nxtWideString, 5);
  TMapRun r = Map(w10, w5, dlaBestFit, Wide("abcdefgh"));
  EXPECT_EQ(WideText(r.Target), "abcde");
  EXPECT_EQ(Map(w10, w5, dlaFail, Wide("abcdef")).Code, X_MAPPERSTEXT);
  EXPECT_EQ(WideText(Map(w10, w5, dlaFail, Wide("abcde")).Target), "abcde");
  // A target at least as long as its source: the class's plain copy, no instance.
  r = Map(w5, w10, dlaFail, Wide("xyz"));
  EXPECT_FALSE(r.Instance);
  EXPECT_FALSE(r.ReturnedInstance);
  EXPECT_EQ(WideText(r.Target), "xyz");
  // 8-bit into a wide field of 22 bytes: ten units at most.
  r = Map(t.Add(nxtNullString, 30, 0, 1250), t.Add(nxtWideString, 10), dlaBestFit, Null("0123456789abc"));
  EXPECT_EQ(WideText(r.Target), "0123456789");
  EXPECT_EQ(Map(t.Add(nxtShortString, 30), t.Add(nxtWideString, 10), dlaFail, Short("0123456789abc")).Code, X_MAPPERSTEXT);
}

// ---- Characters ---------------------------------------------------------------------------------

TEST(CharMappers, DigitsLettersAndCodePages) {
  struct C {
    TnxFieldType Src;
    TBytes In;
    TnxFieldType Tgt;
    std::int32_t Units;
    TnxDataLossAction Action;
    TnxErrorCode Code;
    TBytes Out;
  } cases[] = {
      {nxtChar, {'7'}, nxtInt16, 0, dlaFail, 0, Val<std::int16_t>(7)},
      {nxtChar, {'7'}, nxtInt16, 0, dlaBestFit, 0, Val<std::int16_t>(7)},
      {nxtChar, {'x'}, nxtInt16, 0, dlaBestFit, 0, Val<std::int16_t>(0)},
      {nxtChar, {'x'}, nxtInt16, 0, dlaFail, X_MAPPERSTEXT, {}},
      {nxtChar, {'y'}, nxtBoolean, 0, dlaBestFit, 0, {255}},
      {nxtChar, {'y'}, nxtBoolean, 0, dlaFail, X_MAPPERSTEXT, {}},
      {nxtChar, {'N'}, nxtBoolean, 0, dlaFail, 0, {0}},
      {nxtChar, {'T'}, nxtBoolean, 0, dlaFail, 0, {255}},
      {nxtChar, {'3'}, nxtCurrency, 0, dlaFail, 0, Val<std::int64_t>(30000)},
      {nxtChar, {'3'}, nxtDouble, 0, dlaFail, 0, Val(3.0)},
      {nxtChar, {'q'}, nxtByteArray, 4, dlaFail, 0, {'q', 0, 0, 0}},
      {nxtWideChar, Val(u'5'), nxtByte, 0, dlaFail, 0, {5}},
      {nxtWideChar, Val(u'5'), nxtBoolean, 0, dlaFail, X_MAPPERSTEXT, {}},
      {nxtWideChar, Val(u'1'), nxtBoolean, 0, dlaFail, 0, {255}},
      {nxtWideChar, Val(u'5'), nxtBoolean, 0, dlaBestFit, 0, {255}},
      {nxtWideChar, Val(u'č'), nxtChar, 0, dlaFail, 0, {0xE8}},
      {nxtWideChar, Val(u'č'), nxtWideString, 3, dlaFail, 0, Wide("č")},
      {nxtWideChar, Val(u'\x1234'), nxtByteArray, 1, dlaFail, 0, {0x34}},
  };
  for (const C& c : cases) {
    TTable t;
    TMapRun r = Map(t.Add(c.Src), t.Add(c.Tgt, c.Units), c.Action, c.In);
    SCOPED_TRACE(std::string(nxFieldTypeName(c.Src)) + " to " + nxFieldTypeName(c.Tgt) + " under " + ActionName(c.Action));
    ASSERT_TRUE(r.Found);
    EXPECT_EQ(r.Code, c.Code);
    if (c.Code == 0) {
      EXPECT_EQ(TBytes(r.Target.begin(), r.Target.begin() + static_cast<std::ptrdiff_t>(c.Out.size())), c.Out);
    }
  }
}

TEST(CharMappers, TextTargetsAcrossCodePages) {
  TTable t;
  // A zero byte with the same code pages is a one-character string; across code pages empty.
  TMapRun r = Map(t.Add(nxtChar, 0, 0, 1250), t.Add(nxtShortString, 5, 0, 1250), dlaFail, {0});
  EXPECT_EQ(r.Target[0], 1);
  EXPECT_EQ(r.Target[1], 0);
  r = Map(t.Add(nxtChar, 0, 0, 1252), t.Add(nxtShortString, 5, 0, 1250), dlaFail, {0});
  EXPECT_EQ(r.Target[0], 0);
  // Widened with the source's code page whatever the target's.
  r = Map(t.Add(nxtChar, 0, 0, 1252), t.Add(nxtWideString, 3, 0, 1250), dlaFail, {0x80});
  EXPECT_EQ(WideText(r.Target), "€");
  // A character 1250 lacks is replaced, and the mapping succeeds.
  r = Map(t.Add(nxtChar, 0, 0, 1252), t.Add(nxtNullString, 5, 0, 1250), dlaFail, {0xF1});
  EXPECT_EQ(r.Code, 0u);
  EXPECT_EQ(r.Target[1], 0);
  EXPECT_NE(r.Target[0], 0);
  r = Map(t.Add(nxtChar, 0, 0, 1252), t.Add(nxtChar, 0, 0, 1250), dlaFail, {0xE4});
  EXPECT_EQ(r.Routine, "ToAnsiCharConvert");
  EXPECT_EQ(r.Target[0], 0xE4);  // ä has the same byte in both
}

// ---- Text to other types ------------------------------------------------------------------------

TEST(TextSourceMappers, NumbersAndTruthValues) {
  struct C {
    const char* Text;
    TnxFieldType Tgt;
    std::int32_t Units, DecPl;
    TnxDataLossAction Action;
    TnxErrorCode Code;
    TBytes Out;
  } cases[] = {
      {"yes", nxtBoolean, 0, 0, dlaFail, 0, {255}},
      {"YES", nxtBoolean, 0, 0, dlaBestFit, 0, {255}},
      {"False", nxtBoolean, 0, 0, dlaFail, 0, {0}},
      {"maybe", nxtBoolean, 0, 0, dlaBestFit, 0, {0}},
      {"maybe", nxtBoolean, 0, 0, dlaFail, X_MAPPERSTEXT, {}},
      {" 1", nxtBoolean, 0, 0, dlaFail, X_MAPPERSTEXT, {}},
      {" 1", nxtBoolean, 0, 0, dlaBestFit, 0, {0}},
      // Out of range: refused by the checking routine, held at the bound by best fit.
      {"300", nxtByte, 0, 0, dlaFail, X_MAPPERSTEXT, {}},
      {"300", nxtByte, 0, 0, dlaBestFit, 0, {255}},
      {"abc", nxtByte, 0, 0, dlaFail, 0, {0}},
      {"abc", nxtByte, 0, 0, dlaBestFit, 0, {0}},
      {"300", nxtInt8, 0, 0, dlaFail, X_MAPPERSTEXT, {}},
      {"300", nxtInt8, 0, 0, dlaBestFit, 0, Val<std::int8_t>(127)},
      {"-40000", nxtInt16, 0, 0, dlaBestFit, 0, Val<std::int16_t>(-32768)},
      {"  42", nxtInt32, 0, 0, dlaFail, 0, Val<std::int32_t>(42)},
      {"42 ", nxtInt32, 0, 0, dlaFail, X_MAPPERSTEXT, {}},
      {"$FF", nxtInt32, 0, 0, dlaFail, 0, Val<std::int32_t>(255)},
      {"0x10", nxtInt32, 0, 0, dlaFail, 0, Val<std::int32_t>(16)},
      {"-$10", nxtInt32, 0, 0, dlaFail, 0, Val<std::int32_t>(-16)},
      {"2147483648", nxtInt32, 0, 0, dlaFail, X_MAPPERSTEXT, {}},
      {"4294967295", nxtWord32, 0, 0, dlaFail, 0, Val<std::uint32_t>(4294967295u)},
      {"-1", nxtWord32, 0, 0, dlaFail, X_MAPPERSTEXT, {}},
      {"9223372036854775807", nxtInt64, 0, 0, dlaFail, 0, Val<std::int64_t>(INT64_MAX)},
      {"12.5", nxtDouble, 0, 0, dlaFail, 0, Val(12.5)},
      {"12,5", nxtDouble, 0, 0, dlaFail, X_MAPPERSTEXT, {}},
      {"12,5", nxtDouble, 0, 0, dlaBestFit, 0, Val(0.0)},
      {" -1.5e3", nxtSingle, 0, 0, dlaFail, 0, Val(-1500.0f)},
      {"1e40", nxtSingle, 0, 0, dlaFail, X_MAPPERSTEXT, {}},
      {"1e30", nxtCurrency, 0, 0, dlaFail, X_MAPPERSTEXT, {}},
      {"1e30", nxtCurrency, 0, 0, dlaBestFit, 0, Val<std::int64_t>(nxCurrencyMax)},
      {"12.34567", nxtCurrency, 0, 0, dlaFail, 0, Val<std::int64_t>(123457)},
      {"12345,678", nxtBCD, 6, 2, dlaFail, X_MAPPERSTEXT, {}},
      {"12345,678", nxtBCD, 6, 2, dlaBestFit, 0, Val<std::int64_t>(99999900)},
      {"1234,567", nxtBCD, 6, 2, dlaBestFit, 0, Val<std::int64_t>(12345600)},
      {"1234,56", nxtBCD, 6, 2, dlaFail, 0, Val<std::int64_t>(12345600)},
  };
  for (const C& c : cases)
    for (TnxFieldType src : {nxtShortString, nxtNullString, nxtWideString}) {
      TTable t;
      TMapRun r = Map(t.Add(src, 30), t.Add(c.Tgt, c.Units, c.DecPl), c.Action, TextValue(src, c.Text));
      SCOPED_TRACE(std::string("'") + c.Text + "' from " + nxFieldTypeName(src) + " to " + nxFieldTypeName(c.Tgt) +
                   " under " + ActionName(c.Action));
      ASSERT_TRUE(r.Found);
      EXPECT_EQ(r.Code, c.Code);
      if (c.Code == 0) {
        EXPECT_EQ(TBytes(r.Target.begin(), r.Target.begin() + static_cast<std::ptrdiff_t>(c.Out.size())), c.Out);
      }
    }
}

TEST(TextSourceMappers, DatesTimesGuidsAndBytes) {
  const std::int32_t day = static_cast<std::int32_t>(EncodeDate(2024, 3, 1)) + 693594;
  struct C {
    const char* Text;
    TnxFieldType Tgt;
    std::int32_t Units;
    TnxDataLossAction Action;
    TnxErrorCode Code;
    TBytes Out;
  } cases[] = {
      {"01.03.2024", nxtDate, 0, dlaFail, 0, Val(day)},
      {"", nxtDate, 0, dlaBestFit, 0, Val<std::int32_t>(1)},
      {"", nxtDate, 0, dlaFail, X_MAPPERSTEXT, {}},
      {"01.01.0001", nxtDate, 0, dlaFail, X_MAPPERSTEXT, {}},
      {"13:30:00", nxtTime, 0, dlaFail, 0, Val<std::int32_t>(48600000)},
      {"25:00", nxtTime, 0, dlaBestFit, 0, Val<std::int32_t>(0)},
      {"25:00", nxtTime, 0, dlaFail, X_MAPPERSTEXT, {}},
      {"01.03.2024 12:34:56", nxtDateTime, 0, dlaFail, 0, Val(static_cast<double>(day) * 86400000.0 + 45296000.0)},
      {"nonsense", nxtDateTime, 0, dlaFail, X_MAPPERSTEXT, {}},
      {"nonsense", nxtDateTime, 0, dlaBestFit, 0, Val(86400000.0)},
      {"{12345678-9ABC-DEF0-0102-030405060708}", nxtGuid, 0, dlaFail, 0,
       {0x78, 0x56, 0x34, 0x12, 0xBC, 0x9A, 0xF0, 0xDE, 1, 2, 3, 4, 5, 6, 7, 8}},
      {"abc", nxtGuid, 0, dlaBestFit, 0, TBytes(16, 0)},
      {"abc", nxtGuid, 0, dlaFail, X_MAPPERSTEXT, {}},
  };
  for (const C& c : cases)
    for (TnxFieldType src : {nxtShortString, nxtNullString, nxtWideString}) {
      TTable t;
      TMapRun r = Map(t.Add(src, 60), t.Add(c.Tgt, c.Units), c.Action, TextValue(src, c.Text));
      SCOPED_TRACE(std::string("'") + c.Text + "' from " + nxFieldTypeName(src) + " under " + ActionName(c.Action));
      ASSERT_TRUE(r.Found);
      EXPECT_EQ(r.Code, c.Code);
      if (c.Code == 0) {
        EXPECT_EQ(r.Target, c.Out);
      }
    }
  TTable t;
  TnxFieldDescriptor* wide = t.Add(nxtWideString, 10);
  TnxFieldDescriptor* w1 = t.Add(nxtWideChar);
  EXPECT_EQ(Map(wide, w1, dlaBestFit, Wide("ab")).Target, Val(u'a'));
  EXPECT_EQ(Map(wide, w1, dlaFail, Wide("ab")).Code, X_MAPPERSTEXT);
  EXPECT_EQ(Map(wide, w1, dlaFail, Wide("")).Target, Val(u'\0'));
  TnxFieldDescriptor* a10 = t.Add(nxtByteArray, 10);
  TMapRun r = Map(wide, a10, dlaBestFit, Wide("abcdef"));
  EXPECT_EQ(r.Target, (TBytes{'a', 0, 'b', 0, 'c', 0, 'd', 0, 'e', 0}));
  EXPECT_EQ(Map(wide, a10, dlaFail, Wide("abcdef")).Code, X_MAPPERSTEXT);
  r = Map(t.Add(nxtShortString, 10), t.Add(nxtChar), dlaFail, Short("xyz"));
  EXPECT_EQ(r.Target, TBytes{'x'});
}

TEST(TextSourceMappers, LongAndEmptyTexts) {
  TTable t;
  // A long text is no number: refused or zero, never an operating-system error.
  TnxFieldDescriptor* longNull = t.Add(nxtNullString, 300, 0, 1252);
  std::string digits(300, '7');
  EXPECT_EQ(Map(longNull, t.Add(nxtInt32, 0, 0, 1250), dlaFail, Null(digits)).Code, X_MAPPERSTEXT);
  EXPECT_EQ(As<std::int32_t>(Map(longNull, t.Add(nxtInt32), dlaBestFit, Null(digits)).Target), 0);
  // An empty text through the decoding variant is simply empty.
  TMapRun r = Map(t.Add(nxtShortString, 10, 0, 1252), t.Add(nxtChar, 0, 0, 1250), dlaFail, Short(""));
  EXPECT_EQ(r.Routine, "ToAnsiCharConvert");
  EXPECT_EQ(r.Code, 0u);
  EXPECT_EQ(r.Target[0], 0);
}

TEST(TextToText, AnUnknownCodePageRaisesTheOperatingSystemError) {
  TTable t;
  TnxFieldDescriptor* s = t.Add(nxtNullString, 10, 0, 12345);
  TnxFieldDescriptor* d = t.Add(nxtNullString, 10, 0, 1250);
  try {
    Map(s, d, dlaFail, Null("abc"));
    FAIL() << "converted through an unknown code page";
  } catch (const EnxBaseException& e) {
    EXPECT_NE(std::string(e.what()).find("TnxNullStringToNullStringMapper.ToNullStringConvertCheck/MultiByteToWideChar"),
              std::string::npos)
        << e.what();
  }
  // A target code page the system does not know: no mapper is made.
  EXPECT_THROW(Map(t.Add(nxtNullString, 10, 0, 1250), t.Add(nxtShortString, 10, 0, 12345), dlaFail, Null("a")),
               EnxBaseException);
}
