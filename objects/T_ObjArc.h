#pragma once
// The elliptic kinds: tObjArc (kind 9), an arc of an ellipse or circle drawn with the line
// display, and (T_ObjEllipse.h) the ellipse, closed by its chord and drawn with the area display.
// Both hold the same description: centre, two semi-axes, rotation, start and end angle, the axis
// lock of a circle and the density of the approximating polyline.

#include <cstdint>

#include "objects/T_ObjLine.h"

namespace korvi {

struct TArcDescription {
  TMapCoordF Origin;
  double AxisB = 0;
  double AxisA = 0;
  double Rotation = 0;
  double StartAngle = 0;
  double EndAngle = 0;
  bool LockAxes = true;
  std::int32_t Density = 0;
};

// The shared operations of the description (the setters' rules, the stored forms and the
// information lines).
namespace arcdesc {
void SetAxisB(TArcDescription& D, double V);
void SetAxisA(TArcDescription& D, double V);
// Switching the lock on makes a circle of AxisB and folds the rotation into the angles.
void SetLockAxes(TArcDescription& D, bool V);
double Focus(const TArcDescription& D);
TMapCoordF Point(const TArcDescription& D, double RelAngle);
TMapCoordF F1(const TArcDescription& D);
TMapCoordF F2(const TArcDescription& D);
// The circle through three points; three points on one straight line are refused (the
// description is left as it was) with an exception.
void Circle3Points(TArcDescription& D, const TMapCoordF& A, const TMapCoordF& B, const TMapCoordF& C);
// The arc's points: Density per turn (120 when 0 and no pixel size, else by the radius in pixels).
TDynCoordFArray ArcPoints(const TArcDescription& D, double PixelSize);
// The same closed by the chord back to the first point (3 points or more).
TDynCoordFArray EllipsePoints(const TArcDescription& D, double PixelSize);
TMapRectF Rect(const TArcDescription& D, float Angle, const TDynCoordFArray& Points);
void Save(TGrfWriter& W, const TArcDescription& D, const std::string& ObjectName);
// Version 1, or version 0 (singles, density kept).
void Load(TGrfReader& R, std::uint8_t Version, TArcDescription& D, const std::function<TMapCoordF()>& ReadCoord);
void SaveXML(const Ref<IXmlNode>& ObjNode, const TArcDescription& D);
void LoadXML(const Ref<IXmlNode>& ObjNode, TArcDescription& D);
TVariant Attr(const TArcDescription& D, TGrfAttrKind Kind);
bool ApplyAttr(TArcDescription& D, TGrfAttrKind Kind, const TVariant& Value);
TEllipseGeometry ToCore(const TArcDescription& D);
TArcDescription FromCore(const TEllipseGeometry& G);
}  // namespace arcdesc

class IGrfArc : public virtual IObjLineDisplay, public virtual IObjArc {
public:
  virtual TArcDescription Description() = 0;
  virtual void SetDescription(const TArcDescription& Value) = 0;
  virtual void SetOrigin(const TMapCoordF& Value) = 0;
  virtual double AxisB() = 0;
  virtual void SetAxisB(double Value) = 0;
  virtual double AxisA() = 0;
  virtual void SetAxisA(double Value) = 0;
  virtual double Focus() = 0;
  virtual double Rotation() = 0;
  virtual void SetRotation(double Value) = 0;
  virtual double StartAngle() = 0;
  virtual void SetStartAngle(double Value) = 0;
  virtual double EndAngle() = 0;
  virtual void SetEndAngle(double Value) = 0;
  virtual bool LockAxes() = 0;
  virtual void SetLockAxes(bool Value) = 0;
  virtual std::int32_t Density() = 0;
  virtual void SetDensity(std::int32_t Value) = 0;
  virtual TDynCoordFArray Coords() = 0;
  virtual TDynCoordFArray Coords(const Ref<IMapProjection>& Projection) = 0;
  // The drawn line in the map's own coordinates beside the projected one of IObjArc.
  using IObjArc::AsLine;
  virtual Ref<IObjLine> AsLine() = 0;
  virtual TMapCoordF Point(double RelAngle) = 0;
  virtual TMapCoordF F1() = 0;
  virtual TMapCoordF F2() = 0;
  virtual void Circle3Points(const TMapCoordF& A, const TMapCoordF& B, const TMapCoordF& C) = 0;
};

class tObjArc : public TObjLineDisplay, public virtual IGrfArc {
public:
  tObjArc();
  std::string ClassName() override { return "tObjArc"; }
  void Clear() override;
  void Assign(const Ref<IMapObject>& Source) override;
  void ClearDescription() override { FDescription = TArcDescription{}; }

