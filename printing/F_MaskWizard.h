#pragma once
// The mask designer: the mask's controls drawn with the mouse (the kind chosen, then a frame
// dragged), moved by dragging, their field, text, place, size, read-only state, items or code-list
// statement edited beside; Ctrl+C and Ctrl+V copy controls in the clipboard format "Qeld mask
// components". "OK" keeps the mask when the mask control accepts it over the data source.

#include <QDialog>

#include <string>

#include "dbaccess/I_JIV.h"
#include "printing/R_DbMask.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace korvi {

class TfrmMaskWizard;

class TMaskCanvas : public QWidget {
public:
  explicit TMaskCanvas(TfrmMaskWizard& Owner);

protected:
  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;

private:
  TfrmMaskWizard& FOwner;
  bool FDragging = false;
  QPoint FStart, FNow;
  int FStartLeft = 0, FStartTop = 0;
};

class TfrmMaskWizard : public QDialog {
public:
  TfrmMaskWizard(const TDbMask& Mask, const Ref<IjivDataSource>& DataSource, QWidget* Parent = nullptr);
  // Edits Mask modally; true (with the edited mask) on OK.
  static bool Execute(TDbMask& Mask, const Ref<IjivDataSource>& DataSource, QWidget* Parent = nullptr);

  const TDbMask& Mask() const { return FMask; }
  TMaskCanvas* Canvas() const { return FCanvas; }
  int Selected() const { return FSelected; }
  void Select(int Index);
  // The kind the next frame drawn on the canvas makes; -1: drawing moves controls.
  void SetPlacing(int Kind);
  int Placing() const { return FPlacing; }
  void DeleteSelected();
  void CopySelected();
  bool Paste();
  // Checks the mask against the data source; false (shown) when refused.
  bool Accept();

  QComboBox* KindBox() const { return FKind; }
  QComboBox* FieldBox() const { return FField; }
  QLineEdit* TextEdit() const { return FText; }
  QLineEdit* ItemsEdit() const { return FItems; }
  QLineEdit* SqlEdit() const { return FSql; }
  QSpinBox* LeftEdit() const { return FLeft; }
  QSpinBox* TopEdit() const { return FTop; }
  QSpinBox* WidthEdit() const { return FWidth; }
  QSpinBox* HeightEdit() const { return FHeight; }
  QCheckBox* ReadOnlyBox() const { return FReadOnly; }
  QPushButton* OkButton() const { return FOk; }

protected:
  void keyPressEvent(QKeyEvent* Event) override;

private:
  friend class TMaskCanvas;
  void LoadProperties();
  void StoreProperties();

  TDbMask FMask;
  Ref<IjivDataSource> FDataSource;
  int FSelected = -1;
  int FPlacing = -1;
  bool FLoading = false;
  TMaskCanvas* FCanvas = nullptr;
  QComboBox *FKind = nullptr, *FField = nullptr;
  QLineEdit *FText = nullptr, *FItems = nullptr, *FSql = nullptr;
  QSpinBox *FLeft = nullptr, *FTop = nullptr, *FWidth = nullptr, *FHeight = nullptr;
  QCheckBox* FReadOnly = nullptr;
  QPushButton* FOk = nullptr;
};

}  // namespace korvi
