#include <gtest/gtest.h>

#include <cstring>

#include "engine/base/nxsdFieldConvert.h"
#include "rtl/CodePage.h"

using namespace korvi;

namespace {

// Writes a value into a fresh buffer and reads it back.
struct Field {
  Field(std::uint8_t type, std::int32_t length, std::uint32_t codePage = 0, std::int32_t units = 0,
        std::int32_t decPl = 0)
      : Type(type), Length(length), CodePage(codePage), Units(units), DecPl(decPl) {}
  std::uint8_t Type;
  std::int32_t Length;
  std::uint32_t CodePage;
  std::int32_t Units;
  std::int32_t DecPl;
  std::vector<std::uint8_t> Buffer;
  void Write(const TVariant& v, bool cut = false) {
    Buffer.assign(static_cast<std::size_t>(Length), 0xCC);
    nxVariantToFieldBufferFmt(InvariantFormatSettings(), Type, CodePage, Units, DecPl, v, Buffer.data(), Length, cut);
  }
  TVariant Read() const {
    TVariant v;
    nxFieldBufferToVariant(Type, CodePage, Units, DecPl, Buffer.data(), Length, v);
    return v;
  }
};

std::string ErrorOfFieldConvert(Field& f, const TVariant& v) {
  try {
    f.Write(v);
  } catch (const Exception& e) {
    return e.Message();
  }
  return "(none)";
}

}  // namespace

TEST(FieldConvert, NamesTables) {
  EXPECT_STREQ(nxFieldTypeNames[nxtFmtBCD], "Formatted BCD");
  EXPECT_STREQ(nxSqlFieldTypeNames[nxtNullString], "CHARACTER");
  EXPECT_STREQ(nxSqlFieldTypeNamesAlt[nxtWideString], "NATIONAL CHARACTER VARYING");
  EXPECT_STREQ(nxSqlFieldTypeNames[nxtInterval], "");
}

TEST(FieldConvert, IntegerRanges) {
  Field byte{nxtByte, 1};
  EXPECT_EQ(ErrorOfFieldConvert(byte, TVariant(256)), "Value out of range for the target column type: 256");
  Field word{nxtWord16, 2};
  EXPECT_EQ(ErrorOfFieldConvert(word, TVariant(-1)), "Value out of range for the target column type: -1");
  Field dword{nxtWord32, 4};
  dword.Write(TVariant(4294967295LL));
  EXPECT_EQ(dword.Read().VarType(), varDouble);  // above 2147483647 reads as a float
  EXPECT_EQ(dword.Read().AsDouble(), 4294967295.0);
  dword.Write(TVariant(7));
  EXPECT_EQ(dword.Read().VarType(), varInteger);
  Field i8{nxtInt8, 1};
  i8.Write(TVariant(-2.9));  // truncated toward zero
  EXPECT_EQ(i8.Read().AsInteger(), -2);
  Field i64{nxtInt64, 8};
  i64.Write(TVariant::FromCurrency(-25000));
  EXPECT_EQ(i64.Read().AsInt64(), -2);
  i64.Write(TVariant::FromDecimal("9007199254740993"));
  EXPECT_EQ(i64.Read().AsInt64(), 9007199254740993LL);
  EXPECT_THROW(i64.Write(TVariant::FromDecimal("1.5")), EConvertError);
  Field autoinc{nxtAutoInc, 4};
  autoinc.Write(TVariant(0x1FFFFFFFFLL));  // low 32 bits, no range check
  EXPECT_EQ(autoinc.Read().AsDouble(), 4294967295.0);
  EXPECT_TRUE(nxCheckRangeCardinal(false, 4294967295LL));
  EXPECT_FALSE(nxCheckRangeSmallInt(false, 40000));
}

