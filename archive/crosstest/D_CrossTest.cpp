#include "archive/crosstest/D_CrossTest.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <set>

#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/S_LockFile.h"
#include "layers/grf/I_GrfLayerState.h"
#include "layers/grf/I_SelectFile.h"
#include "layers/grf/actions/A_LayerGrf.h"
#include "layers/grf/appinterface/T_GrfAppInterface.h"
#include "objects/I_ObjServices.h"
#include "objects/R_GrfAttr.h"
#include "ui/I_MapInterface.h"
#include "ui/R_Msg.h"

namespace korvi {

const char* const TCrossTestDlg::CfgSection = "Forms\\TCrossTestDlg";

namespace {
QString Q(const std::string& S) { return QString::fromStdString(S); }
constexpr const char* ArchiveCaption = "Křížový test grafiky a databází";
}  // namespace

TCrossTestDlg::TCrossTestDlg(QWidget* Parent, bool AddFrameworkTests) : QDialog(Parent) {
  setObjectName("CrossTestDlg");
  setWindowTitle(Q(ArchiveCaption));
  auto* box = new QVBoxLayout(this);
  FPages = new QTabWidget(this);
  FPages->setObjectName("PageControl");
  const char* captions[3] = {"Grafický soubor", "Primární databáze", "Dokumentace"};
  const char* names[3] = {"GrfScrollBox", "DbScrollBox", "DocScrollBox"};
  for (int i = 0; i < 3; ++i) {
    auto* scroll = new QScrollArea(FPages);
    scroll->setObjectName(names[i]);
    scroll->setWidgetResizable(true);
    auto* inner = new QWidget(scroll);
    FPageBox[i] = new QVBoxLayout(inner);
    FPageBox[i]->setContentsMargins(2, 2, 2, 2);
    FPageBox[i]->setSpacing(0);
    scroll->setWidget(inner);
    FPages->addTab(scroll, Q(captions[i]));
  }
  auto* selPage = new QWidget(FPages);
  auto* selBox = new QVBoxLayout(selPage);
  auto* group = new QGroupBox(" Aplikovat test na ", selPage);
  auto* groupBox = new QVBoxLayout(group);
  FSelectedRad = new QRadioButton("Vybrané objekty", group);
  FSelectedRad->setObjectName("SelectedObjsRad");
  FAllRad = new QRadioButton("Všechny objekty", group);
  FAllRad->setObjectName("AllObjsRad");
  FAllRad->setChecked(true);
  groupBox->addWidget(FSelectedRad);
  groupBox->addWidget(FAllRad);
  auto* scopeGroup = new QButtonGroup(this);
  scopeGroup->addButton(FSelectedRad);
  scopeGroup->addButton(FAllRad);
  selBox->addWidget(group);
  selBox->addStretch(1);
  FPages->addTab(selPage, "Výběr");
  box->addWidget(FPages, 1);

  auto* modes = new QHBoxLayout();
  FListChk = new QRadioButton("Vypsat", this);
  FListChk->setObjectName("ListChk");
  FListChk->setToolTip("Provést pouze výpis testu");
  FSelectChk = new QRadioButton("Vybrat", this);
  FSelectChk->setObjectName("SelectChk");
  FSelectChk->setToolTip("Dát chybné objekty do výběru");
  FRepairChk = new QRadioButton("Opravit / smazat", this);
  FRepairChk->setObjectName("RepairChk");
  FRepairChk->setToolTip("Provést opravy či výmazy objektů");
  FListChk->setChecked(true);
  auto* modeGroup = new QButtonGroup(this);
  for (QRadioButton* b : {FListChk, FSelectChk, FRepairChk}) {
    modeGroup->addButton(b);
    modes->addWidget(b);
  }
  modes->addStretch(1);
  box->addLayout(modes);

  FResult = new QPlainTextEdit(this);
  FResult->setObjectName("ResultMemo");
  FResult->setReadOnly(true);
  box->addWidget(FResult, 1);
  FCountLbl = new QLabel(this);
  FCountLbl->setObjectName("CountLbl");
  box->addWidget(FCountLbl);

  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  FOkBtn = new QPushButton("Testovat", this);
  FOkBtn->setObjectName("OkBtn");
  FCancelBtn = new QPushButton("Návrat", this);
  FCancelBtn->setObjectName("CancelBtn");
  buttons->addWidget(FOkBtn);
  buttons->addWidget(FCancelBtn);
  box->addLayout(buttons);
  connect(FOkBtn, &QPushButton::clicked, this, [this] { Test(); });
  connect(FCancelBtn, &QPushButton::clicked, this, [this] { reject(); });
  resize(560, 520);

  if (AddFrameworkTests) {
    AddDbTests();
    AddGrfTests();
    AddDocTests();
  }
}

TCrossTestDlg::~TCrossTestDlg() = default;

bool TCrossTestDlg::Execute() {
  Ref<ILayerGrfApp> layer = QueryInterface<ILayerGrfApp>(ObjLayerGrf());
  Ref<IGrfFile> file;
  if (!layer || !layer->ActiveFile(true, file) || !file) return false;
  TCrossTestDlg dlg(nullptr);
  dlg.exec();
  return true;
}

void InstallCrossTest() {
  LayerGrfProgramOpeners()["A_CrossTest"] = [] { TCrossTestDlg::Execute(); };
}

void TCrossTestDlg::AddTest(TTestType TestType, const std::string& Name, const TOnTestObject& OnTestObject,
                            const TOnTestCfg& OnSaveConfiguration, const TOnTestCfg& OnLoadConfiguration,
                            const TOnShowPanel& OnShowPanel, TTestActionType ActionType,
                            const std::string& Description, const std::string& Hint) {
  TCrossTest t;
  t.TestType = TestType;
  t.Name = Name;
  t.OnTestObject = OnTestObject;
  t.OnSaveConfiguration = OnSaveConfiguration;
  t.OnLoadConfiguration = OnLoadConfiguration;
  t.OnShowPanel = OnShowPanel;
  t.ActionType = ActionType;
  t.Description = Description;
  t.Hint = Hint;
  FTest.push_back(std::move(t));
}

void TCrossTestDlg::BuildPages() {
  if (FBuilt) return;
  FBuilt = true;
  LoadConfiguration();
  for (TCrossTest& t : FTest) {
    const int page = t.TestType == ttDb ? 1 : t.TestType == ttDoc ? 2 : 0;
    auto* panel = new QWidget();
    panel->setObjectName(Q("Panel" + t.Name));
    // A test's option panel may grow taller than the row; it starts as the row.
    panel->resize(400, 28);
    panel->setToolTip(Q(t.Hint));
    panel->setMinimumHeight(28);
    auto* check = new QCheckBox(Q(t.Description), panel);
    check->setObjectName(Q("Use" + t.Name));
    check->setGeometry(15, 6, 300, 20);
    QFont f = check->font();
    f.setBold(true);
    check->setFont(f);
    check->setStyleSheet("color: navy");
    check->setChecked(t.Use);
    check->setEnabled(static_cast<bool>(t.OnTestObject));
    const std::string name = t.Name;
    connect(check, &QCheckBox::toggled, this, [this, name](bool On) {
      for (TCrossTest& x : FTest)
        if (x.Name == name) x.Use = On;
    });
    auto* action = new QLabel(t.ActionType == taRepair ? "opravit" : t.ActionType == taDelete ? "smazat" : "-", panel);
    action->setStyleSheet(t.ActionType == taRepair ? "color: navy" : t.ActionType == taDelete ? "color: red" : "");
    action->setGeometry(330, 8, 60, 18);
    if (t.OnShowPanel) t.OnShowPanel(panel);
    panel->setFixedHeight(std::max(28, panel->height()));
    FPageBox[page]->addWidget(panel);
    FUse.push_back(check);
  }
  for (auto* b : FPageBox) b->addStretch(1);
  // Only when the selection holds something can the test apply to it.
  if (Ref<ILayerGrfState> st = GrfLayerState())
    if (Ref<ISelectFile> sel = st->SelectFile(); sel && sel->Count() > 0) FSelectedRad->setChecked(true);
}

QCheckBox* TCrossTestDlg::UseBox(const std::string& Name) const {
  for (QCheckBox* c : FUse)
    if (c->objectName() == Q("Use" + Name)) return c;
  return nullptr;
}

void TCrossTestDlg::showEvent(QShowEvent* Event) {
  BuildPages();
  QDialog::showEvent(Event);
}

void TCrossTestDlg::done(int Result) {
  SaveConfiguration();
  QDialog::done(Result);
}

void TCrossTestDlg::LoadConfiguration() {
  Ref<IMapCfgStorage> cfg = MapCfgDyn();
  if (!cfg) return;
  const int page = cfg->ReadInteger(CfgSection, "ActivePageIndex", 0);
  if (page >= 0 && page < FPages->count()) FPages->setCurrentIndex(page);
  for (TCrossTest& t : FTest) {
    t.Use = cfg->ReadBool(CfgSection, t.Name + "\\Use", false);
    if (t.OnLoadConfiguration) t.OnLoadConfiguration(cfg, CfgSection);
  }
}

void TCrossTestDlg::SaveConfiguration() {
  Ref<IMapCfgStorage> cfg = MapCfgDyn();
  if (!cfg || !FBuilt) return;
  cfg->WriteInteger(CfgSection, "ActivePageIndex", FPages->currentIndex());
  for (TCrossTest& t : FTest) {
    cfg->WriteBool(CfgSection, t.Name + "\\Use", t.Use);
    if (t.OnSaveConfiguration) t.OnSaveConfiguration(cfg, CfgSection);
  }
}

void TCrossTestDlg::Line(const std::string& Text) {
  FLines.push_back(Text);
  FResult->appendPlainText(Q(Text));
}

std::string TCrossTestDlg::ObjName(const TGrfIdt& Idt) {
  if (Ref<ILayerGrfState> st = GrfLayerState()) {
    std::string n = st->ObjectName(FTableName, Idt);
    if (!n.empty()) return n;
  }
  return GrfIdtText(Idt);
}

TCrossTestDlg::TRepairLock::TRepairLock(TCrossTestDlg& Dlg, const TGrfIdt& Idt, bool Needed) : FDlg(Dlg), FIdt(Idt) {
  if (!Needed) return;
  // A repair writes the object as another user's editor would: under its lock, never over
  // another's.
  FLocks = GrfLockMgr();
  if (!FLocks) return;
  if (FLocks->Acquire(Dlg.FDatabaseName, Dlg.FTableName, Idt, "křížový test", false)) {
    FAcquired = true;
    return;
  }
  Held = false;
  Dlg.Line("  objekt je zamčen, oprava se neprovádí: " + FLocks->LastMsg());
  ++Dlg.FCounts.Failed;
}

TCrossTestDlg::TRepairLock::~TRepairLock() {
  if (FAcquired && !FLocks->Release(FDlg.FDatabaseName, FDlg.FTableName, FIdt))
    FDlg.Line("  zámek objektu nelze uvolnit: " + FLocks->LastMsg());
}

void TCrossTestDlg::Examined(const TGrfIdt& Idt) {
  if (FExamined.insert({Idt.Kind, Idt.Level, Idt.Specif, Idt.Number}).second) ++FCounts.Objects;
}

void TCrossTestDlg::BeginArchive() {
  if (FArchiveOpen) return;
  if (Ref<IArchiveMgr> a = TablesArchive()) {
    a->MemoryBegin(ArchiveCaption, FDatabaseName);
    FArchiveOpen = true;
  }
}

Ref<IDbFile> TCrossTestDlg::LevelDb(std::uint16_t Level) {
  if (FDbFileValid && FDbFileLevel == Level) return FDbFile;
  FDbFileLevel = Level;
  FDbFileValid = true;
  FDbFile = FApp && FApp->GetPrimaryDatabaseExists(Level) ? FApp->PrimaryActiveDatabase(Level, false, false) : nullptr;
  return FDbFile;
}

namespace {
// The stored row's fields but its data stream.
TGrfFileRecBuf HeadOf(const TGrfFileRecBuf& R) {
  TGrfFileRecBuf h;
  h.Kind = R.Kind;
  h.Level = R.Level;
  h.Specif = R.Specif;
  h.Number = R.Number;
  h.RectY1 = R.RectY1;
  h.RectX1 = R.RectX1;
  h.RectY2 = R.RectY2;
  h.RectX2 = R.RectX2;
  h.CreationTime = R.CreationTime;
  h.CreationUser = R.CreationUser;
  h.UpdateTime = R.UpdateTime;
  h.UpdateUser = R.UpdateUser;
  h.ExpireTime = R.ExpireTime;
  h.Version = R.Version;
  h.Store1 = R.Store1;
  h.Store2 = R.Store2;
  h.RectBand = R.RectBand;
  return h;
}
}  // namespace

bool TCrossTestDlg::RunGrf(const Ref<IGrfFile>& File, const Ref<ISelectFile>& Sel, bool OnlySelected, int Mode) {
  std::vector<TCrossTest*> tests;
  for (TCrossTest& t : FTest)
    if (t.Use && t.OnTestObject && (t.TestType == ttGrf || t.TestType == ttGrfRec)) tests.push_back(&t);
  if (tests.empty()) return true;
  // The rows first: the repairs write into the table being read.
  std::vector<TGrfFileRecBuf> rows;
  {
    Ref<IjivDataSource> src = File->FetchDataSource();
    if (!src) return false;
    const bool withBand = src->GetRecordSize() >= static_cast<int>(sizeof(TGrfFileRecBuf));
    // The reader gives each row's texts back after the callback; the stream slot is not read.
    TJivFile::ReadRecords(pmNone, "", src, "", false, rdForward, [&](void* B) {
      TGrfFileRecBuf h = HeadOf(*static_cast<const TGrfFileRecBuf*>(B));
      if (!withBand) h.RectBand = 0;
      if (h.Kind < 1 || h.Kind > 9) return;
      if (!OnlySelected || (Sel && Sel->Exists(h.Idt()))) rows.push_back(h);
    });
  }
  for (const TGrfFileRecBuf& row : rows) {
    const TGrfIdt idt = row.Idt();
    Examined(idt);
    std::string log;
    Ref<IGrfObject> obj = File->ObjectReadGrf(idt, log);
    std::vector<std::string> found;
    bool changed = false, deleted = false, listed = false;
    if (!obj) {
      found.push_back("  objekt nelze načíst" + (log.empty() ? std::string() : ": " + log));
      listed = true;
    } else {
      for (TCrossTest* t : tests) {
        TCrossTestItem item;
        item.Obj = obj;
        item.GrfRec = &row;
        item.Level = idt.Level;
        item.Repair = Mode == 2;
        std::string err, rep;
        const TTestResultType res = t->OnTestObject(t->Name, item, err, rep);
        if (res == trOk) continue;
        listed = true;
        std::string text = "  " + t->Description + ": " + err;
        if (Mode == 2 && (res == trRepair || res == trDelete) && !rep.empty()) text += " - " + rep;
        found.push_back(text);
        if (Mode == 2 && res == trRepair) changed = true;
        if (Mode == 2 && res == trDelete) {
          deleted = true;
          break;
        }
      }
    }
    if (!listed) continue;
    ++FCounts.Found;
    FFound.push_back(idt);
    Line(ObjName(idt));
    for (const std::string& f : found) Line(f);
    const TRepairLock lock(*this, idt, deleted || changed);
    if (!lock.Held) continue;
    if (deleted) {
      BeginArchive();
      if (File->ObjectDelete(idt)) {
        ++FCounts.Repaired;
      } else {
        ++FCounts.Failed;
        Line("  objekt nelze smazat!");
      }
    } else if (changed) {
      BeginArchive();
      if (File->ObjectReplace(obj, true)) {
        ++FCounts.Repaired;
      } else {
        ++FCounts.Failed;
        Line("  objekt nelze přepsat!");
      }
    }
  }
  return true;
}

bool TCrossTestDlg::RunDb(const Ref<IGrfFile>& File, const Ref<ISelectFile>& Sel, bool OnlySelected, int Mode) {
  std::vector<TCrossTest*> tests;
  for (TCrossTest& t : FTest)
    if (t.Use && t.OnTestObject && t.TestType == ttDb) tests.push_back(&t);
  if (tests.empty() || !FApp) return true;
  // The primary tables are the registered databases bound to a level, in registration order.
  std::vector<std::uint16_t> levels;
  for (int di = 0; di < FApp->DatabaseCount(); ++di) {
    const std::uint16_t l = FApp->GetDatabaseRec(di).LevelNumber;
    if (l != 0 && std::find(levels.begin(), levels.end(), l) == levels.end()) levels.push_back(l);
  }
  for (const std::uint16_t level : levels) {
    Ref<IDbFile> db = LevelDb(level);
    if (!db) continue;
    Ref<IjivDataSource> src = db->FetchDataSource();
    if (!src) continue;
    const auto size = static_cast<std::size_t>(src->GetRecordSize());
    std::vector<TGrfIdt> idts;
    TJivFile::ReadRecords(pmNone, "", src, "", false, rdForward, [&](void* B) {
      const TGrfIdt idt = DbRecIdt(B);
      if (!OnlySelected || (Sel && Sel->Exists(idt))) idts.push_back(idt);
    });
    for (const TGrfIdt& idt : idts) {
      ++FCounts.Records;
      std::vector<std::uint8_t> rec(size, 0);
      if (!db->Read(idt, rec.data(), false)) continue;
      // The record's texts go back to the table whichever way this record's tests end.
      struct TRelease {
        const Ref<IjivDataSource>& Src;
        std::vector<std::uint8_t>& Rec;
        ~TRelease() { Src->RecordNullDynFields(Rec.data()); }
      } release{src, rec};
      // The tests get the object as a copy: only a repair stores what they changed.
      Ref<IGrfObject> obj = File->ObjectExists(idt) ? File->ObjectReadGrf(idt) : nullptr;
      if (obj) Examined(idt);
      std::vector<std::string> found;
      bool recChanged = false, objChanged = false, deleted = false;
      for (TCrossTest* t : tests) {
        TCrossTestItem item;
        item.Obj = obj;
        item.DbRec = &rec;
        item.DbFile = db;
        item.Level = level;
        item.Repair = Mode == 2;
        std::string err, rep;
        const TTestResultType res = t->OnTestObject(t->Name, item, err, rep);
        if (res == trOk) continue;
        std::string text = "  " + t->Description + ": " + err;
        if (Mode == 2 && !rep.empty()) text += " - " + rep;
        found.push_back(text);
        if (Mode == 2 && res == trRepair) {
          recChanged = true;
          objChanged = objChanged || item.ObjChanged;
        }
        if (Mode == 2 && res == trDelete) {
          deleted = true;
          break;
        }
      }
      if (found.empty()) continue;
      ++FCounts.Found;
      if (obj) FFound.push_back(idt);
      Line(ObjName(idt));
      for (const std::string& f : found) Line(f);
      const TRepairLock lock(*this, idt, deleted || recChanged);
      if (!lock.Held) continue;
      if (deleted) {
        BeginArchive();
        if (db->Delete(idt)) {
          ++FCounts.Repaired;
        } else {
          ++FCounts.Failed;
          Line("  záznam nelze smazat!");
        }
      } else if (recChanged) {
        BeginArchive();
        bool ok = true;
        if (!db->Write(rec.data())) {
          ok = false;
          Line("  záznam nejde přepsat!");
        }
        if (objChanged && obj && !File->ObjectReplace(obj, true)) {
          ok = false;
          Line("  grafický objekt nelze přepsat!");
        }
        ++(ok ? FCounts.Repaired : FCounts.Failed);
      }
    }
  }
  return true;
}

void TCrossTestDlg::CloseDocFiles() {
  if (FDocLinkFile) FDocLinkFile->Close();
  if (FDocSiteFile) FDocSiteFile->Close();
  FDocLinkFile = nullptr;
  FDocSiteFile = nullptr;
}

namespace {
std::int64_t Num(const TjivValue& V) { return V.IsNull() || V.IsEmpty() ? 0 : V.AsInt64(); }
}  // namespace

bool TCrossTestDlg::RunDoc(const Ref<IGrfFile>& File, const Ref<ISelectFile>& Sel, bool OnlySelected, int Mode) {
  std::vector<TCrossTest*> tests;
  for (TCrossTest& t : FTest)
    if (t.Use && t.OnTestObject && t.TestType == ttDoc) tests.push_back(&t);
  if (tests.empty()) return true;
  // The store of the file's documents is "<file>_Doc"; a test creates none.
  const std::string base = FTableName + "_Doc";
  TJivError err;
  FDocLinkFile = TDocumentLinkFile::Open(File->FetchSessionName(), FDatabaseName, base, File->FetchPassword(), false, err);
  if (!FDocLinkFile) return true;
  FDocSiteFile = TDocumentSiteFile::Open(File->FetchSessionName(), FDatabaseName, base, File->FetchPassword(), false, err);
  std::vector<TDocumentLinkRec> links;
  {
    // The reader of the tables gives each row's texts back after the callback.
    const Ref<IjivTable>& t = FDocLinkFile->Table();
    TJivFile::ReadRecords(pmNone, "", t, "", false, rdForward, [&](void* B) {
      TDocumentLinkRec l;
      l.Idt = TGrfIdt::Make(static_cast<TGrfKind>(Num(t->GetTrueValue(B, "Kind"))),
                            static_cast<std::uint16_t>(Num(t->GetTrueValue(B, "Level"))),
                            static_cast<std::int32_t>(Num(t->GetTrueValue(B, "Specif"))),
                            static_cast<std::int32_t>(Num(t->GetTrueValue(B, "Number"))));
      const TjivValue site = t->GetTrueValue(B, "DocSite");
      l.Doc.Site = site.IsNull() || site.IsEmpty() ? std::string() : site.AsString();
      l.Doc.Id = static_cast<std::int32_t>(Num(t->GetTrueValue(B, "DocId")));
      if (!OnlySelected || (Sel && Sel->Exists(l.Idt))) links.push_back(l);
    });
  }
  for (const TDocumentLinkRec& link : links) {
    ++FCounts.Links;
    Ref<IGrfObject> obj = File->ObjectExists(link.Idt) ? File->ObjectReadGrf(link.Idt) : nullptr;
    if (obj) Examined(link.Idt);
    std::vector<std::string> found;
    bool deleted = false;
    for (TCrossTest* t : tests) {
      TCrossTestItem item;
      item.Obj = obj;
      item.DocLink = &link;
      item.Level = link.Idt.Level;
      item.Repair = Mode == 2;
      std::string e, rep;
      const TTestResultType res = t->OnTestObject(t->Name, item, e, rep);
      if (res == trOk) continue;
      std::string text = "  " + t->Description + ": " + e;
      if (Mode == 2 && (res == trRepair || res == trDelete) && !rep.empty()) text += " - " + rep;
      found.push_back(text);
      if (Mode == 2 && res == trDelete) {
        deleted = true;
        break;
      }
    }
    if (found.empty()) continue;
    ++FCounts.Found;
    if (obj) FFound.push_back(link.Idt);
    Line(ObjName(link.Idt));
    for (const std::string& f : found) Line(f);
    const TRepairLock lock(*this, link.Idt, deleted);
    if (!lock.Held) continue;
    if (deleted) {
      BeginArchive();
      if (FDocLinkFile->DeleteLink(link.Idt, link.Doc)) {
        ++FCounts.Repaired;
      } else {
        ++FCounts.Failed;
        Line("  vazbu nelze smazat!");
      }
    }
  }
  return true;
}

void TCrossTestDlg::ClearResults() {
  FLines.clear();
  FFound.clear();
  FCounts = {};
  FExamined.clear();
  FResult->clear();
}

bool TCrossTestDlg::ConfirmRepairs(const std::string& Text) { return MessageQuestion(Text); }

void TCrossTestDlg::RunAll(const Ref<IGrfFile>& File, const Ref<ISelectFile>& Sel, bool OnlySelected, int Mode) {
  FDbFileValid = false;
  FDbFile = nullptr;
  FArchiveOpen = false;
  try {
    RunGrf(File, Sel, OnlySelected, Mode);
    RunDb(File, Sel, OnlySelected, Mode);
    RunDoc(File, Sel, OnlySelected, Mode);
  } catch (...) {
    CloseDocFiles();
    if (FArchiveOpen)
      if (Ref<IArchiveMgr> a = TablesArchive()) a->MemoryEnd();
    FArchiveOpen = false;
    throw;
  }
  if (FArchiveOpen)
    if (Ref<IArchiveMgr> a = TablesArchive()) a->MemoryEnd();
  FArchiveOpen = false;
  CloseDocFiles();
  // The level table of the last records read is not kept open behind the run.
  if (FDbFile) FDbFile->Close();
  FDbFile = nullptr;
  FDbFileValid = false;
}

void TCrossTestDlg::Test() {
  BuildPages();
  ClearResults();
  FLayer = QueryInterface<ILayerGrfApp>(ObjLayerGrf());
  FApp = FLayer ? QueryInterface<IGrfAppInterfaceEx>(FLayer->App()) : nullptr;
  Ref<IGrfFile> file;
  if (!FLayer || !FLayer->ActiveFile(true, file) || !file) {
    Line("Není aktivní žádný aplikační soubor.");
    return;
  }
  FTableName = FLayer->ActiveTableName();
  FDatabaseName = FLayer->ActiveDatabaseName();
  Ref<ILayerGrfState> st = GrfLayerState();
  Ref<ISelectFile> sel = st ? st->SelectFile() : nullptr;
  const bool onlySelected = FSelectedRad->isChecked();
  const int mode = FRepairChk->isChecked() ? 2 : FSelectChk->isChecked() ? 1 : 0;
  bool declined = false;
  if (mode == 2) {
    // Nothing is repaired or deleted unseen: the findings are listed first, and the repairs run
    // only when the user agrees to them.
    RunAll(file, sel, onlySelected, 0);
    if (FCounts.Found > 0) {
      declined = !ConfirmRepairs("Křížový test našel chyby u " + std::to_string(FCounts.Found) +
                                 " objektů, záznamů či vazeb (vypsány v okně).<br>"
                                 "Provést jejich opravy a výmazy?");
      if (!declined) {
        ClearResults();
        RunAll(file, sel, onlySelected, 2);
      }
    }
  } else {
    RunAll(file, sel, onlySelected, mode);
  }
  if (mode == 1 && sel) {
    std::set<std::tuple<int, int, int, int>> seen;
    TGrfIdts idts;
    for (const TGrfIdt& i : FFound)
      if (seen.insert({i.Kind, i.Level, i.Specif, i.Number}).second) idts.push_back(i);
    sel->Make(idts);
  }
  if (FCounts.Found == 0) Line("Nenalezeny žádné chyby.");
  if (declined) Line("Opravy a výmazy nebyly provedeny.");
  FCountLbl->setText(Q("Testováno objektů: " + std::to_string(FCounts.Objects) + ", záznamů: " +
                       std::to_string(FCounts.Records) + ", vazeb: " + std::to_string(FCounts.Links) + ", nálezů: " + std::to_string(FCounts.Found)));
}

}  // namespace korvi
