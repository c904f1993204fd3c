#pragma once
// The dialogs of the application's sharings. TSharingTableDlg ("Správa sdílených souborů") lists
// the sharings of the table "SfgInfo" with their use switches; it holds the table lock while it is
// open, so one user at a time edits the list, and writes the whole list only on "OK". Its rows are
// edited by TSharingDlg ("Nastavení sdílení"): the sharing's graphic files with their passwords and
// display settings, the attribute tables (plain tables or queries) with their levels and database
// masks, and the four supporting tables. ".sgf" files are read and written from the table dialog;
// both directions show what they will write and ask before writing.
//
// TLayerSgfActions: the layer's action module, the command "Správa sdílených souborů ..." at the
// end of "Nástroje", and its right.

#include <QAction>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "config/T_MapCfgStorage.h"
#include "dbaccess/T_JIV.h"
#include "layers/external/sharing/R_SgfDefinition.h"
#include "layers/external/sharing/S_LayerSgfCfg.h"
#include "layers/external/sharing/S_SgfTableEdit.h"
#include "layers/grf/S_GRFFileCfg.h"
#include "shell/gui/MapGUI.h"
#include "ui/T_xForm.h"

class QLineEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace korvi {

class IRightsMgr;
class IRightsReg;
class INVLevels;
class TLayerSgf;

constexpr const char* SgfEditSharingRight = "Tools\\Sgf\\EditSharing";
// The template group of the sharings' database masks.
constexpr const char* SgfMaskGroup = "SGF";

bool SgfHasRight(const std::string& Key);
bool SgfAppModuleEnabled(int Module);

// The definition of one sharing.
class TSharingDlg : public TxForm {
public:
  struct TGrfRow {
    TSgfTable Table;
    TJivError Error;
    bool Opened = false;
    Ref<IGrfFileCfg> Cfg;
    Ref<INVLevels> Levels;  // empty when the file did not open
  };
  struct TSupportRow {
    TSgfTable Table;
  };

  TSharingDlg(QWidget* Owner, const std::string& Title, const Ref<TMapCfgStorage>& Cfg,
              const std::vector<std::string>& OtherSharingTitles);

  // Shows the dialog; confirmed: true, Title the new name and Cfg rewritten in place. Cancelled:
  // false, both unchanged.
  static bool Execute(std::string& Title, const Ref<TMapCfgStorage>& Cfg,
                      const std::vector<std::string>& OtherSharingTitles);

  // "OK": false (the dialog stays open) for an empty or taken name.
  bool OkBtnClick();
  const std::string& Title() const { return FTitle; }

  // The graphic files page.
  void AddGrfTables(const std::vector<TJivFullName>& Tables);
  void SetGrfPassword(const std::vector<int>& Rows, const std::string& Password);
  void DeleteGrfRows(const std::vector<int>& Rows);
  void GrfAddClick();
  void GrfPasswordClick();
  void GrfDeleteClick();
  void GrfConfigureClick();
  // The attribute tables page.
  void AddDatTables(const std::vector<TJivFullName>& Tables);
  void DatAddClick();
  void DatDeleteClick();
  void DatMaskClick();
  // The supporting tables page.
  void SetSupport(int Kind, const TSgfTable& Table);
  void SupportEditClick();
  void SupportDeleteClick();
  void SupportPasswordClick();

  std::vector<TGrfRow>& GrfRows() { return FGrf; }
  std::vector<TSgfDatEntry>& DatRows() { return FDat; }
  std::array<TSupportRow, SgfSupportCount>& SupportRows() { return FSupport; }
  // The rows selected in a list, as indices into the rows above.
  std::vector<int> Selected(QTreeWidget* Tree) const;
  // The level text of an attribute row as its list shows it.
  std::string DatLevelText(const TSgfDatEntry& Row) const;
  std::string DatDatabaseText(const TSgfDatEntry& Row) const;

  QLineEdit* edtName = nullptr;
  QTabWidget* Pages = nullptr;
  QTreeWidget* GrfTree = nullptr;
  QTreeWidget* trvDat = nullptr;
  QTreeWidget* SupportTree = nullptr;
  QPushButton* btnGrfPassword = nullptr;
  QPushButton* btnGrfAdd = nullptr;
  QPushButton* btnGrfConfigure = nullptr;
  QPushButton* btnGrfDelete = nullptr;
  QPushButton* btnDatAdd = nullptr;
  QPushButton* btnDatDelete = nullptr;
  QPushButton* btnDatMask = nullptr;
  QPushButton* btnSupEdit = nullptr;
  QPushButton* btnSupDelete = nullptr;
  QPushButton* btnSupPassword = nullptr;

