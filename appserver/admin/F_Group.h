#pragma once
// The group dialog: creates, edits or removes one group of users (name, description, members,
// rights) and writes the account store in one transaction. A system group keeps its name.

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

#include "appserver/admin/F_User.h"

namespace korvi {

class TfrmGroup : public TxForm {
public:
  TfrmGroup(QWidget* aOwner, const TAdminContext& aContext, TModifyMode aMode, std::uint32_t aGroupID);
  // dmDELETE shows no form: after the question the group goes with its memberships, its rights
  // and a users-info record marked deleted; true also when the question was declined.
  static bool Execute(const TAdminContext& aContext, TModifyMode aMode, std::uint32_t& aGroupID);

  // "OK": the checks, then the group and its members are written; false keeps the dialog open.
  bool Confirm();
  std::uint32_t GroupID() const { return FGroupID; }
  std::uint32_t* ResultID = nullptr;

  QTabWidget* Pages;
  QLineEdit *edtName, *edtDescription;
  QListWidget *lsbUsers, *lsbMembers;
  QPushButton *sbtAddUsers, *sbtRemoveUsers, *btnOK, *btnCancel;
  // The page "Nastavení práv", there when the context has the rights registry.
  TRightsFrame* RightsFrame = nullptr;
  // "Historie": who made the group and when, who changed it last and when (the change only when
  // there was one after the creation).
  QLineEdit *edtCreationUser, *edtCreationTime, *edtUpdateUser, *edtUpdateTime;

private:
  bool Refuse(const std::string& aText, QWidget* aFocus);
  TAdminContext FContext;
  TModifyMode FMode;
  std::uint32_t FGroupID;
  TGroupAccount FGroup;
};

}  // namespace korvi
