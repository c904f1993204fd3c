#pragma once
// TGrfInfoDlg: "Tabulka připojených aplikačních souborů", the administration desk of the files
// attached to the vector layer. One row a file with the result of opening it with its stored
// password and a summary of its content; its commands attach and detach files, rebuild the table
// from the graphic files of the layer's database, switch the display of files, run the file
// operations of TGrfFileAdmin and open the editors of one file.
//
// The dialog keeps no data of its own: the list of files, their display flags and passwords are
// the layer's live configuration (GrfAdminHooks().Layer); the editors come through
// GrfAdminHooks().Editors.

#include "ui/T_xForm.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "dbaccess/T_JIV.h"
#include "layers/grf/admin/S_GrfFileAdmin.h"
#include "ui/T_DlgCommands.h"

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace korvi {

// One row: the file's name, whether the rebuild attached it, the result of opening it and its
// content.
struct TGrfInfoRow {
  std::string Name;
  bool Added = false;
  TJivError Error;
  std::int32_t ObjectCount = 0;
  std::vector<std::uint16_t> Levels;
  TDroKinds Kinds = 0;
  std::int64_t Size = 0;
  TVersion MinVersion, MaxVersion;
};

// The texts of the columns.
std::string GrfInfoKindsText(TDroKinds Kinds);
std::string GrfInfoLevelsText(const std::vector<std::uint16_t>& Levels);
std::string GrfInfoSizeText(std::int64_t Size);
std::string GrfInfoVersionText(const TGrfInfoRow& Row);

class TGrfInfoDlg : public TxForm {
public:
  // Checks the right "Tools\Grf\Files\InfoTable", shows the dialog modally and refreshes the
  // program's commands afterwards.
  static void Execute();
  // The table as the layer opens it: the layer lets go of the files it holds for an operation and
  // the graphic-object cache is emptied before, since the dialog renames, deletes and packs whole
  // files; afterwards the cache is emptied again and the active file, the layer display tool
  // window and the active-level toolbar follow what the dialog changed.
  static void Browse();

  explicit TGrfInfoDlg(QWidget* Owner = nullptr);
  ~TGrfInfoDlg() override;

  void LoadFiles();
  void UpdateControls();

  // The commands by their names ("A_Refresh", "CreateMnu", "LevelsMnu", ...).
  QAction* Command(const std::string& Name) const;
  QTreeWidget* Tree() const { return FTree; }
  QLabel* Status() const { return FStatus; }
  // The row of a file, none when the table shows none.
  const TGrfInfoRow* Row(const std::string& Name) const;
  QTreeWidgetItem* Item(const std::string& Name) const;
  std::vector<std::string> Names() const;
  // The file operations, whose boxes and progress lines the tests may redirect.
  TGrfFileAdmin& Admin() { return FAdmin; }

  // The commands (also reached through Command(...)->trigger()).
  void RefreshExecute();
  void InsertExecute();
  void RemoveExecute();
  void ReportExecute();
  void CfgExecute();
  void CreateExecute();
  void DeleteExecute();
  void RenameExecute();
  void DuplicateExecute();
  void ChangePasswordExecute();
  void AdoptExecute();
  void PackExecute();
  void DbExecute();
  void CodeChangesExecute();
  void RenewInfoExecute();
  void InfoExecute();
  void EditorExecute(const std::string& Item);
  void SetVisibility(int Mode);  // 0 toggle, 1 set, 2 clear

  // The report of A_Report as its lines.
  std::vector<std::string> ReportLines() const;

protected:
  // The column layout (widths and order) is kept with the dialog's placement.
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;

private:
  void FillRow(TGrfInfoRow& Row, const Ref<IGrfFile>& File);
  void ShowRow(QTreeWidgetItem* Item, const TGrfInfoRow& Row);
  void AddItem(const TGrfInfoRow& Row, bool Checked);
  void SortRows();
  void FocusChanged();
  void ItemChanged(QTreeWidgetItem* Item, int Column);
  // The focused row's name (the first selected one when none has the focus).
  std::string FocusedName() const;
  std::vector<std::string> SelectedNames() const;
  std::string LayerDatabase() const;
  bool HasRight(const std::string& Path) const;
  // The old password as the user typed it, or its MD5 digest when the file holds that; false
  // after the open error box.
  bool AcceptOldPassword(const std::string& Name, std::string& Password);

  TGrfFileAdmin FAdmin;
  QMenuBar* FMenu = nullptr;
  QMenu* FEditMenu = nullptr;
  QTreeWidget* FTree = nullptr;
  QLabel* FStatus = nullptr;
  TDlgCommands FCommands;
  std::map<std::string, TGrfInfoRow> FRows;
  std::string FFocusedTable;
  bool FLoading = false;
  bool FShown = false;
};

}  // namespace korvi
