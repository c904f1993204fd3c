// The store browser's commands that take documents to other stores and bring them from there:
// copies from and to another store of the server or a store file, moves to a linked store and to
// the documentation archive and back (the links follow the documents), and the report of the
// objects the selected documents are linked to.

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <set>

#include "dbaccess/JIV_Vizer4.h"
#include "dbaccess/R_JIV.h"
#include "dbaccess/tables/F_OpenTableDlg.h"
#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/R_LocalEngineSession.h"
#include "documents/browsers/Br_DocumentLink.h"
#include "documents/browsers/Br_DocumentSite.h"
#include "documents/browsers/R_DocBrowse.h"
#include "objects/R_GrfAttr.h"
#include "objects/T_GrfObject.h"
#include "objects/T_ObjGroup.h"
#include "rtl/Format.h"
#include "ui/R_Msg.h"
#include "ui/R_Progress.h"
#include "ui/T_HtmlReport.h"

namespace korvi {

namespace {

constexpr int PelmoModule = 33;
constexpr int SyncModule = 22;
const char* const InterruptQuestion = "Chcete skutečně přerušit průběh?";

std::string Num(double N) { return FormatNumber(N, 0, false); }
QString Q(const std::string& S) { return QString::fromStdString(S); }

std::string DbTable(const TJivFullName& T) { return T.DatabaseName + "->" + T.TableName; }

bool SameStore(const TJivFullName& A, const TJivFullName& B) {
  return QString::compare(Q(A.DatabaseName), Q(B.DatabaseName), Qt::CaseInsensitive) == 0 &&
         QString::compare(Q(A.TableName), Q(B.TableName), Qt::CaseInsensitive) == 0;
}

// The session of store files on this computer: the default one when it is the embedded engine,
// else an embedded engine of its own.
std::string LocalStoreSession() { return LocalEngineSessionName(); }

// A store file as the local session names it: its folder and its name without the extension.
TJivFullName StoreOfFile(const std::string& File) {
  const std::filesystem::path p(File);
  return TJivFullName::Make(p.parent_path().string(), p.stem().string(), "");
}

// The step of the change archive over several databases (none when Archived is false).
class TMultiArchiveStep {
public:
  TMultiArchiveStep(bool Archived, const std::string& Caption, const std::vector<std::string>& Databases) {
    if (!Archived) return;
    if (Ref<IArchiveMgr> a = TablesArchive()) {
      a->MemoryBegin(Caption, Databases, 0, 0);
      FStarted = true;
    }
  }
  ~TMultiArchiveStep() {
    if (!FStarted) return;
    try {
      if (Ref<IArchiveMgr> a = TablesArchive()) a->MemoryEnd();
    } catch (...) {
    }
  }
  TMultiArchiveStep(const TMultiArchiveStep&) = delete;
  TMultiArchiveStep& operator=(const TMultiArchiveStep&) = delete;

private:
  bool FStarted = false;
};

struct TProgressScope {
  TProgressScope(int Count, const std::string& Caption) { ProgressStart(pmProgress, Count, Caption, InterruptQuestion); }
  ~TProgressScope() { ProgressDone(); }
};

}  // namespace

// --- the menus ---

void TBrwDocumentSite::BuildMoveMenus() {
  QToolBar* bar = Toolbar();
  FMoveToLinkMenu = new QMenu(QString::fromUtf8("Přesun do připojeného úložište"), this);
  FMoveToLinkMenu->setObjectName("mniDocumentsMoveToLink");
  QAction* move = FMoveToLinkMenu->menuAction();
  FActions["mniDocumentsMoveToLink"] = move;
  FOutMenu->addMenu(FMoveToLinkMenu);
  connect(FMoveToLinkMenu, &QMenu::aboutToShow, this, [this] { mniDocumentsMoveToLinkPopup(); });

  FToPelmoMenu = new QMenu(this);
  QAction* to = AddAction(bar, "mniMoveToPelmo", "MoveToPelmo",
                          "Přesunout dokumenty do archivu dokumentace a přesměrovat existujíci vazby", nullptr);
  to->setMenu(FToPelmoMenu);
  if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(to))) b->setPopupMode(QToolButton::InstantPopup);
  FFromPelmoMenu = new QMenu(this);
  QAction* from = AddAction(bar, "mniMoveFromPelmo", "MoveFromPelmo",
                            "Přesunout dokumenty z archivu dokumentů zpět do místního úložiště aplikace, přesměrovat "
                            "vazby v aplikaci. Vazby v jiných aplikacích budou ztraceny!",
                            nullptr);
  from->setMenu(FFromPelmoMenu);
  if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(from))) b->setPopupMode(QToolButton::InstantPopup);

  AskCollision = [](const std::string& Caption, const std::string& Table, const std::string& Text) {
    return ProgressCollision(Caption, Table, Text,
                             CollisionBit(csAbort) | CollisionBit(csOverwrite) | CollisionBit(csSkip) |
                                 CollisionBit(csOverwriteAll) | CollisionBit(csSkipAll),
                             {}, gcsRequest);
  };
  AskArchived = [this](bool& Archived) {
    QMessageBox box(QMessageBox::Question, QString::fromStdString(ApplicationTitle() + " - Potvrzení"),
                    QString::fromUtf8("Zapsat do archivu a umožnit obnovu původního stavu?"),
                    QMessageBox::Ok | QMessageBox::Cancel, this);
    auto* check = new QCheckBox(QString::fromUtf8("Zapsat do archivu"), &box);
    check->setChecked(Archived);
    box.setCheckBox(check);
    if (box.exec() != QMessageBox::Ok) return false;
    Archived = check->isChecked();
    return true;
  };
  AskCopyTree = [this](const std::string& Title, const std::string& First, bool& KeepTree) {
    QDialog dlg(this);
    dlg.setObjectName("CopyDocsChoice");
    dlg.setWindowTitle(Q(Title));
    auto* l = new QVBoxLayout(&dlg);
    auto* one = new QRadioButton(Q(First), &dlg);
    auto* tree = new QRadioButton(QString::fromUtf8("Vytvořit strom podle umístění ve zdroji"), &dlg);
    one->setChecked(true);
    l->addWidget(one);
    l->addWidget(tree);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    buttons->button(QDialogButtonBox::Ok)->setText("OK");
    buttons->button(QDialogButtonBox::Cancel)->setText(QString::fromUtf8("Storno"));
    connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    l->addWidget(buttons);
    if (dlg.exec() != QDialog::Accepted) return false;
    KeepTree = tree->isChecked();
    return true;
  };
  AskTable = [](TJivFullName& Table, bool Create) {
    return TOpenTableDlg::Execute("applic", Table, Create, TjivFileTypes{ftDocumentSite}, true, Create);
  };
  AskSiteFile = [this](std::string& File, bool Save) {
    const QString filter = QString::fromUtf8("Úložiště dokumentů (*.nx3)");
    const QString name =
        Save ? QFileDialog::getSaveFileName(this, QString::fromUtf8("Export do lokálního úložiště"), QString(), filter)
             : QFileDialog::getOpenFileName(this, QString::fromUtf8("Import z lokálního úložiště"), QString(), filter);
    if (name.isEmpty()) return false;
    File = name.toStdString();
    if (Save && std::filesystem::path(File).extension().empty()) File += ".nx3";
    return true;
  };
  ChooseDocs = [](const std::string& Session, const TJivFullName& T, std::vector<std::int32_t>& Docs) {
    return TBrwDocumentSite::MultiSelect(Session, T.DatabaseName, T.TableName, T.Password, Docs, AllDocumentTypes);
  };
  ShowReport = [](IHtmlReport& Report) { Report.Show(); };
}

