#pragma once
// The element and vertex operations that lines and areas share: bounds-checked editing of an
// object's elements (each a list of map coordinates). A refused index is reported with the owning
// class's name and the operation, and the operation does nothing.

#include <string>

#include "base/T_Coord.h"

namespace korvi {

// An index error of an element or vertex operation: the error box (a log line when silent).
void ReportIndexError(const std::string& Text);

namespace elements {

// True when ElmInd names an element; otherwise reports "<Owner>: Index out of bounds in <Operation>".
bool ElmOk(const TLines& Lines, int ElmInd, const std::string& Owner, const char* Operation);
// Resizes the list of elements; a negative count is reported.
void SetElementCount(TLines& Lines, int Value, const std::string& Owner);
// The number of vertices of an element, 0 for a wrong index (reported).
int GetCoordCount(const TLines& Lines, int ElmInd, const std::string& Owner);
// Resizes one element; a wrong index or a negative count is reported.
void SetCoordCount(TLines& Lines, int ElmInd, int Value, const std::string& Owner);
// One vertex, bounds-checked (no wrapping); a wrong index gives a zero point.
TMapCoordF GetCoord(const TLines& Lines, int ElmInd, int CoordInd, const std::string& Owner);
void SetCoord(TLines& Lines, int ElmInd, int CoordInd, const TMapCoordF& Value, const std::string& Owner);
// A whole element (a copy), empty for a wrong index; Operation names the caller in the report.
TDynCoordFArray GetElement(const TLines& Lines, int ElmInd, const std::string& Owner, const char* Operation);
void SetElement(TLines& Lines, int ElmInd, const TDynCoordFArray& Value, const std::string& Owner,
                const char* Operation);
// The first or last vertex of a non-empty element; an empty one is reported.
TMapCoordF GetElementFirstCoord(const TLines& Lines, int ElmInd, const std::string& Owner);
TMapCoordF GetElementLastCoord(const TLines& Lines, int ElmInd, const std::string& Owner);
// The vertices of every element.
int TotalCoordCount(const TLines& Lines);
// Adds an element at the end and answers its index.
int ElementAdd(TLines& Lines, const TDynCoordFArray& Coords);
void ElementInsert(TLines& Lines, int ElmInd, const TDynCoordFArray& Coords, const std::string& Owner);
void ElementDelete(TLines& Lines, int ElmInd, const std::string& Owner);
// Appends a vertex to an element and answers the index of the new vertex, -1 for a wrong element.
int CoordAdd(TLines& Lines, int ElmInd, const TMapCoordF& Coord, const std::string& Owner);
// Inserts a vertex before CoordInd (CoordInd may be the element's count).
void CoordInsert(TLines& Lines, int ElmInd, int CoordInd, const TMapCoordF& Coord, const std::string& Owner);
// Deletes a vertex; Operation names the caller in the report.
void CoordDelete(TLines& Lines, int ElmInd, int CoordInd, const std::string& Owner, const char* Operation);
// Reverses the order of one element's vertices.
void CoordSwapAll(TLines& Lines, int ElmInd, const std::string& Owner);

}  // namespace elements
}  // namespace korvi
