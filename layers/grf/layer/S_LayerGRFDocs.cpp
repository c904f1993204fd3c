// The documents of the vector layer's objects: the browser of the documents of the work objects
// for editing (the objects stay locked while it is open) or for viewing, the same for one object
// of the work file, and the browser of the active file's whole document store. Every lock these
// commands take is released on every way out, a browser that fails or an application that throws
// included.
#include <exception>
#include <vector>

#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/S_LockFile.h"
#include "layers/grf/I_GrfLayerState.h"
#include "layers/grf/browser/Br_Grf.h"
#include "layers/grf/layer/S_LayerGRF.h"
#include "objects/R_GrfAttr.h"
#include "selection/S_SelectFile.h"
#include "ui/R_Progress.h"

namespace korvi {

namespace {

constexpr int DocumentsModuleNumber = 3;
// Every store kind: the own store, the shared ones and the outside archive.
constexpr std::uint8_t AllDocumentSites = 0x07;
const char* const DocumentLockDescription = "editace dokumentace";
const char* const NoDocumentBrowser = "Prohlížeč dokumentace není v této verzi programu k dispozici.";

// The locks the documents' editing holds: each released once, those left at the end of the
// command (an exception, a failed read) by the guard's destructor.
class TDocLocks {
public:
  TDocLocks(std::string Db, std::string Table, std::function<void(const TGrfIdt&, const std::string&)> Fail)
      : FDb(std::move(Db)), FTable(std::move(Table)), FFail(std::move(Fail)) {}
  ~TDocLocks() {
    try {
      ReleaseAll();
    } catch (...) {
      // A destructor that runs because of an exception must not raise a second one.
    }
  }
  TDocLocks(const TDocLocks&) = delete;
  TDocLocks& operator=(const TDocLocks&) = delete;

