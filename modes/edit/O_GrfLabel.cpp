#include "modes/edit/O_GrfLabel.h"

#include <QCursor>
#include <cmath>

#include "base/R_AreaQuery.h"
#include "base/R_CoordText.h"
#include "base/R_Polyline.h"
#include "mapview/MapCanvasVcl.h"
#include "mapview/T_MapWindow.h"
#include "modes/R_MapCursors.h"
#include "objects/I_ObjServices.h"
#include "objects/R_GrfAttr.h"
#include "objects/T_ObjText.h"
#include "rtl/SysUtils.h"
#include "ui/R_MapMsg.h"

namespace korvi {

namespace {

// The pick tolerance of the dispatcher's sensitivities in pixels, most precise first.
constexpr int LabelTolerancePixels[] = {1, 3, 5, 10, 15};

double LabelDistance(const TMapCoordF& A, const TMapCoordF& B) {
  const double d = std::hypot(A.Y - B.Y, A.X - B.X);
  return d < 0.0001 ? 0 : d;
}

void LabelStatus(const std::string& Text) {
  if (Ref<IViewGUI> gui = ViewGUIMgr()) gui->StatusMessage(Text);
}

TMapAngleFormat LabelAngleFormat() {
  Ref<IViewCfgMgr> cfg = ViewCfgMgr();
  return cfg ? cfg->AngleFormat() : afDeg;
}

const char* const LabelHintOrigin = "posunout výchozí bod popisky";
const char* const LabelHintMove = "posunout popisku";
const char* const LabelHintRotation = "natočit popisku";

}  // namespace

std::string LabelMoveText(double Value) { return FloatToStr(Value); }

TOMGrfLabel::TOMGrfLabel(TOperatingModeType ModeType, TDBAction Action) : TOperatingMode(ModeType, Action) {}

TOMGrfLabel::~TOMGrfLabel() = default;

std::int32_t TOMGrfLabel::Theme() {
  Ref<ILayerGRF> layer = ObjLayerGrf();
  Ref<ILayerGrfCfg> cfg = layer ? layer->Cfg() : nullptr;
  return cfg ? cfg->ActiveLabelTheme() : 0;
}

TGrfLabelMemoryItem TOMGrfLabel::Current(const std::string& Caption) {
  TGrfLabelMemoryItem item;
  if (FObj) {
    const std::int32_t theme = Theme();
    item.Text = FObj->GetLabelText(theme);
    item.Move = FObj->GetLabelMove(theme);
    item.Rotation = FObj->GetLabelRotation(theme);
    item.Show = FObj->GetLabelShow(theme);
    item.LabelDisplay = FObj->LabelDisplay();
  }
  item.Caption = Caption;
  return item;
}

void TOMGrfLabel::Restore(const TGrfLabelMemoryItem& Item) {
  if (!FObj) return;
  const std::int32_t theme = Theme();
  FObj->SetLabelText(theme, Item.Text);
  FObj->SetLabelMove(theme, Item.Move);
  FObj->SetLabelRotation(theme, Item.Rotation);
  FObj->SetLabelShow(theme, Item.Show);
  FObj->SetLabelDisplay(Item.LabelDisplay);
}

void TOMGrfLabel::SetGrfObject(const Ref<IGrfObject>& Value) {
  // The mode never changes the object it was given.
  FObj = Value ? Value->DuplicateGrf() : nullptr;
  FCfg = TGrfDrawCfg{};
  if (Ref<ILayerGRF> layer = ObjLayerGrf(); layer && FObj) layer->GetDrawCfg("", FObj->Table(), FCfg);
  FMemory.assign(1, Current(""));
  FMemoryIndex = 0;
}

void TOMGrfLabel::Memory(const std::string& Caption) {
  ++FMemoryIndex;
  FMemory.resize(FMemoryIndex);
  FMemory.push_back(Current(Caption));
}

// --- properties ---

std::string TOMGrfLabel::GetText() { return FObj ? FObj->GetLabelText(Theme()) : std::string(); }

void TOMGrfLabel::SetText(const std::string& Value) {
  if (!FObj || Value == GetText()) return;
  FObj->SetLabelText(Theme(), Value);
  Memory("změnit text na " + Value);
  RedrawModes();
}

double TOMGrfLabel::GetMoveX() { return FObj ? FObj->GetLabelMove(Theme()).X : 0; }

double TOMGrfLabel::GetMoveY() { return FObj ? FObj->GetLabelMove(Theme()).Y : 0; }

void TOMGrfLabel::SetMove(const TMapCoordF& Value, const std::string& Caption) {
  FObj->SetLabelMove(Theme(), Value);
  Memory(Caption);
  RedrawModes();
}

void TOMGrfLabel::SetMoveX(double Value) {
  if (!FObj || Value == GetMoveX()) return;
  SetMove(TMapCoordF{GetMoveY(), Value}, "posunout X na " + LabelMoveText(Value));
}

void TOMGrfLabel::SetMoveY(double Value) {
  if (!FObj || Value == GetMoveY()) return;
  SetMove(TMapCoordF{Value, GetMoveX()}, "posunout Y na " + LabelMoveText(Value));
}

float TOMGrfLabel::GetRotation() { return FObj ? FObj->GetLabelRotation(Theme()) : 0.0f; }

void TOMGrfLabel::SetRotation(float Value) {
  if (!FObj || Value == GetRotation()) return;
  FObj->SetLabelRotation(Theme(), Value);
  // The caption names the angle in degrees whatever unit the user works in.
  Memory("natočit na " + AngleToStr(afDeg, 1, true, Value));
  RedrawModes();
}

bool TOMGrfLabel::GetShow() { return FObj ? FObj->GetLabelShow(Theme()) : true; }

void TOMGrfLabel::SetShow(bool Value) {
  if (!FObj || Value == GetShow()) return;
  FObj->SetLabelShow(Theme(), Value);
  Memory(std::string(Value ? "zobrazit" : "skrýt") + " popisku");
  RedrawModes();
}

// --- operating-mode hooks ---

bool TOMGrfLabel::CanFinish() {
  if (FOk || FMemoryIndex == 0) return true;
  return MapMsgConfirm("Tvorba/editace\\Přerušení umisťování popisky", "Přerušit umisťování popisky?", false);
}

void TOMGrfLabel::SignalDeactivate(bool Finished) {
  if (Finished && FCallBack) FCallBack(GetAction(), FOk, FObj);
}

TMapRectF TOMGrfLabel::ActiveRect(float Angle) {
  if (!FObj) return TMapRectF{};
  return CoordsRect(Fline, Angle);
}

TSnapTypes TOMGrfLabel::CanSnap() {
  return SnapBit(stClick) | SnapBit(stPrecissionInput) | SnapBit(stGpsNmea) | SnapBit(stGpsInput) |
         SnapBit(stGeodetic) | SnapBit(stLocation);
}

bool TOMGrfLabel::CanClear() {
  if (!FObj) return false;
  const TMapCoordF move = FObj->GetLabelMove(Theme());
  return (FAllowEditText && !GetText().empty()) || std::fabs(move.Y) >= 0.0001 || std::fabs(move.X) >= 0.0001 ||
         GetRotation() != 0;
}

void TOMGrfLabel::Undo() {
  if (FMemoryIndex <= 0) return;
  --FMemoryIndex;
  Restore(FMemory[FMemoryIndex]);
  RedrawModes();
}

void TOMGrfLabel::Redo() {
  if (FMemoryIndex + 1 >= static_cast<int>(FMemory.size())) return;
  ++FMemoryIndex;
  Restore(FMemory[FMemoryIndex]);
  RedrawModes();
}

std::string TOMGrfLabel::UndoCaption() { return CanUndo() ? FMemory[FMemoryIndex].Caption : std::string(); }

std::string TOMGrfLabel::RedoCaption() { return CanRedo() ? FMemory[FMemoryIndex + 1].Caption : std::string(); }

void TOMGrfLabel::Accept() {
  FOk = true;
  if (!FObj) return;
  FObj->SetAppData("AllowEditLabelText", FAllowEditText ? "-1" : "0");
  FObj->SetBodyDraw(true);
  FObj->SetLabelDraw(true);
}

void TOMGrfLabel::Clear() {
  if (!FObj) return;
  const std::int32_t theme = Theme();
  if (FAllowEditText) FObj->SetLabelText(theme, "");
  FObj->SetLabelMove(theme, TMapCoordF{});
  FObj->SetLabelRotation(theme, 0);
  FObj->SetLabelShow(theme, true);
  FObj->SetLabelDisplay(DefaultLabelDisplay());
  FActiveCoord = TMapCoordF{};
  Memory("výchozí nastavení");
  RedrawModes();
}

// --- pointer ---

double TOMGrfLabel::Tolerance(IMapWindow* MapWin) {
  Ref<IMapProjection> pr = MapWin ? MapWin->GetProjection() : nullptr;
  if (!pr) return 0;
  Ref<IMapOMD> omd = ViewOMD();
  int s = omd ? omd->Sensitivity() : 2;
  if (s < 0) s = 0;
  if (s > 4) s = 4;
  return LabelTolerancePixels[s] * pr->OnePixelSize();
}

TGLMovingMode TOMGrfLabel::HitTest(IMapWindow* MapWin, const TMapCoordF& P) {
  FHint.clear();
  if (LabelDistance(P, FActiveCoord) < Tolerance(MapWin)) {
    FHint = LabelHintOrigin;
    return TGLMovingMode::mmOrigin;
  }
  if (PointInContour(P, Fline)) {
    FHint = LabelHintMove;
    return TGLMovingMode::mmMove;
  }
  // The whole window outside the label turns it.
  FHint = LabelHintRotation;
  return TGLMovingMode::mmRotation;
}

void TOMGrfLabel::PointingDeviceMove(IMapWindow* MapWin, const TMapCoordF& RP, bool) {
  if (FMovingMode != TGLMovingMode::mmNone) {
    M2 = RP;
    DragUpdate(MapWin);
    return;
  }
  switch (HitTest(MapWin, RP)) {
    case TGLMovingMode::mmOrigin: SetMapCursor(MapCursor("CUR_CROSSSELECT"), true); break;
    case TGLMovingMode::mmMove: SetMapCursor(MapCursor("CUR_CROSSMOVE"), true); break;
    default: SetMapCursor(MapCursor("CUR_CROSSROT"), true); break;
  }
}

void TOMGrfLabel::PointingDeviceDown(IMapWindow* MapWin, const TMapCoordF& RP, bool) {
  if (FMovingMode != TGLMovingMode::mmNone || !FObj) return;
  FMovingMode = HitTest(MapWin, RP);
  // The anchor is grabbed where it is, so that it then lies exactly under the pointer.
  M1 = M2 = FMovingMode == TGLMovingMode::mmOrigin ? FActiveCoord : RP;
  FNewMove = FObj->GetLabelMove(Theme());
  FNewRotation = FObj->GetLabelRotation(Theme());
}

void TOMGrfLabel::DragUpdate(IMapWindow* MapWin) {
  if (!FObj) return;
  const std::int32_t theme = Theme();
  const TMapCoordF move = FObj->GetLabelMove(theme);
  const float rotation = FObj->GetLabelRotation(theme);
  const double t = Tolerance(MapWin);
  if (FMovingMode == TGLMovingMode::mmRotation) {
    FNewRotation = static_cast<float>(TrimAngle(M1, FActiveCoord, rotation, M2, t));
    LabelStatus("natočit na " + AngleToStr(LabelAngleFormat(), 1, true, FNewRotation));
  } else {
    FNewMove = TMapCoordF{move.Y + M2.Y - M1.Y, move.X + M2.X - M1.X};
    if (DispatcherTrim()) {
      // The offset sticks to zero along either axis.
      if (std::fabs(FNewMove.Y) < t) FNewMove.Y = 0;
      if (std::fabs(FNewMove.X) < t) FNewMove.X = 0;
    }
    LabelStatus("posunout o " + CoordToMetresText(FNewMove, "dY=%s, dX=%s"));
  }
  // The preview lends the label the dragged values for one synchronous repaint only.
  FObj->SetLabelMove(theme, FNewMove);
  FObj->SetLabelRotation(theme, FNewRotation);
  try {
    RedrawModes();
  } catch (...) {
    FObj->SetLabelMove(theme, move);
    FObj->SetLabelRotation(theme, rotation);
    throw;
  }
  FObj->SetLabelMove(theme, move);
  FObj->SetLabelRotation(theme, rotation);
}

void TOMGrfLabel::PointingDeviceUp(IMapWindow*, const TMapCoordF&, bool) {
  if (FMovingMode == TGLMovingMode::mmNone || !FObj) return;
  const std::int32_t theme = Theme();
  FObj->SetLabelMove(theme, FNewMove);
  FObj->SetLabelRotation(theme, FNewRotation);
  FActiveCoord = TMapCoordF{};
  FMovingMode = TGLMovingMode::mmNone;
  // Even a press without movement is a step, named after what the press grabbed.
  Memory(FHint);
  RedrawModes();
}

void TOMGrfLabel::SnapTo(IMapWindow* MapWin, const TMapCoordF& RP, TSnapType, const TSnapInfo&) {
  if (!FObj) return;
  if (FMovingMode == TGLMovingMode::mmNone) {
    FMovingMode = TGLMovingMode::mmOrigin;
    FHint = LabelHintOrigin;
    M1 = M2 = FActiveCoord;
    FNewMove = FObj->GetLabelMove(Theme());
    FNewRotation = FObj->GetLabelRotation(Theme());
  }
  PointingDeviceMove(MapWin, RP, false);
  PointingDeviceUp(MapWin, RP, false);
}

// --- painting ---

void TOMGrfLabel::WindowPaint(IMapWindow*, const Ref<IMapCanvas>& MC) {
  if (!FObj || !MC) return;
  FObj->SetBodyDraw(true);
  FObj->SetLabelDraw(false);
  FObj->Draw(MC.get(), FCfg, dmLocated);
  if (FModeObjects) {
    // All objects that will take the label are highlighted, the edited one by its copy above.
    const TGrfIdt own = FObj->Idt();
    FModeObjects->ReadObjects(pmNone, "", "", [&](const Ref<IGrfObject>& Other) {
      if (Other && !SameGrfIdt(Other->Idt(), own)) Other->Draw(MC.get(), FCfg, dmLocated);
    });
  }

  const std::int32_t theme = Theme();
  TTextCfg display = FCfg.Obj.LabelCfg;
  if (FCfg.Obj.LabelDisplayMode == ldmObject) {
    display = FObj->LabelDisplay();
    std::string style;
    FObj->StyleApplyLabelDisp(FCfg, style, display);
  }
  auto text = MakeRef<TObjText>();
  text->SetLayerType(FObj->LayerType());
  text->SetTable(FObj->Table());
  text->DisplayFromTextCfg(display);
  if (!FObj->GetLabelShow(theme)) {
    // A hidden label is still seen faintly.
    TTextDisplay d = text->TextDisplay();
    d.OutlineOpacity = 25;
    d.FillingOpacity = 25;
    text->SetTextDisplay(d);
  }
  text->SetText(FObj->GetLabelText(theme));
  text->SetRotation(ApplyRotationMode(MC.get(), display.Rotation, FObj->GetLabelRotation(theme)));
  const double r = text->Rotation();
  const TMapCoordF origin = FObj->Origin();
  const TMapCoordF move = FObj->GetLabelMove(theme);
  const TMapCoordF o{origin.Y + move.Y, origin.X + move.X};
  Ref<IMapProjection> pr = MC->Projection();
  const double dx = pr ? pr->MapSize(display.MoveX, display.Height.Units) : 0;
  const double dy = pr ? pr->MapSize(display.MoveY, display.Height.Units) : 0;
  // The display offset turns with the label about its origin.
  const TMapCoordF anchor{o.Y + dx * std::sin(r) + dy * std::cos(r), o.X + dx * std::cos(r) - dy * std::sin(r)};
  text->SetOrigin(anchor);
  FActiveCoord = anchor;
  text->Draw(MC.get(), FCfg, dmNormal);
  Fline = pr ? text->BoundPolygon(pr, FCfg) : TDynCoordFArray{};
  IMCPen* pen = MC->GetPen();
  pen->SetDashStyle(dsDash);
  pen->SetWidth(TMapSize{0.6, muPoint});
  pen->SetColor(0xFF2F4F4Fu);
  if (!Fline.empty()) MC->DrawLine(Fline);
}

}  // namespace korvi
