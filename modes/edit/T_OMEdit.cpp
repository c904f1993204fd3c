#include "modes/edit/T_OMEdit.h"

#include <utility>

#include "layers/grf/I_GrfLayerState.h"
#include "layers/grf/S_LayerGRFCfg.h"
#include "layers/grf/appinterface/I_GrfAppLayer.h"
#include "layers/grf/appinterface/T_GrfAppInterface.h"
#include "mapview/T_MapWindow.h"
#include "modes/M_OMD.h"
#include "modes/R_MapCursors.h"
#include "modes/edit/I_GrfAttrToolBarUpdate.h"
#include "objects/I_ObjServices.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

// The grip sizes of the dispatcher's sensitivities, most precise first.
constexpr TPointSize GripSizes[SensitivityCount] = {ps5, ps5, ps5, ps7, ps11};

TPointSize GripSize() {
  Ref<IMapOMD> omd = ViewOMD();
  int s = omd ? omd->Sensitivity() : isNormal;
  if (s < 0) s = 0;
  if (s >= SensitivityCount) s = SensitivityCount - 1;
  return GripSizes[s];
}

Ref<IGrfObject> DuplicateOf(const Ref<IGrfObject>& Obj) { return Obj ? Obj->DuplicateGrf() : nullptr; }

}  // namespace

std::string EditKindName(TGrfKind Kind) { return Kind >= 1 && Kind <= 9 ? GrfKindName(Kind) : "???"; }

std::string ParentSection(const std::string& Section) {
  const std::size_t at = Section.rfind('\\');
  return at == std::string::npos ? std::string() : Section.substr(0, at);
}

TOMEdit::TOMEdit(TOperatingModeType ModeType, TDBAction Action) : TOperatingMode(ModeType, Action) {}

TOMEdit::~TOMEdit() = default;

Ref<IGrfAppInterfaceEx> TOMEdit::AppInterface() {
  Ref<ILayerGRF> layer = ObjLayerGrf();
  return layer ? QueryInterface<IGrfAppInterfaceEx>(layer->App()) : nullptr;
}

double TOMEdit::PickTolerance(IMapWindow* MapWin) {
  Ref<IMapProjection> pr = MapWin ? MapWin->GetProjection() : nullptr;
  if (!pr) return 0;
  Ref<IMapOMD> omd = ViewOMD();
  return SensitivityPixels(omd ? omd->Sensitivity() : 2) * pr->OnePixelSize();
}

Ref<ILayerGrfCfgEx> TOMEdit::LayerCfg() {
  Ref<ILayerGRF> layer = ObjLayerGrf();
  return layer ? QueryInterface<ILayerGrfCfgEx>(layer->Cfg()) : nullptr;
}

void TOMEdit::DoOnCreate() {
  TOperatingMode::DoOnCreate();
  if (FObj) {
    FObj->SetLayerType(ltGrf);
    TJivFullName table;
    Ref<ILayerGRF> layer = ObjLayerGrf();
    if (Ref<ILayerGrfApp> app = QueryInterface<ILayerGrfApp>(layer)) {
      table.DatabaseName = app->ActiveDatabaseName();
      table.TableName = app->ActiveTableName();
      table.Password = app->ActivePassword();
    } else if (Ref<ILayerGrfState> state = GrfLayerState()) {
      table.TableName = state->ActiveTableName();
    }
    FObj->SetTable(table);
  }
  LoadDrawCfg();
  StartMemory();
}

void TOMEdit::LoadDrawCfg() {
  FCfg = TGrfDrawCfg{};
  Ref<ILayerGRF> layer = ObjLayerGrf();
  if (FObj && layer) layer->GetDrawCfg(FObj->SharingName(), FObj->Table(), FCfg);
}

void TOMEdit::SetGrfObject(const Ref<IGrfObject>& Value) {
  FObj = DuplicateOf(Value);
  if (FObj) {
    FObj->SetAttributeApplyStyle(true);
    FOldLabelDraw = FObj->LabelDraw();
    FObj->SetLabelDraw(false);
  }
  LoadDrawCfg();
  StartMemory();
}

