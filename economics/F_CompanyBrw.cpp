#include "economics/F_CompanyBrw.h"

#include <cstring>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QMimeData>
#include <QToolBar>

#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/M_CodeBook.h"
#include "dbaccess/tables/S_LockFile.h"
#include "economics/F_Company.h"
#include "layers/grf/I_GrfLayerState.h"
#include "rtl/Format.h"
#include "rtl/Stream.h"
#include "rtl/SysUtils.h"
#include "ui/R_Msg.h"
#include "ui/T_xForm.h"

namespace korvi {

namespace {

const char* const CompanyFilterName = "BrwCompany";

QString BrwQ(const std::string& Text) { return QString::fromStdString(Text); }

bool CompanyBrwRight(const std::string& KeyPath) {
  const Ref<ISysAdminMgr> sys = TablesSysAdmin();
  const Ref<IRightsMgr> rights = sys ? sys->Rights() : nullptr;
  return rights && rights->HasRight(KeyPath);
}

TGrfIdt CompanyKey(std::uint32_t Id) { return TGrfIdt::Make(0, 0, 0, static_cast<std::int32_t>(Id)); }

// An archive step open while it lives (nothing without an archive).
struct TArchiveStep {
  Ref<IArchiveMgr> A;
  TArchiveStep(const std::string& Caption, const std::string& Database) : A(TablesArchive()) {
    if (A) A->MemoryBegin(Caption, Database);
  }
  ~TArchiveStep() {
    if (A) A->MemoryEnd();
  }
};

}  // namespace

TBrwCompanyFile::TBrwCompanyFile(QWidget* Owner) : TbrwMulti(Owner) {
  setObjectName("BrwCompanyFile");
  QToolBar* bar = Toolbar();
  auto add = [&](const char* Name, const char* Text, const char* Hint, QKeySequence Key, void (TBrwCompanyFile::*Click)()) {
    QAction* a = bar->addAction(BrwQ(Text));
    a->setObjectName(Name);
    a->setToolTip(BrwQ(Hint));
    if (!Key.isEmpty()) {
      a->setShortcut(Key);
      a->setShortcutContext(Qt::WindowShortcut);
    }
    connect(a, &QAction::triggered, this, [this, Click] { (this->*Click)(); });
    return a;
  };
  bar->addSeparator();
  FShowAction = add("mniRecordShow", "Zobrazení firmy", "Zobrazení firmy", {}, &TBrwCompanyFile::RecordShowClick);
  FEditAction = add("mniRecordEdit", "Úprava firmy", "Úprava firmy", {}, &TBrwCompanyFile::RecordEditClick);
  FAddAction = add("mniRecordAdd", "Přidání firmy", "Přidání firmy", QKeySequence(Qt::Key_Insert),
                   &TBrwCompanyFile::RecordAddClick);
  FDeleteAction = add("mniRecordDelete", "Vymazání firmy", "Vymazání firmy", QKeySequence(Qt::Key_Delete),
                      &TBrwCompanyFile::RecordDeleteClick);
  FCopyAction = add("mniCopy", "Copy", "Zkopírovat záznam firmy do schránky", {}, &TBrwCompanyFile::CopyClick);
  FPasteAction = add("mniPaste", "Paste", "Vložit záznam firmy ze schránky", {}, &TBrwCompanyFile::PasteClick);
  bar->addSeparator();
  FAresAction = add("mniAresAddress", "ARES ...", "Adresa služby ARES", {}, &TBrwCompanyFile::AresAddressClick);
}

void TBrwCompanyFile::AresAddressClick() { TfrmAresAddress::Execute(); }

TBrwCompanyFile::~TBrwCompanyFile() {
  if (FSelect) FSelect->Close();
  if (FFile) FFile->Close();
}

TWizardFields TBrwCompanyFile::Columns(bool ForSelect) const {
  TWizardFields w = CompanyWizardFields();
  for (TWizardField& f : w) {
    if (f.Name == "CodeBookName") f.SearchConst = FBook.Name;
    if (f.Name == "Active" && ForSelect) f.Visible = wvNever;
    if (f.Name == "Id" && FBook.IDEditable) {
      f.Visible = wvHide;
      f.LinkIndex = "Id";
    }
  }
  return w;
}

bool TBrwCompanyFile::Open(const TSite& Site, const TAppCompanyRec& Book, bool Editable) {
  FSite = Site;
  FBook = Book;
  FEditable = Editable && !Book.ReadOnly;
  if (!CompanyBrwRight(CompanyRight("Show", Book.Name))) {
    MessageWarning("Nemáte právo prohlížet číselník firem!<BR>Název číselníku: %s", {Book.Caption});
    return false;
  }
  TJivError error;
  FFile = TCompanyFile::Open(Site.Database, Site.Table, Site.Password, error);
  if (!FFile) {
    MessageJivOpenError("číselník firem", Site.Database, Site.Table, JivErrorText(error));
    return false;
  }
  return true;
}

namespace {

// The code book's rows only, for the time of Body; the name is data, a quoted literal.
template <class F>
auto OnlyBook(const Ref<IjivDataSource>& List, const std::string& Book, bool OnlyActive, F Body,
              const Ref<IjivDataSource>& Selection = nullptr) {
  std::string condition = "(" + QuotedIdent("CodeBookName") + " = " + QuotedText(Book) + ")";
  if (OnlyActive) condition += " and (Active)";
  struct TEnd {
    Ref<IjivDataSource> L, S;
    ~TEnd() {
      for (const Ref<IjivDataSource>& d : {L, S}) try {
          if (d) d->FilterRemove(CompanyFilterName);
        } catch (...) {
        }
    }
  } end{List, Selection};
  List->FilterApply(CompanyFilterName, condition);
  if (Selection) Selection->FilterApply(CompanyFilterName, condition);
  return Body();
}

}  // namespace

void TBrwCompanyFile::RunExecute() {
  const Ref<IjivDataSource> list = FFile->FetchDataSource()->Duplicate();
  list->SetActiveIndex("Name");
  OnlyBook(list, FBook.Name, false, [&] { InternalExecute(list, Columns(false), FBook.Name, "", FBook.Caption); });
}

bool TBrwCompanyFile::RunSelect(TCompanyRec& Rec, const std::string& Filter) {
  const Ref<IjivDataSource> list = FFile->FetchDataSource()->Duplicate();
  list->SetActiveIndex("Name");
  if (!Filter.empty()) list->FilterApply("CompFlt", Filter);
  TCompanyRec start = Rec;
  if (start.Id != 0) {
    start.CodeBookName = FBook.Name;
    if (start.Name.empty()) start.Name = FFile->GetName(FBook.Name, start.Id, "??? (%d)");
    if (start.IC.empty()) start.IC = FFile->GetIC(FBook.Name, start.Id, "");
  }
  TCompanyListBuf buf(start);
  const bool ok = OnlyBook(list, FBook.Name, true, [&] {
    return InternalSelect(list, Columns(true), FBook.Name, "", FBook.Caption, buf.Data.data());
  });
  if (!ok) return false;
  Rec = CompanyFromBuffer(buf.Data.data());
  return true;
}

bool TBrwCompanyFile::OpenSelection() {
  TJivError error;
  const Ref<IjivManager> jiv = TablesJIV();
  const Ref<IAsc> asc = TablesASC();
  std::string name;
  try {
    const Ref<IjivSession> session = jiv ? jiv->SessionOpen(jiv->DefaultSession()) : nullptr;
    const Ref<IjivDatabase> db = session ? session->DatabaseOpen(FSite.Database) : nullptr;
    if (db) name = db->GetUniqueTableName("<Company", ">");
  } catch (...) {
  }
  if (!name.empty() && jiv)
    FSelect = TCompanyFile::Open(jiv->DefaultSession(), FSite.Database, name, "", asc ? asc->AppOwner() : 0,
                                 asc ? asc->AppName() : std::string(),
                                 {ooInMemory, ooCanCreate, ooTemporary, ooTestType, ooTestVersion, ooTestApp,
                                  ooTestRecordSize, ooTestFields, ooTestIndices},
                                 error);
  if (!FSelect) {
    MessageWarning("Selektivní soubor číselníku firem nevytvořen!");
    return false;
  }
  return true;
}

void TBrwCompanyFile::RunMultiExecute() {
  if (!FSelect && !OpenSelection()) return;
  const Ref<IjivDataSource> list = FFile->FetchDataSource()->Duplicate();
  list->SetActiveIndex("Name");
  const Ref<IjivDataSource> sel = FSelect->FetchDataSource();
  OnlyBook(
      list, FBook.Name, false,
      [&] { InternalMultiExecute(list, sel, Columns(false), FBook.Name, "", FBook.Caption); }, sel);
}

bool TBrwCompanyFile::RunMultiSelect(std::vector<TCompanyRec>& Recs) {
  if (!FSelect && !OpenSelection()) return false;
  // The given companies of this code book start marked, as the table keeps them.
  for (const TCompanyRec& r : Recs) {
    if (r.CodeBookName != FBook.Name || r.Id == 0) continue;
    TCompanyRec stored;
    stored.CodeBookName = FBook.Name;
    stored.Id = r.Id;
    if (FFile->RecordRead(stored, true)) FSelect->RecordWrite(stored);
  }
  const Ref<IjivDataSource> list = FFile->FetchDataSource()->Duplicate();
  list->SetActiveIndex("Name");
  const Ref<IjivDataSource> sel = FSelect->FetchDataSource();
  const bool ok = OnlyBook(
      list, FBook.Name, true,
      [&] { return InternalMultiSelect(list, sel, Columns(true), FBook.Name, "", FBook.Caption); }, sel);
  if (!ok) return false;
  std::vector<TCompanyRec> chosen;
  FSelect->ReadRecords(pmNone, "", FBook.Name, "", [&](const TCompanyRec& R) { chosen.push_back(R); });
  Recs = chosen;
  return true;
}

void TBrwCompanyFile::MultiExecute(const TSite& Site, const TAppCompanyRec& Book, bool Editable) {
  TBrwCompanyFile dlg(MainForm());
  if (!dlg.Open(Site, Book, Editable)) return;
  dlg.RunMultiExecute();
}

bool TBrwCompanyFile::MultiSelect(const TSite& Site, const TAppCompanyRec& Book, std::vector<TCompanyRec>& Recs,
                                  bool Editable) {
  TBrwCompanyFile dlg(MainForm());
  if (!dlg.Open(Site, Book, Editable)) return false;
  return dlg.RunMultiSelect(Recs);
}

void TBrwCompanyFile::Execute(const TSite& Site, const TAppCompanyRec& Book, bool Editable) {
  TBrwCompanyFile dlg(MainForm());
  if (!dlg.Open(Site, Book, Editable)) return;
  dlg.RunExecute();
}

bool TBrwCompanyFile::Select(const TSite& Site, const TAppCompanyRec& Book, TCompanyRec& Rec, bool Editable,
                             const std::string& Filter) {
  TBrwCompanyFile dlg(MainForm());
  if (!dlg.Open(Site, Book, Editable)) return false;
  return dlg.RunSelect(Rec, Filter);
}

bool TBrwCompanyFile::CanEdit() { return FEditable && CompanyBrwRight(CompanyRight("Edit", FBook.Name)); }

void TBrwCompanyFile::UpdateActions() {
  TbrwMulti::UpdateActions();
  if (!FShowAction) return;
  const bool focused = Grid() && Grid()->IsSelected();
  const bool edit = CanEdit();
  FAddAction->setVisible(edit);
  FEditAction->setVisible(edit);
  FDeleteAction->setVisible(edit && !FSelectMode);
  FShowAction->setEnabled(focused);
  FEditAction->setEnabled(focused);
  FDeleteAction->setEnabled(focused);
  FCopyAction->setVisible(!FSelectMode);
  FCopyAction->setEnabled(focused);
  // Pasting writes a company: it needs the right to edit as adding does.
  FPasteAction->setVisible(edit && !FSelectMode);
  const QMimeData* clip = QApplication::clipboard()->mimeData();
  FPasteAction->setEnabled(edit && clip && clip->hasFormat(CompanyClipFormat));
  // The lookup fills companies in: who may edit them sets where it asks.
  FAresAction->setVisible(edit && !FSelectMode);
}

bool TBrwCompanyFile::ReadSelected(TCompanyRec& Rec) {
  TCompanyListBuf buf;
  if (!FDataSource || !Grid()->GetSelected(buf.Data.data())) {
    RecordError("Záznam se nepodařilo přečíst!", "???");
    return false;
  }
  Rec = CompanyFromBuffer(buf.Data.data());
  // The list reads without the long texts: the row is read whole from the table.
  TCompanyRec whole;
  whole.CodeBookName = Rec.CodeBookName;
  whole.Id = Rec.Id;
  if (FFile->RecordRead(whole, true)) Rec = whole;
  return true;
}

void TBrwCompanyFile::RecordError(const std::string& What, const std::string& Name) {
  MessageError("<B>%s</B><BR>%s: <I>%s</I><BR>Databáze: <I>%s</I><BR>Soubor: <I>%s</I>",
               {What, std::string("Název"), Name, FSite.Database, FSite.Table});
}

void TBrwCompanyFile::Reread(const TCompanyRec& Rec) {
  TCompanyListBuf buf(Rec);
  Grid()->RereadFromRecord(buf.Data.data());
  UpdateActions();
}

bool TBrwCompanyFile::EditCompany(TMaskActionType Action, TCompanyRec& Rec, bool* Repair) {
  return TfrmCompany::Execute(Action, FBook, FFile.get(), Rec, Repair);
}

bool TBrwCompanyFile::ConfirmDelete(const TCompanyRec& Rec, bool& Repair, std::uint32_t& ReplaceId) {
  return TfrmRepairCompany::Execute(Rec, Repair, ReplaceId, [this](TCompanyRec& Chosen) {
    return Select(FSite, FBook, Chosen, false, "");
  });
}

bool TBrwCompanyFile::Ask(const std::string& Question) { return MessageQuestion(Question); }

std::string TBrwCompanyFile::CodeChangeDatabase() {
  const Ref<IMapInterface> reg = MapInterface();
  const Ref<IDbToolsMgr> tools = reg ? reg->DbTools() : nullptr;
  const Ref<ICodeBookTableMgr> books = tools ? QueryInterface<ICodeBookTableMgr>(tools->CodeBookMgr()) : nullptr;
  return books ? books->FetchDatabaseName() : std::string();
}

bool TBrwCompanyFile::AskOverwrite(const std::string& Name, int Changes, bool& Overwrite) {
  QDialog dlg(this);
  dlg.setObjectName("CodeChangesDlg");
  dlg.setWindowTitle(BrwQ("Soubor " + Name));
  auto* layout = new QVBoxLayout(&dlg);
  layout->addWidget(new QLabel(BrwQ("nalezeno " + std::to_string(Changes) + " změn"), &dlg));
  auto* overwrite = new QRadioButton(BrwQ("Přepsat?"), &dlg);
  overwrite->setObjectName("rbOverwrite");
  overwrite->setChecked(true);
  auto* append = new QRadioButton(BrwQ("Přidat?"), &dlg);
  append->setObjectName("rbAppend");
  layout->addWidget(overwrite);
  layout->addWidget(append);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  auto* ok = new QPushButton(BrwQ("OK"), &dlg);
  auto* cancel = new QPushButton(BrwQ("Návrat"), &dlg);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(ok, &QPushButton::clicked, &dlg, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, &dlg, &QDialog::reject);
  if (dlg.exec() != QDialog::Accepted) return false;
  Overwrite = overwrite->isChecked();
  return true;
}

bool TBrwCompanyFile::RecordReplacement(std::uint32_t OldId, std::uint32_t NewId, const std::string& Name) {
  if (!FChangesPrepared) {
    FChangesPrepared = true;
    const std::string database = CodeChangeDatabase();
    for (;;) {
      std::string name;
      if (!AskText("Nahrát změny kódů do souboru?", "Soubor změn", name) || Trim(name).empty()) return false;
      const std::string table = "_CHG_" + Trim(name);
      // The typed name becomes a table name: only a valid one is used.
      const Ref<IjivManager> jiv = TablesJIV();
      const Ref<IjivSession> session = jiv ? jiv->SessionOpen(jiv->DefaultSession()) : nullptr;
      if (!session || !session->ValidTableName(table)) {
        MessageJivOpenError("soubor změn kódů", database, table, "Neplatné jméno tabulky");
        continue;
      }
      TJivError error;
      Ref<ICodeChanges> changes = TCodeChanges::Open(database, table, true, error);
      if (!changes) {
        MessageJivOpenError("soubor změn kódů", database, table, JivErrorText(error));
        return false;
      }
      const int count = static_cast<int>(changes->RecordCount());
      if (count > 0) {
        bool overwrite = true;
        if (!AskOverwrite(Trim(name), count, overwrite)) {
          changes->Close();
          continue;
        }
        if (overwrite) changes->Clear();
      }
      FChanges = changes;
      break;
    }
  }
  return FChanges && FChanges->Write(FBook.Name, OldId, NewId, Name);
}

void TBrwCompanyFile::RecordShowClick() {
  TCompanyRec rec;
  if (!ReadSelected(rec)) return;
  EditCompany(matShow, rec, nullptr);
}

void TBrwCompanyFile::RecordAddClick() {
  if (!CanEdit()) return;
  TCompanyRec rec;
  rec.CodeBookName = FBook.Name;
  rec.CodeBookCaption = FBook.Caption;
  if (!EditCompany(matCreate, rec, nullptr)) return;
  TArchiveStep step("přidání firmy", FSite.Database);
  if (!FFile->RecordWrite(rec)) {
    RecordError("Záznam se nepodařilo zapsat!", rec.Name);
    return;
  }
  Reread(rec);
  RestartRecordCounter();
}

void TBrwCompanyFile::RecordEditClick() {
  if (!CanEdit()) return;
  TCompanyRec rec;
  if (!ReadSelected(rec)) return;
  const TCompanyRec old = rec;
  const Ref<ILockMgr> locks = GrfLockMgr();
  if (locks && !locks->Acquire(FSite.Database, FSite.Table, CompanyKey(old.Id), "editace", false)) {
    MessageWarning(locks->LastMsg());
    return;
  }
  struct TRelease {
    Ref<ILockMgr> L;
    const TSite& S;
    std::uint32_t Id;
    ~TRelease() {
      if (L) L->Release(S.Database, S.Table, CompanyKey(Id));
    }
  } release{locks, FSite, old.Id};
  bool repair = false;
  if (!EditCompany(matEdit, rec, &repair)) return;
  TArchiveStep step("úprava firmy", FSite.Database);
  // A new number replaces the old row in one transaction.
  bool ok = rec.Id != old.Id ? FFile->RecordReplace(old, rec) : FFile->RecordWrite(rec);
  // A marked company stays marked under its new values.
  if (ok && FSelect && FSelect->IdExists(old.CodeBookName, old.Id)) {
    TCompanyRec marked = rec;
    ok = rec.Id != old.Id ? FSelect->RecordReplace(old, marked) : FSelect->RecordModify(marked);
  }
  if (!ok) {
    RecordError("Záznam se nepodařilo zapsat!", rec.Name);
    return;
  }
  if (repair && rec.Id != old.Id) RecordReplacement(old.Id, rec.Id, rec.Name);
  Reread(rec);
}

void TBrwCompanyFile::RecordDeleteClick() {
  if (!CanEdit()) return;
  TCompanyRec rec;
  if (!ReadSelected(rec)) return;
  bool repair = false;
  std::uint32_t replaceId = 0;
  if (!ConfirmDelete(rec, repair, replaceId)) return;
  const Ref<ILockMgr> locks = GrfLockMgr();
  if (locks && !locks->Unlocked(FSite.Database, FSite.Table, CompanyKey(rec.Id), false)) {
    MessageWarning(locks->LastMsg());
    return;
  }
  TArchiveStep step("vymazání firmy", FSite.Database);
  TCompanyRec key;
  key.CodeBookName = rec.CodeBookName;
  key.Id = rec.Id;
  const bool marked = FSelect && FSelect->IdExists(key.CodeBookName, key.Id);
  if (!FFile->RecordDelete(key) || (marked && !FSelect->RecordDelete(key))) {
    RecordError("Záznam se nepodařilo smazat!", rec.Name);
    return;
  }
  if (repair && replaceId != rec.Id) RecordReplacement(rec.Id, replaceId, rec.Name);
  if (MultiMode() && ShowingSelected() && Grid()->RootNodeCount() <= 1) {
    SetShowingSelected(false);
    ChangeDataSource(FListSource);
    return;
  }
  Reread(rec);
  RestartRecordCounter();
}

void TBrwCompanyFile::CopyClick() {
  TCompanyRec rec;
  if (!ReadSelected(rec)) return;
  const std::vector<std::uint8_t> bytes = CompanyClipBytes(FFile->FetchDataSource(), rec);
  auto* data = new QMimeData();
  data->setData(CompanyClipFormat, QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<qsizetype>(bytes.size())));
  QApplication::clipboard()->setMimeData(data);
  UpdateActions();
}

