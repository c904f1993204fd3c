#include "greenery/maintenance/F_ZasazeneObjUdrzbaDlg.h"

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

#include "dbaccess/tables/I_TableMgrs.h"
#include "greenery/maintenance/F_TerminyUdrzbyDlg.h"
#include "greenery/maintenance/F_UdrzbaFileDlg.h"
#include "greenery/maintenance/R_UdrzbaEnv.h"
#include "greenery/maintenance/S_UdrzbaFile.h"
#include "greenery/maintenance/S_UdrzbaOpFile.h"
#include "layers/grf/S_GRFFile.h"
#include "ui/I_MapCfg.h"
#include "ui/I_MapInterface.h"
#include "ui/R_MapMsg.h"
#include "ui/R_Msg.h"
#include "ui/R_Progress.h"

namespace korvi {

namespace {

QString HitQ(const std::string& Text) { return QString::fromStdString(Text); }

const TjivTableOpenOptions HitReadOptions{ooTestVersion, ooTestRecordSize};

}  // namespace

TZasazeneObjUdrzbouDlg::TZasazeneObjUdrzbouDlg(QWidget* Owner) : TxForm(Owner) {
  setObjectName("ZasazeneObjUdrzbouDlg");
  setWindowTitle(HitQ("Vyhledání zasažených objektů údržbou"));
  Build();
  // The window stands wide enough for its title bar to show the caption whole (in the bold face of
  // a title, beside the icon and three buttons).
  QFont bold = font();
  bold.setBold(true);
  setMinimumWidth(std::max(minimumSizeHint().width(), QFontMetrics(bold).horizontalAdvance(windowTitle()) + 140));
}

TZasazeneObjUdrzbouDlg::~TZasazeneObjUdrzbouDlg() = default;

void TZasazeneObjUdrzbouDlg::Build() {
  auto* v = new QVBoxLayout(this);
  ZaznamyBox = new QGroupBox(HitQ(" Záznamy "), this);
  ZaznamyBox->setObjectName("ZaznamyBox");
  auto* g = new QGridLayout(ZaznamyBox);
  chbVsechno = new QCheckBox(HitQ(" Všechny oblasti"), ZaznamyBox);
  chbVsechno->setObjectName("chbVsechno");
  chbVsechno->setChecked(true);
  SeznamUdrzbaBtn = new QPushButton(HitQ("Seznam oblastí"), ZaznamyBox);
  SeznamUdrzbaBtn->setObjectName("SeznamUdrzbaBtn");
  SeznamUdrzbaBtn->setToolTip(HitQ("Výběr záznamů z oblastí údržby"));
  PocetVybranychLb = new QLabel(HitQ("Počet vybraných:"), ZaznamyBox);
  PocetVybranychNumLb = new QLabel(HitQ("0"), ZaznamyBox);
  PocetVybranychNumLb->setObjectName("PocetVybranychNumLb");
  chbJenProvedene = new QCheckBox(HitQ("Akceptovat jen provedené"), ZaznamyBox);
  chbJenProvedene->setObjectName("chbJenProvedene");
  chbJenProvedene->setToolTip(HitQ("Při zpracování akceptuje jen provedené termíny údržby"));
  g->addWidget(chbVsechno, 0, 0, 1, 2);
  g->addWidget(SeznamUdrzbaBtn, 1, 0, 1, 2);
  g->addWidget(PocetVybranychLb, 2, 0);
  g->addWidget(PocetVybranychNumLb, 2, 1);
  g->addWidget(chbJenProvedene, 3, 0, 1, 2);
  v->addWidget(ZaznamyBox);
  TerminyBox = new QGroupBox(HitQ(" Termíny "), this);
  TerminyBox->setObjectName("TerminyBox");
  auto* t = new QHBoxLayout(TerminyBox);
  chbTerminy = new QCheckBox(HitQ("Filtrovat termíny"), TerminyBox);
  chbTerminy->setObjectName("chbTerminy");
  chbTerminy->setToolTip(HitQ("Při zpracování akceptuje jen termíny údržby"));
  TerminyBtn = new QPushButton(HitQ("..."), TerminyBox);
  TerminyBtn->setObjectName("TerminyBtn");
  TerminyBtn->setToolTip(HitQ("Zadání časového rozmezí pro filtr termínů"));
  t->addWidget(chbTerminy);
  t->addStretch();
  t->addWidget(TerminyBtn);
  v->addWidget(TerminyBox);
  auto* h = new QHBoxLayout;
  h->addStretch();
  StartBtn = new QPushButton(HitQ("Vyhledat"), this);
  StartBtn->setObjectName("StartBtn");
  StartBtn->setToolTip(HitQ("Vyhledání zasažených objektů dle zadaných podmínek"));
  StartBtn->setEnabled(false);
  CancelBtn = new QPushButton(HitQ("Návrat"), this);
  CancelBtn->setObjectName("CancelBtn");
  h->addWidget(StartBtn);
  h->addWidget(CancelBtn);
  v->addLayout(h);

  connect(chbVsechno, &QCheckBox::clicked, this, [this] { chbVsechnoClick(); });
  connect(chbTerminy, &QCheckBox::clicked, this, [this] { chbTerminyClick(); });
  connect(SeznamUdrzbaBtn, &QPushButton::clicked, this, [this] { SeznamUdrzbaBtnClick(); });
  connect(TerminyBtn, &QPushButton::clicked, this, [this] { TerminyBtnClick(); });
  connect(StartBtn, &QPushButton::clicked, this, [this] { StartBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
}

std::string TZasazeneObjUdrzbouDlg::Section() { return FormStorage().Section() + "\\ZasazeneObjUdrzba"; }

void TZasazeneObjUdrzbouDlg::AfterShow() {
  if (FShown) return;
  FShown = true;
  if (const Ref<IMapCfgStorage> cfg = MapCfgDyn()) {
    const std::string s = Section();
    chbVsechno->setChecked(cfg->ReadBool(s, "VsechnyZaznamy", chbVsechno->isChecked()));
    chbJenProvedene->setChecked(cfg->ReadBool(s, "JenProvedene", chbJenProvedene->isChecked()));
    chbTerminy->setChecked(cfg->ReadBool(s, "Terminy", chbTerminy->isChecked()));
  }
  const std::string name = UdrzbaGrfName();
  const Ref<IjivManager> jiv = TablesJIV();
  const bool available = UdrzbaUsed() && !name.empty() && jiv &&
                         jiv->TableExists(jiv->DefaultSession(), UdrzbaWorkDatabase(), name);
  StartBtn->setVisible(available);
  for (QWidget* w : {static_cast<QWidget*>(ZaznamyBox), static_cast<QWidget*>(TerminyBox)}) w->setEnabled(available);
  chbVsechnoClick();
  chbTerminyClick();
}

void TZasazeneObjUdrzbouDlg::hideEvent(QHideEvent* Event) {
  if (FShown)
    if (const Ref<IMapCfgStorage> cfg = MapCfgDyn()) {
      const std::string s = Section();
      cfg->WriteBool(s, "VsechnyZaznamy", chbVsechno->isChecked());
      cfg->WriteBool(s, "JenProvedene", chbJenProvedene->isChecked());
      cfg->WriteBool(s, "Terminy", chbTerminy->isChecked());
    }
  TxForm::hideEvent(Event);
}

void TZasazeneObjUdrzbouDlg::chbVsechnoClick() {
  const bool some = !chbVsechno->isChecked() && ZaznamyBox->isEnabled();
  for (QWidget* w : {static_cast<QWidget*>(SeznamUdrzbaBtn), static_cast<QWidget*>(PocetVybranychLb),
                     static_cast<QWidget*>(PocetVybranychNumLb)})
    w->setEnabled(some);
  StartBtn->setEnabled(chbVsechno->isChecked() || !FSele.empty());
}

void TZasazeneObjUdrzbouDlg::chbTerminyClick() {
  TerminyBtn->setEnabled(chbTerminy->isChecked() && TerminyBox->isEnabled());
}

void TZasazeneObjUdrzbouDlg::SeznamUdrzbaBtnClick() {
  const std::string name = UdrzbaGrfName();
  TJivError error;
  const Ref<IUdrzbaFile> areas = TUdrzbaFile::Open(HitReadOptions, name, UdrzbaFilePassword(name), error);
  if (!areas) return MessageWarning("Nepodařilo se otevřít zdrojový soubor oblastí údržby");
  UdrzbaChooseAreas(this, areas, FSele);
  areas->Close();
  PocetVybranychNumLb->setText(QString::number(FSele.size()));
  chbVsechnoClick();
}

void TZasazeneObjUdrzbouDlg::TerminyBtnClick() {
  TTerminyUdrzbyDlg::Nastaveni(filtrTermin);
  if (filtrTermin.DekadaPocatek == 0 || filtrTermin.DekadaKonec == 0) chbTerminy->setChecked(false);
  chbTerminyClick();
}

void TZasazeneObjUdrzbouDlg::Locked(bool L) {
  for (QWidget* w : {static_cast<QWidget*>(ZaznamyBox), static_cast<QWidget*>(TerminyBox),
                     static_cast<QWidget*>(StartBtn)})
    w->setEnabled(!L);
  if (!L) {
    chbVsechnoClick();
    chbTerminyClick();
  }
}

void TZasazeneObjUdrzbouDlg::StartBtnClick() {
  if (chbTerminy->isChecked() && (filtrTermin.DekadaPocatek == 0 || filtrTermin.DekadaKonec == 0)) {
    MessageWarning("Není definováno časové rozmezí pro filtr termínů !");
    chbTerminy->setChecked(false);
    chbTerminyClick();
    return;
  }
  TSEUCompileParams params;
  if (chbJenProvedene->isChecked()) params.Volby.Stavy |= SEUJenProvedene;
  if (chbTerminy->isChecked()) {
    params.Volby.Stavy |= SEUFiltrTerminu;
    params.Volby.TerminOd = filtrTermin.DekadaPocatek;
    params.Volby.TerminDo = filtrTermin.DekadaKonec;
  }
  params.VsechnyOblasti = chbVsechno->isChecked();
  params.Oblasti = FSele;
  if (UdrzbaEnv().RecordsParams) UdrzbaEnv().RecordsParams(params);

  const std::string database = UdrzbaWorkDatabase();
  const std::string name = UdrzbaGrfName();
  const std::string password = UdrzbaFilePassword(name);
  std::vector<std::string> log{"Vyhledávání zasažených objektů údržbou"};
  TJivError error;
  Ref<IUdrzbaFile> areas = TUdrzbaFile::Open(HitReadOptions, name, password, error);
  const int total = params.VsechnyOblasti ? (areas ? static_cast<int>(areas->RecordCount()) : 0)
                                          : static_cast<int>(FSele.size());
  ProgressStart(pmProgress, total, "Vyhledávání zasažených objektů údržbou", "Chcete skutečně přerušit průběh?");
  Ref<IGrfFile> work, surfaces;
  Ref<IUdrzbaOpFile> ops;
  FFound.clear();
  try {
    work = TGrfFile::Open(database, UdrzbaWorkTable(), UdrzbaWorkPassword(), false, error);
    if (!work) {
      log.push_back("Nepodařilo se otevřít zdrojový grafický soubor");
    } else if (!(surfaces = TGrfFile::Open(database, name, password, false, error))) {
      log.push_back("Nepodařilo se otevřít zdrojový grafický soubor údržby");
    } else if (!areas) {
      log.push_back("Nepodařilo se otevřít zdrojový soubor oblastí údržby");
    } else if (!(ops = TUdrzbaOpFile::Open(HitReadOptions, name, password, error))) {
      log.push_back("Nepodařilo se otevřít databázi operací údržby");
    } else {
      Locked(true);
      UdrzbaZasazeneObjekty(params, TSEUSources{work.get(), surfaces.get(), areas.get(), ops.get()}, FFound, log);
      log.push_back("");
    }
  } catch (const std::exception& e) {
    log.push_back(e.what());
  }
  log.push_back("Vyhledávání ukončeno");
  for (Ref<IjivFile> f : {Ref<IjivFile>(work), Ref<IjivFile>(surfaces), Ref<IjivFile>(areas), Ref<IjivFile>(ops)})
    if (f) f->Close();
  if (FFound.empty()) log.push_back("Nebyl nenalezen žádný objekt!");
  for (const std::string& line : log) ProgressMessage(line);
  ProgressDone();
  Locked(false);
  if (FFound.empty()) return;
  const int selected = UdrzbaEnv().SelectedCount ? UdrzbaEnv().SelectedCount() : 0;
  const bool join = selected > 0 &&
                    MapMsgConfirm("Výběr zasažených objektů údržbou\\Přidat k existujícímu výběru",
                                  "Nalezeno " + std::to_string(FFound.size()) + " objektů.\nPřidat k existujícímu výběru ?",
                                  false);
  if (!UdrzbaEnv().SelectObjects || !UdrzbaEnv().SelectObjects(FFound, join, FRect)) {
    MessageWarning("Nepodařilo se založit selektivní soubor");
    return;
  }
  SetModalResult(mrOk);
}

bool TZasazeneObjUdrzbouDlg::Execute(TMapRectF& Rect) {
  Rect = TMapRectF{};
  TZasazeneObjUdrzbouDlg dlg(MainForm());
  if (!dlg.ShowModalEx()) return false;
  Rect = dlg.FoundRect();
  return true;
}

}  // namespace korvi
