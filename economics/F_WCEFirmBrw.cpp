#include "economics/F_WCEFirmBrw.h"

#include <QAbstractItemView>
#include <QAction>
#include <QToolBar>

#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/R_BrwKit.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "economics/F_WCEFirmDlg.h"
#include "economics/S_WCELegislativeFile.h"
#include "economics/S_WCEPriceFile.h"
#include "rtl/SysUtils.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

constexpr const char* FirmRightView = WCERightView;
constexpr const char* FirmNoRightText = WCENoViewRightText;
constexpr const char* ActiveFilterName = "WCEFirm";

bool UserHasRight(const std::string& KeyPath) { return WCEHasRight(KeyPath); }
TGrfIdt FirmBrwKey(std::int32_t Id) { return TGrfIdt::Make(0, 0, 0, Id); }

}  // namespace

TWCEFirmBrw::TWCEFirmBrw(QWidget* Owner) : TBrowserDlg(Owner) {
  setObjectName("WCEFirmBrw");
  QToolBar* bar = Toolbar();
  bar->addSeparator();
  auto add = [&](const char* Name, const char* Hint, void (TWCEFirmBrw::*Click)()) {
    return WCEBrwButton(bar, Name, Hint, [this, Click] { (this->*Click)(); });
  };
  FShowBtn = add("ShowBtn", "Prohlížení záznamu", &TWCEFirmBrw::ShowBtnClick);
  FInsertBtn = add("InsertBtn", "Nový záznam", &TWCEFirmBrw::InsertBtnClick);
  // Insert adds a record, as in the other lists.
  FInsertBtn->setShortcut(QKeySequence(Qt::Key_Insert));
  FInsertBtn->setShortcutContext(Qt::WindowShortcut);
  FEditBtn = add("EditBtn", "Editace záznamu", &TWCEFirmBrw::EditBtnClick);
  FDeleteBtn = add("DeleteBtn", "Vymazání záznamu", &TWCEFirmBrw::DeleteBtnClick);
  FDeleteBtn->setShortcut(QKeySequence(Qt::Key_Delete));
  FDeleteBtn->setShortcutContext(Qt::WindowShortcut);
  FViewDocBtn = add("ViewDocBtn", "Prohlížení dokumentace", &TWCEFirmBrw::ViewDocBtnClick);
  FEditDocBtn = add("EditDocBtn", "Editace dokumentace", &TWCEFirmBrw::EditDocBtnClick);
  connect(Grid(), &QAbstractItemView::doubleClicked, this, [this] {
    if (FSelectMode) {
      OkBtnClick();
      return;
    }
    if (FEdit)
      EditBtnClick();
    else
      ShowBtnClick();
  });
}

TWCEFirmBrw::~TWCEFirmBrw() {
  if (FDb) FDb->Close();
}

