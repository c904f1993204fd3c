#pragma once
// The import of a two-dimensional design file into the graphic file of a layer (the destination
// of the import controller base, emptied first on request). A pre-read learns the file's levels
// (their names), element types, extent and quadrant; the run converts the elements of the chosen
// types on the chosen levels into graphic objects on the graphic levels linked to them, leaves out
// what lies outside the application's working area on request, copies the rows of the external
// dBase tables the elements are linked to into link tables beside the destination, and writes the
// levels, the external-database link table and the palette the objects use. The whole run is one
// transaction of the destination's database: an error rolls it back whole, an interruption keeps
// what was imported with the levels, links and palette it uses. The options lie in the wizard's
// section followed by "\Controller".

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/R_Conv.h"
#include "dbaccess/I_JIV.h"
#include "exchange/ImportController.h"
#include "exchange/ImportDgnToGrfController.h"
#include "exchange/S_DgnLinkDbFile.h"
#include "exchange/dgn/DgnSetters.h"
#include "objects/nonvisual/T_ObjLinkTable.h"

namespace korvi {

class tDgnDisplayElement;
class tDgnElement;

class IImportDGNController : public virtual IImportController {
public:
  virtual bool ImportExternalDb() = 0;
  virtual void SetImportExternalDb(bool Value) = 0;
  // 2 Windows-1250, 4 ISO 8859-2 (other values act as 2).
  virtual int TextEncoding() = 0;
  virtual void SetTextEncoding(int Value) = 0;
  virtual bool ExternalDefFile() = 0;
  virtual void SetExternalDefFile(bool Value) = 0;
  // The controller's own links: changes made through the reference change the controller's.
  virtual TLevelLinks& LevelLinks() = 0;
  virtual void SetLevelLinks(const TLevelLinks& Value) = 0;
  virtual TByteSet SelectedLevels() = 0;
  virtual void SetSelectedLevels(const TByteSet& Value) = 0;
  virtual tSetOfDgnKind ElementKinds() = 0;
  virtual void SetElementKinds(const tSetOfDgnKind& Value) = 0;
  virtual bool StandardPalette() = 0;
  virtual void SetStandardPalette(bool Value) = 0;
  virtual bool MimoUzemi() = 0;
  virtual void SetMimoUzemi(bool Value) = 0;
  virtual bool ReadLevels() = 0;
};

// "Vrstva7" of level 7: the default name of a level link's graphic level.
std::string DgnDefaultLevelName(std::uint16_t Number);
// The 63 default links: DGN level i to graphic level i named DgnDefaultLevelName(i).
TLevelLinks DgnDefaultLevelLinks();
// The DGN levels 1 to 63.
TByteSet DgnDefaultSelectedLevels();

inline constexpr const char* DgnLayerImportCountFormat = "Počet importovaných entit : %d";

class TImportDGNController : public TImportController, public virtual IImportDGNController {
public:
  explicit TImportDGNController(TLayerType aLayerType);
  ~TImportDGNController() override;

  bool ImportExternalDb() override { return FImportExternalDb; }
  void SetImportExternalDb(bool V) override { FImportExternalDb = V; }
  int TextEncoding() override { return FTextEncoding; }
  void SetTextEncoding(int V) override { FTextEncoding = V; }
  bool ExternalDefFile() override { return FExternalDefFile; }
  void SetExternalDefFile(bool V) override { FExternalDefFile = V; }
  TLevelLinks& LevelLinks() override { return FLevelLinks; }
  void SetLevelLinks(const TLevelLinks& V) override { FLevelLinks = V; }
  TByteSet SelectedLevels() override { return FSelectedLevels; }
  void SetSelectedLevels(const TByteSet& V) override { FSelectedLevels = V; }
  tSetOfDgnKind ElementKinds() override { return FElementKinds; }
  void SetElementKinds(const tSetOfDgnKind& V) override { FElementKinds = V; }
  bool StandardPalette() override { return FStandardPalette; }
  void SetStandardPalette(bool V) override { FStandardPalette = V; }
  bool MimoUzemi() override { return FMimoUzemi; }
  void SetMimoUzemi(bool V) override { FMimoUzemi = V; }
  bool ReadLevels() override { return ReadLevelsFromFile(FSourceFileName); }

