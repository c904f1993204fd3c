#include "layers/external/zudu/Dlg_Zudu.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <charconv>

#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/external/zudu/S_LayerDsp.h"
#include "rtl/DateTime.h"

namespace korvi {

namespace {

QString DQ(const char* Text) { return QString::fromUtf8(Text); }
QString DQ(const std::string& Text) { return QString::fromStdString(Text); }

// The date edits show the empty date (0) as a blank: it is their minimum.
const QDate ZuduNoDate(1899, 12, 30);

QDate ZuduDate(TDateTime Value) {
  if (Value <= 0) return ZuduNoDate;
  int y = 0, m = 0, d = 0;
  DecodeDate(Value, y, m, d);
  return QDate(y, m, d);
}

TDateTime ZuduDateValue(const QDate& Date) {
  if (!Date.isValid() || Date <= ZuduNoDate) return 0;
  return EncodeDate(Date.year(), Date.month(), Date.day());
}

QDateEdit* ZuduDateEdit(QWidget* Parent, const char* Name) {
  auto* e = new QDateEdit(Parent);
  e->setObjectName(Name);
  e->setDisplayFormat("dd.MM.yyyy");
  e->setMinimumDate(ZuduNoDate);
  e->setSpecialValueText(" ");
  e->setCalendarPopup(true);
  return e;
}

QSpinBox* ZuduNumberEdit(QWidget* Parent, const char* Name, int Max) {
  auto* e = new QSpinBox(Parent);
  e->setObjectName(Name);
  e->setRange(0, Max);
  e->setButtonSymbols(QAbstractSpinBox::NoButtons);
  return e;
}

QLineEdit* ZuduTextEdit(QWidget* Parent, const char* Name) {
  auto* e = new QLineEdit(Parent);
  e->setObjectName(Name);
  return e;
}

std::string ZuduUserName(std::uint32_t User) {
  const Ref<ISysAdminMgr> admin = TablesSysAdmin();
  return admin ? admin->GetUserName(User) : std::string();
}

std::string ZuduDateTimeText(TDateTime Value) { return Value > 0 ? FormatDateTime("dd.mm.yyyy hh:nn:ss", Value) : ""; }

}  // namespace

TfrmZudu::TfrmZudu(QWidget* Owner, TLayerDsp* Layer, const TZuduDatRec& Rec, bool Edit)
    : TxForm(Owner), FLayer(Layer), FRec(Rec), FEdit(Edit) {
  setObjectName("frmZudu");
  setWindowTitle(DQ("Akce ZUDU"));
  auto* v = new QVBoxLayout(this);
  pgcAkce = new QTabWidget(this);
  pgcAkce->setObjectName("pgcAkce");
  v->addWidget(pgcAkce, 1);

  auto* main = new QWidget(pgcAkce);
  auto* f = new QFormLayout(main);
  edtEc = ZuduTextEdit(main, "edtEc");
  edtNazev = ZuduTextEdit(main, "edtNazev");
  edtRok = ZuduNumberEdit(main, "edtRok", 9999);
  edtDatumPrevzeti = ZuduDateEdit(main, "edtDatumPrevzeti");
  edtInv = ZuduTextEdit(main, "edtInv");
  cmbKat = ZuduTextEdit(main, "cmbKat");
  sbtKat = new QToolButton(main);
  sbtKat->setObjectName("sbtKat");
  sbtKat->setText("X");
  sbtKat->setToolTip(DQ("Zrušit infomaci o katastru"));
  edtPorCislo = ZuduNumberEdit(main, "edtPorCislo", 2147483647);
  edtPorCislo->setToolTip(DQ("Pořadové číslo ZUDU"));
  cmbKindLocation = new QComboBox(main);
  cmbKindLocation->setObjectName("cmbKindLocation");
  edtArchCislo = ZuduNumberEdit(main, "edtArchCislo", 2147483647);
  edtArchCislo->setToolTip(DQ("Archivní číslo"));
  edtDatumRealizace = ZuduDateEdit(main, "edtDatumRealizace");
  f->addRow(DQ("Evidenční číslo"), edtEc);
  f->addRow(DQ("Název akce"), edtNazev);
  f->addRow(DQ("Rok"), edtRok);
  f->addRow(DQ("Datum převzetí"), edtDatumPrevzeti);
  f->addRow(DQ("Investor"), edtInv);
  auto* kat = new QHBoxLayout;
  kat->addWidget(cmbKat, 1);
  kat->addWidget(sbtKat);
  f->addRow(DQ("Katastr"), kat);
  f->addRow(DQ("Poř.číslo"), edtPorCislo);
  f->addRow(DQ("Druh zaměření"), cmbKindLocation);
  f->addRow(DQ("Arch.číslo"), edtArchCislo);
  f->addRow(DQ("Datum realizace"), edtDatumRealizace);
  pgcAkce->addTab(main, DQ("Hlavní"));

  auto* note = new QWidget(pgcAkce);
  auto* nv = new QVBoxLayout(note);
  CommentEdi = new QPlainTextEdit(note);
  CommentEdi->setObjectName("CommentEdi");
  nv->addWidget(CommentEdi);
  pgcAkce->addTab(note, DQ("Poznámka"));

  auto* history = new QWidget(pgcAkce);
  auto* hf = new QFormLayout(history);
  CreationUserEdi = ZuduTextEdit(history, "CreationUserEdi");
  CreationDateEdi = ZuduTextEdit(history, "CreationDateEdi");
  UpdateUserEdi = ZuduTextEdit(history, "UpdateUserEdi");
  UpdateDateEdi = ZuduTextEdit(history, "UpdateDateEdi");
  for (QLineEdit* e : {CreationUserEdi, CreationDateEdi, UpdateUserEdi, UpdateDateEdi}) e->setReadOnly(true);
  hf->addRow(DQ("Založil"), CreationUserEdi);
  hf->addRow(DQ("Datum založení"), CreationDateEdi);
  hf->addRow(DQ("Změnil"), UpdateUserEdi);
  hf->addRow(DQ("Datum změny"), UpdateDateEdi);
  pgcAkce->addTab(history, DQ("Historie"));

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  OKBtn = new QPushButton(DQ("OK"), this);
  OKBtn->setObjectName("OKBtn");
  CancelBtn = new QPushButton(DQ("Návrat"), this);
  CancelBtn->setObjectName("CancelBtn");
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  v->addLayout(buttons);
  connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { reject(); });
  connect(sbtKat, &QToolButton::clicked, this, [this] {
    FRec.Katastr = 0;
    cmbKat->clear();
  });
  resize(460, 400);
  Fill();
}

