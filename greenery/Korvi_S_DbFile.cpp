#include "greenery/Korvi_S_DbFile.h"

#include <algorithm>
#include <cstring>

#include "base/R_CoordText.h"
#include "greenery/Korvi_T_Db.h"
#include "greenery/Korvi_TaxonBrw.h"
#include "layers/grf/S_GRFFile.h"
#include "rtl/SysUtils.h"

namespace korvi {

// The catalogue's own table unless a test sets another.
std::function<bool(std::int32_t, TTaxonNames&)> TKorviGrfDbFile::TaxonLookup = [](std::int32_t Taxon,
                                                                                  TTaxonNames& Names) {
  TTaxonRec rec;
  if (!TTaxonBrw::Find(Taxon, rec, false)) return false;
  Names = {rec.NzvCesky, rec.NzvLatinsky};
  return true;
};
std::function<Ref<IGrfFile>()> TKorviGrfDbFile::WorkFileOfLayer;
std::function<TCoordFormat()> TKorviGrfDbFile::UserCoordFormat;

namespace {

std::int32_t I32(const std::uint8_t* P) {
  std::int32_t v;
  std::memcpy(&v, P, 4);
  return v;
}

std::uint16_t U16(const std::uint8_t* P) {
  std::uint16_t v;
  std::memcpy(&v, P, 2);
  return v;
}

// Whether two field lists lay their stored fields out alike (names, types and sizes in order).
bool SameStoredLayout(const TjivFields& A, const TjivFields& B) {
  auto stored = [](const TjivFields& F) {
    std::vector<const TjivField*> r;
    for (const TjivField& f : F)
      if (f.Mode == fmData) r.push_back(&f);
    return r;
  };
  const std::vector<const TjivField*> a = stored(A), b = stored(B);
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!SameText(a[i]->Name, b[i]->Name) || a[i]->DataType != b[i]->DataType ||
        JivFieldDataSize(*a[i]) != JivFieldDataSize(*b[i]))
      return false;
  return true;
}

// The places of the shares' count and array in a layout (-1 where it has none, or where the field
// has another type or size than the shares need); the layout's record size.
int StoredPlaces(const TjivFields& Fields, int& Count, int& Taxa) {
  int offset = 0;
  for (const TjivField& f : Fields) {
    if (f.Mode != fmData) continue;
    if (SameText(f.Name, "PocTaxonu") && f.DataType == jivWord16) Count = offset;
    if (SameText(f.Name, "Taxony") && f.DataType == jivByteArray &&
        JivFieldDataSize(f) >= TaxonShareCount * TaxonShareSize)
      Taxa = offset;
    offset += JivFieldDataSize(f);
  }
  return offset;
}

}  // namespace

Ref<IDbFile> TKorviGrfDbFile::Open(const std::string& SessionName, const std::string& Database,
                                   const std::string& GrfTableName, const std::string& DbTableName,
                                   const std::string& Password, const TjivFields& Fields, const TjivIndices& Indices,
                                   const TWizardFields& Wizards, TVersion Version, int RecordSize,
                                   TjivTableOpenOptions OpenOptions, TJivError& Error) {
  Error = TJivError(jivNotImplemented);
  const Ref<IjivManager> jiv = TablesJIV();
  if (!jiv) return nullptr;
  const TjivTableInfo info = AppDatabaseInfo(Version, RecordSize);
  Ref<TKorviGrfDbFile> f =
      OpenAs<TKorviGrfDbFile>(Error, jiv->SessionOpen(SessionName), OpenOptions, info, Fields, Indices,
                              TJivFullName::Make(Database, DbTableName, Password), GrfTableName, Wizards);
  if (!f && Error.Number == jivNone) Error = TJivError::Make(jivError, 0, "neznámá chyba");
  return f;
}

bool TKorviGrfDbFile::ClearDb() { return Clear(); }

bool TKorviGrfDbFile::ExistujeNazevOblasti(const std::string& Nazev) {
  TWork w(*this);
  if (!Table()) return false;
  const TKorviDatabaseDef* areas = KorviDatabase(10);
  const int at = areas ? KorviRecordOffset(areas->Rec, "Nazev") : -1;
  if (at < 0 || Table()->GetRecordSize() != areas->Rec.RecordSize) return false;
  Table()->SetActiveIndex("Nzv");
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(Table()->GetRecordSize()), 0);
  JivSlotSetText(rec.data() + at, Nazev);
  const bool found = Table()->RecordFind(rec.data(), false, 1);
  Table()->RecordNullDynFields(rec.data());
  return found;
}

