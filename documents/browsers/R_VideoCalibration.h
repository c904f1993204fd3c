#pragma once
// The video calibration records the document preview shows as text: what it takes of the video
// passport layer. The layer reads its calibrations itself; until it is carried, the reader of the
// stored form below stands for it, and the program may put the layer's own in its place.

#include <functional>
#include <string>
#include <vector>

namespace korvi {

struct TCalibrationRec {
  double Distance = 0;  // metres along the section
  double Time = 0;      // seconds into the video
};

struct TCalibrationRecs {
  // 0 along the section's direction, 1 against it; any other stored value counts as 0.
  int Kind = 0;
  std::vector<TCalibrationRec> Recs;
};

class IVideoCalibrationReader {
public:
  virtual ~IVideoCalibrationReader() = default;
  // A calibration stream: the direction kind in its first byte, then records of two
  // little-endian doubles (distance, time) to the end.
  virtual TCalibrationRecs ReadCalibrationRecs(const std::string& Data) = 0;
};

// The stored form read as it stands: a record cut short at the end is no record, and a stream
// without even the kind byte gives kind 0 and no records.
class TStoredCalibrationReader : public IVideoCalibrationReader {
public:
  TCalibrationRecs ReadCalibrationRecs(const std::string& Data) override;
};

// The reader the preview asks (the stored form's unless the program installed another); the
// previous one is returned so that a test can put it back.
IVideoCalibrationReader& VideoCalibrationReader();
IVideoCalibrationReader* SetVideoCalibrationReader(IVideoCalibrationReader* Reader);

// The text the preview shows for a calibration: "ve směru úseku", "proti směru úseku" or an empty
// first line, then "<distance> m = <time> sec" a record, both with three decimals; lines end in
// CR LF.
std::string CalibrationText(const TCalibrationRecs& Recs);

}  // namespace korvi