TEST(FieldConvert, NullStrings) {
  Field f{nxtNullString, 3};
  EXPECT_EQ(ErrorOfFieldConvert(f, TVariant("abc")), "Source string data is too wide (3) for the target field (2)");
  f.Write(TVariant("abc"), true);
  EXPECT_EQ(f.Read().AsString(), "ab");
  EXPECT_EQ(f.Buffer[2], 0);
  Field padded{nxtNullString, 5, 0, 4, 4};
  padded.Write(TVariant("ab "));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(padded.Buffer.data())), "ab");
  EXPECT_EQ(padded.Read().AsString(), "ab  ");
  Field cz{nxtNullString, 4};
  cz.Write(TVariant("čaj"));
  EXPECT_EQ(cz.Buffer[0], 0xE8);  // Windows-1250
  EXPECT_EQ(cz.Read().AsString(), "čaj");
  Field blanks{nxtNullString, 3};
  blanks.Write(TVariant("ab   "));  // blanks go while the text does not fit
  EXPECT_EQ(blanks.Read().AsString(), "ab");
  Field cyr{nxtNullString, 3, 1251};
  cyr.Write(TVariant("Жж"));
  EXPECT_EQ(cyr.Read().AsString(), "Жж");
  EXPECT_EQ(ErrorOfFieldConvert(cyr, TVariant("Жжж")), "Source string data is too wide for the target field (2)");
}