void TBrwDocumentSite::FillPelmoMenus() {
  FToPelmoMenu->clear();
  FFromPelmoMenu->clear();
  Ref<IAsc> asc = TablesASC();
  const std::string db = asc ? asc->GetAppModuleProxy(PelmoModule) : std::string();
  // From the last store to the first, as the archive's list has them.
  for (int i = static_cast<int>(FPelmoTables.size()) - 1; i >= 0; --i) {
    const std::string& t = FPelmoTables[static_cast<std::size_t>(i)];
    const bool writable = asc && asc->SyncTableAccess(PelmoModule, t, true);
    QAction* to = FToPelmoMenu->addAction(Q(t));
    QAction* from = FFromPelmoMenu->addAction(Q(t));
    for (QAction* a : {to, from}) {
      a->setData(i);
      a->setEnabled(writable);
      if (!writable) a->setToolTip(Q("Nemáte oprávnění k zápisu do tabulky " + t + " (" + db + ")"));
    }
    connect(to, &QAction::triggered, this, [this, i] { mniMoveToPelmoClick(i); });
    connect(from, &QAction::triggered, this, [this, i] { mniMoveFromPelmoClick(i); });
  }
}

void TBrwDocumentSite::ReloadAfterImport() {
  QTreeWidgetItem* cur = FTopicTree->currentItem();
  const std::int32_t focused = cur ? cur->data(0, TDocTopicTree::CodeRole).toInt() : 0;
  LoadTopics();
  if (QTreeWidgetItem* again = FindTopicNode(focused)) FTopicTree->setCurrentItem(again);
  UpdateTopicActions();
  ChangeTopics();
  RefreshList();
}

