#pragma once
// The mask designer: the mask's controls drawn with the mouse (the kind chosen, then a frame
// dragged), moved by dragging, their field, text, place, size, read-only state, items or code-list
// statement, or a company's code book edited beside; Ctrl+C and Ctrl+V copy controls in the clipboard format "Qeld mask
// components". "OK" keeps the mask when the mask control accepts it over the data source.
// Opened over a table or a query of a database (the callers that keep their masks as templates),
// it starts from the named common database-mask template of a group and saves the mask there on
// "OK", under the name its field "Název masky" then holds.

#include <QDialog>

#include <string>

#include "dbaccess/I_JIV.h"
#include "printing/R_DbMask.h"
#include "rtl/Interfaces.h"

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace korvi {

class ITemplateMgr;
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
  // The designer over a table or a query (a text with "SELECT" and "FROM"; its object placeholders
  // "%KIND%", "%LEVEL%", "%SPECIF%", "%NUMBER%" read as 0) of the session's database, kept as the
  // common template of kind tmDbMask in Group: MaskName names the template to start from (a new
  // mask when there is none) and comes back as the name the mask was saved under. True when a mask
  // was saved; a source that does not open or a missing template store is reported, false.
  static bool Execute(const std::string& Group, std::string& MaskName, const std::string& Password,
                      const std::string& TableNameOrSql, const std::string& DatabaseName,
                      const std::string& SessionName, QWidget* Parent = nullptr);
  // Keeps the mask as the template of Group (from then on "OK" writes it there).
  void SaveInto(const Ref<ITemplateMgr>& Store, const std::string& Group, const std::string& MaskName);
  // The template's name as "OK" saved it.
  std::string SavedName() const { return FSavedName; }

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
  QLineEdit* CodeBookEdit() const { return FCodeBook; }
  QSpinBox* LeftEdit() const { return FLeft; }
  QSpinBox* TopEdit() const { return FTop; }
  QSpinBox* WidthEdit() const { return FWidth; }
  QSpinBox* HeightEdit() const { return FHeight; }
  QCheckBox* ReadOnlyBox() const { return FReadOnly; }
  QPushButton* OkButton() const { return FOk; }
  QLineEdit* NameEdit() const { return FName; }

protected:
  void keyPressEvent(QKeyEvent* Event) override;

private:
  friend class TMaskCanvas;
  void LoadProperties();
  void StoreProperties();
  void OkClick();

  TDbMask FMask;
  Ref<IjivDataSource> FDataSource;
  int FSelected = -1;
  int FPlacing = -1;
  bool FLoading = false;
  TMaskCanvas* FCanvas = nullptr;
  QComboBox *FKind = nullptr, *FField = nullptr;
  QLineEdit *FText = nullptr, *FItems = nullptr, *FSql = nullptr, *FCodeBook = nullptr;
  QSpinBox *FLeft = nullptr, *FTop = nullptr, *FWidth = nullptr, *FHeight = nullptr;
  QCheckBox* FReadOnly = nullptr;
  QPushButton* FOk = nullptr;
  QLineEdit* FName = nullptr;
  QFormLayout* FProps = nullptr;
  Ref<ITemplateMgr> FStore;
  std::string FGroup, FStartName, FSavedName;
};

}  // namespace korvi
