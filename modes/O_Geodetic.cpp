#include "modes/O_Geodetic.h"

#include <QCursor>
#include <QWidget>

#include <algorithm>
#include <cmath>

#include "base/R_CoordText.h"
#include "base/R_Geom.h"
#include "mapview/MapCanvasVcl.h"
#include "mapview/T_MapWindow.h"
#include "modes/O_View.h"
#include "objects/I_ObjServices.h"
#include "ui/I_MapCfg.h"

namespace korvi {

namespace {

using GM = TGMovingMode;

int GeodeticSensitivity() {
  Ref<IMapOMD> omd = ViewOMD();
  return std::clamp(omd ? omd->Sensitivity() : 2, 0, 4);
}

constexpr TPointSize GeodeticMarkSize[5] = {ps3, ps3, ps3, ps5, ps7};
constexpr TPointSize GeodeticSolutionSize[5] = {ps11, ps11, ps11, ps15, ps19};

// Lines that stand for infinite ones reach this many pixels either side of their base point.
constexpr double GeodeticPaintReach = 2000;
// A value this many pixels long or shorter gets no label (and a radius no radius line).
constexpr double GeodeticShortValue = 20;

constexpr TARGB GeodeticBlue = 0xFF0000FF;
constexpr TARGB GeodeticWhite = 0xFFFFFFFF;
constexpr TARGB GeodeticRed = 0xFFFF0000;
constexpr TARGB GeodeticYellow = 0xFFFFFF00;
constexpr TARGB GeodeticBlack = 0xFF000000;
constexpr TARGB GeodeticFaded = 0x78808080;

bool GeodeticPointDrag(GM M) { return M == GM::mmA || M == GM::mmB || M == GM::mmC || M == GM::mmD; }
bool GeodeticValueDrag(GM M) { return M == GM::mmRA || M == GM::mmRB; }

}  // namespace

void TOMGeodetic::DoOnCreate() {
  FData = TGeodeticRec{};
  FMemory.assign(1, TMemoryItem{});
  FMemoryIndex = 0;
}

// --- properties ---------------------------------------------------------------------------------

void TOMGeodetic::SetGeodeticMode(TGeodeticMode Value) {
  if (Value == FData.GeodeticMode) return;
  FData.GeodeticMode = Value;
  if (Value == gmNone) return;
  GeodeticReset(FData);
  StoreStep(GeodeticModeName(Value));
  RedrawModes();
}

void TOMGeodetic::SetShowDistances(bool Value) {
  if (Value == FShowDistances) return;
  FShowDistances = Value;
  RedrawModes();
}

void TOMGeodetic::SetRA(double Value) {
  const std::string caption = GeodeticSetRA(FData, Value);
  if (caption.empty()) return;
  StoreStep(caption);
  RedrawModes();
}

void TOMGeodetic::SetRB(double Value) {
  const std::string caption = GeodeticSetRB(FData, Value);
  if (caption.empty()) return;
  StoreStep(caption);
  RedrawModes();
}

void TOMGeodetic::LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  if (Cfg) FShowDistances = Cfg->ReadBool(Section, "ShowDistances", true);
}

void TOMGeodetic::SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  if (Cfg) Cfg->WriteBool(Section, "ShowDistances", FShowDistances);
}

void TOMGeodetic::SignalActivate(bool) { FActive = true; }

void TOMGeodetic::SignalDeactivate(bool) { FActive = false; }

TMapRectF TOMGeodetic::ActiveRect(float Angle) {
  TMapRectF r;
  r.Angle = Angle;
  for (const TMapCoordF& p : {FData.A, FData.B, FData.C, FData.D, GeodeticSolution(FData), GeodeticOtherSolution(FData)})
    if (p.NotNull()) r = MapRectIncludePoint(r, p);
  return r;
}

TMapCoordF TOMGeodetic::ActiveCoord() {
  switch (FData.ActiveMode) {
    case GM::mmCreation: return FData.ActiveCoord;
    case GM::mmA: return FData.A;
    case GM::mmB: return FData.B;
    case GM::mmC:
    case GM::mmRA: return FData.C;
    case GM::mmD:
    case GM::mmRB: return FData.D;
    default: return {};
  }
}

TSnapTypes TOMGeodetic::CanSnap() {
  // Never its own kind: a constructed point is not an input of another construction.
  return SnapBit(stClick) | SnapBit(stPrecissionInput) | SnapBit(stGpsNmea) | SnapBit(stGpsInput) |
         SnapBit(stLocation);
}

