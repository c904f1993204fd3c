#pragma once
// The shapefile export: the objects of an application file (all or the selected ones) into
// shapefiles with their dBase attribute tables, points, lines and areas in files of their own,
// with export by levels one set of files per level. Every object is checked first (kind against
// shape type, empty geometry, vertex counts, crossing rings of areas); an object refused is a
// warning line of the progress log and the run goes on.
//
// Every shapefile gets a ".prj" of its coordinate system. Shapes and rows stay in step: every
// appended shape gets a row of its identifier in the attribute table; when the table cannot take
// a full row, a row of the standard fields only is written with a warning.

#include <array>
#include <string>
#include <vector>

#include "exchange/ExportController.h"
#include "exchange/shapefile/T_ShpFile.h"
#include "layers/grf/appinterface/T_GrfAppInterface.h"

namespace korvi {

class IExportShpController : public virtual IExportController {
public:
  virtual bool ExportByLevels() = 0;
  virtual void SetExportByLevels(bool Value) = 0;
  virtual TCoordType CoordType() = 0;
  virtual void SetCoordType(TCoordType Value) = 0;
  virtual bool IgnoreCrossingArea() = 0;
  virtual void SetIgnoreCrossingArea(bool Value) = 0;
  virtual tCodePageShp CodePage() = 0;
  virtual void SetCodePage(tCodePageShp Value) = 0;
};

struct TCacheShpFileRec {
  std::uint16_t Level = 0;
  Ref<IShpFile> ShpFile;  // none when the file failed to open
};
struct TCacheShpDbFileRec {
  std::uint16_t Level = 0;
  Ref<IShpDbFile> ShpDbFile;
};
struct TCacheDbFileRec {
  std::uint16_t Level = 0;
  Ref<IDbFile> DbFile;  // none when the level has no database or it failed to open
};

class TExportShpController : public TExportController, public virtual IExportShpController {
public:
  // Opens the source file; finds or adds the dBase session (raising EMsg when it cannot).
  TExportShpController(const std::string& aDatabaseName, const std::string& aTableName, const std::string& aPassword);
  ~TExportShpController() override;

  bool ExportByLevels() override { return FExportByLevels; }
  void SetExportByLevels(bool Value) override { FExportByLevels = Value; }
  TCoordType CoordType() override { return FCoordType; }
  void SetCoordType(TCoordType Value) override { FCoordType = Value; }
  bool IgnoreCrossingArea() override { return FIgnoreCrossingArea; }
  void SetIgnoreCrossingArea(bool Value) override { FIgnoreCrossingArea = Value; }
  tCodePageShp CodePage() override { return FCodePage; }
  void SetCodePage(tCodePageShp Value) override { FCodePage = Value; }

  void LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  void SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;

  // The destination without its extension, "_point", "_polyline" or "_polygon", "_" and the
  // level unless it is 0, then ".dbf" for the table or ".shp".
  virtual std::string MakeDestFileName(TShpFileType FileType, std::uint16_t Level, bool DbFile);
  // False with the reason in Msg for an object the file cannot take; a crossing area passes
  // with its message when crossings are to be ignored.
  virtual bool CheckObject(const Ref<IGrfObject>& Obj, const Ref<IShpElement>& Shape, const Ref<IShpFile>& Dest,
                           std::string& Msg);
  bool GetDestShpFile(TShpKind Kind, std::uint16_t Level, Ref<IShpFile>& File, std::string& Msg);
  bool GetDestDbFile(TShpKind Kind, std::uint16_t Level, Ref<IShpDbFile>& File, std::string& Msg);
  // The source file's table of the level's primary database, cached per level (also a missing one).
  bool GetSourceDbFile(std::uint16_t Level, std::string& Msg, Ref<IDbFile>& File);

  // The application that defines and fills the rows' own fields; without one the vector layer's.
  void SetAppInterface(const Ref<IGrfAppInterfaceEx>& App) { FApp = App; }

  void PerformProcessing() override;

  const std::string& SessionName() const { return FBDESessionName; }
  // The warnings of the last run, as the progress log shows them.
  const std::vector<std::string>& Warnings() const { return FWarnings; }

protected:
  void SaveObjectCallBack(const Ref<IGrfObject>& Obj) override;
  std::string FinishProcessing() override;

private:
  std::uint16_t FileLevel(std::uint16_t Level) const { return FExportByLevels ? Level : 0; }
  // Writes the row of an object; Refused is set when the application's hook answered no row.
  bool WriteRow(const Ref<IShpDbFile>& Db, TShpKind Kind, const Ref<IGrfObject>& Obj, bool StandardOnly,
                bool& Refused);
  Ref<IGrfAppInterfaceEx> App();
  void Warn(const std::string& Text);

  std::vector<std::string> FWarnings;

  std::array<std::vector<TCacheShpFileRec>, 3> FDestFiles;
  std::array<std::vector<TCacheShpDbFileRec>, 3> FDestdBFiles;
  std::vector<TCacheDbFileRec> FSourceDbFiles;
  Ref<IDbFile> FSourceDbFile;
  std::uint16_t FSourceLevel = 0;
  bool FSourceLooked = false;
  Ref<IGrfAppInterfaceEx> FApp;
  std::string FBDESessionName;
  bool FExportByLevels = false;
  TCoordType FCoordType = ctJTSK;
  bool FIgnoreCrossingArea = false;
  tCodePageShp FCodePage = cpLatin2;
};

}  // namespace korvi