void TBrwCompanyFile::PasteClick() {
  if (!CanEdit()) return;
  const QMimeData* clip = QApplication::clipboard()->mimeData();
  if (!clip || !clip->hasFormat(CompanyClipFormat)) {
    MessageWarning("Schránka neobsahuje záznam firmy!");
    return;
  }
  const QByteArray raw = clip->data(CompanyClipFormat);
  const std::vector<std::uint8_t> bytes(raw.begin(), raw.end());
  TCompanyRec rec;
  std::uint32_t count = 0;
  const int form = CompanyFromClipBytes(FFile->FetchDataSource(), bytes, rec, count);
  if (form == 1) {
    MessageWarning("Záznam firmy je z aplikace starší verze!");
    return;
  }
  if (form == 2) {
    MessageWarning("Záznam firmy je z aplikace novější verze!");
    return;
  }
  if (form != 0) {
    MessageWarning("Schránka neobsahuje záznam firmy!");
    return;
  }
  if (!Ask("Chcete vložit záznam firmy ze schránky (" + std::to_string(count) + ")?")) return;
  TArchiveStep step("vložení firmy", FSite.Database);
  if (FFile->IdExists(FBook.Name, rec.Id) &&
      !Ask("Záznam s číslem " + Format("%.0n", static_cast<double>(rec.Id)) + " obsadila firma " + rec.Name +
           ".<br>Přepsat?"))
    return;
  rec.CodeBookName = FBook.Name;
  rec.CodeBookCaption = FBook.Caption;
  if (!FFile->RecordWrite(rec)) {
    MessageError(std::to_string(rec.Id) + ": záznam se nepodařilo zapsat");
    return;
  }
  Reread(rec);
  RestartRecordCounter();
}

}  // namespace korvi
