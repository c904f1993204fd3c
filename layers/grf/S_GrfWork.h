#pragma once
// The work files of the vector layer: the stack of works whose top names the graphic file and
// the objects that the layer's commands act on. The base entry "select" follows the selection of
// the active file; a dialog or mode that works on one object of some file pushes an entry of its
// own around its work. The stack lives in the layer; what it asks of the layer, the selection
// and the application goes through IGrfWorkHost.

#include <cstdint>
#include <string>
#include <vector>

#include "base/T_Common.h"
#include "base/T_Coord.h"
#include "dbaccess/I_JIV.h"
#include "layers/grf/S_GRFFile.h"
#include "layers/grf/S_GRFFileCfg.h"
#include "layers/grf/I_SelectFile.h"
#include "objects/I_ObjServices.h"
#include "objects/T_GrfObject.h"
#include "rtl/DateTime.h"

namespace korvi {

class IGrfWorkHost {
public:
  virtual ~IGrfWorkHost() = default;
  // Whether the layer has a usable active file, and its table name.
  virtual bool IsActiveFile() = 0;
  virtual std::string ActiveTableName() = 0;
  // The layer's selection as it stands, and the same bound to the active file first.
  virtual Ref<ISelectFile> Selection() = 0;
  virtual Ref<ISelectFile> SelectFile() = 0;
  // The layer configuration's password and settings of an attached file (none when unlisted).
  virtual std::string FilePassword(const std::string& TableName) = 0;
  virtual Ref<IGrfFileCfg> FileCfg(const std::string& TableName) = 0;
  virtual std::string LayerDatabaseName() = 0;
  // A definition object (128 levels, 130 palette) of the table through the graphic-object cache.
  virtual Ref<IInterface> Definition(const TJivFullName& Table, TGrfKind Kind) = 0;
  virtual void RefreshControls() = 0;
  // Whether the application module is enabled (3: documents).
  virtual bool ModuleEnabled(int Module) = 0;
};

struct TWorkRec {
  std::string Name;
  std::string TableName;
  std::string Password;
  std::int32_t Count = 0;
  std::vector<std::uint16_t> Levels;
  TDroKinds Kinds = 0;
  TGrfIdt FirstIdt;
  Ref<IObjLevels> LevelObj;
  Ref<IObjPalette> PaletteObj;
  TDateTime LastUpdated = 0;
  bool ForceUpdate = false;
};
using TWorkArray = std::vector<TWorkRec>;

// The name of the base entry.
inline const std::string WorkSelectName = "select";
// The application module of documents, whose tables a work file may have.
constexpr int GrfWorkDocumentsModule = 3;

class TGrfWork {
public:
  explicit TGrfWork(IGrfWorkHost& Host) : FHost(Host) {}

  void WorkActivate(const std::string& WorkName, const std::string& TableName, const std::string& Password,
                    const TGrfIdt& Idt);
  void WorkDeactivate(const std::string& WorkName);
  void WorkClear();
  // The next refresh of a "select" top reads the selection again.
  void WorkUpdate();
  void WorkRefresh();
  bool IsWorkFile();
  // Each object Proc gets is made for that call and held by no reader afterwards: the caller
  // may keep it (the transformation's locking run does, with no copy).
  TReadResult WorkObjects(TProgressMode Progress, const std::string& ProgressCaption, const TGrfReadProc& Proc,
                          bool AllIfNothing);
  int WorkOutOfBounds(const TMapRectF& BoundRect);
  Ref<IjivDatabase> WorkDatabase();
  // The caller owns the opened file and closes it.
  Ref<IGrfFile> WorkFile(bool ShowMsg);

  std::int32_t WorkCount();
  TGrfIdt WorkFirstIdt();
  TDroKinds WorkKinds();
  std::vector<std::uint16_t> WorkLevels();
  bool WorkFileIsActive();
  TJivFullName WorkTable();
  std::string WorkDatabaseName() { return FHost.LayerDatabaseName(); }
  std::string WorkTableName();
  std::string WorkPassword();
  Ref<IGrfFileCfg> WorkFileCfg();
  Ref<IObjLevels> WorkLevelObj();
  Ref<IObjPalette> WorkPaletteObj();
  bool WorkAnyDocumelnt();

  // The stack, bottom first (for the tests and the layer's diagnostics).
  const TWorkArray& Works() const { return FWork; }

private:
  void FetchDefinitions(TWorkRec& Rec);
  // The object of a single-object work, or none (after the reason shown when ShowMsg).
  Ref<IGrfObject> ReadFirstObject(bool& FileFailed);

  IGrfWorkHost& FHost;
  TWorkArray FWork;
};

}  // namespace korvi