// --- copying ---

TReadResult TBrwDocumentSite::CopyOneTo(TDocumentSiteFile& From, TDocumentSiteFile& Dest, const std::string& DestTopic,
                                        std::int32_t Doc, const std::string& Caption,
                                        std::vector<std::string>* Messages) {
  TDocumentSiteRec head;
  if (!From.ReadHead(Doc, head)) {
    if (Messages) Messages->push_back("Dokument " + Num(Doc) + " nenalezen v úložišti " + DbTable(From.FullName()));
    return lrError;
  }
  int existing = csOverwrite;
  if (Dest.Exists(Doc) && !Dest.SameContentAs(From, Doc)) {
    const TCollisionSolution a =
        AskCollision ? AskCollision(Caption, Dest.TableName(), "Dokument " + Num(Doc) + " " + head.SourceName)
                     : csAbort;
    if (a == csAbort || a == csNone) return lrAbort;
    existing = a == csSkip || a == csSkipAll ? csSkip : csOverwrite;
  }
  const TReadResult r = From.CopyDocTo(Dest, DestTopic, Doc, existing);
  if (r != lrOK) {
    if (r == lrError && Messages)
      Messages->push_back("Chyba při kopírování dokumentu " + DbTable(From.FullName()) + " - " + Num(Doc) + ": " +
                          From.LastErrorStr() + Dest.LastErrorStr());
    return r;
  }
  // A number kept in the destination holds another document: this one is not there.
  if (!Dest.SameContentAs(From, Doc)) {
    if (Messages)
      Messages->push_back("Dokument " + Num(Doc) + " " + head.SourceName + " nebyl zkopírován do úložiště " +
                          DbTable(Dest.FullName()));
    return lrError;
  }
  return lrOK;
}

TReadResult TBrwDocumentSite::CopyFromStore(const std::string& Session, const TJivFullName& Source,
                                            const std::vector<std::int32_t>& Docs, bool KeepTree,
                                            std::vector<std::string>* Messages) {
  if (!FEditable || Docs.empty()) return lrOK;
  TJivError err;
  Ref<TDocumentSiteFile> src = TDocumentSiteFile::Open(Session, Source, false, err);
  if (!src) {
    MessageJivTableError(Source.DatabaseName, Source.TableName, JivErrorText(err));
    return lrError;
  }
  QTreeWidgetItem* cur = FTopicTree->currentItem();
  const std::string topic = KeepTree ? std::string("*") : TopicPath(cur);
  TReadResult result = lrOK;
  {
    TDocArchiveStep step("import dokumentů", FDocSiteFile->DatabaseName());
    TProgressScope progress(static_cast<int>(Docs.size()), "Import dokumentů");
    for (std::int32_t id : Docs) {
      const TReadResult r = CopyOneTo(*src, *FDocSiteFile, topic, id, "Import dokumentů", Messages);
      if (r == lrAbort) {
        result = lrAbort;
        break;
      }
      if (r == lrError) result = lrError;
      ProgressIncrement();
      if (ProgressInterrupted()) {
        result = lrAbort;
        break;
      }
    }
  }
  src->Close();
  ReloadAfterImport();
  return result;
}

