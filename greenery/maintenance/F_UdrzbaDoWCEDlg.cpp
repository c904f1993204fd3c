#include "greenery/maintenance/F_UdrzbaDoWCEDlg.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

#include "dbaccess/tables/I_TableMgrs.h"
#include "economics/S_WCEHistoryFile.h"
#include "greenery/maintenance/F_TerminyUdrzbyDlg.h"
#include "greenery/maintenance/F_UdrzbaFileDlg.h"
#include "greenery/maintenance/R_UdrzbaEnv.h"
#include "greenery/maintenance/S_UdrzbaFile.h"
#include "greenery/maintenance/S_UdrzbaOpFile.h"
#include "layers/grf/S_GRFFile.h"
#include "rtl/DateTime.h"
#include "ui/I_MapCfg.h"
#include "ui/I_MapInterface.h"
#include "ui/R_Msg.h"
#include "ui/R_Progress.h"

namespace korvi {

namespace {

QString WceQ(const std::string& Text) { return QString::fromStdString(Text); }

const TjivTableOpenOptions WceReadOptions{ooTestVersion, ooTestRecordSize};
const TjivTableOpenOptions WceCreateOptions{ooCanCreate, ooCanRestructure, ooTestVersion, ooTestRecordSize};

TDateTime DateOf(const QDate& D) { return D.isValid() ? EncodeDate(D.year(), D.month(), D.day()) : 0; }
QDate QDateOf(TDateTime T) {
  if (T == 0) return QDate::currentDate();
  int y = 0, m = 0, d = 0;
  DecodeDate(T, y, m, d);
  return QDate(y, m, d);
}

}  // namespace

TUdrzbaDoWCEDlg::TUdrzbaDoWCEDlg(QWidget* Owner) : TxForm(Owner) {
  setObjectName("UdrzbaDoWCEDlg");
  setWindowTitle(WceQ("Naplnění historie PKU z provedené údržby"));
  Build();
  // The window stands wide enough for its title bar to show the caption whole (in the bold face of
  // a title, beside the icon and three buttons).
  QFont bold = font();
  bold.setBold(true);
  setMinimumWidth(std::max(minimumSizeHint().width(), QFontMetrics(bold).horizontalAdvance(windowTitle()) + 140));
}

TUdrzbaDoWCEDlg::~TUdrzbaDoWCEDlg() = default;

void TUdrzbaDoWCEDlg::Build() {
  auto* v = new QVBoxLayout(this);
  ZaznamyBox = new QGroupBox(WceQ(" Záznamy "), this);
  ZaznamyBox->setObjectName("ZaznamyBox");
  auto* g = new QGridLayout(ZaznamyBox);
  chbVsechno = new QCheckBox(WceQ(" Všechny oblasti"), ZaznamyBox);
  chbVsechno->setObjectName("chbVsechno");
  chbVsechno->setChecked(true);
  SeznamUdrzbaBtn = new QPushButton(WceQ("Seznam oblastí"), ZaznamyBox);
  SeznamUdrzbaBtn->setObjectName("SeznamUdrzbaBtn");
  SeznamUdrzbaBtn->setToolTip(WceQ("Výběr záznamů z oblastí údržby"));
  PocetVybranychLb = new QLabel(WceQ("Počet vybraných:"), ZaznamyBox);
  PocetVybranychNumLb = new QLabel(WceQ("0"), ZaznamyBox);
  PocetVybranychNumLb->setObjectName("PocetVybranychNumLb");
  g->addWidget(chbVsechno, 0, 0, 1, 2);
  g->addWidget(SeznamUdrzbaBtn, 1, 0, 1, 2);
  g->addWidget(PocetVybranychLb, 2, 0);
  g->addWidget(PocetVybranychNumLb, 2, 1);
  chbTerminy = new QCheckBox(WceQ("Filtrovat termíny"), ZaznamyBox);
  chbTerminy->setObjectName("chbTerminy");
  chbTerminy->setToolTip(WceQ("Při zpracování akceptuje jen termíny údržby"));
  TerminyBtn = new QPushButton(WceQ("..."), ZaznamyBox);
  TerminyBtn->setObjectName("TerminyBtn");
  TerminyBtn->setToolTip(WceQ("Zadání časového rozmezí pro filtr termínů"));
  g->addWidget(chbTerminy, 3, 0);
  g->addWidget(TerminyBtn, 3, 1);
  chbSelectedObjects = new QCheckBox(WceQ("Použít jen vybrané objekty"), ZaznamyBox);
  chbSelectedObjects->setObjectName("chbSelectedObjects");
  chbSelectedObjects->setToolTip(WceQ("Při zpracování použije pouze vybrané objekty"));
  g->addWidget(chbSelectedObjects, 4, 0, 1, 2);
  chbPozadovanyDatum = new QCheckBox(WceQ("Použít požadovaný datum"), ZaznamyBox);
  chbPozadovanyDatum->setObjectName("chbPozadovanyDatum");
  chbPozadovanyDatum->setToolTip(WceQ("Při zpracování použije požadovaný datum místo aktuálního !"));
  g->addWidget(chbPozadovanyDatum, 5, 0, 1, 2);
  lbPozadovanyDatum = new QLabel(WceQ("Požadovaný datum : "), ZaznamyBox);
  dtPozadovanyDatum = new QDateEdit(QDate::currentDate(), ZaznamyBox);
  dtPozadovanyDatum->setObjectName("dtPozadovanyDatum");
  dtPozadovanyDatum->setCalendarPopup(true);
  dtPozadovanyDatum->setDisplayFormat("d.M.yyyy");
  g->addWidget(lbPozadovanyDatum, 6, 0);
  g->addWidget(dtPozadovanyDatum, 6, 1);
  v->addWidget(ZaznamyBox);
  chbArchivovat = new QCheckBox(WceQ("Archivovat operaci naplnění historie PKU"), this);
  chbArchivovat->setObjectName("chbArchivovat");
  chbArchivovat->setToolTip(WceQ("Při zpracování archivuje zapis do historie PKU"));
  QPalette red = chbArchivovat->palette();
  red.setColor(QPalette::WindowText, Qt::red);
  chbArchivovat->setPalette(red);
  v->addWidget(chbArchivovat);
  auto* h = new QHBoxLayout;
  h->addStretch();
  StartBtn = new QPushButton(WceQ("Provést"), this);
  StartBtn->setObjectName("StartBtn");
  StartBtn->setToolTip(WceQ("Provede naplnění historie PKU dle provedené údržby"));
  StartBtn->setEnabled(false);
  CancelBtn = new QPushButton(WceQ("Návrat"), this);
  CancelBtn->setObjectName("CancelBtn");
  h->addWidget(StartBtn);
  h->addWidget(CancelBtn);
  v->addLayout(h);

  connect(chbVsechno, &QCheckBox::clicked, this, [this] { chbVsechnoClick(); });
  connect(chbTerminy, &QCheckBox::clicked, this, [this] { chbTerminyClick(); });
  connect(chbPozadovanyDatum, &QCheckBox::clicked, this, [this] { chbPozadovanyDatumClick(); });
  connect(SeznamUdrzbaBtn, &QPushButton::clicked, this, [this] { SeznamUdrzbaBtnClick(); });
  connect(TerminyBtn, &QPushButton::clicked, this, [this] { TerminyBtnClick(); });
  connect(StartBtn, &QPushButton::clicked, this, [this] { StartBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
}

std::string TUdrzbaDoWCEDlg::Section() { return FormStorage().Section() + "\\UdrzbaDoWCE"; }

void TUdrzbaDoWCEDlg::AfterShow() {
  if (FShown) return;
  FShown = true;
  if (const Ref<IMapCfgStorage> cfg = MapCfgDyn()) {
    const std::string s = Section();
    chbVsechno->setChecked(cfg->ReadBool(s, "VsechnyZaznamy", chbVsechno->isChecked()));
    chbTerminy->setChecked(cfg->ReadBool(s, "Terminy", chbTerminy->isChecked()));
    chbArchivovat->setChecked(cfg->ReadBool(s, "Archivovat", chbArchivovat->isChecked()));
    chbPozadovanyDatum->setChecked(cfg->ReadBool(s, "UsePozadovanyDatum", chbPozadovanyDatum->isChecked()));
    // The date is kept as its day number.
    dtPozadovanyDatum->setDate(QDateOf(
        cfg->ReadInteger(s, "PozadovanyDatum", static_cast<int>(DateOf(dtPozadovanyDatum->date())))));
  }
  const std::string name = UdrzbaGrfName();
  const Ref<IjivManager> jiv = TablesJIV();
  const bool available = UdrzbaUsed() && !name.empty() && jiv &&
                         jiv->TableExists(jiv->DefaultSession(), UdrzbaWorkDatabase(), name);
  StartBtn->setVisible(available);
  for (QWidget* w : {static_cast<QWidget*>(ZaznamyBox), static_cast<QWidget*>(chbVsechno),
                     static_cast<QWidget*>(chbTerminy)})
    w->setEnabled(available);
  FSelectedCount = UdrzbaEnv().SelectedCount ? UdrzbaEnv().SelectedCount() : 0;
  chbSelectedObjects->setText(WceQ("Použít jen vybrané objekty  (" + std::to_string(FSelectedCount) + ")"));
  chbSelectedObjects->setEnabled(FSelectedCount > 0 && available);
  chbVsechnoClick();
  chbTerminyClick();
  chbPozadovanyDatumClick();
  if (!available) {
    TerminyBtn->setEnabled(false);
    SeznamUdrzbaBtn->setEnabled(false);
  }
}

void TUdrzbaDoWCEDlg::hideEvent(QHideEvent* Event) {
  if (FShown)
    if (const Ref<IMapCfgStorage> cfg = MapCfgDyn()) {
      const std::string s = Section();
      cfg->WriteBool(s, "VsechnyZaznamy", chbVsechno->isChecked());
      cfg->WriteBool(s, "Terminy", chbTerminy->isChecked());
      cfg->WriteBool(s, "Archivovat", chbArchivovat->isChecked());
      cfg->WriteBool(s, "UsePozadovanyDatum", chbPozadovanyDatum->isChecked());
      cfg->WriteInteger(s, "PozadovanyDatum", static_cast<int>(DateOf(dtPozadovanyDatum->date())));
    }
  TxForm::hideEvent(Event);
}

void TUdrzbaDoWCEDlg::chbVsechnoClick() {
  const bool some = !chbVsechno->isChecked() && ZaznamyBox->isEnabled();
  for (QWidget* w : {static_cast<QWidget*>(SeznamUdrzbaBtn), static_cast<QWidget*>(PocetVybranychLb),
                     static_cast<QWidget*>(PocetVybranychNumLb)})
    w->setEnabled(some);
  StartBtn->setEnabled(chbVsechno->isChecked() || !FSele.empty());
}

void TUdrzbaDoWCEDlg::chbTerminyClick() {
  TerminyBtn->setEnabled(chbTerminy->isChecked() && chbTerminy->isEnabled());
}

void TUdrzbaDoWCEDlg::chbPozadovanyDatumClick() {
  lbPozadovanyDatum->setEnabled(chbPozadovanyDatum->isChecked());
  dtPozadovanyDatum->setEnabled(chbPozadovanyDatum->isChecked());
}

void TUdrzbaDoWCEDlg::SeznamUdrzbaBtnClick() {
  const std::string name = UdrzbaGrfName();
  TJivError error;
  const Ref<IUdrzbaFile> areas = TUdrzbaFile::Open(WceReadOptions, name, UdrzbaFilePassword(name), error);
  if (!areas) return MessageWarning("Nepodařilo se otevřít zdrojový soubor oblastí údržby");
  UdrzbaChooseAreas(this, areas, FSele);
  areas->Close();
  PocetVybranychNumLb->setText(QString::number(FSele.size()));
  chbVsechnoClick();
}

void TUdrzbaDoWCEDlg::TerminyBtnClick() {
  TTerminyUdrzbyDlg::Nastaveni(filtrTermin);
  if (filtrTermin.DekadaPocatek == 0 || filtrTermin.DekadaKonec == 0) chbTerminy->setChecked(false);
  chbTerminyClick();
}

void TUdrzbaDoWCEDlg::Locked(bool L) {
  for (QWidget* w : {static_cast<QWidget*>(ZaznamyBox), static_cast<QWidget*>(StartBtn),
                     static_cast<QWidget*>(chbVsechno), static_cast<QWidget*>(chbTerminy),
                     static_cast<QWidget*>(TerminyBtn), static_cast<QWidget*>(SeznamUdrzbaBtn),
                     static_cast<QWidget*>(chbSelectedObjects)})
    w->setEnabled(!L);
  if (!L) {
    chbVsechnoClick();
    chbTerminyClick();
    chbSelectedObjects->setEnabled(FSelectedCount > 0);
  }
}

void TUdrzbaDoWCEDlg::StartBtnClick() {
  if (chbPozadovanyDatum->isChecked() && !dtPozadovanyDatum->date().isValid())
    return MessageWarning("Není nastaven požadovaný datum !");
  if (chbTerminy->isChecked() && (filtrTermin.DekadaPocatek == 0 || filtrTermin.DekadaKonec == 0)) {
    MessageWarning("Není definováno časové rozmezí pro filtr termínů !");
    chbTerminy->setChecked(false);
    chbTerminyClick();
    return;
  }
  TSEUCompileParams params;
  if (chbTerminy->isChecked()) {
    params.Volby.Stavy |= SEUFiltrTerminu;
    params.Volby.TerminOd = filtrTermin.DekadaPocatek;
    params.Volby.TerminDo = filtrTermin.DekadaKonec;
  }
  if (chbSelectedObjects->isChecked()) params.Volby.Stavy |= SEUJenVybrane;
  params.VsechnyOblasti = chbVsechno->isChecked();
  params.Oblasti = FSele;
  if (UdrzbaEnv().RecordsParams) UdrzbaEnv().RecordsParams(params);
  const Ref<IAsc> asc = TablesASC();
  const TDateTime reference =
      chbPozadovanyDatum->isChecked() ? DateOf(dtPozadovanyDatum->date()) : (asc ? asc->ServerTime() : Now());

  const std::string database = UdrzbaWorkDatabase();
  const std::string name = UdrzbaGrfName();
  const std::string password = UdrzbaFilePassword(name);
  std::vector<std::string> log{"Sestavení evidence údržby"};
  TJivError error;
  Ref<IUdrzbaFile> areas = TUdrzbaFile::Open(WceReadOptions, name, password, error);
  const int total = params.VsechnyOblasti ? (areas ? static_cast<int>(areas->RecordCount()) : 0)
                                          : static_cast<int>(FSele.size());
  ProgressStart(pmProgress, total, "Vyhledávání zasažených objektů údržbou", "Chcete skutečně přerušit průběh?");
  Ref<IGrfFile> work, surfaces;
  Ref<IUdrzbaOpFile> ops;
  Ref<IWCEHistoryFile> history;
  FNaplneno = 0;
  try {
    work = TGrfFile::Open(database, UdrzbaWorkTable(), UdrzbaWorkPassword(), false, error);
    if (!work) {
      log.push_back("Nepodařilo se otevřít zdrojový grafický soubor");
    } else if (!(surfaces = TGrfFile::Open(database, name, password, false, error))) {
      log.push_back("Nepodařilo se otevřít zdrojový grafický soubor údržby");
    } else if (!areas) {
      log.push_back("Nepodařilo se otevřít zdrojový soubor oblastí údržby");
    } else if (!(ops = TUdrzbaOpFile::Open(WceReadOptions, name, password, error))) {
      log.push_back("Nepodařilo se otevřít databázi operací údržby");
    } else if (!(history = TWCEHistoryFile::Open(WceCreateOptions, database, UdrzbaWorkTable(),
                                                 UdrzbaWorkPassword(), error))) {
      log.push_back("Nepodařilo se otevřít databázi historie PKU");
    } else {
      Locked(true);
      // The history records its events into the archive only inside the step.
      std::optional<TWCEArchiveStep> step;
      if (chbArchivovat->isChecked()) step.emplace("doplnění údržby do historie PKU", database);
      UdrzbaDoWCE(params, TSEUSources{work.get(), surfaces.get(), areas.get(), ops.get()}, reference, *history,
                  FNaplneno, log);
      log.push_back("");
    }
  } catch (const std::exception& e) {
    log.push_back(e.what());
  }
  log.push_back("Operace ukončena");
  for (Ref<IjivFile> f : {Ref<IjivFile>(work), Ref<IjivFile>(surfaces), Ref<IjivFile>(areas), Ref<IjivFile>(ops),
                          Ref<IjivFile>(history)})
    if (f) f->Close();
  log.push_back("Celkově přidáno záznamů do historie PKU : " + std::to_string(FNaplneno));
  for (const std::string& line : log) ProgressMessage(line);
  ProgressDone();
  Locked(false);
}

void TUdrzbaDoWCEDlg::Execute() {
  TxForm::ExecuteInstance([]() -> TxForm* { return new TUdrzbaDoWCEDlg(MainForm()); }, "TUdrzbaDoWCEDlg");
}

}  // namespace korvi
