#pragma once
// The attribute kinds the graphic attributes frame shows and the fixed texts it shows them with:
// which kinds get a row at all, which kinds each object kind offers in full and in the basic
// display, the captions of object kinds, groups and choices, the unit and angle signs, and the
// frame's own conversions (angles brought into one turn, the editors' ranges of angles). The rows
// themselves (name, caption, type, family, group, unit) are the base library's GrfAttrDefs.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <QPainter>
#include <QRect>

#include "base/T_Coord.h"
#include "base/T_GrfObject.h"
#include "objects/R_DisplayParts.h"
#include "objects/R_GrfAttr.h"
#include "objects/T_GrfTypes.h"
#include "rtl/Variant.h"
#include "objects/attributes/T_GrfAttrValues.h"

namespace korvi {

// Object kind names by kind 0 to 9 (tabs, object nodes, node names).
inline constexpr std::array<std::string_view, 10> GrfAttrObjKindNames = {
    "???", "Bod", "Linie", "Plocha", "Text", "Elipsa", "Kóta", "Obrázek", "Skupina", "Oblouk"};

// Names of the drawn choices in the status line.
inline constexpr std::array<std::string_view, 17> GrfAttrDashStyleNames = {
    "plná", "hustá čárkovaná", "čárkovaná", "řídká čárkovaná", "nejřidší čárkovaná",
    "hustá tečkovaná", "tečkovaná", "řídká tečkovaná", "nejřidší tečkovaná", "hustá čerchovaná",
    "čerchovaná", "řídká čerchovaná", "nejřidší čerchovaná", "hustá dvojčerchovaná",
    "dvojčerchovaná", "řídká dvojčerchovaná", "nejřidší dvojčerchovaná"};
inline constexpr std::array<std::string_view, 6> GrfAttrDimensionUnitNames = {"mm", "cm", "dm",
                                                                              "m",  "hm", "km"};
inline constexpr std::array<std::string_view, 2> GrfAttrArrowStyleNames = {"standardní",
                                                                           "staré (vnitřní)"};
// The placeholder row of a tree without attributes.
inline constexpr std::string_view GrfAttrEmptyTreeText = "neexistují žádné atributy pro nastavení";

// True when the kind gets a row in the frame: some drawable kind carries it and its type has an
// editor (not atNone, not atParams).
bool GrfAttrKindShown(TGrfAttrKind Kind);
// True when the type gets a node at all.
inline bool GrfAttrTypeHasNode(TGrfAttrType Type) { return Type != atNone && Type != atParams; }
// The kinds object kind Kind offers: all of them, or the basic set when Advanced is off. Groups
// (kind 8) and unknown kinds offer none.
TGrfAttrKinds GrfAttrKindsOffered(TGrfKind Kind, bool Advanced);

// Kind sets of the frame: bit k for object kind k (0..15).
inline bool DroKindIn(TDroKinds Set, int Kind) { return Kind >= 0 && Kind < 16 && (Set & KindBit(Kind)); }
// The kinds of a set that have a tab (1..9 without 8), ascending.
std::vector<TGrfKind> GrfAttrTabKinds(TDroKinds Set);

// The spin of an angle by the effective angle format: degrees 1 decimal from -720 to 720 by 5,
// radians 3 decimals from -12.5663 to 12.5663 by 1, grads 1 decimal from -800 to 800 by 5.
TAttrSpinRange GrfAttrAngleRange(TMapAngleFormat Format);
// An angle typed in the format, as radians within one turn [0, 2π): whole turns are added or
// taken away, and what lies within 1e-8 of 0 or of a full turn is 0.
double GrfAttrAngleToStored(TMapAngleFormat Format, double Value);
// The effective format of the frame's choice (0 the configuration's common format).
TMapAngleFormat GrfAttrEffectiveAngleFormat(TSettingMapAngleFormat Choice, TMapAngleFormat Common);

// The value text of an attribute of a type that needs nothing but its value and the angle format
// (numbers with the Czech separators, list captions, opacities in per cent); false for the types
// whose text depends on the file, the layer or a neighbouring attribute (styles, links,
// definitions). Painted types (colours, check boxes, button rows) have an empty text.
bool GrfAttrPlainValueText(TGrfAttrType Type, const TVariant& Value, TMapAngleFormat Angles, std::string& Text);
// The static text after a value of that type: the unit caption of a map size or an own pen size,
// the sign of the angle format; false when the type has none of its own (the row's unit caption).
bool GrfAttrPlainStaticText(TGrfAttrType Type, const TVariant& Value, TMapAngleFormat Angles, std::string& Text);

// Draws the sample of a drawn choice (dash styles, line caps and their sizes and places, dash caps,
// hatches) with the painter's pen: the start variants for the line's start attributes, the end
// ones otherwise. Part chooses the width (0) or length (1) sample of a cap zoom, whose Value is then
// that part's index. Nothing for other types or values outside the choices.
void DrawGrfAttrSample(QPainter& P, const QRect& R, TGrfAttrKind Kind, int Value, int Part = 0);
// How many choices a drawn list of that kind has (0 for kinds that are no drawn list).
int GrfAttrSampleCount(TGrfAttrKind Kind, int Part = 0);

// The most decimal places of a dimension unit index 0..5 (mm 0, cm 1, dm 2, m 3, hm 5, km 6).
int GrfAttrDimensionDecimals(int UnitIndex);

}  // namespace korvi
