#include "exchange/Dlg_ImportGrfFromTxt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <filesystem>

#include "objects/R_GrfAttr.h"
#include "objects/R_ObjFactory.h"
#include "ui/I_MapInterface.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

QString PfQ(const char* Text) { return QString::fromUtf8(Text); }
QString PfQ(const std::string& Text) { return QString::fromStdString(Text); }

constexpr int PfLevelRole = Qt::UserRole;

}  // namespace

TImportGrfFromTxtDlg::TImportGrfFromTxtDlg(QWidget* Owner, TPointFieldSite Site, bool aTestovatExistenciPrimarniDB,
                                           bool aZakazVrstvySPrimarniDB)
    : TxForm(Owner), FSite(std::move(Site)), FImport(FSite), FTestovatExistenciPrimarniDB(aTestovatExistenciPrimarniDB),
      FZakazVrstvySPrimarniDB(aZakazVrstvySPrimarniDB) {
  setObjectName("ImportGrfFromTxtDlg");
  setWindowTitle(PfQ("Import bodového pole z textového souboru"));
  Build();
}

TImportGrfFromTxtDlg::~TImportGrfFromTxtDlg() = default;

void TImportGrfFromTxtDlg::Execute(bool aTestovatExistenciPrimarniDB, bool aZakazVrstvySPrimarniDB) {
  const TPointFieldSite site = PointFieldProgramSite() ? PointFieldProgramSite()() : TPointFieldSite{};
  TxForm::ExecuteInstance(
      [&]() -> TxForm* { return new TImportGrfFromTxtDlg(MainForm(), site, aTestovatExistenciPrimarniDB, aZakazVrstvySPrimarniDB); },
      "TImportGrfFromTxtDlg");
}