// --- commands -----------------------------------------------------------------------------------

void TOMGeodetic::Accept() {
  const TMapCoordF solution = GetSolution();
  if (solution.IsNull()) return;
  Ref<IMapOMD> omd = ViewOMD();
  Ref<IOperatingMode> beneath = omd ? omd->GetRunningPreviousMode(this) : nullptr;
  if (!beneath) return;
  IMapWindows* windows = ViewMapWindows();
  beneath->SnapTo(windows ? windows->Active() : nullptr, solution, stGeodetic, TSnapInfo{});
}

void TOMGeodetic::Clear() {
  GeodeticReset(FData);
  StoreStep("odebrat celé řešení");
  RedrawModes();
}

void TOMGeodetic::StoreStep(const std::string& Caption) {
  ++FMemoryIndex;
  FMemory.resize(FMemoryIndex + 1);
  FMemory.back() = TMemoryItem{FData, Caption};
}

void TOMGeodetic::Restore() {
  FData = FMemory[FMemoryIndex].Data;
  RedrawModes();
}

void TOMGeodetic::Undo() {
  if (!CanUndo()) return;
  --FMemoryIndex;
  Restore();
}

void TOMGeodetic::Redo() {
  if (!CanRedo()) return;
  ++FMemoryIndex;
  Restore();
}

std::string TOMGeodetic::UndoCaption() { return CanUndo() ? FMemory[FMemoryIndex].Caption : std::string(); }

std::string TOMGeodetic::RedoCaption() { return CanRedo() ? FMemory[FMemoryIndex + 1].Caption : std::string(); }

// --- pointer ------------------------------------------------------------------------------------

double TOMGeodetic::Tolerance(IMapWindow* MapWin) const { return ViewModeTolerance(MapWin); }

void TOMGeodetic::Status(const std::string& Text) { ViewModeStatus(Text); }

void TOMGeodetic::DrawRubberBand(IMapWindow* MapWin) {
  Ref<IXORCanvas> x = MapWin ? MapWin->GetXorCanvas() : nullptr;
  Ref<IMapProjection> pr = MapWin ? MapWin->GetProjection() : nullptr;
  if (!x || !pr) return;
  const TGeodeticRec& d = FData;
  const double reach = GeodeticPaintReach * pr->OnePixelSize();
  const TPointSize mark = GeodeticMarkSize[GeodeticSensitivity()];
  const auto line = [&](const TMapCoordF& P, const TMapCoordF& Q, double Along, double Offset) {
    x->DrawLine(CoordAlongSegment(P, Q, Along - reach, Offset), CoordAlongSegment(P, Q, Along + reach, Offset));
  };
  // The perpendicular to P→Q through the point at the chainage.
  const auto across = [&](const TMapCoordF& P, const TMapCoordF& Q, double Chainage) {
    x->DrawLine(CoordAlongSegment(P, Q, Chainage, -reach), CoordAlongSegment(P, Q, Chainage, reach));
  };
  const TMapCoordF p = d.MP2;
  const GM m = d.MovingMode;
  switch (d.GeodeticMode) {
    case gmCirclesIntersection:
      if (m == GM::mmA) x->DrawCircle(p, d.Ra);
      else if (m == GM::mmB) x->DrawCircle(p, d.Rb);
      else if (m == GM::mmRA) x->DrawCircle(d.A, d.MR2);
      else if (m == GM::mmRB) x->DrawCircle(d.B, d.MR2);
      break;
    case gmCircleLineIntersection:
      if (m == GM::mmA) x->DrawCircle(p, d.Ra);
      else if (m == GM::mmB) line(p, d.C, 0, d.Rb);
      else if (m == GM::mmC) line(d.B, p, 0, d.Rb);
      else if (m == GM::mmRA) x->DrawCircle(d.A, d.MR2);
      else if (m == GM::mmRB) line(d.B, d.C, 0, d.MR2);
      break;
    case gmVerticalLine:
      if (m == GM::mmA) {
        line(p, d.B, 0, d.Rb);
        across(p, d.B, d.Ra);
      } else if (m == GM::mmB) {
        line(d.A, p, 0, d.Rb);
        across(d.A, p, d.Ra);
      } else if (m == GM::mmRA) across(d.A, d.B, d.MR2);
      else if (m == GM::mmRB) line(d.A, d.B, 0, d.MR2);
      break;
    case gmParalelLinesIntersection:
      if (m == GM::mmA) line(p, d.B, 0, d.Ra);
      else if (m == GM::mmB) line(d.A, p, 0, d.Ra);
      else if (m == GM::mmC) line(p, d.D, 0, d.Rb);
      else if (m == GM::mmD) line(d.C, p, 0, d.Rb);
      else if (m == GM::mmRA) line(d.A, d.B, 0, d.MR2);
      else if (m == GM::mmRB) line(d.C, d.D, 0, d.MR2);
      break;
    default:
      break;
  }
  if (GeodeticPointDrag(m)) x->DrawPoint(p, ptFullRect, mark);
  if (QWidget* w = MapWin->Widget()) w->update();
}

