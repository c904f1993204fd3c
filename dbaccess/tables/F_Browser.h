#pragma once
// TBrowserDlg: the list browser of the system. It shows the records of any data source in the
// record grid with columns described by their definitions, sorts by the columns' indices,
// filters (the quick text filter on F2 and stored filters, always through the precompilation and
// under the filter name "BrBase"), exports to CSV by the user's right, keeps its settings per
// browser in the user's configuration ("Browser\<name>[-<configuration>]"), and runs in three
// ways: Execute (view), Select (choose one record) and Show/Hide (modeless). Record browsers of
// the system derive from it.

#include <QLabel>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <typeinfo>
#include <string>
#include <vector>

#include "base/T_Wizard.h"
#include "dbaccess/T_JivBrowser.h"
#include "ui/I_MapCfg.h"
#include "ui/T_HtmlReport.h"
#include "ui/T_xForm.h"
#include "dbaccess/tables/I_ReportHost.h"
#include "dbaccess/tables/S_Template.h"

class QPushButton;
class QToolBar;
class QMenu;
class QAction;

namespace korvi {

// The kinds whose stored value is shown through a code list or a name lookup.
bool IsCodedWizardDataType(TWizardDataType Type);

class TBrowserDlg : public TxForm {
public:
  explicit TBrowserDlg(QWidget* Owner = nullptr);
  ~TBrowserDlg() override;

  // Views the list modally.
  template <class T = TBrowserDlg>
  static void Execute(const Ref<IjivDataSource>& DataSource, const TWizardFields& Wizards,
                      const std::string& BrowserName, const std::string& ConfigName, const std::string& BrowserCaption) {
    T dlg(MainForm());
    dlg.InternalExecute(DataSource, Wizards, BrowserName, ConfigName, BrowserCaption);
  }
  // Lets the user choose one record, the list opened at the record in Rec (a buffer of nothing
  // but zeros: at its start): true with the record in Rec when confirmed; a cancelled choice
  // leaves Rec as it was.
  template <class T = TBrowserDlg>
  static bool Select(const Ref<IjivDataSource>& DataSource, const TWizardFields& Wizards,
                     const std::string& BrowserName, const std::string& ConfigName, const std::string& BrowserCaption,
                     void* Rec) {
    T dlg(MainForm());
    return dlg.InternalSelect(DataSource, Wizards, BrowserName, ConfigName, BrowserCaption, Rec);
  }
  void Show(const Ref<IjivDataSource>& DataSource, const TWizardFields& Wizards, const std::string& BrowserName,
            const std::string& ConfigName, const std::string& BrowserCaption);
  void Hide();

  // The filter: a condition in the filter language with its description, applied through the
  // precompilation under "BrBase". A condition that cannot be read or that the data source
  // refuses is shown in red and selects no records.
  void ApplyFilter(const std::string& Name, const std::string& Jiv, const std::string& Description);
  void FilterTextClick();
  void FilterClearClick();
  // Runs the filter wizard on the active filter and applies what it returns; a named filter that
  // no longer exists as a template stays applied as a private unnamed one.
  void FilterEditClick();
  // Applies a filter setting (template data with "Jiv" and "Description").
  void ApplyFilterSetting(const TTemplateCfg& Filter);
  void ExportClick();
  void OkBtnClick();
  // A stored filter of the browser's group: read from the template store and applied.
  bool FilterApplyTemplate(int Access, const std::string& Name);
  // A stored analysis of the browser's group: evaluated into a report that is then shown.
  bool AnalyseTemplateClick(int Access, const std::string& Name);
  // Runs the analysis wizard on the last analysis and evaluates what it returns into a report.
  void AnalyseMnuClick();
  // The reports of the list (the report host's templates of the browser's group), shown while
  // application module 13 is enabled and a report host is installed.
  void BuildFastReportMenu();  // the popup's rebuild before it shows
  bool RunFastReport(int Access, const std::string& Name);
  void DesignFastReport();
  void CurrentRecordClick(bool Checked);
  // A report of a data source by a given template, without the list shown (the body of Report).
  void InternalReport(const Ref<IjivDataSource>& DataSource, const TWizardFields& Wizards,
                      const std::string& BrowserName, const std::string& BrowserCaption, const TTemplateCfg& Template);
  QAction* FastReportAction() const { return FFastReportAction; }
  QMenu* FastReportMenu() const { return FFastReportMenu; }
  bool CurrentRecord() const { return FCurrentRecord; }
  const TTemplateCfg& FastReport() const { return FFastReport; }
  QMenu* FilterMenu() const { return FFilterMenu; }
  QMenu* ListMenu() const { return FListMenu; }

