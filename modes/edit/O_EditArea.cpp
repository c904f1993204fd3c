#include "modes/edit/O_EditArea.h"

#include <QCursor>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "base/R_AreaQuery.h"
#include "base/R_Conv.h"
#include "base/R_CoordText.h"
#include "base/R_Geom.h"
#include "base/R_Polyline.h"
#include "base/T_SweepLine.h"
#include "config/M_Sound.h"
#include "layers/grf/appinterface/T_GrfAppInterface.h"
#include "mapview/I_MapViewMgrs.h"
#include "mapview/MapCanvasVcl.h"
#include "mapview/T_MapWindow.h"
#include "modes/O_View.h"
#include "objects/I_ObjServices.h"
#include "objects/T_MapObject.h"
#include "objects/T_ObjLine.h"
#include "objects/T_ObjPoint.h"
#include "ui/I_MapCfg.h"
#include "ui/R_MapMsg.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

using EA = TEAMovingMode;

constexpr int HitPixels[5] = {1, 3, 5, 10, 15};
constexpr TPointSize VertexSize[5] = {ps3, ps3, ps3, ps5, ps7};
constexpr TPointSize FirstVertexSize[5] = {ps5, ps5, ps5, ps7, ps11};
constexpr TPointSize SelectedSize[5] = {ps9, ps9, ps9, ps13, ps17};
constexpr TPointSize CrossingSize[5] = {ps11, ps11, ps11, ps15, ps19};
// Corners sharper than this are bevelled when a ring is widened or narrowed.
constexpr double SpikeAngle = 0.2617994;
// A press held this long before a drag draws a rubber band instead of adding a vertex.
constexpr double RubberBandMs = 150;

int Sensitivity() {
  Ref<IMapOMD> omd = ViewOMD();
  return std::clamp(omd ? omd->Sensitivity() : 2, 0, 4);
}

double NowMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string Num(int N) { return "č. " + std::to_string(N); }

QCursor CursorOf(TEAMovingMode State) {
  switch (State) {
    case EA::mmInsert: return ViewModeCursor("CUR_CROSSINSERT");
    case EA::mmCreate: return ViewModeCursor("CUR_CROSS");
    case EA::mmMove: return ViewModeCursor("CUR_CROSSMOVE");
    case EA::mmSelect:
    case EA::mmSelectLine:
    case EA::mmEquidistantSelect: return ViewModeCursor("CUR_CROSSSELECT");
    case EA::mmCutNone: return ViewModeCursor("CUR_CUTDOWN");
    case EA::mmCutPoint:
    case EA::mmCutLine:
    case EA::mmCutJoinPoint:
    case EA::mmCutJoinLine: return ViewModeCursor("CUR_CUTUP");
    case EA::mmCutSelect: return ViewModeCursor("CUR_CUTSELECT");
    case EA::mmEquidistant: return ViewModeCursor("CUR_CROSSLR");
    case EA::mmSplitSelect: return ViewModeCursor("CUR_SELECT");
    default: return QCursor(Qt::ArrowCursor);
  }
}

TDynCoordFArray RoundRing(const TDynCoordFArray& R) {
  TDynCoordFArray r;
  r.reserve(R.size());
  for (const auto& p : R) r.push_back(RoundCoord(p));
  return r;
}

}  // namespace

TOMEditArea::TOMEditArea(TOperatingModeType ModeType, TDBAction Action) : TOMEdit(ModeType, Action) {}

void TOMEditArea::DoOnCreate() {
  SEI = SPI = -1;
  FObj = MakeRef<tObjArea>();
  TOMEdit::DoOnCreate();
  FElementIndex = 0;
}

// --- the object ----------------------------------------------------------------------------------

Ref<IGrfArea> TOMEditArea::Area() { return QueryInterface<IGrfArea>(FObj); }

TLines TOMEditArea::Rings() {
  Ref<IGrfArea> a = Area();
  return a ? a->Elements() : TLines{};
}

std::vector<int> TOMEditArea::SplitList() { return FObj ? SplitFromText(FObj->GetAppData("Split")) : std::vector<int>{}; }

void TOMEditArea::SetSplitList(const std::vector<int>& Split) {
  if (FObj) FObj->SetAppData("Split", SplitToText(Split));
}

TAreaRings TOMEditArea::RingState() { return TAreaRings{Rings(), FSelect, SplitList(), FElementIndex}; }

void TOMEditArea::SetRingState(const TAreaRings& State) {
  if (Ref<IGrfArea> a = Area()) a->SetElements(State.Rings);
  FSelect = State.Select;
  if (SplitList() != State.Split) SetSplitList(State.Split);
  FElementIndex = State.ElementIndex;
}

int TOMEditArea::AllPointsCount() {
  Ref<IGrfArea> a = Area();
  return a ? a->TotalCoordCount() : 0;
}

int TOMEditArea::ElementCount() {
  Ref<IGrfArea> a = Area();
  return a ? a->ElementCount() : 0;
}

int TOMEditArea::SelectElementPointsCount() {
  Ref<IGrfArea> a = Area();
  return a && FElementIndex >= 0 && FElementIndex < a->ElementCount() ? a->GetCoordCount(FElementIndex) : 0;
}

double TOMEditArea::SelectAreaSize() {
  Ref<IGrfArea> a = Area();
  return a && FElementIndex >= 0 && FElementIndex < a->ElementCount() ? RingSize(a->GetElement(FElementIndex)) : 0;
}

double TOMEditArea::SelectAreaLength() {
  Ref<IGrfArea> a = Area();
  return a && FElementIndex >= 0 && FElementIndex < a->ElementCount() ? a->ElementLength(FElementIndex) : 0;
}

double TOMEditArea::AreaLength() {
  Ref<IGrfArea> a = Area();
  return a ? a->AreaLength() : 0;
}

double TOMEditArea::AreaSize() { return FObj ? FObj->AreaSize() : 0; }

// --- properties ----------------------------------------------------------------------------------

void TOMEditArea::PutMode(TEditAreaMode Value) {
  if (Value == FMode) return;
  FMode = Value;
  if (FMode == eamBasic) SetMapCursor(ViewModeCursor("CUR_CROSS"), true);
  if (FMode == eamCut) SetMapCursor(ViewModeCursor("CUR_CUTDOWN"), true);
  RedrawModes();
}

void TOMEditArea::PutCreateAngle(float Value) {
  if (Value == FCreateAngle) return;
  FCreateAngle = Value;
  RedrawModes();
}

void TOMEditArea::PutCreateRadius(double Value) {
  if (Value == FCreateRadius) return;
  FCreateRadius = Value;
  RedrawModes();
}

TDynCoordFArray TOMEditArea::FetchFollowContour() {
  Ref<IGrfArea> a = Area();
  if (!a) return {};
  if (FElementIndex < 0 || FElementIndex >= a->ElementCount()) FElementIndex = a->ElementAdd({});
  return a->GetElement(FElementIndex);
}

void TOMEditArea::PutFollowContour(const TDynCoordFArray& Value) {
  Ref<IGrfArea> a = Area();
  if (!a) return;
  if (FElementIndex < 0 || FElementIndex >= a->ElementCount()) FElementIndex = a->ElementAdd({});
  a->SetElement(FElementIndex, Value);
  FSelect.clear();
  Memory("následovat linii");
  RedrawModes();
}

