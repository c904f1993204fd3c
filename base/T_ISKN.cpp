#include "base/T_ISKN.h"

#include <limits>

#include "rtl/SysUtils.h"

namespace korvi {

const std::array<TBlockTypeInfo, BlockTypeCount> BlockTypeInfos = {{
    {"", ""},  // btNone
    {"KATUZE", "číselník katastrů"},  // btKATUZE
    {"PAR", "data parcel"},  // btPAR
    {"DRUPOZ", "druh pozemku"},  // btDRUPOZ
    {"MAPLIS", "číselník mapových listů"},  // btMAPLIS
    {"ZDPAZE", "zdroj evidence parcel"},  // btZDPAZE
    {"TEL", "tělesa"},  // btTEL
    {"ZPURVY", "určení výměry parcely"},  // btZPURVY
    {"ZPVYPO", "způsob využití"},  // btZPVYPO
    {"RIZENI", "řízení"},  // btRIZENI
    {"BUD", "nadzemní stavba"},  // btBUD
    {"TYPPPD", "prvek katastrální mapy"},  // btTYPPPD
    {"OBCE", "číselník obcí"},  // btOBCE
    {"OKRESY", "číselník okresů"},  // btOKRESY
    {"KRAJE", "číselník krajů"},  // btKRAJE
    {"TYPRIZ", "typy řízení"},  // btTYPRIZ
    {"CASOBC", "část obce"},  // btCASOBC
    {"TYPBUD", "typy budov"},  // btTYPBUD
    {"ZPVYBU", "způsob využití budov"},  // btZPVYBU
    {"VLA", "vlastnický vztah"},  // btVLA
    {"TYPRAV", "typ právního vztahu"},  // btTYPRAV
    {"TYPPRE", "typ předmětu řízení"},  // btTYPPRE
    {"OPSUB", "oprávněné subjekty"},  // btOPSUB
    {"CHAROS", "charakteristika oprávněného subjektu"},  // btCHAROS
    {"RL", "vazba mezi nemovitostí a vlastnictvím"},  // btRL
    {"LISTIN", "listina jako podklad pro rozhodování"},  // btLISTIN
    {"TYPLIS", "číselník typu listin"},  // btTYPLIS
    {"JED", "byt nebo nebytový prostor"},  // btJED
    {"TYPJED", "číselník typů bytových jednotek"},  // btTYPJED
    {"ZPVYJE", "způsob využití jednotky"},  // btZPVYJE
    {"JPV", "jiný právní vztah"},  // btJPV
    {"CABU", "části budov označené čísly popisnými"},  // btCABU
    {"BDP", "bonitní díl parcely"},  // btBDP
    {"UCAST", "účastníci řízení"},  // btUCAST
    {"RZO", "způsob ochrany nemovitosti"},  // btRZO
    {"ZPOCHN", "číselník způsobu ochrany nemovitosti"},  // btZPOCHN
    {"SOBR", "polohopisný bodový prvek"},  // btSOBR
    {"SBP", "polohopisný liniový prvek"},  // btSBP
    {"SBM", "nepolohopisný liniový prvek"},  // btSBM
    {"KODCHB", "charakteristika kvality bodu"},  // btKODCHB
    {"TYPSOS", "číselník souřadnicových systémů"},  // btTYPSOS
    {"HP", "hranice parcely"},  // btHP
    {"OB", "obraz budovy"},  // btOB
    {"DPM", "doplňující prvky mapy"},  // btDPM
    {"OBBP", "body bodového pole"},  // btOBBP
    {"HBPEJ", "hranice ekologické jednotky"},  // btHBPEJ
    {"OBPEJ", "textový prvek ekolog.jednotky"},  // btOBPEJ
    {"OP", "obraz parcely"},  // btOP
    {"RIZKU", "vazba řízení a katastru"},  // btRIZKU
    {"OBJRIZ", "objekty řízení"},  // btOBJRIZ
    {"PRERIZ", "předměty řízení"},  // btPRERIZ
    {"ADRUC", "adresy účastníků řízení"},  // btADRUC
    {"DUL", "další údaje listin"},  // btDUL
    {"LDU", "vazba listiny-další údaje"},  // btLDU
    {"TYPUCA", "typy účastníků řízení"},  // btTYPUCA
    {"UCTYP", "vazba účastníci-typy účastníků"},  // btUCTYP
    {"PS", "práva stavby"},  // btPS
    {"RU", "přiřazení účelu práva stavby"},  // btRU
    {"UCEL", "účel práva stavby"},  // btUCEL
    {"RJPV", "vazba k jinému věcnému právu"},  // btRJPV
}};

std::string BlockTypeName(tBlockType Value) {
  return Value < BlockTypeCount ? std::string(BlockTypeInfos[Value].Name) : std::string();
}

std::string BlockTypeCaption(tBlockType Value) {
  return Value < BlockTypeCount ? std::string(BlockTypeInfos[Value].Caption) : std::string();
}

tBlockType StrToBlockType(const std::string& Text) {
  for (int i = 0; i < BlockTypeCount; ++i)
    if (SameText(BlockTypeInfos[static_cast<std::size_t>(i)].Name, Text))
      return static_cast<tBlockType>(i);
  return btNone;
}

std::string ParcelKindName(tDruhCislovaniPar Value) {
  switch (Value) {
    case dcStavebni: return "Stavební parcela";
    case dcPozemkova: return "Pozemková parcela";
    default: return {};
  }
}

int RecordKindOrd(tDruhCislovaniPar Value) { return static_cast<int>(Value); }

bool IsCadastreObjectKind(std::uint8_t Kind) { return Kind <= 2; }

namespace {

// A whole decimal number: an optional sign and digits, nothing else (no blanks).
bool DecimalNumber(const std::string& text, long long& value) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  if (i >= text.size()) return false;
  long long v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
    if (v > (1LL << 40)) return false;  // far beyond every field
  }
  value = negative ? -v : v;
  return true;
}

}  // namespace

