#pragma once
// The video table of a manager: one row per film of a lap (street or road), keyed by the lap, the
// direction, the lane and the shooting time, pointing to the lap's line in the manager's graphic
// file. Tables of the older structure (street laps only, without street names) are converted
// when they are opened.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dbaccess/tables/S_JIVFile.h"
#include "layers/video/T_LayerVid.h"

namespace korvi {

extern const TjivFields VidFileFields;
extern const TjivIndices VidFileIndices;
// The columns of the lap browsers over the table, in the order of its fields.
extern const TWizardFields VidFileWizards;

constexpr const char* VidEngineOptions = "record-engine=variable,block-size=4,init-size=4,grow-size=4";

class IVidFile : public virtual IjivFile {
public:
  virtual bool RecordWrite(std::uint32_t Id, const tVidFileRec& aRec, bool WithBlobs) = 0;
  virtual bool RecordWrite(const TStreetLap& Lap, tVideoDirect VideoDirect, std::uint8_t LaneNumber,
                           TDateTime aDate, const tVidFileRec& aRec, bool WithBlobs) = 0;
  virtual bool RecordWrite(const TRoadLap& Lap, tVideoDirect VideoDirect, std::uint8_t LaneNumber,
                           TDateTime aDate, const tVidFileRec& aRec, bool WithBlobs) = 0;
  virtual bool RecordWrite(const TGrfIdt& Idt, const tVidFileRec& aRec, bool WithBlobs) = 0;
  virtual bool RecordExist(const TGrfIdt& Idt) = 0;
  virtual bool RecordExist(std::uint32_t Id) = 0;
  virtual bool RecordExist(const TStreetLap& Lap, tVideoDirect VideoDirect, std::uint8_t LaneNumber,
                           TDateTime aDate) = 0;
  virtual bool RecordExist(const TRoadLap& Lap, tVideoDirect VideoDirect, std::uint8_t LaneNumber,
                           TDateTime aDate) = 0;
  virtual bool RecordFind(const TStreetLap& Lap, tVideoDirect VideoDirect, std::uint8_t LaneNumber,
                          TDateTime aDate, tVidFileRec& aRec, bool WithBlobs) = 0;
  virtual bool RecordFind(const TRoadLap& Lap, tVideoDirect VideoDirect, std::uint8_t LaneNumber,
                          TDateTime aDate, tVidFileRec& aRec, bool WithBlobs) = 0;
  virtual bool RecordFind(const TGrfIdt& Idt, tVidFileRec& aRec, bool WithBlobs) = 0;
  virtual bool RecordFind(std::uint32_t Id, tVidFileRec& aRec, bool WithBlobs) = 0;
  // The row with only the named BLOB fields read.
  virtual bool RecordFind(std::uint32_t Id, tVidFileRec& aRec, const std::vector<std::string>& BlobFields) = 0;
  virtual bool RecordDelete(const TGrfIdt& Idt) = 0;
  virtual bool RecordDelete(std::uint32_t Id) = 0;
  virtual bool RecordDelete(const TStreetLap& Lap, tVideoDirect VideoDirect, std::uint8_t LaneNumber,
                            TDateTime aDate) = 0;
  // The rows of a lap (a street lap for ltStn, a road lap for ltRdn, packed as a street lap) in
  // the given directions (empty: both); none for another layer kind.
  virtual tVidFileRecs RecordsRead(const TStreetLap& Lap, std::uint8_t aLayer, tVideoDirects aDir,
                                   const std::string& aFilter, bool WithBlobs) = 0;
  virtual tVidFileRecs RecordsRead(const TGrfIdt& Idt, const std::string& aFilter, bool WithBlobs) = 0;
  virtual bool CalibrationWrite(const tVidFileRec& aRec, const TCalibrationRecs& Cal) = 0;
  virtual tVideoDirects GetLapDir(const TStreetLap& Lap, std::uint8_t aLayer) = 0;
  virtual TGrfIdt GetLapIdt(const TStreetLap& Lap, std::uint8_t aLayer) = 0;
  virtual bool ExistLap(const TStreetLap& Lap, std::uint8_t aLayer, tVideoDirect aDir) = 0;
  virtual bool ExistLap(const TStreetLap& Lap, std::uint8_t aLayer) = 0;
  virtual int VidRecordCount() = 0;
};

class TVidFile : public TJivFile, public virtual IVidFile {
public:
  using TJivFile::TJivFile;
  ~TVidFile() override;
  static TjivTableInfo TableInfo(const std::string& Desc);
  // The manager's table in Database of the session; created with Desc as its comment when missing
  // and CanCreate is set. Empty with Error set when it cannot be had.
  static Ref<IVidFile> Open(const Ref<IjivSession>& Session, const std::string& Database, const std::string& Table,
                            const std::string& Desc, TJivError& Error, bool CanCreate);