TReadResult TBrwDocumentSite::CopyToStore(const std::string& Session, const TJivFullName& Target, bool Archived,
                                          std::vector<std::string>* Messages) {
  TJivError err;
  Ref<TDocumentSiteFile> dest = TDocumentSiteFile::Open(Session, Target, true, err);
  if (!dest) {
    MessageJivTableError(Target.DatabaseName, Target.TableName, JivErrorText(err));
    return lrError;
  }
  // Without a step the target's writes are not the archive's either.
  dest->SetArchived(Archived);
  std::vector<std::int32_t> ids = SelectedIds();
  TReadResult result = lrOK;
  {
    TMultiArchiveStep step(Archived, "export dokumentů", {dest->DatabaseName()});
    TProgressScope progress(static_cast<int>(ids.size()), "Export dokumentů");
    for (std::int32_t id : ids) {
      const TReadResult r = CopyOneTo(*FDocSiteFile, *dest, "*", id, "Export dokumentů", Messages);
      if (r == lrAbort) {
        result = lrAbort;
        break;
      }
      if (r == lrError) result = lrError;
      ProgressIncrement();
      if (ProgressInterrupted()) {
        result = lrAbort;
        break;
      }
    }
  }
  dest->Close();
  return result;
}

void TBrwDocumentSite::mniDocumentsCopyFromServerClick() {
  if (!FEditable || !FTopicTree->currentItem()) return;
  TJivFullName t = TJivFullName::Make(FDocSiteFile->DatabaseName(), "", "");
  if (!AskTable(t, false)) return;
  if (SameStore(t, FDocSiteFile->FullName())) {
    MessageWarning("Zdrojový soubor má shodné jméno s cílem");
    return;
  }
  std::vector<std::int32_t> docs;
  if (!ChooseDocs("applic", t, docs) || docs.empty()) return;
  bool keep = false;
  if (!AskCopyTree("Kopírovat dokumenty (" + Num(static_cast<double>(docs.size())) + ")",
                   "Vše do zvoleného tématu \"" + FTopicTree->currentItem()->text(0).toStdString() + "\"", keep))
    return;
  std::vector<std::string> messages;
  CopyFromStore("applic", t, docs, keep, &messages);
  ShowErrors(messages);
}

void TBrwDocumentSite::mniDocumentsCopyFromLocalClick() {
  if (!FEditable || !FTopicTree->currentItem()) return;
  std::string file;
  if (!AskSiteFile(file, false)) return;
  const std::string session = LocalStoreSession();
  const TJivFullName t = StoreOfFile(file);
  std::vector<std::int32_t> docs;
  if (!ChooseDocs(session, t, docs) || docs.empty()) return;
  bool keep = false;
  if (!AskCopyTree("Kopírovat dokumenty (" + Num(static_cast<double>(docs.size())) + ")",
                   "Vše do zvoleného tématu \"" + FTopicTree->currentItem()->text(0).toStdString() + "\"", keep))
    return;
  std::vector<std::string> messages;
  CopyFromStore(session, t, docs, keep, &messages);
  ShowErrors(messages);
}

void TBrwDocumentSite::mniDocumentsCopyToServerClick() {
  TJivFullName t = TJivFullName::Make(FDocSiteFile->DatabaseName(), "", "");
  if (!AskTable(t, true)) return;
  if (SameStore(t, FDocSiteFile->FullName())) {
    MessageWarning("Zdrojový soubor má shodné jméno s cílem");
    return;
  }
  std::vector<std::string> messages;
  CopyToStore("applic", t, true, &messages);
  ShowErrors(messages);
}

void TBrwDocumentSite::mniDocumentsCopyToLocalClick() {
  std::string file;
  if (!AskSiteFile(file, true)) return;
  std::vector<std::string> messages;
  // A store file on this computer is no part of the change archive.
  CopyToStore(LocalStoreSession(), StoreOfFile(file), false, &messages);
  ShowErrors(messages);
}