// --- pointer -------------------------------------------------------------------------------------

double TOMEditArea::Tolerance(IMapWindow* MapWin) const {
  const double pixel = MapWin && MapWin->GetProjection() ? MapWin->GetProjection()->OnePixelSize() : 0;
  return HitPixels[Sensitivity()] * pixel;
}

bool TOMEditArea::AcceptPointing(std::uint8_t Action, IMapWindow* MapWin, const TMapCoordF& P, bool Shift) {
  Ref<IGrfAppInterfaceEx> app = AppInterface();
  if (!app) return true;
  return app->AcceptPointingDevice(Action, FObj, MapWin ? MapWin->FetchWinID() : 0, P,
                                   static_cast<TShiftState>(Shift ? 1 : 0));
}

void TOMEditArea::Beep(int Type) {
  if (Ref<IMapViewMgrs> m = ViewMgrs())
    if (Ref<ISoundMgr> sound = m->Sound()) sound->Beep(static_cast<TBeepType>(Type));
}

std::string TOMEditArea::SegmentName(int E, int J) {
  const int n = static_cast<int>(Rings()[static_cast<std::size_t>(E)].size());
  return J + 1 < n ? std::to_string(J + 1) + "-" + std::to_string(J + 2) : std::to_string(n) + "-1";
}

TDynCoordFArray TOMEditArea::RubberBand() {
  if (!FHoverCreate || FMode != eamBasic || FMovingMode != EA::mmNone || !Cur.NotNull()) return {};
  const TLines rings = Rings();
  if (FElementIndex < 0 || FElementIndex >= static_cast<int>(rings.size())) return {};
  const TDynCoordFArray& r = rings[static_cast<std::size_t>(FElementIndex)];
  if (r.empty()) return {};
  TDynCoordFArray band{r.back(), Cur};
  if (r.size() >= 2) band.push_back(r.front());
  return band;
}

TEAMovingMode TOMEditArea::HitTest(IMapWindow* MapWin, const TMapCoordF& P, int& E, int& I) {
  const double t = Tolerance(MapWin);
  const TLines rings = Rings();
  const int count = static_cast<int>(rings.size());
  const auto el = [](int e) { return Num(e + 1); };
  E = I = -1;
  if (FMode != eamSplit) {
    // The current element first, then all in order; within one the last vertex first.
    std::vector<int> order;
    if (FElementIndex >= 0 && FElementIndex < count) order.push_back(FElementIndex);
    for (int e = 0; e < count; ++e)
      if (e != FElementIndex) order.push_back(e);
    for (int e : order) {
      const auto& r = rings[static_cast<std::size_t>(e)];
      for (int i = static_cast<int>(r.size()) - 1; i >= 0; --i) {
        if (CoordDistance(P, r[static_cast<std::size_t>(i)]) >= t) continue;
        E = e;
        I = i;
        const bool current = e == FElementIndex;
        switch (FMode) {
          case eamBasic:
            if (IsSelected(FSelect, e, i)) {
              FHint = FSelect.size() >= 2 ? "posunout vybrané body (" + std::to_string(FSelect.size()) + ")"
                                          : "v prvku " + el(e) + " posunout bod " + Num(i + 1);
              return EA::mmMove;
            }
            FHint = "v prvku " + el(e) + " vybrat bod " + Num(i + 1);
            return EA::mmSelect;
          case eamCut:
            if (current) {
              FHint = "rozříznout prvek " + el(e) + " v bodě " + Num(i + 1);
              return EA::mmCutPoint;
            }
            FHint = "vybrat prvek " + el(e) + " pro rozříznutí";
            return EA::mmCutSelect;
          default:
            if (current) {
              FHint = "rozšířit / zůžit prvek " + el(e) + " equidistantně";
              return EA::mmEquidistant;
            }
            FHint = "vybrat prvek " + el(e) + " pro rozšíření / zůžení";
            return EA::mmEquidistantSelect;
        }
      }
    }
  }
  const std::vector<int> split = SplitList();
  const auto splitHint = [&](int e) {
    const bool marked = std::find(split.begin(), split.end(), e) != split.end();
    return std::string(marked ? "neoddělovat" : "oddělit") + " prvek " + el(e);
  };
  for (int e = 0; e < count; ++e) {
    const auto& r = rings[static_cast<std::size_t>(e)];
    const int n = static_cast<int>(r.size());
    for (int j = 0; j < n; ++j) {
      if (DistanceToSegment(P, r[static_cast<std::size_t>(j)], r[static_cast<std::size_t>((j + 1) % n)]) >= t) continue;
      E = e;
      I = j;
      const bool current = e == FElementIndex;
      switch (FMode) {
        case eamBasic:
          if (current) {
            FHint = "vložit v prvku " + el(e) + " bod za bod " + Num(j + 1);
            return EA::mmInsert;
          }
          FHint = "vybrat prvek " + el(e) + " pro editaci";
          return EA::mmSelectLine;
        case eamCut:
          if (current) {
            FHint = "rozříznout prvek " + el(e) + " v úsečce " + SegmentName(e, j);
            return EA::mmCutLine;
          }
          FHint = "vybrat prvek " + el(e) + " pro rozříznutí";
          return EA::mmCutSelect;
        case eamEquidistant:
          if (current) {
            FHint = "rozšířit / zůžit prvek " + el(e) + " ekvidistantně";
            return EA::mmEquidistant;
          }
          FHint = "vybrat prvek " + el(e) + " pro rozšíření / zůžení";
          return EA::mmEquidistantSelect;
        case eamSplit:
          FHint = splitHint(e);
          return EA::mmSplitSelect;
      }
    }
  }
  if (FMode == eamSplit) {
    // Inside nested rings the smallest one that holds the point is meant.
    double best = 1E38;
    for (int e = 0; e < count; ++e) {
      const auto& r = rings[static_cast<std::size_t>(e)];
      if (r.size() < 3 || !PointInContour(P, r)) continue;
      const double s = RingSize(r);
      if (s < best) {
        best = s;
        E = e;
      }
    }
    if (E >= 0) {
      FHint = splitHint(E);
      return EA::mmSplitSelect;
    }
  }
  switch (FMode) {
    case eamCut:
      FHint = "vybrat prvek pro rozříznutí";
      return EA::mmCutNone;
    case eamSplit:
      if (!split.empty()) {
        FHint = "vyprázdnit výběr prvků pro rozdělění";
        return EA::mmSplitClear;
      }
      FHint = "vybrat prvky pro rozdělení";
      return EA::mmSplitNone;
    case eamEquidistant:
      FHint.clear();
      return EA::mmNone;
    default:
      if (FElementIndex >= 0 && FElementIndex < count)
        FHint = "v prvku " + el(FElementIndex) + " přidat nový bod " +
                Num(static_cast<int>(rings[static_cast<std::size_t>(FElementIndex)].size()) + 1);
      else
        FHint = "v prvku " + el(FElementIndex) + " přidat první bod";
      return EA::mmCreate;
  }
}

