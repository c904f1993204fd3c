#include "modes/edit/O_EditArc.h"

#include <QCursor>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

#include "base/R_AreaQuery.h"
#include "base/R_Conv.h"
#include "base/R_CoordText.h"
#include "base/R_Curves.h"
#include "base/R_Geom.h"
#include "base/R_Polyline.h"
#include "config/M_Cfg.h"
#include "config/M_Sound.h"
#include "layers/grf/appinterface/T_GrfAppInterface.h"
#include "mapview/I_MapViewMgrs.h"
#include "mapview/MapCanvasVcl.h"
#include "mapview/T_MapWindow.h"
#include "modes/R_MapCursors.h"
#include "objects/I_ObjServices.h"
#include "objects/T_MapObject.h"
#include "objects/T_ObjEllipse.h"

namespace korvi {

namespace {

constexpr double ArcTwoPi = 2 * std::numbers::pi;
// The pick tolerance of the dispatcher's sensitivities in pixels, most precise first.
constexpr int ArcPickPixels[] = {1, 3, 5, 10, 15};
// Marks by sensitivity: the polyline's vertices, its first vertex, the construction points.
constexpr TPointSize ArcVertexSizes[] = {ps3, ps3, ps3, ps5, ps7};
constexpr TPointSize ArcFirstVertexSizes[] = {ps3, ps3, ps5, ps7, ps11};
constexpr TPointSize ArcPointSizes[] = {ps3, ps5, ps7, ps9, ps13};
const char* const ArcPointKeys[3][2] = {{"B0.Y", "B0.X"}, {"B1.Y", "B1.X"}, {"B2.Y", "B2.X"}};

int ArcSensitivity() {
  Ref<IMapOMD> omd = ViewOMD();
  return std::clamp(omd ? omd->Sensitivity() : 2, 0, 4);
}

bool ArcPlaced(const TMapCoordF& P) { return std::fabs(P.Y) >= 0.0001 || std::fabs(P.X) >= 0.0001; }

double ArcDistance(const TMapCoordF& A, const TMapCoordF& B) {
  const double d = std::hypot(A.Y - B.Y, A.X - B.X);
  return d < 0.0001 ? 0 : d;
}

double ArcTolerance(IMapWindow* MapWin) {
  Ref<IMapProjection> pr = MapWin ? MapWin->GetProjection() : nullptr;
  return pr ? ArcPickPixels[ArcSensitivity()] * pr->OnePixelSize() : 0;
}

void ArcBeep(TBeepType Type) {
  Ref<IMapViewMgrs> mgrs = ViewMgrs();
  if (Ref<ISoundMgr> sound = mgrs ? mgrs->Sound() : nullptr) sound->Beep(Type);
}

void ArcStatus(const std::string& Text) {
  if (Ref<IViewGUI> gui = ViewGUIMgr()) gui->StatusMessage(Text);
}

std::string ArcMetres(double V) { return FormatNumber(V, 3, false) + " m"; }

std::string ArcShiftText(const TMapCoordF& D) {
  return CoordToMetresText(D, "dY=%s, dX=%s");
}

bool SameArcDescription(const TArcDescription& A, const TArcDescription& B) {
  return A.Origin.Y == B.Origin.Y && A.Origin.X == B.Origin.X && A.AxisB == B.AxisB && A.AxisA == B.AxisA &&
         A.Rotation == B.Rotation && A.StartAngle == B.StartAngle && A.EndAngle == B.EndAngle &&
         A.LockAxes == B.LockAxes && A.Density == B.Density;
}

bool ArcComplete(const TArcDescription& D) { return ArcPlaced(D.Origin) && D.AxisB > 0 && D.AxisA > 0; }

}  // namespace

std::string ArcPointCoordText(double Value) {
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, Value);
  return std::string(buf, res.ptr);
}

double ArcPointCoordValue(const std::string& Text) {
  std::string s = Text;
  const auto b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return 0;
  s = s.substr(b, s.find_last_not_of(" \t") - b + 1);
  std::replace(s.begin(), s.end(), ',', '.');
  if (!s.empty() && s[0] == '+') s.erase(0, 1);
  double v = 0;
  const auto res = std::from_chars(s.data(), s.data() + s.size(), v);
  if (res.ec != std::errc() || res.ptr != s.data() + s.size() || !std::isfinite(v)) return 0;
  return v;
}

