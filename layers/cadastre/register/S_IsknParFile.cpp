#include "layers/cadastre/register/S_IsknParFile.h"

#include <cmath>

#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/cadastre/register/R_IsknRead.h"
#include "layers/cadastre/register/R_IsknTables.h"
#include "rtl/SysUtils.h"
#include "ui/R_Msg.h"

namespace korvi {

namespace {

TIsknStoredProc& Handler() {
  static TIsknStoredProc handler;
  return handler;
}

Ref<IjivTable> OpenModel(const std::string& Database, const std::string& Table) {
  const Ref<IjivManager> jiv = TablesJIV();
  if (!jiv) return nullptr;
  try {
    if (!jiv->TableExists(jiv->DefaultSession(), Database, Table)) return nullptr;
    return jiv->TableOpen(jiv->DefaultSession(), Database, Table, "");
  } catch (...) {
    return nullptr;
  }
}

// The parcel fields in list order that are calculated or that the source has.
TjivFields FieldsOf(const Ref<IjivDataSource>& Source) {
  if (!Source) return GetIsknFields(btPAR);
  return FilterFields(Source, GetIsknFields(btPAR), 1 << 30);
}

Ref<IIsknParFile> OpenFile(const std::string& Database, TJivError& Error, const TjivFields& Fields,
                           const std::string& Table, TjivTableOpenOptions OpenOptions) {
  const Ref<IjivManager> jiv = TablesJIV();
  Error = TJivError::Make(jivError, 0, "Chyba otevření tabulky");
  if (!jiv) return nullptr;
  Ref<IjivSession> session;
  try {
    session = jiv->SessionOpen(jiv->DefaultSession());
  } catch (...) {
    return nullptr;
  }
  const Ref<TIsknParFile> file =
      TJivFile::OpenAs<TIsknParFile>(Error, session, omOpen, OpenOptions, IsknTableInfo(true), Fields,
                                     GetIsknIndices(btPAR), TJivFullName::Make(Database, Table, ""));
  return file;
}

std::int64_t IntOf(const TjivValue& V) {
  if (V.IsNull() || V.IsEmpty()) return 0;
  try {
    return V.AsInt64();
  } catch (...) {
    return 0;
  }
}

std::string TextOf(const TjivValue& V) {
  if (V.IsNull() || V.IsEmpty()) return {};
  try {
    return V.AsString();
  } catch (...) {
    return {};
  }
}

double DoubleOf(const TjivValue& V) {
  if (V.IsNull() || V.IsEmpty()) return 0;
  try {
    return V.AsDouble();
  } catch (...) {
    return 0;
  }
}

}  // namespace

Ref<IIsknParFile> TIsknParFile::Open(const std::string& Database, TJivError& Error, const TIsknStoredProc& StoredProc,
                                     const std::string& Table, TjivTableOpenOptions OpenOptions) {
  Error = TJivError::Make(jivError, 0, "Chyba otevření tabulky");
  const std::string table = Table.empty() ? std::string("PAR") : Table;
  // An in-memory copy takes its form from the register's own table.
  const Ref<IjivTable> model = OpenModel(Database, OpenOptions.Contains(ooInMemory) ? std::string("PAR") : table);
  if (!model) return nullptr;
  if (StoredProc) Handler() = StoredProc;
  const TjivFields fields = FieldsOf(model);
  model->Close();
  const Ref<IIsknParFile> file = OpenFile(Database, Error, fields, table, OpenOptions);
  if (file && !OpenOptions.Contains(ooInMemory) && file->TableStateOptions().Contains(soRestructured))
    file->FillKatuzeNames();
  return file;
}

Ref<IIsknParFile> TIsknParFile::Open(const std::string& Database) {
  TJivError error;
  return OpenFile(Database, error, {}, "PAR", TjivTableOpenOptions{ooReadOnly, ooTestType});
}

Ref<IIsknParFile> TIsknParFile::Open(const std::string& Database, TJivError& Error, const TjivFields& Fields,
                                     const TIsknStoredProc& StoredProc, const std::string& Table,
                                     TjivTableOpenOptions OpenOptions) {
  Handler() = StoredProc;
  return OpenFile(Database, Error, Fields, Table.empty() ? std::string("PAR") : Table, OpenOptions);
}

TjivFields TIsknParFile::GetFieldsDef(const std::string& Database) {
  const Ref<IjivTable> model = OpenModel(Database, "PAR");
  const TjivFields fields = FieldsOf(model);
  if (model) model->Close();
  return fields;
}

std::uint16_t TIsknParFile::GetRecordSize(const std::string& Database) {
  const Ref<IjivTable> model = OpenModel(Database, "PAR");
  if (!model) return 0;
  const int size = model->GetRecordSize();
  model->Close();
  return static_cast<std::uint16_t>(size);
}

TjivTableStateOptions TIsknParFile::TableStateOptions() {
  if (!FTable) return {};
  return FTable->GetStateOptions();
}

void TIsknParFile::FillKatuzeNames() {
  TWork work(*this);
  if (!Table()) return;
  const TVersion version = Table()->GetAuthenticVersion();
  // Tables of 3.4 and newer carry the names already.
  if (version.Major > 3 || (version.Major == 3 && version.Minor > 3)) return;
  MessageInfo("Nyní bude probíhat hromadné naplnění názvů katastrů.\rOperace může trvat i několik minut!");
  const Ref<IjivManager> jiv = TablesJIV();
  Ref<IjivQuery> result;
  try {
    result = jiv ? jiv->ExecQuery(FetchSessionName(), FDatabaseName, "",
                                  "UPDATE " + QuotedIdent(FTableName) +
                                      " as a SET a.katuze_name = (SELECT b.nazev FROM katuze as b WHERE a.katuze_kod = "
                                      "b.kod)",
                                  240000)
                 : nullptr;
  } catch (...) {
    result = nullptr;
  }
  if (!result) MessageError("Chyba při restrukturalizaci parcel");
}

TWizardFields TIsknParFile::GetParWizardFld() {
  TWork work(*this);
  TWizardFields out;
  const TWizardFields columns = GetIsknWizardFld(btPAR);
  for (const TjivField& field : GetIsknFields(btPAR)) {
    if (field.Mode != fmCalculated && (!Table() || Table()->FieldIndex(field.Name) < 0)) continue;
    for (const TWizardField& w : columns)
      if (SameText(w.Name, field.Name)) {
        out.push_back(w);
        break;
      }
  }
  return out;
}

tPar ParOfRecord(const Ref<IjivDataSource>& Source, const void* aRec, TIsknFieldSlots* Slots) {
  tPar p;
  if (!aRec || !Source) return p;
  const Ref<IjivDataSource>& t = Source;
  const auto value = [&](const char* Name) {
    const int f = Slots ? Slots->Field(Name) : t->FieldIndex(Name);
    return f < 0 ? TjivValue::Null() : t->GetValue(aRec, f);
  };
  const auto integer = [&](const char* Name) { return IntOf(value(Name)); };
  std::string identBud, soucasti, identPs;
  // The parcel's texts at once where the run's slots are given: no value made and copied for each.
  const std::initializer_list<std::pair<const char*, std::string*>> texts = {
      {"ID", &p.ID},
      {"RIZENI_ID_VZNIKU", &p.Rizeni_ID_Vzniku},
      {"RIZENI_ID_ZANIKU", &p.Rizeni_ID_Zaniku},
      {"PKN_ID", &p.Pkn_ID},
      {"PAR_TYPE", &p.Par_Type},
      {"KATUZE_NAME", &p.Katuze_Nazev},
      {"MAPLIST_KOD", &p.Maplis_Kod},
      {"DEFINICNI_BOD_PAR", &p.Definicni_Bod_Par},
      {"TEL_ID", &p.Tel_Id},
      {"PAR_ID", &p.Par_Id},
      {"BUD_ID", &p.Bud_Id},
      {"IDENT_BUD", &identBud},
      {"SOUCASTI", &soucasti},
      {"PS_ID", &p.PS_ID},
      {"IDENT_PS", &identPs}};
  if (Slots)
    Slots->Texts(aRec, texts);
  else
    for (const auto& [name, text] : texts) *text = TextOf(value(name));
  const auto oneChar = [](const std::string& S) { return S.empty() ? '\0' : S[0]; };
  p.Stav_Dat = static_cast<std::uint8_t>(integer("STAV_DAT"));
  p.Datum_Vzniku = DoubleOf(value("DATUM_VZNIKU"));
  p.Datum_Zaniku = DoubleOf(value("DATUM_ZANIKU"));
  p.Priznak_Kontextu = static_cast<std::uint8_t>(integer("PRIZNAK_KONTEXTU"));
  p.Katuze_Kod = static_cast<std::int32_t>(integer("KATUZE_KOD"));
  p.Katuze_Kod_Puv = static_cast<std::uint32_t>(integer("KATUZE_KOD_PUV"));
  p.Druh_Cislovani_Par = static_cast<tDruhCislovaniPar>(static_cast<std::uint8_t>(integer("DRUH_CISLOVANI_PAR")));
  p.Kmenove_Cislo_Par = static_cast<std::int32_t>(integer("KMENOVE_CISLO_PAR"));
  p.ZDPaze_Kod = static_cast<std::uint8_t>(integer("ZDPAZE_KOD"));
  p.Poddeleni_Cisla_Par = static_cast<std::uint16_t>(integer("PODDELENI_CISLA_PAR"));
  p.Dil_Parcely = static_cast<std::uint8_t>(integer("DIL_PARCELY"));
  p.Zpurvy_Kod = static_cast<std::uint8_t>(integer("ZPURVY_KOD"));
  p.DruPozKod = static_cast<std::uint8_t>(integer("DRUPOZ_KOD"));
  p.ZpVypa_Kod = static_cast<std::uint16_t>(integer("ZPVYPA_KOD"));
  p.Typ_Parcely = static_cast<std::uint8_t>(integer("TYP_PARCELY"));
  p.Vymera_Parcely = static_cast<std::int32_t>(integer("VYMERA_PARCELY"));
  p.Cena_Nemovitosti = static_cast<std::int64_t>(std::llround(DoubleOf(value("CENA_NEMOVITOSTI")) * 10000.0));
  p.Ident_Bud = oneChar(identBud);
  p.Soucasti = oneChar(soucasti);
  p.Ident_PS = oneChar(identPs);
  p.Id_Block = static_cast<std::uint32_t>(integer("ID_BLOCK"));
  p.Id_Ent = static_cast<std::uint32_t>(integer("ID_ENT"));
  return p;
}

tPar ParRowPartOfRecord(const Ref<IjivDataSource>& Source, const void* aRec, TIsknFieldSlots* Slots) {
  tPar p;
  if (!aRec || !Source) return p;
  const auto integer = [&](const char* Name) {
    const int f = Slots ? Slots->Field(Name) : Source->FieldIndex(Name);
    return f < 0 ? 0 : IntOf(Source->GetValue(aRec, f));
  };
  const std::initializer_list<std::pair<const char*, std::string*>> texts = {
      {"ID", &p.ID}, {"KATUZE_NAME", &p.Katuze_Nazev}, {"TEL_ID", &p.Tel_Id}};
  if (Slots) {
    Slots->Texts(aRec, texts);
  } else {
    for (const auto& [name, text] : texts) {
      const int f = Source->FieldIndex(name);
      *text = f < 0 ? std::string() : TextOf(Source->GetValue(aRec, f));
    }
  }
  // As ParOfRecord converts them.
  p.Katuze_Kod = static_cast<std::int32_t>(integer("KATUZE_KOD"));
  p.Druh_Cislovani_Par = static_cast<tDruhCislovaniPar>(static_cast<std::uint8_t>(integer("DRUH_CISLOVANI_PAR")));
  p.Kmenove_Cislo_Par = static_cast<std::int32_t>(integer("KMENOVE_CISLO_PAR"));
  p.Poddeleni_Cisla_Par = static_cast<std::uint16_t>(integer("PODDELENI_CISLA_PAR"));
  p.Dil_Parcely = static_cast<std::uint8_t>(integer("DIL_PARCELY"));
  p.DruPozKod = static_cast<std::uint8_t>(integer("DRUPOZ_KOD"));
  p.Vymera_Parcely = static_cast<std::int32_t>(integer("VYMERA_PARCELY"));
  p.Id_Block = static_cast<std::uint32_t>(integer("ID_BLOCK"));
  p.Id_Ent = static_cast<std::uint32_t>(integer("ID_ENT"));
  return p;
}

tPar TIsknParFile::RecToLogicRec(const void* aRec) {
  if (!aRec) return tPar();
  TWork work(*this);
  const Ref<IjivTable>& t = Table();
  if (!t) return tPar();
  return ParOfRecord(t, aRec);
}

tPar TIsknParFile::RecToLogicRec(const void* aRec, std::size_t Size) {
  TWork work(*this);
  const Ref<IjivTable>& t = Table();
  if (!aRec || !t || Size < static_cast<std::size_t>(t->GetRecordSize())) return tPar();
  return RecToLogicRec(aRec);
}

bool TIsknParFile::GetParRec(const std::string& Id, void* aRec, tIdKind IdKind) {
  if (!aRec) return false;
  TWork work(*this);
  const Ref<IjivTable>& t = Table();
  if (!t) return false;
  const char* index = IdKind == ikPAR ? "ID" : IdKind == ikBUD ? "BUD_ID" : nullptr;
  // Without the building index the table's position is left as it is.
  if (!index || t->IndexIndex(index) < 0) return false;
  t->SetActiveIndex(index);
  return t->RecordFindF({TjivValue(Id)}, aRec, true);
}

bool TIsknParFile::GetParRec(const std::string& Id, tPar& aRec, tIdKind IdKind) {
  aRec = tPar();
  TWork work(*this);
  if (!Table()) return false;
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(Table()->GetRecordSize()), 0);
  const bool found = GetParRec(Id, rec.data(), IdKind);
  if (found) aRec = RecToLogicRec(rec.data());
  Table()->RecordNull(rec.data());
  return found;
}