  void RefreshGrf();
  void RefreshDat();
  void RefreshSupport();
  void UpdateButtons();

protected:
  // The questions and choices the dialog asks; the tests answer them.
  virtual bool Ask(const std::string& Text);
  virtual bool AskPassword(const std::string& Title, const std::string& Field, int Width, std::string& Password);
  virtual bool ChooseTables(const std::string& Database, TjivFileTypes Types, bool Several,
                            std::vector<TJivFullName>& Tables);
  virtual bool EditSql(std::string& Sql);
  // The database-mask designer: true when it saved the mask (MaskName then its name).
  virtual bool DesignMask(const std::string& Group, std::string& MaskName, const std::string& Password,
                          const std::string& TableNameOrSql, const std::string& DatabaseName,
                          const std::string& SessionName);

private:
  void OpenGrfRow(TGrfRow& Row);
  void DatItemChanged(QTreeWidgetItem* Item, int Column);
  void DatDoubleClicked(QTreeWidgetItem* Item, int Column);
  TGrfRow* FocusedGrf();

  // Answers the files' levels (from the graphic-object cache) as the layer does, so that the
  // settings saved here list the file's levels.
  Ref<TLayerSgfCfg> FHost;
  std::string FTitle;
  Ref<TMapCfgStorage> FCfg;
  std::vector<std::string> FOtherSharingTitles;
  std::vector<TGrfRow> FGrf;
  std::vector<TSgfDatEntry> FDat;
  std::array<TSupportRow, SgfSupportCount> FSupport;
  bool FFilling = false;
};

// The list of the application's sharings.
class TSharingTableDlg : public TxForm {
public:
  explicit TSharingTableDlg(QWidget* Owner, TSgfTableEdit& Edit);

  // Opens and locks the table, shows the dialog and writes the list on "OK". False when the
  // table could not be opened or locked (the user was told) or the dialog was cancelled.
  static bool Execute();

  void FillList();
  void UpdateButtons();
  // The row index of the focused item, -1 for none.
  int FocusedRow() const;
  void FocusRow(int Row);
  std::vector<std::string> Names() const;

  void EditClick();
  void AddClick();
  void DeleteClick();
  void ImportClick();
  void ExportClick();
  // "OK": the rows in list order go to the table.
  bool OkClick();

  // An import from the file's bytes: shows what it will write and writes after the user agrees.
  bool ImportBytes(const std::string& Bytes, const std::string& FileName);
  // The export of the focused row into the file; the user sees the lines first.
  bool ExportTo(const std::string& FileName, bool WithPasswords);

  QTreeWidget* Tree = nullptr;
  QPushButton* btnEdit = nullptr;
  QPushButton* btnAdd = nullptr;
  QPushButton* btnDelete = nullptr;
  QPushButton* btnImport = nullptr;
  QPushButton* btnExport = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;

protected:
  virtual bool Ask(const std::string& Text);
  // The confirmation with a remembered answer (the masks' deletion).
  virtual bool Confirm(const std::string& Key, const std::string& Text);
  // Shows what an import or export will write; true to go on.
  virtual bool ShowPlan(const std::string& Title, const std::vector<std::string>& Lines);
  virtual bool EditRow(std::string& Title, const Ref<TMapCfgStorage>& Cfg, const std::vector<std::string>& Others);
  virtual std::string ChooseFile(bool Save);
  virtual bool AskWithPasswords();
  virtual std::string AskName(const std::string& Proposed);

private:
  void ItemChanged(QTreeWidgetItem* Item, int Column);
  TSgfTableEdit& FEdit;
  bool FFilling = false;
};

class TLayerSgfActions : public TMapActionModule {
public:
  static constexpr const char* StaticClassName = "TLayerSgfActions";
  TLayerSgfActions(QObject* Owner, TMapGUI* GUI, TLayerSgf* Layer);

  QAction* A_EditSharing;

  void Activate() override;
  void UpdateActions() override;
  void RegisterRights(const Ref<IRightsReg>& Rights) override;
  void RefreshRights(const Ref<IRightsMgr>& Rights) override;
  void EditSharingExecute();

private:
  TMapGUI* FGUI;
  TLayerSgf* FLayer;
};

// Registers the action module with the GUI manager of the log-in being made.
void RegisterSgfActions(TLayerSgf& Layer);

}  // namespace korvi