void TOMEdit::SetShowSize(TShowSize Value) {
  if (Value == FShowSize) return;
  FShowSize = Value;
  RedrawModes();
}

// --- undo memory ---------------------------------------------------------------------------------

TOMEditMemoryItem TOMEdit::NewMemoryItem(const std::string& Caption) {
  TOMEditMemoryItem item;
  item.Obj = DuplicateOf(FObj);
  item.Cfg = MakeRef<TMemCfgStorage>();
  SaveToMemory(item.Cfg, "params");
  item.Caption = Caption;
  return item;
}

void TOMEdit::StartMemory() {
  FMemory.clear();
  FMemory.push_back(NewMemoryItem(""));
  FMemoryIndex = 0;
}

void TOMEdit::Memory(const std::string& Caption) {
  ++FMemoryIndex;
  FMemory.resize(static_cast<std::size_t>(FMemoryIndex));
  FMemory.push_back(NewMemoryItem(Caption));
}

bool TOMEdit::CanUndo() { return FMemoryIndex > 0; }

bool TOMEdit::CanRedo() { return FMemoryIndex < static_cast<int>(FMemory.size()) - 1; }

void TOMEdit::RestoreMemory(int Index) {
  FMemoryIndex = Index;
  const TOMEditMemoryItem& item = FMemory[static_cast<std::size_t>(Index)];
  // The state keeps its own copy: later changes of the object must not reach it.
  FObj = DuplicateOf(item.Obj);
  LoadFromMemory(item.Cfg, "params");
  RedrawModes();
  UpdateAttributeToolBar();
}

void TOMEdit::Undo() {
  if (CanUndo()) RestoreMemory(FMemoryIndex - 1);
}

void TOMEdit::Redo() {
  if (CanRedo()) RestoreMemory(FMemoryIndex + 1);
}

std::string TOMEdit::UndoCaption() {
  return CanUndo() ? FMemory[static_cast<std::size_t>(FMemoryIndex)].Caption : std::string();
}

std::string TOMEdit::RedoCaption() {
  return CanRedo() ? FMemory[static_cast<std::size_t>(FMemoryIndex + 1)].Caption : std::string();
}

void TOMEdit::UpdateAttributeToolBar() {
  Ref<IViewGUI> gui = ViewGUIMgr();
  if (!gui) return;
  if (auto* bar = dynamic_cast<IGrfAttrToolBarUpdate*>(gui->FindToolBar(GrfAttrToolBarClassName)))
    bar->UpdateAttributes();
}

// --- confirmation and leaving --------------------------------------------------------------------

bool TOMEdit::CanAccept() {
  constexpr TOperatingModeTypes editing =
      ModeBit(omEditPoint) | ModeBit(omEditLine) | ModeBit(omEditArea) | ModeBit(omEditText) |
      ModeBit(omEditArc) | ModeBit(omEditEllipse) | ModeBit(omEditDimension) | ModeBit(omEditPicture) |
      ModeBit(omEditGroup) | ModeBit(omSelectArea);
  Ref<IMapOMD> omd = ViewOMD();
  return omd && (editing & ModeBit(omd->ActiveMode())) && IsActiveRect();
}

void TOMEdit::Accept() {
  if (!FAllowAcceptObject) {
    FOk = true;
    return;
  }
  Ref<IGrfAppInterfaceEx> app = AppInterface();
  std::string msg;
  // Without an application there is nobody to refuse the object.
  if (!app || app->AcceptChanges(FAction, FObj, msg)) {
    FOk = true;
    FAcceptRefused = false;
  } else {
    FAcceptRefused = true;
    MessageWarning(msg);
  }
}

std::string TOMEdit::EditedObjectName() {
  if (!FObj) return {};
  Ref<IViewGUI> gui = ViewGUIMgr();
  if (gui && gui->EditedDefinition() != 0) return EditKindName(FObj->Kind()) + " č. " + std::to_string(FObj->Number());
  Ref<ILayerGRF> layer = ObjLayerGrf();
  return layer ? layer->ObjectName(FObj) : FObj->ObjectName();
}

