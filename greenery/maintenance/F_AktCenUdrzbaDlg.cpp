#include "greenery/maintenance/F_AktCenUdrzbaDlg.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "economics/F_WCEPriceBrw.h"
#include "economics/S_WCEPriceFile.h"
#include "greenery/maintenance/R_UdrzbaDoWCE.h"
#include "greenery/maintenance/S_UdrzbaOpFile.h"
#include "ui/I_MapCfg.h"
#include "ui/R_Progress.h"

namespace korvi {

namespace {

QString CenyQ(const std::string& Text) { return QString::fromStdString(Text); }

const TjivTableOpenOptions CenyReadOptions{ooTestVersion, ooTestRecordSize};

}  // namespace

std::function<bool(std::set<std::string>&)> TAktCenUdrzbaDlg::ChoosePrices = [](std::set<std::string>& Sele) {
  return TWCEPriceBrw::MultiVyber(WCETypeOperating, Sele);
};

TAktCenUdrzbaDlg::TAktCenUdrzbaDlg(QWidget* Owner) : TxForm(Owner) {
  setObjectName("AktCenUdrzbaDlg");
  setWindowTitle(CenyQ("Aktualizace cen oblastí údržby"));
  Build();
  // Wide enough for the title bar to show the caption whole (bold, beside the icon and buttons).
  QFont bold = font();
  bold.setBold(true);
  setMinimumWidth(std::max(minimumSizeHint().width(), QFontMetrics(bold).horizontalAdvance(windowTitle()) + 140));
}

TAktCenUdrzbaDlg::~TAktCenUdrzbaDlg() = default;

void TAktCenUdrzbaDlg::Build() {
  auto* v = new QVBoxLayout(this);
  ZaznamyBox = new QGroupBox(CenyQ(" Záznamy "), this);
  ZaznamyBox->setObjectName("ZaznamyBox");
  auto* g = new QGridLayout(ZaznamyBox);
  PocetVybranychLb = new QLabel(CenyQ("Počet vybraných:"), ZaznamyBox);
  PocetVybranychNumLb = new QLabel(CenyQ("0"), ZaznamyBox);
  PocetVybranychNumLb->setObjectName("PocetVybranychNumLb");
  SeznamCenBtn = new QPushButton(CenyQ("Číselník cen"), ZaznamyBox);
  SeznamCenBtn->setObjectName("SeznamCenBtn");
  SeznamCenBtn->setToolTip(CenyQ("Výběr záznamů z číselníku cen"));
  chbVsechno = new QCheckBox(CenyQ(" Všechny záznamy"), ZaznamyBox);
  chbVsechno->setObjectName("chbVsechno");
  chbVsechno->setChecked(true);
  g->addWidget(chbVsechno, 0, 0, 1, 2);
  g->addWidget(SeznamCenBtn, 1, 0, 1, 2);
  g->addWidget(PocetVybranychLb, 2, 0);
  g->addWidget(PocetVybranychNumLb, 2, 1);
  v->addWidget(ZaznamyBox);
  auto* h = new QHBoxLayout;
  h->addStretch();
  StartBtn = new QPushButton(CenyQ("Spustit"), this);
  StartBtn->setObjectName("StartBtn");
  StartBtn->setEnabled(false);
  CancelBtn = new QPushButton(CenyQ("Návrat"), this);
  CancelBtn->setObjectName("CancelBtn");
  h->addWidget(StartBtn);
  h->addWidget(CancelBtn);
  v->addLayout(h);
  chbVsechnoClick();

  connect(chbVsechno, &QCheckBox::clicked, this, [this] { chbVsechnoClick(); });
  connect(SeznamCenBtn, &QPushButton::clicked, this, [this] { SeznamCenBtnClick(); });
  connect(StartBtn, &QPushButton::clicked, this, [this] {
    StartBtnClick();
    SetModalResult(mrOk);
  });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
}

std::string TAktCenUdrzbaDlg::Section() { return FormStorage().Section() + "\\AktCenUdrzba"; }

void TAktCenUdrzbaDlg::AfterShow() {
  if (FShown) return;
  FShown = true;
  if (const Ref<IMapCfgStorage> cfg = MapCfgDyn())
    chbVsechno->setChecked(cfg->ReadBool(Section(), "VsechnyZaznamy", chbVsechno->isChecked()));
  chbVsechnoClick();
}

void TAktCenUdrzbaDlg::hideEvent(QHideEvent* Event) {
  if (FShown)
    if (const Ref<IMapCfgStorage> cfg = MapCfgDyn()) cfg->WriteBool(Section(), "VsechnyZaznamy", chbVsechno->isChecked());
  TxForm::hideEvent(Event);
}

void TAktCenUdrzbaDlg::UpdateStartBtn() { StartBtn->setEnabled(chbVsechno->isChecked() || !FSele.empty()); }

void TAktCenUdrzbaDlg::chbVsechnoClick() {
  const bool some = !chbVsechno->isChecked();
  for (QWidget* w : {static_cast<QWidget*>(SeznamCenBtn), static_cast<QWidget*>(PocetVybranychLb),
                     static_cast<QWidget*>(PocetVybranychNumLb)})
    w->setEnabled(some);
  UpdateStartBtn();
}

void TAktCenUdrzbaDlg::SeznamCenBtnClick() {
  if (ChoosePrices) ChoosePrices(FSele);
  PocetVybranychNumLb->setText(QString::number(FSele.size()));
  UpdateStartBtn();
}

void TAktCenUdrzbaDlg::StartBtnClick() {
  const bool all = chbVsechno->isChecked();
  FPocet = 0;
  FLog = {"Aktualizace cen operací údržby"};
  TJivError error;
  int count = static_cast<int>(FSele.size());
  if (all)
    if (const Ref<IWCEPriceFile> counted = TWCEPriceFile::Open(CenyReadOptions, error)) {
      count = static_cast<int>(counted->RecordCount());
      counted->Close();
    }
  ProgressStart(pmProgress, count, "Aktualizace cen operací údržby", "Chcete skutečně přerušit průběh?");
  Ref<IWCEPriceFile> prices;
  Ref<IUdrzbaOpFile> ops;
  try {
    if (!(prices = TWCEPriceFile::Open(CenyReadOptions, error))) {
      FLog.push_back("Nepodařilo se otevřít databázi cen PKU");
    } else if (!(ops = TUdrzbaOpFile::Open(CenyReadOptions, error))) {
      FLog.push_back("Nepodařilo se otevřít databázi operací údržby");
    } else {
      FPocet = UdrzbaAktualizaceCen(*prices, *ops, all, FSele, FLog);
      FLog.push_back("");
    }
  } catch (const std::exception& e) {
    FLog.push_back(e.what());
  }
  FLog.push_back("Zpracování ukončeno");
  for (Ref<IjivFile> f : {Ref<IjivFile>(prices), Ref<IjivFile>(ops)})
    if (f) f->Close();
  for (const std::string& line : FLog) ProgressMessage(line);
  ProgressDone();
}

void TAktCenUdrzbaDlg::Execute() {
  TxForm::ExecuteInstance([]() -> TxForm* { return new TAktCenUdrzbaDlg(MainForm()); }, "TAktCenUdrzbaDlg");
}

}  // namespace korvi
