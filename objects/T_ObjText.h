#pragma once
// TObjText (kind 4): one string placed at an anchor point with its own font, height, stretch,
// skew, alignment, outline and colours. Transformed as a frame built from its stated geometry
// (the character height along X, the width height × proportion along Y), so that an identity
// keeps height and proportion.

#include "objects/T_ObjLine.h"

namespace korvi {

TTextDisplay TextDisplayDefault();
bool SameTextDisplay(const TTextDisplay& A, const TTextDisplay& B);

class IGrfText : public virtual IGrfObject, public virtual IObjText {
public:
  virtual void SetOrigin(const TMapCoordF& Value) = 0;
  virtual float Rotation() = 0;
  virtual void SetRotation(float Value) = 0;
  virtual std::string Text() = 0;
  virtual void SetText(const std::string& Value) = 0;
  // The closed polygon round the drawn string under the projection.
  virtual TDynCoordFArray BoundPolygon(const Ref<IMapProjection>& Projection, const TGrfDrawCfg& Cfg) = 0;
  // The anchor that keeps the string in place under another justification.
  virtual TMapCoordF OriginForJustification(TJustification J, const Ref<IMapProjection>& Projection,
                                            const TGrfDrawCfg& Cfg) = 0;
  virtual void DisplayFromTextCfg(const TTextCfg& Cfg) = 0;
  virtual Ref<IPileElement> AsPileElement() = 0;
};

class TObjText : public TGrfObject, public virtual IGrfText {
public:
  TObjText();
  std::string ClassName() override { return "TObjText"; }
  void Clear() override;
  void Assign(const Ref<IMapObject>& Source) override;
  void ClearDisplay() override { FDisplay = TextDisplayDefault(); }
  void ClearDescription() override { FDescription = TTextDescription{}; }

  TTextDisplay TextDisplay() override { return FDisplay; }
  void SetTextDisplay(const TTextDisplay& Value) override { FDisplay = Value; }
  TTextDescription Description() override { return FDescription; }
  void SetDescription(const TTextDescription& Value) override { FDescription = Value; }
  void SetOrigin(const TMapCoordF& Value) override { FDescription.Origin = Value; }
  float Rotation() override { return FDescription.Rotation; }
  void SetRotation(float Value) override;
  std::string Text() override { return FDescription.Text; }
  void SetText(const std::string& Value) override { FDescription.Text = Value; }
  TDynCoordFArray BoundPolygon(const Ref<IMapProjection>& Projection, const TGrfDrawCfg& Cfg) override;
  TMapCoordF OriginForJustification(TJustification J, const Ref<IMapProjection>& Projection,
                                    const TGrfDrawCfg& Cfg) override;
  void DisplayFromTextCfg(const TTextCfg& Cfg) override;
  Ref<IPileElement> AsPileElement() override;

  TGrfAttrKinds AttrKinds() override;
  TVariant GetAttributeByKind(TGrfAttrKind Kind) override;
  void SetAttributeByKind(TGrfAttrKind Kind, const TVariant& Value) override;
  void LoadDisplay(TGrfReader& Data) override;
  void SaveDisplay(TGrfWriter& Data) override;
  void LoadDescription(TGrfReader& Data) override;
  void SaveDescription(TGrfWriter& Data) override;
  void LoadDescriptionXML(const Ref<IXmlNode>& ObjNode) override;
  void SaveDescriptionXML(const Ref<IXmlNode>& ObjNode) override;
  void ZoomDisplayAttribs(double Zoom) override;
  void SetOwnAttribs(const TOwnAttribs& Value) override;

  TMapRectF Rect(float Angle) override { return TMapRectF{FDescription.Origin, FDescription.Origin, Angle}; }
  TLines BasicContour() override { return TLines{CoordsOf(FDescription.Origin)}; }
  TMapRectF CrossOutRect(const Ref<IMapProjection>& Projection, const TGrfDrawCfg& Cfg) override;
  double InArea(const TLines& Area) override;
  double Overlap(const Ref<IGrfObject>& Obj) override;
  void Transformation(const TTransformation& Tran) override;
  TPileElements AsPileElements() override { return TPileElements{AsPileElement()}; }

  void DrawBody(IMapCanvas* MC, const TGrfDrawCfg& Cfg, TDrawMode Mode) override;
  void DrawSample(IMapCanvas* MC) override;

  TTextDisplay StyledDisplay(const TGrfDrawCfg& Cfg, std::string& StyleName);

protected:
  Ref<IMapObject> NewInstance() override { return Ref<IMapObject>(new TObjText()); }
  TMapCoordF FetchOrigin() override { return FDescription.Origin; }
  bool ExistDisplay() override { return !SameTextDisplay(FDisplay, TextDisplayDefault()); }
  bool ExistDescription() override { return true; }
  void InfoDisplay(TStringList& Lines) override;
  void InfoDescription(TStringList& Lines) override;

private:
  TTextDisplay FDisplay;
  TTextDescription FDescription;
};

bool ApplyTextDisplayAttr(TTextDisplay& D, TGrfAttrKind Kind, const TVariant& Value);

}  // namespace korvi
