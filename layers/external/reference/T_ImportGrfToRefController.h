#pragma once
// The import of an application file (a graphic file of the internal format, a local file or a
// table of the server) into a reference file. The objects of the chosen kinds and levels come
// over with their own identifiers, optionally with the look of a style theme of the source's
// style file; the source's levels are merged into the destination's, its palette copied, and the
// point, line and hatch definitions the objects use are copied beside the destination (or only
// linked when they lie in another database). An identifier the destination holds already is
// settled by the standing answer or the collision dialog. At the end the file is refreshed in the
// reference layer or, after a question, attached to it. The options lie in the wizard's section
// followed by "\Controller"; the passwords never do.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/R_Conv.h"
#include "dbaccess/I_JIV.h"
#include "exchange/ImportController.h"
#include "layers/external/reference/T_ImportShpToRefController.h"
#include "objects/nonvisual/T_ObjLinkTable.h"
#include "objects/nonvisual/T_ObjStyles.h"
#include "ui/R_Progress.h"
#include "ui/T_CollisionDlg.h"

namespace korvi {

inline constexpr const char* GrfRefImportCollisionCaption = "Import grafických objektů";

class TImportGrfToRefController : public TImportController {
public:
  TImportGrfToRefController();
  ~TImportGrfToRefController() override;

  // ctLocalServer: SourceFileName is a file path; ctTCP: "database->table" of the server.
  TjivConnectionType SourceConnectionType() const { return FSourceConnectionType; }
  void SetSourceConnectionType(TjivConnectionType V) { FSourceConnectionType = V; }
  const std::string& SourcePassword() const { return FSourcePassword; }
  void SetSourcePassword(const std::string& V) { FSourcePassword = V; }
  // Kinds 1 to 9 are read; other members of the set are ignored.
  const TByteSet& SelectedKinds() const { return FSelectedKinds; }
  void SetSelectedKinds(const TByteSet& V) { FSelectedKinds = V; }
  const std::vector<std::uint16_t>& SelectedLevels() const { return FSelectedLevels; }
  void SetSelectedLevels(const std::vector<std::uint16_t>& V) { FSelectedLevels = V; }
  bool ApplyStyle() const { return FApplyStyle; }
  void SetApplyStyle(bool V) { FApplyStyle = V; }
  std::int32_t Theme() const { return FTheme; }
  void SetTheme(std::int32_t V) { FTheme = V; }
  TTriStateCollision GlobalCollision() const { return FGlobalCollision; }
  void SetGlobalCollision(TTriStateCollision V) { FGlobalCollision = V; }
  // What the run tells the reference layer at its end.
  void SetLayerSite(TShpRefLayerSite Site) { FLayerSite = std::move(Site); }

  std::string SourceSessionName();
  std::string SourceDatabaseName();
  std::string SourceTableName();
  std::string DestSessionName();
  // Opens the source, asking for its password while it is wrong; none with Error set otherwise.
  Ref<IGrfFile> SourceFile(TJivError& Error);

  // The run; it reports everything itself. A choice without a kind or a level is refused before
  // anything is opened or written.
  void Import();
  int DestCount() const { return FDestCount; }
  const std::string& ResultText() const { return FResultText; }

  void LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  void SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;

  // The collision dialog (tests answer it).
  virtual TCollisionSolution AskCollision(const std::string& TableName, const std::string& Text);

  // The read of the chosen kinds and levels: "(Kind<128)and(Kind in (...))and(Level in (...))".
  std::string ObjectFilter() const;

protected:
  void DoImport() override { Import(); }

private:
  struct TDefFileRec {
    std::string TableName;
    Ref<IGrfFile> GrfFile;
  };
  void WriteLevels();
  void WritePalette();
  void ImportObject(const Ref<IGrfObject>& Obj);
  void CopyObjectDef(TGrfKind Kind, std::string& Link, std::int32_t& Number, bool& Abort);
  Ref<IGrfFile> OpenSourceDefFile(const std::string& Database, const std::string& Table, std::string& Text);
  Ref<IGrfFile> OpenDestDefFile(const std::string& Table, const Ref<IGrfFile>& SourceDef, std::string& Text);
  void ReleaseRun();

  TjivConnectionType FSourceConnectionType = ctLocalServer;
  std::string FSourcePassword;
  TByteSet FSelectedKinds;
  std::vector<std::uint16_t> FSelectedLevels;
  bool FApplyStyle = false;
  std::int32_t FTheme = 0;
  TTriStateCollision FGlobalCollision = gcsRequest;
  TShpRefLayerSite FLayerSite;

  TCollisionSolution FCollision = csNone;
  Ref<IGrfFile> FSourceFile;
  Ref<IGrfFile> FStyleFile;
  std::vector<TDefFileRec> FSourceDefFiles;
  std::vector<TDefFileRec> FDestDefFiles;
  Ref<INVLinkTable> FSourceObjLinkTable;
  Ref<INVLinkTable> FStyleObjLinkTable;
  Ref<INVStyles> FSourceObjStyles;
  Ref<INVLinkTable> FDestObjLinkTable;
  std::string FOldStyle;
  int FDestCount = 0;
  std::string FResultText;
};

}  // namespace korvi
