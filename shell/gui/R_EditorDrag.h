#pragma once
// Dragging nodes between the two trees of the settings editors (custom toolbars, shortcuts) as
// the mouse makes it: pressed on a node, moved past the platform's drag distance, released over
// one of the trees. The gesture is our own (no platform drag session), so it behaves the same on
// every platform and offscreen.

#include <cstdint>
#include <functional>

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>

class QTreeWidget;
class QTreeWidgetItem;

namespace korvi {

// Where a drag ends on a node: its upper quarter, its middle, its lower quarter; none off nodes.
enum TEditorDropPos : std::uint8_t { edpNone, edpAbove, edpOn, edpBelow };
TEditorDropPos EditorDropPosition(const QRect& ItemRect, int Y);

class TEditorDragTracker : public QObject {
public:
  // Watches the viewports of both trees.
  TEditorDragTracker(QObject* Owner, QTreeWidget* Left, QTreeWidget* Right);

  // Whether a node of a tree may be dragged (none: every node).
  std::function<bool(QTreeWidget* From, QTreeWidgetItem* Node)> CanDrag;
  // The drop: the tree and node dragged from, the tree it ended over with the node there (none
  // off nodes) and the position on it.
  std::function<void(QTreeWidget* From, QTreeWidgetItem* Node, QTreeWidget* To, QTreeWidgetItem* Target,
                     TEditorDropPos Pos)>
      OnDrop;

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  QPointer<QTreeWidget> FLeft;
  QPointer<QTreeWidget> FRight;
  // The trees' viewports as they were watched, compared by address only.
  const QObject* FLeftView;
  const QObject* FRightView;
  QTreeWidget* FFrom = nullptr;
  QTreeWidgetItem* FNode = nullptr;
  bool FDragging = false;
  QPoint FStart;
};

}  // namespace korvi
