#pragma once
// "Přihlášení do WS ČÚZK": the account of the cadastre office's person-data service, with the
// service's address, time-out and the file of the authorities its certificate is trusted through
// (a deployment behind its own authority; empty trusts the system's), entered and tested by an
// administrator. The stored password is
// never shown: its edit stays empty, and an empty edit keeps the stored one.

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <functional>
#include <string>

#include "layers/cadastre/register/R_CtiOsService.h"
#include "ui/T_xForm.h"

namespace korvi {

class TfrmAccessWS : public TxForm {
public:
  explicit TfrmAccessWS(QWidget* Owner = nullptr);
  // The dialog, modal; true when the account was stored.
  static bool Execute();

  void FormShow();
  void edtNameChange();
  void btnTestClick();
  void OkBtnClick();

  // The account the edits give: the stored password when the password edit is empty.
  tCtiOsAccount EnteredAccount() const;
  tCtiOsSettings EnteredSettings() const;

  QGroupBox* pnlAccess;
  QLineEdit* edtName;
  QLineEdit* edtPass;
  QLineEdit* edtAddress;
  QSpinBox* numTimeout;
  QLineEdit* edtCaFile;
  QPushButton* OkBtn;
  QPushButton* CancelBtn;
  QPushButton* btnTest;

  // The test's call; tests of the dialog put a double here.
  std::function<bool(const tCtiOsAccount&, const tCtiOsSettings&, std::string& LogText)> TestCall;

private:
  std::string FStoredPassword;
};

}  // namespace korvi
