#pragma once
// TFastDeleteDlg: removes at once, without undo and without the change archive, every drawable
// object of the chosen kinds on the chosen levels of one application file, with their document
// links, their locks and their database records. Checking both roots empties the file of its
// drawable objects by clearing whole tables.
//
// The dialog reaches the vector layer (its application and the work file's levels) through
// GrfAdminHooks(); the action module sets it.

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

#include "dbaccess/T_JIV.h"
#include "layers/grf/S_GRFFile.h"
#include "layers/grf/appinterface/I_GrfAppLayer.h"
#include "layers/grf/admin/R_GrfAdminHooks.h"

class QTreeWidget;
class QTreeWidgetItem;
class QCheckBox;
class QPushButton;

namespace korvi {


// What one deletion removes: the drawable kinds 1 to 9 and the levels.
struct TFastDeleteChoice {
  std::vector<std::uint8_t> Kinds;
  std::vector<std::uint16_t> Levels;
};

class TFastDeleteDlg : public QDialog {
public:
  // Opens the file (never creating it) after the application's check of the tool on this table;
  // a refusal or a file that does not open is a message and no dialog.
  static void Execute(const TJivFullName& Name);

  TFastDeleteDlg(const Ref<IGrfFile>& File, QWidget* Owner = nullptr);
  ~TFastDeleteDlg() override;

  // "Ok": checks the choice, asks, deletes; the dialog is accepted only when the deletion ran to
  // its end.
  void OkBtnClick();

  // Both trees' roots checked: every drawable object, the whole document-link table, every lock of
  // the table and the whole database part of every registered level the work file knows. False
  // when interrupted.
  bool DeleteAll();
  // The chosen kinds on the chosen levels, phase by phase. False when interrupted.
  bool DeletePartial(const TFastDeleteChoice& Choice);
  // The checked (not mixed) kinds and levels, roots excluded, in tree order.
  TFastDeleteChoice Checked() const;
  // The number of objects the partial deletion of the choice removes.
  int ChoiceCount(const TFastDeleteChoice& Choice) const;

  QTreeWidget* KindTree() const { return FKindTree; }
  QTreeWidget* LevelTree() const { return FLevelTree; }
  QCheckBox* CalcChk() const { return FCalcChk; }
  QPushButton* OkBtn() const { return FOkBtn; }
  QPushButton* CancelBtn() const { return FCancelBtn; }
  const Ref<IGrfFile>& GrfFile() const { return FGrfFile; }

protected:
  void showEvent(QShowEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  void BuildTrees();
  Ref<ILayerGrfApp> Layer() const;
  Ref<IGrfAppInterfaceEx> App() const;

  Ref<IGrfFile> FGrfFile;
  QTreeWidget* FKindTree = nullptr;
  QTreeWidget* FLevelTree = nullptr;
  QCheckBox* FCalcChk = nullptr;
  QPushButton* FOkBtn = nullptr;
  QPushButton* FCancelBtn = nullptr;
  bool FShown = false;
};

}  // namespace korvi
