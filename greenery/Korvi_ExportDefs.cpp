#include "greenery/Korvi_ExportDefs.h"

#include <algorithm>
#include <initializer_list>
#include <map>
#include <vector>

#include "greenery/Korvi_T_Db.h"
#include "greenery/Korvi_T_GrfAppInterface.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

bool AnyOf(std::initializer_list<std::uint16_t> Levels, std::uint16_t Level) {
  return std::find(Levels.begin(), Levels.end(), Level) != Levels.end();
}

bool NameIn(const std::vector<std::string>& Names, const std::string& Name) {
  return std::any_of(Names.begin(), Names.end(), [&](const std::string& N) { return SameText(N, Name); });
}

// "Svaz" -> Svaz1, Svaz2, Svaz3.
void Three(std::vector<std::string>& Out, const char* Stem) {
  for (int i = 1; i <= 3; ++i) Out.push_back(Stem + std::to_string(i));
}

const std::map<std::uint16_t, std::vector<std::string>>& OwnLinkedFields() {
  static const std::map<std::uint16_t, std::vector<std::string>> r = [] {
    std::map<std::uint16_t, std::vector<std::string>> m;
    m[10] = {"District", "Nazev", "EvidCis", "Pristup", "Ochrana", "DruhZelene", "Vyznam", "RokRealiz", "CenaRealiz",
             "Podklady", "Zpracovatel"};
    m[20] = {"Sklon"};
    m[30] = {"Typ", "Fyzio", "PrumerKoruny", "Taxon", "Vyska", "Koruna", "SadHodnota", "Tvarovani", "ObvodKmene",
             "Prislusnost", "InvCislo", "Umisteni", "VstupKeKorenum"};
    m[40] = {"Typ", "Fyzio", "Zapojeni", "Pocet", "Vyska", "Koruna", "SadHodnota", "ZapojSkup", "Vymera"};
    Three(m[40], "Svaz");
    m[40].push_back("VymeraK");
    Three(m[40], "SvazK");
    m[40].push_back("VymeraT");
    Three(m[40], "SvazT");
    for (const char* f : {"InvCislo", "PocTaxonu", "Taxony"}) m[40].push_back(f);
    m[50] = {"Typ", "Fyzio", "PrumerKoruny", "Taxon", "Vyska", "Koruna", "SadHodnota", "PudoPokryv", "InvCislo"};
    m[60] = {"Typ", "Fyzio", "Zahon", "Spec", "Vyska", "Koruna", "SadHodnota", "ZapojSkup", "Vymera"};
    Three(m[60], "Svaz");
    m[60].push_back("VymeraS");
    Three(m[60], "SvazS");
    for (const char* f : {"InvCislo", "PocTaxonu", "Taxony"}) m[60].push_back(f);
    m[61] = {"Typ", "Vyska", "Delka", "Sirka", "SadHodnota", "Vymera"};
    Three(m[61], "Svaz");
    m[62] = {"Typ", "Vyska", "Vymera"};
    Three(m[62], "Svaz");
    m[70] = {"Typ", "Zahon", "Vymera"};
    Three(m[70], "Svaz");
    for (std::uint16_t l : {73, 90, 141}) {
      m[l] = {"Typ", "Vymera"};
      Three(m[l], "Svaz");
    }
    m[80] = {"Lista", "Typ", "Vymera"};
    Three(m[80], "Svaz");
    Three(m[80], "SvazSK");
    m[100] = {"Typ", "Pocet", "Vymera"};
    m[111] = {"Povrch", "Kategorie", "Vymera"};
    m[112] = {"PocetSchodu", "Delka", "Vymera"};
    for (std::uint16_t l : {113, 114, 117}) m[l] = {"Typ", "Vymera"};
    m[115] = {"Typ", "Delka", "DelkaMer", "Vymera", "Vyska"};
    m[116] = {"Typ", "Delka", "DelkaMer", "Vyska"};
    for (std::uint16_t l : {118, 125, 130}) m[l] = {"Vymera"};
    for (std::uint16_t l : {122, 123, 124}) m[l] = {"Typ"};
    m[126] = {"Taxon", "ObvodKmene", "DuvodKaceni", "DatumKaceniOd", "DatumKaceniDo", "NovaVysadba", "DatumNoveVysadby",
              "NahradniVysadba", "DatumNahradniVysadby", "PamatkoveChraneno", "Zadatel", "SouhlasVydal"};
    m[140] = {"Typ", "Fyzio", "Tvarovani", "Okoli", "Pocet", "Delka", "DelkaMer", "Vymera", "Vyska", "PocTaxonu", "Taxony"};
    m[142] = {"Typ", "Fyzio", "Tvarovani", "Okoli", "PocetStromu", "PocetRad", "SadHodnota", "VymeraGr", "VymeraMer",
              "Vyska", "PocTaxonu", "Taxony"};
    m[150] = {"Typ", "Delka", "DelkaMer"};
    m[161] = {"ZpSberu", "Vymera"};
    Three(m[161], "Svaz");
    Three(m[161], "SvazSK");
    return m;
  }();
  return r;
}

