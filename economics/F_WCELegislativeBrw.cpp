#include "economics/F_WCELegislativeBrw.h"

#include <QAbstractItemView>
#include <QAction>
#include <QToolBar>

#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/R_BrwKit.h"
#include "economics/F_WCELegislativeDlg.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {
TGrfIdt LegislativeKey(std::int32_t Id) { return TGrfIdt::Make(0, 0, 0, Id); }
}  // namespace

TWCELegislativeBrw::TWCELegislativeBrw(QWidget* Owner) : TBrowserDlg(Owner) {
  setObjectName("WCELegislativeBrw");
  QToolBar* bar = Toolbar();
  bar->addSeparator();
  auto add = [&](const char* Name, const char* Hint, void (TWCELegislativeBrw::*Click)()) {
    return WCEBrwButton(bar, Name, Hint, [this, Click] { (this->*Click)(); });
  };
  FShowBtn = add("ShowBtn", "Prohlížení záznamu", &TWCELegislativeBrw::ShowBtnClick);
  FInsertBtn = add("InsertBtn", "Nový záznam", &TWCELegislativeBrw::InsertBtnClick);
  // Insert adds a record, as in the other lists.
  FInsertBtn->setShortcut(QKeySequence(Qt::Key_Insert));
  FInsertBtn->setShortcutContext(Qt::WindowShortcut);
  FEditBtn = add("EditBtn", "Editace záznamu", &TWCELegislativeBrw::EditBtnClick);
  FDeleteBtn = add("DeleteBtn", "Vymazání záznamu", &TWCELegislativeBrw::DeleteBtnClick);
  FDeleteBtn->setShortcut(QKeySequence(Qt::Key_Delete));
  FDeleteBtn->setShortcutContext(Qt::WindowShortcut);
  FViewDocBtn = add("ViewDocBtn", "Prohlížení dokumentace", &TWCELegislativeBrw::ViewDocBtnClick);
  FEditDocBtn = add("EditDocBtn", "Editace dokumentace", &TWCELegislativeBrw::EditDocBtnClick);
  connect(Grid(), &QAbstractItemView::doubleClicked, this, [this] {
    if (FSelectMode) {
      OkBtnClick();
      return;
    }
    if (CanChange())
      EditBtnClick();
    else
      ShowBtnClick();
  });
}

TWCELegislativeBrw::~TWCELegislativeBrw() {
  if (FDb) FDb->Close();
}

TWizardFields TWCELegislativeBrw::Wizards() {
  TWizardFields w = BrwWizardFields(WCELegislativeFields,
                                    {"Id", "Specif", "Firm", "NameFirm", "Typ", "Datum", "Documents"});
  auto field = [&](const char* Name) -> TWizardField& { return BrwColumn(w, Name); };
  field("Id").LinkIndex = "Id";
  field("Id").DefaultIndex = true;
  field("Specif").LinkIndex = "Spcf";
  field("Specif").Width = 150;
  field("Specif").Alignment = waLeftJustify;
  field("Firm").DataType = wtSpecial;
  field("Firm").Agregation = agCase;
  field("NameFirm").Width = 150;
  field("NameFirm").Alignment = waLeftJustify;
  field("Typ").DataType = wtCodeBook;
  field("Typ").Params = WCELegislativeTypeBook;
  field("Typ").Width = 100;
  field("Typ").Alignment = waLeftJustify;
  field("Typ").Agregation = agCase;
  field("Datum").Agregation = agInterval;
  field("Comment").Width = 100;
  field("Comment").Alignment = waLeftJustify;
  field("DAT_ZAL").DataType = wtCreationTime;
  field("DAT_ZMENA").DataType = wtUpdateTime;
  field("UZIV_ZAL").DataType = wtCreationUser;
  field("UZIV_ZMENA").DataType = wtUpdateUser;
  for (const char* n : {"DAT_ZAL", "DAT_ZMENA"}) field(n).Agregation = agInterval;
  for (const char* n : {"UZIV_ZAL", "UZIV_ZMENA"}) {
    field(n).Agregation = agCase;
    field(n).Width = 100;
    field(n).Alignment = waLeftJustify;
  }
  field("Documents").DataType = wtDocuments;
  field("Documents").Width = 20;
  field("Documents").Agregation = agSum;
  field("Documents").Position = 1;
  field("Documents").ReadOnly = true;
  return w;
}

