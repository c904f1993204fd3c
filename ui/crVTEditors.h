#pragma once
// In-place editors of the tree view: an edit link per edited cell that loads one of nine family
// controls from the cell text, reports value changes, commits the text back and handles Enter,
// Escape and Tab to the next row; and three drawing and tree helpers of the property grids.

#include <functional>
#include <string>

#include <QCheckBox>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>

#include "rtl/Variant.h"
#include "ui/crComboBox.h"
#include "ui/crDateEdit.h"
#include "ui/crSpinEdit.h"
#include "ui/crTimeEdit.h"
#include "ui/crTreeView.h"

namespace korvi {

enum TVTEditorType {
  etEdit, etNumeric, etSpin, etDate, etTime, etComboBox, etComboEdit, etCheckBox, etColor
};

class IcrVTEditorLink;
class TcrVTEditorLink;

using TVTPrepareEditorEvent = std::function<void(IcrVTEditorLink* Link, TcrCustomTreeView* Tree,
                                                 PVirtualNode Node, int Column)>;
using TVTChangeEditedValueEvent =
    std::function<void(IcrVTEditorLink* Link, TcrCustomTreeView* Tree, PVirtualNode Node,
                       int Column, const TVariant& NewValue)>;
using TVTOnGetTextEvent = std::function<std::string(IcrVTEditorLink* Link, TcrCustomTreeView* Tree,
                                                    PVirtualNode Node, int Column)>;

// The family's check box: the platform's flat check box.
class TcrCheckBox : public QCheckBox {
public:
  explicit TcrCheckBox(QWidget* parent = nullptr) : QCheckBox(parent) {}
  bool Checked() const { return isChecked(); }
  void SetChecked(bool value) { setChecked(value); }
};

// The platform's colour picker button: shows its colour; without a click handler a click opens a
// colour dialog on the current colour and takes the chosen one.
class TColorPickerButton : public QPushButton {
public:
  explicit TColorPickerButton(QWidget* parent = nullptr);
  TColor SelectionColor() const { return FColor; }
  void SetSelectionColor(TColor value);
  TNotifyEvent OnClick;
  TNotifyEvent OnChange;

protected:
  void paintEvent(QPaintEvent* e) override;

private:
  TColor FColor = clBlack;
};

class IcrVTEditorLink : public virtual IVTEditLink {
public:
  virtual QWidget* GetEditor() = 0;
  virtual TVTEditorType GetEditorType() = 0;
  virtual bool GetPromptChangeValue() = 0;
  virtual void PutPromptChangeValue(bool Value) = 0;
  virtual bool FetchEditedValueChanged() = 0;
  virtual TVTPrepareEditorEvent FetchOnPrepareEditor() = 0;
  virtual void PutOnPrepareEditor(const TVTPrepareEditorEvent& Value) = 0;
  virtual TVTChangeEditedValueEvent FetchOnChangeEditedValue() = 0;
  virtual void PutOnChangeEditedValue(const TVTChangeEditedValueEvent& Value) = 0;
};

// What every editor class adds to its control: the link and the protocol's keys.
class TcrVTEditorControl {
public:
  // The link forgets an editor that goes away first.
  virtual ~TcrVTEditorControl();
  virtual QWidget* Widget() = 0;
  // The value the editor yields.
  virtual TVariant EditorValue() = 0;
  // The text the cell gets on commit.
  virtual std::string EditorText() { return VarToStr(EditorValue()); }
  virtual void LoadText(const std::string& Text, TAlignment Alignment) = 0;
  // Routes the control's change notification.
  virtual void RouteChange(std::function<void()> Handler) = 0;
  // Edit-type editors commit or cancel when the focus leaves them.
  virtual bool IsEditType() const { return true; }
  // Posts the release: the editor frees itself from the event loop.
  void Release();

