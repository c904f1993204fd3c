#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/T_ISKN.h"

using namespace korvi;

namespace {

// The data blocks of the exchange format in ordinal order: identifier|name|caption
const char* const ExpectedBlocks = R"(
btNone||
btKATUZE|KATUZE|číselník katastrů
btPAR|PAR|data parcel
btDRUPOZ|DRUPOZ|druh pozemku
btMAPLIS|MAPLIS|číselník mapových listů
btZDPAZE|ZDPAZE|zdroj evidence parcel
btTEL|TEL|tělesa
btZPURVY|ZPURVY|určení výměry parcely
btZPVYPO|ZPVYPO|způsob využití
btRIZENI|RIZENI|řízení
btBUD|BUD|nadzemní stavba
btTYPPPD|TYPPPD|prvek katastrální mapy
btOBCE|OBCE|číselník obcí
btOKRESY|OKRESY|číselník okresů
btKRAJE|KRAJE|číselník krajů
btTYPRIZ|TYPRIZ|typy řízení
btCASOBC|CASOBC|část obce
btTYPBUD|TYPBUD|typy budov
btZPVYBU|ZPVYBU|způsob využití budov
btVLA|VLA|vlastnický vztah
btTYPRAV|TYPRAV|typ právního vztahu
btTYPPRE|TYPPRE|typ předmětu řízení
btOPSUB|OPSUB|oprávněné subjekty
btCHAROS|CHAROS|charakteristika oprávněného subjektu
btRL|RL|vazba mezi nemovitostí a vlastnictvím
btLISTIN|LISTIN|listina jako podklad pro rozhodování
btTYPLIS|TYPLIS|číselník typu listin
btJED|JED|byt nebo nebytový prostor
btTYPJED|TYPJED|číselník typů bytových jednotek
btZPVYJE|ZPVYJE|způsob využití jednotky
btJPV|JPV|jiný právní vztah
btCABU|CABU|části budov označené čísly popisnými
btBDP|BDP|bonitní díl parcely
btUCAST|UCAST|účastníci řízení
btRZO|RZO|způsob ochrany nemovitosti
btZPOCHN|ZPOCHN|číselník způsobu ochrany nemovitosti
btSOBR|SOBR|polohopisný bodový prvek
btSBP|SBP|polohopisný liniový prvek
btSBM|SBM|nepolohopisný liniový prvek
btKODCHB|KODCHB|charakteristika kvality bodu
btTYPSOS|TYPSOS|číselník souřadnicových systémů
btHP|HP|hranice parcely
btOB|OB|obraz budovy
btDPM|DPM|doplňující prvky mapy
btOBBP|OBBP|body bodového pole
btHBPEJ|HBPEJ|hranice ekologické jednotky
btOBPEJ|OBPEJ|textový prvek ekolog.jednotky
btOP|OP|obraz parcely
btRIZKU|RIZKU|vazba řízení a katastru
btOBJRIZ|OBJRIZ|objekty řízení
btPRERIZ|PRERIZ|předměty řízení
btADRUC|ADRUC|adresy účastníků řízení
btDUL|DUL|další údaje listin
btLDU|LDU|vazba listiny-další údaje
btTYPUCA|TYPUCA|typy účastníků řízení
btUCTYP|UCTYP|vazba účastníci-typy účastníků
btPS|PS|práva stavby
btRU|RU|přiřazení účelu práva stavby
btUCEL|UCEL|účel práva stavby
btRJPV|RJPV|vazba k jinému věcnému právu
)";

// The room a field takes in an owners table's record as the stored record sizes count it:
// texts as 4-byte references, calculated fields nothing.
int StoredFieldSize(const TjivField& f) {
  if (f.Mode == fmCalculated) return 0;
  switch (f.DataType) {
    case jivBoolean: case jivByte: return 1;
    case jivWord16: return 2;
    case jivWord32: case jivInt32: return 4;
    case jivDouble: case jivDate: case jivDateTime: return 8;
    case jivAnsiString: case jivAnsiText: return 4;
    default: ADD_FAILURE() << f.Name; return 0;
  }
}