  // The column of the quick text filter: the last text data column on the active index; -1.
  int QuickFilterColumn();
  // " Filtr: ..." or " Chyba ve fitru: ..." of the status bar.
  std::string StatusText(int Panel) const;
  bool FilterResult() const { return FFilterResult; }
  const std::string& FilterJiv() const { return FFilterJiv; }
  TjivBrowser* Grid() const { return FGrid; }
  QAction* ExportAction() const { return FExportAction; }
  QPushButton* OkButton() const { return FOkBtn; }
  QPushButton* CancelButton() const { return FCancelBtn; }
  const std::string& Section() const { return FSection; }
  int RecordCounterId() const { return FRecordCounterId; }
  // The counter's poll (every 200 ms while shown).
  void CounterTimerTimer();
  std::vector<bool>& Uncoded() { return FUncoded; }
  const std::vector<bool>& ClipFlags() const { return FClip; }
  bool CodeSetByItems() const { return FCodeSetByItems; }
  void SetCodeSetByItems(bool Value) { FCodeSetByItems = Value; }
  static std::string MarkCaption(const std::string& Caption, bool Mark);

  // The list setup: which columns show, where, how wide, under which caption, how aligned and
  // whether coded columns are decoded. ApplySetup puts a setting on the grid; StoreSetup writes
  // the grid's columns back into the active setting, which then has no name.
  void ApplySetup(const TTemplateCfg& Setup);
  void StoreSetup();
  // The width that shows a column title whole, with room for the sort mark.
  int TitleWidth(const std::string& Caption) const;
  const TTemplateCfg& ActiveSetup() const { return FSetup; }
  // The header menu's commands on a column (the field's index).
  void SetupHideField(int Column);
  void SetupShowAllField();
  void SetupBringFront(int Column);
  void SetupBringBack(int Column);
  void SetupWideField(int Column);
  void SetupThinField(int Column);
  void SetupAlign(int Column, int Alignment);
  void SetupCoded(int Column, bool Coded);
  // A hidden column shown at the end, or at the place of the column AtColumn.
  void SetupAddField(int Field);
  void SetupInsertField(int Field, int AtColumn);
  // Asks for the column's new caption.
  void SetupRenameField(int Column);
  // The "Nastavení" menu's commands.
  void SetupVisibilityClick(int Field);
  void SetupSetIndexClick(const std::string& Index);
  bool SetupApplyClick(int Access, const std::string& Name);
  void SetupDefaultClick();
  // Runs the list setup wizard on the active setup and applies what it returns.
  void SetupEditClick();
  // The column header's menu for the column under the mouse (HeaderOutside: past every column).
  static constexpr int HeaderOutside = -2;
  void BuildHeaderMenu(int Column);
  void BuildSetupMenu();
  QMenu* HeaderMenu() const { return FHeaderMenu; }
  QMenu* SetupMenu() const { return FSetupMenu; }

protected:
  virtual void LoadConfiguration(IMapCfgStorage& Cfg, const std::string& Section);
  virtual void SaveConfiguration(IMapCfgStorage& Cfg, const std::string& Section);
  virtual bool CheckWizardFields(const Ref<IjivDataSource>& DataSource, const TWizardFields& Wizards);
  virtual void UpdateSelectionStatus();
  virtual void UpdateSetupStatus();
  virtual void UpdateFilterStatus();
  virtual void UpdateActions();
  virtual void UpdateCountStatus();
  // Stops the browser's counter and starts a new one for the list as it stands.
  virtual void RestartRecordCounter();
  virtual std::string GetFixedFilterText() { return {}; }
  // A confirmed choice, with the chosen record in FRec: false keeps the list open (a subclass
  // that checks more than the record's choice refuses there).
  virtual bool AcceptSelected() { return true; }
  // The filter wizard on Filter; true when confirmed.
  virtual bool RunFilterWizard(TTemplateCfg& Filter);
  // The analysis wizard on Analyse; true when confirmed.
  virtual bool RunAnalyseWizard(TTemplateCfg& Analyse);
  // The list setup wizard on Setup; true when confirmed.
  virtual bool RunSetupWizard(TTemplateCfg& Setup);
  // The subclass's fixed restriction on a data source (the grid's, after every index change).
  virtual void RangeApply(const Ref<IjivDataSource>& DataSource) {}
  virtual void StoredProcedure(const void* Rec, int FieldIndex, const std::string& FieldName, TjivValue& Value);
  // Whether StoredProcedure passes each field on from that field alone (then the data source's
  // handler keeps its word on it). Only the class itself says so: a subclass that answers fields
  // of its own says so for itself, by its own type, when it reads no other field.
  virtual bool StoredProcedureOwnFields() const { return typeid(*this) == typeid(TBrowserDlg); }
  // Whether StoredProcedure gives no value of its own, only passes fields on to the handler
  // before it (or leaves them as read): then the data source need not ask it for the fields that
  // handler never changes. By the class's own type, as above.
  virtual bool StoredProcedurePassesOn() const { return typeid(*this) == typeid(TBrowserDlg); }
  // The one-line input of the quick filter and the file of an export: true when confirmed.
  virtual bool AskText(const std::string& Title, const std::string& Prompt, std::string& Value);
  virtual bool AskExportFile(const std::string& Filter, std::string& FileName);

public:
  // The export's file name as the save dialog's answer gives it: a name typed without an
  // extension takes the chosen filter's (Pattern "*.csv"), or DefaultExt when the filter names no
  // kind ("*.*").
  static std::string WithFilterExtension(const std::string& FileName, const std::string& Pattern,
                                         const std::string& DefaultExt);

protected:
  // Shows a finished report (the report window; tests look at it instead).
  virtual void ShowReport(IHtmlReport& Report);
  // What a report of the list gets: BeforeReport may refuse it (and prepare the data source),
  // AfterReport follows every report that BeforeReport allowed.
  virtual bool BeforeReport(const Ref<IjivDataSource>& DataSource) { return true; }
  virtual void AfterReport(const Ref<IjivDataSource>& DataSource) {}
  virtual TReportDataSources GetReportDataSources() { return {}; }
  virtual TReportVariables GetReportVariables(const Ref<IjivDataSource>& DataSource);
  virtual TReportFunctions GetReportFunctions() { return {}; }
  virtual std::string ReportUserFunction(const std::string& Name, const std::vector<std::string>& Args) { return {}; }
  virtual void ReportExportAfterPrint(const std::string& TemplateName, const Ref<IStream>& Data) {}
  virtual TReportExportType GetReportExportType() { return retPDF; }

