#pragma once
// TStnBrowser: what the street, street-lap and crossing browsers share on the system's list
// browser: the user's selection of the register's records (a table of the same structure, the
// layer's), edited by the check boxes of the "Select" column, by "Vybrat vše", "Invertovat výběr"
// and "Vyprázdnit výběr", and by the bulk statements each browser adds; the view of only the
// selected records, remembered as "Selected" in the browser's section; and the selection's count
// in the status bar. The commands act on the records that pass the browser's filter; a filter
// that could not be applied lists nothing and leaves the selection alone.

#include <QAction>
#include <QMenu>

#include <cstdint>
#include <string>

#include "dbaccess/tables/F_Browser.h"
#include "dbaccess/tables/S_JIVFile.h"
#include "layers/network/I_LayerStnRegister.h"

namespace korvi {

class TStnBrowser : public TBrowserDlg {
public:
  explicit TStnBrowser(QWidget* Owner = nullptr);
  ~TStnBrowser() override;

  void SelectAllClick();
  void InvertAllClick();
  void DeselectAllClick();
  // "Zobrazovat jen vybrané ...": on and off.
  void SelectBtnClick();
  bool OnlySelected() const { return FOnlySelected; }
  // The user's toggle of a row's check box (the grid's box already toggled).
  void RowChecked(PVirtualNode Node);
  // Whether the record is in the selection.
  bool IsSelected(const void* Rec);
  int SelectedCount();

  QAction* SelectBtn() const { return FSelectBtn; }
  QMenu* SelectMnu() const { return FSelectMnu; }
  QAction* SelectAllMnu() const { return FSelectAllMnu; }
  QAction* InvertAllMnu() const { return FInvertAllMnu; }
  QAction* DeselectAllMnu() const { return FDeselectAllMnu; }
  int SelectColumn() const { return FSelectColumn; }

protected:
  // The register's table and the selection, given before the list is shown.
  void SetTables(const Ref<IjivFile>& Table, const Ref<IjivFile>& Selection);
  const Ref<IjivFile>& Table() const { return FTable; }
  const Ref<IjivFile>& Selection() const { return FSelection; }
  // The statements of one record's check box.
  virtual std::string CheckOnSql(const void* Rec) = 0;
  virtual std::string CheckOffSql(const void* Rec) = 0;

  // Runs a statement on the selection's database; false (with the error box Error) when it
  // failed. The grid, status and actions follow with Refresh.
  bool RunSql(const std::string& Sql, const std::string& Error);
  // After a bulk command: the grid re-read, the checks, status and actions.
  void Refresh();
  // The browser's filter as the precompilation rebuilt it, for a statement's WHERE; false when a
  // filter is set that could not be used (the bulk commands then change nothing).
  bool BulkFilter(std::string& Filter) const;
  bool FilterActive() const { return !FFilterJiv.empty(); }
  // The street-network browsers open now, this one included.
  int OpenBrowsers() const;
  // A bulk command's menu item after the separator of the selection menu.
  QAction* AddSelectCommand(const char* Name, const char* Caption);
  // A toolbar command with its hint.
  QAction* AddToolCommand(const char* Name, const char* Caption);
  // The focused record (its buffer), false without one.
  bool FocusedRecord(std::vector<std::uint8_t>& Rec);

  void UpdateActions() override;
  void UpdateSelectionStatus() override;
  void RestartRecordCounter() override;
  void UpdateCountStatus() override;
  void LoadConfiguration(IMapCfgStorage& Cfg, const std::string& Section) override;
  void SaveConfiguration(IMapCfgStorage& Cfg, const std::string& Section) override;
  void showEvent(QShowEvent* Event) override;

  std::string FSelectHint;  // the SelectBtn's hint ("Zobrazovat jen vybrané ...")
  std::string FInvertCaption;  // the inversion's progress caption

private:
  void FindSpecialColumns();
  void SwitchTo(bool OnlySelected);
  void ApplyCheck(PVirtualNode Node);
  void ApplyChecks();

  Ref<IjivFile> FTable, FSelection;
  bool FOnlySelected = false;
  bool FRestoreSelected = false;
  bool FApplying = false;
  int FSelectColumn = -1;
  QAction* FSelectBtn = nullptr;
  QMenu* FSelectMnu = nullptr;
  QAction* FSelectAllMnu = nullptr;
  QAction* FInvertAllMnu = nullptr;
  QAction* FDeselectAllMnu = nullptr;
  QAction* FBulkSep = nullptr;
};

// Counts the open street-network browsers while it lives.
class TStnBrowserCount {
public:
  TStnBrowserCount();
  ~TStnBrowserCount();
  TStnBrowserCount(const TStnBrowserCount&) = delete;
  TStnBrowserCount& operator=(const TStnBrowserCount&) = delete;
  static int Open();
};

}  // namespace korvi

namespace korvi {

// One column of a register's column set: the defaults are those of every browser column.
struct TStnColumn {
  const char* Name;
  TWizardDataType Type = wtUnchanged;
  TWizardVisible Visible = wvShow;
  const char* Link = "";
  bool Default = false;
  int Width = 0;
  TWizardAlignment Align = waDefault;
  TAgregationType Agg = agList;
  int Position = 0;
  bool ReadOnly = false;
  TWizardFind Find = wfNone;
  const char* Params = "";
};
TWizardFields StnColumns(std::initializer_list<TStnColumn> Columns);
// The integer value of a field of a record of the data source.
std::int32_t StnFieldInt(const Ref<IjivDataSource>& Source, const void* Rec, const char* Field);

}  // namespace korvi
