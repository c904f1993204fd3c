#include "modes/O_Measure.h"

#include <QCursor>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "base/R_Conv.h"
#include "base/R_Geom.h"
#include "base/R_Polyline.h"
#include "config/M_Sound.h"
#include "mapview/MapCanvasVcl.h"
#include "mapview/T_MapWindow.h"
#include "modes/O_View.h"
#include "objects/T_ObjLine.h"
#include "ui/I_MapCfg.h"

namespace korvi {

namespace {

using Drag = TMDMovingMode;

double MeasureLength(const TMapCoordF& A, const TMapCoordF& B) {
  const double d = std::hypot(A.Y - B.Y, A.X - B.X);
  return d < 0.0001 ? 0 : d;
}

int MeasureSensitivity() {
  Ref<IMapOMD> omd = ViewOMD();
  return std::clamp(omd ? omd->Sensitivity() : 2, 0, 4);
}

double MeasureSteadyMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

constexpr TPointSize MeasureVertexSize[5] = {ps3, ps3, ps3, ps5, ps7};
constexpr TPointSize MeasureFirstSize[5] = {ps5, ps5, ps5, ps7, ps11};
constexpr TPointSize MeasureSelectedSize[5] = {ps9, ps9, ps9, ps13, ps17};

}  // namespace

TMeasureInfo MeasureInfo(const TDynCoordFArray& Points) {
  TMeasureInfo info;
  const int n = static_cast<int>(Points.size());
  info.Count = n;
  if (n > 1) info.LastSegment = MeasureLength(Points[n - 2], Points[n - 1]);
  info.Length = PolylineLength(Points);
  if (n > 2) {
    // The surveyor's formula about the first point, so that the coordinates' millions of metres
    // cost no digits; a contour that crosses itself counts its loops with their own signs, as
    // GEOS measures such a ring.
    double twice = 0;
    const TMapCoordF o = Points[0];
    for (int i = 1; i + 1 < n; ++i) {
      const TMapCoordF a = Points[i] - o, b = Points[i + 1] - o;
      twice += a.Y * b.X - b.Y * a.X;
    }
    info.Area = std::fabs(twice) / 2;
    info.Perimeter = info.Length + MeasureLength(Points[n - 1], Points[0]);
  }
  return info;
}

void TOmMeasureDistance::DoOnCreate() {
  FPoints.clear();
  FSelect.clear();
  FMemory.assign(1, TMemoryItem{});
  FMemoryIndex = 0;
  SPI = -1;
  FAllowAccept = false;
  ClockMs = MeasureSteadyMs;
}

// --- properties ---------------------------------------------------------------------------------

void TOmMeasureDistance::SetPoints(const TDynCoordFArray& Value) {
  FPoints = Value;
  FSelect.clear();
  FMemory.assign(1, TMemoryItem{FPoints, {}, ""});
  FMemoryIndex = 0;
}

void TOmMeasureDistance::SetFollowContour(const TDynCoordFArray& Value) {
  FPoints = Value;
  StoreStep("následovat linii");
  RedrawModes();
}

void TOmMeasureDistance::SetShowSize(TShowSize Value) {
  if (Value == FShowSize) return;
  FShowSize = Value;
  RedrawModes();
}

void TOmMeasureDistance::DeleteLastPoint() {
  if (FPoints.empty()) return;
  const int last = static_cast<int>(FPoints.size()) - 1;
  FPoints.pop_back();
  FSelect.erase(std::remove(FSelect.begin(), FSelect.end(), last), FSelect.end());
  StoreStep("smazat poslední bod");
  Beep(btDeletePoint);
  RedrawModes();
}

void TOmMeasureDistance::LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  if (!Cfg) return;
  const int v = Cfg->ReadInteger(Section, "ShowSize", ssMedium);
  FShowSize = v >= ssNone && v <= ssLarge ? static_cast<TShowSize>(v) : ssMedium;
}

void TOmMeasureDistance::SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  if (Cfg) Cfg->WriteInteger(Section, "ShowSize", FShowSize);
}

void TOmMeasureDistance::SignalActivate(bool) {
  FActive = true;
  SetMapCursor(ViewModeCursor("CUR_CROSS"), false);
}

