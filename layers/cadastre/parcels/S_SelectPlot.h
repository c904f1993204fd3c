#pragma once
// The user's parcel selection: a small in-memory table of the engine in the database of the parcel
// objects, one row per selected parcel (its area object's number, register id, parcel number,
// kind of numbering and extent). It is opened by the first insert and discarded when closed or
// found empty; stored selections are ordinary tables of the same definition ("_SPLOT_" + name),
// loaded back alone or combined with the current one by one SQL statement each.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/T_Coord.h"
#include "base/T_ISKN.h"
#include "dbaccess/I_JIV.h"
#include "layers/grf/S_GRFFile.h"
#include "selection/Dlg_SelectByPlot.h"

namespace korvi {

struct tSelectPlotRec {
  std::int32_t Id = 0;
  tSelPlotID SelPlot;
  tDruhCislovaniPar KindNum = dcNone;
  TMapRectI Rect{};  // thousandths of a metre; all zero: unknown
};

extern const TjivFields SelectPlotFields;
extern const TjivIndices SelectPlotIndices;
TjivTableInfo SelectPlotTableInfo();
inline const char* const StoredSelectPlotPrefix = "_SPLOT_";

// Stop ends the reading.
using TSelePlotReadProc = std::function<void(const Ref<IGrfObject>& Obj, bool& Stop)>;

class tSelectPlotFile : public virtual ISelectPlotFile {
public:
  // Where the selection lives: the parcel database and the parcel object table in it.
  struct TSite {
    std::function<std::string()> Database;
    std::function<Ref<IGrfFile>()> ObjFile;
    std::function<std::uint32_t()> MaxPlots;
  };
  explicit tSelectPlotFile(TSite Site);
  ~tSelectPlotFile() override;

  std::string GetTableName();
  std::string GetDatabaseName();
  TDateTime LastUpdated() const { return FLastUpdated; }
  // The reason of the last failure; reading it forgets it.
  std::string LastErr();
  Ref<IjivTable> GetFile() { return FFile; }
  bool IsOpen() const { return FFile != nullptr; }

  int Count() override;
  void Clear();
  bool Empty();
  bool Insert(const tSelectPlotRec& Rec);
  // The register parcel of the id, linked to its area object.
  bool Insert(const std::string& IsknId);
  // The register's land-register parcel of the number and kind of numbering.
  bool Insert(const tPlotID& Plot, tDruhCislovaniPar KindNum);
  void Delete(const std::string& IsknId);
  bool ReadRecord(const std::string& IsknId, tSelectPlotRec& Rec);
  bool Exists(std::int32_t Number);
  bool Exists(const std::string& IsknId);
  // Any kind of numbering.
  bool Exists(const tPlotID& Plot);
  // The selected parcels' area objects whose extent meets the rectangle (every one for an empty
  // rectangle): 0 done (also when stopped), 2 failed.
  int ReadObjectsRect(const TSelePlotReadProc& CallBack, const TMapRectF& Rect);
  // The selection becomes the stored table's rows; is joined by those not selected yet; or keeps
  // only those the stored table has (Removed: the object numbers that left).
  bool Assign(const std::string& TableName);
  bool Integration(const std::string& TableName);
  bool Intersection(const std::string& TableName, std::vector<std::int32_t>& Removed);
  // All selected object numbers, in the table's order.
  std::vector<std::int32_t> Numbers();

  bool Open();
  void Close();
  TMapRectI ObjectRect(std::int32_t Number);
  bool ExecSql(const std::string& Sql);

private:
  bool ReadNumbers(std::vector<std::int32_t>& Out);
  bool RegisterInsert(const tPar& Par, const std::string& IsknId, const tPlotID& Plot, tDruhCislovaniPar Kind);

  TSite FSite;
  Ref<IjivTable> FFile;
  Ref<IGrfFile> FParObjFile;
  std::string FDatabase;
  TDateTime FLastUpdated = 0;
  std::string FLastErr;
};

// The register's parcel by its id, or by its number and kind of numbering in the land register;
// the register's table is closed again either way.
bool ReadRegisterParcel(const std::string& IsknId, tPar& Par);
bool ReadRegisterParcel(const tPlotID& Plot, tDruhCislovaniPar Kind, tPar& Par);

}  // namespace korvi
