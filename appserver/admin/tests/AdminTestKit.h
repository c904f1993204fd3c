#pragma once
// What the administration dialogs' tests share.

#include <algorithm>

#include <QApplication>
#include <QMouseEvent>
#include <QHeaderView>
#include <QTreeWidget>
#include <QWidget>
#include <gtest/gtest.h>

namespace korvi::admintest {

// A left click in the widget's centre, delivered at once (also to widgets of a modal dialog's loop).
inline void Click(QWidget* w) {
  QPointF at = QRectF(w->rect()).center();
  QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  QApplication::sendEvent(w, &release);
}

// No text of a list's columns but the last (which takes the rest) and no heading is cut.
inline void ExpectNoColumnCut(QTreeWidget* aView) {
  const QAbstractItemView* view = aView;  // the size hint is public on the base
  for (int i = 0; i + 1 < aView->columnCount(); ++i) {
    const int need = std::max(view->sizeHintForColumn(i), aView->header()->sectionSizeHint(i));
    EXPECT_GE(aView->columnWidth(i), need) << aView->headerItem()->text(i).toStdString();
  }
}

}  // namespace korvi::admintest