void TImportGrfFromTxtDlg::Build() {
  auto* v = new QVBoxLayout(this);
  {
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(PfQ("Vstupní soubor"), this));
    fneVstup = new QLineEdit(this);
    fneVstup->setObjectName("fneVstup");
    fneVstupButton = new QToolButton(this);
    fneVstupButton->setObjectName("fneVstupButton");
    fneVstupButton->setText("...");
    row->addWidget(fneVstup, 1);
    row->addWidget(fneVstupButton);
    v->addLayout(row);
    connect(fneVstupButton, &QToolButton::clicked, this, [this] {
      const QString f = QFileDialog::getOpenFileName(this, PfQ("Vstupní soubor"), fneVstup->text(),
                                                     PfQ("Textový soubor (*.TXT *.txt);;Vše soubory (*)"));
      if (!f.isEmpty()) fneVstup->setText(f);
    });
  }
  grpParams = new QWidget(this);
  grpParams->setObjectName("grpParams");
  auto* g = new QGridLayout(grpParams);
  g->setContentsMargins(0, 0, 0, 0);
  int r = 0;
  {
    auto* sep = new QGroupBox(PfQ("Oddělovač sloupců"), grpParams);
    auto* sl = new QGridLayout(sep);
    rbtZnak = new QRadioButton(PfQ("znak"), sep);
    rbtZnak->setObjectName("rbtZnak");
    rbtAscii = new QRadioButton(PfQ("ASCII kód"), sep);
    rbtAscii->setObjectName("rbtAscii");
    edtSepar = new QLineEdit(PfQ(" "), sep);
    edtSepar->setObjectName("edtSepar");
    edtSepar->setMaxLength(1);
    edtSepar->setToolTip(PfQ("standardně mezera"));
    edtAscii = new QSpinBox(sep);
    edtAscii->setObjectName("edtAscii");
    edtAscii->setRange(0, 255);
    sl->addWidget(rbtZnak, 0, 0);
    sl->addWidget(edtSepar, 0, 1);
    sl->addWidget(rbtAscii, 1, 0);
    sl->addWidget(edtAscii, 1, 1);
    sl->addWidget(new QLabel(PfQ("( TAB = 9 )"), sep), 1, 2);
    rbtZnak->setChecked(true);
    connect(rbtZnak, &QRadioButton::toggled, this, [this] { rbtZnakClick(); });
    g->addWidget(sep, r++, 0, 1, 2);
  }
  auto* form = new QFormLayout;
  edtDecimal = new QLineEdit(PfQ("."), grpParams);
  edtDecimal->setObjectName("edtDecimal");
  edtDecimal->setMaxLength(1);
  form->addRow(PfQ("Desetinný oddělovač"), edtDecimal);
  cmbTypSour = new QComboBox(grpParams);
  cmbTypSour->setObjectName("cmbTypSour");
  cmbTypSour->addItems({PfQ("J-TSK"), PfQ("WGS84")});
  form->addRow(PfQ("Typ souřadnic"), cmbTypSour);
  cmbPresnost = new QComboBox(grpParams);
  cmbPresnost->setObjectName("cmbPresnost");
  form->addRow(PfQ("Jednotky"), cmbPresnost);
  g->addLayout(form, r++, 0, 1, 2);
  chbXY = new QCheckBox(PfQ(" prohodit souřadnice X <--> Y"), grpParams);
  chbXY->setObjectName("chbXY");
  g->addWidget(chbXY, r++, 0, 1, 2);
  chbOprID = new QCheckBox(PfQ("  použít pouze poslední znaky ID bodu ... počet znaků :"), grpParams);
  chbOprID->setObjectName("chbOprID");
  edtPocID = new QSpinBox(grpParams);
  edtPocID->setObjectName("edtPocID");
  edtPocID->setRange(0, 15);
  g->addWidget(chbOprID, r, 0);
  g->addWidget(edtPocID, r++, 1);
  auto* lf = new QFormLayout;
  cmbLevel = new QComboBox(grpParams);
  cmbLevel->setObjectName("cmbLevel");
  lf->addRow(PfQ("Vrstva :"), cmbLevel);
  LbSpecifikace = new QLabel(PfQ("Specifikace :"), grpParams);
  edtSpecifikace = new QSpinBox(grpParams);
  edtSpecifikace->setObjectName("edtSpecifikace");
  edtSpecifikace->setRange(-2147483647, 2147483647);
  lf->addRow(LbSpecifikace, edtSpecifikace);
  g->addLayout(lf, r++, 0, 1, 2);
  chbSpojit = new QCheckBox(PfQ(" spojit body"), grpParams);
  chbSpojit->setObjectName("chbSpojit");
  g->addWidget(chbSpojit, r++, 0, 1, 2);
  grpSpojit = new QGroupBox(grpParams);
  {
    auto* jl = new QHBoxLayout(grpSpojit);
    rbtLinie = new QRadioButton(PfQ(" Linie"), grpSpojit);
    rbtLinie->setObjectName("rbtLinie");
    rbtLinie->setToolTip(PfQ("Vytvoří z bodů liniový objekt"));
    rbtPlocha = new QRadioButton(PfQ("Plocha"), grpSpojit);
    rbtPlocha->setObjectName("rbtPlocha");
    rbtPlocha->setToolTip(PfQ("Vytvoří z bodů plošný objekt"));
    rbtLinie->setChecked(true);
    jl->addWidget(rbtLinie);
    jl->addWidget(rbtPlocha);
  }
  g->addWidget(grpSpojit, r++, 0, 1, 2);
  chbNevytvaretBody = new QCheckBox(PfQ(" nevytvářet body"), grpParams);
  chbNevytvaretBody->setObjectName("chbNevytvaretBody");
  chbNevytvaretBody->setToolTip(
      PfQ("Při zapnutí této volby nevytváří jednotlivé bodové objekty z bodového pole,\nale pouze linii nebo plochu."));
  g->addWidget(chbNevytvaretBody, r++, 0, 1, 2);
  {
    auto* row = new QHBoxLayout;
    sbtBod = new QPushButton(PfQ("Atributy bodu"), grpParams);
    sbtBod->setObjectName("sbtBod");
    sbtLinie = new QPushButton(PfQ("Atributy linie"), grpParams);
    sbtLinie->setObjectName("sbtLinie");
    sbtPlocha = new QPushButton(PfQ("Atributy plochy"), grpParams);
    sbtPlocha->setObjectName("sbtPlocha");
    int tag = 0;
    for (QPushButton* b : {sbtBod, sbtLinie, sbtPlocha}) {
      row->addWidget(b);
      connect(b, &QPushButton::clicked, this, [this, tag] { sbtBodClick(tag); });
      ++tag;
    }
    g->addLayout(row, r++, 0, 1, 2);
  }
  v->addWidget(grpParams);
  {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    btnStart = new QPushButton(PfQ("Start"), this);
    btnStart->setObjectName("btnStart");
    btnKonec = new QPushButton(PfQ("Návrat"), this);
    btnKonec->setObjectName("btnKonec");
    row->addWidget(btnStart);
    row->addWidget(btnKonec);
    v->addLayout(row);
    connect(btnStart, &QPushButton::clicked, this, [this] { btnStartClick(); });
    connect(btnKonec, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  }
  connect(chbSpojit, &QCheckBox::toggled, this, [this] { chbSpojitClick(); });
  connect(rbtLinie, &QRadioButton::toggled, this, [this] { rbtLinieClick(); });
  connect(chbOprID, &QCheckBox::toggled, this, [this] { chbOprIDClick(); });
  connect(cmbTypSour, &QComboBox::currentIndexChanged, this, [this] { cmbTypSourChange(); });
  cmbTypSourChange();
  rbtZnakClick();
  chbOprIDClick();
  chbSpojitClick();
}

