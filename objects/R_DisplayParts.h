#pragma once
// What the display parts of the line-like and closed kinds share: the own attributes forced onto
// the objects of a user definition in their stored 21-byte form and by attribute kind, the
// conversion of the dash codes of the oldest parts, the Czech names of the information lines,
// and the texts of sizes and zooms.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/T_GrfObject.h"
#include "mapview/T_MapTypes.h"
#include "objects/R_GrfStream.h"
#include "rtl/Exceptions.h"
#include "rtl/Variant.h"

namespace korvi {

// An object of another kind where an operation needs its own kind (the interface cast failed).
class EIntfCastError : public Exception {
  using Exception::Exception;
};

// The dash codes 0 to 12 of the oldest parts, from before the four thinnest dash styles.
inline constexpr std::array<std::uint8_t, 13> OldDashStyleMap = {0, 1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15};
TMCDashStyle OldDashStyle(std::uint8_t Code);

inline constexpr std::array<std::string_view, 3> DisplayModeNames = {"nezobrazovat", "standardní", "uživatelský"};
inline constexpr std::array<std::string_view, 3> DashCapNames = {"čtverec", "kulatý", "diamant"};
inline constexpr std::array<std::string_view, 3> LineLayoutNames = {"oříznutá", "přizpůsobená", "natažená"};
inline constexpr std::array<std::string_view, 19> LineCapNames = {
    "normální", "šipka", "zpětná šipka", "vyplněná šipka", "zpětná vyplněná šipka", "trojúhelník",
    "zpětný trojúhelník", "dvojitá šipka", "zpětná dvojitá šipka", "kruh", "vyplněný kruh", "čtverec",
    "Vyplněný čtverec", "diamant", "vyplněný diamant", "praporek doleva", "vyplněný praporek doleva",
    "praporek doprava", "vyplněný praporek doprava"};
inline constexpr std::array<std::string_view, 3> CapWidthNames = {"úzká", "normální", "široká"};
inline constexpr std::array<std::string_view, 3> CapHeightNames = {"krátká", "normální", "dlouhá"};
inline constexpr std::array<std::string_view, 3> CapShiftNames = {"uvnitř", "uprostřed", "vně"};

// The name of a value in a table; an empty text for a value the table does not have (damaged data).
template <std::size_t N>
std::string NameOf(const std::array<std::string_view, N>& Names, unsigned Value) {
  return Value < N ? std::string(Names[Value]) : std::string();
}

// The own attributes a new display holds: no switch on, width 1 px, colours 0, opacities 255.
TOwnAttribs DefaultOwnAttribs();
bool SameOwnAttribs(const TOwnAttribs& A, const TOwnAttribs& B);
void WriteOwnAttribs(TGrfWriter& W, const TOwnAttribs& A);
TOwnAttribs ReadOwnAttribs(TGrfReader& R);
// The older parts' four bytes of own colour (switch, colour, opacity), which stood for both the
// outline and the filling.
void ReadOwnColour(TGrfReader& R, TOwnAttribs& A);

// The own attributes by the offset of the kind from its outline width: 0 width, 1 outline colour,
// 2 outline opacity, 3 filling colour, 4 filling opacity, 5 text adaptation. Colours and
// opacities that are switched off read -1; a negative value switches one off and stores the
// default.
TVariant GetOwnAttr(const TOwnAttribs& A, int Which);
void SetOwnAttr(TOwnAttribs& A, int Which, const TVariant& Value);

// The shortest text that reads back to the same number, "." as the separator: stored XML
// values, which the node's own float writer would cut to three decimals.
std::string FloatText(double Value);
std::string FloatText(float Value);

// "1,50 x": a zoom of the information lines.
std::string ZoomText(double Zoom);
// The ANSI text of a counted part (4-byte count or 1-byte count).
std::string ReadAnsi32(TGrfReader& R);
std::string ReadAnsi8(TGrfReader& R);
// A stored count of elements or vertices: the object is refused (named) rather than cut.
std::uint16_t StoredCount(std::size_t Count, const std::string& ObjectName);
// The rectangle of the elements of a line or area: LinesRect to the last bit, worked out
// directly for an unturned rectangle (Angle 0), where it takes every element's rectangle in by
// its four corners.
TMapRectF ElementsRect(const TLines& Lines, float Angle);

}  // namespace korvi

namespace korvi {
class IXmlNode;
// The elements of a line or area description in XML: "element-count" and one "element" child
// per element with "coord-count" and its "coord" points. Reading makes at most as many elements
// and vertices as there are children to read them from (a count beyond them would only add empty
// elements and null points).
void WriteXmlElements(const Ref<IXmlNode>& Desc, const TLines& Elements);
TLines ReadXmlElements(const Ref<IXmlNode>& Desc);
// The children of Node named Name (ASCII letters without regard to case), in order, found in one
// pass: a look-up by index per child would pass over the children again for every one of them.
std::vector<Ref<IXmlNode>> XmlChildrenNamed(const Ref<IXmlNode>& Node, std::string_view Name);
// A count of an XML description, held to what the stored form can hold: above 65 535 raises
// EGrfDataError naming What; a negative count is none.
std::size_t XmlCount(std::int64_t Count, const std::string& What);
}  // namespace korvi