  Ref<IcrVTEditorLink> FRefLink;
  TcrVTEditorLink* FLink = nullptr;

protected:
  static bool IsTabKey(QEvent* e);
  // Enter, Escape and Tab; true when the key was handled.
  bool HandleKey(QKeyEvent* e);
  void HandleFocusOut(QFocusEvent* e);
};

// The editors take Tab themselves instead of letting it move the focus.
#define KORVI_VT_EDITOR_EVENTS(Base)                        \
  bool event(QEvent* e) override {                          \
    if (IsTabKey(e)) {                                      \
      keyPressEvent(static_cast<QKeyEvent*>(e));            \
      return true;                                          \
    }                                                       \
    return Base::event(e);                                  \
  }                                                         \
  void keyPressEvent(QKeyEvent* e) override {               \
    if (!HandleKey(e)) Base::keyPressEvent(e);              \
  }                                                         \
  void focusOutEvent(QFocusEvent* e) override {             \
    Base::focusOutEvent(e);                                 \
    HandleFocusOut(e);                                      \
  }

class TcrVTEdit : public TcrEdit, public TcrVTEditorControl {
public:
  TcrVTEdit(QWidget* owner, TcrVTEditorLink* link);
  QWidget* Widget() override { return this; }
  TVariant EditorValue() override { return TVariant(Text()); }
  std::string EditorText() override { return Text(); }
  void LoadText(const std::string& Text, TAlignment Alignment) override;
  void RouteChange(std::function<void()> Handler) override;

protected:
  KORVI_VT_EDITOR_EVENTS(TcrEdit)
};

class TcrVTNumericEdit : public TcrNumericEdit, public TcrVTEditorControl {
public:
  TcrVTNumericEdit(QWidget* owner, TcrVTEditorLink* link);
  QWidget* Widget() override { return this; }
  TVariant EditorValue() override { return Value(); }
  void LoadText(const std::string& Text, TAlignment Alignment) override;
  void RouteChange(std::function<void()> Handler) override;

protected:
  KORVI_VT_EDITOR_EVENTS(TcrNumericEdit)
};

class TcrVTSpinEdit : public TcrSpinEdit, public TcrVTEditorControl {
public:
  TcrVTSpinEdit(QWidget* owner, TcrVTEditorLink* link);
  QWidget* Widget() override { return this; }
  TVariant EditorValue() override { return Value(); }
  void LoadText(const std::string& Text, TAlignment Alignment) override;
  void RouteChange(std::function<void()> Handler) override;

protected:
  KORVI_VT_EDITOR_EVENTS(TcrSpinEdit)
};

class TcrVTDateEdit : public TcrDateEdit, public TcrVTEditorControl {
public:
  TcrVTDateEdit(QWidget* owner, TcrVTEditorLink* link);
  QWidget* Widget() override { return this; }
  TVariant EditorValue() override { return TVariant::FromDate(Date()); }
  std::string EditorText() override;
  void LoadText(const std::string& Text, TAlignment Alignment) override;
  void RouteChange(std::function<void()> Handler) override;

protected:
  KORVI_VT_EDITOR_EVENTS(TcrDateEdit)
};

class TcrVTTimeEdit : public TcrTimeEdit, public TcrVTEditorControl {
public:
  TcrVTTimeEdit(QWidget* owner, TcrVTEditorLink* link);
  QWidget* Widget() override { return this; }
  TVariant EditorValue() override;
  std::string EditorText() override;
  void LoadText(const std::string& Text, TAlignment Alignment) override;
  void RouteChange(std::function<void()> Handler) override;

protected:
  KORVI_VT_EDITOR_EVENTS(TcrTimeEdit)
};

class TcrVTComboBox : public TcrComboBox, public TcrVTEditorControl {
public:
  TcrVTComboBox(QWidget* owner, TcrVTEditorLink* link);
  QWidget* Widget() override { return this; }
  // The name part of a chosen name=value item, else the text.
  TVariant EditorValue() override;
  void LoadText(const std::string& Text, TAlignment Alignment) override;
  void RouteChange(std::function<void()> Handler) override;
  void showPopup() override;
  // The width the drop-down list takes.
  int ListWidth() const;

protected:
  KORVI_VT_EDITOR_EVENTS(TcrComboBox)
};

class TcrVTComboEdit : public TcrComboEdit, public TcrVTEditorControl {
public:
  TcrVTComboEdit(QWidget* owner, TcrVTEditorLink* link);
  QWidget* Widget() override { return this; }
  TVariant EditorValue() override { return FValue; }
  std::string EditorText() override { return Text(); }
  void LoadText(const std::string& Text, TAlignment Alignment) override;
  void RouteChange(std::function<void()> Handler) override;
  const TVariant& Value() const { return FValue; }
  // Stores the value, runs the change notification and shows the text OnGetText gives.
  void SetValue(const TVariant& value);
  TVTOnGetTextEvent OnGetText;

protected:
  KORVI_VT_EDITOR_EVENTS(TcrComboEdit)

private:
  TVariant FValue;
};

class TcrVTCheckBox : public TcrCheckBox, public TcrVTEditorControl {
public:
  TcrVTCheckBox(QWidget* owner, TcrVTEditorLink* link);
  QWidget* Widget() override { return this; }
  TVariant EditorValue() override { return TVariant(isChecked()); }
  void LoadText(const std::string& Text, TAlignment Alignment) override;
  void RouteChange(std::function<void()> Handler) override;
  bool IsEditType() const override { return false; }
  TNotifyEvent OnChange;

protected:
  void mouseReleaseEvent(QMouseEvent* e) override;
  KORVI_VT_EDITOR_EVENTS(TcrCheckBox)
};

class TcrVTColorButton : public TColorPickerButton, public TcrVTEditorControl {
public:
  TcrVTColorButton(QWidget* owner, TcrVTEditorLink* link);
  QWidget* Widget() override { return this; }
  TVariant EditorValue() override { return TVariant(static_cast<long long>(SelectionColor())); }
  void LoadText(const std::string& Text, TAlignment Alignment) override;
  void RouteChange(std::function<void()> Handler) override;
  bool IsEditType() const override { return false; }

protected:
  KORVI_VT_EDITOR_EVENTS(TColorPickerButton)
};

class TcrVTEditorLink : public virtual IcrVTEditorLink, public virtual TInterfacedObject {
public:
  TcrVTEditorLink(QWidget* aOwner, TVTEditorType aEditorType);
  ~TcrVTEditorLink() override;

