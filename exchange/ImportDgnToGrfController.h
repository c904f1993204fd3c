#pragma once
// The import of a two-dimensional design file into the vector layer's active file. A pre-read
// collects what the file holds (element kinds, levels with their counts and names, the extent,
// the colour table, the shared cell definitions) for the wizard's choices; the import converts
// every chosen element into a graphic object on the graphic level its DGN level is linked to,
// with the file's colours moved to the destination's palette, lets the application accept it,
// numbers it freely in the destination and writes it. Shared cell definitions become point
// definitions, and the points that place them are renumbered with them; an identifier that
// exists in the destination is answered by the run's collision answer or by the user. The whole
// import is one step of the change archive, which undo removes whole, and one action (41) of the
// application interface. The options lie in the wizard's section followed by "\Controller".

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "base/R_Conv.h"
#include "base/T_Dgn.h"
#include "exchange/ImportController.h"
#include "exchange/LevelSettings.h"
#include "exchange/R_ExchangeLayer.h"
#include "exchange/T_ImportController.h"
#include "ui/R_Progress.h"

namespace korvi {

class tDgnElement;
class tDgnSettings;

using tSetOfDgnKind = TByteSet;

// The element types the import reads (others are neither counted nor imported).
tSetOfDgnKind DgnImportableKinds();
// "Skupina", "Čára", ... of the importable types; empty for another type.
std::string DgnImportKindName(std::uint8_t Kind);

// The progress of one element of an import's walk through a design file: false when it is not to
// be looked at (none, or the user interrupted: Abort is then set).
bool DgnWalkStep(const tDgnElement* Element, float Progress, bool& Abort);
// Extends R (Empty while it holds nothing yet) by the element's range in map coordinates.
void DgnExtendByRange(TMapRectF& R, bool& Empty, tDgnElement& Element);

inline constexpr const char* DgnImportCaption = "Import grafiky z DGN";
inline constexpr const char* DgnImportCollisionCaption = "Import z DGN";

class TImportDgnToGrfController : public TActiveFileImportController {
public:
  // The active file of the vector layer: its database, table and password (never emptied).
  TImportDgnToGrfController(const std::string& aDatabaseName, const std::string& aTableName,
                            const std::string& aPassword);
  ~TImportDgnToGrfController() override;

  int TextEncoding() const { return FTextEncoding; }
  void SetTextEncoding(int V) { FTextEncoding = V; }
  bool ImportDefs() const { return FImportDefs; }
  void SetImportDefs(bool V) { FImportDefs = V; }
  const TDgnLevelLinks& LevelLinks() const { return FLevelLinks; }
  void SetLevelLinks(const TDgnLevelLinks& V) { FLevelLinks = V; }
  const TByteSet& SelectedLevels() const { return FSelectedLevels; }
  void SetSelectedLevels(const TByteSet& V) { FSelectedLevels = V; }
  const tSetOfDgnKind& SelectedKinds() const { return FSelectedKinds; }
  void SetSelectedKinds(const tSetOfDgnKind& V) { FSelectedKinds = V; }
  bool TestWorkingRect() const { return FTestWorkingRect; }
  void SetTestWorkingRect(bool V) { FTestWorkingRect = V; }
  TTriStateCollision GlobalCollisionDef() const { return FGlobalCollisionDef; }
  void SetGlobalCollisionDef(TTriStateCollision V) { FGlobalCollisionDef = V; }
  const TMapCoordF& Move() const { return FMove; }
  void SetMove(const TMapCoordF& V) { FMove = V; }
  double Zoom() const { return FZoom; }
  void SetZoom(double V) { FZoom = V; }
  double HeightKoefTxt() const { return FHeightKoefTxt; }
  void SetHeightKoefTxt(double V) { FHeightKoefTxt = V; }
  double WidthKoefTxt() const { return FWidthKoefTxt; }
  void SetWidthKoefTxt(double V) { FWidthKoefTxt = V; }
  double MoveYKoefTxt() const { return FMoveYKoefTxt; }
  void SetMoveYKoefTxt(double V) { FMoveYKoefTxt = V; }
  double MoveXKoefTxt() const { return FMoveXKoefTxt; }
  void SetMoveXKoefTxt(double V) { FMoveXKoefTxt = V; }
  TCoordKind CoordKind() const { return FCoordKind; }
  void SetCoordKind(TCoordKind V) { FCoordKind = V; }

  // What the pre-read found: the levels 0 to 63 that hold elements (0 too, where other programs
  // write theirs).
  const TMapRectF& Rect() const { return FRect; }
  const tSetOfDgnKind& Kinds() const { return FKinds; }
  const TDgnLevels& Levels() const { return FLevels; }
  int DefCount() const { return FDefCount; }

  // Reads the source once for the wizard's choices; false after a reading error (its line in the
  // progress log) or the user's interruption.
  bool Preread();
  // The import run (PerformProcessing calls it through DoImport).
  void Import();
  // Objects written by the last run.
  int WrittenCount() const { return FWritten; }

  void LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  void SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;

protected:
  void DoImport() override { Import(); }
  // The collision question (the program's dialog; tests answer it).
  virtual TCollisionSolution AskCollision(const std::string& TableName, const std::string& Text);

private:
  void PrereadElement(tDgnElement* Element, float Progress, bool& Abort);
  void ImportElement(tDgnElement* Element, float Progress, bool& Abort);
  void PrepareLevels();
  std::uint16_t GrfLevelOf(std::uint8_t DgnLevel) const;
  // The number an identifier of the source gets in the destination and whether its object is
  // written (Save); Abort when the user stopped the run in the collision question.
  void ResolveIdt(TGrfKind Kind, std::int32_t& Number, bool& Abort);

  int FTextEncoding = 2;
  bool FImportDefs = true;
  TDgnLevelLinks FLevelLinks;
  TByteSet FSelectedLevels;
  tSetOfDgnKind FSelectedKinds;
  bool FTestWorkingRect = true;
  TTriStateCollision FGlobalCollisionDef = gcsRequest;
  TMapCoordF FMove;
  double FZoom = 1.0;
  double FHeightKoefTxt = 0.75;
  double FWidthKoefTxt = 0.5;
  double FMoveYKoefTxt = 0.1;
  double FMoveXKoefTxt = 0.1;
  TCoordKind FCoordKind = ckPositive;

  TMapRectF FRect;
  bool FRectEmpty = true;
  tSetOfDgnKind FKinds;
  TDgnLevels FLevels;
  int FDefCount = 0;

  // The run.
  std::int32_t FLevelCounts[64] = {};
  std::map<std::uint8_t, std::string> FLevelNames;
  TPalette FFilePalette;
  TPalette FDestPalette;
  TGrfIdtCache FIdtCache;
  TCollisionSolution FCollision = csNone;
  bool FSave = false;
  bool FAbort = false;
  int FWritten = 0;
};

}  // namespace korvi
