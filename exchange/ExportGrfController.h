#pragma once
// The export of graphic objects into another application file: a local file of the embedded
// database engine chosen by its path (the folder is the database, the name without extension the
// table). Before the objects it copies the file's levels, colour palette and definition-file link
// table; with every object it carries its database record, its document links, the styles it uses
// (into "Styles" beside the destination) and the point, line and hatch definitions it refers to
// (its own ones into the destination, linked ones into the files their links name, beside it, the
// destination's links then leading to those copies), so that the file holds what its objects need.
// An identifier the destination holds already is answered by the wizard's standing answer or by
// the collision dialog; "Přečíslovat" gives the object the number one above the highest of its
// kind, level and Specif in the destination, and its record and documents follow it.
//
// The problems of one object are one warning line of the progress log and the run goes on. The
// users' information file (".uif" beside the destination) is written only for a user who may open
// the system administration; anyone else gets a warning and the rest of the export.

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "exchange/AppFileExchange.h"
#include "exchange/ExportController.h"
#include "layers/grf/S_DbFile.h"
#include "layers/grf/appinterface/T_GrfAppInterface.h"
#include "objects/nonvisual/T_ObjLinkTable.h"
#include "objects/nonvisual/T_ObjStyles.h"
#include "objects/nonvisual/T_ObjThemes.h"
#include "ui/R_Progress.h"
#include "ui/T_CollisionDlg.h"

namespace korvi {

class TDocumentLinkFile;

class IExportGrfController : public virtual IExportController {
public:
  virtual std::string DestDatabaseName() = 0;
  virtual std::string DestTableName() = 0;
  virtual std::string DestPassword() = 0;
  virtual void SetDestPassword(const std::string& Value) = 0;
  // Kept in the settings only: the run takes the definitions' files from their links.
  virtual bool ExportDefFiles() = 0;
  virtual void SetExportDefFiles(bool Value) = 0;
  virtual bool ExportInternalDB() = 0;
  virtual void SetExportInternalDB(bool Value) = 0;
  virtual bool ExportDocuments() = 0;
  virtual void SetExportDocuments(bool Value) = 0;
  virtual bool ExportUserInfoFile() = 0;
  virtual void SetExportUserInfoFile(bool Value) = 0;
  virtual TTriStateCollision GlobalCollision() = 0;
  virtual void SetGlobalCollision(TTriStateCollision Value) = 0;
  // The destination, opened (created when missing) for the current name; none with Error set
  // when it cannot be had.
  virtual Ref<IGrfFile> GetDestFile(TJivError& Error) = 0;
};

// The session of the local engine, in which a file chosen by its path is opened: the default
// session when it is a local one, else another local session of the manager, else one added
// under the name "local". Empty without a database manager.
std::string GrfLocalSessionName();

// The users' information file of the program's application server.
struct TUsersInfoExport {
  // The logged-in user may open the system administration.
  std::function<bool()> Allowed;
  // Writes the file (an existing one is overwritten); false when it cannot.
  std::function<bool(const std::string& FileName)> Write;
};

inline constexpr const char* ExportGrfCollisionCaption = "Export grafických objektů";
inline constexpr const char* ExportGrfUsersInfoError = "Chyba při exportu souboru uživatelů!";
inline constexpr const char* ExportGrfUsersInfoRefused =
    "Informační soubor uživatelů nebyl exportován: smí jej exportovat jen uživatel s přístupem do administrace systému.";

struct TCacheGrfFileRec {
  std::string TableName;
  Ref<IGrfFile> GrfFile;  // none when it failed to open
};

class TExportGrfController : public TExportController, public virtual IExportGrfController {
public:
  TExportGrfController(const std::string& aDatabaseName, const std::string& aTableName, const std::string& aPassword);
  ~TExportGrfController() override;

  std::string DestDatabaseName() override;
  std::string DestTableName() override;
  std::string DestPassword() override { return FDestPassword; }
  void SetDestPassword(const std::string& Value) override { FDestPassword = Value; }
  bool ExportDefFiles() override { return FExportDefFiles; }
  void SetExportDefFiles(bool Value) override { FExportDefFiles = Value; }
  bool ExportInternalDB() override { return FExportInternalDB; }
  void SetExportInternalDB(bool Value) override { FExportInternalDB = Value; }
  bool ExportDocuments() override { return FExportDocuments; }
  void SetExportDocuments(bool Value) override { FExportDocuments = Value; }
  bool ExportUserInfoFile() override { return FExportUserInfoFile; }
  void SetExportUserInfoFile(bool Value) override { FExportUserInfoFile = Value; }
  TTriStateCollision GlobalCollision() override { return FGlobalCollision; }
  void SetGlobalCollision(TTriStateCollision Value) override { FGlobalCollision = Value; }
  Ref<IGrfFile> GetDestFile(TJivError& Error) override;

