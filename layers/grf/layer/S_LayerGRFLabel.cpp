// The placement of labels by the user. For a new object the creation leaves its action bracket,
// its archive block and the work file open while the label mode runs, and the mode's callback
// closes them after it rewrote the object with its placed label. For the work objects the layer
// locks them, lets the user place the label of the last one with the others highlighted, and
// writes the placed label into every one of them as one block of the change archive.

#include <vector>

#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/S_LockFile.h"
#include "layers/grf/I_GrfLayerState.h"
#include "layers/grf/layer/S_LayerGRF.h"
#include "mapview/I_MapViewMgrs.h"
#include "mapview/T_MapWindow.h"
#include "modes/edit/O_GrfLabel.h"
#include "objects/I_ObjServices.h"
#include "selection/S_SelectFile.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

// The view modes a label placement ends before its own mode starts.
constexpr TOperatingModeTypes LabelViewModes =
    ModeBit(omGrfSelect) | ModeBit(omZoom) | ModeBit(omMoveView) | ModeBit(omRotateView) | ModeBit(omScaleView) |
    ModeBit(omSkewView) | ModeBit(omMeasureDistance) | ModeBit(omIdent) | ModeBit(omEquidistantLine) |
    ModeBit(omFollowContour) | ModeBit(omGeodetic) | ModeBit(omGrfTran) | ModeBit(omGrfAlign) | ModeBit(omVideo) |
    ModeBit(omStreetView) | ModeBit(omPanorama) | ModeBit(OmSetLocation);

IMapWindow* LabelActiveWindow() {
  Ref<IViewGUI> gui = ViewGUIMgr();
  IMapWindows* windows = gui ? gui->MapWindows() : nullptr;
  return windows ? windows->Active() : nullptr;
}

// The mode marks whether the text may be taken as "-1" or "0"; "true" and "1" are taken too, and
// anything else (no mark at all included) keeps the stored text.
bool AppDataTrue(const std::string& Value) { return Value == "-1" || Value == "1" || AnsiSameText(Value, "true"); }

}  // namespace

void TLayerGRF::PlaceLabel() {
  std::string why;
  if (FAppInterface && !FAppInterface->PrepareAction(dbaPlaceLabel, why)) {
    ShowMessage(dtWRN, why);
    return;
  }
  IMapWindow* window = LabelActiveWindow();
  if (!window) {
    ShowMessage(dtWRN, "Není aktivní mapové okno!");
    return;
  }
  // In a turned view the mode shows the label as the object turns it; another way of turning
  // labels would place it where the user does not see it.
  FWork->WorkRefresh();
  Ref<IMapProjection> pr = window->GetProjection();
  Ref<IGrfFileCfg> fileCfg = WorkFileCfg();
  if (pr && pr->Rotation() != 0 && fileCfg && fileCfg->ObjectCfg().SymbolRotation != srObject) {
    ShowMessage(dtWRN, "Nelze editovat popisku v natočeném výřezu, když je změněn způsob natáčení popisek!");
    return;
  }
  const std::string db = WorkDatabaseName();
  const std::string table = WorkTableName();
  Ref<ILockMgr> locks = GrfLockMgr();
  const bool ignoreOwn = FGrfCfg && FGrfCfg->IgnoreOwnLock();
  if (WorkCount() == 1 && locks && !locks->Unlocked(db, table, WorkFirstIdt(), ignoreOwn)) {
    ShowMessage(dtWRN, ObjectName(table, WorkFirstIdt()) + " " + locks->LastMsg());
    return;
  }
  FModeObjects = TSelectFile::Create();
  const Ref<IjivManager> jiv = TablesJIV();
  FModeObjects->Assign(jiv ? jiv->DefaultSession() : std::string(), db, table, WorkPassword(), false);
  FLabelTranObj = nullptr;
  int locked = 0;
  auto stop = [&] {
    UnlockModeObjects();
    FModeObjects = nullptr;
    FLabelTranObj = nullptr;
  };
  try {
    FWork->WorkObjects(pmProgress, "Zamykám objekty", [&](const Ref<IGrfObject>& Obj) {
      std::string refusal;
      if (FAppInterface && !FAppInterface->AcceptObject(dbaPlaceLabel, Obj, refusal)) {
        AddProgressLine(false, refusal);
        return;
      }
      if (locks && !locks->Acquire(db, table, Obj->Idt(), "umístění textové popisky", ignoreOwn)) {
        AddProgressLine(false, ObjectName(Obj) + " " + locks->LastMsg());
        return;
      }
      FModeObjects->Insert(Obj->Idt(), 1.0);
      ++locked;
      // The reader hands its objects over one by one; the last locked is kept.
      FLabelTranObj = Obj->DuplicateGrf();
      FLabelTranObj->SetLayerType(ltGrf);
      FLabelTranObj->SetTable(Obj->Table());
    }, false);
  } catch (...) {
    stop();
    throw;
  }
  if (locked == 0 || !FLabelTranObj) {
    stop();
    return;
  }
  FLabelTranObj->SetLabelDraw(true);
  Ref<IMapOMD> omd = ViewOMD();
  Ref<IOMGrfLabelEdit> mode;
  if (omd && omd->ModesDeactivate(LabelViewModes) && omd->ModeActivate(omGrfLabel, dbaPlaceLabel))
    mode = QueryInterface<IOMGrfLabelEdit>(omd->RunningActiveMode());
  if (!mode) {
    // Whatever stopped the command, no lock it took stays behind.
    stop();
    RedrawSelect();
    return;
  }
  Ref<TLayerGRF> self(this);
  mode->SetGrfObject(FLabelTranObj);
  mode->PutCallBack([self](TDBAction A, bool Ok, const Ref<IGrfObject>& O) { self->PlaceLabelDone(A, Ok, O); });
  const std::int32_t theme = FGrfCfg ? FGrfCfg->ActiveLabelTheme() : 0;
  const bool levelAllows = FAppInterface && FAppInterface->GetLevel(FLabelTranObj->Level()).AllowEditLabelText;
  // Text of a label theme of the application's own is the application's, not the user's; nor is
  // one text typed for several objects.
  mode->SetAllowEditText(locked == 1 && levelAllows && !FAppInterface->GetLabelThemeExists(theme));
  mode->SetModeObjects(FModeObjects);
  JustEditedObjectAdd(FLabelTranObj->Idt());
  // The mode alone shows the object whose label is placed.
  FLabelTranObj->SetBodyDraw(false);
  FLabelTranObj->SetLabelDraw(true);
  RedrawMapWindows();
}

