#pragma once
// The page a layer shows for one identified object in the identification window: a frame with
// a heading strip for the object's kind and its own commands. Each layer kind supplies its own
// descendant and registers it with the window when the layer activates; the window makes one
// instance per registered class and hands it the object the user focused.

#include <QLabel>

#include <vector>

#include "ui/T_xForm.h"

class QAction;

namespace korvi {

class IMapObject;

class TIdentFrame : public TxFrame {
public:
  explicit TIdentFrame(QWidget* Parent = nullptr);

  // Once, right after the window created the frame.
  virtual void Activate() {}
  // Never called by the window; for a layer that keeps a frame beyond it.
  virtual void Deactivate() {}
  // The identification window was hidden or shown (every created frame, visible or not).
  virtual void DoOnIdentHide() {}
  virtual void DoOnIdentShow() {}
  // Shows an object of the frame's own layer; the window shows the frame afterwards.
  virtual void Update(const Ref<IMapObject>& MapObject) = 0;
  // Refreshes the enabled state of the frame's controls while it is visible.
  virtual void UpdateControls() {}

  // Puts a page of fields right below the heading strip, the free space below it.
  void AddPage(QWidget* Page);

  // The heading strip: the layer's frame writes the object's kind into it.
  QLabel* HeadPnl = nullptr;
  // The frame's own commands.
  std::vector<QAction*> Actions;
};

// A frame class: builds an instance of the class into the page area.
using CIdentFrame = TIdentFrame* (*)(QWidget* Parent);

// The class reference of a frame type F: a client-aligned, hidden instance built into Parent.
template <class F>
TIdentFrame* IdentFrameClass(QWidget* Parent) {
  return TxFrame::Embed<F>(Parent, 0, 0);
}

}  // namespace korvi
