#pragma once
// A road network written from well-known text (WKT): roads, junctions at points and road laps
// along lines, written into the network's drawing store ("RoadNet_Pile"), its object table
// ("RoadNet_Obj") and its road, road lap and junction tables, as the network's own import would
// leave them. The tests and the sessions' seed tool build their roads with it.
//
// WKT coordinates are read as (Y X): the first number is the map's Y.

#include <cstdint>
#include <string>
#include <vector>

#include "base/T_Coord.h"
#include "layers/network/R_NetFixture.h"
#include "layers/network/road/T_LayerRdn.h"
#include "objects/T_PileElement.h"

namespace korvi {

// The point definition of the road laps' direction arrows in the drawing store.
inline constexpr std::int32_t RdnArrowDef = 20;

struct TRdnFixtureJunction {
  std::int32_t Number = 0;
  std::string Wkt;  // POINT
  TJunctionCharacter Character = jcLevelCrossing;
  std::string MainRoad, SecondRoad;
};

struct TRdnFixtureLap {
  std::string Road;
  TRoadLap Lap;
  std::string Wkt;  // LINESTRING
  TRoadClass RoadClass = rcUnknown;
  std::int32_t RoadOrder = 0;
};

// The points of a POINT or LINESTRING; false for anything else or a malformed text.
inline bool RdnWktPoints(const std::string& Wkt, TDynCoordFArray& Points) { return NetWktPoints(Wkt, Points); }

class TRdnFixture {
public:
  std::vector<TRdnFixtureJunction> Junctions;
  std::vector<TRdnFixtureLap> Laps;

  // The identity of a lap's line (kind 2, level 1, Number 1 + its index) and of a junction's
  // point (kind 1, level 3, Number the junction).
  static TGrfIdt LapIdt(std::size_t Index);
  static TGrfIdt JunctionIdt(std::int32_t Number);
  // The drawing of the network: per lap its line (Temp1 the road class), one direction arrow at
  // the middle, its road-number label there along the lap (Temp1 the lap's length in whole
  // kilometres, rounded: a lap under half a kilometre has no room for one) and a stationing label at its start; per junction its symbol (the
  // junction character as its point definition) and its number as label. Empty (Error set) when
  // a WKT cannot be read.
  TPileElements PileElements(std::string& Error) const;
  static TPilePointDefs PointDefs();
  // Writes the drawing store through the session, and the object table and the three tables
  // through the default session, into the database (the tables created when missing). The roads
  // are those the laps name. False with Error on the first failure.
  bool Write(const std::string& PileSession, const std::string& Database, std::string& Error) const;
};

}  // namespace korvi
