// Record values of every field type, their display and XML forms, comparison, and the data
// source operations of the base that need no back end.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/R_Common.h"
#include "base/R_Conv.h"
#include "dbaccess/JIV.h"
#include "dbaccess/tests/MemBackEnd.h"
#include "rtl/DateTime.h"
#include "rtl/Stream.h"

using namespace korvi;
using namespace korvi::memtest;

namespace {

TjivFields AllTypes() {
  return MakeJivFields({
      TjivField::Make("AutoInc", "", jivAutoInc, 0, fmData, "Číslo"),
      TjivField::Make("Bool", "", jivBoolean, 0, fmData, ""),
      TjivField::Make("Byte", "", jivByte, 0, fmData, ""),
      TjivField::Make("Word16", "", jivWord16, 0, fmData, ""),
      TjivField::Make("Word32", "", jivWord32, 0, fmData, ""),
      TjivField::Make("Int8", "", jivInt8, 0, fmData, ""),
      TjivField::Make("Int16", "", jivInt16, 0, fmData, ""),
      TjivField::Make("Int32", "", jivInt32, 0, fmData, ""),
      TjivField::Make("Int64", "", jivInt64, 0, fmData, ""),
      TjivField::Make("Single", "", jivSingle, 0, fmData, ""),
      TjivField::Make("Double", "", jivDouble, 0, fmData, ""),
      TjivField::Make("Extended", "", jivExtended, 0, fmData, ""),
      TjivField::Make("Date", "", jivDate, 0, fmData, ""),
      TjivField::Make("Time", "", jivTime, 0, fmData, ""),
      TjivField::Make("DateTime", "", jivDateTime, 0, fmData, ""),
      TjivField::Make("Bytes", "", jivByteArray, 4, fmData, ""),
      TjivField::Make("Blob", "", jivBlob, 0, fmData, ""),
      TjivField::Make("Picture", "", jivPicture, 0, fmData, ""),
      TjivField::Make("UniChar", "", jivUniChar, 0, fmData, ""),
      TjivField::Make("UniString", "", jivUniString, 10, fmData, ""),
      TjivField::Make("UniText", "", jivUniText, 0, fmData, ""),
      TjivField::Make("AnsiChar", "", jivAnsiChar, 0, fmData, ""),
      TjivField::Make("AnsiString", "", jivAnsiString, 10, fmData, ""),
      TjivField::Make("AnsiText", "", jivAnsiText, 0, fmData, ""),
      TjivField::Make("Calc", "", jivUniString, 0, fmCalculated, "Spočteno"),
  });
}

Ref<IStream> StreamOfValues(const std::string& bytes) {
  Ref<IStreamAdapter> s = NewMemoryIStream();
  if (!bytes.empty()) s->GetStream()->WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  s->SetPosition(0);
  return s;
}

std::string StreamText(const Ref<IStream>& s) {
  TIStreamAdapter a(s);
  a.SetPosition(0);
  std::string out(static_cast<std::size_t>(a.Size()), '\0');
  if (!out.empty()) a.ReadBuffer(out.data(), static_cast<std::int64_t>(out.size()));
  return out;
}

class ValuesTest : public ::testing::Test {
protected:
  void SetUp() override {
    BaseRefs = JivRefLiveCount();
    Session = Ref<IjivSession>(new TMemSession("mem", stVizer4));
    Db = Session->DatabaseOpen("data");
    ASSERT_TRUE(Db->TableCreate("All", "", AllTypes(),
                                MakeJivIndices({TjivIndex::Make("Key", "Int32;UniString", "", true, false, false, false)}),
                                EmptyJivTableInfo, true, ""));
    T = Db->TableOpen("All", "", {}, {}, EmptyJivTableInfo, {}, nullptr, nullptr);
    ASSERT_TRUE(T);
    Rec.assign(static_cast<std::size_t>(T->GetRecordSize()), 0);
  }
  void TearDown() override {
    T->RecordNull(Rec.data());
    T = nullptr;
    Db = nullptr;
    Session->Close();
    Session = nullptr;
    EXPECT_EQ(JivRefLiveCount(), BaseRefs);  // every text and stream was given back
  }
  void* R() { return Rec.data(); }

  std::size_t BaseRefs = 0;
  Ref<IjivSession> Session;
  Ref<IjivDatabase> Db;
  Ref<IjivTable> T;
  std::vector<std::uint8_t> Rec;
};

}  // namespace

