#pragma once
// A street network written from well-known text (WKT): streets, crossings at points and laps along
// lines, written into the network's drawing store ("StreetNet_Pile") and its street, crossing and
// lap tables, as the network's own import would leave them. The tests and the sessions' seed tool
// build their towns with it.
//
// WKT coordinates are read as (Y X): the first number is the map's Y.

#include <cstdint>
#include <string>
#include <vector>

#include "base/T_Coord.h"
#include "layers/network/R_NetFixture.h"
#include "dbaccess/JIV.h"
#include "objects/I_PileElement.h"
#include "objects/T_PileElement.h"
#include "objects/R_StreetLap.h"

namespace korvi {

inline constexpr const char* StnPileTableName = "StreetNet_Pile";
inline constexpr std::int32_t StnArrowDef = 3;
inline constexpr const char* StnLocationTableName = "StreetNet_Loc";

struct TStnFixtureStreet {
  std::int32_t Number = 0;
  std::string Name;
};

struct TStnFixtureCrossing {
  std::int32_t Number = 0;
  std::string Wkt;  // POINT
  std::int32_t MainStreet = 0, SecondStreet = 0;
  std::string Name;
  // 0 a crossing, 1 an intermediate point.
  std::uint8_t Type = 0;
  std::string Shoulders;
};

struct TStnFixtureLap {
  // Negative or 0: a lap without a street name.
  std::int32_t Street = 0;
  TStreetLap Lap;
  std::string Wkt;  // LINESTRING
  std::uint8_t CommunicationClass = 0;
  std::int32_t CommunicationType = 0;
  std::string CommunicationNumber;
};

// A location area: of a lap (level 10; Lap its crossings, Street its street) or of a crossing
// (level 13; Lap.Crossing1 0, Lap.Crossing2 the crossing, Street its main street). Data holds the
// application data items as written, so that a test may write damaged ones.
struct TStnFixtureLocation {
  TStreetLap Lap;
  std::int32_t Street = 0;
  std::string Wkt;  // POLYGON of one ring
  std::int64_t Gid = 0;
};

// The ring of a POLYGON of one ring (closing point kept as written); false for anything else.
bool StnWktRing(const std::string& Wkt, TDynCoordFArray& Points);

// The points of a POINT or LINESTRING; false for anything else or a malformed text.
inline bool StnWktPoints(const std::string& Wkt, TDynCoordFArray& Points) { return NetWktPoints(Wkt, Points); }

class TStnFixture {
public:
  std::vector<TStnFixtureStreet> Streets;
  std::vector<TStnFixtureCrossing> Crossings;
  std::vector<TStnFixtureLap> Laps;
  // Written into the location-area table only when there are any.
  std::vector<TStnFixtureLocation> Locations;

  // The identity of a location area: kind 3, level 10 (a lap) or 13 (a crossing), Number 1 + its
  // index.
  static TGrfIdt LocationIdt(const TStnFixtureLocation& Location, std::size_t Index);

  // The identity of a lap's line (kind 2, level 1, Specif the street, Number 1 + its index) and of
  // a crossing's point (kind 1, level 3, Number the crossing).
  static TGrfIdt LapIdt(const TStnFixtureLap& Lap, std::size_t Index);
  static TGrfIdt CrossingIdt(std::int32_t Number);
  // The drawing of the network: per lap its line, one direction arrow at the middle and its
  // label there along the lap; per crossing its symbol and its label. Empty (Error set) when a
  // WKT cannot be read.
  TPileElements PileElements(std::string& Error) const;
  // The store's symbols: a square for a crossing (1), a diamond for an intermediate point (2)
  // and the lap's arrow (StnArrowDef), pointing along the lap.
  static TPilePointDefs PointDefs();
  // Writes the drawing store, the three tables and the location areas into the database of the session (created when
  // missing). False with Error on the first failure.
  bool Write(const std::string& SessionName, const std::string& Database, std::string& Error) const;
};

}  // namespace korvi
