#pragma once
// TMapCanvasGroup: a map canvas that paints nothing and records every drawing call as a new
// graphic object: polylines become lines, outlines and fillings areas, arcs, ellipses, texts and
// pictures objects of those kinds, each with the pen, brush or font of the call (colours as
// indices of a given palette), the given level and target table. Drawing an object on it
// explodes the object into plain objects. On request dashed and metre-wide lines become the
// filled pieces they paint (dash splitting) and hatched fillings their hatch lines and bands
// (hatch splitting). The caller sets the projection before drawing.

#include "mapview/I_GrfObjects.h"
#include "mapview/MapCanvasVcl.h"
#include "mapview/T_MapCanvas.h"

namespace korvi {

class IMapCanvasGroup : public virtual IMapCanvas {
public:
  // The recorded objects in the order recorded.
  virtual TGrfObjects Objects() = 0;
};

class TMapCanvasGroup : public TMapCanvas, public virtual IMapCanvasGroup {
public:
  // Objects are made by Factory, or by the registered factory when it is empty.
  TMapCanvasGroup(const std::string& Table, const TPalette& Palette, std::uint16_t Level,
                  bool DashSplit, bool HatchSplit, Ref<IGrfObjectFactory> Factory = nullptr);

  TGrfObjects Objects() override;
  int Capacity() const { return static_cast<int>(FObjects.size()); }

  void Clear() override { Clear(FBkColor); }
  void Clear(TARGB Color) override;
  using TMapCanvas::DrawLine;
  void DrawLine(const TDynCoordFArray& Line) override;
  void DrawPolygon(const TDynCoordFArray& Line) override;
  void DrawPolygons(const TLines& Lines) override;
  using TMapCanvas::FillPolygons;
  void FillPolygons(const TLines& Lines) override;
  void DrawArc(const TMapCoordF& Origin, double AxisB, double AxisA, double Rotation,
               double StartAngle, double EndAngle, int Density) override;
  void DrawEllipse(const TMapCoordF& Origin, double AxisB, double AxisA, double Rotation,
                   double StartAngle, double EndAngle, int Density) override;
  void FillEllipse(const TMapCoordF& Origin, double AxisB, double AxisA, double Rotation,
                   double StartAngle, double EndAngle, int Density) override;
  void DrawString(const TMapCoordF& P, float Rotation, float Proportion, float Skew,
                  const std::string& Text) override;
  void DrawPicture(const Ref<IPicture>& Picture, const TMapCoordF& Origin, double Width,
                   double Height, double Skew, double Rotation, TARGB MonoColor,
                   float Brightness, float Contrast, float Gamma, std::uint8_t Alpha) override;
  using TMapCanvas::DrawImage;
  void DrawImage(const Ref<IPicture>&, const TMapCoordF&, const TMapCoordF&, const TMapCoordF&,
                 TARGB, float, float, float, std::uint8_t) override {}
  void DrawImage(const Ref<IPicture>&, const TMapCoordF&) override {}

private:
  void AddObject(const Ref<IGrfObjectCore>& Obj);
  bool DashSplitApplies();
  void SplitDashed(const TLines& Lines);
  void SplitHatched(const TLines& Areas);
  TLineDisplay PenLineDisplay();
  // The outline settings of the pen in an area display.
  void SetOutline(TAreaDisplay& D);
  void SetFilling(TAreaDisplay& D);
  TPaletteColor Index(TARGB C) { return NearestPaletteIndex(C, FPalette); }
  static std::string ColorText(TARGB C) { return std::to_string(C); }

  Ref<IGrfObjectFactory> FFactory;
  TGrfObjects FObjects;
  int FCount = 0;
  std::string FTable;
  TPalette FPalette;
  bool FDashSplit;
  bool FHatchSplit;
  std::uint16_t FLevel;
};

}  // namespace korvi
