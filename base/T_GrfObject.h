#pragma once
// Graphic attribute definitions: every kind of display and description attribute that graphic
// objects carry, under the name by which it is stored, with its Czech caption, the kind of editor
// it needs, the family and group it is shown under and the settings of its numeric editor. The
// objects store and load their attributes by these names (configuration text and XML), attribute
// frames and toolbars build their editors from the table, definition dialogs show its captions.
// Also the captions of the unit's enumerations and the own drawing attributes and cross-out marks
// of an object.

#include <array>
#include <bitset>
#include <cstdint>
#include <string_view>

#include "base/T_Coord.h"

namespace korvi {

// 134 attribute kinds, in the order of GrfAttrDefs.
enum TGrfAttrKind : std::uint8_t {
  akNone,  // 0
  akStyle,  // 1
  akPointDefLink,  // 2
  akPointDefNumber,  // 3
  akPointYZoom,  // 4
  akPointXZoom,  // 5
  akPointZoomWidth,  // 6
  akPointZoomHeight,  // 7
  akPointUnit,  // 8
  akPointRotation,  // 9
  akPointSkew,  // 10
  akPointParams,  // 11
  akPointOwnOutlineWidth,  // 12
  akPointOwnOutlineColor,  // 13
  akPointOwnOutlineOpacity,  // 14
  akPointOwnFillingColor,  // 15
  akPointOwnFillingOpacity,  // 16
  akPointTextAdaptation,  // 17
  akTextDescription,  // 18
  akTextRotation,  // 19
  akArcAxisB,  // 20
  akArcAxisA,  // 21
  akArcRotation,  // 22
  akArcStartAngle,  // 23
  akArcEndAngle,  // 24
  akDimensionUnits,  // 25
  akDimensionDecimalPlaces,  // 26
  akDimensionTextSpace,  // 27
  akDimensionLeaderDistance,  // 28
  akDimensionLeaderRip,  // 29
  akDimensionLeaderLap,  // 30
  akDimensionLeaderDashStyle,  // 31
  akDimensionLeaderWidth,  // 32
  akDimensionLeaderColor,  // 33
  akDimensionLeaderOpacity,  // 34
  akDimensionArrowStyle,  // 35
  akDimensionArrowSize,  // 36
  akDimensionArrowDashStyle,  // 37
  akDimensionArrowWidth,  // 38
  akDimensionArrowColor,  // 39
  akDimensionArrowOpacity,  // 40
  akPictureSrcFileName,  // 41
  akPictureWidth,  // 42
  akPictureHeight,  // 43
  akPictureRotation,  // 44
  akPictureSkew,  // 45
  akPictureMonochromeUse,  // 46
  akPictureMonochromeColor,  // 47
  akPictureBrightness,  // 48
  akPictureContrast,  // 49
  akPictureGamma,  // 50
  akPictureOpacity,  // 51
  akFontName,  // 52
  akFontHeight,  // 53
  akFontProportion,  // 54
  akFontSkew,  // 55
  akFontStyles,  // 56
  akFontHorzJustification,  // 57
  akFontVertJustification,  // 58
  akFontColor,  // 59
  akFontOpacity,  // 60
  akLineMode,  // 61
  akLineDashStyle,  // 62
  akLineWidth,  // 63
  akLineColor,  // 64
  akLineOpacity,  // 65
  akLineStartCapStyle,  // 66
  akLineStartCapZoom,  // 67
  akLineStartCapShift,  // 68
  akLineEndCapStyle,  // 69
  akLineEndCapZoom,  // 70
  akLineEndCapShift,  // 71
  akLineDashCap,  // 72
  akLineCustomDefLink,  // 73
  akLineCustomDefNumber,  // 74
  akLineCustomZoomWidth,  // 75
  akLineCustomZoomLength,  // 76
  akLineCustomZoomLock,  // 77
  akLineCustomUnit,  // 78
  akLineCustomLayout,  // 79
  akLineCustomOwnOutlineWidth,  // 80
  akLineCustomOwnOutlineColor,  // 81
  akLineCustomOwnOutlineOpacity,  // 82
  akLineCustomOwnFillingColor,  // 83
  akLineCustomOwnFillingOpacity,  // 84
  akLineCustomTextAdaptation,  // 85
  akFillingMode,  // 86
  akFillingHatchStyle,  // 87
  akFillingHatchSize,  // 88
  akFillingHatchAngle,  // 89
  akFillingFgColor,  // 90
  akFillingFgOpacity,  // 91
  akFillingBgColor,  // 92
  akFillingBgOpacity,  // 93
  akFillingCustomDefLink,  // 94
  akFillingCustomDefNumber,  // 95
  akFillingCustomZoomWidth,  // 96
  akFillingCustomZoomHeight,  // 97
  akFillingCustomZoomLock,  // 98
  akFillingCustomMoveY,  // 99
  akFillingCustomMoveX,  // 100
  akFillingCustomUnit,  // 101
  akFillingCustomAngle,  // 102
  akFillingCustomOwnOutlineWidth,  // 103
  akFillingCustomOwnOutlineColor,  // 104
  akFillingCustomOwnOutlineOpacity,  // 105
  akFillingCustomOwnFillingColor,  // 106
  akFillingCustomOwnFillingOpacity,  // 107
  akFillingCustomTextAdaptation,  // 108
  akGroupOwnOutlineWidth,  // 109
  akGroupOwnOutlineColor,  // 110
  akGroupOwnOutlineOpacity,  // 111
  akGroupOwnFillingColor,  // 112
  akGroupOwnFillingOpacity,  // 113
  akGroupTextAdaptation,  // 114
  akCrossOutKind,  // 115
  akCrossOutLineWidth,  // 116
  akCrossOutLineColor,  // 117
  akCrossOutLineOpacity,  // 118
  akLabelText,  // 119
  akLabeldY,  // 120
  akLabeldX,  // 121
  akLabelRotation,  // 122
  akLabelShow,  // 123
  akLabelFontName,  // 124
  akLabelFontHeight,  // 125
  akLabelFontStyles,  // 126
  akLabelHorzJustification,  // 127
  akLabelVertJustification,  // 128
  akLabelSymbolRotation,  // 129
  akLabelMoveY,  // 130
  akLabelMoveX,  // 131
  akLabelColor,  // 132
  akLabelOpacity,  // 133
};
constexpr int GrfAttrKindCount = 134;

// The kind of value and editor of an attribute.
enum TGrfAttrType : std::uint8_t {
  atNone, atFloat, atBoolean, atMapSize, atMapUnit, atColor, atOpacity, atMapAngle, atPercent,
  atPercentAsSize, atOwnPenSize, atOwnColor, atOwnOpacity, atTextAdaptation, atStyle, atDefLink,
  atDefNumber, atParams, atTextDescription, atDimensionUnits, atDecimalPlaces,
  atDimensionArrowStyle, atPictureSrcFileName, atFontName, atFontStyles, atFontHorzJustification,
  atFontVertJustification, atDisplayMode, atDashStyle, atLineCapStyle, atLineCapZoom,
  atLineCapShift, atDashCapStyle, atLineLayout, atHatchStyle, atSymbolRotation, atCross
};
constexpr int GrfAttrTypeCount = 37;

// Display, description, style, cross-out or label attribute.
enum TGrfAttrFamily : std::uint8_t {
  afNone, afStyle, afDisplay, afDescription, afCrossOut, afLabelDisplay, afStyleDisplay
};
constexpr int GrfAttrFamilyCount = 7;

// The group under which editors list an attribute.
enum TGrfAttrGroup : std::uint8_t {
  agNone, agDimensionLeader, agDimensionArrow, agFont, agLine, agFilling, agLineCustom,
  agFillingCustom, agCommon, agCrossOut, agLabel
};
constexpr int GrfAttrGroupCount = 11;

// Sets over the four enumerations: bit n stands for the value of ordinal n.
using TGrfAttrKinds = std::bitset<GrfAttrKindCount>;
using TGrfAttrTypes = std::bitset<GrfAttrTypeCount>;
using TGrfAttrFamilies = std::bitset<GrfAttrFamilyCount>;
using TGrfAttrGroups = std::bitset<GrfAttrGroupCount>;

// One attribute kind. The numeric editor takes Decimal, Increment, MinValue and MaxValue for
// atFloat, atPercent and atPercentAsSize; a map size (atMapSize) takes them from its map unit.
struct TGrfAttrDef {
  std::string_view Name;     // the key under which the attribute is stored
  std::string_view Caption;  // the caption shown to the user
  TGrfAttrType AttrType;
  TGrfAttrFamily AttrFamily;
  TGrfAttrGroup AttrGroup;
  std::int32_t Decimal;      // decimal places of the numeric editor
  double Increment;          // step of the numeric editor
  double MinValue;
  double MaxValue;
  std::string_view UnitCaption;  // unit shown beside the value
};

// Indexed by TGrfAttrKind. Several kinds share a storage name within different object kinds
// (the rotation of points and arcs, the units of points and dimensions, the own attributes of
// points and groups).
inline constexpr std::array<TGrfAttrDef, GrfAttrKindCount> GrfAttrDefs = {{
    {"None", "None", atNone, afNone, agNone, 0, 0, 0, 0, ""},  // akNone
    {"Style", "Název stylu", atStyle, afStyle, agNone, 0, 0, 0, 0, ""},  // akStyle
    {"DefLink", "Definiční soubor", atDefLink, afDisplay, agNone, 0, 0, 0, 0, ""},  // akPointDefLink
    {"DefNumber", "Název definice", atDefNumber, afDisplay, agNone, 0, 0, 0, 0, ""},  // akPointDefNumber
    {"YZoom", "Šířka", atPercent, afDescription, agNone, 1, 10, 0, 10000, "%"},  // akPointYZoom
    {"XZoom", "Výška", atPercent, afDescription, agNone, 1, 10, 0, 10000, "%"},  // akPointXZoom
    {"ZoomWidth", "Šířka", atPercent, afStyleDisplay, agNone, 1, 10, 0, 10000, "%"},  // akPointZoomWidth
    {"ZoomHeight", "Výška", atPercent, afStyleDisplay, agNone, 1, 10, 0, 10000, "%"},  // akPointZoomHeight
    {"Units", "Jednotky", atMapUnit, afDisplay, agNone, 0, 0, 0, 0, ""},  // akPointUnit
    {"Rotation", "Natočení", atMapAngle, afDescription, agNone, 0, 0, 0, 0, ""},  // akPointRotation
    {"Skew", "Zkosení", atPercent, afDescription, agNone, 1, 10, -100000, 100000, "%"},  // akPointSkew
    {"Parameters", "Parametry", atParams, afDisplay, agNone, 0, 0, 0, 0, ""},  // akPointParams
    {"OwnOutlineWidth", "Šířka pera", atOwnPenSize, afDisplay, agNone, 10, 1, -1, 1000, ""},  // akPointOwnOutlineWidth
    {"OwnOutlineColor", "Barva pera", atOwnColor, afDisplay, agNone, 0, 0, 0, 0, ""},  // akPointOwnOutlineColor
    {"OwnOutlineOpacity", "Krytí pera", atOwnOpacity, afDisplay, agNone, 0, 0, 0, 0, "%"},  // akPointOwnOutlineOpacity
    {"OwnFillingColor", "Barva výplně", atOwnColor, afDisplay, agNone, 0, 0, 0, 0, ""},  // akPointOwnFillingColor
    {"OwnFillingOpacity", "Krytí výplně", atOwnOpacity, afDisplay, agNone, 0, 0, 0, 0, "%"},  // akPointOwnFillingOpacity
    {"OwnTextAdaptation", "Přizpůsobení textu", atTextAdaptation, afDisplay, agNone, 0, 0, 0, 0, ""},  // akPointTextAdaptation
    {"TextDescription", "Text", atTextDescription, afDescription, agNone, 0, 0, 0, 0, ""},  // akTextDescription
    {"TextRotation", "Natočení", atMapAngle, afDescription, agNone, 0, 0, 0, 0, ""},  // akTextRotation
    {"AxisB", "První poloměr", atFloat, afDescription, agNone, 3, 1, 0.001, 1000, "m"},  // akArcAxisB
    {"AxisA", "Druhý poloměr", atFloat, afDescription, agNone, 3, 1, 0.001, 1000, "m"},  // akArcAxisA
    {"Rotation", "Natočení", atMapAngle, afDescription, agNone, 0, 0, 0, 0, ""},  // akArcRotation
    {"StartAngle", "Počáteční úhel", atMapAngle, afDescription, agNone, 0, 0, 0, 0, ""},  // akArcStartAngle
    {"EndAngle", "Koncový úhel", atMapAngle, afDescription, agNone, 0, 0, 0, 0, ""},  // akArcEndAngle
    {"Units", "Jednotky", atDimensionUnits, afDisplay, agNone, 0, 0, 0, 0, ""},  // akDimensionUnits
    {"DecimalPlaces", "Desetinná místa", atDecimalPlaces, afDisplay, agNone, 0, 0, 0, 0, ""},  // akDimensionDecimalPlaces
    {"TextSpace", "Odsazení Textu", atMapSize, afDisplay, agNone, 10, 1, 0, 0, ""},  // akDimensionTextSpace
    {"LeaderDistance", "Odstup", atFloat, afDescription, agDimensionLeader, 2, 1, -1000, 1000, "m"},  // akDimensionLeaderDistance
    {"LeaderRip", "Odtrh", atMapSize, afDisplay, agDimensionLeader, 10, 1, 0, 0, ""},  // akDimensionLeaderRip
    {"LeaderLap", "Přesahy", atMapSize, afDisplay, agDimensionLeader, 10, 1, 0, 0, ""},  // akDimensionLeaderLap
    {"LeaderDashStyle", "Styl vzorku", atDashStyle, afDisplay, agDimensionLeader, 0, 0, 0, 0, ""},  // akDimensionLeaderDashStyle
    {"LeaderWidth", "Šířka čáry", atMapSize, afDisplay, agDimensionLeader, 10, 1, 0, 0, ""},  // akDimensionLeaderWidth
    {"LeaderColor", "Barva", atColor, afDisplay, agDimensionLeader, 0, 0, 0, 0, ""},  // akDimensionLeaderColor
    {"LeaderOpacity", "Krytí", atOpacity, afDisplay, agDimensionLeader, 0, 0, 0, 0, "%"},  // akDimensionLeaderOpacity
    {"ArrowStyle", "Tvar", atDimensionArrowStyle, afDisplay, agDimensionArrow, 0, 0, 0, 0, ""},  // akDimensionArrowStyle
    {"ArrowSize", "Velikost", atMapSize, afDisplay, agDimensionArrow, 10, 1, 0, 0, ""},  // akDimensionArrowSize
    {"ArrowDashStyle", "Styl vzorku", atDashStyle, afDisplay, agDimensionArrow, 0, 0, 0, 0, ""},  // akDimensionArrowDashStyle
    {"ArrowWidth", "Šířka čáry", atMapSize, afDisplay, agDimensionArrow, 10, 1, 0, 0, ""},  // akDimensionArrowWidth
    {"ArrowColor", "Barva", atColor, afDisplay, agDimensionArrow, 0, 0, 0, 0, ""},  // akDimensionArrowColor
    {"ArrowOpacity", "Krytí", atOpacity, afDisplay, agDimensionArrow, 0, 0, 0, 0, "%"},  // akDimensionArrowOpacity
    {"PictureSrcFileName", "Zdrojový soubor", atPictureSrcFileName, afDescription, agNone, 0, 0, 0, 0, ""},  // akPictureSrcFileName
    {"PictureWidth", "Šířka", atFloat, afDescription, agNone, 2, 1, 1, 1000, "m"},  // akPictureWidth
    {"PictureHeight", "Výška", atFloat, afDescription, agNone, 2, 1, 1, 1000, "m"},  // akPictureHeight
    {"PictureRotation", "Natočení", atMapAngle, afDescription, agNone, 0, 0, 0, 0, ""},  // akPictureRotation
    {"PictureSkew", "Zkosení", atPercent, afDescription, agNone, 1, 10, -100000, 100000, "%"},  // akPictureSkew
    {"PictureMonochromeUse", "Jednobarevně", atBoolean, afDisplay, agNone, 0, 0, 0, 0, ""},  // akPictureMonochromeUse
    {"PictureMonochromeColor", "Barva", atColor, afDisplay, agNone, 0, 0, 0, 0, ""},  // akPictureMonochromeColor
    {"PictureBrightness", "Jas", atPercent, afDisplay, agNone, 0, 10, -100, 100, "%"},  // akPictureBrightness
    {"PictureContrast", "Kontrast", atPercent, afDisplay, agNone, 0, 10, -100, 100, "%"},  // akPictureContrast
    {"PictureGamma", "Gamma", atFloat, afDisplay, agNone, 1, 0.1, 0.1, 10, ""},  // akPictureGamma
    {"PictureOpacity", "Krytí", atOpacity, afDisplay, agNone, 0, 0, 0, 0, "%"},  // akPictureOpacity
    {"FontName", "Název", atFontName, afDisplay, agFont, 0, 0, 0, 0, ""},  // akFontName
    {"FontHeight", "Velikost", atMapSize, afDisplay, agFont, 10, 1, 0, 0, ""},  // akFontHeight
    {"FontProportion", "Protažení", atPercent, afDisplay, agFont, 0, 10, -10000, 10000, "%"},  // akFontProportion
    {"FontSkew", "Zkosení", atPercent, afDisplay, agFont, 1, 10, -10000, 10000, "%"},  // akFontSkew
    {"FontStyles", "Styl", atFontStyles, afDisplay, agFont, 0, 0, 0, 0, ""},  // akFontStyles
    {"FontHorzJustification", "Vodorovné zarovnání", atFontHorzJustification, afDisplay, agFont, 0, 0, 0, 0, ""},  // akFontHorzJustification
    {"FontVertJustification", "Svislé zarovnání", atFontVertJustification, afDisplay, agFont, 0, 0, 0, 0, ""},  // akFontVertJustification
    {"FontColor", "Barva", atColor, afDisplay, agFont, 0, 0, 0, 0, ""},  // akFontColor
    {"FontOpacity", "Krytí", atOpacity, afDisplay, agFont, 0, 0, 0, 0, "%"},  // akFontOpacity
    {"LineMode", "Mód obrysu", atDisplayMode, afDisplay, agNone, 0, 0, 0, 0, ""},  // akLineMode
    {"LineDashStyle", "Styl pera", atDashStyle, afDisplay, agLine, 0, 0, 0, 0, ""},  // akLineDashStyle
    {"LineWidth", "Šířka pera", atMapSize, afDisplay, agLine, 10, 1, 0, 0, ""},  // akLineWidth
    {"LineFgColor", "Barva pera", atColor, afDisplay, agLine, 0, 0, 0, 0, ""},  // akLineColor
    {"LineFgOpacity", "Krytí pera", atOpacity, afDisplay, agLine, 0, 0, 0, 0, "%"},  // akLineOpacity
    {"LineStartCap", "Styl začátku", atLineCapStyle, afDisplay, agLine, 0, 0, 0, 0, ""},  // akLineStartCapStyle
    {"LineStartCapZoom", "Velikost začátku", atLineCapZoom, afDisplay, agLine, 0, 0, 0, 0, ""},  // akLineStartCapZoom
    {"LineStartCapShift", "Umístění začátku", atLineCapShift, afDisplay, agLine, 0, 0, 0, 0, ""},  // akLineStartCapShift
    {"LineEndCap", "Styl zakončení", atLineCapStyle, afDisplay, agLine, 0, 0, 0, 0, ""},  // akLineEndCapStyle
    {"LineEndCapZoom", "Velikost zakončení", atLineCapZoom, afDisplay, agLine, 0, 0, 0, 0, ""},  // akLineEndCapZoom
    {"LineEndCapShift", "Umístění zakončení", atLineCapShift, afDisplay, agLine, 0, 0, 0, 0, ""},  // akLineEndCapShift
    {"LineDashCap", "Tvar pera", atDashCapStyle, afDisplay, agLine, 0, 0, 0, 0, ""},  // akLineDashCap
    {"LineCustomDefLink", "Definiční soubor", atDefLink, afDisplay, agLineCustom, 0, 0, 0, 0, ""},  // akLineCustomDefLink
    {"LineCustomDefNumber", "Název definice", atDefNumber, afDisplay, agLineCustom, 0, 0, 0, 0, ""},  // akLineCustomDefNumber
    {"LineCustomZoomWidth", "Šířka vzorku", atPercentAsSize, afDisplay, agLineCustom, 1, 10, 0.1, 100000, "%"},  // akLineCustomZoomWidth
    {"LineCustomZoomLength", "Délka elementu", atPercentAsSize, afDisplay, agLineCustom, 1, 10, 0.1, 100000, "%"},  // akLineCustomZoomLength
    {"LineCustomZoomLock", "Zachovat poměr zvětšení", atBoolean, afDisplay, agLineCustom, 0, 0, 0, 0, ""},  // akLineCustomZoomLock
    {"LineCustomUnit", "Jednotky", atMapUnit, afDisplay, agLineCustom, 0, 0, 0, 0, ""},  // akLineCustomUnit
    {"LineCustomLayout", "Mapování běžného úseku", atLineLayout, afDisplay, agLineCustom, 0, 0, 0, 0, ""},  // akLineCustomLayout
    {"LineCustomOwnOutlineWidth", "Šířka pera", atOwnPenSize, afDisplay, agLineCustom, 10, 1, -1, 1000, ""},  // akLineCustomOwnOutlineWidth
    {"LineCustomOwnOutlineColor", "Barva pera", atOwnColor, afDisplay, agLineCustom, 0, 0, 0, 0, ""},  // akLineCustomOwnOutlineColor
    {"LineCustomOwnOutlineOpacity", "Krytí pera", atOwnOpacity, afDisplay, agLineCustom, 0, 0, 0, 0, "%"},  // akLineCustomOwnOutlineOpacity
    {"LineCustomOwnFillingColor", "Barva výplně", atOwnColor, afDisplay, agLineCustom, 0, 0, 0, 0, ""},  // akLineCustomOwnFillingColor
    {"LineCustomOwnFillingOpacity", "Krytí výplně", atOwnOpacity, afDisplay, agLineCustom, 0, 0, 0, 0, "%"},  // akLineCustomOwnFillingOpacity
    {"LineCustomOwnTextAdaptation", "Přizpůsobení textu", atTextAdaptation, afDisplay, agLineCustom, 0, 0, 0, 0, ""},  // akLineCustomTextAdaptation
    {"FillingMode", "Mód výplně", atDisplayMode, afDisplay, agNone, 0, 0, 0, 0, ""},  // akFillingMode
    {"FillingHatchStyle", "Styl výplně", atHatchStyle, afDisplay, agFilling, 0, 0, 0, 0, ""},  // akFillingHatchStyle
    {"FillingHatchSize", "Šířka výplně", atMapSize, afDisplay, agFilling, 10, 1, 0, 0, ""},  // akFillingHatchSize
    {"FillingHatchAngle", "Natočení výplně", atMapAngle, afDisplay, agFilling, 0, 0, 0, 0, ""},  // akFillingHatchAngle
    {"FillingFgColor", "Barva výplně", atColor, afDisplay, agFilling, 0, 0, 0, 0, ""},  // akFillingFgColor
    {"FillingFgOpacity", "Krytí výplně", atOpacity, afDisplay, agFilling, 0, 0, 0, 0, "%"},  // akFillingFgOpacity
    {"FillingBgColor", "Barva pozadí výplně", atColor, afDisplay, agFilling, 0, 0, 0, 0, ""},  // akFillingBgColor
    {"FillingBgOpacity", "Krytí pozadí výplně", atOpacity, afDisplay, agFilling, 0, 0, 0, 0, "%"},  // akFillingBgOpacity
    {"FillingCustomDefLink", "Definiční soubor", atDefLink, afDisplay, agFillingCustom, 0, 0, 0, 0, ""},  // akFillingCustomDefLink
    {"FillingCustomDefNumber", "Název definice", atDefNumber, afDisplay, agFillingCustom, 0, 0, 0, 0, ""},  // akFillingCustomDefNumber
    {"FillingCustomZoomWidth", "Šířka vzorku", atPercentAsSize, afDisplay, agFillingCustom, 1, 10, 0.1, 100000, "%"},  // akFillingCustomZoomWidth
    {"FillingCustomZoomHeight", "Výška vzorku", atPercentAsSize, afDisplay, agFillingCustom, 1, 10, 0.1, 100000, "%"},  // akFillingCustomZoomHeight
    {"FillingCustomZoomLock", "Zachovat poměr zvětšení", atBoolean, afDisplay, agFillingCustom, 0, 0, 0, 0, ""},  // akFillingCustomZoomLock
    {"FillingCustomMoveY", "Doleva", atFloat, afDisplay, agFillingCustom, 2, 1, -1000, 1000, "?"},  // akFillingCustomMoveY
    {"FillingCustomMoveX", "Dolů", atFloat, afDisplay, agFillingCustom, 2, 1, -1000, 1000, "?"},  // akFillingCustomMoveX
    {"FillingCustomUnit", "Jednotky", atMapUnit, afDisplay, agFillingCustom, 0, 0, 0, 0, ""},  // akFillingCustomUnit
    {"FillingCustomAngle", "Úhel natočení", atMapAngle, afDisplay, agFillingCustom, 0, 0, 0, 0, ""},  // akFillingCustomAngle
    {"FillingCustomOwnOutlineWidth", "Šířka pera", atOwnPenSize, afDisplay, agFillingCustom, 10, 1, -1, 1000, ""},  // akFillingCustomOwnOutlineWidth
    {"FillingCustomOwnOutlineColor", "Barva pera", atOwnColor, afDisplay, agFillingCustom, 0, 0, 0, 0, ""},  // akFillingCustomOwnOutlineColor
    {"FillingCustomOwnOutlineOpacity", "Krytí pera", atOwnOpacity, afDisplay, agFillingCustom, 0, 0, 0, 0, "%"},  // akFillingCustomOwnOutlineOpacity
    {"FillingCustomOwnFillingColor", "Barva výplně", atOwnColor, afDisplay, agFillingCustom, 0, 0, 0, 0, ""},  // akFillingCustomOwnFillingColor
    {"FillingCustomOwnFillingOpacity", "Krytí výplně", atOwnOpacity, afDisplay, agFillingCustom, 0, 0, 0, 0, "%"},  // akFillingCustomOwnFillingOpacity
    {"FillingCustomOwnTextAdaptation", "Přizpůsobení textu", atTextAdaptation, afDisplay, agFillingCustom, 0, 0, 0, 0, ""},  // akFillingCustomTextAdaptation
    {"OwnOutlineWidth", "Šířka pera", atOwnPenSize, afDisplay, agNone, 10, 1, -1, 1000, ""},  // akGroupOwnOutlineWidth
    {"OwnOutlineColor", "Barva pera", atOwnColor, afDisplay, agNone, 0, 0, 0, 0, ""},  // akGroupOwnOutlineColor
    {"OwnOutlineOpacity", "Krytí pera", atOwnOpacity, afDisplay, agNone, 0, 0, 0, 0, "%"},  // akGroupOwnOutlineOpacity
    {"OwnFillingColor", "Barva výplně", atOwnColor, afDisplay, agNone, 0, 0, 0, 0, ""},  // akGroupOwnFillingColor
    {"OwnFillingOpacity", "Krytí výplně", atOwnOpacity, afDisplay, agNone, 0, 0, 0, 0, "%"},  // akGroupOwnFillingOpacity
    {"OwnTextAdaptation", "Přizpůsobení textu", atTextAdaptation, afDisplay, agNone, 0, 0, 0, 0, ""},  // akGroupTextAdaptation
    {"CrossKind", "Styl přeškrtnutí", atCross, afCrossOut, agCrossOut, 0, 0, 0, 0, ""},  // akCrossOutKind
    {"CrossLineWidth", "Šířka přeškrtnutí", atMapSize, afCrossOut, agCrossOut, 10, 1, 0, 0, ""},  // akCrossOutLineWidth
    {"CrossLineColor", "Barva přeškrtnutí", atColor, afCrossOut, agCrossOut, 0, 0, 0, 0, ""},  // akCrossOutLineColor
    {"CrossOpacity", "Krytí přeškrtnutí", atOpacity, afCrossOut, agCrossOut, 0, 0, 0, 0, "%"},  // akCrossOutLineOpacity
    {"LabelText", "Text", atTextDescription, afDescription, agLabel, 0, 0, 0, 0, ""},  // akLabelText
    {"LabeldY", "dY", atFloat, afDescription, agLabel, 2, 1, -1000, 1000, "m"},  // akLabeldY
    {"LabeldX", "dX", atFloat, afDescription, agLabel, 2, 1, -1000, 1000, "m"},  // akLabeldX
    {"LabelRotation", "Natočení", atMapAngle, afDescription, agLabel, 10, 1, 0, 0, ""},  // akLabelRotation
    {"LabelShow", "Zobrazit", atBoolean, afDescription, agLabel, 0, 0, 0, 0, ""},  // akLabelShow
    {"LabelFontName", "Název písma", atFontName, afLabelDisplay, agLabel, 0, 0, 0, 0, ""},  // akLabelFontName
    {"LabelFontHeight", "Velikost písma", atMapSize, afLabelDisplay, agLabel, 10, 1, 0, 0, ""},  // akLabelFontHeight
    {"LabelFontStyles", "Styl písma", atFontStyles, afLabelDisplay, agLabel, 0, 0, 0, 0, ""},  // akLabelFontStyles
    {"LabelHorzJustification", "Vodorovné zarovnání", atFontHorzJustification, afLabelDisplay, agLabel, 0, 0, 0, 0, ""},  // akLabelHorzJustification
    {"LabelVertJustification", "Svislé zarovnání", atFontVertJustification, afLabelDisplay, agLabel, 0, 0, 0, 0, ""},  // akLabelVertJustification
    {"LabelSymbolRotation", "Natočení", atSymbolRotation, afLabelDisplay, agLabel, 0, 0, 0, 0, ""},  // akLabelSymbolRotation
    {"LabelMoveY", "Doleva", atFloat, afLabelDisplay, agLabel, 2, 1, -100, 100, "?"},  // akLabelMoveY
    {"LabelMoveX", "Dolů", atFloat, afLabelDisplay, agLabel, 2, 1, -100, 100, "?"},  // akLabelMoveX
    {"LabelColor", "Barva", atColor, afLabelDisplay, agLabel, 0, 0, 0, 0, ""},  // akLabelColor
    {"LabelOpacity", "Krytí", atOpacity, afLabelDisplay, agLabel, 0, 0, 0, 0, "%"},  // akLabelOpacity
}};

inline constexpr std::array<std::string_view, GrfAttrTypeCount> GrfAttrTypeCaptions = {
    "nedefinovaný", "desetinné číslo", "logická promměnná", "velikost v mapě", "jednotky", "barva",
    "průhlednost", "úhel", "procento", "velikost v mapě v procentech", "vlastní rozměr",
    "vlastní barva", "vlastní krytí", "přizpůsobení textu", "styl", "název def. souboru",
    "číslo definice", "parametry", "text", "jednotky", "desetinná místa", "styl kótovací šipky",
    "zdrojový soubor", "font", "styl fontu", "vodorovné zarovnání", "svislé zarovnání",
    "způsob zobrazení", "styl čáry", "styl zakončení čáry", "zvětšení zakončení čáry",
    "posun zakončení čáry", "styl zakončení vzorku", "způsob kresby uživ. čáry", "styl vzorku",
    "způsob natočení", "přeškrtnutí"};

// The storage names and captions of the groups.
inline constexpr std::array<std::string_view, GrfAttrGroupCount> GrfAttrGroupNames = {
    "None", "DimensionLeader", "DimensionArrow", "Font", "Line", "Filling", "LineCustom",
    "FillingCustom", "Common", "CrossOut", "Label"};
inline constexpr std::array<std::string_view, GrfAttrGroupCount> GrfAttrGroupCaptions = {
    "", "Vynášecí čáry", "Šipky", "Písmo", "Standardní obrys", "Standardní výplň",
    "Uživatelský obrys", "Uživatelská výplň", "Společné", "Přeškrtnutí", "Popiska"};

// The names under which the map display, the definition preview and the main map configuration
// keep their settings per kind of definition.
inline constexpr std::array<std::string_view, 4> GrfDefinitionNames = {
    "Map", "PointDef", "LineDef", "HatchDef"};

// How the text of a symbol is drawn.
enum TTextAdaptation : std::uint8_t { taNormal, taOutline };
inline constexpr std::array<std::string_view, 2> TextAdaptationCaptions = {
    "pouze výplň (barvou obrysu)", "obrys a výplň"};

// Whether an outline or filling is drawn, and how.
enum tDisplayMode : std::uint8_t { dmNone, dmStandard, dmCustom };
inline constexpr std::array<std::string_view, 3> DisplayModeCaptions = {
    "nezobrazovat", "standardní", "uživatelský"};

// Cross-out marks of a line.
enum TCrossKind : std::uint8_t {
  ckNone, ckSimpleUp, ckSimpleDown, ckCross, ckDoubleUp, ckDoubleDown, ckDoubleCross
};
inline constexpr std::array<std::string_view, 7> CrossKindCaptions = {
    "Žádné", "Jednoduché nahoru", "Jednoduché dolu", "Křížem", "Dvojité nahoru", "Dvojité dolu",
    "Dvojité křížem"};

// The unit choices of the attribute editors: keep the unit, then the four map units.
inline constexpr std::array<std::string_view, 5> MapUnitChoiceCaptions = {
    "neměnit", "metry", "body", "pixely", "dynamic"};
inline constexpr std::array<std::string_view, 5> MapUnitChoiceShort = {
    "-", "m", "pt", "px", "dn"};

// The sections of a graphic object's stored data, by section kind; the object reader names the
// section that fails with them.
inline constexpr std::array<std::string_view, 16> GrfSectionCaptions = {
    "tabulka aplikovaných stylů", "zobrazovaci atributy", "popisy tvaru", "externí databáze",
    "bývalý textovy popis", "textova popiska", "aplikační data", "data NV objektů", "GID",
    "zobrazení textové popisky", "historie identifikátoru", "přeškrtnutí", "FB", "FC", "FD",
    "Koncová značka"};

// A colour as an index into the drawing palette, and an opacity from 0 (transparent) to 255.
using TPaletteColor = std::uint16_t;
using TOpacity = std::uint8_t;

// An object's own drawing attributes that override its style. Setting an own value does not
// switch on its Use flag.
struct TOwnAttribs {
  bool UseOutlineWidth = false;
  bool UseOutlineColor = false;
  bool UseOutlineOpacity = false;
  bool UseFillingColor = false;
  bool UseFillingOpacity = false;
  TMapSize OutlineWidth{};
  TPaletteColor OutlineColor = 0;
  TOpacity OutlineOpacity = 0;
  TPaletteColor FillingColor = 0;
  TOpacity FillingOpacity = 0;
  TTextAdaptation TextAdaptation = taNormal;

