// The numeric edit: Czech formatting, parsing, limits, rounding, refused keys and Null.

#include <gtest/gtest.h>

#include "rtl/Exceptions.h"
#include "ui/crNumericEdit.h"
#include "ui/tests/crTestUtils.h"

using namespace korvi;
using namespace korvi::test;

namespace {

TEST(crTextToFloat, ReadsBothSeparatorsAndStopsAtForeignCharacters) {
  EXPECT_DOUBLE_EQ(crTextToFloat("1.5"), 1.5);
  EXPECT_DOUBLE_EQ(crTextToFloat("1,5"), 1.5);
  EXPECT_DOUBLE_EQ(crTextToFloat(" 1 234,5 "), 1234.5);
  EXPECT_DOUBLE_EQ(crTextToFloat("-2e3"), -2000);
  EXPECT_DOUBLE_EQ(crTextToFloat(""), 0);
  // Malformed numbers read as 0, not as an error.
  EXPECT_DOUBLE_EQ(crTextToFloat("1.234,5"), 0);
  EXPECT_DOUBLE_EQ(crTextToFloat("-"), 0);
  EXPECT_DOUBLE_EQ(crTextToFloat("1-2"), 0);
  EXPECT_THROW(crTextToFloat("12a"), EAbort);
  EXPECT_THROW(crTextToFloat("5 Kč"), EAbort);
}

TEST(crRoundHalfEven, HalvesGoToTheEvenNeighbour) {
  EXPECT_DOUBLE_EQ(crRoundHalfEven(0.25, 1), 0.2);
  EXPECT_DOUBLE_EQ(crRoundHalfEven(0.75, 1), 0.8);
  EXPECT_DOUBLE_EQ(crRoundHalfEven(2.5, 0), 2);
  EXPECT_DOUBLE_EQ(crRoundHalfEven(3.5, 0), 4);
  EXPECT_DOUBLE_EQ(crRoundHalfEven(-2.5, 0), -2);
  EXPECT_DOUBLE_EQ(crRoundHalfEven(1.23456, 3), 1.235);
}

class crNumericEditTest : public ::testing::Test {
protected:
  THost host;
  TcrNumericEdit* edit = new TcrNumericEdit(host);
  TcrNumericEdit* other = new TcrNumericEdit(host);
  void SetUp() override {
    edit->show();
    other->move(0, 50);
    other->show();
    THost::Focus(edit);
  }
  // Types into a fresh text and leaves the control.
  void TypeAndLeave(const char* text) {
    THost::Focus(edit);
    edit->selectAll();
    Key(edit, Qt::Key_Delete);
    Type(edit, text);
    THost::Focus(other);
  }
};

TEST_F(crNumericEditTest, NewEditHoldsZeroRightAligned) {
  EXPECT_EQ(edit->Text(), "0");
  EXPECT_FALSE(edit->Value().IsNull());
  EXPECT_EQ(edit->Value().AsDouble(), 0);
  EXPECT_TRUE(edit->MinValue().IsNull());
  EXPECT_TRUE(edit->MaxValue().IsNull());
  EXPECT_EQ(edit->Alignment(), taRightJustify);
  EXPECT_TRUE(edit->alignment() & Qt::AlignRight);
}

TEST_F(crNumericEditTest, CzechNumberFormatRoundTrips) {
  edit->SetDecimal(2);
  edit->SetDisplayFormat(TFloatFormat::ffNumber);
  edit->SetValue(TVariant(1234.5));
  EXPECT_EQ(edit->Text(), "1 234,50");
  TypeAndLeave("1 234,50");
  EXPECT_DOUBLE_EQ(edit->AsDouble(), 1234.5);
  EXPECT_EQ(edit->Text(), "1 234,50");
}

TEST_F(crNumericEditTest, DisplayFormatsTable) {
  struct {
    TFloatFormat Format;
    int Decimal;
    double Value;
    const char* Text;
  } cases[] = {
      {TFloatFormat::ffGeneral, 0, 1234.5, "1234,5"},
      {TFloatFormat::ffGeneral, 3, 0.125, "0,125"},
      {TFloatFormat::ffFixed, 2, 3, "3,00"},
      {TFloatFormat::ffFixed, 1, -0.5, "-0,5"},
      {TFloatFormat::ffNumber, 0, 1234567, "1 234 567"},
      {TFloatFormat::ffNumber, 1, -98765.4, "-98 765,4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    edit->SetDecimal(c.Decimal);
    edit->SetDisplayFormat(c.Format);
    edit->SetValue(TVariant(c.Value));
    EXPECT_EQ(edit->Text(), c.Text);
  }
}

TEST_F(crNumericEditTest, LeavingRoundsHalvesToTheEvenNeighbour) {
  edit->SetDecimal(1);
  edit->SetDisplayFormat(TFloatFormat::ffFixed);
  TypeAndLeave("0,25");
  EXPECT_EQ(edit->Text(), "0,2");
  TypeAndLeave("0,75");
  EXPECT_EQ(edit->Text(), "0,8");
  TypeAndLeave("1.5");  // a full stop reads as the decimal separator
  EXPECT_EQ(edit->Text(), "1,5");
}

TEST_F(crNumericEditTest, TwoSeparatorsReadAsZero) {
  edit->SetText("1.234,5");
  EXPECT_EQ(edit->Text(), "0");
}

TEST_F(crNumericEditTest, EmptyEditReadsAsZero) {
  for (TNumberType t : {ntFloat, ntInteger, ntInt64}) {
    edit->SetNumberType(t);
    TypeAndLeave("");
    EXPECT_EQ(edit->Text(), "0");
    EXPECT_EQ(edit->AsInteger(), 0);
  }
}

TEST_F(crNumericEditTest, LimitsApplyOnLeavingAndOnReading) {
  edit->SetMinValue(TVariant(1));
  edit->SetMaxValue(TVariant(10));
  EXPECT_EQ(edit->Text(), "1");  // the value 0 was limited at once
  THost::Focus(edit);
  edit->selectAll();
  Type(edit, "25");
  EXPECT_EQ(edit->Value().AsInteger(), 10);  // read while typing
  EXPECT_EQ(edit->Text(), "25");             // the text stays until leaving
  THost::Focus(other);
  EXPECT_EQ(edit->Text(), "10");
  TypeAndLeave("-3");
  EXPECT_EQ(edit->Text(), "1");
}

TEST_F(crNumericEditTest, LimitSettersRefuseWrongValuesAndKeepTheState) {
  edit->SetMaxValue(TVariant(10));
  try {
    edit->SetMinValue(TVariant(20));
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "MinValue must be <= MaxValue");
  }
  EXPECT_TRUE(edit->MinValue().IsNull());
  try {
    edit->SetMinValue(TVariant("5"));
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "MinValue must be a number or Null");
  }
  edit->SetMinValue(TVariant(2));
  try {
    edit->SetMaxValue(TVariant(1));
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "MaxValue must be >= MinValue");
  }
  EXPECT_EQ(edit->MaxValue().AsInteger(), 10);
  EXPECT_THROW(edit->SetValue(TVariant(true)), Exception);
  EXPECT_THROW(edit->SetDisplayFormat(TFloatFormat::ffCurrency), Exception);
  // Limits compare by value across types.
  edit->SetMaxValue(TVariant(7.5));
  edit->SetValue(TVariant(static_cast<long long>(9)));
  EXPECT_DOUBLE_EQ(edit->AsDouble(), 7.5);
}