// --- moving to a linked store ---

std::vector<std::string> TBrwDocumentSite::LinkSiteNames() {
  std::vector<std::string> names;
  if (FDocLinkFile)
    for (const TDocumentLinkTableRec& r : FDocLinkFile->ReadLinkTable()) names.push_back(r.Name);
  return names;
}

void TBrwDocumentSite::mniDocumentsMoveToLinkPopup() {
  FMoveToLinkMenu->clear();
  if (!FDocLinkFile) {
    FMoveToLinkMenu->addAction(QString::fromUtf8("Nenalezen soubor odkazů na dokumentaci"))->setEnabled(false);
    return;
  }
  const std::vector<std::string> sites = LinkSiteNames();
  if (sites.empty()) {
    FMoveToLinkMenu->addAction(QString::fromUtf8("Vytvořte odkaz v tabulce úložišť dokumentace"))->setEnabled(false);
    return;
  }
  for (const std::string& s : sites)
    connect(FMoveToLinkMenu->addAction(Q(s)), &QAction::triggered, this, [this, s] {
      TDocumentLinkTableRec site;
      if (!FDocLinkFile || !FDocLinkFile->ReadSite(s, site)) return;
      const int ticked = FSelectFile ? FSelectFile->GetRecordCount() : 0;
      const std::string what = ticked > 0 ? Num(ticked) : FSelect.SourceName;
      if (!Ask(Format("Přemístit vybrané dokumenty (%s) do souboru ", what) + site.DatabaseName + "->" +
               site.TableName + "?"))
        return;
      bool archived = true;
      Ref<IAsc> asc = TablesASC();
      if (!(asc && asc->GetEnabledModule(SyncModule)) && !AskArchived(archived)) return;
      std::vector<std::string> messages;
      MoveToLinkSite(s, archived, &messages);
      ShowErrors(messages);
    });
}

TReadResult TBrwDocumentSite::MoveToLinkSite(const std::string& Site, bool Archived,
                                             std::vector<std::string>* Messages) {
  if (!FEditable || !FDocLinkFile) return lrError;
  TDocumentLinkTableRec site;
  if (!FDocLinkFile->ReadSite(Site, site)) {
    if (Messages) Messages->push_back("Úložiště " + Site + " nenalezeno");
    return lrError;
  }
  TJivError err;
  const TJivFullName name = TJivFullName::Make(site.DatabaseName, site.TableName, site.Password);
  Ref<TDocumentSiteFile> dest = TDocumentSiteFile::Open(FSessionName, name, true, err);
  if (!dest) {
    MessageJivTableError(site.DatabaseName, site.TableName, JivErrorText(err));
    return lrError;
  }
  std::vector<TDocumentSiteRec> heads;
  ReadSelect(pmNone, "", [&](const TDocumentSiteRec& H) { heads.push_back(H); });
  TReadResult result = lrOK;
  {
    TMultiArchiveStep step(Archived, "přesun dokumentů", {dest->DatabaseName()});
    TProgressScope progress(static_cast<int>(heads.size()), "Přesun dokumentů");
    for (const TDocumentSiteRec& h : heads) {
      const std::string topic = FDocSiteFile->ReadTopic(h.Topic, "???");
      const TReadResult c = CopyOneTo(*FDocSiteFile, *dest, h.Topic == 0 ? std::string() : topic, h.DocId,
                                      "Přesun dokumentů", Messages);
      if (c == lrAbort) {
        result = lrAbort;
        break;
      }
      if (c == lrOK) {
        // The objects first: once the document is gone here they could no longer be read.
        const std::vector<TGrfIdt> objects = FDocLinkFile->ReadObjects(TDocumentLink{"", h.DocId});
        if (FDocSiteFile->DeleteDoc(h.DocId) == lrOK) {
          if (!objects.empty() && (!FDocLinkFile->WriteObjectLinks(TDocumentLink{Site, h.DocId}, objects) ||
                                   !FDocLinkFile->DeleteObjectLinks(TDocumentLink{"", h.DocId}))) {
            if (Messages) Messages->push_back(h.SourceName + ": " + FDocLinkFile->LastErrorStr());
            result = lrError;
          }
        } else {
          if (Messages) Messages->push_back(h.SourceName + ": " + FDocSiteFile->LastErrorStr());
          result = lrError;
        }
      } else {
        result = lrError;
      }
      ProgressIncrement();
      if (ProgressInterrupted()) {
        result = lrAbort;
        break;
      }
    }
  }
  dest->Close();
  if (FSelectFile) FSelectFile->Clear();
  RefreshList();
  return result;
}