struct TCol {
  const char* Name;
  TjivFieldType Type;
  std::uint16_t Size;
};

constexpr TjivFieldType I = jivInt32, W = jivWord16, W32 = jivWord32, D = jivDouble, T = jivDateTime;

std::vector<TCol> Block(std::uint16_t Level) {
  if (AnyOf({30, 40, 50, 60, 61, 62, 70, 73, 80, 90, 126, 140, 141, 142}, Level) ||
      AnyOf({100, 111, 112, 113, 114, 115, 116, 117, 118, 122, 123, 124, 125, 130, 150}, Level)) {
    const bool a = AnyOf({30, 40, 50, 60, 61, 62, 70, 73, 80, 90, 126, 140, 141, 142}, Level);
    return {{"Cadaster", I, 0}, {"Crossing1", I, 0}, {"Crossing2", I, 0}, {"Street", I, 0},
            {"Oblast", I, 0},   {"Spravce", I, 0},   {"Udrzovatel", I, 0}, {"Trida", I, 0},
            {"Stav", I, 0},     {"DatumStav", T, 0}, {"Zamereni", I, 0},   {"Porizeni", I, 0},
            {a ? "DVysadby" : "DVzniku", T, 0},      {"DKontroly", T, 0}};
  }
  if (Level == 161)
    return {{"Cadaster", I, 0}, {"Crossing1", I, 0}, {"Crossing2", I, 0}, {"Street", I, 0},
            {"Oblast", I, 0},   {"Spravce", I, 0},   {"Udrzovatel", I, 0}, {"Trida", I, 0}};
  return {};
}

void Svaz3(std::vector<TCol>& C, const char* S1, const char* S2, const char* S3) {
  C.push_back({S1, D, 0});
  C.push_back({S2, D, 0});
  C.push_back({S3, D, 0});
}

