#include "greenery/Korvi_TaxonBrw.h"

#include <QAction>
#include <QToolBar>

#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/S_LockFile.h"
#include "greenery/Korvi_TaxonDlg.h"
#include "layers/grf/I_GrfLayerState.h"
#include "layers/grf/S_LayerGRFCfg.h"
#include "objects/I_ObjServices.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

constexpr const char* RightView = "Brw\\Taxon\\View";
constexpr const char* NoRightText = "Nemáte právo prohlížet databázi taxonů";
constexpr const char* CatalogueWhat = "databáze taxonů";

TjivTableOpenOptions ReadOptions() { return TjivTableOpenOptions{ooTestVersion, ooTestRecordSize}; }

// A record buffer of the catalogue's data source, filled from a record or read into one; its
// texts go back with it.
struct TTaxonListBuf {
  explicit TTaxonListBuf(const Ref<IjivDataSource>& S) : Source(S), Data(static_cast<std::size_t>(S->GetRecordSize()), 0) {}
  TTaxonListBuf(const Ref<IjivDataSource>& S, const TTaxonRec& R) : TTaxonListBuf(S) {
    Source->SetValue(Data.data(), "Cislo", TjivValue(R.Cislo));
    Source->SetValue(Data.data(), "NzvLatinsky", TjivValue(R.NzvLatinsky));
    Source->SetValue(Data.data(), "NzvCesky", TjivValue(R.NzvCesky));
  }
  ~TTaxonListBuf() { Source->RecordNull(Data.data()); }
  std::int32_t Cislo() { return Source->GetTrueValue(Data.data(), "Cislo").AsInteger(); }
  Ref<IjivDataSource> Source;
  std::vector<std::uint8_t> Data;
};

bool IgnoreOwnLock() {
  const Ref<ILayerGRF> layer = ObjLayerGrf();
  const Ref<ILayerGrfCfgEx> cfg = layer ? QueryInterface<ILayerGrfCfgEx>(layer->Cfg()) : nullptr;
  return cfg && cfg->IgnoreOwnLock();
}

// The lock's identity of a taxon: the empty identity with the taxon's number.
TGrfIdt LockIdt(std::int32_t Cislo) {
  TGrfIdt idt{};
  idt.Number = Cislo;
  return idt;
}

}  // namespace

TTaxonBrw::TTaxonBrw(QWidget* Owner) : TBrowserDlg(Owner) {
  setObjectName("TaxonBrw");
  QToolBar* bar = Toolbar();
  auto add = [&](const char* Name, const char* Hint, void (TTaxonBrw::*Click)()) {
    bar->addSeparator();
    QAction* a = bar->addAction(QString::fromUtf8(Hint));
    a->setObjectName(Name);
    a->setToolTip(QString::fromUtf8(Hint));
    connect(a, &QAction::triggered, this, [this, Click] { (this->*Click)(); });
    return a;
  };
  FShowBtn = add("ShowBtn", "Prohlížení záznamu", &TTaxonBrw::ShowBtnClick);
  FInsertBtn = add("InsertBtn", "Nový záznam", &TTaxonBrw::InsertBtnClick);
  FEditBtn = add("EditBtn", "Editace záznamu", &TTaxonBrw::EditBtnClick);
  FDeleteBtn = add("DeleteBtn", "Vymazání záznamu", &TTaxonBrw::DeleteBtnClick);
  // Outside the choice a double click edits or shows (in the choice it confirms, as every list).
  connect(Grid(), &QAbstractItemView::doubleClicked, this, [this] {
    if (!FSelectMode) JivBrowserDblClick();
  });
}

TTaxonBrw::~TTaxonBrw() {
  if (FDb) FDb->Close();
}

TWizardFields TTaxonBrw::Wizards() {
  TWizardFields w(8);
  w[0].Name = "Cislo";
  w[0].LinkIndex = "Cislo";
  w[0].DefaultIndex = true;
  w[1].Name = "NzvLatinsky";
  w[1].LinkIndex = "NzvLat";
  w[1].ReadOnly = true;
  w[2].Name = "NzvCesky";
  w[2].LinkIndex = "NzvCs";
  w[2].ReadOnly = true;
  w[3].Name = "Comment";
  w[3].Visible = wvHide;
  w[3].Width = 100;
  w[3].Alignment = waLeftJustify;
  const struct {
    const char* Name;
    TWizardDataType Type;
    TAgregationType Agregation;
    bool User;
  } history[] = {{"CreationTime", wtCreationTime, agInterval, false},
                 {"CreationUser", wtCreationUser, agCase, true},
                 {"UpdateTime", wtUpdateTime, agInterval, false},
                 {"UpdateUser", wtUpdateUser, agCase, true}};
  for (int i = 0; i < 4; ++i) {
    TWizardField& f = w[4 + i];
    f.Name = history[i].Name;
    f.DataType = history[i].Type;
    f.Visible = wvHide;
    f.Agregation = history[i].Agregation;
    f.ReadOnly = true;
    if (history[i].User) {
      f.Width = 100;
      f.Alignment = waLeftJustify;
    }
  }
  return w;
}

