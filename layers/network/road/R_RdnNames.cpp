#include "layers/network/road/R_RdnNames.h"

#include "base/R_Conv.h"

namespace korvi {

namespace {
std::string Number(std::int32_t N) { return FormatNumber(N, 0, false); }
}  // namespace

std::string RdnJunctionName(IJunctionFile* Junctions, std::int32_t JunctionNumber, bool WithRoads) {
  std::string name = Number(JunctionNumber);
  if (!WithRoads) return name;
  TJunctionRec rec;
  name += " (";
  if (Junctions && Junctions->ReadJunction(JunctionNumber, rec)) {
    name += rec.MainRoadNumber;
    if (!rec.SecondRoadNumber.empty()) name += " x " + rec.SecondRoadNumber;
  }
  return name + ")";
}

std::string RdnTailName(IJunctionFile* Junctions, const std::string& RoadNumber, std::int32_t JunctionNumber) {
  std::string name = "uzel " + Number(JunctionNumber);
  TJunctionRec rec;
  if (JunctionNumber == 0 || !Junctions || !Junctions->ReadJunction(JunctionNumber, rec)) return name;
  const std::string& other = rec.MainRoadNumber != RoadNumber ? rec.MainRoadNumber : rec.SecondRoadNumber;
  return other.empty() ? name : other;
}

std::string RdnRoadlapName(IRoadLapFile* Laps, IJunctionFile* Junctions, const TRoadLap& RoadLap, bool WithRoads) {
  TRoadLapRec rec;
  if (!Laps || !Laps->ReadRoadLap(RoadLap, rec)) return {};
  if (!WithRoads) return rec.RoadNumber;
  return rec.RoadNumber + " (" + RdnTailName(Junctions, rec.RoadNumber, RoadLap.Junction1) + " - " +
         RdnTailName(Junctions, rec.RoadNumber, RoadLap.Junction2) + ")";
}

double RdnRoadLength(IRoadLapFile* Laps, const std::string& RoadNumber, TRoadLengthType LengthType) {
  if (!Laps) return 0;
  double length = 0;
  for (const TRoadLapInfo& info : Laps->RoadLaps(RoadNumber)) {
    TRoadLapRec rec;
    if (!Laps->ReadRoadLap(info.RoadLap, rec)) continue;
    switch (LengthType) {
      case rlTotal: length += rec.Length; break;
      case rlMap: length += rec.MapLength; break;
      case rlStationing:
        if (rec.StatInclude) length += rec.Length;
        break;
    }
  }
  return length;
}

}  // namespace korvi
