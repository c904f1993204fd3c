#pragma once
// TOpenTableDlg: choosing a table, or several tables of one database, from the databases of a
// database session. Databases are listed first, their tables when a database row is expanded;
// with table identities read, tables of kinds the caller does not want are left out; a table
// that wants a password asks for it (and for every other table of the database that takes the
// same one); with creation allowed, the name of a new table may be typed.

#include <string>
#include <vector>

#include "dbaccess/JIV.h"
#include "ui/T_xForm.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace korvi {

class TOpenTableDlg : public TxForm {
public:
  TOpenTableDlg(QWidget* Owner, const Ref<IjivSession>& Session);

  template <class T = TOpenTableDlg>
  static bool Execute(const std::string& SessionName, std::string& DatabaseName, std::string& TableName,
                      std::string& Password, bool DatabaseLock, TjivFileTypes FileTypes, bool ReadTableInfo,
                      bool AllowCreateTable) {
    TJivFullName t = TJivFullName::Make(DatabaseName, TableName, Password);
    if (!Execute<T>(SessionName, t, DatabaseLock, FileTypes, ReadTableInfo, AllowCreateTable)) return false;
    DatabaseName = t.DatabaseName;
    TableName = t.TableName;
    Password = t.Password;
    return true;
  }
  template <class T = TOpenTableDlg>
  static bool Execute(const std::string& SessionName, TJivFullName& Table, bool DatabaseLock, TjivFileTypes FileTypes,
                      bool ReadTableInfo, bool AllowCreateTable) {
    const Ref<IjivSession> session = FindSession(SessionName);
    if (!session) return false;
    if (AllowCreateTable && !DatabaseLock) {
      // New tables are offered only inside one given database.
      RefuseCreateWithoutDatabase();
      return false;
    }
    T dlg(MainForm(), session);
    dlg.Setup(Table, DatabaseLock, FileTypes, ReadTableInfo, AllowCreateTable, false);
    if (!dlg.ShowModalEx()) return false;
    Table = dlg.FTable;
    return true;
  }
  // Several tables of one database: true with at least one chosen, otherwise Tables is emptied.
  template <class T = TOpenTableDlg>
  static bool Execute(const std::string& SessionName, const std::string& DatabaseName, std::vector<TJivFullName>& Tables,
                      bool DatabaseLock, TjivFileTypes FileTypes, bool ReadTableInfo) {
    Tables.clear();
    const Ref<IjivSession> session = FindSession(SessionName);
    if (!session) return false;
    T dlg(MainForm(), session);
    dlg.Setup(TJivFullName::Make(DatabaseName, "", ""), DatabaseLock, FileTypes, ReadTableInfo, false, true);
    if (!dlg.ShowModalEx() || dlg.FTables.empty()) return false;
    Tables = dlg.FTables;
    return true;
  }

  void OkBtnClick();
  QTreeWidget* Tree() const { return FTree; }
  QLineEdit* TableEdit() const { return FEdtTable; }
  QLineEdit* PasswordEdit() const { return FEdtPassword; }
  QPushButton* OkButton() const { return FOkBtn; }
  QWidget* CreatePanel() const { return FCreatePanel; }
  // The status bar: one text, or the three panels joined by "|".
  std::string StatusText() const;

protected:
  // The password of a protected table: true when confirmed.
  virtual bool AskPassword(const std::string& TableName, std::string& Password);
  void showEvent(QShowEvent* Event) override;

private:
  struct TRow {
    std::string Name;
    bool IsDatabase = false;
    std::string DatabaseName;
    std::string Password;
    bool Listed = false;
    std::string Path;
    TjivTableInfo Info = EmptyJivTableInfo;
    TJivError Error;
  };
  static Ref<IjivSession> FindSession(const std::string& SessionName);
  static void RefuseCreateWithoutDatabase();
  void Setup(const TJivFullName& Table, bool DatabaseLock, TjivFileTypes FileTypes, bool ReadTableInfo,
             bool AllowCreateTable, bool MultiSelect);
  void FormShow();
  QTreeWidgetItem* AddDatabaseRow(const std::string& Name);
  QTreeWidgetItem* AddTableRow(QTreeWidgetItem* Parent, const TRow& Row);
  void TreeExpanding(QTreeWidgetItem* Item);
  void TreeFocusChanged(QTreeWidgetItem* Item);
  void AskPasswords(QTreeWidgetItem* Item);
  void UpdateLook(QTreeWidgetItem* Item);
  TRow* RowOf(QTreeWidgetItem* Item);

  Ref<IjivSession> FSession;
  bool FDatabaseLock = false;
  TjivFileTypes FFileTypes;
  bool FMultiSelect = false;
  TJivFullName FTable;
  std::vector<TJivFullName> FTables;
  bool FReadTableInfo = false;
  bool FAllowCreateTable = false;
  std::vector<std::unique_ptr<TRow>> FRows;

  QTreeWidget* FTree = nullptr;
  QWidget* FCreatePanel = nullptr;
  QLineEdit* FEdtTable = nullptr;
  QLineEdit* FEdtPassword = nullptr;
  QPushButton* FOkBtn = nullptr;
  QPushButton* FCancelBtn = nullptr;
  QLabel* FStatus[3] = {};
};

}  // namespace korvi