std::string TPlotNumber::ToString() const {
  if (Sap == 0 && Tribe == 0) return "0/0/0";
  std::string text = UIntToStr(Tribe);
  if (Sap != 0) {
    text += "/" + UIntToStr(Sap);
    if (Part != 0) text += "/" + UIntToStr(Part);
  }
  return text;
}

TPlotNumber TPlotNumber::ToPlotNumber(const std::string& Value) {
  TPlotNumber result;
  if (Value.empty()) return result;
  std::size_t start = 0;
  for (int piece = 0; piece < 3; ++piece) {
    const std::size_t bar = Value.find('/', start);
    const std::string text = Value.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
    long long number = 0;
    if (DecimalNumber(text, number)) {
      if (piece == 0 && number >= 0 && number <= std::numeric_limits<std::uint32_t>::max())
        result.Tribe = static_cast<std::uint32_t>(number);
      else if (piece == 1 && number >= 0 && number <= 65535)
        result.Sap = static_cast<std::uint16_t>(number);
      else if (piece == 2 && number >= 0 && number <= 255)
        result.Part = static_cast<std::uint8_t>(number);
    }
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return result;
}

tSelPlotID tSelPlotID::toSelPlotID(const tPar& aPar) {
  tSelPlotID result;
  result.ISKNID = aPar.ID;
  result.PlotID.CadNumber = aPar.Katuze_Kod;
  result.PlotID.PlotNumber.Tribe = static_cast<std::uint32_t>(aPar.Kmenove_Cislo_Par);
  result.PlotID.PlotNumber.Sap = aPar.Poddeleni_Cisla_Par;
  result.PlotID.PlotNumber.Part = aPar.Dil_Parcely;
  if (aPar.Id_Block != 0 && aPar.Id_Ent != 0) {
    result.Number = static_cast<std::int32_t>(aPar.Id_Ent);
  } else {
    long long number = 0;
    if (DecimalNumber(aPar.Definicni_Bod_Par, number) && number >= std::numeric_limits<std::int32_t>::min() &&
        number <= std::numeric_limits<std::int32_t>::max())
      result.Number = static_cast<std::int32_t>(number);
  }
  return result;
}

std::string tPar::toParStr() const {
  std::string text = IntToStr(Kmenove_Cislo_Par);
  if (Poddeleni_Cisla_Par != 0) text += "/" + UIntToStr(Poddeleni_Cisla_Par);
  if (Dil_Parcely != 0) text += "-" + UIntToStr(Dil_Parcely);
  return text;
}

std::string tPar::toParStr(const tPar* aRec) { return aRec ? aRec->toParStr() : std::string(); }

// ---------------------------------------------------------------------------------------------
// The owners tables

namespace {

TjivField F(const char* name, TjivFieldType type, std::uint16_t size, TjivFieldMode mode,
            const char* caption) {
  return TjivField::Make(name, "", type, size, mode, caption);
}

TjivIndex I(const char* name, const char* definition, const char* caption, bool primary = false,
            bool unique = false) {
  return TjivIndex::Make(name, definition, caption, primary, unique, false, false);
}

// A browser column; settings not given are those of an empty column (wtUnchanged, width 0,
// waDefault, no link, agList, position 0, editable, wfNone).
TWizardField C(const char* name, TWizardVisible visible, TWizardDataType type = wtUnchanged,
               std::int32_t width = 0, TWizardAlignment alignment = waDefault,
               const char* link = "", bool defaultIndex = false) {
  TWizardField column{};
  column.Name = name;
  column.DataType = type;
  column.Visible = visible;
  column.LinkIndex = link;
  column.DefaultIndex = defaultIndex;
  column.Width = width;
  column.Alignment = alignment;
  return column;
}

constexpr TWizardAlignment L = waLeftJustify;
constexpr TWizardAlignment R = waRightJustify;
constexpr TWizardAlignment M = waCenter;

}  // namespace

const TjivFields CommonOwnerFields = {
    F("JPV_ID", jivAnsiString, 30, fmData, "Unikátní ID JPV"),
    F("PAR_ID_K", jivAnsiString, 30, fmData, "Unikátní ID PAR"),
    F("TEL_ID", jivAnsiString, 30, fmData, "Unikátní ID TEL"),
    F("OPSUB_ID_K", jivAnsiString, 30, fmData, "Unikátní ID OPSUB"),
    F("DATUM_VZNIKU", jivDateTime, 0, fmData, "Datum vzniku"),
    F("TYPRAV_KOD", jivAnsiString, 4, fmData, "Typ právního vztahu"),
    F("TYPRAV_NAZEV", jivAnsiString, 60, fmCalculated, "Název právního vztahu"),
    F("POPIS_PRAVNIHO_VZTAHU", jivAnsiText, 0, fmData, "Popis právního vztahu"),
    F("RIZENI_ID_VZNIKU", jivAnsiString, 30, fmData, "Číslo řízení"),
    F("KATUZE_KOD", jivWord32, 0, fmData, "Kód katastru"),
    F("KATUZE_NAME", jivAnsiString, 48, fmData, "Název katastru"),
    F("DRUH_CISLOVANI_PAR", jivByte, 0, fmData, "Druh číslování"),
    F("KMENOVE_CISLO_PAR", jivInt32, 0, fmData, "Kmen par.čísla"),
    F("PODDELENI_CISLA_PAR", jivWord16, 0, fmData, "Poddělení par.čísla"),
    F("DIL_PARCELY", jivByte, 0, fmData, "Díl par.čísla"),
    F("VYMERA_PARCELY", jivInt32, 0, fmData, "Výměra [m2]"),
    F("DRUPOZ_KOD", jivByte, 0, fmData, "Kód druhu pozemku"),
    F("DRUPOZ_NAME", jivAnsiString, 0, fmCalculated, "Druh pozemku"),
    F("LV", jivInt32, 0, fmData, "List vlastnictví"),
    F("SUBJEKT_NAZEV", jivAnsiString, 150, fmData, "Název subjektu"),
    F("SUBJEKT_ADRESA", jivAnsiString, 200, fmData, "Adresa subjektu"),
    F("SUBJEKT_CHAROS_KOD", jivByte, 0, fmData, "Kód subjektu"),
    F("SUBJEKT_CHAROS_NAME", jivAnsiString, 0, fmCalculated, "Popis subjektu"),
    F("SUBJEKT_RC", jivAnsiString, 10, fmData, "Rodné číslo"),
    F("SUBJEKT_IC", jivWord32, 0, fmData, "IČ"),
    F("LISTIN_ID", jivAnsiString, 30, fmData, "Unikátní ID LISTIN"),
    F("DUL_KOD", jivAnsiString, 3, fmData, "Kód dalších údajů listin"),
    F("DUL_NAZEV", jivAnsiString, 60, fmData, "Název dalších údajů listin"),
    F("TYPLIST_KOD", jivInt32, 0, fmData, "Typ listiny"),
    F("LISTIN_RIZENI_ID", jivAnsiString, 30, fmData, "ID řízení LISTIN"),
    F("LISTIN_DATUM_VYHOTOVENI", jivDateTime, 0, fmData, "Datum vyhotovení"),
    F("TYPLIST_NAZEV", jivAnsiString, 60, fmData, "Název listiny"),
    F("RIZENILST_DATUM", jivDateTime, 0, fmData, "Datum řízení"),
    F("RIZENILST_TYPRIZ_KOD", jivAnsiString, 3, fmData, "Typ řízení (LISTIN)"),
    F("RIZENILST_PORADOVE_CISLO", jivInt32, 0, fmData, "Pořadové číslo řízení (LISTIN)"),
    F("RIZENILST_ROK", jivDate, 0, fmData, "Rok řízení (LISTIN)"),
    F("ZAPIS_RIZENILST", jivAnsiString, 25, fmData, "Zápis řízení (LISTIN)"),
    F("RIZENIJPV_TYPRIZ_KOD", jivAnsiString, 3, fmData, "Typ řízení (JPV)"),
    F("RIZENIJPV_PORADOVE_CISLO", jivInt32, 0, fmData, "Pořadové číslo řízení (JPV)"),
    F("RIZENIJPV_ROK", jivDate, 0, fmData, "Rok řízení (JPV)"),
    F("ZAPIS_RIZENIJPV", jivAnsiString, 25, fmData, "Zápis řízení (JPV)"),
    F("LISTINA", jivAnsiString, 140, fmData, "Listina"),
    F("TPR_KOD", jivInt32, 0, fmData, "Kód předmětu řízení"),
    F("PRE_NAZEV", jivAnsiString, 0, fmCalculated, "Název předmětu řízení"),
    F("VLAPRAVO", jivBoolean, 0, fmData, "Vlastnické právo"),
    F("ID_BLOCK", jivWord32, 0, fmData, "ID bloku gr.popisu"),
    F("ID_ENT", jivWord32, 0, fmData, "ID entity v bloku"),
    F("VLASTNIK", jivAnsiString, 3000, fmCalculated, "Vlastník parcely"),
};

const TjivFields BuildingOwnerFields = {
    F("BUD_ID", jivAnsiString, 30, fmData, "Unikátní ID BUD"),
    F("TYPBUD_KOD", jivByte, 0, fmData, "Kód typu budovy"),
    F("TYPBUD_NAZEV", jivAnsiString, 60, fmCalculated, "Typ budovy"),
    F("CASOBCE_KOD", jivInt32, 0, fmData, "Kód části obce"),
    F("CASOBCE_NAZEV", jivAnsiString, 48, fmCalculated, "Část obce"),
    F("CISLO_DOMOVNI", jivWord16, 0, fmData, "Číslo domovní"),
    F("ZPVYBU_KOD", jivWord16, 0, fmData, "Kód způsobu využití"),
    F("ZPVYBU_NAZEV", jivAnsiString, 60, fmCalculated, "Způsob využití"),
    F("TEL_ID_BUD", jivAnsiString, 30, fmData, "Unikátní ID TEL"),
};

const TjivFields UnitOwnerFields = {
    F("JED_ID", jivAnsiString, 30, fmData, "Unikátní ID JED"),
    F("BUD_ID_JED", jivAnsiString, 30, fmData, "ID budovy"),
    F("TYPJED_KOD", jivByte, 0, fmData, "Kód typu jednotky"),
    F("TYPJED_NAZEV", jivAnsiString, 60, fmCalculated, "Typ jednotky"),
    F("CISLO_JEDNOTKY", jivDouble, 0, fmData, "Číslo jednotky"),
    F("ZPVYJE_KOD", jivWord16, 0, fmData, "Kód využití jednotky"),
    F("ZPVYJE_NAZEV", jivAnsiString, 60, fmCalculated, "Využití jednotky"),
    F("TEL_ID_JED", jivAnsiString, 30, fmData, "ID tělesa"),
    F("PODIL_CITATEL", jivAnsiString, 30, fmData, "Podíl-čitatel"),
    F("PODIL_JMENOVATEL", jivAnsiString, 30, fmData, "Podíl-jmenovatel"),
};

const TjivIndices OwnerIndices = {
    I("ID", "JPV_ID;PAR_ID_K", "Unikátní ID JPV", true, true),
    I("JPV_ID", "JPV_ID", "Unikátní ID JPV"),
    I("PAR_ID", "PAR_ID_K", "Unikátní ID PAR"),
    I("OPSUB_ID", "OPSUB_ID_K", "Unikátní ID OPSUB"),
    I("PAR_PK", "KATUZE_KOD;KMENOVE_CISLO_PAR;PODDELENI_CISLA_PAR;DIL_PARCELY;DRUH_CISLOVANI_PAR",
      "Číslo parcely"),
    I("PAR_NAME", "KATUZE_NAME;KMENOVE_CISLO_PAR;PODDELENI_CISLA_PAR;DIL_PARCELY",
      "Číslo parcely (Nzv)"),
    I("LV", "LV;KMENOVE_CISLO_PAR;PODDELENI_CISLA_PAR;DIL_PARCELY", "List vlastnictví"),
    I("SUBJEKT_NAZEV", "SUBJEKT_NAZEV", "Název subjektu"),
    I("SUBJEKT_IC", "SUBJEKT_IC", "IČ"),
    I("SUBJEKT_RC", "SUBJEKT_RC", "Rodné číslo"),
    I("SUBJEKT_CHAROS_KOD", "SUBJEKT_CHAROS_KOD;SUBJEKT_NAZEV", "Typ OS"),
    I("TYPRAV_KOD", "TYPRAV_KOD", "Typ právního vztahu"),
};

const TWizardFields CommonOwnerColumns = {
    C("JPV_ID", wvHide, wtUnchanged, 0, waDefault, "JPV_ID"),
    C("PAR_ID_K", wvHide, wtUnchanged, 0, waDefault, "PAR_ID"),
    C("TEL_ID", wvNever),
    C("OPSUB_ID_K", wvHide, wtUnchanged, 0, waDefault, "OPSUB_ID"),
    C("DATUM_VZNIKU", wvHide),
    C("TYPRAV_KOD", wvShow, wtIskn, 70, R, "TYPRAV_KOD"),
    C("TYPRAV_NAZEV", wvShow, wtUnchanged, 170, L),
    C("POPIS_PRAVNIHO_VZTAHU", wvShow, wtUnchanged, 250, L),
    C("RIZENI_ID_VZNIKU", wvHide),
    C("KATUZE_KOD", wvShow, wtIskn, 100, M, "PAR_PK"),
    C("KATUZE_NAME", wvShow, wtUnchanged, 150, L, "PAR_NAME", true),
    C("DRUH_CISLOVANI_PAR", wvShow, wtUnchanged, 0, M),
    C("KMENOVE_CISLO_PAR", wvShow, wtUnchanged, 0, M),
    C("PODDELENI_CISLA_PAR", wvShow, wtUnchanged, 0, M),
    C("DIL_PARCELY", wvShow, wtUnchanged, 0, M),
    C("VYMERA_PARCELY", wvShow),
    C("DRUPOZ_KOD", wvShow, wtIskn, 0, M),
    C("DRUPOZ_NAME", wvShow, wtUnchanged, 150, L),
    C("LV", wvShow, wtUnchanged, 0, M, "LV"),
    C("SUBJEKT_NAZEV", wvShow, wtUnchanged, 200, L, "SUBJEKT_NAZEV"),
    C("SUBJEKT_ADRESA", wvShow, wtUnchanged, 200, L),
    C("SUBJEKT_CHAROS_KOD", wvShow, wtIskn, 0, M, "SUBJEKT_CHAROS_KOD"),
    C("SUBJEKT_CHAROS_NAME", wvShow, wtIskn, 200, L),
    C("SUBJEKT_RC", wvShow, wtUnchanged, 150, L, "SUBJEKT_RC"),
    C("SUBJEKT_IC", wvShow, wtUnchanged, 150, L, "SUBJEKT_IC"),
    C("LISTIN_ID", wvHide),
    C("DUL_KOD", wvHide, wtIskn, 70),
    C("DUL_NAZEV", wvHide, wtUnchanged, 200, L),
    C("TYPLIST_KOD", wvHide),
    C("LISTIN_RIZENI_ID", wvHide),
    C("LISTIN_DATUM_VYHOTOVENI", wvHide),
    C("TYPLIST_NAZEV", wvShow, wtUnchanged, 200, L),
    C("RIZENILST_DATUM", wvHide),
    C("RIZENILST_TYPRIZ_KOD", wvHide),
    C("RIZENILST_PORADOVE_CISLO", wvHide),
    C("RIZENILST_ROK", wvHide),
    C("ZAPIS_RIZENILST", wvShow, wtUnchanged, 150, L),
    C("RIZENIJPV_TYPRIZ_KOD", wvHide),
    C("RIZENIJPV_PORADOVE_CISLO", wvHide),
    C("RIZENIJPV_ROK", wvHide),
    C("ZAPIS_RIZENIJPV", wvShow, wtUnchanged, 150, L),
    C("LISTINA", wvShow, wtUnchanged, 200, L),
    C("TPR_KOD", wvShow, wtIskn),
    C("PRE_NAZEV", wvShow, wtUnchanged, 150, L),
    C("VLAPRAVO", wvHide),
    C("ID_BLOCK", wvHide),
    C("ID_ENT", wvHide),
    C("VLASTNIK", wvHide),
};

const TWizardFields BuildingOwnerColumns = {
    C("BUD_ID", wvHide),
    C("TYPBUD_KOD", wvShow, wtIskn, 60, R),
    C("TYPBUD_NAZEV", wvShow, wtUnchanged, 150, L),
    C("CASOBCE_KOD", wvShow, wtIskn, 80, R),
    C("CASOBCE_NAZEV", wvShow, wtUnchanged, 150, L),
    C("CISLO_DOMOVNI", wvShow, wtUnchanged, 0, M),
    C("ZPVYBU_KOD", wvShow, wtIskn, 80, R),
    C("ZPVYBU_NAZEV", wvShow, wtUnchanged, 150, L),
    C("TEL_ID_BUD", wvHide),
};

const TWizardFields UnitOwnerColumns = {
    C("JED_ID", wvHide),
    C("BUD_ID_JED", wvHide),
    C("TYPJED_KOD", wvShow, wtIskn, 60, M),
    C("TYPJED_NAZEV", wvShow, wtUnchanged, 150, L),
    C("CISLO_JEDNOTKY", wvShow, wtUnchanged, 100, L),
    C("ZPVYJE_KOD", wvShow, wtIskn, 60, M),
    C("ZPVYJE_NAZEV", wvShow, wtUnchanged, 150, L),
    C("TEL_ID_JED", wvHide),
    C("PODIL_CITATEL", wvShow, wtUnchanged, 100, L),
    C("PODIL_JMENOVATEL", wvShow, wtUnchanged, 100, L),
};

std::string ObjectKindTableName(std::uint8_t Kind) {
  switch (Kind) {
    case 0: return "PARCELY";
    case 1: return "BUDOVY";
    case 2: return "JEDNOTKY";
    default: return {};
  }
}

TjivFields ObjectKindOwnerFields(std::uint8_t Kind) {
  TjivFields fields;
  const char* ownerCaption = nullptr;
  if (Kind == 1) {
    fields = BuildingOwnerFields;
    ownerCaption = "Vlastník budovy";
  } else if (Kind == 2) {
    fields = UnitOwnerFields;
    ownerCaption = "Vlastník jednotky";
  } else if (Kind != 0) {
    return fields;
  }
  fields.insert(fields.end(), CommonOwnerFields.begin(), CommonOwnerFields.end());
  if (ownerCaption)
    for (TjivField& field : fields)
      if (SameText(field.Name, "VLASTNIK")) {
        field.Caption = ownerCaption;
        break;
      }
  return fields;
}

TjivIndices ObjectKindOwnerIndices(std::uint8_t Kind) {
  if (!IsCadastreObjectKind(Kind)) return {};
  TjivIndices indices = OwnerIndices;
  if (Kind == 1) indices.front().Definition = "JPV_ID;BUD_ID";
  if (Kind == 2) indices.front().Definition = "JPV_ID;JED_ID";
  return indices;
}

TWizardFields ObjectKindOwnerColumns(std::uint8_t Kind) {
  TWizardFields columns;
  if (Kind == 1)
    columns = BuildingOwnerColumns;
  else if (Kind == 2)
    columns = UnitOwnerColumns;
  else if (Kind != 0)
    return columns;
  columns.insert(columns.end(), CommonOwnerColumns.begin(), CommonOwnerColumns.end());
  return columns;
}

std::uint16_t ObjectKindRecordSize(std::uint8_t Kind) {
  switch (Kind) {
    case 0: return 175;
    case 1: return 192;
    case 2: return 206;
    default: return 0;
  }
}

std::string BlockTypeSuffix(std::uint8_t Kind) {
  switch (Kind) {
    case 0: return "_" + BlockTypeName(btPAR);
    case 1: return "_" + BlockTypeName(btBUD);
    case 2: return "_" + BlockTypeName(btJED);
    default: return {};
  }
}

std::uint8_t ObjectKindOfTableName(const std::string& Name) {
  if (Name.find("_PAR") != std::string::npos) return 0;
  if (Name.find("_BUD") != std::string::npos) return 1;
  return 2;
}

}  // namespace korvi
