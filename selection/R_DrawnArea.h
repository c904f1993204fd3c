#pragma once
// The area drawn by hand for the graphic selection, as its dialog keeps it for the running session
// in its section of the session store: "ElementCount" contours, "CoordCount<e>" points of contour
// e and each point "Coord<e>-<i>" as the text "Y;X" (invariant decimal point).
//
// The store is read by what it holds, not by what its counts claim: a contour ends at its first
// missing point and the area at its first contour without a count, so a damaged or foreign count
// costs no more than the keys that are there (a count of two thousand million would otherwise make
// as many points of the default).

#include <functional>
#include <string>

#include "base/T_Coord.h"

namespace korvi {

// What the reading and the writing use of a store section.
struct TDrawnAreaStore {
  std::function<bool(const std::string& Ident)> Exists;
  std::function<int(const std::string& Ident)> Integer;  // 0 when the value is no whole number
  std::function<std::string(const std::string& Ident)> Text;
  std::function<void(const std::string& Ident, int Value)> WriteInteger;
  std::function<void(const std::string& Ident, const std::string& Value)> WriteText;
};

// A point's stored text and back: a part that is no finite number reads as 0.
std::string DrawnAreaCoordText(const TMapCoordF& P);
TMapCoordF ReadDrawnAreaCoord(const std::string& Text);

TLines ReadDrawnArea(const TDrawnAreaStore& Store);
void WriteDrawnArea(const TDrawnAreaStore& Store, const TLines& Area);

}  // namespace korvi
