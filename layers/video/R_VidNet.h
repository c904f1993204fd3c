#pragma once
// What the video passport asks the street and the road network about a row's lap: whether the
// lap, its street or its road exist, their names, the lap's line and the user's choice of a lap.
// A network whose layer the map does not carry knows no lap.

#include <string>

#include "layers/video/T_LayerVid.h"
#include "objects/T_GrfObject.h"

namespace korvi {

bool VidStreetNetThere();
bool VidRoadNetThere();
// The row's lap (by its LayerType) in its network; false for another kind.
bool VidLapExists(const tVidFileRec& Rec);
bool VidStreetExists(std::int32_t StreetNumber);
bool VidRoadExists(const std::string& RoadNumber);
// The network's line of the row's lap; none when the network or the line is missing.
Ref<IGrfObject> VidLapLineObj(const tVidFileRec& Rec);
// The lap chosen in the network's list (Road: the road network), starting at the row's lap; the
// row's lap, its names and its street or road taken over when the user confirmed.
bool VidSelectLap(tVidFileRec& Rec, bool Road);
// "STN-12 - 13" or "RDN-" and the road lap's junctions, as the deletion log names a row's lap.
std::string VidLapSign(const tVidFileRec& Rec);

}  // namespace korvi