  TCoordKind CoordKind() const { return FCoordKind; }
  void SetCoordKind(TCoordKind V) { FCoordKind = V; }
  const TMapRectF& Rect() const { return FRect; }
  const tSetOfDgnKind& Kinds() const { return FKinds; }

  // Pre-reads a design file: its levels' names replace the links (and join the selected levels)
  // when it has any; false after a reading error (its line in the progress log) or an
  // interruption without level names.
  bool ReadLevelsFromFile(const std::string& FileName);

  void LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  void SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;

  // What the runs did (kept from run to run).
  const tGrfLevelRecs& UsedGrfLevels() const { return FUsedGrfLevels; }
  bool SavedPalette() const { return FSavedPalette; }
  int CountEnt() const { return FCountEnt; }
  const tLinkTable& UsedLinks() const { return FUsedLinks; }

  // The copy of the linked dBase rows on its own, for an import that walks the design file and
  // writes its objects itself (into a reference file): the destination's database, table,
  // password, emptying and ImportExternalDb are this controller's. StartExternalDb before the walk
  // (the links of an earlier run forgotten), CopyExternalDbLinks for each object before it is
  // written (its links added to the object), FinishExternalDb after it; UsedLinks() then names the
  // external tables filled.
  void StartExternalDb();
  void CopyExternalDbLinks(tDgnDisplayElement& Element, const Ref<IGrfObject>& Obj) { ImportExternalDbLinks(Element, Obj); }
  void FinishExternalDb();

protected:
  void DoImport() override;
  // An imported text before it is stored: here it keeps its own font (a derived import may give
  // it another).
  virtual void PrepareText(const Ref<IGrfObject>& Text);
  // Writes an imported object into the destination.
  virtual bool StoreObject(const Ref<IGrfObject>& Obj);
  // The closing box "Počet importovaných entit : %d" (tests catch it).
  virtual void ShowCount(int Count);

private:
  void ScanElement(tDgnElement* Element, float Progress, bool& Abort);
  void ImportElement(tDgnElement* Element, float Progress, bool& Abort);
  std::uint16_t TargetLevel(std::uint8_t DgnLevel, const tGrfLevelRec** Link) const;
  void WriteLevels();
  void WriteLinkTable();
  void WriteStandardPalette();
  void PrepareExternalDb(const std::string& FileName);
  void ImportExternalDbLinks(tDgnDisplayElement& Element, const Ref<IGrfObject>& Obj);
  bool ImportExternalDbRow(const Ref<IGrfObject>& Obj, const std::string& TableName, std::uint32_t MsLink);
  bool MarkTableCleared(const std::string& Name);
  void ReleaseExternalDb();

  bool FMimoUzemi = true;
  bool FImportExternalDb = true;
  int FTextEncoding = 0;
  bool FExternalDefFile = false;
  bool FStandardPalette = true;
  TLevelLinks FLevelLinks;
  TLevelLinks FSrcLevelLinks;
  TByteSet FSelectedLevels;
  tSetOfDgnKind FElementKinds;
  tGrfLevelRecs FUsedGrfLevels;
  bool FSavedPalette = false;
  int FCountEnt = 0;
  TMapRectF FRect;
  bool FRectEmpty = true;
  tSetOfDgnKind FKinds;
  TCoordKind FCoordKind = ckPositive;
  std::string FDbName;
  std::string BDESess;
  Ref<IjivTable> TblMsc;
  tLinkTable FUsedLinks;
  std::vector<std::string> FListClearDBTables;

  // The dBase back end keeps no index files: the catalogue's entity numbers and each source
  // table's link numbers are looked up in memory, read once a run.
  struct TExtTable;
  std::vector<std::pair<std::uint16_t, std::string>> FCatalog;
  std::vector<std::unique_ptr<TExtTable>> FExtTables;
  std::map<std::string, Ref<IDgnLinkDbFile>> FLinkTables;
};

}  // namespace korvi