bool TIsknParFile::GetParRec(const tPlotID& Id, void* aRec, std::uint8_t Druh_Cislovani_Par, bool ZE) {
  if (!aRec) return false;
  TWork work(*this);
  const Ref<IjivTable>& t = Table();
  if (!t || t->IndexIndex("PAR_PK") < 0) return false;
  t->SetActiveIndex("PAR_PK");
  // Only the parcel of exactly this number and kind of numbering answers: a wider range would
  // give a land parcel for a missing building parcel, or another part of the number.
  const TjivValues key{TjivValue(static_cast<std::int64_t>(Id.CadNumber)),
                       TjivValue(static_cast<std::int64_t>(Id.PlotNumber.Tribe)),
                       TjivValue(static_cast<std::int64_t>(Id.PlotNumber.Sap)),
                       TjivValue(static_cast<std::int64_t>(Id.PlotNumber.Part)),
                       TjivValue(static_cast<std::int64_t>(Druh_Cislovani_Par))};
  bool found = false;
  if (t->RangeApplyF(key, key)) {
    const std::string wanted = ZE ? "PZE" : "PKN";
    t->First();
    while (t->RecordRead(aRec, true)) {
      if (SameText(TextOf(t->GetValue(aRec, "PAR_TYPE")), wanted)) {
        found = true;
        break;
      }
      if (!t->Next()) break;
    }
  }
  t->RangeClear();
  if (!found) t->RecordNull(aRec);
  return found;
}