  using TJivFile::RecordDelete;
  using TJivFile::RecordRead;
  using TJivFile::RecordWrite;
  bool RecordWrite(std::uint32_t Id, const tVidFileRec& aRec, bool WithBlobs) override;
  bool RecordWrite(const TStreetLap& Lap, tVideoDirect VideoDirect, std::uint8_t LaneNumber, TDateTime aDate,
                   const tVidFileRec& aRec, bool WithBlobs) override;
  bool RecordWrite(const TRoadLap& Lap, tVideoDirect VideoDirect, std::uint8_t LaneNumber, TDateTime aDate,
                   const tVidFileRec& aRec, bool WithBlobs) override;
  bool RecordWrite(const TGrfIdt& Idt, const tVidFileRec& aRec, bool WithBlobs) override;
  bool RecordExist(const TGrfIdt& Idt) override;
  bool RecordExist(std::uint32_t Id) override;
  bool RecordExist(const TStreetLap& Lap, tVideoDirect VideoDirect, std::uint8_t LaneNumber, TDateTime aDate) override;
  bool RecordExist(const TRoadLap& Lap, tVideoDirect VideoDirect, std::uint8_t LaneNumber, TDateTime aDate) override;
  bool RecordFind(const TStreetLap& Lap, tVideoDirect VideoDirect, std::uint8_t LaneNumber, TDateTime aDate,
                  tVidFileRec& aRec, bool WithBlobs) override;
  bool RecordFind(const TRoadLap& Lap, tVideoDirect VideoDirect, std::uint8_t LaneNumber, TDateTime aDate,
                  tVidFileRec& aRec, bool WithBlobs) override;
  bool RecordFind(const TGrfIdt& Idt, tVidFileRec& aRec, bool WithBlobs) override;
  bool RecordFind(std::uint32_t Id, tVidFileRec& aRec, bool WithBlobs) override;
  bool RecordFind(std::uint32_t Id, tVidFileRec& aRec, const std::vector<std::string>& BlobFields) override;
  bool RecordDelete(const TGrfIdt& Idt) override;
  bool RecordDelete(std::uint32_t Id) override;
  bool RecordDelete(const TStreetLap& Lap, tVideoDirect VideoDirect, std::uint8_t LaneNumber,
                    TDateTime aDate) override;
  tVidFileRecs RecordsRead(const TStreetLap& Lap, std::uint8_t aLayer, tVideoDirects aDir,
                           const std::string& aFilter, bool WithBlobs) override;
  tVidFileRecs RecordsRead(const TGrfIdt& Idt, const std::string& aFilter, bool WithBlobs) override;
  bool CalibrationWrite(const tVidFileRec& aRec, const TCalibrationRecs& Cal) override;
  tVideoDirects GetLapDir(const TStreetLap& Lap, std::uint8_t aLayer) override;
  TGrfIdt GetLapIdt(const TStreetLap& Lap, std::uint8_t aLayer) override;
  bool ExistLap(const TStreetLap& Lap, std::uint8_t aLayer, tVideoDirect aDir) override;
  bool ExistLap(const TStreetLap& Lap, std::uint8_t aLayer) override;
  int VidRecordCount() override;
  void Close() override;

  // Restricts the rows read to those the filter expression admits (the lap browser's filter).
  bool LapFilterApply(const std::string& Definition) {
    return Table() && Table()->FilterApply("LapVid", Definition);
  }
  // Whether the last open converted a table of the older structure.
  bool Converted() const { return FConverted; }

protected:
  void StoredProcedure(const void* Rec, int FieldIndex, const std::string& FieldName, TjivValue& Value) override;

private:
  struct TKey;
  bool Seek(const char* Index, const TKey& Key, int FieldCount);
  bool WriteAt(bool Found, const tVidFileRec& aRec, bool WithBlobs, bool DeleteRange);
  bool Replaced(const std::function<bool()>& Body);
  bool ReadCurrent(tVidFileRec& aRec, bool WithBlobs);
  void Convert(const Ref<IjivDatabase>& Db);
  bool CalibrationPresent(std::uint32_t Id);
  Ref<IjivTable> FTmpTable;
  bool FTmpFailed = false;
  bool FConverted = false;
};

// A row of the table's record buffer as a list holds it (read without BLOBs).
tVidFileRec VidFileRecOf(const void* Rec);
// The current row of a data source over a video table, without BLOBs; false when none is read.
bool VidDataSourceRead(const Ref<IjivDataSource>& Source, tVidFileRec& aRec);

}  // namespace korvi
