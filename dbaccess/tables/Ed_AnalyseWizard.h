#pragma once
// TAnalyseWizardDlg: the editor of an analysis of a list browser's records. The columns that can
// be analysed stand in three lists: still available, grouping (each with its sort order, a
// subtotal switch and a class width) and summarised (each with its sort order and kind of
// summary). Columns move between the lists by buttons and by dragging; the definition is saved as
// an analysis template, which the browser evaluates into its report.

#include <string>
#include <vector>

#include "base/T_Wizard.h"
#include "dbaccess/tables/F_TemplateDlg.h"
#include "dbaccess/tables/R_Analyse.h"

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace korvi {

class TAnalyseWizardDlg : public TTemplateDlg {
  Q_OBJECT
public:
  explicit TAnalyseWizardDlg(QWidget* Owner = nullptr);
  ~TAnalyseWizardDlg() override;

  // Runs the wizard on Analyse for the browser GroupeName; true when confirmed.
  static bool Execute(const std::string& GroupeName, const TjivFields& Fields, const TWizardFields& Wizards,
                      TTemplateCfg& Analyse);
  // The columns, before the dialog runs.
  void SetFields(const TjivFields& Fields, const TWizardFields& Wizards);

  void SetTemplateData(const std::string& Data) override;
  std::string GetTemplateData() override;
  void UpdateCaption() override;
  void LoadTemplates() override;
  // The two checks of the grouping before the base closes the dialog.
  void OkBtnClick() override;

  QTreeWidget* DbTree() const { return FDbTree; }
  QTreeWidget* AgrTree() const { return FAgrTree; }
  QTreeWidget* SumTree() const { return FSumTree; }
  QPushButton* Button(const char* Name) const;
  // The items of a list, top to bottom.
  std::vector<TAnalyseItem> Items(QTreeWidget* Tree) const;
  // The node of a column (by field name) in a list; null when it is not there.
  QTreeWidgetItem* ItemOf(QTreeWidget* Tree, const std::string& FieldName) const;

  // Moves the selected nodes of Source into Target before Before (null: at the end).
  void MoveFields(QTreeWidget* Source, QTreeWidget* Target, QTreeWidgetItem* Before);
  // Moves the selection of a list onto Target: before it when it lies before them, else after it.
  void MoveSelection(QTreeWidget* Tree, QTreeWidgetItem* Target);
  // A double click on a cell (the sort order, subtotal, interval or kind of summary).
  void ColumnDblClick(QTreeWidget* Tree, QTreeWidgetItem* Item, int Column);
  // Writes an edited interval back into its node.
  void SetInterval(QTreeWidgetItem* Item, double Value);
  // The interval of a grouping column can be edited (its column's summary takes classes).
  bool IntervalEditable(QTreeWidgetItem* Item) const;

private:
  TAnalyseItem ItemData(QTreeWidgetItem* Item) const;
  void SetItemData(QTreeWidgetItem* Item, const TAnalyseItem& Data);
  QTreeWidgetItem* AddNode(QTreeWidget* Tree, const TAnalyseItem& Data, QTreeWidgetItem* Before = nullptr);
  void ShowNode(QTreeWidget* Tree, QTreeWidgetItem* Item);
  bool Eligible(int Field) const;
  std::string Caption(int Field) const;
  void Reorder(QTreeWidget* Tree, int How);  // 0 top, 1 up, 2 down, 3 bottom
  QTreeWidget* MakeTree(const char* Name, const QStringList& Headers, const std::string& Hint);

  TjivFields FFields;
  TWizardFields FWizards;
  QTreeWidget* FDbTree = nullptr;
  QTreeWidget* FAgrTree = nullptr;
  QTreeWidget* FSumTree = nullptr;
  std::vector<QPushButton*> FButtons;
};

}  // namespace korvi