TOMEditArc::TOMEditArc(TOperatingModeType ModeType, TDBAction Action) : TOMEdit(ModeType, Action) {}

TOMEditArc::TOMEditArc(TOperatingModeType ModeType, TDBAction Action, bool Ellipse)
    : TOMEdit(ModeType, Action), FEllipse(Ellipse) {}

TOMEditArc::~TOMEditArc() = default;

void TOMEditArc::DoOnCreate() {
  if (FEllipse)
    FObj = Ref<IGrfObject>(new tObjEllipse());
  else
    FObj = Ref<IGrfObject>(new tObjArc());
  TArcDescription d;
  d.LockAxes = true;
  SetDesc(d);
  TOMEdit::DoOnCreate();
}

// --- the description ------------------------------------------------------------------------------

TArcDescription TOMEditArc::DescOf(const Ref<IGrfObject>& Obj) {
  if (Ref<IGrfArc> a = QueryInterface<IGrfArc>(Obj)) return a->Description();
  if (Ref<IGrfEllipse> e = QueryInterface<IGrfEllipse>(Obj)) return e->Description();
  return {};
}

void TOMEditArc::SetDescOf(const Ref<IGrfObject>& Obj, const TArcDescription& D) {
  if (Ref<IGrfArc> a = QueryInterface<IGrfArc>(Obj))
    a->SetDescription(D);
  else if (Ref<IGrfEllipse> e = QueryInterface<IGrfEllipse>(Obj))
    e->SetDescription(D);
}

TArcDescription TOMEditArc::Desc() { return DescOf(FObj); }

bool TOMEditArc::Complete() { return ArcComplete(Desc()); }

TDynCoordFArray TOMEditArc::CurveOf(const Ref<IGrfObject>& Obj, IMapWindow* MapWin) {
  Ref<IMapProjection> pr = MapWin ? MapWin->GetProjection() : nullptr;
  if (Ref<IGrfArc> a = QueryInterface<IGrfArc>(Obj)) return pr ? a->Coords(pr) : a->Coords();
  if (Ref<IGrfEllipse> e = QueryInterface<IGrfEllipse>(Obj)) {
    // The ellipse's own polyline is closed by its chord; the curve the user grabs is the arc.
    const TArcDescription d = e->Description();
    return arcdesc::ArcPoints(d, pr ? pr->OnePixelSize() : 0);
  }
  return {};
}

std::string TOMEditArc::AngleText(double Angle) {
  Ref<IViewCfgMgr> cfg = ViewCfgMgr();
  return AngleToStr(cfg ? cfg->AngleFormat() : afDeg, 1, true, Angle);
}

void TOMEditArc::Change(const TArcDescription& D, const std::string& Caption) {
  // A value the object already has records no step.
  if (!FObj || SameArcDescription(D, Desc())) return;
  SetDesc(D);
  Memory(Caption);
  RedrawModes();
}

// --- construction points --------------------------------------------------------------------------

TMapCoordF TOMEditArc::GetPoint(int I) {
  if (!FObj || I < 0 || I > 2) return {};
  return TMapCoordF{ArcPointCoordValue(FObj->GetAppData(ArcPointKeys[I][0])),
                    ArcPointCoordValue(FObj->GetAppData(ArcPointKeys[I][1]))};
}

void TOMEditArc::SetPoint(int I, const TMapCoordF& P) {
  if (!FObj || I < 0 || I > 2) return;
  FObj->SetAppData(ArcPointKeys[I][0], ArcPointCoordText(P.Y));
  FObj->SetAppData(ArcPointKeys[I][1], ArcPointCoordText(P.X));
}

void TOMEditArc::ResetPoints() {
  for (int i = 0; i < 3; ++i) SetPoint(i, TMapCoordF{});
}

void TOMEditArc::CircleOf(TArcDescription& D, int Index, const TMapCoordF& P) {
  TMapCoordF p[3];
  for (int i = 0; i < 3; ++i) p[i] = i == Index ? P : GetPoint(i);
  try {
    arcdesc::Circle3Points(D, p[0], p[1], p[2]);
  } catch (const std::exception&) {
    // No circle through points on one line: incomplete until a point moves.
    D.Origin = TMapCoordF{};
  }
}

