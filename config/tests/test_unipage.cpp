// The universal page's item kinds: what each shows of a store, what the user's keys and clicks
// change, that only changed items are saved, and that passwords never reach the store in clear.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QToolButton>

#include "base/R_Cipher.h"
#include "base/tests/BaseTestKit.h"
#include "config/Fr_CfgUni.h"
#include "ui/crValueState.h"

using namespace korvi;

namespace {

void TypeIn(QWidget* W, const char* Text) {
  W->setFocus();
  QTest::keyClick(W, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(W, Text);
}

class UniPageTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetCfgPasswordKey("klíč instalace");
    Page.SetSection("Modes\\Test");
    Page.SetCaption("Zkouška");
    Page.SetOnActivate([](ICfgFrame* F) {
      auto* p = dynamic_cast<ICfgUniFrame*>(F);
      p->Radio(0, 0, "Mode", "Režim", "", {"a", "b", "c"}, 1);
      p->CheckGroup(1, 0, "Kinds", "Druhy", "", {"Stromy", "Keře"}, {"T", "K"}, "T");
      p->MapSize(2, 0, "Width", "Šířka", "", msrPositive, {0.5, muPoint});
      p->McColor(3, 0, "Color", "Barva", "", 0x80FF0000u, true);
      p->Opacity(4, 0, "Opacity", "Krytí", "", 255);
      p->MapAngle(5, 0, "Angle", "Úhel", "", 0);
      p->Text(6, 0, "Pass", "Heslo", "", 20, 100, true, "");
      p->ComboList(7, 0, "List", "Seznam", "", {"A=Alfa", "B=Beta"}, 100, "B");
      p->CodeEdit(8, 0, "Code", "Kód", "", [](std::int64_t C) { return "kód " + std::to_string(C); },
                  [](std::int64_t& C, std::string& T) {
                    C = 42;
                    T = "kód 42";
                    return true;
                  },
                  120, 7);
      p->Date(9, 0, "Day", "Den", "", 100, 45000);
      p->Memo(10, 0, "Note", "Poznámka", "", 10, 150, 40, "");
      p->Float(11, 0, "F", "Číslo", "", 0, 10, 0.5, 1, 60, "m", 2.5);
      p->ScaleRange(12, 0, "Scales", "Měřítka", "", {500, 25000});
    });
    Page.Activate();
    Page.show();
    QApplication::processEvents();
  }
  void TearDown() override { SetCfgPasswordKey(""); }
  TCfgUniFrm Page;
};

TEST_F(UniPageTest, FactoryValuesShowAndNothingUntouchedIsSaved) {
  Page.Load(NewMapCfgStorage());
  EXPECT_TRUE(qobject_cast<QRadioButton*>(Page.ItemControl(0, 0, "_1"))->isChecked());
  EXPECT_TRUE(qobject_cast<QCheckBox*>(Page.ItemControl(1, 0, "_0"))->isChecked());
  EXPECT_FALSE(qobject_cast<QCheckBox*>(Page.ItemControl(1, 0, "_1"))->isChecked());
  EXPECT_EQ(qobject_cast<QComboBox*>(Page.ItemControl(2, 0, "b"))->currentIndex(), muPoint);
  EXPECT_EQ(qobject_cast<QSpinBox*>(Page.ItemControl(3, 0, "b"))->value(), 50);  // alpha 128 as percent
  EXPECT_EQ(qobject_cast<QComboBox*>(Page.ItemControl(7, 0))->currentText(), "Beta");
  EXPECT_EQ(qobject_cast<QLineEdit*>(Page.ItemControl(8, 0))->text(), "kód 7");
  EXPECT_EQ(qobject_cast<QDateEdit*>(Page.ItemControl(9, 0))->date(), QDate(2023, 3, 15));
  EXPECT_GE(Page.MaxHeight(), 10 * 26 + 23 + 40);  // the memo's height counts
  Ref<IMapCfgStore> out = NewMapCfgStorage();
  Page.Save(out);
  EXPECT_EQ(out->Count(), 0);
}