TEST_F(ValuesTest, EveryTypeKeepsItsValue) {
  const TDateTime day = EncodeDate(2024, 3, 5);
  const TDateTime time = EncodeTime(8, 7, 6, 0);
  T->SetValue(R(), "Bool", TjivValue(true));
  T->SetValue(R(), "Byte", TjivValue(200));
  T->SetValue(R(), "Word16", TjivValue(60000));
  T->SetValue(R(), "Word32", TjivValue(4000000000LL));
  T->SetValue(R(), "Int8", TjivValue(-100));
  T->SetValue(R(), "Int16", TjivValue(-30000));
  T->SetValue(R(), "Int32", TjivValue(-2000000000));
  T->SetValue(R(), "Int64", TjivValue(-9000000000000000000LL));
  T->SetValue(R(), "Single", TjivValue(1.5));
  T->SetValue(R(), "Double", TjivValue(0.1));
  T->SetValue(R(), "Extended", TjivValue(-1234.5));
  T->SetValue(R(), "Date", TjivValue::FromDate(day));
  T->SetValue(R(), "Time", TjivValue::FromDate(time));
  T->SetValue(R(), "DateTime", TjivValue::FromDate(day + time));
  T->SetValue(R(), "Bytes", TjivValue(TBytes{1, 2, 3, 4, 5}));
  T->SetValue(R(), "Blob", TjivValue(StreamOfValues("blob")));
  T->SetValue(R(), "Picture", TjivValue(StreamOfValues(std::string(999, 'p'))));
  T->SetValue(R(), "UniChar", TjivValue("ř"));
  T->SetValue(R(), "UniString", TjivValue("Žluťoučký kůň úpěl"));
  T->SetValue(R(), "UniText", TjivValue("řádek 1\r\nřádek 2"));
  T->SetValue(R(), "AnsiChar", TjivValue("Šx"));
  T->SetValue(R(), "AnsiString", TjivValue("krátký"));
  T->SetValue(R(), "AnsiText", TjivValue(std::string(20, 'a')));
  T->SetValue(R(), "AutoInc", TjivValue(123));

  EXPECT_EQ(T->GetValue(R(), "AutoInc").AsInteger(), 0);  // the back end numbers records
  EXPECT_TRUE(T->GetValue(R(), "Bool").AsBoolean());
  EXPECT_EQ(T->GetValue(R(), "Byte").AsInteger(), 200);
  EXPECT_EQ(T->GetValue(R(), "Word16").AsInteger(), 60000);
  EXPECT_EQ(T->GetValue(R(), "Word32").AsInt64(), 4000000000LL);
  EXPECT_EQ(T->GetValue(R(), "Int8").AsInteger(), -100);
  EXPECT_EQ(T->GetValue(R(), "Int16").AsInteger(), -30000);
  EXPECT_EQ(T->GetValue(R(), "Int32").AsInteger(), -2000000000);
  EXPECT_EQ(T->GetValue(R(), "Int64").AsInt64(), -9000000000000000000LL);
  EXPECT_DOUBLE_EQ(T->GetValue(R(), "Single").AsDouble(), 1.5);
  EXPECT_DOUBLE_EQ(T->GetValue(R(), "Double").AsDouble(), 0.1);
  EXPECT_DOUBLE_EQ(T->GetValue(R(), "Extended").AsDouble(), -1234.5);
  EXPECT_DOUBLE_EQ(T->GetValue(R(), "Date").AsDateTime(), day);
  EXPECT_DOUBLE_EQ(T->GetValue(R(), "DateTime").AsDateTime(), day + time);
  EXPECT_EQ(T->GetValue(R(), "Bytes").AsBytes(), (TBytes{1, 2, 3, 4}));  // at most DataSize bytes
  EXPECT_EQ(StreamText(T->GetValue(R(), "Blob").Stream()), "blob");
  EXPECT_EQ(T->GetValue(R(), "UniChar").AsString(), "ř");
  EXPECT_EQ(T->GetValue(R(), "UniString").AsString(), "Žluťoučký ");  // 10 characters
  EXPECT_EQ(T->GetValue(R(), "UniText").AsString(), "řádek 1\r\nřádek 2");
  EXPECT_EQ(T->GetValue(R(), "AnsiChar").AsString(), "Š");
  EXPECT_EQ(T->GetValue(R(), "AnsiText").AsString().size(), 20u);
  EXPECT_TRUE(T->GetValue(R(), "Calc").IsNull());

  // Narrowing keeps the low bits, as the stored width does.
  T->SetValue(R(), "Byte", TjivValue(300));
  EXPECT_EQ(T->GetValue(R(), "Byte").AsInteger(), 44);
  T->SetValue(R(), "Int16", TjivValue(70000));
  EXPECT_EQ(T->GetValue(R(), "Int16").AsInteger(), 70000 - 65536);

  // Display texts.
  EXPECT_EQ(T->GetValueAsString(R(), "Bool"), "ano");
  EXPECT_EQ(T->GetValueAsString(R(), "Picture"), "<obr 999 B>");
  EXPECT_EQ(T->GetValueAsString(R(), "Blob"), "<data 4 B>");
  EXPECT_EQ(T->GetValueAsString(R(), "Bytes"), "<pole>");
  EXPECT_EQ(T->GetValueAsString(R(), "UniText"), "řádek 1¶řádek 2");
  EXPECT_EQ(T->GetValueAsString(R(), "Date"), "05.03.2024");
  EXPECT_EQ(T->GetValueAsString(R(), "Time"), "8:07:06");
  EXPECT_EQ(T->GetValueAsString(R(), "Extended"), "-1 234,5");
  EXPECT_EQ(T->GetValueAsString(R(), "Int64"), "-9000000000000000000");
  EXPECT_EQ(T->GetValueAsString(R(), "Word32"), "4 000 000 000");

  // Null empties; an empty date shows nothing.
  T->SetValue(R(), "Date", TjivValue::Null());
  EXPECT_EQ(T->GetValueAsString(R(), "Date"), "");
  T->SetValue(R(), "UniText", TjivValue::Null());
  EXPECT_EQ(T->GetValue(R(), "UniText").AsString(), "");
  EXPECT_FALSE(T->GetValue(R(), "UniText").IsNull());  // texts read as empty text, not Null
  T->SetValue(R(), "Blob", TjivValue::Null());
  EXPECT_TRUE(T->GetValue(R(), "Blob").IsNull());
}

// A text field takes a text value as it stands up to its characters (not bytes) and any other
// value through its text; a memo is never cut.
TEST_F(ValuesTest, TextFieldsTakeTextsUpToTheirCharactersAndOtherValuesAsText) {
  const struct {
    const char* Field;
    TjivValue Value;
    std::string Stored;
  } cases[] = {
      {"UniString", TjivValue("abcdefghij"), "abcdefghij"},           // at the limit
      {"UniString", TjivValue("abcdefghijk"), "abcdefghij"},          // one over
      {"UniString", TjivValue("ěščřžýáíéů"), "ěščřžýáíéů"},           // ten letters of twenty bytes
      {"UniString", TjivValue("ěščřžýáíéůú"), "ěščřžýáíéů"},
      {"UniString", TjivValue(std::int64_t{-1234567890123}), "-123456789"},
      {"UniString", TjivValue(42), "42"},
      {"UniString", TjivValue(""), ""},
      {"AnsiString", TjivValue("krátký"), "krátký"},
      {"AnsiText", TjivValue(std::string(300, 'x')), std::string(300, 'x')},
      {"AnsiText", TjivValue(7), "7"},
      {"UniText", TjivValue("řádek 1\r\nřádek 2"), "řádek 1\r\nřádek 2"},
  };
  for (const auto& c : cases) {
    T->SetValue(R(), c.Field, c.Value);
    EXPECT_EQ(T->GetValue(R(), c.Field).AsString(), c.Stored) << c.Field << " " << c.Value.AsString();
  }
}