void TOMEditArc::AxesFrom(TArcDescription& D, const TMapCoordF& P) {
  if (D.LockAxes) {
    arcdesc::SetAxisB(D, ArcDistance(D.Origin, P));
  } else {
    D.AxisB = std::fabs(D.Origin.Y - P.Y) < 0.0001 ? 0 : std::fabs(D.Origin.Y - P.Y);
    D.AxisA = std::fabs(D.Origin.X - P.X) < 0.0001 ? 0 : std::fabs(D.Origin.X - P.X);
  }
}

// --- properties -------------------------------------------------------------------------------------

void TOMEditArc::SetMode(TEditArcMode Value) {
  FMode = Value;
  RedrawModes();
}

void TOMEditArc::SetLockAxes(bool Value) {
  if (!FObj) return;
  TArcDescription d = Desc();
  arcdesc::SetLockAxes(d, Value);
  if (SameArcDescription(d, Desc())) return;
  SetDesc(d);
  Memory(Value ? "kružnice" : "elipsa");
  ResetPoints();
  RedrawModes();
}

void TOMEditArc::SetAxisB(double Value) {
  TArcDescription d = Desc();
  arcdesc::SetAxisB(d, Value);
  Change(d, "velikost hlavní poloosy");
}

void TOMEditArc::SetAxisA(double Value) {
  TArcDescription d = Desc();
  arcdesc::SetAxisA(d, Value);
  Change(d, "velikost vedlejší poloosy");
}

void TOMEditArc::SetRotation(double Value) {
  TArcDescription d = Desc();
  d.Rotation = NormalizeAngle(Value);
  Change(d, "natočení na " + AngleText(Value));
}

void TOMEditArc::SetStartAngle(double Value) {
  TArcDescription d = Desc();
  d.StartAngle = NormalizeAngle(Value);
  Change(d, "počáteční úhel na " + AngleText(Value));
}

void TOMEditArc::SetEndAngle(double Value) {
  TArcDescription d = Desc();
  d.EndAngle = NormalizeAngle(Value);
  Change(d, "koncový úhel na " + AngleText(Value));
}

void TOMEditArc::SetDensity(std::int32_t Value) {
  TArcDescription d = Desc();
  d.Density = Value;
  Change(d, "hustota na " + std::to_string(Value));
}

double TOMEditArc::LineLength() { return FObj ? FObj->LineLength() : 0; }

double TOMEditArc::AreaSize() {
  Ref<IGrfEllipse> e = QueryInterface<IGrfEllipse>(FObj);
  return e && FObj ? FObj->AreaSize() : 0;
}

// --- the pointer ----------------------------------------------------------------------------------

TEEMovingMode TOMEditArc::HitTest(IMapWindow* MapWin, const TMapCoordF& P, std::string& Hint, int& Grip) {
  Hint.clear();
  Grip = 0;
  if (!FObj) return TEEMovingMode::mmNone;
  const double t = ArcTolerance(MapWin);
  if (FMode == TEditArcMode::ecm3Points) {
    static const char* const create[] = {"zadat první bod", "zadat druhý bod", "zadat třetí bod"};
    static const char* const move[] = {"posun prvního bodu", "posun druhého bodu", "posun třetího bodu"};
    static const TEEMovingMode moving[] = {TEEMovingMode::mmP1, TEEMovingMode::mmp2, TEEMovingMode::mmP3};
    for (int i = 0; i < 3; ++i)
      if (!ArcPlaced(GetPoint(i))) {
        Hint = create[i];
        return TEEMovingMode::mmCreate;
      }
    for (int i = 0; i < 3; ++i)
      if (ArcDistance(P, GetPoint(i)) < t) {
        Hint = move[i];
        return moving[i];
      }
    return TEEMovingMode::mmNone;
  }
  const TArcDescription d = Desc();
  const char* const what = FEllipse ? "elipsy" : "oblouku";
  if (!ArcPlaced(d.Origin)) {
    Hint = "zadat střed elipsy";
    return TEEMovingMode::mmCreate;
  }
  if (d.AxisB <= 0) {
    Hint = "zadat hlavní poloosu";
    return TEEMovingMode::mmCreate;
  }
  if (d.AxisA <= 0) {
    Hint = "zadat vedlejší poloosu";
    return TEEMovingMode::mmCreate;
  }
  if (ArcDistance(P, d.Origin) < t) {
    Hint = std::string("posunout střed ") + what;
    return TEEMovingMode::mmOrigin;
  }
  if (DistanceToSegment(P, d.Origin, SA) < t) {
    Hint = std::string("počáteční úhel ") + what;
    return TEEMovingMode::mmStartAngle;
  }
  if (DistanceToSegment(P, d.Origin, EA) < t) {
    Hint = std::string("koncový úhel ") + what;
    return TEEMovingMode::mmEndAngle;
  }
  for (int i = 0; i < 8; ++i)
    if (ArcDistance(P, A[i]) < t) {
      Hint = "nastavení poloos";
      Grip = i;
      return TEEMovingMode::mmAxis;
    }
  TDynCoordFArray curve = CurveOf(FObj, MapWin);
  if (DistanceToPolyline(P, curve) < t) {
    Hint = "nastavení poloměru";
    return TEEMovingMode::mmRadius;
  }
  curve.push_back(d.Origin);
  if (PointInContour(P, curve)) {
    Hint = FEllipse ? "posunout elipsu" : "posunout oblouk";
    return TEEMovingMode::mmMove;
  }
  Hint = std::string("natočit osy ") + what;
  return TEEMovingMode::mmRotation;
}

