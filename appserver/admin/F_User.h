#pragma once
// The user dialog: creates or edits one user of the application (account data, platforms,
// password rules, groups, the administrator's permission) and writes the account store. The
// password rules couple their controls as the administrator expects: a history needs a forced
// password, a period needs both, and each number checks its box.

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>
#include <string>

#include "appserver/accounts/T_Accounts.h"
#include "base/T_Common.h"
#include "ui/T_xForm.h"

namespace korvi {

// TModifyMode (dmNEW, dmEDIT, dmDELETE) is the base library's.

class TRightsMgr;
class TRightsFrame;

// What the administration knows of the application and the session.
struct TAdminContext {
  IAccountStore* Store = nullptr;
  // The registry of rights; with it the user dialog shows and writes the user's own rights.
  TRightsMgr* Rights = nullptr;
  std::uint32_t AppOwner = 1;
  std::string AppName = "KORVI";
  std::uint32_t ActiveUser = 0;
  // The application server's identifier (the users-info records' server).
  std::int64_t ServerId = 0;
  std::function<TDateTime()> ServerTime = [] { return Now(); };
  // This workstation, for the journal's lines.
  std::string IpAddress, ComputerName;
  // The configuration editor for a list of users (the members of a group); none: not offered.
  std::function<void(const std::vector<std::uint32_t>& aUsers)> EditUsersCfg;
};

// Writes one line of the account journal for the administration of aContext.
void AdminJournal(const TAdminContext& aContext, const std::string& aMsg);
// A user's name for the history stamps (full name, else login name); empty for 0 or an unknown
// user, and a time as date and time, empty for none.
std::string AdminUserName(const TAdminContext& aContext, std::uint32_t aUserID);
std::string AdminStampTime(TDateTime aTime);
// Writes the users-info record of a group (kind 1) when the store keeps the table: created when
// first written, updated now, and marked deleted when aDeleted.
void AdminGroupInfo(const TAdminContext& aContext, const TGroupAccount& aGroup, bool aDeleted);

class TfrmUser : public TxForm {
public:
  TfrmUser(QWidget* aOwner, const TAdminContext& aContext, TModifyMode aMode, std::uint32_t aUserID);

  // Runs the dialog modally; true after "OK", aUserID then names the user (the new one too).
  static bool Execute(const TAdminContext& aContext, TModifyMode aMode, std::uint32_t& aUserID);

  // "OK": the checks, then the account and the membership are written. False (the dialog stays
  // open) when a check failed; the warning has been shown.
  bool Confirm();
  std::uint32_t UserID() const { return FUserID; }
  // Where a confirmed dialog leaves the user's identifier (Execute's caller).
  std::uint32_t* ResultID = nullptr;

  QTabWidget* Pages;
  QLineEdit *edtLoginName, *cbeName, *edtDescription;
  QCheckBox *chbSystemLogin, *chbForcedPassword, *chbPasswordsCount, *chbDaysCount, *chbChangePassword,
      *chbLockAccount, *chbAdministrator;
  QSpinBox *edtForcedPasswordCount, *edtPasswordsCount, *edtDaysCount;
  std::array<QCheckBox*, 4> Platform;
  QListWidget *lsbGroups, *lsbIsMember;
  QPushButton *sbtAddGroups, *sbtRemoveGroups, *btnOK, *btnCancel;
  TRightsFrame* RightsFrame = nullptr;

private:
  void LoadData();
  void ApplyPasswordRules();
  void ShowStrength();
  bool Refuse(const std::string& aText, QWidget* aFocus);

  TAdminContext FContext;
  TModifyMode FMode;
  std::uint32_t FUserID;
  TUserAccount FUser;
};

}  // namespace korvi
