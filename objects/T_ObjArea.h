#pragma once
// The closed kinds: tObjAreaDisplay holds how a closed shape is shown (an outline and a filling,
// each absent, standard, or from a user line or hatch definition) with every stored version of
// its display part; tObjArea (kind 3) adds the boundary elements, measured by the even-odd rule
// (an element inside another is a hole), their stored forms and drawing. The ellipse derives
// from the display class.
//
// The canvases' contract (mapview/I_GrfObjects.h) owns the names TAreaDisplay and IObjArea for
// its reduced view; the model's full record is TAreaDisplayRec, and IGrfArea extends the
// contract's IObjArea with the element and vertex operations.

#include <cstdint>
#include <string>

#include "mapview/I_ObjDefs.h"
#include "objects/T_ObjLine.h"

namespace korvi {

struct TAreaDisplayRec {
  tDisplayMode OutlineMode = dmStandard;
  TMCDashStyle OutlineDashStyle = dsSolid;
  TMapSize OutlineWidth{0.6, muPoint};
  TPaletteColor OutlineColor = 0;
  TOpacity OutlineOpacity = 255;
  TMCDashCapStyle OutlineDashCap = dcFlat;
  std::string CustomOutlineDefLink;
  std::int32_t CustomOutlineDefNumber = 0;
  float CustomOutlineZoomWidth = 1;
  float CustomOutlineZoomLength = 1;
  TMapUnit CustomOutlineUnit = muMeter;
  TLineLayout CustomOutlineLayout = llTrim;
  TOwnAttribs CustomOutlineOwnAttribs;
  tDisplayMode FillingMode = dmNone;
  TMCHatchStyle FillingHatchStyle = hsSolid;
  TMapSize FillingHatchSize{6, muPoint};
  float FillingHatchAngle = 0;
  TPaletteColor FillingFgColor = 0;
  TOpacity FillingFgOpacity = 255;
  TPaletteColor FillingBgColor = 0;
  TOpacity FillingBgOpacity = 0;
  std::string CustomFillingDefLink;
  std::int32_t CustomFillingDefNumber = 0;
  float CustomFillingZoomWidth = 1;
  float CustomFillingZoomHeight = 1;
  float CustomFillingMoveY = 0;
  float CustomFillingMoveX = 0;
  TMapUnit CustomFillingUnit = muMeter;
  float CustomFillingAngle = 0;
  TOwnAttribs CustomFillingOwnAttribs;
};
TAreaDisplayRec DefaultAreaDisplay();
bool SameAreaDisplay(const TAreaDisplayRec& A, const TAreaDisplayRec& B);
TAreaDisplay AreaDisplayToCore(const TAreaDisplayRec& D);
void AreaDisplayFromCore(TAreaDisplayRec& D, const TAreaDisplay& Core);
bool ApplyAreaDisplayAttr(TAreaDisplayRec& D, TGrfAttrKind Kind, const TVariant& Value);
TVariant AreaDisplayAttr(const TAreaDisplayRec& D, TGrfAttrKind Kind);

// The hatch codes of the parts before version 6: a new style, a size factor, an added angle and
// an opacity factor (0: not applied).
struct TOldHatchStyle {
  TMCHatchStyle NewStyle;
  double SizeFactor;
  float AngleAdd;
  float OpacityFactor;
};
extern const std::array<TOldHatchStyle, 54> OldHatchStyleMap;
void ConvertOldHatch(TAreaDisplayRec& D);

class IObjAreaDisplay : public virtual IGrfObject, public virtual IObjDefsUser {
public:
  virtual TAreaDisplayRec AreaDisplay() = 0;
  virtual void SetAreaDisplay(const TAreaDisplayRec& Value) = 0;
};

class tObjAreaDisplay : public TGrfObject, public virtual IObjAreaDisplay {
public:
  TAreaDisplayRec AreaDisplay() override { return FDisplay; }
  void SetAreaDisplay(const TAreaDisplayRec& Value) override { FDisplay = Value; }
  void ChangeDefs(void* Cookie, bool& Abort, const TGrfObjChanDefs& CallBack) override;

  void Assign(const Ref<IMapObject>& Source) override;
  void ClearDisplay() override { FDisplay = DefaultAreaDisplay(); }
  void LoadDisplay(TGrfReader& Data) override;
  void SaveDisplay(TGrfWriter& Data) override;
  TGrfAttrKinds AttrKinds() override;
  TVariant GetAttributeByKind(TGrfAttrKind Kind) override;
  void SetAttributeByKind(TGrfAttrKind Kind, const TVariant& Value) override;
  void ZoomDisplayAttribs(double Zoom) override;
  void SetOwnAttribs(const TOwnAttribs& Value) override;

  TAreaDisplayRec StyledDisplay(const TGrfDrawCfg& Cfg, std::string& StyleName);

protected:
  bool ExistDisplay() override;
  void InfoDisplay(TStringList& Lines) override;
  // Draws closed contours with the display (the body of areas and ellipses). Elements are the
  // object's own contours, along which a user outline is laid.
  void DrawClosed(IMapCanvas* MC, const TGrfDrawCfg& Cfg, TDrawMode Mode, const TLines& Elements);

