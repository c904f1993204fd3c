// The graphic editing of one stored object by the vector layer: the first work object is read,
// locked and handed to the editing mode of its kind; when the mode ends the edited object is
// written through the application (one step of the change archive, see DatabaseUpdate) or, left
// unsaved, read back as stored. The lock taken here goes on every way out of the command.
#include <array>
#include <exception>
#include <functional>

#include "dbaccess/tables/S_LockFile.h"
#include "layers/grf/I_GrfLayerState.h"
#include "layers/grf/layer/S_LayerGRF.h"
#include "mapview/I_MapViewMgrs.h"
#include "mapview/T_MapWindow.h"
#include "modes/edit/I_OMEdit.h"
#include "objects/I_ObjServices.h"

namespace korvi {

namespace {

constexpr TOperatingModeTypes EditViewModes =
    ModeBit(omGrfSelect) | ModeBit(omZoom) | ModeBit(omMoveView) | ModeBit(omRotateView) | ModeBit(omScaleView) |
    ModeBit(omSkewView) | ModeBit(omMeasureDistance) | ModeBit(omIdent) | ModeBit(omEquidistantLine) |
    ModeBit(omFollowContour) | ModeBit(omGeodetic) | ModeBit(omGrfTran) | ModeBit(omGrfAlign) | ModeBit(omVideo) |
    ModeBit(omStreetView) | ModeBit(omPanorama) | ModeBit(OmSetLocation);

const char* const EditWorkName = "GrfEditation";

TOperatingModeType EditModeOf(int Kind) {
  static constexpr std::array<TOperatingModeType, 10> Modes = {
      omNone,        omEditPoint,     omEditLine,    omEditArea,  omEditText,
      omEditEllipse, omEditDimension, omEditPicture, omEditGroup, omEditArc};
  return Kind >= 0 && Kind < static_cast<int>(Modes.size()) ? Modes[static_cast<std::size_t>(Kind)] : omNone;
}

bool RunsAsEditMode(TOperatingModeType Mode) {
  return (Mode >= omEditPoint && Mode <= omEditGroup) || Mode == omSelectArea;
}

IMapWindow* EditActiveWindow() {
  Ref<IViewGUI> gui = ViewGUIMgr();
  IMapWindows* windows = gui ? gui->MapWindows() : nullptr;
  return windows ? windows->Active() : nullptr;
}

// The closing half of a bracket, run on every way out unless dismissed.
class TEditExit {
public:
  explicit TEditExit(std::function<void()> Run) : FRun(std::move(Run)) {}
  ~TEditExit() {
    if (FRun) FRun();
  }
  void Dismiss() { FRun = nullptr; }
  TEditExit(const TEditExit&) = delete;
  TEditExit& operator=(const TEditExit&) = delete;

private:
  std::function<void()> FRun;
};

}  // namespace

void TLayerGRF::GrfEditation() {
  if (!EditActiveWindow()) {
    ShowMessage(dtWRN, "Není aktivní mapové okno pro tvorbu!");
    return;
  }
  std::string why;
  if (FAppInterface && !FAppInterface->PrepareAction(dbaGrfEdit, why)) {
    ShowMessage(dtWRN, why);
    return;
  }
  // The identity first: asking it brings the work up to the selection, whose file is opened.
  const TGrfIdt first = WorkFirstIdt();
  if (!WorkFile(true, FTranGrf) || !FTranGrf) return;
  TEditExit closeFile([this] { FTranGrf = nullptr; });
  std::string readError;
  Ref<IGrfObject> obj = FTranGrf->ObjectReadGrf(first, readError);
  if (!obj) {
    ShowMessage(dtERR, readError);
    return;
  }
  obj->SetLayerType(ltGrf);
  obj->SetTable(WorkTable());
  if (FAppInterface && !FAppInterface->AcceptObject(dbaGrfEdit, obj, why)) {
    ShowMessage(dtWRN, why);
    return;
  }
  const std::string db = FTranGrf->FetchDatabaseName();
  const std::string table = FTranGrf->FetchTableName();
  const TGrfIdt idt = obj->Idt();
  Ref<ILockMgr> locks = GrfLockMgr();
  if (locks && !locks->Acquire(db, table, idt, "grafická editace", FGrfCfg && FGrfCfg->IgnoreOwnLock())) {
    ShowMessage(dtWRN, ObjectName(obj) + " " + locks->LastMsg());
    return;
  }
  // Until the mode holds the object, any way out gives the lock back.
  TEditExit unlock([&] {
    if (locks && !locks->Release(db, table, idt)) ShowMessage(dtERR, ObjectName(obj) + " " + locks->LastMsg());
  });
  Ref<IMapOMD> omd = ViewOMD();
  if (!omd || !omd->ModesDeactivate(EditViewModes)) return;
  const TOperatingModeType kindMode = EditModeOf(obj->Kind());
  if (kindMode == omNone) {
    const std::string name = DroKindName(obj->Kind());
    ShowMessage(dtERR, "Editace druhu " + (name.empty() ? std::string("???") : name) + " není implementována!");
    return;
  }
  if (!omd->ModeActivate(kindMode, dbaGrfEdit)) return;
  SetEditLabelDraw(obj);
  const TOperatingModeType active = omd->ActiveMode();
  Ref<IOMEdit> edit = RunsAsEditMode(active) ? QueryInterface<IOMEdit>(omd->GetRunningMode(active)) : nullptr;
  if (!edit) {
    // Started but not as an editing mode: it holds nothing of the object and ends again.
    omd->ModeDeactivate(kindMode);
    return;
  }
  edit->SetGrfObject(obj);
  Ref<TLayerGRF> self(this);
  FEditIdt = idt;
  edit->PutCallBack([self](TDBAction A, bool Ok, const Ref<IGrfObject>& O) { self->GrfEditationDone(A, Ok, O); });
  edit->StartMemory();
  // A group opens with all its members chosen, so that a move or a style applies to the whole.
  if (obj->Kind() == 8) edit->SelectAll();
  const TGrfAppLevelRec rec = FAppInterface ? FAppInterface->GetLevel(obj->Level()) : TGrfAppLevelRec{};
  edit->SetAllowEditAttributes(rec.AllowEditAttributes ||
                               (FAppInterface && !FAppInterface->GetStyleThemeExists(FGrfCfg ? FGrfCfg->ActiveStyleTheme() : 0)));
  edit->SetAllowEditParams(rec.AllowEditParams);
  edit->SetAllowMoreElements(rec.AllowMoreElements);
  edit->SetAllowAcceptObject(true);
  JustEditedObjectAdd(idt);
  // The application's steps see the edited object as the work object.
  FWork->WorkActivate(EditWorkName, table, FTranGrf->FetchPassword(), idt);
  unlock.Dismiss();
  closeFile.Dismiss();
  // The mode shows the object from now on; the windows draw it no more.
  RedrawMapWindows();
}

void TLayerGRF::GrfEditationDone(TDBAction Action, bool Ok, const Ref<IGrfObject>& Obj) {
  TEditExit pop([this] {
    if (!FWork->Works().empty() && FWork->Works().back().Name == EditWorkName) FWork->WorkDeactivate(EditWorkName);
  });
  JustEditedObjectClear();
  const TGrfIdt idt = Obj ? Obj->Idt() : FEditIdt;
  Ref<IGrfFile> held = FTranGrf;
  if (!held) return;
  const std::string db = held->FetchDatabaseName();
  const std::string table = held->FetchTableName();
  Ref<ILockMgr> locks = GrfLockMgr();
  if (Ok && Obj) {
    // The application writes its record and hands the object to DatabaseUpdate, which writes it,
    // releases the lock and the file. Should it not get there, nothing holds the object after.
    try {
      if (FAppInterface)
        FAppInterface->BeforeDatabaseUpdate(Action, Obj);
      else
        DatabaseUpdate(Action, true, Obj);
    } catch (...) {
      if (FTranGrf == held) {
        if (locks) locks->Release(db, table, idt);
        FTranGrf = nullptr;
      }
      RedrawMapWindows();
      throw;
    }
    if (FTranGrf != held) return;
  }
  std::string readError;
  Ref<IGrfObject> stored = held->ObjectReadGrf(idt, readError);
  if (!stored) ShowMessage(dtERR, readError);
  if (locks && !locks->Release(db, table, idt))
    ShowMessage(dtERR, (stored ? ObjectName(stored) : ObjectName(table, idt)) + " " + locks->LastMsg());
  if (stored) SetEditLabelDraw(stored);
  FTranGrf = nullptr;
  RedrawMapWindows();
}

}  // namespace korvi
