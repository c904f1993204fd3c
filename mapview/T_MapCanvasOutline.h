#pragma once
// TMapCanvasOutline: a map canvas that paints nothing. It collects, in map coordinates, the
// outlines of everything drawn on it (polylines, closed rings, the frames of pictures and texts)
// and adds up the area that filled shapes, pictures and texts cover, so that code needing the
// shape of what an object draws (its contour and contour area, the border of a point symbol)
// lets the object draw itself here with the usual calls. Its projection must be set before text
// is drawn, since text is measured through it.

#include "mapview/T_MapCanvas.h"

namespace korvi {

class IMapCanvasOutline : public virtual IMapCanvas {
public:
  virtual bool IgnoreStrings() = 0;
  virtual void SetIgnoreStrings(bool Value) = 0;
  // A new array of the collected entries, in the order collected.
  virtual TLines Lines() = 0;
  // Square map metres.
  virtual double Area() = 0;
};

class TMapCanvasOutline : public TMapCanvas, public virtual IMapCanvasOutline {
public:
  TMapCanvasOutline(int ClientWidth, int ClientHeight) : TMapCanvas(ClientWidth, ClientHeight) {}

  bool IgnoreStrings() override { return FIgnoreStrings; }
  void SetIgnoreStrings(bool Value) override { FIgnoreStrings = Value; }
  TLines Lines() override { return TLines(FLines.begin(), FLines.begin() + FCount); }
  double Area() override { return FArea; }
  // The length of the collection array (its capacity).
  int Capacity() const { return static_cast<int>(FLines.size()); }

  void Clear() override { Clear(FBkColor); }
  void Clear(TARGB Color) override;
  using TMapCanvas::DrawLine;
  void DrawLine(const TDynCoordFArray& Line) override;
  void DrawPolygon(const TDynCoordFArray& Line) override;
  using TMapCanvas::FillPolygons;
  void FillPolygons(const TLines& Lines) override;
  void DrawString(const TMapCoordF& P, float Rotation, float Proportion, float Skew,
                  const std::string& Text) override;
  using TMapCanvas::DrawImage;
  void DrawImage(const Ref<IPicture>& Picture, const TMapCoordF& P1, const TMapCoordF& P2,
                 const TMapCoordF& P3, TARGB MonoColor, float Brightness, float Contrast,
                 float Gamma, std::uint8_t Alpha) override;
  void DrawImage(const Ref<IPicture>&, const TMapCoordF&) override {}

private:
  void AddOutline(const TDynCoordFArray& Line);

  TLines FLines;
  int FCount = 0;
  double FArea = 0;
  bool FIgnoreStrings = false;
};

}  // namespace korvi
