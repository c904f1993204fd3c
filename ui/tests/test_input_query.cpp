// The small input boxes show their whole title: they are at least as wide as the title's text and
// the title bar's buttons, whatever the box holds.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QInputDialog>
#include <QTimer>

#include "ui/R_InputQuery.h"
#include "ui/tests/UiTestUtils.h"

using namespace korvi;

namespace {

TEST(InputQuery, EveryKindOfBoxIsAsWideAsItsTitle) {
  const QString title = QString::fromUtf8("Zadejte hodnotu pro podmínku filtru: obvod kmene ve výšce 1,3 m");
  QFont f = QApplication::font("QMdiSubWindowTitleBar");
  f.setBold(true);
  const int titleWidth = QFontMetrics(f).horizontalAdvance(title);
  const std::function<void()> asks[] = {
      [&] { InputText(nullptr, title, "Text", QLineEdit::Normal, "", nullptr); },
      [&] { InputText(nullptr, title, "Heslo", QLineEdit::Password, "", nullptr); },
      [&] { InputMultiLineText(nullptr, title, "Text", "", nullptr); },
      [&] { InputInt(nullptr, title, "Počet", 1, 0, 10, 1, nullptr); },
      [&] { InputDouble(nullptr, title, "Číslo", 1, 0, 10, 2, nullptr); },
  };
  for (std::size_t i = 0; i < std::size(asks); ++i) {
    int width = -1;
    test::WhenDialog<QInputDialog>([&](QInputDialog* d) {
      width = d->width();
      d->reject();
    });
    asks[i]();
    EXPECT_GE(width, titleWidth) << i;
  }
}

}  // namespace
