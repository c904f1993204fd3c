#include "ui/crDateEdit.h"

#include <QCalendarWidget>
#include <QPainter>
#include <QVBoxLayout>

#include "rtl/SysUtils.h"

namespace korvi {

QPixmap crDateEditGlyph() {
  static QPixmap glyph = [] {
    QPixmap pm(12, 12);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawRect(0, 1, 11, 10);
    p.fillRect(1, 2, 10, 2, QColor(0, 0, 128));
    for (int y = 5; y <= 9; y += 2)
      for (int x = 2; x <= 9; x += 2) p.drawPoint(x, y);
    return pm;
  }();
  return glyph;
}

TcrDateEdit::TcrDateEdit(QWidget* parent) : TcrCustomComboMaskEdit(parent) {
  SetEditMask("!99/99/9999;1; ");
  FButton->SetGlyph(crDateEditGlyph());
  resize(width(), 19);
  ApplyHeightRule();
  FCalendarPopup = new QFrame(this, Qt::Popup);
  FCalendarPopup->setFrameShape(QFrame::Box);
  auto* layout = new QVBoxLayout(FCalendarPopup);
  layout->setContentsMargins(1, 1, 1, 1);
  SetPopup(FCalendarPopup);
}

QCalendarWidget* TcrDateEdit::Calendar() {
  // Made at the first drop-down: a form with date edits builds no calendar nobody opens (its
  // month grid, names and sizes took more than the rest of a form's editors together).
  if (FCalendar) return FCalendar;
  FCalendar = new QCalendarWidget(FCalendarPopup);
  FCalendar->setFirstDayOfWeek(Qt::Monday);
  FCalendar->setLocale(QLocale(QLocale::Czech, QLocale::CzechRepublic));
  FCalendarPopup->layout()->addWidget(FCalendar);
  FCalendarPopup->adjustSize();
  connect(FCalendar, &QCalendarWidget::clicked, this, [this](QDate) { PopupCloseUp(true); });
  connect(FCalendar, &QCalendarWidget::activated, this, [this](QDate) { PopupCloseUp(true); });
  return FCalendar;
}

TDateTime TcrDateEdit::Date() const {
  std::string t = Trim(displayText().toStdString());
  TDateTime d = 0;
  if (!TryStrToDate(t, d, DefaultFormatSettings())) return 0;
  return d;
}

void TcrDateEdit::SetDate(TDateTime value) {
  FInSetText = true;
  if (value == 0)
    setText(QString());
  else
    setText(QString::fromStdString(FormatDateTime("dd.mm.yyyy", value)));
  FInSetText = false;
}

void TcrDateEdit::UpdatePopupValue() {
  TDateTime d = Date();
  if (d == 0) d = korvi::Date();
  int y, m, dd;
  DecodeDate(d, y, m, dd);
  Calendar()->setSelectedDate(QDate(y, m, dd));
}

void TcrDateEdit::AcceptPopupValue() {
  QDate q = Calendar()->selectedDate();
  TDateTime d;
  if (!TryEncodeDate(q.year(), q.month(), q.day(), d)) return;
  SetDate(d);
}

}  // namespace korvi
