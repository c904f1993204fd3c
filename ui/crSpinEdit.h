#pragma once
// Small flat buttons inside the family's edits: the inline edit button, the spin edit (a numeric
// edit with an up and a down button) and the combo edit (an edit with one button that asks the
// owner to choose a value). Both edits can forbid typing.

#include <QPixmap>
#include <QWidget>

#include "ui/crNumericEdit.h"

namespace korvi {

enum TArrowDirection { adUp, adDown, adLeft, adRight };

class TcrInlineEditButton : public QWidget {
public:
  explicit TcrInlineEditButton(QWidget* parent = nullptr);

  TArrowDirection ArrowDirection() const { return FArrowDirection; }
  void SetArrowDirection(TArrowDirection value);
  bool AllowClick() const { return FAllowClick; }
  void SetAllowClick(bool value);
  bool ButtonDown() const { return FButtonDown; }
  // A picture drawn in place of the arrow (the drop-down buttons of the date and time edits).
  const QPixmap& Glyph() const { return FGlyph; }
  void SetGlyph(const QPixmap& value);
  // The face colour of the current state (pressed only while a click is allowed).
  TColor FaceColor() const;
  // A click that reaches OnClick (also the accelerator of the text).
  void Click();
  TNotifyEvent OnClick;

protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void changeEvent(QEvent* e) override;

private:
  TArrowDirection FArrowDirection = adUp;
  bool FButtonDown = false;
  bool FMouseInControl = false;
  bool FAllowClick = true;
  QPixmap FGlyph;
};

class TcrSpinEdit : public TcrNumericEdit {
public:
  explicit TcrSpinEdit(QWidget* parent = nullptr);

  bool AllowUserInput() const { return FAllowUserInput; }
  void SetAllowUserInput(bool value) { FAllowUserInput = value; }
  double Increment() const { return FIncrement; }
  void SetIncrement(double value) { FIncrement = value; }
  bool AutoSelect() const { return FAutoSelect; }
  void SetAutoSelect(bool value) { FAutoSelect = value; }
  void SetReadOnly(bool value) override;

  TcrInlineEditButton* ButtonU() const { return FButtonU; }
  TcrInlineEditButton* ButtonD() const { return FButtonD; }
  // One step up or down; nothing while the edit is read-only.
  void StepUp() { Step(true); }
  void StepDown() { Step(false); }

protected:
  void Step(bool up);
  void LayoutButtons();
  void resizeEvent(QResizeEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void changeEvent(QEvent* e) override;
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

private:
  TcrInlineEditButton* FButtonU;
  TcrInlineEditButton* FButtonD;
  bool FAllowUserInput = false;
  double FIncrement = 1.0;
  bool FAutoSelect = true;
};

class TcrComboEdit : public TcrCustomEdit {
public:
  explicit TcrComboEdit(QWidget* parent = nullptr);

  bool AllowUserInput() const { return FAllowUserInput; }
  void SetAllowUserInput(bool value) { FAllowUserInput = value; }
  bool EnabledButton() const;
  void SetEnabledButton(bool value);
  void SetReadOnly(bool value) override;
  TcrInlineEditButton* Button() const { return FButton; }
  TNotifyEvent OnButtonClick;

protected:
  void LayoutButton();
  void resizeEvent(QResizeEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void changeEvent(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

private:
  TcrInlineEditButton* FButton;
  bool FAllowUserInput = false;
};

// Whether a key event changes the text of an edit that takes no typing: typed characters,
// Backspace, and the paste, cut and undo shortcuts.
bool crKeyEditsText(const QKeyEvent* e);

}  // namespace korvi
