#include "ui/crValueState.h"

#include <QMouseEvent>
#include <QPainter>

namespace korvi {

QPixmap crValueStatePicture(TValueButtonState state) {
  QPixmap pm(12, 12);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing, true);
  switch (state) {
    case bsDisabled:
      p.setPen(QPen(QColor(160, 160, 160), 1));
      p.setBrush(QColor(220, 220, 220));
      p.drawEllipse(QRectF(1.5, 1.5, 9, 9));
      break;
    case bsDifferent:
      p.setPen(QPen(QColor(192, 96, 0), 1.5));
      p.drawLine(QPointF(2, 4), QPointF(10, 4));
      p.drawLine(QPointF(2, 8), QPointF(10, 8));
      p.drawLine(QPointF(8, 1.5), QPointF(4, 10.5));
      break;
    case bsEquivalent:
      p.setPen(QPen(QColor(0, 0, 160), 1.5));
      p.drawLine(QPointF(2, 4), QPointF(10, 4));
      p.drawLine(QPointF(2, 8), QPointF(10, 8));
      break;
    case bsChanged:
      p.setPen(QPen(QColor(0, 128, 0), 2));
      p.drawLine(QPointF(2, 6.5), QPointF(5, 9.5));
      p.drawLine(QPointF(5, 9.5), QPointF(10.5, 2.5));
      break;
  }
  return pm;
}

TValueState::TValueState(QWidget* parent) : QWidget(parent) {
  resize(16, 16);
  setFixedSize(16, 16);
}

TValueButtonState TValueState::ButtonState() const {
  if (!FEnabled) return bsDisabled;
  if (FChanged) return bsChanged;
  if (FEquivalent) return bsEquivalent;
  return bsDifferent;
}

void TValueState::SetChanged(bool value) {
  FChanged = value;
  update();
}

void TValueState::SetEquivalent(bool value) {
  FEquivalent = value;
  update();
}

void TValueState::SetVisible(bool value) {
  FVisible = value;
  update();
}

void TValueState::SetEnabled(bool value) {
  FEnabled = value;
  update();
}

void TValueState::paintEvent(QPaintEvent*) {
  if (!FVisible) return;
  QPainter p(this);
  const QPixmap pm = crValueStatePicture(ButtonState());
  p.drawPixmap((width() - pm.width()) / 2, (height() - pm.height()) / 2, pm);
}

void TValueState::Press() {
  if (!FVisible || !FEnabled) return;
  FChanged = !FChanged;
  if (OnClick) OnClick(this);
  update();
}

void TValueState::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) Press();
}

void TValueState::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) Press();
}

}  // namespace korvi
