#include "greenery/maintenance/F_SestEvUdrDlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/R_BrwKit.h"
#include "greenery/maintenance/F_TerminyUdrzbyDlg.h"
#include "greenery/maintenance/F_UdrzbaFileDlg.h"
#include "greenery/maintenance/R_UdrzbaEnv.h"
#include "greenery/maintenance/S_UdrzbaFile.h"
#include "greenery/maintenance/S_UdrzbaOpFile.h"
#include "layers/grf/S_GRFFile.h"
#include "rtl/StringList.h"
#include "rtl/SysUtils.h"
#include "ui/I_MapCfg.h"
#include "ui/crSelectTable.h"
#include "ui/I_MapInterface.h"
#include "ui/R_Msg.h"
#include "ui/R_Progress.h"

namespace korvi {

namespace {

QString SeuQ(const std::string& Text) { return QString::fromStdString(Text); }

const TjivTableOpenOptions SEUReadOptions{ooTestVersion, ooTestRecordSize};
const TjivTableOpenOptions SEUCreateOptions{ooCanCreate, ooCanRestructure, ooTestVersion, ooTestRecordSize};

// The chooser's view of the default session's tables.
class TSEUSessionTables : public virtual IjivSessionTables, public virtual TInterfacedObject {
public:
  void DatabaseInfo(const std::string& Name, TStringList& Info) override {
    if (const Ref<IjivSession> s = Session()) s->DatabaseInfo(Name, Info);
  }
  void TableList(const std::string& Database, TStringList& List) override {
    const Ref<IjivSession> s = Session();
    if (const Ref<IjivDatabase> db = s ? s->DatabaseOpen(Database) : nullptr) db->TableList(List);
  }

private:
  static Ref<IjivSession> Session() {
    const Ref<IjivManager> jiv = TablesJIV();
    return jiv ? jiv->SessionOpen(jiv->DefaultSession()) : nullptr;
  }
};

bool SeuTableExists(const std::string& Database, const std::string& Table) {
  const Ref<IjivManager> jiv = TablesJIV();
  return jiv && jiv->TableExists(jiv->DefaultSession(), Database, Table);
}

}  // namespace

// --- the save ---

TSaveTabSEUDlg::TSaveTabSEUDlg(QWidget* Owner) : TxForm(Owner) {
  setObjectName("SaveTabSEUDlg");
  setWindowTitle(SeuQ("Uložit vytvořenou tabulku jako"));
  auto* v = new QVBoxLayout(this);
  v->addWidget(new QLabel(SeuQ("Jméno tabulky:"), this));
  edtTabulka = new QLineEdit(this);
  edtTabulka->setObjectName("edtTabulka");
  edtTabulka->setMaxLength(50);
  v->addWidget(edtTabulka);
  auto* h = new QHBoxLayout;
  h->addStretch();
  OkBtn = new QPushButton(SeuQ("Uložit"), this);
  OkBtn->setObjectName("OkBtn");
  CancelBtn = new QPushButton(SeuQ("Návrat"), this);
  CancelBtn->setObjectName("CancelBtn");
  h->addWidget(OkBtn);
  h->addWidget(CancelBtn);
  v->addLayout(h);
  OkBtn->setDefault(true);
  connect(OkBtn, &QPushButton::clicked, this, [this] { OkBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
}

void TSaveTabSEUDlg::OkBtnClick() {
  const std::string name = edtTabulka->text().trimmed().toStdString();
  if (name.empty()) {
    MessageInfo("Není zadáno jméno tabulky");
    edtTabulka->setFocus();
    return;
  }
  const std::string table = std::string(SEUTablePrefix) + name;
  bool valid = false;
  try {
    const Ref<IjivManager> jiv = TablesJIV();
    const Ref<IjivSession> s = jiv ? jiv->SessionOpen(jiv->DefaultSession()) : nullptr;
    valid = s && s->ValidTableName(table);
  } catch (...) {
    valid = false;
  }
  if (!valid) {
    MessageWarning("Neplatné jméno tabulky !\rZvolte jiné jméno tabulky, bez diakritiky !");
    edtTabulka->setFocus();
    return;
  }
  if (SeuTableExists(FDatabase, table) &&
      !MessageQuestion("Tabulka s udaným jménem již existuje !\rPožadujete tabulku přepsat ?")) {
    edtTabulka->setFocus();
    return;
  }
  SetModalResult(mrOk);
}

bool TSaveTabSEUDlg::Realizace(Ref<ISEUFile>& File) {
  if (!File) return false;
  TSaveTabSEUDlg dlg(MainForm());
  dlg.FDatabase = File->FetchDatabaseName();
  if (!dlg.ShowModalEx()) return false;
  switch (TSEUFile::Save(File, dlg.edtTabulka->text().trimmed().toStdString())) {
    case TSEUFile::srSaved:
      return true;
    case TSEUFile::srCannotReplace:
      MessageWarning("Existující tabulku nelze přepsat !");
      return false;
    default:
      MessageWarning("Tabulku se nepodařilo uložit !");
      return false;
  }
}

// --- the list ---

TSEUBrw::TSEUBrw(QWidget* Owner) : TBrowserDlg(Owner) { setObjectName("SEUBrw"); }

TSEUBrw::~TSEUBrw() {
  if (FDb) FDb->CloseFirm();
}

TWizardFields TSEUBrw::Wizards() {
  TWizardFields w = BrwWizardFields(SEUFields, {"Firm", "NameFirm", "Level", "NameLevel", "Operation", "Cetnost",
                                                "CountUM1", "TotalCountUM", "PriceUM1", "TotalPrice"});
  auto field = [&](const char* Name) -> TWizardField& { return BrwColumn(w, Name); };
  for (TWizardField& f : w)
    if (f.Name.rfind("DEK_", 0) == 0) f.Visible = wvNever;
  for (const char* n : {"Id", "NameUdrzba", "Podminky", "PRIZNAKY"}) field(n).Visible = wvNever;
  field("Level").LinkIndex = "LV";
  field("Operation").Width = 100;
  field("Operation").Alignment = waLeftJustify;
  for (const char* n : {"IdUdrzba", "Firm", "Level", "Operation", "Cetnost", "PriceBySlope"})
    field(n).Agregation = agCase;
  for (const char* n : {"CountUM1", "CountUM2", "CountUM3", "PriceUM1", "PriceUM2", "PriceUM3", "TotalPrice"})
    field(n).Agregation = agSum;
  field("Level").Position = 1;
  field("Operation").Position = 2;
  field("Firm").Position = 3;
  return w;
}

std::string TSEUBrw::Caption(const Ref<ISEUFile>& File) {
  return "Seznam evidence údržby  (" + File->FetchPodminky() + ")";
}

void TSEUBrw::Seznam(const Ref<ISEUFile>& File) {
  if (!File) return;
  TSEUBrw dlg(MainForm());
  dlg.FDb = File;
  File->OpenFirm();
  dlg.InternalExecute(File->FetchDataSource()->Duplicate(), Wizards(), "SEUBrw", "SEUBrw", Caption(File));
}

// --- the compilation ---

TSEUDlg::TSEUDlg(QWidget* Owner) : TxForm(Owner) {
  setObjectName("SEUDlg");
  setWindowTitle(SeuQ("Sestava evidence údržby"));
  Build();
}

TSEUDlg::~TSEUDlg() = default;

void TSEUDlg::Build() {
  auto* v = new QVBoxLayout(this);
  ZaznamyBox = new QGroupBox(SeuQ(" Záznamy "), this);
  ZaznamyBox->setObjectName("ZaznamyBox");
  auto* g = new QGridLayout(ZaznamyBox);
  chbVsechno = new QCheckBox(SeuQ(" Všechny oblasti"), ZaznamyBox);
  chbVsechno->setObjectName("chbVsechno");
  chbVsechno->setChecked(true);
  SeznamUdrzbaBtn = new QPushButton(SeuQ("Seznam oblastí"), ZaznamyBox);
  SeznamUdrzbaBtn->setObjectName("SeznamUdrzbaBtn");
  SeznamUdrzbaBtn->setToolTip(SeuQ("Výběr záznamů z oblastí údržby"));
  PocetVybranychLb = new QLabel(SeuQ("Počet vybraných:"), ZaznamyBox);
  PocetVybranychNumLb = new QLabel(SeuQ("0"), ZaznamyBox);
  PocetVybranychNumLb->setObjectName("PocetVybranychNumLb");
  g->addWidget(chbVsechno, 0, 0, 1, 2);
  g->addWidget(SeznamUdrzbaBtn, 1, 0, 1, 2);
  g->addWidget(PocetVybranychLb, 2, 0);
  g->addWidget(PocetVybranychNumLb, 2, 1);
  chbTerminy = new QCheckBox(SeuQ("Filtrovat termíny"), ZaznamyBox);
  chbTerminy->setObjectName("chbTerminy");
  chbTerminy->setToolTip(SeuQ("Při zpracování akceptuje jen termíny údržby"));
  TerminyBtn = new QPushButton(SeuQ("..."), ZaznamyBox);
  TerminyBtn->setObjectName("TerminyBtn");
  TerminyBtn->setToolTip(SeuQ("Zadání časového rozmezí pro filtr termínů"));
  g->addWidget(chbTerminy, 3, 0);
  g->addWidget(TerminyBtn, 3, 1);
  chbJenProvedene = new QCheckBox(SeuQ("Akceptovat jen provedené"), ZaznamyBox);
  chbJenProvedene->setObjectName("chbJenProvedene");
  chbJenProvedene->setToolTip(SeuQ("Při zpracování akceptuje jen provedené termíny údržby"));
  g->addWidget(chbJenProvedene, 4, 0, 1, 2);
  chbSelectedObjects = new QCheckBox(SeuQ("Použít jen vybrané objekty"), ZaznamyBox);
  chbSelectedObjects->setObjectName("chbSelectedObjects");
  chbSelectedObjects->setToolTip(SeuQ("Při zpracování použije pouze vybrané objekty"));
  g->addWidget(chbSelectedObjects, 5, 0, 1, 2);
  v->addWidget(ZaznamyBox);

  auto* tools = new QHBoxLayout;
  PocetPanel = new QLabel(SeuQ("0"), this);
  PocetPanel->setObjectName("PocetPanel");
  PocetPanel->setToolTip(SeuQ("Počet záznamů aktivní tabulky"));
  PocetPanel->setFrameShape(QFrame::Panel);
  PocetPanel->setFrameShadow(QFrame::Sunken);
  PocetPanel->setMinimumWidth(50);
  PocetPanel->setAlignment(Qt::AlignCenter);
  tools->addWidget(PocetPanel);
  const auto tool = [&](QPushButton*& B, const char* Name, const char* Text, const char* Hint) {
    B = new QPushButton(SeuQ(Text), this);
    B->setObjectName(Name);
    B->setToolTip(SeuQ(Hint));
    tools->addWidget(B);
  };
  tool(LoadBtn, "LoadBtn", "Načíst", "Načtení již dříve vytvořené tabulky");
  tool(SaveBtn, "SaveBtn", "Uložit", "Uložení vytvořené tabulky");
  tool(SeznamBtn, "SeznamBtn", "Seznam", "Zobrazení seznamu evidence údržby");
  tool(DeleteBtn, "DeleteBtn", "Smazat", "Smazání sestavené tabulky");
  SaveBtn->setEnabled(false);
  DeleteBtn->setEnabled(false);
  v->addLayout(tools);

  auto* h = new QHBoxLayout;
  h->addStretch();
  StartBtn = new QPushButton(SeuQ("Sestavit"), this);
  StartBtn->setObjectName("StartBtn");
  StartBtn->setToolTip(SeuQ("Sestavení tabulky dle zadaných podmínek"));
  StartBtn->setEnabled(false);
  CancelBtn = new QPushButton(SeuQ("Návrat"), this);
  CancelBtn->setObjectName("CancelBtn");
  h->addWidget(StartBtn);
  h->addWidget(CancelBtn);
  v->addLayout(h);

  connect(chbVsechno, &QCheckBox::clicked, this, [this] { chbVsechnoClick(); });
  connect(chbTerminy, &QCheckBox::clicked, this, [this] { chbTerminyClick(); });
  connect(SeznamUdrzbaBtn, &QPushButton::clicked, this, [this] { SeznamUdrzbaBtnClick(); });
  connect(TerminyBtn, &QPushButton::clicked, this, [this] { TerminyBtnClick(); });
  connect(StartBtn, &QPushButton::clicked, this, [this] { StartBtnClick(); });
  connect(LoadBtn, &QPushButton::clicked, this, [this] { LoadBtnClick(); });
  connect(SaveBtn, &QPushButton::clicked, this, [this] { SaveBtnClick(); });
  connect(SeznamBtn, &QPushButton::clicked, this, [this] { SeznamBtnClick(); });
  connect(DeleteBtn, &QPushButton::clicked, this, [this] { DeleteBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
}

std::string TSEUDlg::Section() { return FormStorage().Section() + "\\SestEvUdrzba"; }

bool TSEUDlg::UdrzbaAvailable() {
  const std::string name = UdrzbaGrfName();
  return UdrzbaUsed() && !name.empty() && SeuTableExists(UdrzbaWorkDatabase(), name);
}

void TSEUDlg::AfterShow() {
  if (FShown) return;
  FShown = true;
  if (const Ref<IMapCfgStorage> cfg = MapCfgDyn()) {
    const std::string s = Section();
    chbVsechno->setChecked(cfg->ReadBool(s, "VsechnyZaznamy", chbVsechno->isChecked()));
    chbJenProvedene->setChecked(cfg->ReadBool(s, "JenProvedene", chbJenProvedene->isChecked()));
    chbTerminy->setChecked(cfg->ReadBool(s, "Terminy", chbTerminy->isChecked()));
  }
  SeznamBtn->setEnabled(false);
  const bool available = UdrzbaAvailable();
  StartBtn->setVisible(available);
  for (QWidget* w : {static_cast<QWidget*>(ZaznamyBox), static_cast<QWidget*>(chbVsechno),
                     static_cast<QWidget*>(chbJenProvedene), static_cast<QWidget*>(chbTerminy)})
    w->setEnabled(available);
  DeleteBtn->setEnabled(false);
  FSelectedCount = UdrzbaEnv().SelectedCount ? UdrzbaEnv().SelectedCount() : 0;
  chbSelectedObjects->setText(SeuQ("Použít jen vybrané objekty  (" + std::to_string(FSelectedCount) + ")"));
  chbSelectedObjects->setEnabled(FSelectedCount > 0 && available);
  chbVsechnoClick();
  chbTerminyClick();
  if (!available) {
    TerminyBtn->setEnabled(false);
    SeznamUdrzbaBtn->setEnabled(false);
  }
}

void TSEUDlg::hideEvent(QHideEvent* Event) {
  if (FShown)
    if (const Ref<IMapCfgStorage> cfg = MapCfgDyn()) {
      const std::string s = Section();
      cfg->WriteBool(s, "VsechnyZaznamy", chbVsechno->isChecked());
      cfg->WriteBool(s, "JenProvedene", chbJenProvedene->isChecked());
      cfg->WriteBool(s, "Terminy", chbTerminy->isChecked());
    }
  TxForm::hideEvent(Event);
}

void TSEUDlg::UpdateStartButton() { StartBtn->setEnabled(chbVsechno->isChecked() || !FSele.empty()); }

void TSEUDlg::chbVsechnoClick() {
  const bool some = !chbVsechno->isChecked() && ZaznamyBox->isEnabled();
  for (QWidget* w : {static_cast<QWidget*>(SeznamUdrzbaBtn), static_cast<QWidget*>(PocetVybranychLb),
                     static_cast<QWidget*>(PocetVybranychNumLb)})
    w->setEnabled(some);
  UpdateStartButton();
}

void TSEUDlg::chbTerminyClick() { TerminyBtn->setEnabled(chbTerminy->isChecked() && chbTerminy->isEnabled()); }

void TSEUDlg::SeznamUdrzbaBtnClick() {
  const std::string name = UdrzbaGrfName();
  TJivError error;
  const Ref<IUdrzbaFile> areas = TUdrzbaFile::Open(SEUReadOptions, name, UdrzbaFilePassword(name), error);
  if (!areas) return MessageWarning("Nepodařilo se otevřít zdrojový soubor oblastí údržby");
  UdrzbaChooseAreas(this, areas, FSele);
  areas->Close();
  PocetVybranychNumLb->setText(QString::number(FSele.size()));
  UpdateStartButton();
}

void TSEUDlg::TerminyBtnClick() {
  TTerminyUdrzbyDlg::Nastaveni(filtrTermin);
  if (filtrTermin.DekadaPocatek == 0 || filtrTermin.DekadaKonec == 0) chbTerminy->setChecked(false);
  chbTerminyClick();
}

void TSEUDlg::Locked(bool L) {
  for (QWidget* w : {static_cast<QWidget*>(LoadBtn), static_cast<QWidget*>(ZaznamyBox),
                     static_cast<QWidget*>(StartBtn), static_cast<QWidget*>(chbVsechno),
                     static_cast<QWidget*>(chbJenProvedene), static_cast<QWidget*>(chbTerminy),
                     static_cast<QWidget*>(TerminyBtn), static_cast<QWidget*>(SeznamUdrzbaBtn),
                     static_cast<QWidget*>(chbSelectedObjects)})
    w->setEnabled(!L);
  if (!L) {
    chbVsechnoClick();
    chbTerminyClick();
    chbSelectedObjects->setEnabled(FSelectedCount > 0);
  }
}

void TSEUDlg::StartBtnClick() {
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
  if (chbSelectedObjects->isChecked()) params.Volby.Stavy |= SEUJenVybrane;
  params.VsechnyOblasti = chbVsechno->isChecked();
  params.Oblasti = FSele;
  if (UdrzbaEnv().RecordsParams) UdrzbaEnv().RecordsParams(params);

  const std::string database = UdrzbaWorkDatabase();
  const std::string name = UdrzbaGrfName();
  const std::string password = UdrzbaFilePassword(name);
  std::vector<std::string> log{"Sestavení evidence údržby"};
  TJivError error;
  Ref<IUdrzbaFile> areas = TUdrzbaFile::Open(SEUReadOptions, name, password, error);
  const int total = params.VsechnyOblasti ? (areas ? static_cast<int>(areas->RecordCount()) : 0)
                                          : static_cast<int>(FSele.size());
  ProgressStart(pmProgress, total, "Sestavení evidence údržby", "Chcete skutečně přerušit průběh?");
  Ref<IGrfFile> work, surfaces;
  Ref<IUdrzbaOpFile> ops;
  TSEUCompileEnd end = seFailed;
  bool ran = false;
  try {
    work = TGrfFile::Open(database, UdrzbaWorkTable(), UdrzbaWorkPassword(), false, error);
    if (!work) {
      log.push_back("Nepodařilo se otevřít zdrojový grafický soubor");
    } else if (!(surfaces = TGrfFile::Open(database, name, password, false, error))) {
      log.push_back("Nepodařilo se otevřít zdrojový grafický soubor údržby");
    } else if (!areas) {
      log.push_back("Nepodařilo se otevřít zdrojový soubor oblastí údržby");
    } else if (!(ops = TUdrzbaOpFile::Open(SEUReadOptions, name, password, error))) {
      log.push_back("Nepodařilo se otevřít databázi operací údržby");
    } else {
      if (FSEUFile) FSEUFile->Close();
      FSEUFile = nullptr;
      const Ref<IjivSession> s = TablesJIV()->SessionOpen(TablesJIV()->DefaultSession());
      const Ref<IjivDatabase> db = s ? s->DatabaseOpen(database) : nullptr;
      const std::string table = db ? db->GetUniqueTableName(SEUTablePrefix, "") : std::string();
      FSEUFile = table.empty() ? nullptr : TSEUFile::Open(SEUCreateOptions, database, table, error);
      if (!FSEUFile) {
        log.push_back("Nepodařilo se otevřít tabulku pro sestavení evidence údržby");
      } else {
        FSEUFile->ClearDb();
        if (params.Volby.Stavy != 0) FSEUFile->PutVolby(params.Volby);
        Locked(true);
        ran = true;
        end = SEUCompile(params, TSEUSources{work.get(), surfaces.get(), areas.get(), ops.get()}, *FSEUFile, log);
        log.push_back("");
      }
    }
  } catch (const std::exception& e) {
    log.push_back(e.what());
  }
  log.push_back("Zpracování ukončeno");
  for (Ref<IjivFile> f : {Ref<IjivFile>(work), Ref<IjivFile>(surfaces), Ref<IjivFile>(areas), Ref<IjivFile>(ops)})
    if (f) f->Close();
  for (const std::string& line : log) ProgressMessage(line);
  ProgressDone();
  if (FSEUFile && ran) {
    FNoveVytvoreno = true;
    FIncomplete = end != seDone;
    SaveBtn->setEnabled(true);
    DeleteBtn->setEnabled(true);
    SeznamBtn->setEnabled(true);
    PocetPanel->setText(QString::number(FSEUFile->RecordCount()));
    SeznamBtnClick();
  } else {
    Locked(false);
  }
}

void TSEUDlg::LoadBtnClick() {
  const std::string database = UdrzbaWorkDatabase();
  std::string chosen;
  // The record tables only, shown without their prefix.
  const TFiltrJmenaTabulky filter = [](std::string& Name) {
    if (Name.size() <= 4 || !SameText(Name.substr(0, 4), SEUTablePrefix)) return false;
    Name = Name.substr(4);
    return true;
  };
  if (!TfrmSelectTable::VolbaTabulky(MakeRef<TSEUSessionTables>(), database, filter, chosen)) return;
  if (FSEUFile) FSEUFile->Close();
  FSEUFile = nullptr;
  TJivError error;
  FSEUFile = TSEUFile::Open(SEUReadOptions, database, std::string(SEUTablePrefix) + chosen, error);
  if (!FSEUFile) return MessageWarning("Nepodařilo se otevřít požadovanou tabulku se sestavenou evidencí údržby");
  FNoveVytvoreno = false;
  FIncomplete = false;
  Locked(true);
  SaveBtn->setEnabled(false);
  SeznamBtn->setEnabled(true);
  DeleteBtn->setEnabled(true);
  PocetPanel->setText(QString::number(FSEUFile->RecordCount()));
  SeznamBtnClick();
}

void TSEUDlg::SaveBtnClick() {
  if (!FSEUFile) return;
  // A compilation that stopped short is no whole report: saved only when the user says so.
  if (FIncomplete && !Question("Sestavení evidence údržby bylo přerušeno, tabulka je neúplná !\r"
                                      "Požadujete ji přesto uložit ?"))
    return;
  if (TSaveTabSEUDlg::Realizace(FSEUFile)) {
    FNoveVytvoreno = false;
    SetModalResult(mrOk);
  }
}

void TSEUDlg::SeznamBtnClick() {
  if (FSEUFile) ShowList();
}

void TSEUDlg::ShowList() { TSEUBrw::Seznam(FSEUFile); }

bool TSEUDlg::Question(const std::string& Text) { return MessageQuestion(Text); }

void TSEUDlg::DeleteTempTable() {
  if (!FSEUFile) return;
  const std::string database = FSEUFile->FetchDatabaseName();
  const std::string table = FSEUFile->FetchTableName();
  FSEUFile->Close();
  FSEUFile = nullptr;
  const Ref<IjivManager> jiv = TablesJIV();
  if (SeuTableExists(database, table) && !jiv->TableDelete(jiv->DefaultSession(), database, table))
    MessageWarning("Dočasnou tabulku \"" + table + "\"\rse nepodařilo smazat !");
}

void TSEUDlg::DeleteBtnClick() {
  if (!Question("Skutečně požadujete vymazat sestavenou tabulku ?")) return;
  DeleteTempTable();
  FNoveVytvoreno = false;
  FIncomplete = false;
  SeznamBtn->setEnabled(false);
  StartBtn->setVisible(true);
  Locked(false);
  DeleteBtn->setEnabled(false);
  SaveBtn->setEnabled(false);
  PocetPanel->setText(SeuQ("0"));
}

void TSEUDlg::CloseUnsaved() {
  if (!FSEUFile || !FNoveVytvoreno) return;
  if (Question("Nově vytvořená tabulka není uložena !\rPožadujete nyní její uložení ?")) {
    if (FIncomplete && !Question("Sestavení evidence údržby bylo přerušeno, tabulka je neúplná !\r"
                                        "Požadujete ji přesto uložit ?")) {
      DeleteTempTable();
      return;
    }
    if (TSaveTabSEUDlg::Realizace(FSEUFile)) return;
  }
  DeleteTempTable();
}

bool TSEUDlg::Execute() {
  TSEUDlg dlg(MainForm());
  const bool ok = dlg.ShowModalEx();
  if (!ok) dlg.CloseUnsaved();
  return ok;
}

}  // namespace korvi