TMapCoordF TOMEditArea::ApplyCreateConstraints(const TMapCoordF& P) {
  const TLines rings = Rings();
  if (FElementIndex < 0 || FElementIndex >= static_cast<int>(rings.size())) return P;
  const auto& r = rings[static_cast<std::size_t>(FElementIndex)];
  if (r.empty()) return P;
  const TMapCoordF L = r.back();
  TMapCoordF q = P;
  if (FCreateAngle > 0) {
    const TMapCoordF R = r.size() > 1 ? r[r.size() - 2] : OffsetCoord(L, 1, 0);
    const double step = FCreateAngle;
    const double a = std::round(Angle3Points(P, L, R, true) / step) * step;
    double d = CoordDistance(P, L);
    if (d < 0.0001) d = 0;
    q = PolarCoord(L, d, static_cast<float>(DirectionAngle(L, R, true) - a));
  }
  if (FCreateRadius > 0) q = CoordAlongSegment(L, q, FCreateRadius, 0);
  return q;
}

void TOMEditArea::ClearPreview() {
  if (!FPreview) return;
  FPreview = nullptr;
  RedrawActiveWindowModes();
}

void TOMEditArea::DrawXorTarget(IMapWindow* MapWin) {
  if (!MapWin) return;
  if (Ref<IXORCanvas> x = MapWin->GetXorCanvas()) {
    x->DrawPoint(FXorTargetAt, ptRect, SelectedSize[Sensitivity()]);
    if (QWidget* w = MapWin->Widget()) w->update();
  }
}

void TOMEditArea::DrawXorCut(IMapWindow* MapWin) {
  if (!MapWin) return;
  if (Ref<IXORCanvas> x = MapWin->GetXorCanvas()) {
    x->DrawLine(FXorA, FXorB);
    if (QWidget* w = MapWin->Widget()) w->update();
  }
}

void TOMEditArea::DrawXorFrame(IMapWindow* MapWin) {
  if (!MapWin) return;
  if (Ref<IXORCanvas> x = MapWin->GetXorCanvas()) {
    x->DrawRectangle(FXorA, FXorB);
    if (QWidget* w = MapWin->Widget()) w->update();
  }
}

void TOMEditArea::PointingDeviceMove(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) {
  MM = true;
  // XOR marks are drawn twice to go; each is taken away before the state draws it anew.
  const auto eraseTarget = [&] {
    if (FXorTarget) DrawXorTarget(FXorWin);
    FXorTarget = false;
  };
  const auto showTarget = [&](const TMapCoordF& At) {
    FXorWin = MapWin;
    FXorTargetAt = At;
    FXorTarget = true;
    DrawXorTarget(MapWin);
  };
  const double tol = Tolerance(MapWin);
  switch (FMovingMode) {
    case EA::mmNone: {
      int e = -1, i = -1;
      const TEAMovingMode st = HitTest(MapWin, RP, e, i);
      SetMapCursor(CursorOf(st), false);
      const bool wasHover = FHoverCreate;
      FHoverCreate = st == EA::mmCreate && FMode == eamBasic;
      if (st == EA::mmCreate) {
        const TMapCoordF next = ApplyCreateConstraints(RP);
        if (next != Cur) {
          Cur = next;
          if ((FSelect.empty() && (FCreateAngle > 0 || FCreateRadius > 0)) || !RubberBand().empty())
            RedrawActiveWindowModes();
        }
      }
      if (wasHover != FHoverCreate) RedrawActiveWindowModes();
      if (st == EA::mmCutNone || st == EA::mmCutLine || st == EA::mmCutSelect) {
        eraseTarget();
        SEI = SPI = -1;
      } else if (st == EA::mmCutPoint) {
        eraseTarget();
        SEI = e;
        SPI = i;
        showTarget(Rings()[static_cast<std::size_t>(e)][static_cast<std::size_t>(i)]);
      }
      break;
    }
    case EA::mmMove: {
      eraseTarget();
      const TLines rings = Rings();
      const TEATarget t = DragTargetTest(rings, FSelect, MEI, MPI, RP, tol);
      SEI = t.SEI;
      SPI = t.SPI;
      switch (t.Mode) {
        case EA::mmSnap: SetMapCursor(ViewModeCursor("CUR_CROSSSELECT"), false); break;
        case EA::mmConnect:
        case EA::mmDisconnect: SetMapCursor(ViewModeCursor("CUR_CROSSCONNECT"), false); break;
        case EA::mmJoin: SetMapCursor(ViewModeCursor("CUR_CROSSJOIN"), false); break;
        default: SetMapCursor(ViewModeCursor("CUR_CROSSMOVE"), false); break;
      }
      M2 = t.SEI >= 0 ? rings[static_cast<std::size_t>(t.SEI)][static_cast<std::size_t>(t.SPI)] : RoundCoord(RP);
      // The selected vertices follow the pointer in a duplicate that the mode layer paints; the
      // object moves for good at the release.
      FPreview = FObj->DuplicateGrf();
      if (Ref<IGrfArea> p = QueryInterface<IGrfArea>(FPreview)) {
        const TMapCoordF shift = M2 - M1;
        for (const auto& s : FSelect) p->SetCoord(s.Obj, s.Point, p->GetCoord(s.Obj, s.Point) + shift);
      }
      RedrawActiveWindowModes();
      if (t.SEI >= 0) showTarget(M2);
      break;
    }
    case EA::mmSelect:
      if (NowMs() - MT < RubberBandMs) break;
      SetMapCursor(ViewModeCursor("CUR_CROSSSELECT"), false);
      if (FXorFrame) DrawXorFrame(FXorWin);
      M2 = RP;
      FXorWin = MapWin;
      FXorA = M1;
      FXorB = M2;
      FXorFrame = true;
      DrawXorFrame(MapWin);
      break;
    case EA::mmCutPoint:
    case EA::mmCutLine:
    case EA::mmCutJoinPoint:
    case EA::mmCutJoinLine: {
      if (FXorCut) DrawXorCut(FXorWin);
      eraseTarget();
      const TEATarget t = CutTargetTest(Rings(), MEI, MPI, RP, tol);
      SEI = t.SEI;
      SPI = t.SPI;
      if (t.Mode == EA::mmCutNone) {
        SetMapCursor(ViewModeCursor("CUR_CUTDOWN"), false);
        M2 = RoundCoord(RP);
      } else {
        SetMapCursor(ViewModeCursor("CUR_CUTUP"), false);
        M2 = t.Point;
      }
      FXorWin = MapWin;
      FXorA = M1;
      FXorB = M2;
      FXorCut = true;
      DrawXorCut(MapWin);
      if (t.Mode == EA::mmCutPoint || t.Mode == EA::mmCutJoinPoint) showTarget(M2);
      break;
    }
    case EA::mmEquidistant: {
      const TLines rings = Rings();
      if (MEI < 0 || MEI >= static_cast<int>(rings.size())) break;
      const auto& r = rings[static_cast<std::size_t>(MEI)];
      const int n = static_cast<int>(r.size());
      if (n < 2 || MPI < 0 || MPI >= n) break;
      EDist = SignedDistanceToLine(RP, r[static_cast<std::size_t>(MPI)], r[static_cast<std::size_t>((MPI + 1) % n)]);
      if (std::fabs(EDist) < tol / 2) EDist = 0;
      if (FCreateRadius > 0) EDist = std::round(EDist / FCreateRadius) * FCreateRadius;
      FPreview = FObj->DuplicateGrf();
      if (Ref<IGrfArea> p = QueryInterface<IGrfArea>(FPreview))
        p->SetElement(MEI, RoundRing(ParallelContour(r, EDist, SpikeAngle)));
      FHint = "rozšířit / zůžit prvek " + Num(MEI + 1) + " o " + DistanceToStr(ObjCoordFormat(), EDist);
      RedrawActiveWindowModes();
      break;
    }
    default:
      break;
  }
  (void)Shift;
}

