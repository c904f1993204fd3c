// The memo, the masked edit (with the mask notation) and the date edit of the family.

#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QDialog>
#include <QPushButton>
#include <QVBoxLayout>

#include "rtl/DateTime.h"
#include "ui/crDateEdit.h"
#include "ui/crMemo.h"
#include "ui/tests/crTestUtils.h"

using namespace korvi;
using namespace korvi::test;

namespace {

TEST(crEditMask, TranslatesTheSystemNotation) {
  struct {
    const char* Mask;
    const char* Qt;
    bool Save;
    QChar Blank;
  } cases[] = {
      {"!99:99:99;1; ", "00:00:00; ", true, u' '},
      {"!99/99/9999;1;_", "00.00.0000;_", true, u'_'},
      {"000-000;0;*", "999-999;*", false, u'*'},
      {">LL<ll", ">AA<aa;_", true, u'_'},
      {"AaCc#", "NnXx#;_", true, u'_'},
      {"\\A9_", "\\A0 ;_", true, u'_'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Mask);
    TcrEditMask m(c.Mask);
    EXPECT_EQ(m.QtInputMask(), QString::fromUtf8(c.Qt));
    EXPECT_EQ(m.SaveLiterals(), c.Save);
    EXPECT_EQ(m.BlankChar(), c.Blank);
  }
  TcrEditMask m("000-000;1;_");
  EXPECT_EQ(m.FirstInvalid("123-456"), -1);
  EXPECT_EQ(m.FirstInvalid("12_-456"), 2);
  EXPECT_EQ(m.FirstInvalid("123-4x6"), 5);
  EXPECT_TRUE(TcrEditMask("").IsEmpty());
}

TEST(crMemo, RequiredColourAndEscClosesTheDialog) {
  QDialog dlg;
  auto* layout = new QVBoxLayout(&dlg);
  auto* memo = new TcrMemo(&dlg);
  auto* cancel = new QPushButton("Storno", &dlg);
  QObject::connect(cancel, &QPushButton::clicked, &dlg, &QDialog::reject);
  layout->addWidget(memo);
  layout->addWidget(cancel);
  memo->SetIndicateAsRequired(true);
  dlg.show();
  dlg.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
  THost::Focus(memo);
  ASSERT_TRUE(memo->hasFocus());
  EXPECT_EQ(memo->Color(), RGBToColor(255, 255, 231));
  EXPECT_EQ(Pixel(memo, 10, 10), Rgb(255, 255, 231));
  EXPECT_EQ(Pixel(memo, 0, 0), Rgb(160, 150, 131));
  EXPECT_EQ(memo->font().family(), "Verdana");
  Type(memo, "ab");
  Key(memo, Qt::Key_Return);
  Type(memo, "c");
  EXPECT_EQ(memo->Text(), "ab\nc");
  Key(memo, Qt::Key_Escape);
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(dlg.result(), QDialog::Rejected);
}

class crMaskEditTest : public ::testing::Test {
protected:
  THost host;
  TcrMaskEdit* edit = new TcrMaskEdit(host);
  TcrEdit* other = new TcrEdit(host);
  void SetUp() override {
    edit->SetEditMask("000-000;1;_");
    edit->show();
    other->move(0, 40);
    other->show();
    THost::Focus(edit);
    edit->setCursorPosition(0);
  }
};

TEST_F(crMaskEditTest, IncompleteTextWithOnValidateCanBeLeft) {
  int validated = 0;
  edit->OnValidate = [&](QObject*) { ++validated; };
  Type(edit, "12");
  EXPECT_EQ(edit->EditText(), "12_-___");
  THost::Focus(other);
  QApplication::processEvents();
  EXPECT_EQ(validated, 1);
  EXPECT_TRUE(other->hasFocus());
  EXPECT_FALSE(edit->IsValid());
  EXPECT_TRUE(edit->hasFocus());
  EXPECT_EQ(edit->cursorPosition(), 2);
}

TEST_F(crMaskEditTest, IncompleteTextWithoutOnValidateIsRefused) {
  Type(edit, "1234");
  int beeps = crBeepCount();
  THost::Focus(other);
  QApplication::processEvents();
  EXPECT_EQ(crBeepCount(), beeps + 1);
  EXPECT_TRUE(edit->hasFocus());
  EXPECT_EQ(edit->cursorPosition(), 5);
  Type(edit, "56");
  EXPECT_TRUE(edit->IsValid());
  THost::Focus(other);
  QApplication::processEvents();
  EXPECT_TRUE(other->hasFocus());
}

TEST(crDateEdit, ReadsAndWritesCzechDates) {
  THost host;
  auto* de = new TcrDateEdit(host);
  de->show();
  EXPECT_EQ(de->Date(), 0);
  de->SetDate(EncodeDate(2023, 12, 24));
  EXPECT_EQ(de->Text(), "24.12.2023");
  EXPECT_EQ(de->Date(), EncodeDate(2023, 12, 24));
  de->SetDate(0);
  EXPECT_EQ(Trim(de->Text()), "..");
  EXPECT_EQ(de->Date(), 0);
  THost::Focus(de);
  de->setCursorPosition(0);
  Type(de, "01022020");
  EXPECT_EQ(de->Date(), EncodeDate(2020, 2, 1));
  de->SetReadOnly(true);
  EXPECT_EQ(de->Color(), RGBToColor(248, 248, 248));
  EXPECT_EQ(Pixel(de, 6, de->height() / 2), Rgb(248, 248, 248));
}

TEST(crDateEdit, CalendarPopupSetsTheDate) {
  THost host;
  auto* de = new TcrDateEdit(host);
  de->show();
  THost::Focus(de);
  de->SetDate(EncodeDate(2024, 3, 10));
  int changes = 0;
  de->OnChange = [&](QObject*) { ++changes; };
  // The calendar is made at the first drop-down, not with the edit.
  EXPECT_TRUE(de->findChildren<QCalendarWidget*>().isEmpty());
  QTest::mouseClick(de->Button(), Qt::LeftButton, {}, QPoint(3, 3));
  ASSERT_TRUE(de->PopupVisible());
  EXPECT_EQ(de->findChildren<QCalendarWidget*>().size(), 1);
  EXPECT_EQ(de->Calendar()->selectedDate(), QDate(2024, 3, 10));
  de->Calendar()->setSelectedDate(QDate(2024, 3, 15));
  emit de->Calendar()->activated(QDate(2024, 3, 15));
  EXPECT_FALSE(de->PopupVisible());
  EXPECT_EQ(de->Date(), EncodeDate(2024, 3, 15));
  EXPECT_GE(changes, 1);
  // A read-only edit does not open the calendar.
  de->SetReadOnly(true);
  QTest::mouseClick(de->Button(), Qt::LeftButton, {}, QPoint(3, 3));
  EXPECT_FALSE(de->PopupVisible());
}

}  // namespace
