#pragma once
// TObjDimension (kind 6): a measured distance between two map points A and B, drawn as two
// extension lines, a dimension line parallel to A-B at a signed offset, two end marks and a text
// with the measured length in a chosen unit. An oblique dimension measures A-B along the
// direction from A to a third point C. Besides its data and stored parts it computes where every
// part of it lies (DimToPoints) and draws itself in every draw mode.

#include <array>
#include <string>
#include <string_view>

#include "objects/T_GrfObject.h"

namespace korvi {

// The value decides the unit: 1 is centimetres, 2 decimetres.
enum TDimensionUnits : std::uint8_t { duMM, duDM, duCM, duM, duhM, duKM };
enum TDimensionPlacement : std::uint8_t {
  dpLeftUp, dpCenterUp, dpRightUp, dpLeftDown, dpCenterDown, dpRightDown
};
enum TDimensionArrowStyle : std::uint8_t { dasStandard, dasInner };

inline constexpr std::array<std::string_view, 6> DimensionUnitNames = {"mm", "cm", "dm", "m", "hm", "km"};
inline constexpr std::array<double, 6> DimensionUnitFactors = {0.001, 0.01, 0.1, 1, 100, 1000};
inline constexpr std::array<std::string_view, 6> DimensionPlacementNames = {
    "vlevo nahoře", "uprostřed nahoře", "vpravo nahoře", "vlevo dole", "uprostřed dole", "vpravo dole"};
inline constexpr std::array<std::string_view, 2> DimensionArrowStyleNames = {"standardní", "staré (vnitřní)"};
// Czech names of the dash styles in the information lines.
extern const std::array<std::string_view, DashStyleCount> DashStyleNames;

struct TDimensionDisplay {
  TDimensionUnits Units = duM;
  std::uint8_t DecimalPlaces = 2;
  TMapSize TextSpace{0.1, muMeter};
  std::string FontName = "Arial";
  TMapSize FontHeight{2.0, muMeter};
  TMapFontStyles FontStyles = 0;
  TPaletteColor FontColor = 0;
  TOpacity FontOpacity = 255;
  TMapSize LeaderRip{0.5, muMeter};
  TMapSize LeaderLap{1.0, muMeter};
  TMCDashStyle LeaderDashStyle = dsSolid;
  TMapSize LeaderWidth{0.6, muPoint};
  TPaletteColor LeaderColor = 0;
  TOpacity LeaderOpacity = 255;
  TDimensionArrowStyle ArrowStyle = dasStandard;
  TMapSize ArrowSize{1.0, muMeter};
  TMCDashStyle ArrowDashStyle = dsSolid;
  TMapSize ArrowWidth{1.2, muPoint};
  TPaletteColor ArrowColor = 0;
  TOpacity ArrowOpacity = 255;
};
bool SameDimensionDisplay(const TDimensionDisplay& A, const TDimensionDisplay& B);

struct TDimensionDescription {
  TMapCoordF PointA;
  TMapCoordF PointB;
  TMapCoordF PointC;
  float LeaderDistance = 0;
  bool Skew = false;
  std::string Text = "# $";
  TDimensionPlacement TextPlacement = dpCenterUp;
};

struct TDimensionMark {
  TMapCoordF P1, P2, P3;
};

struct TDimensionPoints {
  // The extension lines at A and at B, and the dimension line.
  TAbscissa LeaderA, LeaderB, LeaderC;
  TDimensionMark ArrowA, ArrowB;
  TMapCoordF TextOrigin;
  double TextRotation = 0;
  TJustification TextJustification{jhLeft, jvTop};
};

class IObjDimension : public virtual IGrfObject {
public:
  virtual TDimensionDisplay Display() = 0;
  virtual void SetDisplay(const TDimensionDisplay& Value) = 0;
  virtual TDimensionDescription Description() = 0;
  virtual void SetDescription(const TDimensionDescription& Value) = 0;
  virtual TMapCoordF PointA() = 0;
  virtual void SetPointA(const TMapCoordF& Value) = 0;
  virtual TMapCoordF PointB() = 0;
  virtual void SetPointB(const TMapCoordF& Value) = 0;
  virtual TMapCoordF PointC() = 0;
  virtual void SetPointC(const TMapCoordF& Value) = 0;
  virtual float LeaderDistance() = 0;
  virtual void SetLeaderDistance(float Value) = 0;
  virtual bool Skew() = 0;
  virtual void SetSkew(bool Value) = 0;
  virtual std::string Text() = 0;
  virtual void SetText(const std::string& Value) = 0;
  virtual TDimensionPlacement TextPlacement() = 0;
  virtual void SetTextPlacement(TDimensionPlacement Value) = 0;
  // The text shown: "#" the measured length in the unit, "$" the unit's name.
  virtual std::string FinalText() = 0;
  // The measured length in metres (0 without a solution).
  virtual double Distance() = 0;
  // Whether A and B are set and differ.
  virtual bool Solution() = 0;
  virtual TDimensionPoints DimToPoints(const TGrfDrawCfg& Cfg, const Ref<IMapProjection>& Projection) = 0;
  // Exchanges A and B and keeps the drawn dimension in place.
  virtual void SwapPoints() = 0;
};

class TObjDimension : public TGrfObject, public virtual IObjDimension {
public:
  TObjDimension();