  TAreaDisplayRec FDisplay;
};

class IGrfArea : public virtual IObjAreaDisplay, public virtual IObjArea {
public:
  virtual int ElementCount() = 0;
  virtual void SetElementCount(int Value) = 0;
  virtual int GetCoordCount(int ElmInd) = 0;
  virtual void SetCoordCount(int ElmInd, int Value) = 0;
  // Cyclic vertex index: -1 is the last vertex, the count the first.
  virtual TMapCoordF GetCoord(int ElmInd, int CoordInd) = 0;
  virtual void SetCoord(int ElmInd, int CoordInd, const TMapCoordF& Value) = 0;
  virtual TDynCoordFArray GetElementCoords(int ElmInd) = 0;
  virtual void SetElementCoords(int ElmInd, const TDynCoordFArray& Value) = 0;
  virtual TMapCoordF GetElementFirstCoord(int ElmInd) = 0;
  virtual TMapCoordF GetElementLastCoord(int ElmInd) = 0;
  virtual void SetElementLastCoord(int ElmInd, const TMapCoordF& Value) = 0;
  virtual int TotalCoordCount() = 0;
  virtual TDynCoordFArray GetElement(int ElmInd) = 0;
  virtual void SetElement(int ElmInd, const TDynCoordFArray& Value) = 0;
  virtual void CoordSwapAll(int ElmInd) = 0;
  virtual int ElementAdd(const TDynCoordFArray& Coords) = 0;
  virtual void ElementsAdd(const TLines& Elements) = 0;
  virtual void ElementInsert(int ElmInd, const TDynCoordFArray& Coords) = 0;
  virtual void ElementDelete(int ElmInd) = 0;
  virtual void ElementSwap(int ElmInd1, int ElmInd2) = 0;
  virtual int CoordAdd(int ElmInd, const TMapCoordF& Coord) = 0;
  virtual void CoordInsert(int ElmInd, int CoordInd, const TMapCoordF& Coord) = 0;
  virtual void CoordDelete(int ElmInd, int CoordInd) = 0;
  virtual double AreaLength() = 0;
  virtual double ElementSize(int ElmInd) = 0;
  virtual double ElementLength(int ElmInd) = 0;
  virtual void Reduce(bool ElementsConstruct, double MaxResize) = 0;
  virtual void RemDuplPoints() = 0;
  virtual void ClockwiseOrder() = 0;
};

class tObjArea : public tObjAreaDisplay, public virtual IGrfArea {
public:
  tObjArea();
  std::string ClassName() override { return "tObjArea"; }
  void Clear() override;
  void Assign(const Ref<IMapObject>& Source) override;
  void ClearDescription() override { FDescription.clear(); }

  // The canvases' contract.
  TLines Elements() override { return FDescription; }
  void SetElements(const TLines& Value) override { FDescription = Value; }
  TAreaDisplay Display() override { return AreaDisplayToCore(FDisplay); }
  void SetDisplay(const TAreaDisplay& Value) override { AreaDisplayFromCore(FDisplay, Value); }

  int ElementCount() override { return static_cast<int>(FDescription.size()); }
  void SetElementCount(int Value) override;
  int GetCoordCount(int ElmInd) override;
  void SetCoordCount(int ElmInd, int Value) override;
  TMapCoordF GetCoord(int ElmInd, int CoordInd) override;
  void SetCoord(int ElmInd, int CoordInd, const TMapCoordF& Value) override;
  TDynCoordFArray GetElementCoords(int ElmInd) override;
  void SetElementCoords(int ElmInd, const TDynCoordFArray& Value) override;
  TMapCoordF GetElementFirstCoord(int ElmInd) override;
  TMapCoordF GetElementLastCoord(int ElmInd) override;
  void SetElementLastCoord(int ElmInd, const TMapCoordF& Value) override;
  int TotalCoordCount() override;
  TDynCoordFArray GetElement(int ElmInd) override;
  void SetElement(int ElmInd, const TDynCoordFArray& Value) override;
  void CoordSwapAll(int ElmInd) override;
  int ElementAdd(const TDynCoordFArray& Coords) override;
  void ElementsAdd(const TLines& Elements) override;
  void ElementInsert(int ElmInd, const TDynCoordFArray& Coords) override;
  void ElementDelete(int ElmInd) override;
  void ElementSwap(int ElmInd1, int ElmInd2) override;
  int CoordAdd(int ElmInd, const TMapCoordF& Coord) override;
  void CoordInsert(int ElmInd, int CoordInd, const TMapCoordF& Coord) override;
  void CoordDelete(int ElmInd, int CoordInd) override;
  double AreaLength() override;
  double ElementSize(int ElmInd) override;
  double ElementLength(int ElmInd) override;
  void Reduce(bool ElementsConstruct, double MaxResize) override;
  void RemDuplPoints() override;
  void ClockwiseOrder() override;

  void LoadDescription(TGrfReader& Data) override;
  void SaveDescription(TGrfWriter& Data) override;
  void LoadDescriptionXML(const Ref<IXmlNode>& ObjNode) override;
  void SaveDescriptionXML(const Ref<IXmlNode>& ObjNode) override;

  TMapRectF Rect(float Angle) override;
  TLines BasicContour() override;
  double InArea(const TLines& Area) override;
  double Overlap(const Ref<IGrfObject>& Obj) override;
  double AreaSize() override;
  void Transformation(const TTransformation& Tran) override;
  TPileElements AsPileElements() override;

  void DrawBody(IMapCanvas* MC, const TGrfDrawCfg& Cfg, TDrawMode Mode) override;
  void DrawSample(IMapCanvas* MC) override;

protected:
  Ref<IMapObject> NewInstance() override { return Ref<IMapObject>(new tObjArea()); }
  bool ExistDescription() override { return !FDescription.empty(); }
  void InfoDescription(TStringList& Lines) override;

private:
  bool ElmOk(int ElmInd, const char* Operation);
  TLines FDescription;
};

}  // namespace korvi