void TLayerGRF::PlaceLabelDone(TDBAction, bool Ok, const Ref<IGrfObject>& Obj) {
  JustEditedObjectClear();
  Ref<ISelectFile> objects = std::move(FModeObjects);
  FModeObjects = nullptr;
  FLabelTranObj = nullptr;
  Ref<ILockMgr> locks = GrfLockMgr();
  const std::string db = WorkDatabaseName();
  const std::string table = WorkTableName();
  Ref<IGrfFile> file;
  if (Ok && Obj && objects) WorkFile(true, file);
  if (file) {
    const std::int32_t theme = FGrfCfg ? FGrfCfg->ActiveLabelTheme() : 0;
    const bool takeText = AppDataTrue(Obj->GetAppData("AllowEditLabelText"));
    Ref<IArchiveMgr> archive = TablesArchive();
    if (archive) archive->MemoryBegin("editace textové popisky", db);
    if (FAppInterface) FAppInterface->BeginAction(dbaPlaceLabel);
    auto end = [&] {
      if (FAppInterface) FAppInterface->EndAction(dbaPlaceLabel);
      if (archive) archive->MemoryEnd();
    };
    // A release that fails is reported; the object counts as handled either way.
    auto release = [&](const Ref<IGrfObject>& O) {
      if (locks && !locks->Release(db, table, O->Idt())) AddProgressLine(false, ObjectName(O) + " " + locks->LastMsg());
    };
    try {
      // Read first, written after: the selection's reading joins the very table being written.
      std::vector<Ref<IGrfObject>> stored;
      objects->ReadObjects(pmProgress, "umísťuji popisku", "",
                           [&](const Ref<IGrfObject>& O) { stored.push_back(O); });
      for (const Ref<IGrfObject>& Stored : stored) {
        Ref<IGrfObject> copy = Stored->DuplicateGrf();
        copy->SetLayerType(ltGrf);
        copy->SetTable(Stored->Table());
        if (takeText) copy->SetLabelText(theme, Obj->GetLabelText(theme));
        copy->SetLabelMove(theme, Obj->GetLabelMove(theme));
        copy->SetLabelRotation(theme, Obj->GetLabelRotation(theme));
        copy->SetLabelShow(theme, Obj->GetLabelShow(theme));
        copy->SetLabelDisplay(Obj->LabelDisplay());
        std::string refusal;
        if (FAppInterface && !FAppInterface->DbAdmin(dbaPlaceLabel, copy, refusal)) {
          AddProgressLine(true, refusal);
          release(Stored);
          continue;
        }
        if (copy && !file->ObjectReplace(copy, true)) AddProgressLine(true, ObjectName(copy) + " nelze zapsat!");
        release(copy ? copy : Stored);
      }
    } catch (...) {
      end();
      // Objects the run did not reach keep no lock of it.
      FModeObjects = objects;
      UnlockModeObjects();
      FModeObjects = nullptr;
      throw;
    }
    end();
  }
  // Cancelled, or objects the writing did not reach: their locks go.
  FModeObjects = objects;
  UnlockModeObjects();
  FModeObjects = nullptr;
  RedrawMapWindows();
  RedrawSelect();
}

