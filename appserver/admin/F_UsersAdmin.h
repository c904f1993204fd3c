#pragma once
// The users administration page: the list of the application's users, with adding and editing
// through the user dialog and the clearing of a user's password (the user then logs in with an
// empty password and must choose a new one).

#include <QPushButton>
#include <QTreeWidget>

#include "appserver/admin/F_User.h"

namespace korvi {

class TUsersAdminFrame : public TxFrame {
public:
  TUsersAdminFrame(QWidget* aParent, const TAdminContext& aContext);
  // The page of the administration dialog.
  std::string Caption() const { return "Správa uživatelů"; }
  std::string StatusText() const;
  // False when the users cannot be read (no store): the page is dropped.
  bool Activate();
  // Reads the users again.
  void Update() { Refresh(); }
  bool Changed = false;
  bool Updating = false;
  // Reads the list again, keeping the focused user when it is still there.
  void Refresh();
  // The identifier of the focused row; 0 when none.
  std::uint32_t FocusedUser() const;
  void EditUser();
  void AddUser();
  // Asks, clears the focused user's password, tells the result and journals it.
  void DeletePassword();

  QTreeWidget* brwUsers;
  QPushButton *actEditUser, *actAddUser, *actDeletePassword;

private:
  void UpdateActions();
  TAdminContext FContext;
};

}  // namespace korvi
