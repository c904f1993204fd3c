#pragma once
// The browser of archived actions: the actions of a database's change archive that a filter
// picks, newest first, with who made them, when, what and how much they changed.

#include <QDialog>
#include <string>

class QTableWidget;

namespace korvi {

class TArchiveActDlg : public QDialog {
  Q_OBJECT
public:
  // TableName is the archive's name without its suffix ("Archive": "Archive_Act" and
  // "Archive_Db"); Filter a condition on the action table written by the program.
  TArchiveActDlg(QWidget* Parent, const std::string& Database, const std::string& TableName,
                 const std::string& Filter, const std::string& Caption);
  // Shows the actions modally; false when the archive could not be read.
  static bool Execute(const std::string& Database, const std::string& TableName, const std::string& Filter,
                      const std::string& Caption);

  bool Loaded() const { return FLoaded; }
  QTableWidget* Grid() const { return FGrid; }

private:
  bool Load(const std::string& Database, const std::string& TableName, const std::string& Filter);

  QTableWidget* FGrid = nullptr;
  bool FLoaded = false;
};

}  // namespace korvi
