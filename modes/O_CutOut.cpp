#include "modes/O_CutOut.h"

#include <QCursor>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "base/R_Conv.h"
#include "base/R_CoordText.h"
#include "base/R_Geom.h"
#include "base/R_Polyline.h"
#include "mapview/MapCanvasVcl.h"
#include "mapview/MapGUIToolWindow.h"
#include "modes/O_View.h"
#include "objects/T_GrfObject.h"
#include "ui/I_MapCfg.h"

namespace korvi {

namespace {

using MM = TOmCutOutMovingMode;

constexpr TARGB CutOutFill = 0x20FFFF00;   // translucent yellow
constexpr TARGB CutOutGrip = 0xFF000000;   // black
constexpr TARGB CutOutFaded = 0x78808080;  // every colour while another mode runs above

TPointSize CutOutGripSize() {
  Ref<IMapOMD> omd = ViewOMD();
  switch (omd ? omd->Sensitivity() : 2) {
    case 3: return ps7;
    case 4: return ps11;
    default: return ps5;
  }
}

const char* CutOutHint(MM M) {
  switch (M) {
    case MM::mmMove: return "posun výřezu";
    case MM::mmRotation: return "natočení výřezu";
    case MM::mmResize: return "změna velikosti výřezu";
    default: return "";
  }
}

double CutOutDistance(const TMapCoordF& A, const TMapCoordF& B) {
  const double d = std::hypot(A.Y - B.Y, A.X - B.X);
  return d < 0.0001 ? 0 : d;
}

// The scale kept as the shortest exact text of the number; anything else reads as the default.
double CutOutReadScale(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  const std::string text = Cfg->ReadString(Section, "Scale", "");
  double v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  return ec == std::errc() && end == text.data() + text.size() && std::isfinite(v) && v > 0 ? v : 500;
}

std::string CutOutScaleText(double V) {
  char buf[64];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, V);
  return ec == std::errc() ? std::string(buf, end) : std::string("500");
}

}  // namespace

std::string CutOutRotationCaption(TMapAngleFormat Format, float Rotation) {
  return "natočit o " + AngleToStr(Format, 1, true, Rotation);
}

std::string CutOutScaleCaption(double Scale) { return "měřítko " + ScaleToText(Scale); }

std::string CutOutExtentCaption(const char* What, double Value) {
  return std::string(What) + " " + FormatNumber(Value, 3, true) + " m";
}

void TOmCutOut::DoOnCreate() {
  FTran = TTransformation{};
  FMemory.assign(1, TMemoryItem{FData, std::string()});
  FMemoryIndex = 0;
}

bool TOmCutOut::NullOrigin(const TMapCoordF& P) { return std::fabs(P.Y) < 0.0001 && std::fabs(P.X) < 0.0001; }

// --- the frame ----------------------------------------------------------------------------------

TMapRectF TOmCutOut::FrameRect() const { return CutOutRect(FData, FPageWidth, FPageHeight); }

TDynCoordFArray TOmCutOut::FrameContour() const { return CutOutContour(FData, FPageWidth, FPageHeight); }

tOMCutOutRec TOmCutOut::Transformed() const {
  tOMCutOutRec d = FData;
  d.Origin = FTran.T(FData.Origin);
  d.Rotation = static_cast<float>(NormalizeAngle(static_cast<double>(FData.Rotation) + FTran.Angle()));
  d.Scale = FData.Scale * FTran.ZoomY();
  return d;
}

TOmCutOutMovingMode TOmCutOut::HitTest(IMapWindow* MapWin, const TMapCoordF& P, std::string& Hint, int& Grip) const {
  Hint.clear();
  Grip = -1;
  if (NullOrigin(FData.Origin)) return MM::mmNone;
  const double t = ViewModeTolerance(MapWin);
  const TDynCoordFArray c = FrameContour();
  MM m = MM::mmNone;
  for (int i = 0; i < 4 && m == MM::mmNone; ++i)
    if (CutOutDistance(P, c[i]) < t) m = MM::mmResize, Grip = 2 * i;
  for (int b = 0; b < 4 && m == MM::mmNone; ++b)
    if (CutOutDistance(P, InterpolateCoord(c[b], c[b + 1], 0.5)) < t) m = MM::mmResize, Grip = 2 * b + 1;
  if (m == MM::mmNone) m = PointInRect(P, FrameRect()) ? MM::mmMove : MM::mmRotation;
  Hint = CutOutHint(m);
  return m;
}

// --- properties ---------------------------------------------------------------------------------