  void SetUseOutlineWidth(bool Value) { UseOutlineWidth = Value; }
  void SetUseOutlineColor(bool Value) { UseOutlineColor = Value; }
  void SetUseFillingColor(bool Value) { UseFillingColor = Value; }
  void SetOutlineWidth(const TMapSize& Value) { OutlineWidth = Value; }
  void SetOutlineColor(TPaletteColor Value) { OutlineColor = Value; }
  void SetOutlineOpacity(TOpacity Value) { OutlineOpacity = Value; }
  void SetFillingColor(TPaletteColor Value) { FillingColor = Value; }
  void SetFillingOpacity(TOpacity Value) { FillingOpacity = Value; }
  void SetTextAdaptation(TTextAdaptation Value) { TextAdaptation = Value; }
};

// The cross-out marks of a line.
struct TCrossOut {
  TCrossKind Kind = ckNone;
  TMapSize LineWidth{};
  TPaletteColor LineColor = 0;
  TOpacity LineOpacity = 0;

  void SetKind(TCrossKind Value) { Kind = Value; }
  void SetLineWidth(const TMapSize& Value) { LineWidth = Value; }
  void SetLineColor(TPaletteColor Value) { LineColor = Value; }
  void SetLineOpacity(TOpacity Value) { LineOpacity = Value; }
};

// The graphic object model adds the default label (TGrfLabel) and the default text configuration
// (TTextCfg) of new objects to this unit together with those records.

}  // namespace korvi
