#pragma once
// TfrmSelectDb ("Volba databáze"): the databases of a database session, of which the user picks
// one or several (the SQL wizard adds them to its tree).

#include <string>
#include <vector>

#include "rtl/Interfaces.h"
#include "ui/T_xForm.h"

class QLabel;
class QTreeWidget;

namespace korvi {

class IjivSession;

class TfrmSelectDb : public TxForm {
  Q_OBJECT
public:
  TfrmSelectDb(QWidget* Owner, Ref<IjivSession> Session, bool Multi);

  // Several databases: true when confirmed, with the chosen names in the list's order.
  static bool Execute(const Ref<IjivSession>& Session, std::vector<std::string>& DatabaseNames);
  // One database (the focused row); Caption, when not empty, replaces the dialog's.
  static bool Selekce(const Ref<IjivSession>& Session, std::string& Db, const std::string& Caption);

  QTreeWidget* Tree() const { return FTree; }
  std::vector<std::string> SelectedNames() const;
  // OK: refused without a focused row ("Položka není vybrána !").
  void OkClick();

private:
  void FormShow();
  void UpdateStatus();
  Ref<IjivSession> FSess;
  QTreeWidget* FTree = nullptr;
  QLabel* FPathPanel = nullptr;
  QLabel* FCountPanel = nullptr;
};

}  // namespace korvi
