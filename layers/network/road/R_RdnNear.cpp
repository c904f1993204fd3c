#include "layers/network/road/R_RdnNear.h"

#include <cmath>

#include "base/R_Conv.h"
#include "base/R_Geom.h"
#include "base/R_Polyline.h"

namespace korvi {

namespace {
std::int32_t Decimal(const std::string& Text) { return DecStrToIntDef(Text, 0); }
}  // namespace

TRdnNearLap::TRdnNearLap(const TDynCoordFArray& Line, double Dist)
    : FLine(Line), FRect(MapRectInflate(CoordsRect(Line, 0), Dist, Dist)), FBest(Dist) {}

double TRdnNearLap::Distance(const TRdnLapCandidate& Lap) const {
  double distance = 0;
  for (const TMapCoordF& vertex : FLine) distance = std::max(distance, DistanceToLines(vertex, Lap.Lines));
  return distance;
}

void TRdnNearLap::Visit(const TRdnLapCandidate& Lap) {
  // A query without vertices measures nothing: it finds no lap.
  if (FLine.empty()) return;
  const double distance = Distance(Lap);
  if (!(distance < FBest)) return;
  FBest = distance;
  FFound = true;
  FInfo.RoadLap = {Decimal(Lap.Junction1), Decimal(Lap.Junction2)};
  const std::int32_t roadClass = Decimal(Lap.RoadClass);
  FInfo.RoadClass = roadClass >= 0 && roadClass < RoadClassCount ? TRoadClass(roadClass) : rcUnknown;
  FInfo.RoadNumber = Lap.RoadNumber;
  FInfo.Idt = Lap.Idt;
}

TRdnNearJunction::TRdnNearJunction(const TMapCoordF& Coord, double Dist)
    : FCoord(Coord), FRect(MapRectInflate(CoordsRect({Coord}, 0), Dist, Dist)), FBest(Dist) {}

void TRdnNearJunction::Visit(const TGrfIdt& Idt, const TMapCoordF& Origin, const std::string& JunctionNumber) {
  double distance = std::hypot(Origin.Y - FCoord.Y, Origin.X - FCoord.X);
  if (distance < 0.0001) distance = 0;
  if (!(distance < FBest)) return;
  FBest = distance;
  FInfo = TRoadLapInfo{};
  FInfo.RoadLap = {0, Decimal(JunctionNumber)};
  FInfo.Idt = Idt;
}

}  // namespace korvi
