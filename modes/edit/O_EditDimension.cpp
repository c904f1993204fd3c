#include "modes/edit/O_EditDimension.h"

#include <QCursor>
#include <algorithm>
#include <cmath>

#include "base/R_Conv.h"
#include "base/R_Geom.h"
#include "config/M_Sound.h"
#include "layers/grf/appinterface/T_GrfAppInterface.h"
#include "mapview/T_MapWindow.h"
#include "modes/R_MapCursors.h"
#include "objects/I_ObjServices.h"
#include "objects/T_MapObject.h"

namespace korvi {

namespace {

// The half-size of the point squares in pixels and the squares they make.
constexpr TPointSize SquareSizes[] = {ps3, ps3, ps3, ps5, ps7};

int Sensitivity() {
  Ref<IMapOMD> omd = ViewOMD();
  return std::clamp(omd ? omd->Sensitivity() : 2, 0, 4);
}

bool IsPlaced(const TMapCoordF& P) { return std::fabs(P.Y) >= 0.0001 || std::fabs(P.X) >= 0.0001; }

double Distance(const TMapCoordF& A, const TMapCoordF& B) {
  const double d = std::hypot(A.Y - B.Y, A.X - B.X);
  return d < 0.0001 ? 0 : d;
}

void PlaySound(TBeepType Type) {
  Ref<IMapViewMgrs> mgrs = ViewMgrs();
  if (Ref<ISoundMgr> sound = mgrs ? mgrs->Sound() : nullptr) sound->Beep(Type);
}

// The point B measures to: the foot of B on the line A-C of an oblique dimension.
TMapCoordF MeasuredEnd(IObjDimension& D) {
  if (D.Skew() && IsPlaced(D.PointC()) && Distance(D.PointA(), D.PointC()) > 0)
    return ProjectPointOnLine(D.PointB(), D.PointA(), D.PointC());
  return D.PointB();
}

}  // namespace

TOMEditDimension::TOMEditDimension(TOperatingModeType ModeType, TDBAction Action) : TOMEdit(ModeType, Action) {}

TOMEditDimension::~TOMEditDimension() = default;

void TOMEditDimension::DoOnCreate() {
  FObj = Ref<IGrfObject>(new TObjDimension());
  TOMEdit::DoOnCreate();
}

Ref<IObjDimension> TOMEditDimension::Dim() { return QueryInterface<IObjDimension>(FObj); }

// --- properties ----------------------------------------------------------------------------------

float TOMEditDimension::GetLeaderDistance() {
  Ref<IObjDimension> d = Dim();
  return d ? d->LeaderDistance() : 0;
}

bool TOMEditDimension::GetSkew() {
  Ref<IObjDimension> d = Dim();
  return d && d->Skew();
}

std::string TOMEditDimension::GetText() {
  Ref<IObjDimension> d = Dim();
  return d ? d->Text() : std::string();
}

TDimensionPlacement TOMEditDimension::GetTextPlacement() {
  Ref<IObjDimension> d = Dim();
  return d ? d->TextPlacement() : dpCenterUp;
}

void TOMEditDimension::SetLeaderDistance(float Value) {
  Ref<IObjDimension> d = Dim();
  if (!d) return;
  d->SetLeaderDistance(Value);
  Memory("zadat odstup");
  RedrawModes();
}

void TOMEditDimension::SetSkew(bool Value) {
  Ref<IObjDimension> d = Dim();
  if (!d) return;
  d->SetSkew(Value);
  if (!Value) d->SetPointC(TMapCoordF{});
  Memory(Value ? "šikmá kóta" : "normální kóta");
  RedrawModes();
}

void TOMEditDimension::SetText(const std::string& Value) {
  Ref<IObjDimension> d = Dim();
  if (!d) return;
  d->SetText(Value);
  Memory("text kóty");
  RedrawModes();
}

void TOMEditDimension::SetTextPlacement(TDimensionPlacement Value) {
  Ref<IObjDimension> d = Dim();
  if (!d) return;
  d->SetTextPlacement(Value);
  Memory("umístění textu kóty");
  RedrawModes();
}

bool TOMEditDimension::Solution() {
  Ref<IObjDimension> d = Dim();
  return d && d->Solution();
}

void TOMEditDimension::SwapPoints() {
  Ref<IObjDimension> d = Dim();
  if (!d) return;
  d->SwapPoints();
  Memory("záměna bodů");
  RedrawModes();
}

// --- the pointer ---------------------------------------------------------------------------------

TEDMovingMode TOMEditDimension::HitTest(IMapWindow* MapWin, const TMapCoordF& P, std::string& Hint) {
  Hint.clear();
  Ref<IObjDimension> d = Dim();
  if (!d) return TEDMovingMode::mmNone;
  if (!IsPlaced(d->PointA())) {
    Hint = "umístění prvního bodu";
    return TEDMovingMode::mmCreate;
  }
  if (!IsPlaced(d->PointB())) {
    Hint = "umístění druhého bodu";
    return TEDMovingMode::mmCreate;
  }
  if (d->Skew() && !IsPlaced(d->PointC())) {
    Hint = "umístění bodu pro směr kóty";
    return TEDMovingMode::mmCreate;
  }
  const double t = PickTolerance(MapWin);
  if (Distance(P, d->PointA()) < t) {
    Hint = "posun prvního bodu";
    return TEDMovingMode::mmA;
  }
  if (Distance(P, d->PointB()) < t) {
    Hint = "posun druhého bodu";
    return TEDMovingMode::mmB;
  }
  if (Ref<IMapProjection> pr = MapWin ? MapWin->GetProjection() : nullptr) {
    const TDimensionPoints pts = d->DimToPoints(FCfg, pr);
    if (DistanceToSegment(P, pts.LeaderC.P1, pts.LeaderC.P2) < t) {
      Hint = "změna odsunutí kóty";
      return TEDMovingMode::mmDistance;
    }
  }
  if (d->Skew() && DistanceToSegment(P, d->PointA(), d->PointC()) < t) {
    Hint = "posun bodu pro směr kóty";
    return TEDMovingMode::mmC;
  }
  return TEDMovingMode::mmNone;
}

void TOMEditDimension::PointingDeviceMove(IMapWindow* MapWin, const TMapCoordF& RP, bool) {
  if (FMovingMode == TEDMovingMode::mmNone) {
    const TEDMovingMode hit = HitTest(MapWin, RP, FHint);
    switch (hit) {
      case TEDMovingMode::mmCreate: SetMapCursor(MapCursor("CUR_CROSS"), true); break;
      case TEDMovingMode::mmA:
      case TEDMovingMode::mmB:
      case TEDMovingMode::mmC: SetMapCursor(MapCursor("CUR_CROSSMOVE"), true); break;
      case TEDMovingMode::mmDistance: SetMapCursor(MapCursor("CUR_TRANNS"), true); break;
      case TEDMovingMode::mmNone: SetMapCursor(QCursor(), true); break;
    }
    return;
  }
  M2 = RP;
  Drag(MapWin);
}

void TOMEditDimension::PointingDeviceDown(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) {
  Ref<IGrfAppInterfaceEx> app = AppInterface();
  if (app && !app->AcceptPointingDevice(0, FObj, MapWin ? MapWin->FetchWinID() : -1, RP, Shift ? ssShift : 0)) return;
  if (FMovingMode != TEDMovingMode::mmNone) return;
  Ref<IObjDimension> d = Dim();
  if (!d) return;
  switch (HitTest(MapWin, RP, FHint)) {
    case TEDMovingMode::mmCreate:
      if (!IsPlaced(d->PointA())) {
        d->SetPointA(RP);
        AC = acA;
      } else if (!IsPlaced(d->PointB())) {
        d->SetPointB(RP);
        AC = acB;
      } else {
        d->SetPointC(RP);
        AC = acC;
      }
      PlaySound(btInsertPoint);
      Memory(FHint);
      RedrawModes();
      return;
    case TEDMovingMode::mmA:
      FMovingMode = TEDMovingMode::mmA;
      AC = acA;
      M1 = M2 = d->PointA();
      return;
    case TEDMovingMode::mmB:
      FMovingMode = TEDMovingMode::mmB;
      AC = acB;
      M1 = M2 = d->PointB();
      return;
    case TEDMovingMode::mmC:
      FMovingMode = TEDMovingMode::mmC;
      AC = acC;
      M1 = M2 = RP;
      return;
    case TEDMovingMode::mmDistance:
      FMovingMode = TEDMovingMode::mmDistance;
      M1 = M2 = RP;
      return;
    case TEDMovingMode::mmNone: return;
  }
}

void TOMEditDimension::Drag(IMapWindow* MapWin) {
  Ref<IObjDimension> d = Dim();
  if (!d) return;
  FMove = QueryInterface<IObjDimension>(FObj->DuplicateGrf());
  if (!FMove) return;
  switch (FMovingMode) {
    case TEDMovingMode::mmA: FMove->SetPointA(M2); break;
    case TEDMovingMode::mmB: FMove->SetPointB(M2); break;
    case TEDMovingMode::mmC: FMove->SetPointC(M2); break;
    case TEDMovingMode::mmDistance: {
      const float dist = static_cast<float>(SignedDistanceToLine(M2, d->PointA(), MeasuredEnd(*d)));
      const bool keep = DispatcherTrim() && std::fabs(dist - d->LeaderDistance()) < PickTolerance(MapWin);
      FMove->SetLeaderDistance(keep ? d->LeaderDistance() : dist);
      break;
    }
    default: break;
  }
  RedrawActiveWindowModes();
  if (FMovingMode == TEDMovingMode::mmDistance)
    if (Ref<IViewGUI> gui = ViewGUIMgr()) gui->StatusMessage("vzdálenost nna " + FormatNumber(FMove->LeaderDistance(), 3, false) + " m");
}

void TOMEditDimension::PointingDeviceUp(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) {
  FMovingMode = TEDMovingMode::mmNone;
  Ref<IObjDimension> moved = FMove;
  FMove = nullptr;
  Ref<IGrfAppInterfaceEx> app = AppInterface();
  if (app && !app->AcceptPointingDevice(1, FObj, MapWin ? MapWin->FetchWinID() : -1, RP, Shift ? ssShift : 0)) {
    RedrawModes();
    return;
  }
  if (!moved) return;
  FObj = moved;
  Memory(FHint);
  RedrawModes();
}

void TOMEditDimension::SnapTo(IMapWindow* MapWin, const TMapCoordF& RP, TSnapType SnapType, const TSnapInfo& SnapInfo) {
  Ref<IGrfAppInterfaceEx> app = AppInterface();
  if (app && !app->AcceptSnap(FObj, MapWin ? MapWin->FetchWinID() : -1, SnapInfo, RP)) return;
  if (FMovingMode != TEDMovingMode::mmNone) {
    PointingDeviceMove(MapWin, RP, false);
    PointingDeviceUp(MapWin, RP, false);
    return;
  }
  Ref<IObjDimension> d = Dim();
  if (!d) return;
  if (!IsPlaced(d->PointA())) {
    d->SetPointA(RP);
    AC = acA;
  } else if (!IsPlaced(d->PointB())) {
    d->SetPointB(RP);
    AC = acB;
  } else if (AC == acA) {
    d->SetPointA(RP);
  } else if (AC == acB) {
    d->SetPointB(RP);
  } else {
    d->SetPointC(RP);
  }
  Memory(SnapTypeCaption(SnapType));
  RedrawModes();
}

// --- painting ------------------------------------------------------------------------------------

void TOMEditDimension::WindowPaint(IMapWindow* MapWin, const Ref<IMapCanvas>& MC) {
  if (!MC) return;
  // While a drag runs the dragged copy stands in for the object.
  Ref<IGrfObject> edited = FObj;
  if (FMove && FMovingMode != TEDMovingMode::mmNone) FObj = FMove;
  struct TRestore {
    Ref<IGrfObject>& Slot;
    Ref<IGrfObject> Value;
    ~TRestore() { Slot = Value; }
  } restore{FObj, edited};
  Ref<IObjDimension> d = Dim();
  const TPointSize square = SquareSizes[Sensitivity()];
  if (d && d->Solution() && MC->Projection()) {
    const TDimensionPoints pts = d->DimToPoints(FCfg, MC->Projection());
    IMCPen* pen = MC->GetPen();
    pen->SetDashStyle(dsSolid);
    pen->SetWidth(TMapSize{0.3, muPoint});
    pen->SetColor(0xFF808080u);
    for (const TAbscissa& s : {pts.LeaderA, pts.LeaderB, pts.LeaderC}) MC->DrawLine(s.P1, s.P2);
    for (const TDimensionMark& m : {pts.ArrowA, pts.ArrowB}) {
      MC->DrawLine(m.P1, m.P2);
      MC->DrawLine(m.P2, m.P3);
    }
    if (IsPlaced(d->PointA()) && IsPlaced(d->PointC())) {
      MC->DrawLine(d->PointA(), d->PointC());
      MC->DrawPoint(d->PointC(), 0xFFFF0000u, ptFullRect, square, 0, 0);
    }
  }
  TOMEdit::WindowPaint(MapWin, MC);
  if (!d) return;
  if (IsPlaced(d->PointA())) MC->DrawPoint(d->PointA(), 0xFFFF0000u, ptFullRect, square, 0, 0);
  if (IsPlaced(d->PointB())) MC->DrawPoint(d->PointB(), 0xFFFF0000u, ptFullRect, square, 0, 0);
}

TMapRectF TOMEditDimension::ActiveRect(float Angle) { return FObj ? FObj->Rect(Angle) : TMapRectF{}; }

TMapCoordF TOMEditDimension::ActiveCoord() {
  Ref<IObjDimension> d = Dim();
  if (!d) return {};
  return AC == acA ? d->PointA() : AC == acB ? d->PointB() : d->PointC();
}

bool TOMEditDimension::CanAccept() { return TOMEdit::CanAccept() && (FAllowEmpty || Solution()); }

// --- clipboard and clearing ----------------------------------------------------------------------

void TOMEditDimension::CopySelect(const Ref<IMapObjects>& ClipBoard) {
  if (ClipBoard && FObj) ClipBoard->Add(Ref<IMapObject>(FObj->DuplicateGrf()));
  PlaySound(btDeletePoint);
}

void TOMEditDimension::CutSelect(const Ref<IMapObjects>& ClipBoard) {
  CopySelect(ClipBoard);
  DeleteSelect();
}

void TOMEditDimension::Clear() {
  Ref<IObjDimension> d = Dim();
  if (!d) return;
  d->SetDescription(TDimensionDescription{});
  Memory("smazat celou kótu");
  PlaySound(btDeletePoint);
  RedrawModes();
}

}  // namespace korvi