// A record set whole over another one is the record its values make on a null record: every
// field not given is null (the texts and streams the record held given back), each given one set
// as SetValue sets it, the last of a field's values taken. A text held by another buffer too stays
// that buffer's.
TEST_F(ValuesTest, RecordSetWholeOverAnotherIsTheOneItsValuesMake) {
  const auto field = [&](const char* Name) { return T->FieldIndex(Name); };
  // The record filled over: every field of its own.
  const TjivValue old[] = {TjivValue(true), TjivValue(7), TjivValue(std::int64_t{99}), TjivValue(2.5),
                           TjivValue::FromDate(45000.0), TjivValue("stará"), TjivValue("starý text"),
                           TjivValue("stará ansi"), TjivValue("starý memo"), TjivValue(StreamOfValues("BLOB"))};
  const char* const oldFields[] = {"Bool", "Int32", "Int64", "Double", "Date", "UniString", "UniText",
                                   "AnsiString", "AnsiText", "Blob"};
  const TjivValue late("pozdější"), early("dřívější"), cut("abcdefghijklm"), number(42), none = TjivValue::Null();
  const TjivValue date = TjivValue::FromDate(45123.5), blob = TjivValue(StreamOfValues("nový"));
  const std::vector<std::vector<std::pair<int, const TjivValue*>>> cases = {
      {},                                                               // every field null
      {{field("UniText"), &early}, {field("UniText"), &late}},          // the last value of a field
      {{field("UniString"), &cut}, {field("AnsiText"), &number}},       // cut to the characters; a number as text
      {{field("UniString"), &none}, {field("Date"), &date}, {field("Int32"), &number}},
      {{field("Blob"), &blob}, {field("AnsiString"), &late}, {field("Picture"), &blob}},
  };
  for (std::size_t c = 0; c < cases.size(); ++c) {
    T->RecordNull(R());
    for (std::size_t i = 0; i < std::size(oldFields); ++i) T->SetValue(R(), oldFields[i], old[i]);
    // Another buffer shares the old record's memo.
    std::vector<std::uint8_t> other(Rec.size(), 0);
    T->RecordCopy(R(), other.data(), true);
    T->RecordSetValues(R(), cases[c]);
    std::vector<std::uint8_t> expected(Rec.size(), 0);
    for (const auto& [f, v] : cases[c]) T->SetValue(expected.data(), f, *v);
    for (int f = 0; f < T->GetFieldCount(); ++f) {
      if (T->GetField(f).Mode != fmData) continue;
      const TjivValue got = T->GetValue(R(), f), want = T->GetValue(expected.data(), f);
      EXPECT_EQ(got.IsNull(), want.IsNull()) << c << " " << T->GetField(f).Name;
      if (got.IsStream() || want.IsStream()) {
        ASSERT_TRUE(got.IsStream() && want.IsStream()) << c << " " << T->GetField(f).Name;
        EXPECT_EQ(StreamText(got.Stream()), StreamText(want.Stream())) << c << " " << T->GetField(f).Name;
      } else if (!got.IsNull() && !want.IsNull()) {
        EXPECT_EQ(got.AsString(), want.AsString()) << c << " " << T->GetField(f).Name;
      }
    }
    EXPECT_EQ(T->GetValue(other.data(), "UniText").AsString(), "starý text") << c;
    EXPECT_EQ(T->GetValue(other.data(), "AnsiText").AsString(), "starý memo") << c;
    T->RecordNull(other.data());
    T->RecordNull(expected.data());
  }
  const TjivValue v(1);
  EXPECT_ANY_THROW(T->RecordSetValues(R(), {{T->GetFieldCount(), &v}}));
}

