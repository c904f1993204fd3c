#pragma once
// The family's base edit: a single-line edit with the family look (state colour, three-ring
// frame, height rule) and a key filter that refuses characters while they are typed.

#include <functional>
#include <string>

#include <QLineEdit>

#include "ui/crColors.h"

namespace korvi {

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
Qt::Alignment AlignmentToQt(TAlignment value);

using TNotifyEvent = std::function<void(QObject* Sender)>;
// Pascal's Char: one UTF-16 code unit.
using TKeyPressEvent = std::function<void(QObject* Sender, char16_t& Key)>;

enum TKeyboardFilter { kfNone, kfNumInteger, kfNumFloat, kfAtoZ, kfCustom };
using TKeyboardFilterEvent = std::function<void(QObject* Sender, char16_t Key, bool& Accept)>;

class TcrCustomEdit : public QLineEdit {
public:
  explicit TcrCustomEdit(QWidget* parent = nullptr);

  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment value);
  bool IndicateAsRequired() const { return FIndicateAsRequired; }
  void SetIndicateAsRequired(bool value);
  TKeyboardFilter KeyboardFilter() const { return FKeyboardFilter; }
  void SetKeyboardFilter(TKeyboardFilter value) { FKeyboardFilter = value; }
  TKeyboardFilterEvent OnKeyboardFilter;

  std::string Text() const { return text().toStdString(); }
  // A programmatic change of the text (subclasses react to it, see the numeric edit).
  virtual void SetText(const std::string& value);
  bool ReadOnly() const { return isReadOnly(); }
  virtual void SetReadOnly(bool value);
  bool Enabled() const { return isEnabled(); }
  void SetEnabled(bool value) { setEnabled(value); }
  bool MouseInControl() const { return FTracker.MouseInControl; }

  // The control's colour: the state background colour last applied.
  TColor Color() const { return FColor; }
  // The state the family colour rules see.
  virtual TcrControlState ControlState() const;
  // Recomputes the state colour and repaints.
  void UpdateColor();

  // Consulted for every typed character.
  virtual bool KeyAllowed(char16_t Key);

  TNotifyEvent OnChange;
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;
  TKeyPressEvent OnKeyPress;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  // The key-press step after the filter: fires OnKeyPress and lets the edit insert the key.
  // Answers false when the handler dropped the key.
  bool DoKeyPress(QKeyEvent* e);
  // The typed characters of a key event, or none for a control key.
  static bool TypedChars(const QKeyEvent* e, std::u16string& chars);
  void ApplyHeightRule();
  // The edit's text with the selection replaced by `key` (what typing it would produce).
  std::string CandidateText(char16_t key) const;

  int FDefaultWidth = 121;
  bool FInSetText = false;
  bool FSuppressChange = false;  // a text change made on the way to firing OnChange once

private:
  bool FIndicateAsRequired = false;
  TAlignment FAlignment = taLeftJustify;
  TKeyboardFilter FKeyboardFilter = kfNone;
  TcrStateTracker FTracker;
  TColor FColor = clWindow;
};

class TcrEdit : public TcrCustomEdit {
public:
  using TcrCustomEdit::TcrCustomEdit;
};

}  // namespace korvi