// --- the documentation archive ---

void TBrwDocumentSite::mniMoveToPelmoClick(int Index) {
  if (FPelmoTables.empty()) {
    MessageWarning("Nejsou k dispozici zádná úložiště archivních dokumentů");
    return;
  }
  if (Index < 0 || Index >= static_cast<int>(FPelmoTables.size())) return;
  const std::string& table = FPelmoTables[static_cast<std::size_t>(Index)];
  if (!Ask("Přesunout vybrané dokumenty do archivu dokumentů " + table + "?")) return;
  std::vector<std::string> messages;
  MoveToPelmo(Index, &messages);
  ShowErrors(messages);
}

void TBrwDocumentSite::mniMoveFromPelmoClick(int Index) {
  if (FPelmoTables.empty()) {
    MessageWarning("Nejsou k dispozici zádná úložiště archivních dokumentů");
    return;
  }
  if (Index < 0 || Index >= static_cast<int>(FPelmoTables.size())) return;
  Ref<IAsc> asc = TablesASC();
  if (!asc) return;
  const TJivFullName t =
      TJivFullName::Make(asc->GetAppModuleProxy(PelmoModule), FPelmoTables[static_cast<std::size_t>(Index)], "");
  std::vector<std::int32_t> docs;
  if (!ChooseDocs("applic", t, docs) || docs.empty()) return;
  if (!Ask("Přesunout vybrané dokumenty z archivu dokumentace do místního úložiště aplikace?<br>Obkzay z jiných "
           "aplikací budou ztraceny!"))
    return;
  std::vector<std::string> messages;
  MoveFromPelmo(Index, docs, &messages);
  ShowErrors(messages);
}

TReadResult TBrwDocumentSite::MoveToPelmo(int Index, std::vector<std::string>* Messages) {
  Ref<IAsc> asc = TablesASC();
  if (!FEditable || !FDocLinkFile || !asc || Index < 0 || Index >= static_cast<int>(FPelmoTables.size()))
    return lrError;
  const std::string table = FPelmoTables[static_cast<std::size_t>(Index)];
  const std::string db = asc->GetAppModuleProxy(PelmoModule);
  if (!asc->SyncTableAccess(PelmoModule, table, true)) {
    MessageWarning("Nemáte oprávnění k zápisu do tabulky " + table + " (" + db + ")");
    return lrError;
  }
  TJivError err;
  Ref<TDocumentSiteFile> dest = TDocumentSiteFile::Open("applic", db, table, "", false, err);
  if (!dest) {
    MessageJivTableError(db, table, JivErrorText(err));
    return lrError;
  }
  std::vector<TDocumentSiteRec> heads;
  ReadSelect(pmNone, "", [&](const TDocumentSiteRec& H) { heads.push_back(H); });
  TReadResult result = lrOK;
  {
    TMultiArchiveStep step(true, "Přesun dokumentů do archivu", {FDocSiteFile->DatabaseName(), db});
    TDocumentLinkTableRec site;
    if (!FDocLinkFile->ReadSite(table, site)) {
      site.Name = table;
      site.DatabaseName = db;
      site.TableName = table;
      if (!FDocLinkFile->WriteSite(site)) {
        if (Messages) Messages->push_back(table + ": " + FDocLinkFile->LastErrorStr());
        dest->Close();
        return lrError;
      }
    }
    Ref<IArchiveMgr> archive = TablesArchive();
    TProgressScope progress(static_cast<int>(heads.size()), "Přesun dokumentů do archivu");
    for (const TDocumentSiteRec& h : heads) {
      const TReadResult c = CopyOneTo(*FDocSiteFile, *dest, "*", h.DocId, "Přesun dokumentů do archivu", Messages);
      if (c == lrAbort) {
        result = lrAbort;
        break;
      }
      if (c != lrOK) {
        if (Messages) Messages->push_back(h.SourceName + ": chyba při zápisu dokumnetu");
        result = lrError;
        break;
      }
      for (const TGrfIdt& idt : FDocLinkFile->ReadObjects(TDocumentLink{"", h.DocId})) {
        if (!FDocLinkFile->EditLink(idt, TDocumentLink{"", h.DocId}, TDocumentLink{table, h.DocId})) {
          if (Messages) Messages->push_back(h.SourceName + ": " + FDocLinkFile->LastErrorStr());
          continue;
        }
        if (Ref<IGrfObject> obj = FOnGetObject ? FOnGetObject(idt) : nullptr; obj && archive)
          archive->MemoryObjInfo(FDocSiteFile->DatabaseName(), obj->ObjectName(), obj->Rect(0));
      }
      if (FDocSiteFile->DeleteDoc(h.DocId) != lrOK) {
        if (Messages) Messages->push_back(h.SourceName + ": chyba při výmazu dokumnetu");
        result = lrError;
        break;
      }
      ProgressIncrement();
      if (ProgressInterrupted()) {
        result = lrAbort;
        break;
      }
    }
  }
  dest->Close();
  if (FSelectFile) FSelectFile->Clear();
  RefreshList();
  return result;
}

