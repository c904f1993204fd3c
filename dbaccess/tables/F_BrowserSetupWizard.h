#pragma once
// TBrowserSetupWizardDlg: the editor of a list setup (which columns a list browser shows, in
// which order, under which caption, how wide, how aligned, coded values decoded or not), saved as
// a template of the list setups of one browser.

#include <functional>
#include <string>
#include <vector>

#include "base/T_Wizard.h"
#include "dbaccess/tables/F_TemplateDlg.h"
#include "dbaccess/tables/R_TemplateData.h"

class QTreeWidget;
class QTreeWidgetItem;
class QKeySequence;

namespace korvi {

class TBrowserSetupWizardDlg : public TTemplateDlg {
  Q_OBJECT
public:
  explicit TBrowserSetupWizardDlg(QWidget* Owner = nullptr);
  ~TBrowserSetupWizardDlg() override;

  static bool Execute(const std::string& GroupeName, const TjivFields& Fields, const TWizardFields& Wizards,
                      TTemplateCfg& Setup);
  // The dialog's columns, before it runs.
  void SetFields(const TjivFields& Fields, const TWizardFields& Wizards);

  void SetTemplateData(const std::string& Data) override;
  std::string GetTemplateData() override;
  void UpdateCaption() override;
  void LoadTemplates() override;

  // The rows as they stand, top to bottom.
  TBrowserSetupRows Rows() const;
  QTreeWidget* Tree() const { return FTree; }
  QMenu* PopupMnu() const { return FPopupMnu; }
  QAction* PopupAction(const char* Name) const;
  bool Codable(int Field) const;

  // The grid's commands on the selected rows.
  void VisibilityMnuClick();
  void ShowHide(bool Visible);
  void WideThin(int Delta);
  void Align(int Alignment);
  void Coded(bool TrueValue);
  void EditMnuClick();
  void TreeColumnDblClick(QTreeWidgetItem* Item, int Column);
  // Moves the selected rows before Target (a row that is not selected); false otherwise.
  bool MoveSelectedTo(QTreeWidgetItem* Target);
  // An edited cell's new value (caption, width or alignment text).
  void ChangeEditedValue(QTreeWidgetItem* Item, int Column, const QString& Value);

protected:
  void FormShow() override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  TBrowserSetupRow& RowOf(QTreeWidgetItem* Item);
  void ShowRow(QTreeWidgetItem* Item);
  std::vector<QTreeWidgetItem*> SelectedItems() const;
  QAction* AddPopup(const char* Name, const std::string& Caption, const QKeySequence& Key, int Image,
                    std::function<void()> Click);

  TjivFields FFields;
  TWizardFields FWizards;
  std::vector<TBrowserSetupRow> FRowOfField;  // by field index
  QTreeWidget* FTree = nullptr;
  QMenu* FPopupMnu = nullptr;
};

}  // namespace korvi