void TOMGeodetic::PointingDeviceMove(IMapWindow* MapWin, const TMapCoordF& RP, bool) {
  const GM m = FData.MovingMode;
  if (m == GM::mmNone) {
    std::string hint;
    const GM hit = GeodeticHitTest(FData, RP, Tolerance(MapWin), hint);
    FHint = hint;
    if (hit == GM::mmCreation) SetMapCursor(ViewModeCursor("CUR_CROSS"), false);
    else if (GeodeticPointDrag(hit)) SetMapCursor(ViewModeCursor("CUR_CROSSMOVE"), false);
    else if (GeodeticValueDrag(hit)) SetMapCursor(ViewModeCursor("CUR_CROSSLR"), false);
    else if (hit == GM::mmSolution || hit == GM::mmSolution2) SetMapCursor(ViewModeCursor("CUR_CROSSSELECT"), false);
    else SetMapCursor(QCursor(Qt::ArrowCursor), false);
    return;
  }
  if (m == GM::mmCreation) {
    SetMapCursor(ViewModeCursor("CUR_CROSS"), false);
    return;
  }
  if (GeodeticValueDrag(m)) {
    if (FData.MR2 != FData.MR1) DrawRubberBand(MapWin);
    FData.MR2 = GeodeticDragValue(FData, m, RP, Tolerance(MapWin), DispatcherTrim());
    FData.MP2 = RP;
    if (FData.MR2 != FData.MR1) DrawRubberBand(MapWin);
    Status((GeodeticDragIsRadius(FData, m) ? "poloměr na " : "posunout o ") +
           DistanceToStr(ObjCoordFormat(), FData.MR2));
    return;
  }
  if (GeodeticPointDrag(m)) {
    if (FData.MP2 != FData.MP1) DrawRubberBand(MapWin);
    FData.MP2 = RP;
    Status("posunout o " + CoordToMetresText(FData.MP2 - FData.MP1, "dY=%s, dX=%s"));
    if (FData.MP2 != FData.MP1) DrawRubberBand(MapWin);
  }
}

void TOMGeodetic::PointingDeviceDown(IMapWindow* MapWin, const TMapCoordF& RP, bool) {
  if (FData.MovingMode != GM::mmNone) return;
  std::string hint;
  const GM hit = GeodeticHitTest(FData, RP, Tolerance(MapWin), hint);
  FData.MovingMode = hit;
  FHint = hint;
  switch (hit) {
    case GM::mmCreation:
      GeodeticCreationInput(FData, RP);
      FData.MovingMode = GM::mmNone;
      // The step is named by the input the pointer offered before the click filled it.
      StoreStep(hint);
      RedrawModes();
      break;
    case GM::mmA:
    case GM::mmB:
    case GM::mmC:
    case GM::mmD:
      FData.MP1 = GeodeticElementPoint(FData, hit);
      FData.ActiveMode = hit;
      break;
    case GM::mmRA:
    case GM::mmRB:
      FData.MR1 = hit == GM::mmRA ? FData.Ra : FData.Rb;
      // A radius keeps its direction point unless the pointer moves: a press that is released at
      // once changes nothing.
      FData.MP1 = hit == GM::mmRA ? (FData.GeodeticMode == gmCirclesIntersection ? FData.C : FData.D) : FData.D;
      if (!GeodeticDragIsRadius(FData, hit)) FData.MP1 = RP;
      break;
    case GM::mmSolution:
      FData.MovingMode = GM::mmNone;
      break;
    case GM::mmSolution2:
      FData.SC = !FData.SC;
      StoreStep("druhé řešení");
      RedrawModes();
      FData.MovingMode = GM::mmNone;
      break;
    default:
      break;
  }
  FData.MP2 = FData.MP1;
  FData.MR2 = FData.MR1;
}