// A text given as held by the caller is set as a text value of it is, into every kind of field
// (cut to a string's characters, a number's or date's field through the text, refused where the
// value would be), beside values and over a record filled before; the last of a field's given
// things is taken, text or value.
TEST_F(ValuesTest, RecordSetFieldsTakesAHeldTextAsItsTextValue) {
  std::string longCzech;  // 300 letters of two bytes each
  for (int i = 0; i < 300; ++i) longCzech += "ž";
  const std::vector<std::string> all = {"",  "42", "ěščřžýáíéůú", longCzech, "abcdefghijklm", "-1234567890123",
                                        "1", "řádek 1\r\nřádek 2"};
  const TjivValue old[] = {TjivValue(true), TjivValue(7), TjivValue("stará"), TjivValue("starý text"),
                           TjivValue(StreamOfValues("BLOB"))};
  const char* const oldFields[] = {"Bool", "Int32", "UniString", "UniText", "Blob"};
  const TjivValue number(42);
  const auto same = [&](const void* Got, const void* Want, const std::string& What) {
    for (int f = 0; f < T->GetFieldCount(); ++f) {
      if (T->GetField(f).Mode != fmData) continue;
      const TjivValue got = T->GetValue(Got, f), want = T->GetValue(Want, f);
      EXPECT_EQ(got.IsNull(), want.IsNull()) << What << " " << T->GetField(f).Name;
      ASSERT_EQ(got.IsStream(), want.IsStream()) << What << " " << T->GetField(f).Name;
      if (got.IsStream()) {
        EXPECT_EQ(StreamText(got.Stream()), StreamText(want.Stream())) << What << " " << T->GetField(f).Name;
      } else if (!got.IsNull() && !want.IsNull()) {
        EXPECT_EQ(got.AsString(), want.AsString()) << What << " " << T->GetField(f).Name;
      }
    }
  };
  std::vector<std::uint8_t> expected(Rec.size(), 0);
  for (int f = 0; f < T->GetFieldCount(); ++f) {
    if (T->GetField(f).Mode != fmData) continue;
    for (const std::string& text : all) {
      const std::string what = T->GetField(f).Name + " '" + text.substr(0, 20) + "'";
      T->RecordNull(R());
      for (std::size_t i = 0; i < std::size(oldFields); ++i) T->SetValue(R(), oldFields[i], old[i]);
      T->RecordNull(expected.data());
      const TjivValue value{std::string(text)};
      bool wantThrows = false, gotThrows = false;
      try {
        T->SetValue(expected.data(), f, value);
      } catch (...) {
        wantThrows = true;
      }
      // The text in a buffer of its own, no terminator after it: the field reads its size alone.
      std::vector<char> held(text.begin(), text.end());
      held.push_back('#');
      try {
        T->RecordSetFields(R(), {{f, nullptr, std::string_view(held.data(), text.size())}});
      } catch (...) {
        gotThrows = true;
      }
      EXPECT_EQ(gotThrows, wantThrows) << what;
      if (!wantThrows && !gotThrows) same(R(), expected.data(), what);
    }
  }
  // Texts and values together, a field given twice: its last, whichever kind.
  const int uniText = T->FieldIndex("UniText"), int32 = T->FieldIndex("Int32"), uniString = T->FieldIndex("UniString");
  T->RecordSetFields(R(), {{uniText, &number, {}}, {uniText, nullptr, all[2]}, {int32, nullptr, "17"},
                           {uniString, nullptr, all[3]}, {uniString, &number, {}}});
  T->RecordNull(expected.data());
  T->SetValue(expected.data(), uniText, TjivValue(all[2]));
  T->SetValue(expected.data(), int32, TjivValue(17));
  T->SetValue(expected.data(), uniString, number);
  same(R(), expected.data(), "mixed");
  EXPECT_EQ(T->GetValue(R(), uniText).AsString(), all[2]);
  T->RecordNull(expected.data());
  EXPECT_ANY_THROW(T->RecordSetFields(R(), {{T->GetFieldCount(), nullptr, "x"}}));
}

// A number value goes into every field kind as SetValue puts it, byte for byte, and is refused
// where SetValue refuses it: whole numbers at the edges of every integer width and of the exact
// doubles, fractions into whole-number fields, dates, the small kinds, a value over an old one.
TEST_F(ValuesTest, RecordSetFieldsSetsNumbersAsSetValueDoes) {
  const TjivValue values[] = {
      TjivValue(0), TjivValue(1), TjivValue(-1), TjivValue(127), TjivValue(128), TjivValue(-129), TjivValue(255),
      TjivValue(256), TjivValue(65535), TjivValue(65536), TjivValue(-32769),
      TjivValue(std::numeric_limits<std::int32_t>::max()), TjivValue(std::numeric_limits<std::int32_t>::min()),
      TjivValue(std::int64_t{2147483648}), TjivValue(std::int64_t{-2147483649}), TjivValue(std::int64_t{4294967295}),
      TjivValue(std::int64_t{4294967296}), TjivValue(std::int64_t{9007199254740991}),
      TjivValue(std::int64_t{9007199254740993}), TjivValue(std::int64_t{-9007199254740993}),
      TjivValue(std::numeric_limits<std::int64_t>::max()), TjivValue(std::numeric_limits<std::int64_t>::min()),
      TjivValue(std::uint32_t{4000000000u}), TjivValue(std::uint8_t{200}), TjivValue(std::int16_t{-300}),
      TjivValue(static_cast<signed char>(-5)), TjivValue(std::uint16_t{60000}),
      TjivValue(2.5), TjivValue(-2.5), TjivValue(0.1), TjivValue(-0.0), TjivValue(1e300), TjivValue(3e9),
      TjivValue(1.5f), TjivValue::FromDate(EncodeDate(2024, 3, 5) + EncodeTime(8, 30, 0, 0)), TjivValue::FromDate(0),
      TjivValue(true), TjivValue(false)};
  const TjivFieldsInfo& fields = T->GetFieldsInfo();
  std::vector<std::uint8_t> expected(Rec.size(), 0);
  for (int f = 0; f < T->GetFieldCount(); ++f) {
    const TjivFieldInfo& info = fields[static_cast<std::size_t>(f)];
    if (info.Def.Mode != fmData || JivIsRefType(info.Def.DataType)) continue;
    for (const TjivValue& v : values) {
      const std::string what = info.Def.Name + " " + v.AsString() + " (" + VarTypeAsText(v.VarType()) + ")";
      bool wantThrows = false, gotThrows = false;
      // The record set holds another value of the field first (where the field takes a 7).
      T->RecordNull(R());
      try {
        T->SetValue(R(), f, TjivValue(7));
      } catch (...) {
      }
      try {
        T->RecordNull(expected.data());
        T->SetValue(expected.data(), f, v);
      } catch (...) {
        wantThrows = true;
      }
      try {
        T->RecordSetFields(R(), {{f, &v, {}}});
      } catch (...) {
        gotThrows = true;
      }
      EXPECT_EQ(gotThrows, wantThrows) << what;
      if (wantThrows || gotThrows) continue;
      const std::size_t at = static_cast<std::size_t>(info.LogOffset), size = static_cast<std::size_t>(info.LogSize);
      EXPECT_EQ(std::vector<std::uint8_t>(Rec.data() + at, Rec.data() + at + size),
                std::vector<std::uint8_t>(expected.data() + at, expected.data() + at + size))
          << what;
    }
  }
  T->RecordNull(expected.data());
}

