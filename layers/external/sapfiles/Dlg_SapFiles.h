#pragma once
// TSapFilesDlg: "Tabulka připojených sdílených aplikací", the graphic files of other applications
// attached to the shared application files layer, each with its use switch, owning application,
// password mark, connection, object count, kinds, levels, size and object versions. Its commands
// attach a file of another application's database, detach files, open a file's settings, test
// the owning application's sharing library and print the table. Changes go into the layer's
// configuration in memory (stored with the user's settings).
//
// TLayerSapActions: the layer's action module, the command "Sdílené aplikace ..." at the end of
// "Nástroje" and the submenu "Sdílené aplikace" of "Vyhledat", through which the owning
// application chooses or finds one of its objects for the map.

#include <QAction>

#include <functional>
#include <string>
#include <vector>

#include "layers/external/sapfiles/S_LayerSap.h"
#include "ui/T_DlgCommands.h"
#include "ui/T_xForm.h"

class QLabel;
class QMenu;
class QMenuBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace korvi {

class IRightsMgr;
class IRightsReg;
class TMapGUI;

// The rights of the layer's commands.
constexpr const char* SapTableRight = "Tools\\Sap\\Table";
constexpr const char* SapLocalizeRight = "Localization\\Sap";

bool SapHasRight(const std::string& Key);

// What the dialog and the module ask of the application server; unset members take the
// application-server client's answers. The owner of a database is SapAppIdentHook's.
struct TSapServerHooks {
  std::function<std::string()> AppIdentList;  // identifiers separated by ","
  std::function<std::string()> OwnAppIdent;
  std::function<std::string(const std::string& AppIdent)> AppDatabaseOf;
  std::function<std::string(const std::string& AppIdent)> AppTitleOf;
  std::function<std::int64_t(const std::string& Database, const std::string& Table)> TableSize;
};
TSapServerHooks& SapServerHooks();
std::string SapAppTitleOf(const std::string& AppIdent);

// The row of one attached file.
struct TSapFileRow {
  std::string AppTitle;
  std::string DatabaseName;
  std::string TableName;
  bool HasPassword = false;
  TJivError Error;
  std::int32_t ObjectCount = 0;
  std::vector<std::uint16_t> Levels;
  TDroKinds Kinds = 0;
  std::int64_t Size = 0;
  TVersion MinVersion, MaxVersion;
};

class TSapFilesDlg : public TxForm {
public:
  // Checks the table right, then shows the dialog over the layer's configuration.
  static bool Execute(TLayerSap& Layer);

  TSapFilesDlg(QWidget* Owner, TLayerSap& Layer);
  ~TSapFilesDlg() override;

  void FillList();
  void UpdateActionStates();
  QAction* Command(const std::string& Name) const;
  QTreeWidget* Tree() const { return FTree; }
  QLabel* Status() const { return FStatus; }
  QMenuBar* MenuBar() const { return FMenu; }
  // The row shown for a file, none when the table shows none.
  const TSapFileRow* Row(const std::string& Database, const std::string& Table) const;
  QTreeWidgetItem* Item(const std::string& Database, const std::string& Table) const;
  std::vector<std::string> ReportLines() const;

  void InsertExecute();
  void RemoveExecute();
  void ReportExecute();
  void CfgExecute();
  void TestDllExecute();
  void SetVisibility(int Mode);  // 0 toggle, 1 set, 2 clear

protected:
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;
  // The user's choice among the applications' identifiers; empty when cancelled.
  virtual std::string ChooseApp(const std::vector<std::string>& Idents);
  // The table choice of the application's database, locked there; false when cancelled.
  virtual bool ChooseTable(const std::string& Database, std::string& Table, std::string& Password);
  virtual bool AskPassword(const std::string& Table, std::string& Password);
  virtual bool EditSettings(const Ref<IGrfFileCfg>& File);
  virtual void Info(const std::string& Text);

private:
  void OpenRow(TSapFileRow& Row, const std::string& Password);
  void ShowRow(QTreeWidgetItem* Item, const TSapFileRow& Row);
  void FocusChanged();
  void ItemChanged(QTreeWidgetItem* Item, int Column);
  int ItemFileIndex(const QTreeWidgetItem* Item) const;
  const TSapFileRow* ItemRow(const QTreeWidgetItem* Item) const;

  TLayerSap& FLayer;
  Ref<TLayerSapCfg> FCfg;
  QMenuBar* FMenu = nullptr;
  QTreeWidget* FTree = nullptr;
  QLabel* FStatus = nullptr;
  TDlgCommands FCommands;
  std::vector<TSapFileRow> FRows;
  std::string FFocusedDatabase;
  std::string FFocusedTable;
  bool FLoading = false;
  bool FShown = false;
};

// The tags of the localisation submenu's items.
constexpr int SapTagFactor = 1000000;
inline int SapEntryTag(int FileIndex, int Position) { return FileIndex * SapTagFactor + Position; }

class TLayerSapActions : public TMapActionModule {
public:
  static constexpr const char* StaticClassName = "TLayerSapActions";
  TLayerSapActions(QObject* Owner, TMapGUI* GUI, TLayerSap* Layer);

  QAction* A_SapTable;
  QAction* A_SapLocalize;

  void Activate() override;
  void UpdateActions() override;
  void RegisterRights(const Ref<IRightsReg>& Rights) override;
  void RefreshRights(const Ref<IRightsMgr>& Rights) override;
  void SapTableExecute();

  // The submenu of the files in use, built each time it opens.
  void BuildLocalizeMenu(QMenu* Menu);
  // The submenu of one file: the library's choice, its search entries and the levels it allows.
  void BuildFileMenu(QMenu* Menu, int FileIndex);
  void GrfSelectExecute(int FileIndex);
  void LevelExecute(int Tag);
  void EntryExecute(int Tag);
  // The object is shown on the map (unset: the localisation manager).
  static std::function<void(const Ref<IMapObject>&)>& LocalizeHook();

private:
  void Show(const Ref<IMapObject>& Obj);
  // The owning application of the file's database; the warning when there is none.
  std::string OwnerOf(const Ref<IGrfFileCfg>& File);
  void ShowChosen(int FileIndex, const TGrfIdt& Idt);
  TMapGUI* FGUI;
  // Not held: the layer outlives the GUI's modules of its log-in.
  TLayerSap* FLayer;
};

// Registers the action module with the GUI manager of the log-in being made.
void RegisterSapActions(TLayerSap& Layer);

}  // namespace korvi