  std::string ClassName() override { return "TObjDimension"; }
  void Clear() override;
  void Assign(const Ref<IMapObject>& Source) override;
  void ClearDisplay() override { FDisplay = TDimensionDisplay{}; }
  void ClearDescription() override { FDescription = TDimensionDescription{}; }

  TDimensionDisplay Display() override { return FDisplay; }
  void SetDisplay(const TDimensionDisplay& Value) override { FDisplay = Value; }
  TDimensionDescription Description() override { return FDescription; }
  void SetDescription(const TDimensionDescription& Value) override { FDescription = Value; }
  TMapCoordF PointA() override { return FDescription.PointA; }
  void SetPointA(const TMapCoordF& Value) override { FDescription.PointA = Value; }
  TMapCoordF PointB() override { return FDescription.PointB; }
  void SetPointB(const TMapCoordF& Value) override { FDescription.PointB = Value; }
  TMapCoordF PointC() override { return FDescription.PointC; }
  void SetPointC(const TMapCoordF& Value) override { FDescription.PointC = Value; }
  float LeaderDistance() override { return FDescription.LeaderDistance; }
  void SetLeaderDistance(float Value) override { FDescription.LeaderDistance = Value; }
  bool Skew() override { return FDescription.Skew; }
  void SetSkew(bool Value) override { FDescription.Skew = Value; }
  std::string Text() override { return FDescription.Text; }
  void SetText(const std::string& Value) override { FDescription.Text = Value; }
  TDimensionPlacement TextPlacement() override { return FDescription.TextPlacement; }
  void SetTextPlacement(TDimensionPlacement Value) override { FDescription.TextPlacement = Value; }
  std::string FinalText() override;
  double Distance() override;
  bool Solution() override;
  TDimensionPoints DimToPoints(const TGrfDrawCfg& Cfg, const Ref<IMapProjection>& Projection) override;
  void SwapPoints() override;

  TGrfAttrKinds AttrKinds() override;
  TVariant GetAttributeByKind(TGrfAttrKind Kind) override;
  void SetAttributeByKind(TGrfAttrKind Kind, const TVariant& Value) override;
  void LoadDisplay(TGrfReader& Data) override;
  void SaveDisplay(TGrfWriter& Data) override;
  void LoadDescription(TGrfReader& Data) override;
  void SaveDescription(TGrfWriter& Data) override;
  void LoadDescriptionXML(const Ref<IXmlNode>& ObjNode) override;
  void SaveDescriptionXML(const Ref<IXmlNode>& ObjNode) override;

  TMapRectF Rect(float Angle) override;
  void DrawBody(IMapCanvas* MC, const TGrfDrawCfg& Cfg, TDrawMode Mode) override;
  void DrawSample(IMapCanvas* MC) override;
  TLines BasicContour() override;
  TMapRectF CrossOutRect(const Ref<IMapProjection>& Projection, const TGrfDrawCfg& Cfg) override;
  double InArea(const TLines& Area) override;
  double Overlap(const Ref<IGrfObject>& Obj) override;
  double LineLength() override { return Distance(); }
  void Transformation(const TTransformation& Tran) override;
  void SetOwnAttribs(const TOwnAttribs& Value) override;
  TPileElements AsPileElements() override { return {}; }

  // The display overlaid with the object's style under the configuration; Styled tells whether
  // the object has a style name there.
  TDimensionDisplay StyledDisplay(const TGrfDrawCfg& Cfg, bool& Styled);
  // The computation of DimToPoints and DrawBody (no projection: sizes in metres only).
  TDimensionPoints CalcPoints(const TDimensionDisplay& Display, IMapProjection* Projection);
  // The point B measures to: the foot of B on the line A-C of an oblique dimension.
  TMapCoordF ProjectedPointB();
  TMapCoordF LineStart();
  TMapCoordF LineEnd();

  // Writes a display attribute into the record (false: not a display attribute of dimensions).
  static bool ApplyDisplayAttr(TDimensionDisplay& Rec, TGrfAttrKind Kind, const TVariant& Value);

protected:
  Ref<IMapObject> NewInstance() override { return Ref<IMapObject>(new TObjDimension()); }
  bool ExistDisplay() override;
  bool ExistDescription() override;
  void InfoDisplay(TStringList& Lines) override;
  void InfoDescription(TStringList& Lines) override;

private:
  TDimensionDisplay FDisplay;
  TDimensionDescription FDescription;
};

}  // namespace korvi
