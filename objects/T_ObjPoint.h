#pragma once
// TObjPoint (kind 1): a point symbol placed at one map point. The symbol is a point definition
// (kind 134) named by a link and a number; the point holds the placement (origin, rotation, two
// zooms, skew), the unit of the definition's extent, own attributes imposed on the definition's
// objects and named parameters pushed into them before every drawing. Drawing always works on a
// private duplicate of the definition, so the cached definition never changes.

#include <cstdint>
#include <string>
#include <vector>

#include "objects/I_ObjKinds.h"
#include "objects/T_ObjLine.h"

namespace korvi {

struct TPointDisplayRec {
  std::string DefLink;
  std::int32_t DefNumber = 0;
  float ZoomWidth = 1;
  float ZoomHeight = 1;
  TMapUnit Units = muMeter;
  TOwnAttribs OwnAttribs;
};
TPointDisplayRec PointDisplayDefault();
bool SamePointDisplay(const TPointDisplayRec& A, const TPointDisplayRec& B);

struct TPointDescriptionRec {
  TMapCoordF Origin;
  float Rotation = 0;
  float YZoom = 1;
  float XZoom = 1;
  float Skew = 0;
};

class IObjGroup;

class IGrfPoint : public virtual IGrfObject, public virtual IObjPoint, public virtual IObjDefsUser {
public:
  virtual TPointDisplayRec PointDisplay() = 0;
  virtual void SetPointDisplay(const TPointDisplayRec& Value) = 0;
  virtual TPointDescriptionRec PointDescription() = 0;
  virtual std::string DefLink() = 0;
  virtual void SetDefLink(const std::string& Value) = 0;
  virtual float ZoomWidth() = 0;
  virtual void SetZoomWidth(float Value) = 0;
  virtual float ZoomHeight() = 0;
  virtual void SetZoomHeight(float Value) = 0;
  virtual TMapUnit Units() = 0;
  virtual void SetUnits(TMapUnit Value) = 0;
  virtual TOwnAttribs OwnAttribs() = 0;
  virtual int ParameterCount() = 0;
  virtual std::string GetParameterName(int Index) = 0;
  // The value of the first parameter of that name (letter case ignored); empty when none.
  virtual std::string GetParameter(const std::string& Name) = 0;
  // Replaces or appends; an empty value removes the parameter.
  virtual void SetParameter(const std::string& Name, const std::string& Value) = 0;
  virtual void ParametersClear() = 0;
  virtual TMapCoordF Alter() = 0;
  virtual void SetAlter(const TMapCoordF& Value) = 0;
  // The point definition drawing uses under the configuration, or none.
  virtual Ref<IObjPointDef> Def(const TGrfDrawCfg& Cfg) = 0;
  // The outline of the drawn symbol: the definition's extent, or the unknown-definition square.
  virtual TDynCoordFArray Border(const Ref<IMapProjection>& Projection) = 0;
  // The symbol as a group of plain graphic objects (empty without a definition).
  virtual Ref<IObjGroup> AsGroup(const Ref<IMapProjection>& Projection) = 0;
};

class TObjPoint : public TGrfObject, public virtual IGrfPoint {
public:
  TObjPoint();
  std::string ClassName() override { return "TObjPoint"; }
  void Clear() override;
  void Assign(const Ref<IMapObject>& Source) override;
  void ClearDisplay() override { FDisplay = PointDisplayDefault(); }
  void ClearDescription() override;

