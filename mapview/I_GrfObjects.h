#pragma once
// The least of the graphic object kinds (point, line, area, text, ellipse, picture, group, arc)
// that the canvases and the user definitions need: identity of the kind, duplication,
// transformation, the display records and the elements of lines and areas, and a process-wide
// factory of new objects. The map object model implements these interfaces (its IGrfObject
// extends IGrfObjectCore) and registers its factory at start-up; until then nothing is
// registered and recording makes no objects.

#include <cstdint>
#include <string>
#include <vector>

#include "base/T_Common.h"
#include "base/T_Coord.h"
#include "base/T_GrfObject.h"
#include "mapview/I_Picture.h"
#include "mapview/T_MapTypes.h"
#include "rtl/Interfaces.h"

namespace korvi {

class IMapProjection;

// Kind codes of the graphic objects.
enum TGrfObjectKind : std::uint8_t {
  okPoint = 1, okLine = 2, okArea = 3, okText = 4, okEllipse = 5, okPicture = 7, okGroup = 8,
  okArc = 9
};

// What an object belongs to: an ordinary object, a group, a style, a point definition (of the
// older form, whose coordinates are stored as fractions), a line or a hatch definition.
enum TGrfDefinition : std::uint8_t {
  gdObject, gdGroup, gdStyle, gdOldPointDef, gdPointDef, gdLineDef, gdHatchDef,
  gdNone = gdObject
};

struct TLineDisplay {
  tDisplayMode LineMode = dmStandard;
  TMCDashStyle DashStyle = dsSolid;
  TMapSize Width{1.0, muPixel};
  TPaletteColor Color = 0;
  std::uint8_t Opacity = 255;
  TMCLineCapStyle StartCap = lcNone;
  TMCLineCapZoom StartCapZoom;
  TMcLineCapShift StartCapShift = lcsInner;
  TMCLineCapStyle EndCap = lcNone;
  TMCLineCapZoom EndCapZoom;
  TMcLineCapShift EndCapShift = lcsInner;
  TMCDashCapStyle DashCap = dcFlat;
};

struct TAreaDisplay {
  tDisplayMode OutlineMode = dmStandard;
  TMCDashStyle OutlineDashStyle = dsSolid;
  TMapSize OutlineWidth{1.0, muPixel};
  TPaletteColor OutlineColor = 0;
  std::uint8_t OutlineOpacity = 255;
  tDisplayMode FillingMode = dmNone;
  TMCHatchStyle HatchStyle = hsSolid;
  TMapSize HatchSize{6.0, muPoint};
  float HatchAngle = 0;
  TPaletteColor FgColor = 0;
  std::uint8_t FgOpacity = 255;
  TPaletteColor BgColor = 15;
  std::uint8_t BgOpacity = 0;
};

struct TTextDisplay {
  std::string FontName = "Arial";
  TMapSize Height{2.0, muMeter};
  float Proportion = 1.0f;
  float Skew = 0;
  TMapFontStyles FontStyles = 0;
  TJustification Justification;
  TMapSize OutlineWidth{0, muPoint};
  TPaletteColor OutlineColor = 0;
  std::uint8_t OutlineOpacity = 255;
  TPaletteColor FillingColor = 0;
  std::uint8_t FillingOpacity = 255;
};

class IGrfObjectCore : public virtual IInterface {
public:
  // The kind code (TGrfObjectKind for the drawable kinds).
  virtual TGrfKind Kind() = 0;
  virtual Ref<IGrfObjectCore> DuplicateCore() = 0;
  virtual void Transformation(const TTransformation& Tran) = 0;
  // Enlarges the display sizes (line widths, text heights) by Zoom.
  virtual void ZoomDisplayAttribs(double Zoom) = 0;
  // The position of a text or point; the centre of the bounding rectangle of other kinds.
  virtual TMapCoordF Origin() = 0;
  // The bounding rectangle in the frame turned by Angle; the null rectangle when empty.
  virtual TMapRectF Rect(float Angle) = 0;
  virtual TGrfDefinition Definition() = 0;
  virtual void SetDefinition(TGrfDefinition Value) = 0;
  virtual void SetLevel(std::uint16_t Level) = 0;
  virtual void SetTableName(const std::string& Table) = 0;
  // A named application variable (the recording canvas keeps the original colours in them).
  virtual void SetAppData(const std::string& Name, const std::string& Value) = 0;
};

// Lines: open polylines with a line display.
class IObjLine : public virtual IGrfObjectCore {
public:
  virtual TLines Elements() = 0;
  virtual void SetElements(const TLines& Value) = 0;
  virtual TLineDisplay LineDisplay() = 0;
  virtual void SetLineDisplay(const TLineDisplay& Value) = 0;
};

// Areas: closed contours with an area display.
class IObjArea : public virtual IGrfObjectCore {
public:
  virtual TLines Elements() = 0;
  virtual void SetElements(const TLines& Value) = 0;
  virtual TAreaDisplay Display() = 0;
  virtual void SetDisplay(const TAreaDisplay& Value) = 0;
};

struct TEllipseGeometry {
  TMapCoordF Origin;
  bool LockAxes = false;
  double AxisB = 0, AxisA = 0, Rotation = 0, StartAngle = 0, EndAngle = 0;
  int Density = 0;
};

class IObjArc : public virtual IGrfObjectCore {
public:
  virtual TEllipseGeometry Geometry() = 0;
  virtual void SetGeometry(const TEllipseGeometry& Value) = 0;
  virtual TLineDisplay LineDisplay() = 0;
  virtual void SetLineDisplay(const TLineDisplay& Value) = 0;
  virtual Ref<IObjLine> AsLine(const Ref<IMapProjection>& Projection) = 0;
};

class IObjEllipse : public virtual IGrfObjectCore {
public:
  virtual TEllipseGeometry Geometry() = 0;
  virtual void SetGeometry(const TEllipseGeometry& Value) = 0;
  virtual TAreaDisplay Display() = 0;
  virtual void SetDisplay(const TAreaDisplay& Value) = 0;
  virtual Ref<IObjArea> AsArea(const Ref<IMapProjection>& Projection) = 0;
};

struct TTextDescription {
  TMapCoordF Origin;
  float Rotation = 0;
  std::string Text;
};

class IObjText : public virtual IGrfObjectCore {
public:
  virtual TTextDisplay TextDisplay() = 0;
  virtual void SetTextDisplay(const TTextDisplay& Value) = 0;
  virtual TTextDescription Description() = 0;
  virtual void SetDescription(const TTextDescription& Value) = 0;
};

struct TPictureDescription {
  TMapCoordF Origin;
  float Width = 0, Height = 0, Skew = 0, Rotation = 0;
  bool MonochromeUse = false;
  TPaletteColor MonochromeColor = 0;
  float Brightness = 0, Contrast = 0, Gamma = 1;
  std::uint8_t Opacity = 255;
};

class IObjPicture : public virtual IGrfObjectCore {
public:
  // The object's own picture.
  virtual Ref<IPicture> Picture() = 0;
  virtual TPictureDescription PictureDescription() = 0;
  virtual void SetPictureDescription(const TPictureDescription& Value) = 0;
};

// New empty objects of the kinds with default display attributes.
class IGrfObjectFactory : public virtual IInterface {
public:
  virtual Ref<IObjLine> CreateLine() = 0;
  virtual Ref<IObjArea> CreateArea() = 0;
  virtual Ref<IObjArc> CreateArc() = 0;
  virtual Ref<IObjEllipse> CreateEllipse() = 0;
  virtual Ref<IObjText> CreateText() = 0;
  virtual Ref<IObjPicture> CreatePicture() = 0;
};

// The factory that the object model registers; empty until then.
Ref<IGrfObjectFactory> GrfObjectFactory();
void SetGrfObjectFactory(const Ref<IGrfObjectFactory>& Factory);

using TGrfObjects = std::vector<Ref<IGrfObjectCore>>;

}  // namespace korvi
