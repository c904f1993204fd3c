#pragma once
// Pile elements: the light drawing elements of tiled geometry. The thematic map layers keep their
// geometry in pile tables as compact element records (a sequence of tagged parts closed by the
// tag 254), and their point symbols as point definitions made of elements. An element carries
// only what drawing and identification need: its kind, the identity of the graphic object it
// stands for, a few small integers, optional application data, a display part and a description
// part in thousandths of a metre. It reads and writes its record, draws itself (with its own
// display, or scaled and transformed inside a point definition), tests a rectangle, gives its
// contours and converts itself to a graphic object through the object factory.
//
// Reading never raises: a part of an unknown version or an unknown part ends the record with one
// log line (each distinct text is logged once per process, so that a damaged layer does not fill
// the log while it is painted), and every count and length is checked against the bytes left.

#include <memory>
#include <string>
#include <vector>

#include "objects/I_PileElement.h"
#include "objects/T_GrfTypes.h"

namespace korvi {

// Names of the element kinds and of their groups (the application data of converted objects).
extern const std::array<std::string_view, 9> PileKindNames;
extern const std::array<std::string_view, 9> PileKindGroupNames;
// Names of the element types of design files, by type byte (empty where there is none).
const std::string& DgnKindName(std::uint8_t Kind);

// The element of that kind (the top bit of the byte is ignored), or none with one log line.
Ref<IPileElement> CreatePileElement(std::uint8_t Kind);

// The parts as records in memory; their stored forms are written field by field.
struct TPileDrawDisplay {
  TMCDashStyle DashStyle = dsSolid;
  std::uint8_t Wc = 0;
  TMapSizeI Width{30, muPoint};
  TPaletteColor Color = 0;
  TOpacity Opacity = 255;
  friend bool operator==(const TPileDrawDisplay& A, const TPileDrawDisplay& B) {
    return A.DashStyle == B.DashStyle && A.Wc == B.Wc && A.Width.Size == B.Width.Size &&
           A.Width.Units == B.Width.Units && A.Color == B.Color && A.Opacity == B.Opacity;
  }
};
struct TPileFillDisplay {
  TMCHatchStyle HatchStyle = hsSolid;
  TMapSizeI HatchSize{600, muPoint};
  std::uint16_t HatchAngle = 0;
  TPaletteColor FgColor = 0;
  TOpacity FgOpacity = 64;
  TPaletteColor BgColor = 0;
  TOpacity BgOpacity = 0;
  friend bool operator==(const TPileFillDisplay& A, const TPileFillDisplay& B) {
    return A.HatchStyle == B.HatchStyle && A.HatchSize.Size == B.HatchSize.Size &&
           A.HatchSize.Units == B.HatchSize.Units && A.HatchAngle == B.HatchAngle && A.FgColor == B.FgColor &&
           A.FgOpacity == B.FgOpacity && A.BgColor == B.BgColor && A.BgOpacity == B.BgOpacity;
  }
};
struct TPileArcDescription {
  TMapCoordI Origin;
  std::uint32_t AxisB = 0;
  std::uint32_t AxisA = 0;
  double Rotation = 0;
  double StartAngle = 0;
  double EndAngle = 0;
  // All zero, the angles compared by their bits (a stored -0 or NaN is a stored value).
  bool IsZero() const;
};
struct TPileCircleDescription {
  TMapCoordI Origin;
  std::uint32_t Radius = 0;
};
struct TPilePointDisplay {
  std::int32_t DefNumber = 0;
  std::int32_t YZoom = 1000;
  std::int32_t XZoom = 1000;
  std::int32_t Skew = 0;
  TMapUnit Units = muMeter;
  friend bool operator==(const TPilePointDisplay&, const TPilePointDisplay&) = default;
};
struct TPilePointDescription {
  TMapCoordI Origin;
  std::uint16_t Rotation = 0;
};

// The fixed part of a text's display and description.
struct TPileTextDisplay {
  std::string FontName = "Arial";
  TMapSizeI Height{200, muMeter};
  std::int32_t Proportion = 1000;
  std::int32_t Skew = 0;
  TMapFontStyles FontStyle = 0;
  TJustification Justification{jhLeft, jvTop};
  TPaletteColor Color = 0;
  TOpacity Opacity = 255;
};
struct TPileTextDescription {
  TMapCoordI Origin;
  std::uint16_t Rotation = 0;
  std::string Text;
};

// Angles held as ten-thousandths of a radian: normalised into 0 <= angle < 2 pi first.
std::uint16_t AngleToStored(double Angle);
// Sizes held as hundredths of their unit.
TMapSizeI SizeIOfMapSize(const TMapSize& Size);
inline TMapSize MapSizeOfSizeI(const TMapSizeI& Size) { return TMapSize{Size.Size / 100.0, Size.Units}; }

class IPileDraw : public virtual IPileElement {
public:
  virtual TPileDrawDisplay Display() = 0;
  virtual void SetDisplay(const TPileDrawDisplay& Value) = 0;
  virtual TMCDashStyle DashStyle() = 0;
  virtual void SetDashStyle(TMCDashStyle Value) = 0;
  virtual TMapSize Width() = 0;
  virtual void SetWidth(const TMapSize& Value) = 0;
  virtual TPaletteColor Color() = 0;
  virtual void SetColor(TPaletteColor Value) = 0;
  virtual TOpacity Opacity() = 0;
  virtual void SetOpacity(TOpacity Value) = 0;
};

class IPileLine : public virtual IPileDraw {
public:
  virtual TDynCoordFArray Description() = 0;
  virtual void SetDescription(const TDynCoordFArray& Value) = 0;
};

class IPileArea : public virtual IPileElement {
public:
  virtual TPileFillDisplay Display() = 0;
  virtual void SetDisplay(const TPileFillDisplay& Value) = 0;
  virtual TMCHatchStyle HatchStyle() = 0;
  virtual void SetHatchStyle(TMCHatchStyle Value) = 0;
  virtual float HatchAngle() = 0;
  virtual void SetHatchAngle(float Value) = 0;
  virtual TMapSize HatchSize() = 0;
  virtual void SetHatchSize(const TMapSize& Value) = 0;
  virtual TPaletteColor FgColor() = 0;
  virtual void SetFgColor(TPaletteColor Value) = 0;
  virtual TOpacity FgOpacity() = 0;
  virtual void SetFgOpacity(TOpacity Value) = 0;
  virtual TPaletteColor BgColor() = 0;
  virtual void SetBgColor(TPaletteColor Value) = 0;
  virtual TOpacity BgOpacity() = 0;
  virtual void SetBgOpacity(TOpacity Value) = 0;
  virtual TLines Description() = 0;
  virtual void SetDescription(const TLines& Value) = 0;
};

class IPileText : public virtual IPileElement {
public:
  virtual TPileTextDisplay Display() = 0;
  virtual void SetDisplay(const TPileTextDisplay& Value) = 0;
  virtual std::string FontName() = 0;
  virtual void SetFontName(const std::string& Value) = 0;
  virtual TMapSize Height() = 0;
  virtual void SetHeight(const TMapSize& Value) = 0;
  virtual double Proportion() = 0;
  virtual void SetProportion(double Value) = 0;
  virtual double Skew() = 0;
  virtual void SetSkew(double Value) = 0;
  virtual TMapFontStyles FontStyle() = 0;
  virtual void SetFontStyle(TMapFontStyles Value) = 0;
  virtual TJustification Justification() = 0;
  virtual void SetJustification(TJustification Value) = 0;
  virtual TPaletteColor Color() = 0;
  virtual TOpacity Opacity() = 0;
  virtual void SetColor(TPaletteColor Value) = 0;
  virtual void SetOpacity(TOpacity Value) = 0;
  virtual TPileTextDescription Description() = 0;
  virtual void SetDescription(const TPileTextDescription& Value) = 0;
  virtual void SetOrigin(const TMapCoordF& Value) = 0;
  virtual float Rotation() = 0;
  virtual void SetRotation(float Value) = 0;
  virtual std::string Text() = 0;
  virtual void SetText(const std::string& Value) = 0;
  virtual void SymbolRotation(IMapCanvas* MapCanvas, TSymbolRotation Mode) = 0;
  // Moves the origin by a shift along the text's own axes.
  virtual void ShiftOrigin(IMapCanvas* MapCanvas, TMapUnit Units, double DY, double DX) = 0;
};

class IPileArc : public virtual IPileDraw {
public:
  virtual TPileArcDescription Description() = 0;
  virtual void SetDescription(const TPileArcDescription& Value) = 0;
  virtual void SetOrigin(const TMapCoordF& Value) = 0;
  virtual double AxisB() = 0;
  virtual void SetAxisB(double Value) = 0;
  virtual double AxisA() = 0;
  virtual void SetAxisA(double Value) = 0;
  virtual double Rotation() = 0;
  virtual void SetRotation(double Value) = 0;
  virtual double StartAngle() = 0;
  virtual void SetStartAngle(double Value) = 0;
  virtual double EndAngle() = 0;
  virtual void SetEndAngle(double Value) = 0;
  virtual TDynCoordFArray GetLine() = 0;
  virtual Ref<IPileLine> AsLine() = 0;
  virtual Ref<IPileArea> AsArea() = 0;
};

class IPileCircle : public virtual IPileDraw {
public:
  virtual TPileCircleDescription Description() = 0;
  virtual void SetDescription(const TPileCircleDescription& Value) = 0;
  virtual void SetOrigin(const TMapCoordF& Value) = 0;
  virtual double Radius() = 0;
  virtual void SetRadius(double Value) = 0;
  virtual TDynCoordFArray GetLine() = 0;
  virtual Ref<IPileLine> AsLine() = 0;
  virtual Ref<IPileArea> AsArea() = 0;
};

class IPilePointDef : public virtual IInterface {
public:
  virtual std::int32_t DefNumber() = 0;
  virtual void SetDefNumber(std::int32_t Value) = 0;
  virtual TPileElements Elements() = 0;
  virtual void SetElements(const TPileElements& Value) = 0;
  virtual TMapUnit Units() = 0;
  virtual void SetUnits(TMapUnit Value) = 0;
  virtual void Clear() = 0;
  // False (logged once) when the record cannot be read: an unknown version, or an element whose
  // kind has no class (element records carry no length, so the definition is dropped whole).
  virtual bool ReadFromData(TGrfReader& Data, std::uint16_t Version) = 0;
  virtual void WriteToData(TGrfWriter& Data) = 0;
  virtual void Draw(IMapCanvas* MapCanvas, const TPalette& Palette, const TTransformation& Tran,
                    const TMapSize& Zoom) = 0;
  virtual void DrawDescription(IMapCanvas* MapCanvas, const TTransformation& Tran) = 0;
};
// The point definitions of a layer, sorted by DefNumber; shared by the point elements.
using TPilePointDefs = std::vector<Ref<IPilePointDef>>;
using TPilePointDefsRef = std::shared_ptr<const TPilePointDefs>;

class IPilePoint : public virtual IPileElement {
public:
  virtual TPilePointDefsRef PointDefs() = 0;
  virtual void SetPointDefs(TPilePointDefsRef Value) = 0;
  virtual TPilePointDisplay Display() = 0;
  virtual void SetDisplay(const TPilePointDisplay& Value) = 0;
  virtual std::int32_t DefNumber() = 0;
  virtual void SetDefNumber(std::int32_t Value) = 0;
  virtual double YZoom() = 0;
  virtual void SetYZoom(double Value) = 0;
  virtual double XZoom() = 0;
  virtual void SetXZoom(double Value) = 0;
  virtual double Skew() = 0;
  virtual void SetSkew(double Value) = 0;
  virtual TMapUnit Units() = 0;
  virtual void SetUnits(TMapUnit Value) = 0;
  virtual TPilePointDescription Description() = 0;
  virtual void SetDescription(const TPilePointDescription& Value) = 0;
  virtual void SetOrigin(const TMapCoordF& Value) = 0;
  virtual float Rotation() = 0;
  virtual void SetRotation(float Value) = 0;
  virtual void SetSize(const TMapSize& Value) = 0;
  virtual void SymbolRotation(IMapCanvas* MapCanvas, TSymbolRotation Mode) = 0;
  // The symbol as a group of graphic objects; a cross of two segments without a definition.
  virtual Ref<IMapObject> AsGrfGroup(const Ref<IMapProjection>& Projection) = 0;
  // The symbol transformation of the point under the projection.
  virtual TTransformation SymbolTransformation(IMapProjection* Projection) = 0;
};

Ref<IPilePointDef> NewPilePointDef();
// The point definitions of a pile table (its stream "POINT-DEFS"): a 16-bit version (2), a 16-bit
// count and each definition's record. Reading sorts by DefNumber and drops the definitions that
// cannot be read; writing sorts them first.
TPilePointDefs ReadPilePointDefs(TGrfReader& Data);
void WritePilePointDefs(TGrfWriter& Data, TPilePointDefs Defs);

// Logs a reader's message once per process (later equal messages are counted only).
void PileLogOnce(const std::string& Text);

}  // namespace korvi
