#pragma once
// The records that every graphic object carries and that every drawing call passes on: labels,
// style names, the look of labels, attribute values by kind, the draw modes, and the drawing
// configuration that a layer gives for the objects of one table.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/T_Common.h"
#include "base/T_Coord.h"
#include "base/T_GrfObject.h"
#include "base/T_SharedRecords.h"
#include "dbaccess/T_JIV.h"
#include "mapview/I_GrfObjects.h"
#include "mapview/I_MapServices.h"
#include "mapview/MapCanvasVcl.h"
#include "mapview/T_MapTypes.h"
#include "rtl/Interfaces.h"
#include "rtl/Variant.h"

namespace korvi {

class IGrfObject;
struct TGrfAttr;
using TGrfAttrs = std::vector<TGrfAttr>;

// The stored-form version that graphic objects are written in: 1.4.
inline constexpr std::uint8_t GrfVersionMajor = 1;
inline constexpr std::uint8_t GrfVersionMinor = 4;
inline TVersion GrfCurrentVersion() {
  TVersion v;
  v.Make(GrfVersionMajor, GrfVersionMinor);
  return v;
}

// 31.12.2999: an object that never expires.
inline constexpr TDateTime GrfExpireNever = 401768.0;

using TGrfIdts = std::vector<TGrfIdt>;

// One style name per style theme.
struct TGrfStyle {
  std::int32_t Theme = 0;
  std::string Style;
  friend bool operator==(const TGrfStyle&, const TGrfStyle&) = default;
};
using TGrfStyles = std::vector<TGrfStyle>;

// One label per label theme; Move is the label's position relative to the object's origin.
struct TGrfLabel {
  std::int32_t Theme = 0;
  TMapCoordF Move;
  float Rotation = 0;
  std::string Text;
  bool Show = true;
};
using TGrfLabels = std::vector<TGrfLabel>;

// How labels look. MoveY shifts to the left and MoveX down, in the unit of Height.
struct TTextCfg {
  std::string FontName = "Arial";
  TMapSize Height{2.0, muDynamic};
  TMapFontStyles FontStyles = 0;
  TJustification Justification{jhCenter, jvTop};
  TSymbolRotation Rotation = srNonZeroAngle;
  double MoveY = 0;
  double MoveX = 1.0;
  TPaletteColor Color = 0;
  TOpacity Opacity = 255;
};
// Every field equal (the font name as text, sizes and shifts as exact doubles).
bool SameTextCfg(const TTextCfg& A, const TTextCfg& B);
// The default label display of a new object.
inline TTextCfg DefaultLabelDisplay() { return TTextCfg{}; }
// The default cross-out of a new object: none, 1 px, colour 0, opaque.
inline TCrossOut DefaultCrossOut() {
  TCrossOut c;
  c.Kind = ckNone;
  c.LineWidth = TMapSize{1.0, muPixel};
  c.LineColor = 0;
  c.LineOpacity = 255;
  return c;
}

struct TGrfAttr {
  TGrfAttrKind Kind = akNone;
  TVariant Value;
};

// A palette of the drawing (non-visual object kind 130).
class IObjPalette : public virtual IInterface {
public:
  virtual int ColorCount() = 0;
  // The ARGB colour of an index below ColorCount.
  virtual TARGB GetColor(int Index) = 0;
  // The colour table with names.
  virtual TPalette Colors() = 0;
  // The table the palette comes from (a styles palette names the file of the styles).
  virtual TJivFullName Table() = 0;
};

// A list of named styles (kind 132). A style is a set of graphic attributes for each object
// kind; applying it writes those attributes into an object or a record.
class IObjStyles : public virtual IInterface {
public:
  // Copies the named style's attributes into the object; false when the list has no such style.
  virtual bool StyleApply(const std::string& StyleName, const Ref<IGrfObject>& Obj) = 0;
  // The attributes the named style sets for that object kind; false when there is no such style.
  virtual bool StyleAttrs(const std::string& StyleName, TGrfKind Kind, TGrfAttrs& Attrs) = 0;
  // The same attributes without a copy, null when there is no such style. A drawing asks for them
  // several times for every object drawn in a style; a list may keep them between the calls for
  // as long as the style stays as it is.
  virtual std::shared_ptr<const TGrfAttrs> StyleAttrsShared(const std::string& StyleName, TGrfKind Kind) {
    auto attrs = std::make_shared<TGrfAttrs>();
    if (!StyleAttrs(StyleName, Kind, *attrs)) return nullptr;
    return attrs;
  }
};

// A table of linked definition files (kind 133).
class IObjLinkTable : public virtual IInterface {
public:
  // The table a link name stands for; an empty name when the link is unknown.
  virtual TJivFullName LinkTable(const std::string& LinkName) = 0;
};

enum TDrawMode : std::uint8_t { dmNormal, dmPrint, dmErase, dmMask, dmIdent, dmLocated, dmSelect };

enum TLabelMode : std::uint8_t { lmObject, lmObjectName, lmGrfIdt, lmGrfIdtObject };
enum TLabelDisplayMode : std::uint8_t { ldmCfg, ldmObject };
enum TLineLabel : std::uint8_t { llDefault, llMapped, llMappedSize };

struct TGrfMonostyleRec {
  bool Use = false;
  TOwnAttribs OwnAttribs;
};

// The layer-level drawing settings.
struct TGrfObjectCfg {
  TTextCfg LabelCfg;
  TGrfMonostyleRec Monostyle;
  double PointZoom = 1;
  double LineZoom = 1;
  double HatchZoom = 1;
  TSymbolRotation SymbolRotation = srObject;
  TLabelMode LabelMode = lmObject;
  TLabelDisplayMode LabelDisplayMode = ldmCfg;
  TLineLabel LineLabel = llDefault;
  double LineLabelStep = 0;
  double LineDirectionArrowStep = 0;
  TMapSize LineDirectionArrowSize{};
  double LineStationingDist = 0;
  TTextCfg LineStationingDisplay;
  bool ShowUnknownPointDef = false;
};

// The drawing configuration of the objects of one table, passed by reference to every drawing
// operation. The empty configuration (EmptyGrfDrawCfg) has every number zero and nothing
// attached; a configuration a layer fills starts from it.
struct TGrfDrawCfg {
  TJivFullName Table;
  std::int32_t LabelTheme = 0;
  std::int32_t StyleTheme = 0;
  Ref<IObjPalette> Palette;
  Ref<IObjPalette> OutlinePalette;
  Ref<IObjPalette> FillingPalette;
  Ref<IObjPalette> StylesPalette;
  Ref<IObjStyles> Styles;
  Ref<IObjStyles> DefaultStyles;
  Ref<IObjLinkTable> LinkTable;
  Ref<IObjLinkTable> StylesLinkTable;
  TGrfObjectCfg Obj;
};
TGrfDrawCfg EmptyGrfDrawCfg();

// The three-letter signs of the layer kinds, in the order of TLayerType.
inline constexpr int LayerTypeCount = 25;
extern const std::array<std::string_view, LayerTypeCount> LayerTypeSigns;
// The last kind whose sign equals Text ignoring case; ltNone for any other text.
TLayerType LayerTypeOfSign(std::string_view Text);

}  // namespace korvi
