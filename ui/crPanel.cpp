#include "ui/crPanel.h"

#include <QPainter>
#include <QPixmap>

namespace korvi {

TcrPanel::TcrPanel(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent, true);
  FCaptionFont = font();
  FCaptionFont.setBold(true);
  resize(185, 41);
}

void TcrPanel::SetCaption(const std::string& value) {
  FCaption = value;
  update();
}

void TcrPanel::SetCaptionFont(const QFont& value) {
  FCaptionFont = value;
  update();
}

QRect TcrPanel::FrameRect() const {
  QRect r = rect();
  if (!FCaption.empty()) r.setTop(r.top() + QFontMetrics(FCaptionFont).height() / 2 - 1);
  return r;
}

QRect TcrPanel::CaptionRect() const {
  const int h = QFontMetrics(FCaptionFont).height();
  return QRect(QPoint(10, -1), QPoint(width() - 10 - 1, -1 + h - 1));
}

void TcrPanel::paintEvent(QPaintEvent*) {
  QPixmap buffer(size());
  {
    QPainter p(&buffer);
    p.setFont(FCaptionFont);
    const QColor back = palette().color(QPalette::Window);
    p.fillRect(buffer.rect(), back);
    p.setPen(crQColor(crcFrame));
    p.setBrush(Qt::NoBrush);
    p.drawRect(FrameRect().adjusted(0, 0, -1, -1));
    if (!FCaption.empty()) {
      const QRect cr = CaptionRect();
      const QString text = p.fontMetrics().elidedText(
          " " + QString::fromStdString(FCaption) + " ", Qt::ElideRight, cr.width());
      const QRect used = p.fontMetrics().boundingRect(cr, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
      p.fillRect(used.intersected(cr), back);
      p.setPen(palette().color(QPalette::WindowText));
      p.drawText(cr, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    }
  }
  QPainter w(this);
  w.drawPixmap(0, 0, buffer);
}

TcrSeparator::TcrSeparator(QWidget* parent) : QWidget(parent) {
  resize(50, 9);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setMinimumHeight(9);
}

void TcrSeparator::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(crQColor(crcFrame));
  p.drawLine(0, height() / 2, width(), height() / 2);
}

TcrCustomTrackBar::TcrCustomTrackBar(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
  // Compact: 15 pixels high, tick marks on both sides but none drawn.
  setTickPosition(QSlider::NoTicks);
  resize(150, 15);
  setFixedHeight(15);
}

}  // namespace korvi
