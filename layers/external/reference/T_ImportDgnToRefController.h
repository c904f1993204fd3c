#pragma once
// The import of a two-dimensional design file into a reference file. A pre-read learns what the
// file holds for the wizard's choices (element types, levels 1 to 63 with their names and counts,
// the extent and its quadrant, the colour table, the shared cell definitions). The run converts
// every element of a chosen type on a chosen level into a graphic object on the destination level
// its DGN level is linked to (level 0 without a link), numbered freely in the destination, leaves
// out what lies outside the application's working area on request, copies the rows of the
// external dBase tables the elements are linked to into tables beside the destination, and writes
// the levels, the external-database link table and the palette (the file's colour table, or the
// program's default colours with the objects recoloured into it). At the end the file is
// refreshed in the reference layer or, after a question, attached to it. The options lie in the
// wizard's section followed by "\Controller"; the password never does.

#include <cstdint>
#include <string>

#include "base/R_Conv.h"
#include "exchange/ImportController.h"
#include "exchange/ImportDGNController.h"
#include "exchange/ImportDgnToGrfController.h"
#include "exchange/LevelSettings.h"
#include "layers/external/reference/R_RefLevelLinks.h"
#include "layers/external/reference/T_ImportShpToRefController.h"

namespace korvi {

class tDgnElement;

class TImportDgnToRefController : public TImportController {
public:
  TImportDgnToRefController();
  ~TImportDgnToRefController() override;

  bool ImportExternalDb() const { return FImportExternalDb; }
  void SetImportExternalDb(bool V) { FImportExternalDb = V; }
  int TextEncoding() const { return FTextEncoding; }
  void SetTextEncoding(int V) { FTextEncoding = V; }
  const TDgnLevelLinks& LevelLinks() const { return FLevelLinks; }
  void SetLevelLinks(const TDgnLevelLinks& V) { FLevelLinks = V; }
  const TByteSet& SelectedLevels() const { return FSelectedLevels; }
  void SetSelectedLevels(const TByteSet& V) { FSelectedLevels = V; }
  const tSetOfDgnKind& SelectedKinds() const { return FSelectedKinds; }
  void SetSelectedKinds(const tSetOfDgnKind& V) { FSelectedKinds = V; }
  bool ImportPalette() const { return FImportPalette; }
  void SetImportPalette(bool V) { FImportPalette = V; }
  bool ImportDefs() const { return FImportDefs; }
  void SetImportDefs(bool V) { FImportDefs = V; }
  const TMapRectF& Rect() const { return FRect; }
  const TMapCoordF& Move() const { return FMove; }
  void SetMove(const TMapCoordF& V) { FMove = V; }
  double Zoom() const { return FZoom; }
  void SetZoom(double V) { FZoom = V; }
  bool TestWorkingRect() const { return FTestWorkingRect; }
  void SetTestWorkingRect(bool V) { FTestWorkingRect = V; }
  double WidthKoefTxt() const { return FWidthKoefTxt; }
  void SetWidthKoefTxt(double V) { FWidthKoefTxt = V; }
  double HeightKoefTxt() const { return FHeightKoefTxt; }
  void SetHeightKoefTxt(double V) { FHeightKoefTxt = V; }
  double MoveYKoefTxt() const { return FMoveYKoefTxt; }
  void SetMoveYKoefTxt(double V) { FMoveYKoefTxt = V; }
  double MoveXKoefTxt() const { return FMoveXKoefTxt; }
  void SetMoveXKoefTxt(double V) { FMoveXKoefTxt = V; }
  const TDgnLevels& Levels() const { return FLevels; }
  const tSetOfDgnKind& Kinds() const { return FKinds; }
  int DefCount() const { return FDefCount; }
  TCoordKind CoordKind() const { return FCoordKind; }
  void SetCoordKind(TCoordKind V) { FCoordKind = V; }
  // What the run tells the reference layer at its end.
  void SetLayerSite(TShpRefLayerSite Site) { FLayerSite = std::move(Site); }

  std::string DestSessionName();

  // Reads the source once for the wizard's choices; false after a reading error (its line in the
  // progress log) or the user's interruption.
  bool Preread();
  // The run; it reports into the progress log.
  void Import();
  int DestCount() const { return FDestCount; }
  const std::string& ResultText() const { return FResultText; }
  // The external tables the last run filled.
  const tLinkTable& Links() const;

  void LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  void SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;

protected:
  void DoImport() override { Import(); }

private:
  void PrereadElement(tDgnElement* Element, float Progress, bool& Abort);
  void ImportElement(tDgnElement* Element, float Progress, bool& Abort);
  std::uint16_t DestLevelOf(std::uint8_t DgnLevel) const;
  void WriteDefinitions();

  std::string FResultText;
  bool FTestWorkingRect = true;
  int FTextEncoding = 2;
  bool FImportExternalDb = true;
  bool FImportPalette = true;
  bool FImportDefs = true;
  TDgnLevelLinks FLevelLinks;
  TByteSet FSelectedLevels;
  tSetOfDgnKind FSelectedKinds;
  int FDestCount = 0;
  TDateTime FDestTime = 0;
  std::uint32_t FDestUser = 0;
  TPalette FSrcPalette;
  TPalette FDestPalette;
  TMapRectF FRect;
  bool FRectEmpty = true;
  TMapCoordF FMove;
  double FZoom = 1.0;
  double FHeightKoefTxt = 0.75;
  double FWidthKoefTxt = 0.5;
  double FMoveYKoefTxt = 0.1;
  double FMoveXKoefTxt = 0.1;
  TCoordKind FCoordKind = ckPositive;
  tSetOfDgnKind FKinds;
  TDgnLevels FLevels;
  int FDefCount = 0;
  std::int32_t FLevelCounts[64] = {};
  std::map<std::uint8_t, std::string> FLevelNames;
  TShpRefLayerSite FLayerSite;
  // The copy of linked dBase rows: the layer import's, over this run's destination.
  Ref<TImportDGNController> FExtDb;
};

}  // namespace korvi
