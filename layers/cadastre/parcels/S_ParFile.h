#pragma once
// The parcel layer's label table ("Plot_Lst"): one record per parcel number of the parcel drawing
// with the point and style of its number's label and the register id of the parcel, found by
// parcel number, by register id, or by the labels inside a map rectangle.

#include <cstdint>
#include <functional>
#include <string>

#include "base/T_Coord.h"
#include "base/T_ISKN.h"
#include "dbaccess/tables/S_JIVFile.h"

namespace korvi {

enum TdpFontType : std::uint8_t { ftArial, ftTimes, ftCourier };

struct tPlotRec {
  tPlotID PlotID;
  std::string ISKN_ID;   // the register's parcel id, at most 30 characters; empty for none
  TMapCoordI Point;      // the label point in thousandths of a metre
  std::int32_t CharAscent = 0;  // millimetres
  float Rotation = 0;           // radians
  std::uint8_t FontStyle = 0;
  std::uint8_t FontType = ftArial;
  std::uint16_t Justify = 0;
};

extern const TjivFields PlotLstFields;
extern const TjivIndices PlotLstIndices;

using TPlotRecProc = std::function<void(const tPlotRec& Rec)>;

class IPARFile : public virtual IjivFile {
public:
  virtual bool RecordRead(const tPlotID& ID, tPlotRec& Rec) = 0;
  virtual bool RecordRead(tPlotRec& Rec) = 0;
  virtual bool RecordRead(const std::string& IsknId, tPlotRec& Rec) = 0;
  virtual bool RecordWrite(const tPlotRec& Rec) = 0;
  virtual bool RecordDelete(const tPlotID& ID) = 0;
  virtual bool RecordDelete(const std::string& IsknId) = 0;
  virtual bool RecordExist(const tPlotID& ID) = 0;
  virtual bool Next() = 0;
  virtual bool First() = 0;
  virtual std::string GetISKNID(const tPlotID& ID) = 0;
  // The labels inside the rectangle (corners in ascending order): 0 all read, 1 cancelled by the
  // user, 2 failed or no table.
  virtual int ReadRecords(bool ShowProgress, const std::string& ProgressCaption, const TPlotRecProc& Proc,
                          const TMapRectF& Rect) = 0;
};

class TParFile : public TJivFile, public virtual IPARFile {
public:
  using TJivFile::TJivFile;
  static TjivTableInfo TableInfo();
  static Ref<IPARFile> Attach(const std::string& Database, const std::string& Table);
  static Ref<IPARFile> Open(const std::string& Database, const std::string& Table, TjivTableOpenOptions Options,
                            TJivError& Error);

  using TJivFile::Clear;
  using TJivFile::RecordDelete;
  using TJivFile::RecordRead;
  using TJivFile::RecordWrite;
  using TJivFile::ReadRecords;
  bool RecordRead(const tPlotID& ID, tPlotRec& Rec) override;
  bool RecordRead(tPlotRec& Rec) override;
  bool RecordRead(const std::string& IsknId, tPlotRec& Rec) override;
  bool RecordWrite(const tPlotRec& Rec) override;
  bool RecordDelete(const tPlotID& ID) override;
  bool RecordDelete(const std::string& IsknId) override;
  bool RecordExist(const tPlotID& ID) override;
  bool Next() override;
  bool First() override;
  std::string GetISKNID(const tPlotID& ID) override;
  int ReadRecords(bool ShowProgress, const std::string& ProgressCaption, const TPlotRecProc& Proc,
                  const TMapRectF& Rect) override;
};

}  // namespace korvi