  // The canvases' contract.
  TEllipseGeometry Geometry() override { return arcdesc::ToCore(FDescription); }
  void SetGeometry(const TEllipseGeometry& Value) override { FDescription = arcdesc::FromCore(Value); }
  TLineDisplay LineDisplay() override { return LineDisplayToCore(FDisplay); }
  void SetLineDisplay(const TLineDisplay& Value) override { LineDisplayFromCore(FDisplay, Value); }
  Ref<IObjLine> AsLine(const Ref<IMapProjection>& Projection) override;

  TArcDescription Description() override { return FDescription; }
  void SetDescription(const TArcDescription& Value) override { FDescription = Value; }
  void SetOrigin(const TMapCoordF& Value) override { FDescription.Origin = Value; }
  double AxisB() override { return FDescription.AxisB; }
  void SetAxisB(double Value) override { arcdesc::SetAxisB(FDescription, Value); }
  double AxisA() override { return FDescription.AxisA; }
  void SetAxisA(double Value) override { arcdesc::SetAxisA(FDescription, Value); }
  double Focus() override { return arcdesc::Focus(FDescription); }
  double Rotation() override { return FDescription.Rotation; }
  void SetRotation(double Value) override;
  double StartAngle() override { return FDescription.StartAngle; }
  void SetStartAngle(double Value) override;
  double EndAngle() override { return FDescription.EndAngle; }
  void SetEndAngle(double Value) override;
  bool LockAxes() override { return FDescription.LockAxes; }
  void SetLockAxes(bool Value) override { arcdesc::SetLockAxes(FDescription, Value); }
  std::int32_t Density() override { return FDescription.Density; }
  void SetDensity(std::int32_t Value) override { FDescription.Density = Value; }
  TDynCoordFArray Coords() override { return arcdesc::ArcPoints(FDescription, 0); }
  TDynCoordFArray Coords(const Ref<IMapProjection>& Projection) override;
  Ref<IObjLine> AsLine() override;
  TMapCoordF Point(double RelAngle) override { return arcdesc::Point(FDescription, RelAngle); }
  TMapCoordF F1() override { return arcdesc::F1(FDescription); }
  TMapCoordF F2() override { return arcdesc::F2(FDescription); }
  void Circle3Points(const TMapCoordF& A, const TMapCoordF& B, const TMapCoordF& C) override {
    arcdesc::Circle3Points(FDescription, A, B, C);
  }

  TGrfAttrKinds AttrKinds() override;
  TVariant GetAttributeByKind(TGrfAttrKind Kind) override;
  void SetAttributeByKind(TGrfAttrKind Kind, const TVariant& Value) override;
  void LoadDescription(TGrfReader& Data) override;
  void SaveDescription(TGrfWriter& Data) override;
  void LoadDescriptionXML(const Ref<IXmlNode>& ObjNode) override;
  void SaveDescriptionXML(const Ref<IXmlNode>& ObjNode) override;

  TMapRectF Rect(float Angle) override { return arcdesc::Rect(FDescription, Angle, Coords()); }
  TLines BasicContour() override { return TLines{Coords(), CoordsOf(FDescription.Origin)}; }
  TMapRectF CrossOutRect(const Ref<IMapProjection>& Projection, const TGrfDrawCfg& Cfg) override;
  double InArea(const TLines& Area) override;
  double Overlap(const Ref<IGrfObject>& Obj) override;
  double LineLength() override;
  // A whole arc (a circle or an ellipse drawn as a line, such as a tree pit's rim) bounds the
  // area of its ellipse; an open arc bounds none.
  double AreaSize() override;
  void Transformation(const TTransformation& Tran) override;
  TPileElements AsPileElements() override;

  void DrawBody(IMapCanvas* MC, const TGrfDrawCfg& Cfg, TDrawMode Mode) override;
  void DrawCrossOut(IMapCanvas* MC, const TGrfDrawCfg& Cfg, TDrawMode Mode) override;
  void DrawSample(IMapCanvas* MC) override;

protected:
  Ref<IMapObject> NewInstance() override { return Ref<IMapObject>(new tObjArc()); }
  TMapCoordF FetchOrigin() override { return FDescription.Origin; }
  bool ExistDescription() override { return true; }
  void InfoDescription(TStringList& Lines) override;

private:
  TArcDescription FDescription;
  TMapSize LLineWidth{0, muMeter};
};

}  // namespace korvi