std::vector<std::string> Names(const TjivFields& fields) {
  std::vector<std::string> names;
  for (const TjivField& f : fields) names.push_back(f.Name);
  return names;
}

std::vector<std::string> Names(const TWizardFields& columns) {
  std::vector<std::string> names;
  for (const TWizardField& c : columns) names.push_back(c.Name);
  return names;
}

}  // namespace

TEST(BlockTypes, EveryRowReadsBack) {
  std::istringstream in(ExpectedBlocks);
  int ordinal = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    const std::size_t a = line.find('|'), b = line.find('|', a + 1);
    const std::string ident = line.substr(0, a), name = line.substr(a + 1, b - a - 1),
                      caption = line.substr(b + 1);
    const auto value = static_cast<tBlockType>(ordinal);
    EXPECT_EQ(BlockTypeName(value), name) << ident;
    EXPECT_EQ(BlockTypeCaption(value), caption) << ident;
    if (ordinal > 0) {
      EXPECT_EQ("bt" + name, ident);  // the name is the identifier without its prefix
      EXPECT_EQ(StrToBlockType(name), value);
    }
    ++ordinal;
  }
  EXPECT_EQ(ordinal, BlockTypeCount);
  EXPECT_EQ(static_cast<int>(btRJPV), 59);
  EXPECT_EQ(static_cast<int>(btPAR), 2);
  EXPECT_EQ(static_cast<int>(btBUD), 10);
  EXPECT_EQ(static_cast<int>(btJED), 27);
}

TEST(BlockTypes, Lookup) {
  EXPECT_EQ(StrToBlockType("par"), btPAR);
  EXPECT_EQ(StrToBlockType("Katuze"), btKATUZE);
  EXPECT_EQ(StrToBlockType("XYZ"), btNone);
  EXPECT_EQ(StrToBlockType(""), btNone);
  EXPECT_EQ(StrToBlockType(" PAR"), btNone);
  EXPECT_EQ(BlockTypeName(btNone), "");
  EXPECT_EQ(BlockTypeCaption(btNone), "");
}

TEST(ParcelKinds, NamesAndOrdinals) {
  EXPECT_EQ(ParcelKindName(dcStavebni), "Stavební parcela");
  EXPECT_EQ(ParcelKindName(dcPozemkova), "Pozemková parcela");
  EXPECT_EQ(ParcelKindName(dcNone), "");
  EXPECT_EQ(RecordKindOrd(dcNone), 0);
  EXPECT_EQ(RecordKindOrd(dcPozemkova), 2);
  for (int k = 0; k < 256; ++k) EXPECT_EQ(IsCadastreObjectKind(static_cast<std::uint8_t>(k)), k <= 2);
}

TEST(PlotNumber, TextForms) {
  struct Case {
    const char* text;
    std::uint32_t tribe;
    std::uint16_t sap;
    std::uint8_t part;
    const char* back;
  };
  const Case cases[] = {
      {"123/4/5", 123, 4, 5, "123/4/5"},
      {"123/70000/5", 123, 0, 5, "123"},
      {"123/4/300", 123, 4, 0, "123/4"},
      {"", 0, 0, 0, "0/0/0"},
      {"0/3", 0, 3, 0, "0/3"},
      {"7", 7, 0, 0, "7"},
      {" 7/2", 0, 2, 0, "0/2"},  // pieces are not trimmed: a blank is not a number
      {"x/2/1", 0, 2, 1, "0/2/1"},
      {"5/0/9", 5, 0, 9, "5"},   // a part without a subdivision is not shown
      {"4294967295/1/1/9", 4294967295u, 1, 1, "4294967295/1/1"},
      {"4294967296/1", 0, 1, 0, "0/1"},
      {"-3/-1/-1", 0, 0, 0, "0/0/0"},
      {"12/65535/255", 12, 65535, 255, "12/65535/255"},
  };
  for (const Case& c : cases) {
    const TPlotNumber n = TPlotNumber::ToPlotNumber(c.text);
    EXPECT_EQ(n.Tribe, c.tribe) << c.text;
    EXPECT_EQ(n.Sap, c.sap) << c.text;
    EXPECT_EQ(n.Part, c.part) << c.text;
    EXPECT_EQ(n.ToString(), c.back) << c.text;
  }
  TPlotNumber n;
  EXPECT_TRUE(n.IsNull());
  n.Make(0, 0, 1);
  EXPECT_FALSE(n.IsNull());
}