void TOmMeasureDistance::SignalDeactivate(bool Finished) {
  FActive = false;
  if (!Finished || !FCallBack) return;
  auto line = MakeRef<TObjLine>();
  line->SetElements(TLines{FPoints});
  FCallBack(FAction, FOk, Ref<IGrfObject>(line.get()));
}

TMapRectF TOmMeasureDistance::ActiveRect(float Angle) {
  if (FSelect.empty()) return CoordsRect(FPoints, Angle);
  TMapRectF r;
  r.Angle = Angle;
  for (int i : FSelect) r = MapRectIncludePoint(r, FPoints[i]);
  return r;
}

TMapCoordF TOmMeasureDistance::ActiveCoord() {
  if (!FSelect.empty()) return FPoints[FSelect.back()];
  if (!FPoints.empty()) return FPoints.back();
  return {};
}

TSnapTypes TOmMeasureDistance::CanSnap() {
  return SnapBit(stClick) | SnapBit(stPrecissionInput) | SnapBit(stGpsNmea) | SnapBit(stGpsInput) |
         SnapBit(stGeodetic) | SnapBit(stLocation);
}

TLines TOmMeasureDistance::SnapOutline() {
  if (FPoints.empty()) return {};
  return TLines{FPoints};
}

// --- commands -----------------------------------------------------------------------------------

void TOmMeasureDistance::Clear() {
  FPoints.clear();
  FSelect.clear();
  StoreStep("vymazat celou čáru");
  Beep(btDeletePoint);
  RedrawModes();
}

void TOmMeasureDistance::DeleteSelect() {
  while (!FSelect.empty()) {
    const int gone = FSelect.front();
    FPoints.erase(FPoints.begin() + gone);
    FSelect.erase(FSelect.begin());
    for (int& i : FSelect)
      if (i > gone) --i;
  }
  StoreStep("vymazat vybrané body");
  Beep(btDeletePoint);
  RedrawModes();
}

void TOmMeasureDistance::StoreStep(const std::string& Caption) {
  ++FMemoryIndex;
  FMemory.resize(FMemoryIndex + 1);
  FMemory.back() = TMemoryItem{FPoints, FSelect, Caption};
}

void TOmMeasureDistance::Restore() {
  FPoints = FMemory[FMemoryIndex].Points;
  FSelect = FMemory[FMemoryIndex].Select;
  RedrawModes();
}

void TOmMeasureDistance::Undo() {
  if (!CanUndo()) return;
  --FMemoryIndex;
  Restore();
}

void TOmMeasureDistance::Redo() {
  if (!CanRedo()) return;
  ++FMemoryIndex;
  Restore();
}

std::string TOmMeasureDistance::UndoCaption() { return CanUndo() ? FMemory[FMemoryIndex].Caption : std::string(); }

std::string TOmMeasureDistance::RedoCaption() {
  return CanRedo() ? FMemory[FMemoryIndex + 1].Caption : std::string();
}

void TOmMeasureDistance::SelectAll() {
  FSelect.clear();
  for (int i = 0; i < static_cast<int>(FPoints.size()); ++i) FSelect.push_back(i);
  RedrawModes();
}

void TOmMeasureDistance::UnselectAll() {
  FSelect.clear();
  RedrawModes();
}

void TOmMeasureDistance::InvertSelect() {
  std::vector<int> inverted;
  for (int i = 0; i < static_cast<int>(FPoints.size()); ++i)
    if (!Selected(i)) inverted.push_back(i);
  FSelect = std::move(inverted);
  RedrawModes();
}

bool TOmMeasureDistance::Selected(int Index) const {
  return std::find(FSelect.begin(), FSelect.end(), Index) != FSelect.end();
}

void TOmMeasureDistance::Beep(TBeepType Type) {
  if (Ref<IMapViewMgrs> m = ViewMgrs())
    if (Ref<ISoundMgr> sound = m->Sound()) sound->Beep(Type);
}

// --- pointer ------------------------------------------------------------------------------------

double TOmMeasureDistance::Tolerance(IMapWindow* MapWin) const { return ViewModeTolerance(MapWin); }

