#pragma once
// The DGN export: the objects of an application file written into a two-dimensional design file
// with its colour table and level names, each graphic level on the DGN level the user chose.
// Only levels on which the application permits the DGN export are offered and written. The
// options lie in the wizard's "\Controller" subsection beside the base's.
//
// With the database linkage each linked object's element carries its link value, and its row lies
// in its level table beside the design file with the catalogue "MSCATLOG.DBF" (TDgnDbLink); the
// application names the tables, the entity numbers and its own fields.
//
// Not here yet: the export in the active map window's drawing order; the option is kept and
// stored, and the run writes in the file's order.

#include <map>
#include <memory>
#include <string>

#include "exchange/DgnDbLink.h"
#include "exchange/ExportController.h"
#include "exchange/dgn/DgnWrite.h"
#include "layers/grf/S_DbFile.h"
#include "layers/grf/appinterface/T_GrfAppTypes.h"

namespace korvi {

// The warning when no level is left to export.
inline constexpr const char* DgnNoLevelsText = "Nenalezeny žádné objekty pro export";

class TExportDGNController : public TExportController {
public:
  TExportDGNController(const std::string& aDatabaseName, const std::string& aTableName, const std::string& aPassword);
  ~TExportDGNController() override;

  bool DrawByWindow() const { return FDrawByWindow; }
  void SetDrawByWindow(bool V) { FDrawByWindow = V; }
  const TLevelLinks& LevelLinks() const { return FLevelLinks; }
  void SetLevelLinks(const TLevelLinks& V) { FLevelLinks = V; }
  TCoordKind CoordKind() const { return FCoordKind; }
  void SetCoordKind(TCoordKind V) { FCoordKind = V; }
  std::uint32_t BackgroundColor() const { return FBackgroundColor; }
  void SetBackgroundColor(std::uint32_t V) { FBackgroundColor = V; }
  const std::string& SubDirDb() const { return FSubDirDb; }
  void SetSubDirDb(const std::string& V) { FSubDirDb = V; }
  bool MakeIdxFile() const { return FMakeIdxFile; }
  void SetMakeIdxFile(bool V) { FMakeIdxFile = V; }
  const TMSCatlog& MSCatlog() const { return FMSCatlog; }
  void SetMSCatlog(const TMSCatlog& V) { FMSCatlog = V; }
  bool ObjToCell() const { return FObjToCell; }
  void SetObjToCell(bool V) { FObjToCell = V; }
  bool PointToCell() const { return FPointToCell; }
  void SetPointToCell(bool V) { FPointToCell = V; }
  bool DashToCell() const { return FDashToCell; }
  void SetDashToCell(bool V) { FDashToCell = V; }
  bool HatchToCell() const { return FHatchToCell; }
  void SetHatchToCell(bool V) { FHatchToCell = V; }
  bool Wireframe() const { return FWireframe; }
  void SetWireframe(bool V) { FWireframe = V; }
  double Scale() const { return FScale; }
  void SetScale(double V) { FScale = V; }
  double HeightKoefTxt() const { return FHeightKoefTxt; }
  void SetHeightKoefTxt(double V) { FHeightKoefTxt = V; }
  double WidthKoefTxt() const { return FWidthKoefTxt; }
  void SetWidthKoefTxt(double V) { FWidthKoefTxt = V; }
  double MoveYKoefTxt() const { return FMoveYKoefTxt; }
  void SetMoveYKoefTxt(double V) { FMoveYKoefTxt = V; }
  double MoveXKoefTxt() const { return FMoveXKoefTxt; }
  void SetMoveXKoefTxt(double V) { FMoveXKoefTxt = V; }
  bool ExportLabel() const { return FExportLabel; }
  void SetExportLabel(bool V) { FExportLabel = V; }
  tDgnFont FontTxt() const { return FFontTxt; }
  void SetFontTxt(tDgnFont V) { FFontTxt = V; }
  // Objects are linked only when the application allows database links as well.
  bool MakeDbLink() const { return FMakeDbLink; }
  void SetMakeDbLink(bool V) { FMakeDbLink = V; }

  // The links of the exported levels (the selection's levels or all levels of the file, those on
  // which the DGN export is permitted), sorted by number, each on DGN level 0 until the wizard
  // sets it; false with the warning when none is left.
  bool LoadGrfLevels();
  // The catalogue of the linked databases: one entry a level link the application accepts for
  // the export (its table the source's name with the suffix of the level's primary database, or
  // "_Lv" and the level without one), numbered from 1.
  bool LoadMsCatlog();

  // What the linkage asks of the application: whether it links at all, the table name and entity
  // number of an object, the fields of its level tables and their values.
  struct TLinkHooks {
    bool AppMakeDbLink = false;
    TGetTblName TblName;
    TGetEntityNum EntityNum;
    TAddStructTbl AddStructTbl;
    TDgnAddDbData AddDbData;
  };
  // Tests hand their own; without them the run takes the application interface's.
  void SetLinkHooks(TLinkHooks Value) {
    FLinkHooks = std::move(Value);
    FLinkHooksSet = true;
  }
  // The linkage of the last run (its session and database), while the controller lives.
  const TDgnDbLink* DbLink() const { return FDbLink.get(); }

  void PerformProcessing() override;
  void LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  void SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;

  // The drawing configuration the objects are written with (the vector layer's for the source).
  TGrfDrawCfg& DrawCfg() { return FDrawCfg; }

protected:
  void SaveObjectCallBack(const Ref<IGrfObject>& Obj) override;
  // The warning box (tests catch it).
  virtual void ShowWarning(const std::string& Text);
  // The question whether to go on without links when the catalogue cannot be made.
  virtual bool AskGoOnWithoutLinks(const std::string& Text);
  // The writer's AddDbData: the application's fields of an object's row from its record in the
  // level's primary database.
  virtual void FillDbRecord(const Ref<IjivDataSource>& Table, const Ref<IGrfObject>& Obj, void* Rec);

private:
  std::string LevelKeyPrefix();

  bool FDrawByWindow = false;
  TLevelLinks FLevelLinks;
  TCoordKind FCoordKind = ckPositive;
  std::uint32_t FBackgroundColor = 0xFFFFFFFF;
  std::string FSubDirDb = "Database";
  bool FMakeIdxFile = true;
  TMSCatlog FMSCatlog;
  std::string FPassword;
  bool FObjToCell = false;
  bool FPointToCell = false;
  bool FDashToCell = false;
  bool FHatchToCell = false;
  bool FWireframe = false;
  double FScale = 200;
  double FHeightKoefTxt = 0.75;
  double FWidthKoefTxt = 0.5;
  double FMoveYKoefTxt = 0.1;
  double FMoveXKoefTxt = 0.1;
  bool FExportLabel = false;
  tDgnFont FFontTxt = dfSTANDARD;
  bool FMakeDbLink = true;
  TGrfDrawCfg FDrawCfg;
  // The database parts of the levels' primary databases, opened once a level (none: it has none).
  std::map<std::uint16_t, Ref<IDbFile>> FSourceDbFiles;
  std::unique_ptr<tDgnWriter> FDgnWriter;
  std::unique_ptr<TDgnDbLink> FDbLink;
  TLinkHooks FLinkHooks;
  bool FLinkHooksSet = false;
  bool FLinkPending = false;
  tDbLinkParam FLink;

  Ref<IDbFile> LevelDbFile(std::uint16_t Level);
};

}  // namespace korvi