  void InternalExecute(const Ref<IjivDataSource>& DataSource, const TWizardFields& Wizards,
                       const std::string& BrowserName, const std::string& ConfigName, const std::string& BrowserCaption);
  bool InternalSelect(const Ref<IjivDataSource>& DataSource, const TWizardFields& Wizards,
                      const std::string& BrowserName, const std::string& ConfigName, const std::string& BrowserCaption,
                      void* Rec);

  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

  std::string DefaultIndexName();
  bool HasRight(const std::string& KeyPath);
  // The browser's toolbar (subclasses add their commands) and a status panel's text.
  QToolBar* Toolbar() const { return FToolbar; }
  void SetStatusPanel(int Panel, const std::string& Text);

  Ref<IjivDataSource> FDataSource;
  TWizardFields FWizards;
  std::string FBrowserName, FBrowserCaption, FSection;
  bool FSelectMode = false, FShowMode = false;
  std::vector<std::uint8_t> FRec;
  // The caller's record a choice opens at (its bytes, used only to seek while the choice runs);
  // empty for a list that opens at its start.
  std::vector<std::uint8_t> FStartRec;
  bool FUsedCodeSet = false;
  TjivStoredProcedure FOldStoredProc;
  bool FOldStoredProcOwnFields = false;
  std::vector<bool> FOldStoredProcAsked;
  std::vector<bool> FUncoded, FClip;
  std::string FFilterName, FFilterJiv, FFilterDescription;
  TTemplateAccess FFilterAccess = tacPrivate;
  std::string FFilterData;  // the active filter setting's data
  bool FFilterResult = true;
  bool FCurrentRecord = false, FListNumbered = true, FCodeSetByItems = false;
  TTemplateCfg FFastReport;  // the report template last run
  int FRecordCounterId = 0;
  TTemplateCfg FSetup;
  TTemplateCfg FAnalyse;  // the last analysis setting
  bool FSetupUpdate = false;

private:
  bool Bind(const Ref<IjivDataSource>& DataSource, const TWizardFields& Wizards, const std::string& BrowserName,
            const std::string& ConfigName, const std::string& BrowserCaption);
  void Unbind();
  void FormShow();
  void FormHide();
  void BuildFilterMenu();

  TjivBrowser* FGrid = nullptr;
  QToolBar* FToolbar = nullptr;
  QStatusBar* FStatus = nullptr;
  QLabel* FPanels[4] = {};
  QPushButton* FOkBtn = nullptr;
  QPushButton* FCancelBtn = nullptr;
  QToolButton* FFilterBtn = nullptr;
  QMenu* FFilterMenu = nullptr;
  QMenu* FListMenu = nullptr;
  QMenu* FHeaderMenu = nullptr;
  QMenu* FSetupMenu = nullptr;
  void BuildListMenu();
  TReportArgs ReportArgs(const Ref<IjivDataSource>& DataSource, bool CurrentRecordOnly);
  bool PositionOnFocused(const Ref<IjivDataSource>& DataSource);
  QAction* FFastReportAction = nullptr;
  QMenu* FFastReportMenu = nullptr;
  void ReportAnalyse(const std::string& Name, const std::string& Data);
  QAction* FExportAction = nullptr;
  bool FBound = false;
  QTimer* FCounterTimer = nullptr;
  // The hook the data source holds finds the browser gone once it is destroyed.
  std::shared_ptr<TBrowserDlg*> FSelf;
};

}  // namespace korvi