TEST_F(UniPageTest, UserInputReachesTheStoreInItsForms) {
  Ref<IMapCfgStore> cfg = NewMapCfgStorage();
  cfg->WriteString("Modes\\Test", "Kinds", "k, x");
  Page.Load(cfg);
  EXPECT_TRUE(qobject_cast<QCheckBox*>(Page.ItemControl(1, 0, "_1"))->isChecked());  // signs ignore case
  EXPECT_TRUE(Page.Indicator(1, 0)->Equivalent());

  QTest::mouseClick(Page.ItemControl(0, 0, "_2"), Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseClick(Page.ItemControl(1, 0, "_0"), Qt::LeftButton, {}, QPoint(5, 5));
  auto* unit = qobject_cast<QComboBox*>(Page.ItemControl(2, 0, "b"));
  unit->setFocus();
  QTest::keyClick(unit, Qt::Key_Down);  // pixels: whole numbers, at least 1
  auto* size = qobject_cast<QDoubleSpinBox*>(Page.ItemControl(2, 0));
  EXPECT_EQ(size->decimals(), 0);
  EXPECT_EQ(size->minimum(), 1);
  TypeIn(size, "3");
  TypeIn(Page.ItemControl(4, 0), "50");   // 50 % -> 128
  TypeIn(Page.ItemControl(5, 0), "90");   // degrees -> radians
  TypeIn(Page.ItemControl(6, 0), "tajne");
  QTest::mouseClick(Page.ItemControl(8, 0, "b"), Qt::LeftButton);
  auto* memo = Page.ItemControl(10, 0);
  memo->setFocus();
  QTest::keyClicks(memo, "dlouha poznamka");
  EXPECT_LE(qobject_cast<QPlainTextEdit*>(memo)->toPlainText().size(), 10);
  TypeIn(Page.ItemControl(11, 0), "7,5");

  Ref<IMapCfgStore> out = NewMapCfgStorage();
  Page.Save(out);
  const std::string s = "Modes\\Test";
  EXPECT_EQ(out->ReadInteger(s, "Mode", -1), 2);
  EXPECT_EQ(out->ReadString(s, "Kinds", ""), "T, K");  // stored "k, x" plus the click on "Stromy"
  EXPECT_EQ(out->ReadString(s, "Width", ""), "3 px");
  EXPECT_EQ(out->ReadInteger(s, "Opacity", 0), 128);
  EXPECT_NEAR(out->ReadFloat(s, "Angle", 0), 1.571, 0.001);
  EXPECT_EQ(out->ReadInt64(s, "Code", 0), 42);
  EXPECT_DOUBLE_EQ(out->ReadFloat(s, "F", 0), 7.5);
  EXPECT_FALSE(out->KeyExists(s, "Color"));  // untouched
  const std::string stored = out->ReadString(s, "Pass", "");
  EXPECT_NE(stored, "tajne");
  EXPECT_EQ(DecryptText("klíč instalace", stored), "tajne");

  // Read back by another page: the password shows deciphered.
  TCfgUniFrm other;
  other.SetSection(s);
  other.SetOnActivate([](ICfgFrame* F) { dynamic_cast<ICfgUniFrame*>(F)->Text(0, 0, "Pass", "Heslo", "", 20, 100, true, ""); });
  other.Activate();
  other.Load(out);
  EXPECT_EQ(qobject_cast<QLineEdit*>(other.ItemControl(0, 0))->text(), "tajne");
  // Without a key the password is not stored at all.
  testkit::LogCapture log;
  SetCfgPasswordKey("");
  other.Select();
  Ref<IMapCfgStore> none = NewMapCfgStorage();
  other.Save(none);
  EXPECT_FALSE(none->KeyExists(s, "Pass"));
  EXPECT_FALSE(log.Has("tajne"));
}

TEST_F(UniPageTest, ScaleRangesAreValidated) {
  Page.Load(NewMapCfgStorage());
  QWidget* focus = nullptr;
  std::string msg;
  EXPECT_TRUE(Page.Validate(focus, msg));
  TypeIn(Page.ItemControl(12, 0, "b"), "500");
  EXPECT_FALSE(Page.Validate(focus, msg));
  EXPECT_EQ(focus, Page.ItemControl(12, 0));
  EXPECT_EQ(msg, "Minimální hodnota rozsahu měřítka musí být menší než maximální hodnota");
}

}  // namespace

