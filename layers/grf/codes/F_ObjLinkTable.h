#pragma once
// TfrmObjLinkTable: the window of one link table of a graphic file (links to definition files,
// external databases or documentation stores). It lists the links with the live check of each,
// and adds, changes, renames and removes links, sets and removes their sharing passwords, points
// them at the file's own database, drops the links whose tables are gone and prints the list.
// Every edit goes at once to the working copy of the link table and to its row; only OK keeps it:
// the file form writes it under the link-table object's lock (the run of S_ObjLinkTableEdit),
// the in-memory form hands it back to its caller.
//
// The questions (identifier, password, the table chosen) come in through hooks whose defaults are
// the program's input and table dialogs; the tests answer them with their own values.

#include <QTreeWidgetItem>

#include <functional>
#include <string>
#include <vector>

#include "dbaccess/T_JIV.h"
#include "layers/grf/codes/S_ObjLinkTableEdit.h"
#include "ui/T_xForm.h"

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTreeWidget;

namespace korvi {

// One row: a link with the result of its check.
class TLinkTableItem : public QTreeWidgetItem {
public:
  std::string Ident, Database, Table, Password;
  TJivError Check;
  // The link's table exists (in its own database or the file's).
  bool Exists = false;
  // Identifier, database then table, table; the password and the check compare equal.
  bool operator<(const QTreeWidgetItem& Other) const override;
};

class TfrmObjLinkTable : public TxForm {
public:
  TfrmObjLinkTable(TLinkFrmType LinkType, const std::string& DatabaseName, QWidget* Owner = nullptr);
  ~TfrmObjLinkTable() override;

  // The link table stored in the graphic file: true when confirmed with OK and written.
  static bool Execute(TLinkFrmType LinkType, const std::string& DatabaseName, const std::string& TableName,
                      const std::string& Password);
  // A link table held by the caller (DatabaseName stands for the file's database, TableName names
  // it in the title): true when confirmed; the caller's object then holds the edited links.
  static bool Execute(TLinkFrmType LinkType, const std::string& DatabaseName, const Ref<INVLinkTable>& aObjLinkTable,
                      const std::string& TableName = "");
  // Runs with every window the class opens instead of its modal run (the tests drive it from
  // here and close it with done()); the program leaves it empty.
  static std::function<void(TfrmObjLinkTable& Dlg)>& RunHook();

  // The working copy and the file's table name (empty for the in-memory form): the rows are made.
  void SetWork(const Ref<INVLinkTable>& Work, const std::string& TableName);
  const Ref<INVLinkTable>& Work() const { return FWork; }
  TLinkFrmType LinkType() const { return FLinkType; }

  // --- the commands
  void NewFile();
  void AddFiles();
  void EditLink();
  void RemoveFiles();
  void RenameLink();
  void ReportLinkTable();
  void SetDatabaseAsGrFile();
  void SetPassword();
  void RemovePassword();
  void SetIdenticalDatabase();
  void RemoveInvalidLinks();
  void UpdateActionStates();
  // "actNewFile", "actAddFiles", ... by name.
  QAction* Action(const std::string& Name) const;

  // The live check of a link in the database given (the file's when the link names none).
  TJivError TestLink(const std::string& Database, const std::string& Table, const std::string& Password);
  // Whether the table exists in the default session.
  bool TableExists(const std::string& Database, const std::string& Table);

  QTreeWidget* Tree() const { return FTree; }
  std::vector<TLinkTableItem*> Rows() const;
  std::vector<TLinkTableItem*> SelectedRows() const;
  TLinkTableItem* FocusedRow() const;
  TLinkTableItem* RowOf(const std::string& Ident) const;
  std::string StatusText() const;
  QPushButton* OkBtn() const { return FOkBtn; }
  QPushButton* CancelBtn() const { return FCancelBtn; }

  // --- questions
  // A text asked in the input dialog (title, field title, the text, password character or 0).
  std::function<bool(const std::string& Title, const std::string& Field, std::string& Text, char PasswordChar)> AskText;
  // One table (its database fixed with DatabaseLock; new tables allowed with AllowCreate).
  std::function<bool(TJivFullName& Table, bool DatabaseLock, bool AllowCreate)> ChooseTable;
  // Several tables of one database, starting in Database.
  std::function<bool(const std::string& Database, std::vector<TJivFullName>& Tables)> ChooseTables;
  // The report page (title and body lines); unset: the report window.
  std::function<void(const std::string& Title, const std::vector<std::string>& Body)> ShowReport;

private:
  void CreateActions();
  QAction* NewAction(const char* Name, const char* Caption, const char* Hint, const QKeySequence& Key,
                     std::function<void()> Run);
  TLinkTableItem* AddLinkNode(const std::string& Ident, const std::string& Database, const std::string& Table,
                              const std::string& Password);
  // Checks the row's link again and paints it.
  void Recheck(TLinkTableItem* Row);
  void Paint(TLinkTableItem* Row);
  std::string RowDatabase(const TLinkTableItem* Row) const;
  std::string StartDatabase() const;
  void UpdateFileCount();
  void HeaderClicked(int Column);
  std::string TypeName() const { return LinkTypeName(FLinkType); }
  TjivFileTypes TableKinds() const;

  TLinkFrmType FLinkType;
  std::string FDatabaseName, FTableName;
  Ref<INVLinkTable> FWork;
  QTreeWidget* FTree = nullptr;
  QLabel* FStatus = nullptr;
  QPushButton* FOkBtn = nullptr;
  QPushButton* FCancelBtn = nullptr;
  QMenu* FPopup = nullptr;
  std::vector<QAction*> FActions;
  int FSortColumn = 0;
};

}  // namespace korvi
