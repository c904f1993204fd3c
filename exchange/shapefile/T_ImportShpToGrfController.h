#pragma once
// The import of one shapefile's geometry into the vector layer's active file: every shape becomes
// one graphic object on the chosen level, with the display attributes of the template of its kind
// (point, line, area), accepted by the application and numbered by the chosen method. The
// attribute table is not read. The whole import is one step of the change archive, which undo
// removes whole, inside the application's action of the shapefile import. The options lie in the
// wizard's section followed by "\Controller".

#include <array>
#include <cstdint>
#include <string>

#include "exchange/ImportController.h"
#include "exchange/R_ExchangeLayer.h"
#include "exchange/shapefile/T_ShpFile.h"

namespace korvi {

inline constexpr const char* ShpImportCaption = "Import grafiky z Shp";
inline constexpr const char* ShpImportFileKind = "soubor formátu shapefile";

// "<B>Nepodařilo se otevřít soubor formátu shapefile ...</B>..." for a file that does not open.
std::string ShpImportOpenErrorText(const std::string& FileName, const std::string& Error);
// "Bod", "Linie", "Plocha" of the object kinds 1 to 3; empty for another.
std::string ShpImportKindName(TGrfKind Kind);

class TImportShpToGrfController : public TActiveFileImportController {
public:
  // The active file of the vector layer: its database, table and password (never emptied).
  TImportShpToGrfController(const std::string& aDatabaseName, const std::string& aTableName,
                            const std::string& aPassword);
  ~TImportShpToGrfController() override;

  std::uint16_t GrfLevel() const { return FGrfLevel; }
  void SetGrfLevel(std::uint16_t V) { FGrfLevel = V; }
  // The attribute templates: 0 point, 1 line, 2 area (an index beyond gives none).
  Ref<IGrfObject> GetGrfAttrObjects(std::uint8_t Index) const;
  void SetGrfAttrObjects(std::uint8_t Index, const Ref<IGrfObject>& Value);
  TCoordType CoordType() const { return FCoordType; }
  void SetCoordType(TCoordType V) { FCoordType = V; }
  TUnitOfMeasureType UoM() const { return FUoM; }
  void SetUoM(TUnitOfMeasureType V) { FUoM = V; }

  // The source opened for reading with the coordinate type and unit chosen; none with the error
  // box's text in Error.
  Ref<IShpFile> OpenSource(std::string& Error) const;

  // The import run (PerformProcessing calls it through DoImport).
  void Import();
  // Objects written by the last run.
  int DestCount() const { return FDestCount; }

  void LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  void SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;

protected:
  void DoImport() override { Import(); }

private:
  void ImportShape(const Ref<IShpElement>& Element, bool& Abort, std::string& LogText);

  std::uint16_t FGrfLevel = 0;
  std::array<Ref<IGrfObject>, 3> FGrfAttrObjects;
  TCoordType FCoordType = ctJTSK;
  TUnitOfMeasureType FUoM = uomtMetre;

  // The run.
  Ref<IShpFile> FSourceFile;
  int FDestCount = 0;
  int FRecord = 0;
};

}  // namespace korvi