void TOMGeodetic::PointingDeviceUp(IMapWindow* MapWin, const TMapCoordF&, bool) {
  const GM m = FData.MovingMode;
  if (m == GM::mmNone || m == GM::mmSolution || m == GM::mmSolution2) return;
  // The rubber band goes with the gesture.
  if ((GeodeticValueDrag(m) && FData.MR2 != FData.MR1) || (GeodeticPointDrag(m) && FData.MP2 != FData.MP1)) DrawRubberBand(MapWin);
  GeodeticApplyDrag(FData);
  FData.MovingMode = GM::mmNone;
  StoreStep(FHint);
  RedrawModes();
}

void TOMGeodetic::PointingDeviceDblClick(IMapWindow* MapWin, const TMapCoordF& RP, bool) {
  std::string hint;
  if (GeodeticHitTest(FData, RP, Tolerance(MapWin), hint) != GM::mmSolution) return;
  Ref<IMapOMD> omd = ViewOMD();
  // The dispatcher accepts (the solution goes to the mode beneath) and ends this mode; nothing
  // of it is used afterwards.
  if (omd && omd->ActiveMode() == omGeodetic && omd->RunningActiveMode().get() == static_cast<IOperatingMode*>(this))
    omd->Accept();
}

void TOMGeodetic::SnapTo(IMapWindow* MapWin, const TMapCoordF& RP, TSnapType, const TSnapInfo&) {
  const GM m = FData.MovingMode;
  if (m == GM::mmNone) {
    if (!GeodeticFinished(FData)) {
      FData.ActiveCoord = RP;
      PointingDeviceDown(MapWin, RP, false);
      // A point near an element of the construction may have started a gesture: it ends here.
      if (FData.MovingMode != GM::mmNone) {
        PointingDeviceMove(MapWin, RP, false);
        PointingDeviceUp(MapWin, RP, false);
      }
      return;
    }
    // A finished construction: the element last placed or moved goes to the point. A
    // construction finished by a typed value has no such element yet.
    if (!GeodeticPointDrag(FData.ActiveMode) && !GeodeticValueDrag(FData.ActiveMode)) return;
    FData.MovingMode = FData.ActiveMode;
    FData.MP1 = FData.MP2 = GeodeticElementPoint(FData, FData.ActiveMode);
    FData.MR1 = FData.MR2 = FData.ActiveMode == GM::mmRB ? FData.Rb : FData.Ra;
    std::string hint;
    GeodeticHitTest(FData, GeodeticElementPoint(FData, FData.ActiveMode), Tolerance(MapWin), hint);
    if (!hint.empty()) FHint = hint;
  }
  PointingDeviceMove(MapWin, RP, false);
  PointingDeviceUp(MapWin, RP, false);
}

// --- painting -----------------------------------------------------------------------------------

void TOMGeodetic::PaintValue(const Ref<IMapCanvas>& MC, const TMapCoordF& P, double Value, int Decimals) {
  const float rotation = static_cast<float>(MC->Projection()->Rotation());
  MC->DrawString(P, -rotation, 1, 0, GeodeticValueText(Value, Decimals));
}

