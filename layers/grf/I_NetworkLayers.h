#pragma once
// What the vector layer and its modes ask of the map's network and area layers: the street
// network (laps between two numbered crossings, crossings, streets) and the thematic area layers
// (city districts, cadastral areas, areas of influence). Their layers come with their own parts
// of the program; a caller finds one through the layer manager by its kind and asks it only
// through these contracts. While a layer is absent the parts that need it are left out.

#include <cstdint>
#include <string>

#include "base/T_Coord.h"
#include "base/T_SharedRecords.h"
#include "objects/R_GrfAttr.h"
#include "objects/R_StreetLap.h"
#include "objects/T_GrfObject.h"
#include "rtl/Interfaces.h"

namespace korvi {

// A place on the street network: the street's number, the lap between its two crossings (a
// crossing alone has Crossing1 0) and the element's global identifier. All 0: no place.
struct TStnLocation {
  std::int32_t StreetNumber = 0;
  TStreetLap Lap;
  std::int64_t GID = 0;
  bool Empty() const { return StreetNumber == 0 && Lap.IsNull() && GID == 0; }
  friend bool operator==(const TStnLocation& A, const TStnLocation& B) {
    return A.StreetNumber == B.StreetNumber && A.Lap == B.Lap && A.GID == B.GID;
  }
};

// The street network layer (kind ltStn).
class ILayerStn : public virtual IInterface {
public:
  // Whether there is a network to place objects on: false while the layer's drawing store is not
  // in the database, so that a town without one creates its objects without asking for a lap.
  virtual bool HasNetwork() { return true; }
  // The configuration's switch: a place found is taken without asking the user.
  virtual bool AutoConnect() = 0;
  // The place whose localisation area covers the object; crossings only when allowed.
  virtual bool FindLocation(const Ref<IGrfObject>& Obj, bool AllowCrossings, TStnLocation& Location) = 0;
  // The nearest crossing within Distance of the point (Crossing1 0, Crossing2 the crossing).
  virtual bool NearCrossing(const TMapCoordF& At, double Distance, TStnLocation& Location) = 0;
  // The nearest street lap within Distance of the point.
  virtual bool NearStreetLap(const TMapCoordF& At, double Distance, TStnLocation& Location) = 0;
  // The nearest street lap within Distance of the object.
  virtual bool NearStreetLapObj(const Ref<IGrfObject>& Obj, double Distance, TStnLocation& Location) = 0;
  // The drawn line of a lap and the symbol of a crossing; none when the network has none.
  virtual Ref<IGrfObject> StreetLapObj(const TStreetLap& Lap) = 0;
  virtual Ref<IGrfObject> CrossingObj(std::int32_t Number) = 0;
  // The symbol size of the crossing display of a crossing's kind (its own Store1).
  virtual float CrossingDisplaySize(std::int32_t Kind) = 0;
  // All laps of a street, as the lap table lists them for the street number.
  virtual TStreetLapsInfo StreetLaps(std::int32_t StreetNumber) = 0;
  // The street number of a lap from its record (0 when the lap is not found).
  virtual std::int32_t StreetNumber(const TStreetLap& Lap) = 0;
  virtual std::string StreetLapName(const TStreetLap& Lap) = 0;
  virtual std::string StreetName(std::int32_t StreetNumber) = 0;
  // False when the lap is not found.
  virtual bool StreetLapRec(const TStreetLap& Lap, TStreetLapRec& Rec) = 0;
};

// A thematic area layer: city districts (ltDst, area objects of level 50), cadastral areas (ltCad,
// level 40) or areas of influence (ltSec, level 30).
class ILayerArea : public virtual IInterface {
public:
  // The number of the area in which the object has its largest part, when that part exceeds
  // Share; 0 otherwise.
  virtual std::int32_t Locate(const Ref<IGrfObject>& GrfObj, double Share) = 0;
  // The lines clipped by each area: one entry per area in which they have a positive length (its
  // number, that length in metres and the clipped lines); parts outside every area are in none.
  virtual TIntersections LineIntersection(const TLines& Lines) = 0;
  // The area's name; Default when the number is not found.
  virtual std::string GetName(std::int32_t Number, const std::string& Default) = 0;
};

// The areas of influence (ltSec): which area holds a point and whether the user holds its right.
class ILayerSec : public virtual IInterface {
public:
  // Whether the areas' drawing is there to be searched.
  virtual bool SectorsExist() = 0;
  // The number of the area whose contours contain the point, 0 when none.
  virtual std::int32_t LocateSector(const TMapCoordF& Coord) = 0;
  // The area's name; Default when the number has none.
  virtual std::string SectorName(std::int32_t Sector, const std::string& Default) = 0;
  // The user's right for the area ("Sec\" and the number), whatever the application's modules.
  virtual bool HasRight(std::int32_t Sector) = 0;
};

// A thematic area layer's choice of one area in its list browser (city districts, cadastral
// areas): true with the chosen number, false when cancelled (Number unchanged).
class ILayerAreaSelect : public virtual IInterface {
public:
  virtual bool Select(std::int32_t& Number) = 0;
};

}  // namespace korvi