void TOMEditArc::PointingDeviceMove(IMapWindow* MapWin, const TMapCoordF& RP, bool) {
  if (FMovingMode != TEEMovingMode::mmNone) {
    M2 = RP;
    DragTo(MapWin);
    return;
  }
  int grip = 0;
  const char* cursor = nullptr;
  switch (HitTest(MapWin, RP, FHint, grip)) {
    case TEEMovingMode::mmCreate: cursor = "CUR_CROSS"; break;
    case TEEMovingMode::mmOrigin:
    case TEEMovingMode::mmP1:
    case TEEMovingMode::mmp2:
    case TEEMovingMode::mmP3: cursor = "CUR_CROSSSELECT"; break;
    case TEEMovingMode::mmMove: cursor = "CUR_CROSSMOVE"; break;
    case TEEMovingMode::mmRadius: cursor = "CUR_CROSSLR"; break;
    case TEEMovingMode::mmAxis: {
      static const char* const byGrip[] = {"CUR_TRANNS", "CUR_TRANNESW", "CUR_TRANWE", "CUR_TRANNWSE"};
      cursor = byGrip[grip % 4];
      break;
    }
    case TEEMovingMode::mmRotation: cursor = "CUR_CROSSROT"; break;
    case TEEMovingMode::mmStartAngle:
    case TEEMovingMode::mmEndAngle: cursor = "CUR_TRANWE"; break;
    case TEEMovingMode::mmNone: break;
  }
  SetMapCursor(cursor ? MapCursor(cursor) : QCursor(), true);
}

void TOMEditArc::PointingDeviceDown(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) {
  Ref<IGrfAppInterfaceEx> app = AppInterface();
  if (app && !app->AcceptPointingDevice(0, FObj, MapWin ? MapWin->FetchWinID() : -1, RP, Shift ? ssShift : 0)) return;
  if (FMovingMode != TEEMovingMode::mmNone || !FObj) return;
  FHint.clear();
  int grip = 0;
  const TEEMovingMode hit = HitTest(MapWin, RP, FHint, grip);
  TArcDescription d = Desc();
  switch (hit) {
    case TEEMovingMode::mmNone: return;
    case TEEMovingMode::mmCreate:
      if (FMode == TEditArcMode::ecm3Points) {
        int i = 0;
        while (i < 2 && ArcPlaced(GetPoint(i))) ++i;
        SetPoint(i, RP);
        if (i == 2) {
          CircleOf(d);
          SetDesc(d);
        }
        ArcBeep(btInsertPoint);
        Memory(FHint);
      } else {
        if (!ArcPlaced(d.Origin))
          d.Origin = RP;
        else
          AxesFrom(d, RP);
        SetDesc(d);
        Memory(FHint);
        ArcBeep(btInsertPoint);
      }
      RedrawModes();
      return;
    case TEEMovingMode::mmOrigin: M1 = d.Origin; break;
    case TEEMovingMode::mmMove:
    case TEEMovingMode::mmRotation: M1 = RP; break;
    case TEEMovingMode::mmRadius:
    case TEEMovingMode::mmStartAngle:
    case TEEMovingMode::mmEndAngle: M1 = TMapCoordF{}; break;
    case TEEMovingMode::mmAxis:
      MAI = grip;
      M1 = A[grip];
      break;
    case TEEMovingMode::mmP1: M1 = GetPoint(0); break;
    case TEEMovingMode::mmp2: M1 = GetPoint(1); break;
    case TEEMovingMode::mmP3: M1 = GetPoint(2); break;
  }
  FMovingMode = hit;
  M2 = M1;
}

