#pragma once
// The shared types of the video passport: the direction of a film against its lap, how a film is
// stored, a calibration point, and the row of a manager's video table.

#include <cstdint>
#include <string>
#include <vector>

#include "base/R_Common.h"
#include "base/T_Common.h"
#include "base/T_SharedRecords.h"

namespace korvi {

enum tVideoDirect : std::uint8_t { vdForward = 0, vdBack = 1 };

// A set of directions; as text bit 1 stands for vdForward and bit 2 for vdBack (1, 2 or 3).
struct tVideoDirects {
  std::uint8_t Bits = 0;
  static tVideoDirects Of(tVideoDirect D) { return tVideoDirects{std::uint8_t(1u << D)}; }
  static tVideoDirects Both() { return tVideoDirects{3}; }
  bool Has(tVideoDirect D) const { return (Bits >> D) & 1u; }
  void Include(tVideoDirect D) { Bits |= std::uint8_t(1u << D); }
  bool Empty() const { return (Bits & 3u) == 0; }
  friend bool operator==(const tVideoDirects&, const tVideoDirects&) = default;
};

enum tSavedVideo : std::uint8_t { svBlob = 0, svFileBlob = 1, svRefer = 2 };

// One point that ties a distance along the lap (metres, in the film's direction) to a time in the
// film (seconds); stored as two IEEE doubles, 16 bytes, without header.
struct TCalibrationRec {
  double Distance = 0;
  double Time = 0;
  friend bool operator==(const TCalibrationRec&, const TCalibrationRec&) = default;
};
using TCalibrationRecs = std::vector<TCalibrationRec>;

// A row of a manager's video table. Road-lap rows have a null StreetLap, street-lap rows a null
// RoadLap; LayerType says which (ltStn 4, ltRdn 5).
struct tVidFileRec {
  std::uint32_t ID = 0;
  TGrfIdt Idt;
  TStreetLap StreetLap;
  std::string StreetLapName;
  std::int32_t StreetNumber = 0;
  std::string StreetName;
  TRoadLap RoadLap;
  std::string RoadLapName;
  std::string RoadNumber;
  std::uint8_t LayerType = 0;
  double LapLength = 0;
  tSavedVideo SavedVideo = svBlob;
  std::string ReferVideo;
  Ref<IStream> VideoFile;
  tVideoDirect VideoDirect = vdForward;
  std::uint8_t LaneNumber = 0;
  TDateTime ProvideDate = 0;
  Ref<IStream> Calibration;
  THistoryRec History;
};
using tVidFileRecs = std::vector<tVidFileRec>;

}  // namespace korvi
