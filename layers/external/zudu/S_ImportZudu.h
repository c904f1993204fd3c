#pragma once
// The import of a new construction action from DGN design files: the chosen files of a folder are
// read with the design-file reader, every element of the chosen types on a linked level becomes
// pile elements of the layer's table "ZUDU" carrying the new action's number, and the action's
// register record gets the extent and the count of what was written.
//
// The whole run is one transaction of the ZUDU database. The record comes first, under a number
// taken inside the transaction: when another client took that number in the meantime the insert
// is refused and the next free one is taken, so two users never share a number. When nothing
// lies in the files (or the run fails or is interrupted) the transaction is rolled back: no
// record and no elements stay behind.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "exchange/ImportDGNController.h"
#include "layers/external/zudu/S_ZuduDatFile.h"
#include "layers/grf/S_PileFile.h"

namespace korvi {

class TLayerDsp;

// The application module of the DGN import, which the action import needs.
inline constexpr int ZuduImportModule = 17;
inline constexpr const char* ZuduNewRight = "Tools\\Dsp\\Action\\New";
// The extent the pile table can hold: coordinates from 0 to 2^32-1 thousandths of a metre.
TMapRectF ZuduExtremeRect();

class IImportZUDUController : public virtual IImportDGNController {
public:
  virtual std::string Ec() = 0;
  virtual void SetEc(const std::string& Value) = 0;
  virtual std::string Nazev() = 0;
  virtual void SetNazev(const std::string& Value) = 0;
  virtual std::uint16_t Rok() = 0;
  virtual void SetRok(std::uint16_t Value) = 0;
  virtual std::vector<std::string> ImportFiles() = 0;
  virtual void SetImportFiles(const std::vector<std::string>& Value) = 0;
  virtual std::uint16_t ShiftLev() = 0;
  virtual void SetShiftLev(std::uint16_t Value) = 0;
  // The number the last run gave its action (0 before any run).
  virtual std::int32_t ActionId() = 0;
};

class TImportZUDUController : public TImportDGNController, public virtual IImportZUDUController {
public:
  explicit TImportZUDUController(TLayerDsp* Layer);

  std::string Ec() override { return FRec.Ec; }
  void SetEc(const std::string& V) override { FRec.Ec = V; }
  std::string Nazev() override { return FRec.Nazev; }
  void SetNazev(const std::string& V) override { FRec.Nazev = V; }
  std::uint16_t Rok() override { return FRec.Rok; }
  void SetRok(std::uint16_t V) override { FRec.Rok = V; }
  std::vector<std::string> ImportFiles() override { return FImportFiles; }
  void SetImportFiles(const std::vector<std::string>& V) override { FImportFiles = V; }
  std::uint16_t ShiftLev() override { return FShiftLev; }
  void SetShiftLev(std::uint16_t V) override { FShiftLev = V; }
  std::int32_t ActionId() override { return FRec.Id; }
  // The folder of the files.
  std::string SourceFolder() { return FSourceFileName; }
  void SetSourceFolder(const std::string& V) { FSourceFileName = V; }
  // Reads the levels of the first chosen file; false when none is chosen.
  bool ReadLevels() override;

  void LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  void SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;

  // What the last run did.
  const TZuduDatRec& Record() const { return FRec; }
  int OutOfExtremeCount() const { return FOutOfExtremeCount; }
  int OutOfWorkCount() const { return FOutOfWorkCount; }
  // Called with each number about to be inserted (the tests let "another client" take it).
  void SetOnNumberTaken(std::function<void(std::int32_t)> V) { FOnNumberTaken = std::move(V); }

protected:
  void DoImport() override;

private:
  void ImportElement(tDgnElement* Element, float Progress, bool& Abort, const std::string& FileName);
  // A definition's number in the table: the same cell of another file or action never collides.
  std::int32_t PointDefNumber(const std::string& FileName, std::int32_t Previous) const;
  void ImportSharedCell(tDgnElement* Element, const std::string& FileName);

  TLayerDsp* FLayer;
  TZuduDatRec FRec;
  std::vector<std::string> FImportFiles;
  std::uint16_t FShiftLev = 0;
  int FOutOfWorkCount = 0;
  int FOutOfExtremeCount = 0;
  Ref<IPileFile> FFile;
  // The table's point definitions, with the shared cells of the files read so far.
  TPilePointDefs FPilePointDefs;
  bool FWriteFailed = false;
  std::function<void(std::int32_t)> FOnNumberTaken;
};

}  // namespace korvi