void TOMEditArea::PointingDeviceDown(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) {
  if (FMovingMode != EA::mmNone) return;
  if (!AcceptPointing(0, MapWin, RP, Shift)) return;
  MM = false;
  MDel = false;
  SEI = SPI = -1;
  int e = -1, i = -1;
  const TEAMovingMode st = HitTest(MapWin, RP, e, i);
  Ref<IGrfArea> a = Area();
  switch (st) {
    case EA::mmInsert: {
      const TLines rings = Rings();
      const auto& r = rings[static_cast<std::size_t>(e)];
      const TMapCoordF foot =
          RoundCoord(ProjectPointOnLine(RP, r[static_cast<std::size_t>(i)], r[static_cast<std::size_t>((i + 1) % r.size())]));
      a->CoordInsert(e, i + 1, foot);
      Beep(btInsertPoint);
      FSelect = {{e, i + 1}};
      MEI = e;
      MPI = i + 1;
      FElementIndex = e;
      M1 = M2 = foot;
      FMovingMode = EA::mmMove;
      break;
    }
    case EA::mmCreate:
      MS = !FSelect.empty();
      if (!Shift) FSelect.clear();
      FMovingMode = EA::mmSelect;
      MT = NowMs();
      M1 = M2 = RP;
      break;
    case EA::mmMove: {
      if (Shift) MDel = true;
      // The pressed vertex becomes the anchor of the drag.
      const TEASelectItem item{e, i};
      FSelect.erase(std::remove(FSelect.begin(), FSelect.end(), item), FSelect.end());
      FSelect.push_back(item);
      M1 = M2 = a->GetCoord(e, i);
      MEI = e;
      MPI = i;
      FMovingMode = EA::mmMove;
      break;
    }
    case EA::mmSelect: {
      if (!Shift) {
        FSelect = {{e, i}};
        FElementIndex = e;
      } else {
        FSelect.push_back({e, i});
      }
      int e2 = -1, i2 = -1;
      FMovingMode = HitTest(MapWin, RP, e2, i2);
      M1 = M2 = a->GetCoord(e, i);
      MEI = e;
      MPI = i;
      break;
    }
    case EA::mmSelectLine:
    case EA::mmCutSelect:
    case EA::mmEquidistantSelect:
      FElementIndex = e;
      FSelect.clear();
      break;
    case EA::mmCutPoint:
      M1 = M2 = a->GetCoord(e, i);
      MEI = e;
      MPI = i;
      FMovingMode = EA::mmCutPoint;
      break;
    case EA::mmCutLine: {
      const TLines rings = Rings();
      const auto& r = rings[static_cast<std::size_t>(e)];
      const TMapCoordF foot =
          RoundCoord(ProjectPointOnLine(RP, r[static_cast<std::size_t>(i)], r[static_cast<std::size_t>((i + 1) % r.size())]));
      a->CoordInsert(e, i + 1, foot);
      Beep(btInsertPoint);
      Memory("vložit v prvku " + Num(e + 1) + " bod za bod " + Num(i + 1));
      M1 = M2 = foot;
      MEI = e;
      MPI = i + 1;
      FMovingMode = EA::mmCutPoint;
      FHint = "rozříznout prvek " + Num(e + 1) + " v bodě " + Num(i + 2);
      break;
    }
    case EA::mmEquidistant:
      MEI = e;
      MPI = i;
      EDist = 0;
      FMovingMode = EA::mmEquidistant;
      break;
    case EA::mmSplitClear:
      SetSplitList({});
      Memory(FHint);
      break;
    case EA::mmSplitSelect: {
      std::vector<int> split = SplitList();
      const auto at = std::find(split.begin(), split.end(), e);
      if (at != split.end())
        split.erase(at);
      else
        split.push_back(e);
      SetSplitList(split);
      Memory(FHint);
      break;
    }
    default:
      break;
  }
  RedrawModes();
}

