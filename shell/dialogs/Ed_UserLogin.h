#pragma once
// The dialog through which a user types a login name and password: the log-in, the change of
// the own password and the unlocking of the program. It checks only what it can check here;
// whether the name and password are right is the server's decision, and the caller repeats the
// dialog with the server's answer.

#include <string>

#include <QDialog>

#include "base/R_Log.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace korvi {

struct TUserLoginRec {
  std::string LoginName;
  std::string Password;
  std::string NewPassword;
};

class TfrmAppLogin : public QDialog {
  Q_OBJECT
public:
  TfrmAppLogin(QWidget* Owner, bool ChangeLoginName, bool ChangePassword);

  // Shows the dialog modally; true with Rec filled when the user confirmed and the local checks
  // passed. AppName names the registry key of the remembered login name, AppTitle is shown.
  static bool Execute(TUserLoginRec& Rec, TMsgType StateType, const std::string& StateMsg,
                      bool ChangeLoginName, bool ChangePassword, const std::string& AppName = "KORVI",
                      const std::string& AppTitle = "Korvi");

  // The remembered login name's key in the user settings file.
  static std::string LoginNameKey(const std::string& AppName);

  void SetState(TMsgType Type, const std::string& Msg);
  void SetLoginName(const std::string& Name);
  void SetAppTitle(const std::string& Title);
  std::string LoginName() const;
  std::string Password() const;
  std::string NewPassword() const;

  QLineEdit* edLoginName;
  QLineEdit* edPassword;
  QLineEdit* edNewPassword;
  QLineEdit* edConfirmPassword;
  QLabel* lbAppName;
  QLabel* lbState;
  QWidget* pnNewPassword;
  QPushButton* btnOK;
  QPushButton* btnCancel;

public slots:
  void accept() override;

protected:
  void showEvent(QShowEvent* Event) override;

private:
  bool FChangeLoginName;
  bool FChangePassword;
};

}  // namespace korvi
