#include "documents/reminders/F_ReminderBrw.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "documents/S_DocumentLink.h"
#include "documents/reminders/D_Reminder.h"
#include "layers/grf/appinterface/I_GrfAppLayer.h"
#include "objects/R_GrfAttr.h"
#include "rtl/DateTime.h"
#include "base/R_Conv.h"
#include "ui/R_Msg.h"
#include "ui/R_Progress.h"

namespace korvi {

TReminderListVariant ReminderListVariant(TReminderListKind Kind, bool Editable, int Typ, const TGrfIdt& Idt,
                                         const TReminderIds& Ids, std::uint32_t User, TDateTime Today) {
  TReminderListVariant v;
  const std::string u = std::to_string(User), d = SqlDateLiteral(Today);
  const std::string own = "Seznam připomínek pro Vás", actual = "Seznam aktuálních připomínek pro Vás";
  switch (Kind) {
    case rlObject: {
      std::string ids;
      for (std::uint32_t id : Ids) ids += (ids.empty() ? "" : ",") + std::to_string(id);
      v = {"REMHistory", own + "  (Id obj.: " + GrfIdtText(Idt) + ")",
           "WHERE (Rem.Id in (" + ids + ")) and (Usr.User=" + u + ")", Editable, Editable, true};
      break;
    }
    case rlByUser: v = {"LREMHistory", own, "WHERE (Usr.User=" + u + ")", Editable, false, true}; break;
    case rlActual: {
      static const char* const rules[4] = {" - Nepřečtené od dnešního dne (včetně)", " - Jen dnešní",
                                           " - Od dnešního dne (včetně)", " - Nepřečtené před dnešním dnem"};
      const std::string where[4] = {
          "WHERE (Usr.User=" + u + ") and (Rem.Dat>=" + d + ") and (Usr.Status=0)",
          "WHERE (Usr.User=" + u + ") and (Rem.Dat=" + d + ")",
          "WHERE (Usr.User=" + u + ") and (Rem.Dat>=" + d + ")",
          "WHERE (Usr.User=" + u + ") and (Rem.Dat<" + d + ") and (Usr.Status=0)"};
      const int t = Typ >= 0 && Typ <= 3 ? Typ : 0;
      v = {"AREMHistory", actual + rules[t], where[t], false, false, true};
      break;
    }
    case rlManage: v = {"VREMHistory", "Seznam připomínek", "", Editable, false, false}; break;
    case rlSelect:
      v = {"SelREMHistory", "Volba připomínky (od dnešního dne)",
           "WHERE (Usr.User=" + u + ") and (Rem.Dat>=" + d + ")", false, false, false};
      break;
  }
  return v;
}

std::string ReminderListStatement(const std::string& TempName, const std::string& Condition) {
  return "INSERT INTO " + QuotedIdent(TempName) +
         " SELECT Rem.Id,Rem.Dat,Rem.Content,Rem.Comment,Rem.CreationTime,Rem.CreationUser,Rem.UpdateTime,"
         "Rem.UpdateUser,Usr.Status FROM \"Reminders\" as Rem LEFT JOIN \"Reminders_Usr\" as Usr ON (Rem.Id=Usr.Id) " +
         Condition;
}

std::function<void()>& TReminderBrw::RefreshToolBar() {
  static std::function<void()> hook;
  return hook;
}

namespace {

std::uint32_t ActiveUserId() {
  Ref<ISysAdminMgr> admin = TablesSysAdmin();
  return admin ? admin->ActiveUser() : 0;
}

}  // namespace

TReminderBrw::TReminderBrw(QWidget* Owner) : TBrowserDlg(Owner) {
  setObjectName("ReminderBrw");
  RecordDialog = [](TMaskActionType Kind, TReminderRec& Rec) { return TReminderDlg::Execute(Kind, Rec); };
  Question = [](const std::string& Text) { return MessageQuestion(Text); };
  QToolBar* bar = Toolbar();
  auto add = [&](const char* Name, const char* Caption, int Image, void (TReminderBrw::*Click)()) {
    bar->addSeparator();
    QAction* a = bar->addAction(QString::fromUtf8(Caption));
    a->setObjectName(Name);
    a->setToolTip(QString::fromUtf8(Caption));
    a->setProperty("ImageIndex", Image);
    connect(a, &QAction::triggered, this, [this, Click] { (this->*Click)(); });
    return a;
  };
  mniRecordShow = add("mniRecordShow", "Prohlížení záznamu", 600, &TReminderBrw::mniRecordShowClick);
  mniRecordShow->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I));
  mniRecordEdit = add("mniRecordEdit", "Editace záznamu", 603, &TReminderBrw::mniRecordEditClick);
  mniRecordEdit->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
  mniRecordAdd = add("mniRecordAdd", "Přidání záznamu", 601, &TReminderBrw::mniRecordAddClick);
  mniRecordAdd->setShortcut(QKeySequence(Qt::Key_Insert));
  mniRecordDelete = add("mniRecordDelete", "Vymazání záznamu", 602, &TReminderBrw::mniRecordDeleteClick);
  mniRecordDelete->setShortcut(QKeySequence(Qt::Key_Delete));
  mniDocumentsShow = add("mniDocumentsShow", "Prohlížení dokumentace", 137, &TReminderBrw::mniDocumentsShowClick);
  // The two submenus of the objects, each of the focused reminder or of all in the list.
  auto objects = [&](const char* Name, const char* Caption, const char* Hint, int Image, bool Show) {
    bar->addSeparator();
    auto* menu = new QMenu(this);
    QAction* a = bar->addAction(QString::fromUtf8(Caption));
    a->setObjectName(Name);
    a->setToolTip(QString::fromUtf8(Hint));
    a->setProperty("ImageIndex", Image);
    a->setMenu(menu);
    if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(a))) b->setPopupMode(QToolButton::InstantPopup);
    const char* const act = Show ? "mniObjektyViewAct" : "mniObjektyFindAct";
    const char* const all = Show ? "mniObjektyViewAll" : "mniObjektyFindAll";
    QAction* one = menu->addAction(QString::fromUtf8("Aktuálního"));
    one->setObjectName(act);
    QAction* every = menu->addAction(QString::fromUtf8("Všech v seznamu"));
    every->setObjectName(all);
    connect(one, &QAction::triggered, this, [this, Show] { mniObjektyFindClick(false, Show); });
    connect(every, &QAction::triggered, this, [this, Show] { mniObjektyFindClick(true, Show); });
    return a;
  };
  mniObjektyFind = objects("mniObjektyFind", "Vyhledání objektů", "Vyhledání vyhovujících objektů do výběru", 365, false);
  mniZobrazMenu = objects("mniZobrazMenu", "Zobrazení objektů",
                          "Vyhledání vyhovujících objektů do výběru a\nzobrazení v mapě", 31, true);
  mniAkcept = add("mniAkcept", "Akceptování připomínky", 612, &TReminderBrw::mniAkceptClick);
  mniAkcept->setToolTip(QString::fromUtf8("Akceptování připomínky (na stav přečteno)"));
}