TEST_F(ValuesTest, DatesAreClampedAndCompareByTheirPart) {
  const int date = T->FieldIndex("Date");
  T->SetValue(R(), date, TjivValue::FromDate(-700000.0));
  EXPECT_DOUBLE_EQ(T->GetTrueValue(R(), date).AsDateTime(), -657434.0);
  T->SetValue(R(), date, TjivValue::FromDate(3000000.0));
  EXPECT_DOUBLE_EQ(T->GetTrueValue(R(), date).AsDateTime(), 2958465.99999);

  std::vector<std::uint8_t> other(Rec.size(), 0);
  const TDateTime day = EncodeDate(2024, 3, 5);
  T->SetValue(R(), "Date", TjivValue::FromDate(day + EncodeTime(8, 0, 0, 0)));
  T->SetValue(other.data(), "Date", TjivValue::FromDate(day + EncodeTime(17, 0, 0, 0)));
  EXPECT_EQ(T->FieldCompare(R(), other.data(), date, false), 0);
  T->SetValue(R(), "DateTime", TjivValue::FromDate(day + EncodeTime(8, 0, 0, 0)));
  T->SetValue(other.data(), "DateTime", TjivValue::FromDate(day + EncodeTime(17, 0, 0, 0)));
  EXPECT_EQ(T->FieldCompare(R(), other.data(), T->FieldIndex("DateTime"), false), -1);
  T->SetValue(other.data(), "Time", TjivValue::FromDate(day - 3 + EncodeTime(8, 0, 0, 0)));
  T->SetValue(R(), "Time", TjivValue::FromDate(EncodeTime(8, 0, 0, 400)));
  EXPECT_EQ(T->FieldCompare(R(), other.data(), T->FieldIndex("Time"), false), 0);  // within a second

  T->SetValue(R(), "Double", TjivValue(1.0000001));
  T->SetValue(other.data(), "Double", TjivValue(1.0000009));
  EXPECT_EQ(T->FieldCompare(R(), other.data(), T->FieldIndex("Double"), false), 0);
  T->SetValue(other.data(), "Double", TjivValue(1.1));
  EXPECT_EQ(T->FieldCompare(R(), other.data(), T->FieldIndex("Double"), false), -1);

  T->SetValue(R(), "UniString", TjivValue("čaj"));
  T->SetValue(other.data(), "UniString", TjivValue("ČAJ"));
  EXPECT_EQ(T->FieldCompare(R(), other.data(), T->FieldIndex("UniString"), false), 0);
  EXPECT_NE(T->FieldCompare(R(), other.data(), T->FieldIndex("UniString"), true), 0);
  // Czech order: "ch" after "h".
  T->SetValue(R(), "UniString", TjivValue("chata"));
  T->SetValue(other.data(), "UniString", TjivValue("hrad"));
  EXPECT_EQ(T->FieldCompare(R(), other.data(), T->FieldIndex("UniString"), false), 1);

  T->SetValue(R(), "Blob", TjivValue(StreamOfValues("abc")));
  T->SetValue(other.data(), "Blob", TjivValue(StreamOfValues("abd")));
  EXPECT_EQ(T->FieldCompare(R(), other.data(), T->FieldIndex("Blob"), false), -1);
  EXPECT_EQ(T->FieldCompare(R(), other.data(), T->FieldIndex("Calc"), false), 0);
  T->RecordNull(other.data());
}

TEST_F(ValuesTest, XmlFormsAreMachineNeutral) {
  T->SetValue(R(), "Double", TjivValue(0.1));
  EXPECT_EQ(T->GetXMLValue(R(), "Double").AsString(), "0.1");
  T->SetValue(R(), "Bytes", TjivValue(TBytes{1, 2, 3, 4}));
  EXPECT_EQ(T->GetXMLValue(R(), "Bytes").AsString(), "AQIDBA==");
  T->SetValue(R(), "Picture", TjivValue(StreamOfValues("png")));
  EXPECT_EQ(T->GetXMLValue(R(), "Picture").AsString(), "cG5n");
  EXPECT_TRUE(T->GetXMLValue(R(), "Blob").IsNull());
  EXPECT_TRUE(T->GetXMLValue(R(), 999).IsNull());
  const TDateTime dt = EncodeDateTime(2024, 3, 5, 8, 7, 6, 0);
  T->SetValue(R(), "DateTime", TjivValue::FromDate(dt));
  const std::string iso = T->GetXMLValue(R(), "DateTime").AsString();
  EXPECT_EQ(iso.substr(0, 19), "2024-03-05T08:07:06");

  std::vector<std::uint8_t> back(Rec.size(), 0);
  for (const char* name : {"Double", "Bytes", "Picture", "DateTime"})
    T->SetXMLValue(back.data(), name, T->GetXMLValue(R(), name));
  EXPECT_DOUBLE_EQ(T->GetValue(back.data(), "Double").AsDouble(), 0.1);
  EXPECT_EQ(T->GetValue(back.data(), "Bytes").AsBytes(), (TBytes{1, 2, 3, 4}));
  EXPECT_EQ(StreamText(T->GetValue(back.data(), "Picture").Stream()), "png");
  EXPECT_NEAR(T->GetValue(back.data(), "DateTime").AsDateTime(), dt, 1e-6);
  // A text that does not convert empties the field.
  T->SetXMLValue(back.data(), "Picture", TjivValue("***"));
  EXPECT_TRUE(T->GetValue(back.data(), "Picture").IsNull());
  T->RecordNull(back.data());
}

