#include "modes/Dlg_StreetViewApiKey.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "base/R_Cipher.h"
#include "base/R_MapImagery.h"
#include "mapview/I_MapViewMgrs.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

QString KeyQ(const std::string& s) { return QString::fromStdString(s); }
std::string KeyS(const QString& s) { return s.toStdString(); }

}  // namespace

TfrmStreetViewApiKey::TfrmStreetViewApiKey(QWidget* Owner, bool Administrator)
    : TxForm(Owner), FAdministrator(Administrator) {
  setObjectName("frmStreetViewApiKey");
  setWindowTitle(QString::fromUtf8("Nastavení klíče mapové služby Google API"));
  FormStorage().SetSection("TfrmStreetViewApiKey");
  auto* outer = new QVBoxLayout(this);
  chbUse = new QCheckBox(QString::fromUtf8("Aktivovat"), this);
  chbUse->setObjectName("chbUse");
  outer->addWidget(chbUse);
  auto* grid = new QGridLayout;
  rbtSrv = new QRadioButton(QString::fromUtf8("Serverový klíč"), this);
  rbtSrv->setObjectName("rbtSrv");
  rbtApp = new QRadioButton(QString::fromUtf8("Aplikační klíč"), this);
  rbtApp->setObjectName("rbtApp");
  rbtUnAut = new QRadioButton(QString::fromUtf8("Neautorizovaný přístup"), this);
  rbtUnAut->setObjectName("rbtUnAut");
  rbtUnAut->setChecked(true);
  edtSrv = new QLineEdit(this);
  edtSrv->setObjectName("edtSrv");
  edtSrv->setToolTip(QString::fromUtf8("Klíč může být použit pro jakoukoliv aplikaci serveru"));
  edtApp = new QLineEdit(this);
  edtApp->setObjectName("edtApp");
  edtApp->setToolTip(QString::fromUtf8("Klíč je určen pro výhradní použití touto aplikací"));
  grid->addWidget(rbtSrv, 0, 0);
  grid->addWidget(edtSrv, 0, 1);
  grid->addWidget(rbtApp, 1, 0);
  grid->addWidget(edtApp, 1, 1);
  grid->addWidget(rbtUnAut, 2, 0, 1, 2);
  auto* lblUrl = new QLabel(QString::fromUtf8("Adresa Street View:"), this);
  edtUrl = new QLineEdit(this);
  edtUrl->setObjectName("edtUrl");
  edtUrl->setToolTip(QString::fromUtf8(
      "Adresa http nebo https; %latitude%, %longitude%, %heading% a %key% se nahradí polohou, směrem a klíčem"));
  auto* lblScript = new QLabel(QString::fromUtf8("Skript panoramat:"), this);
  edtScript = new QLineEdit(this);
  edtScript->setObjectName("edtScript");
  edtScript->setToolTip(QString::fromUtf8("Adresa http nebo https skriptu služby panoramat"));
  grid->addWidget(lblUrl, 3, 0);
  grid->addWidget(edtUrl, 3, 1);
  grid->addWidget(lblScript, 4, 0);
  grid->addWidget(edtScript, 4, 1);
  grid->setColumnStretch(1, 1);
  outer->addLayout(grid);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  btnOk = new QPushButton("OK", this);
  btnOk->setObjectName("btnOk");
  btnOk->setDefault(true);
  btnCancel = new QPushButton(QString::fromUtf8("Návrat"), this);
  btnCancel->setObjectName("btnCancel");
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);
  outer->addLayout(buttons);
  resize(560, 230);
  connect(chbUse, &QCheckBox::clicked, this, [this] { chbUseClick(); });
  // Every choice, the default key's too, sets which field may be typed into.
  for (QRadioButton* r : {rbtSrv, rbtApp, rbtUnAut})
    connect(r, &QRadioButton::toggled, this, [this](bool On) {
      if (On) rbtModeApiKeyClick();
    });
  connect(btnOk, &QPushButton::clicked, this, [this] { OkClick(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
  rbtUnAut->setFocus();
}

bool TfrmStreetViewApiKey::Execute(bool Administrator) {
  return ExecuteInstance([Administrator]() -> TxForm* { return new TfrmStreetViewApiKey(MainForm(), Administrator); },
                         "TfrmStreetViewApiKey");
}

void TfrmStreetViewApiKey::BeforeShowModal() {
  const int mode = GetMapApiKeyMode();
  chbUse->setChecked(mode >= akmCommon && mode <= akmDefault);
  if (mode == akmCommon) rbtSrv->setChecked(true);
  if (mode == akmOwn) rbtApp->setChecked(true);
  if (mode == akmDefault) rbtUnAut->setChecked(true);
  chbUseClick();
  FOrigSrvKey = ReadMapApiKey(false);
  edtSrv->setText(KeyQ(MaskMapApiKey(FOrigSrvKey)));
  FOrigAppKey = ReadMapApiKey(true);
  edtApp->setText(KeyQ(MaskMapApiKey(FOrigAppKey)));
  edtUrl->setText(KeyQ(GetStreetViewUrlTemplate()));
  edtScript->setText(KeyQ(GetPanoramaScriptUrl()));
  rbtModeApiKeyClick();
}

void TfrmStreetViewApiKey::chbUseClick() {
  const bool on = chbUse->isChecked();
  for (QWidget* w : {static_cast<QWidget*>(rbtSrv), static_cast<QWidget*>(rbtApp), static_cast<QWidget*>(rbtUnAut),
                     static_cast<QWidget*>(edtSrv), static_cast<QWidget*>(edtApp)})
    w->setEnabled(on);
  // The server's key belongs to the administrators.
  if (!FAdministrator) rbtSrv->setEnabled(false);
}

void TfrmStreetViewApiKey::rbtModeApiKeyClick() {
  edtSrv->setReadOnly(!(rbtSrv->isChecked() && FAdministrator));
  edtApp->setReadOnly(!rbtApp->isChecked());
}

void TfrmStreetViewApiKey::OkClick() {
  for (QLineEdit* e : {edtUrl, edtScript}) {
    const std::string text = KeyS(e->text().trimmed());
    if (!text.empty() && !IsWebAddress(text)) {
      MessageError("Adresa služby musí začínat http:// nebo https:// a nesmí obsahovat mezery.");
      e->setFocus();
      return;
    }
  }
  SetModalResult(mrOk);
}

bool TfrmStreetViewApiKey::ModalResultOk(int ModalResult) {
  if (ModalResult != mrOk) return false;
  bool stored = true;
  int mode = akmNone;
  if (chbUse->isChecked()) {
    if (rbtSrv->isChecked() && FAdministrator) {
      mode = akmCommon;
      // An untouched field shows the mask, which is never a key to store.
      if (KeyS(edtSrv->text()) != MaskMapApiKey(FOrigSrvKey)) stored = WriteMapApiKey(false, KeyS(edtSrv->text())) && stored;
    } else if (rbtApp->isChecked()) {
      mode = akmOwn;
      if (KeyS(edtApp->text()) != MaskMapApiKey(FOrigAppKey)) stored = WriteMapApiKey(true, KeyS(edtApp->text())) && stored;
    } else if (rbtUnAut->isChecked()) {
      mode = akmDefault;
    } else {
      // A user who may not choose the server's key keeps the mode he found.
      mode = GetMapApiKeyMode();
    }
  }
  // An unchanged mode is not written again (the server's choice is the administrators' to write).
  if (mode != GetMapApiKeyMode()) stored = SetMapApiKeyMode(mode) && stored;
  stored = SetStreetViewUrlTemplate(KeyS(edtUrl->text().trimmed())) && stored;
  stored = SetPanoramaScriptUrl(KeyS(edtScript->text().trimmed())) && stored;
  if (auto gui = ViewGUIMgr()) gui->RefreshControls();
  if (!stored) MessageError("Nastavení klíče mapové služby nebylo uloženo celé (podrobnosti jsou v protokolu).");
  return stored;
}

}  // namespace korvi