// ---- showing, the enabling rules and the stored choices ---------------------------------------

void TImportGrfFromTxtDlg::AfterShow() {
  if (FShown) return;
  FShown = true;
  RestoreOptions();
  FormShow();
}

void TImportGrfFromTxtDlg::hideEvent(QHideEvent* Event) {
  if (FShown) StoreOptions();
  TxForm::hideEvent(Event);
}

void TImportGrfFromTxtDlg::FormShow() {
  // The process's decimal separator is left alone: coordinates read "." and "," either way.
  edtDecimal->setText(".");
  cmbLevel->clear();
  cmbLevel->addItem(PfQ("nezadáno"), 0);
  if (FSite.WorkLevels)
    for (const tGrfLevelRec& l : FSite.WorkLevels())
      cmbLevel->addItem(PfQ(std::to_string(l.Number) + " .. " + l.Name), l.Number);
  cmbLevel->setCurrentIndex(0);
  const bool specif = FSite.SpecifByNumber && FSite.SpecifByNumber();
  LbSpecifikace->setEnabled(specif);
  edtSpecifikace->setEnabled(specif);
  chbSpojitClick();
}

void TImportGrfFromTxtDlg::chbSpojitClick() {
  const bool on = chbSpojit->isChecked();
  grpSpojit->setEnabled(on);
  rbtLinie->setEnabled(on);
  rbtPlocha->setEnabled(on);
  chbNevytvaretBody->setEnabled(on);
  rbtLinieClick();
}

void TImportGrfFromTxtDlg::rbtLinieClick() {
  sbtLinie->setEnabled(chbSpojit->isChecked() && rbtLinie->isChecked());
  sbtPlocha->setEnabled(chbSpojit->isChecked() && rbtPlocha->isChecked());
}

void TImportGrfFromTxtDlg::rbtZnakClick() {
  edtSepar->setEnabled(rbtZnak->isChecked());
  edtAscii->setEnabled(!rbtZnak->isChecked());
}

void TImportGrfFromTxtDlg::chbOprIDClick() { edtPocID->setEnabled(chbOprID->isChecked()); }

void TImportGrfFromTxtDlg::cmbTypSourChange() {
  cmbPresnost->clear();
  if (cmbTypSour->currentIndex() == pfcWGS84)
    cmbPresnost->addItem(PfQ("stupně"));
  else
    cmbPresnost->addItems({PfQ("[ m ]"), PfQ("[ cm ]"), PfQ("[ mm ]")});
  cmbPresnost->setCurrentIndex(0);
}

void TImportGrfFromTxtDlg::sbtBodClick(int Tag) {
  if (Tag < 0 || Tag > 2) return;
  Ref<IGrfObject>& t = FImport.Templates[static_cast<std::size_t>(Tag)];
  if (!t) t = QueryInterface<IGrfObject>(CreateMapObjectByKind(static_cast<TGrfKind>(Tag + 1)));
  if (!t || !FSite.EditTemplate) return;
  std::string db, table, pw;
  if (FSite.ActiveFile) FSite.ActiveFile(db, table, pw);
  FSite.EditTemplate(t, db, table);
}

std::string TImportGrfFromTxtDlg::OptionsSection() { return FormStorage().Section() + "\\ImportBodovehoPole"; }