TEST_F(ValuesTest, SetValueRefusesBadFieldsAndLogsNonStreams) {
  try {
    T->SetValue(R(), 99, TjivValue(1));
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "TjivTable.SetValue: Index out of bounds (99)");
  }
  EXPECT_THROW(T->GetTrueValue(R(), 99), Exception);
  EXPECT_TRUE(T->GetValue(R(), 99).IsNull());
  try {
    T->GetValueAsString(R(), -1);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "TjivTable.GetValueAsString: Index out of bounds (-1)");
  }
  T->SetValue(R(), "Blob", TjivValue(StreamOfValues("keep")));
  T->SetValue(R(), "Blob", TjivValue("not a stream"));
  EXPECT_EQ(StreamText(T->GetValue(R(), "Blob").Stream()), "keep");
  // A text that is no number is refused by the conversion.
  EXPECT_THROW(T->SetValue(R(), "Int32", TjivValue("abc")), Exception);
}

TEST_F(ValuesTest, StoredProcedureComputesOnGetValueOnly) {
  T->SetStoredProc([](const void*, int Field, TjivValue& Value, const std::string& Name) {
    if (Name == "Calc") Value = TjivValue("spočteno " + std::to_string(Field));
  });
  EXPECT_EQ(T->GetValue(R(), "Calc").AsString(), "spočteno 24");
  EXPECT_TRUE(T->GetTrueValue(R(), "Calc").IsNull());
  EXPECT_TRUE(T->GetXMLValue(R(), "Calc").IsNull());
  EXPECT_EQ(T->GetValueAsString(R(), "Calc"), "spočteno 24");
}

TEST_F(ValuesTest, WholeRecordOperations) {
  T->SetValue(R(), "UniString", TjivValue("text"));
  T->SetValue(R(), "UniText", TjivValue("memo"));
  T->SetValue(R(), "Blob", TjivValue(StreamOfValues("b")));
  T->SetValue(R(), "Int32", TjivValue(7));
  EXPECT_FALSE(T->RecordIsNull(R()));

  std::vector<std::uint8_t> copy(Rec.size(), 0);
  T->RecordCopy(R(), copy.data(), false);
  EXPECT_EQ(T->GetValue(copy.data(), "UniString").AsString(), "text");
  EXPECT_EQ(T->GetValue(copy.data(), "UniText").AsString(), "");
  EXPECT_TRUE(T->GetValue(copy.data(), "Blob").IsNull());
  EXPECT_EQ(T->GetValue(copy.data(), "Int32").AsInteger(), 7);
  T->RecordCopy(R(), copy.data(), true);
  EXPECT_EQ(T->GetValue(copy.data(), "UniText").AsString(), "memo");
  EXPECT_EQ(T->GetValue(copy.data(), "Blob").Stream(), T->GetValue(R(), "Blob").Stream());
  EXPECT_EQ(T->RecordCompare(R(), copy.data(), true), 0);

  std::vector<std::uint8_t> moved(Rec.size(), 0);
  T->RecordMove(copy.data(), moved.data());
  EXPECT_TRUE(T->RecordIsNull(copy.data()));
  EXPECT_EQ(T->GetValue(moved.data(), "UniText").AsString(), "memo");

  T->RecordNullDynFields(moved.data());
  EXPECT_EQ(T->GetValue(moved.data(), "UniString").AsString(), "");
  EXPECT_EQ(T->GetValue(moved.data(), "Int32").AsInteger(), 7);  // fixed fields stay
  T->RecordNullField(moved.data(), "Int32");
  EXPECT_TRUE(T->RecordIsNull(moved.data()));

  TStringList info;
  T->RecordInfo(R(), info);
  EXPECT_EQ(info.Values("UniString"), "text");
  EXPECT_EQ(info.Values("Int32"), "7");
  EXPECT_EQ(info.IndexOfName("Date"), -1);  // an empty display text gives no line

  T->RecordNull(R());
  EXPECT_TRUE(T->RecordIsNull(R()));
}

namespace {
// A stream whose end reads the reference table, as a stream that writes itself back may.
class TTableReadingStream : public TStreamAdapter2 {
public:
  explicit TTableReadingStream(bool& Ended) : TStreamAdapter2(new TMemoryStream, TStreamOwnership::soOwned), FEnded(Ended) {}
  ~TTableReadingStream() override {
    JivRefLiveCount();
    FEnded = true;
  }

private:
  bool& FEnded;
};
}  // namespace

TEST_F(ValuesTest, ABatchOfRecordsGivesBackEveryTextAndStreamAndKeepsTheRest) {
  constexpr int N = 3;
  const auto size = static_cast<std::size_t>(T->GetRecordSize());
  std::vector<std::uint8_t> recs(size * N, 0);
  bool ended = false;
  for (int i = 0; i < N; ++i) {
    void* r = recs.data() + i * size;
    T->SetValue(r, "UniString", TjivValue("kůň " + std::to_string(i)));
    T->SetValue(r, "UniText", TjivValue("poznámka " + std::to_string(i)));
    T->SetValue(r, "AnsiString", TjivValue(i == 1 ? std::string() : "text"));
    T->SetValue(r, "AnsiText", TjivValue("memo"));
    T->SetValue(r, "Picture", TjivValue(StreamOfValues("obrázek")));
    T->SetValue(r, "Int32", TjivValue(i + 10));
  }
  // The middle record's stream is held by its slot alone.
  T->SetValue(recs.data() + size, "Blob", TjivValue(Ref<IStream>(new TTableReadingStream(ended))));
  ASSERT_GT(JivRefLiveCount(), BaseRefs);
  T->RecordsNullDynFields(recs.data(), N);
  // The stream ended after the table was given back (its end could read it), and nothing is left.
  EXPECT_TRUE(ended);
  EXPECT_EQ(JivRefLiveCount(), BaseRefs);
  for (int i = 0; i < N; ++i) {
    void* r = recs.data() + i * size;
    EXPECT_EQ(T->GetValue(r, "UniString").AsString(), "");
    EXPECT_EQ(T->GetValue(r, "AnsiText").AsString(), "");
    EXPECT_TRUE(T->GetValue(r, "Blob").IsNull());
    EXPECT_TRUE(T->GetValue(r, "Picture").IsNull());
    EXPECT_EQ(T->GetValue(r, "Int32").AsInteger(), i + 10);  // fixed fields stay
    T->RecordNullField(r, "Int32");
    EXPECT_TRUE(T->RecordIsNull(r));
  }
}