void TWCELegislativeBrw::Warning(const std::string& Text) { MessageWarning(Text); }
void TWCELegislativeBrw::Error(const std::string& Text) { MessageError(Text); }
bool TWCELegislativeBrw::Question(const std::string& Text) { return MessageQuestion(Text); }
bool TWCELegislativeBrw::RecordDialog(TWCELegislativeRec& Rec, TWCEMaskActionType Action) {
  return TWCELegislativeDlg::Execute(Rec, Action, FDb ? FDb->FetchTableName() : std::string(WCELegislativeTableName));
}

bool TWCELegislativeBrw::Open(TjivTableOpenOptions Options) {
  if (!HasRight(WCERightView)) {
    MessageInfo(WCENoViewRightText);
    return false;
  }
  TJivError error;
  FDb = TWCELegislativeFile::Open(Options, error);
  if (!FDb) {
    MessageJivOpenError("databáze legislativních dokumentů PKU", WCEGrfDatabase(), WCELegislativeTableName,
                        JivErrorText(error));
    return false;
  }
  FDb->OpenFirm();
  return true;
}

// Adding and editing is the synchronisation server's to allow for a shared table.
static bool LegislativeEditable(const Ref<IWCELegislativeFile>& Db, const std::function<void(const std::string&)>& Warn) {
  std::string message;
  if (WCESyncEditable(Db->FetchDatabaseName(), Db->FetchTableName(), message)) return true;
  Warn(message);
  return false;
}

void TWCELegislativeBrw::RunExecute(bool Edit) {
  if (!Open(TjivTableOpenOptions{ooCanCreate, ooCanRestructure, ooTestVersion, ooTestRecordSize})) return;
  FEdit = Edit && LegislativeEditable(FDb, [this](const std::string& M) { Warning(M); });
  FInsert = FEdit;
  const Ref<IjivDataSource> list = FDb->FetchDataSource()->Duplicate();
  list->SetActiveIndex("Id");
  InternalExecute(list, Wizards(), "WCELegislative", "", "Seznam legislativních dokumentů PKU");
}

bool TWCELegislativeBrw::RunVyber(std::int32_t& Id, bool aInsert) {
  if (!Open(TjivTableOpenOptions{ooCanCreate, ooCanRestructure, ooTestVersion, ooTestRecordSize})) return false;
  FEdit = false;
  FInsert = aInsert && LegislativeEditable(FDb, [this](const std::string& M) { Warning(M); });
  const Ref<IjivDataSource> list = FDb->FetchDataSource()->Duplicate();
  list->SetActiveIndex("Id");
  TBrwRecBuf chosen(list);
  list->SetValue(chosen.Data.data(), "Id", TjivValue(Id));
  if (!InternalSelect(list, Wizards(), "VWCELegislative", "", "Volba legislativního dokumentu PKU",
                      chosen.Data.data()))
    return false;
  Id = list->GetTrueValue(chosen.Data.data(), "Id").AsInteger();
  return true;
}

void TWCELegislativeBrw::Execute(bool Edit) {
  TWCELegislativeBrw dlg(MainForm());
  dlg.setWindowTitle(QString::fromUtf8("Legislativní dokumenty"));
  dlg.RunExecute(Edit);
}

bool TWCELegislativeBrw::Vyber(std::int32_t& Id, bool aInsert) {
  TWCELegislativeBrw dlg(MainForm());
  return dlg.RunVyber(Id, aInsert);
}

bool TWCELegislativeBrw::Find(std::int32_t Id, TWCELegislativeRec& Rec, bool WithBlobs) {
  TJivError error;
  const Ref<IWCELegislativeFile> docs = TWCELegislativeFile::Open(BrwReadOptions(), error);
  if (!docs) return false;
  const bool found = docs->ReadRec(Id, Rec, WithBlobs);
  docs->Close();
  return found;
}

void TWCELegislativeBrw::View(std::int32_t Id) {
  TWCELegislativeRec rec;
  if (Find(Id, rec, true)) TWCELegislativeDlg::Execute(rec, wcematShow, WCELegislativeTableName);
}

void TWCELegislativeBrw::UpdateActions() {
  TBrowserDlg::UpdateActions();
  if (!FShowBtn) return;
  const bool selected = Grid()->IsSelected();
  const bool choosing = FSelectMode && !FInsert;
  FShowBtn->setVisible(!FSelectMode);
  for (QAction* a : {FInsertBtn, FEditBtn, FDeleteBtn}) a->setVisible(!choosing);
  FShowBtn->setEnabled(selected);
  FInsertBtn->setEnabled(CanChange());
  FEditBtn->setEnabled(CanChange() && selected);
  FDeleteBtn->setEnabled(CanChange() && selected && HasRight(WCERightDelete));
  const bool docs = bool(WCECodeBookHooks().Documents);
  FViewDocBtn->setVisible(docs);
  FEditDocBtn->setVisible(docs && !choosing);
  FEditDocBtn->setEnabled(CanChange() && selected);
  // The documents' count is a column computed for the display: the link table is asked.
  bool any = false;
  const auto& anyDoc = WCECodeBookHooks().AnyDocument;
  std::int32_t id = 0;
  if (selected && FDb && anyDoc && WCESelectedId(*Grid(), FDataSource, id))
    any = anyDoc(TGrfIdt::Make(0, 0, 0, id), WCEGrfDatabase(), FDb->FetchTableName() + "_DC");
  FViewDocBtn->setEnabled(any);
}

