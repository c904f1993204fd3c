#pragma once
// The line-like kinds: TObjLineDisplay holds how a body is shown as a line (a standard pen line
// or a user line definition repeated along it) with every stored version of its display part;
// TObjLine (kind 2) adds the elements (open polylines), the traffic direction and the stationing,
// their stored forms, measures and drawing (body, direction arrows, stationing, labels along the
// line, cross-out marks, sample). The arc derives from the display class.
//
// The canvases' contract (mapview/I_GrfObjects.h) owns the names TLineDisplay and IObjLine for
// its reduced view of a line; the model's full record is TLineDisplayRec, and IGrfLine extends
// the contract's IObjLine with the element and vertex operations.

#include <cstdint>
#include <string>

#include "base/T_Common.h"
#include "mapview/I_ObjDefs.h"
#include "objects/T_GrfObject.h"
#include "objects/T_ObjElements.h"

namespace korvi {

struct TLineDisplayRec {
  tDisplayMode LineMode = dmStandard;
  std::string CustomDefLink;
  std::int32_t CustomDefNumber = 0;
  float CustomZoomWidth = 1.0f;
  float CustomZoomLength = 1.0f;
  TMapUnit CustomUnit = muMeter;
  TLineLayout CustomLayout = llTrim;
  TOwnAttribs CustomOwnAttribs;
  TMCDashStyle LineDashStyle = dsSolid;
  TMapSize LineWidth{0.6, muPoint};
  TPaletteColor LineColor = 0;
  TOpacity LineOpacity = 255;
  TMCLineCapStyle LineStartCap = lcNone;
  TMCLineCapZoom LineStartCapZoom{lcwStandard, lchStandard};
  TMcLineCapShift LineStartCapShift = lcsCenter;
  TMCLineCapStyle LineEndCap = lcNone;
  TMCLineCapZoom LineEndCapZoom{lcwStandard, lchStandard};
  TMcLineCapShift LineEndCapShift = lcsCenter;
  TMCDashCapStyle LineDashCap = dcFlat;
};
TLineDisplayRec LineDisplayDefault();
bool SameLineDisplay(const TLineDisplayRec& A, const TLineDisplayRec& B);
// The contract's view of the record, and the record with the contract's fields put over it.
TLineDisplay LineDisplayToCore(const TLineDisplayRec& D);
void LineDisplayFromCore(TLineDisplayRec& D, const TLineDisplay& Core);
// Writes a display attribute of the kinds 61 to 85 into the record (false: not such a kind;
// the zoom lock 77 is not written).
bool ApplyLineDisplayAttr(TLineDisplayRec& D, TGrfAttrKind Kind, const TVariant& Value);
TVariant LineDisplayAttr(const TLineDisplayRec& D, TGrfAttrKind Kind);

using TGrfObjChanDefs = std::function<void(TGrfKind DefKind, std::string& Link, std::int32_t& DefNumber,
                                           void* Cookie, bool& Abort)>;

// Objects that use user definitions (point, line, hatch): the caller may re-link or renumber them.
class IObjDefsUser : public virtual IInterface {
public:
  virtual void ChangeDefs(void* Cookie, bool& Abort, const TGrfObjChanDefs& CallBack) = 0;
};

class IObjLineDisplay : public virtual IGrfObject, public virtual IObjDefsUser {
public:
  virtual TLineDisplayRec DisplayRec() = 0;
  virtual void SetDisplayRec(const TLineDisplayRec& Value) = 0;
};

class TObjLineDisplay : public TGrfObject, public virtual IObjLineDisplay {
public:
  TLineDisplayRec DisplayRec() override { return FDisplay; }
  void SetDisplayRec(const TLineDisplayRec& Value) override { FDisplay = Value; }
  void ChangeDefs(void* Cookie, bool& Abort, const TGrfObjChanDefs& CallBack) override;

  void Assign(const Ref<IMapObject>& Source) override;
  void ClearDisplay() override { FDisplay = LineDisplayDefault(); }
  void LoadDisplay(TGrfReader& Data) override;
  void SaveDisplay(TGrfWriter& Data) override;
  TGrfAttrKinds AttrKinds() override;
  TVariant GetAttributeByKind(TGrfAttrKind Kind) override;
  void SetAttributeByKind(TGrfAttrKind Kind, const TVariant& Value) override;
  void ZoomDisplayAttribs(double Zoom) override;
  void SetOwnAttribs(const TOwnAttribs& Value) override;

