#include "modes/O_StreetView.h"

#include <QCursor>

#include <cmath>

#include "base/R_Geom.h"
#include "mapview/T_MapCanvas.h"
#include "mapview/T_MapWindow.h"
#include "modes/Tw_StreetView.h"

namespace korvi {

namespace {

// 15 pixels: the snap radius of the widest sensitivity, whatever the sensitivity is.
constexpr double StreetViewTolerancePixels = 15;

IMapWindow* ActiveMapWindow() {
  IMapWindows* windows = ViewMapWindows();
  return windows ? windows->Active() : nullptr;
}

double CanvasPixel(const Ref<IMapCanvas>& MC) {
  Ref<IMapProjection> pr = MC ? MC->Projection() : nullptr;
  return pr ? pr->OnePixelSize() : 0;
}

// The way along a grid bearing (clockwise from north) in grid coordinates: north is -X, east -Y.
TMapCoordF Along(const TMapCoordF& From, double Angle, double Length) {
  return OffsetCoord(From, -std::sin(Angle) * Length, -std::cos(Angle) * Length);
}

void SolidPen(const Ref<IMapCanvas>& MC, TMCDashStyle Style, TARGB Colour, double Width = 1) {
  IMCPen* pen = MC->GetPen();
  pen->SetDashStyle(Style);
  pen->SetWidth(TMapSize{Width, muPixel});
  pen->SetColor(Colour);
  pen->SetStartCap(lcNone);
  pen->SetEndCap(lcNone);
}

void SolidBrush(const Ref<IMapCanvas>& MC, TARGB Colour) {
  IMCBrush* brush = MC->GetBrush();
  brush->SetHatchStyle(hsSolid);
  brush->SetFgColor(Colour);
  brush->SetBgColor(Colour);
}

// The small figure that stands on the pointer: head, body, arms and legs, px the pixel size, Feet
// the pointer.
void PaintFigure(const Ref<IMapCanvas>& MC, const TMapCoordF& Feet, double px) {
  const auto at = [&](double right, double up) { return OffsetCoord(Feet, -right * px, -up * px); };
  SolidPen(MC, dsSolid, 0xFF000000, 2);
  SolidBrush(MC, 0xFFF2B01E);
  MC->FillCircle(at(0, 30), 4 * px);
  MC->DrawCircle(at(0, 30), 4 * px);
  MC->DrawLine(at(0, 26), at(0, 12));
  MC->DrawLine(at(-7, 22), at(7, 22));
  MC->DrawLine(at(0, 12), at(-5, 2));
  MC->DrawLine(at(0, 12), at(5, 2));
}

// The direction mark k: a disc with a ray of k x 22.5 degrees.
void PaintDirectionMark(const Ref<IMapCanvas>& MC, const TMapCoordF& Centre, int Mark, double px) {
  const double angle = Mark * Pi / 8;
  SolidPen(MC, dsSolid, 0xFF1F5FBF, 3);
  MC->DrawLine(Centre, Along(Centre, angle, 20 * px));
  MC->DrawLine(Along(Centre, angle, 20 * px), Along(Along(Centre, angle, 20 * px), angle + Pi * 5 / 6, 8 * px));
  MC->DrawLine(Along(Centre, angle, 20 * px), Along(Along(Centre, angle, 20 * px), angle - Pi * 5 / 6, 8 * px));
  SolidPen(MC, dsSolid, 0xFF1F5FBF, 1);
  SolidBrush(MC, 0xFFFFFFFF);
  MC->FillCircle(Centre, 6 * px);
  MC->DrawCircle(Centre, 6 * px);
}

}  // namespace

Ref<IStreetViewNetwork> StreetViewNetwork() {
  auto mgrs = ViewMgrs();
  auto layers = mgrs ? mgrs->ViewLayers() : nullptr;
  return layers ? QueryInterface<IStreetViewNetwork>(layers->GetLayer(ltStn)) : nullptr;
}

double StreetViewTolerance(IMapWindow* MapWin) {
  Ref<IMapProjection> pr = MapWin ? MapWin->GetProjection() : nullptr;
  return pr ? StreetViewTolerancePixels * pr->OnePixelSize() : 0;
}

float StreetViewClickAngle(const TMapCoordF& RP, double Tolerance, float Current) {
  Ref<IStreetViewNetwork> network = StreetViewNetwork();
  if (!network) return 0;
  TLines elements;
  TTrafficDirection direction = tdTwoWay;
  if (!network->NearStreetLapLine(RP, Tolerance, elements, direction)) return Current;
  return StreetViewDirection(elements, direction, RP);
}

void StreetViewShowCoord(const TMapCoordF& Value) {
  IMapWindow* w = ActiveMapWindow();
  Ref<IMapProjection> pr = w ? w->GetProjection() : nullptr;
  if (!pr) return;
  if (PointInRect(Value, pr->Rect())) {
    w->RedrawModes();
    return;
  }
  pr->SetProjection(pr->ClientDpi(), Value, pr->Scale(), pr->Rotation());
  w->RedrawMap();
}

// --- street view -----------------------------------------------------------------------------

void TOmStreetView::DoOnCreate() { SetMapCursor(QCursor(Qt::BlankCursor), false); }

void TOmStreetView::PutInfoCoord(const TMapCoordF& Value) {
  FInfoCoord = Value;
  StreetViewShowCoord(Value);
}

void TOmStreetView::PutInfoAngle(float Value) {
  FInfoAngle = Value;
  RedrawActiveWindowModes();
}

void TOmStreetView::PointingDeviceMove(IMapWindow* MapWin, const TMapCoordF& RP, bool) {
  FMoveCoord = RP;
  Ref<IStreetViewNetwork> network = StreetViewNetwork();
  TLines elements;
  TTrafficDirection direction = tdTwoWay;
  if (!network || network->NearStreetLapLine(RP, StreetViewTolerance(MapWin), elements, direction))
    FSnapCoord = RP;
  else
    FSnapCoord = TMapCoordF{};
  RedrawActiveWindowModes();
}

void TOmStreetView::PointingDeviceLeave(IMapWindow*) {
  FMoveCoord = TMapCoordF{};
  RedrawActiveWindowModes();
}

void TOmStreetView::PointingDeviceClick(IMapWindow* MapWin, const TMapCoordF& RP, bool) {
  if (StreetViewNullPoint(FSnapCoord)) return;
  FInfoCoord = RP;
  FInfoAngle = StreetViewClickAngle(RP, StreetViewTolerance(MapWin), FInfoAngle);
  auto gui = ViewGUIMgr();
  // The mark of the new position shows at once (and the figure gives way to the arrow over it).
  RedrawActiveWindowModes();
  if (auto* w = gui ? dynamic_cast<TTwStreetView*>(gui->FindToolWindow(TTwStreetView::StaticClassName)) : nullptr)
    w->Refresh();
}

void TOmStreetView::WindowPaint(IMapWindow*, const Ref<IMapCanvas>& MC) {
  const double px = CanvasPixel(MC);
  if (!MC || px <= 0) return;
  if (!StreetViewNullPoint(FInfoCoord))
    PaintDirectionMark(MC, OffsetCoord(FInfoCoord, 0, -5 * px), StreetViewMarkIndex(FInfoAngle), px);
  bool figure = false;
  if (!StreetViewNullPoint(FMoveCoord)) {
    if (StreetViewNullPoint(FInfoCoord)) {
      figure = true;
    } else {
      const TMapRectF near{OffsetCoord(FInfoCoord, -10 * px, -10 * px), OffsetCoord(FInfoCoord, 10 * px, 10 * px), 0};
      figure = !PointInRect(FMoveCoord, near);
    }
  }
  FFigureDrawn = figure;
  if (!figure) {
    // Over the viewing position the standard pointer shows.
    SetMapCursor(QCursor(Qt::ArrowCursor), false);
    return;
  }
  SetMapCursor(QCursor(Qt::BlankCursor), false);
  PaintFigure(MC, FMoveCoord, px);
  if (FMoveCoord.Y != FSnapCoord.Y || FMoveCoord.X != FSnapCoord.X) {
    SolidPen(MC, dsDot, 0xFF000000);
    MC->DrawCircle(FMoveCoord, 10 * px);
    return;
  }
  SolidPen(MC, dsSolid, 0xFF808080);
  MC->DrawCircle(FSnapCoord, 15 * px);
  SolidBrush(MC, 0xFFFFFFFF);
  MC->FillCircle(FSnapCoord, 5 * px);
  MC->DrawCircle(FSnapCoord, 5 * px);
  SolidBrush(MC, 0xFF808080);
  MC->FillCircle(FSnapCoord, 4 * px);
}

// --- panorama --------------------------------------------------------------------------------

void TOmPanorama::DoOnCreate() { SetMapCursor(QCursor(Qt::BlankCursor), false); }

void TOmPanorama::PutInfoCoord(const TMapCoordF& Value) {
  if (Value.Y == FInfoCoord.Y && Value.X == FInfoCoord.X) return;
  FInfoCoord = Value;
  ++FRepaints;
  StreetViewShowCoord(Value);
}

void TOmPanorama::PutInfoAngle(float Value) {
  if (std::fabs(Value - FInfoAngle) < 0.0001) return;
  FInfoAngle = Value;
  ++FRepaints;
  RedrawActiveWindowModes();
}

void TOmPanorama::PointingDeviceMove(IMapWindow* MapWin, const TMapCoordF& RP, bool) {
  Ref<IStreetViewNetwork> network = StreetViewNetwork();
  TLines elements;
  TTrafficDirection direction = tdTwoWay;
  if (!network || network->NearStreetLapLine(RP, StreetViewTolerance(MapWin), elements, direction)) {
    SetMapCursor(QCursor(Qt::PointingHandCursor), false);
    FHint = "Kliknutím zobrazit panorama";
    FSnapCoord = RP;
  } else {
    SetMapCursor(QCursor(Qt::ArrowCursor), false);
    FHint.clear();
    FSnapCoord = TMapCoordF{};
  }
  RedrawActiveWindowModes();
}

void TOmPanorama::PointingDeviceClick(IMapWindow* MapWin, const TMapCoordF& RP, bool) {
  if (StreetViewNullPoint(FSnapCoord)) return;
  FInfoCoord = RP;
  FInfoAngle = StreetViewClickAngle(RP, StreetViewTolerance(MapWin), FInfoAngle);
  auto gui = ViewGUIMgr();
  RedrawActiveWindowModes();
  if (auto* w = gui ? dynamic_cast<TTwPanorama*>(gui->FindToolWindow(TTwPanorama::StaticClassName)) : nullptr)
    w->Refresh();
}

void TOmPanorama::WindowPaint(IMapWindow*, const Ref<IMapCanvas>& MC) {
  const double px = CanvasPixel(MC);
  if (!MC || px <= 0 || StreetViewNullPoint(FInfoCoord)) return;
  // The mark keeps its pixel size, stands 25 pixels off the position and turns with the view.
  const TMapCoordF eye = FInfoCoord;
  TDynCoordFArray cone{eye, Along(eye, FInfoAngle - Pi / 6, 40 * px), Along(eye, FInfoAngle + Pi / 6, 40 * px), eye};
  SolidBrush(MC, 0x6034A1F5);
  MC->FillPolygon(cone);
  SolidPen(MC, dsSolid, 0xFF1F5FBF, 2);
  MC->DrawLine(cone);
  SolidBrush(MC, 0xFFFFFFFF);
  MC->FillCircle(Along(FInfoCoord, FInfoAngle, 25 * px), 5 * px);
  MC->DrawCircle(Along(FInfoCoord, FInfoAngle, 25 * px), 5 * px);
}

void RegisterStreetViewModes(IMapOMD& Omd, bool StreetView, bool Panorama) {
  if (StreetView) Omd.RegisterMode(omStreetView, ModeClass<TOmStreetView>("TOmStreetView"));
  if (Panorama) Omd.RegisterMode(omPanorama, ModeClass<TOmPanorama>("TOmPanorama"));
}

}  // namespace korvi
