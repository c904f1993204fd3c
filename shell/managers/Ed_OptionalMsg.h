#pragma once
// The list of switched-off optional questions (those answered once with "Příště nezobrazovat"):
// the remembered entries of the user's store shown as a tree of their key paths, and the removal
// of chosen ones so that they are asked again.

#include <QDialog>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "ui/I_MapCfg.h"

class QTreeWidget;
class QTreeWidgetItem;
class QStatusBar;
class QAction;

namespace korvi {

// One remembered question: its number in the store, key and answer.
struct TOptionalMsgEntry {
  int Number = 0;
  std::string Key;
  bool Value = true;
};

// The entries "MSG0" to "MSG<Count-1>" of the section "MapMessages"; entries beyond Count are
// not part of the list whatever the store holds.
std::vector<TOptionalMsgEntry> OptionalMsgEntries(IMapCfgStorage& Cfg);
// Removes exactly the entries of Numbers; the others keep their keys and answers and are
// numbered 0 to Count - 1 again.
void OptionalMsgRemove(IMapCfgStorage& Cfg, const std::set<int>& Numbers);

// A node of the list's tree: a part of a key path; Number is the entry's number at a leaf and -1
// at a node that only groups others.
struct TOptionalMsgNode {
  std::string Text;
  int Number = -1;
  std::vector<TOptionalMsgNode> Children;
};
// The tree of the entries' keys split at "\", in key order without regard to case.
TOptionalMsgNode OptionalMsgTree(const std::vector<TOptionalMsgEntry>& Entries);

class TfrmOptionalMsg : public QDialog {
public:
  TfrmOptionalMsg(IMapCfgStorage& Cfg, QWidget* Parent = nullptr);
  // Shows the dialog modally; whether it was closed with OK.
  static bool Execute(IMapCfgStorage& Cfg, QWidget* Parent = nullptr);

  // Shows the list again from the store.
  void ShowList();
  // Removes the selected entries (a group stands for every question below it) after the
  // confirmation; answers whether something was removed.
  bool RemoveSelected();
  // The confirmation (replaceable for tests).
  std::function<bool(const std::string& Text)> OnConfirm;

  QTreeWidget* Tree() const { return FTree; }
  QStatusBar* Status() const { return FStatus; }
  QAction* RemoveAction() const { return FRemove; }

private:
  void UpdateRemoveAction();
  IMapCfgStorage& FCfg;
  QTreeWidget* FTree;
  QStatusBar* FStatus;
  QAction* FRemove;
};

}  // namespace korvi
