#pragma once
// TfrmSqlWizard: puts together a SELECT over the tables of the databases the session reaches. The
// user checks tables and their fields in a tree; each table after the first is joined to the
// earlier ones through the join editor; the text stands in a memo where the user may edit it by
// hand. What the wizard edits is an "sql-query" template: the query, the checked tables with their
// order, joins and fields, and the result columns, with the tables' passwords enciphered.
//
// The query stays the user's own SQL, but the wizard confirms it only when the engine's parser
// reads it as one SELECT (no second statement, no SELECT ... INTO).

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/T_JIV.h"
#include "base/T_Wizard.h"
#include "dbaccess/tables/F_TemplateDlg.h"
#include "selection/Ed_SqlJoin.h"
#include "selection/R_SqlWizardSetting.h"

class QPlainTextEdit;
class QTreeWidget;
class QTreeWidgetItem;
class QAction;

namespace korvi {

// One table of the query as the generator sees it.
struct TSqlWizardTable {
  std::string DatabaseName, TableName, Password;
  int Order = 0;               // 0: not in the query, else its place counted from 1
  std::string Join;            // the condition after ON
  bool Mixed = false;          // only some fields checked
  std::vector<std::string> CheckedFields;  // of a mixed table, in the table's order
};

// Asks the join editor for a table's condition; empty: cancelled.
using TSqlWizardJoinAsk = std::function<std::string(const TSqlJoinTable& Join, const TSqlJoinTables& Placed)>;

// The query of the tables by their order numbers 1 to MaxOrder. A table without a join gets one
// from Ask (stored in it); when Ask gives none, the table's index goes to Dropped and the text
// ends with the tables placed so far.
std::string SqlWizardQuery(std::vector<TSqlWizardTable>& Tables, int MaxOrder, const TSqlWizardJoinAsk& Ask,
                           std::vector<std::size_t>* Dropped = nullptr);

// Whether Query is one SELECT statement for the engine's parser; Error holds why not.
bool IsOneSqlSelect(const std::string& Query, std::string& Error);
// The check of the wizard's OK: empty when the query may be confirmed, else the warning.
std::string SqlWizardQueryRefusal(const std::string& Query);

// The result columns of the tables in order (Fields of a table's own, or all when it has none);
// a name already taken gets "_2", "_3", .... Open gives a table's fields, false when it does not
// open (the table is skipped).
TjivFields SqlWizardResultFields(const std::vector<TSqlWizardSettingTable>& Tables,
                                 const std::function<bool(const TSqlWizardSettingTable&, TjivFields&)>& Open);

// What the wizard needs of the program around it.
struct TSqlWizardSite {
  // The vector layer's stored password of a file (by its base name).
  std::function<std::string(const std::string& BaseName)> FilePassword;
  // The databases of the layer kinds, offered when the dialog has none stored.
  std::function<std::vector<std::string>()> LayerDatabases;
  // The join editor (the dialog by default).
  TSqlWizardJoinAsk JoinAsk;
  // The password question of a table; false when cancelled.
  std::function<bool(const std::string& Table, std::string& Password)> AskPassword;
};

class TfrmSqlWizard : public TTemplateDlg {
  Q_OBJECT
public:
  TfrmSqlWizard(QWidget* Owner, TSqlWizardSite Site = {});

  // Runs the wizard on the template; true when confirmed (access, name and data then hold it).
  static bool Execute(const std::string& TemplateGroup, TTemplateAccess& Access, std::string& Name, std::string& Data,
                      const TSqlWizardSite& Site = {});

  void SetTemplateData(const std::string& Data) override;
  std::string GetTemplateData() override;
  void OkBtnClick() override;
  void BeforeShowModal() override;

  // The tree's parts.
  QTreeWidget* Tables() const { return FTree; }
  QPlainTextEdit* SqlQuery() const { return FMemo; }
  QAction* DatabaseAddAct() const { return FAddAct; }
  QAction* DatabaseRemoveAct() const { return FRemoveAct; }
  QTreeWidgetItem* DatabaseNode(const std::string& Name) const;
  QTreeWidgetItem* TableNode(const std::string& Database, const std::string& Table) const;
  // Loads a table's fields (as expanding it does); false when it does not open.
  bool LoadFields(QTreeWidgetItem* Table);
  const std::vector<std::string>& Databases() const { return FDatabases; }
  void AddDatabases(const std::vector<std::string>& Names);
  void RemoveSelectedDatabases();
  bool Changed() const { return FChanged; }
  int MaxOrder() const { return FOrder; }

  void FillTables();

protected:
  void FormShow() override;
  void hideEvent(QHideEvent* Event) override;

private:
  void ItemChanged(QTreeWidgetItem* Item);
  void TableChecked(QTreeWidgetItem* Table, int OldState);
  void FieldChecked(QTreeWidgetItem* Field);
  void AddDatabaseNode(const std::string& Name);
  void SortDatabases();
  void Regenerate();
  void RepaintDatabase(QTreeWidgetItem* Node);
  bool OpenTable(QTreeWidgetItem* Table, TjivFields* Fields);
  std::string TablePassword(QTreeWidgetItem* Table) const;
  void SetState(QTreeWidgetItem* Item, Qt::CheckState State);
  void SyncTableState(QTreeWidgetItem* Table);
  std::vector<QTreeWidgetItem*> TableNodes() const;
  void SavePlacement();
  void RestorePlacement();

  TSqlWizardSite FSite;
  QTreeWidget* FTree = nullptr;
  QPlainTextEdit* FMemo = nullptr;
  QAction* FAddAct = nullptr;
  QAction* FRemoveAct = nullptr;
  bool FLoading = false;
  bool FCheckedLost = false;
  bool FChanged = false;
  bool FFilled = false;
  int FOrder = 0;
  std::vector<std::string> FDatabases;
  std::vector<std::pair<std::string, std::string>> FPasswords;  // base name, password
};

}  // namespace korvi
