#pragma once
// The browser of archived actions: the actions of a database's change archive that a filter
// picks, newest first, with who made them, when, what and how much they changed. The user's last
// step can be undone and redone from it; the list then shows the reversal as an action too.

#include <QDialog>
#include <string>

class QPushButton;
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
  QPushButton* UndoButton() const { return FUndo; }
  QPushButton* RedoButton() const { return FRedo; }

private:
  bool Load();
  // Undoes or redoes the archive manager's last step and reads the list again.
  void Step(bool Undo);
  // The buttons follow what the archive manager can undo and redo.
  void UpdateButtons();

  std::string FDatabase, FTableName, FFilter;
  QTableWidget* FGrid = nullptr;
  QPushButton* FUndo = nullptr;
  QPushButton* FRedo = nullptr;
  bool FLoaded = false;
};

}  // namespace korvi