  // The display overlaid with the object's style under the configuration; StyleName gets the
  // style's name (empty when none applies).
  TLineDisplayRec StyledDisplay(const TGrfDrawCfg& Cfg, std::string& StyleName);

protected:
  bool ExistDisplay() override;
  void InfoDisplay(TStringList& Lines) override;
  // The user line definition of the display (kind 135) under the configuration, or none.
  Ref<IObjLineDef> LineDef(const TGrfDrawCfg& Cfg, const std::string& StyleName, const TLineDisplayRec& D,
                           TJivFullName& DefTable);

  TLineDisplayRec FDisplay;
};

class IGrfLine : public virtual IObjLineDisplay, public virtual IObjLine {
public:
  virtual int ElementCount() = 0;
  virtual void SetElementCount(int Value) = 0;
  virtual int GetCoordCount(int ElmInd) = 0;
  virtual void SetCoordCount(int ElmInd, int Count) = 0;
  virtual TMapCoordF GetCoord(int ElmInd, int CoordInd) = 0;
  virtual void SetCoord(int ElmInd, int CoordInd, const TMapCoordF& Coord) = 0;
  virtual TDynCoordFArray GetElementCoords(int ElmInd) = 0;
  virtual void SetElementCoords(int ElmInd, const TDynCoordFArray& Coords) = 0;
  virtual TMapCoordF GetElementFirstCoord(int ElmInd) = 0;
  virtual TMapCoordF GetElementLastCoord(int ElmInd) = 0;
  virtual TMapCoordF GetElementPrelastCoord(int ElmInd) = 0;
  virtual int TotalCoordCount() = 0;
  virtual TDynCoordFArray GetElement(int ElmInd) = 0;
  virtual void SetElement(int ElmInd, const TDynCoordFArray& Coords) = 0;
  virtual TTrafficDirection TrafficDirection() = 0;
  virtual void SetTrafficDirection(TTrafficDirection Value) = 0;
  virtual TStationing Stationing() = 0;
  virtual void SetStationing(const TStationing& Value) = 0;
  virtual bool StatDraw() = 0;
  virtual void SetStatDraw(bool Value) = 0;
  virtual void CoordsSwapAll() = 0;
  virtual int ElementAdd(const TDynCoordFArray& Coords) = 0;
  virtual void ElementsAdd(const TLines& Elements) = 0;
  virtual void ElementInsert(int ElmInd, const TDynCoordFArray& Coords) = 0;
  virtual void ElementDelete(int ElmInd) = 0;
  virtual void ElementsCombine() = 0;
  virtual int CoordAdd(int ElmInd, const TMapCoordF& Coord) = 0;
  virtual void CoordInsert(int ElmInd, int CoordInd, const TMapCoordF& Coord) = 0;
  virtual void CoordDelete(int ElmInd, int CoordInd) = 0;
  virtual void CoordSwapAll(int ElmInd) = 0;
  // Valid indices only.
  virtual double ElementLength(int ElmInd) = 0;
  virtual void Reduce(bool ElementsConstruct, double MaxSize) = 0;
  virtual bool Correct() = 0;
};

class TObjLine : public TObjLineDisplay, public virtual IGrfLine {
public:
  TObjLine();
  std::string ClassName() override { return "TObjLine"; }
  void Clear() override;
  void Assign(const Ref<IMapObject>& Source) override;
  void ClearDescription() override { FDescription.clear(); }

  // The canvases' contract.
  TLines Elements() override { return FDescription; }
  void SetElements(const TLines& Value) override { FDescription = Value; }
  TLineDisplay LineDisplay() override { return LineDisplayToCore(FDisplay); }
  void SetLineDisplay(const TLineDisplay& Value) override { LineDisplayFromCore(FDisplay, Value); }