void TImportGrfFromTxtDlg::RestoreOptions() {
  const Ref<IMapCfgStorage> cfg = MapCfgDyn();
  if (!cfg) return;
  const std::string s = OptionsSection();
  fneVstup->setText(PfQ(cfg->ReadString(s, "FileName", fneVstup->text().toStdString())));
  edtSepar->setText(PfQ(cfg->ReadString(s, "Separator", edtSepar->text().toStdString())));
  edtDecimal->setText(PfQ(cfg->ReadString(s, "Decimal", edtDecimal->text().toStdString())));
  const int typ = cfg->ReadInteger(s, "TypSour", 0);
  cmbTypSour->setCurrentIndex(typ == pfcWGS84 ? pfcWGS84 : pfcJTSK);
  // The unit list is rebuilt for the coordinate type; the stored unit is taken where it fits.
  cmbTypSourChange();
  const int presnost = cfg->ReadInteger(s, "Presnost", 0);
  if (presnost >= 0 && presnost < cmbPresnost->count()) cmbPresnost->setCurrentIndex(presnost);
  chbSpojit->setChecked(cfg->ReadBool(s, "SpojitBody", chbSpojit->isChecked()));
  rbtLinie->setChecked(cfg->ReadBool(s, "TvorbaLinie", rbtLinie->isChecked()));
  rbtPlocha->setChecked(cfg->ReadBool(s, "TvorbaPlochy", rbtPlocha->isChecked()));
  chbXY->setChecked(cfg->ReadBool(s, "ZamenaXY", chbXY->isChecked()));
  chbNevytvaretBody->setChecked(cfg->ReadBool(s, "NevytvaretBody", chbNevytvaretBody->isChecked()));
  (cfg->ReadBool(s, "SeparatorType", rbtAscii->isChecked()) ? rbtAscii : rbtZnak)->setChecked(true);
  edtAscii->setValue(cfg->ReadInteger(s, "ASCCI", edtAscii->value()));
  for (std::size_t i = 0; i < FImport.Templates.size(); ++i) {
    const std::string prefix = "Def\\" + std::to_string(i) + "\\";
    if (!cfg->KeyExists(s, prefix + "Kind")) continue;
    Ref<IGrfObject>& t = FImport.Templates[i];
    if (!t) t = QueryInterface<IGrfObject>(CreateMapObjectByKind(static_cast<TGrfKind>(i + 1)));
    if (!t) continue;
    for (const TGrfAttr& a : t->GetAttributes()) {
      const std::string key = prefix + std::string(GrfAttrDefs[a.Kind].Name);
      if (cfg->KeyExists(s, key)) t->SetAttributeByKind(a.Kind, TVariant(cfg->ReadString(s, key, "")));
    }
  }
  rbtZnakClick();
  chbOprIDClick();
  chbSpojitClick();
}

void TImportGrfFromTxtDlg::StoreOptions() {
  const Ref<IMapCfgStorage> cfg = MapCfgDyn();
  if (!cfg) return;
  const std::string s = OptionsSection();
  cfg->WriteString(s, "FileName", fneVstup->text().toStdString());
  cfg->WriteString(s, "Separator", edtSepar->text().toStdString());
  cfg->WriteString(s, "Decimal", edtDecimal->text().toStdString());
  cfg->WriteInteger(s, "Presnost", cmbPresnost->currentIndex());
  cfg->WriteInteger(s, "TypSour", cmbTypSour->currentIndex());
  cfg->WriteBool(s, "SpojitBody", chbSpojit->isChecked());
  cfg->WriteBool(s, "TvorbaLinie", rbtLinie->isChecked());
  cfg->WriteBool(s, "TvorbaPlochy", rbtPlocha->isChecked());
  cfg->WriteBool(s, "ZamenaXY", chbXY->isChecked());
  cfg->WriteBool(s, "NevytvaretBody", chbNevytvaretBody->isChecked());
  cfg->WriteBool(s, "SeparatorType", rbtAscii->isChecked());
  cfg->WriteInteger(s, "ASCCI", edtAscii->value());
  for (std::size_t i = 0; i < FImport.Templates.size(); ++i) {
    const Ref<IGrfObject>& t = FImport.Templates[i];
    if (!t) continue;
    const std::string prefix = "Def\\" + std::to_string(i) + "\\";
    cfg->WriteInteger(s, prefix + "Kind", t->Kind());
    for (const TGrfAttr& a : t->GetAttributes())
      cfg->WriteString(s, prefix + std::string(GrfAttrDefs[a.Kind].Name), AttrValueText(a.Value));
  }
}

// ---- the start ---------------------------------------------------------------------------------

std::uint16_t TImportGrfFromTxtDlg::ChosenLevel() const {
  return static_cast<std::uint16_t>(cmbLevel->currentData(PfLevelRole).toUInt());
}