TEST(PlotId, EqualityAndNull) {
  tPlotID a, b;
  EXPECT_TRUE(a.IsNull());
  EXPECT_TRUE(a == b);
  a.CadNumber = 600016;
  a.PlotNumber.Make(52, 0, 2);
  EXPECT_FALSE(a.IsNull());
  EXPECT_FALSE(a == b);
  b = a;
  EXPECT_TRUE(a == b);
  b.PlotNumber.Part = 3;
  EXPECT_FALSE(a == b);
}

TEST(Parcel, TextAndSelection) {
  tPar par;
  par.ID = "1234567890";
  par.Katuze_Kod = 600016;
  par.Kmenove_Cislo_Par = 52;
  par.Dil_Parcely = 2;
  EXPECT_EQ(par.toParStr(), "52-2");
  EXPECT_EQ(tPar::toParStr(&par), "52-2");
  par.Poddeleni_Cisla_Par = 7;
  EXPECT_EQ(par.toParStr(), "52/7-2");
  par.Dil_Parcely = 0;
  EXPECT_EQ(par.toParStr(), "52/7");

  par.Definicni_Bod_Par = "4711";
  tSelPlotID sel = tSelPlotID::toSelPlotID(par);
  EXPECT_EQ(sel.ISKNID, "1234567890");
  EXPECT_EQ(sel.PlotID.CadNumber, 600016);
  EXPECT_EQ(sel.PlotID.PlotNumber.Tribe, 52u);
  EXPECT_EQ(sel.PlotID.PlotNumber.Sap, 7);
  EXPECT_EQ(sel.Number, 4711);  // no graphic entity: the definition point
  par.Id_Block = 3;
  EXPECT_EQ(tSelPlotID::toSelPlotID(par).Number, 4711);  // both must be set
  par.Id_Ent = 99;
  EXPECT_EQ(tSelPlotID::toSelPlotID(par).Number, 99);
  par.Id_Block = 0;
  par.Definicni_Bod_Par = "bod";
  EXPECT_EQ(tSelPlotID::toSelPlotID(par).Number, 0);
}