bool TTaxonBrw::Allowed(const std::string& Right) { return HasRight(Right); }
void TTaxonBrw::Info(const std::string& Text) { MessageInfo(Text); }
void TTaxonBrw::Warning(const std::string& Text) { MessageWarning(Text); }
void TTaxonBrw::Error(const std::string& Text) { MessageError(Text); }
bool TTaxonBrw::Question(const std::string& Text) { return MessageQuestion(Text); }
bool TTaxonBrw::RecordDialog(TTaxonRec& Rec, TMaskActionType Action) { return TTaxonDlg::Execute(Rec, Action); }

bool TTaxonBrw::SyncAllows() {
  std::string message;
  const std::string db = FDb ? FDb->FetchDatabaseName() : TTaxonFile::DatabaseName();
  switch (TaxonSharing(db, TaxonTableName, message)) {
    case tsLocal:
    case tsNoService: return true;
    case tsShared:
      if (GrfSyncNumbers()->SyncTableAccess(db, TaxonTableName, true, message)) return true;
      break;
    case tsFailed: break;
  }
  Warning(message);
  return false;
}

bool TTaxonBrw::OpenDb(bool CanCreate) {
  TjivTableOpenOptions options = ReadOptions();
  if (CanCreate) {
    options.Include(ooCanCreate);
    options.Include(ooCanRestructure);
  }
  TJivError error;
  FDb = TTaxonFile::Open(options, error);
  if (!FDb) {
    MessageJivOpenError(CatalogueWhat, TTaxonFile::DatabaseName(), TaxonTableName, JivErrorText(error));
    return false;
  }
  return true;
}

void TTaxonBrw::RunExecute(bool Edit) {
  if (!Allowed(RightView)) {
    Info(NoRightText);
    return;
  }
  if (!OpenDb(true)) return;
  FEdit = Edit && SyncAllows();
  InternalExecute(FDb->FetchDataSource()->Duplicate(), Wizards(), "TaxonCis", "", "Seznam taxonů");
}

bool TTaxonBrw::RunVyber(std::int32_t& Cislo) {
  if (!Allowed(RightView)) {
    Info(NoRightText);
    return false;
  }
  // The choice is the first use of the catalogue in a new register (a mask's taxon button): its
  // table is made then, as the list makes it.
  if (!OpenDb(true)) return false;
  FEdit = false;
  FStart = Cislo;
  const Ref<IjivDataSource> list = FDb->FetchDataSource()->Duplicate();
  list->SetActiveIndex("Cislo");
  TTaxonListBuf chosen(list);
  if (!InternalSelect(list, Wizards(), "VTaxonCis", "", "Volba taxonu", chosen.Data.data())) return false;
  Cislo = chosen.Cislo();
  return true;
}

void TTaxonBrw::AfterShow() {
  TBrowserDlg::AfterShow();
  // The choice starts at the taxon it was given.
  if (FSelectMode && FStart != 0 && FDataSource) {
    TTaxonRec start;
    start.Cislo = FStart;
    if (FDb && FDb->ReadRec(FStart, start, false)) Reread(start);
  }
}

void TTaxonBrw::UpdateActions() {
  TBrowserDlg::UpdateActions();
  const bool selected = Grid()->IsSelected();
  for (QAction* a : {FShowBtn, FInsertBtn, FEditBtn, FDeleteBtn}) a->setVisible(!FSelectMode);
  FShowBtn->setEnabled(selected);
  FInsertBtn->setEnabled(FEdit);
  FEditBtn->setEnabled(FEdit && selected);
  FDeleteBtn->setEnabled(FEdit && selected);
}

bool TTaxonBrw::ReadSelected(TTaxonRec& Rec) {
  if (!FDataSource || !FDb) return false;
  TTaxonListBuf buf(FDataSource);
  if (!Grid()->GetSelected(buf.Data.data())) return false;
  return FDb->ReadRec(buf.Cislo(), Rec, true);
}

