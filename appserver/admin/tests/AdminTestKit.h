#pragma once
// What the administration dialogs' tests share.

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace korvi::admintest {

// A left click in the widget's centre, delivered at once (also to widgets of a modal dialog's loop).
inline void Click(QWidget* w) {
  QPointF at = QRectF(w->rect()).center();
  QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  QApplication::sendEvent(w, &release);
}

}  // namespace korvi::admintest
