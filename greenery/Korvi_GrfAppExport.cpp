// The export hooks of the greenery application: design-file links and shapefile columns.
#include <vector>

#include "greenery/Korvi_ExportDefs.h"
#include "greenery/Korvi_GrfAppInterface.h"

namespace korvi {

std::string TKorviGrfAppInterface::DgnTableName(TGrfKind Kind, std::uint16_t Level, const TMSCatlog& Catalog) {
  if (!GetPrimaryDatabaseExists(Level) || !KorviDgnKindFits(Kind, Level)) return "";
  return TGrfAppInterface::DgnTableName(Kind, Level, Catalog);
}

bool TKorviGrfAppInterface::ExportFieldAccept(const Ref<IDbFile>&, int, const TjivField& Field, std::uint16_t Level) {
  return KorviExportFieldAccept(Field.Name, Level);
}

TjivValue TKorviGrfAppInterface::ExportFieldValue(const Ref<IGrfObject>& Obj, const Ref<IDbFile>& SourceDb,
                                                  const void* Rec, const std::string& FieldName) {
  if (Obj && LevelIn(DbLevels(), Obj->Level()) && KorviExportStoredValue(FieldName)) {
    Ref<IjivDataSource> source = SourceDb ? SourceDb->FetchDataSource() : nullptr;
    return source && Rec ? source->GetTrueValue(Rec, FieldName) : TjivValue();
  }
  return TGrfAppInterface::ExportFieldValue(Obj, SourceDb, Rec, FieldName);
}

TjivFields TKorviGrfAppInterface::ExportShpDbDefFields(int, std::uint16_t Level, bool ExportByLevels) {
  return KorviShpDbDefFields(Level, ExportByLevels);
}

bool TKorviGrfAppInterface::ExportShpDbAddData(int, const Ref<IGrfObject>& GrfObject, bool ExportByLevels,
                                               const Ref<IjivDataSource>& DataSource, const Ref<IDbFile>& SourceDb,
                                               void* Rec) {
  if (!GrfObject || !SourceDb || !LevelIn(DbLevels(), GrfObject->Level())) return true;
  std::vector<std::uint8_t> buf(SourceDb->RecordSize(), 0);
  if (!SourceDb->Read(GrfObject->Idt(), buf.data(), false)) return true;
  KorviShpDbAddData(GrfObject->Level(), buf.data(), ExportByLevels, DataSource, Rec);
  SourceDb->RecordNull(buf.data());
  return true;
}

}  // namespace korvi