TReminderObjectsHooks& ReminderObjectsHooks() {
  static TReminderObjectsHooks hooks;
  return hooks;
}

int TReminderBrw::mniObjektyFindClick(bool All, bool Show) {
  const TReminderObjectsHooks& h = ReminderObjectsHooks();
  const char* const NotFoundKey = "Výběr objektů dle připomínky\\Nenalezení objektů";
  const char* const NotFound = "Nenalezen žádný vyhovující objekt!";
  // Without the work file's links (no work file) nothing can be found.
  if (!FLinkReminderFile || FLinkReminderFile->RecordCount() == 0) {
    if (h.Warning) h.Warning(NotFoundKey, NotFound);
    return 0;
  }
  Ref<ISelectFile> found = h.NewSelection ? h.NewSelection() : nullptr;
  if (!found) return 0;
  // One reminder's objects into the new selection, with a progress of its own.
  auto add = [&](std::uint32_t Id, const std::string& Caption) {
    ProgressStart(pmProgress, 0, Caption, "Chcete skutečně přerušit průběh?");
    struct TDone {
      ~TDone() { ProgressDone(); }
    } done;
    for (const TGrfIdt& idt : FLinkReminderFile->ObjectsForId(Id, [] {
           ProgressIncrement();
           return !ProgressInterrupted();
         }))
      found->Insert(idt, 1.0);
  };
  if (!All) {
    TReminderRec rec;
    if (!ReadSelected(rec)) {
      MessageError("<B>Záznam se nepodařilo přečíst!</B><BR>Připomínka : <I>?\?\?</I><BR>Databáze: <I>" +
                   ReminderDatabaseName() + "</I><BR>Soubor: <I>" + ReminderTableName + "</I>");
      return 0;
    }
    add(rec.Id, "Výběr vyhovujících objektů pro připomínku -" + rec.Content);
  } else {
    const Ref<IjivDataSource> rows = ListFile()->FetchDataSource()->Duplicate();
    ProgressStart(pmProgress, rows->GetRecordCount(), "Výběr vyhovujících objektů pro připomínku",
                  "Chcete skutečně přerušit průběh?");
    struct TDone {
      ~TDone() { ProgressDone(); }
    } done;
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(rows->GetRecordSize()), 0);
    rows->First();
    while (rows->RecordRead(buf.data(), false)) {
      const std::uint32_t id = static_cast<std::uint32_t>(rows->GetTrueValue(buf.data(), "Id").AsInt64());
      const std::string content = rows->GetTrueValue(buf.data(), "Content").AsString();
      rows->RecordNull(buf.data());
      add(id, content);
      ProgressIncrement();
      if (ProgressInterrupted() || !rows->Next()) break;
    }
    rows->RecordNull(buf.data());
  }
  const int count = found->Count();
  if (count == 0) {
    if (h.Warning) h.Warning(NotFoundKey, NotFound);
    return 0;
  }
  Ref<ISelectFile> current = h.Current ? h.Current() : nullptr;
  const std::string counted = "Nalezeno " + FormatNumber(count, 0, false) + " objektů.";
  if (current && current->Count() > 0) {
    if (h.Confirm && h.Confirm("Výběr objektů dle připomínky\\Přidat k existujícímu výběru",
                               counted + "\rPřidat k existujícímu výběru ?"))
      found->Disjunction(current);
  } else if (h.Notify) {
    h.Notify("Výběr objektů dle připomínky\\Nalezeno objektů", counted);
  }
  if (h.SetCurrent) h.SetCurrent(found);
  if (Show) {
    if (h.ShowRect) h.ShowRect(found->Rect(0));
    if (h.Confirm && h.Confirm("Výběr objektů dle připomínky\\Uzavření seznamu", "Uzavřít seznam ?")) {
      FClosed = true;
      reject();
    }
  }
  return count;
}

