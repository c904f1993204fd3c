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
#include "exchange/AppFileImport.h"
#include "exchange/ImportController.h"
#include "exchange/T_ImportController.h"
#include "layers/grf/S_DbFile.h"
#include "layers/grf/appinterface/T_GrfAppInterface.h"
#include "objects/nonvisual/T_ObjLinkTable.h"
#include "ui/T_CollisionDlg.h"

namespace korvi {

class TDocumentLinkFile;

inline constexpr const char* ImportAppCaption = "Import aplikačních dat a grafiky";
inline constexpr const char* ImportAppCollisionCaption = AppFileImportCollisionCaption;
inline constexpr const char* ImportAppUsersInfoError = "Chyba při importu souboru uživatelů!";
inline constexpr const char* ImportAppUsersInfoRefused =
    "Informační soubor uživatelů nebyl importován: smí jej importovat jen uživatel s přístupem do administrace systému.";
inline constexpr const char* ImportAppUsersInfoQuestion = "Importovat informační soubor uživatelů <I>%s</I>?";
inline constexpr const char* ImportAppLevelRefused = AppFileImportLevelRefused;

// The users' information file of the program's application server, on the way in.
struct TUsersInfoImport {
  // The logged-in user may open the system administration.
  std::function<bool()> Allowed;
  // Reads the file into the server's users; false when it cannot.
  std::function<bool(const std::string& FileName)> Read;
};

class TImportAppController : public TAppFileImportController {
public:
  // The active file of the vector layer: its database, table and password.
  TImportAppController(const std::string& aDatabaseName, const std::string& aTableName, const std::string& aPassword);
  ~TImportAppController() override;

  bool ImportDocuments() const { return FImportDocuments; }
  void SetImportDocuments(bool V) { FImportDocuments = V; }
  TTriStateCollision GlobalCollision() const { return FGlobalCollision; }
  void SetGlobalCollision(TTriStateCollision V) { FGlobalCollision = V; }

  void SetUsersInfo(TUsersInfoImport Value) { FUsersInfo = std::move(Value); }
  void Import() override;

  void LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  void SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;

protected:
  // A graphic file of this application only.
  TjivTableOpenOptions SourceOptions() const override;

private:
  bool PrepareDocuments();
  void ImportUsersInfo();
  void ImportLevels();
  void ImportPalette();
  void ImportObject(const Ref<IGrfObject>& Obj);
  void ImportRecord(const Ref<IGrfObject>& Copy, const TGrfIdt& OldIdt, std::string& Msg);
  Ref<IDbFile> SourceDbFile(std::uint16_t Level, std::string& Msg);
  Ref<IDbFile> DestDbFile(std::uint16_t Level, std::string& Msg);
  void ReleaseRun();

  TCollisionSolution FCollision = csNone;
  std::vector<TCacheLevelDbFileRec> FSourceDbFiles, FDestDbFiles;
  Ref<TDocumentLinkFile> FSourceDocumentFile, FDestDocumentFile;
  TPalette FSourcePalette, FDestPalette;
  bool FImportDocuments = true;
  TTriStateCollision FGlobalCollision = gcsRequest;

  TUsersInfoImport FUsersInfo;
};

}  // namespace korvi