void TKorviGrfDbFile::DodejNazevOblasti(std::int32_t Oblast, std::string& Nazev) {
  Nazev = "???";
  TWork w(*this);
  if (!Table()) return;
  const TKorviDatabaseDef* areas = KorviDatabase(10);
  const int at = areas ? KorviRecordOffset(areas->Rec, "Nazev") : -1;
  if (at < 0 || Table()->GetRecordSize() != areas->Rec.RecordSize) return;
  Table()->SetActiveIndex("Idt");
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(Table()->GetRecordSize()), 0);
  SetDbRecIdt(rec.data(), TGrfIdt::Make(3, 10, 0, Oblast));
  if (Table()->RecordFind(rec.data(), false, 4)) Nazev = JivSlotText(rec.data() + at);
  Table()->RecordNullDynFields(rec.data());
}

bool TKorviGrfDbFile::ObjectOfRecord(const TGrfIdt& Idt, Ref<IGrfObject>& Obj) {
  Obj = nullptr;
  if (FStoredObject && FStoredObject->Idt() == Idt) {
    Obj = FStoredObject;
    return true;
  }
  if (!FStoredFile && WorkFileOfLayer) FStoredFile = WorkFileOfLayer();
  if (!FStoredFile) return false;
  Ref<IMapObject> read = FStoredFile->ObjectRead(Idt);
  FStoredObject = Ref<IGrfObject>(dynamic_cast<IGrfObject*>(read.get()));
  Obj = FStoredObject;
  return Obj != nullptr;
}

std::string TKorviGrfDbFile::TaxonText(std::int32_t Taxon) {
  if (Taxon == 0) return "nezadáno";
  // A list asks for every row: the catalogue is read once per taxon while the table lives.
  const auto known = FTaxonTexts.find(Taxon);
  if (known != FTaxonTexts.end()) return known->second;
  TTaxonNames names;
  const std::string text =
      TaxonLookup && TaxonLookup(Taxon, names) ? names.NzvCesky + " - " + names.NzvLatinsky : std::to_string(Taxon);
  if (FTaxonTexts.size() < 10000) FTaxonTexts.emplace(Taxon, text);
  return text;
}

std::string TKorviGrfDbFile::TaxaRepresentationText(std::uint16_t Count, const std::uint8_t* Taxony) {
  std::string text;
  if (!TaxonLookup) return text;
  const int n = std::min<int>(Count, TaxonShareCount);
  for (int i = 0; i < n; ++i) {
    if (i > 0) text += "; ";
    const std::uint8_t* entry = Taxony + i * TaxonShareSize;
    TTaxonNames names;
    if (!TaxonLookup(I32(entry), names)) continue;
    text += std::to_string(entry[4]) + " % " + names.NzvCesky + " - " + names.NzvLatinsky;
  }
  return text;
}

void TKorviGrfDbFile::StoredProcedure(const void* Rec, int FieldIndex, const std::string& FieldName,
                                      TjivValue& Value) {
  TDbFile::StoredProcedure(Rec, FieldIndex, FieldName, Value);
  const auto* rec = static_cast<const std::uint8_t*>(Rec);
  const TGrfIdt idt = DbRecIdt(Rec);
  const TKorviDatabaseDef* def = KorviDatabase(idt.Level);
  if (SameText(FieldName, "Taxon") && (Value.IsNumeric() || Value.IsNull())) {
    // The taxon is shown by its names, in the list as in its print and its export.
    Value = TjivValue(TaxonText(Value.IsNull() ? 0 : Value.AsInteger()));
  } else if (SameText(FieldName, "StreetNumber")) {
    // The record keeps the street's number in its column "Street".
    const int at = def ? KorviRecordOffset(def->Rec, "Street") : -1;
    if (at >= 0) Value = TjivValue(I32(rec + at));
  } else if (SameText(FieldName, "WGS") || SameText(FieldName, "Position")) {
    Ref<IGrfObject> obj;
    if (!ObjectOfRecord(idt, obj)) return;
    const TCoordFormat format =
        SameText(FieldName, "WGS") ? cfWGSmin : (UserCoordFormat ? UserCoordFormat() : cfJTSKcm);
    Value = TjivValue(CoordToText(obj->Origin(), format, "[%s, %s]"));
  } else if (SameText(FieldName, "ZastoupeniTaxonu")) {
    if (idt.Level != 40 && idt.Level != 60 && idt.Level != 61 && idt.Level != 70) return;
    // The record lies in this table's layout, whatever its key says: a key naming a level of
    // another layout (a record copied in from elsewhere, a damaged key) is not read at all, since
    // that level's places would lie elsewhere or beyond the record.
    if (!def || !SameStoredLayout(def->Rec.FieldDef, FFields)) return;
    int count = -1, taxa = -1;
    const int size = StoredPlaces(FFields, count, taxa);
    if (count < 0 || taxa < 0 || count + 2 > size || taxa + TaxonShareCount * TaxonShareSize > size) return;
    Value = TjivValue(TaxaRepresentationText(U16(rec + count), rec + taxa));
  }
}

}  // namespace korvi