TReminderBrw::~TReminderBrw() {
  for (const Ref<TReminderFile>& f : {FSelectFile, FReminderFile})
    if (f) f->Close();
  if (FUserReminderFile) FUserReminderFile->Close();
  if (FLinkReminderFile) FLinkReminderFile->Close();
}

bool TReminderBrw::Prepare(TReminderListKind Kind, bool Editable, int Typ, const TGrfIdt& Idt) {
  FKind = Kind;
  FIdt = Kind == rlObject ? Idt : TGrfIdt{};
  if (!HasReminderRight(RightRemView)) {
    MessageWarning("Nemáte právo prohlížet historii připomínek!");
    return false;
  }
  const std::string database = ReminderDatabaseName();
  TJivError err;
  FReminderFile = TReminderFile::Open(database, ReminderTableName, "", err);
  if (!FReminderFile) {
    MessageJivOpenError("připomínky ", database, ReminderTableName, JivErrorText(err));
    return false;
  }
  FUserReminderFile = TUserReminderFile::Open(database, UserReminderTableName, "", err);
  if (!FUserReminderFile) {
    MessageJivOpenError("soubor vazby připomínek uživatele ", database, UserReminderTableName, JivErrorText(err));
    return false;
  }
  if (Ref<ILayerGrfApp> c = QueryInterface<ILayerGrfApp>(ObjLayerGrf())) {
    const std::string links = c->WorkTableName() + LinkReminderSuffix;
    if (!c->WorkTableName().empty()) {
      FLinkReminderFile = TLinkReminderFile::Open(c->WorkDatabaseName(), links, c->WorkPassword(), err);
      if (!FLinkReminderFile) {
        MessageJivOpenError("soubor vazby připomínek objektu ", c->WorkDatabaseName(), links, JivErrorText(err));
        return false;
      }
    }
  }
  const std::uint32_t user = ActiveUserId();
  TReminderIds ids;
  if (Kind == rlObject && FLinkReminderFile) FLinkReminderFile->RecordsRead(Idt, ids);
  const bool editable = Kind == rlManage ? HasReminderRight(RightRemEdit) : Editable;
  FVariant = ReminderListVariant(Kind, editable, Typ, Idt, ids, user, Date());
  FEditable = FVariant.Editable;
  FInsert = FVariant.Insert;
  FAkcept = FVariant.Akcept;
  if (Kind == rlManage) return true;

  Ref<IjivManager> jiv = TablesJIV();
  Ref<IjivSession> session = jiv ? jiv->SessionOpen(ReminderSessionName) : nullptr;
  Ref<IjivDatabase> db = session ? session->DatabaseOpen(database) : nullptr;
  const std::string temp = db ? db->GetUniqueTableName("<Reminders", ">") : std::string();
  FSelectFile = temp.empty() ? nullptr
                             : TReminderFile::Open(database, temp, "",
                                                   TjivTableOpenOptions{ooInMemory, ooCanCreate, ooTemporary,
                                                                        ooTestType, ooTestVersion, ooTestApp,
                                                                        ooTestRecordSize, ooTestFields, ooTestIndices},
                                                   err);
  if (!FSelectFile) {
    MessageJivOpenError("selektivní soubor připomínky ", database, temp, JivErrorText(err));
    return false;
  }
  // The object's list is filled only when it has reminders of its own and its user rows were read.
  TReminderIds mine;
  const bool fill = Kind != rlObject || (!ids.empty() && FUserReminderFile->RecordsRead(user, mine));
  if (fill) {
    Ref<IjivQuery> q = jiv->ExecQuery(ReminderSessionName, database, "",
                                      ReminderListStatement(temp, FVariant.Condition), 60000);
    if (q) q->Close();
    if (jiv->LastError().Number != jivNone) MessageError("Chyba při vykonání přípravného dotazu");
  }
  return true;
}

