// The duplication of the work objects by the vector layer: the objects are handed to the
// transformation mode in its duplicating form; when the user confirms their placement, every copy
// gets a new identity and its record from the application and is written into the work file, all
// as one step of the change archive. The source objects stay as they are.
#include <functional>

#include "base/R_Geom.h"
#include "dbaccess/tables/S_LockFile.h"
#include "layers/grf/I_GrfLayerState.h"
#include "layers/grf/layer/S_LayerGRF.h"
#include "layers/grf/layer/S_LayerGRFPlace.h"
#include "modes/edit/O_GrfTran.h"
#include "objects/I_ObjServices.h"
#include "ui/R_Progress.h"

namespace korvi {

namespace {

// Runs on every way out unless dismissed.
class TDupExit {
public:
  explicit TDupExit(std::function<void()> Run) : FRun(std::move(Run)) {}
  ~TDupExit() {
    if (FRun) FRun();
  }
  TDupExit(const TDupExit&) = delete;
  TDupExit& operator=(const TDupExit&) = delete;

private:
  std::function<void()> FRun;
};

}  // namespace

void TLayerGRF::Duplicate() {
  std::string why;
  if (FAppInterface && !FAppInterface->PrepareAction(dbaDuplicate, why)) {
    ShowMessage(dtWRN, why);
    return;
  }
  FWork->WorkRefresh();
  if (!WorkFile(true, FTranGrf) || !FTranGrf) return;
  FTranDoc = WorkDocumentLinkFile();
  FTranObjs = MakeRef<TMapObjects>();
  FTranCfg = TGrfDrawCfg{};
  GetDrawCfg("", WorkTable(), FTranCfg);
  const float angle = grfplace::ViewAngle();
  FTranRect = TMapRectF{{}, {}, angle};
  const TJivFullName table = WorkTable();
  TReadResult r = lrError;
  try {
    r = FWork->WorkObjects(pmProgress, "Inicializuji objekty", [&](const Ref<IGrfObject>& Obj) {
      std::string refusal;
      if (FAppInterface && !FAppInterface->AcceptObject(dbaDuplicate, Obj, refusal)) {
        AddProgressLine(false, refusal);
        return;
      }
      // The reader reuses its objects: the mode gets copies.
      Ref<IGrfObject> kept = Obj->DuplicateGrf();
      kept->SetLayerType(ltGrf);
      kept->SetTable(table);
      FTranObjs->Add(kept);
      FTranRect = MapRectUnion(FTranRect, grfplace::ObjectRect(kept, FTranCfg, angle));
    }, false);
  } catch (...) {
    FTranObjs = nullptr;
    FTranGrf = nullptr;
    FTranDoc = nullptr;
    throw;
  }
  Ref<IMapOMD> omd = ViewOMD();
  Ref<IOMGrfTran> mode;
  if (r == lrOK && FTranObjs->Count() > 0 && omd && omd->ModesDeactivate(grfplace::ViewModes) &&
      omd->ModeActivate(omGrfTran, dbaDuplicate))
    mode = QueryInterface<IOMGrfTran>(omd->GetRunningMode(omGrfTran));
  if (!mode) {
    // Nothing is locked for a duplication: what the command held simply goes.
    FTranObjs = nullptr;
    FTranGrf = nullptr;
    FTranDoc = nullptr;
    return;
  }
  mode->SetTranMode(tmDuplicate);
  Ref<TLayerGRF> self(this);
  mode->PutCallBack([self](TDBAction A, bool Ok, const TTransformation& T) { self->DuplicateSave(A, Ok, T); });
  mode->Assign(FTranObjs, FTranCfg, FTranRect);
  mode->SetAllowAcceptObject(true);
  RedrawSelect();
}

TGrfIdt TLayerGRF::DuplicateDocLinks(const TGrfIdt& Source, const Ref<IGrfObject>& Copy) {
  if (!FTranDoc || (FAppInterface && !FAppInterface->GetActionLevelPermited(dbaDocumentsEdit, Copy->Level())))
    return {};
  const int count = FTranDoc->CountDocs(Source);
  if (count <= 0) return {};
  if (!DocQuestion || !DocQuestion("CopyDocLinks", "Zduplikovat připojené dokumenty (" + std::to_string(count) + " )?"))
    return {};
  const TGrfIdt target = Copy->Idt();
  if (FTranDoc->CopyDocLinks(Source, target)) return target;
  AddProgressLine(true, ObjectName(Copy) + " chyba při kopírování dokumentace!");
  // What was copied before the failure goes too.
  FTranDoc->DeleteDocLinks(target);
  return {};
}

void TLayerGRF::DuplicateSave(TDBAction Action, bool Ok, const TTransformation& Tran) {
  TDupExit release([this] {
    FTranObjs = nullptr;
    FTranCfg = TGrfDrawCfg{};
    FTranGrf = nullptr;
    FTranDoc = nullptr;
    RedrawMapWindows();
    RedrawSelect();
  });
  if (!Ok || !FTranGrf || !FTranObjs) return;
  Ref<ISelectFile> sel = SelectFile();
  if (sel) sel->Clear();
  if (FAppInterface) FAppInterface->ActionObjectsSort(FTranObjs);
  const std::string db = FTranGrf->FetchDatabaseName();
  Ref<IArchiveMgr> archive = TablesArchive();
  if (archive) archive->MemoryBegin("duplikovat", db);
  if (FAppInterface) FAppInterface->BeginAction(dbaDuplicate);
  TDupExit close([&] {
    if (FAppInterface) FAppInterface->EndAction(dbaDuplicate);
    if (archive) archive->MemoryEnd();
  });
  FTranObjs->ForObjects(pmProgress, "Duplikuji objekty", [&](const Ref<IMapObject>& M) {
    Ref<IGrfObject> obj = QueryInterface<IGrfObject>(M);
    if (!obj) return;
    const TGrfIdt source = obj->Idt();
    obj->Transformation(Tran);
    obj->IdtHistoryClear();
    obj->SetAppData("OldSpecif", std::to_string(obj->Specif()));
    obj->SetAppData("OldNumber", std::to_string(obj->Number()));
    std::string why;
    if (FAppInterface) {
      if (!FAppInterface->MakeNewIdt(dbaDuplicate, obj, why)) {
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
    // The links copied to a copy that is then not written go again: no link names an object
    // that does not exist.
    const TGrfIdt copied = DuplicateDocLinks(source, obj);
    auto dropLinks = [&] {
      if (copied.Kind != 0 && !FTranDoc->DeleteDocLinks(copied))
        AddProgressLine(true, ObjectName(obj) + " chyba při mazání dokumentace!");
    };
    Ref<IGrfObject> written = obj;
    if (FAppInterface && !FAppInterface->DbAdmin(dbaDuplicate, written, why)) {
      AddProgressLine(false, why);
      dropLinks();
      return;
    }
    if (!written) written = obj;
    // The carriers were the application's while it numbered and recorded the copy.
    written->SetAppData("OldSpecif", "");
    written->SetAppData("OldNumber", "");
    if (!FTranGrf->ObjectInsert(written, true)) {
      AddProgressLine(true, ObjectName(written) + " nelze zapsat!");
      dropLinks();
      return;
    }
    if (sel) sel->Insert(written->Idt(), 1.0);
  });
  (void)Action;
}

}  // namespace korvi