void TOmCutOut::SaveToMemory(const std::string& Caption) {
  ++FMemoryIndex;
  FMemory.resize(static_cast<std::size_t>(FMemoryIndex) + 1);
  FMemory[static_cast<std::size_t>(FMemoryIndex)] = TMemoryItem{FData, Caption};
}

void TOmCutOut::SetRotation(float Value) {
  FData.Rotation = Value;
  SaveToMemory(CutOutRotationCaption(CommonAngleFormat(), Value));
  RedrawModes();
}

void TOmCutOut::SetScale(double Value) {
  FData.Scale = Value;
  SaveToMemory(CutOutScaleCaption(Value));
  RedrawModes();
}

void TOmCutOut::SetHeight(double Value) {
  // A page without a height has no scale that gives the frame an extent.
  if (!CutOutScaleOfExtent(Value, FPageHeight, FData.Scale)) return;
  SaveToMemory(CutOutExtentCaption("výška výřezu", Value));
  RedrawModes();
}

void TOmCutOut::SetWidth(double Value) {
  if (!CutOutScaleOfExtent(Value, FPageWidth, FData.Scale)) return;
  SaveToMemory(CutOutExtentCaption("šířka výřezu", Value));
  RedrawModes();
}

void TOmCutOut::SetOrigin(const TMapCoordF& Value) {
  FData.Origin = Value;
  SaveToMemory("umístění výřezu");
  RedrawModes();
}

void TOmCutOut::SetPageSize(double Width, double Height) {
  FPageWidth = Width;
  FPageHeight = Height;
}

void TOmCutOut::SetDefault(const TMapCoordF& Origin, double Scale, float Rotation) {
  FDefault = tOMCutOutRec{Scale, Rotation, Origin};
}

void TOmCutOut::SetSelectObject(const Ref<IGrfObject>& Obj) { FSelectObject = Obj; }

void TOmCutOut::SetData(const TMapCoordF& Origin, double Scale, float Rotation) {
  FData = Scale > 0 ? tOMCutOutRec{Scale, Rotation, Origin} : FDefault;
  RedrawModes();
}

void TOmCutOut::InitMemory() {
  if (NullOrigin(FData.Origin)) {
    FData = FDefault;
    RedrawModes();
  }
  FMemory.assign(1, TMemoryItem{FData, std::string()});
  FMemoryIndex = 0;
}

// --- life ---------------------------------------------------------------------------------------

void TOmCutOut::LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  if (Cfg) FData.Scale = CutOutReadScale(Cfg, Section);
}

void TOmCutOut::SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  if (Cfg) Cfg->WriteString(Section, "Scale", CutOutScaleText(FData.Scale));
}

void TOmCutOut::SignalActivate(bool Started) {
  FActive = true;
  if (Started) {
    FData = FDefault;
    FMemory[0].Data = FData;
  }
  RedrawModes();
}

void TOmCutOut::SignalDeactivate(bool Finished) {
  FActive = false;
  if (Finished) {
    FMovingMode = MM::mmNone;
    FTran = TTransformation{};
    if (FCallBack) {
      // The callback may start what ends this mode's owner: it runs on a copy.
      const TCutOutCallBack done = FCallBack;
      done(FOk, FData.Origin, FData.Scale, FData.Rotation);
    }
  }
  RedrawModes();
}

bool TOmCutOut::IsActiveRect() { return !NullOrigin(FData.Origin); }

TMapRectF TOmCutOut::ActiveRect(float Angle) { return CoordsRect(FrameContour(), Angle); }

void TOmCutOut::Undo() {
  if (!CanUndo()) return;
  --FMemoryIndex;
  FData = FMemory[static_cast<std::size_t>(FMemoryIndex)].Data;
  RedrawModes();
}

void TOmCutOut::Redo() {
  if (!CanRedo()) return;
  ++FMemoryIndex;
  FData = FMemory[static_cast<std::size_t>(FMemoryIndex)].Data;
  RedrawModes();
}

std::string TOmCutOut::UndoCaption() {
  return CanUndo() ? FMemory[static_cast<std::size_t>(FMemoryIndex)].Caption : std::string();
}

std::string TOmCutOut::RedoCaption() {
  return CanRedo() ? FMemory[static_cast<std::size_t>(FMemoryIndex) + 1].Caption : std::string();
}

void TOmCutOut::Clear() {
  FData = FDefault;
  SaveToMemory("Podle objektu");
  RedrawModes();
}

// --- the pointer --------------------------------------------------------------------------------

void TOmCutOut::PointingDeviceDown(IMapWindow* MapWin, const TMapCoordF& RP, bool) {
  if (FMovingMode != MM::mmNone) return;
  FMovingMode = HitTest(MapWin, RP, FHint, PI);
  M1 = M2 = RP;
  FTran = TTransformation{};
}

