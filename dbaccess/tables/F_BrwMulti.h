#pragma once
// TbrwMulti: the list browser in which the user marks any number of records with check boxes.
// The marks are records of a second data source, the selection table, which the caller owns and
// reads afterwards; the browser only adds and deletes records there (a record of the list is
// marked when the selection table finds its primary-key values). Run through Execute or Select
// it is an ordinary browser; through MultiExecute or MultiSelect it is in multi mode.

#include <memory>
#include <string>

#include "dbaccess/tables/F_Browser.h"

class QAction;
class QMenu;

namespace korvi {

class TbrwMulti : public TBrowserDlg {
public:
  explicit TbrwMulti(QWidget* Owner = nullptr);
  ~TbrwMulti() override;

  // Single mode: the base browser with the selection column never shown.
  template <class T = TbrwMulti>
  static void Execute(const Ref<IjivDataSource>& DataSource, const TWizardFields& Wizards,
                      const std::string& BrowserName, const std::string& ConfigName, const std::string& BrowserCaption) {
    T dlg(MainForm());
    dlg.InternalExecute(DataSource, Wizards, BrowserName, ConfigName, BrowserCaption);
  }
  template <class T = TbrwMulti>
  static bool Select(const Ref<IjivDataSource>& DataSource, const TWizardFields& Wizards,
                     const std::string& BrowserName, const std::string& ConfigName, const std::string& BrowserCaption,
                     void* Rec) {
    T dlg(MainForm());
    return dlg.InternalSelect(DataSource, Wizards, BrowserName, ConfigName, BrowserCaption, Rec);
  }
  // Multi mode over the list and the selection table.
  template <class T = TbrwMulti>
  static void MultiExecute(const Ref<IjivDataSource>& DataSource, const Ref<IjivDataSource>& SelectDataSource,
                           const TWizardFields& Wizards, const std::string& BrowserName, const std::string& ConfigName,
                           const std::string& BrowserCaption) {
    T dlg(MainForm());
    dlg.InternalMultiExecute(DataSource, SelectDataSource, Wizards, BrowserName, ConfigName, BrowserCaption);
  }
  // True when confirmed; confirming with nothing marked marks the focused record.
  template <class T = TbrwMulti>
  static bool MultiSelect(const Ref<IjivDataSource>& DataSource, const Ref<IjivDataSource>& SelectDataSource,
                          const TWizardFields& Wizards, const std::string& BrowserName, const std::string& ConfigName,
                          const std::string& BrowserCaption) {
    T dlg(MainForm());
    return dlg.InternalMultiSelect(DataSource, SelectDataSource, Wizards, BrowserName, ConfigName, BrowserCaption);
  }

  // "Zobrazovat jen vybrané záznamy" and the three commands of the grid's menu.
  void SelectClick();
  void SelectAllClick();
  void InvertAllClick();
  void DeselectAllClick();
  // Marks or unmarks a row as the user's check box does.
  void SetNodeSelected(PVirtualNode Node, bool Selected);
  bool IsNodeSelected(PVirtualNode Node);

  bool MultiMode() const { return FMultiMode; }
  bool ShowingSelected() const;
  bool HeaderChecked() const;
  int SelectFieldColumn() const { return FSelectFieldColumn; }
  QAction* SelectAction() const { return FSelectAction; }
  QAction* SelectAllAction() const { return FSelectAllAction; }
  QAction* InvertAllAction() const { return FInvertAllAction; }
  QAction* DeselectAllAction() const { return FDeselectAllAction; }
  QMenu* SelectMenu() const { return FSelectMenu; }

protected:
  // The selection column is drawn, not answered by the handler: the base's handler as it stands.
  bool StoredProcedureOwnFields() const override { return typeid(*this) == typeid(TbrwMulti); }
  void InternalExecute(const Ref<IjivDataSource>& DataSource, const TWizardFields& Wizards,
                       const std::string& BrowserName, const std::string& ConfigName, const std::string& BrowserCaption);
  bool InternalSelect(const Ref<IjivDataSource>& DataSource, const TWizardFields& Wizards,
                      const std::string& BrowserName, const std::string& ConfigName, const std::string& BrowserCaption,
                      void* Rec);
  virtual void ChangeDataSource(const Ref<IjivDataSource>& DataSource);
  virtual void InternalMultiExecute(const Ref<IjivDataSource>& DataSource, const Ref<IjivDataSource>& SelectDataSource,
                                    const TWizardFields& Wizards, const std::string& BrowserName,
                                    const std::string& ConfigName, const std::string& BrowserCaption);
  virtual bool InternalMultiSelect(const Ref<IjivDataSource>& DataSource, const Ref<IjivDataSource>& SelectDataSource,
                                   const TWizardFields& Wizards, const std::string& BrowserName,
                                   const std::string& ConfigName, const std::string& BrowserCaption);

  void LoadConfiguration(IMapCfgStorage& Cfg, const std::string& Section) override;
  void SaveConfiguration(IMapCfgStorage& Cfg, const std::string& Section) override;
  bool CheckWizardFields(const Ref<IjivDataSource>& DataSource, const TWizardFields& Wizards) override;
  void RestartRecordCounter() override;
  void UpdateSelectionStatus() override;
  void UpdateActions() override;

  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

  // The list's data source (the base's bound source is the selection while only it is shown).
  Ref<IjivDataSource> FListSource;
  Ref<IjivDataSource> FSelectDataSource;
  Ref<IjivTable> FSelectTable;
  bool FMultiMode = false;
  int FSelectFieldColumn = -1;
  void SetShowingSelected(bool Value);

private:
  // Runs Body with the multi-mode sources prepared and always lets go of them.
  template <class F>
  auto WithSelection(const Ref<IjivDataSource>& DataSource, const Ref<IjivDataSource>& SelectDataSource, F Body);
  TWizardFields ModeWizards(const TWizardFields& Wizards) const;
  void SetupSelectColumn();
  void MultiShow();
  void RestoreListSource();
  // The selection's record count under the browser's filter; -1 when the selection refuses it.
  int FilteredSelectionCount();
  bool RecordSelected(const void* Rec);
  bool SelectRecord(const void* Rec);
  bool DeselectRecord(const void* Rec);
  void SetHeaderChecked(bool Checked);
  void AfterMarksChanged();
  void AfterListMarksChanged();
  void WholeListPass(bool Invert);
  // The list's count as the record counter found it; -1 while unknown.
  long long CounterListCount();

  QAction* FSelectAction = nullptr;
  QAction* FSelectAllAction = nullptr;
  QAction* FInvertAllAction = nullptr;
  QAction* FDeselectAllAction = nullptr;
  QMenu* FSelectMenu = nullptr;
  TjivStoredProcedure FOldSelectStoredProc;
  bool FSelectHooked = false;
  std::shared_ptr<TbrwMulti*> FMultiSelf;
};

}  // namespace korvi
