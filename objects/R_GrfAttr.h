#pragma once
// Free routines on the shared records of the graphic object model: building, comparing, showing
// and parsing object identities (TGrfIdt), kind names and initials, sets of object kinds, the
// graphic attribute kinds each object kind carries, the text forms of opacities, of sizes with
// units and of an object's own attributes, and a few conversions between display records. They
// keep no state.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "objects/T_GrfTypes.h"
#include "rtl/StringList.h"

namespace korvi {

TGrfIdt MakeGrfIdt(TGrfKind Kind, std::uint16_t Level, std::int32_t Specif, std::int32_t Number);
bool SameGrfIdt(const TGrfIdt& A, const TGrfIdt& B);
// By Kind, then Level, then Specif, then Number: -1, 0 or 1.
int CompareGrfIdt(const TGrfIdt& A, const TGrfIdt& B);
// "Linie 12/5/17"; the name alone or the name and the number for the non-visual kinds.
std::string GrfIdtText(const TGrfIdt& Idt);
// Reads GrfIdtText back (both its full and its short form).
TGrfIdt StrToGrfIdt(std::string_view Text);

// Initials of the drawable kinds 1 to 9: "B", "L", "P", "T", "E", "K", "O", "S", "A".
extern const std::array<std::string_view, 10> GrfKindInitials;

TGrfKinds MakeGrfKinds(std::initializer_list<TGrfKind> Kinds);
// Adds the kind at the end unless present; its index.
int AddUniqueByte(TGrfKinds& Kinds, TGrfKind Kind);
std::vector<std::uint16_t> MakeWordArray(std::initializer_list<std::uint16_t> Values);

// Kind sets: bit k for kind k.
inline TDroKinds KindBit(int Kind) { return static_cast<TDroKinds>(1u << Kind); }
// Clears the list, then adds "kind=name" for every kind 0 to 15 of the set but 8; nothing when
// there is no list.
void GrfKindSetToStrings(TDroKinds Set, TStringList* List);
int FlagSetCount(TDroKinds Set);
std::string FlagsToLetters(TDroKinds Set);
std::string FlagSetToText(TDroKinds Set, std::string_view Separator);

// The attribute kinds an object kind carries (the top bit of the kind is ignored); kinds other
// than 1 to 9 leave Kinds unchanged.
void AttrKindsOfKind(TGrfKind Kind, TGrfAttrKinds& Kinds);
TGrfAttrKinds AttrKindsOfKind(TGrfKind Kind);
// The subset shown while the attribute frame's advanced mode is off.
void BasicAttrKindsOfKind(TGrfKind Kind, TGrfAttrKinds& Kinds);
TGrfAttrKinds BasicAttrKindsOfKind(TGrfKind Kind);
int AttrKindCount(TGrfKind Kind);
// The set of a list of kinds and of inclusive ranges of kinds.
TGrfAttrKinds MakeAttrKinds(std::initializer_list<TGrfAttrKind> Kinds);
void AddAttrKindRange(TGrfAttrKinds& Kinds, TGrfAttrKind First, TGrfAttrKind Last);

// "50 %": the opacity in per cent (halves to even).
std::string OpacityText(TOpacity Opacity);
// Ascending numbers as runs: "1..3,5,7..8".
std::string NumbersToRangeText(const std::vector<std::uint16_t>& Values);

struct TIntersection {
  std::int32_t Number = 0;
  double Size = 0;
  TLines Lines;
};
// One entry per area.
using TIntersections = std::vector<TIntersection>;
// Largest Size first.
void SortIntersections(std::vector<TIntersection>& Items);

// The level style of tiled geometry.
struct TPileAttr {
  TMCDashStyle LineStyle = dsSolid;
  TMapSize LineWidth{};
  TPaletteColor LineColor = 0;
  TOpacity LineOpacity = 255;
  bool FillingUse = false;
  TMCHatchStyle FillingStyle = hsSolid;
  TMapSize FillingSize{};
  float FillingAngle = 0;
  TPaletteColor FillingFgColor = 0;
  TOpacity FillingFgOpacity = 255;
  TPaletteColor FillingBgColor = 0;
  TOpacity FillingBgOpacity = 0;
  float TextZoom = 1;
  TPaletteColor TextColor = 0;
  TOpacity TextOpacity = 255;
};
// The default line display with the standard mode and the line part of the level style.
TLineDisplay LineDisplayFromStyle(const TPileAttr& Style);
TLineDisplay PileAttrToLineDisplay(const TPileAttr& Style);
// The text display of a text object for a label display: no outline, proportion 1, skew 0.
TTextDisplay TextCfgToTextDisplay(const TTextCfg& Cfg);
// The table that holds a definition of the drawing configuration.
TJivFullName GrfDrawCfgLinkTable(const TGrfDrawCfg& Cfg, bool Styled, const std::string& LinkName);

// 1 -> 134, 2 -> 135, 3 -> 136; 0 for any other kind, and back.
TGrfKind DefKindOfKind(TGrfKind Kind);
TGrfKind KindOfDefKind(TGrfKind Kind);

void OwnAttribsToStrings(const TOwnAttribs& A, TStringList& List);
void MergeOwnAttribs(TOwnAttribs& Target, const TOwnAttribs& Source, bool CopySwitches);

// An optional size: Units 0 is "not set", 1 to 4 the map units shifted by one.
struct TMapSizeOpt {
  double Size = -1;
  std::uint8_t Units = 0;
  friend bool operator==(const TMapSizeOpt&, const TMapSizeOpt&) = default;
};
inline constexpr std::array<std::string_view, 5> MapSizeOptUnitNames = {"-", "m", "pt", "px", "dn"};
std::string MapSizeToText(const TMapSizeOpt& Size);
TMapSizeOpt TextToMapSize(std::string_view Text);
TMapSizeOpt MapSizeFromStored(bool Use, const TMapSize& Size);
TMapSize MapSizeToStored(const TMapSizeOpt& Size, TOwnAttribs& Attribs);
TMapSizeOpt MakeMapSize(std::uint8_t Units, double Size);

// A 64-bit number from the system's random source (never 0): a new global identifier.
std::int64_t CallWideResult();

// Sizes in the attribute texts: "2.500 pt". Reading takes the number before the first blank and
// the unit after it; a text without a blank is the size 0 m.
std::string SizeToText(const TMapSize& Size);
TMapSize TextToSize(std::string_view Text);

}  // namespace korvi
