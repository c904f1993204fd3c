#pragma once
// The family's masked edit. Masks are written in the system's own notation
// ("mask;save literals;blank character", e.g. "!99:99:99;1; "): 0 a required digit, 9 an
// optional digit, # an optional digit or sign, L/l a required/optional letter, A/a a
// required/optional letter or digit, C/c a required/optional character, > and < case, \ a
// literal, : and / the time and date separators, _ a blank; ! only marks leading blanks.

#include <string>
#include <vector>

#include <QKeySequence>

#include "ui/crSpinEdit.h"

namespace korvi {

// A parsed edit mask.
class TcrEditMask {
public:
  TcrEditMask() = default;
  explicit TcrEditMask(const std::string& mask);

  bool IsEmpty() const { return FPositions.empty(); }
  // The same mask in Qt's input-mask notation.
  QString QtInputMask() const;
  QChar BlankChar() const { return FBlank; }
  bool SaveLiterals() const { return FSaveLiterals; }
  int Length() const { return static_cast<int>(FPositions.size()); }
  // The first position (0-based) of the edit text that a required character leaves unfilled or
  // that holds a character of the wrong class; -1 when the text passes.
  int FirstInvalid(const QString& editText) const;

private:
  enum TKind { mkLiteral, mkDigit, mkDigitSign, mkLetter, mkAlnum, mkAny };
  struct TPos {
    TKind Kind;
    bool Required;
    QChar Literal;
    int CaseMode;  // 0 as typed, 1 upper, 2 lower
  };
  std::vector<TPos> FPositions;
  bool FSaveLiterals = true;
  QChar FBlank = QChar(u'_');
};

class TcrCustomMaskEdit : public TcrCustomEdit {
public:
  explicit TcrCustomMaskEdit(QWidget* parent = nullptr);

  const std::string& EditMask() const { return FEditMask; }
  void SetEditMask(const std::string& value);
  // The text with the blank positions as the blank character.
  std::string EditText() const { return displayText().toStdString(); }
  // True when the edit has no mask or its text passes the mask; otherwise the caret goes to the
  // first invalid position and the edit is marked for re-entry.
  bool IsValid();
  // Called on leaving instead of the mask's own validation.
  TNotifyEvent OnValidate;

protected:
  void focusOutEvent(QFocusEvent* e) override;
  // The mask's own validation on leaving: an incomplete text keeps the focus.
  virtual void ValidateEdit();

  std::string FEditMask;
  TcrEditMask FMask;
};

class TcrMaskEdit : public TcrCustomMaskEdit {
public:
  using TcrCustomMaskEdit::TcrCustomMaskEdit;
};

// A masked edit with a drop-down button on the right that opens a popup window below the edit
// (the date and time edits). The button is drawn in the family's button colours.
class TcrCustomComboMaskEdit : public TcrCustomMaskEdit {
public:
  explicit TcrCustomComboMaskEdit(QWidget* parent = nullptr);

  TcrInlineEditButton* Button() const { return FButton; }
  int ButtonWidth() const { return FButtonWidth; }
  void SetButtonWidth(int value);
  const QKeySequence& ClickKey() const { return FClickKey; }
  void SetClickKey(const QKeySequence& value) { FClickKey = value; }
  // With DirectInput off the text changes only through the popup.
  bool DirectInput() const { return FDirectInput; }
  void SetDirectInput(bool value) { FDirectInput = value; }
  void SetReadOnly(bool value) override;
  QString ButtonHint() const { return FButton->toolTip(); }
  void SetButtonHint(const QString& value) { FButton->setToolTip(value); }

  // The popup window, or none.
  QWidget* PopupWindow() const { return FPopup; }
  bool PopupVisible() const;
  // The button's click: opens the popup (closes an open one) and fires OnButtonClick.
  void DoClick();
  void PopupDropDown();
  void PopupCloseUp(bool accept);
  TNotifyEvent OnButtonClick;

protected:
  // The edit gives its value to the popup before it opens, and takes the popup's on acceptance.
  virtual void UpdatePopupValue() {}
  virtual void AcceptPopupValue() {}
  void SetPopup(QWidget* popup);
  void LayoutButton();
  void resizeEvent(QResizeEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void changeEvent(QEvent* e) override;

  TcrInlineEditButton* FButton;
  QWidget* FPopup = nullptr;
  int FButtonWidth = 0;  // 0: as wide as the edit is high
  QKeySequence FClickKey = QKeySequence(Qt::AltModifier | Qt::Key_Down);
  bool FDirectInput = true;
};

}  // namespace korvi