bool TWCELegislativeBrw::ReadSelected(TWCELegislativeRec& Rec) {
  std::int32_t id = 0;
  return FDb && WCESelectedId(*Grid(), FDataSource, id) && FDb->ReadRec(id, Rec, true);
}

void TWCELegislativeBrw::Reread(std::int32_t Id) {
  WCERereadId(*Grid(), FDataSource, Id);
  UpdateActions();
  RestartRecordCounter();
}

void TWCELegislativeBrw::ShowBtnClick() {
  TWCELegislativeRec rec;
  if (ReadSelected(rec)) RecordDialog(rec, wcematShow);
}

void TWCELegislativeBrw::InsertBtnClick() {
  if (!CanChange()) return;
  TWCELegislativeRec rec;
  std::string message;
  if (!FDb->UniqueId(rec.Id, message)) {
    Warning(message);
    rec.Id = 0;
  }
  if (!RecordDialog(rec, wcematCreate)) return;
  // Another client may have taken the number meanwhile.
  if (FDb->ExistId(rec.Id)) {
    Error("Záznam s požadovaným identifikátorem již existuje!");
    return;
  }
  if (!FDb->AddRec(rec)) {
    Error("Záznam se nepodařilo zapsat!");
    return;
  }
  Reread(rec.Id);
}

void TWCELegislativeBrw::EditBtnClick() {
  if (!CanChange()) return;
  TWCELegislativeRec rec;
  if (!ReadSelected(rec)) return;
  WCEUnderLock(
      FDb->FetchDatabaseName(), FDb->FetchTableName(), LegislativeKey(rec.Id),
      "Záznam leg. dokumentu PKU " + std::to_string(rec.Id), [this](const std::string& M) { Warning(M); },
      [this](const std::string& M) { Error(M); },
      [&] {
        if (!RecordDialog(rec, wcematEdit)) return;
        if (!FDb->WriteRec(rec)) {
          Error("Záznam se nepodařilo zapsat!");
          return;
        }
        Reread(rec.Id);
      });
}

void TWCELegislativeBrw::DeleteBtnClick() {
  if (!CanChange() || !HasRight(WCERightDelete)) return;
  TWCELegislativeRec rec;
  if (!ReadSelected(rec)) return;
  const std::string id = std::to_string(rec.Id);
  if (!Question("Vymazat záznam legislativního dokumentu PKU " + id + "?")) return;
  std::string message;
  if (!WCEUnlocked(FDb->FetchDatabaseName(), FDb->FetchTableName(), LegislativeKey(rec.Id), message)) {
    Warning("Záznam leg. dokumentu PKU " + id + " " + message);
    return;
  }
  if (!FDb->DeleteRec(rec)) {
    Error("Záznam se nepodařilo vymazat!");
    return;
  }
  Reread(rec.Id);
}

void TWCELegislativeBrw::EditDocBtnClick() {
  TWCELegislativeRec rec;
  if (!CanChange() || !WCECodeBookHooks().Documents || !ReadSelected(rec)) return;
  const Ref<IArchiveMgr> archive = TablesArchive();
  if (archive) archive->MemoryBegin("editace dokumentace legislativních dokumentů PKU", FDb->FetchDatabaseName());
  struct TEnd {
    Ref<IArchiveMgr> A;
    ~TEnd() {
      if (A) A->MemoryEnd();
    }
  } end{archive};
  WCECodeBookHooks().Documents(LegislativeKey(rec.Id), WCEGrfDatabase(), FDb->FetchTableName() + "_DC", true, false);
  Grid()->RefreshRecords();
  UpdateActions();
}

void TWCELegislativeBrw::ViewDocBtnClick() {
  // Looking at the documents changes nothing: no archive step, every store listed.
  TWCELegislativeRec rec;
  if (!WCECodeBookHooks().Documents || !ReadSelected(rec)) return;
  WCECodeBookHooks().Documents(LegislativeKey(rec.Id), WCEGrfDatabase(), FDb->FetchTableName() + "_DC", false, true);
}

}  // namespace korvi
