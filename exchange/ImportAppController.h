#pragma once
// The complete import of another file of the same application into the vector layer's active
// file: the objects keep their identifiers, levels, Specif numbers and stamps and bring their
// records in the levels' databases, their documents, the levels and sections, the palette and the
// point, line and hatch definitions they refer to. An identifier the active file holds already is
// answered by the standing answer or by the collision dialog (overwrite, skip, add with a new
// number). The whole run is one step of the change archive, which undo removes whole, inside the
// application's action 38. A level on which the user may not import is refused with a warning.
//
// The users' information file beside a local source (same name, ".uif") is read only for a user
// who may open the system administration, and only after a question that names the file; anyone
// else gets a warning and the rest of the import.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/R_Conv.h"
#include "dbaccess/I_JIV.h"
#include "exchange/AppFileExchange.h"
#include "exchange/ImportController.h"
#include "exchange/T_ImportController.h"
#include "layers/grf/S_DbFile.h"
#include "layers/grf/appinterface/T_GrfAppInterface.h"
#include "objects/nonvisual/T_ObjLinkTable.h"
#include "ui/T_CollisionDlg.h"

namespace korvi {

class TDocumentLinkFile;

inline constexpr const char* ImportAppCaption = "Import aplikačních dat a grafiky";
inline constexpr const char* ImportAppCollisionCaption = "Import grafických objektů";
inline constexpr const char* ImportAppUsersInfoError = "Chyba při importu souboru uživatelů!";
inline constexpr const char* ImportAppUsersInfoRefused =
    "Informační soubor uživatelů nebyl importován: smí jej importovat jen uživatel s přístupem do administrace systému.";
inline constexpr const char* ImportAppUsersInfoQuestion = "Importovat informační soubor uživatelů <I>%s</I>?";
inline constexpr const char* ImportAppLevelRefused = "Do vrstvy %d nemáte právo importovat; její objekty se neimportují.";

// The users' information file of the program's application server, on the way in.
struct TUsersInfoImport {
  // The logged-in user may open the system administration.
  std::function<bool()> Allowed;
  // Reads the file into the server's users; false when it cannot.
  std::function<bool(const std::string& FileName)> Read;
};

class TImportAppController : public TActiveFileImportController {
public:
  // The active file of the vector layer: its database, table and password.
  TImportAppController(const std::string& aDatabaseName, const std::string& aTableName, const std::string& aPassword);
  ~TImportAppController() override;

  // ctLocalServer: SourceFileName is a file path; ctTCP: "database->table" of the server.
  TjivConnectionType SourceConnectionType() const { return FSourceConnectionType; }
  void SetSourceConnectionType(TjivConnectionType V) { FSourceConnectionType = V; }
  const std::string& SourcePassword() const { return FSourcePassword; }
  void SetSourcePassword(const std::string& V) { FSourcePassword = V; }
  bool ImportDocuments() const { return FImportDocuments; }
  void SetImportDocuments(bool V) { FImportDocuments = V; }
  bool ImportDefs() const { return FImportDefs; }
  void SetImportDefs(bool V) { FImportDefs = V; }
  const TByteSet& SelectedKinds() const { return FSelectedKinds; }
  void SetSelectedKinds(const TByteSet& V) { FSelectedKinds = V; }
  const std::vector<std::uint16_t>& SelectedLevels() const { return FSelectedLevels; }
  void SetSelectedLevels(const std::vector<std::uint16_t>& V) { FSelectedLevels = V; }
  TTriStateCollision GlobalCollision() const { return FGlobalCollision; }
  void SetGlobalCollision(TTriStateCollision V) { FGlobalCollision = V; }
  TTriStateCollision GlobalCollisionDef() const { return FGlobalCollisionDef; }
  void SetGlobalCollisionDef(TTriStateCollision V) { FGlobalCollisionDef = V; }

  std::string SourceSessionName();
  std::string SourceDatabaseName();
  std::string SourceTableName();
  // Opens the source (a graphic file of this application), asking for its password while it is
  // wrong; none with Error set when it cannot be had.
  Ref<IGrfFile> SourceFile(TJivError& Error);

  // The application whose hooks see the objects and records (the vector layer's by default).
  void SetAppInterface(const Ref<IGrfAppInterfaceEx>& App) { FApp = App; }
  void SetUsersInfo(TUsersInfoImport Value) { FUsersInfo = std::move(Value); }
  // The run (PerformProcessing calls it through DoImport).
  void Import();
  int WrittenCount() const { return FDestCount; }
  // The warning and error lines of the last run, as the progress log shows them.
  const std::vector<std::string>& Messages() const { return FMessages; }

  void LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  void SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;

protected:
  void DoImport() override { Import(); }
  // The collision dialog (tests answer it).
  virtual TCollisionSolution AskCollision(const std::string& TableName, const std::string& Text);
  // A yes/no question (whether to stop, whether to read the users' file).
  virtual bool AskYes(const std::string& Text);
  // The error box of the run.
  virtual void ShowError(const std::string& Text);

private:
  struct TDefFileRec {
    std::string TableName;
    Ref<IGrfFile> GrfFile;
    TGrfIdtCache Idts;
    TCollisionSolution Collision = csNone;
  };

  Ref<IGrfAppInterfaceEx> App();
  void Warn(const std::string& Text);
  void Error(const std::string& Text);
  TjivTableOpenOptions SourceOptions() const;
  bool PrepareDocuments();
  void ImportUsersInfo();
  void ImportLevels();
  void ImportPalette();
  void ImportObject(const Ref<IGrfObject>& Obj);
  void ImportRecord(const Ref<IGrfObject>& Copy, const TGrfIdt& OldIdt, std::string& Msg);
  void ImportDef(TGrfKind Kind, std::string& Link, std::int32_t& Number, bool& Abort);
  Ref<IGrfFile> SourceDefFile(const std::string& Database, const std::string& Table);
  TDefFileRec* DestDefFile(const std::string& Table);
  Ref<IDbFile> SourceDbFile(std::uint16_t Level, std::string& Msg);
  Ref<IDbFile> DestDbFile(std::uint16_t Level, std::string& Msg);
  std::int32_t NewNumber(const Ref<IGrfFile>& File, const TGrfIdt& Idt);
  void ReleaseRun();

  TCollisionSolution FCollision = csNone;
  Ref<IGrfFile> FSourceFile;
  std::vector<std::pair<std::string, Ref<IGrfFile>>> FSourceDefFiles;
  std::vector<TDefFileRec> FDestDefFiles;
  std::vector<TCacheLevelDbFileRec> FSourceDbFiles, FDestDbFiles;
  Ref<TDocumentLinkFile> FSourceDocumentFile, FDestDocumentFile;
  Ref<INVLinkTable> FSourceObjLinkTable, FDestObjLinkTable;
  TPalette FSourcePalette, FDestPalette;
  int FDestCount = 0;
  TjivConnectionType FSourceConnectionType = ctLocalServer;
  std::string FSourcePassword;
  bool FImportDocuments = true;
  bool FImportDefs = true;
  TByteSet FSelectedKinds;
  std::vector<std::uint16_t> FSelectedLevels;
  TTriStateCollision FGlobalCollision = gcsRequest;
  TTriStateCollision FGlobalCollisionDef = gcsRequest;

  Ref<IGrfAppInterfaceEx> FApp;
  TUsersInfoImport FUsersInfo;
  std::vector<std::string> FMessages;
};

}  // namespace korvi
