#include "appserver/admin/Ed_UserName.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "appserver/admin/R_AdminForm.h"

namespace korvi {

const char* const UserNamePrefixTitles =
    "Bc.;BcA.;Ing.;Ing.arch.;JUDr.;MDDr.;MUDr.;MVDr.;Mgr.;MgA.;PaedDr.;PharmDr.;PhDr.;PhMr.;RNDr.;ThDr.;ThLic.;"
    "prof.;doc.";
const char* const UserNameSuffixTitles = "Ph.D.;Th.D.;CSc.;DrSc.;dr.h.c.;DiS.;ml.;st.";

namespace {

constexpr int UserNamePartLength = 20;

QComboBox* UserNameTitles(QWidget* aParent, const char* aName, const char* aTitles) {
  auto* c = new QComboBox(aParent);
  c->setObjectName(aName);
  // A title typed by hand that the list lacks is kept as typed, never added to the list.
  c->setEditable(true);
  c->setInsertPolicy(QComboBox::NoInsert);
  c->lineEdit()->setMaxLength(UserNamePartLength);
  c->addItem(QString());
  for (const QString& t : QString::fromUtf8(aTitles).split(';', Qt::SkipEmptyParts)) c->addItem(t);
  return c;
}

QLineEdit* UserNameEdit(QWidget* aParent, const char* aName) {
  auto* e = new QLineEdit(aParent);
  e->setObjectName(aName);
  e->setMaxLength(UserNamePartLength);
  return e;
}

}  // namespace

TfrmUserName::TfrmUserName(QWidget* aOwner, const TUserName& aUserName) : TxForm(aOwner) {
  setObjectName("frmUserName");
  setWindowTitle(QString::fromUtf8("Úprava jména"));
  auto* main = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  cmbNamePrefix = UserNameTitles(this, "cmbNamePrefix", UserNamePrefixTitles);
  edtFirstName = UserNameEdit(this, "edtFirstName");
  edtLastName = UserNameEdit(this, "edtLastName");
  cmbNameSuffix = UserNameTitles(this, "cmbNameSuffix", UserNameSuffixTitles);
  form->addRow(QString::fromUtf8("Titul"), cmbNamePrefix);
  form->addRow(QString::fromUtf8("Křestní"), edtFirstName);
  form->addRow(QString::fromUtf8("Příjmení"), edtLastName);
  form->addRow(QString::fromUtf8("Za příjmením"), cmbNameSuffix);
  main->addLayout(form);
  AddAdminButtons(this, main, btnOK, btnCancel);
  btnOK->setDefault(true);
  connect(btnOK, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });

  cmbNamePrefix->setEditText(AdminQ(aUserName.Prefix));
  edtFirstName->setText(AdminQ(aUserName.First));
  edtLastName->setText(AdminQ(aUserName.Last));
  cmbNameSuffix->setEditText(AdminQ(aUserName.Suffix));
}

TUserName TfrmUserName::Edited() const {
  TUserName n;
  n.Prefix = AdminS(cmbNamePrefix->currentText());
  n.First = AdminS(edtFirstName->text());
  n.Last = AdminS(edtLastName->text());
  n.Suffix = AdminS(cmbNameSuffix->currentText());
  return n;
}

bool TfrmUserName::Execute(TUserName& aUserName) {
  TUserName edited = aUserName;
  const bool ok = ExecuteInstance(
      [&]() -> TxForm* {
        auto* f = new TfrmUserName(MainForm(), aUserName);
        connect(f, &QDialog::finished, f, [f, &edited](int Result) {
          if (Result == mrOk) edited = f->Edited();
        });
        return f;
      },
      "TfrmUserName");
  if (ok) aUserName = edited;
  return ok;
}

}  // namespace korvi
