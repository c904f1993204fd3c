#pragma once
// "Horké klávesy": the editor of the keyboard shortcuts. On the left the keys given (key and
// command), on the right every command offered by category with its key; commands to add, change
// and remove a key (also by dragging: a command without a key onto the keys adds one, a key onto
// another exchanges their commands, a key onto the commands removes it). Its template holds only
// the keys that differ from the defaults.

#include <functional>

#include "dbaccess/tables/F_TemplateDlg.h"
#include "shell/gui/R_EditorDrag.h"
#include "shell/gui/R_GuiEditors.h"

class QTreeWidget;
class QTreeWidgetItem;
class QToolBar;

namespace korvi {

class TShortCutsEdi : public TTemplateDlg {
  Q_OBJECT
public:
  TShortCutsEdi(QWidget* Owner, TEditorActions Actions, const TDefaultShortCuts& Defaults);

  void SetTemplateData(const std::string& Data) override;
  std::string GetTemplateData() override;
  void UpdateCaption() override;
  void UpdateControls();

  void A_AddExecute();
  void A_EditExecute();
  void A_DeleteExecute();
  // Two entries exchange their commands (each key stays), after the question; the drop of an
  // entry on another.
  bool SwapEntries(QTreeWidgetItem* A, QTreeWidgetItem* B);

  QTreeWidget* Tree() const { return FTree; }
  QTreeWidget* ActionsTree() const { return FActions; }
  QAction* A_Add() const { return FA_Add; }
  QAction* A_Edit() const { return FA_Edit; }
  QAction* A_Delete() const { return FA_Delete; }

  // The one-field question for a key (false when cancelled); a dialog unless replaced.
  std::function<bool(const std::string& Title, std::string& Text)> AskKey;

protected:
  void FormShow() override;

private:
  void LoadActions();
  QTreeWidgetItem* ActionNode(const std::string& Name) const;
  QTreeWidgetItem* AddTreeEntry(TShortCut Key, QTreeWidgetItem* Action);
  void SortTree();

  TEditorActions FActionList;
  const TDefaultShortCuts& FDefaults;
  QTreeWidget* FTree;
  QTreeWidget* FActions;
  QAction* FA_Add;
  QAction* FA_Edit;
  QAction* FA_Delete;
};

}  // namespace korvi
