#pragma once
// The values the graphic-attribute toolbar exchanges with an edited object: how the stored form
// of each attribute type (sizes as "number unit" text, percentages as fractions, opacities 0 to
// 255, angles in radians, colours as palette indices, list choices as indices, font styles as
// letters, cap zooms as two bytes) becomes what its editors show, and how an edit becomes the
// stored form again. The ranges of the size spins follow the size's unit and the kind of
// definition being edited. Nothing here knows widgets or objects, so the toolbar, its tests and
// the fuzz targets share one conversion.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/T_Coord.h"
#include "base/T_GrfObject.h"
#include "rtl/Variant.h"

namespace korvi {

// The item tag of the toolbar: bits 0-7 role, 8-15 group, 16-23 kind, 24-31 variant.
enum TAttrItemRole : std::uint8_t { irNone = 0, irGroupLabel = 1, irCaption = 2, irEditor = 3, irUnit = 4 };
enum TAttrItemVariant : std::uint8_t {
  ivOnly = 0,
  ivColorSpin = 1,
  ivColorPalette = 2,
  ivDefNumber = 3,
  ivDefSearch = 4,
  ivBold = 5,
  ivItalic = 6,
  ivUnderline = 7,
  ivStrikeOut = 8,
  ivLeft = 9,
  ivHCenter = 10,
  ivRight = 11,
  ivTop = 12,
  ivVCenter = 13,
  ivBaseline = 14,
  ivBottom = 15,
  ivCapWidth = 16,
  ivCapLength = 17,
  ivAsSize = 18,
  ivAsPercent = 19,
};
constexpr std::uint32_t MakeAttrItemTag(TAttrItemRole Role, TGrfAttrGroup Group, TGrfAttrKind Kind,
                                        std::uint8_t Variant) {
  return std::uint32_t(Role) | (std::uint32_t(Group) << 8) | (std::uint32_t(Kind) << 16) |
         (std::uint32_t(Variant) << 24);
}
constexpr TAttrItemRole AttrItemRole(std::uint32_t Tag) { return static_cast<TAttrItemRole>(Tag & 0xFF); }
constexpr TGrfAttrGroup AttrItemGroup(std::uint32_t Tag) { return static_cast<TGrfAttrGroup>((Tag >> 8) & 0xFF); }
constexpr TGrfAttrKind AttrItemKind(std::uint32_t Tag) { return static_cast<TGrfAttrKind>((Tag >> 16) & 0xFF); }
constexpr std::uint8_t AttrItemVariant(std::uint32_t Tag) { return static_cast<std::uint8_t>(Tag >> 24); }

// The settings of a number spin.
struct TAttrSpinRange {
  int Decimals = 0;
  double Min = 0;
  double Max = 0;
  double Increment = 1;
  int MaxLength = 0;  // characters the longest value takes
};
// The longer of the texts of Min and Max, plus the decimals and one.
int AttrSpinMaxLength(double Min, double Max, int Decimals);
// A size in map units by its unit; metres allow a thousandth while a definition is edited
// (EditedDefinitionKind 1 to 3).
TAttrSpinRange MapSizeRange(TMapUnit Unit, int EditedDefinitionKind);
// An own pen size by its unit choice: 0 "neměnit" (the definition's value), 1 to 4 the map units.
TAttrSpinRange OwnPenSizeRange(int UnitChoice);
// The angle spins by the user's angle format.
TAttrSpinRange AngleRange(TMapAngleFormat Format);
// A spin from the attribute's definition row (decimals, increment, minimum, maximum).
TAttrSpinRange DefinitionRange(TGrfAttrKind Kind);
// The unit index of a size spin from a unit choice of the own-pen table, and back.
inline int OwnPenUnitChoice(std::uint8_t OptUnits) { return OptUnits <= 4 ? OptUnits : 0; }

// The most decimal places each dimension unit ("mm" to "km") allows.
int DimensionUnitMaxDecimals(int UnitIndex);

// A stored size text: the number before the first blank (either decimal separator) and its unit;
// without a blank the size 0 m.
struct TAttrMapSize {
  double Size = 0;
  TMapUnit Unit = muMeter;
  friend bool operator==(const TAttrMapSize&, const TAttrMapSize&) = default;
};
TAttrMapSize ParseAttrMapSize(std::string_view Text);
// "1.250 pt": three decimals, ".", a blank and the unit's sign.
std::string AttrMapSizeText(double Size, TMapUnit Unit);

// What the editors of one attribute show.
struct TAttrEdit {
  double Number = 0;       // the number spin
  int Index = -1;          // a list, palette, radio or unit choice
  int Unit = 0;            // the unit combo (map unit, own-pen unit choice)
  bool Checked = false;    // a check button
  std::uint32_t Bits = 0;  // font style bits; cap zoom: low byte width, high byte length
  std::string Text;        // a typed or stored text
};

// What a conversion needs beyond the value: the item's variant and role, the user's angle format,
// the definition's dimension for a zoom shown as a size, and the object's stored value (the unit
// kept when only the number changes, the style set or cap zoom an edit changes one part of).
struct TAttrContext {
  std::uint8_t Variant = ivOnly;
  TAttrItemRole Role = irEditor;
  TMapAngleFormat AngleFormat = afDeg;
  double DefDimension = 0;
  TVariant Stored;
};

// The editor view of a stored value of that type; false for types that have no editor here
// (geometry, texts, picture files, label rotation) or whose editors are the style and
// definition editors' own (they are passed through as Text or Index).
bool ReadAttrValue(TGrfAttrType Type, const TVariant& Stored, const TAttrContext& Ctx, TAttrEdit& Edit);
// The stored form of an edit; false when the type is not written by value (no editor, or a zoom
// shown as a size over a definition of no size: the stored zoom then stays as it was).
bool WriteAttrValue(TGrfAttrType Type, const TAttrEdit& Edit, const TAttrContext& Ctx, TVariant& Stored);

// The opacity in per cent of a stored 0 to 255, and back; -1 stays -1 for own opacities.
int OpacityToPercent(int Stored, bool Own);
int PercentToOpacity(double Percent, bool Own);

// The two zoom factors count as equal (the lock of their ratio) within 1e-16 of the smaller one.
bool AttrZoomsEqual(double A, double B);

}  // namespace korvi
