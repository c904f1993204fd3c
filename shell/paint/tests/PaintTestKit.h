#pragma once
// Doubles and helpers of the decorations' tests: a paint host that counts overlay repaints, and a
// canvas on a white picture whose projection puts a given number of metres on one pixel.

#include <QImage>

#include "mapview/T_MapCanvasGdi.h"
#include "mapview/T_MapProjection.h"
#include "shell/paint/I_PaintHost.h"

namespace korvi::painttestkit {

class TPaintHostDouble : public virtual IPaintHost, public virtual TInterfacedObject {
public:
  TARGB BackgroundColor() override { return Background; }
  void RepaintOverlays() override { ++Repaints; }
  bool MapWindowExists(int WinID) override { return WinID >= 0 && WinID < 4 && Open[WinID]; }
  IMapWindow* ActiveMapWindow() override { return Active; }
  TARGB Background = 0xFFFFFFFFu;
  int Repaints = 0;
  bool Open[4] = {true, false, false, false};
  IMapWindow* Active = nullptr;
};

// A view centre away from the origin, as real S-JTSK coordinates are.
inline const TMapCoordF ViewCentre{740000, 1045000};

// A canvas over Image (filled white) whose pixel is MetresPerPixel map metres, turned by Rotation.
struct TPaintCanvas {
  QImage Image;
  Ref<TMapCanvasGdi> Canvas;
  TPaintCanvas(int W, int H, double MetresPerPixel, float Rotation = 0, TMapCoordF Centre = ViewCentre)
      : Image(W, H, QImage::Format_ARGB32) {
    Image.fill(0xFFFFFFFFu);
    Canvas = MakeRef<TMapCanvasGdi>(Image);
    // At 96 dpi one pixel is 0.0254 / 96 m of paper; the scale makes it MetresPerPixel.
    Canvas->Projection()->SetProjection(96, Centre, MetresPerPixel * 96 / 0.0254, Rotation);
  }
  QPoint Pixel(const TMapCoordF& P) { return Canvas->Projection()->TransformR2W(P); }
  int Count(QRgb C) const {
    int n = 0;
    for (int y = 0; y < Image.height(); ++y)
      for (int x = 0; x < Image.width(); ++x) n += Image.pixel(x, y) == C;
    return n;
  }
  int CountIn(QRect R, QRgb C) const {
    int n = 0;
    for (int y = R.top(); y <= R.bottom(); ++y)
      for (int x = R.left(); x <= R.right(); ++x) n += Image.valid(x, y) && Image.pixel(x, y) == C;
    return n;
  }
};

}  // namespace korvi::painttestkit