TEST(OwnersTables, FieldListsByKind) {
  EXPECT_EQ(CommonOwnerFields.size(), 48u);
  EXPECT_EQ(BuildingOwnerFields.size(), 9u);
  EXPECT_EQ(UnitOwnerFields.size(), 10u);

  const std::vector<std::string> common = {
      "JPV_ID", "PAR_ID_K", "TEL_ID", "OPSUB_ID_K", "DATUM_VZNIKU", "TYPRAV_KOD", "TYPRAV_NAZEV",
      "POPIS_PRAVNIHO_VZTAHU", "RIZENI_ID_VZNIKU", "KATUZE_KOD", "KATUZE_NAME", "DRUH_CISLOVANI_PAR",
      "KMENOVE_CISLO_PAR", "PODDELENI_CISLA_PAR", "DIL_PARCELY", "VYMERA_PARCELY", "DRUPOZ_KOD",
      "DRUPOZ_NAME", "LV", "SUBJEKT_NAZEV", "SUBJEKT_ADRESA", "SUBJEKT_CHAROS_KOD",
      "SUBJEKT_CHAROS_NAME", "SUBJEKT_RC", "SUBJEKT_IC", "LISTIN_ID", "DUL_KOD", "DUL_NAZEV",
      "TYPLIST_KOD", "LISTIN_RIZENI_ID", "LISTIN_DATUM_VYHOTOVENI", "TYPLIST_NAZEV", "RIZENILST_DATUM",
      "RIZENILST_TYPRIZ_KOD", "RIZENILST_PORADOVE_CISLO", "RIZENILST_ROK", "ZAPIS_RIZENILST",
      "RIZENIJPV_TYPRIZ_KOD", "RIZENIJPV_PORADOVE_CISLO", "RIZENIJPV_ROK", "ZAPIS_RIZENIJPV", "LISTINA",
      "TPR_KOD", "PRE_NAZEV", "VLAPRAVO", "ID_BLOCK", "ID_ENT", "VLASTNIK"};
  const std::vector<std::string> building = {"BUD_ID", "TYPBUD_KOD", "TYPBUD_NAZEV", "CASOBCE_KOD",
                                             "CASOBCE_NAZEV", "CISLO_DOMOVNI", "ZPVYBU_KOD",
                                             "ZPVYBU_NAZEV", "TEL_ID_BUD"};
  const std::vector<std::string> unit = {"JED_ID", "BUD_ID_JED", "TYPJED_KOD", "TYPJED_NAZEV",
                                         "CISLO_JEDNOTKY", "ZPVYJE_KOD", "ZPVYJE_NAZEV", "TEL_ID_JED",
                                         "PODIL_CITATEL", "PODIL_JMENOVATEL"};
  EXPECT_EQ(Names(ObjectKindOwnerFields(0)), common);
  std::vector<std::string> b = building, u = unit;
  b.insert(b.end(), common.begin(), common.end());
  u.insert(u.end(), common.begin(), common.end());
  EXPECT_EQ(Names(ObjectKindOwnerFields(1)), b);
  EXPECT_EQ(Names(ObjectKindOwnerFields(2)), u);
  EXPECT_TRUE(ObjectKindOwnerFields(3).empty());
  EXPECT_TRUE(ObjectKindOwnerFields(255).empty());

  EXPECT_EQ(ObjectKindOwnerFields(0).back().Caption, "Vlastník parcely");
  EXPECT_EQ(ObjectKindOwnerFields(1).back().Caption, "Vlastník budovy");
  EXPECT_EQ(ObjectKindOwnerFields(2).back().Caption, "Vlastník jednotky");
  EXPECT_EQ(CommonOwnerFields.back().Caption, "Vlastník parcely");  // the constant is not changed

  // The stored record sizes follow from the field types: a check of every type and mode.
  for (std::uint8_t kind = 0; kind <= 2; ++kind) {
    int size = 0;
    for (const TjivField& f : ObjectKindOwnerFields(kind)) size += StoredFieldSize(f);
    EXPECT_EQ(size, ObjectKindRecordSize(kind)) << int(kind);
  }
  EXPECT_EQ(ObjectKindRecordSize(3), 0);

  std::set<std::string> unique;
  for (const TjivField& f : ObjectKindOwnerFields(2)) EXPECT_TRUE(unique.insert(f.Name).second) << f.Name;
}

