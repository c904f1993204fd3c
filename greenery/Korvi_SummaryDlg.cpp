#include "greenery/Korvi_SummaryDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "base/R_Conv.h"
#include "greenery/Korvi_S_DbFile.h"
#include "layers/grf/S_GRFFile.h"
#include "layers/grf/appinterface/T_GrfAppInterface.h"
#include "objects/T_ObjArea.h"
#include "rtl/DateTime.h"
#include "rtl/SysUtils.h"
#include "ui/T_HtmlReport.h"
#include "ui/T_Progress.h"
#include "ui/crCodeBook.h"

namespace korvi {

namespace {

QString SQ(const char* Text) { return QString::fromUtf8(Text); }

const char* const TerritoryKeys[3] = {"District", "Cadaster", "Region"};
const char* const TerritoryChecks[3] = {"CheckDistrict", "CheckCadaster", "CheckRegion"};

bool ReadCoord(const std::string& Text, TMapCoordF& P) {
  const std::size_t sep = Text.find(';');
  if (sep == std::string::npos) return false;
  const double nan = std::nan("");
  P.Y = StrToFloatDot(Text.substr(0, sep), nan);
  P.X = StrToFloatDot(Text.substr(sep + 1), nan);
  // Map coordinates lie within some thousand kilometres; anything else is no stored point.
  return std::isfinite(P.Y) && std::isfinite(P.X) && std::fabs(P.Y) < 1e8 && std::fabs(P.X) < 1e8;
}

}  // namespace

TLines ReadSummaryArea(IMapCfgStorage& Cfg, const std::string& Section) {
  const int elements = Cfg.ReadInteger(Section, "ElementCount", 0);
  if (elements <= 0 || elements > SummaryAreaMaxElements) return {};
  TLines area;
  int total = 0;
  for (int i = 0; i < elements; ++i) {
    const int coords = Cfg.ReadInteger(Section, "CoordCount" + IntToStr(i), 0);
    if (coords < 0 || coords > SummaryAreaMaxCoords - total) return {};
    total += coords;
    TDynCoordFArray ring;
    ring.reserve(static_cast<std::size_t>(coords));
    for (int j = 0; j < coords; ++j) {
      TMapCoordF p;
      if (!ReadCoord(Cfg.ReadString(Section, "Coord" + IntToStr(i) + "-" + IntToStr(j), ""), p)) return {};
      ring.push_back(p);
    }
    area.push_back(std::move(ring));
  }
  return area;
}

void WriteSummaryArea(IMapCfgStorage& Cfg, const std::string& Section, const TLines& Area) {
  Cfg.WriteInteger(Section, "ElementCount", static_cast<int>(Area.size()));
  for (std::size_t i = 0; i < Area.size(); ++i) {
    Cfg.WriteInteger(Section, "CoordCount" + IntToStr(static_cast<std::int64_t>(i)), static_cast<int>(Area[i].size()));
    for (std::size_t j = 0; j < Area[i].size(); ++j)
      Cfg.WriteString(Section, "Coord" + IntToStr(static_cast<std::int64_t>(i)) + "-" + IntToStr(static_cast<std::int64_t>(j)),
                      FloatToStrDot(Area[i][j].Y, 3) + ";" + FloatToStrDot(Area[i][j].X, 3));
  }
}

TSummaryEnv& TSummaryDlg::Env() {
  static TSummaryEnv e;
  return e;
}

TSummaryDlg::TSummaryDlg(QWidget* Owner) : TxForm(Owner) {
  setWindowTitle(SQ("Sumační sestavy"));
  auto* top = new QVBoxLayout(this);
  PageControl = new QTabWidget(this);
  top->addWidget(PageControl);

  // Page 1: the area cards.
  auto* p1 = new QWidget;
  auto* l1 = new QVBoxLayout(p1);
  auto* g1 = new QGroupBox(SQ(" Oblast "));
  auto* g1l = new QGridLayout(g1);
  rbOblastAll = new QRadioButton(SQ("Všechny oblasti"));
  rbOblastAll->setChecked(true);
  rbOblastSel = new QRadioButton(SQ("Vybraná oblast"));
  OblastEdi = new QLineEdit;
  OblastEdi->setReadOnly(true);
  auto* oblastBtn = new QToolButton;
  oblastBtn->setText(QStringLiteral("..."));
  g1l->addWidget(rbOblastAll, 0, 0, 1, 3);
  g1l->addWidget(rbOblastSel, 1, 0);
  g1l->addWidget(OblastEdi, 1, 1);
  g1l->addWidget(oblastBtn, 1, 2);
  l1->addWidget(g1);
  cbOblastParcely = new QCheckBox(SQ("Vyhledat a vypsat zasažené parcely"));
  cbOblastSumar = new QCheckBox(SQ("Tisknout sumáře biologických i technických prvků"));
  l1->addWidget(cbOblastParcely);
  l1->addWidget(cbOblastSumar);
  l1->addStretch();
  PageControl->addTab(p1, SQ("Charakteristika oblasti"));
  connect(oblastBtn, &QToolButton::clicked, this, [this] { ChooseOblast(OblastEdi, OblastTag, rbOblastSel); });

  // Page 2: the summaries.
  auto* p2 = new QWidget;
  auto* l2 = new QGridLayout(p2);
  auto group = [&](const char* Caption, QRadioButton* (&B)[3], const char* All, const char* Chosen, QWidget* Chooser,
                   int Row, int Col) {
    auto* g = new QGroupBox(SQ(Caption));
    auto* gl = new QGridLayout(g);
    B[0] = new QRadioButton(SQ(All));
    B[0]->setChecked(true);
    B[1] = new QRadioButton(SQ("Sečíst"));
    B[2] = new QRadioButton(SQ(Chosen));
    gl->addWidget(B[0], 0, 0, 1, 2);
    gl->addWidget(B[1], 1, 0, 1, 2);
    gl->addWidget(B[2], 2, 0);
    gl->addWidget(Chooser, 2, 1);
    l2->addWidget(g, Row, Col);
  };
  auto* oblBox = new QWidget;
  auto* oblLay = new QHBoxLayout(oblBox);
  oblLay->setContentsMargins(0, 0, 0, 0);
  OblEdi = new QLineEdit;
  OblEdi->setReadOnly(true);
  auto* oblBtn = new QToolButton;
  oblBtn->setText(QStringLiteral("..."));
  oblLay->addWidget(OblEdi);
  oblLay->addWidget(oblBtn);
  connect(oblBtn, &QToolButton::clicked, this, [this] { ChooseOblast(OblEdi, OblTag, rbObl[2]); });
  SpravceEdi = new TcrCodeBook;
  SpravceEdi->SetCodeBookName("SPRAVCE");
  UdrzEdi = new TcrCodeBook;
  UdrzEdi->SetCodeBookName("UDRZOVATEL");
  TridaEdi = new TcrCodeBook;
  TridaEdi->SetCodeBookName("TRIDA");
  // The choosers show a name, not a code: room for it.
  for (QWidget* w : {static_cast<QWidget*>(OblEdi), static_cast<QWidget*>(SpravceEdi), static_cast<QWidget*>(UdrzEdi),
                     static_cast<QWidget*>(TridaEdi)})
    w->setMinimumWidth(150);
  group(" Oblast ", rbObl, "Všechny oblasti", "Vybraná oblast", oblBox, 0, 0);
  group(" Správce ", rbSpr, "Všichni správci", "Vybraný správce", SpravceEdi, 0, 1);
  group(" Udržovatel ", rbUdr, "Všichni udržovatelé", "Vybraný udržovatel", UdrzEdi, 1, 0);
  group(" Intenzitní třída ", rbTri, "Všechny třídy", "Vybraná třída", TridaEdi, 1, 1);
  // A change of a code book's choice selects the button that keeps one value.
  connect(SpravceEdi, &QComboBox::activated, this, [this] { rbSpr[2]->setChecked(true); });
  connect(UdrzEdi, &QComboBox::activated, this, [this] { rbUdr[2]->setChecked(true); });
  connect(TridaEdi, &QComboBox::activated, this, [this] { rbTri[2]->setChecked(true); });
  auto* gFor = new QGroupBox(SQ(" Provést sestavu pro "));
  auto* gForL = new QHBoxLayout(gFor);
  rbSelected = new QRadioButton(SQ("Vybrané objekty "));
  rbAllObjects = new QRadioButton(SQ("Všechny objekty "));
  rbAllObjects->setChecked(true);
  gForL->addWidget(rbSelected);
  gForL->addWidget(rbAllObjects);
  l2->addWidget(gFor, 2, 0, 1, 2);
  PageControl->addTab(p2, SQ("Sumáře"));

  // Page 3: the parcels of a territory; the buttons of the page form one group.
  auto* p3 = new QWidget;
  auto* l3 = new QVBoxLayout(p3);
  auto* g3 = new QGroupBox(SQ("  Volba území pro výběr seznamu parcel  "));
  auto* g3l = new QGridLayout(g3);
  const char* const captions[3] = {"Městská část", "Katastr", "Oblast vlivu"};
  for (int i = 0; i < 3; ++i) {
    rbTerritory[i] = new QRadioButton(SQ(captions[i]));
    TerritoryEdi[i] = new QLineEdit;
    TerritoryEdi[i]->setReadOnly(true);
    TerritoryBtn[i] = new QToolButton;
    TerritoryBtn[i]->setText(QStringLiteral("..."));
    rbTerritory[i]->setEnabled(false);
    TerritoryEdi[i]->setEnabled(false);
    TerritoryBtn[i]->setEnabled(false);
    g3l->addWidget(rbTerritory[i], i, 0);
    g3l->addWidget(TerritoryEdi[i], i, 1);
    g3l->addWidget(TerritoryBtn[i], i, 2);
    connect(TerritoryBtn[i], &QToolButton::clicked, this, [this, i] { ChooseTerritory(i); });
    connect(rbTerritory[i], &QRadioButton::clicked, this, [this] { CheckParcelsChoice(); });
  }
  rbArea = new QRadioButton(SQ("Ručně zadaná plocha"));
  AreaBtn = new QPushButton(SQ("Zadat plochu"));
  rbPreselected = new QRadioButton(SQ("Předem vybraná plocha"));
  rbPreselected->setEnabled(false);
  g3l->addWidget(rbArea, 3, 0);
  g3l->addWidget(AreaBtn, 3, 1, 1, 2);
  g3l->addWidget(rbPreselected, 4, 0, 1, 3);
  connect(rbArea, &QRadioButton::clicked, this, [this] { CheckParcelsChoice(); });
  connect(rbPreselected, &QRadioButton::clicked, this, [this] { CheckParcelsChoice(); });
  connect(AreaBtn, &QPushButton::clicked, this, [this] { AreaBtnClick(); });
  l3->addWidget(g3);
  l3->addStretch();
  PageControl->addTab(p3, SQ("Parcely"));
  PageControl->setCurrentIndex(1);
  connect(PageControl, &QTabWidget::currentChanged, this, [this] { PageControlChange(); });

  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  OKBtn = new QPushButton(QStringLiteral("OK"));
  CancelBtn = new QPushButton(SQ("Návrat"));
  bottom->addWidget(OKBtn);
  bottom->addWidget(CancelBtn);
  top->addLayout(bottom);
  connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
}

TSummaryDlg::~TSummaryDlg() = default;

void TSummaryDlg::Execute(Ref<IGrfObject>& Area, bool& EditArea) {
  const TSummaryEnv& env = Env();
  Ref<IGrfAppInterfaceEx> app = env.App ? env.App() : nullptr;
  if (!app) return;
  // The areas' register names the areas the summary offers; an empty register's table is made, as
  // its list makes it, so that a new file's summary opens (and sums nothing) instead of failing.
  Ref<IKorviGrfDbFile> obl = QueryInterface<IKorviGrfDbFile>(app->PrimaryActiveDatabase(10, true, true));
  Ref<IGrfFile> file = env.ActiveFile ? env.ActiveFile() : nullptr;
  if (!obl || !file) return;
  TSummaryDlg dlg(MainForm());
  dlg.FObl = obl;
  dlg.FArea = Area;
  dlg.ShowModalEx();
  Area = dlg.FArea;
  EditArea = dlg.FEditArea;
}

std::string TSummaryDlg::CfgSection() { return FormStorage().Section() + "\\Summary"; }

std::string TSummaryDlg::AreaName(std::int32_t Number) {
  std::string name = "???";
  if (FObl && Number >= 0) FObl->DodejNazevOblasti(Number, name);
  return name;
}

void TSummaryDlg::showEvent(QShowEvent* Event) {
  TxForm::showEvent(Event);
  if (!FShown) {
    FShown = true;
    LoadChoices();
    FormShow();
  }
}

void TSummaryDlg::hideEvent(QHideEvent* Event) {
  if (FShown) {
    FormHide();
    SaveChoices();
  }
  TxForm::hideEvent(Event);
}

void TSummaryDlg::LoadChoices() {
  TFormStorage& s = FormStorage();
  PageControl->setCurrentIndex(std::clamp(s.StoredValue("Page", 1), 0, 2));
  (s.StoredValue("OblastSel", 0) ? rbOblastSel : rbOblastAll)->setChecked(true);
  QRadioButton* const* groups[4] = {rbObl, rbSpr, rbUdr, rbTri};
  const char* const names[4] = {"Obl", "Spr", "Udr", "Tri"};
  for (int g = 0; g < 4; ++g) groups[g][std::clamp(s.StoredValue(names[g], 0), 0, 2)]->setChecked(true);
  OblastTag = s.StoredValue("OblastEdi", -1);
  OblTag = s.StoredValue("OblEdi", -1);
  cbOblastParcely->setChecked(s.StoredValue("OblastParcely", 0) != 0);
  cbOblastSumar->setChecked(s.StoredValue("OblastSumar", 0) != 0);
  SpravceEdi->SetCode(s.StoredValue("Spravce", 0));
  UdrzEdi->SetCode(s.StoredValue("Udrzovatel", 0));
  TridaEdi->SetCode(s.StoredValue("Trida", 0));
}

void TSummaryDlg::SaveChoices() {
  TFormStorage& s = FormStorage();
  s.SetStoredValue("Page", PageControl->currentIndex());
  s.SetStoredValue("OblastSel", rbOblastSel->isChecked() ? 1 : 0);
  QRadioButton* const* groups[4] = {rbObl, rbSpr, rbUdr, rbTri};
  const char* const names[4] = {"Obl", "Spr", "Udr", "Tri"};
  for (int g = 0; g < 4; ++g)
    for (int b = 0; b < 3; ++b)
      if (groups[g][b]->isChecked()) s.SetStoredValue(names[g], b);
  s.SetStoredValue("OblastEdi", OblastTag);
  s.SetStoredValue("OblEdi", OblTag);
  s.SetStoredValue("OblastParcely", cbOblastParcely->isChecked() ? 1 : 0);
  s.SetStoredValue("OblastSumar", cbOblastSumar->isChecked() ? 1 : 0);
  s.SetStoredValue("Spravce", static_cast<int>(SpravceEdi->Code()));
  s.SetStoredValue("Udrzovatel", static_cast<int>(UdrzEdi->Code()));
  s.SetStoredValue("Trida", static_cast<int>(TridaEdi->Code()));
}

void TSummaryDlg::FormShow() {
  const TSummaryEnv& env = Env();
  OblastEdi->setText(QString::fromStdString(AreaName(OblastTag)));
  OblEdi->setText(QString::fromStdString(AreaName(OblTag)));
  Ref<IMapCfgStorage> cfg = FormStorage().Storage();
  const std::string section = CfgSection();
  for (int i = 0; i < 3; ++i) {
    FTerritory[i] = 0;
    if (!env.HasTerritoryLayer || !env.HasTerritoryLayer(i)) continue;
    rbTerritory[i]->setEnabled(true);
    TerritoryEdi[i]->setEnabled(true);
    TerritoryBtn[i]->setEnabled(true);
    FTerritory[i] = cfg ? cfg->ReadInteger(section, TerritoryKeys[i], 0) : 0;
    std::string name = env.TerritoryName ? env.TerritoryName(i, FTerritory[i]) : std::string();
    TerritoryEdi[i]->setText(QString::fromStdString(name.empty() ? "???" : name));
    if (cfg && cfg->ReadBool(section, TerritoryChecks[i], false)) rbTerritory[i]->setChecked(true);
  }
  const bool preselected = env.PreselectedAllowed && env.PreselectedAllowed();
  rbPreselected->setEnabled(preselected);
  if (cfg && cfg->ReadBool(section, "CheckSelected", false)) rbPreselected->setChecked(true);
  if (!cfg || cfg->ReadBool(section, "CheckArea", true)) rbArea->setChecked(true);
  if (!FArea && cfg) {
    TLines stored = ReadSummaryArea(*cfg, section);
    auto area = MakeRef<tObjArea>();
    area->SetElements(stored);
    FArea = area;
  }
  const bool selection = env.SelectedCount && env.SelectedCount() > 0;
  rbSelected->setEnabled(selection);
  (selection ? rbSelected : rbAllObjects)->setChecked(true);
  OKBtn->setEnabled(true);
  if (PageControl->currentIndex() == 2) CheckParcelsChoice();
}

void TSummaryDlg::FormHide() {
  Ref<IMapCfgStorage> cfg = FormStorage().Storage();
  if (!cfg) return;
  const std::string section = CfgSection();
  for (int i = 0; i < 3; ++i) {
    cfg->WriteInteger(section, TerritoryKeys[i], FTerritory[i]);
    cfg->WriteBool(section, TerritoryChecks[i], rbTerritory[i]->isChecked());
  }
  cfg->WriteBool(section, "CheckArea", rbArea->isChecked());
  cfg->WriteBool(section, "CheckSelected", rbPreselected->isChecked());
  Ref<IObjArea> area = QueryInterface<IObjArea>(FArea);
  WriteSummaryArea(*cfg, section, area ? area->Elements() : TLines{});
}

void TSummaryDlg::CheckParcelsChoice() {
  OKBtn->setEnabled(false);
  for (int i = 0; i < 3; ++i)
    if (rbTerritory[i]->isChecked() && FTerritory[i] == 0) return;
  if (rbArea->isChecked()) {
    Ref<IObjArea> area = QueryInterface<IObjArea>(FArea);
    if (!area || area->Elements().empty()) return;
  }
  OKBtn->setEnabled(true);
}

void TSummaryDlg::PageControlChange() {
  OKBtn->setEnabled(true);
  if (PageControl->currentIndex() == 2) CheckParcelsChoice();
}

void TSummaryDlg::AreaBtnClick() {
  FEditArea = true;
  rbArea->setChecked(true);
  SetModalResult(mrOk);
}

void TSummaryDlg::ChooseOblast(QLineEdit* Edit, std::int32_t& Tag, QRadioButton* Selected) {
  std::int32_t number = Tag;
  if (!Env().ChooseOblast || !Env().ChooseOblast(number)) return;
  Tag = number;
  Edit->setText(QString::fromStdString(AreaName(number)));
  Selected->setChecked(true);
}

void TSummaryDlg::ChooseTerritory(int Layer) {
  std::int32_t code = FTerritory[Layer];
  if (!Env().ChooseTerritory || !Env().ChooseTerritory(Layer, code)) return;
  FTerritory[Layer] = code;
  std::string name = Env().TerritoryName ? Env().TerritoryName(Layer, code) : std::string();
  TerritoryEdi[Layer]->setText(QString::fromStdString(name.empty() ? "???" : name));
  rbTerritory[Layer]->setChecked(true);
  CheckParcelsChoice();
}

std::int32_t TSummaryDlg::Selector(QRadioButton* const (&Buttons)[3], std::int32_t Chosen) {
  if (Buttons[2]->isChecked()) return Chosen;
  return Buttons[1]->isChecked() ? -1 : -2;
}

void TSummaryDlg::OKBtnClick() {
  const TSummaryEnv& env = Env();
  Ref<IGrfAppInterfaceEx> app = env.App ? env.App() : nullptr;
  auto report = MakeRef<THtmlReport>("Pasport zeleně");
  auto progress = MakeRef<TProgress>();
  TSummaryRun run(app);
  run.FP = progress;
  run.Selection = env.Selection ? env.Selection() : nullptr;
  run.Texts.AreaName = [this](std::int32_t Number) { return AreaName(Number); };
  bool show = true;
  switch (PageControl->currentIndex()) {
    case 0: {
      progress->Execute("Sestavuji sumář", "", true);
      report->Add("<h1>Pasport zeleně - oblasti</h1>");
      TAreaCardsRun cards(run, *report);
      cards.FObl = FObl;
      cards.FG = env.ActiveFile ? env.ActiveFile() : nullptr;
      cards.Parcels = env.Parcels ? env.Parcels() : nullptr;
      cards.SearchParcels = cbOblastParcely->isChecked();
      cards.PrintSummary = cbOblastSumar->isChecked();
      cards.VypocetVymer = env.VypocetVymer;
      cards.Today = Date();
      cards.ReportOblasti(rbOblastSel->isChecked() ? OblastTag : -2);
      if (!rbOblastSel->isChecked() && !progress->FetchInterrupted()) {
        // The cards of all areas leave out what lies in none: it is summed after them, and a file
        // without areas says so.
        if (FObl && FObl->RecordCount() == 0) report->Add("<p>V souboru není žádná oblast zeleně.</p>");
        TSummaryRun outside(app);
        outside.FP = progress;
        outside.Texts = run.Texts;
        if (outside.Summary("Sumář", 0, -1, -1, -1, false) && !outside.FSum.Empty()) outside.SummaryReport(*report);
      }
      if (progress->FetchInterrupted()) report->Add("<p>Přerušeno uživatelem</p>");
      break;
    }
    case 1: {
      progress->Execute("Sestavuji sumář", "", true);
      report->Add("<h1>Pasport zeleně - sumarizace</h1>");
      run.Summary("Sumář", Selector(rbObl, OblTag), Selector(rbSpr, static_cast<std::int32_t>(SpravceEdi->Code())),
                  Selector(rbUdr, static_cast<std::int32_t>(UdrzEdi->Code())),
                  Selector(rbTri, static_cast<std::int32_t>(TridaEdi->Code())), rbSelected->isChecked());
      if (run.FSum.Empty())
        report->Add("<p>Nenalezeny žádné objekty!</p>");
      else
        run.SummaryReport(*report);
      if (run.Interrupted) report->Add("<p>Přerušeno uživatelem</p>");
      break;
    }
    default: {
      report->Add("<h1>Pasport zeleně - parcely</h1>");
      Ref<IGrfObject> territory;
      for (int i = 0; i < 3; ++i)
        if (rbTerritory[i]->isChecked() && env.TerritoryObject) territory = env.TerritoryObject(i, FTerritory[i]);
      if (rbArea->isChecked()) territory = FArea;
      if (rbPreselected->isChecked()) territory = env.PreselectedArea ? env.PreselectedArea() : nullptr;
      TAreaCardsRun cards(run, *report);
      cards.FG = env.ActiveFile ? env.ActiveFile() : nullptr;
      cards.Parcels = env.Parcels ? env.Parcels() : nullptr;
      cards.VypocetVymer = env.VypocetVymer;
      show = cards.ParcelsReport(territory);
      break;
    }
  }
  progress->Terminate();
  LastReport = report;
  if (show) {
    if (env.ShowReport)
      env.ShowReport(*report);
    else
      report->Show();
  }
  SetModalResult(mrOk);
}

}  // namespace korvi