TReadResult TBrwDocumentSite::MoveFromPelmo(int Index, const std::vector<std::int32_t>& Docs,
                                            std::vector<std::string>* Messages) {
  Ref<IAsc> asc = TablesASC();
  if (!FEditable || !FDocLinkFile || !asc || Index < 0 || Index >= static_cast<int>(FPelmoTables.size()))
    return lrError;
  const std::string table = FPelmoTables[static_cast<std::size_t>(Index)];
  const std::string db = asc->GetAppModuleProxy(PelmoModule);
  TJivError err;
  Ref<TDocumentSiteFile> src = TDocumentSiteFile::Open("applic", db, table, "", false, err);
  if (!src) {
    MessageJivTableError(db, table, JivErrorText(err));
    return lrError;
  }
  TReadResult result = lrOK;
  {
    TMultiArchiveStep step(true, "Přesun dokumentů z archivu", {FDocSiteFile->DatabaseName(), db});
    Ref<IArchiveMgr> archive = TablesArchive();
    TProgressScope progress(static_cast<int>(Docs.size()), "Přesun dokumentů z archivu");
    for (std::int32_t id : Docs) {
      const TReadResult c = CopyOneTo(*src, *FDocSiteFile, "*", id, "Přesun dokumentů z archivu", Messages);
      if (c == lrAbort) {
        result = lrAbort;
        break;
      }
      if (c != lrOK) {
        if (Messages) Messages->push_back(Num(id) + ": chyba při zápisu dokumnetu");
        result = lrError;
        break;
      }
      for (const TGrfIdt& idt : FDocLinkFile->ReadObjects(TDocumentLink{table, id})) {
        if (!FDocLinkFile->EditLink(idt, TDocumentLink{table, id}, TDocumentLink{"", id})) {
          if (Messages) Messages->push_back(Num(id) + ": " + FDocLinkFile->LastErrorStr());
          continue;
        }
        if (Ref<IGrfObject> obj = FOnGetObject ? FOnGetObject(idt) : nullptr; obj && archive)
          archive->MemoryObjInfo(FDocSiteFile->DatabaseName(), obj->ObjectName(), obj->Rect(0));
      }
      if (src->DeleteDoc(id) != lrOK) {
        if (Messages) Messages->push_back(Num(id) + ": chyba při výmazu dokumnetu");
        result = lrError;
        break;
      }
      ProgressIncrement();
      if (ProgressInterrupted()) {
        result = lrAbort;
        break;
      }
    }
  }
  src->Close();
  if (result == lrOK) ReloadAfterImport();
  return result;
}