TEST(OwnersTables, IndicesByKind) {
  const TjivIndices parcels = ObjectKindOwnerIndices(0);
  ASSERT_EQ(parcels.size(), 12u);
  EXPECT_EQ(parcels[0].Name, "ID");
  EXPECT_EQ(parcels[0].Definition, "JPV_ID;PAR_ID_K");
  EXPECT_TRUE(parcels[0].Primary && parcels[0].Unique);
  EXPECT_EQ(ObjectKindOwnerIndices(1)[0].Definition, "JPV_ID;BUD_ID");
  EXPECT_EQ(ObjectKindOwnerIndices(2)[0].Definition, "JPV_ID;JED_ID");
  EXPECT_EQ(OwnerIndices[0].Definition, "JPV_ID;PAR_ID_K");
  EXPECT_TRUE(ObjectKindOwnerIndices(3).empty());
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"ID", "JPV_ID;PAR_ID_K"},
      {"JPV_ID", "JPV_ID"},
      {"PAR_ID", "PAR_ID_K"},
      {"OPSUB_ID", "OPSUB_ID_K"},
      {"PAR_PK", "KATUZE_KOD;KMENOVE_CISLO_PAR;PODDELENI_CISLA_PAR;DIL_PARCELY;DRUH_CISLOVANI_PAR"},
      {"PAR_NAME", "KATUZE_NAME;KMENOVE_CISLO_PAR;PODDELENI_CISLA_PAR;DIL_PARCELY"},
      {"LV", "LV;KMENOVE_CISLO_PAR;PODDELENI_CISLA_PAR;DIL_PARCELY"},
      {"SUBJEKT_NAZEV", "SUBJEKT_NAZEV"},
      {"SUBJEKT_IC", "SUBJEKT_IC"},
      {"SUBJEKT_RC", "SUBJEKT_RC"},
      {"SUBJEKT_CHAROS_KOD", "SUBJEKT_CHAROS_KOD;SUBJEKT_NAZEV"},
      {"TYPRAV_KOD", "TYPRAV_KOD"},
  };
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(parcels[i].Name, expected[i].first);
    EXPECT_EQ(parcels[i].Definition, expected[i].second);
    EXPECT_FALSE(parcels[i].Caption.empty());
  }
  // every key field of every index is a field of the table
  for (std::uint8_t kind = 0; kind <= 2; ++kind) {
    std::set<std::string> fields;
    for (const TjivField& f : ObjectKindOwnerFields(kind)) fields.insert(f.Name);
    for (const TjivIndex& index : ObjectKindOwnerIndices(kind)) {
      std::istringstream keys(index.Definition);
      for (std::string key; std::getline(keys, key, ';');) EXPECT_TRUE(fields.count(key)) << key;
    }
  }
}

TEST(OwnersTables, ColumnsFollowTheFields) {
  for (std::uint8_t kind = 0; kind <= 2; ++kind) {
    std::vector<std::string> fieldNames = Names(ObjectKindOwnerFields(kind));
    EXPECT_EQ(Names(ObjectKindOwnerColumns(kind)), fieldNames) << int(kind);
  }
  EXPECT_TRUE(ObjectKindOwnerColumns(3).empty());
  // the default index and a few settings
  int defaults = 0;
  for (const TWizardField& c : ObjectKindOwnerColumns(0)) {
    if (c.DefaultIndex) {
      ++defaults;
      EXPECT_EQ(c.Name, "KATUZE_NAME");
      EXPECT_EQ(c.LinkIndex, "PAR_NAME");
    }
    if (c.Name == "TEL_ID") {
      EXPECT_EQ(c.Visible, wvNever);
    }
    if (c.Name == "TYPRAV_KOD") {
      EXPECT_EQ(c.DataType, wtIskn);
      EXPECT_EQ(c.Width, 70);
      EXPECT_EQ(c.Alignment, waRightJustify);
    }
  }
  EXPECT_EQ(defaults, 1);
}

TEST(OwnersTables, NamesAndSuffixes) {
  EXPECT_EQ(ObjectKindTableName(0), "PARCELY");
  EXPECT_EQ(ObjectKindTableName(1), "BUDOVY");
  EXPECT_EQ(ObjectKindTableName(2), "JEDNOTKY");
  EXPECT_EQ(ObjectKindTableName(3), "");
  EXPECT_EQ(BlockTypeSuffix(0), "_PAR");
  EXPECT_EQ(BlockTypeSuffix(1), "_BUD");
  EXPECT_EQ(BlockTypeSuffix(2), "_JED");
  EXPECT_EQ(BlockTypeSuffix(3), "");
  EXPECT_EQ(ObjectKindOfTableName("JPV_PAR"), 0);
  EXPECT_EQ(ObjectKindOfTableName("JPV_BUD"), 1);
  EXPECT_EQ(ObjectKindOfTableName("JPV_JED"), 2);
  EXPECT_EQ(ObjectKindOfTableName("JPV"), 2);      // neither suffix: a unit
  EXPECT_EQ(ObjectKindOfTableName("jpv_par"), 2);  // letter case counts
  EXPECT_EQ(ObjectKindOfTableName("X_PAR_BUD"), 0);
}
