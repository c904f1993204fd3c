#include "modes/O_View.h"

#include <QCursor>

#include <cmath>

#include "base/R_CoordText.h"
#include "base/R_Geom.h"
#include "mapview/MapCanvasVcl.h"
#include "mapview/MapGUIToolWindow.h"
#include "modes/O_Measure.h"
#include "modes/O_ViewSkew.h"
#include "objects/I_ObjServices.h"
#include "rtl/SysUtils.h"
#include "shell/managers/M_ViewControl.h"

namespace korvi {

double ViewModeTolerance(IMapWindow* MapWin) {
  Ref<IMapOMD> omd = ViewOMD();
  const double pixel = MapWin ? MapWin->GetProjection()->OnePixelSize() : 0;
  return SensitivityPixels(omd ? omd->Sensitivity() : 2) * pixel;
}

void ViewModeStatus(const std::string& Text) {
  if (Ref<IViewGUI> gui = ViewGUIMgr()) gui->StatusMessage(Text);
}

QCursor ViewModeCursor(const std::string& Name) {
  // The standard shapes nearest to the program's own pictures of the map cursors.
  static const std::pair<const char*, Qt::CursorShape> Shapes[] = {
      {"CUR_ZOOM", Qt::CrossCursor},        {"CUR_ZOOMIN", Qt::CrossCursor},
      {"CUR_ZOOMOUT", Qt::SizeAllCursor},   {"CUR_HANDPOINT", Qt::PointingHandCursor},
      {"CUR_CROSS", Qt::CrossCursor},       {"CUR_CROSSINSERT", Qt::UpArrowCursor},
      {"CUR_CROSSMOVE", Qt::SizeAllCursor}, {"CUR_CROSSSELECT", Qt::PointingHandCursor}};
  for (const auto& [name, shape] : Shapes)
    if (Name == name) return QCursor(shape);
  return QCursor(Qt::ArrowCursor);
}

namespace {

double ViewLength(const TMapCoordF& A, const TMapCoordF& B) {
  double d = std::hypot(A.Y - B.Y, A.X - B.X);
  return d < 0.0001 ? 0 : d;
}

Ref<IViewControlMgr> ViewControlOf() {
  Ref<IMapViewMgrs> m = ViewMgrs();
  return m ? m->ViewControl() : nullptr;
}

double ViewZoomKoef() {
  Ref<IViewControlMgr> vc = ViewControlOf();
  return vc ? vc->ZoomKoef() : 2;
}

TMapScaleRange ViewZoomRange() {
  Ref<IViewControlMgr> vc = ViewControlOf();
  return vc ? vc->ZoomScaleRange() : TMapScaleRange{};
}

// Going back in the history instead of zooming out is a setting of the shell's view control.
bool ViewIntelligentUnzoom() {
  Ref<IViewControlMgr> vc = ViewControlOf();
  auto* shell = dynamic_cast<TViewControlMgr*>(vc.get());
  return shell && shell->IntelligentUnzoom();
}

void ViewSetProjection(IMapWindow* MapWin, const TMapCoordF& Center, double Scale, float Rotation) {
  MapWin->GetProjection()->SetProjection(ViewMonitorResolution(), Center, Scale, Rotation);
  MapWin->RedrawMap();
}

}  // namespace

// --- zoom ---------------------------------------------------------------------------------------

void TOMZoom::SignalActivate(bool) {
  SetMapCursor(ViewModeCursor("CUR_ZOOM"), false);
  FMovingMode = mmNone;
  FInheritedActions = true;
}

void TOMZoom::DrawZoomRect(IMapWindow* MapWin) {
  if (!MapWin) return;
  if (Ref<IXORCanvas> xor_ = MapWin->GetXorCanvas()) {
    xor_->DrawRectangle(P1, P2);
    if (QWidget* w = MapWin->Widget()) w->update();
  }
}

void TOMZoom::PointingDeviceMove(IMapWindow* MapWin, const TMapCoordF& RP, bool) {
  switch (FMovingMode) {
    case mmNone:
      FHint = "kliknutím nebo tažením myši určit výřez; pravým tl. zvětšit";
      SetMapCursor(ViewModeCursor("CUR_ZOOM"), false);
      break;
    case mmZoomIn:
      SetMapCursor(ViewModeCursor("CUR_ZOOMIN"), false);
      DrawZoomRect(MapWin);
      P2 = RP;
      DrawZoomRect(MapWin);
      break;
    case mmDestination:
      FHint = "určit mapové okno pro aplikaci výřezu";
      break;
    case mmZoomOut:
      SetMapCursor(ViewModeCursor("CUR_ZOOMOUT"), false);
      FHint = "zvětšit výřez";
      break;
  }
}

void TOMZoom::PointingDeviceDown(IMapWindow*, const TMapCoordF& RP, bool Shift) {
  if (FMovingMode != mmNone) return;
  if (Shift) {
    SetMapCursor(ViewModeCursor("CUR_ZOOMOUT"), true);
    FMovingMode = mmZoomOut;
  } else {
    SetMapCursor(ViewModeCursor("CUR_ZOOMIN"), true);
    FMovingMode = mmZoomIn;
    P1 = P2 = RP;
  }
}

void TOMZoom::ApplyZoomRect(IMapWindow* MapWin) {
  FMovingMode = mmNone;
  // The rectangle leaves the overlay of the window it was drawn in before any view changes.
  if (FRectWin) {
    DrawZoomRect(FRectWin.get());
    FRectWin = nullptr;
  }
  MapWin->GetProjection()->SetProjection(ViewMonitorResolution(), TMapRectF{P1, P2, R}, ViewZoomRange());
  MapWin->RedrawMap();
  MapWin->Memory("zvětšit lupou", 4, wzMark);
}

void TOMZoom::PointingDeviceUp(IMapWindow* MapWin, const TMapCoordF& RP, bool) {
  if (!MapWin) return;
  Ref<IMapProjection> pr = MapWin->GetProjection();
  const double t = ViewModeTolerance(MapWin);
  bool destination = false;
  switch (FMovingMode) {
    case mmNone:
      break;
    case mmZoomIn: {
      DrawZoomRect(MapWin);
      P2 = RP;
      if (ViewLength(P1, P2) < t) {
        FMovingMode = mmNone;
        const double k = ViewZoomKoef();
        const double scale = ScaleRangeLimit(ViewZoomRange(), pr->Scale() / k);
        ViewSetProjection(MapWin, P2, scale, pr->Rotation());
        MapWin->Memory("zvěšit lupou " + FloatToStr(k) + " x ", 5, wzClear);
      } else {
        R = pr->Rotation();
        Ref<IViewControlMgr> vc = ViewControlOf();
        if (vc && vc->ZoomDestination()) {
          FMovingMode = mmDestination;
          FRectWin = MapWin;
          DrawZoomRect(MapWin);
          MapWin->Refresh();
          destination = true;
        } else {
          ApplyZoomRect(MapWin);
        }
      }
      break;
    }
    case mmDestination:
      ApplyZoomRect(MapWin);
      break;
    case mmZoomOut: {
      FMovingMode = mmNone;
      const int back = MapWin->LastZoomIndex();
      if (ViewIntelligentUnzoom() && back != 0) {
        MapWin->ViewTo(back);
      } else {
        const double k = ViewZoomKoef();
        ViewSetProjection(MapWin, RP, pr->Scale() * k, pr->Rotation());
        MapWin->Memory("zmenšit lupou " + FloatToStr(k) + " x ", 6, wzClear);
      }
      break;
    }
  }
  if (!destination) SetMapCursor(ViewModeCursor("CUR_ZOOM"), false);
}

// --- pan ----------------------------------------------------------------------------------------

void TOMMoveView::SignalActivate(bool) {
  SetMapCursor(ViewModeCursor("CUR_HANDPOINT"), true);
  FInheritedActions = true;
}

void TOMMoveView::PointingDeviceDown(IMapWindow*, const TMapCoordF& RP, bool) {
  FDown = RP;
  FMove = TMapCoordF{};
}

void TOMMoveView::PointingDeviceMove(IMapWindow* MapWin, const TMapCoordF& RP, bool) {
  FHint = "tažením myši posunout výřez";
  SetMapCursor(ViewModeCursor("CUR_HANDPOINT"), false);
  if (FDown.IsNull() || !MapWin) return;
  TMapCoordF c = RP;
  if (DispatcherTrim()) {
    // Held to the window's two axes through the press point, in a turned view as well.
    const double tolerance = 2 * ViewModeTolerance(MapWin);
    const float rotation = MapWin->GetProjection()->Rotation();
    for (const double direction : {0.0, Pi / 2}) {
      const TMapCoordF axis = PolarCoord(FDown, 1000, static_cast<float>(direction - rotation));
      if (DistanceToLine(c, FDown, axis) < tolerance) c = ProjectPointOnLine(c, FDown, axis);
    }
  }
  FMove = c - FDown;
  PaintWindow(MapWin);
}

void TOMMoveView::PaintWindow(IMapWindow* MapWin) {
  if (FDown.IsNull()) return;
  MapWin->StretchRefresh(1, 0, FMove);
  ViewModeStatus("posunout výřez o " + CoordToText(FMove, ObjCoordFormat(), "[%s, %s]"));
}

void TOMMoveView::PointingDeviceUp(IMapWindow* MapWin, const TMapCoordF&, bool) {
  FDown = TMapCoordF{};
  if (FMove.IsNull() || !MapWin) return;
  Ref<IMapProjection> pr = MapWin->GetProjection();
  ViewSetProjection(MapWin, pr->Center() - FMove, pr->Scale(), pr->Rotation());
  MapWin->Memory("posun myší", 32, wzIgnore);
  FMove = TMapCoordF{};
}

// --- scale --------------------------------------------------------------------------------------

void TOMScaleView::SignalActivate(bool) {
  SetMapCursor(ViewModeCursor("CUR_HANDPOINT"), true);
  FInheritedActions = true;
}

void TOMScaleView::PointingDeviceDown(IMapWindow* MapWin, const TMapCoordF& RP, bool) {
  if (!MapWin) return;
  Ref<IMapProjection> pr = MapWin->GetProjection();
  // A press at the centre gives no ratio of distances.
  if (ViewLength(RP, pr->Center()) == 0) return;
  FP1 = FP2 = RP;
  FScale = pr->Scale();
  FDown = true;
}

void TOMScaleView::PointingDeviceMove(IMapWindow* MapWin, const TMapCoordF& RP, bool) {
  FHint = "tažením myši změnit měřítko";
  SetMapCursor(ViewModeCursor("CUR_HANDPOINT"), false);
  if (!FDown || !MapWin) return;
  FP2 = RP;
  PaintWindow(MapWin);
}

void TOMScaleView::PaintWindow(IMapWindow* MapWin) {
  if (!FDown) return;
  Ref<IMapProjection> pr = MapWin->GetProjection();
  const TMapCoordF c = pr->Center();
  const double current = pr->Scale();
  const double d1 = ViewLength(c, FP1), d2 = ViewLength(c, FP2);
  const double k = d1 == 0 ? 1 : d2 / d1;
  // The pointer on the centre itself would ask for an endless enlargement: the last scale stays.
  if (k > 0) FScale = current / k;
  if (DispatcherTrim()) {
    if (std::fabs(current / FScale - 1) < 0.05) FScale = current;
    FScale = SnapToRoundScale(FScale, 0.05);
  }
  ViewModeStatus("změnit měřítko na " + ScaleToText(FScale));
  MapWin->StretchRefresh(current / FScale, 0, TMapCoordF{});
}

void TOMScaleView::PointingDeviceUp(IMapWindow* MapWin, const TMapCoordF&, bool) {
  if (!FDown || !MapWin) return;
  FDown = false;
  Ref<IMapProjection> pr = MapWin->GetProjection();
  if (std::fabs(FScale - pr->Scale()) <= 0.0001) return;
  ViewSetProjection(MapWin, pr->Center(), FScale, pr->Rotation());
  MapWin->Memory("měřítko myší", 32, wzIgnore);
}

// --- rotation -----------------------------------------------------------------------------------

void TOMRotateView::SignalActivate(bool) {
  SetMapCursor(ViewModeCursor("CUR_HANDPOINT"), true);
  FInheritedActions = true;
}

void TOMRotateView::PointingDeviceDown(IMapWindow* MapWin, const TMapCoordF& RP, bool) {
  if (!MapWin) return;
  FP1 = FP2 = RP;
  FAngle = MapWin->GetProjection()->Rotation();
  FDown = true;
}

void TOMRotateView::PointingDeviceMove(IMapWindow* MapWin, const TMapCoordF& RP, bool) {
  FHint = "tažením myši natočit výřez";
  SetMapCursor(ViewModeCursor("CUR_HANDPOINT"), false);
  if (!FDown || !MapWin) return;
  FP2 = RP;
  PaintWindow(MapWin);
}

void TOMRotateView::PaintWindow(IMapWindow* MapWin) {
  if (!FDown) return;
  Ref<IMapProjection> pr = MapWin->GetProjection();
  const double tolerance = 2 * ViewModeTolerance(MapWin);
  FAngle = static_cast<float>(TrimAngle(FP1, pr->Center(), pr->Rotation(), FP2, tolerance));
  ViewModeStatus("natočit na " + AngleToStr(CommonAngleFormat(), 1, true, FAngle));
  MapWin->StretchRefresh(1, FAngle - pr->Rotation(), TMapCoordF{});
}

void TOMRotateView::PointingDeviceUp(IMapWindow* MapWin, const TMapCoordF&, bool) {
  if (!FDown || !MapWin) return;
  FDown = false;
  Ref<IMapProjection> pr = MapWin->GetProjection();
  if (std::fabs(FAngle - pr->Rotation()) <= 0.0001) return;
  ViewSetProjection(MapWin, pr->Center(), pr->Scale(), FAngle);
  MapWin->Memory("natočení myší", 32, wzIgnore);
}

void TOMRotateView::WindowPaint(IMapWindow*, const Ref<IMapCanvas>& MC) {
  if (!MC) return;
  Ref<IMapOMD> omd = ViewOMD();
  const int sensitivity = std::clamp(omd ? omd->Sensitivity() : 2, 0, 4);
  // The outer ring grows with the pointer's sensitivity, from 9 to 17 pixels.
  const auto outer = static_cast<TPointSize>(ps9 + sensitivity);
  const auto inner = static_cast<TPointSize>(ps7 + sensitivity);
  const TMapCoordF c = MC->Projection()->Center();
  const TARGB bk = MC->BkColor();
  MC->DrawPoint(c, bk, ptCircle, outer, 1, 1);
  MC->DrawPoint(c, 0xFF000000, ptCircle, outer, 0, 0);
  MC->DrawPoint(c, 0xFF808080, ptCircle, inner, 0, 0);
  MC->DrawPoint(c, bk, ptCross, ps3, 1, 1);
  MC->DrawPoint(c, 0xFF000000, ptCross, ps3, 0, 0);
}

// --- registration -------------------------------------------------------------------------------

void RegisterViewModes(IMapOMD& Omd) {
  Omd.RegisterMode(omZoom, ModeClass<TOMZoom>("TOMZoom"));
  Omd.RegisterMode(omMoveView, ModeClass<TOMMoveView>("TOMMoveView"));
  Omd.RegisterMode(omScaleView, ModeClass<TOMScaleView>("TOMScaleView"));
  Omd.RegisterMode(omRotateView, ModeClass<TOMRotateView>("TOMRotateView"));
  Omd.RegisterMode(omSkewView, ModeClass<TOMSkewView>("TOMSkewView"));
  Omd.RegisterMode(omMeasureDistance, ModeClass<TOmMeasureDistance>("TOmMeasureDistance"));
}

}  // namespace korvi
