#pragma once
// What the two imports from another application file into the vector layer's active file share:
// the source (a local file by its path, or "database->table" of the server) opened with its
// password asked again while it is wrong, the filter of the kinds and levels to read, the summary
// of a run, and the import of the point, line and hatch definitions the objects refer to. A
// definition is read once a run: the identifier cache of the file it goes to keeps the number it
// got there, and the answer to a definition that file holds already stands for that file as the
// user gave it (once, or for all). A definition inserted under a new number takes the number from
// the file it is written to. A definition of another database stays where it is: only its link
// comes along.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/R_Conv.h"
#include "dbaccess/I_JIV.h"
#include "exchange/AppFileExchange.h"
#include "exchange/ImportController.h"
#include "exchange/T_ImportController.h"
#include "layers/grf/appinterface/T_GrfAppInterface.h"
#include "objects/nonvisual/T_ObjLinkTable.h"
#include "ui/T_CollisionDlg.h"

namespace korvi {

inline constexpr const char* AppFileImportCollisionCaption = "Import grafických objektů";
inline constexpr const char* AppFileImportLevelRefused = "Do vrstvy %d nemáte právo importovat; její objekty se neimportují.";

class TAppFileImportController : public TActiveFileImportController {
public:
  // The active file of the vector layer: its database, table and password.
  TAppFileImportController(const std::string& aDatabaseName, const std::string& aTableName,
                           const std::string& aPassword);
  ~TAppFileImportController() override;

  // ctLocalServer: SourceFileName is a file path; ctTCP: "database->table" of the server.
  TjivConnectionType SourceConnectionType() const { return FSourceConnectionType; }
  void SetSourceConnectionType(TjivConnectionType V) { FSourceConnectionType = V; }
  const std::string& SourcePassword() const { return FSourcePassword; }
  void SetSourcePassword(const std::string& V) { FSourcePassword = V; }
  bool ImportDefs() const { return FImportDefs; }
  void SetImportDefs(bool V) { FImportDefs = V; }
  const TByteSet& SelectedKinds() const { return FSelectedKinds; }
  void SetSelectedKinds(const TByteSet& V) { FSelectedKinds = V; }
  const std::vector<std::uint16_t>& SelectedLevels() const { return FSelectedLevels; }
  void SetSelectedLevels(const std::vector<std::uint16_t>& V) { FSelectedLevels = V; }
  TTriStateCollision GlobalCollisionDef() const { return FGlobalCollisionDef; }
  void SetGlobalCollisionDef(TTriStateCollision V) { FGlobalCollisionDef = V; }

  std::string SourceSessionName();
  std::string SourceDatabaseName();
  std::string SourceTableName();
  // Opens the source, asking for its password while it is wrong; none with Error set when it
  // cannot be had.
  Ref<IGrfFile> SourceFile(TJivError& Error);

  // The application whose hooks see the objects and records (the vector layer's by default).
  void SetAppInterface(const Ref<IGrfAppInterfaceEx>& App) { FApp = App; }
  // The run (PerformProcessing calls it through DoImport).
  virtual void Import() = 0;
  int WrittenCount() const { return FDestCount; }
  // The warning and error lines of the last run, as the progress log shows them.
  const std::vector<std::string>& Messages() const { return FMessages; }

protected:
  void DoImport() override { Import(); }
  // The collision dialog (tests answer it).
  virtual TCollisionSolution AskCollision(const std::string& TableName, const std::string& Text);
  // A yes/no question.
  virtual bool AskYes(const std::string& Text);
  // The error box of the run.
  virtual void ShowError(const std::string& Text);
  // The options the source is opened with.
  virtual TjivTableOpenOptions SourceOptions() const = 0;

  Ref<IGrfAppInterfaceEx> App();
  void Warn(const std::string& Text);
  void Error(const std::string& Text);
  // A number of File free for the identifier's kind, level and Specif by the run's method; 0
  // with an error line when none can be given.
  std::int32_t NewNumber(const Ref<IGrfFile>& File, const TGrfIdt& Idt);
  // The destination holds an object of the copy's identifier: Answer (asked again when it says
  // so) decides. True when the copy is to be written (under a new number, told to the
  // application, or over the object); false when it is skipped, no number is free or the run
  // stops.
  bool SettleObjectCollision(const Ref<IGrfObject>& Copy, TCollisionSolution& Answer);
  // The selected levels, each once, without those the user may not import on (a warning each;
  // DestLevel names the level of the active file a source level goes to).
  std::vector<int> PermittedLevels(TDBAction Action, const std::function<std::uint16_t(std::uint16_t)>& DestLevel);
  // The read of the selected kinds on Levels: "(Kind<128)and(Kind in (...))and(Level in (...))".
  std::string ObjectFilter(const std::vector<int>& Levels) const;
  std::vector<int> SelectedKindNumbers() const;
  // The end of the walk: the link table written, the summary said.
  void FinishRun(TReadResult Result);
  // The settings both keep: the source, kinds, levels, definitions and their answer, numbering.
  void LoadSourceConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& S);
  void SaveSourceConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& S);

  // The definitions of a run: the caches start empty with the source, its link table (and the
  // style file's) and the active file's link table.
  void StartDefinitions();
  // One definition an object refers to (ChangeDefs's call); FromStyles: the object's look came
  // from the source's style file, whose links and own definitions it refers to then.
  void ImportDef(TGrfKind Kind, std::string& Link, std::int32_t& Number, bool& Abort, bool FromStyles);
  // The definitions an object refers to, taken along; false when the user stopped the run there.
  bool ImportObjectDefs(const Ref<IGrfObject>& Copy, bool FromStyles);
  void ReleaseDefinitions();

  Ref<IGrfFile> FSourceFile;
  Ref<INVLinkTable> FSourceObjLinkTable, FDestObjLinkTable, FStyleObjLinkTable;
  int FDestCount = 0;
  TjivConnectionType FSourceConnectionType = ctLocalServer;
  std::string FSourcePassword;
  bool FImportDefs = true;
  TByteSet FSelectedKinds;
  std::vector<std::uint16_t> FSelectedLevels;
  TTriStateCollision FGlobalCollisionDef = gcsRequest;
  std::vector<std::string> FMessages;

private:
  struct TDefFileRec {
    std::string TableName;
    Ref<IGrfFile> GrfFile;
    TGrfIdtCache Idts;
    TCollisionSolution Collision = csNone;
  };
  Ref<IGrfFile> SourceDefFile(const std::string& Database, const std::string& Table);
  TDefFileRec* DestDefFile(const std::string& Table);

  std::vector<std::pair<std::string, Ref<IGrfFile>>> FSourceDefFiles;
  std::vector<TDefFileRec> FDestDefFiles;
  Ref<IGrfAppInterfaceEx> FApp;
};

}  // namespace korvi