void TfrmZudu::Fill() {
  OKBtn->setVisible(FEdit);
  OKBtn->setDefault(FEdit);
  OKBtn->setAutoDefault(FEdit);
  pgcAkce->setCurrentIndex(0);
  for (QLineEdit* e : {edtEc, edtNazev, edtInv}) e->setReadOnly(!FEdit);
  for (QSpinBox* e : {edtRok, edtPorCislo, edtArchCislo}) e->setReadOnly(!FEdit);
  for (QDateEdit* e : {edtDatumPrevzeti, edtDatumRealizace}) e->setReadOnly(!FEdit);
  CommentEdi->setReadOnly(!FEdit);
  cmbKindLocation->setEnabled(FEdit);
  // No cadastral-area layer is part of this program: the area is not picked, only cleared.
  cmbKat->setReadOnly(true);
  sbtKat->setEnabled(FEdit);

  edtEc->setText(DQ(FRec.Ec));
  edtNazev->setText(DQ(FRec.Nazev));
  edtRok->setValue(FRec.Rok);
  edtPorCislo->setValue(FRec.PorCis < 0 ? 0 : FRec.PorCis);
  edtArchCislo->setValue(FRec.ArchCis < 0 ? 0 : FRec.ArchCis);
  edtDatumPrevzeti->setDate(ZuduDate(FRec.DatumPrevzeti));
  edtDatumRealizace->setDate(ZuduDate(FRec.DatumRealizace));
  edtInv->setText(DQ(FRec.Investor));
  cmbKat->clear();
  CommentEdi->setPlainText(DQ(FRec.Poznamka));
  CreationUserEdi->setText(DQ(ZuduUserName(FRec.Historie.CreationUser)));
  CreationDateEdi->setText(DQ(ZuduDateTimeText(FRec.Historie.CreationTime)));
  UpdateUserEdi->setText(FRec.Historie.UpdateUser ? DQ(ZuduUserName(FRec.Historie.UpdateUser)) : QString());
  UpdateDateEdi->setText(FRec.Historie.UpdateTime > 0 ? DQ(ZuduDateTimeText(FRec.Historie.UpdateTime)) : QString());

  cmbKindLocation->clear();
  TCodeFileRecs kinds;
  if (FLayer && FLayer->CodeFile() && FLayer->CodeFile()->ReadAll(ZuduKindLocationCode, kinds))
    for (const TCodeFileRec& k : kinds) cmbKindLocation->addItem(DQ(k.Name), k.Number);
  cmbKindLocation->setCurrentIndex(cmbKindLocation->findData(FRec.DruhZamereni));
  CancelBtn->setFocus();
}

void TfrmZudu::OKBtnClick() {
  if (!FEdit) return;
  if (edtNazev->text().trimmed().isEmpty()) {
    ShowInfo("Název akce není zadán !");
    edtNazev->setFocus();
    return;
  }
  FRec.Ec = edtEc->text().toStdString();
  FRec.Rok = static_cast<std::uint16_t>(edtRok->value());
  FRec.PorCis = edtPorCislo->value();
  FRec.ArchCis = edtArchCislo->value();
  FRec.Nazev = edtNazev->text().toStdString();
  FRec.DatumPrevzeti = ZuduDateValue(edtDatumPrevzeti->date());
  FRec.DatumRealizace = ZuduDateValue(edtDatumRealizace->date());
  FRec.Investor = edtInv->text().toStdString();
  FRec.Poznamka = CommentEdi->toPlainText().toStdString();
  FRec.Historie.UpdateTime = Now();
  if (const Ref<ISysAdminMgr> admin = TablesSysAdmin()) FRec.Historie.UpdateUser = admin->ActiveUser();
  if (cmbKindLocation->count() > 0 && cmbKindLocation->currentIndex() >= 0)
    FRec.DruhZamereni = cmbKindLocation->currentData().toInt();
  SetModalResult(mrOk);
}

void TfrmZudu::ShowInfo(const std::string& Text) { MessageInfo(Text); }

bool TfrmZudu::Execute(TLayerDsp* Layer, TZuduDatRec& Rec, bool Edit) {
  TfrmZudu dlg(MainForm(), Layer, Rec, Edit);
  if (!dlg.ShowModalEx()) return false;
  Rec = dlg.Record();
  return true;
}

}  // namespace korvi
