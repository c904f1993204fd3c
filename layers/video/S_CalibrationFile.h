#pragma once
// The calibration file: a stand-alone table of the calibration points of one film, named like the
// film without its extension, with the table stream "VideoParam" (the lap's and the film's
// lengths). The batch fill reads it beside the films; the calibration dialogs write it.

#include <string>

#include "dbaccess/tables/S_JIVFile.h"
#include "layers/video/R_VidCalibration.h"

namespace korvi {

extern const TjivFields CalibrationFileFields;
extern const TjivIndices CalibrationFileIndices;

constexpr const char* VideoParamStream = "VideoParam";

class ICalibrationFile : public virtual IjivFile {
public:
  virtual bool RecordAdd(const TCalibrationRec& aRec) = 0;
  virtual bool RecordDelete(const TCalibrationRec& aRec) = 0;
  virtual bool RecordExist(const TCalibrationRec& aRec) = 0;
  // All points in index order; true when all were read (also for an empty table).
  virtual bool RecordsRead(TCalibrationRecs& aRecs) = 0;
  // False at the first point that cannot be added; the points before it stay.
  virtual bool RecordsAdd(const TCalibrationRecs& aRecs) = 0;
  // The points, then "VideoParam" with the lap's length first.
  virtual bool RecordsAdd(const TCalibrationRecs& aRecs, double DistanceLap, double VideoTime) = 0;
  // "VideoParam"; false when the table has none or it is short.
  virtual bool ReadVideoParam(TVideoParam& Param) = 0;
};

class TCalibrationFile : public TJivFile, public virtual ICalibrationFile {
public:
  using TJivFile::TJivFile;
  static TjivTableInfo TableInfo();
  // A missing table is created (unless RO); Error is jivNone when the object was made.
  static Ref<ICalibrationFile> Open(const Ref<IjivSession>& aSession, const std::string& aDatabaseName,
                                    const std::string& aTableName, bool RO, TJivError& aError);

  using TJivFile::RecordDelete;
  bool RecordAdd(const TCalibrationRec& aRec) override;
  bool RecordDelete(const TCalibrationRec& aRec) override;
  bool RecordExist(const TCalibrationRec& aRec) override;
  bool RecordsRead(TCalibrationRecs& aRecs) override;
  bool RecordsAdd(const TCalibrationRecs& aRecs) override;
  bool RecordsAdd(const TCalibrationRecs& aRecs, double DistanceLap, double VideoTime) override;
  bool ReadVideoParam(TVideoParam& Param) override;
};

}  // namespace korvi
