#pragma once
// TObjMapSheet: one sheet of the map-sheet grid as a drawable area object: its rectangle, which is
// also its contour, and the sheet's identity as the user picks it (kind, base name, number). The
// map windows take it as their own kind of object too: the layer hands it out by its identity.

#include "layers/thematic/mapsheets/R_MapSheetDivision.h"
#include "mapview/I_MapViewMgrs.h"
#include "objects/T_ObjArea.h"

namespace korvi {

class IObjMapSheet : public virtual IGrfArea {
public:
  virtual TMapRectF MapSheetRect() = 0;
  // Also sets the contour to the rectangle's four corners.
  virtual void SetMapSheetRect(const TMapRectF& Value) = 0;
  virtual TMapSheetRec MapSheetRec() = 0;
  virtual void SetMapSheetRec(const TMapSheetRec& Value) = 0;
};

class TObjMapSheet : public tObjArea, public virtual IObjMapSheet, public virtual IViewObject {
public:
  TObjMapSheet();
  std::string ClassName() override { return "TObjMapSheet"; }

  TMapRectF MapSheetRect() override { return FRect; }
  void SetMapSheetRect(const TMapRectF& Value) override;
  TMapSheetRec MapSheetRec() override { return FRec; }
  void SetMapSheetRec(const TMapSheetRec& Value) override { FRec = Value; }

  void Assign(const Ref<IMapObject>& Source) override;
  void Clear() override;
  void DrawBody(IMapCanvas* MC, const TGrfDrawCfg& Cfg, TDrawMode Mode) override;
  // The sheet's rectangle; a requested angle is not used.
  TMapRectF Rect(float Angle) override;
  // The share of the sheet that lies in Area, measured as every area measures it.
  double InArea(const TLines& Area) override;

  // The map window's view of the object.
  TGrfIdt Idt() override { return tObjArea::Idt(); }
  TMapCoordF Origin() override { return tObjArea::Origin(); }
  TLines Contour(const Ref<IMapProjection>& Projection) override { return tObjArea::Contour(Projection); }
  void Draw(const Ref<IMapCanvas>& Canvas, TViewDrawMode Mode) override;
  using tObjArea::Contour;
  using tObjArea::Draw;

  // The contour of a rectangle: its four corners.
  static TDynCoordFArray RectContour(const TMapRectF& R);

protected:
  Ref<IMapObject> NewInstance() override { return Ref<IMapObject>(new TObjMapSheet()); }

private:
  void ClearSheet();

  TMapRectF FRect{};
  TMapSheetRec FRec;
};

}  // namespace korvi
