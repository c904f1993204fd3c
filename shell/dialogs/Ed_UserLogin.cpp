#include "shell/dialogs/Ed_UserLogin.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/dialogs/R_UserIni.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {
QLineEdit* LoginPasswordEdit(QWidget* Parent) {
  auto* e = new QLineEdit(Parent);
  e->setEchoMode(QLineEdit::Password);
  // Every character shown as "×".
  e->setStyleSheet(QStringLiteral("lineedit-password-character: 215;"));
  e->setMaxLength(64);
  return e;
}

const char* StateColor(TMsgType Type) {
  switch (Type) {
    case mtSec: return "red";
    case mtErr: return "maroon";
    case mtWrn: return "navy";
    case mtDbg: return "grey";
    default: return "black";
  }
}
}  // namespace

TfrmAppLogin::TfrmAppLogin(QWidget* Owner, bool ChangeLoginName, bool ChangePassword)
    : QDialog(Owner), FChangeLoginName(ChangeLoginName), FChangePassword(ChangePassword) {
  setObjectName(QStringLiteral("frmAppLogin"));
  setWindowTitle(QStringLiteral("Změna hesla uživatele"));
  auto* root = new QVBoxLayout(this);
  lbAppName = new QLabel(this);
  QFont f = lbAppName->font();
  f.setBold(true);
  f.setPointSize(f.pointSize() + 4);
  lbAppName->setFont(f);
  root->addWidget(lbAppName);
  lbState = new QLabel(this);
  lbState->setObjectName(QStringLiteral("lbState"));
  lbState->setWordWrap(true);
  root->addWidget(lbState);

  auto* form = new QFormLayout();
  edLoginName = new QLineEdit(this);
  edLoginName->setObjectName(QStringLiteral("edLoginName"));
  edLoginName->setMaxLength(64);
  edPassword = LoginPasswordEdit(this);
  edPassword->setObjectName(QStringLiteral("edPassword"));
  form->addRow(QStringLiteral("Přihlašovací jméno"), edLoginName);
  form->addRow(QStringLiteral("Heslo"), edPassword);
  root->addLayout(form);

  pnNewPassword = new QWidget(this);
  auto* np = new QFormLayout(pnNewPassword);
  np->setContentsMargins(0, 0, 0, 0);
  edNewPassword = LoginPasswordEdit(pnNewPassword);
  edNewPassword->setObjectName(QStringLiteral("edNewPassword"));
  edConfirmPassword = LoginPasswordEdit(pnNewPassword);
  edConfirmPassword->setObjectName(QStringLiteral("edConfirmPassword"));
  np->addRow(QStringLiteral("Nové heslo"), edNewPassword);
  np->addRow(QStringLiteral("Potvrzení hesla"), edConfirmPassword);
  root->addWidget(pnNewPassword);

  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  btnOK = new QPushButton(QStringLiteral("OK"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("Konec"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnCancel->setToolTip(QStringLiteral("Program bude ukončen"));
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  root->addLayout(buttons);
  connect(btnOK, &QPushButton::clicked, this, &TfrmAppLogin::accept);
  connect(btnCancel, &QPushButton::clicked, this, &TfrmAppLogin::reject);
  setMinimumWidth(360);
}

std::string TfrmAppLogin::LoginNameKey(const std::string& AppName) {
  return "Software/Qeld/" + AppName + "/LoginName";
}

void TfrmAppLogin::SetState(TMsgType Type, const std::string& Msg) {
  lbState->setText(QString::fromStdString(Msg));
  lbState->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(StateColor(Type))));
}

void TfrmAppLogin::SetLoginName(const std::string& Name) { edLoginName->setText(QString::fromStdString(Name)); }
void TfrmAppLogin::SetAppTitle(const std::string& Title) { lbAppName->setText(QString::fromStdString(Title)); }
std::string TfrmAppLogin::LoginName() const { return edLoginName->text().trimmed().toStdString(); }
std::string TfrmAppLogin::Password() const { return edPassword->text().toStdString(); }
std::string TfrmAppLogin::NewPassword() const { return edNewPassword->text().toStdString(); }

void TfrmAppLogin::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  if (!FChangePassword) {
    setWindowTitle(QStringLiteral("Přihlášení uživatele"));
    edLoginName->setReadOnly(false);
    pnNewPassword->hide();
    adjustSize();
  } else {
    edLoginName->setReadOnly(true);
    pnNewPassword->show();
  }
  if (!FChangeLoginName) {
    setWindowTitle(QStringLiteral("Odemknout program"));
    edLoginName->setReadOnly(true);
  }
  activateWindow();
  if (edLoginName->text().isEmpty() && !edLoginName->isReadOnly())
    edLoginName->setFocus();
  else if (FChangePassword && !edPassword->text().isEmpty())
    edNewPassword->setFocus();
  else
    edPassword->setFocus();
}

void TfrmAppLogin::accept() {
  if (LoginName().empty()) {
    MessageWarning("Přihlašovací jméno musí být vyplněno!<BR>Zadejte prosím údaje znovu.");
    edLoginName->setFocus();
    return;
  }
  if (FChangePassword) {
    if (edPassword->text() == edNewPassword->text()) {
      MessageWarning("Původní a nové heslo se shodují!<BR>Zadejte prosím nové heslo znovu.");
      edNewPassword->clear();
      edConfirmPassword->clear();
      edNewPassword->setFocus();
      return;
    }
    if (edNewPassword->text() != edConfirmPassword->text()) {
      MessageWarning("Nové heslo a jeho potvrzení se neshodují!<BR>Zadejte prosím potvrzení hesla znovu.");
      edConfirmPassword->clear();
      edConfirmPassword->setFocus();
      return;
    }
  }
  QDialog::accept();
}

bool TfrmAppLogin::Execute(TUserLoginRec& Rec, TMsgType StateType, const std::string& StateMsg,
                           bool ChangeLoginName, bool ChangePassword, const std::string& AppName,
                           const std::string& AppTitle) {
  try {
    TfrmAppLogin dlg(QApplication::activeWindow(), ChangeLoginName, ChangePassword);
    dlg.SetState(StateType, StateMsg);
    dlg.SetAppTitle(AppTitle);
    std::string name = Rec.LoginName;
    if (name.empty()) name = ReadUserIni(LoginNameKey(AppName)).toString().toStdString();
    dlg.SetLoginName(name);
    // A password kept from the previous round (the server asks for a new one) stays typed.
    if (ChangePassword) dlg.edPassword->setText(QString::fromStdString(Rec.Password));
    if (dlg.exec() != QDialog::Accepted) return false;
    QApplication::processEvents();
    Rec = TUserLoginRec();
    WriteUserIni(LoginNameKey(AppName), QString::fromStdString(dlg.LoginName()));
    Rec.LoginName = dlg.LoginName();
    Rec.Password = dlg.Password();
    if (ChangePassword) Rec.NewPassword = dlg.NewPassword();
    return true;
  } catch (const std::exception& e) {
    ShowUnexpectedException("TfrmAppLogin", e);
    return false;
  }
}

}  // namespace korvi
