#pragma once
// The calibration of a film: its points as bytes (the BLOB of a video row, the stream of a
// calibration document that starts with the direction, the "VideoParam" stream of a calibration
// file) and the conversion between the position in the film and the distance along the lap.
// The byte readers take any bytes: they never read past the size given.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "layers/video/T_LayerVid.h"

namespace korvi {

constexpr std::size_t CalibrationRecSize = 16;

// The points of a calibration BLOB: size div 16 of them, a rest ignored; none for no bytes.
TCalibrationRecs CalibrationFromBytes(const std::uint8_t* Data, std::size_t Size);
std::vector<std::uint8_t> CalibrationToBytes(const TCalibrationRecs& Recs);

// A calibration stream with direction: the first byte is the direction when it is 0 or 1 and
// vdForward otherwise (also for no bytes), then (size - 1) div 16 points.
struct TCalibrationWithDirect {
  tVideoDirect Direct = vdForward;
  TCalibrationRecs Recs;
};
TCalibrationWithDirect CalibrationWithDirectFromBytes(const std::uint8_t* Data, std::size_t Size);
std::vector<std::uint8_t> CalibrationWithDirectToBytes(tVideoDirect Direct, const TCalibrationRecs& Recs);

// The same over streams, read from their start; no stream gives no points (and vdForward).
TCalibrationRecs ReadCalibrationBlob(const Ref<IStream>& Stream);
Ref<IStream> CalibrationBlob(const TCalibrationRecs& Recs);
TCalibrationWithDirect ReadCalibrationRecs(const Ref<IStream>& Stream);

// "VideoParam": the lap's length in metres, then the film's length in seconds. False for fewer
// than 16 bytes; more are ignored.
struct TVideoParam {
  double LapLength = 0;
  double VideoTime = 0;
};
bool VideoParamFromBytes(const std::uint8_t* Data, std::size_t Size, TVideoParam& Param);
std::vector<std::uint8_t> VideoParamToBytes(const TVideoParam& Param);

// The position along a lap at a time in the film, with the speed there in whole km/h.
struct TLapPosition {
  double Distance = 0;
  int Speed = 0;
};

// The conversion over the points of one film. The points are ordered by distance; a point that
// does not lie beyond the point kept before it in both distance and time (a duplicate, an equal
// distance or time, a time going back) is merged into that point, so that no step of the
// interpolation has a zero or negative width and both conversions are monotone. Beyond the last
// point the rest of the lap maps linearly onto the rest of the film.
class TCalibrationCurve {
public:
  TCalibrationCurve(const TCalibrationRecs& Recs, double LapLength, double Duration);
  bool Empty() const { return FPoints.empty(); }
  const TCalibrationRecs& Points() const { return FPoints; }
  // Seconds into the film at X metres along the lap; 0 without points.
  double DistanceToTime(double X) const;
  // The position at S seconds into the film; 0 without points.
  TLapPosition TimeToDistance(double S) const;

private:
  TCalibrationRecs FPoints;
  double FLapLength;
  double FDuration;
};

}  // namespace korvi