std::vector<TCol> Own(std::uint16_t Level) {
  std::vector<TCol> c;
  switch (Level) {
    case 10:
      return {{"Cadaster", I, 0},   {"District", I, 0},   {"Nazev", jivAnsiString, 50}, {"EvidCis", jivAnsiString, 10},
              {"Spravce", I, 0},    {"Udrzovatel", I, 0}, {"Trida", I, 0},              {"Pristup", I, 0},
              {"Ochrana", I, 0},    {"DruhZelene", I, 0}, {"Vyznam", I, 0},             {"RokRealiz", W32, 0},
              {"CenaRealiz", D, 0}, {"Stav", I, 0},       {"DatumStav", T, 0},          {"Podklady", I, 0},
              {"Zpracov", I, 0}};
    case 20: return {{"Cadaster", I, 0}, {"Sklon", I, 0}};
    case 30:
      return {{"Typ", I, 0},        {"Fyzio", I, 0},      {"PrumKoruny", D, 0}, {"Taxon", I, 0},
              {"Vyska", D, 0},      {"Koruna", D, 0},     {"SadHodnota", D, 0}, {"Tvarovani", I, 0},
              {"ObvodKmene", D, 0}, {"Prislus", I, 0},    {"InvCislo", jivAnsiString, 10},
              {"Umisteni", I, 0},   {"VstKeKoren", I, 0}};
    case 40:
      c = {{"Typ", I, 0},   {"Fyzio", I, 0},  {"Zapojeni", I, 0},   {"Pocet", W, 0},
           {"Vyska", D, 0}, {"Koruna", D, 0}, {"SadHodnota", D, 0}, {"ZapojSkup", D, 0}, {"Vymera", D, 0}};
      Svaz3(c, "Svaz1", "Svaz2", "Svaz3");
      c.push_back({"VymeraK", D, 0});
      Svaz3(c, "SvazK1", "SvazK2", "SvazK3");
      c.push_back({"VymeraT", D, 0});
      Svaz3(c, "SvazT1", "SvazT2", "SvazT3");
      c.push_back({"InvCislo", jivAnsiString, 10});
      return c;
    case 50:
      return {{"Typ", I, 0},    {"Fyzio", I, 0},  {"PrumKoruny", D, 0}, {"Taxon", I, 0},
              {"Vyska", D, 0},  {"Koruna", D, 0}, {"SadHodnota", D, 0}, {"PudoPokryv", I, 0},
              {"InvCislo", jivAnsiString, 10}};
    case 60:
      c = {{"Typ", I, 0},   {"Fyzio", I, 0},  {"Zahon", I, 0},      {"Spec", I, 0},
           {"Vyska", D, 0}, {"Koruna", D, 0}, {"SadHodnota", D, 0}, {"ZapojSkup", D, 0}, {"Vymera", D, 0}};
      Svaz3(c, "Svaz1", "Svaz2", "Svaz3");
      c.push_back({"VymeraS", D, 0});
      Svaz3(c, "SvazS1", "SvazS2", "SvazS3");
      c.push_back({"InvCislo", jivAnsiString, 10});
      return c;
    case 61:
      c = {{"Typ", I, 0}, {"Vyska", D, 0}, {"Delka", D, 0}, {"Sirka", D, 0}, {"SadHodnota", D, 0}, {"Vymera", D, 0}};
      Svaz3(c, "Svaz1", "Svaz2", "Svaz3");
      return c;
    case 62:
      c = {{"Typ", I, 0}, {"Vyska", D, 0}, {"Vymera", D, 0}};
      Svaz3(c, "Svaz1", "Svaz2", "Svaz3");
      return c;
    case 70:
      c = {{"Typ", I, 0}, {"Zahon", I, 0}, {"Vymera", D, 0}};
      Svaz3(c, "Svaz1", "Svaz2", "Svaz3");
      return c;
    case 73:
    case 90:
    case 141:
      c = {{"Typ", I, 0}, {"Vymera", D, 0}};
      Svaz3(c, "Svaz1", "Svaz2", "Svaz3");
      return c;
    case 80:
      c = {{"Lista", I, 0}, {"Typ", I, 0}, {"Vymera", D, 0}};
      Svaz3(c, "Svaz1", "Svaz2", "Svaz3");
      Svaz3(c, "SvazSK1", "SvazSK2", "SvazSK3");
      return c;
    case 100: return {{"Typ", I, 0}, {"Pocet", W, 0}, {"Vymera", D, 0}};
    case 111: return {{"Povrch", I, 0}, {"Kategorie", I, 0}, {"Vymera", D, 0}};
    case 112: return {{"PocetSchod", W, 0}, {"Delka", D, 0}, {"Vymera", D, 0}};
    case 113:
    case 114:
    case 117: return {{"Typ", I, 0}, {"Vymera", D, 0}};
    case 115: return {{"Typ", I, 0}, {"Delka", D, 0}, {"DelkaMer", D, 0}, {"Vymera", D, 0}, {"Vyska", D, 0}};
    case 116: return {{"Typ", I, 0}, {"Delka", D, 0}, {"DelkaMer", D, 0}, {"Vyska", D, 0}};
    case 118:
    case 130: return {{"Vymera", D, 0}};
    case 122:
    case 123:
    case 124: return {{"Typ", I, 0}};
    case 125: return {{"Vyuziti", I, 0}, {"Zavlaha", I, 0}, {"TypHrana", I, 0}, {"TypMriz", I, 0}, {"Vymera", D, 0}};
    case 126:
      return {{"Taxon", I, 0},      {"ObvodKmene", D, 0}, {"DuvKaceni", I, 0},  {"DtKaceniOd", T, 0},
              {"DtKaceniDo", T, 0}, {"NovaVysad", I, 0},  {"DNoveVysad", T, 0}, {"NahrVysad", I, 0},
              {"DNahrVysad", T, 0}, {"PamatChran", I, 0}, {"Zadatel", jivAnsiString, 50},
              {"SouhlVydal", I, 0}, {"InvCislo", jivAnsiString, 10}};
    case 140:
      return {{"Typ", I, 0},   {"Fyzio", I, 0},    {"Tvarovani", I, 0}, {"Okoli", I, 0}, {"Pocet", W, 0},
              {"Delka", D, 0}, {"DelkaMer", D, 0}, {"Vymera", D, 0},    {"Vyska", D, 0}};
    case 142:
      return {{"Typ", I, 0},        {"Fyzio", I, 0},    {"Tvarovani", I, 0},  {"Okoli", I, 0},
              {"PocetStrom", W, 0}, {"PocetRad", W, 0}, {"SadHodnota", D, 0}, {"VymeraGr", D, 0},
              {"VymeraMer", D, 0},  {"Vyska", D, 0}};
    case 150: return {{"Typ", I, 0}, {"Delka", D, 0}, {"DelkaMer", D, 0}};
    case 161:
      c = {{"ZpSberu", I, 0}, {"Vymera", D, 0}};
      Svaz3(c, "Svaz1", "Svaz2", "Svaz3");
      Svaz3(c, "SvazSK1", "SvazSK2", "SvazSK3");
      return c;
    default: return {};
  }
}