void TReminderBrw::Run() {
  TWizardFields w = FReminderFile->Wizards();
  for (TWizardField& f : w) {
    if (FKind == rlManage) {
      if (f.Name == "Id" || f.Name == "ObjExist") f.Visible = wvHide;
      if (f.Name == "Status") f.Visible = wvNever;
    } else {
      if (f.Name == "Read" || f.Name == "UnRead") f.Visible = wvNever;
      if (f.Name == "Status") f.Visible = wvShow;
    }
  }
  InternalExecute(ListFile()->FetchDataSource()->Duplicate(), w, FVariant.ListName, "", FVariant.Caption);
}

bool TReminderBrw::RunSelect(TReminderRec& aRec) {
  TWizardFields w = FReminderFile->Wizards();
  for (TWizardField& f : w) {
    if (f.Name == "Read" || f.Name == "UnRead") f.Visible = wvNever;
    if (f.Name == "Status") f.Visible = wvShow;
  }
  const Ref<IjivDataSource> list = ListFile()->FetchDataSource()->Duplicate();
  std::vector<std::uint8_t> buf(static_cast<std::size_t>(list->GetRecordSize()), 0);
  const bool chosen = InternalSelect(list, w, FVariant.ListName, "", FVariant.Caption, buf.data());
  const std::uint32_t id = static_cast<std::uint32_t>(list->GetTrueValue(buf.data(), "Id").AsInt64());
  list->RecordNull(buf.data());
  return chosen && FReminderFile->RecordRead(id, aRec);
}

void TReminderBrw::UpdateActions() {
  TBrowserDlg::UpdateActions();
  if (!mniRecordShow) return;
  const bool selected = FSelectedId != 0 || (Grid() && Grid()->IsSelected());
  if (FSelectMode) {
    for (QAction* a : {mniRecordAdd, mniRecordEdit, mniRecordDelete, mniAkcept}) a->setVisible(false);
  } else {
    mniRecordAdd->setVisible(FInsert);
    mniRecordEdit->setVisible(true);
    mniRecordDelete->setVisible(HasReminderRight(RightRemDelete));
    mniAkcept->setVisible(FAkcept);
  }
  mniRecordShow->setEnabled(selected);
  mniRecordAdd->setEnabled(FEditable && FInsert);
  mniRecordEdit->setEnabled(FEditable && selected);
  mniRecordDelete->setEnabled(FEditable && selected);
  mniAkcept->setEnabled(FAkcept && selected);
  mniObjektyFind->setVisible(!FSelectMode);
  mniZobrazMenu->setVisible(!FSelectMode);
  mniObjektyFind->setEnabled(selected);
  mniZobrazMenu->setEnabled(selected);
  TReminderRec rec;
  mniDocumentsShow->setVisible(static_cast<bool>(ReminderDocumentsHook()));
  mniDocumentsShow->setEnabled(selected && ReadSelected(rec) && FReminderFile->DocFile() &&
                               FReminderFile->DocFile()->CountDocs(ReminderDocIdt(rec.Id), AllDocumentTypes, "*") > 0);
}

