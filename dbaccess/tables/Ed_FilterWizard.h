#pragma once
// TFilterWizardDlg: the editor of a list browser's filter. The browser's columns stand as a tree
// with the conditions each column offers below it; checking a condition asks for its value, and
// every applied change composes the filter text again into the memo beside the tree, where it may
// also be typed by hand. The result is a filter template whose data keep the text, its Czech
// description and the checked conditions with their values, so that the same state shows again.

#include <functional>
#include <string>
#include <vector>

#include "base/T_Wizard.h"
#include "dbaccess/tables/F_TemplateDlg.h"
#include "dbaccess/tables/R_FilterConditions.h"

class QPlainTextEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace korvi {

// The value of a condition whose entry is a selection of another part of the program (map
// layers, users, companies, the application's special filters): returns 1 when chosen (Value,
// Text or Filter of Working written), 0 when cancelled, -1 when this hook does not serve the type.
using TFilterSelectHook =
    std::function<int(QWidget* Owner, const TWizardField& Wizard, TjivFieldType FieldType, TFilterCondition& Working)>;
void SetFilterSelectHook(TFilterSelectHook Hook);
// The selection a register serves for the columns of one of its own types (the street register
// for streets and crossings), asked before the program's hook; an empty hook withdraws it. The
// crossing columns, otherwise typed as numbers, take the chosen number and its description.
void SetFilterSelectTypeHook(TWizardDataType Type, TFilterSelectHook Hook);

class TFilterWizardDlg : public TTemplateDlg {
  Q_OBJECT
public:
  explicit TFilterWizardDlg(QWidget* Owner = nullptr);
  ~TFilterWizardDlg() override;

  // Runs the wizard on Filter for the browser GroupeName; true when confirmed, Filter then
  // holding the access, name and data of the result.
  static bool Execute(const std::string& GroupeName, const TjivFields& Fields, const TWizardFields& Wizards,
                      TTemplateCfg& Filter);
  // The stored filter text resolved for this moment (day and rectangle words).
  static TFilterPrecompiled FilterPrecompile(const std::string& Filter) { return korvi::FilterPrecompile(Filter); }

  // The columns, before the dialog runs.
  void SetFields(const TjivFields& Fields, const TWizardFields& Wizards);

  void SetTemplateData(const std::string& Data) override;
  std::string GetTemplateData() override;
  void UpdateCaption() override;
  void LoadTemplates() override;

  QTreeWidget* Tree() const { return FTree; }
  QPlainTextEdit* FilterEdi() const { return FFilterEdi; }
  // The memo's text was typed by hand (it is not the composition of the checked conditions).
  bool Original() const { return FOriginal; }
  // The description of the checked conditions, or the typed text itself.
  std::string Description() const;
  // The tree item of a column (by field name) and of one of its conditions (by name, any depth).
  QTreeWidgetItem* FieldItem(const std::string& FieldName) const;
  QTreeWidgetItem* ConditionItem(const std::string& FieldName, const std::string& Name) const;

  // A double click on a condition: a checked one asks its value again, an unchecked one is checked.
  void TreeDblClick(QTreeWidgetItem* Item);

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

  // Value entry of a condition just checked; Working holds copies of its Text, Value and Filter.
  // False cancels the check.
  virtual bool EnterValue(const TFilterField& Field, TFilterCondition& Working);
  // The input dialogs of the value entry (titled with the column's caption).
  virtual bool AskInteger(const std::string& Title, const std::string& Prompt, std::int64_t Min, std::int64_t Max,
                          std::int64_t& Value);
  virtual bool AskFloat(const std::string& Title, const std::string& Prompt, double Min, double Max, int Decimals,
                        double& Value);
  virtual bool AskText(const std::string& Title, const std::string& Prompt, int MaxLength, std::string& Value);
  // Kind 0 date, 1 time, 2 date and time.
  virtual bool AskDateTime(const std::string& Title, const std::string& Prompt, int Kind, TDateTime& Value);
  virtual bool AskDaysHours(const std::string& Title, const std::string& Prompt, std::int64_t& Days,
                            std::int64_t& Hours);
  // The question before typed text is replaced by a composition.
  virtual bool AskDropTyped();

private:
  struct TCondRef {
    int Field = -1;                  // index into FModel
    TFilterCondition* Cond = nullptr;
  };
  TCondRef RefOf(QTreeWidgetItem* Item) const;
  void AddConditionItems(QTreeWidgetItem* Parent, int Field, TFilterConditions& Conds, const Ref<IXmlNode>& Stored);
  void ShowItem(QTreeWidgetItem* Item);
  void UpdateFieldMark(QTreeWidgetItem* Item);
  void ItemChanged(QTreeWidgetItem* Item);
  void ApplyCheck(QTreeWidgetItem* Item, bool Checked);
  void Recompose();
  void FilterEdiChange();

  TjivFields FFields;
  TWizardFields FWizards;
  std::vector<TFilterField> FModel;   // the offered columns in the tree's order
  std::vector<int> FModelField;       // their indices into FFields
  QTreeWidget* FTree = nullptr;
  QPlainTextEdit* FFilterEdi = nullptr;
  bool FLoading = false;
  bool FOriginal = false;
  bool FSettingText = false;
};

}  // namespace korvi
