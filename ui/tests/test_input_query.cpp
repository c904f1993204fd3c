// The small input boxes show their whole title: they are at least as wide as the title's text and
// the title bar's buttons, whatever the box holds; their buttons are Czech.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <QApplication>
#include <QFontMetrics>
#include <QInputDialog>
#include <QPushButton>
#include <QTimer>

#include "ui/R_InputQuery.h"
#include "ui/tests/UiTestUtils.h"

using namespace korvi;

namespace {

// Every kind of box the program asks with, under one title.
std::vector<std::function<void()>> EveryKindOfBox(const QString& Title) {
  return {
      [=] { InputText(nullptr, Title, "Text", QLineEdit::Normal, "", nullptr); },
      [=] { InputText(nullptr, Title, "Heslo", QLineEdit::Password, "", nullptr); },
      [=] { InputMultiLineText(nullptr, Title, "Text", "", nullptr); },
      [=] { InputInt(nullptr, Title, "Počet", 1, 0, 10, 1, nullptr); },
      [=] { InputDouble(nullptr, Title, "Číslo", 1, 0, 10, 2, nullptr); },
  };
}

TEST(InputQuery, EveryKindOfBoxIsAsWideAsItsTitle) {
  const QString title = QString::fromUtf8("Zadejte hodnotu pro podmínku filtru: obvod kmene ve výšce 1,3 m");
  QFont f = QApplication::font("QMdiSubWindowTitleBar");
  f.setBold(true);
  const int titleWidth = QFontMetrics(f).horizontalAdvance(title);
  const auto asks = EveryKindOfBox(title);
  for (std::size_t i = 0; i < asks.size(); ++i) {
    int width = -1;
    test::WhenDialog<QInputDialog>([&](QInputDialog* d) {
      width = d->width();
      d->reject();
    });
    asks[i]();
    EXPECT_GE(width, titleWidth) << i;
  }
}

// The buttons speak Czech without Qt's catalogue (none is loaded in this program).
TEST(InputQuery, EveryKindOfBoxHasCzechButtons) {
  const auto asks = EveryKindOfBox(QStringLiteral("Název"));
  for (std::size_t i = 0; i < asks.size(); ++i) {
    QStringList texts;
    test::WhenDialog<QInputDialog>([&](QInputDialog* d) {
      for (QPushButton* b : d->findChildren<QPushButton*>()) texts << b->text().remove(QLatin1Char('&'));
      d->reject();
    });
    asks[i]();
    texts.sort();
    EXPECT_EQ(texts.join(QStringLiteral(", ")).toStdString(), "OK, Zrušit") << i;
  }
}

}  // namespace