TPointFieldOptions TImportGrfFromTxtDlg::Options() const {
  TPointFieldOptions o;
  o.FileName = fneVstup->text().toStdString();
  const std::string sep = edtSepar->text().toStdString();
  o.Format.Separator = rbtAscii->isChecked() ? static_cast<char>(edtAscii->value()) : sep.empty() ? ' ' : sep[0];
  o.Format.Coord = cmbTypSour->currentIndex() == pfcWGS84 ? pfcWGS84 : pfcJTSK;
  const int unit = cmbPresnost->currentIndex();
  o.Format.Unit = o.Format.Coord == pfcWGS84 || unit < 0 || unit > pfuMillimetre ? pfuMetre
                                                                                : static_cast<TPointFieldUnit>(unit);
  o.Format.SwapXY = chbXY->isChecked();
  o.Level = ChosenLevel();
  o.UseSpecif = edtSpecifikace->isEnabled();
  o.Specif = edtSpecifikace->value();
  o.IdChars = chbOprID->isChecked() ? edtPocID->value() : 0;
  o.Join = chbSpojit->isChecked();
  o.JoinArea = rbtPlocha->isChecked();
  o.NoPoints = chbNevytvaretBody->isChecked();
  return o;
}

bool TImportGrfFromTxtDlg::CheckTargetLevel() {
  const std::uint16_t l = ChosenLevel();
  const TDroKinds kinds = l != 0 && FSite.LevelKinds ? FSite.LevelKinds(l) : TDroKinds(0);
  const bool primary = l != 0 && FSite.PrimaryDatabase && FSite.PrimaryDatabase(l);
  if (FZakazVrstvySPrimarniDB && primary) {
    ShowWarning("Zvolená vrstva obsahuje primární databázi!\rImport není povolen!");
    return false;
  }
  const bool join = chbSpojit->isChecked();
  if (!(kinds & KindBit(okPoint)) && !(join && chbNevytvaretBody->isChecked())) {
    ShowWarning("Zvolená vrstva nemá povolen druh bod !");
    return false;
  }
  if (join && rbtLinie->isChecked() && !(kinds & KindBit(okLine))) {
    ShowWarning("Zvolená vrstva nemá povolen druh linie !");
    return false;
  }
  if (join && rbtPlocha->isChecked() && !(kinds & KindBit(okArea))) {
    ShowWarning("Zvolená vrstva nemá povolen druh plocha !");
    return false;
  }
  if (FTestovatExistenciPrimarniDB && primary)
    return AskQuestion("Zvolená vrstva obsahuje primární databázi!\rSkutečně chcete provést import?");
  return true;
}

void TImportGrfFromTxtDlg::btnStartClick() {
  const std::string file = fneVstup->text().toStdString();
  std::error_code ec;
  if (file.empty()) return ShowWarning("Vstupní soubor není zadán !");
  if (!std::filesystem::is_regular_file(file, ec)) return ShowWarning("Neplatný vstupní soubor !");
  if (cmbLevel->currentIndex() <= 0) return ShowWarning("Vrstva není zadána !");
  if (!CheckTargetLevel()) return;
  if (rbtZnak->isChecked() && edtSepar->text().isEmpty())
    return ShowWarning("Oddělovač sloupců vstupního souboru není zadán !");
  if (rbtAscii->isChecked() && edtAscii->value() == 0) return ShowWarning("Chybný kód ASCII !");
  if (chbOprID->isChecked() && edtPocID->value() == 0) return ShowWarning("Není zadán počet znaků ID !");
  for (QWidget* w : {static_cast<QWidget*>(grpParams), static_cast<QWidget*>(fneVstup),
                     static_cast<QWidget*>(btnStart), static_cast<QWidget*>(btnKonec)})
    w->setEnabled(false);
  struct TEnable {
    TImportGrfFromTxtDlg& D;
    ~TEnable() {
      for (QWidget* w : {static_cast<QWidget*>(D.grpParams), static_cast<QWidget*>(D.fneVstup),
                         static_cast<QWidget*>(D.btnStart), static_cast<QWidget*>(D.btnKonec)})
        w->setEnabled(true);
    }
  } enable{*this};
  if (!FImport.Run(Options())) {
    if (FImport.Refusal() == "Chyba otevření vstupního souboru !")
      ShowError(FImport.Refusal());
    else
      ShowWarning(FImport.Refusal());
  }
}

void TImportGrfFromTxtDlg::ShowWarning(const std::string& Text) { MessageWarning(Text); }

void TImportGrfFromTxtDlg::ShowError(const std::string& Text) { MessageError(Text); }

bool TImportGrfFromTxtDlg::AskQuestion(const std::string& Text) { return MessageQuestion(Text); }

}  // namespace korvi
