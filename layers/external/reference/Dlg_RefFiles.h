#pragma once
// TRefFilesDlg: "Tabulka připojených referenčních souborů", the list of the drawings attached to
// the reference layer with their use switch, password mark, connection, object count, kinds,
// levels, size and object versions. Its commands rebuild the list from the graphic files of the
// layer's database, attach a file by hand, detach files, recompute a file's summary, edit a file's
// colour palette and its display settings, and print the list. Changes go into the layer's
// configuration in memory (stored with the user's settings).
//
// TLayerRefActions: the layer's action module, the command "Referenční soubory ..." in "Nástroje",
// and the rights of the layer's commands.

#include <QAction>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "dbaccess/T_JIV.h"
#include "layers/external/reference/S_LayerRef.h"
#include "layers/grf/admin/Ed_GrfInfoDlg.h"
#include "ui/T_DlgCommands.h"
#include "ui/T_xForm.h"

class QLabel;
class QMenu;
class QMenuBar;
class QTreeWidget;
class QTreeWidgetItem;
class TMapGUI;

namespace korvi {

class IRightsMgr;
class IRightsReg;
class TMapGUI;

// The rights of the layer's commands.
constexpr const char* RefTableRight = "Tools\\Ref\\Table";
constexpr const char* RefImportGrfRight = "Tools\\Ref\\Import\\Grf";
constexpr const char* RefImportDgnRight = "Tools\\Ref\\Import\\DGN";
constexpr const char* RefImportShpRight = "Tools\\Ref\\Import\\Shp";
constexpr const char* RefDeleteRight = "Tools\\Ref\\Delete";
constexpr const char* RefExternalDbRight = "Tools\\Ref\\EditObjLinkDbTable";
constexpr const char* RefPaletteRight = "Tools\\Ref\\EditObjPalette";
constexpr const char* RefRenewInfoRight = "Tools\\Ref\\RenewFileInfo";

// Whether the logged-in user holds the right (no rights manager: no right).
bool RefHasRight(const std::string& Key);

// What the dialog needs of the program around it; unset, the size is 0 and nothing is redrawn.
struct TRefFilesHooks {
  std::function<std::int64_t(const std::string& Database, const std::string& Table)> TableSize;
  // The layer display tool window shows the files in use again.
  std::function<void()> LayerDisplayChanged;
};
TRefFilesHooks& RefFilesHooks();

class TRefFilesDlg : public TxForm {
public:
  // Checks the table right, then shows the dialog over the layer's configuration.
  static bool Execute(const Ref<TLayerRefCfg>& Cfg, TLayerRef* Layer = nullptr);

  TRefFilesDlg(QWidget* Owner, const Ref<TLayerRefCfg>& Cfg);
  // The layer whose services delete a file; without one "Smazat ..." is not offered.
  void SetLayer(TLayerRef* Layer) {
    FLayer = Layer;
    UpdateActionStates();
  }
  ~TRefFilesDlg() override;

  void FillList();
  void UpdateActionStates();
  QAction* Command(const std::string& Name) const;
  QTreeWidget* Tree() const { return FTree; }
  QLabel* Status() const { return FStatus; }
  QMenuBar* MenuBar() const { return FMenu; }
  const TGrfInfoRow* Row(const std::string& Name) const;
  QTreeWidgetItem* Item(const std::string& Name) const;
  std::vector<std::string> Names() const;
  std::vector<std::string> ReportLines() const;

  void RefreshExecute();
  void InsertExecute();
  void RemoveExecute();
  void ReportExecute();
  void CfgExecute();
  void RenewInfoExecute();
  void DeleteExecute();
  void PaletteExecute();
  void ImportShpExecute();
  void ImportDgnExecute();
  void ImportGrfExecute();
  void SetVisibility(int Mode);  // 0 toggle, 1 set, 2 clear

protected:
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;

private:
  void OpenRow(TGrfInfoRow& Row, const std::string& Password);
  void ShowRow(QTreeWidgetItem* Item, const TGrfInfoRow& Row);
  void AddItem(const TGrfInfoRow& Row, bool Checked);
  void SortRows();
  void FocusChanged();
  void ItemChanged(QTreeWidgetItem* Item, int Column);
  std::vector<std::string> SelectedNames() const;

  Ref<TLayerRefCfg> FCfg;
  TLayerRef* FLayer = nullptr;
  QMenuBar* FMenu = nullptr;
  QMenu* FFileMenu = nullptr;
  QMenu* FImportMenu = nullptr;
  QMenu* FEditMenu = nullptr;
  QTreeWidget* FTree = nullptr;
  QLabel* FStatus = nullptr;
  TDlgCommands FCommands;
  std::map<std::string, TGrfInfoRow> FRows;
  std::string FFocusedTable;
  bool FLoading = false;
  bool FShown = false;
};

class TLayerRefActions : public TMapActionModule {
public:
  static constexpr const char* StaticClassName = "TLayerRefActions";
  TLayerRefActions(QObject* Owner, TMapGUI* GUI, const Ref<TLayerRef>& Layer);

  QAction* A_RefTable;

  void Activate() override;
  void UpdateActions() override;
  void RegisterRights(const Ref<IRightsReg>& Rights) override;
  void RefreshRights(const Ref<IRightsMgr>& Rights) override;
  void RefTableExecute();
  // The reference part of "Vyhledat": one command per attached file in use, which lists the
  // file's objects and shows the chosen ones on the map; hidden while no file is in use. Build
  // rebuilds the main menu (not needed while the modules activate: the menu is built after).
  void UpdateLocalizationActions(bool Build);
  const std::vector<QAction*>& LocalizationActions() const { return FLocActions; }

private:
  TMapGUI* FGUI;
  std::vector<QAction*> FLocActions;
  // Not held: the layer outlives the GUI's modules of its log-in.
  TLayerRef* FLayer;
};

// Registers the action module with the GUI manager of the log-in being made (once per manager,
// before it activates).
void RegisterRefActions(TLayerRef& Layer);

}  // namespace korvi