void TOMEditArc::DragTo(IMapWindow* MapWin) {
  if (!FObj) return;
  const TArcDescription o = Desc();
  TArcDescription d = o;
  const double t = ArcTolerance(MapWin);
  const bool trim = DispatcherTrim();
  std::string status;
  switch (FMovingMode) {
    case TEEMovingMode::mmOrigin:
      d.Origin = M2;
      status = "posunout střed o " + ArcShiftText(TMapCoordF{M2.Y - M1.Y, M2.X - M1.X});
      break;
    case TEEMovingMode::mmMove:
      d.Origin = TMapCoordF{o.Origin.Y + M2.Y - M1.Y, o.Origin.X + M2.X - M1.X};
      status = "posunout o " + ArcShiftText(TMapCoordF{M2.Y - M1.Y, M2.X - M1.X});
      break;
    case TEEMovingMode::mmRadius: {
      const double dist = ArcDistance(o.Origin, M2);
      if (dist <= 0.0001) return;
      const double dy = M2.Y - o.Origin.Y, dx = M2.X - o.Origin.X;
      const double c = std::cos(o.Rotation), s = std::sin(o.Rotation);
      const double u = dx * c + dy * s, v = -dx * s + dy * c;
      const double a = o.AxisA, b = o.AxisB;
      double k = std::sqrt(a * a * b * b / (b * b * u * u + a * a * v * v));
      if (!std::isfinite(k) || k <= 0) return;
      if (trim && t / dist > std::fabs(k - 1)) k = 1;
      const double nb = o.AxisB / k, na = o.AxisA / k;
      d.AxisB = nb;
      if (!o.LockAxes) d.AxisA = na;
      else d.AxisA = nb;
      break;
    }
    case TEEMovingMode::mmAxis: {
      const bool sideA = MAI == 0 || MAI == 4;
      const bool sideB = MAI == 2 || MAI == 6;
      const double na = DistanceToLine(M2, A[2], A[6]);
      const double nb = DistanceToLine(M2, A[0], A[4]);
      if (sideA) arcdesc::SetAxisA(d, na);
      else if (sideB) arcdesc::SetAxisB(d, nb);
      else {
        arcdesc::SetAxisB(d, nb);
        if (!d.LockAxes) arcdesc::SetAxisA(d, na);
      }
      if (trim) {
        if (std::fabs(d.AxisB - o.AxisB) < t) arcdesc::SetAxisB(d, o.AxisB);
        if (std::fabs(d.AxisA - o.AxisA) < t) arcdesc::SetAxisA(d, o.AxisA);
      }
      break;
    }
    case TEEMovingMode::mmRotation:
      d.Rotation = TrimAngle(M1, o.Origin, o.Rotation, M2, t);
      status = "natočit na " + AngleText(d.Rotation);
      break;
    case TEEMovingMode::mmStartAngle:
    case TEEMovingMode::mmEndAngle: {
      const bool start = FMovingMode == TEEMovingMode::mmStartAngle;
      const double old = start ? o.StartAngle : o.EndAngle;
      double angle = EllipsePointAngle(o.Origin, M2, o.AxisB, o.AxisA, o.Rotation);
      if (trim) {
        const double dist = ArcDistance(o.Origin, M2);
        const double tol = Angle3Points(TMapCoordF{0, dist}, TMapCoordF{}, TMapCoordF{t, dist}, true);
        const double tolerance = std::min(tol, ArcTwoPi - tol);
        if (tolerance > std::fabs(old - angle)) angle = old;
        angle = SnapAngle(angle, std::numbers::pi / 2, tolerance);
      }
      angle = NormalizeAngle(angle);
      (start ? d.StartAngle : d.EndAngle) = angle;
      status = (start ? "počáteční úhel " : "koncový úhel ") + AngleText(angle);
      break;
    }
    case TEEMovingMode::mmP1:
    case TEEMovingMode::mmp2:
    case TEEMovingMode::mmP3:
      CircleOf(d, static_cast<int>(FMovingMode) - static_cast<int>(TEEMovingMode::mmP1), M2);
      break;
    default: return;
  }
  if (FMovingMode == TEEMovingMode::mmRadius || FMovingMode == TEEMovingMode::mmAxis)
    status = d.LockAxes ? "poloměr na " + ArcMetres(d.AxisB) : "poloosy na " + ArcMetres(d.AxisB) + ", " + ArcMetres(d.AxisA);
  FMove = FObj->DuplicateGrf();
  SetDescOf(FMove, d);
  // The copy stands in for the object while the active window repaints, so the grips follow it.
  Ref<IGrfObject> edited = FObj;
  FObj = FMove;
  RedrawActiveWindowModes();
  FObj = edited;
  if (!status.empty()) ArcStatus(status);
}