void TLayerGRF::UnlockModeObjects() {
  Ref<ILockMgr> locks = GrfLockMgr();
  if (!FModeObjects || !locks) return;
  const std::string db = WorkDatabaseName();
  const std::string table = WorkTableName();
  FModeObjects->ReadIdts(pmProgress, "Odemykám objekty", "", [&](const TGrfIdt& Idt, double) {
    TLockRec rec{};
    const bool held = locks->Info(db, table, Idt, rec) == ltTemporary;
    // The record's texts live in the access layer's slots until they are cleared.
    rec.TableName.Clear();
    rec.Description.Clear();
    if (held && !locks->Release(db, table, Idt)) AddProgressLine(false, ObjectName(table, Idt) + " " + locks->LastMsg());
  });
}

bool TLayerGRF::LabelPlaceStart(TDBAction Action, const Ref<IGrfObject>& Obj, const Ref<IGrfFile>& Table) {
  if (!Obj || !Table || !FAppInterface) return false;
  const TGrfAppLevelRec rec = FAppInterface->GetLevel(Obj->Level());
  const std::int32_t theme = FGrfCfg ? FGrfCfg->ActiveLabelTheme() : 0;
  if (rec.TextLabel != tlUser || Obj->GetLabelText(theme).empty()) return false;
  Ref<IMapOMD> omd = ViewOMD();
  if (!omd) return false;
  Obj->SetLabelDraw(false);
  Ref<ILockMgr> locks = GrfLockMgr();
  if (locks && !locks->Acquire(WorkDatabaseName(), WorkTableName(), Obj->Idt(), "umístění textové popisky",
                               FGrfCfg && FGrfCfg->IgnoreOwnLock())) {
    ShowMessage(dtWRN, Obj->ObjectName() + " " + locks->LastMsg());
    return false;
  }
  if (!omd->ModeActivate(omGrfLabel, Action)) {
    if (locks) locks->Release(WorkDatabaseName(), WorkTableName(), Obj->Idt());
    return false;
  }
  Ref<IOMGrfLabelEdit> mode = QueryInterface<IOMGrfLabelEdit>(omd->RunningActiveMode());
  if (!mode) return false;
  FLabelTranGrf = Table;
  mode->SetGrfObject(Obj);
  mode->PutCallBack([this](TDBAction A, bool Ok, const Ref<IGrfObject>& O) { LabelPlaceCreate(A, Ok, O); });
  // Text of a label theme of the application's own is the application's, not the user's.
  mode->SetAllowEditText(rec.AllowEditLabelText && !FAppInterface->GetLabelThemeExists(theme));
  // The normal drawing leaves the object out while the mode shows it.
  JustEditedObjectAdd(Obj->Idt());
  return true;
}

void TLayerGRF::LabelPlaceCreate(TDBAction Action, bool, const Ref<IGrfObject>& Obj) {
  Ref<IGrfFile> table = std::move(FLabelTranGrf);
  FLabelTranGrf = nullptr;
  JustEditedObjectClear();
  if (table && Obj) {
    // Confirmed or cancelled: the object is stored as the mode hands it back.
    if (!table->ObjectReplace(Obj, true)) {
      ShowMessage(dtERR, "Umístění popisky nelze uložit. Objekt nelze zapsat. (" + table->FetchLastErrorStr() + ")");
    } else {
      if (Ref<ILockMgr> locks = GrfLockMgr())
        if (!locks->Release(WorkDatabaseName(), WorkTableName(), Obj->Idt()))
          ShowMessage(dtERR, ObjectName(Obj) + " " + locks->LastMsg());
      Obj->SetLabelDraw(true);
      RedrawMapWindows();
    }
  }
  if (FAppInterface) FAppInterface->EndAction(Action);
  if (Ref<IArchiveMgr> archive = TablesArchive()) archive->MemoryEnd();
}

}  // namespace korvi