void TOmCutOut::PointingDeviceMove(IMapWindow* MapWin, const TMapCoordF& RP, bool) {
  if (FMovingMode == MM::mmNone) {
    int grip = -1;
    const MM m = HitTest(MapWin, RP, FHint, grip);
    const char* cursor = nullptr;
    switch (m) {
      case MM::mmMove: cursor = "CUR_CROSSMOVE"; break;
      case MM::mmRotation: cursor = "CUR_CROSSROT"; break;
      case MM::mmResize:
        cursor = grip == 1 || grip == 5   ? "CUR_TRANNS"
                 : grip == 2 || grip == 6 ? "CUR_TRANNWSE"
                 : grip == 3 || grip == 7 ? "CUR_TRANWE"
                                          : "CUR_TRANNESW";
        break;
      default: break;
    }
    SetMapCursor(cursor ? ViewModeCursor(cursor) : QCursor(Qt::ArrowCursor), true);
    return;
  }
  M2 = RP;
  UpdateDrag(MapWin);
}

void TOmCutOut::UpdateDrag(IMapWindow* MapWin) {
  const double t = ViewModeTolerance(MapWin);
  const TDynCoordFArray c = FrameContour();
  if (c.size() != 5) return;
  FTran = TTransformation{};
  switch (FMovingMode) {
    case MM::mmMove: FTran.Move(TMapCoordF{M2.Y - M1.Y, M2.X - M1.X}); break;
    case MM::mmRotation: {
      const double angle = TrimAngle(M1, FData.Origin, FData.Rotation, M2, t);
      FTran.Rotation(FData.Origin, angle - static_cast<double>(FData.Rotation));
      break;
    }
    case MM::mmResize:
      FTran = GripDragTransform(PI, true, 1, 1, TGripFrame{c[0], c[1], c[2], c[3]}, M1, M2, t, DispatcherTrim());
      break;
    default: break;
  }
  // The frame shows transformed until the release; only then do its data change.
  RedrawModes();
  const tOMCutOutRec shown = Transformed();
  switch (FMovingMode) {
    case MM::mmMove:
      ViewModeStatus("posunout o " + CoordToMetresText(TMapCoordF{M2.Y - M1.Y, M2.X - M1.X}, "dY=%s, dX=%s"));
      break;
    case MM::mmRotation: ViewModeStatus("natočit na " + AngleToStr(CommonAngleFormat(), 1, true, shown.Rotation)); break;
    case MM::mmResize: ViewModeStatus("měřítko na " + ScaleToText(shown.Scale)); break;
    default: break;
  }
}

void TOmCutOut::PointingDeviceUp(IMapWindow* MapWin, const TMapCoordF& RP, bool) {
  if (FMovingMode == MM::mmNone) return;
  M2 = RP;
  UpdateDrag(MapWin);
  FData = Transformed();
  FTran = TTransformation{};
  const std::string caption = CutOutHint(FMovingMode);
  FMovingMode = MM::mmNone;
  SaveToMemory(caption);
  RedrawModes();
}

// --- painting -----------------------------------------------------------------------------------

void TOmCutOut::DrawGrip(const Ref<IMapCanvas>& MC, const TMapCoordF& P, TARGB Color) const {
  const TPointSize size = CutOutGripSize();
  MC->DrawPoint(P, FActive ? MC->BkColor() : CutOutFaded, ptFullRect, size, 1, 1);
  MC->DrawPoint(P, Color, ptFullRect, size, 0, 0);
}

void TOmCutOut::WindowPaint(IMapWindow*, const Ref<IMapCanvas>& MC) {
  if (!MC) return;
  if (FSelectObject) FSelectObject->Draw(MC.get(), dmSelect);
  if (NullOrigin(FData.Origin)) return;
  const TDynCoordFArray c = CutOutContour(FMovingMode == MM::mmNone ? FData : Transformed(), FPageWidth, FPageHeight);
  MC->GetBrush()->AssignSolid(FActive ? CutOutFill : CutOutFaded);
  MC->FillPolygon(c);
  const TARGB grip = FActive ? CutOutGrip : CutOutFaded;
  for (int i = 0; i < 4; ++i) {
    DrawGrip(MC, c[i], grip);
    DrawGrip(MC, InterpolateCoord(c[i], c[i + 1], 0.5), grip);
  }
}

void RegisterCutOutMode(IMapOMD& Omd) { Omd.RegisterMode(omCutOut, ModeClass<TOmCutOut>("TOmCutOut")); }

}  // namespace korvi