  int ElementCount() override { return static_cast<int>(FDescription.size()); }
  void SetElementCount(int Value) override;
  int GetCoordCount(int ElmInd) override;
  void SetCoordCount(int ElmInd, int Count) override;
  TMapCoordF GetCoord(int ElmInd, int CoordInd) override;
  void SetCoord(int ElmInd, int CoordInd, const TMapCoordF& Coord) override;
  TDynCoordFArray GetElementCoords(int ElmInd) override;
  void SetElementCoords(int ElmInd, const TDynCoordFArray& Coords) override;
  TMapCoordF GetElementFirstCoord(int ElmInd) override;
  TMapCoordF GetElementLastCoord(int ElmInd) override;
  TMapCoordF GetElementPrelastCoord(int ElmInd) override;
  int TotalCoordCount() override;
  TDynCoordFArray GetElement(int ElmInd) override;
  void SetElement(int ElmInd, const TDynCoordFArray& Coords) override;
  TTrafficDirection TrafficDirection() override { return FTrafficDirection; }
  void SetTrafficDirection(TTrafficDirection Value) override { FTrafficDirection = Value; }
  TStationing Stationing() override { return FStationing; }
  void SetStationing(const TStationing& Value) override { FStationing = Value; }
  bool StatDraw() override { return FStatDraw; }
  void SetStatDraw(bool Value) override { FStatDraw = Value; }
  void CoordsSwapAll() override;
  int ElementAdd(const TDynCoordFArray& Coords) override;
  void ElementsAdd(const TLines& Elements) override;
  void ElementInsert(int ElmInd, const TDynCoordFArray& Coords) override;
  void ElementDelete(int ElmInd) override;
  void ElementsCombine() override;
  int CoordAdd(int ElmInd, const TMapCoordF& Coord) override;
  void CoordInsert(int ElmInd, int CoordInd, const TMapCoordF& Coord) override;
  void CoordDelete(int ElmInd, int CoordInd) override;
  void CoordSwapAll(int ElmInd) override;
  double ElementLength(int ElmInd) override;
  void Reduce(bool ElementsConstruct, double MaxSize) override;
  bool Correct() override;

  void LoadDescription(TGrfReader& Data) override;
  void SaveDescription(TGrfWriter& Data) override;
  void LoadDescriptionXML(const Ref<IXmlNode>& ObjNode) override;
  void SaveDescriptionXML(const Ref<IXmlNode>& ObjNode) override;

  TMapRectF Rect(float Angle) override;
  TLines BasicContour() override { return FDescription; }
  double InArea(const TLines& Area) override;
  double Overlap(const Ref<IGrfObject>& Obj) override;
  double LineLength() override;
  void Transformation(const TTransformation& Tran) override;
  TPileElements AsPileElements() override;

  void DrawBody(IMapCanvas* MC, const TGrfDrawCfg& Cfg, TDrawMode Mode) override;
  void DrawLabel(IMapCanvas* MC, const TGrfDrawCfg& Cfg, TDrawMode Mode) override;
  void DrawCrossOut(IMapCanvas* MC, const TGrfDrawCfg& Cfg, TDrawMode Mode) override;
  void DrawSample(IMapCanvas* MC) override;

  // The body width of the last body drawing (the cross-out marks are sized by it).
  TMapSize LastLineWidth() const { return LLineWidth; }

protected:
  Ref<IMapObject> NewInstance() override { return Ref<IMapObject>(new TObjLine()); }
  bool ExistDescription() override;
  void InfoDescription(TStringList& Lines) override;

private:
  bool ElmOk(int ElmInd, const char* Operation);
  void DrawArrows(IMapCanvas* MC, const TGrfDrawCfg& Cfg);
  void DrawStationing(IMapCanvas* MC, const TGrfDrawCfg& Cfg, TDrawMode Mode);

  TLines FDescription;
  TTrafficDirection FTrafficDirection = tdTwoWay;
  TStationing FStationing;
  bool FStatDraw = true;
  TMapSize LLineWidth{0, muMeter};
};

// Lays a user line definition along Lines (CustomLine): every object of the definition gets the
// owner's layer kind and own attributes and is drawn in the mode with DC; a window canvas brackets
// it with CustomBegin(135) and CustomEnd; the process control may stop it.
void DrawUserLine(IMapCanvas* MC, const TGrfDrawCfg& DC, TDrawMode Mode, TLayerType Layer,
                  const Ref<IObjLineDef>& Def, const TLines& Lines, double ZoomWidth, double ZoomLength,
                  TLineLayout Layout, bool Closed, const TOwnAttribs& Own);

}  // namespace korvi