void TOMEditArc::PointingDeviceUp(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) {
  const TEEMovingMode was = FMovingMode;
  FMovingMode = TEEMovingMode::mmNone;
  Ref<IGrfObject> moved = FMove;
  FMove = nullptr;
  if (!moved) return;
  Ref<IGrfAppInterfaceEx> app = AppInterface();
  if (app && !app->AcceptPointingDevice(1, FObj, MapWin ? MapWin->FetchWinID() : -1, RP, Shift ? ssShift : 0)) {
    RedrawModes();
    return;
  }
  FObj = moved;
  if (was == TEEMovingMode::mmP1 || was == TEEMovingMode::mmp2 || was == TEEMovingMode::mmP3)
    SetPoint(static_cast<int>(was) - static_cast<int>(TEEMovingMode::mmP1), M2);
  else
    ResetPoints();
  Memory(FHint);
  RedrawModes();
  UpdateAttributeToolBar();
}

void TOMEditArc::SnapTo(IMapWindow* MapWin, const TMapCoordF& RP, TSnapType SnapType, const TSnapInfo& SnapInfo) {
  Ref<IGrfAppInterfaceEx> app = AppInterface();
  if (app && !app->AcceptSnap(FObj, MapWin ? MapWin->FetchWinID() : -1, SnapInfo, RP)) return;
  if (FMovingMode != TEEMovingMode::mmNone) {
    PointingDeviceMove(MapWin, RP, false);
    PointingDeviceUp(MapWin, RP, false);
    return;
  }
  if (!FObj) return;
  TArcDescription d = Desc();
  if (FMode == TEditArcMode::ecm3Points) {
    int i = 0;
    while (i < 3 && ArcPlaced(GetPoint(i))) ++i;
    if (i < 3) {
      SetPoint(i, RP);
      if (i == 2) CircleOf(d);
    } else {
      d.Origin = RP;
      ResetPoints();
    }
  } else {
    if (!ArcPlaced(d.Origin))
      d.Origin = RP;
    else if (d.AxisB <= 0)
      AxesFrom(d, RP);
    else
      d.Origin = RP;
    ResetPoints();
  }
  SetDesc(d);
  RedrawModes();
  Memory(SnapTypeCaption(SnapType));
}

// --- painting --------------------------------------------------------------------------------------