void TOMEditArea::PointingDeviceUp(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) {
  if (FMovingMode == EA::mmNone) return;
  if (!AcceptPointing(1, MapWin, RP, Shift)) return;
  FReleaseRecorded = false;
  if (FXorTarget) DrawXorTarget(FXorWin);
  if (FXorCut) DrawXorCut(FXorWin);
  if (FXorFrame) DrawXorFrame(FXorWin);
  FXorTarget = FXorCut = FXorFrame = false;
  const double tol = Tolerance(MapWin);
  Ref<IGrfArea> a = Area();
  switch (FMovingMode) {
    case EA::mmMove: {
      ClearPreview();
      const TMapCoordF shift = M2 - M1;
      for (const auto& s : FSelect) a->SetCoord(s.Obj, s.Point, a->GetCoord(s.Obj, s.Point) + shift);
      std::string caption = FHint;
      if (MM) {
        const TEATarget t = DragTargetTest(Rings(), FSelect, MEI, MPI, RP, tol);
        TAreaRings state = RingState();
        if (t.Mode == EA::mmConnect) {
          ConnectRings(state, MEI, MPI, t.SEI, t.SPI, t.G, t.F);
          SetRingState(state);
          caption = "spojit plochu";
          Beep(btInsertPoint);
        } else if (t.Mode == EA::mmDisconnect) {
          if (IsTwistedAt(state.Rings, MEI, MPI, t.SPI, t.G, t.F)) {
            MessageWarning("Nelze rozdělit překroucený element!");
            FMovingMode = EA::mmNone;
            SEI = SPI = -1;
            RedrawModes();
            return;
          }
          DisconnectRing(state, MEI, MPI, t.SPI, t.G, t.F);
          SetRingState(state);
          caption = "rozdělit otvor";
          Beep(btInsertPoint);
        } else if (t.Mode == EA::mmJoin) {
          DeleteVertex(state, t.SEI, t.SPI);
          SetRingState(state);
          caption = "sloučit body";
          Beep(btDeletePoint);
        }
      }
      if (MDel) {
        MDel = false;
        const TEASelectItem item{MEI, MPI};
        FSelect.erase(std::remove(FSelect.begin(), FSelect.end(), item), FSelect.end());
      }
      FMovingMode = EA::mmNone;
      SEI = SPI = -1;
      Memory(caption);
      FReleaseRecorded = true;
      break;
    }
    case EA::mmSelect: {
      FMovingMode = EA::mmNone;
      if (MM && NowMs() - MT >= RubberBandMs && MapWin && MapWin->GetProjection()) {
        Ref<IMapProjection> pr = MapWin->GetProjection();
        const QPoint p1 = pr->TransformR2W(M1), p2 = pr->TransformR2W(RP);
        const int x1 = std::min(p1.x(), p2.x()), x2 = std::max(p1.x(), p2.x());
        const int y1 = std::min(p1.y(), p2.y()), y2 = std::max(p1.y(), p2.y());
        const TLines rings = Rings();
        for (int e = 0; e < static_cast<int>(rings.size()); ++e)
          for (int i = 0; i < static_cast<int>(rings[static_cast<std::size_t>(e)].size()); ++i) {
            const QPoint q = pr->TransformR2W(rings[static_cast<std::size_t>(e)][static_cast<std::size_t>(i)]);
            if (q.x() < x1 || q.x() > x2 || q.y() < y1 || q.y() > y2) continue;
            const TEASelectItem item{e, i};
            const auto at = std::find(FSelect.begin(), FSelect.end(), item);
            if (at == FSelect.end())
              FSelect.push_back(item);
            else if (Shift)
              FSelect.erase(at);
          }
      } else if (!MS) {
        if (FElementIndex < 0 || FElementIndex >= a->ElementCount()) FElementIndex = a->ElementAdd({});
        a->CoordAdd(FElementIndex, RoundCoord(ApplyCreateConstraints(M1)));
        Beep(btInsertPoint);
        Memory(FHint);
        FReleaseRecorded = true;
      }
      break;
    }
    case EA::mmCutPoint:
    case EA::mmCutJoinPoint:
    case EA::mmCutJoinLine: {
      const TEATarget t = CutTargetTest(Rings(), MEI, MPI, RP, tol);
      TAreaRings state = RingState();
      if (t.Mode == EA::mmCutPoint || t.Mode == EA::mmCutLine) {
        CutRing(state, MEI, MPI, t.SPI, t.Mode == EA::mmCutLine, RoundCoord(t.Point), FAllowSplit);
        SetRingState(state);
        Memory(FHint);
        FReleaseRecorded = true;
      } else if (t.Mode == EA::mmCutJoinPoint || t.Mode == EA::mmCutJoinLine) {
        JoinThroughCut(state, MEI, MPI, t.SEI, t.SPI, t.Mode == EA::mmCutJoinLine, RoundCoord(t.Point));
        SetRingState(state);
        Memory(FHint);
        FReleaseRecorded = true;
      }
      FMovingMode = EA::mmNone;
      SEI = SPI = -1;
      break;
    }
    case EA::mmEquidistant: {
      FPreview = nullptr;
      FMovingMode = EA::mmNone;
      if (EDist != 0 && MEI >= 0 && MEI < a->ElementCount()) {
        a->SetElement(MEI, RoundRing(ParallelContour(a->GetElement(MEI), EDist, SpikeAngle)));
        FSelect.clear();
        Memory(FHint);
        FReleaseRecorded = true;
      }
      break;
    }
    default:
      FMovingMode = EA::mmNone;
      break;
  }
  RedrawModes();
}

void TOMEditArea::PointingDeviceDblClick(IMapWindow* MapWin, const TMapCoordF& RP, bool Shift) {
  if (FMode != eamBasic) return;
  if (!AcceptPointing(3, MapWin, RP, Shift)) return;
  // The first click's step gives way to the deletion, so one undo takes the double click back.
  if (FReleaseRecorded && FMemoryIndex > 0) {
    --FMemoryIndex;
    FMemory.resize(static_cast<std::size_t>(FMemoryIndex) + 1);
  }
  FReleaseRecorded = false;
  if (CanDeleteSelect()) DeleteSelect();
}

void TOMEditArea::SnapTo(IMapWindow* MapWin, const TMapCoordF& RP, TSnapType SnapType, const TSnapInfo& SnapInfo) {
  const TMapCoordF P = ApplyCreateConstraints(RP);
  if (Ref<IGrfAppInterfaceEx> app = AppInterface())
    if (!app->AcceptSnap(FObj, MapWin ? MapWin->FetchWinID() : 0, SnapInfo, P)) return;
  if (FMovingMode != EA::mmNone) {
    PointingDeviceMove(MapWin, P, false);
    PointingDeviceUp(MapWin, P, false);
    return;
  }
  if (FMode != eamBasic) return;
  const TMapCoordF active = ActiveCoord();
  if (P == active) return;
  Ref<IGrfArea> a = Area();
  if (!FSelect.empty()) {
    const TMapCoordF shift = P - active;
    for (const auto& s : FSelect) a->SetCoord(s.Obj, s.Point, a->GetCoord(s.Obj, s.Point) + shift);
    Beep(btSnap);
    Memory("přichytit vybrané body (" + std::to_string(FSelect.size()) + ")");
  } else {
    if (FElementIndex < 0 || FElementIndex >= a->ElementCount()) FElementIndex = a->ElementAdd({});
    a->CoordAdd(FElementIndex, P);
    Beep(btSnap);
    Memory("v prvku " + Num(FElementIndex + 1) + " přichytit nový bod " + Num(a->GetCoordCount(FElementIndex)));
  }
  (void)SnapType;
  RedrawModes();
}

// --- commands ------------------------------------------------------------------------------------

void TOMEditArea::Clear() {
  Ref<IGrfArea> a = Area();
  if (!a || !CanClear()) return;
  a->SetElements({});
  FElementIndex = 0;
  FSelect.clear();
  Beep(btDeletePoint);
  Memory("vymazat celou plochu");
  RedrawModes();
}

void TOMEditArea::DeleteLastPoint() {
  Ref<IGrfArea> a = Area();
  if (!a || SelectElementPointsCount() == 0) return;
  TAreaRings state = RingState();
  DeleteVertex(state, FElementIndex, a->GetCoordCount(FElementIndex) - 1);
  SetRingState(state);
  Beep(btDeletePoint);
  Memory("vymazat poslední bod");
  RedrawModes();
}

void TOMEditArea::SpinPoints() {
  Ref<IGrfArea> a = Area();
  FSelect.clear();
  if (a && FElementIndex >= 0 && FElementIndex < a->ElementCount()) a->CoordSwapAll(FElementIndex);
  Memory("převrátit orientaci elementu");
  RedrawModes();
}

void TOMEditArea::CreateNewElement() {
  Ref<IGrfArea> a = Area();
  if (!a) return;
  FElementIndex = a->ElementAdd({});
  FSelect.clear();
  RedrawModes();
}

void TOMEditArea::SelectNextElement() {
  Ref<IGrfArea> a = Area();
  if (!a || a->ElementCount() == 0) return;
  const int n = SelectElementPointsCount();
  int selectedHere = 0;
  for (const auto& s : FSelect)
    if (s.Obj == FElementIndex) ++selectedHere;
  if (FElementIndex < 0 || FElementIndex >= a->ElementCount() || selectedHere >= n)
    FElementIndex = FElementIndex + 1 >= a->ElementCount() || FElementIndex < 0 ? 0 : FElementIndex + 1;
  TAreaRings state = RingState();
  RemoveShortElements(state, 0);
  SetRingState(state);
  if (FElementIndex >= a->ElementCount()) FElementIndex = 0;
  FSelect.clear();
  for (int i = 0; i < SelectElementPointsCount(); ++i) FSelect.push_back({FElementIndex, i});
  RedrawModes();
}

