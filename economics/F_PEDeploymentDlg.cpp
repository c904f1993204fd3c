#include "economics/F_PEDeploymentDlg.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "rtl/SysUtils.h"
#include "ui/R_Msg.h"
#include "ui/T_xForm.h"

namespace korvi {

namespace {

QString PEDQ(const std::string& T) { return QString::fromStdString(T); }
std::string PEDS(const QString& T) { return Trim(T.toStdString()); }
std::string CodeText(std::uint32_t Code) { return Code ? std::to_string(Code) : std::string(); }
std::uint32_t TextCode(const std::string& Text) {
  // The validator lets nine digits through at most: always within the code's range.
  return Text.empty() ? 0u : static_cast<std::uint32_t>(std::stoul(Text));
}

struct TPairEdits {
  const char* Caption;
  const char* Move;
  const char* Type;
  TPECodePair TPEDeployment::*Pair;
};
const TPairEdits PairEdits[] = {
    {"Nový majetek", "edNewAssetKodPohybu", "edNewAssetTypDokladu", &TPEDeployment::NewAsset},
    {"Snížení ceny", "edPriceDownKodPohybu", "edPriceDownTypDokladu", &TPEDeployment::PriceDown},
    {"Navýšení ceny", "edPriceUpKodPohybu", "edPriceUpTypDokladu", &TPEDeployment::PriceUp},
};

}  // namespace

TfrmPEDeployment::TfrmPEDeployment(QWidget* Owner) : QDialog(Owner) {
  setObjectName("frmPEDeployment");
  setWindowTitle(PEDQ("Nastavení majetkové evidence"));
  auto* root = new QVBoxLayout(this);
  auto edit = [this](const char* Name, int Max) {
    auto* e = new QLineEdit(this);
    e->setObjectName(Name);
    e->setMaxLength(Max);
    return e;
  };
  auto* economic = new QGroupBox(PEDQ("Standardní ekonomické parametry"), this);
  auto* f1 = new QFormLayout(economic);
  f1->addRow(PEDQ("IČ : "), edit("edIc", 10));
  f1->addRow(PEDQ("Nákladové středisko : "), edit("edNks", 15));
  f1->addRow(PEDQ("Účetní středisko :"), edit("edUcs", 15));
  root->addWidget(economic);

  auto* presets = new QGroupBox(PEDQ("Kód pohybu a typ dokladu tlačítek"), this);
  auto* f2 = new QFormLayout(presets);
  const QRegularExpression digits("\\d{0,9}");
  for (const TPairEdits& p : PairEdits) {
    auto* row = new QHBoxLayout;
    for (const char* name : {p.Move, p.Type}) {
      QLineEdit* e = edit(name, 9);
      e->setValidator(new QRegularExpressionValidator(digits, e));
      row->addWidget(new QLabel(PEDQ(name == p.Move ? "Kód pohybu : " : "Typ dokladu : "), this));
      row->addWidget(e);
    }
    f2->addRow(PEDQ(std::string(p.Caption) + " :"), row);
  }
  root->addWidget(presets);

  auto* other = new QFormLayout;
  other->addRow(PEDQ("Prefix ID požadavku :"), edit("edIdReqPrefix", 20));
  other->addRow(PEDQ("Nabývací titul importu :"), edit("edImportTitleDeed", 20));
  root->addLayout(other);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* ok = new QPushButton(PEDQ("OK"), this);
  ok->setObjectName("OkBtn");
  ok->setDefault(true);
  auto* back = new QPushButton(PEDQ("Návrat"), this);
  back->setObjectName("CancelBtn");
  buttons->addWidget(ok);
  buttons->addWidget(back);
  root->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, [this] {
    if (Store()) accept();
  });
  connect(back, &QPushButton::clicked, this, &QDialog::reject);
  // What the installation keeps now, not what this client read at log-in.
  LoadPEDeployment();
  Show(PEDeployment());
}

QLineEdit* TfrmPEDeployment::Edit(const char* Name) const { return findChild<QLineEdit*>(Name); }

void TfrmPEDeployment::Show(const TPEDeployment& D) {
  Edit("edIc")->setText(PEDQ(D.IC));
  Edit("edNks")->setText(PEDQ(D.Nks));
  Edit("edUcs")->setText(PEDQ(D.Ucs));
  Edit("edIdReqPrefix")->setText(PEDQ(D.IdReqPrefix));
  Edit("edImportTitleDeed")->setText(PEDQ(D.ImportTitleDeed));
  for (const TPairEdits& p : PairEdits) {
    Edit(p.Move)->setText(PEDQ(CodeText((D.*p.Pair).KodPohybu)));
    Edit(p.Type)->setText(PEDQ(CodeText((D.*p.Pair).TypDokladu)));
  }
}

TPEDeployment TfrmPEDeployment::Values() const {
  TPEDeployment d;
  d.IC = PEDS(Edit("edIc")->text());
  d.Nks = PEDS(Edit("edNks")->text());
  d.Ucs = PEDS(Edit("edUcs")->text());
  d.IdReqPrefix = PEDS(Edit("edIdReqPrefix")->text());
  d.ImportTitleDeed = PEDS(Edit("edImportTitleDeed")->text());
  for (const TPairEdits& p : PairEdits) {
    (d.*p.Pair).KodPohybu = TextCode(PEDS(Edit(p.Move)->text()));
    (d.*p.Pair).TypDokladu = TextCode(PEDS(Edit(p.Type)->text()));
  }
  return d;
}

bool TfrmPEDeployment::Store() {
  const TPEDeployment d = Values();
  if (const std::string problem = PEDeploymentProblem(d); !problem.empty()) {
    MessageWarning(problem);
    return false;
  }
  if (!StorePEDeployment(d)) {
    MessageError("Nastavení majetkové evidence se nepodařilo uložit.");
    return false;
  }
  return true;
}

bool TfrmPEDeployment::Execute() {
  TfrmPEDeployment dlg(MainForm());
  return dlg.exec() == QDialog::Accepted;
}

}  // namespace korvi