namespace {

TEST(UniPageButtons, ComboButtonsKeepOneDownGroupButtonsKeepTheirSigns) {
  TCfgUniFrm page;
  page.SetSection("Modes\\Buttons");
  page.SetOnActivate([](ICfgFrame* F) {
    auto* p = dynamic_cast<ICfgUniFrame*>(F);
    p->ComboButtons(0, 0, "Align", "Zarovnání", {10, 11, 12}, {"vlevo", "na střed", "vpravo"}, 1);
    p->GroupButtons(1, 0, "Style", "Řez písma", {20, 21, 22}, {"B", "I", "U"}, {"tučně", "kurzívou", "podtržené"},
                    "i");
  });
  page.Activate();
  page.show();
  QApplication::processEvents();

  // Factory values: the second alignment down, only italic (signs ignore case); nothing saved.
  page.Load(NewMapCfgStorage());
  auto button = [&](int Row, int K) { return qobject_cast<QToolButton*>(page.ItemControl(Row, 0, "_" + std::to_string(K))); };
  ASSERT_TRUE(button(0, 2) && button(1, 2));
  EXPECT_FALSE(button(0, 0)->isChecked());
  EXPECT_TRUE(button(0, 1)->isChecked());
  EXPECT_EQ(button(0, 2)->toolTip(), QString::fromUtf8("vpravo"));
  EXPECT_TRUE(button(1, 1)->isChecked());
  EXPECT_FALSE(button(1, 0)->isChecked());
  EXPECT_EQ(button(0, 1)->x() - button(0, 0)->x(), 28);  // side by side
  Ref<IMapCfgStore> untouched = NewMapCfgStorage();
  page.Save(untouched);
  EXPECT_EQ(untouched->Count(), 0);

  // A stored state, then the user's clicks: another alignment takes the one down; the style
  // buttons toggle on their own.
  Ref<IMapCfgStore> cfg = NewMapCfgStorage();
  cfg->WriteInteger("Modes\\Buttons", "Align", 0);
  cfg->WriteString("Modes\\Buttons", "Style", "b, u");
  page.Load(cfg);
  EXPECT_TRUE(button(0, 0)->isChecked());
  EXPECT_TRUE(button(1, 0)->isChecked() && button(1, 2)->isChecked() && !button(1, 1)->isChecked());
  QTest::mouseClick(button(0, 2), Qt::LeftButton);
  QTest::mouseClick(button(0, 2), Qt::LeftButton);  // a button that is down stays down
  QTest::mouseClick(button(1, 0), Qt::LeftButton);
  QTest::mouseClick(button(1, 1), Qt::LeftButton);
  EXPECT_FALSE(button(0, 0)->isChecked());
  Ref<IMapCfgStore> out = NewMapCfgStorage();
  page.Save(out);
  EXPECT_EQ(out->ReadInteger("Modes\\Buttons", "Align", -1), 2);
  EXPECT_EQ(out->ReadString("Modes\\Buttons", "Style", ""), "I, U");
}

}  // namespace