void TOMEditArea::DeleteSelect() {
  if (FSelect.empty()) return;
  TAreaRings state = RingState();
  while (!state.Select.empty()) {
    const TEASelectItem s = state.Select.back();
    DeleteVertex(state, s.Obj, s.Point);
  }
  RemoveShortElements(state, 0);
  SetRingState(state);
  Beep(btDeletePoint);
  Memory("vymazat vybrané body");
  RedrawModes();
}

void TOMEditArea::SelectAll() {
  FSelect.clear();
  const TLines rings = Rings();
  for (int e = 0; e < static_cast<int>(rings.size()); ++e)
    for (int i = 0; i < static_cast<int>(rings[static_cast<std::size_t>(e)].size()); ++i) FSelect.push_back({e, i});
  RedrawModes();
}

void TOMEditArea::UnselectAll() {
  FSelect.clear();
  RedrawModes();
}

void TOMEditArea::InvertSelect() {
  FEASelect next;
  const TLines rings = Rings();
  for (int e = 0; e < static_cast<int>(rings.size()); ++e)
    for (int i = 0; i < static_cast<int>(rings[static_cast<std::size_t>(e)].size()); ++i)
      if (!IsSelected(FSelect, e, i)) next.push_back({e, i});
  FSelect = std::move(next);
  RedrawModes();
}

void TOMEditArea::Reduce(bool ElementsConstruct, double MaxSize) {
  Ref<IGrfArea> a = Area();
  if (!a) return;
  FElementIndex = 0;
  FSelect.clear();
  a->Reduce(ElementsConstruct, MaxSize);
  Memory("redukce vrcholů");
  RedrawModes();
}

void TOMEditArea::Union() {
  Ref<IGrfArea> a = Area();
  if (!a || FElementIndex < 0 || FElementIndex >= a->ElementCount()) return;
  TLines rest = a->Elements();
  const TLines one{rest[static_cast<std::size_t>(FElementIndex)]};
  rest.erase(rest.begin() + FElementIndex);
  a->SetElements(AreasCrossing(one, rest, iaoUnion));
  FElementIndex = 0;
  FSelect.clear();
  Memory("sloučit vybraný prvek");
  RedrawModes();
}

void TOMEditArea::Difference() {
  Ref<IGrfArea> a = Area();
  if (!a || FElementIndex < 0 || FElementIndex >= a->ElementCount()) return;
  TLines rest = a->Elements();
  const TLines one{rest[static_cast<std::size_t>(FElementIndex)]};
  rest.erase(rest.begin() + FElementIndex);
  // What the other elements keep outside the current one.
  a->SetElements(AreasCrossing(rest, one, iaoDifferenceA));
  FElementIndex = 0;
  FSelect.clear();
  Memory("vyříznout vybraný prvek");
  RedrawModes();
}

// --- clipboard -----------------------------------------------------------------------------------

void TOMEditArea::CopySelect(const Ref<IMapObjects>& ClipBoard) {
  if (!ClipBoard || FSelect.empty()) return;
  const TLines rings = Rings();
  for (int e = 0; e < static_cast<int>(rings.size()); ++e) {
    const auto& r = rings[static_cast<std::size_t>(e)];
    const int n = static_cast<int>(r.size());
    TLines runs;
    TDynCoordFArray run;
    for (int i = 0; i < n; ++i) {
      if (IsSelected(FSelect, e, i)) {
        run.push_back(r[static_cast<std::size_t>(i)]);
      } else if (!run.empty()) {
        runs.push_back(std::move(run));
        run.clear();
      }
    }
    const bool reachesEnd = !run.empty();
    if (reachesEnd) runs.push_back(std::move(run));
    if (runs.empty()) continue;
    // A run across the ring's start stays whole.
    if (reachesEnd && runs.size() > 1 && IsSelected(FSelect, e, 0)) {
      runs.front() = JoinCoords(runs.back(), runs.front());
      runs.pop_back();
    }
    if (runs.size() == 1 && static_cast<int>(runs[0].size()) == n) {
      auto area = MakeRef<tObjArea>();
      area->ElementAdd(r);
      ClipBoard->Add(Ref<IMapObject>(area));
      continue;
    }
    for (const auto& part : runs) {
      if (part.size() == 1) {
        auto point = MakeRef<TObjPoint>();
        point->SetOrigin(part[0]);
        ClipBoard->Add(Ref<IMapObject>(point));
      } else {
        auto line = MakeRef<TObjLine>();
        line->ElementAdd(part);
        ClipBoard->Add(Ref<IMapObject>(line));
      }
    }
  }
  Beep(btDeletePoint);
}

void TOMEditArea::CutSelect(const Ref<IMapObjects>& ClipBoard) {
  CopySelect(ClipBoard);
  DeleteSelect();
}

void TOMEditArea::PasteSelect(const Ref<IMapObjects>& ClipBoard) {
  Ref<IGrfArea> a = Area();
  if (!a || !ClipBoard) return;
  FSelect.clear();
  const auto add = [&](const TDynCoordFArray& Ring) {
    if (Ring.empty()) return;
    FElementIndex = a->ElementAdd(Ring);
    for (int i = 0; i < static_cast<int>(Ring.size()); ++i) FSelect.push_back({FElementIndex, i});
  };
  for (int k = 0; k < ClipBoard->Count(); ++k) {
    Ref<IGrfObject> obj = QueryInterface<IGrfObject>(ClipBoard->GetObject(k));
    if (!obj) continue;
    switch (obj->Kind()) {
      case 1:
        add(TDynCoordFArray{obj->Origin()});
        break;
      case 2:
      case 3:
        if (Ref<IObjLine> l = QueryInterface<IObjLine>(obj)) {
          for (const auto& el : l->Elements()) add(el);
        } else if (Ref<IGrfArea> ar = QueryInterface<IGrfArea>(obj)) {
          for (const auto& el : ar->Elements()) add(el);
        }
        break;
      case 4:
      case 5:
      case 9:
        // A text by its origin, an ellipse and an arc by their outline.
        if (obj->Kind() == 4) {
          add(TDynCoordFArray{obj->Origin()});
        } else {
          for (const auto& el : obj->BasicContour()) add(el);
        }
        break;
      default:
        break;
    }
  }
  Memory("vložit");
  Beep(btInsertPoint);
  RedrawModes();
}

// --- confirmation --------------------------------------------------------------------------------

bool TOMEditArea::CanAccept() {
  if (FAllowSplit) {
    const int n = ElementCount();
    std::vector<char> marked(static_cast<std::size_t>(std::max(n, 0)), 0);
    int count = 0;
    for (int s : SplitList())
      if (s >= 0 && s < n && !marked[static_cast<std::size_t>(s)]) {
        marked[static_cast<std::size_t>(s)] = 1;
        ++count;
      }
    return count >= 1 && count < n;
  }
  if (!TOMEdit::CanAccept()) return false;
  Ref<IGrfArea> a = Area();
  if (!a) return false;
  const TAreaDisplayRec d = a->AreaDisplay();
  if (d.OutlineMode == dmNone && d.FillingMode == dmNone) return false;
  if (FAllowEmpty) return true;
  for (const auto& r : a->Elements())
    if (r.size() >= 3) return true;
  return false;
}

