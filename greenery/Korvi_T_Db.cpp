#include "greenery/Korvi_T_Db.h"


#include <cstring>
#include <string>
#include <unordered_map>

#include "dbaccess/T_JIV.h"
#include "greenery/Korvi_T_GrfAppInterface.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

// One column as the level's table defines it and the browsers show it.
struct TCol {
  const char* Name;
  TjivFieldType Type;
  std::uint16_t Size;
  TjivFieldMode Mode;
  const char* Caption;
  TWizardDataType DataType;
  const char* Params;
  TWizardVisible Visible;
  const char* LinkIndex;
  std::int32_t Width;
  TWizardAlignment Alignment;
  TAgregationType Agregation;
  std::int32_t Position;
  bool ReadOnly;
};

// A level's own columns and the shared blocks it carries.
struct TLevelTable {
  std::uint16_t Level;
  const char* Suffix;
  std::uint16_t Version;
  const char* RecordName;
  bool Placement;  // object placement and state (every object level)
  bool Planted;    // the planted block
  bool Parent;     // the key of the group object a solitary tree or shrub belongs to
  bool Planting;   // the date field is the planting date, not the date of origin
  bool Position;   // a point level: its position shown as text
  std::vector<TCol> Own;
};

// The code-book columns all look alike: shown, 100 wide, left, aggregated by value.
TCol Book(const char* Name, const char* Caption, const char* CodeBook) {
  return {Name, jivInt32, 0, fmData, Caption, wtCodeBook, CodeBook, wvShow, "", 100, waLeftJustify, agCase, 0, false};
}

TCol Plain(const char* Name, TjivFieldType Type, const char* Caption, TWizardVisible Visible, TAgregationType Agg) {
  return {Name, Type, 0, fmData, Caption, wtUnchanged, "", Visible, "", 0, waDefault, Agg, 0, false};
}

