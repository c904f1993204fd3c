#pragma once
// The nearest road lap to a polyline and the nearest junction to a point, over the candidates a
// rectangle read of the network's objects visits. Each search lives for one query: it gives the
// rectangle to read, takes the candidates in reading order and keeps the best one; of equal
// distances the one met first stays, and only a distance below the limit counts.

#include <string>

#include "base/T_Coord.h"
#include "layers/network/road/T_LayerRdn.h"

namespace korvi {

// A road lap's line as read: its identity, its elements, and the texts of its application data
// items "Junction1", "Junction2", "RoadClass" (decimal; missing or invalid is 0) and "RoadNumber".
struct TRdnLapCandidate {
  TGrfIdt Idt;
  TLines Lines;
  std::string Junction1, Junction2, RoadClass, RoadNumber;
};

class TRdnNearLap {
public:
  TRdnNearLap(const TDynCoordFArray& Line, double Dist);
  // The line's bounding rectangle grown by the limit on both axes.
  TMapRectF SearchRect() const { return FRect; }
  // The candidate's distance: the greatest, over the line's vertices, of the vertex's distance to
  // the lap's elements.
  double Distance(const TRdnLapCandidate& Lap) const;
  void Visit(const TRdnLapCandidate& Lap);
  // The lap found, or the empty answer.
  const TRoadLapInfo& Info() const { return FInfo; }
  bool Found() const { return FFound; }
  double Best() const { return FBest; }

private:
  TDynCoordFArray FLine;
  TMapRectF FRect;
  double FBest;
  bool FFound = false;
  TRoadLapInfo FInfo;
};

class TRdnNearJunction {
public:
  TRdnNearJunction(const TMapCoordF& Coord, double Dist);
  TMapRectF SearchRect() const { return FRect; }
  // A junction point at its origin with the text of its item "JunctionNumber"; a distance below
  // 0.0001 counts as 0.
  void Visit(const TGrfIdt& Idt, const TMapCoordF& Origin, const std::string& JunctionNumber);
  // The junction as the lap (0, junction number), with no road.
  const TRoadLapInfo& Info() const { return FInfo; }
  bool Found() const { return FInfo.RoadLap.Junction2 != 0; }
  double Best() const { return FBest; }

private:
  TMapCoordF FCoord;
  TMapRectF FRect;
  double FBest;
  TRoadLapInfo FInfo;
};

}  // namespace korvi
