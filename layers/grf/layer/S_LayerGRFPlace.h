#pragma once
// What the vector layer's placing commands (transformation, duplication, paste) share inside the
// layer: the view modes they end before their mode starts, and the contour rectangle of an object
// in the active map window's frame.

#include "base/R_Polyline.h"
#include "mapview/I_MapViewMgrs.h"
#include "mapview/T_MapWindow.h"
#include "objects/T_GrfObject.h"

namespace korvi::grfplace {

constexpr TOperatingModeTypes ViewModes =
    ModeBit(omGrfSelect) | ModeBit(omZoom) | ModeBit(omMoveView) | ModeBit(omRotateView) | ModeBit(omScaleView) |
    ModeBit(omSkewView) | ModeBit(omMeasureDistance) | ModeBit(omIdent) | ModeBit(omEquidistantLine) |
    ModeBit(omFollowContour) | ModeBit(omGeodetic) | ModeBit(omGrfTran) | ModeBit(omGrfAlign) | ModeBit(omVideo) |
    ModeBit(omStreetView) | ModeBit(omPanorama) | ModeBit(OmSetLocation);

inline Ref<IMapProjection> ActiveProjection() {
  Ref<IViewGUI> gui = ViewGUIMgr();
  IMapWindows* windows = gui ? gui->MapWindows() : nullptr;
  IMapWindow* w = windows ? windows->Active() : nullptr;
  return w ? w->GetProjection() : nullptr;
}

// The angle of the active window's view (its rectangles follow the window's edges).
inline float ViewAngle() {
  Ref<IMapProjection> pr = ActiveProjection();
  return pr ? -pr->Rotation() : 0.0f;
}

// The object's drawn contour at the angle; its basic contour where no window gives a projection.
inline TMapRectF ObjectRect(const Ref<IGrfObject>& Obj, const TGrfDrawCfg& Cfg, float Angle) {
  if (Ref<IMapProjection> pr = ActiveProjection()) return Obj->ContourRect(pr, Cfg, Angle);
  return LinesRect(Obj->BasicContour(), Angle);
}

}  // namespace korvi::grfplace