// --- the report of the linked objects ---

void TBrwDocumentSite::ObjectsReport(IHtmlReport& Report) {
  Report.Add("<h1>Objekty připojené k dokumentu</h1>");
  Report.Add("<table>");
  if (!FDocLinkFile) return;
  std::vector<TDocumentSiteRec> heads;
  ReadSelect(pmNone, "", [&](const TDocumentSiteRec& H) { heads.push_back(H); });
  const std::string table = FDocSiteFile->TableName().substr(0, FDocSiteFile->TableName().find('_'));
  const TDocLinkBrowserEnv& env = DocLinkBrowserEnv();
  for (const TDocumentSiteRec& h : heads) {
    Report.Add("<tr><th align=\"right\">" + Num(h.DocId) + "</th><th align=\"left\">" + HtmlEncode(h.Caption) +
               "</th></tr>");
    const std::vector<TGrfIdt> objects = FDocLinkFile->ReadObjects(TDocumentLink{FDocSite, h.DocId});
    int n = 0;
    for (const TGrfIdt& idt : objects) {
      std::string name = GrfIdtText(idt);
      if (Ref<IGrfObject> obj = FOnGetObject ? FOnGetObject(idt) : nullptr)
        name = env.ObjectName ? env.ObjectName(table, idt) : obj->ObjectName();
      Report.Add("<tr><td align=\"right\">" + std::to_string(++n) + ".</td><td align=\"left\">" + HtmlEncode(name) +
                 "</td></tr>");
    }
    if (objects.empty()) Report.Add("<tr><td></td><td align=\"left\">bez objektů</td></tr>");
  }
}

void TBrwDocumentSite::mniObjectsReportClick() {
  if (!FDocLinkFile) return;
  Ref<THtmlReport> report = MakeRef<THtmlReport>("Objekty připojené k dokumentu");
  ObjectsReport(*report);
  if (ShowReport) ShowReport(*report);
}

// --- the objects of the documents on the map ---

Ref<IGrfObject> TBrwDocumentSite::SelectedObjectsGroup(std::vector<std::string>* Messages) {
  auto group = MakeRef<tObjGroup>();
  if (!FDocLinkFile || !FOnGetObject) return Ref<IGrfObject>(group);
  std::vector<TDocumentSiteRec> heads;
  ReadSelect(pmNone, "", [&](const TDocumentSiteRec& H) { heads.push_back(H); });
  std::vector<TGrfIdt> seen;
  for (const TDocumentSiteRec& h : heads) {
    // Only this store's own links: an object linking the document through a site names another
    // store's document of that number.
    for (const TGrfIdt& idt : FDocLinkFile->ReadObjects(TDocumentLink{"", h.DocId})) {
      if (std::find(seen.begin(), seen.end(), idt) != seen.end()) continue;
      seen.push_back(idt);
      Ref<IGrfObject> obj = FOnGetObject(idt);
      if (!obj) {
        if (Messages) Messages->push_back("Objekt " + GrfIdtText(idt) + " nenalezen");
        continue;
      }
      if (group->ObjectCount() == 0) {
        group->SetLayerType(obj->LayerType());
        group->SetTable(obj->Table());
      }
      group->ObjectAdd(obj);
    }
  }
  return Ref<IGrfObject>(group);
}

void TBrwDocumentSite::mniObjectsViewClick() {
  if (!FDocLinkFile || !FOnGetObject) return;
  std::vector<std::string> messages;
  Ref<IGrfObject> group = SelectedObjectsGroup(&messages);
  ShowErrors(messages);
  auto* g = dynamic_cast<tObjGroup*>(group.get());
  if (!g || g->ObjectCount() == 0) {
    MessageWarning("Nenalezen žádný objekt pro vybrané dokumenty");
    return;
  }
  SetModalResult(mrOk);
  if (const auto& show = DocSiteBrowserEnv().ShowGroup) show("Vyhledat objekty dokumentů", group);
}

}  // namespace korvi
