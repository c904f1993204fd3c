#pragma once
// tObjEllipse (kind 5): a circle or ellipse in any rotation, or the part between two parametric
// angles closed by its chord, drawn with the outline and filling of closed shapes.

#include "objects/T_ObjArc.h"
#include "objects/T_ObjArea.h"

namespace korvi {

class IGrfEllipse : public virtual IObjAreaDisplay, public virtual IObjEllipse {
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
  // The drawn area in the map's own coordinates beside the projected one of IObjEllipse.
  using IObjEllipse::AsArea;
  virtual Ref<IObjArea> AsArea() = 0;
  virtual Ref<IGrfArc> AsArc() = 0;
  virtual TMapCoordF Point(double RelAngle) = 0;
  virtual TMapCoordF F1() = 0;
  virtual TMapCoordF F2() = 0;
  virtual void Circle3Points(const TMapCoordF& A, const TMapCoordF& B, const TMapCoordF& C) = 0;
};

class tObjEllipse : public tObjAreaDisplay, public virtual IGrfEllipse {
public:
  tObjEllipse();
  std::string ClassName() override { return "tObjEllipse"; }
  void Clear() override;
  void Assign(const Ref<IMapObject>& Source) override;
  void ClearDescription() override { FDescription = TArcDescription{}; }

  // The canvases' contract.
  TEllipseGeometry Geometry() override { return arcdesc::ToCore(FDescription); }
  void SetGeometry(const TEllipseGeometry& Value) override { FDescription = arcdesc::FromCore(Value); }
  TAreaDisplay Display() override { return AreaDisplayToCore(FDisplay); }
  void SetDisplay(const TAreaDisplay& Value) override { AreaDisplayFromCore(FDisplay, Value); }
  Ref<IObjArea> AsArea(const Ref<IMapProjection>& Projection) override;

  TArcDescription Description() override { return FDescription; }
  void SetDescription(const TArcDescription& Value) override { FDescription = Value; }
  void SetOrigin(const TMapCoordF& Value) override { FDescription.Origin = Value; }
  double AxisB() override { return FDescription.AxisB; }
  void SetAxisB(double Value) override { arcdesc::SetAxisB(FDescription, Value); }
  double AxisA() override { return FDescription.AxisA; }
  void SetAxisA(double Value) override { arcdesc::SetAxisA(FDescription, Value); }
  double Focus() override { return arcdesc::Focus(FDescription); }
  double Rotation() override { return FDescription.Rotation; }
  void SetRotation(double Value) override { FDescription.Rotation = NormalizeAngleOf(Value); }
  double StartAngle() override { return FDescription.StartAngle; }
  void SetStartAngle(double Value) override { FDescription.StartAngle = NormalizeAngleOf(Value); }
  double EndAngle() override { return FDescription.EndAngle; }
  void SetEndAngle(double Value) override { FDescription.EndAngle = NormalizeAngleOf(Value); }
  bool LockAxes() override { return FDescription.LockAxes; }
  void SetLockAxes(bool Value) override { arcdesc::SetLockAxes(FDescription, Value); }
  std::int32_t Density() override { return FDescription.Density; }
  void SetDensity(std::int32_t Value) override { FDescription.Density = Value; }
  TDynCoordFArray Coords() override { return arcdesc::EllipsePoints(FDescription, 0); }
  TDynCoordFArray Coords(const Ref<IMapProjection>& Projection) override;
  Ref<IObjArea> AsArea() override;
  Ref<IGrfArc> AsArc() override;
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
  void LoadDescriptionXML(const Ref<IXmlNode>& ObjNode) override { arcdesc::LoadXML(ObjNode, FDescription); }
  void SaveDescriptionXML(const Ref<IXmlNode>& ObjNode) override { arcdesc::SaveXML(ObjNode, FDescription); }

  TMapRectF Rect(float Angle) override { return arcdesc::Rect(FDescription, Angle, Coords()); }
  TLines BasicContour() override { return TLines{Coords(), CoordsOf(FDescription.Origin)}; }
  TMapRectF CrossOutRect(const Ref<IMapProjection>& Projection, const TGrfDrawCfg& Cfg) override;
  double InArea(const TLines& Area) override;
  double Overlap(const Ref<IGrfObject>& Obj) override;
  double AreaSize() override;
  void Transformation(const TTransformation& Tran) override;
  TPileElements AsPileElements() override;

  void DrawBody(IMapCanvas* MC, const TGrfDrawCfg& Cfg, TDrawMode Mode) override;
  void DrawSample(IMapCanvas* MC) override;

protected:
  Ref<IMapObject> NewInstance() override { return Ref<IMapObject>(new tObjEllipse()); }
  TMapCoordF FetchOrigin() override { return FDescription.Origin; }
  bool ExistDescription() override { return true; }
  void InfoDescription(TStringList& Lines) override;

private:
  static double NormalizeAngleOf(double A);
  TArcDescription FDescription;
};

}  // namespace korvi
