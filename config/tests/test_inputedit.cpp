// The run-time input dialog driven offscreen with real key and mouse events: every row kind
// writes its variable on OK, nothing is written unless every row passed, and the layout follows
// the captions.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <vector>

#include "base/tests/BaseTestKit.h"
#include "config/Ed_InputEdit.h"
#include "ui/R_Msg.h"

using namespace korvi;

namespace {

// Types the text as key events; letters outside ASCII go as key events carrying their text.
void TypeInto(QWidget* W, const char* Text) {
  W->setFocus();
  QTest::keyClick(W, Qt::Key_A, Qt::ControlModifier);
  for (QChar c : QString::fromUtf8(Text)) {
    if (c.unicode() < 128)
      QTest::keyClick(W, static_cast<char>(c.unicode()));
    else
      QTest::sendKeyEvent(QTest::Click, W, Qt::Key_unknown, QString(c), Qt::NoModifier);
  }
}

void ClickOk(TInputEditDlg& Dlg) { QTest::mouseClick(Dlg.OkBtn(), Qt::LeftButton); }

void ShowDlg(TInputEditDlg& Dlg) {
  Dlg.show();
  QApplication::processEvents();
}

// Runs the dialog modally and, once it is on screen, hands it to Drive (which must close it).
bool RunShown(TInputEditDlg& Dlg, const std::string& Title, const std::function<void(TInputEditDlg&)>& Drive) {
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (QApplication::activeModalWidget() == &Dlg && Dlg.isVisible()) {
      poll.stop();
      Drive(Dlg);
    }
  });
  poll.start(20);
  return Dlg.Execute(Title);
}

// Keys go where the focus stands, as the user's keyboard sends them.
void KeysToFocus(const char* Text) {
  for (QChar c : QString::fromUtf8(Text)) {
    QWidget* w = QApplication::focusWidget();
    ASSERT_NE(w, nullptr);
    if (c.unicode() < 128)
      QTest::keyClick(w, static_cast<char>(c.unicode()));
    else
      QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
  }
}