bool TIsknParFile::GetParRec(const tPlotID& Id, tPar& aRec, std::uint8_t Druh_Cislovani_Par, bool ZE) {
  aRec = tPar();
  TWork work(*this);
  if (!Table()) return false;
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(Table()->GetRecordSize()), 0);
  const bool found = GetParRec(Id, rec.data(), Druh_Cislovani_Par, ZE);
  if (found) aRec = RecToLogicRec(rec.data());
  Table()->RecordNull(rec.data());
  return found;
}

bool TIsknParFile::DeleteParRec(const std::string& Id) {
  TWork work(*this);
  const Ref<IjivTable>& t = Table();
  if (!t || t->IndexIndex("ID") < 0) return false;
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(t->GetRecordSize()), 0);
  t->SetActiveIndex("ID");
  const bool found = t->RecordFindF({TjivValue(Id)}, rec.data(), false);
  t->RecordNull(rec.data());
  return found && t->RecordDelete();
}

tPlotID TIsknParFile::GetPlotID(const void* aRec) {
  const tPar p = RecToLogicRec(aRec);
  tPlotID id;
  id.CadNumber = p.Katuze_Kod;
  id.PlotNumber.Make(static_cast<std::uint32_t>(p.Kmenove_Cislo_Par), p.Poddeleni_Cisla_Par, p.Dil_Parcely);
  return id;
}

std::string TIsknParFile::GetISKNPlotID(const tPlotID& ID, tDruhCislovaniPar KindNum) {
  tPar p;
  return GetParRec(ID, p, static_cast<std::uint8_t>(KindNum), false) ? p.ID : std::string();
}

void TIsknParFile::StoredProcedure(const void* Rec, int FieldIndex, const std::string& FieldName, TjivValue& Value) {
  TJivFile::StoredProcedure(Rec, FieldIndex, FieldName, Value);
  if (Handler()) Handler()(Rec, FieldIndex, Value, FieldName);
}

}  // namespace korvi
