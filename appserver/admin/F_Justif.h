#pragma once
// Who holds a right, as a list: the justifications frame lists users and groups (a group with
// its member users below it, grey); the picker lets the administrator choose some of given
// users and groups; the justification dialog picks the users and groups a right is granted to.

#include <QPushButton>
#include <QTreeWidget>

#include <cstdint>
#include <vector>

#include "appserver/admin/F_User.h"
#include "appserver/rights/T_Rights.h"
#include "ui/T_xForm.h"

namespace korvi {

class TJustifFrame : public TxFrame {
public:
  TJustifFrame(QWidget* aParent, IAccountStore* aStore);

  TJustificationArray Justifications() const { return FJustifications; }
  // Rebuilds the list: users before groups, each kind by name ignoring case.
  void SetJustifications(const TJustificationArray& aValue);
  // The selected entries of the top level in the order they were selected (members under a
  // group do not count).
  TJustificationArray Selected() const;
  int SelectedCount() const { return static_cast<int>(Selected().size()); }

  QTreeWidget* vstJustif;

private:
  void SelectionChanged();
  IAccountStore* FStore;
  TJustificationArray FJustifications;
  std::vector<QTreeWidgetItem*> FSelectionOrder;
};

class TfrmUserGroupSelect : public TxForm {
public:
  TfrmUserGroupSelect(QWidget* aOwner, IAccountStore* aStore, std::vector<std::uint32_t> aUsers,
                      std::vector<std::uint32_t> aGroups);
  // Shows the given users and groups; on "OK" both lists become the selected ones and the
  // answer is true; "Návrat" leaves them as they were.
  static bool Execute(IAccountStore* aStore, std::vector<std::uint32_t>& aUsers, std::vector<std::uint32_t>& aGroups);

  TJustifFrame* JustifFrame;
  QPushButton *btnOK, *btnCancel;
  std::vector<std::uint32_t> FUsers, FGroups;
};

class TfrmJustif : public TxForm {
public:
  TfrmJustif(QWidget* aOwner, IAccountStore* aStore, const TJustificationArray& aJustifications);
  // Shows the entries; true with the selected ones when confirmed.
  static bool Execute(IAccountStore* aStore, const TJustificationArray& aJustifications,
                      TJustificationArray& aSelected);

  TJustifFrame* JustifFrame;
  QPushButton *btnOK, *btnCancel;
  TJustificationArray Result;

protected:
  bool eventFilter(QObject* aWatched, QEvent* aEvent) override;
};

}  // namespace korvi