  TPointDisplayRec PointDisplay() override { return FDisplay; }
  void SetPointDisplay(const TPointDisplayRec& Value) override { FDisplay = Value; }
  TPointDescriptionRec PointDescription() override { return FDescription; }
  std::string DefLink() override { return FDisplay.DefLink; }
  void SetDefLink(const std::string& Value) override { FDisplay.DefLink = Value; }
  std::int32_t DefNumber() override { return FDisplay.DefNumber; }
  void SetDefNumber(std::int32_t Value) override { FDisplay.DefNumber = Value; }
  float ZoomWidth() override { return FDisplay.ZoomWidth; }
  void SetZoomWidth(float Value) override { FDisplay.ZoomWidth = Value; }
  float ZoomHeight() override { return FDisplay.ZoomHeight; }
  void SetZoomHeight(float Value) override { FDisplay.ZoomHeight = Value; }
  TMapUnit Units() override { return FDisplay.Units; }
  void SetUnits(TMapUnit Value) override { FDisplay.Units = Value; }
  TOwnAttribs OwnAttribs() override { return FDisplay.OwnAttribs; }
  float YZoom() override { return FDescription.YZoom; }
  void SetYZoom(float Value) override { FDescription.YZoom = Value; }
  float XZoom() override { return FDescription.XZoom; }
  void SetXZoom(float Value) override { FDescription.XZoom = Value; }
  float Skew() override { return FDescription.Skew; }
  void SetSkew(float Value) override { FDescription.Skew = Value; }
  void SetOrigin(const TMapCoordF& Value) override { FDescription.Origin = Value; }
  float Rotation() override { return FDescription.Rotation; }
  void SetRotation(float Value) override;
  int ParameterCount() override { return static_cast<int>(FParams.size()); }
  std::string GetParameterName(int Index) override;
  std::string GetParameter(const std::string& Name) override;
  void SetParameter(const std::string& Name, const std::string& Value) override;
  void ParametersClear() override { FParams.clear(); }
  TMapCoordF Alter() override { return FAlter; }
  void SetAlter(const TMapCoordF& Value) override { FAlter = Value; }
  Ref<IObjPointDef> Def(const TGrfDrawCfg& Cfg) override;
  TDynCoordFArray Border(const Ref<IMapProjection>& Projection) override;
  Ref<IObjGroup> AsGroup(const Ref<IMapProjection>& Projection) override;
  void ChangeDefs(void* Cookie, bool& Abort, const TGrfObjChanDefs& CallBack) override;

  TGrfAttrKinds AttrKinds() override;
  TVariant GetAttributeByKind(TGrfAttrKind Kind) override;
  void SetAttributeByKind(TGrfAttrKind Kind, const TVariant& Value) override;
  void SetOwnAttribs(const TOwnAttribs& Value) override;
  void LoadDisplay(TGrfReader& Data) override;
  void SaveDisplay(TGrfWriter& Data) override;
  void LoadDescription(TGrfReader& Data) override;
  void SaveDescription(TGrfWriter& Data) override;
  void LoadDescriptionXML(const Ref<IXmlNode>& ObjNode) override;
  void SaveDescriptionXML(const Ref<IXmlNode>& ObjNode) override;

  TMapRectF Rect(float Angle) override { return TMapRectF{FDescription.Origin, FDescription.Origin, Angle}; }
  TLines BasicContour() override { return TLines{CoordsOf(FDescription.Origin)}; }
  TMapRectF CrossOutRect(const Ref<IMapProjection>& Projection, const TGrfDrawCfg& Cfg) override;
  double InArea(const TLines& Area) override;
  double Overlap(const Ref<IGrfObject>& Obj) override;
  void Transformation(const TTransformation& Tran) override;
  TPileElements AsPileElements() override;

  void DrawBody(IMapCanvas* MC, const TGrfDrawCfg& Cfg, TDrawMode Mode) override;
  void DrawSample(IMapCanvas* MC) override;

  // The parameter value with its markers replaced ("#originY", "#originX", "#origin",
  // "#rotation", "#number", "#specif", in that order).
  std::string ExpandParameter(const std::string& Value);

protected:
  Ref<IMapObject> NewInstance() override { return Ref<IMapObject>(new TObjPoint()); }
  TMapCoordF FetchOrigin() override { return FDescription.Origin; }
  bool ExistDisplay() override { return !SamePointDisplay(FDisplay, PointDisplayDefault()); }
  bool ExistDescription() override { return true; }
  void InfoDisplay(TStringList& Lines) override;
  void InfoDescription(TStringList& Lines) override;

private:
  Ref<IObjPointDef> ResolveDef(const TGrfDrawCfg& Cfg, TPointDisplayRec& Display, std::string& StyleName,
                               TJivFullName& Table);
  int ParamIndex(const std::string& Name);

  TPointDisplayRec FDisplay;
  TPointDescriptionRec FDescription;
  std::vector<std::string> FParams;
  TMapCoordF FAlter;
  bool FBorder = false;
};

bool ApplyPointDisplayAttr(TPointDisplayRec& D, TGrfAttrKind Kind, const TVariant& Value);

}  // namespace korvi