  bool BeginEdit() override;
  bool CancelEdit() override;
  bool EndEdit() override;
  bool PrepareEdit(TcrCustomTreeView* Tree, PVirtualNode Node, int Column) override;
  QRect GetBounds() override;
  void ProcessMessage(QEvent* Message) override;
  void SetBounds(const QRect& R) override;

  QWidget* GetEditor() override { return FEditorWidget; }
  TVTEditorType GetEditorType() override { return FEditorType; }
  bool GetPromptChangeValue() override { return FPromptChangeValue; }
  void PutPromptChangeValue(bool Value) override { FPromptChangeValue = Value; }
  bool FetchEditedValueChanged() override { return FEditedValueChanged; }
  TVTPrepareEditorEvent FetchOnPrepareEditor() override { return FOnPrepareEditor; }
  void PutOnPrepareEditor(const TVTPrepareEditorEvent& Value) override { FOnPrepareEditor = Value; }
  TVTChangeEditedValueEvent FetchOnChangeEditedValue() override { return FOnChangeEditedValue; }
  void PutOnChangeEditedValue(const TVTChangeEditedValueEvent& Value) override {
    FOnChangeEditedValue = Value;
  }

  TcrCustomTreeView* Tree() const { return FTree; }
  PVirtualNode Node() const { return FNode; }
  int Column() const { return FColumn; }
  bool Stopping() const { return FStopping; }
  TcrVTEditorControl* EditorControl() const { return FEditor; }
  // The editor as its class.
  template <class T>
  T* Editor() const { return dynamic_cast<T*>(FEditor); }

  // The editor's change notification.
  void EditorChanged();
  // The editor is being destroyed.
  void EditorGone();

private:
  void Finish();

  TcrCustomTreeView* FTree = nullptr;
  PVirtualNode FNode = nullptr;
  int FColumn = NoColumn;
  TcrVTEditorControl* FEditor = nullptr;
  QPointer<QWidget> FEditorWidget;
  TVTEditorType FEditorType;
  bool FPromptChangeValue = true;
  bool FEditedValueChanged = false;
  TVTPrepareEditorEvent FOnPrepareEditor;
  TVTChangeEditedValueEvent FOnChangeEditedValue;
  bool FStopping = false;
  TAlignment FAlignment = taLeftJustify;
};

// True when every ancestor of the node up to the root is expanded.
bool crNodeFullyExpanded(PVirtualNode Node);
// A flat check box of the family in a cell.
void crDrawCheckBox(QPainter& Canvas, const QRect& Rect, bool Checked, bool Enabled);
// A colour swatch in a cell.
void PaintColorSampleCell(QPainter& Canvas, const QRect& Rect, TColor Colour);

}  // namespace korvi