// Columns whose record field has another name.
const std::map<std::string, std::string>& Renamed() {
  static const std::map<std::string, std::string> r{
      {"Zpracov", "Zpracovatel"},        {"PrumKoruny", "PrumerKoruny"},  {"Prislus", "Prislusnost"},
      {"VstKeKoren", "VstupKeKorenum"},  {"PocetSchod", "PocetSchodu"},   {"DuvKaceni", "DuvodKaceni"},
      {"DtKaceniOd", "DatumKaceniOd"},   {"DtKaceniDo", "DatumKaceniDo"}, {"NovaVysad", "NovaVysadba"},
      {"DNoveVysad", "DatumNoveVysadby"}, {"NahrVysad", "NahradniVysadba"}, {"DNahrVysad", "DatumNahradniVysadby"},
      {"PamatChran", "PamatkoveChraneno"}, {"SouhlVydal", "SouhlasVydal"}, {"PocetStrom", "PocetStromu"},
      {"DKontroly", "DatumKontroly"},    {"DVysadby", "DatumVysadby"},    {"DVzniku", "DatumVzniku"}};
  return r;
}

}  // namespace

bool KorviDgnKindFits(std::uint8_t Kind, std::uint16_t Level) {
  if (AnyOf({10, 20, 40, 60, 61, 62, 70, 73, 80, 90, 111, 112, 113, 114, 117, 118, 130, 141, 142, 161}, Level))
    return Kind == 3;
  if (Level == 125) return Kind == 3 || Kind == 9;
  if (AnyOf({115, 116, 140, 150}, Level)) return Kind == 2;
  if (AnyOf({30, 50, 100, 122, 123, 124, 126}, Level)) return Kind == 1;
  return true;
}

bool KorviExportFieldAccept(const std::string& Name, std::uint16_t Level) {
  static const std::vector<std::string> links{"MSLINK", "MAPID", "GID", "CISID"};
  if (NameIn(links, Name)) return true;
  if (!LevelIn(DbLevels(), Level)) return false;
  static const std::vector<std::string> common{
      "CreationTime", "CreationUser", "UpdateTime", "UpdateUser", "Cadaster",     "Crossing1",    "Crossing2",
      "StreetNumber", "Street",       "Oblast",     "Spravce",    "Udrzovatel",   "Trida",        "Stav",
      "DatumStav",    "Zamereni",     "Porizeni",   "DatumVysadby", "DatumVzniku", "DatumKontroly"};
  if (NameIn(common, Name)) return true;
  auto it = OwnLinkedFields().find(Level);
  return it != OwnLinkedFields().end() && NameIn(it->second, Name);
}

bool KorviExportStoredValue(const std::string& Name) {
  static const std::vector<std::string> coded{
      "Cadaster", "Street",   "Oblast",       "Spravce",       "Udrzovatel",      "Trida",       "Stav",
      "Zamereni", "Porizeni", "District",     "Pristup",       "Ochrana",         "DruhZelene",  "Vyznam",
      "Podklady", "Zpracovatel", "Sklon",     "Typ",           "Fyzio",           "Taxon",       "Tvarovani",
      "Prislusnost", "Umisteni", "VstupKeKorenum", "DuvodKaceni", "NovaVysadba", "NahradniVysadba",
      "PamatkoveChraneno", "SouhlasVydal", "Zapojeni", "PudoPokryv", "Zahon",   "Spec",        "Lista",
      "Povrch",   "Kategorie", "Vyuziti",     "Zavlaha",       "TypHrana",        "TypMriz",     "Okoli",
      "ZpSberu"};
  return NameIn(coded, Name);
}

