#pragma once
// "Uživatelské panely nástrojů": the editor of the user's own toolbars. On the left the toolbars
// with their buttons, groups, separators and labels; on the right every command offered by
// category, which a double click (or Enter) or dragging it onto the left tree adds to the
// definition. Dragging inside the left tree rearranges it; dragging a node onto the right tree
// removes it.

#include <functional>

#include "dbaccess/tables/F_TemplateDlg.h"
#include "shell/gui/R_EditorDrag.h"
#include "shell/gui/R_GuiEditors.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace korvi {

class TCustomToolBarsEdi : public TTemplateDlg {
  Q_OBJECT
public:
  TCustomToolBarsEdi(QWidget* Owner, TEditorActions Actions);

  void SetTemplateData(const std::string& Data) override;
  std::string GetTemplateData() override;
  void UpdateCaption() override;
  void UpdateControls();

  void A_AddToolbarExecute();
  void A_AddSubmenuExecute();
  void A_AddSeparatorExecute();
  void A_AddLabelExecute();
  void A_DeleteExecute();
  void A_IconDeleteExecute();
  void A_RenameExecute();
  // The focused command of the right tree into the definition (first child of a focused toolbar,
  // else after the focused node).
  void AddActionExecute();

  // The drops of the two trees' drags (the mouse gestures end in these).
  // Inside the definition: false when the drop is not allowed (onto itself or its own content, a
  // toolbar onto anything but a toolbar, no target).
  bool MoveNode(QTreeWidgetItem* Node, QTreeWidgetItem* Target, TEditorDropPos Pos);
  // A command of the right tree into the definition at the drop; false without a drop position.
  bool DropAction(QTreeWidgetItem* Action, QTreeWidgetItem* Target, TEditorDropPos Pos);

  QTreeWidget* Tree() const { return FTree; }
  QTreeWidget* ActionsTree() const { return FActions; }
  QAction* A_AddToolbar() const { return FA_AddToolbar; }
  QAction* A_AddSubmenu() const { return FA_AddSubmenu; }
  QAction* A_AddSeparator() const { return FA_AddSeparator; }
  QAction* A_AddLabel() const { return FA_AddLabel; }
  QAction* A_Delete() const { return FA_Delete; }
  QAction* A_IconDelete() const { return FA_IconDelete; }
  QAction* A_Rename() const { return FA_Rename; }

  // A one-field question (false when cancelled or, for a required field, left empty); a dialog
  // unless replaced.
  std::function<bool(const std::string& Title, const std::string& Field, bool Required, std::string& Text)> AskText;

protected:
  void FormShow() override;

private:
  bool Ask(const std::string& Title, const std::string& Field, bool Required, std::string& Text);
  QTreeWidgetItem* NewNode(const TCustomToolNode& Node);
  // After the focused node, or as the first child of a focused toolbar.
  void InsertAtFocus(QTreeWidgetItem* Item);
  TCustomToolNode NodeOf(QTreeWidgetItem* Item) const;

  TEditorActions FActionList;
  QTreeWidget* FTree;
  QTreeWidget* FActions;
  QAction* FA_AddToolbar;
  QAction* FA_AddSubmenu;
  QAction* FA_AddSeparator;
  QAction* FA_AddLabel;
  QAction* FA_Delete;
  QAction* FA_IconDelete;
  QAction* FA_Rename;
};

}  // namespace korvi
