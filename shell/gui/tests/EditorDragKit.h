#pragma once
// The editors' tests drag with the mouse: these send the gesture's events.

#include <QApplication>
#include <QMouseEvent>
#include <QTreeWidget>

#include "shell/gui/R_EditorDrag.h"

namespace korvi {

// A drag as the mouse makes it: pressed on a node of one tree, moved past the drag distance,
// released at a point of another (or the same) tree's viewport. The offscreen platform moves no
// cursor, so the events go to the viewports directly.
inline void EditorDrag(QTreeWidget* From, QTreeWidgetItem* Node, QTreeWidget* To, QPoint At) {
  From->scrollToItem(Node);
  const QPoint start = From->visualItemRect(Node).center();
  auto send = [](QWidget* W, QEvent::Type T, QPoint P, Qt::MouseButtons Buttons) {
    QMouseEvent e(T, QPointF(P), QPointF(W->mapToGlobal(P)), T == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  Buttons, Qt::NoModifier);
    QApplication::sendEvent(W, &e);
  };
  send(From->viewport(), QEvent::MouseButtonPress, start, Qt::LeftButton);
  const QPoint far = From->viewport()->mapFromGlobal(To->viewport()->mapToGlobal(At));
  send(From->viewport(), QEvent::MouseMove, start + QPoint(0, QApplication::startDragDistance() + 2), Qt::LeftButton);
  send(From->viewport(), QEvent::MouseMove, far, Qt::LeftButton);
  send(From->viewport(), QEvent::MouseButtonRelease, far, Qt::NoButton);
}

// The point of a node's upper quarter, middle or lower quarter.
inline QPoint EditorSpot(QTreeWidget* Tree, QTreeWidgetItem* Node, TEditorDropPos Pos) {
  const QRect r = Tree->visualItemRect(Node);
  const int y = Pos == edpAbove ? r.top() + 1 : Pos == edpBelow ? r.bottom() - 1 : r.center().y();
  return {r.center().x(), y};
}

}  // namespace korvi
