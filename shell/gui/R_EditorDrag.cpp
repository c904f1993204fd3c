#include "shell/gui/R_EditorDrag.h"

#include <algorithm>

#include <QApplication>
#include <QMouseEvent>
#include <QTreeWidget>

namespace korvi {

TEditorDropPos EditorDropPosition(const QRect& ItemRect, int Y) {
  if (!ItemRect.isValid() || Y < ItemRect.top() || Y > ItemRect.bottom()) return edpNone;
  const int quarter = std::max(ItemRect.height() / 4, 1);
  if (Y < ItemRect.top() + quarter) return edpAbove;
  if (Y > ItemRect.bottom() - quarter) return edpBelow;
  return edpOn;
}

TEditorDragTracker::TEditorDragTracker(QObject* Owner, QTreeWidget* Left, QTreeWidget* Right)
    : QObject(Owner), FLeft(Left), FRight(Right), FLeftView(Left->viewport()), FRightView(Right->viewport()) {
  Left->viewport()->installEventFilter(this);
  Right->viewport()->installEventFilter(this);
}

bool TEditorDragTracker::eventFilter(QObject* Watched, QEvent* Event) {
  // The viewports send their last events while their trees are being destroyed (the dialog frees
  // its trees before this tracker): only the gesture's events touch the trees, and a viewport is
  // recognised by its address alone.
  const QEvent::Type type = Event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease) return false;
  QTreeWidget* tree = Watched == FLeftView ? FLeft.data() : Watched == FRightView ? FRight.data() : nullptr;
  auto* me = static_cast<QMouseEvent*>(Event);
  if (!tree) return false;
  switch (Event->type()) {
    case QEvent::MouseButtonPress:
      FDragging = false;
      FFrom = tree;
      FStart = me->position().toPoint();
      FNode = me->button() == Qt::LeftButton ? tree->itemAt(FStart) : nullptr;
      if (FNode && CanDrag && !CanDrag(tree, FNode)) FNode = nullptr;
      return false;
    case QEvent::MouseMove:
      if (FNode && tree == FFrom && (me->buttons() & Qt::LeftButton) &&
          (me->position().toPoint() - FStart).manhattanLength() >= QApplication::startDragDistance()) {
        if (!FDragging) QApplication::setOverrideCursor(Qt::DragMoveCursor);
        FDragging = true;
      }
      return FDragging;
    case QEvent::MouseButtonRelease: {
      if (!FDragging) {
        FNode = nullptr;
        return false;
      }
      QApplication::restoreOverrideCursor();
      FDragging = false;
      QTreeWidgetItem* node = FNode;
      FNode = nullptr;
      // The button comes up over the left tree, the right one, or elsewhere (no drop).
      const QPoint global = tree->viewport()->mapToGlobal(me->position().toPoint());
      for (QTreeWidget* to : {FLeft.data(), FRight.data()}) {
        if (!to) continue;
        const QPoint at = to->viewport()->mapFromGlobal(global);
        if (!to->viewport()->rect().contains(at)) continue;
        QTreeWidgetItem* target = to->itemAt(at);
        const TEditorDropPos pos = target ? EditorDropPosition(to->visualItemRect(target), at.y()) : edpNone;
        if (OnDrop) OnDrop(FFrom, node, to, target, pos);
        break;
      }
      return true;
    }
    default:
      return false;
  }
}

}  // namespace korvi
