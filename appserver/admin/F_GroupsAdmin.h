#pragma once
// The groups administration page: the groups of the application's users (the system groups
// among them), with adding, editing and removing through the group dialog (name, description,
// members and the group's rights).

#include <QPushButton>
#include <QTreeWidget>

#include <functional>

#include "appserver/admin/F_User.h"
#include "ui/T_HtmlReport.h"

namespace korvi {

class TGroupsAdminFrame : public TxFrame {
public:
  TGroupsAdminFrame(QWidget* aParent, const TAdminContext& aContext);
  std::string Caption() const { return "Správa skupin uživatelů"; }
  std::string StatusText() const;
  // False when the groups cannot be read (no store): the page is dropped.
  bool Activate() { return FContext.Store != nullptr; }
  void Update() { Refresh(); }
  // Reads the list again, keeping the focused group when it is still there.
  void Refresh();
  // The identifier of the focused row; 0 when none.
  std::uint32_t FocusedGroup() const;
  void EditGroup();
  void AddGroup();
  // After the question the focused group goes (its members and rights with it).
  void RemoveGroup();
  // "Seznam skupin uživatelů": the listed groups in numbered rows, as an HTML report; the report
  // is given to Show (by default the report window).
  void ReportGroups();
  // The configuration of every member of the focused group at once.
  void ConfigureGroup();
  // The users whose groups hold aGroup.
  std::vector<std::uint32_t> MembersOf(std::uint32_t aGroup) const;
  std::function<void(THtmlReport&)> OnShowReport;

  bool Changed = false;
  bool Updating = false;
  QTreeWidget* brwGroups;
  QPushButton *actEditGroup, *actAddGroup, *actRemoveGroup, *actConfigureGroup, *actReportGroups;

protected:
  bool eventFilter(QObject* aObject, QEvent* aEvent) override;

private:
  void UpdateActions();
  TAdminContext FContext;
};

}  // namespace korvi