bool TReminderBrw::ReadSelected(TReminderRec& Rec) {
  const Ref<TReminderFile>& list = ListFile();
  if (!list || !FReminderFile) return false;
  std::uint32_t id = FSelectedId;
  if (id == 0) {
    if (!FDataSource || !Grid()) return false;
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(FDataSource->GetRecordSize()), 0);
    const bool got = Grid()->GetSelected(buf.data());
    id = got ? static_cast<std::uint32_t>(FDataSource->GetTrueValue(buf.data(), "Id").AsInt64()) : 0;
    FDataSource->RecordNull(buf.data());
    if (!got) return false;
  }
  // The list's row gives the state it shows (the active user's in a temporary table).
  TReminderRec shown;
  if (!list->RecordRead(id, shown) || !FReminderFile->RecordRead(id, Rec)) return false;
  Rec.Status = shown.Status;
  return true;
}

bool TReminderBrw::CreatorAllows(const TReminderRec& Rec) {
  if (Rec.History.CreationUser == ActiveUserId()) return true;
  if (HasReminderRight(RightRemOtherUsers))
    return Question("Připomínka byla vytvořena jiným uživatelem!<BR>Přesto pokračovat?");
  MessageWarning("Není povoleno!<BR>Připomínka byla vytvořena jiným uživatelem!");
  return false;
}

void TReminderBrw::Reread() {
  if (Grid() && FDataSource) Grid()->RereadRecords();
  if (FDataSource) RestartRecordCounter();
  UpdateActions();
}

namespace {

void NotRead(const Ref<TReminderFile>& F) {
  MessageError("<B>Záznam se nepodařilo přečíst!</B><BR>Připomínka : <I>?\?\?</I><BR>Databáze: <I>" +
               (F ? F->FetchDatabaseName() : std::string()) + "</I><BR>Soubor: <I>" +
               (F ? F->FetchTableName() : std::string()) + "</I>");
}

void NotDone(const char* What, const Ref<TReminderFile>& F, std::uint32_t Id) {
  MessageError(std::string("<B>Záznam se nepodařilo ") + What + "!</B><BR>připomínka : <I>" + std::to_string(Id) +
               "</I><BR>Databáze: <I>" + F->FetchDatabaseName() + "</I><BR>Soubor: <I>" + F->FetchTableName() +
               "</I>");
}

// One change-archive step of the reminder database, closed also when the work fails.
struct TReminderStep {
  TReminderStep(const std::string& Caption, const std::string& Database) : A(TablesArchive()) {
    if (A) A->MemoryBegin(Caption, Database);
  }
  ~TReminderStep() {
    if (A) A->MemoryEnd();
  }
  Ref<IArchiveMgr> A;
};

}  // namespace

void TReminderBrw::mniRecordShowClick() {
  TReminderRec rec;
  if (!ReadSelected(rec)) return NotRead(FReminderFile);
  RecordDialog(matShow, rec);
}

void TReminderBrw::mniRecordEditClick() {
  if (!FEditable) return;
  TReminderRec rec;
  if (!ReadSelected(rec)) return NotRead(FReminderFile);
  if (!CreatorAllows(rec)) return;
  const TReminderRec old = rec;
  if (!RecordDialog(matEdit, rec)) return;
  rec.Status = old.Status;
  TReminderRec stored = rec;
  // The reminder table keeps its own Status; the list's is the user's.
  TReminderRec own;
  if (FReminderFile->RecordRead(rec.Id, own)) stored.Status = own.Status;
  if (!FReminderFile->RecordWrite(stored)) return NotDone("zapsat", FReminderFile, rec.Id);
  {
    TReminderStep step("editace v databázi připomínek", FReminderFile->FetchDatabaseName());
    FReminderFile->MemoryRecord(&own, &stored);
  }
  if (FSelectFile) FSelectFile->_RecordModify(rec);
  Reread();
}

void TReminderBrw::mniRecordAddClick() {
  if (!FEditable || !FInsert) return;
  TReminderRec rec;
  if (!RecordDialog(matCreate, rec)) return;
  rec.Id = 0;
  if (!FReminderFile->RecordWrite(rec)) return NotDone("zapsat", FReminderFile, 0);
  {
    TReminderStep step("přidání do databáze připomínek", FReminderFile->FetchDatabaseName());
    FReminderFile->MemoryRecord(nullptr, &rec);
    if (!FIdt.IsNull()) {
      TReminderStep links("přidání do databáze vazby připomínek k objektu", FReminderFile->FetchDatabaseName());
      if (FLinkReminderFile) FLinkReminderFile->WriteRec({FIdt, rec.Id});
      FUserReminderFile->WriteRec({ActiveUserId(), rec.Id, tsr_UnRead});
    }
  }
  if (FSelectFile) FSelectFile->_RecordAdd(rec);
  Reread();
  if (RefreshToolBar()) RefreshToolBar()();
}