TEST_F(ValuesTest, IndexKeysAndDefinitionLookups) {
  EXPECT_EQ(T->GetIndexField(-1, 0), "");
  EXPECT_EQ(T->GetIndexFieldCount(-1), 0);
  EXPECT_EQ(T->GetIndexFieldCount(0), 2);
  EXPECT_EQ(T->GetIndexField(0, 1), "UniString");
  try {
    T->GetIndexField(0, 5);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "TjivTable.GetIndexFields: Index out of bounds (0/5)");
  }
  EXPECT_THROW(T->GetIndexFieldCount(3), Exception);
  EXPECT_THROW(T->GetField(25), Exception);
  EXPECT_EQ(T->FieldIndex("UNISTRING"), T->FieldIndex("UniString"));
  EXPECT_EQ(T->FieldIndex("nic"), -1);
  EXPECT_EQ(T->IndexIndex("KEY"), 0);
  EXPECT_EQ(T->GetPrimaryIndex(), "Key");
  T->SetFieldCaption(0, "Nové");
  EXPECT_EQ(T->GetFieldCaption(0), "Nové");

  T->SetValue(R(), "Bool", TjivValue(true));
  T->RecordSetIndexFields(R(), {TjivValue(5), TjivValue("klíč"), TjivValue(9)}, "Key");
  EXPECT_EQ(T->GetValue(R(), "Int32").AsInteger(), 5);
  EXPECT_EQ(T->GetValue(R(), "UniString").AsString(), "klíč");
  EXPECT_FALSE(T->GetValue(R(), "Bool").AsBoolean());  // the buffer was zero-filled first
  T->RecordNull(R());
  T->RecordSetIndexFields(R(), {TjivValue(5)}, "nothing");
  EXPECT_TRUE(T->RecordIsNull(R()));

  std::vector<std::uint8_t> other(Rec.size(), 0);
  T->RecordSetIndexFields(R(), {TjivValue(5), TjivValue("a")}, "Key");
  T->RecordSetIndexFields(other.data(), {TjivValue(5), TjivValue("b")}, "Key");
  EXPECT_EQ(T->RecordCompareIndexFields(R(), other.data(), "Key"), -1);
  T->RecordNull(other.data());
}

TEST_F(ValuesTest, ReadingWritingAndFiltersOfTheBase) {
  for (int i = 0; i < 60; ++i) {
    T->RecordNull(R());
    T->SetValue(R(), "Int32", TjivValue(i % 10));
    T->SetValue(R(), "UniString", TjivValue("r" + std::to_string(i)));
    ASSERT_TRUE(T->RecordAdd(R()));
  }
  T->RecordNull(R());
  std::vector<std::uint8_t> many(Rec.size() * 100, 0);
  T->First();
  EXPECT_FALSE(T->RecordsReadAll(many.data(), 100, true, rdForward));
  EXPECT_EQ(T->GetValue(many.data() + 59 * Rec.size(), "UniString").AsString(), "r59");
  for (int i = 0; i < 100; ++i) T->RecordNull(many.data() + i * Rec.size());
  T->First();
  EXPECT_TRUE(T->RecordsReadAll(many.data(), 0, true, rdForward));

  // RecordWrite replaces a record with an existing key and adds a new one.
  T->SetActiveIndex("Key");
  T->RecordSetIndexFields(R(), {TjivValue(3), TjivValue("r3")}, "");
  T->SetValue(R(), "Bool", TjivValue(true));
  ASSERT_TRUE(T->RecordWrite(R()));
  EXPECT_EQ(T->GetRecordCount(), 60);
  T->RecordSetIndexFields(R(), {TjivValue(3), TjivValue("nový")}, "");
  ASSERT_TRUE(T->RecordWrite(R()));
  EXPECT_EQ(T->GetRecordCount(), 61);
  T->RecordNull(R());
  ASSERT_TRUE(T->RecordFindF({TjivValue(3), TjivValue("r3")}, R(), true));
  EXPECT_TRUE(T->GetValue(R(), "Bool").AsBoolean());

  // Named filters: a name may stand once; "*" removes them all.
  ASSERT_TRUE(T->FilterApply("a", "Int32 = 3"));
  EXPECT_TRUE(T->GetFiltered());
  EXPECT_THROW(T->FilterApply("A", "Int32 = 4"), Exception);
  ASSERT_TRUE(T->FilterApply("b", "Bool <> 0"));
  EXPECT_EQ(T->GetFilterCount(), 2);
  EXPECT_EQ(T->GetRecordCount(), 1);

  // A duplicate carries the active index and the filters, not exclusivity.
  Ref<IjivDataSource> dup = T->Duplicate();
  ASSERT_TRUE(dup);
  EXPECT_EQ(dup->GetActiveIndex(), "Key");
  EXPECT_EQ(dup->GetFilterCount(), 2);
  EXPECT_EQ(dup->GetRecordCount(), 1);
  dup->Close();

  ASSERT_TRUE(T->FilterRemove("*"));
  EXPECT_FALSE(T->GetFiltered());
  EXPECT_EQ(T->GetRecordCount(), 61);

  // With ExceptionOnError a failed operation raises instead of answering false.
  T->SetExceptionOnError(true);
  T->Last();
  EXPECT_THROW(T->Next(), EjivException);
  T->SetExceptionOnError(false);
  EXPECT_FALSE(T->Next());
  EXPECT_EQ(T->LastError().Number, jivTblEof);
}