bool TOMEdit::CanFinish() {
  // The dispatcher ends the mode right after its accept: an object the application has just
  // refused stays in the mode even when nothing was changed, instead of going back to its creator
  // as a failure. The refusal counts for that one end only.
  const bool refused = std::exchange(FAcceptRefused, false);
  if (FOk) return true;
  if (FMemoryIndex == 0) return !refused;
  bool yes = true;
  // Silent mode answers as "Zrušit": unsaved work is never dropped unasked.
  if (!MessageQuestion("Chcete uložit změny v objektu " + EditedObjectName() + "?", yes)) return false;
  if (!yes) return true;
  if (!CanAccept()) {
    MessageWarning("Objekt není úplný a nelze uložit");
    return false;
  }
  Accept();
  FAcceptRefused = false;
  // A refused confirmation keeps the mode running, so the edits are not lost.
  return FOk;
}

void TOMEdit::SignalActivate(bool Started) {
  TOperatingMode::SignalActivate(Started);
  FActive = true;
  SetMapCursor(MapCursor("CUR_CROSS"), false);
}

void TOMEdit::SignalDeactivate(bool Finished) {
  FActive = false;
  if (Finished && FCallBack) {
    if (FObj) FObj->SetLabelDraw(FOldLabelDraw);
    TModeCallBack callBack = FCallBack;
    callBack(FAction, FOk, FObj);
  }
  TOperatingMode::SignalDeactivate(Finished);
}

TSnapTypes TOMEdit::CanSnap() {
  return SnapBit(stClick) | SnapBit(stPrecissionInput) | SnapBit(stGpsNmea) | SnapBit(stGpsInput) |
         SnapBit(stGeodetic) | SnapBit(stLocation);
}

// --- configuration -------------------------------------------------------------------------------

void TOMEdit::LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  TOperatingMode::LoadConfiguration(Cfg, Section);
  if (!Cfg) return;
  const int v = Cfg->ReadInteger(ParentSection(Section), "ShowSize", ssNone);
  FShowSize = v >= ssNone && v <= ssLarge ? static_cast<TShowSize>(v) : ssNone;
}

void TOMEdit::SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  TOperatingMode::SaveConfiguration(Cfg, Section);
  if (Cfg) Cfg->WriteInteger(ParentSection(Section), "ShowSize", FShowSize);
}

// --- painting ------------------------------------------------------------------------------------

void TOMEdit::WindowPaint(IMapWindow* MapWin, const Ref<IMapCanvas>& MC) {
  TOperatingMode::WindowPaint(MapWin, MC);
  if (!MC) return;
  if (Ref<IGrfAppInterfaceEx> app = AppInterface()) app->OMEditDraw(this, MapWin, MC);
  if (!FObj) return;
  Ref<ILayerGrfCfgEx> cfg = LayerCfg();
  switch (cfg ? cfg->DrawEditedObject() : deoBasic) {
    case deoBasic:
      FObj->Draw(MC.get(), FCfg, dmNormal);
      break;
    case deoContour: {
      IMCPen* pen = MC->GetPen();
      pen->SetDashStyle(dsSolid);
      pen->SetWidth(TMapSize{1.0, muPixel});
      pen->SetColor(0x80808080u);
      MC->DrawLines(FObj->Contour(MC->Projection(), FCfg));
      break;
    }
    case deoHide:
      break;
  }
}

void TOMEdit::DrawGrip(const Ref<IMapCanvas>& MC, const TMapCoordF& Pos, bool Marked) {
  const TPointSize size = GripSize();
  MC->DrawPoint(Pos, MC->BkColor(), ptFullRect, size, 1, 1);
  MC->DrawPoint(Pos, GripColor(Marked ? 0xFF000000u : InactiveGripColor), ptFullRect, size, 0, 0);
}

TLines TOMEdit::SnapOutline() { return FObj ? FObj->BasicContour() : TLines{}; }

}  // namespace korvi