void TOMEditArc::WindowPaint(IMapWindow* MapWin, const Ref<IMapCanvas>& MC) {
  if (!MC) return;
  Ref<IMapProjection> pr = MC->Projection() ? MC->Projection() : (MapWin ? MapWin->GetProjection() : nullptr);
  const TArcDescription d = Desc();
  const int sens = ArcSensitivity();
  IMCPen* pen = MC->GetPen();
  auto guidePen = [&](TARGB Color) {
    pen->SetDashStyle(dsSolid);
    pen->SetWidth(TMapSize{0.6, muPoint});
    pen->SetColor(Color);
  };
  const bool complete = ArcComplete(d);
  if (complete) {
    MC->DrawPoint(arcdesc::F1(d), GripColor(0xFF000000u), ptStar, ps5, 0, 0);
    MC->DrawPoint(arcdesc::F2(d), GripColor(0xFF000000u), ptStar, ps5, 0, 0);
    const TDynCoordFArray curve = CurveOf(FObj, MapWin);
    guidePen(0xFFD3D3D3u);
    MC->DrawLine(curve);
    for (const TMapCoordF& p : curve) MC->DrawPoint(p, GripColor(0xFFFF0000u), ptFullRect, ArcVertexSizes[sens], 0, 0);
    if (!curve.empty()) MC->DrawPoint(curve.front(), GripColor(0xFFFF0000u), ptFullRect, ArcFirstVertexSizes[sens], 0, 0);
    for (double a : {0.0, std::numbers::pi / 2, std::numbers::pi, 3 * std::numbers::pi / 2}) {
      const TMapCoordF end = arcdesc::Point(d, a);
      const double len = (std::fmod(a, std::numbers::pi) == 0 ? d.AxisA : d.AxisB) * 1.1;
      MC->DrawLine(d.Origin, CoordAlongSegment(d.Origin, end, len, 0));
    }
  }
  TOMEdit::WindowPaint(MapWin, MC);
  if (FMode == TEditArcMode::ecmBasic && complete) {
    A[0] = arcdesc::Point(d, 0);
    A[2] = arcdesc::Point(d, std::numbers::pi / 2);
    A[4] = arcdesc::Point(d, std::numbers::pi);
    A[6] = arcdesc::Point(d, 3 * std::numbers::pi / 2);
    auto corner = [&](int I, int J) {
      return TMapCoordF{A[I].Y + A[J].Y - d.Origin.Y, A[I].X + A[J].X - d.Origin.X};
    };
    A[1] = corner(0, 2);
    A[3] = corner(4, 2);
    A[5] = corner(4, 6);
    A[7] = corner(0, 6);
    DrawGrip(MC, d.Origin, true);
    for (const TMapCoordF& g : A) DrawGrip(MC, g, true);
    const double px = pr ? pr->OnePixelSize() : 0;
    SA = CoordAlongSegment(arcdesc::Point(d, d.StartAngle), d.Origin, -100 * px, 0);
    EA = CoordAlongSegment(arcdesc::Point(d, d.EndAngle), d.Origin, -100 * px, 0);
    guidePen(GripColor(0xFF808080u));
    MC->DrawLine(d.Origin, SA);
    MC->DrawLine(d.Origin, EA);
  }
  if (FMode == TEditArcMode::ecm3Points)
    for (int i = 0; i < 3; ++i)
      if (const TMapCoordF p = GetPoint(i); ArcPlaced(p))
        MC->DrawPoint(p, GripColor(0xFF0000FFu), ptStar, ArcPointSizes[sens], 0, 0);
  if (FShowSize != ssNone && pr) PaintSizes(MC, pr, d);
}

void TOMEditArc::PaintSizes(const Ref<IMapCanvas>& MC, const Ref<IMapProjection>& Pr, const TArcDescription& D) {
  const double px = Pr->OnePixelSize();
  if (px <= 0) return;
  const double viewRotation = Pr->Rotation();
  static constexpr double heights[] = {0, 7, 10, 14};
  MC->GetBrush()->AssignSolid(MC->BkColor());
  IMCFont* font = MC->GetFont();
  font->Assign("Tahoma", TMapSize{heights[std::clamp(static_cast<int>(FShowSize), 0, 3)], muPoint},
               FontStyleBit(fsBold), MakeJustification(1, 1), 0xFF000000u);
  // Texts read upright on screen whichever way their direction runs.
  auto upright = [&](const TMapCoordF& From, const TMapCoordF& To) {
    const double dir = DirectionAngle(From, To, true);
    return static_cast<float>(NormalizeAngle(dir + viewRotation) >= std::numbers::pi ? dir + std::numbers::pi / 2
                                                                                       : dir + 3 * std::numbers::pi / 2);
  };
  auto label = [&](const TMapCoordF& P, float Rotation, const std::string& Text) {
    MC->FillPolygon(MC->StringBoundPolygon(P, Rotation, 1, 0, Text));
    MC->DrawString(P, Rotation, 1, 0, Text);
  };
  double m = D.StartAngle < D.EndAngle ? (D.StartAngle + D.EndAngle) / 2 : (D.StartAngle + D.EndAngle + ArcTwoPi) / 2;
  m = NormalizeAngle(m);
  const TMapCoordF q = arcdesc::Point(D, m);
  if (ArcDistance(D.Origin, q) > 20 * px)
    label(q, upright(q, arcdesc::Point(D, m + 0.0001)), FormatNumber(LineLength(), 1, false) + " m");
  auto axisLabel = [&](double Angle, double Axis) {
    const TMapCoordF end = arcdesc::Point(D, Angle);
    const std::string text = FormatNumber(Axis, 1, false) + " m";
    if (ArcDistance(end, D.Origin) / px <= MC->StringWidth(text) + 10) return;
    const TMapCoordF mid{(end.Y + D.Origin.Y) / 2, (end.X + D.Origin.X) / 2};
    label(mid, upright(mid, D.Origin), text);
  };
  axisLabel(std::numbers::pi / 2, D.AxisB);
  if (!D.LockAxes) axisLabel(0, D.AxisA);
  if (FEllipse && ArcDistance(D.Origin, arcdesc::Point(D, 0)) > 30 * px) {
    font->SetJustify(MakeJustification(1, 3));
    label(D.Origin, static_cast<float>(-viewRotation), FormatNumber(AreaSize(), 1, false) + " m²");
  }
}