TOmMeasureDistance::THit TOmMeasureDistance::HitTest(IMapWindow* MapWin, const TMapCoordF& P, int& Index) {
  const double t = Tolerance(MapWin);
  const int n = static_cast<int>(FPoints.size());
  for (int i = n - 1; i >= 0; --i)
    if (MeasureLength(P, FPoints[i]) < t) {
      Index = i;
      if (Selected(i)) {
        FHint = FSelect.size() < 2 ? "posunout bod" : "posunout vybrané body";
        return hMove;
      }
      FHint = "vybrat bod";
      return hSelect;
    }
  for (int i = 0; i + 1 < n; ++i)
    if (DistanceToSegment(P, FPoints[i], FPoints[i + 1]) < t) {
      Index = i;
      FHint = "vložit bod";
      return hInsert;
    }
  Index = -1;
  FHint = "přidat nový bod";
  return hAdd;
}

void TOmMeasureDistance::DrawSnapMark(IMapWindow* MapWin) {
  if (!MapWin || SPI < 0 || SPI >= static_cast<int>(FPoints.size())) return;
  if (Ref<IXORCanvas> x = MapWin->GetXorCanvas()) {
    x->DrawPoint(FPoints[SPI], ptRect, MeasureSelectedSize[MeasureSensitivity()]);
    if (QWidget* w = MapWin->Widget()) w->update();
  }
}

void TOmMeasureDistance::DrawSelectFrame(IMapWindow* MapWin) {
  if (!MapWin || M1 == M2) return;
  if (Ref<IXORCanvas> x = MapWin->GetXorCanvas()) {
    x->DrawRectangle(M1, M2);
    if (QWidget* w = MapWin->Widget()) w->update();
  }
}

void TOmMeasureDistance::PointingDeviceMove(IMapWindow* MapWin, const TMapCoordF& RP, bool) {
  MM = true;
  switch (FMovingMode) {
    case Drag::mmMove: {
      DrawSnapMark(MapWin);
      SPI = -1;
      const double t = Tolerance(MapWin);
      for (int i = static_cast<int>(FPoints.size()) - 1; i >= 0; --i)
        if (!Selected(i) && MeasureLength(RP, FPoints[i]) < t) {
          SPI = i;
          break;
        }
      SetMapCursor(SPI >= 0 ? ViewModeCursor("CUR_CROSSSELECT") : ViewModeCursor("CUR_CROSSMOVE"), false);
      M2 = SPI >= 0 ? FPoints[SPI] : RP;
      // The selected vertices follow the pointer in the active window's picture only; they move
      // for good when the button is released.
      const TDynCoordFArray kept = FPoints;
      const TMapCoordF shift = M2 - M1;
      for (int i : FSelect) FPoints[i] = FPoints[i] + shift;
      RedrawActiveWindowModes();
      FPoints = kept;
      DrawSnapMark(MapWin);
      break;
    }
    case Drag::mmSelect:
      if (ClockMs() - MT < FrameDelayMs) break;
      SetMapCursor(ViewModeCursor("CUR_CROSSSELECT"), false);
      DrawSelectFrame(MapWin);
      M2 = RP;
      DrawSelectFrame(MapWin);
      break;
    default: {
      int index = -1;
      switch (HitTest(MapWin, RP, index)) {
        case hInsert: SetMapCursor(ViewModeCursor("CUR_CROSSINSERT"), false); break;
        case hAdd: SetMapCursor(ViewModeCursor("CUR_CROSS"), false); break;
        case hMove: SetMapCursor(ViewModeCursor("CUR_CROSSMOVE"), false); break;
        case hSelect: SetMapCursor(ViewModeCursor("CUR_CROSSSELECT"), false); break;
        default: SetMapCursor(QCursor(Qt::ArrowCursor), false); break;
      }
      break;
    }
  }
}

