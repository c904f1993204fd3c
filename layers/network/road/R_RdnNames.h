#pragma once
// The names and lengths the road network composes from its tables: a junction with its roads,
// the road that crosses a road at a junction, a road lap with its two crossing roads, and the
// length of a road summed over its laps. A missing table reads as a missing record.

#include <cstdint>
#include <string>

#include "layers/network/road/S_RoadNetFiles.h"

namespace korvi {

// "1 234", with WithRoads followed by " (" + the main road, " x " and the second road when it has
// one, and ")"; a junction without record has nothing between the parentheses.
std::string RdnJunctionName(IJunctionFile* Junctions, std::int32_t JunctionNumber, bool WithRoads);
// The road that crosses RoadNumber at the junction: the junction's main road when that is another
// road, else its second road; "uzel " and the number when the junction has no record or the road
// it would name is empty.
std::string RdnTailName(IJunctionFile* Junctions, const std::string& RoadNumber, std::int32_t JunctionNumber);
// The lap's road number, with WithRoads followed by " (" + the tails of its two junctions joined
// by " - " and ")"; empty when the lap has no record.
std::string RdnRoadlapName(IRoadLapFile* Laps, IJunctionFile* Junctions, const TRoadLap& RoadLap, bool WithRoads);
// Metres over the road's laps: their lengths (rlTotal), map lengths (rlMap), or the lengths of
// the laps that count in the stationing (rlStationing); 0 for a road without laps.
double RdnRoadLength(IRoadLapFile* Laps, const std::string& RoadNumber, TRoadLengthType LengthType);

}  // namespace korvi