void TOMGeodetic::WindowPaint(IMapWindow*, const Ref<IMapCanvas>& MC) {
  if (!MC || FData.GeodeticMode == gmNone) return;
  Ref<IMapProjection> pr = MC->Projection();
  const double pixel = pr ? pr->OnePixelSize() : 0;
  if (!(pixel > 0)) return;
  // Under another mode the construction shows in half-transparent grey.
  const auto colour = [this](TARGB C) { return FActive ? C : GeodeticFaded; };
  const TGeodeticRec& d = FData;
  const int level = GeodeticSensitivity();
  const int decimals = GeodeticValueDecimals(pixel);
  const double reach = GeodeticPaintReach * pixel;
  const double shortValue = GeodeticShortValue * pixel;
  MC->GetFont()->Assign("Arial", TMapSize{8, muPoint}, FontStyleBit(fsBold), MakeJustification(jhCenter, jvCenter),
                        TMapSize{6, muPoint}, colour(0x00FFFFFF), colour(GeodeticBlack));
  IMCPen* pen = MC->GetPen();
  pen->SetDashStyle(dsSolid);
  pen->SetWidth(TMapSize{0.6, muPoint});
  pen->SetStartCap(lcNone);
  pen->SetEndCap(lcNone);
  const auto penColour = [&](TARGB C) { pen->SetColor(colour(C)); };
  const auto line = [&](const TMapCoordF& P, const TMapCoordF& Q, double Offset) {
    MC->DrawLine(CoordAlongSegment(P, Q, -reach, Offset), CoordAlongSegment(P, Q, reach, Offset));
  };
  const auto mark = [&](const TMapCoordF& P) {
    if (P.NotNull()) MC->DrawPoint(P, colour(GeodeticRed), ptFullRect, GeodeticMarkSize[level], 0, 0);
  };
  // A circle with its radius toward the point that set it, labelled.
  const auto circle = [&](const TMapCoordF& Centre, double R, const TMapCoordF& Toward) {
    if (Centre.IsNull() || !(R > 0)) return;
    penColour(GeodeticBlue);
    MC->DrawCircle(Centre, R);
    if (FShowDistances && R > shortValue) {
      const TMapCoordF end = CoordAlongSegment(Centre, Toward, R, 0);
      penColour(GeodeticWhite);
      MC->DrawLine(Centre, end);
      PaintValue(MC, InterpolateCoord(Centre, end, 0.5), R, decimals);
    }
  };
  // The base line P→Q in white, its parallel at Offset in blue and, with the distances shown, the
  // perpendicular from P to the parallel with its value.
  const auto shifted = [&](const TMapCoordF& P, const TMapCoordF& Q, double Offset, bool Perpendicular) {
    penColour(GeodeticWhite);
    line(P, Q, 0);
    penColour(GeodeticBlue);
    line(P, Q, Offset);
    if (Perpendicular && FShowDistances) {
      const TMapCoordF foot = CoordAlongSegment(P, Q, 0, Offset);
      penColour(GeodeticWhite);
      MC->DrawLine(P, foot);
      if (std::fabs(Offset) > shortValue) PaintValue(MC, InterpolateCoord(P, foot, 0.5), Offset, decimals);
    }
  };
  switch (d.GeodeticMode) {
    case gmCirclesIntersection:
      circle(d.A, d.Ra, d.C);
      mark(d.A);
      circle(d.B, d.Rb, d.D);
      mark(d.B);
      break;
    case gmCircleLineIntersection:
      circle(d.A, d.Ra, d.D);
      mark(d.A);
      if (d.B.NotNull() && d.C.NotNull()) shifted(d.B, d.C, d.Rb, true);
      mark(d.B);
      mark(d.C);
      break;
    case gmVerticalLine:
      if (d.A.NotNull() && d.B.NotNull()) {
        shifted(d.A, d.B, d.Rb, false);
        const TMapCoordF station = CoordAlongSegment(d.A, d.B, d.Ra, 0);
        penColour(GeodeticWhite);
        MC->DrawLine(CoordAlongSegment(d.A, d.B, d.Ra, -reach), CoordAlongSegment(d.A, d.B, d.Ra, reach));
        if (FShowDistances) {
          if (std::fabs(d.Ra) > shortValue) PaintValue(MC, InterpolateCoord(d.A, station, 0.5), d.Ra, decimals);
          const TMapCoordF solution = GeodeticSolution(d);
          if (std::fabs(d.Rb) > shortValue && solution.NotNull())
            PaintValue(MC, InterpolateCoord(station, solution, 0.5), d.Rb, decimals);
        }
      }
      mark(d.A);
      mark(d.B);
      break;
    case gmParalelLinesIntersection:
      if (d.A.NotNull() && d.B.NotNull()) shifted(d.A, d.B, d.Ra, true);
      if (d.C.NotNull() && d.D.NotNull()) shifted(d.C, d.D, d.Rb, true);
      mark(d.A);
      mark(d.B);
      mark(d.C);
      mark(d.D);
      break;
    default:
      break;
  }
  const TMapCoordF solution = GeodeticSolution(d);
  if (solution.NotNull())
    MC->DrawPoint(solution, colour(GeodeticYellow), ptFullCircle, GeodeticSolutionSize[level], 0, 0);
}

TOperatingModeClass GeodeticModeClass() { return ModeClass<TOMGeodetic>("TOMGeodetic"); }

void RegisterGeodeticMode(IMapOMD& Omd) { Omd.RegisterMode(omGeodetic, GeodeticModeClass()); }

}  // namespace korvi
