#pragma once
// The users log ("Deník uživatelů"): the account journal's lines, newest first, each with its
// time, message, the user's login name, the workstation's address and name.

#include <QTreeWidget>

#include "appserver/accounts/T_Accounts.h"
#include "ui/T_xForm.h"

namespace korvi {

class TfrmUsersLog : public TxForm {
public:
  TfrmUsersLog(QWidget* aOwner, IAccountStore& aStore);
  // Shows the journal of aStore modally.
  static void Execute(IAccountStore& aStore);

  QTreeWidget* brwLog;
};

}  // namespace korvi
