#pragma once
// The map view's paint manager as the layers' drawing reaches it: fixed colours and zooms, no
// drawing of its own, and the drawing report kept as its lines, so a test reads what a layer
// reported while drawing.

#include <string>
#include <vector>

#include "mapview/I_MapViewMgrs.h"

namespace korvi::layertest {

class TViewReportPaint : public virtual IViewPaintMgr, public virtual IViewDrawingReport,
                         public virtual TInterfacedObject {
public:
  TARGB BackgroundColor() override { return 0xFFFFFFFFu; }
  TARGB ErrorColor() override { return 0xFFFF0000u; }
  TARGB ConflictColor() override { return 0xFFFFFFFFu; }
  bool ResolveConflict() override { return false; }
  TRenderQuality RenderQuality() override { return {}; }
  double PixelZoom() override { return 1; }
  double PointZoom() override { return 1; }
  double MonitorResolution() override { return 96; }
  std::uint32_t PreviewLayers() override { return 0; }
  void DrawMap(int, const Ref<IMapCanvas>&) override {}
  void DrawPreview(const Ref<IMapCanvas>&, std::uint32_t) override {}
  void DrawOverlays(int, const Ref<IMapCanvas>&) override {}
  void DrawingReportClear() override { Report.clear(); }
  void DrawingReportAdd(const std::string& Message) override { Report.push_back(Message); }
  std::vector<std::string> Report;
};

}  // namespace korvi::layertest