// The hatch and dash style lists draw each entry as a sample of its style, the closed list the
// chosen one; a chosen entry reaches the store as its index.
TEST(UniPageStyles, StyleListsDrawTheirSamplesAndStoreTheIndex) {
  TCfgUniFrm page;
  page.SetSection("Modes\\Styles");
  page.SetOnActivate([](ICfgFrame* F) {
    auto* p = dynamic_cast<ICfgUniFrame*>(F);
    p->DashStyle(0, 0, "Dash", "Čára", "", dsSolid);
    p->HatchStyle(1, 0, "Hatch", "Šrafa", "", hsSolid);
  });
  page.Activate();
  page.show();
  QApplication::processEvents();
  page.Load(NewMapCfgStorage());
  auto* dash = qobject_cast<QComboBox*>(page.ItemControl(0, 0));
  auto* hatch = qobject_cast<QComboBox*>(page.ItemControl(1, 0));
  ASSERT_TRUE(dash && hatch);
  ASSERT_EQ(dash->count(), 17);
  ASSERT_EQ(hatch->count(), 24);

  // Dark pixels along the closed list's middle row, right of the number: the solid line's sample.
  auto darkInRow = [](const QImage& Img, int Y, int From, int To) {
    int n = 0;
    for (int x = From; x < To && x < Img.width(); ++x) n += qGray(Img.pixel(x, Y)) < 96;
    return n;
  };
  dash->clearFocus();
  QImage closed = dash->grab().toImage();
  EXPECT_GT(darkInRow(closed, closed.height() / 2, 30, closed.width() - 30), 30);
  // The entries of the open list: a dashed style has gaps in its line, the solid one none.
  QStyleOptionViewItem option;
  option.rect = QRect(0, 0, 110, 18);
  option.palette = dash->palette();
  auto entry = [&](QComboBox* Combo, int Row, bool Focused) {
    QImage img(110, 18, QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter painter(&img);
    option.state = Focused ? QStyle::State_Selected : QStyle::State_None;
    Combo->itemDelegate()->paint(&painter, option, Combo->model()->index(Row, 0));
    return img;
  };
  const int solidInk = darkInRow(entry(dash, dsSolid, false), 8, 30, 105);
  const int dashedInk = darkInRow(entry(dash, dsDash, false), 8, 30, 105);
  EXPECT_GT(solidInk, 60);
  EXPECT_GT(dashedInk, 10);
  EXPECT_LT(dashedInk, solidInk);
  // The focused entry is drawn with a white pen on the highlight.
  EXPECT_EQ(darkInRow(entry(dash, dsSolid, true), 8, 30, 105), 0);
  // A hatch entry fills its sample: ink beyond the number.
  const QImage hatched = entry(hatch, hsSimpleCross, false);
  int hatchInk = 0;
  for (int y = 0; y < hatched.height(); ++y) hatchInk += darkInRow(hatched, y, 40, 100);
  EXPECT_GT(hatchInk, 40);

  // The user's choice by keyboard reaches the store as the entry's index.
  hatch->setFocus();
  QTest::keyClick(hatch, Qt::Key_Down);
  QTest::keyClick(hatch, Qt::Key_Down);
  Ref<IMapCfgStore> out = NewMapCfgStorage();
  page.Save(out);
  EXPECT_EQ(out->ReadInteger("Modes\\Styles", "Hatch", -1), 2);
  EXPECT_EQ(out->ReadInteger("Modes\\Styles", "Dash", -1), -1);  // untouched, not saved
}

// Two columns of long captions, as the status bar's page has them, at the page's default size:
// no caption runs into another item or out of the page, none is cut.
TEST(UniPageLayout, LongCaptionsInTwoColumnsNeitherOverlapNorAreCut) {
  TCfgUniFrm page;
  page.SetCaption("Stavový řádek");
  page.SetOnActivate([](ICfgFrame* F) {
    auto* p = dynamic_cast<ICfgUniFrame*>(F);
    p->Check(0, 0, "Visible", "Zobrazovat stavový řádek", "", true);
    p->Check(1, 0, "Hints", "Rychlá nápověda", "", true);
    p->Check(4, 0, "CylRelCoord", "Cylindrické relativní souřadnice kurzoru", "", false);
    p->Check(6, 0, "Scale", "Měřítko aktivního mapového okna", "", true);
    p->Check(1, 1, "Rotation", "Natočení aktivního mapového okna", "", true);
    p->Check(3, 1, "ActiveTableName", "Jméno aktivního aplikačního souboru", "", false);
    p->Check(4, 1, "UsedMemory", "Použitá paměť", "", false);
    p->McColor(2, 1, "OutlineColor", "Barva obrysu", "", 0xFF00FF, true);  // with its opacity and unit
    p->Combo(7, 0, "AngleFormat", "Formát úhlů", "", {"společný", "ve stupních"}, 100, 0);
    p->Float(8, 0, "MessageInterval", "Trvání zprávy", "", 0.5, 10, 1, 1, 60, "s", 2);
  });
  page.Activate();
  page.show();
  QApplication::processEvents();
  std::vector<QWidget*> items;
  for (QWidget* w : page.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    if (w->isVisible() && w != page.HeadPnl()) items.push_back(w);
  ASSERT_GE(items.size(), 20u);
  for (QWidget* w : items) {
    EXPECT_TRUE(page.rect().contains(w->geometry())) << w->objectName().toStdString();
    if (auto* l = qobject_cast<QLabel*>(w)) {
      EXPECT_GE(l->width(), l->sizeHint().width()) << l->text().toStdString();
    }
  }
  for (std::size_t i = 0; i < items.size(); ++i)
    for (std::size_t j = i + 1; j < items.size(); ++j)
      EXPECT_FALSE(items[i]->geometry().intersects(items[j]->geometry()))
          << items[i]->objectName().toStdString() << " / " << items[j]->objectName().toStdString();
  EXPECT_EQ(page.HeadPnl()->width(), page.width());
}
