#pragma once
// Images and projections for the pixel tests: one map metre per pixel, map (Y, X) at the pixel
// (W/2 - 0.5 - Y, H/2 - 0.5 + X), so that tables of expected pixels read easily.

#include <QImage>
#include <QPainter>

#include "mapview/T_MapCanvasGdi.h"

namespace korvi::testkit {

inline constexpr double MetrePerPixelScale = 96 / 0.0254;

inline QImage NewImage(int W = 200, int H = 200, QRgb Fill = 0) {
  QImage img(W, H, QImage::Format_ARGB32_Premultiplied);
  img.fill(Fill);
  return img;
}

inline void SetUnitProjection(IMapProjection* P, float Rotation = 0) {
  P->SetProjection(96, TMapCoordF{0, 0}, MetrePerPixelScale, Rotation);
}

// The map point at the centre of pixel (x, y).
inline TMapCoordF At(const QImage& Img, double x, double y) {
  return TMapCoordF{Img.width() / 2.0 - 0.5 - x, y - Img.height() / 2.0 + 0.5};
}

inline bool Painted(const QImage& Img, int x, int y) { return qAlpha(Img.pixel(x, y)) != 0; }

inline int DifferentPixels(const QImage& A, const QImage& B) {
  int n = 0;
  for (int y = 0; y < A.height(); ++y)
    for (int x = 0; x < A.width(); ++x)
      if (A.pixel(x, y) != B.pixel(x, y)) ++n;
  return n;
}

}  // namespace korvi::testkit