TEST(InputEditDlg, TheFocusStartsWhereTheUserTypes) {
  struct Case {
    const char* Name;
    TInputParams First, Second;
    int Focused;  // the row the focus starts in
  };
  const Case cases[] = {
      {"the first row", 0, 0, 0},
      {"a read-only row passed over", ipReadOnly, 0, 1},
      {"the row the caller names", 0, ipFocused, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string a = "staré", b = "druhé";
    TInputEditDlg dlg;
    dlg.AddString("A", 100, a, 0, 0, "", c.First);
    dlg.AddString("B", 100, b, 0, 0, "", c.Second);
    const bool ok = RunShown(dlg, "Zkouška", [&](TInputEditDlg& d) {
      EXPECT_EQ(QApplication::focusWidget(), d.RowControl(c.Focused));
      // The text is selected as by Tab: what is typed replaces it, Návrat confirms.
      KeysToFocus("nové");
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
      if (d.isVisible()) d.done(QDialog::Rejected);
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(c.Focused == 0 ? a : b, "nové");
    EXPECT_EQ(c.Focused == 0 ? b : a, c.Focused == 0 ? "druhé" : "staré");
  }
}

TEST(InputEditDlg, TabGoesThroughTheRowsThenToTheButtons) {
  std::string a, b;
  TInputEditDlg dlg;
  dlg.AddString("A", 100, a, 0, 0, "", 0);
  dlg.AddString("B", 100, b, 0, 0, "", 0);
  RunShown(dlg, "Zkouška", [](TInputEditDlg& d) {
    std::vector<QWidget*> seen{QApplication::focusWidget()};
    for (int i = 0; i < 3; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      seen.push_back(QApplication::focusWidget());
    }
    const std::vector<QWidget*> want{d.RowControl(0), d.RowControl(1), d.OkBtn(), d.CancelBtn()};
    EXPECT_EQ(seen, want);
    d.done(QDialog::Rejected);
  });
}

TEST(InputEditDlg, TheTitleIsNotCutByANarrowDialog) {
  std::string x;
  TInputEditDlg dlg;
  dlg.AddString("Název", 100, x, 0, 0, "", 0);
  const std::string title = "Přejmenovat oblast č. 2147483647 a ještě delší otázka";
  RunShown(dlg, title, [&](TInputEditDlg& d) {
    QFont bold = QApplication::font();
    bold.setBold(true);
    EXPECT_GE(d.width(), QFontMetrics(bold).horizontalAdvance(QString::fromStdString(title)) + 90);
    d.done(QDialog::Rejected);
  });
}

TEST(InputEditDlg, EveryRowKindWritesItsVariableOnOk) {
  std::string name = "Lípa", note = "", code = "A1";
  std::int32_t count = 3, combo = 0, style = 1, colour = 2;
  std::uint16_t word = 7;
  std::uint8_t byte = 9, byteCombo = 0;
  std::int64_t big = 0;
  std::uint32_t card = 5;
  double height = 1.5;
  TDateTime date = 45000, time = 0.25;
  bool check = false, r1 = true, r2 = false;
  std::vector<bool> flags{false, true, false};
  TPalette palette;
  DefaultPalette(palette);

  TInputEditDlg dlg;
  dlg.AddString("Název", 150, name, 40, 0, "", ipUpperCase);
  dlg.AddInteger("Počet", 80, count, 0, 100, 1, "ks", 0);
  dlg.AddWord("Slovo", 80, word, 0, 0, 0, "", 0);
  dlg.AddByte("Bajt", 80, byte, 0, 0, 1, "", 0);
  dlg.AddInt64("Velké", 150, big, 0, 0, 0, "", 0);
  dlg.AddCardinal("Kladné", 100, card, 0, 0, 0, "", 0);
  dlg.AddFloat("Výška", 80, height, 2, 0, 50, 0.5, "m", 0);
  dlg.AddDate("Datum", date, 0);
  dlg.AddTime("Čas", time, 0);
  dlg.AddCombo("Druh", 120, combo, {"strom", "keř", "živý plot"}, 0);
  dlg.AddCombo("Druh 2", 120, byteCombo, {"a", "b"}, 0);
  dlg.AddStyle("Styl", 60, style, 4, 0);
  dlg.AddMemo("Poznámka", 200, 60, note, 0);
  dlg.AddCheck("Zamčeno", check, 0);
  dlg.AddRadio("Volba 1", 100, r1, "první", 0);
  dlg.AddRadio("Volba 2", 100, r2, "druhá", 0);
  dlg.AddPaletteColor("Barva", colour, palette, 0);
  dlg.AddComboEdit("Kód", 100, code, [](std::string& T) { T += "-X"; return true; }, true, 10, 0);
  dlg.AddCheckListBox({"jedna", "dvě", "tři"}, 150, 80, flags, 0);
  ShowDlg(dlg);
  ASSERT_EQ(dlg.RowCount(), 19);

  TypeInto(dlg.RowControl(0), "dub");
  EXPECT_EQ(qobject_cast<QLineEdit*>(dlg.RowControl(0))->text(), "DUB");
  TypeInto(dlg.RowControl(1), "42");
  TypeInto(dlg.RowControl(2), "65000");
  TypeInto(dlg.RowControl(4), "-9000000000123");
  TypeInto(dlg.RowControl(5), "4000000000");
  TypeInto(dlg.RowControl(6), "12,5");
  dlg.RowControl(9)->setFocus();
  QTest::keyClick(dlg.RowControl(9), Qt::Key_Down);
  QTest::keyClick(dlg.RowControl(9), Qt::Key_Down);
  qobject_cast<QComboBox*>(dlg.RowControl(11))->setCurrentIndex(3);
  TypeInto(dlg.RowControl(12), "řez 2025");
  QTest::mouseClick(dlg.RowControl(13), Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseClick(dlg.RowControl(14), Qt::LeftButton, {}, QPoint(5, 5));
  TypeInto(dlg.RowControl(16), "7");
  QApplication::processEvents();
  EXPECT_EQ(qobject_cast<QComboBox*>(dlg.findChild<QWidget*>("Prew16"))->currentIndex(), 7);
  QTest::mouseClick(dlg.findChild<QWidget*>("Edi17Btn"), Qt::LeftButton);
  auto* list = qobject_cast<QTreeWidget*>(dlg.RowControl(18));
  list->topLevelItem(0)->setCheckState(0, Qt::Checked);

  // Nothing is written before OK.
  EXPECT_EQ(name, "Lípa");
  EXPECT_EQ(count, 3);
  ClickOk(dlg);
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(name, "DUB");
  EXPECT_EQ(count, 42);
  EXPECT_EQ(word, 65000);
  EXPECT_EQ(big, -9000000000123LL);
  EXPECT_EQ(card, 4000000000u);
  EXPECT_DOUBLE_EQ(height, 12.5);
  EXPECT_EQ(date, 45000);
  EXPECT_NEAR(time, 0.25, 1e-6);
  EXPECT_EQ(combo, 2);
  EXPECT_EQ(style, 3);
  EXPECT_EQ(note, "řez 2025");
  EXPECT_TRUE(check);
  EXPECT_TRUE(r1);
  EXPECT_FALSE(r2);
  EXPECT_EQ(colour, 7);
  EXPECT_EQ(code, "A1-X");
  EXPECT_EQ(flags, (std::vector<bool>{true, true, false}));
}

TEST(InputEditDlg, RequiredRowsKeepTheDialogOpenAndNothingIsWritten) {
  std::string text;
  std::int32_t number = 5, zero = 0, pal = 0;
  TDateTime date = 0;
  TPalette palette;
  DefaultPalette(palette);
  TInputEditDlg dlg;
  dlg.AddString("Text", 100, text, 0, 0, "", ipRequired);
  dlg.AddInteger("Číslo", 80, number, 0, 0, 0, "", 0);
  dlg.AddInteger("Povinné", 80, zero, 0, 0, 0, "", ipRequired);
  dlg.AddDate("Datum", date, ipRequired);
  dlg.AddPaletteColor("Barva", pal, palette, ipRequired);
  ShowDlg(dlg);
  TypeInto(dlg.RowControl(1), "8");
  ClickOk(dlg);
  EXPECT_NE(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(QApplication::focusWidget(), dlg.RowControl(0));
  EXPECT_EQ(number, 5);  // rows after and before the empty one: nothing written
  TypeInto(dlg.RowControl(0), "x");
  ClickOk(dlg);
  EXPECT_NE(dlg.result(), QDialog::Accepted);  // the required integer holds 0
  EXPECT_TRUE(dlg.RowControl(2)->hasFocus() || dlg.RowControl(2)->isAncestorOf(QApplication::focusWidget()));
  EXPECT_EQ(text, "");
  TypeInto(dlg.RowControl(2), "1");
  ClickOk(dlg);
  EXPECT_NE(dlg.result(), QDialog::Accepted);  // palette index 0 is refused; an empty date is not
  TypeInto(dlg.RowControl(4), "3");
  ClickOk(dlg);
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(text, "x");
  EXPECT_EQ(number, 8);
  EXPECT_EQ(pal, 3);
}

TEST(InputEditDlg, RangesLengthsAndLists) {
  std::uint16_t w = 0;
  std::int32_t i = 0, j = 0, s = 0;
  TInputEditDlg dlg;
  dlg.AddWord("W", 80, w, 0, 0, 0, "", 0);
  dlg.AddInteger("I", 80, i, 0, 0, 0, "", 0);
  dlg.AddInteger("J", 80, j, 0, 100, 0, "", 0);
  std::vector<bool> two{true, false};
  {
    TSilentModeScope silent;
    testkit::LogCapture log;
    dlg.AddCheckListBox({"a", "b", "c"}, 100, 60, two, 0);
    EXPECT_TRUE(log.Has("Nesouhlasí počet položek s počtem proměnných!"));
  }
  dlg.AddStyle("S", 60, s, 4, 0);
  ASSERT_EQ(dlg.RowCount(), 4);  // the refused list added nothing
  EXPECT_TRUE(dlg.findChild<QLabel*>("Lab3"));
  auto* ww = qobject_cast<QDoubleSpinBox*>(dlg.RowControl(0));
  EXPECT_EQ(ww->minimum(), 0);
  EXPECT_EQ(ww->maximum(), 65535);
  auto* ii = qobject_cast<QDoubleSpinBox*>(dlg.RowControl(1));
  EXPECT_EQ(ii->minimum(), INT32_MIN);
  EXPECT_EQ(ii->maximum(), INT32_MAX);
  EXPECT_EQ(dlg.RowControl(2)->property("maxDigits").toInt(), 3);
  auto* st = qobject_cast<QComboBox*>(dlg.RowControl(3));
  ASSERT_EQ(st->count(), 4);
  EXPECT_EQ(st->itemText(3), "3");
}

TEST(InputEditDlg, RadioRowsFormOneGroup) {
  bool a = true, b = true;
  TInputEditDlg dlg;
  dlg.AddRadio("A", 80, a, "a", 0);
  dlg.AddRadio("B", 80, b, "b", 0);
  ShowDlg(dlg);
  EXPECT_FALSE(qobject_cast<QRadioButton*>(dlg.RowControl(0))->isChecked());
  EXPECT_TRUE(qobject_cast<QRadioButton*>(dlg.RowControl(1))->isChecked());
  ClickOk(dlg);
  EXPECT_FALSE(a);
  EXPECT_TRUE(b);
}

TEST(InputEditDlg, WidthFollowsTheWidestCaption) {
  std::string x, y;
  TInputEditDlg dlg;
  dlg.AddString("Krátký", 150, x, 0, 0, "", 0);
  dlg.AddString("Mnohem delší popisek řádku", 150, y, 0, 0, "", 0);
  ShowDlg(dlg);
  const int widest = std::max(dlg.findChild<QLabel*>("Lab0")->width(), dlg.findChild<QLabel*>("Lab1")->width());
  EXPECT_EQ(dlg.frameGeometry().width(), widest + 150 + 31);
  EXPECT_EQ(dlg.RowControl(0)->x(), widest + 15);
  EXPECT_EQ(dlg.RowControl(1)->y(), 8 + 21 + 8);
}

TEST(InputEditDlg, ReadOnlyDialogLeavesOnlyByEscape) {
  std::string value = "pevné";
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&poll] {
    if (auto* d = dynamic_cast<TInputEditDlg*>(QApplication::activeModalWidget()); d && d->isVisible()) {
      poll.stop();
      EXPECT_FALSE(d->OkBtn()->isEnabled());
      QTest::keyClicks(d->RowControl(0), "zzz");
      QTest::keyClick(d, Qt::Key_Escape);
    }
  });
  poll.start(20);
  EXPECT_FALSE(TInputEditDlg::Execute("Zkouška", "Hodnota", 100, value, 0, ipReadOnly));
  EXPECT_EQ(value, "pevné");
}

}  // namespace
