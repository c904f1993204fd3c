#pragma once
// The older group of edits kept beside the control family: a flat edit whose border lights up
// under the mouse or with the focus, the "plus" edits with their own key filter and focus
// colours, a toolbar-style numeric edit, and a toolbar-style combo box with border styles and a
// read-only mode.

#include <functional>
#include <string>

#include <QComboBox>
#include <QLineEdit>

#include "rtl/SysUtils.h"
#include "ui/crEdit.h"

namespace korvi {

class TFlatExtEdit : public QLineEdit {
public:
  explicit TFlatExtEdit(QWidget* parent = nullptr);

  bool Flat() const { return FFlat; }
  // Turning it on redraws the border and sets the height to 19 pixels.
  void SetFlat(bool value);
  bool MouseIn() const { return FMouseIn; }
  bool Lit() const;
  TColor Color() const;
  void SetColor(TColor value);

protected:
  void paintEvent(QPaintEvent* e) override;
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void changeEvent(QEvent* e) override;

  bool FMouseIn = false;
  bool FFocused = false;
  bool FFlat = false;

private:
  // The colour and read-only state kept while the edit is disabled.
  TColor FSavedColor = clWindow;
  bool FSavedReadOnly = false;
  bool FSaved = false;
};

// The key filter of this group (a type of its own, not the family's).
enum class TPlusKeyboardFilter { kfNone, kfNumeric, kfAlphabetic, kfAll };

class TPlusEdit : public TFlatExtEdit {
public:
  explicit TPlusEdit(QWidget* parent = nullptr);
  ~TPlusEdit() override;

  bool ChangeColorOnFocus() const { return FChangeColorOnFocus; }
  void SetChangeColorOnFocus(bool value) { FChangeColorOnFocus = value; }
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment value);
  bool EditorEnabled() const { return FEditorEnabled; }
  void SetEditorEnabled(bool value);
  TPlusKeyboardFilter KeyboardFilter() const { return FKeyboardFilter; }
  void SetKeyboardFilter(TPlusKeyboardFilter value) { FKeyboardFilter = value; }
  std::string Text() const { return text().toStdString(); }
  void SetText(const std::string& value) { setText(QString::fromStdString(value)); }
  bool KeyAllowed(char16_t key) const;

  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseExit;

protected:
  void keyPressEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;

private:
  bool FChangeColorOnFocus = false;
  TAlignment FAlignment = taLeftJustify;
  bool FEditorEnabled = true;
  TPlusKeyboardFilter FKeyboardFilter = TPlusKeyboardFilter::kfNone;
  class TNoCaretStyle* FNoCaret = nullptr;
};

// The same editing behaviour in the toolbar pack's flat look.
class TPlusEdit97 : public TPlusEdit {
public:
  explicit TPlusEdit97(QWidget* parent = nullptr);
};

class TNumEdit97 : public TPlusEdit97 {
public:
  explicit TNumEdit97(QWidget* parent = nullptr);

  // Reading takes the text (stripped to signs, separators, digits and exponents), converts it
  // strictly (MinValue when it does not convert), limits it, writes it back and returns it.
  double Value();
  void SetValue(double value);
  double MinValue() const { return FMinValue; }
  void SetMinValue(double value) { FMinValue = value; }
  double MaxValue() const { return FMaxValue; }
  void SetMaxValue(double value) { FMaxValue = value; }
  int Decimal() const { return FDigits; }
  void SetDecimal(int value);
  TFloatFormat DisplayFormat() const { return FDisplayFormat; }
  void SetDisplayFormat(TFloatFormat value);
  std::int32_t AsInteger();

protected:
  void focusOutEvent(QFocusEvent* e) override;

private:
  double Limit(double v) const;
  double FValue = 0;
  double FMinValue = 0;
  double FMaxValue = 0;
  int FDigits = 0;
  TFloatFormat FDisplayFormat = TFloatFormat::ffGeneral;
};

enum TNCStyle {
  stNormal, stSoftEdge, stNoEdge, stFramed, stFlat, stMouseInteractive_1, stMouseInteractive_2,
  stMouseInteractive_3
};
enum TM97Behaviour { mb97Style, mbEasyStyle };
enum TCombo97ButtonState { bs97Flat, bs97Raised, bs97Pressed };

class TComboBox97 : public QComboBox {
public:
  explicit TComboBox97(QWidget* parent = nullptr);

  TNCStyle BorderStyle97() const { return FNCStyle; }
  void SetBorderStyle97(TNCStyle value);
  TM97Behaviour MouseBehaviour() const { return FBehaviour; }
  void SetMouseBehaviour(TM97Behaviour value) { FBehaviour = value; }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool value);
  bool HasFocus() const { return FHasFocus; }
  // The state the button is drawn in.
  TCombo97ButtonState ButtonState() const;
  // The border style in effect (the mouse-interactive styles choose by "active").
  TNCStyle EffectiveStyle() const;
  bool MouseInControl() const { return FMouseInControl; }

  void showPopup() override;
  void hidePopup() override;
  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* e) override;
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void changeEvent(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  bool FHasFocus = false;
  TNCStyle FNCStyle = stSoftEdge;
  TM97Behaviour FBehaviour = mbEasyStyle;
  bool FReadOnly = false;
  int FComboBtnWith = 16;
  bool FMouseInControl = false;
  bool FPressed = false;
  bool FDropped = false;
};

}  // namespace korvi
