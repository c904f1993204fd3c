#pragma once
// TXorCanvas: temporary figures on a map window drawn in XOR mode, so that drawing the same figure
// twice removes it again: the rubber band of a line being drawn, a selection rectangle, a circle
// of a given radius, marks at points. It draws into the window's overlay picture (a 32-bit
// QImage); map coordinates are turned into pixels by the window's projection.
//
// Each figure is drawn as a set of pixels, each XORed once with the pen colour: where lines of
// one figure cross or meet, the pixel is still drawn (not toggled back), and drawing the figure
// again restores every pixel.

#include <QPoint>

#include <cstdint>

#include "base/T_Coord.h"
#include "rtl/Interfaces.h"

class QImage;
class QPainter;

namespace korvi {

// What the XOR canvas needs of the map projection: the window pixel of a map point and the size
// of one pixel in map units. The projection of the map canvas provides them.
class IMapPixelProjection : public virtual IInterface {
public:
  virtual QPoint TransformR2W(const TMapCoordF& P) = 0;
  virtual double OnePixelSize() = 0;
};

// Point marks and their sizes (1, 3, 5 ... 19 pixels: a half-size of 0 to 9 pixels).
enum TPointType : std::uint8_t {
  ptRect, ptFullRect, ptCross, ptStar, ptRhomb, ptDiamond, ptCircle, ptFullCircle
};
enum TPointSize : std::uint8_t { ps1, ps3, ps5, ps7, ps9, ps11, ps13, ps15, ps17, ps19 };

class IXORCanvas : public virtual IInterface {
public:
  // Color: red in bits 16 to 23, blue in bits 0 to 7. The pixels are XORed with Color XOR
  // E8E8E8 hexadecimal (the starting pen draws with E8E8E8 itself).
  virtual void SetPenColor(std::uint32_t Color) = 0;
  virtual void SetPenWidth(int Width) = 0;
  virtual void DrawLine(const TMapCoordF& P1, const TMapCoordF& P2) = 0;
  // Nothing for PointNum <= 1; AutoClose repeats the first point at the end.
  virtual void DrawLine(const TMapCoordF* Points, int PointNum, bool AutoClose) = 0;
  virtual void DrawLine(const TDynCoordFArray& Points, bool AutoClose) = 0;
  // A mark of width-1 lines at the point.
  virtual void DrawPoint(const TMapCoordF& P, TPointType PointType, TPointSize PointSize) = 0;
  // The outline of the rectangle with these opposite corners.
  virtual void DrawRectangle(const TMapCoordF& P1, const TMapCoordF& P2) = 0;
  // The outline of a circle; R in map units, divided by the pixel size and rounded (ties to
  // even).
  virtual void DrawCircle(const TMapCoordF& P, double R) = 0;
};

class TXorCanvas : public virtual IXORCanvas, public virtual TInterfacedObject {
public:
  // Target: the window's overlay picture, 32 bits a pixel (RGB32, ARGB32 or premultiplied
  // ARGB32); it must outlive the canvas. Any other format is refused with an error.
  TXorCanvas(QImage& Target, Ref<IMapPixelProjection> Prj);

  void SetPenColor(std::uint32_t Color) override;
  void SetPenWidth(int Width) override;
  void DrawLine(const TMapCoordF& P1, const TMapCoordF& P2) override;
  void DrawLine(const TMapCoordF* Points, int PointNum, bool AutoClose) override;
  void DrawLine(const TDynCoordFArray& Points, bool AutoClose) override;
  void DrawPoint(const TMapCoordF& P, TPointType PointType, TPointSize PointSize) override;
  void DrawRectangle(const TMapCoordF& P1, const TMapCoordF& P2) override;
  void DrawCircle(const TMapCoordF& P, double R) override;

  std::uint32_t XorValue() const { return FXorValue; }
  int PenWidth() const { return FPenWidth; }

private:
  template <class Paint>
  void XorFigure(int left, int top, int right, int bottom, int penWidth, Paint paint);

  QImage& FTarget;
  Ref<IMapPixelProjection> FPrj;
  std::uint32_t FXorValue = 0xE8E8E8;
  int FPenWidth = 1;
};

}  // namespace korvi