TWizardFields TWCEFirmBrw::Wizards() {
  TWizardFields w = BrwWizardFields(WCEFirmFields, {"Id", "IC", "DIC", "Nazev", "RC", "Ulice", "DescriptiveNumber",
                                                    "OrientationNumber", "Village", "PSC", "Phone_1", "Email_1",
                                                    "Documents"});
  auto field = [&](const char* Name) -> TWizardField& { return BrwColumn(w, Name); };
  field("Id").LinkIndex = "ID";
  field("Id").DefaultIndex = true;
  field("IC").LinkIndex = "IC";
  field("DIC").LinkIndex = "DIC";
  field("Nazev").LinkIndex = "NAZEV";
  field("RC").LinkIndex = "RC";
  field("FirstName").LinkIndex = "FirstName";
  field("LastName").LinkIndex = "LastName";
  field("Type").DataType = wtItems;
  field("Type").Params = "\"0=Neurčeno\",\"1=Fyzická osoba\",\"2=Fyzická osoba-OSVČ\",\"3=Právnická osoba\"";
  for (const char* n : {"DAT_ZAL", "DAT_ZMENA"}) field(n).Agregation = agInterval;
  field("DAT_ZAL").DataType = wtCreationTime;
  field("DAT_ZMENA").DataType = wtUpdateTime;
  field("UZIV_ZAL").DataType = wtCreationUser;
  field("UZIV_ZMENA").DataType = wtUpdateUser;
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

bool TWCEFirmBrw::Allowed(const std::string& Right) { return HasRight(Right); }
void TWCEFirmBrw::Info(const std::string& Text) { MessageInfo(Text); }

bool TWCEFirmBrw::Open(TjivTableOpenOptions Options) {
  if (!Allowed(FirmRightView)) {
    Info(FirmNoRightText);
    return false;
  }
  TJivError error;
  FDb = TWCEFirmFile::Open(Options, error);
  if (!FDb) {
    MessageJivOpenError("databáze firem PKU", WCEGrfDatabase(), WCEFirmTableName, JivErrorText(error));
    return false;
  }
  return true;
}

bool TWCEFirmBrw::RunVyber(std::int32_t& Id) {
  if (!Open(TjivTableOpenOptions{ooTestVersion, ooTestRecordSize})) return false;
  FEdit = false;
  const Ref<IjivDataSource> list = FDb->FetchDataSource()->Duplicate();
  list->SetActiveIndex("ID");
  // Only the firms in use are offered.
  list->FilterApply(ActiveFilterName, "(Active)");
  struct TRemove {
    Ref<IjivDataSource> L;
    ~TRemove() {
      try {
        L->FilterRemove(ActiveFilterName);
      } catch (...) {
      }
    }
  } remove{list};
  TBrwRecBuf chosen(list);
  list->SetValue(chosen.Data.data(), "Id", TjivValue(Id));
  if (!InternalSelect(list, Wizards(), "VWCEFirm", "", "Volba firmy PKU", chosen.Data.data())) return false;
  Id = list->GetTrueValue(chosen.Data.data(), "Id").AsInteger();
  return true;
}

void TWCEFirmBrw::RunExecute(bool Edit) {
  if (!Open(TjivTableOpenOptions{ooCanCreate, ooCanRestructure, ooTestVersion, ooTestRecordSize})) return;
  FEdit = Edit;
  if (FEdit) {
    // A synchronised table is changed only with the server's consent.
    std::string message;
    if (!WCESyncEditable(FDb->FetchDatabaseName(), FDb->FetchTableName(), message)) {
      Warning(message);
      FEdit = false;
    }
  }
  const Ref<IjivDataSource> list = FDb->FetchDataSource()->Duplicate();
  list->SetActiveIndex("ID");
  InternalExecute(list, Wizards(), "WCEFirm", "", "Seznam firem pro provozní a kapitálové události");
}

void TWCEFirmBrw::Execute(bool Edit) {
  TWCEFirmBrw dlg(MainForm());
  dlg.setWindowTitle(QString::fromUtf8("Seznam firem pro provozní a kapitálové události"));
  dlg.RunExecute(Edit);
}

void TWCEFirmBrw::Warning(const std::string& Text) { MessageWarning(Text); }
void TWCEFirmBrw::Error(const std::string& Text) { MessageError(Text); }
bool TWCEFirmBrw::Question(const std::string& Text) { return MessageQuestion(Text); }
bool TWCEFirmBrw::RecordDialog(TWCEFirmRec& Rec, TWCEMaskActionType Action) {
  return TWCEFirmDlg::Execute(Rec, Action, FDb ? FDb->FetchTableName() : std::string(WCEFirmTableName));
}

void TWCEFirmBrw::UpdateActions() {
  TBrowserDlg::UpdateActions();
  if (!FShowBtn) return;
  const bool selected = Grid()->IsSelected();
  for (QAction* a : {FShowBtn, FInsertBtn, FEditBtn, FDeleteBtn, FEditDocBtn}) a->setVisible(!FSelectMode);
  FShowBtn->setEnabled(selected);
  FInsertBtn->setEnabled(FEdit);
  FEditBtn->setEnabled(FEdit && selected);
  FDeleteBtn->setEnabled(FEdit && selected && Allowed(WCERightDelete));
  const bool docs = bool(WCECodeBookHooks().Documents);
  FViewDocBtn->setVisible(docs);
  FEditDocBtn->setVisible(docs && !FSelectMode);
  FEditDocBtn->setEnabled(FEdit && selected);
  // The documents' count is a column computed for the display: the link table is asked.
  bool any = false;
  const auto& anyDoc = WCECodeBookHooks().AnyDocument;
  std::int32_t id = 0;
  if (selected && FDb && anyDoc && WCESelectedId(*Grid(), FDataSource, id))
    any = anyDoc(TGrfIdt::Make(0, 0, 0, id), WCEGrfDatabase(), FDb->FetchTableName() + "_DC");
  FViewDocBtn->setEnabled(any);
}

bool TWCEFirmBrw::ReadSelected(TWCEFirmRec& Rec) {
  std::int32_t id = 0;
  return FDb && WCESelectedId(*Grid(), FDataSource, id) && FDb->ReadRec(id, Rec, true);
}

void TWCEFirmBrw::Reread(std::int32_t Id) {
  WCERereadId(*Grid(), FDataSource, Id);
  UpdateActions();
  RestartRecordCounter();
}

void TWCEFirmBrw::ShowBtnClick() {
  TWCEFirmRec rec;
  if (ReadSelected(rec)) RecordDialog(rec, wcematShow);
}

void TWCEFirmBrw::InsertBtnClick() {
  if (!FEdit) return;
  TWCEFirmRec rec;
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

void TWCEFirmBrw::EditBtnClick() {
  if (!FEdit) return;
  TWCEFirmRec rec;
  if (!ReadSelected(rec)) return;
  const std::string id = std::to_string(rec.Id);
  WCEUnderLock(
      FDb->FetchDatabaseName(), FDb->FetchTableName(), FirmBrwKey(rec.Id), "Záznam firmy PKU " + id,
      [this](const std::string& M) { Warning(M); },
      [this](const std::string& M) { Error(M); },
      [&] {
        if (!RecordDialog(rec, wcematEdit)) return;
        if (!FDb->WriteRec(rec, true, true)) {
          Error("Záznam se nepodařilo zapsat!");
          return;
        }
        Reread(rec.Id);
      });
}

TWCEFirmUse WCEFirmUse(std::int32_t Firm) {
  TWCEFirmUse use;
  TJivError error;
  if (const Ref<IWCEPriceFile> prices = TWCEPriceFile::Open(BrwReadOptions(), error)) {
    use.Prices = prices->FirmCount(Firm);
    prices->Close();
  }
  if (const Ref<IWCELegislativeFile> docs = TWCELegislativeFile::Open(BrwReadOptions(), error)) {
    use.Legislative = docs->FirmCount(Firm);
    docs->Close();
  }
  if (WCECodeBookHooks().FirmEventCount) use.Events = WCECodeBookHooks().FirmEventCount(Firm);
  return use;
}

std::string WCEFirmInUseText(std::int32_t Firm, const TWCEFirmUse& Use) {
  return "Firmu PKU " + std::to_string(Firm) + " nelze vymazat, je použita: ceny " + std::to_string(Use.Prices) +
         ", legislativní dokumenty " + std::to_string(Use.Legislative) + ", události " + std::to_string(Use.Events) +
         ".";
}

void TWCEFirmBrw::DeleteBtnClick() {
  if (!FEdit || !Allowed(WCERightDelete)) return;
  TWCEFirmRec rec;
  if (!ReadSelected(rec)) return;
  const std::string id = std::to_string(rec.Id);
  if (!Question("Vymazat záznam firmy PKU " + id + "?")) return;
  // Prices, documents and events keep the firm's number: a firm in use stays.
  const TWCEFirmUse use = WCEFirmUse(rec.Id);
  if (use.Any()) {
    Warning(WCEFirmInUseText(rec.Id, use));
    return;
  }
  std::string message;
  if (!WCEUnlocked(FDb->FetchDatabaseName(), FDb->FetchTableName(), FirmBrwKey(rec.Id), message)) {
    Warning("Záznam firmy PKU " + id + " " + message);
    return;
  }
  if (!FDb->DeleteRec(rec)) {
    Error("Záznam se nepodařilo vymazat!");
    return;
  }
  Reread(rec.Id);
}

void TWCEFirmBrw::Documents(bool Editable) {
  TWCEFirmRec rec;
  if (!WCECodeBookHooks().Documents || !ReadSelected(rec)) return;
  const std::string database = WCEGrfDatabase();
  // Editing the links is one archive step; looking at them changes nothing and lists every store.
  const Ref<IArchiveMgr> archive = Editable ? TablesArchive() : nullptr;
  if (archive) archive->MemoryBegin("editace dokumentace firem PKU", FDb->FetchDatabaseName());
  struct TEnd {
    Ref<IArchiveMgr> A;
    ~TEnd() {
      if (A) A->MemoryEnd();
    }
  } end{archive};
  WCECodeBookHooks().Documents(FirmBrwKey(rec.Id), database, FDb->FetchTableName() + "_DC", Editable, !Editable);
  Grid()->RefreshRecords();
  UpdateActions();
}

void TWCEFirmBrw::ViewDocBtnClick() { Documents(false); }
void TWCEFirmBrw::EditDocBtnClick() {
  if (FEdit) Documents(true);
}

bool TWCEFirmBrw::Vyber(std::int32_t& Id) {
  TWCEFirmBrw dlg(MainForm());
  return dlg.RunVyber(Id);
}

bool TWCEFirmBrw::Find(std::int32_t Id, TWCEFirmRec& Rec, bool WithBlobs) {
  TJivError error;
  const Ref<IWCEFirmFile> firms = TWCEFirmFile::Open(BrwReadOptions(), error);
  if (!firms) return false;
  const bool found = firms->ReadRec(Id, Rec, WithBlobs);
  firms->Close();
  return found;
}

std::string WCEFirmText(const TWCEFirmRec& R) {
  std::string s = "Firma " + std::to_string(R.Id) + ": " + R.Nazev;
  const auto line = [&s](const char* Caption, const std::string& Value) {
    if (!Value.empty()) s += std::string("<br>") + Caption + ": " + Value;
  };
  line("IČ", R.IC);
  line("DIČ", R.DIC);
  std::string address = R.Ulice;
  if (!R.DescriptiveNumber.empty()) address += " " + R.DescriptiveNumber;
  if (!R.OrientationNumber.empty()) address += "/" + R.OrientationNumber;
  if (!R.Village.empty()) address += (address.empty() ? "" : ", ") + R.PSC + (R.PSC.empty() ? "" : " ") + R.Village;
  line("Adresa", address);
  line("Telefon", R.Phone_1);
  line("E-mail", R.Email_1);
  line("Poznámky", R.Comment);
  return s;
}

void TWCEFirmBrw::View(std::int32_t Id) {
  if (!UserHasRight(FirmRightView)) {
    MessageInfo(FirmNoRightText);
    return;
  }
  TWCEFirmRec rec;
  if (!Find(Id, rec, true)) {
    MessageWarning("Firma " + std::to_string(Id) + " v databázi firem PKU není.");
    return;
  }
  TWCEFirmDlg::Execute(rec, wcematShow, WCEFirmTableName);
}

}  // namespace korvi
