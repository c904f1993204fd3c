#pragma once
// A small clickable picture beside a setting that shows the state of the setting's value when one
// dialog edits several items at once: disabled, different values, equivalent values, or changed
// by the user (so it will be applied). A click toggles the changed state.

#include <QWidget>

#include "ui/crEdit.h"

namespace korvi {

enum TValueButtonState { bsDisabled, bsDifferent, bsEquivalent, bsChanged };

// The pictures "DISABLED", "DIFFERENT", "EQUIVALENT" and "CHANGED".
QPixmap crValueStatePicture(TValueButtonState state);

class TValueState : public QWidget {
public:
  explicit TValueState(QWidget* parent = nullptr);

  bool Changed() const { return FChanged; }
  void SetChanged(bool value);
  bool Equivalent() const { return FEquivalent; }
  void SetEquivalent(bool value);
  // The indicator's own flags: a hidden indicator keeps its place and paints nothing.
  bool Visible() const { return FVisible; }
  void SetVisible(bool value);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool value);
  TValueButtonState ButtonState() const;
  TNotifyEvent OnClick;

protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
  void Press();
  bool FVisible = true;
  bool FEnabled = true;
  bool FChanged = false;
  bool FEquivalent = false;
};

}  // namespace korvi
