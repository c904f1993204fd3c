#pragma once
// The users-info administration page: the records of users, groups, servers, firms and operators
// that synchronisation refers to by number. They are brought up to date from the accounts,
// inserted, edited and deleted one by one, and exchanged whole with a users-info file.

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QTreeWidget>

#include <cstdint>
#include <functional>
#include <string>

#include "appserver/accounts/R_UsersInfo.h"
#include "appserver/admin/F_User.h"

namespace korvi {

// The input dialog of one record: kind and number (fixed when editing), name and description.
class TUsersInfoEditDlg : public TxForm {
public:
  TUsersInfoEditDlg(QWidget* aOwner, const std::string& aTitle, const TUsersInfoRec& aRec, bool aEdit);
  // "OK": the number must be an integer and the name given; a refusal keeps the dialog open.
  bool Confirm();
  TUsersInfoRec Record;
  QComboBox* cmbKind;
  QLineEdit *edtNumber, *edtName, *edtDescription;
  QPushButton *btnOK, *btnCancel;
};

class TUsersInfoAdminFrame : public TxFrame {
public:
  TUsersInfoAdminFrame(QWidget* aParent, const TAdminContext& aContext, IUsersInfoFile* aUsersInfo,
                       std::int64_t aServerId);

  std::string Caption() const { return "Informační soubor"; }
  std::string StatusText() const;
  bool Activate();
  bool Changed = false;
  bool Updating = false;
  // Reads the records again, keeping the focused one.
  void Update();

  void RefreshClick();
  void InsertClick();
  void EditClick();
  void DeleteClick();
  void ExportClick();
  void ImportClick();

  // The focused record's kind and number; false when no row is focused.
  bool Focused(std::int64_t& aKind, std::int64_t& aID) const;
  void FocusRecord(std::int64_t aKind, std::int64_t aID);

  // The file questions (Qt's dialogs unless replaced); false when cancelled.
  std::function<bool(const std::string& aProposed, std::string& aPath)> OnSaveFile;
  std::function<bool(std::string& aPath)> OnOpenFile;

  QTreeWidget* brwUsersInfo;
  QToolBar* ToolBar;
  QAction *A_RefreshUserInfo, *A_InsertUserInfo, *A_EditUserInfo, *A_DeleteUserInfo, *A_ImportUserInfo,
      *A_ExportUserInfo;

private:
  void UpdateActions();
  bool WriteRecord(const TUsersInfoRec& aRec);

  TAdminContext FContext;
  IUsersInfoFile* FUsersInfo;
  std::int64_t FServerId;
};

}  // namespace korvi
