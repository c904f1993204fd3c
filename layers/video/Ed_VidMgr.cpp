#include "layers/video/Ed_VidMgr.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "dbaccess/tables/I_TableMgrs.h"
#include "rtl/SysUtils.h"
#include "ui/R_Msg.h"

namespace korvi {

std::string VidMgrNameProblem(const std::string& Name, const std::string& Database) {
  const std::string name = Trim(Name);
  if (name.empty()) return "Název správce není uveden !";
  const Ref<IjivManager> jiv = TablesJIV();
  if (!jiv) return "Neplatný název souboru !";
  try {
    const Ref<IjivSession> session = jiv->SessionOpen(jiv->DefaultSession());
    if (!session || !session->ValidTableName(name)) return "Neplatný název souboru !";
    if (jiv->TableExists(jiv->DefaultSession(), Database, name)) return "Správce zadaného jména již existuje !";
  } catch (...) {
    return "Neplatný název souboru !";
  }
  return {};
}

TfrmVidMgr::TfrmVidMgr(QWidget* Owner) : TxForm(Owner) {
  setWindowTitle(QString::fromUtf8("Správce videopasportu"));
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(QString::fromUtf8("Název správce:")), 0, 0);
  grid->addWidget(edtName = new QLineEdit, 0, 1);
  grid->addWidget(new QLabel(QString::fromUtf8("Popis:")), 1, 0);
  grid->addWidget(edtDesc = new QLineEdit, 1, 1);
  edtName->setObjectName("edtName");
  edtDesc->setObjectName("edtDesc");
  // The stored widths of the manager list's columns.
  edtName->setMaxLength(40);
  edtDesc->setMaxLength(80);
  edtName->setMinimumWidth(260);
  OKBtn = new QPushButton("OK");
  CancelBtn = new QPushButton(QString::fromUtf8("Návrat"));
  OKBtn->setObjectName("OKBtn");
  CancelBtn->setObjectName("CancelBtn");
  OKBtn->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  auto* all = new QVBoxLayout(this);
  all->addLayout(grid);
  all->addLayout(buttons);
  all->setSizeConstraint(QLayout::SetFixedSize);
  QObject::connect(OKBtn, &QPushButton::clicked, [this] { OKBtnClick(); });
  QObject::connect(CancelBtn, &QPushButton::clicked, [this] { SetModalResult(mrCancel); });
  if (const Ref<IAsc> asc = TablesASC()) Database = asc->GetDbProxy(altGrf);
}

void TfrmVidMgr::Fill(const std::string& aName, const std::string& aDesc, bool FillName) {
  edtName->setText(QString::fromStdString(aName));
  edtDesc->setText(QString::fromStdString(aDesc));
  edtName->setReadOnly(!FillName);
  (FillName ? edtName : edtDesc)->setFocus();
}

std::string TfrmVidMgr::Name() const { return Trim(edtName->text().toStdString()); }
std::string TfrmVidMgr::Desc() const { return Trim(edtDesc->text().toStdString()); }

void TfrmVidMgr::Warning(const std::string& Text) { MessageWarning(Text); }

void TfrmVidMgr::OKBtnClick() {
  if (!edtName->isReadOnly()) {
    const std::string problem = VidMgrNameProblem(Name(), Database);
    if (!problem.empty()) {
      Warning(problem);
      edtName->setFocus();
      return;
    }
  }
  SetModalResult(mrOk);
}

bool TfrmVidMgr::Execute(std::string& aName, std::string& aDesc, bool FillName) {
  TfrmVidMgr dlg(MainForm());
  dlg.Fill(aName, aDesc, FillName);
  if (!dlg.ShowModalEx()) return false;
  aName = dlg.Name();
  aDesc = dlg.Desc();
  return true;
}

}  // namespace korvi
