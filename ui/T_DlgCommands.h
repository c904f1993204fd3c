#pragma once
// TDlgCommands: the named commands of a dialog, which its menus, popup menus and side buttons
// share, with the selection and display-flag commands of a list of rows. Beside it the helpers of
// such a list: a QTreeWidget of top-level rows that are known by the text of one column.

#include <functional>
#include <map>
#include <string>
#include <vector>

class QAction;
class QDialog;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;
class QWidget;

namespace korvi {

class TFormStorage;

class TDlgCommands {
public:
  // The commands' actions and buttons belong to Owner, and their handlers run in its context.
  explicit TDlgCommands(QWidget* Owner) : FOwner(Owner) {}

  // A new command named Name (its object name) with Caption; a non-empty Hint is its tool tip and
  // status tip; Handler, when set, runs when it is triggered.
  QAction* Add(const std::string& Name, const std::string& Caption, const std::string& Hint,
               std::function<void()> Handler = {});
  // The command of that name, nullptr when there is none.
  QAction* Find(const std::string& Name) const;
  // The command of that name; throws std::out_of_range when there is none.
  QAction* At(const std::string& Name) const;

  // "SelectAllMnu", "InvertAllMnu" and "ClearAllMnu" over the rows of Tree; After runs after each.
  void AddSelectionCommands(QTreeWidget* Tree, std::function<void()> After);
  // "ToogleVisibilityMnu", "SetVisibilityMnu" and "ClearVisibilityMnu": Set gets 0 (toggle),
  // 1 (set) or 2 (clear).
  void AddVisibilityCommands(std::function<void(int Mode)> Set);

  // The commands of a table of attached files: "A_Refresh", "A_Insert", "A_Remove", "A_Report"
  // and "A_Cfg" with their handlers, and "A_Close", which accepts Dialog.
  struct TFileTableHandlers {
    std::function<void()> Refresh, Insert, Remove, Report, Cfg;
  };
  void AddFileTableCommands(QDialog* Dialog, TFileTableHandlers Handlers);

  // A column of push buttons, one per command named (object name: the name and "Btn"), ending
  // with a stretch: each has its command's caption and tool tip, triggers it and follows its
  // enabled state, and its shown state too when FollowVisible.
  QVBoxLayout* ButtonColumn(const std::vector<std::string>& Names, bool FollowVisible) const;

private:
  QWidget* FOwner;
  std::map<std::string, QAction*> FCommands;
};

// A flat list of rows: no root decoration, whole rows selected, several at once, and the popup
// menu left to the owner (customContextMenuRequested).
void SetRowListBehaviour(QTreeWidget* Tree);
// The result of opening a row's file in Column: Text, dark green with the apply picture when Ok,
// red with the critical picture when not.
void ShowOpenResult(QTreeWidgetItem* Item, int Column, const std::string& Text, bool Ok);

// The first top-level row whose Column reads Text, nullptr when there is none.
QTreeWidgetItem* FindTreeRow(const QTreeWidget* Tree, int Column, const std::string& Text);
// The texts of Column of all top-level rows, in their order.
std::vector<std::string> TreeRowTexts(const QTreeWidget* Tree, int Column);
// The texts of Column of the selected top-level rows, in their order.
std::vector<std::string> SelectedTreeRowTexts(const QTreeWidget* Tree, int Column);
// Sorts the top-level rows by Column in Czech order, case aside (rows that read alike keep their
// order); the selected rows and the current row stay as they were.
void SortTreeRows(QTreeWidget* Tree, int Column);

// The column widths of Tree kept in Storage ("ColumnWidth0", ...): restored where stored, stored.
void RestoreColumnWidths(const TFormStorage& Storage, QTreeWidget* Tree);
void StoreColumnWidths(TFormStorage& Storage, const QTreeWidget* Tree);

}  // namespace korvi