void TOMEditArea::Accept() {
  TAreaRings state = RingState();
  RemoveShortElements(state, 2);
  SetRingState(state);
  if (!FAllowMoreElements && ElementCount() > 1) {
    FAcceptRefused = true;
    MessageWarning("Objekt smí obsahovat pouze jeden prvek!");
    RedrawModes();
    return;
  }
  const TCrosses& crosses = Crossings();
  const bool crossed =
      std::any_of(crosses.begin(), crosses.end(), [](const TCross& c) { return c.CrossType == ctCross; });
  if (crossed && !MapMsgConfirm("Tvorba/editace\\Uložení objektu obsahující křížení",
                                "Objekt obsahuje křížení. Přesto uložit?", false)) {
    FAcceptRefused = true;
    return;
  }
  TOMEdit::Accept();
}

// --- rectangle, point, undo state ----------------------------------------------------------------

TMapRectF TOMEditArea::ActiveRect(float Angle) {
  if (FMode == eamBasic && !FSelect.empty()) {
    TDynCoordFArray pts;
    for (const auto& s : FSelect) pts.push_back(Area()->GetCoord(s.Obj, s.Point));
    return CoordsRect(pts, Angle);
  }
  return FObj ? FObj->Rect(Angle) : TMapRectF{};
}

TMapCoordF TOMEditArea::ActiveCoord() {
  if (FMode != eamBasic) return {};
  Ref<IGrfArea> a = Area();
  if (!a) return {};
  if (!FSelect.empty()) return a->GetCoord(FSelect.back().Obj, FSelect.back().Point);
  if (SelectElementPointsCount() > 0) return a->GetElementLastCoord(FElementIndex);
  return {};
}

void TOMEditArea::SaveToMemory(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  if (!Cfg) return;
  Cfg->WriteInteger(Section, "Mode", FMode);
  Cfg->WriteInteger(Section, "ElementIndex", FElementIndex);
}

void TOMEditArea::LoadFromMemory(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) {
  if (!Cfg) return;
  FMode = static_cast<TEditAreaMode>(std::clamp(Cfg->ReadInteger(Section, "Mode", 0), 0, 3));
  FElementIndex = Cfg->ReadInteger(Section, "ElementIndex", 0);
  FSelect.clear();
}

void TOMEditArea::SignalActivate(bool Started) {
  TOMEdit::SignalActivate(Started);
  if (FMode == eamBasic) SetMapCursor(ViewModeCursor("CUR_CROSS"), false);
  if (FMode == eamCut) SetMapCursor(ViewModeCursor("CUR_CUTDOWN"), false);
}

// --- painting ------------------------------------------------------------------------------------

namespace {

// The vertices at which Now differs from Kept byte for byte (any change of a coordinate counts,
// however small), in Out; false when the rings differ in number or size, or at more than Limit
// vertices (Out is then incomplete).
bool ChangedVertices(const TLines& Now, const TLines& Kept, std::size_t Limit, std::vector<std::pair<int, int>>& Out) {
  Out.clear();
  if (Now.size() != Kept.size()) return false;
  for (std::size_t e = 0; e < Now.size(); ++e) {
    const std::size_t n = Now[e].size();
    if (n != Kept[e].size()) return false;
    const TMapCoordF* a = Now[e].data();
    const TMapCoordF* b = Kept[e].data();
    // Whole runs first (the library's compare is the fast one), vertices only in a run that differs.
    constexpr std::size_t Run = 256;
    for (std::size_t i0 = 0; i0 < n; i0 += Run) {
      const std::size_t i1 = std::min(n, i0 + Run);
      if (std::memcmp(a + i0, b + i0, (i1 - i0) * sizeof(TMapCoordF)) == 0) continue;
      for (std::size_t i = i0; i < i1; ++i)
        if (std::memcmp(a + i, b + i, sizeof(TMapCoordF)) != 0) {
          if (Out.size() == Limit) return false;
          Out.emplace_back(static_cast<int>(e), static_cast<int>(i));
        }
    }
  }
  return true;
}

}  // namespace

const TCrosses& TOMEditArea::Crossings() {
  TLines rings = Rings();
  // A drag moves one vertex, or a few selected ones: up to this many are checked on their own.
  constexpr std::size_t FewVertices = 16;
  thread_local std::vector<std::pair<int, int>> moved;
  const bool few = FCrossValid && ChangedVertices(rings, FCrossRings, FewVertices, moved);
  if (few && moved.empty()) return FCrosses;
  ++FCrossingsComputed;
  if (few && FCrossApart) {
    // The grid found the kept rings' edges apart, and only the edges at the moved vertices have
    // changed: the rings are apart again unless one of those edges meets another, and where one
    // does, the whole rings go to the grid and the sweep as before.
    std::vector<TRingEdge> edges;
    for (const auto& [e, i] : moved) {
      const int n = static_cast<int>(rings[static_cast<std::size_t>(e)].size());
      if (n < 2) continue;
      edges.push_back({e, i});
      edges.push_back({e, (i + n - 1) % n});
    }
    if (!EdgesMeetOthers(rings, std::move(edges))) {
      for (const auto& [e, i] : moved)
        FCrossRings[static_cast<std::size_t>(e)][static_cast<std::size_t>(i)] = rings[static_cast<std::size_t>(e)][static_cast<std::size_t>(i)];
      FCrosses.clear();
      return FCrosses;
    }
  }
  // Nothing kept counts until the crossings of these rings are known (the sweep may throw).
  FCrossValid = false;
  FCrossRings = std::move(rings);
  FCrosses = AreaCrossings(FCrossRings, FCrossApart);
  FCrossValid = true;
  return FCrosses;
}