void TReminderBrw::mniRecordDeleteClick() {
  if (!FEditable) return;
  TReminderRec rec;
  if (!ReadSelected(rec)) return NotRead(FReminderFile);
  if (!CreatorAllows(rec)) return;
  std::string question = "Skutečně chcete odstranit připomínku<BR>\"" + rec.Content + "\"?";
  if (ReminderDay(rec.Date) > Date()) question += "<BR>Datum připomenutí ještě nenastal!";
  if (!Question(question)) return;
  TReminderRec old;
  FReminderFile->RecordRead(rec.Id, old);
  if (!FReminderFile->RecordDelete(rec.Id)) return NotDone("smazat", FReminderFile, rec.Id);
  {
    TReminderStep step("vymazání z databáze připomínek", FReminderFile->FetchDatabaseName());
    FReminderFile->MemoryRecord(&old, nullptr);
    {
      TReminderStep links("vymazání z databáze vazby připomínek k objektu", FReminderFile->FetchDatabaseName());
      if (FLinkReminderFile) FLinkReminderFile->RecordsDeleteForId(rec.Id);
    }
    FUserReminderFile->RecordsDeleteForId(rec.Id);
    TJivError err;
    if (Ref<TDocumentLinkFile> docs = TDocumentLinkFile::Open(ReminderSessionName, FReminderFile->FetchDatabaseName(),
                                                              ReminderDocTableName, "", true, err))
      docs->Delete(ReminderDocIdt(rec.Id));
  }
  if (FSelectFile) FSelectFile->_RecordDelete(rec);
  Reread();
}

void TReminderBrw::mniAkceptClick() {
  if (!FAkcept || !FUserReminderFile) return;
  TReminderRec rec;
  if (!ReadSelected(rec)) return NotRead(FReminderFile);
  if (rec.Status == tsr_Read) return;
  if (ReminderDay(rec.Date) > Date() && !Question("Datum připomenutí ještě nenastal!<BR>Přesto pokračovat?")) return;
  const std::uint32_t user = ActiveUserId();
  // Only an addressee accepts: a reminder the user has no row of stays as it is.
  if (!FUserReminderFile->ExistId(user, rec.Id)) return;
  bool written = false;
  {
    TReminderStep step("akceptování připomínky", FUserReminderFile->FetchDatabaseName());
    written = FUserReminderFile->WriteRec({user, rec.Id, tsr_Read});
  }
  if (written && FSelectFile) {
    rec.Status = tsr_Read;
    FSelectFile->_RecordModify(rec);
  }
  Reread();
  if (written && RefreshToolBar()) RefreshToolBar()();
}

void TReminderBrw::mniDocumentsShowClick() {
  TReminderRec rec;
  if (!ReadSelected(rec)) return NotRead(FReminderFile);
  if (ReminderDocumentsHook()) ReminderDocumentsHook()(ReminderDocIdt(rec.Id), FReminderFile->FetchDatabaseName(), false);
}

void TReminderBrw::Execute(const TGrfIdt& aIdt, bool aEditable) {
  TReminderBrw brw(MainForm());
  if (brw.Prepare(rlObject, aEditable, 0, aIdt)) brw.Run();
}

void TReminderBrw::ListByUser(bool aEditable) {
  TReminderBrw brw(MainForm());
  if (brw.Prepare(rlByUser, aEditable, 0, {})) brw.Run();
}

void TReminderBrw::ActualList(std::uint8_t Typ) {
  TReminderBrw brw(MainForm());
  if (brw.Prepare(rlActual, false, Typ, {})) brw.Run();
}

void TReminderBrw::Manage() {
  TReminderBrw brw(MainForm());
  if (brw.Prepare(rlManage, false, 0, {})) brw.Run();
}

bool TReminderBrw::Select(TReminderRec& aRec) {
  TReminderBrw brw(MainForm());
  return brw.Prepare(rlSelect, false, 0, {}) && brw.RunSelect(aRec);
}

}  // namespace korvi
