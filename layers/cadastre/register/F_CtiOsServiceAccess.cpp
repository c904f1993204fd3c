#include "layers/cadastre/register/F_CtiOsServiceAccess.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "rtl/Format.h"
#include "rtl/SysUtils.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {
QString AccessQ(const std::string& S) { return QString::fromStdString(S); }
QString AccessQ(const char* S) { return QString::fromUtf8(S); }
std::string Text(const QLineEdit* E) { return Trim(E->text().toStdString()); }
}  // namespace

TfrmAccessWS::TfrmAccessWS(QWidget* Owner) : TxForm(Owner) {
  setObjectName("frmAccessWS");
  setWindowTitle(AccessQ("Přihlášení do WS ČÚZK"));
  auto* layout = new QVBoxLayout(this);
  pnlAccess = new QGroupBox(AccessQ("Přihlášení do WS"));
  auto* form = new QFormLayout(pnlAccess);
  edtName = new QLineEdit;
  edtName->setObjectName("edtName");
  edtPass = new QLineEdit;
  edtPass->setObjectName("edtPass");
  edtPass->setEchoMode(QLineEdit::Password);
  edtAddress = new QLineEdit;
  edtAddress->setObjectName("edtAddress");
  edtAddress->setMinimumWidth(260);
  numTimeout = new QSpinBox;
  numTimeout->setObjectName("numTimeout");
  numTimeout->setRange(1, 600);
  edtCaFile = new QLineEdit;
  edtCaFile->setObjectName("edtCaFile");
  edtCaFile->setPlaceholderText(AccessQ("(autority systému)"));
  form->addRow(AccessQ("Jméno : "), edtName);
  form->addRow(AccessQ("Heslo : "), edtPass);
  form->addRow(AccessQ("Adresa služby : "), edtAddress);
  form->addRow(AccessQ("Časový limit [s] : "), numTimeout);
  form->addRow(AccessQ("Certifikační autority : "), edtCaFile);
  layout->addWidget(pnlAccess);
  auto* row = new QHBoxLayout;
  btnTest = new QPushButton(AccessQ("Test ..."));
  btnTest->setObjectName("btnTest");
  row->addWidget(btnTest);
  row->addStretch();
  OkBtn = new QPushButton(AccessQ("Ok"));
  OkBtn->setObjectName("OkBtn");
  OkBtn->setDefault(true);
  CancelBtn = new QPushButton(AccessQ("Návrat"));
  CancelBtn->setObjectName("CancelBtn");
  row->addWidget(OkBtn);
  row->addWidget(CancelBtn);
  layout->addLayout(row);
  for (QLineEdit* e : {edtName, edtPass, edtAddress})
    connect(e, &QLineEdit::textChanged, this, [this] { edtNameChange(); });
  connect(btnTest, &QPushButton::clicked, this, [this] { btnTestClick(); });
  connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { reject(); });
  TestCall = [](const tCtiOsAccount& A, const tCtiOsSettings& S, std::string& LogText) {
    tWSCtiOS ws(A.UserName, A.Password, S);
    std::string request, response;
    return ws.GetWSComm(tLongIDs{""}, request, response, LogText);
  };
  resize(sizeHint());
}

void TfrmAccessWS::FormShow() {
  tCtiOsAccount stored;
  if (GetWSAccess(stored)) {
    edtName->setText(AccessQ(stored.UserName));
    FStoredPassword = stored.Password;
    edtPass->setPlaceholderText(AccessQ("(uloženo)"));
  }
  const tCtiOsSettings settings = CtiOsReadSettings();
  edtAddress->setText(AccessQ(settings.Address));
  numTimeout->setValue(settings.TimeoutSec);
  edtCaFile->setText(AccessQ(settings.CaFile));
  edtName->setFocus();
  edtNameChange();
}

tCtiOsAccount TfrmAccessWS::EnteredAccount() const {
  const std::string pass = edtPass->text().toStdString();
  return {Text(edtName), pass.empty() ? FStoredPassword : pass};
}

tCtiOsSettings TfrmAccessWS::EnteredSettings() const {
  tCtiOsSettings s;
  s.Address = Text(edtAddress);
  s.TimeoutSec = numTimeout->value();
  s.CaFile = Text(edtCaFile);
  return s;
}

void TfrmAccessWS::edtNameChange() {
  const tCtiOsAccount a = EnteredAccount();
  const bool ready = !a.UserName.empty() && !Trim(a.Password).empty() && IsCtiOsAddress(Text(edtAddress));
  btnTest->setEnabled(ready);
  OkBtn->setEnabled(ready);
}

void TfrmAccessWS::btnTestClick() {
  std::string log;
  if (TestCall && TestCall(EnteredAccount(), EnteredSettings(), log)) {
    MessageInfo("Úspěšné přihlášení do WS.");
  } else if (UpperCase(log).find("USERNAMETOKEN") != std::string::npos) {
    MessageError("Chybné přihlášení do WS !");
  } else {
    // The message stands in parentheses: its own closing full stop would end the sentence early.
    while (!log.empty() && log.back() == '.') log.pop_back();
    MessageError(Format("Chyba při komunikaci s WS (%s)!", log));
  }
}

void TfrmAccessWS::OkBtnClick() {
  if (!CtiOsWriteSettings(EnteredSettings())) {
    MessageError("Nastavení služby nelze uložit.");
    return;
  }
  if (!SetWSAccess(EnteredAccount())) {
    MessageError("Přístupové údaje nelze uložit (jméno nesmí být prázdné a nesmí obsahovat znak \"|\").");
    return;
  }
  accept();
}

bool TfrmAccessWS::Execute() {
  TfrmAccessWS dlg(MainForm());
  dlg.FormShow();
  return dlg.exec() == QDialog::Accepted;
}

}  // namespace korvi
