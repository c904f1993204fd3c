#include "greenery/Korvi_ApplClib.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "greenery/Korvi_T_GrfAppInterface.h"
#include "rtl/SysUtils.h"
#include "ui/R_Msg.h"
#include "ui/crCodeBook.h"
#include "ui/crDateEdit.h"
#include "ui/crMemo.h"

namespace korvi {

namespace {

// The store lives as long as the program: owned by the main form, or by nobody where there is
// none (the tests), never freed after the application object.
QPointer<TfrmAplClib>& Store() {
  static QPointer<TfrmAplClib> s;
  return s;
}

struct TAplClibMaker : TfrmAplClib {
  static TfrmAplClib* Make() { return new TAplClibMaker(MainForm()); }
  using TfrmAplClib::TfrmAplClib;
};

}  // namespace

bool HealthStateLevel(std::uint16_t Level) { return LevelIn(PlantedLevels(), Level); }

TfrmAplClib::TfrmAplClib(QWidget* Owner) : TxForm(Owner) {
  setWindowTitle(QString::fromUtf8("Doplnění společných datových položek"));
  auto* grid = new QGridLayout;
  int row = 0;
  const auto add = [&](const char* Caption, QWidget* W) {
    grid->addWidget(new QLabel(QString::fromUtf8(Caption)), row, 0);
    grid->addWidget(W, row++, 1);
  };
  const auto book = [](const char* Name) {
    auto* b = new TcrCodeBook;
    b->SetCodeBookName(Name);
    b->setMinimumWidth(220);
    return b;
  };
  memPoznamka = new TcrMemo;
  memPoznamka->setFixedHeight(60);
  add("Poznámka", memPoznamka);
  add("Stav : ", cisStav = book("STAV"));
  add("Správce :", cisSpravce = book("SPRAVCE"));
  add("Udržovatel :", cisUdrzovatel = book("UDRZOVATEL"));
  add("Intenzitní třída :", cisTrida = book("TRIDA"));
  add("Způsob zaměření :", cisZamereni = book("ZAMERENI"));
  add("Způsob pořízení : ", cisPorizeni = book("PORIZENI"));
  add("Datum vzniku (výsadby) : ", dtDatumVzniku = new TcrDateEdit);
  add("Datum kontroly : ", dtDatumKontroly = new TcrDateEdit);
  add("Stav k datu : ", dtDatumStav = new TcrDateEdit);
  OKBtn = new QPushButton("OK");
  CancelBtn = new QPushButton(QString::fromUtf8("Návrat"));
  OKBtn->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  auto* all = new QVBoxLayout(this);
  all->addLayout(grid);
  all->addLayout(buttons);
  all->setSizeConstraint(QLayout::SetFixedSize);  // the fixed border
  QObject::connect(OKBtn, &QPushButton::clicked, [this] { OKBtnClick(); });
  QObject::connect(CancelBtn, &QPushButton::clicked, [this] { SetModalResult(mrCancel); });
}

TfrmAplClib* TfrmAplClib::Instance() {
  if (!Store()) Store() = TAplClibMaker::Make();
  return Store();
}

bool TfrmAplClib::Exists() { return !Store().isNull(); }

void TfrmAplClib::NothingGiven() { MessageInfo("Položky nebyly zadány !"); }

void TfrmAplClib::FormShow() {
  const tApplClibRec& c = FApplClib;
  memPoznamka->SetText(c.Poznamka);
  cisStav->SetCodeBookName(HealthStateLevel(FLevel) ? "ZDRAVSTAV" : "STAV");
  cisStav->SetCode(c.Stav);
  cisSpravce->SetCode(c.Spravce);
  cisUdrzovatel->SetCode(c.Udrzovatel);
  cisTrida->SetCode(c.Trida);
  cisZamereni->SetCode(c.Zamereni);
  cisPorizeni->SetCode(c.Porizeni);
  dtDatumVzniku->SetDate(c.DatumVzniku);
  dtDatumKontroly->SetDate(c.DatumKontroly);
  dtDatumStav->SetDate(c.DatumStav);
}

void TfrmAplClib::OKBtnClick() {
  tApplClibRec r;
  r.Poznamka = Trim(memPoznamka->Text());
  r.Stav = static_cast<std::int32_t>(cisStav->Code());
  r.Spravce = static_cast<std::int32_t>(cisSpravce->Code());
  r.Udrzovatel = static_cast<std::int32_t>(cisUdrzovatel->Code());
  r.Trida = static_cast<std::int32_t>(cisTrida->Code());
  r.Zamereni = static_cast<std::int32_t>(cisZamereni->Code());
  r.Porizeni = static_cast<std::int32_t>(cisPorizeni->Code());
  r.DatumVzniku = dtDatumVzniku->Date();
  r.DatumKontroly = dtDatumKontroly->Date();
  r.DatumStav = dtDatumStav->Date();
  // A code that is not given is 0, as the records keep it.
  const bool noCode = r.Stav <= 0 && r.Spravce <= 0 && r.Udrzovatel <= 0 && r.Trida <= 0 && r.Zamereni <= 0 &&
                      r.Porizeni <= 0;
  if (r.Poznamka.empty() && noCode && r.DatumVzniku == 0 && r.DatumKontroly == 0 && r.DatumStav == 0) {
    NothingGiven();
    return;
  }
  FApplClib = r;
  SetModalResult(mrOk);
}

bool TfrmAplClib::Execute(tApplClibRec& Rec, std::uint16_t Level) {
  TfrmAplClib* f = Instance();
  f->FLevel = Level;
  if (!f->ShowModalEx()) return false;
  Rec = f->FApplClib;
  return true;
}

bool TfrmAplClib::ApplClibFilled(std::uint16_t) {
  if (!Exists()) return false;
  const tApplClibRec& c = Store()->FApplClib;
  return c.Spravce != 0 || c.Udrzovatel != 0 || c.Trida != 0 || c.Stav != 0 || c.Zamereni != 0 || c.Porizeni != 0 ||
         !c.Poznamka.empty() || c.DatumStav != 0 || c.DatumVzniku != 0 || c.DatumKontroly != 0;
}

void TfrmAplClib::FillApplClib(const tApplClibRec& Rec, std::uint16_t Level) {
  TfrmAplClib* f = Instance();
  f->FLevel = Level;
  f->FApplClib = Rec;
}

}  // namespace korvi