TEST_F(crNumericEditTest, TextValuesAreConvertedStrictly) {
  edit->SetDecimal(1);
  edit->SetValue(TVariant("2,5"));
  EXPECT_DOUBLE_EQ(edit->AsDouble(), 2.5);
  edit->SetValue(TVariant("2.5"));  // not the Czech form: 0
  EXPECT_DOUBLE_EQ(edit->AsDouble(), 0);
  edit->SetNumberType(ntInteger);
  edit->SetValue(TVariant("42"));
  EXPECT_EQ(edit->AsInteger(), 42);
  edit->SetText("abc");  // a programmatic text change shows 0 at once
  EXPECT_EQ(edit->Text(), "0");
}

TEST_F(crNumericEditTest, NullKeepsTheTextInRed) {
  edit->SetValue(TVariant(12));
  THost::Focus(other);
  const QColor normal = edit->palette().color(QPalette::Text);
  edit->SetValue(TVariant::Null());
  EXPECT_EQ(edit->Text(), "12");
  EXPECT_EQ(edit->palette().color(QPalette::Text), QColor(Qt::red));
  EXPECT_EQ(edit->Value().AsInteger(), 12);  // reading parses the text again
  THost::Focus(edit);
  EXPECT_EQ(edit->palette().color(QPalette::Text), normal);
}

TEST_F(crNumericEditTest, ForeignPastedTextGivesNullInRed) {
  THost::Focus(edit);
  edit->selectAll();
  edit->insert("12 kg");  // as pasted: not filtered
  EXPECT_TRUE(edit->Value().IsNull());
  EXPECT_FALSE(edit->IsValid());
  THost::Focus(other);
  EXPECT_EQ(edit->Text(), "12 kg");
  EXPECT_EQ(edit->palette().color(QPalette::Text), QColor(Qt::red));
}

TEST_F(crNumericEditTest, RefusedKeysBeepAndChangeNothing) {
  int beeps = crBeepCount();
  edit->selectAll();
  Type(edit, "1,5e2x");
  EXPECT_EQ(edit->Text(), "1,5e2");
  EXPECT_EQ(crBeepCount(), beeps + 1);

  edit->SetNumberType(ntInteger);
  THost::Focus(edit);
  edit->selectAll();
  Key(edit, Qt::Key_Delete);
  beeps = crBeepCount();
  Type(edit, "-");  // a lone sign does not parse
  EXPECT_EQ(edit->Text(), "");
  EXPECT_EQ(crBeepCount(), beeps + 1);
  Type(edit, "12");
  edit->setCursorPosition(0);
  Type(edit, "-");  // in front of digits it does
  EXPECT_EQ(edit->Text(), "-12");
  Type(edit, "a");
  EXPECT_EQ(edit->Text(), "-12");
  // Beyond the 32-bit range.
  edit->setCursorPosition(3);
  Type(edit, "3456789012");
  EXPECT_EQ(edit->Text(), "-1234567890");
}

TEST_F(crNumericEditTest, AsIntegerRoundsHalvesToEven) {
  edit->SetDecimal(1);
  edit->SetText("2,5");
  EXPECT_EQ(edit->AsInteger(), 2);
  edit->SetText("3,5");
  EXPECT_EQ(edit->AsInteger(), 4);
  EXPECT_EQ(edit->AsInt64(), 4);
  edit->SetNumberType(ntInt64);
  edit->SetValue(TVariant(static_cast<long long>(9000000000LL)));
  EXPECT_EQ(edit->Text(), "9000000000");
  EXPECT_EQ(edit->AsInt64(), 9000000000LL);
}

TEST_F(crNumericEditTest, IntegerTypeShowsTheTruncatedValue) {
  edit->SetNumberType(ntInteger);
  edit->SetValue(TVariant(-2.7));
  EXPECT_EQ(edit->Text(), "-2");
}

}  // namespace