  bool Acquire(const TGrfIdt& Idt, bool IgnoreOwn) {
    Ref<ILockMgr> locks = GrfLockMgr();
    if (locks && !locks->Acquire(FDb, FTable, Idt, DocumentLockDescription, IgnoreOwn)) return false;
    FHeld.push_back(Idt);
    return true;
  }
  // By value: the identity may be one of the held ones, which the erasing moves.
  void Release(const TGrfIdt Idt) {
    for (std::size_t i = 0; i < FHeld.size(); ++i)
      if (FHeld[i] == Idt) {
        FHeld.erase(FHeld.begin() + static_cast<std::ptrdiff_t>(i));
        Ref<ILockMgr> locks = GrfLockMgr();
        if (locks && !locks->Release(FDb, FTable, Idt)) FFail(Idt, locks->LastMsg());
        return;
      }
  }
  void ReleaseAll() {
    while (!FHeld.empty()) Release(FHeld.front());
  }
  std::size_t Count() const { return FHeld.size(); }

private:
  std::string FDb, FTable;
  std::function<void(const TGrfIdt&, const std::string&)> FFail;
  std::vector<TGrfIdt> FHeld;
};

}  // namespace

bool TLayerGRF::DocumentsEditable(const std::string& DatabaseName, const std::string& TableName,
                                  std::string& Reason) {
  Reason.clear();
  const std::string links = TableName + "_Doc";
  if (Ref<IAscSyncNumbers> sync = GrfSyncNumbers()) return sync->SyncTableAccess(DatabaseName, links, false, Reason);
  // Without the synchronisation service the client's own answer for the documents module stands.
  Ref<IAsc> asc = TablesASC();
  if (!asc || asc->SyncTableAccess(DocumentsModuleNumber, links, true)) return true;
  Reason = "Tabulku dokumentace " + links + " nyní nelze měnit, je synchronizována.";
  return false;
}

Ref<ISelectFile> TLayerGRF::NewWorkObjectList() {
  Ref<ISelectFile> list = TSelectFile::Create();
  const Ref<IjivManager> jiv = TablesJIV();
  list->Assign(jiv ? jiv->DefaultSession() : std::string(), WorkDatabaseName(), WorkTableName(), WorkPassword(),
               false);
  return list;
}

void TLayerGRF::DocumentsEdit() {
  std::string why;
  if (FAppInterface && !FAppInterface->PrepareAction(dbaDocumentsEdit, why)) {
    AddProgressLine(false, why);
    return;
  }
  FWork->WorkRefresh();
  const std::string db = WorkDatabaseName();
  const std::string table = WorkTableName();
  const bool ignoreOwn = FGrfCfg && FGrfCfg->IgnoreOwnLock();
  Ref<ISelectFile> list = NewWorkObjectList();
  // A lock that cannot be released is told in a box naming the object.
  TDocLocks locks(db, table, [this, table](const TGrfIdt& Idt, const std::string& Msg) {
    ShowMessage(dtWRN, ObjectName(table, Idt) + " " + Msg);
  });
  // The run's result is not looked at: what was locked before an interruption stays in the list.
  FWork->WorkObjects(pmProgress, "Zamykání objektů pro editaci dokumentace", [&](const Ref<IGrfObject>& Obj) {
    std::string refusal;
    if (FAppInterface && !FAppInterface->AcceptObject(dbaDocumentsEdit, Obj, refusal)) {
      AddProgressLine(false, refusal);
      return;
    }
    if (!locks.Acquire(Obj->Idt(), ignoreOwn)) {
      Ref<ILockMgr> mgr = GrfLockMgr();
      AddProgressLine(false, Obj->ObjectName() + " " + (mgr ? mgr->LastMsg() : std::string()));
      return;
    }
    list->Insert(Obj->Idt(), 1.0);
  }, false);
  if (list->Count() == 0) {
    ShowMessage(dtWRN, "Nenalezeney žádné vhodné objekty pro editaci dokumentace");
    return;
  }
  std::string reason;
  const bool editable = DocumentsEditable(db, table, reason);
  if (!editable) AddProgressLine(false, reason);
  if (DocumentLinksOfSelection)
    DocumentLinksOfSelection(list, db, editable, WorkPassword(), table + "_Doc");
  else
    ShowMessage(dtWRN, NoDocumentBrowser);
  // The application takes note of the edited documents; every lock goes after it, and a
  // refusal or a failure of the application leaves none behind (the guard).
  if (FAppInterface) FAppInterface->BeginAction(dbaDocumentsEdit);
  try {
    std::vector<Ref<IGrfObject>> stored;
    list->ReadObjects(pmProgress, "Odemykání objektů po editaci dokumentace", "",
                      [&](const Ref<IGrfObject>& Obj) { stored.push_back(Obj->DuplicateGrf()); });
    for (const Ref<IGrfObject>& obj : stored) {
      Ref<IGrfObject> admin = obj;
      std::string refusal;
      if (FAppInterface && !FAppInterface->DbAdmin(dbaDocumentsEdit, admin, refusal)) ShowMessage(dtWRN, refusal);
      locks.Release(obj->Idt());
    }
    locks.ReleaseAll();
  } catch (...) {
    if (FAppInterface) FAppInterface->EndAction(dbaDocumentsEdit);
    throw;
  }
  if (FAppInterface) FAppInterface->EndAction(dbaDocumentsEdit);
}

void TLayerGRF::DocumentsEdit(const TGrfIdt& Idt, std::uint16_t DocumentTypes) {
  FWork->WorkRefresh();
  Ref<IGrfFile> file;
  if (!WorkFile(true, file) || !file) return;
  Ref<IGrfObject> obj = file->ObjectReadGrf(Idt);
  if (!obj) {
    ShowMessage(dtWRN, "Objetkt " + GrfIdtText(Idt) + " nenalezen");
    return;
  }
  std::string why;
  if (FAppInterface && !FAppInterface->AcceptObject(dbaDocumentsEdit, obj, why)) {
    ShowMessage(dtWRN, why);
    return;
  }
  const std::string db = file->FetchDatabaseName();
  const std::string table = file->FetchTableName();
  file = nullptr;
  TDocLocks locks(db, table, [this, obj](const TGrfIdt&, const std::string& Msg) {
    ShowMessage(dtWRN, obj->ObjectName() + " " + Msg);
  });
  if (!locks.Acquire(Idt, FGrfCfg && FGrfCfg->IgnoreOwnLock())) {
    Ref<ILockMgr> mgr = GrfLockMgr();
    ShowMessage(dtWRN, obj->ObjectName() + " " + (mgr ? mgr->LastMsg() : std::string()));
    return;
  }
  std::string reason;
  const bool editable = DocumentsEditable(db, table, reason);
  if (!editable) ShowMessage(dtWRN, reason);
  if (DocumentLinksOfObject)
    DocumentLinksOfObject(Idt, db, AllDocumentSites, DocumentTypes, ltGrf, editable, WorkPassword(), table + "_Doc");
  else
    ShowMessage(dtWRN, NoDocumentBrowser);
  Ref<IGrfObject> admin = obj;
  if (FAppInterface && !FAppInterface->DbAdmin(dbaDocumentsEdit, admin, why)) ShowMessage(dtWRN, why);
  locks.ReleaseAll();
}

void TLayerGRF::DocumentsShow() {
  std::string why;
  if (FAppInterface && !FAppInterface->PrepareAction(dbaDocumentsShow, why)) {
    ShowMessage(dtWRN, why);
    return;
  }
  FWork->WorkRefresh();
  Ref<ISelectFile> list = NewWorkObjectList();
  if (FAppInterface) FAppInterface->BeginAction(dbaDocumentsShow);
  try {
    FWork->WorkObjects(pmProgress, "Vybírání objektů pro zobrazení dokumentace", [&](const Ref<IGrfObject>& Obj) {
      std::string refusal;
      Ref<IGrfObject> admin = Obj;
      if (FAppInterface && (!FAppInterface->AcceptObject(dbaDocumentsShow, Obj, refusal) ||
                            !FAppInterface->DbAdmin(dbaDocumentsShow, admin, refusal))) {
        AddProgressLine(false, refusal);
        return;
      }
      list->Insert(Obj->Idt(), 1.0);
    }, false);
  } catch (...) {
    if (FAppInterface) FAppInterface->EndAction(dbaDocumentsShow);
    throw;
  }
  if (FAppInterface) FAppInterface->EndAction(dbaDocumentsShow);
  if (list->Count() == 0) {
    ShowMessage(dtWRN, "Nenalezeney žádné vhodné objekty pro zobrazení dokumentace");
    return;
  }
  if (DocumentLinksOfSelection)
    DocumentLinksOfSelection(list, WorkDatabaseName(), false, WorkPassword(), WorkTableName() + "_Doc");
  else
    ShowMessage(dtWRN, NoDocumentBrowser);
}

void TLayerGRF::DocumentsShow(const TGrfIdt& Idt, std::uint16_t DocumentTypes) {
  FWork->WorkRefresh();
  Ref<IGrfFile> file;
  if (!WorkFile(true, file) || !file) return;
  std::string error;
  Ref<IGrfObject> obj = file->ObjectReadGrf(Idt, error);
  if (!obj) {
    ShowMessage(dtERR, error);
    return;
  }
  std::string why;
  Ref<IGrfObject> admin = obj;
  if (FAppInterface && (!FAppInterface->AcceptObject(dbaDocumentsShow, obj, why) ||
                        !FAppInterface->DbAdmin(dbaDocumentsShow, admin, why))) {
    ShowMessage(dtWRN, why);
    return;
  }
  if (DocumentLinksOfObject)
    DocumentLinksOfObject(Idt, file->FetchDatabaseName(), AllDocumentSites, DocumentTypes, ltGrf, false,
                          WorkPassword(), file->FetchTableName() + "_Doc");
  else
    ShowMessage(dtWRN, NoDocumentBrowser);
}

void TLayerGRF::DocumentsBrw() {
  if (!ModuleEnabled(DocumentsModuleNumber)) return;
  const std::string db = ActiveDatabaseName();
  const std::string table = ActiveTableName();
  std::string reason;
  const bool editable = DocumentsEditable(db, table, reason);
  if (!editable && KeyedWarning) KeyedWarning("Dokumenty nelze editovat", "Dokumenty nelze editovat<br>" + reason);
  Ref<IGrfFile> file = ActiveFile(true);
  if (!file) return;
  if (!DocumentStore) {
    ShowMessage(dtWRN, NoDocumentBrowser);
    return;
  }
  // The store's browser asks about the objects its documents name in the file opened here.
  DocumentStore(
      "applic", db, [file](const TGrfIdt& Idt) { return file->ObjectExists(Idt); },
      [file](const TGrfIdt& Idt) { return file->ObjectReadGrf(Idt); }, editable, ActivePassword(), table + "_Doc");
}

bool TLayerGRF::Browser(std::uint8_t MinKind, std::uint8_t MaxKind, std::uint16_t MinLevel, std::uint16_t MaxLevel,
                        Ref<IGrfObject>& GrfObj) {
  GrfObj = nullptr;
  Ref<IGrfFile> file = ActiveFile(true);
  if (!file) return false;
  Ref<IjivDataSource> source = file->FetchDataSource();
  if (!source) return false;
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(source->GetRecordSize()), 0);
  if (rec.size() < sizeof(TGrfFileRecBuf)) rec.resize(sizeof(TGrfFileRecBuf), 0);
  const bool chosen = TGrfBrw::Select(source, GrfFileWizards, "GRF", "Grafický soubor", rec.data());
  const TGrfIdt idt = reinterpret_cast<const TGrfFileRecBuf*>(rec.data())->Idt();
  source->RecordNull(rec.data());
  if (!chosen) return false;
  Ref<IGrfObject> obj = QueryInterface<IGrfObject>(file->ObjectRead(idt));
  if (!obj) return true;
  // The caller asked for these kinds and levels: another object handed to it would be taken
  // for one of them.
  if (obj->Kind() < MinKind || obj->Kind() > MaxKind || obj->Level() < MinLevel || obj->Level() > MaxLevel) {
    ShowMessage(dtWRN, "Vybraný objekt " + obj->ObjectName() + " nepatří mezi požadované druhy a vrstvy!");
    return true;
  }
  obj->SetLayerType(ltGrf);
  obj->SetTable(file->FetchFullName());
  GrfObj = obj;
  return true;
}

}  // namespace korvi