  void PerformProcessing() override;
  void LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  void SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;

  // The application whose hooks change identifiers and records on the way and which knows the
  // levels' databases; without one the vector layer's.
  void SetAppInterface(const Ref<IGrfAppInterfaceEx>& App) { FApp = App; }
  // The style file whose themes and styles the objects use ("Styles" of the source's database
  // unless the caller names the layer's).
  void SetStyleTable(const TJivFullName& Value) { FStyleTable = Value; }
  const TJivFullName& StyleTable() const { return FStyleTable; }
  void SetUsersInfo(TUsersInfoExport Value) { FUsersInfo = std::move(Value); }
  // The users' file is offered only to a user who may write it.
  bool UsersInfoAllowed() const { return UsersInfoPermitted(FUsersInfo.Allowed); }
  // The warning lines of the last run, as the progress log shows them.
  const std::vector<std::string>& Warnings() const { return FWarnings; }

protected:
  void SaveObjectCallBack(const Ref<IGrfObject>& Obj) override;
  std::string FinishProcessing() override;
  // The collision dialog of an object that exists in the destination.
  virtual TCollisionSolution AskCollision(const std::string& TableName, const std::string& Text);
  // The question whether to stop when a document table does not open; true stops the export.
  virtual bool AskStop(const std::string& Text);

private:
  Ref<IGrfAppInterfaceEx> App();
  void Warn(const std::string& Text);
  // The steps before the objects; false when the run is to end without a message.
  bool Prepare();
  void CopyLevels();
  void CopyPalette();
  void CopyLinkTable();
  // The destination's link of that name leads to the copy of its definitions beside the
  // destination (table DestTable of the destination's folder).
  void PointLinkAtCopy(const std::string& Link, const std::string& DestTable);
  // Writes the destination's link table when links were turned to copies; the failure's text.
  std::string WriteLinkTable();
  void LoadStyles();
  void ExportStyles(const Ref<IGrfObject>& Obj, std::vector<std::string>& Msgs);
  void ExportDefinitions(const Ref<IGrfObject>& Obj, const std::string& StyleName, std::vector<std::string>& Msgs);
  void ExportDefinition(std::uint8_t Kind, const std::string& StyleName, const std::string& DefLink,
                        std::int32_t DefNumber, std::vector<std::string>& Msgs);
  Ref<IGrfFile> DestDefFile(const std::string& Database, const std::string& TableName, const std::string& Password,
                            std::vector<std::string>& Msgs);
  // A file the definitions come from (the source, the style file or a linked file), opened once.
  Ref<IGrfFile> ReadFile(const TJivFullName& Table);
  Ref<IDbFile> SourceDbFile(std::uint16_t Level, std::vector<std::string>& Msgs);
  Ref<IDbFile> DestDbFile(std::uint16_t Level, std::vector<std::string>& Msgs);
  void ExportRecord(const Ref<IGrfObject>& Obj, const TGrfIdt& SourceIdt, std::vector<std::string>& Msgs);
  void ExportDocs(const TGrfIdt& SourceIdt, const TGrfIdt& DestIdt, std::vector<std::string>& Msgs);
  TjivTableOpenOptions DestOptions() const;
  void ReleaseRun();

  TCollisionSolution FCollision = csNone;
  Ref<IGrfFile> FDestFile;
  std::vector<TCacheGrfFileRec> FDestDefFiles;
  std::vector<TCacheLevelDbFileRec> FSourceDbFiles, FDestDbFiles;
  Ref<IObjStyleThemes> FSourceObjThemes;
  std::vector<Ref<INVStyles>> FSourceObjStyles;
  std::vector<Ref<INVStyles>> FDestObjStyles;
  bool FExportDefFiles = true;
  bool FExportInternalDB = true;
  bool FExportDocuments = true;
  bool FExportUserInfoFile = false;
  std::string FDestPassword;
  TTriStateCollision FGlobalCollision = gcsRequest;
  Ref<TDocumentLinkFile> FSourceDocumentFile, FDestDocumentFile;

  Ref<IGrfAppInterfaceEx> FApp;
  TJivFullName FStyleTable;
  TUsersInfoExport FUsersInfo;
  std::vector<std::string> FWarnings;
  // The files definitions were read from, by database and table.
  std::vector<std::pair<TJivFullName, Ref<IGrfFile>>> FReadFiles;
  // The destination's link table as the run copied it, and whether links were turned since.
  Ref<INVLinkTable> FDestLinkTable;
  bool FDestLinksChanged = false;
  // Definitions written in this run (destination table, kind, number): each is written once.
  std::set<std::tuple<std::string, std::uint8_t, std::int32_t>> FWrittenDefs;
};

}  // namespace korvi
