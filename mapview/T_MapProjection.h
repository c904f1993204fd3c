#pragma once
// TMapProjection: the one object that relates map coordinates (S-JTSK metres, Y first) to the
// pixels of a client area: a map window, an off-screen bitmap, a printed page or a preview.
//
// The projection is defined by the client size in pixels, the client resolution in pixels per
// inch, the map point shown at the centre of the client, the scale denominator and the rotation;
// everything else is derived from these when SetProjection runs. With rotation 0 map Y grows to
// the left of the client and map X downwards, the usual orientation of the national grid.
// Writing the client size only stores it: an owner that resizes calls SetProjection again.

#include <QPoint>
#include <QPointF>

#include <cstddef>

#include "base/T_Coord.h"
#include "base/T_XorCanvas.h"
#include "base/T_Xml.h"
#include "mapview/T_MapTypes.h"

namespace korvi {

class IMapProjection : public virtual IMapPixelProjection {
public:
  virtual double ClientDpi() = 0;
  virtual int ClientWidth() = 0;
  virtual int ClientHeight() = 0;
  virtual TMapCoordF Center() = 0;
  virtual double Scale() = 0;
  virtual float Rotation() = 0;
  virtual bool Assigned() = 0;
  virtual TMapRectF BoundingRect() = 0;
  virtual TMapRectF Rect() = 0;
  virtual double ViewWidth() = 0;
  virtual double ViewHeight() = 0;
  double OnePixelSize() override = 0;
  virtual void SetClientWidth(int Value) = 0;
  virtual void SetClientHeight(int Value) = 0;
  virtual void SetProjection(double ClientDpi, const TMapCoordF& Center, double Scale,
                             float Rotation) = 0;
  virtual void SetProjection(double ClientDpi, const TMapRectF& Rect,
                             const TMapScaleRange& ScaleRange) = 0;
  virtual void SetProjection(const Ref<IMapProjection>& Projection) = 0;
  QPoint TransformR2W(const TMapCoordF& P) override = 0;
  // Count points at once into Out, each exactly as the one-point form gives it: one call for a
  // whole line, area or grid instead of one per vertex.
  virtual void TransformR2W(const TMapCoordF* P, std::size_t Count, QPoint* Out) = 0;
  virtual QPointF TransformR2WF(const TMapCoordF& P) = 0;
  virtual TMapCoordF TransformW2R(const QPoint& P) = 0;
  virtual TMapCoordF TransformWF2R(const QPointF& P) = 0;
  virtual double MapSize(const TMapSize& Size) = 0;
  virtual double MapSize(double Size, TMapUnit Units) = 0;
  virtual double PixelSize(const TMapSize& Size) = 0;
  virtual Ref<IXmlDocument> SaveAsXML() = 0;
};

class TMapProjection : public virtual IMapProjection, public virtual TInterfacedObject {
public:
  TMapProjection(int ClientWidth, int ClientHeight) : FclW(ClientWidth), FclH(ClientHeight) {
    FBounding = CornersRect();
  }

  double ClientDpi() override { return FDpi; }
  int ClientWidth() override { return FclW; }
  int ClientHeight() override { return FclH; }
  TMapCoordF Center() override { return FCenter; }
  double Scale() override { return FScale; }
  float Rotation() override { return FRot; }
  bool Assigned() override { return Fkx * Fkx != 0; }
  // Kept from the last SetProjection: every line and area drawn asks for it (its drawing limit).
  TMapRectF BoundingRect() override { return FBounding; }
  TMapRectF Rect() override;
  double ViewWidth() override { return FprW; }
  double ViewHeight() override { return FprH; }
  double OnePixelSize() override { return Fps; }
  void SetClientWidth(int Value) override { FclW = Value; }
  void SetClientHeight(int Value) override { FclH = Value; }
  // A failure on the way (a division by zero of a zero resolution, size or scale) is logged;
  // what was assigned before it keeps its new value, the rest the previous one.
  void SetProjection(double ClientDpi, const TMapCoordF& Center, double Scale,
                     float Rotation) override;
  // Fits the rectangle into the client, its Angle becoming the rotation.
  void SetProjection(double ClientDpi, const TMapRectF& Rect,
                     const TMapScaleRange& ScaleRange) override;
  // Takes resolution, centre, scale and rotation of the other; the client size stays.
  void SetProjection(const Ref<IMapProjection>& Projection) override;
  QPoint TransformR2W(const TMapCoordF& P) override;
  void TransformR2W(const TMapCoordF* P, std::size_t Count, QPoint* Out) override;
  QPointF TransformR2WF(const TMapCoordF& P) override;
  TMapCoordF TransformW2R(const QPoint& P) override;
  TMapCoordF TransformWF2R(const QPointF& P) override;
  double MapSize(const TMapSize& Size) override { return MapSize(Size.Size, Size.Units); }
  double MapSize(double Size, TMapUnit Units) override;
  double PixelSize(const TMapSize& Size) override;
  Ref<IXmlDocument> SaveAsXML() override;

  double Kx() const { return Fkx; }
  double Ky() const { return Fky; }
  double KS() const { return FkS; }
  double KC() const { return FkC; }

private:
  // The map rectangle of the client's four corners, worked out from the transform's terms.
  TMapRectF CornersRect();

  int FclW = 0;
  int FclH = 0;
  double FDpi = 0;
  TMapCoordF FCenter;
  double FScale = 0;
  float FRot = 0;
  double FprW = 0;
  double FprH = 0;
  double Fkx = 0;
  double Fky = 0;
  double FkS = 0;
  double FkC = 0;
  double Fps = 0;
  // The client size the transforms were derived for: writing the size alone changes nothing
  // until the next SetProjection.
  int FdW = 0;
  int FdH = 0;
  // CornersRect of the terms above, made anew wherever they are written (SetProjection only).
  TMapRectF FBounding;
};

// The scale kept within the range: lifted to Min when Min > 0 and Min >= Scale, then lowered to
// Max when Max > 0 and Max <= that value.
double ScaleRangeLimit(const TMapScaleRange& Range, double Scale);

}  // namespace korvi
