#pragma once
// The special import of one customer's greenery passport (Lomnov): a set of shapefiles with their
// dBase attribute tables, one file per greenery level chosen by the file's name. Every shape
// becomes an object of the work file with its record in the table of its level; some attribute
// values add slopes, the shrub group of a stand, hedges and flower beds. The whole run is one step
// of the change archive; its course and failures are lines of the shared progress log.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/T_Common.h"
#include "greenery/Korvi_S_DbFile.h"
#include "greenery/maintenance/T_SpImportTaxon.h"
#include "layers/grf/S_GRFFile.h"
#include "exchange/shapefile/T_ShpElement.h"
#include "objects/T_GrfObject.h"
#include "rtl/DateTime.h"

namespace korvi {

class TDbf;

// The text choices of the import dialog, in its list's order (-1: none chosen).
enum TSpTextEncoding : int { steNone = -1, steWin1250 = 0, steLatin2 = 1, steUtf8 = 2, steAnsi = 3, steIgnore = 4 };

// The greenery level a source file feeds, by its base name in capitals; 0 for any other name.
std::uint16_t SpImportLevelOfFile(const std::string& FileName);

// The street place of an object: the street's number and the section's two crossings.
struct TSpStreetPlace {
  std::int32_t Street = 0, Crossing1 = 0, Crossing2 = 0;
};

// What the run asks of the program; an unset member is a part the program does not have (no
// district, cadastral or street layer: those records keep 0).
struct TSpImportSite {
  std::function<Ref<IGrfFile>()> WorkFile;
  // The table of a level in the work file, created when missing; none when it cannot be had.
  std::function<Ref<IKorviGrfDbFile>(std::uint16_t Level)> LevelDb;
  std::function<std::string()> LastError;
  std::function<void(const std::string& Caption, const std::string& Database)> ArchiveBegin;
  std::function<void()> ArchiveEnd;
  std::function<TDateTime()> ServerTime;
  std::function<std::int32_t()> ActiveUser;
  // The text of a code of an application code book ("" when it has none).
  std::function<std::string(const std::string& CodeBook, std::int64_t Code)> CodeText;
  // The question about a file without its attribute table (false: skip the file).
  std::function<bool(const std::string& Question)> Ask;
  std::function<std::int32_t(const Ref<IGrfObject>& Obj)> LocateDistrict;
  std::function<std::int32_t(const Ref<IGrfObject>& Obj)> LocateCadaster;
  std::function<bool(const Ref<IGrfObject>& Obj, TSpStreetPlace& Place)> FindStreet;
  TSpTaxonResolver::TOpener Taxa;
};

// The program's answers, set by the greenery's log-in from the vector layer of the registry.
std::function<TSpImportSite()>& SpImportProgramSite();

class TSpImportRun {
public:
  explicit TSpImportRun(TSpImportSite Site);
  ~TSpImportRun();

  // Imports the files in their order; Total is the number of files the dialog lists (the
  // progress counts them, marked or not).
  void ImportFiles(const std::vector<std::string>& Files, int Total, TSpTextEncoding Encoding, TCoordType Coord);

  std::int32_t FPocet = 0;         // shapes of the current file given a main object
  std::int32_t FPocetObjektu = 0;  // records written in the run (without slopes)
  std::int32_t FPocetSvaz = 0;     // slope records written in the run
  // The run's log lines as the progress got them (errors marked "E: ", warnings "W: ").
  std::vector<std::string> Log;

private:
  struct TShape;
  void ImportFile(const std::string& FileName);
  void ImportShape(const Ref<IGrfObject>& Obj, int Index);
  void ReadAttributes(TShape& S, std::vector<std::uint8_t>& Rec);
  bool Place(TShape& S, const Ref<IGrfObject>& Obj, std::uint16_t Level, std::vector<std::uint8_t>& Rec,
             const Ref<IKorviGrfDbFile>& Db, bool Street, bool Area, bool Numbered);
  void CreateDerived(TShape& S, std::uint16_t Level, std::vector<std::uint8_t>& Rec);
  Ref<IKorviGrfDbFile> LevelDb(std::uint16_t Level, Ref<IKorviGrfDbFile>& Slot);
  bool FindArea(const Ref<IGrfObject>& Obj, std::int32_t& Oblast, std::int32_t& Spravce, std::int32_t& Udrzovatel,
                std::int32_t& Trida);
  void StyleAndLabel(const Ref<IGrfObject>& Obj, std::uint16_t Level, const std::uint8_t* Rec);
  // The current row's value of the table's first field of the name (Found: the table has one).
  std::string Field(std::string_view Name, bool& Found);
  // The current row's value of a field, trimmed and decoded; read from the row once a shape.
  std::string FieldValue(std::size_t Index);
  std::string Recode(const std::string& Value);
  // The writes go in transactions of some shapes each (the work file's database, and a level
  // table's when it is another): each shape committed on its own made the run wait on the disk.
  void ChunkJoin(const Ref<IjivFile>& File);
  void ChunkShape();
  void ChunkEnd();
  void Msg(const std::string& Text);
  void Err(const std::string& Text);
  void Warn(const std::string& Text);

  TSpImportSite FSite;
  TSpTaxonResolver FTaxa;
  TSpTextEncoding FEncoding = steNone;
  TCoordType FCoordType = ctJTSK;
  Ref<IGrfFile> FDestGrf;
  TDbf* FShpDbTable = nullptr;
  std::uint16_t FLev = 0;
  Ref<IKorviGrfDbFile> FDestDbFile, FdestSvzDbFile, FdestSkpKerDbFile, FdestZivePlotyDbFile, FDestIntPlochyDbFile,
      FDestOblDbFile;
  std::string FFileName;
  std::vector<std::string> FFieldNames;
  std::vector<std::optional<std::string>> FRowValues;  // the current row's values read so far
  std::vector<Ref<IjivDatabase>> FChunkDbs;
  int FInChunk = 0;
  std::int32_t FChunkObjekty = 0, FChunkSvaz = 0;
};

}  // namespace korvi
