// The readers of calibration bytes from any bytes: the BLOB of points, the stream that starts with
// the direction and "VideoParam" read nothing past the bytes given, and what they read is written
// back to the same leading bytes; the conversion over any points gives finite numbers for finite
// questions.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "layers/video/R_VidCalibration.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  using namespace korvi;
  if (Size > 1 << 12) return 0;
  const TCalibrationRecs recs = CalibrationFromBytes(Data, Size);
  if (recs.size() != Size / 16) std::abort();
  const std::vector<std::uint8_t> blob = CalibrationToBytes(recs);
  if (!blob.empty() && std::memcmp(blob.data(), Data, blob.size()) != 0) std::abort();

  const TCalibrationWithDirect withDirect = CalibrationWithDirectFromBytes(Data, Size);
  if (Size > 0) {
    if (withDirect.Recs.size() != (Size - 1) / 16) std::abort();
    if ((withDirect.Direct == vdBack) != (Data[0] == 1)) std::abort();
    const std::vector<std::uint8_t> back = CalibrationWithDirectToBytes(withDirect.Direct, withDirect.Recs);
    if (std::memcmp(back.data() + 1, Data + 1, back.size() - 1) != 0) std::abort();
  } else if (!withDirect.Recs.empty()) {
    std::abort();
  }

  TVideoParam param;
  if (VideoParamFromBytes(Data, Size, param) != (Size >= 16)) std::abort();

  // Lengths from the first bytes, points from the rest; only finite answers for finite lengths.
  if (Size >= 16 && std::isfinite(param.LapLength) && std::isfinite(param.VideoTime) &&
      std::abs(param.LapLength) < 1e9 && std::abs(param.VideoTime) < 1e9) {
    TCalibrationRecs points;
    for (const TCalibrationRec& r : CalibrationFromBytes(Data + 16, Size - 16))
      if (std::abs(r.Distance) < 1e9 && std::abs(r.Time) < 1e9) points.push_back(r);
    const TCalibrationCurve curve(points, param.LapLength, param.VideoTime);
    for (const TCalibrationRec& p : curve.Points()) {
      if (!std::isfinite(curve.DistanceToTime(p.Distance))) std::abort();
      if (!std::isfinite(curve.TimeToDistance(p.Time).Distance)) std::abort();
    }
  }
  return 0;
}
