#pragma once
// TCodeChangesDlg ("Aplikování uložených změn číselníkových položek"): the stored change files
// ("_CHG_" + name) of a database with their number of changes and date; the user picks one to
// apply to an attached file, or deletes one.

#include <QDialog>

#include <string>
#include <vector>

#include "base/T_Common.h"

class QPushButton;
class QTreeWidget;

namespace korvi {

struct TCodeChangesFileInfo {
  std::string Name;  // without "_CHG_"
  int Count = 0;
  TDateTime Created = 0;
};

// The change files of Database, in the order the database lists them; tables that do not open as
// change files are left out.
std::vector<TCodeChangesFileInfo> ListCodeChangesFiles(const std::string& Database);

class TCodeChangesDlg : public QDialog {
public:
  TCodeChangesDlg(const std::string& Database, QWidget* Owner = nullptr);

  // Modal; true when confirmed (Name: the focused file, empty when none).
  static bool Execute(const std::string& Database, std::string& Name);

  void Fill();
  // "Vymazat uložený soubor": asks, deletes the focused file's table.
  void DeleteBtnClick();
  void UpdateButtons();
  std::string FocusedName() const;

  QTreeWidget* Tree() const { return FTree; }
  QPushButton* OkBtn() const { return FOkBtn; }
  QPushButton* CancelBtn() const { return FCancelBtn; }
  QPushButton* DeleteBtn() const { return FDeleteBtn; }

private:
  std::string FDatabase;
  QTreeWidget* FTree = nullptr;
  QPushButton* FOkBtn = nullptr;
  QPushButton* FCancelBtn = nullptr;
  QPushButton* FDeleteBtn = nullptr;
};

}  // namespace korvi
