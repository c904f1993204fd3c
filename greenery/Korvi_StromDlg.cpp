#include "greenery/Korvi_StromDlg.h"

#include "greenery/Korvi_KindDlgParts.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabWidget>
#include <QToolButton>

#include "greenery/Korvi_TaxonCatalogue.h"
#include "objects/T_ObjPoint.h"
#include "rtl/Locale.h"
#include "rtl/SysUtils.h"
#include "ui/crCodeBook.h"
#include "ui/crDateEdit.h"
#include "ui/crEdit.h"
#include "ui/crNumericEdit.h"

namespace korvi {

TStromClip& TStromDlg::Clipboard() {
  static TStromClip c;
  return c;
}

TStromDlg::TStromDlg(TKorviGrfAppInterface* App) : TBioMaskDlg(App, 30) {
  setWindowTitle(QString::fromUtf8("Solitérní strom"));
  QGridLayout* g = FMainGrid;
  Typ = AddPair(g, "Typ :", "TYPSTROMU", "Typ", "Typ");
  Fyzio = AddPair(g, "Věk :", "FYZIO", "Fyzio", "Fyzio");
  Tvarovani = AddPair(g, "Tvarování :", "TVAROVANI", "Tvarovani", "Tvarovani");
  Umisteni = AddPair(g, "Umístění :", "UMISTENISTROMU", "Umisteni", "Umisteni");
  AddRow(g, "Průměr koruny : ", KindWithUnit(edtPrumerKoruny = KindMeasure(2, {}), "m"));
  AddRow(g, "Výška : ", KindWithUnit(edtVyska = KindMeasure(2, {}), "m"));
  AddRow(g, "Nasazení koruny : ", KindWithUnit(edtKoruna = KindMeasure(2, {}), "m"));
  AddRow(g, "Obvod kmene : ", KindWithUnit(edtObvodKmene = KindMeasure(0, {}), "cm"));
  AddRow(g, "Sadovnická hodnota : ", KindWithUnit(edtSadHodnota = KindMeasure(2, {}), nullptr));
  edtInvCislo = new TcrEdit;
  // The table keeps as many characters as its field is wide; more would be cut when stored.
  edtInvCislo->setMaxLength(FieldWidth("InvCislo") > 0 ? FieldWidth("InvCislo") : 50);
  edtInvCislo->setFixedWidth(120);
  AddRow(g, "Inv.číslo  :", KindWithUnit(edtInvCislo, nullptr));
  VstupKeKorenum = AddPair(g, "Vstup ke kořenům :", "VSTUPKEKORENUM", "VstupKeKorenum", "VstupKeKorenum");
  Prislusnost = AddPair(g, "Příslušnost :", "PRISLUSNOSTSTROMU", "Prislusnost", "Prislusnost");

  auto* group = new QGroupBox(QString::fromUtf8(" Taxon "));
  auto* line = new QHBoxLayout(group);
  cbTaxon = new TcrEdit;
  cbTaxon->SetReadOnly(true);
  cbTaxonBtn = new QToolButton;
  cbTaxonBtn->setText("...");
  cbTaxonBtn->setToolTip(QString::fromUtf8("Výběr taxonu z katalogu"));
  edtTaxon = new TcrEdit;
  edtTaxon->SetReadOnly(true);
  edtTaxon->setFixedWidth(70);
  InfoTaxonBtn = new QToolButton;
  InfoTaxonBtn->setText("i");
  InfoTaxonBtn->setToolTip(QString::fromUtf8("Zobrazit informační záznam taxonu"));
  DeleteTaxonBtn = new QToolButton;
  DeleteTaxonBtn->setText("X");
  DeleteTaxonBtn->setToolTip(QString::fromUtf8("Smazání odkazu na taxon"));
  InfoTaxonBtn->setEnabled(false);
  DeleteTaxonBtn->setEnabled(false);
  line->addWidget(cbTaxon, 1);
  line->addWidget(cbTaxonBtn);
  line->addWidget(edtTaxon);
  line->addWidget(InfoTaxonBtn);
  line->addWidget(DeleteTaxonBtn);
  g->addWidget(group, g->rowCount(), 0, 1, 3);
  g->setRowStretch(g->rowCount(), 1);

  pgeDalsi = new QWidget;
  auto* d = new QGridLayout(pgeDalsi);
  d->setColumnStretch(1, 1);
  Perspektiva = AddPair(d, "Perspektiva :", "PerspektivaStrom", "Perspektiva", "Perspektiva");
  Nalehavost = AddPair(d, "Naléhavost zásahu :", "NalehavostStrom", "Nalehavost", "Nalehavost");
  TypZasahu = AddPair(d, "Typy zásahů :", "TypZasahuStrom", "TypZasahu", "TypZasahu");
  Vitalita = AddPair(d, "Vitalita :", "VitalitaStrom", "Vitalita", "Vitalita");
  Bezpecnost = AddPair(d, "Provozní bezpečnost :", "BezpecnostStrom", "Bezpecnost", "Bezpecnost");
  Doporuceno = AddPair(d, "Doporučený zásah :", "DoporucenoStrom", "Doporuceno", "Doporuceno");
  d->setRowStretch(d->rowCount(), 1);
  pgcData->insertTab(1, pgeDalsi, QString::fromUtf8("Další"));

  QObject::connect(cbTaxonBtn, &QToolButton::clicked, [this] {
    std::int32_t n = TaxonNumber();
    if (KorviTaxa().Vyber(n)) {
      edtTaxon->SetText(std::to_string(n));
      ShowTaxon();
    }
  });
  QObject::connect(InfoTaxonBtn, &QToolButton::clicked, [this] { KorviTaxa().View(TaxonNumber()); });
  QObject::connect(DeleteTaxonBtn, &QToolButton::clicked, [this] {
    edtTaxon->SetText("0");
    ShowTaxon();
  });
  resize(560, 640);
}

std::vector<TCodePair*> TStromDlg::OwnPairs() {
  return {&Typ,         &Fyzio,      &Tvarovani, &Prislusnost, &Umisteni,   &VstupKeKorenum,
          &Perspektiva, &Nalehavost, &TypZasahu, &Vitalita,    &Bezpecnost, &Doporuceno};
}

std::int32_t TStromDlg::TaxonNumber() const {
  int n = 0;
  return TryStrToInt(edtTaxon->Text(), n) ? n : 0;
}

void TStromDlg::ShowTaxon() {
  const std::string name = KorviTaxa().VratNazevCS_Lat(TaxonNumber());
  cbTaxon->SetText(name);
  InfoTaxonBtn->setEnabled(!name.empty());
  DeleteTaxonBtn->setEnabled(!name.empty());
}

void TStromDlg::LoadRecord() {
  TBioMaskDlg::LoadRecord();
  LoadPair(Typ);
  LoadPair(Fyzio);
  KindSetNumber(edtPrumerKoruny, RecDbl("PrumerKoruny"));
  edtTaxon->SetText(std::to_string(RecInt("Taxon")));
  ShowTaxon();
  KindSetNumber(edtVyska, RecDbl("Vyska"));
  KindSetNumber(edtKoruna, RecDbl("Koruna"));
  KindSetNumber(edtSadHodnota, RecDbl("SadHodnota"));
  LoadPair(Tvarovani);
  KindSetNumber(edtObvodKmene, RecDbl("ObvodKmene"));
  LoadPair(Prislusnost);
  edtInvCislo->SetText(RecText("InvCislo"));
  for (TCodePair* p : {&Umisteni, &VstupKeKorenum, &Perspektiva, &Nalehavost, &TypZasahu, &Vitalita, &Bezpecnost,
                       &Doporuceno})
    LoadPair(*p);
}

bool TStromDlg::StoreRecord() {
  if (!TBioMaskDlg::StoreRecord()) return false;
  for (TCodePair* p : OwnPairs()) StorePair(*p);
  const double prumer = KindNumber(edtPrumerKoruny);
  SetRecDbl("PrumerKoruny", prumer);
  SetRecInt("Taxon", TaxonNumber());
  SetRecDbl("Vyska", KindNumber(edtVyska));
  SetRecDbl("Koruna", KindNumber(edtKoruna));
  SetRecDbl("SadHodnota", KindNumber(edtSadHodnota));
  SetRecDbl("ObvodKmene", KindNumber(edtObvodKmene));
  SetRecText("InvCislo", edtInvCislo->Text());
  // The point's drawn radius follows the crown; numbers in application data are written with ".".
  if (auto* point = dynamic_cast<IGrfPoint*>(FObj.get()))
    point->SetParameter("Polomer", FloatToStr(prumer / 2, InvariantFormatSettings()));
  return true;
}

void TStromDlg::FormShow() {
  TBioMaskDlg::FormShow();
  for (TCodePair* p : OwnPairs()) PairReadOnly(*p, !Editable(p->Item));
  edtPrumerKoruny->SetReadOnly(!Editable("PrumerKoruny"));
  const bool taxon = Editable("Taxon");
  cbTaxonBtn->setVisible(taxon);
  DeleteTaxonBtn->setVisible(taxon);
  edtVyska->SetReadOnly(!Editable("Vyska"));
  edtKoruna->SetReadOnly(!Editable("Koruna"));
  edtSadHodnota->SetReadOnly(!Editable("SadHodnota"));
  edtObvodKmene->SetReadOnly(!Editable("ObvodKmene"));
  edtInvCislo->SetReadOnly(!Editable("InvCislo"));
  PasteBtn->setEnabled(Clipboard().Copied && Editable("Clipboard"));
}

void TStromDlg::CopyBtnClick() {
  TStromClip& c = Clipboard();
  c.Copied = true;
  PasteBtn->setEnabled(FAction != matShow);
  c.Stav = static_cast<std::int32_t>(Stav.Box->Code());
  c.DatumStav = dtDatumStav->Date();
  c.Zamereni = static_cast<std::int32_t>(Zamereni.Box->Code());
  c.Porizeni = static_cast<std::int32_t>(Porizeni.Box->Code());
  c.DatumVysadby = dtDatumVzniku->Date();
  c.DatumKontroly = dtDatumKontroly->Date();
  c.Typ = static_cast<std::int32_t>(Typ.Box->Code());
  c.Fyzio = static_cast<std::int32_t>(Fyzio.Box->Code());
  c.PrumerKoruny = KindNumber(edtPrumerKoruny);
  c.Taxon = TaxonNumber();
  c.Vyska = KindNumber(edtVyska);
  c.Koruna = KindNumber(edtKoruna);
  c.SadHodnota = KindNumber(edtSadHodnota);
  c.Tvarovani = static_cast<std::int32_t>(Tvarovani.Box->Code());
  c.ObvodKmene = KindNumber(edtObvodKmene);
  c.Prislusnost = static_cast<std::int32_t>(Prislusnost.Box->Code());
  c.Umisteni = static_cast<std::int32_t>(Umisteni.Box->Code());
  c.VstupKeKorenum = static_cast<std::int32_t>(VstupKeKorenum.Box->Code());
  c.Perspektiva = static_cast<std::int32_t>(Perspektiva.Box->Code());
  c.Nalehavost = static_cast<std::int32_t>(Nalehavost.Box->Code());
  c.TypZasahu = static_cast<std::int32_t>(TypZasahu.Box->Code());
  c.Vitalita = static_cast<std::int32_t>(Vitalita.Box->Code());
  c.Bezpecnost = static_cast<std::int32_t>(Bezpecnost.Box->Code());
  c.Doporuceno = static_cast<std::int32_t>(Doporuceno.Box->Code());
}

void TStromDlg::PasteBtnClick() {
  const TStromClip& c = Clipboard();
  if (!c.Copied) return;
  // Only the controls the user may edit take the copied values.
  const auto pair = [this](const TCodePair& P, std::int32_t Code) {
    if (!P.Box->ReadOnly()) PairSetCode(P, Code);
  };
  const auto date = [](TcrDateEdit* E, TDateTime D) {
    if (!E->ReadOnly()) E->SetDate(D);
  };
  const auto number = [](TcrNumericEdit* E, double V) {
    if (!E->ReadOnly()) KindSetNumber(E, V);
  };
  pair(Stav, c.Stav);
  date(dtDatumStav, c.DatumStav);
  pair(Zamereni, c.Zamereni);
  pair(Porizeni, c.Porizeni);
  date(dtDatumVzniku, c.DatumVysadby);
  date(dtDatumKontroly, c.DatumKontroly);
  pair(Typ, c.Typ);
  pair(Fyzio, c.Fyzio);
  number(edtPrumerKoruny, c.PrumerKoruny);
  if (!cbTaxonBtn->isHidden()) {
    edtTaxon->SetText(std::to_string(c.Taxon));
    ShowTaxon();
  }
  number(edtVyska, c.Vyska);
  number(edtKoruna, c.Koruna);
  number(edtSadHodnota, c.SadHodnota);
  pair(Tvarovani, c.Tvarovani);
  number(edtObvodKmene, c.ObvodKmene);
  pair(Prislusnost, c.Prislusnost);
  pair(Umisteni, c.Umisteni);
  pair(VstupKeKorenum, c.VstupKeKorenum);
  pair(Perspektiva, c.Perspektiva);
  pair(Nalehavost, c.Nalehavost);
  pair(TypZasahu, c.TypZasahu);
  pair(Vitalita, c.Vitalita);
  pair(Bezpecnost, c.Bezpecnost);
  pair(Doporuceno, c.Doporuceno);
}

}  // namespace korvi