void TOMEditArea::WindowPaint(IMapWindow* MapWin, const Ref<IMapCanvas>& MC) {
  if (!MC) return;
  // A previewed drag or offset is painted in place of the object.
  Ref<IGrfObject> kept = FObj;
  if (FPreview) FObj = FPreview;
  TOMEdit::WindowPaint(MapWin, MC);
  const TLines rings = Rings();
  FObj = kept;
  const int level = Sensitivity();
  const std::vector<int> split = FAllowSplit ? SplitList() : std::vector<int>{};
  const auto marked = [&](int e) { return std::find(split.begin(), split.end(), e) != split.end(); };

  // 1. Fills.
  if (FAllowSplit) {
    TLines red, blue;
    for (int e = 0; e < static_cast<int>(rings.size()); ++e) (marked(e) ? red : blue).push_back(rings[static_cast<std::size_t>(e)]);
    MC->GetBrush()->AssignSolid(GripColor(0x20FF0000u));
    if (!red.empty()) MC->FillPolygons(red);
    MC->GetBrush()->AssignSolid(GripColor(0x200000FFu));
    if (!blue.empty()) MC->FillPolygons(blue);
  } else if (!rings.empty()) {
    MC->GetBrush()->AssignSolid(0x20808080u);
    MC->FillPolygons(rings);
  }
  // 2. Crossings of the object's own rings (the stored geometry, not a preview).
  for (const auto& c : Crossings())
    MC->DrawPoint(c.Point, GripColor(c.CrossType == ctCross ? 0xFFFFFF00u : 0xFF00FF00u), ptFullCircle,
                  CrossingSize[level], 0, 0);
  // 3. Outlines: the current element thicker when there are several.
  IMCPen* pen = MC->GetPen();
  pen->SetStartCap(lcNone);
  pen->SetEndCap(lcNone);
  for (int e = 0; e < static_cast<int>(rings.size()); ++e) {
    const auto& r = rings[static_cast<std::size_t>(e)];
    if (r.empty()) continue;
    const bool thick = e == FElementIndex && rings.size() >= 2;
    pen->SetColor(GripColor(FAllowSplit && marked(e) ? 0xFFFF0000u : 0xFF0000FFu));
    pen->SetWidth(TMapSize{thick ? 1.8 : 0.6, muPoint});
    pen->SetDashStyle(dsSolid);
    if (r.size() >= 2) MC->DrawLine(r);
    if (r.size() >= 3) {
      pen->SetDashStyle(static_cast<TMCDashStyle>(2));
      MC->DrawLine(r.back(), r.front());
    }
  }
  // 4. Vertices, the first of each element larger. A mark that would fall on the pixel of the
  // mark just drawn adds nothing to the picture, so dense rings are not painted over and over.
  Ref<IMapProjection> pr = MC->Projection();
  TDynCoordFArray marks;
  QPoint lastPixel;
  const auto addMark = [&](const TMapCoordF& P) {
    const QPoint q = pr ? pr->TransformR2W(P) : QPoint();
    if (pr && !marks.empty() && q == lastPixel) return;
    lastPixel = q;
    marks.push_back(P);
  };
  for (const auto& r : rings) {
    if (r.empty()) continue;
    marks.clear();
    for (const auto& p : r) addMark(p);
    MC->DrawPoints(marks, GripColor(0xFFFFFFFFu), ptFullRect, VertexSize[level], 0, 0);
    MC->DrawPoint(r.front(), GripColor(0xFFFFFFFFu), ptFullRect, FirstVertexSize[level], 0, 0);
  }
  // 5. The selection.
  if (FMode == eamBasic) {
    marks.clear();
    for (const auto& s : FSelect) {
      if (s.Obj < 0 || s.Obj >= static_cast<int>(rings.size())) continue;
      const auto& r = rings[static_cast<std::size_t>(s.Obj)];
      if (s.Point < 0 || s.Point >= static_cast<int>(r.size())) continue;
      addMark(r[static_cast<std::size_t>(s.Point)]);
    }
    if (!marks.empty()) MC->DrawPoints(marks, GripColor(0xFF808080u), ptRect, SelectedSize[level], 0, 0);
  }
  // The place of the next vertex while a creation constraint holds.
  if (FMode == eamBasic && FSelect.empty() && (FCreateAngle > 0 || FCreateRadius > 0) && Cur.NotNull())
    MC->DrawPoint(Cur, GripColor(0xFF808080u), ptRect, SelectedSize[level], 0, 0);
  // The edges a click would add: from the ring's last vertex to the pointer and on to its first.
  if (const TDynCoordFArray band = RubberBand(); !band.empty()) {
    IMCPen* bandPen = MC->GetPen();
    bandPen->SetDashStyle(dsDash);
    bandPen->SetWidth(TMapSize{1, muPixel});
    bandPen->SetColor(GripColor(0xFF0000FFu));
    MC->DrawLine(band);
    bandPen->SetDashStyle(dsSolid);
  }
  // 6. Sizes.
  if (FShowSize != ssNone) PaintLabels(MC, rings);
}

void TOMEditArea::PaintLabels(const Ref<IMapCanvas>& MC, const TLines& Rings) {
  static constexpr double Heights[4] = {0, 7, 10, 14};
  Ref<IMapProjection> pr = MC->Projection();
  if (!pr) return;
  const double pixel = pr->OnePixelSize();
  if (pixel <= 0) return;
  const double rotation = pr->Rotation();
  MC->GetBrush()->AssignSolid(MC->BkColor());
  MC->GetFont()->Assign("Tahoma", TMapSize{Heights[FShowSize], muPoint}, 0, MakeJustification(jhCenter, jvCenter),
                        GripColor(0xFF000000u));
  const auto label = [&](const TMapCoordF& P, double Angle, const std::string& Text) {
    MC->FillPolygon(MC->StringBoundPolygon(P, static_cast<float>(Angle), 1, 0, Text));
    MC->DrawString(P, static_cast<float>(Angle), 1, 0, Text);
  };
  // Letters read from below or from the right, never upside down.
  const auto upright = [&](double Direction) {
    const double turned = NormalizeAngle(Direction + rotation);
    return turned < Pi ? Direction + 3 * Pi / 2 : Direction + Pi / 2;
  };
  for (const auto& r : Rings) {
    const int n = static_cast<int>(r.size());
    if (n < 2) continue;
    double total = 0;
    const int segments = n >= 3 ? n : 1;
    for (int i = 0; i < segments; ++i) {
      const TMapCoordF a = r[static_cast<std::size_t>(i)], b = r[static_cast<std::size_t>((i + 1) % n)];
      const double d = CoordDistance(a, b);
      total += d;
      const std::string text = FormatNumber(d, 1, true) + " m";
      const double direction = DirectionAngle(a, b, true);
      const double pixels = d / pixel;
      MC->GetFont()->SetFillingColor(GripColor(0xFF000000u));
      if (pixels >= MC->StringWidth(text) + 10) label(InterpolateCoord(a, b, 0.5), upright(direction), text);
      if (pixels <= 20) continue;
      MC->GetFont()->SetFillingColor(GripColor(i == segments - 1 ? 0xFFFF0000u : 0xFF000000u));
      const std::string sum = FormatNumber(total, 1, true) + " m";
      const double aside = (MC->StringWidth(sum) / 2 + 10) * pixel;
      const TMapCoordF c = r[static_cast<std::size_t>((i + 2) % n)];
      const bool outer = Angle3Points(a, b, c, true) >= Pi;
      label(CoordAlongSegment(a, b, d - aside, outer ? aside : -aside), upright(direction), sum);
    }
    if (n >= 3) {
      TMapCoordF at;
      AreaLabelPoint(TLines{r}, 20, at);
      MC->GetFont()->SetFillingColor(GripColor(0xFF000000u));
      label(at, upright(Pi / 2 - rotation), FormatNumber(RingSize(r), 1, true) + " m²");
    }
  }
}

// --- registration --------------------------------------------------------------------------------

void RegisterAreaMode(IMapOMD& Omd) { Omd.RegisterMode(omEditArea, ModeClass<TOMEditArea>("TOMEditArea")); }

void RegisterSelectAreaMode(IMapOMD& Omd) { Omd.RegisterMode(omSelectArea, ModeClass<TOMEditArea>("TOMEditArea")); }

}  // namespace korvi
