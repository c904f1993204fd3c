// The clipboard of graphic objects of the vector layer: Copy and Cut put the work objects on the
// system clipboard as an object list (with the layer's marker when some of them may go back into
// their own levels); a paste reads the list, lets the user place it in the transformation mode's
// duplicating form and, confirmed, writes every object under a new identity with its record, all
// as one step of the change archive. A cut deletes only what the clipboard holds: when the
// clipboard cannot be written nothing is deleted.
#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <functional>

#include "base/R_Conv.h"
#include "base/R_Geom.h"
#include "dbaccess/tables/S_LockFile.h"
#include "layers/grf/I_GrfLayerState.h"
#include "layers/grf/layer/S_LayerGRF.h"
#include "layers/grf/layer/S_LayerGRFPlace.h"
#include "modes/edit/O_GrfTran.h"
#include "objects/I_ObjServices.h"
#include "objects/R_GrfStream.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "ui/R_Progress.h"

namespace korvi {

namespace {

class TClipExit {
public:
  explicit TClipExit(std::function<void()> Run) : FRun(std::move(Run)) {}
  ~TClipExit() {
    if (FRun) FRun();
  }
  TClipExit(const TClipExit&) = delete;
  TClipExit& operator=(const TClipExit&) = delete;

private:
  std::function<void()> FRun;
};

std::string KindNameOf(int Kind) {
  const std::string name = DroKindName(Kind);
  return name.empty() ? "???" : name;
}

bool Drawable(int Kind) { return Kind >= 1 && Kind <= 9; }

// The carriers of values between the commands and the application: never stored.
void ClearCarriers(const Ref<IGrfObject>& Obj) {
  for (const char* key : {"OldSpecif", "OldNumber", "OldLevel", "Documents"}) Obj->SetAppData(key, "");
}

}  // namespace

bool TLayerGRF::AnyAppPasteObject(const Ref<IMapObjects>& Objects) {
  if (!Objects || !FAppInterface) return false;
  for (int i = 0; i < Objects->Count(); ++i) {
    Ref<IMapObject> obj = Objects->GetObject(i);
    if (!obj || obj->Idt().Level == 0) continue;
    if (FAppInterface->GetLevel(obj->Idt().Level).PermitActions.test(dbaAppPaste)) return true;
  }
  return false;
}

bool TLayerGRF::WriteClipboard(const Ref<IMapObjects>& Clip) {
  auto* list = dynamic_cast<TMapObjects*>(Clip.get());
  if (!list || !QGuiApplication::instance()) return false;
  std::vector<std::uint8_t> bytes;
  TGrfWriter w(bytes);
  if (!list->SaveToStreamData(w)) return false;
  auto* mime = new QMimeData;
  mime->setData(QString::fromStdString(TMapObjects::ClipFormat()),
                QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
  if (AnyAppPasteObject(Clip)) mime->setData(QString::fromStdString(ClipFormat()), QByteArray());
  QClipboard* board = QGuiApplication::clipboard();
  board->setMimeData(mime);
  // A clipboard another program holds may refuse the data: what it holds now tells.
  const QMimeData* now = board->mimeData();
  return now && now->hasFormat(QString::fromStdString(TMapObjects::ClipFormat()));
}

// --- copy and cut -----------------------------------------------------------------------------------

void TLayerGRF::Copy() {
  std::string why;
  if (FAppInterface && !FAppInterface->PrepareAction(dbaCopy, why)) {
    ShowMessage(dtWRN, why);
    return;
  }
  FWork->WorkRefresh();
  Ref<IMapObjects> clip = MakeRef<TMapObjects>();
  const TJivFullName table = WorkTable();
  // The copies carry their documents to the clipboard; the object table itself is not opened.
  Ref<IDocumentLinkFile> docs = WorkDocumentLinkFile();
  if (FAppInterface) FAppInterface->BeginAction(dbaCopy);
  TReadResult r = lrError;
  {
    TClipExit end([&] {
      if (FAppInterface) FAppInterface->EndAction(dbaCopy);
    });
    r = FWork->WorkObjects(pmProgress, "Kopírování objektů", [&](const Ref<IGrfObject>& Obj) {
      std::string refusal;
      if (FAppInterface && !FAppInterface->AcceptObject(dbaCopy, Obj, refusal)) {
        AddProgressLine(false, refusal);
        return;
      }
      Ref<IGrfObject> copy = Obj->DuplicateGrf();
      copy->SetLayerType(ltGrf);
      copy->SetTable(table);
      if (FAppInterface && !FAppInterface->DbAdmin(dbaCopy, copy, refusal)) {
        AddProgressLine(false, refusal);
        return;
      }
      if (!copy) return;
      copy->SetAppData("Documents", docs ? docs->ReadClips(Obj->Idt()) : std::string());
      clip->Add(copy);
    }, false);
  }
  if (r == lrError) ShowMessage(dtERR, "Chyba při kopírování objektů!");
  if (!WriteClipboard(clip)) ShowMessage(dtERR, "Objekty nelze zapsat do schránky!");
}

void TLayerGRF::Cut() {
  std::string why;
  if (FAppInterface && !FAppInterface->PrepareAction(dbaCut, why)) {
    ShowMessage(dtWRN, why);
    return;
  }
  const int count = WorkCount();
  const std::string question =
      count == 1 ? "Vyjmout objekt " + ObjectName(WorkTableName(), WorkFirstIdt()) + " a přesunout jej do schránky?"
                 : "Vyjmout vybrané objekty a přesunout je do schránky (" + FormatNumber(count, 0, false) + ")?";
  if (!Confirm || !Confirm("Tvorba/editace\\Vyjmutí vybraných objektů", question)) return;
  if (!WorkFile(true, FTranGrf) || !FTranGrf) return;
  FTranDoc = WorkDocumentLinkFile();
  TClipExit release([this] {
    FTranGrf = nullptr;
    FTranDoc = nullptr;
  });
  const std::string db = FTranGrf->FetchDatabaseName();
  const std::string tableName = FTranGrf->FetchTableName();
  const TJivFullName table = WorkTable();
  Ref<ILockMgr> locks = GrfLockMgr();
  const bool ignoreOwn = FGrfCfg && FGrfCfg->IgnoreOwnLock();
  // First what may go: accepted by the application and locked by nobody.
  Ref<IMapObjects> candidates = MakeRef<TMapObjects>();
  const TReadResult r = FWork->WorkObjects(pmProgress, "Vyjmutí objektů", [&](const Ref<IGrfObject>& Obj) {
    std::string refusal;
    if (FAppInterface && !FAppInterface->AcceptObject(dbaCut, Obj, refusal)) {
      AddProgressLine(false, refusal);
      return;
    }
    if (locks && !locks->Unlocked(db, tableName, Obj->Idt(), ignoreOwn)) {
      AddProgressLine(false, ObjectName(Obj) + " " + locks->LastMsg());
      return;
    }
    Ref<IGrfObject> copy = Obj->DuplicateGrf();
    copy->SetLayerType(ltGrf);
    copy->SetTable(table);
    // The documents go with the object to the clipboard before its links are deleted.
    copy->SetAppData("Documents", FTranDoc ? FTranDoc->ReadClips(Obj->Idt()) : std::string());
    candidates->Add(copy);
  }, false);
  if (r == lrError) {
    ShowMessage(dtERR, "Chyba v cyklu při vyjmutí objektů!");
    return;
  }
  if (r != lrOK) return;
  // The clipboard first: should it refuse the objects, none of them is deleted.
  if (!WriteClipboard(candidates)) {
    ShowMessage(dtERR, "Objekty nelze zapsat do schránky, nic nebylo vyjmuto!");
    return;
  }
  Ref<IMapObjects> clip = MakeRef<TMapObjects>();
  Ref<IArchiveMgr> archive = TablesArchive();
  if (archive) archive->MemoryBegin("vyjmout do schránky", db);
  if (FAppInterface) FAppInterface->BeginAction(dbaCut);
  {
    TClipExit close([&] {
      if (FAppInterface) FAppInterface->EndAction(dbaCut);
      if (archive) archive->MemoryEnd();
    });
    Ref<IjivDatabase> database = FWork->WorkDatabase();
    candidates->ForObjects(pmProgress, "Vyjmutí objektů", [&](const Ref<IMapObject>& M) {
      Ref<IGrfObject> copy = QueryInterface<IGrfObject>(M);
      if (!copy) return;
      const TGrfIdt idt = copy->Idt();
      const std::string name = ObjectName(copy);
      // The record, the links and the object go together or not at all.
      const bool own = database && !database->TransactionInProgress() && database->TransactionStart(false);
      auto fail = [&](const std::string& Line) {
        if (own) database->TransactionRollback();
        AddProgressLine(false, Line);
      };
      std::string refusal;
      Ref<IGrfObject> admin = copy;
      if (FAppInterface && !FAppInterface->DbAdmin(dbaCut, admin, refusal)) return fail(refusal);
      if (FTranDoc && !FTranDoc->DeleteDocLinks(idt)) return fail(name + " chyba při mazání dokumentace!");
      if (!FTranGrf->ObjectDelete(idt)) return fail(name + " se nepodařilo smazat!");
      if (own && !database->TransactionCommit()) {
        AddProgressLine(false, name + " se nepodařilo smazat!");
        return;
      }
      clip->Add(copy);
    });
  }
  // What stayed in the file leaves the clipboard too, so that a paste does not double it.
  if (clip->Count() != candidates->Count()) WriteClipboard(clip);
  if (Ref<ISelectFile> sel = SelectFile()) sel->Clear();
  FWork->WorkUpdate();
  RedrawMapWindows();
  RedrawSelect();
}

// --- paste ------------------------------------------------------------------------------------------

void TLayerGRF::PasteDocuments(const Ref<IGrfObject>& Obj, const std::string& Documents) {
  const std::string name = Obj->ObjectName();
  std::vector<std::string> skipped;
  if (!FTranDoc->PasteClips(Obj->Idt(), Documents, skipped))
    AddProgressLine(true, "Dokumentace " + name + " se nepodařilo připojit!");
  // A document of a store the work file does not reach stays where it is; the object is pasted
  // without it.
  for (const std::string& doc : skipped)
    AddProgressLine(false, "Dokumentace " + name + ": dokument " + doc + " není v úložištích souboru");
}

void TLayerGRF::AppPaste() { Paste(dbaAppPaste); }

void TLayerGRF::GrfPaste() { Paste(dbaGrfPaste); }

void TLayerGRF::Paste(TDBAction Action) {
  std::string why;
  if (FAppInterface && !FAppInterface->PrepareAction(Action, why)) {
    ShowMessage(dtWRN, why);
    return;
  }
  FWork->WorkRefresh();
  if (!WorkFile(true, FTranGrf) || !FTranGrf) return;
  FTranDoc = WorkDocumentLinkFile();
  // Until the mode holds the objects, any way out lets the command's tables go.
  bool started = false;
  TClipExit release([&] {
    if (started) return;
    FTranObjs = nullptr;
    FTranGrf = nullptr;
    FTranDoc = nullptr;
  });
  const std::string tableName = FTranGrf->FetchTableName();
  Ref<INVLevels> levels = WorkLevelObj();
  if (!levels) {
    ShowMessage(dtERR, "V aktivním grafickém souboru není objekt vrstev!");
    return;
  }
  std::uint16_t activeLevel = 0;
  if (Action == dbaGrfPaste) {
    Ref<IGrfFileCfg> fc = WorkFileCfg();
    activeLevel = fc ? fc->ActiveLevel() : 0;
    if (!levels->GetLevelExists(activeLevel)) {
      ShowMessage(dtERR, "Vrstva " + std::to_string(activeLevel) + " +  neexistuje v souboru " + tableName + "!");
      return;
    }
  }
  Ref<IMapOMD> omd = ViewOMD();
  if (!omd || !omd->ModesDeactivate(grfplace::ViewModes)) return;
  Ref<IMapObjects> clip = MakeRef<TMapObjects>();
  std::string readError;
  if (!clip->PasteFromClipBoard(readError)) {
    ShowMessage(dtERR, readError);
    return;
  }
  FTranObjs = MakeRef<TMapObjects>();
  FTranCfg = TGrfDrawCfg{};
  GetDrawCfg("", WorkTable(), FTranCfg);
  const float angle = grfplace::ViewAngle();
  FTranRect = TMapRectF{{}, {}, angle};
  const TJivFullName table = WorkTable();
  const bool activeKnown = Action == dbaGrfPaste && FAppInterface && FAppInterface->GetLevelExists(activeLevel);
  const TGrfAppLevelRec activeRec = activeKnown ? FAppInterface->GetLevel(activeLevel) : TGrfAppLevelRec{};
  ProgressStart(pmProgress, clip->Count(), "Vkládání objektů", "Chcete skutečně přerušit průběh?");
  {
    TClipExit done([] { ProgressDone(); });
    for (int i = 0; i < clip->Count(); ++i) {
      ProgressIncrement();
      if (ProgressInterrupted()) return;
      Ref<IGrfObject> obj = QueryInterface<IGrfObject>(clip->GetObject(i));
      if (!obj || !Drawable(obj->Kind())) continue;
      obj->SetLayerType(ltGrf);
      obj->SetTable(table);
      if (Action == dbaAppPaste) {
        if (!levels->GetLevelExists(obj->Level())) {
          AddProgressLine(true, "Vrstva " + std::to_string(obj->Level()) + " +  neexistuje v souboru " + tableName + "!");
          return;
        }
      } else {
        if (activeKnown && (obj->Kind() > 15 || !KindIn(activeRec.Kinds, obj->Kind()))) {
          AddProgressLine(false, "Do aktivní vrstvy není povoleno vložit druh " + KindNameOf(obj->Kind()));
          continue;
        }
        obj->SetAppData("OldLevel", std::to_string(obj->Level()));
        obj->SetLevel(activeLevel);
      }
      if (FAppInterface && !FAppInterface->AcceptObject(Action, obj, why)) {
        AddProgressLine(false, why);
        continue;
      }
      FTranRect = MapRectUnion(FTranRect, grfplace::ObjectRect(obj, FTranCfg, angle));
      FTranObjs->Add(obj);
    }
  }
  if (FTranObjs->Count() == 0) return;
  if (!omd->ModeActivate(omGrfTran, Action)) return;
  Ref<IOMGrfTran> mode = QueryInterface<IOMGrfTran>(omd->GetRunningMode(omGrfTran));
  if (!mode) return;
  mode->SetTranMode(tmDuplicate);
  Ref<TLayerGRF> self(this);
  mode->PutCallBack([self](TDBAction A, bool Ok, const TTransformation& T) { self->PasteSave(A, Ok, T); });
  mode->Assign(FTranObjs, FTranCfg, FTranRect);
  mode->SetAllowAcceptObject(true);
  started = true;
  RedrawSelect();
}

void TLayerGRF::AppPasteSave(TDBAction, bool Ok, const TTransformation& Tran) { PasteSave(dbaAppPaste, Ok, Tran); }

void TLayerGRF::GrfPasteSave(TDBAction, bool Ok, const TTransformation& Tran) { PasteSave(dbaGrfPaste, Ok, Tran); }

void TLayerGRF::PasteSave(TDBAction Action, bool Ok, const TTransformation& Tran) {
  TClipExit release([this] {
    FTranObjs = nullptr;
    FTranCfg = TGrfDrawCfg{};
    FTranGrf = nullptr;
    FTranDoc = nullptr;
    RedrawMapWindows();
    RedrawSelect();
  });
  if (!Ok || !FTranGrf || !FTranObjs) return;
  if (FAppInterface) FAppInterface->ActionObjectsSort(FTranObjs);
  Ref<IArchiveMgr> archive = TablesArchive();
  if (archive) archive->MemoryBegin("vložit ze schránky", FTranGrf->FetchDatabaseName());
  if (FAppInterface) FAppInterface->BeginAction(Action);
  TClipExit close([&] {
    if (FAppInterface) FAppInterface->EndAction(Action);
    if (archive) archive->MemoryEnd();
  });
  Ref<ISelectFile> sel = SelectFile();
  if (sel) sel->Clear();
  const TJivFullName table = WorkTable();
  FTranObjs->ForObjects(pmProgress, "Vkládání objektů", [&](const Ref<IMapObject>& M) {
    Ref<IGrfObject> obj = QueryInterface<IGrfObject>(M);
    if (!obj || !Drawable(obj->Kind())) return;
    obj->SetLayerType(ltGrf);
    obj->SetTable(table);
    obj->Transformation(Tran);
    obj->SetAppData("OldSpecif", std::to_string(obj->Specif()));
    obj->SetAppData("OldNumber", std::to_string(obj->Number()));
    std::string why;
    if (FAppInterface) {
      if (!FAppInterface->MakeNewIdt(Action, obj, why)) {
        AddProgressLine(false, why);
        return;
      }
    } else {
      const std::int32_t n = FTranGrf->UniqueIdtNumber(obj->Idt(), why);
      if (n == 0) {
        AddProgressLine(false, why);
        return;
      }
      obj->SetNumber(n);
    }
    Ref<IGrfObject> written = obj;
    if (FAppInterface && !FAppInterface->DbAdmin(Action, written, why)) {
      AddProgressLine(false, why);
      return;
    }
    if (!written) written = obj;
    const std::string documents = written->GetAppData("Documents");
    ClearCarriers(written);
    if (!FTranGrf->ObjectInsert(written, true)) {
      AddProgressLine(true, "Objekt " + ObjectName(written) + " se nepodařilo zapsat!");
      return;
    }
    if (FTranDoc && !documents.empty() &&
        (!FAppInterface || FAppInterface->GetActionLevelPermited(dbaDocumentsEdit, written->Level())))
      PasteDocuments(written, documents);
    if (sel) sel->Insert(written->Idt(), 1.0);
  });
}

}  // namespace korvi
