#include "modes/O_Intersection.h"

#include <QCursor>

#include "base/R_Geom.h"
#include "mapview/T_MapWindow.h"
#include "modes/R_MapCursors.h"

namespace korvi {

namespace {

// The selecting cross of both construction modes.
QCursor SelectCursor() { return MapCursor("CUR_CROSSSELECT"); }

// How far the first line of an intersection is drawn on either side of its first point.
constexpr double LineReach = 10000;

}  // namespace

void TOMIntersection::SetAbcissa(const TAbscissa& Value) {
  FAbscissa = Value;
  RedrawModes();
}

void TOMIntersection::PointingDeviceMove(IMapWindow*, const TMapCoordF&, bool) {
  SetMapCursor(SelectCursor(), true);
}

void TOMIntersection::PointingDeviceDown(IMapWindow*, const TMapCoordF&, bool) {
  if (Ref<IMapOMD> omd = ViewOMD()) omd->ModeDeactivate(omIntersection);
}

void TOMIntersection::WindowPaint(IMapWindow*, const Ref<IMapCanvas>& MC) {
  if (!MC) return;
  IMCPen* pen = MC->GetPen();
  pen->SetDashStyle(dsSolid);
  pen->SetWidth(TMapSize{0.6, muPoint});
  pen->SetColor(0xFFFFFF00u);
  MC->DrawLine(CoordAlongSegment(FAbscissa.P1, FAbscissa.P2, -LineReach, 0),
               CoordAlongSegment(FAbscissa.P1, FAbscissa.P2, LineReach, 0));
  pen->SetWidth(TMapSize{1.8, muPoint});
  pen->SetColor(0xFFFFFFFFu);
  MC->DrawLine(FAbscissa.P1, FAbscissa.P2);
}

void TOMInterpolation::SetPoint(const TMapCoordF& Value) {
  FPoint = Value;
  FM = Value;
  RedrawModes();
}

void TOMInterpolation::XorCross(IMapWindow* MapWin) {
  Ref<IXORCanvas> xor_ = MapWin ? MapWin->GetXorCanvas() : nullptr;
  Ref<IMapProjection> pr = MapWin ? MapWin->GetProjection() : nullptr;
  if (!xor_ || !pr) return;
  const TMapCoordF m = InterpolateCoord(FPoint, FM, 0.5);
  const double r = 10 * pr->OnePixelSize();
  xor_->DrawLine(CoordAlongSegment(m, FM, -r, 0), CoordAlongSegment(m, FM, r, 0));
  xor_->DrawLine(CoordAlongSegment(m, FM, 0, -r), CoordAlongSegment(m, FM, 0, r));
}

void TOMInterpolation::PointingDeviceMove(IMapWindow* MapWin, const TMapCoordF& RP, bool) {
  SetMapCursor(SelectCursor(), true);
  if (FM != FPoint) XorCross(MapWin);
  FM = RP;
  if (FM != FPoint) XorCross(MapWin);
}

void TOMInterpolation::PointingDeviceDown(IMapWindow* MapWin, const TMapCoordF& RP, bool) {
  const TMapCoordF m = InterpolateCoord(FPoint, RP, 0.5);
  Ref<IMapOMD> omd = ViewOMD();
  if (!omd) return;
  // The dispatcher may free this mode here: nothing of it is used afterwards.
  omd->ModeDeactivate(omInterpolation);
  if (Ref<IOperatingMode> mode = omd->GetRunningMode(omd->ActiveMode()))
    mode->SnapTo(MapWin, m, stClick, TSnapInfo{});
}

void RegisterConstructionModes(IMapOMD& Omd) {
  Omd.RegisterMode(omIntersection, ModeClass<TOMIntersection>("TOMIntersection"));
  Omd.RegisterMode(omInterpolation, ModeClass<TOMInterpolation>("TOMInterpolation"));
}

}  // namespace korvi
