#pragma once
// The import of a shapefile into a reference file: every shape becomes one graphic object on the
// one level the user chose, displayed as the template of its kind (point, line, area). On request
// the shapefile's dBase table is copied row by row into "<reference file>_Dat" beside the file,
// each row keyed by its object, and the definitions the templates use are copied into the
// reference file (or, without copying, their files are linked from its definition files table).
// At the end the file is refreshed in the reference layer or, after a question, attached to it.
// The options lie in the wizard's section followed by "\Controller"; the password never does.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dbaccess/T_JIV.h"
#include "exchange/ImportController.h"
#include "exchange/shapefile/T_ShpFile.h"
#include "objects/nonvisual/T_ObjLevels.h"
#include "objects/nonvisual/T_ObjLinkTable.h"

namespace korvi {

inline constexpr const char* ShpRefAttachKey = "Import referenčních souborů\\Připojení souboru do tabulky";
inline constexpr const char* ShpRefAttachQuestion = "Chcete importovaný soubor připojit do tabulky referenčních souborů?";

// What the run tells the reference layer at its end; unset, nothing is told.
struct TShpRefLayerSite {
  std::function<bool(const std::string& Table)> FileExists;
  std::function<void(const std::string& Table)> FileUpdate;
  std::function<void(const std::string& Table, const std::string& Password)> FileAdd;
};

// The end of a run into a reference file: its result told to the user (and returned, the run's
// result text), then the layer told of the file, which is attached after a question when it is not
// in the layer's table yet.
std::string FinishRefImport(TReadResult Result, int Count, const TShpRefLayerSite& Site, const std::string& Table,
                            const std::string& Password);

class TImportShpToRefController : public TImportController {
public:
  TImportShpToRefController();
  ~TImportShpToRefController() override;

  tGrfLevelRec GrfLevel() const { return FGrfLevel; }
  void SetGrfLevel(const tGrfLevelRec& V) { FGrfLevel = V; }
  bool CopyObjDef() const { return FCopyObjDef; }
  void SetCopyObjDef(bool V) { FCopyObjDef = V; }
  const Ref<INVLinkTable>& ObjLinkTable() const { return FObjLinkTable; }
  void SetObjLinkTable(const Ref<INVLinkTable>& V) { FObjLinkTable = V; }
  bool ImportDb() const { return FImportDb; }
  void SetImportDb(bool V) { FImportDb = V; }
  // The display templates: 0 point, 1 line, 2 area (an index beyond gives none).
  Ref<IGrfObject> GetGrfAttrObjects(std::uint8_t Index) const;
  void SetGrfAttrObjects(std::uint8_t Index, const Ref<IGrfObject>& Value);
  TCoordType CoordType() const { return FCoordType; }
  void SetCoordType(TCoordType V) { FCoordType = V; }
  TUnitOfMeasureType UoM() const { return FUoM; }
  void SetUoM(TUnitOfMeasureType V) { FUoM = V; }

  // The database session of the default kind and the reference layer's database.
  std::string DestSessionName();
  // The name of the attribute table beside the destination.
  std::string DestDbTableName() { return FDestTableName + "_Dat"; }

  // The source opened for reading with the coordinate type and unit chosen; none with the error
  // box's text in Error.
  Ref<IShpFile> OpenSource(std::string& Error) const;

  // The run; the boxes of its end are shown (silent mode logs them).
  void Import();
  int DestCount() const { return FDestCount; }
  // Objects a transaction of the run's own holds (at least 1).
  int ChunkSize() const { return FChunkSize; }
  void SetChunkSize(int Value) { FChunkSize = Value < 1 ? 1 : Value; }
  // The final message of the last run (empty when the run stopped before reading shapes).
  const std::string& ResultText() const { return FResultText; }

  void SetLayerSite(TShpRefLayerSite V) { FLayerSite = std::move(V); }

  void LoadConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;
  void SaveConfiguration(const Ref<IMapCfgStorage>& Cfg, const std::string& Section) override;

protected:
  void DoImport() override { Import(); }

private:
  bool OpenSourceDb();
  bool OpenDestDb();
  void WriteLevels();
  void WritePalette();
  void WriteDefLinks();
  void WriteExtDbLink();
  void ImportElement(const Ref<IShpElement>& Element, bool& Abort);
  void CopyObjectDef(TGrfKind DefKind, std::string& Link, std::int32_t& DefNumber, bool& Abort);
  void CopyDbRecord(const Ref<IGrfObject>& Obj);
  void NextSourceRow() { ++FSourceRow; }

  tGrfLevelRec FGrfLevel{1, "Shp1"};
  bool FCopyObjDef = true;
  Ref<INVLinkTable> FObjLinkTable;
  bool FImportDb = true;
  std::array<Ref<IGrfObject>, 3> FGrfAttrObjects;
  TCoordType FCoordType = ctJTSK;
  TUnitOfMeasureType FUoM = uomtMetre;

  // The run.
  std::string FBDESessionName;
  Ref<IShpFile> FSourceFile;
  Ref<IShpDbFile> FSourceDbFile;
  Ref<IShpDbFile> FDestDbFile;
  // The source rows read once, in file order, and the row the next shape takes.
  std::vector<std::vector<TjivValue>> FSourceRows;
  std::vector<std::string> FSourceFields;
  TjivFields FSourceDbTable;
  std::size_t FSourceRow = 0;
  TDateTime FDestTime = 0;
  std::uint32_t FDestUser = 0;
  int FDestCount = 0;
  int FRecord = 0;
  // The templates' display attributes as the run copies them into each object: asked of the
  // templates once per run, since nothing changes them while it reads (asking each object's
  // template anew turned every attribute into text and back, a tenth of the run).
  std::array<TGrfAttrs, 3> FRunAttrs;
  // The number the next object of each kind on the run's level takes: the file's free number
  // found once, then counted on (finding it for each object searched the index's range again).
  // Each object's write still asks whether its number is taken (another client writing the
  // file), and a taken one is looked up anew.
  std::array<std::int32_t, 256> FNextNumber{};
  std::int32_t NextNumber(TGrfKind Kind);
  // Where each source field goes in the destination's rows and where the object's identity
  // goes, found once for the destination's data source rather than by name for every row; the
  // row's buffer is kept between rows.
  struct TDbPlan {
    const IjivDataSource* Source = nullptr;
    std::vector<std::pair<std::size_t, int>> Fields;  // source field, destination field
    int Kind = -1, Level = -1, Specif = -1, Number = -1, Gid = -1;
  } FDbPlan;
  std::vector<std::uint8_t> FDbRec;
  void MakeDbPlan(IjivDataSource& Ds);
  // The run's writes go in transactions of FChunkSize objects (with their rows) when the run
  // found no transaction of the caller's open: one per object would wait for the disk at every
  // shape, and every commit enciphers again the index and heap blocks the next one changes too
  // (1 000 a transaction took half as long again as 10 000). FChunkDb is the destination's
  // database while the run owns its transactions.
  int FChunkSize = 10000;
  Ref<IjivDatabase> FChunkDb;
  int FInChunk = 0;
  bool ChunkBegin();
  bool ChunkEnd();
  std::string FResultText;
  TShpRefLayerSite FLayerSite;
};

}  // namespace korvi