void TTaxonBrw::Reread(const TTaxonRec& Rec) {
  TTaxonListBuf buf(FDataSource, Rec);
  Grid()->RereadFromRecord(buf.Data.data());
  UpdateActions();
}

void TTaxonBrw::ShowBtnClick() {
  TTaxonRec rec;
  if (ReadSelected(rec)) RecordDialog(rec, matShow);
}

void TTaxonBrw::InsertBtnClick() {
  if (!FEdit) return;
  TTaxonRec rec;
  std::string message;
  if (!FDb->UniqueNum(rec.Cislo, message)) {
    Warning(message);
    rec.Cislo = 0;
  }
  if (!RecordDialog(rec, matCreate)) return;
  if (FDb->ExistNum(rec.Cislo)) {
    Error("Záznam s požadovaným číslem již existuje!");
    return;
  }
  if (!FDb->AddRec(rec, true)) {
    Error("Záznam se nepodařilo zapsat!");
    return;
  }
  Reread(rec);
  RestartRecordCounter();
}

void TTaxonBrw::EditBtnClick() {
  if (!FEdit) return;
  TTaxonRec rec;
  if (!ReadSelected(rec)) return;
  const std::string db = FDb->FetchDatabaseName(), table = FDb->FetchTableName();
  const TGrfIdt idt = LockIdt(rec.Cislo);
  const Ref<ILockMgr> locks = GrfLockMgr();
  if (locks && !locks->Acquire(db, table, idt, "editace", IgnoreOwnLock())) {
    Warning("Záznam taxonu " + std::to_string(rec.Cislo) + " " + locks->LastMsg());
    return;
  }
  if (RecordDialog(rec, matEdit)) {
    if (FDb->WriteRec("Cislo", rec)) {
      Reread(rec);
      RestartRecordCounter();
    } else {
      Error("Záznam se nepodařilo zapsat!");
    }
  }
  if (locks && !locks->Release(db, table, idt))
    Error("Záznam taxonu " + std::to_string(rec.Cislo) + " " + locks->LastMsg());
}

void TTaxonBrw::DeleteBtnClick() {
  if (!FEdit) return;
  TTaxonRec rec;
  if (!ReadSelected(rec)) return;
  if (!Question("Vymazat záznam taxonu " + std::to_string(rec.Cislo) + "?")) return;
  const Ref<ILockMgr> locks = GrfLockMgr();
  if (locks && !locks->Unlocked(FDb->FetchDatabaseName(), FDb->FetchTableName(), LockIdt(rec.Cislo), IgnoreOwnLock())) {
    Warning("Záznam taxonu " + std::to_string(rec.Cislo) + " " + locks->LastMsg());
    return;
  }
  if (!FDb->DeleteRec(rec)) {
    Error("Záznam se nepodařilo vymazat!");
    return;
  }
  Reread(rec);
  RestartRecordCounter();
}

void TTaxonBrw::JivBrowserDblClick() {
  if (FSelectMode) return OkBtnClick();
  if (FEdit)
    EditBtnClick();
  else
    ShowBtnClick();
}

void TTaxonBrw::Execute(bool Edit) {
  TTaxonBrw brw(MainForm());
  brw.RunExecute(Edit);
}

bool TTaxonBrw::Vyber(std::int32_t& Cislo) {
  TTaxonBrw brw(MainForm());
  return brw.RunVyber(Cislo);
}

void TTaxonBrw::View(std::int32_t Cislo) {
  TTaxonRec rec;
  if (Find(Cislo, rec, true)) TTaxonDlg::Execute(rec, matShow);
}

bool TTaxonBrw::Find(std::int32_t Cislo, TTaxonRec& Rec, bool Blobs) {
  TJivError error;
  const Ref<ITaxonFile> db = TTaxonFile::Open(ReadOptions(), error);
  const bool found = db && db->ReadRec(Cislo, Rec, Blobs);
  if (db) db->Close();
  return found;
}

bool TTaxonBrw::VratNazevCS_Lat(std::int32_t Cislo, std::string& Text) {
  Text = Cislo == 0 ? "nezadáno" : "";
  if (Cislo == 0) return true;
  TTaxonRec rec;
  if (!Find(Cislo, rec, false)) return false;
  Text = rec.NzvCesky + " - " + rec.NzvLatinsky;
  return true;
}

}  // namespace korvi
