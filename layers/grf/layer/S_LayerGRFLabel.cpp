// The placement of a new object's label by the user: the creation leaves its action bracket, its
// archive block and the work file open while the label mode runs, and the mode's callback closes
// them after it rewrote the object with its placed label.

#include "dbaccess/tables/I_TableMgrs.h"
#include "dbaccess/tables/S_LockFile.h"
#include "layers/grf/I_GrfLayerState.h"
#include "layers/grf/layer/S_LayerGRF.h"
#include "mapview/I_MapViewMgrs.h"
#include "modes/edit/O_GrfLabel.h"

namespace korvi {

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