// Texts of a field with its own code page take one form whether they are ASCII (stored as they
// stand) or not: the same trimming, room, cut and padding, the bytes of the code page.
TEST(FieldConvert, NullStringsOfACodePageAsciiOrNotTakeTheSameForm) {
  struct TCase {
    const char* Text;
    std::int32_t Length, DecPl;
    bool Cut;
    const char* Read;  // nullptr: refused
  };
  const TCase cases[] = {
      {"abc", 4, 0, false, "abc"},        {"žlu", 4, 0, false, "žlu"},        // exactly full
      {"abc  ", 4, 0, false, "abc"},      {"žlu  ", 4, 0, false, "žlu"},      // blanks beyond the room go
      {"a  ", 6, 0, false, "a  "},        {"ž  ", 6, 0, false, "ž  "},        // blanks within the room stay
      {"ab  ", 6, 4, false, "ab  "},      {"žl  ", 6, 4, false, "žl  "},      // padded: trimmed, padded back
      {"abcd", 4, 0, false, nullptr},     {"žluť", 4, 0, false, nullptr},     // too wide
      {"abcdef", 4, 0, true, "abc"},      {"žluťou", 4, 0, true, "žlu"},      // cut to the room
      {"abcdefghijk", 12, 0, false, "abcdefghijk"}, {"abcdefghijž", 12, 0, false, "abcdefghijž"},
      {"", 4, 0, false, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    Field f{nxtNullString, c.Length, 1250, 0, c.DecPl};
    if (!c.Read) {
      EXPECT_EQ(ErrorOfFieldConvert(f, TVariant(c.Text)).rfind("Source string data is too wide", 0), 0u);
      continue;
    }
    f.Write(TVariant(c.Text), c.Cut);
    EXPECT_EQ(f.Read().AsString(), c.Read);
    // The code page's bytes of the text (padding not stored), the rest of the buffer zero.
    std::string stored = c.Read;
    if (c.DecPl > 0) stored.erase(stored.find_last_not_of(' ') + 1);
    std::vector<std::uint8_t> want(static_cast<std::size_t>(c.Length), 0);
    const std::string bytes = Utf8ToCp1250(stored);
    std::memcpy(want.data(), bytes.data(), bytes.size());
    EXPECT_EQ(f.Buffer, want);
  }
  // UTF-8 as a field's code page: ASCII as it stands, a Czech letter in its two bytes.
  Field u{nxtNullString, 5, 65001};
  u.Write(TVariant("ab  "));
  EXPECT_EQ(u.Read().AsString(), "ab  ");
  u.Write(TVariant("ažc"));
  EXPECT_EQ(u.Read().AsString(), "ažc");
  EXPECT_EQ(ErrorOfFieldConvert(u, TVariant("abcde")).rfind("Source string data is too wide", 0), 0u);
}

TEST(FieldConvert, ShortAndWideStrings) {
  Field s{nxtShortString, 4};
  s.Write(TVariant("ab"));
  EXPECT_EQ(s.Buffer[0], 2);
  EXPECT_EQ(s.Read().AsString(), "ab");
  EXPECT_EQ(ErrorOfFieldConvert(s, TVariant("abcd")), "Source string data is too wide for the target field (3)");
  Field w{nxtWideString, 6};
  w.Write(TVariant("žl"));
  EXPECT_EQ(w.Read().AsString(), "žl");
  EXPECT_EQ(ErrorOfFieldConvert(w, TVariant("abc")), "Source string data is too wide (6) for the target field (4)");
  w.Write(TVariant("ab     "));
  EXPECT_EQ(w.Read().AsString(), "ab");
  // A length byte beyond the buffer is never followed.
  Field bad{nxtShortString, 3};
  bad.Buffer = {200, 'x', 'y'};
  EXPECT_EQ(bad.Read().AsString(), "xy");
}

// Wide texts take one form whether they are ASCII (written and read unit by unit) or not: the
// same trimming, room, cut and padding, and a unit above ASCII never read as its low byte.
TEST(FieldConvert, WideStringsAsciiOrNotTakeTheSameForm) {
  struct TCase {
    const char* Text;
    std::int32_t Length, DecPl;
    bool Cut;
    const char* Read;  // nullptr: refused
  };
  const TCase cases[] = {
      {"ab", 6, 0, false, "ab"},          {"žl", 6, 0, false, "žl"},          // exactly full
      {"ab ", 6, 0, false, "ab"},         {"žl ", 6, 0, false, "žl"},         // a blank beyond the room goes
      {"a  ", 10, 0, false, "a  "},       {"ž  ", 10, 0, false, "ž  "},       // blanks within the room stay
      {"ab  ", 10, 4, false, "ab  "},     {"žl  ", 10, 4, false, "žl  "},     // padded: trimmed, padded back
      {"abc", 6, 0, false, nullptr},      {"žlu", 6, 0, false, nullptr},      // too wide
      {"abcd", 6, 0, true, "ab"},         {"žluť", 6, 0, true, "žl"},         // cut to the room
      {"", 6, 0, false, ""},              {"Ł", 6, 0, false, "Ł"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    Field w{nxtWideString, c.Length, 0, 0, c.DecPl};
    if (!c.Read) {
      EXPECT_EQ(ErrorOfFieldConvert(w, TVariant(c.Text)).rfind("Source string data is too wide", 0), 0u);
      continue;
    }
    w.Write(TVariant(c.Text), c.Cut);
    EXPECT_EQ(w.Read().AsString(), c.Read);
    // The units of the text in little-endian order, the rest of the buffer zero.
    const std::u16string units = Utf8ToUtf16(c.Read);
    std::vector<std::uint8_t> want(static_cast<std::size_t>(c.Length), 0);
    for (std::size_t i = 0; i < units.size() && 2 * i + 1 < want.size(); ++i) {
      if (c.DecPl > 0 && units.find_last_not_of(u' ') < i) break;  // padding is not stored
      want[2 * i] = static_cast<std::uint8_t>(units[i] & 0xFF);
      want[2 * i + 1] = static_cast<std::uint8_t>(units[i] >> 8);
    }
    EXPECT_EQ(w.Buffer, want);
  }
  // Read from buffers as a file holds them: no terminating zero, a unit whose low byte is ASCII,
  // a lone surrogate.
  const std::vector<std::pair<std::vector<std::uint8_t>, std::string>> stored = {
      {{'a', 0, 'b', 0}, "ab"},
      {{'A', 0x01, 'b', 0, 0, 0}, "Łb"},
      {{0x7F, 0, 0x80, 0}, "\x7F\u0080"},
      {{'x', 0, 0x00, 0xD8, 'y', 0}, "x\uFFFDy"},
  };
  for (const auto& [bytes, text] : stored) {
    Field r{nxtWideString, static_cast<std::int32_t>(bytes.size())};
    r.Buffer = bytes;
    EXPECT_EQ(r.Read().AsString(), text);
  }
}

TEST(FieldConvert, CharsAndBytes) {
  Field c{nxtChar, 1};
  EXPECT_EQ(ErrorOfFieldConvert(c, TVariant("")), "Talvoka: Invalid char format (length must be exactly 1) [no error code]");
  EXPECT_EQ(ErrorOfFieldConvert(c, TVariant("ab")), "Talvoka: Invalid char format (length must be exactly 1) [no error code]");
  c.Write(TVariant(65));
  EXPECT_EQ(c.Read().AsString(), "A");
  c.CodePage = 1250;
  c.Write(TVariant("š"));
  EXPECT_EQ(c.Buffer[0], 0x9A);
  EXPECT_EQ(c.Read().AsString(), "š");
  Field wc{nxtWideChar, 2};
  wc.Write(TVariant("Ω"));
  EXPECT_EQ(wc.Read().AsString(), "Ω");
  Field bytes{nxtByteArray, 3};
  EXPECT_THROW(bytes.Write(TVariant(TBytes{1, 2, 3, 4})), EConvertError);
  bytes.Write(TVariant(TBytes{1, 2, 3, 4}), true);
  EXPECT_EQ(bytes.Read().AsBytes(), (TBytes{1, 2, 3}));
  bytes.Write(TVariant(5));  // not bytes: left cleared
  EXPECT_EQ(bytes.Read().AsBytes(), (TBytes{0, 0, 0}));
  EXPECT_EQ(nxVarArrayToString(TVariant(TBytes{0x41, 0xE9})), "A\xC3\xA9");
}

TEST(FieldConvert, DatesTimesAndLiterals) {
  Field ts{nxtDateTime, 8};
  EXPECT_EQ(ErrorOfFieldConvert(ts, TVariant(0)), "0 (zero) is not a valid timestamp");
  ts.Write(TVariant("2019-05-01 10:00:00"));  // invariant settings: the ISO-like form
  TDateTime expected = EncodeDateTime(2019, 5, 1, 10, 0, 0, 0);
  EXPECT_NEAR(ts.Read().AsDateTime(), expected, 1e-9);
  double stored;
  std::memcpy(&stored, ts.Buffer.data(), 8);
  EXPECT_EQ(stored, (expected - 10.0 / 24 + DateDelta) * 86400000.0 + 36000000.0);
  Field czech{nxtDateTime, 8};
  czech.Buffer.assign(8, 0);
  nxVariantToFieldBufferFmt(CzechFormatSettings(), nxtDateTime, 0, 0, 0, TVariant("1.5.2019 10:00:00"),
                            czech.Buffer.data(), 8, false);
  EXPECT_NEAR(czech.Read().AsDateTime(), expected, 1e-9);
  Field d{nxtDate, 4};
  d.Write(TVariant::FromDate(EncodeDate(1, 1, 1)));
  EXPECT_EQ(d.Buffer[0], 1);  // 1 = 1 January of year 1
  Field t{nxtTime, 4};
  t.Write(TVariant::FromDate(EncodeTime(0, 0, 1, 500)));
  EXPECT_EQ(t.Buffer[0] | (t.Buffer[1] << 8), 1500);
  EXPECT_FALSE(nxIsDateLiteral("'2019-02-30'"));
  EXPECT_TRUE(nxIsDateLiteral("'2019-02-28'"));
  EXPECT_FALSE(nxIsTimeLiteral("10:00:00.1"));
  EXPECT_TRUE(nxIsTimeLiteral("23:59:59.999"));
  TDateTime stamp = nxTimestampLiteralToDateTime("'2019-05-01 10:00:00.123'");
  int y, mo, dd, h, mi, s, ms;
  DecodeDateTime(stamp, y, mo, dd, h, mi, s, ms);
  EXPECT_EQ(ms, 123);
  try {
    nxVariantToDate(TVariant("01.05.2019"));
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Invalid date format 01.05.2019");
  }
  EXPECT_EQ(nxParseDigits("a1b2c3", 1, 4), 12);
}

TEST(FieldConvert, GuidCurrencyAndDecimals) {
  Field g{nxtGuid, 16};
  g.Write(TVariant("{12345678-9ABC-DEF0-0102-030405060708}"));
  EXPECT_EQ(g.Read().AsString(), "{12345678-9ABC-DEF0-0102-030405060708}");
  EXPECT_EQ(ErrorOfFieldConvert(g, TVariant("nope")), "'nope' is not a valid GUID value");
  Field bcd{nxtBCD, 8, 0, 5, 2};
  bcd.Write(TVariant(999.99));
  EXPECT_EQ(bcd.Read().AsCurrency(), 9999900);
  EXPECT_THROW(bcd.Write(TVariant(1000)), EnxBcdOverflow);
  bcd.Write(TVariant::FromDecimal("1000.12346"));  // a BCD variant: no rounding to the scale, no range check
  EXPECT_EQ(bcd.Read().AsCurrency(), 10001235);
  Field fmt{nxtFmtBCD, 5, 0, 6, 2};
  fmt.Write(TVariant(1.23456));
  EXPECT_EQ(fmt.Read().AsDecimal().Text(), "1.23");
  EXPECT_THROW(fmt.Write(TVariant(12345678)), EnxBcdOverflow);
  Field cur{nxtCurrency, 8};
  cur.Write(TVariant::FromDecimal("-1.23456"));
  EXPECT_EQ(cur.Read().AsCurrency(), -12346);
  Field flt{nxtExtended, 10};
  flt.Write(TVariant("2.5"));
  EXPECT_EQ(flt.Read().AsDouble(), 2.5);
  Field boolean{nxtBoolean, 1};
  boolean.Write(TVariant::FromDecimal("-0.5"));
  EXPECT_FALSE(boolean.Read().AsBoolean());
  EXPECT_TRUE(nxVarIsNullOrEmpty(TVariant::Null()));
  EXPECT_TRUE(nxVarIsNullOrEmpty(TVariant()));
  // A buffer shorter than the type is refused, never read past.
  TVariant v;
  std::uint8_t small[2] = {};
  EXPECT_THROW(nxFieldBufferToVariant(nxtInt64, 0, 0, 0, small, 2, v), EnxBaseException);
}

TEST(FieldConvert, ParameterBytes) {
  TnxBytes b;
  nxVariantToFieldBytes(nxtBoolean, 0, 0, 0, TVariant(true), b);
  EXPECT_EQ(b, (TnxBytes{255}));
  nxVariantToFieldBytes(nxtInt32, 0, 0, 0, TVariant::Null(), b);
  EXPECT_TRUE(b.empty());
  nxVariantToFieldBytes(nxtNullString, 0, 0, 0, TVariant("abc"), b);
  EXPECT_EQ(b, (TnxBytes{'a', 'b', 'c', 0}));
  nxVariantToFieldBytes(nxtWideString, 0, 0, 0, TVariant("a"), b);
  EXPECT_EQ(b, (TnxBytes{'a', 0, 0, 0}));
  nxVariantToFieldBytes(nxtFmtBCD, 0, 7, 2, TVariant(1.5), b);
  EXPECT_EQ(b.size(), 6u);
  nxVariantToFieldBytes(nxtDate, 0, 0, 0, TVariant("'2000-01-01'"), b);
  EXPECT_EQ(b.size(), 4u);
  EXPECT_THROW(nxVariantToFieldBytes(nxtDate, 0, 0, 0, TVariant("1.1.2000"), b), EConvertError);
  EXPECT_THROW(nxVariantToFieldBytes(nxtShortString, 0, 0, 0, TVariant(std::string(300, 'x')), b), EConvertError);
  TnxBytes kept{9};
  nxVariantToFieldBytes(nxtBlob, 0, 0, 0, TVariant(1), kept);
  EXPECT_EQ(kept, (TnxBytes{9}));
}