TjivFields KorviShpDbDefFields(std::uint16_t Level, bool ExportByLevels) {
  TjivFields r;
  if (!ExportByLevels || !LevelIn(DbLevels(), Level)) return r;
  for (const std::vector<TCol>& part : {Block(Level), Own(Level)})
    for (const TCol& c : part) r.push_back(TjivField::Make(c.Name, "", c.Type, c.Size, fmData, ""));
  return r;
}

std::string KorviShpSourceField(std::uint16_t Level, const std::string& Column) {
  auto it = Renamed().find(Column);
  return it != Renamed().end() ? it->second : Column;
}

namespace {

// A column of a level's shapefile row and the field of the level's record it is read from (none
// when the record has no such field): the placement block's columns first, then the level's own.
struct TShpColumn {
  std::string Name;
  bool InBlock = false;
  const TjivField* Field = nullptr;
  int Offset = 0;
};

// The level's columns with their record fields, found once: the level tables are the program's
// own and never change.
const std::vector<TShpColumn>& ShpColumns(std::uint16_t Level) {
  static const std::map<std::uint16_t, std::vector<TShpColumn>> all = [] {
    std::map<std::uint16_t, std::vector<TShpColumn>> m;
    for (std::uint16_t level : DbLevels()) {
      const TKorviDatabaseDef* def = KorviDatabase(level);
      std::vector<TShpColumn>& out = m[level];
      for (const bool block : {true, false})
        for (const TCol& c : block ? Block(level) : Own(level)) {
          TShpColumn col{c.Name, block};
          std::string field = KorviShpSourceField(level, col.Name);
          // The date of origin is the planting date of the planted kinds and the date of origin of
          // the others, whichever the table stores.
          if ((col.Name == "DVysadby" || col.Name == "DVzniku") && def && KorviRecordOffset(def->Rec, field) < 0)
            field = field == "DatumVysadby" ? "DatumVzniku" : "DatumVysadby";
          col.Field = KorviRecordField(level, field, col.Offset);
          out.push_back(std::move(col));
        }
    }
    return m;
  }();
  static const std::vector<TShpColumn> none;
  const auto it = all.find(Level);
  return it != all.end() ? it->second : none;
}

TjivValue FieldValue(const void* Rec, const TjivField& F, int Offset) {
  switch (F.DataType) {
    case jivAnsiString:
    case jivUniString: return TjivValue(JivSlotText(static_cast<const std::uint8_t*>(Rec) + Offset));
    case jivDateTime:
    case jivDate: return TjivValue::FromDate(KorviFieldDouble(Rec, F, Offset));
    case jivDouble:
    case jivSingle: return TjivValue(KorviFieldDouble(Rec, F, Offset));
    default: return TjivValue(static_cast<std::int64_t>(KorviFieldInt32(Rec, F, Offset)));
  }
}

}  // namespace

void KorviShpDbAddData(std::uint16_t Level, const void* Rec, bool ExportByLevels, const Ref<IjivDataSource>& Target,
                       void* TargetRec) {
  if (!Target || !Rec || !LevelIn(DbLevels(), Level)) return;
  const bool block = LevelIn(ObjectLevels(), Level);
  for (const TShpColumn& c : ShpColumns(Level)) {
    if (c.InBlock ? !block : !ExportByLevels) continue;
    // The columns of the lawn's and the leaves' areas under woody plants are defined, not filled.
    if (!c.InBlock && c.Name.rfind("SvazSK", 0) == 0) continue;
    // A block column the target lacks is left out; an own column the target lacks is an error
    // of the target's definition, raised by the setter when there is a value for it.
    const int at = Target->FieldIndex(c.Name);
    if (c.InBlock && at < 0) continue;
    const TjivValue v = c.Field ? FieldValue(Rec, *c.Field, c.Offset) : TjivValue();
    if (!v.IsEmpty()) Target->SetValue(TargetRec, at, v);
  }
}

}  // namespace korvi