TEST(JivDataSourceClose, DuplicateOfAnExclusiveReadOnlyTable) {
  Ref<IjivSession> s(new TMemSession("mem", stVizer4));
  Ref<IjivDatabase> db = s->DatabaseOpen("d");
  ASSERT_TRUE(db->TableCreate("T", "", MakeJivFields({TjivField::Make("A", "", jivInt32, 0, fmData, "")}), {},
                              EmptyJivTableInfo, true, ""));
  Ref<IjivTable> t = db->TableOpen("T", "", {}, {}, EmptyJivTableInfo, {ooExclusive, ooReadOnly}, nullptr, nullptr);
  ASSERT_TRUE(t);
  // The memory back end refuses a second opening of an exclusive table, as a real one does;
  // the duplicate asks for read-only access only, and its failure is reported.
  Ref<IjivDataSource> d = t->Duplicate();
  EXPECT_FALSE(d);
  EXPECT_EQ(t->LastError().Number, jivTblOpened);
  t->Close();
  Ref<IjivTable> shared = db->TableOpen("T", "", {}, {}, EmptyJivTableInfo, {ooReadOnly}, nullptr, nullptr);
  Ref<IjivDataSource> d2 = shared->Duplicate();
  ASSERT_TRUE(d2);
  Ref<IjivTable> dt;
  ASSERT_TRUE(Supports<IjivTable>(d2, dt));
  EXPECT_TRUE(dt->GetStateOptions().Contains(soReadOnly));
  EXPECT_FALSE(dt->GetStateOptions().Contains(soExclusive));
  d2->Close();
  shared->Close();
  s->Close();
}

namespace {

// The number readers give what the general value gives, at each type's edges, for every type a
// number can be read from (a text of digits too).
TEST(JivBufferNumbers, ReadAsTheGeneralValueGivesThem) {
  const TjivFields fields = MakeJivFields({
      TjivField::Make("Auto", "", jivAutoInc, 0, fmData, ""), TjivField::Make("Byte", "", jivByte, 0, fmData, ""),
      TjivField::Make("Word16", "", jivWord16, 0, fmData, ""), TjivField::Make("Word32", "", jivWord32, 0, fmData, ""),
      TjivField::Make("Int8", "", jivInt8, 0, fmData, ""), TjivField::Make("Int16", "", jivInt16, 0, fmData, ""),
      TjivField::Make("Int32", "", jivInt32, 0, fmData, ""), TjivField::Make("Int64", "", jivInt64, 0, fmData, ""),
      TjivField::Make("Bool", "", jivBoolean, 0, fmData, ""), TjivField::Make("Single", "", jivSingle, 0, fmData, ""),
      TjivField::Make("Double", "", jivDouble, 0, fmData, ""),
      TjivField::Make("Extended", "", jivExtended, 0, fmData, ""),
      TjivField::Make("Date", "", jivDate, 0, fmData, ""), TjivField::Make("Text", "", jivUniString, 20, fmData, ""),
  });
  const TjivFieldsInfo infos = JivResolveFields(fields);
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(JivFieldsDataSize(fields)), 0);
  struct TRow {
    const char* Field;
    std::vector<TjivValue> Values;
  };
  const std::vector<TRow> rows = {
      {"Auto", {TjivValue(0), TjivValue(static_cast<std::int64_t>(4294967295LL))}},
      {"Byte", {TjivValue(0), TjivValue(255)}},
      {"Word16", {TjivValue(0), TjivValue(65535)}},
      {"Word32", {TjivValue(0), TjivValue(static_cast<std::int64_t>(4294967295LL))}},
      {"Int8", {TjivValue(-128), TjivValue(127)}},
      {"Int16", {TjivValue(-32768), TjivValue(32767)}},
      {"Int32", {TjivValue(-2147483647 - 1), TjivValue(2147483647)}},
      {"Int64", {TjivValue(static_cast<std::int64_t>(-9000000000000000000LL)), TjivValue(static_cast<std::int64_t>(1LL << 53))}},
      {"Bool", {TjivValue(true), TjivValue(false)}},
      {"Single", {TjivValue(1.5), TjivValue(-2.25)}},
      {"Double", {TjivValue(0.1), TjivValue(-1e300)}},
      {"Extended", {TjivValue(-1234.0625), TjivValue(3.0)}},
      {"Date", {TjivValue::FromDate(45000.5)}},
      {"Text", {TjivValue(std::string("42"))}},
  };
  for (const TRow& row : rows) {
    const auto it = std::find_if(infos.begin(), infos.end(), [&](const TjivFieldInfo& f) { return f.Def.Name == row.Field; });
    ASSERT_NE(it, infos.end()) << row.Field;
    for (const TjivValue& v : row.Values) {
      SCOPED_TRACE(std::string(row.Field) + " " + VarToStr(v));
      JivBufferSetValue(rec.data(), *it, v);
      const TjivValue general = JivBufferGetValue(rec.data(), *it);
      EXPECT_EQ(JivBufferGetDouble(rec.data(), *it), general.AsDouble());
      if (it->Def.DataType == jivSingle || it->Def.DataType == jivDouble || it->Def.DataType == jivExtended ||
          it->Def.DataType == jivDate)
        continue;  // whole numbers of fractions round, as the general value rounds them
      EXPECT_EQ(JivBufferGetInt64(rec.data(), *it), general.AsInt64());
    }
  }
  for (const TjivFieldInfo& f : infos) JivBufferNullField(rec.data(), f);
}

}  // namespace
