#pragma once
// The family's multi-line memo: the state colour and three-ring frame of the family on the
// platform's plain-text edit; Esc reaches the dialog's cancel button although the memo has the
// focus.

#include <string>

#include <QPlainTextEdit>

#include "ui/crEdit.h"

namespace korvi {

class TcrMemo : public QPlainTextEdit {
public:
  explicit TcrMemo(QWidget* parent = nullptr);

  bool IndicateAsRequired() const { return FIndicateAsRequired; }
  void SetIndicateAsRequired(bool value);
  bool ReadOnly() const { return isReadOnly(); }
  void SetReadOnly(bool value);
  std::string Text() const { return toPlainText().toStdString(); }
  void SetText(const std::string& value) { setPlainText(QString::fromStdString(value)); }
  bool MouseInControl() const { return FTracker.MouseInControl; }

  TColor Color() const { return FColor; }
  TcrControlState ControlState() const;
  void UpdateColor();

  TNotifyEvent OnChange;

protected:
  bool event(QEvent* e) override;
  bool viewportEvent(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

private:
  bool FIndicateAsRequired = false;
  TcrStateTracker FTracker;
  TColor FColor = clWindow;
};

}  // namespace korvi
