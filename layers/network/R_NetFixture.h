#pragma once
// What the fixture builders of the street and road networks share: points read from well-known
// text (WKT, read as Y X), the middle of a lap's line where its arrow and label stand, the unit
// symbols of the drawing store's point definitions, and the writing of a drawing store.

#include <cstdint>
#include <string>

#include "base/T_Coord.h"
#include "objects/T_PileElement.h"

namespace korvi {

// The points of a POINT or LINESTRING; false for anything else or a malformed text.
bool NetWktPoints(const std::string& Wkt, TDynCoordFArray& Points);
// The point at half the line's length and the bearing of the segment it lies on (texts and
// symbols turn from the Y axis towards X).
void NetLineMiddle(const TDynCoordFArray& Line, TMapCoordF& At, double& Angle);
// A point definition of an area with its outline, the ring given in units round the symbol's
// origin.
Ref<IPilePointDef> NetSymbolDef(std::int32_t Number, const TDynCoordFArray& Ring);
// Writes the elements into the drawing store Table of the database through the session (the
// store created when missing, with the default palette and the point definitions). False with
// Error on the first failure.
bool NetWritePile(const std::string& Session, const std::string& Database, const std::string& Table,
                  const TPileElements& Elements, const TPilePointDefs& Defs, std::string& Error);

}  // namespace korvi