void TOmMeasureDistance::PointingDeviceDown(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) {
  if (FMovingMode != Drag::mmNone) return;
  MM = false;
  MDel = false;
  int index = -1;
  switch (HitTest(MapWin, RP, index)) {
    case hInsert: {
      const int k = index;
      const bool last = k + 1 >= static_cast<int>(FPoints.size());
      const TMapCoordF foot = last ? FPoints[k] : ProjectPointOnLine(RP, FPoints[k], FPoints[k + 1]);
      FPoints.insert(FPoints.begin() + k + 1, foot);
      M1 = M2 = foot;
      MPI = k + 1;
      Beep(btInsertPoint);
      FSelect = {k + 1};
      FMovingMode = Drag::mmMove;
      RedrawModes();
      break;
    }
    case hAdd:
      MS = !FSelect.empty();
      if (!Shift && MS) {
        FSelect.clear();
        RedrawModes();
      }
      FMovingMode = Drag::mmSelect;
      MT = ClockMs();
      M1 = M2 = RP;
      break;
    case hMove:
      MDel = Shift;
      FSelect.erase(std::remove(FSelect.begin(), FSelect.end(), index), FSelect.end());
      FSelect.push_back(index);
      FMovingMode = Drag::mmMove;
      M1 = M2 = FPoints[index];
      MPI = index;
      break;
    case hSelect:
      if (Shift)
        FSelect.push_back(index);
      else
        FSelect = {index};
      RedrawModes();
      HitTest(MapWin, RP, index);
      FMovingMode = Drag::mmMove;
      M1 = M2 = FPoints[index];
      MPI = index;
      break;
    default:
      return;
  }
  SPI = -1;
}

void TOmMeasureDistance::PointingDeviceUp(IMapWindow* MapWin, const TMapCoordF&, bool Shift) {
  switch (FMovingMode) {
    case Drag::mmMove: {
      DrawSnapMark(MapWin);
      SPI = -1;
      const TMapCoordF shift = M2 - M1;
      for (int i : FSelect) FPoints[i] = FPoints[i] + shift;
      if (MDel) {
        MDel = false;
        FSelect.erase(std::remove(FSelect.begin(), FSelect.end(), MPI), FSelect.end());
      }
      FMovingMode = Drag::mmNone;
      StoreStep(FHint);
      RedrawModes();
      break;
    }
    case Drag::mmSelect: {
      DrawSelectFrame(MapWin);
      if (MM && ClockMs() - MT >= FrameDelayMs && MapWin) {
        Ref<IMapProjection> pr = MapWin->GetProjection();
        const QPoint a = pr->TransformR2W(M1), b = pr->TransformR2W(M2);
        const QRect frame = QRect(a, b).normalized();
        const QRect inclusive(frame.left(), frame.top(), frame.width(), frame.height());
        for (int i = 0; i < static_cast<int>(FPoints.size()); ++i) {
          const QPoint p = pr->TransformR2W(FPoints[i]);
          if (p.x() < inclusive.left() || p.x() > inclusive.right() || p.y() < inclusive.top() ||
              p.y() > inclusive.bottom())
            continue;
          if (!Selected(i))
            FSelect.push_back(i);
          else if (Shift)
            FSelect.erase(std::remove(FSelect.begin(), FSelect.end(), i), FSelect.end());
        }
      } else if (!MS) {
        FPoints.push_back(M1);
        Beep(btInsertPoint);
        StoreStep(FHint);
      }
      FMovingMode = Drag::mmNone;
      RedrawModes();
      break;
    }
    default:
      break;
  }
}

void TOmMeasureDistance::PointingDeviceDblClick(IMapWindow*, const TMapCoordF&, bool) {
  // The first click of the double click stored a step: the deletion takes its place.
  if (FMemoryIndex > 0) --FMemoryIndex;
  DeleteSelect();
}

void TOmMeasureDistance::SnapTo(IMapWindow* MapWin, const TMapCoordF& RP, TSnapType SnapType, const TSnapInfo&) {
  if (FMovingMode != Drag::mmNone) {
    PointingDeviceMove(MapWin, RP, false);
    PointingDeviceUp(MapWin, RP, false);
  } else if (FSelect.empty()) {
    Beep(btInsertPoint);
    if (FPoints.empty() || FPoints.back() != RP) FPoints.push_back(RP);
  } else {
    const TMapCoordF shift = RP - FPoints[FSelect.back()];
    for (int i : FSelect) FPoints[i] = FPoints[i] + shift;
  }
  RedrawModes();
  StoreStep(SnapTypeCaption(SnapType));
}

// --- painting -----------------------------------------------------------------------------------

