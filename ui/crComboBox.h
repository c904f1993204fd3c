#pragma once
// The family's combo box: the state background colour, the three-ring frame around the text
// part, its own flat drop-down button, a read-only mode that keeps the selection from changing
// and a required marking.

#include <string>
#include <vector>

#include <QComboBox>

#include "ui/crEdit.h"

namespace korvi {

enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };

class TcrCustomComboBox : public QComboBox {
public:
  explicit TcrCustomComboBox(QWidget* parent = nullptr);

  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool value);
  bool IndicateAsRequired() const { return FIndicateAsRequired; }
  void SetIndicateAsRequired(bool value);
  TComboBoxStyle Style() const { return FStyle; }
  void SetStyle(TComboBoxStyle value);
  int DropDownCount() const { return maxVisibleItems(); }
  void SetDropDownCount(int value) { setMaxVisibleItems(value); }
  int ButtonWidth() const { return FButtonWidth; }
  int SysBtnWidth() const { return FSysBtnWidth; }

  // The item list.
  int ItemCount() const { return count(); }
  std::string Item(int index) const { return itemText(index).toStdString(); }
  void AddItem(const std::string& text) { addItem(QString::fromStdString(text)); }
  void SetItems(const std::vector<std::string>& items);
  void ClearItems() { clear(); }
  int ItemIndex() const { return currentIndex(); }
  void SetItemIndex(int value) { setCurrentIndex(value); }
  std::string Text() const { return currentText().toStdString(); }
  void SetText(const std::string& value);
  bool DroppedDown() const { return FDroppedDown; }
  bool MouseInControl() const { return FTracker.MouseInControl; }

  TColor Color() const { return FColor; }
  virtual TcrControlState ControlState() const;
  void UpdateColor();

  // The button's rectangle in client coordinates.
  QRect ButtonRect() const;

  TNotifyEvent OnChange;
  TNotifyEvent OnClick;
  TNotifyEvent OnDropDown;
  TNotifyEvent OnCloseUp;
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;

  void showPopup() override;
  void hidePopup() override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;

  // The user chose an item (the platform's change step).
  virtual void Change();
  // The list is about to open (the platform's drop-down step).
  virtual void DropDown();
  // Draws the text of the selection field; the code-book combo marks an invalid value red.
  virtual void DrawSelectionText(QPainter& p, const QRect& r, bool highlighted);
  // Whether a key of a read-only combo is dropped.
  bool ReadOnlyDropsKey(const QKeyEvent* e) const;
  void LayoutTextPart();

  bool FDroppedDown = false;

private:
  void DrawButton(QPainter& p);
  bool FReadOnly = false;
  int FButtonWidth = 11;
  int FSysBtnWidth = 16;
  bool FIndicateAsRequired = false;
  TComboBoxStyle FStyle = csOwnerDrawFixed;
  TcrStateTracker FTracker;
  TColor FColor = clWindow;
};

class TcrComboBox : public TcrCustomComboBox {
public:
  using TcrCustomComboBox::TcrCustomComboBox;
};

}  // namespace korvi