const std::vector<TLevelTable>& LevelTables() {
  static const std::vector<TLevelTable> r{
  {10, "_OBL", 0x0100, "TOblastRec", false, false, false, false, false, {
      {"District", jivInt32, 0, fmData, "Městská část", wtDistrict, "", wvShow, "", 120, waLeftJustify, agCase, 0, false},
      {"Nazev", jivAnsiString, 50, fmData, "Název", wtUnchanged, "", wvShow, "Nzv", 0, waDefault, agList, 4, true},
      {"EvidCis", jivAnsiString, 10, fmData, "Evidenční číslo", wtUnchanged, "", wvShow, "", 0, waDefault, agList, 0, false},
      {"Spravce", jivInt32, 0, fmData, "Správce", wtCodeBook, "SPRAVCE", wvShow, "", 100, waLeftJustify, agCase, 0, false},
      {"Udrzovatel", jivInt32, 0, fmData, "Udržovatel", wtCodeBook, "UDRZOVATEL", wvShow, "", 100, waLeftJustify, agCase, 0, false},
      {"Trida", jivInt32, 0, fmData, "Intenzitní třída", wtCodeBook, "TRIDA", wvShow, "", 100, waLeftJustify, agCase, 0, false},
      {"Pristup", jivInt32, 0, fmData, "Přístup k zeleni", wtCodeBook, "PRISTUP", wvShow, "", 100, waLeftJustify, agCase, 0, false},
      {"Ochrana", jivInt32, 0, fmData, "Stupeň ochrany památek", wtCodeBook, "OCHRANA", wvShow, "", 100, waLeftJustify, agCase, 0, false},
      {"DruhZelene", jivInt32, 0, fmData, "Druh zeleně", wtCodeBook, "DRUHZELENE", wvShow, "", 100, waLeftJustify, agCase, 0, false},
      {"Vyznam", jivInt32, 0, fmData, "Významnost v systému zeleně", wtCodeBook, "VYZNAMNOST", wvShow, "", 100, waLeftJustify, agCase, 0, false},
      {"RokRealiz", jivWord16, 0, fmData, "Rok realizace", wtUnchanged, "", wvShow, "", 0, waDefault, agInterval, 0, false},
      {"CenaRealiz", jivDouble, 0, fmData, "Cena realizace [Kč]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, false},
      {"OchPamatek", jivWord16, 0, fmData, "Ochrana památek - výčet", wtSpecial, "", wvNever, "", 0, waDefault, agList, 0, false},
      {"OchPrirody", jivWord16, 0, fmData, "Ochrana přírody - výčet", wtSpecial, "", wvNever, "", 0, waDefault, agList, 0, false},
      {"Stav", jivInt32, 0, fmData, "Celkový stav oblasti", wtCodeBook, "STAVOBLASTI", wvShow, "", 100, waLeftJustify, agCase, 0, false},
      {"DatumStav", jivDateTime, 0, fmData, "Stav k datu", wtUnchanged, "", wvShow, "", 0, waDefault, agInterval, 0, false},
      {"Podklady", jivInt32, 0, fmData, "Mapové podklady", wtCodeBook, "PODKLADY", wvShow, "", 100, waLeftJustify, agCase, 0, false},
      {"Zpracovatel", jivInt32, 0, fmData, "Zpracovatel pasportu", wtCodeBook, "ZPRACOVATEL", wvShow, "", 100, waLeftJustify, agCase, 0, false},
  }},
  {20, "_SVZ", 0x0101, "TSvazitostRec", false, false, false, false, false, {
      {"Sklon", jivInt32, 0, fmData, "Sklon", wtCodeBook, "SVAZITOST", wvShow, "", 100, waLeftJustify, agCase, 0, false},
  }},
  {30, "_STR", 0x0102, "TStromRec", true, true, true, true, true, {
      {"Typ", jivInt32, 0, fmData, "Typ stromu", wtCodeBook, "TYPSTROMU", wvShow, "", 100, waLeftJustify, agCase, 0, false},
      {"Fyzio", jivInt32, 0, fmData, "Fyziologický věk", wtCodeBook, "FYZIO", wvShow, "", 100, waLeftJustify, agCase, 0, false},
      {"PrumerKoruny", jivDouble, 0, fmData, "Průměr koruny [m]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, false},
      {"Taxon", jivInt32, 0, fmData, "Taxon", wtSpecial, "", wvShow, "", 150, waLeftJustify, agCase, 0, false},
      {"Vyska", jivDouble, 0, fmData, "Výška [m]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, false},
      {"Koruna", jivDouble, 0, fmData, "Nasazení koruny [m]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, false},
      {"SadHodnota", jivDouble, 0, fmData, "Sadovnická hodnota", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, false},
      {"Tvarovani", jivInt32, 0, fmData, "Tvarování koruny stromu", wtCodeBook, "TVAROVANI", wvShow, "", 100, waLeftJustify, agCase, 0, false},
      {"ObvodKmene", jivDouble, 0, fmData, "Obvod kmene [cm]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, false},
      {"Prislusnost", jivInt32, 0, fmData, "Příslušnost do stromořadí, aleje", wtCodeBook, "PRISLUSNOSTSTROMU", wvShow, "", 100, waLeftJustify, agCase, 0, false},
      {"InvCislo", jivAnsiString, 10, fmData, "Inventární číslo", wtUnchanged, "", wvShow, "", 0, waDefault, agList, 0, false},
      {"Umisteni", jivInt32, 0, fmData, "Umístění", wtCodeBook, "UMISTENISTROMU", wvShow, "", 100, waLeftJustify, agCase, 0, false},
      {"VstupKeKorenum", jivInt32, 0, fmData, "Vstup ke kořenům", wtCodeBook, "VSTUPKEKORENUM", wvShow, "", 100, waLeftJustify, agCase, 0, false},
      {"Perspektiva", jivInt32, 0, fmData, "Perspektiva dřevin", wtCodeBook, "PerspektivaStrom", wvShow, "", 100, waLeftJustify, agCase, 0, false},
      {"Nalehavost", jivInt32, 0, fmData, "Naléhavost zásahu", wtCodeBook, "NalehavostStrom", wvShow, "", 100, waLeftJustify, agCase, 0, false},
      {"TypZasahu", jivInt32, 0, fmData, "Typy zásahů", wtCodeBook, "TypZasahuStrom", wvShow, "", 100, waLeftJustify, agCase, 0, false},
      {"Vitalita", jivInt32, 0, fmData, "Vitalita", wtCodeBook, "VitalitaStrom", wvShow, "", 100, waLeftJustify, agCase, 0, false},
      {"Bezpecnost", jivInt32, 0, fmData, "Provozní bezpečnost", wtCodeBook, "BezpecnostStrom", wvShow, "", 100, waLeftJustify, agCase, 0, false},
      {"Doporuceno", jivInt32, 0, fmData, "Doporučený zásah", wtCodeBook, "DoporucenoStrom", wvShow, "", 100, waLeftJustify, agCase, 0, false},
  }},
  {126, "_KST", 0x0100, "TKacenyStromRec", true, false, false, true, false, {
      {"Taxon", jivInt32, 0, fmData, "Taxon", wtSpecial, "", wvShow, "", 150, waLeftJustify, agCase, 0, false},
      {"ObvodKmene", jivDouble, 0, fmData, "Obvod kmene [cm]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, false},
      {"InvCislo", jivAnsiString, 10, fmData, "Inventární číslo", wtUnchanged, "", wvShow, "", 0, waDefault, agList, 0, false},
      {"DuvodKaceni", jivInt32, 0, fmData, "Důvod kácení", wtCodeBook, "DUVODKACENISTROMU", wvShow, "", 100, waLeftJustify, agCase, 0, false},
      {"DatumKaceniOd", jivDateTime, 0, fmData, "Datum kácení od", wtUnchanged, "", wvShow, "", 0, waDefault, agInterval, 0, false},
      {"DatumKaceniDo", jivDateTime, 0, fmData, "Datum kácení do", wtUnchanged, "", wvShow, "", 0, waDefault, agInterval, 0, false},
      {"NovaVysadba", jivInt32, 0, fmData, "Nová výsadba", wtCodeBook, "EXISTUJE", wvShow, "", 100, waLeftJustify, agCase, 0, false},
      {"DatumNoveVysadby", jivDateTime, 0, fmData, "Datum nové výsadby", wtUnchanged, "", wvShow, "", 0, waDefault, agInterval, 0, false},
      {"NahradniVysadba", jivInt32, 0, fmData, "Náhradní výsadba", wtCodeBook, "EXISTUJE", wvShow, "", 100, waLeftJustify, agCase, 0, false},
      {"DatumNahradniVysadby", jivDateTime, 0, fmData, "Datum náhradní výsadby", wtUnchanged, "", wvShow, "", 0, waDefault, agInterval, 0, false},
      {"PamatkoveChraneno", jivInt32, 0, fmData, "Památkově chráněno", wtCodeBook, "EXISTUJE", wvShow, "", 100, waLeftJustify, agCase, 0, false},
      {"Zadatel", jivAnsiString, 50, fmData, "Žadatel", wtUnchanged, "", wvShow, "", 0, waDefault, agList, 0, false},
      {"SouhlasVydal", jivInt32, 0, fmData, "Kdo vydal souhlas", wtCodeBook, "SOUHLASKACENISTROMU", wvShow, "", 100, waLeftJustify, agCase, 0, false},
  }},
  {40, "_SKS", 0x0101, "TSkpStromRec", true, true, false, true, false, {
      {"Typ", jivInt32, 0, fmData, "Typ skupiny stromů", wtCodeBook, "TYPSKPSTROMU", wvShow, "", 100, waLeftJustify, agCase, 0, false},
      {"Fyzio", jivInt32, 0, fmData, "Fyziologický věk", wtCodeBook, "FYZIO", wvShow, "", 100, waLeftJustify, agCase, 0, false},
      {"Zapojeni", jivInt32, 0, fmData, "Zapojenost, rozvolněnost", wtCodeBook, "ZAPOJSKPSTROMU", wvShow, "", 100, waLeftJustify, agCase, 0, false},
      {"Pocet", jivWord16, 0, fmData, "Počet stromů", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, false},
      {"Vyska", jivDouble, 0, fmData, "Výška [m]", wtUnchanged, "", wvShow, "", 0, waDefault, agList, 0, false},
      {"Koruna", jivDouble, 0, fmData, "Nasazení koruny [m]", wtUnchanged, "", wvShow, "", 0, waDefault, agList, 0, false},
      {"SadHodnota", jivDouble, 0, fmData, "Sadovnická hodnota", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, false},
      {"ZapojSkup", jivDouble, 0, fmData, "Hodnota zapojení skupiny", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, false},
      {"Vymera", jivDouble, 0, fmData, "Čistá celková výměra [m2]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, true},
      {"Svaz1", jivDouble, 0, fmData, "Čistá výměra v rovině [m2]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, true},
      {"Svaz2", jivDouble, 0, fmData, "Čistá výměra v svaž.2 [m2]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, true},
      {"Svaz3", jivDouble, 0, fmData, "Čistá výměra v svaž.3 [m2]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, true},
      {"VymeraK", jivDouble, 0, fmData, "Celková výměra s keři [m2]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, true},
      {"SvazK1", jivDouble, 0, fmData, "Výměra s keři v rovině [m2]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, true},
      {"SvazK2", jivDouble, 0, fmData, "Výměra s keři v svaž.2 [m2]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, true},
      {"SvazK3", jivDouble, 0, fmData, "Výměra s keři v svaž.3 [m2]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, true},
      {"VymeraT", jivDouble, 0, fmData, "Celková výměra s trávníky [m2]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, true},
      {"SvazT1", jivDouble, 0, fmData, "Výměra s trávníky v rovině [m2]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, true},
      {"SvazT2", jivDouble, 0, fmData, "Výměra s trávníky v svaž.2 [m2]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, true},
      {"SvazT3", jivDouble, 0, fmData, "Výměra s trávníky v svaž.3 [m2]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, true},
      {"InvCislo", jivAnsiString, 10, fmData, "Inventární číslo", wtUnchanged, "", wvShow, "", 0, waDefault, agList, 0, false},
      {"PocTaxonu", jivWord16, 0, fmData, "Počet taxonů v zastoupení", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, true},
      {"Taxony", jivByteArray, 75, fmData, "Pole zastoupení taxonů", wtUnchanged, "", wvNever, "", 0, waDefault, agList, 0, true},
      {"ZastoupeniTaxonu", jivAnsiText, 0, fmCalculated, "Zastoupení taxonů", wtUnchanged, "", wvHide, "", 0, waDefault, agList, 0, true},
  }},
  {50, "_KER", 0x0101, "TKerRec", true, true, true, true, true, {
      {"Typ", jivInt32, 0, fmData, "Typ keře", wtCodeBook, "TYPKERE", wvShow, "", 100, waLeftJustify, agCase, 0, false},
      {"Fyzio", jivInt32, 0, fmData, "Fyziologický věk", wtCodeBook, "FYZIO", wvShow, "", 100, waLeftJustify, agCase, 0, false},
      {"PrumerKoruny", jivDouble, 0, fmData, "Průměr koruny [m]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, false},
      {"Taxon", jivInt32, 0, fmData, "Taxon", wtSpecial, "", wvShow, "", 150, waLeftJustify, agCase, 0, false},
      {"Vyska", jivDouble, 0, fmData, "Výška [m]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, false},
      {"Koruna", jivDouble, 0, fmData, "Nasazení koruny [m]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, false},
      {"SadHodnota", jivDouble, 0, fmData, "Sadovnická hodnota", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, false},
      {"PudoPokryv", jivInt32, 0, fmData, "Půdopokryvnost", wtCodeBook, "PUDOPOKRYVKERE", wvShow, "", 100, waLeftJustify, agCase, 0, false},
      {"InvCislo", jivAnsiString, 10, fmData, "Inventární číslo", wtUnchanged, "", wvShow, "", 0, waDefault, agList, 0, false},
  }},
  {60, "_SKK", 0x0101, "TSkpKerRec", true, true, false, true, false, {
      {"Typ", jivInt32, 0, fmData, "Typ skupiny keřů", wtCodeBook, "TYPSKPKERU", wvShow, "", 100, waLeftJustify, agCase, 0, false},
      {"Fyzio", jivInt32, 0, fmData, "Fyziologický věk", wtCodeBook, "FYZIO", wvShow, "", 100, waLeftJustify, agCase, 0, false},
      {"Zahon", jivInt32, 0, fmData, "Zvýšené záhony", wtCodeBook, "ZVYSENEZAHONY", wvShow, "", 100, waLeftJustify, agCase, 0, false},
      {"Spec", jivInt32, 0, fmData, "Bližší specifikace", wtCodeBook, "SPECSKPKERU", wvShow, "", 100, waLeftJustify, agCase, 0, false},
      {"Vyska", jivDouble, 0, fmData, "Výška [m]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, false},
      {"Koruna", jivDouble, 0, fmData, "Nasazení koruny [m]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, false},
      {"SadHodnota", jivDouble, 0, fmData, "Sadovnická hodnota", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, false},
      {"ZapojSkup", jivDouble, 0, fmData, "Hodnota zapojení skupiny", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, false},
      {"Vymera", jivDouble, 0, fmData, "Čistá celková výměra [m2]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, true},
      {"Svaz1", jivDouble, 0, fmData, "Čistá výměra v rovině [m2]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, true},
      {"Svaz2", jivDouble, 0, fmData, "Čistá výměra v svaž.2 [m2]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, true},
      {"Svaz3", jivDouble, 0, fmData, "Čistá výměra v svaž.3 [m2]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, true},
      {"VymeraS", jivDouble, 0, fmData, "Celková výměra pod stromy [m2]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, true},
      {"SvazS1", jivDouble, 0, fmData, "Výměra pod stromy v rovině [m2]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, true},
      {"SvazS2", jivDouble, 0, fmData, "Výměra pod stromy v svaž.2 [m2]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, true},
      {"SvazS3", jivDouble, 0, fmData, "Výměra pod stromy v svaž.3 [m2]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, true},
      {"InvCislo", jivAnsiString, 10, fmData, "Inventární číslo", wtUnchanged, "", wvShow, "", 0, waDefault, agList, 0, false},
      {"PocTaxonu", jivWord16, 0, fmData, "Počet taxonů v zastoupení", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, true},
      {"Taxony", jivByteArray, 75, fmData, "Pole zastoupení taxonů", wtUnchanged, "", wvNever, "", 0, waDefault, agList, 0, true},
      {"ZastoupeniTaxonu", jivAnsiText, 0, fmCalculated, "Zastoupení taxonů", wtUnchanged, "", wvHide, "", 0, waDefault, agList, 0, true},
  }},
  {80, "_TRV", 0x0101, "TTravnikRec", true, true, false, true, false, {
      {"Lista", jivInt32, 0, fmData, "Šířka lišty", wtCodeBook, "LISTATRAVNIKU", wvShow, "", 100, waLeftJustify, agCase, 0, false},
      {"Typ", jivInt32, 0, fmData, "Typ trávníku", wtCodeBook, "TYPTRAVNIKU", wvShow, "", 100, waLeftJustify, agCase, 0, false},
      {"Vymera", jivDouble, 0, fmData, "Čistá celková výměra [m2]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, true},
      {"Svaz1", jivDouble, 0, fmData, "Čistá výměra v rovině [m2]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, true},
      {"Svaz2", jivDouble, 0, fmData, "Čistá výměra v svaž.2 [m2]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, true},
      {"Svaz3", jivDouble, 0, fmData, "Čistá výměra v svaž.3 [m2]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, true},
      {"SvazSK1", jivDouble, 0, fmData, "Výměra pod stromy, keři v rovině [m2]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, true},
      {"SvazSK2", jivDouble, 0, fmData, "Výměra pod stromy, keři v svaž.2 [m2]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, true},
      {"SvazSK3", jivDouble, 0, fmData, "Výměra pod stromy, keři v svaž.3 [m2]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, true},
  }},
  {61, "_ZIV", 0x0103, "TZivePlotyRec", true, true, false, true, false, {
      {"Typ", jivInt32, 0, fmData, "Typ živých plotů", wtCodeBook, "TYPZIVEPLOTY", wvShow, "", 100, waLeftJustify, agCase, 0, false},
      {"Vyska", jivDouble, 0, fmData, "Výška [m]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, false},
      {"Delka", jivDouble, 0, fmData, "Délka [m]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, false},
      {"Sirka", jivDouble, 0, fmData, "Šířka [m]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, false},
      {"PlochaOrezu", jivDouble, 0, fmData, "Plocha ořezu [m2]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, false},
      {"SadHodnota", jivDouble, 0, fmData, "Sadovnická hodnota", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, false},
      {"Vymera", jivDouble, 0, fmData, "Čistá celková výměra [m2]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, true},
      {"Svaz1", jivDouble, 0, fmData, "Čistá výměra v rovině [m2]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, true},
      {"Svaz2", jivDouble, 0, fmData, "Čistá výměra v svaž.2 [m2]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, true},
      {"Svaz3", jivDouble, 0, fmData, "Čistá výměra v svaž.3 [m2]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, true},
      {"PocTaxonu", jivWord16, 0, fmData, "Počet taxonů v zastoupení", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, true},
      {"Taxony", jivByteArray, 75, fmData, "Pole zastoupení taxonů", wtUnchanged, "", wvNever, "", 0, waDefault, agList, 0, true},
      {"ZastoupeniTaxonu", jivAnsiText, 0, fmCalculated, "Zastoupení taxonů", wtUnchanged, "", wvHide, "", 0, waDefault, agList, 0, true},
  }},
  {70, "_INT", 0x0102, "TIntPlochyRec", true, true, false, true, false, {
      {"Typ", jivInt32, 0, fmData, "Typ intenzivních ploch", wtCodeBook, "TYPINTPLOCHY", wvShow, "", 100, waLeftJustify, agCase, 0, false},
      {"Zahon", jivInt32, 0, fmData, "Zvýšené zahony", wtCodeBook, "ZVYSENEZAHONY", wvShow, "", 100, waLeftJustify, agCase, 0, false},
      {"Vymera", jivDouble, 0, fmData, "Čistá celková výměra [m2]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, true},
      {"Svaz1", jivDouble, 0, fmData, "Čistá výměra v rovině [m2]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, true},
      {"Svaz2", jivDouble, 0, fmData, "Čistá výměra v svaž.2 [m2]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, true},
      {"Svaz3", jivDouble, 0, fmData, "Čistá výměra v svaž.3 [m2]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, true},
      {"PocTaxonu", jivWord16, 0, fmData, "Počet taxonů v zastoupení", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, true},
      {"Taxony", jivByteArray, 75, fmData, "Pole zastoupení taxonů", wtUnchanged, "", wvNever, "", 0, waDefault, agList, 0, true},
      {"ZastoupeniTaxonu", jivAnsiText, 0, fmCalculated, "Zastoupení taxonů", wtUnchanged, "", wvHide, "", 0, waDefault, agList, 0, true},
  }},
  {62, "_MLA", 0x0101, "TMlazinaRec", true, true, false, true, false, {
      {"Typ", jivInt32, 0, fmData, "Typ mlaziny", wtCodeBook, "TYPMLAZINA", wvShow, "", 100, waLeftJustify, agCase, 0, false},
      {"Vyska", jivDouble, 0, fmData, "Výška [m]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, false},
      {"Vymera", jivDouble, 0, fmData, "Čistá celková výměra [m2]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, true},
      {"Svaz1", jivDouble, 0, fmData, "Čistá výměra v rovině [m2]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, true},
      {"Svaz2", jivDouble, 0, fmData, "Čistá výměra v svaž.2 [m2]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, true},
      {"Svaz3", jivDouble, 0, fmData, "Čistá výměra v svaž.3 [m2]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, true},
  }},
  {73, "_PRP", 0x0101, "TProdukcniPlochaRec", true, true, false, true, false, {
      {"Typ", jivInt32, 0, fmData, "Typ produkční plochy", wtCodeBook, "TYPPRODUKCNIPLOCHA", wvShow, "", 100, waLeftJustify, agCase, 0, false},
      {"Vymera", jivDouble, 0, fmData, "Čistá celková výměra [m2]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, true},
      {"Svaz1", jivDouble, 0, fmData, "Čistá výměra v rovině [m2]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, true},
      {"Svaz2", jivDouble, 0, fmData, "Čistá výměra v svaž.2 [m2]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, true},
      {"Svaz3", jivDouble, 0, fmData, "Čistá výměra v svaž.3 [m2]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, true},
  }},
  {90, "_OST", 0x0101, "TOstatniPlochyRec", true, true, false, true, false, {
      {"Typ", jivInt32, 0, fmData, "Typ ostatních ploch", wtCodeBook, "TYPOSTATNIPLOCHY", wvShow, "", 100, waLeftJustify, agCase, 0, false},
      {"Vymera", jivDouble, 0, fmData, "Čistá celková výměra [m2]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, true},
      {"Svaz1", jivDouble, 0, fmData, "Čistá výměra v rovině [m2]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, true},
      {"Svaz2", jivDouble, 0, fmData, "Čistá výměra v svaž.2 [m2]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, true},
      {"Svaz3", jivDouble, 0, fmData, "Čistá výměra v svaž.3 [m2]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, true},
  }},
  {100, "_MOB", 0x0100, "TMobilniZelenRec", true, false, false, false, true, {
      {"Typ", jivInt32, 0, fmData, "Typ výsadby", wtCodeBook, "TYPMOBILNIZELEN", wvShow, "", 100, waLeftJustify, agCase, 0, false},
      {"Pocet", jivWord16, 0, fmData, "Počet kusů", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, false},
      {"Vymera", jivDouble, 0, fmData, "Výměra [m2]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, false},
  }},
  {140, "_ALE", 0x0101, "TAlejRec", true, true, false, true, false, {
      {"Typ", jivInt32, 0, fmData, "Typ aleje", wtCodeBook, "TYPALEJE", wvShow, "", 100, waLeftJustify, agCase, 0, false},
      {"Fyzio", jivInt32, 0, fmData, "Fyziologický věk", wtCodeBook, "FYZIO", wvShow, "", 100, waLeftJustify, agCase, 0, false},
      {"Tvarovani", jivInt32, 0, fmData, "Tvarování stromů", wtCodeBook, "TVAROVANI", wvShow, "", 100, waLeftJustify, agCase, 0, false},
      {"Okoli", jivInt32, 0, fmData, "Okolí", wtCodeBook, "OKOLI", wvShow, "", 100, waLeftJustify, agCase, 0, false},
      {"Pocet", jivWord16, 0, fmData, "Počet stromů", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, false},
      {"Delka", jivDouble, 0, fmData, "Délka [m]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, false},
      {"DelkaMer", jivDouble, 0, fmData, "Délka měřená [m]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, false},
      {"Vymera", jivDouble, 0, fmData, "Výměra [m2]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, false},
      {"Vyska", jivDouble, 0, fmData, "Výška [m]", wtUnchanged, "", wvShow, "", 0, waDefault, agList, 0, false},
      {"PocTaxonu", jivWord16, 0, fmData, "Počet taxonů v zastoupení", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, true},
      {"Taxony", jivByteArray, 75, fmData, "Pole zastoupení taxonů", wtUnchanged, "", wvNever, "", 0, waDefault, agList, 0, true},
  }},
  {142, "_STM", 0x0101, "TStromoradiRec", true, true, false, true, false, {
      {"Typ", jivInt32, 0, fmData, "Typ stromořadí", wtCodeBook, "TYPSTROMORADI", wvShow, "", 100, waLeftJustify, agCase, 0, false},
      {"Fyzio", jivInt32, 0, fmData, "Fyziologický věk", wtCodeBook, "FYZIO", wvShow, "", 100, waLeftJustify, agCase, 0, false},
      {"Tvarovani", jivInt32, 0, fmData, "Tvarování", wtCodeBook, "TVAROVANISTROMORADI", wvShow, "", 100, waLeftJustify, agCase, 0, false},
      {"Okoli", jivInt32, 0, fmData, "Okolí", wtCodeBook, "OKOLI", wvShow, "", 100, waLeftJustify, agCase, 0, false},
      {"PocetStromu", jivWord16, 0, fmData, "Počet stromů", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, false},
      {"PocetRad", jivWord16, 0, fmData, "Počet řad", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, false},
      {"SadHodnota", jivDouble, 0, fmData, "Sadovnická hodnota", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, false},
      {"VymeraGr", jivDouble, 0, fmData, "Výměra z grafiky [m2]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, false},
      {"VymeraMer", jivDouble, 0, fmData, "Výměra měřená [m2]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, false},
      {"Vyska", jivDouble, 0, fmData, "Výška [m]", wtUnchanged, "", wvShow, "", 0, waDefault, agList, 0, false},
      {"PocTaxonu", jivWord16, 0, fmData, "Počet taxonů v zastoupení", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, true},
      {"Taxony", jivByteArray, 75, fmData, "Pole zastoupení taxonů", wtUnchanged, "", wvNever, "", 0, waDefault, agList, 0, true},
  }},
  {141, "_POD", 0x0101, "TPodrostRec", true, true, false, true, false, {
      {"Typ", jivInt32, 0, fmData, "Typ podrostu", wtCodeBook, "TYPPODROSTU", wvShow, "", 100, waLeftJustify, agCase, 0, false},
      {"Vymera", jivDouble, 0, fmData, "Čistá celková výměra [m2]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, true},
      {"Svaz1", jivDouble, 0, fmData, "Čistá výměra v rovině [m2]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, true},
      {"Svaz2", jivDouble, 0, fmData, "Čistá výměra v svaž.2 [m2]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, true},
      {"Svaz3", jivDouble, 0, fmData, "Čistá výměra v svaž.3 [m2]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, true},
  }},
  {125, "_RAB", 0x0100, "TRabatkoRec", true, false, false, false, false, {
      {"Vyuziti", jivInt32, 0, fmData, "Využití", wtCodeBook, "VYUZITIRABATKO", wvShow, "", 100, waLeftJustify, agCase, 0, false},
      {"Zavlaha", jivInt32, 0, fmData, "Závlaha", wtCodeBook, "ZAVLAHARABATKO", wvShow, "", 100, waLeftJustify, agCase, 0, false},
      {"TypHrana", jivInt32, 0, fmData, "Typ hrany", wtCodeBook, "TYPHRANARABATKO", wvShow, "", 100, waLeftJustify, agCase, 0, false},
      {"TypMriz", jivInt32, 0, fmData, "Typ mříže", wtCodeBook, "TYPMRIZRABATKO", wvShow, "", 100, waLeftJustify, agCase, 0, false},
      {"Vymera", jivDouble, 0, fmData, "Výměra [m2]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, false},
  }},
  {111, "_CES", 0x0100, "TCestaRec", true, false, false, false, false, {
      {"Povrch", jivInt32, 0, fmData, "Typ povrchu", wtCodeBook, "POVRCHCESTA", wvShow, "", 100, waLeftJustify, agCase, 0, false},
      {"Kategorie", jivInt32, 0, fmData, "Kategorie", wtCodeBook, "KATEGORIECESTA", wvShow, "", 100, waLeftJustify, agCase, 0, false},
      {"Vymera", jivDouble, 0, fmData, "Výměra [m2]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, false},
  }},
  {112, "_SCH", 0x0100, "TSchodisteRec", true, false, false, false, false, {
      {"PocetSchodu", jivWord16, 0, fmData, "Počet schodů", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, false},
      {"Delka", jivDouble, 0, fmData, "Délka [m]", wtUnchanged, "", wvShow, "", 0, waDefault, agList, 0, false},
      {"Vymera", jivDouble, 0, fmData, "Výměra [m2]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, false},
  }},
  {113, "_HRI", 0x0100, "THristeRec", true, false, false, false, false, {
      {"Typ", jivInt32, 0, fmData, "Typ hřiště", wtCodeBook, "TYPHRISTE", wvShow, "", 100, waLeftJustify, agCase, 0, false},
      {"Vymera", jivDouble, 0, fmData, "Výměra [m2]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, false},
  }},
  {114, "_VOD", 0x0100, "TVodniPlochyRec", true, false, false, false, false, {
      {"Typ", jivInt32, 0, fmData, "Typ", wtCodeBook, "TYPVODNIPLOCHY", wvShow, "", 100, waLeftJustify, agCase, 0, false},
      {"Vymera", jivDouble, 0, fmData, "Výměra [m2]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, false},
  }},
  {115, "_OPZ", 0x0100, "TOperneZidkyRec", true, false, false, false, false, {
      {"Typ", jivInt32, 0, fmData, "Typ", wtCodeBook, "TYPOPERNEZIDKY", wvShow, "", 100, waLeftJustify, agCase, 0, false},
      {"Delka", jivDouble, 0, fmData, "Délka [m]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, false},
      {"DelkaMer", jivDouble, 0, fmData, "Délka měřená [m]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, false},
      {"Vymera", jivDouble, 0, fmData, "Výměra [m2]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, false},
      {"Vyska", jivDouble, 0, fmData, "Výška [m]", wtUnchanged, "", wvShow, "", 0, waDefault, agList, 0, false},
  }},
  {116, "_OPL", 0x0100, "TOploceniRec", true, false, false, false, false, {
      {"Typ", jivInt32, 0, fmData, "Typ", wtCodeBook, "TYPOPLOCENI", wvShow, "", 100, waLeftJustify, agCase, 0, false},
      {"Delka", jivDouble, 0, fmData, "Délka [m]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, false},
      {"DelkaMer", jivDouble, 0, fmData, "Délka měřená [m]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, false},
      {"Vyska", jivDouble, 0, fmData, "Výška [m]", wtUnchanged, "", wvShow, "", 0, waDefault, agList, 0, false},
  }},
  {117, "_DRS", 0x0100, "TDrobneStavbyRec", true, false, false, false, false, {
      {"Typ", jivInt32, 0, fmData, "Typ", wtCodeBook, "TYPDROBNESTAVBY", wvShow, "", 100, waLeftJustify, agCase, 0, false},
      {"Vymera", jivDouble, 0, fmData, "Výměra [m2]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, false},
  }},
  {118, "_ZAV", 0x0100, "TZavlahaRec", true, false, false, false, false, {
      {"Vymera", jivDouble, 0, fmData, "Výměra [m2]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, false},
  }},
  {122, "_LAV", 0x0100, "TLavickaRec", true, false, false, false, false, {
      {"Typ", jivInt32, 0, fmData, "Typ", wtCodeBook, "TYPLAVICKA", wvShow, "", 100, waLeftJustify, agCase, 0, false},
  }},
  {123, "_DOP", 0x0100, "TJineDoplnkyRec", true, false, false, false, false, {
      {"Typ", jivInt32, 0, fmData, "Typ", wtCodeBook, "TYPJINEDOPLNKY", wvShow, "", 100, waLeftJustify, agCase, 0, false},
  }},
  {124, "_ZHY", 0x0100, "TZahradniHydrantRec", true, false, false, false, false, {
      {"Typ", jivInt32, 0, fmData, "Typ", wtCodeBook, "TYPZAHRADNIHYDRANT", wvShow, "", 100, waLeftJustify, agCase, 0, false},
  }},
  {130, "_PIS", 0x0100, "TPiskovisteRec", true, false, false, false, false, {
      {"Vymera", jivDouble, 0, fmData, "Výměra [m2]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, false},
  }},
  {150, "_TRA", 0x0100, "TPosypRec", true, false, false, false, false, {
      {"Typ", jivInt32, 0, fmData, "Typ", wtCodeBook, "TYPPOSYP", wvShow, "", 100, waLeftJustify, agCase, 0, false},
      {"Delka", jivDouble, 0, fmData, "Délka [m]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, false},
      {"DelkaMer", jivDouble, 0, fmData, "Délka měřená [m]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, false},
  }},
  {161, "_LIS", 0x0100, "TListiRec", true, false, false, true, false, {
      {"ZpSberu", jivInt32, 0, fmData, "Způsob sběru", wtCodeBook, "ZPUSOBSBERU", wvShow, "", 100, waLeftJustify, agCase, 0, false},
      {"Vymera", jivDouble, 0, fmData, "Čistá celková výměra [m2]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, true},
      {"Svaz1", jivDouble, 0, fmData, "Čistá výměra v rovině [m2]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, true},
      {"Svaz2", jivDouble, 0, fmData, "Čistá výměra v svaž.2 [m2]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, true},
      {"Svaz3", jivDouble, 0, fmData, "Čistá výměra v svaž.3 [m2]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, true},
      {"SvazSK1", jivDouble, 0, fmData, "Výměra pod stromy, keři v rovině [m2]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, true},
      {"SvazSK2", jivDouble, 0, fmData, "Výměra pod stromy, keři v svaž.2 [m2]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, true},
      {"SvazSK3", jivDouble, 0, fmData, "Výměra pod stromy, keři v svaž.3 [m2]", wtUnchanged, "", wvShow, "", 0, waDefault, agSum, 0, true},
  }},
  };
  return r;
}

// The planted kinds, the felled tree and the leaves keep a health state and a planting date.
bool HealthState(std::uint16_t Level) { return LevelIn(PlantedLevels(), Level) || Level == 126 || Level == 161; }

std::string KindSearchConst(std::uint16_t Level) {
  if (Level == 125) return "";  // area and arc: no single kind to search by
  for (const TGrfAppLevelRec& l : KorviLevels())
    if (l.Number == Level)
      for (int k = 1; k <= 9; ++k)
        if (KindIn(l.Kinds, k)) return std::to_string(k);
  return "";
}

TKorviDatabaseDef Build(const TLevelTable& T) {
  std::vector<TCol> cols;
  const std::string level = std::to_string(T.Level);
  const std::string kind = KindSearchConst(T.Level);
  // Key and history.
  cols.push_back({"Kind", jivByte, 0, fmData, "Druh", wtGrfKind, "", T.Level == 125 ? wvShow : wvNever, "", 0, waDefault,
                  agList, 0, true});
  cols.push_back({"Level", jivWord16, 0, fmData, "Vrstva", wtGrfLevel, "", wvNever, "", 0, waDefault, agList, 0, true});
  cols.push_back({"Specif", jivInt32, 0, fmData, "Specifikace", wtGrfSpecif, "", wvNever, "", 0, waDefault, agList, 0, true});
  cols.push_back({"Number", jivInt32, 0, fmData, "Číslo objektu", wtGrfNumber, "", wvShow, "Idt", 0, waDefault, agList, 3,
                  true});
  cols.push_back({"Comment", jivAnsiText, 0, fmData, "Poznámky", wtUnchanged, "", wvHide, "", 100, waLeftJustify, agList, 0,
                  false});
  cols.push_back({"CreationTime", jivDateTime, 0, fmData, "Datum založení", wtCreationTime, "", wvHide, "", 0, waDefault,
                  agInterval, 0, true});
  cols.push_back({"CreationUser", jivWord32, 0, fmData, "Založil", wtCreationUser, "", wvHide, "", 100, waLeftJustify,
                  agCase, 0, true});
  cols.push_back({"UpdateTime", jivDateTime, 0, fmData, "Datum aktualizace", wtUpdateTime, "", wvHide, "", 0, waDefault,
                  agInterval, 0, true});
  cols.push_back({"UpdateUser", jivWord32, 0, fmData, "Aktualizoval", wtUpdateUser, "", wvHide, "", 100, waLeftJustify,
                  agCase, 0, true});
  cols.push_back({"Cadaster", jivInt32, 0, fmData, "Katastr", wtCadaster, "", wvShow, "", 120, waLeftJustify, agCase, 0,
                  false});
  if (T.Placement) {
    // The leaves keep their state columns but never show them.
    const TWizardVisible state = T.Level == 161 ? wvNever : wvShow;
    cols.push_back({"Crossing1", jivInt32, 0, fmData, "Úsek ulice I", wtCrossing1, "", wvHide, "Lap", 0, waDefault, agList,
                    0, false});
    cols.push_back({"Crossing2", jivInt32, 0, fmData, "Úsek ulice II", wtCrossing2, "", wvHide, "", 0, waDefault, agList, 0,
                    false});
    cols.push_back({"StreetNumber", jivInt32, 0, fmCalculated, "Číslo ulice", wtUnchanged, "", wvShow, "", 0, waDefault,
                    agCase, 0, true});
    cols.push_back({"Street", jivInt32, 0, fmData, "Název ulice", wtStreet, "", wvShow, "", 120, waLeftJustify, agCase, 0,
                    false});
    cols.push_back({"Oblast", jivInt32, 0, fmData, "Oblast", wtSpecial, "", wvShow, "", 150, waLeftJustify, agCase, 0,
                    false});
    cols.push_back(Book("Spravce", "Správce", "SPRAVCE"));
    cols.push_back(Book("Udrzovatel", "Udržovatel", "UDRZOVATEL"));
    cols.push_back(Book("Trida", "Intenzitní třída", "TRIDA"));
    TCol stav = HealthState(T.Level) ? Book("Stav", "Zdravotní stav", "ZDRAVSTAV") : Book("Stav", "Stav", "STAV");
    stav.Visible = state;
    cols.push_back(stav);
    cols.push_back(Plain("DatumStav", jivDateTime, "Stav k datu", state, agInterval));
    TCol zamereni = Book("Zamereni", "Způsob zaměření", "ZAMERENI");
    zamereni.Visible = state;
    cols.push_back(zamereni);
    TCol porizeni = Book("Porizeni", "Způsob pořízení", "PORIZENI");
    porizeni.Visible = state;
    cols.push_back(porizeni);
    cols.push_back(T.Planting ? Plain("DatumVysadby", jivDateTime, "Datum výsadby", state, agInterval)
                              : Plain("DatumVzniku", jivDateTime, "Datum vzniku", state, agInterval));
    cols.push_back(Plain("DatumKontroly", jivDateTime, "Datum kontroly", state, agInterval));
  }
  if (T.Planted) {
    cols.push_back({"District", jivInt32, 0, fmData, "Městská část", wtDistrict, "", wvShow, "", 120, waLeftJustify, agCase,
                    0, false});
    cols.push_back(Book("Kontakt", "Kontakt s okolím", "KONTAKT"));
    cols.push_back({"Defekty", jivWord32, 0, fmData, "Defekty", wtCodeSet, "DEFEKTY", wvShow, "", 0, waLeftJustify, agList, 0,
                    false});
    cols.push_back({"Rusty", jivWord32, 0, fmData, "Růsty", wtCodeSet, "RUSTY", wvShow, "", 0, waLeftJustify, agList, 0,
                    false});
  }
  if (T.Parent) {
    cols.push_back({"NO_Kind", jivByte, 0, fmData, "Nadřazený objekt - Druh", wtGrfKind, "", wvNever, "", 0, waDefault,
                    agList, 0, true});
    cols.push_back({"NO_Level", jivWord16, 0, fmData, "Nadřazený objekt - Vrstva", wtGrfLevel, "", wvNever, "", 0,
                    waDefault, agList, 0, true});
    cols.push_back({"NO_Specif", jivInt32, 0, fmData, "Nadřazený objekt - Specifikace", wtGrfSpecif, "", wvNever, "", 0,
                    waDefault, agList, 0, true});
    cols.push_back({"NO_Number", jivInt32, 0, fmData, "Nadřazený objekt - Číslo", wtGrfNumber, "", wvNever, "", 0,
                    waDefault, agList, 0, true});
  }
  cols.insert(cols.end(), T.Own.begin(), T.Own.end());
  if (T.Position)
    cols.push_back({"POSITION", jivAnsiText, 0, fmCalculated, "Pozice", wtUnchanged, "", wvHide, "", 150, waDefault, agList,
                    0, true});
  cols.push_back({"Select", jivBoolean, 0, fmCalculated, "Výběr", wtSelect, "", wvShow, "", 20, waDefault, agList, 1, true});
  cols.push_back({"Lock", jivUniString, 0, fmCalculated, "Zámek", wtLock, "", wvShow, "", 20, waDefault, agList, 2, true});

  TKorviDatabaseDef d;
  d.RecordName = T.RecordName;
  TGrfAppDatabaseRec& rec = d.Rec;
  rec.LevelNumber = T.Level;
  rec.SuffixName = T.Suffix;
  rec.Version = TVersion(T.Version);
  for (const TCol& c : cols) {
    rec.FieldDef.push_back(TjivField::Make(c.Name, "", c.Type, c.Size, c.Mode, c.Caption));
    TWizardField w;
    w.Make(c.Name, c.DataType, c.Params, c.Visible, c.LinkIndex, false,
           std::string(c.Name) == "Kind" ? kind
           : std::string(c.Name) == "Level" ? level
           : std::string(c.Name) == "Specif" ? "0"
                                             : "",
           c.Width, c.Alignment, c.Agregation, c.Position, c.ReadOnly, wfNone, false, "");
    rec.WizardDef.push_back(w);
  }
  rec.IndexDef.push_back(TjivIndex::Make("Idt", "Kind;Level;Specif;Number", "Číslo objektu", true, true, false, false));
  if (T.Placement) rec.IndexDef.push_back(TjivIndex::Make("Lap", "Crossing1;Crossing2", "Číslo úseku", false, false, false, false));
  if (T.Level == 10) rec.IndexDef.push_back(TjivIndex::Make("Nzv", "Nazev", "Název", false, false, false, false));
  rec.RecordSize = JivFieldsDataSize(rec.FieldDef);
  return d;
}

}  // namespace

const std::vector<TKorviDatabaseDef>& KorviDatabases() {
  static const std::vector<TKorviDatabaseDef> r = [] {
    std::vector<TKorviDatabaseDef> v;
    for (const TLevelTable& t : LevelTables()) v.push_back(Build(t));
    return v;
  }();
  return r;
}

const TKorviDatabaseDef* KorviDatabase(std::uint16_t Level) {
  for (const TKorviDatabaseDef& d : KorviDatabases())
    if (d.Rec.LevelNumber == Level) return &d;
  return nullptr;
}

int KorviRecordOffset(const TGrfAppDatabaseRec& Table, std::string_view Field) {
  int offset = 0;
  for (const TjivField& f : Table.FieldDef) {
    const int size = JivFieldDataSize(f);
    if (SameText(f.Name, Field)) return f.Mode == fmData ? offset : -1;
    offset += size;
  }
  return -1;
}

namespace {

// Names compared as SameText compares them: ASCII letters without regard to case.
struct TNameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view S) const {
    std::size_t h = 1469598103934665603ull;
    for (char c : S) h = (h ^ static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 32 : c)) * 1099511628211ull;
    return h;
  }
};
struct TNameSame {
  using is_transparent = void;
  bool operator()(std::string_view A, std::string_view B) const { return SameText(A, B); }
};
struct TFieldPlace {
  const TjivField* Field;  // nullptr: the first field of the name is calculated
  int Offset;
};
using TFieldPlaces = std::unordered_map<std::string, TFieldPlace, TNameHash, TNameSame>;

// Every level table's fields by name with their places, made once: the program's tables never
// change, and the records of a fill or an export are read and written field by field by name,
// each look-up a walk of the table's fields with a compare and a size each (a fifth of an
// export's time).
const TFieldPlaces* PlacesOf(const TKorviDatabaseDef* Def) {
  static const std::unordered_map<const TKorviDatabaseDef*, TFieldPlaces> all = [] {
    std::unordered_map<const TKorviDatabaseDef*, TFieldPlaces> r;
    for (const TKorviDatabaseDef& d : KorviDatabases()) {
      TFieldPlaces& places = r[&d];
      int offset = 0;
      for (const TjivField& f : d.Rec.FieldDef) {
        places.try_emplace(f.Name, TFieldPlace{f.Mode == fmData ? &f : nullptr, offset});
        offset += JivFieldDataSize(f);
      }
    }
    return r;
  }();
  const auto it = all.find(Def);
  return it == all.end() ? nullptr : &it->second;
}

}  // namespace

const TjivField* KorviRecordField(std::uint16_t Level, std::string_view Field, int& At) {
  const TFieldPlaces* places = PlacesOf(KorviDatabase(Level));
  if (!places) return nullptr;
  const auto it = places->find(Field);
  if (it == places->end()) return nullptr;
  At = it->second.Offset;
  return it->second.Field;
}

namespace {

// The field's own width, so that a whole number or a real is read and written at the field's
// size whatever its type (a one-byte code at the record's end is never read as four bytes).
template <typename T>
bool ReadAs(const std::uint8_t* P, TjivFieldType Type, T& V) {
  switch (Type) {
    case jivBoolean: case jivByte: V = static_cast<T>(P[0]); return true;
    case jivInt8: V = static_cast<T>(static_cast<std::int8_t>(P[0])); return true;
    case jivInt16: { std::int16_t x; std::memcpy(&x, P, 2); V = static_cast<T>(x); return true; }
    case jivWord16: { std::uint16_t x; std::memcpy(&x, P, 2); V = static_cast<T>(x); return true; }
    case jivInt32: case jivAutoInc: { std::int32_t x; std::memcpy(&x, P, 4); V = static_cast<T>(x); return true; }
    case jivWord32: { std::uint32_t x; std::memcpy(&x, P, 4); V = static_cast<T>(x); return true; }
    case jivInt64: { std::int64_t x; std::memcpy(&x, P, 8); V = static_cast<T>(x); return true; }
    case jivSingle: { float x; std::memcpy(&x, P, 4); V = static_cast<T>(x); return true; }
    case jivDouble: case jivDate: case jivTime: case jivDateTime: {
      double x; std::memcpy(&x, P, 8); V = static_cast<T>(x); return true;
    }
    default: return false;
  }
}

// A real written into a whole-number field: its whole part, 0 when it has none in range.
std::int64_t WholeOf(double V) { return V > -9.2e18 && V < 9.2e18 ? static_cast<std::int64_t>(V) : 0; }
std::int64_t WholeOf(std::int32_t V) { return V; }

template <typename T>
void WriteAs(std::uint8_t* P, TjivFieldType Type, T V) {
  const std::int64_t whole = WholeOf(V);
  switch (Type) {
    case jivBoolean: case jivByte: case jivInt8: P[0] = static_cast<std::uint8_t>(whole); break;
    case jivInt16: case jivWord16: { auto x = static_cast<std::uint16_t>(whole); std::memcpy(P, &x, 2); break; }
    case jivInt32: case jivAutoInc: case jivWord32: { auto x = static_cast<std::uint32_t>(whole); std::memcpy(P, &x, 4); break; }
    case jivInt64: std::memcpy(P, &whole, 8); break;
    case jivSingle: { auto x = static_cast<float>(V); std::memcpy(P, &x, 4); break; }
    case jivDouble: case jivDate: case jivTime: case jivDateTime: { auto x = static_cast<double>(V); std::memcpy(P, &x, 8); break; }
    default: break;
  }
}

// A whole-number read of a real that is out of range (or not a number) gives 0 instead of
// undefined behaviour.
std::int32_t ToInt32(double V) {
  return V >= -2147483648.0 && V <= 2147483647.0 ? static_cast<std::int32_t>(V) : 0;
}

}  // namespace

std::int32_t KorviFieldInt32(const void* Rec, const TjivField& Field, int Offset) {
  const auto* p = static_cast<const std::uint8_t*>(Rec) + Offset;
  if (Field.DataType == jivSingle || Field.DataType == jivDouble || Field.DataType == jivDate ||
      Field.DataType == jivTime || Field.DataType == jivDateTime) {
    double d = 0;
    return ReadAs(p, Field.DataType, d) ? ToInt32(d) : 0;
  }
  std::int64_t v = 0;
  return ReadAs(p, Field.DataType, v) ? static_cast<std::int32_t>(v) : 0;
}

double KorviFieldDouble(const void* Rec, const TjivField& Field, int Offset) {
  double v = 0;
  return ReadAs(static_cast<const std::uint8_t*>(Rec) + Offset, Field.DataType, v) ? v : 0;
}

std::int32_t KorviRecInt32(const void* Rec, std::uint16_t Level, std::string_view Field) {
  int at = 0;
  const TjivField* f = KorviRecordField(Level, Field, at);
  return f ? KorviFieldInt32(Rec, *f, at) : 0;
}

double KorviRecDouble(const void* Rec, std::uint16_t Level, std::string_view Field) {
  int at = 0;
  const TjivField* f = KorviRecordField(Level, Field, at);
  return f ? KorviFieldDouble(Rec, *f, at) : 0;
}

void KorviSetRecInt32(void* Rec, std::uint16_t Level, std::string_view Field, std::int32_t Value) {
  int at = 0;
  if (const TjivField* f = KorviRecordField(Level, Field, at)) WriteAs(static_cast<std::uint8_t*>(Rec) + at, f->DataType, Value);
}

void KorviSetRecDouble(void* Rec, std::uint16_t Level, std::string_view Field, double Value) {
  int at = 0;
  if (const TjivField* f = KorviRecordField(Level, Field, at)) WriteAs(static_cast<std::uint8_t*>(Rec) + at, f->DataType, Value);
}

}  // namespace korvi