void TOmMeasureDistance::WindowPaint(IMapWindow*, const Ref<IMapCanvas>& MC) {
  if (!MC || FPoints.empty()) return;
  // Under another mode the measurement shows half-transparent.
  const auto colour = [this](TARGB C) { return FActive ? C : (C & 0x00FFFFFFu) | 0x50000000u; };
  const int level = MeasureSensitivity();
  IMCPen* pen = MC->GetPen();
  pen->SetDashStyle(dsSolid);
  pen->SetWidth(TMapSize{0.6, muPoint});
  pen->SetColor(colour(0xFF0000FF));
  pen->SetStartCap(lcNone);
  pen->SetEndCap(lcNone);
  if (FPoints.size() > 1) MC->DrawLine(FPoints);
  MC->DrawPoints(FPoints, colour(0xFFFF0000), ptFullRect, MeasureVertexSize[level], 0, 0);
  MC->DrawPoint(FPoints.front(), colour(0xFFFF0000), ptFullRect, MeasureFirstSize[level], 0, 0);
  for (int i : FSelect) MC->DrawPoint(FPoints[i], colour(0xFF808080), ptRect, MeasureSelectedSize[level], 0, 0);
  if (FShowSize != ssNone) PaintLabels(MC);
}

bool MeasureTextReadable(double Angle, double Rotation) {
  // A text standing upright on the screen's vertical reads either way.
  const double a = NormalizeAngle(Angle + Rotation + Pi / 2);
  return a < Pi + 1e-6 || a > TwoPi - 1e-6;
}

void TOmMeasureDistance::PaintLabels(const Ref<IMapCanvas>& MC) {
  const auto colour = [this](TARGB C) { return FActive ? C : (C & 0x00FFFFFFu) | 0x50000000u; };
  static constexpr double Heights[4] = {0, 7, 10, 14};
  Ref<IMapProjection> pr = MC->Projection();
  const double pixel = pr->OnePixelSize();
  if (pixel <= 0) return;
  const double rotation = pr->Rotation();
  MC->GetBrush()->AssignSolid(MC->BkColor());
  MC->GetFont()->Assign("Tahoma", TMapSize{Heights[FShowSize], muPoint}, FontStyleBit(fsBold),
                        MakeJustification(jhCenter, jvCenter), colour(0xFF000000));
  const auto label = [&](const TMapCoordF& P, double Angle, const std::string& Text) {
    MC->FillPolygon(MC->StringBoundPolygon(P, static_cast<float>(Angle), 1, 0, Text));
    MC->DrawString(P, static_cast<float>(Angle), 1, 0, Text);
  };
  double total = 0;
  const int segments = static_cast<int>(FPoints.size()) - 1;
  for (int i = 0; i < segments; ++i) {
    const TMapCoordF a = FPoints[i], b = FPoints[i + 1];
    const double d = MeasureLength(a, b);
    total += d;
    const std::string text = FormatNumber(d, 1, true) + " m";
    const double direction = DirectionAngle(a, b, true);
    const double turned = NormalizeAngle(direction + rotation);
    // Letters read from below or from the right, never upside down.
    const double textAngle = turned < Pi ? direction + rotation + 3 * Pi / 2 - rotation
                                         : direction + rotation + Pi / 2 - rotation;
    const double pixels = d / pixel;
    if (pixels > MC->StringWidth(text) + 10) label(InterpolateCoord(a, b, 0.5), textAngle, text);
    MC->GetFont()->SetFillingColor(colour(i == segments - 1 ? 0xFFFF0000 : 0xFF000000));
    if (pixels <= 20) continue;
    const std::string sum = FormatNumber(total, 1, true) + " m";
    const double aside = (MC->StringWidth(sum) / 2 + 10) * pixel;
    const bool positive =
        i + 2 < static_cast<int>(FPoints.size()) && Angle3Points(a, b, FPoints[i + 2], true) >= Pi;
    // Across the segment's end, turned so that it reads from below or from the right as well.
    double sumAngle = direction + Pi;
    if (!MeasureTextReadable(sumAngle, rotation)) sumAngle = direction;
    label(CoordAlongSegment(a, b, d, positive ? aside : -aside), sumAngle, sum);
  }
}

}  // namespace korvi