// --- commands ---------------------------------------------------------------------------------------

TMapRectF TOMEditArc::ActiveRect(float Angle) { return FObj ? FObj->Rect(Angle) : TMapRectF{}; }

bool TOMEditArc::CanAccept() {
  if (!TOMEdit::CanAccept() || !(FAllowEmpty || Complete())) return false;
  if (Ref<IGrfEllipse> e = QueryInterface<IGrfEllipse>(FObj)) {
    const TAreaDisplayRec r = e->AreaDisplay();
    return r.OutlineMode != dmNone || r.FillingMode != dmNone;
  }
  if (Ref<IGrfArc> a = QueryInterface<IGrfArc>(FObj)) return a->DisplayRec().LineMode != dmNone;
  return false;
}

void TOMEditArc::Accept() {
  if (FObj)
    for (const auto& keys : ArcPointKeys) {
      FObj->SetAppData(keys[0], "");
      FObj->SetAppData(keys[1], "");
    }
  TOMEdit::Accept();
}

bool TOMEditArc::CanDeleteSelect() { return ArcPlaced(Desc().Origin); }

void TOMEditArc::CopySelect(const Ref<IMapObjects>& ClipBoard) {
  if (ClipBoard && FObj) ClipBoard->Add(Ref<IMapObject>(FObj->DuplicateGrf()));
  ArcBeep(btDeletePoint);
}

void TOMEditArc::CutSelect(const Ref<IMapObjects>& ClipBoard) {
  CopySelect(ClipBoard);
  DeleteSelect();
}

void TOMEditArc::PasteSelect(const Ref<IMapObjects>& ClipBoard) {
  if (!ClipBoard || ClipBoard->Count() == 0 || !FObj) return;
  Ref<IGrfObject> first = QueryInterface<IGrfObject>(ClipBoard->GetObject(0));
  if (!first) return;
  TArcDescription d = Desc();
  if (first->Kind() == (FEllipse ? okEllipse : okArc)) {
    const TArcDescription s = DescOf(first);
    d.Origin = s.Origin;
    d.Rotation = s.Rotation;
    d.LockAxes = s.LockAxes;
    d.AxisB = s.AxisB;
    d.AxisA = s.AxisA;
    d.StartAngle = s.StartAngle;
    d.EndAngle = s.EndAngle;
    SetDesc(d);
    UpdateAttributeToolBar();
  } else {
    d.Origin = first->Origin();
    SetDesc(d);
  }
  Memory("vložit");
  ArcBeep(btInsertPoint);
  RedrawModes();
}

void TOMEditArc::Clear() {
  if (!FObj) return;
  TArcDescription d = Desc();
  d.Origin = TMapCoordF{};
  d.Rotation = 0;
  d.AxisB = 0;
  d.AxisA = 0;
  d.LockAxes = true;
  d.StartAngle = 0;
  d.EndAngle = ArcTwoPi;
  SetDesc(d);
  Memory("vymazat celou elipsu");
  ArcBeep(btDeletePoint);
  ResetPoints();
  RedrawModes();
  UpdateAttributeToolBar();
}

void RegisterArcModes(IMapOMD& Omd) {
  Omd.RegisterMode(omEditArc, ModeClass<TOMEditArc>("TOMEditArc"));
  Omd.RegisterMode(omEditEllipse, ModeClass<TOMEditEllipse>("TOMEditEllipse"));
}

void TOMEditArc::Undo() {
  ResetPoints();
  TOMEdit::Undo();
}

void TOMEditArc::Redo() {
  ResetPoints();
  TOMEdit::Redo();
}

}  // namespace korvi
