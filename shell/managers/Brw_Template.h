#pragma once
// The template browser: every stored template of the templates' database (common ones and the
// private ones of every user) with the focused one's content beside the list, and the deletion
// of a template where the template rights allow it. The settings menu's "Šablony ..." opens it.
//
// This unit speaks the tables library's template names; it is compiled on its own, away from
// the map view's contract of saved-view templates, which declares names of the same kind.

#include <cstdint>
#include <functional>
#include <string>

#include "dbaccess/tables/F_Browser.h"
#include "dbaccess/tables/S_Template.h"

class QAction;
class QPlainTextEdit;

namespace korvi {

// One row of the template table as the browser decides about it.
struct TTemplateRow {
  TTemplateMode Mode = tmFilter;
  std::string GroupName;
  std::uint32_t User = 0;  // 0: a common template
  std::string Name;
};

// What deleting a row asks: the level (private with an owner, else common), the right, the
// question or the refusal, and how the row goes (through the store for common templates, by its
// own record for a private one).
struct TTemplateDeletePlan {
  TTemplateAccess Access = tacCommon;
  bool Allowed = false;
  std::string Question;  // "Smazat <kind> <name>?"
  std::string Refusal;   // "Nemáte právo odebrat soukromou|společnou šablonu <name>"
  bool ByRecord = false;
};
TTemplateDeletePlan PlanTemplateDelete(const TTemplateRow& Row, ITemplateMgr* Store);
// The kind's display name.
std::string TemplateModeTitle(TTemplateMode Mode);

class TTemplateBrw : public TBrowserDlg {
public:
  explicit TTemplateBrw(QWidget* Owner = nullptr);
  ~TTemplateBrw() override;

  // Opens the table "Template" of the templates' database and shows the browser; the error box
  // when the table does not open.
  static void Execute();

  // "Zrušit": the focused template, after the right's check and the question.
  void DeleteClick();
  QPlainTextEdit* Memo() const { return FMemo; }
  QAction* DeleteAction() const { return FDeleteAction; }
  QAction* DeletePopupAction() const { return FDeletePopupAction; }
  // The table the browser shows (set before it runs).
  Ref<ITemplateFile> FFile;
  // The question's answer (the question box unless replaced).
  std::function<bool(const std::string& Text)> Ask;

  // The browser over a template table that is already open.
  static void Run(TTemplateBrw& Dlg, const Ref<ITemplateFile>& File);

protected:
  void UpdateActions() override;
  // Every time the columns are set up they widen to their heading and their texts (the kinds'
  // names are long), so that none is cut.
  void UpdateSetupStatus() override;
  void StoredProcedure(const void* Rec, int FieldIndex, const std::string& FieldName, TjivValue& Value) override;

private:
  bool FocusedRow(TTemplateRow& Row, std::string* Data);
  void FocusChanged();

  QPlainTextEdit* FMemo = nullptr;
  QAction* FDeleteAction = nullptr;
  QAction* FDeletePopupAction = nullptr;
};

}  // namespace korvi
