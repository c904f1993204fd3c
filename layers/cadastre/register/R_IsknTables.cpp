#include "layers/cadastre/register/R_IsknTables.h"

#include <vector>

#include "dbaccess/tables/I_TableMgrs.h"
#include "rtl/SysUtils.h"

namespace korvi {

namespace {

struct TKindDefs {
  const char* Name;
  TjivFields Fields;
  TjivIndices Indices;
  TWizardFields Columns;
};

TjivField F(const char* Name, TjivFieldType Type, std::uint16_t Size, TjivFieldMode Mode, const char* Caption) {
  return TjivField::Make(Name, "", Type, Size, Mode, Caption);
}

TjivIndex X(const char* Name, const char* Definition, const char* Caption, bool Primary, bool Unique) {
  return TjivIndex::Make(Name, Definition, Caption, Primary, Unique, false, false);
}

TWizardField W(const char* Name, TWizardDataType Type, TWizardVisible Visible, std::int32_t Width,
               TWizardAlignment Alignment, const char* Link, bool DefaultIndex, TAgregationType Agregation,
               std::int32_t Position, bool ReadOnly) {
  TWizardField w;
  w.Name = Name;
  w.DataType = Type;
  w.Visible = Visible;
  w.Width = Width;
  w.Alignment = Alignment;
  w.LinkIndex = Link;
  w.DefaultIndex = DefaultIndex;
  w.Agregation = Agregation;
  w.Position = Position;
  w.ReadOnly = ReadOnly;
  return w;
}

// The 59 kinds in the order of tBlockType (index 0 is btKATUZE).
const std::vector<TKindDefs>& Kinds() {
  static const std::vector<TKindDefs> kinds = {
    // 1 KATUZE
    {"KATUZE",
     {F("KOD", jivWord32, 0, fmData, "Kód katastru"),
      F("OBCE_KOD", jivWord32, 0, fmData, "Kód obce"),
      F("NAZEV", jivAnsiString, 48, fmData, "Název katastru"),
      F("PLATNOST_OD", jivDateTime, 0, fmData, "Zahájení platnosti"),
      F("PLATNOST_DO", jivDateTime, 0, fmData, "Ukončení platnosti"),
      F("CISLO", jivWord16, 0, fmData, "Pracovní číslo"),
      F("CISELNA_RADA", jivByte, 0, fmData, "Číselná řada")},
     {X("KOD", "KOD", "Kód katastru", true, true),
      X("OBCE_KOD", "OBCE_KOD", "Kód obce", false, false),
      X("NAZEV", "NAZEV", "Název", false, false)},
     {W("KOD", wtUnchanged, wvShow, 100, waCenter, "KOD", false, agList, 0, false),
      W("OBCE_KOD", wtUnchanged, wvHide, 0, waCenter, "OBCE_KOD", false, agList, 0, false),
      W("NAZEV", wtUnchanged, wvShow, 200, waLeftJustify, "NAZEV", false, agList, 0, false),
      W("PLATNOST_OD", wtUnchanged, wvNever, 0, waDefault, "", false, agList, 0, false),
      W("PLATNOST_DO", wtUnchanged, wvNever, 0, waDefault, "", false, agList, 0, false),
      W("CISLO", wtUnchanged, wvHide, 0, waDefault, "", false, agList, 0, false),
      W("CISELNA_RADA", wtUnchanged, wvHide, 0, waDefault, "", false, agList, 0, false)}},
    // 2 PAR
    {"PAR",
     {F("ID", jivAnsiString, 30, fmData, "Unikátní ID"),
      F("STAV_DAT", jivByte, 0, fmData, "Stav aktuálnosti"),
      F("DATUM_VZNIKU", jivDateTime, 0, fmData, "Datum vzniku"),
      F("DATUM_ZANIKU", jivDateTime, 0, fmData, "Datum zániku"),
      F("PRIZNAK_KONTEXTU", jivByte, 0, fmData, "Příznak kontextu"),
      F("RIZENI_ID_VZNIKU", jivAnsiString, 30, fmData, "Číslo řízení"),
      F("RIZENI_ID_ZANIKU", jivAnsiString, 30, fmData, "Číslo řízení"),
      F("PKN_ID", jivAnsiString, 30, fmData, "Odkaz na parcelu KN"),
      F("PAR_TYPE", jivAnsiString, 10, fmData, "Typy parcel"),
      F("KATUZE_KOD", jivWord32, 0, fmData, "Kód katastru"),
      F("KATUZE_KOD_PUV", jivWord32, 0, fmData, "Kód původního katastru"),
      F("KATUZE_NAME", jivAnsiString, 48, fmData, "Název katastru"),
      F("DRUH_CISLOVANI_PAR", jivByte, 0, fmData, "Druh číslování"),
      F("KMENOVE_CISLO_PAR", jivInt32, 0, fmData, "Kmen par.čísla"),
      F("ZDPAZE_KOD", jivByte, 0, fmData, "Zdroj evid.parcel v ZE"),
      F("PODDELENI_CISLA_PAR", jivWord16, 0, fmData, "Poddělení par.čísla"),
      F("DIL_PARCELY", jivByte, 0, fmData, "Díl par.čísla"),
      F("MAPLIST_KOD", jivAnsiString, 30, fmData, "Kód map.listu"),
      F("MAPLIST_NAME", jivAnsiString, 100, fmCalculated, "Označení map.listu"),
      F("ZPURVY_KOD", jivByte, 0, fmData, "Určení výměry"),
      F("DRUPOZ_KOD", jivByte, 0, fmData, "Kód druhu pozemku"),
      F("DRUPOZ_NAME", jivAnsiString, 0, fmCalculated, "Druh pozemku"),
      F("ZPVYPA_KOD", jivWord16, 0, fmData, "Kód využití pozemku"),
      F("ZPVYPA_NAME", jivAnsiString, 0, fmCalculated, "Využití pozemku"),
      F("TYP_PARCELY", jivByte, 0, fmData, "Kód typu parcely"),
      F("TYP_PARCELY_NAME", jivAnsiString, 0, fmCalculated, "Typ parcely"),
      F("VYMERA_PARCELY", jivInt32, 0, fmData, "Výměra [m2]"),
      F("PRUNIK_VYMERA", jivDouble, 0, fmCalculated, "Průniková výměra [m2]"),
      F("STREET", jivAnsiString, 64, fmCalculated, "Ulice"),
      F("CENA_NEMOVITOSTI", jivDouble, 0, fmData, "Cena nemovitosti"),
      F("DEFINICNI_BOD_PAR", jivAnsiString, 100, fmData, "Definiční bod"),
      F("TEL_ID", jivAnsiString, 30, fmData, "Odkaz na těleso"),
      F("PAR_ID", jivAnsiString, 30, fmData, "Odkaz na související parcelu"),
      F("BUD_ID", jivAnsiString, 30, fmData, "Odkaz na budovu"),
      F("IDENT_BUD", jivAnsiChar, 0, fmData, "Příznak budovy"),
      F("SOUCASTI", jivAnsiChar, 0, fmData, "Stavba je součástí pozemku"),
      F("PS_ID", jivAnsiString, 30, fmData, "Odkaz na práva stavby"),
      F("IDENT_PS", jivAnsiChar, 0, fmData, "Parcela identifikuje právo stavby"),
      F("SELECT", jivBoolean, 0, fmCalculated, "Výběr"),
      F("ID_BLOCK", jivWord32, 0, fmData, "ID bloku gr.popisu"),
      F("ID_ENT", jivWord32, 0, fmData, "ID objektu"),
      F("VLASTNIK", jivAnsiString, 3000, fmCalculated, "Vlastník parcely"),
      F("LV", jivInt32, 0, fmCalculated, "Číslo LV")},
     {X("ID", "ID", "Unikátní ID", true, true),
      X("PAR_PK", "KATUZE_KOD;KMENOVE_CISLO_PAR;PODDELENI_CISLA_PAR;DIL_PARCELY;DRUH_CISLOVANI_PAR", "Číslo parcely", false, false),
      X("TEL_ID", "TEL_ID", "ID tělesa", false, false),
      X("PAR_NAME", "KATUZE_NAME;KMENOVE_CISLO_PAR;PODDELENI_CISLA_PAR;DIL_PARCELY", "Číslo parcely (Nzv)", false, false),
      X("BUD_ID", "BUD_ID", "ID budovy", false, false)},
     {W("ID", wtUnchanged, wvHide, 0, waDefault, "ID", false, agList, 0, false),
      W("STAV_DAT", wtUnchanged, wvHide, 0, waDefault, "", false, agList, 0, false),
      W("DATUM_VZNIKU", wtUnchanged, wvHide, 0, waDefault, "", false, agList, 0, false),
      W("DATUM_ZANIKU", wtUnchanged, wvHide, 0, waDefault, "", false, agList, 0, false),
      W("PRIZNAK_KONTEXTU", wtUnchanged, wvHide, 0, waDefault, "", false, agList, 0, false),
      W("RIZENI_ID_VZNIKU", wtUnchanged, wvHide, 0, waDefault, "", false, agList, 0, false),
      W("RIZENI_ID_ZANIKU", wtUnchanged, wvHide, 0, waDefault, "", false, agList, 0, false),
      W("PKN_ID", wtUnchanged, wvHide, 0, waDefault, "", false, agList, 0, false),
      W("PAR_TYPE", wtUnchanged, wvHide, 0, waDefault, "", false, agList, 0, false),
      W("KATUZE_KOD", wtIskn, wvShow, 80, waCenter, "PAR_PK", true, agList, 0, false),
      W("KATUZE_KOD_PUV", wtIskn, wvHide, 0, waDefault, "", false, agList, 0, false),
      W("KATUZE_NAME", wtUnchanged, wvShow, 150, waLeftJustify, "PAR_NAME", false, agList, 0, false),
      W("DRUH_CISLOVANI_PAR", wtUnchanged, wvShow, 0, waCenter, "", false, agList, 0, false),
      W("KMENOVE_CISLO_PAR", wtUnchanged, wvShow, 0, waCenter, "", false, agList, 0, false),
      W("ZDPAZE_KOD", wtUnchanged, wvHide, 0, waDefault, "", false, agList, 0, false),
      W("PODDELENI_CISLA_PAR", wtUnchanged, wvShow, 0, waCenter, "", false, agList, 0, false),
      W("DIL_PARCELY", wtUnchanged, wvShow, 0, waCenter, "", false, agList, 0, false),
      W("MAPLIST_KOD", wtIskn, wvHide, 0, waDefault, "", false, agList, 0, false),
      W("MAPLIST_NAME", wtUnchanged, wvHide, 200, waLeftJustify, "", false, agList, 0, false),
      W("ZPURVY_KOD", wtUnchanged, wvHide, 0, waDefault, "", false, agList, 0, false),
      W("DRUPOZ_KOD", wtIskn, wvHide, 0, waCenter, "", false, agList, 0, false),
      W("DRUPOZ_NAME", wtIskn, wvShow, 180, waLeftJustify, "", false, agList, 0, false),
      W("ZPVYPA_KOD", wtIskn, wvHide, 0, waCenter, "", false, agList, 0, false),
      W("ZPVYPA_NAME", wtIskn, wvShow, 150, waLeftJustify, "", false, agList, 0, false),
      W("TYP_PARCELY", wtIskn, wvHide, 0, waCenter, "", false, agList, 0, false),
      W("TYP_PARCELY_NAME", wtUnchanged, wvHide, 150, waLeftJustify, "", false, agList, 0, false),
      W("VYMERA_PARCELY", wtUnchanged, wvShow, 0, waDefault, "", false, agList, 0, false),
      W("PRUNIK_VYMERA", wtUnchanged, wvNever, 0, waDefault, "", false, agList, 0, true),
      W("STREET", wtUnchanged, wvNever, 150, waLeftJustify, "", false, agList, 0, true),
      W("CENA_NEMOVITOSTI", wtUnchanged, wvHide, 0, waDefault, "", false, agList, 0, false),
      W("DEFINICNI_BOD_PAR", wtUnchanged, wvHide, 0, waDefault, "", false, agList, 0, false),
      W("TEL_ID", wtUnchanged, wvNever, 0, waDefault, "", false, agList, 0, false),
      W("PAR_ID", wtUnchanged, wvNever, 0, waDefault, "", false, agList, 0, false),
      W("BUD_ID", wtUnchanged, wvNever, 0, waDefault, "", false, agList, 0, false),
      W("IDENT_BUD", wtUnchanged, wvHide, 0, waDefault, "", false, agList, 0, false),
      W("SOUCASTI", wtUnchanged, wvHide, 0, waDefault, "", false, agList, 0, false),
      W("PS_ID", wtUnchanged, wvHide, 0, waDefault, "", false, agList, 0, false),
      W("IDENT_PS", wtUnchanged, wvHide, 0, waDefault, "", false, agList, 0, false),
      W("ID_BLOCK", wtUnchanged, wvNever, 0, waDefault, "", false, agList, 0, false),
      W("ID_ENT", wtUnchanged, wvHide, 0, waDefault, "", false, agList, 0, false),
      W("SELECT", wtSelect, wvShow, 20, waDefault, "", false, agCase, 1, true),
      W("VLASTNIK", wtUnchanged, wvHide, 0, waDefault, "", false, agList, 0, false),
      W("LV", wtUnchanged, wvHide, 0, waDefault, "", false, agList, 0, true)}},
    // 3 DRUPOZ
    {"DRUPOZ",
     {F("KOD", jivByte, 0, fmData, "Kód druhu"),
      F("NAZEV", jivAnsiString, 60, fmData, "Název druhu"),
      F("ZEMEDELSKA_KULTURA", jivAnsiChar, 0, fmData, "Zemědělská kultura"),
      F("PLATNOST_OD", jivDateTime, 0, fmData, "Zahájení platnosti"),
      F("TYPPPD_KOD", jivInt32, 0, fmData, "Typ prostorových dat"),
      F("PLATNOST_DO", jivDateTime, 0, fmData, "Ukončení platnosti"),
      F("ZKRATKA", jivAnsiString, 9, fmData, "Zkratka"),
      F("STAVEBNI_PARCELA", jivAnsiChar, 0, fmData, "Stavební parcela")},
     {X("KOD", "KOD", "Kód druhu", true, true)},
     {W("KOD", wtUnchanged, wvShow, 0, waCenter, "KOD", false, agList, 0, false),
      W("NAZEV", wtUnchanged, wvShow, 150, waLeftJustify, "", false, agList, 0, false),
      W("ZEMEDELSKA_KULTURA", wtUnchanged, wvNever, 0, waDefault, "", false, agList, 0, false),
      W("PLATNOST_OD", wtUnchanged, wvNever, 0, waDefault, "", false, agList, 0, false),
      W("TYPPPD_KOD", wtUnchanged, wvNever, 0, waDefault, "", false, agList, 0, false),
      W("PLATNOST_DO", wtUnchanged, wvNever, 0, waDefault, "", false, agList, 0, false),
      W("ZKRATKA", wtUnchanged, wvNever, 0, waDefault, "", false, agList, 0, false),
      W("STAVEBNI_PARCELA", wtUnchanged, wvNever, 0, waDefault, "", false, agList, 0, false)}},
    // 4 MAPLIS
    {"MAPLIS",
     {F("ID", jivAnsiString, 30, fmData, "Unikátní ID"),
      F("OZNACENI_MAPOVEHO_LISTU", jivAnsiString, 100, fmData, "Označení map.listu"),
      F("PLATNOST_OD", jivDateTime, 0, fmData, "Zahájení platnosti"),
      F("PLATNOST_DO", jivDateTime, 0, fmData, "Ukončení platnosti"),
      F("MAPA", jivAnsiString, 5, fmData, "Mapa")},
     {X("ID", "ID", "Unikátní ID", true, true),
      X("OZNACENI", "OZNACENI_MAPOVEHO_LISTU", "Označení", false, false)},
     {W("ID", wtUnchanged, wvShow, 80, waCenter, "ID", false, agList, 0, false),
      W("OZNACENI_MAPOVEHO_LISTU", wtUnchanged, wvShow, 150, waLeftJustify, "OZNACENI", false, agList, 0, false),
      W("PLATNOST_OD", wtUnchanged, wvNever, 0, waDefault, "", false, agList, 0, false),
      W("PLATNOST_DO", wtUnchanged, wvNever, 0, waDefault, "", false, agList, 0, false),
      W("MAPA", wtUnchanged, wvNever, 0, waDefault, "", false, agList, 0, false)}},
    // 5 ZDPAZE
    {"ZDPAZE",
     {F("KOD", jivByte, 0, fmData, "Kód"),
      F("NAZEV", jivAnsiString, 60, fmData, "Název"),
      F("PLATNOST_OD", jivDateTime, 0, fmData, "Zahájení platnosti"),
      F("PLATNOST_DO", jivDateTime, 0, fmData, "Ukončení platnosti"),
      F("ZKRATKA", jivAnsiString, 2, fmData, "Zkratka")},
     {X("KOD", "KOD", "Kód", true, true)},
     {}},
    // 6 TEL
    {"TEL",
     {F("ID", jivAnsiString, 30, fmData, "Unikátní ID"),
      F("STAV_DAT", jivByte, 0, fmData, "Stav aktuálnosti"),
      F("DATUM_VZNIKU", jivDateTime, 0, fmData, "Datum vzniku"),
      F("DATUM_ZANIKU", jivDateTime, 0, fmData, "Datum zániku"),
      F("PRIZNAK_KONTEXTU", jivByte, 0, fmData, "Příznak kontextu"),
      F("RIZENI_ID_VZNIKU", jivAnsiString, 30, fmData, "Číslo řízení"),
      F("RIZENI_ID_ZANIKU", jivAnsiString, 30, fmData, "Číslo řízení"),
      F("KATUZE_KOD", jivWord32, 0, fmData, "Kód katastru"),
      F("KATUZE_NAME_T", jivAnsiString, 0, fmCalculated, "Název katastru"),
      F("CISLO_TEL", jivInt32, 0, fmData, "Číslo tělesa")},
     {X("ID", "ID", "Unikátní ID", false, true),
      X("TEL_UK1", "KATUZE_KOD;CISLO_TEL", "Číslo tělesa", true, false)},
     {W("ID", wtUnchanged, wvHide, 0, waDefault, "", false, agList, 0, false),
      W("STAV_DAT", wtUnchanged, wvHide, 0, waDefault, "", false, agList, 0, false),
      W("DATUM_VZNIKU", wtUnchanged, wvHide, 0, waDefault, "", false, agList, 0, false),
      W("DATUM_ZANIKU", wtUnchanged, wvHide, 0, waDefault, "", false, agList, 0, false),
      W("PRIZNAK_KONTEXTU", wtUnchanged, wvHide, 0, waDefault, "", false, agList, 0, false),
      W("RIZENI_ID_VZNIKU", wtUnchanged, wvHide, 0, waDefault, "", false, agList, 0, false),
      W("RIZENI_ID_ZANIKU", wtUnchanged, wvHide, 0, waDefault, "", false, agList, 0, false),
      W("KATUZE_KOD", wtIskn, wvShow, 100, waCenter, "", false, agList, 0, false),
      W("KATUZE_NAME_T", wtIskn, wvShow, 150, waLeftJustify, "", false, agList, 0, false),
      W("CISLO_TEL", wtUnchanged, wvShow, 0, waDefault, "TEL_UK1", false, agList, 0, false)}},
    // 7 ZPURVY
    {"ZPURVY",
     {F("KOD", jivByte, 0, fmData, "Kód"),
      F("NAZEV", jivAnsiString, 60, fmData, "Název"),
      F("PLATNOST_OD", jivDateTime, 0, fmData, "Zahájení platnosti"),
      F("PLATNOST_DO", jivDateTime, 0, fmData, "Ukončení platnosti")},
     {X("KOD", "KOD", "Kód", true, true)},
     {}},
    // 8 ZPVYPO
    {"ZPVYPO",
     {F("KOD", jivWord16, 0, fmData, "Kód"),
      F("NAZEV", jivAnsiString, 60, fmData, "Název"),
      F("PLATNOST_OD", jivDateTime, 0, fmData, "Zahájení platnosti"),
      F("TYPPPD_KOD", jivInt32, 0, fmData, "Typ prostorových dat"),
      F("PLATNOST_DO", jivDateTime, 0, fmData, "Ukončení platnosti"),
      F("ZKRATKA", jivAnsiString, 16, fmData, "Zkratka")},
     {X("KOD", "KOD", "Kód", true, true)},
     {W("KOD", wtUnchanged, wvShow, 0, waCenter, "KOD", false, agList, 0, false),
      W("NAZEV", wtUnchanged, wvShow, 150, waLeftJustify, "", false, agList, 0, false),
      W("PLATNOST_OD", wtUnchanged, wvNever, 0, waDefault, "", false, agList, 0, false),
      W("TYPPPD_KOD", wtUnchanged, wvNever, 0, waDefault, "", false, agList, 0, false),
      W("PLATNOST_DO", wtUnchanged, wvNever, 0, waDefault, "", false, agList, 0, false),
      W("ZKRATKA", wtUnchanged, wvNever, 0, waDefault, "", false, agList, 0, false)}},
    // 9 RIZENI
    {"RIZENI",
     {F("ID", jivAnsiString, 30, fmData, "Unikátní ID"),
      F("TYPRIZ_KOD", jivAnsiString, 3, fmData, "Typ řízení"),
      F("PORADOVE_CISLO", jivInt32, 0, fmData, "Pořadové číslo"),
      F("ROK", jivDate, 0, fmData, "Rok"),
      F("STAV", jivAnsiString, 20, fmData, "Stav"),
      F("FUNKCE_KOD", jivWord16, 0, fmData, "Funkce"),
      F("TYPOPE_KOD", jivWord16, 0, fmData, "Typ operace"),
      F("FUNKCE_KOD_VYZNAMNA", jivWord16, 0, fmData, "Funkce-významná"),
      F("TYPOPE_KOD_VYZNAMNA", jivWord16, 0, fmData, "Operace-významná"),
      F("UZISYS_USERNAME", jivAnsiString, 30, fmData, "Uživatel"),
      F("UZIROL_NAZEV", jivAnsiString, 30, fmData, "Jméno role"),
      F("OSVOBOZENO", jivAnsiChar, 0, fmData, "Platba"),
      F("HODNOTA_KOLKU", jivInt32, 0, fmData, "Hodnota kolku"),
      F("DATUM", jivDateTime, 0, fmData, "Datum"),
      F("DATUM2", jivDateTime, 0, fmData, "Datum"),
      F("POPIS", jivAnsiText, 0, fmData, "Popis"),
      F("DATUM_UZAVRENI", jivDateTime, 0, fmData, "Datum uzavření"),
      F("PRARES_KOD", jivWord16, 0, fmData, "Kde bylo řízení založeno")},
     {X("ID", "ID", "Unikátní ID", true, true)},
     {}},
    // 10 BUD
    {"BUD",
     {F("ID", jivAnsiString, 30, fmData, "Unikátní ID"),
      F("STAV_DAT", jivByte, 0, fmData, "Stav aktuálnosti"),
      F("DATUM_VZNIKU", jivDateTime, 0, fmData, "Datum vzniku"),
      F("DATUM_ZANIKU", jivDateTime, 0, fmData, "Datum zániku"),
      F("PRIZNAK_KONTEXTU", jivByte, 0, fmData, "Příznak kontextu"),
      F("RIZENI_ID_VZNIKU", jivAnsiString, 30, fmData, "Číslo řízení"),
      F("RIZENI_ID_ZANIKU", jivAnsiString, 30, fmData, "Číslo řízení"),
      F("TYPBUD_KOD", jivByte, 0, fmData, "Typ budovy"),
      F("CASOBCE_KOD", jivInt32, 0, fmData, "Část obce"),
      F("CISLO_DOMOVNI", jivWord16, 0, fmData, "Číslo domovní"),
      F("CENA_NEMOVITOSTI", jivDouble, 0, fmData, "Cena nemovitosti"),
      F("ZPVYBU_KOD", jivWord16, 0, fmData, "Způsob využití"),
      F("TEL_ID", jivAnsiString, 30, fmData, "ID tělesa"),
      F("DOCASNA_STAVBA", jivAnsiChar, 0, fmData, "Dočasná stavba"),
      F("JE_SOUCASTI", jivAnsiChar, 0, fmData, "Stavba je součástí pozemku"),
      F("PS_ID", jivAnsiString, 30, fmData, "ID práva stavby")},
     {X("ID", "ID", "Unikátní ID", true, true)},
     {}},
    // 11 TYPPPD
    {"TYPPPD",
     {F("KOD", jivDouble, 0, fmData, "Kód"),
      F("POLOHOPIS", jivAnsiChar, 0, fmData, "Polohopis"),
      F("EDITOVATELNY", jivAnsiChar, 0, fmData, "Editovatelnost"),
      F("PLATNOST_OD", jivDateTime, 0, fmData, "Zahájení platnosti"),
      F("VYZNAM", jivAnsiString, 240, fmData, "Význam"),
      F("KRIVKA", jivAnsiChar, 0, fmData, "Přípustnost křivky"),
      F("TYP_PRVKU", jivByte, 0, fmData, "Typ prvku"),
      F("PLATNOST_DO", jivDateTime, 0, fmData, "Ukončení platnosti")},
     {X("KOD", "KOD", "Kód", true, true)},
     {}},
    // 12 OBCE
    {"OBCE",
     {F("KOD", jivWord32, 0, fmData, "Kód"),
      F("OKRESY_KOD", jivWord16, 0, fmData, "Kód okresu"),
      F("NAZEV", jivAnsiString, 48, fmData, "Název"),
      F("PLATNOST_OD", jivDateTime, 0, fmData, "Zahájení platnosti"),
      F("PLATNOST_DO", jivDateTime, 0, fmData, "Ukončení platnosti")},
     {X("KOD", "KOD", "Kód", true, true)},
     {}},
    // 13 OKRESY
    {"OKRESY",
     {F("KOD", jivWord16, 0, fmData, "Kód"),
      F("KRAJE_KOD", jivByte, 0, fmData, "Kód kraje"),
      F("NAZEV", jivAnsiString, 32, fmData, "Název"),
      F("PLATNOST_OD", jivDateTime, 0, fmData, "Zahájení platnosti"),
      F("PLATNOST_DO", jivDateTime, 0, fmData, "Ukončení platnosti")},
     {X("KOD", "KOD", "Kód", true, true)},
     {}},
    // 14 KRAJE
    {"KRAJE",
     {F("KOD", jivByte, 0, fmData, "Kód"),
      F("NAZEV", jivAnsiString, 20, fmData, "Název"),
      F("PLATNOST_OD", jivDateTime, 0, fmData, "Zahájení platnosti"),
      F("PLATNOST_DO", jivDateTime, 0, fmData, "Ukončení platnosti")},
     {X("KOD", "KOD", "Kód", true, true)},
     {}},
    // 15 TYPRIZ
    {"TYPRIZ",
     {F("KOD", jivAnsiString, 3, fmData, "Kód"),
      F("NAZEV", jivAnsiString, 20, fmData, "Název"),
      F("POPIS", jivAnsiText, 0, fmData, "Popis"),
      F("ZPOPLATNENI", jivAnsiChar, 0, fmData, "Zpoplatnění")},
     {X("KOD", "KOD", "Kód", true, true)},
     {}},
    // 16 CASOBC
    {"CASOBC",
     {F("KOD", jivWord32, 0, fmData, "Kód"),
      F("OBCE_KOD", jivWord32, 0, fmData, "Kód obce"),
      F("NAZEV", jivAnsiString, 48, fmData, "Název"),
      F("PLATNOST_OD", jivDateTime, 0, fmData, "Zahájení platnosti"),
      F("PLATNOST_DO", jivDateTime, 0, fmData, "Ukončení platnosti")},
     {X("KOD", "KOD", "Kód", true, true),
      X("OBCE_KOD", "OBCE_KOD", "Kód obce", false, false)},
     {W("KOD", wtUnchanged, wvShow, 90, waDefault, "KOD", false, agList, 0, false),
      W("OBCE_KOD", wtUnchanged, wvShow, 90, waDefault, "OBCE_KOD", false, agList, 0, false),
      W("NAZEV", wtUnchanged, wvShow, 250, waLeftJustify, "", false, agList, 0, false),
      W("PLATNOST_OD", wtUnchanged, wvHide, 0, waDefault, "", false, agList, 0, false),
      W("PLATNOST_DO", wtUnchanged, wvHide, 0, waDefault, "", false, agList, 0, false)}},
    // 17 TYPBUD
    {"TYPBUD",
     {F("KOD", jivByte, 0, fmData, "Kód"),
      F("NAZEV", jivAnsiString, 60, fmData, "Název"),
      F("PLATNOST_OD", jivDateTime, 0, fmData, "Zahájení platnosti"),
      F("PLATNOST_DO", jivDateTime, 0, fmData, "Ukončení platnosti"),
      F("ZADANI_CD", jivAnsiChar, 0, fmData, "Povinné zadání čísla"),
      F("ZKRATKA", jivAnsiString, 9, fmData, "Zkratka")},
     {X("KOD", "KOD", "Kód", true, true)},
     {W("KOD", wtUnchanged, wvShow, 70, waDefault, "KOD", false, agList, 0, false),
      W("NAZEV", wtUnchanged, wvShow, 250, waLeftJustify, "", false, agList, 0, false),
      W("PLATNOST_OD", wtUnchanged, wvHide, 0, waDefault, "", false, agList, 0, false),
      W("PLATNOST_DO", wtUnchanged, wvHide, 0, waDefault, "", false, agList, 0, false),
      W("ZADANI_CD", wtUnchanged, wvHide, 0, waDefault, "", false, agList, 0, false),
      W("ZKRATKA", wtUnchanged, wvHide, 0, waDefault, "", false, agList, 0, false)}},
    // 18 ZPVYBU
    {"ZPVYBU",
     {F("KOD", jivWord16, 0, fmData, "Kód"),
      F("NAZEV", jivAnsiString, 60, fmData, "Název"),
      F("PLATNOST_OD", jivDateTime, 0, fmData, "Zahájení platnosti"),
      F("PLATNOST_DO", jivDateTime, 0, fmData, "Ukončení platnosti"),
      F("ZKRATKA", jivAnsiString, 8, fmData, "Zkratka")},
     {X("KOD", "KOD", "Kód", true, true)},
     {W("KOD", wtUnchanged, wvShow, 80, waDefault, "KOD", false, agList, 0, false),
      W("NAZEV", wtUnchanged, wvShow, 250, waLeftJustify, "", false, agList, 0, false),
      W("PLATNOST_OD", wtUnchanged, wvHide, 0, waDefault, "", false, agList, 0, false),
      W("PLATNOST_DO", wtUnchanged, wvHide, 0, waDefault, "", false, agList, 0, false),
      W("ZKRATKA", wtUnchanged, wvHide, 0, waDefault, "", false, agList, 0, false)}},
    // 19 VLA
    {"VLA",
     {F("ID", jivAnsiString, 30, fmData, "Unikátní ID"),
      F("STAV_DAT", jivByte, 0, fmData, "Stav aktuálnosti"),
      F("DATUM_VZNIKU", jivDateTime, 0, fmData, "Datum vzniku"),
      F("DATUM_ZANIKU", jivDateTime, 0, fmData, "Datum zániku"),
      F("PRIZNAK_KONTEXTU", jivByte, 0, fmData, "Příznak kontextu"),
      F("RIZENI_ID_VZNIKU", jivAnsiString, 30, fmData, "Číslo řízení"),
      F("RIZENI_ID_ZANIKU", jivAnsiString, 30, fmData, "Číslo řízení"),
      F("OPSUB_ID", jivAnsiString, 255, fmData, "ID opr.subjektů"),
      F("TYPRAV_KOD", jivAnsiString, 4, fmData, "Typ právního vztahu"),
      F("TEL_ID", jivAnsiString, 30, fmData, "ID tělesa"),
      F("PODIL_CITATEL", jivAnsiString, 30, fmData, "Podíl-čitatel"),
      F("PODIL_JMENOVATEL", jivAnsiString, 30, fmData, "Podíl-jmenovatel"),
      F("DATUM_VZNIKU2", jivDateTime, 0, fmData, "Datum vzniku2"),
      F("RIZENI_ID_VZNIKU2", jivAnsiString, 30, fmData, "Číslo řízení2"),
      F("PAR_ID", jivAnsiString, 30, fmData, "ID parcely"),
      F("BUD_ID", jivAnsiString, 30, fmData, "ID budovy"),
      F("JED_ID", jivAnsiString, 30, fmData, "ID jednotky"),
      F("PS_ID", jivAnsiString, 30, fmData, "ID práva stavby")},
     {X("ID", "ID", "Unikátní ID", true, true),
      X("TEL_ID", "TEL_ID", "Kód obce", false, false),
      X("OPSUB_ID", "OPSUB_ID", "Kód oprávněného subjektu", false, false),
      X("PAR_ID", "TEL_ID", "Kód parcely", false, false),
      X("BUD_ID", "TEL_ID", "Kód budovy", false, false),
      X("JED_ID", "TEL_ID", "Kód jednotky", false, false),
      X("PS_ID", "TEL_ID", "Kód práva stavby", false, false)},
     {}},
    // 20 TYPRAV
    {"TYPRAV",
     {F("KOD", jivAnsiString, 4, fmData, "Kód"),
      F("TPR_KOD", jivInt32, 0, fmData, "Typ řízení"),
      F("NAZEV", jivAnsiString, 60, fmData, "Název"),
      F("VLASTNICTVI", jivAnsiChar, 0, fmData, "Vlastnictví"),
      F("PRO_OS", jivAnsiChar, 0, fmData, "Pro OS"),
      F("PRO_NEMOVITOST", jivAnsiChar, 0, fmData, "Pro nemovitost"),
      F("K_NEMOVITOSTI", jivAnsiChar, 0, fmData, "K nemovitosti"),
      F("PLATNOST_OD", jivDateTime, 0, fmData, "Zahájení platnosti"),
      F("SEKCE", jivAnsiChar, 0, fmData, "Sekce instance"),
      F("PLATNOST_DO", jivDateTime, 0, fmData, "Ukončení platnosti"),
      F("VLVZTAH", jivByte, 0, fmData, "Vlastnický vztah"),
      F("K_OS", jivAnsiChar, 0, fmData, "K OS"),
      F("PODIL_VERITELE", jivAnsiChar, 0, fmData, "Zápis podílu věřitele"),
      F("PORADI", jivAnsiChar, 0, fmData, "Evidence pořadí na LV")},
     {X("KOD", "KOD", "Kód", true, true)},
     {W("KOD", wtUnchanged, wvShow, 70, waDefault, "KOD", false, agList, 0, false),
      W("TPR_KOD", wtUnchanged, wvHide, 0, waDefault, "", false, agList, 0, false),
      W("NAZEV", wtUnchanged, wvShow, 300, waLeftJustify, "", false, agList, 0, false),
      W("VLASTNICTVI", wtUnchanged, wvHide, 0, waDefault, "", false, agList, 0, false),
      W("PRO_OS", wtUnchanged, wvHide, 0, waDefault, "", false, agList, 0, false),
      W("PRO_NEMOVITOST", wtUnchanged, wvHide, 0, waDefault, "", false, agList, 0, false),
      W("K_NEMOVITOSTI", wtUnchanged, wvHide, 0, waDefault, "", false, agList, 0, false),
      W("PLATNOST_OD", wtUnchanged, wvHide, 0, waDefault, "", false, agList, 0, false),
      W("SEKCE", wtUnchanged, wvHide, 0, waDefault, "", false, agList, 0, false),
      W("PLATNOST_DO", wtUnchanged, wvHide, 0, waDefault, "", false, agList, 0, false),
      W("VLVZTAH", wtUnchanged, wvHide, 0, waDefault, "", false, agList, 0, false),
      W("K_OS", wtUnchanged, wvHide, 0, waDefault, "", false, agList, 0, false),
      W("PODIL_VERITELE", wtUnchanged, wvHide, 0, waDefault, "", false, agList, 0, false),
      W("PORADI", wtUnchanged, wvHide, 0, waDefault, "", false, agList, 0, false)}},
    // 21 TYPPRE
    {"TYPPRE",
     {F("KOD", jivWord32, 0, fmData, "Kód"),
      F("NAZEV", jivAnsiString, 60, fmData, "Název"),
      F("PLATNOST_OD", jivDateTime, 0, fmData, "Zahájení platnosti"),
      F("POPIS", jivAnsiText, 0, fmData, "Popis"),
      F("PLATNOST_DO", jivDateTime, 0, fmData, "Ukončení platnosti")},
     {X("KOD", "KOD", "Kód", true, true)},
     {W("KOD", wtUnchanged, wvShow, 70, waDefault, "KOD", false, agList, 0, false),
      W("NAZEV", wtUnchanged, wvShow, 250, waLeftJustify, "", false, agList, 0, false),
      W("PLATNOST_OD", wtUnchanged, wvHide, 0, waDefault, "", false, agList, 0, false),
      W("POPIS", wtUnchanged, wvHide, 0, waDefault, "", false, agList, 0, false),
      W("PLATNOST_DO", wtUnchanged, wvHide, 0, waDefault, "", false, agList, 0, false)}},
    // 22 OPSUB
    {"OPSUB",
     {F("ID", jivAnsiString, 255, fmData, "Unikátní ID"),
      F("STAV_DAT", jivByte, 0, fmData, "Stav aktuálnosti"),
      F("DATUM_VZNIKU", jivDateTime, 0, fmData, "Datum vzniku"),
      F("DATUM_ZANIKU", jivDateTime, 0, fmData, "Datum zániku"),
      F("PRIZNAK_KONTEXTU", jivByte, 0, fmData, "Příznak kontextu"),
      F("RIZENI_ID_VZNIKU", jivAnsiString, 30, fmData, "Číslo řízení"),
      F("RIZENI_ID_ZANIKU", jivAnsiString, 30, fmData, "Číslo řízení"),
      F("ID_JE_1_PARTNER_BSM", jivAnsiString, 255, fmData, "Odkaz na BSM subjekt"),
      F("ID_JE_2_PARTNER_BSM", jivAnsiString, 255, fmData, "Odkaz na BSM subjekt"),
      F("ID_ZDROJ", jivAnsiString, 255, fmData, "Odkaz na zdroj"),
      F("OPSUB_TYPE", jivAnsiString, 10, fmData, "Typ subjektu"),
      F("CHAROS_KOD", jivByte, 0, fmData, "Rozlišení subjektu"),
      F("CHAROS_NAME", jivAnsiString, 0, fmCalculated, "Rozlišení subjektu"),
      F("ICO", jivWord32, 0, fmData, "IČ"),
      F("DOPLNEK_ICO", jivWord16, 0, fmData, "Doplněk IČ"),
      F("NAZEV", jivAnsiString, 255, fmData, "Obchodní jméno"),
      F("NAZEV_U", jivAnsiString, 255, fmData, "Obchodní jméno"),
      F("RODNE_CISLO", jivAnsiString, 10, fmData, "Rodné číslo"),
      F("TITUL_PRED_JMENEM", jivAnsiString, 35, fmData, "Titul před jménem"),
      F("JMENO", jivAnsiString, 24, fmData, "Jméno"),
      F("JMENO_U", jivAnsiString, 24, fmData, "Jméno"),
      F("PRIJMENI", jivAnsiString, 35, fmData, "Příjmení"),
      F("PRIJMENI_U", jivAnsiString, 35, fmData, "Příjmení"),
      F("TITUL_ZA_JMENEM", jivAnsiString, 10, fmData, "Titul za jménem"),
      F("CISLO_DOMOVNI", jivWord16, 0, fmData, "Číslo popisné"),
      F("CISLO_ORIENTACNI", jivAnsiString, 4, fmData, "Číslo orientační"),
      F("NAZEV_ULICE", jivAnsiString, 32, fmData, "Název ulice"),
      F("CAST_OBCE", jivAnsiString, 48, fmData, "Část obce"),
      F("OBEC", jivAnsiString, 48, fmData, "Obec"),
      F("OKRES", jivAnsiString, 32, fmData, "Okres"),
      F("STAT", jivAnsiString, 23, fmData, "Stát"),
      F("PSC", jivWord32, 0, fmData, "PSČ"),
      F("MESTSKA_CAST", jivAnsiString, 48, fmData, "Městská část"),
      F("CP_CE", jivByte, 0, fmData, "Rozlišení č.p. a č.e.")},
     {X("ID", "ID", "Unikátní ID", true, true),
      X("ICO", "ICO", "IČO", false, false),
      X("RODNE_CISLO", "RODNE_CISLO", "Rodné číslo", false, false),
      X("PRIJMENI_JMENO", "PRIJMENI;JMENO", "Příjmení+jméno", false, false),
      X("NAZEV", "NAZEV", "Obchodní jméno", false, false),
      X("CHAROS_KOD", "CHAROS_KOD;NAZEV;PRIJMENI;JMENO", "Typ OS", false, false),
      X("BSM1", "ID_JE_1_PARTNER_BSM", "ID partnera SJM1", false, false),
      X("BSM2", "ID_JE_2_PARTNER_BSM", "ID partnera SJM2", false, false)},
     {W("ID", wtUnchanged, wvHide, 0, waDefault, "ID", false, agList, 0, false),
      W("STAV_DAT", wtUnchanged, wvHide, 0, waDefault, "", false, agList, 0, false),
      W("DATUM_VZNIKU", wtUnchanged, wvHide, 0, waDefault, "", false, agList, 0, false),
      W("DATUM_ZANIKU", wtUnchanged, wvHide, 0, waDefault, "", false, agList, 0, false),
      W("PRIZNAK_KONTEXTU", wtUnchanged, wvHide, 0, waDefault, "", false, agList, 0, false),
      W("RIZENI_ID_VZNIKU", wtUnchanged, wvHide, 0, waDefault, "", false, agList, 0, false),
      W("RIZENI_ID_ZANIKU", wtUnchanged, wvHide, 0, waDefault, "", false, agList, 0, false),
      W("ID_JE_1_PARTNER_BSM", wtUnchanged, wvHide, 0, waDefault, "BSM1", false, agList, 0, false),
      W("ID_JE_2_PARTNER_BSM", wtUnchanged, wvHide, 0, waDefault, "BSM2", false, agList, 0, false),
      W("ID_ZDROJ", wtUnchanged, wvHide, 0, waDefault, "", false, agList, 0, false),
      W("OPSUB_TYPE", wtUnchanged, wvHide, 0, waDefault, "", false, agList, 0, false),
      W("CHAROS_KOD", wtIskn, wvShow, 0, waCenter, "CHAROS_KOD", false, agList, 0, false),
      W("CHAROS_NAME", wtIskn, wvShow, 200, waLeftJustify, "", false, agList, 0, false),
      W("ICO", wtUnchanged, wvShow, 0, waCenter, "ICO", false, agList, 0, false),
      W("DOPLNEK_ICO", wtUnchanged, wvHide, 0, waCenter, "", false, agList, 0, false),
      W("NAZEV", wtUnchanged, wvShow, 150, waLeftJustify, "NAZEV", false, agList, 0, false),
      W("NAZEV_U", wtUnchanged, wvHide, 150, waLeftJustify, "", false, agList, 0, false),
      W("RODNE_CISLO", wtUnchanged, wvShow, 150, waLeftJustify, "RODNE_CISLO", false, agList, 0, false),
      W("TITUL_PRED_JMENEM", wtUnchanged, wvHide, 0, waLeftJustify, "", false, agList, 0, false),
      W("JMENO", wtUnchanged, wvShow, 150, waLeftJustify, "", false, agList, 0, false),
      W("JMENO_U", wtUnchanged, wvHide, 150, waLeftJustify, "", false, agList, 0, false),
      W("PRIJMENI", wtUnchanged, wvShow, 150, waLeftJustify, "PRIJMENI_JMENO", false, agList, 0, false),
      W("PRIJMENI_U", wtUnchanged, wvHide, 150, waLeftJustify, "", false, agList, 0, false),
      W("TITUL_ZA_JMENEM", wtUnchanged, wvHide, 0, waLeftJustify, "", false, agList, 0, false),
      W("CISLO_DOMOVNI", wtUnchanged, wvShow, 0, waCenter, "", false, agList, 0, false),
      W("CISLO_ORIENTACNI", wtUnchanged, wvShow, 0, waCenter, "", false, agList, 0, false),
      W("NAZEV_ULICE", wtUnchanged, wvShow, 150, waLeftJustify, "", false, agList, 0, false),
      W("CAST_OBCE", wtUnchanged, wvShow, 150, waLeftJustify, "", false, agList, 0, false),
      W("OBEC", wtUnchanged, wvShow, 150, waLeftJustify, "", false, agList, 0, false),
      W("OKRES", wtUnchanged, wvHide, 150, waLeftJustify, "", false, agList, 0, false),
      W("STAT", wtUnchanged, wvHide, 150, waLeftJustify, "", false, agList, 0, false),
      W("PSC", wtUnchanged, wvShow, 0, waCenter, "", false, agList, 0, false),
      W("MESTSKA_CAST", wtUnchanged, wvNever, 0, waDefault, "", false, agList, 0, false),
      W("CP_CE", wtUnchanged, wvNever, 0, waDefault, "", false, agList, 0, false)}},
    // 23 CHAROS
    {"CHAROS",
     {F("KOD", jivByte, 0, fmData, "Kód"),
      F("NAZEV", jivAnsiString, 60, fmData, "Název"),
      F("OPSUB_TYPE", jivAnsiString, 10, fmData, "Typ subjektu"),
      F("PLATNOST_OD", jivDateTime, 0, fmData, "Zahájení platnosti"),
      F("PLATNOST_DO", jivDateTime, 0, fmData, "Ukončení platnosti"),
      F("ZKRATKA", jivAnsiString, 3, fmData, "Zkratka")},
     {X("KOD", "KOD", "Kód", true, true)},
     {W("KOD", wtUnchanged, wvShow, 0, waCenter, "KOD", false, agList, 0, false),
      W("NAZEV", wtUnchanged, wvShow, 200, waLeftJustify, "", false, agList, 0, false),
      W("OPSUB_TYPE", wtUnchanged, wvNever, 0, waDefault, "", false, agList, 0, false),
      W("PLATNOST_OD", wtUnchanged, wvNever, 0, waDefault, "", false, agList, 0, false),
      W("PLATNOST_DO", wtUnchanged, wvNever, 0, waDefault, "", false, agList, 0, false),
      W("ZKRATKA", wtUnchanged, wvNever, 0, waDefault, "", false, agList, 0, false)}},
    // 24 RL
    {"RL",
     {F("ID", jivAnsiString, 30, fmData, "Unikátní ID"),
      F("STAV_DAT", jivByte, 0, fmData, "Stav aktuálnosti"),
      F("DATUM_VZNIKU", jivDateTime, 0, fmData, "Datum vzniku"),
      F("DATUM_ZANIKU", jivDateTime, 0, fmData, "Datum zániku"),
      F("PRIZNAK_KONTEXTU", jivByte, 0, fmData, "Příznak kontextu"),
      F("RIZENI_ID_VZNIKU", jivAnsiString, 30, fmData, "Číslo řízení"),
      F("RIZENI_ID_ZANIKU", jivAnsiString, 30, fmData, "Číslo řízení"),
      F("LISTIN_ID", jivAnsiString, 30, fmData, "ID listin"),
      F("PAR_ID", jivAnsiString, 30, fmData, "ID parcely"),
      F("BUD_ID", jivAnsiString, 30, fmData, "ID budovy"),
      F("JED_ID", jivAnsiString, 30, fmData, "ID jednotky"),
      F("OPSUB_ID", jivAnsiString, 255, fmData, "ID subjektu"),
      F("JPV_ID", jivAnsiString, 30, fmData, "ID jiného práv.vztahu"),
      F("DATUM_VZNIKU2", jivDateTime, 0, fmData, "Datum vzniku 2"),
      F("RIZENI_ID_VZNIKU2", jivAnsiString, 30, fmData, "Číslo řízení 2"),
      F("PS_ID", jivAnsiString, 30, fmData, "ID práva stavby")},
     {X("ID", "ID", "Unikátní ID", true, true),
      X("PAR_ID", "PAR_ID", "ID parcely", false, false),
      X("BUD_ID", "BUD_ID", "ID budovy", false, false),
      X("JPV_ID", "JPV_ID", "ID právních vztahů", false, false)},
     {}},
    // 25 LISTIN
    {"LISTIN",
     {F("ID", jivAnsiString, 30, fmData, "Unikátní ID"),
      F("TYPLIST_KOD", jivInt32, 0, fmData, "Typ listiny"),
      F("POPIS", jivAnsiText, 0, fmData, "Popis"),
      F("OBSAH", jivAnsiChar, 0, fmData, "Existence obsahu"),
      F("STRAN", jivWord16, 0, fmData, "Počet stran"),
      F("DATUM_VYHOTOVENI", jivDateTime, 0, fmData, "Datum vyhotovení"),
      F("ZHOTOVITEL", jivAnsiString, 60, fmData, "Zhotovitel"),
      F("PORADOVE_CISLO_ZHOTOVITELE", jivInt32, 0, fmData, "Poř.č.zhotovitele"),
      F("ROK_ZHOTOVITELE", jivDate, 0, fmData, "Rok vyhotovení"),
      F("DOPLNENI_ZHOTOVITELE", jivAnsiString, 60, fmData, "J.č.zhotovitele"),
      F("ZKRATKA", jivAnsiString, 10, fmData, "Zkratka"),
      F("RIZENI_ID", jivAnsiString, 30, fmData, "ID řízení"),
      F("ZMENA_PRAV_VZTAHU", jivAnsiChar, 0, fmData, "Změna práv.vztahů"),
      F("DATUM_PRAV_MOCI", jivDateTime, 0, fmData, "Datum právní moci"),
      F("DATUM_VYKONAVATELNOSTI", jivDateTime, 0, fmData, "Datum vykonavatelnosti")},
     {X("ID", "ID", "Unikátní ID", true, true),
      X("LISTIN_RIZ", "RIZENI_ID;ZKRATKA;ZHOTOVITEL;TYPLIST_KOD;PORADOVE_CISLO_ZHOTOVITELE;ROK_ZHOTOVITELE;DOPLNENI_ZHOTOVITELE", "Řízení listiny", false, false)},
     {}},
    // 26 TYPLIS
    {"TYPLIS",
     {F("KOD", jivInt32, 0, fmData, "Kód"),
      F("NAZEV", jivAnsiString, 60, fmData, "Název"),
      F("PLATNOST_OD", jivDateTime, 0, fmData, "Zahájení platnosti"),
      F("POPIS", jivAnsiText, 0, fmData, "Popis"),
      F("PLATNOST_DO", jivDateTime, 0, fmData, "Ukončení platnosti"),
      F("DRUHLIST", jivByte, 0, fmData, "Druh listiny")},
     {X("KOD", "KOD", "Kód", true, true)},
     {}},
    // 27 JED
    {"JED",
     {F("ID", jivAnsiString, 30, fmData, "Unikátní ID"),
      F("STAV_DAT", jivByte, 0, fmData, "Stav aktuálnosti"),
      F("DATUM_VZNIKU", jivDateTime, 0, fmData, "Datum vzniku"),
      F("DATUM_ZANIKU", jivDateTime, 0, fmData, "Datum zániku"),
      F("PRIZNAK_KONTEXTU", jivByte, 0, fmData, "Příznak kontextu"),
      F("RIZENI_ID_VZNIKU", jivAnsiString, 30, fmData, "Číslo řízení"),
      F("RIZENI_ID_ZANIKU", jivAnsiString, 30, fmData, "Číslo řízení"),
      F("BUD_ID", jivAnsiString, 30, fmData, "ID budovy"),
      F("TYPJED_KOD", jivByte, 0, fmData, "Typ jednotky"),
      F("CISLO_JEDNOTKY", jivDouble, 0, fmData, "Číslo jednotky"),
      F("CENA_NEMOVITOSTI", jivDouble, 0, fmData, "Cena nemovitosti"),
      F("ZPVYJE_KOD", jivWord16, 0, fmData, "Využití jednotky"),
      F("TEL_ID", jivAnsiString, 30, fmData, "ID tělesa"),
      F("PODIL_CITATEL", jivAnsiString, 30, fmData, "Podíl-čitatel"),
      F("PODIL_JMENOVATEL", jivAnsiString, 30, fmData, "Podíl-jmenovatel"),
      F("POPIS", jivAnsiText, 0, fmData, "Popis")},
     {X("ID", "ID", "Unikátní ID", true, true),
      X("JED_ID", "BUD_ID;CISLO_JEDNOTKY", "ID jednotky", false, false)},
     {}},
    // 28 TYPJED
    {"TYPJED",
     {F("KOD", jivByte, 0, fmData, "Kód"),
      F("NAZEV", jivAnsiString, 60, fmData, "Název"),
      F("PLATNOST_OD", jivDateTime, 0, fmData, "Zahájení platnosti"),
      F("PLATNOST_DO", jivDateTime, 0, fmData, "Ukončení platnosti"),
      F("ZKRATKA", jivAnsiString, 7, fmData, "Zkratka")},
     {X("KOD", "KOD", "Kód", true, true)},
     {W("KOD", wtUnchanged, wvShow, 60, waDefault, "KOD", false, agList, 0, false),
      W("NAZEV", wtUnchanged, wvShow, 250, waLeftJustify, "", false, agList, 0, false),
      W("PLATNOST_OD", wtUnchanged, wvHide, 0, waDefault, "", false, agList, 0, false),
      W("PLATNOST_DO", wtUnchanged, wvHide, 0, waDefault, "", false, agList, 0, false),
      W("ZKRATKA", wtUnchanged, wvHide, 0, waDefault, "", false, agList, 0, false)}},
    // 29 ZPVYJE
    {"ZPVYJE",
     {F("KOD", jivWord16, 0, fmData, "Kód"),
      F("NAZEV", jivAnsiString, 60, fmData, "Název"),
      F("PLATNOST_OD", jivDateTime, 0, fmData, "Zahájení platnosti"),
      F("PLATNOST_DO", jivDateTime, 0, fmData, "Ukončení platnosti"),
      F("ZKRATKA", jivAnsiString, 7, fmData, "Zkratka"),
      F("DOPLKOD", jivWord16, 0, fmData, "Doplňkový kód")},
     {X("KOD", "KOD", "Kód", true, true)},
     {W("KOD", wtUnchanged, wvShow, 80, waDefault, "KOD", false, agList, 0, false),
      W("NAZEV", wtUnchanged, wvShow, 250, waLeftJustify, "", false, agList, 0, false),
      W("PLATNOST_OD", wtUnchanged, wvHide, 0, waDefault, "", false, agList, 0, false),
      W("PLATNOST_DO", wtUnchanged, wvHide, 0, waDefault, "", false, agList, 0, false),
      W("ZKRATKA", wtUnchanged, wvHide, 0, waDefault, "", false, agList, 0, false),
      W("DOPLKOD", wtUnchanged, wvHide, 0, waDefault, "", false, agList, 0, false)}},
    // 30 JPV
    {"JPV",
     {F("ID", jivAnsiString, 30, fmData, "Unikátní ID"),
      F("STAV_DAT", jivByte, 0, fmData, "Stav aktuálnosti"),
      F("DATUM_VZNIKU", jivDateTime, 0, fmData, "Datum vzniku"),
      F("DATUM_ZANIKU", jivDateTime, 0, fmData, "Datum zániku"),
      F("PRIZNAK_KONTEXTU", jivByte, 0, fmData, "Příznak kontextu"),
      F("RIZENI_ID_VZNIKU", jivAnsiString, 30, fmData, "Číslo řízení"),
      F("RIZENI_ID_ZANIKU", jivAnsiString, 30, fmData, "Číslo řízení"),
      F("PAR_ID_PRO", jivAnsiString, 30, fmData, "ID parcely"),
      F("BUD_ID_PRO", jivAnsiString, 30, fmData, "ID budovy"),
      F("JED_ID_PRO", jivAnsiString, 30, fmData, "ID jednotky"),
      F("PAR_ID_K", jivAnsiString, 30, fmData, "ID parcely"),
      F("BUD_ID_K", jivAnsiString, 30, fmData, "ID budovy"),
      F("JED_ID_K", jivAnsiString, 30, fmData, "ID jednotky"),
      F("TYPRAV_KOD", jivAnsiString, 4, fmData, "Typ právního vztahu"),
      F("POPIS_PRAVNIHO_VZTAHU", jivAnsiText, 0, fmData, "Popis právního vztahu"),
      F("TEL_ID", jivAnsiString, 30, fmData, "ID tělesa"),
      F("OPSUB_ID_PRO", jivAnsiString, 255, fmData, "ID subjektu"),
      F("OPSUB_ID_K", jivAnsiString, 255, fmData, "ID subjektu"),
      F("PODIL_POHLEDAVKA", jivAnsiString, 60, fmData, "Podíl věřitele"),
      F("HJPV_ID", jivAnsiString, 30, fmData, "HJPV ID"),
      F("DATUM_VZNIKU2", jivDateTime, 0, fmData, "Datum vzniku2"),
      F("RIZENI_ID_VZNIKU2", jivAnsiString, 30, fmData, "Číslo řízení2"),
      F("OPSUB_ID_2_PRO", jivAnsiString, 255, fmData, "ID subjektu2"),
      F("PS_ID_PRO", jivAnsiString, 30, fmData, "ID práva stavby \"pro\""),
      F("POPIS2", jivAnsiText, 0, fmData, "Doplňkový popis právního vztahu"),
      F("PORADI_CAS", jivDateTime, 0, fmData, "Datum vyjadřující pořadí"),
      F("PORADI_TEXT", jivAnsiText, 0, fmData, "Vyjádření přednostního pořadí"),
      F("DATUM_UKONCENI", jivDateTime, 0, fmData, "Datum ukončení"),
      F("PS_ID_K", jivAnsiString, 30, fmData, "ID práva stavby \"k\"")},
     {X("ID", "ID", "Unikátní ID", true, true),
      X("PAR_ID", "PAR_ID_K", "ID parcely", false, false),
      X("OPSUB_ID", "OPSUB_ID_K", "ID subjektu", false, false),
      X("OPSUB_ID_PRO", "OPSUB_ID_PRO", "ID subjektu pro", false, false),
      X("BUD_ID", "BUD_ID_K", "ID budovy", false, false),
      X("JED_ID", "JED_ID_K", "ID jednotky", false, false)},
     {}},
    // 31 CABU
    {"CABU",
     {F("STAV_DAT", jivByte, 0, fmData, "Stav aktuálnosti"),
      F("DATUM_VZNIKU", jivDateTime, 0, fmData, "Datum vzniku"),
      F("DATUM_ZANIKU", jivDateTime, 0, fmData, "Datum zániku"),
      F("PRIZNAK_KONTEXTU", jivByte, 0, fmData, "Příznak kontextu"),
      F("RIZENI_ID_VZNIKU", jivAnsiString, 30, fmData, "Číslo řízení"),
      F("RIZENI_ID_ZANIKU", jivAnsiString, 30, fmData, "Číslo řízení"),
      F("BUD_ID", jivAnsiString, 30, fmData, "ID budovy"),
      F("TYPBUD_KOD", jivByte, 0, fmData, "Typ budovy"),
      F("CISLO_DOMOVNI", jivWord16, 0, fmData, "Číslo domovní"),
      F("CENA_NEMOVITOSTI", jivDouble, 0, fmData, "Cena nemovitosti")},
     {X("AK_CB_PK", "BUD_ID;TYPBUD_KOD;CISLO_DOMOVNI", "ID části budov", true, true)},
     {}},
    // 32 BDP
    {"BDP",
     {F("STAV_DAT", jivByte, 0, fmData, "Stav aktuálnosti"),
      F("DATUM_VZNIKU", jivDateTime, 0, fmData, "Datum vzniku"),
      F("DATUM_ZANIKU", jivDateTime, 0, fmData, "Datum zániku"),
      F("PRIZNAK_KONTEXTU", jivByte, 0, fmData, "Příznak kontextu"),
      F("RIZENI_ID_VZNIKU", jivAnsiString, 30, fmData, "Číslo řízení"),
      F("RIZENI_ID_ZANIKU", jivAnsiString, 30, fmData, "Číslo řízení"),
      F("PAR_ID", jivAnsiString, 30, fmData, "ID parcely"),
      F("BPEJ_KOD", jivAnsiString, 5, fmData, "Kód bonity"),
      F("VYMERA", jivInt32, 0, fmData, "Výměra")},
     {X("BDP_PK", "PAR_ID;BPEJ_KOD", "ID bonity", true, true)},
     {}},
    // 33 UCAST
    {"UCAST",
     {F("ID", jivAnsiString, 30, fmData, "Unikátní ID"),
      F("RIZENI_ID", jivAnsiString, 30, fmData, "Číslo řízení"),
      F("DRUH_UCASTNIKA", jivByte, 0, fmData, "Druh účastníka"),
      F("JMENO", jivAnsiString, 24, fmData, "Jméno"),
      F("JMENO_U", jivAnsiString, 24, fmData, "Jméno"),
      F("PRIJMENI", jivAnsiString, 35, fmData, "Příjmení"),
      F("PRIJMENI_U", jivAnsiString, 35, fmData, "Příjmení"),
      F("TITUL_PRED_JMENEM", jivAnsiString, 35, fmData, "Titul před jménem"),
      F("TITUL_ZA_JMENEM", jivAnsiString, 10, fmData, "Titul za jménem"),
      F("RC", jivAnsiString, 10, fmData, "Rodné číslo"),
      F("RODNE_PRIJMENI", jivAnsiString, 35, fmData, "Rodné příjmení"),
      F("RODINNY_STAV", jivByte, 0, fmData, "Rodinný stav"),
      F("OBCHODNI_JMENO", jivAnsiString, 255, fmData, "Obchodní jméno"),
      F("OBCHODNI_JMENO_U", jivAnsiString, 255, fmData, "Obchodní jméno"),
      F("DIC", jivAnsiString, 16, fmData, "DIČ"),
      F("ICO", jivWord32, 0, fmData, "IČO"),
      F("DOPLNEK_ICO", jivWord16, 0, fmData, "Doplněk IČO"),
      F("OVEREN_PODPIS", jivAnsiChar, 0, fmData, "Podpis ověřen"),
      F("OVEREN_PODPIS_RS", jivByte, 0, fmData, "Podpis ověřen proti RS"),
      F("OVEREN_PODPIS_OS", jivByte, 0, fmData, "Podpis ověřen proti OS")},
     {X("UCAST_PK", "ID", "Unikátní ID", true, true)},
     {}},
    // 34 RZO
    {"RZO",
     {F("ID", jivAnsiString, 30, fmData, "Unikátní ID"),
      F("STAV_DAT", jivByte, 0, fmData, "Stav aktuálnosti"),
      F("DATUM_VZNIKU", jivDateTime, 0, fmData, "Datum vzniku"),
      F("DATUM_ZANIKU", jivDateTime, 0, fmData, "Datum zániku"),
      F("PRIZNAK_KONTEXTU", jivByte, 0, fmData, "Příznak kontextu"),
      F("RIZENI_ID_VZNIKU", jivAnsiString, 30, fmData, "Číslo řízení"),
      F("RIZENI_ID_ZANIKU", jivAnsiString, 30, fmData, "Číslo řízení"),
      F("ZPOCHR_KOD", jivWord16, 0, fmData, "Kód ochrany"),
      F("PAR_ID", jivAnsiString, 30, fmData, "ID parcely"),
      F("BUD_ID", jivAnsiString, 30, fmData, "ID budovy"),
      F("JED_ID", jivAnsiString, 30, fmData, "ID jednotky"),
      F("PS_ID", jivAnsiString, 30, fmData, "ID práva stavby")},
     {X("ID", "ID", "Unikátní ID", true, true),
      X("PAR_ID", "PAR_ID", "ID parcely", false, false),
      X("BUD_ID", "BUD_ID", "ID budovy", false, false),
      X("JED_ID", "JED_ID", "ID jednotky", false, false)},
     {}},
    // 35 ZPOCHN
    {"ZPOCHN",
     {F("KOD", jivWord16, 0, fmData, "Kód"),
      F("NAZEV", jivAnsiString, 60, fmData, "Název"),
      F("PLATNOST_OD", jivDateTime, 0, fmData, "Zahájení platnosti"),
      F("PLATNOST_DO", jivDateTime, 0, fmData, "Ukončení platnosti"),
      F("POZEMEK", jivAnsiChar, 0, fmData, "Ochrana pozemku"),
      F("BUDOVA", jivAnsiChar, 0, fmData, "Ochrana budovy"),
      F("JEDNOTKA", jivAnsiChar, 0, fmData, "Ochrana jednotky"),
      F("NEMOCHR", jivWord16, 0, fmData, "Ochrana nemovitosti")},
     {X("KOD", "KOD", "Kód", true, true)},
     {}},
    // 36 SOBR
    {"SOBR",
     {F("ID", jivAnsiString, 30, fmData, "Unikátní ID"),
      F("STAV_DAT", jivByte, 0, fmData, "Stav aktuálnosti"),
      F("KATUZE_KOD", jivWord32, 0, fmData, "Kód katastru"),
      F("CISLO_ZPMZ", jivInt32, 0, fmData, "Číslo ZPMZ"),
      F("CISLO_TL", jivWord16, 0, fmData, "Číslo TL"),
      F("CISLO_BODU", jivDouble, 0, fmData, "Číslo bodu"),
      F("UPLNE_CISLO", jivDouble, 0, fmData, "Úplné číslo bodu"),
      F("SOURADNICE_Y", jivDouble, 0, fmData, "Souradnice Y"),
      F("SOURADNICE_X", jivDouble, 0, fmData, "Souradnice X"),
      F("KODCHB_KOD", jivByte, 0, fmData, "Kvalita bodu")},
     {X("ID", "ID", "Unikátní ID", true, true),
      X("CIS_BOD", "KATUZE_KOD;CISLO_ZPMZ;CISLO_TL;CISLO_BODU", "Číslo bodu", false, false),
      X("SOURADNICE", "SOURADNICE_Y;SOURADNICE_X", "Souřadnice", false, false)},
     {}},
    // 37 SBP
    {"SBP",
     {F("ID", jivAnsiString, 30, fmData, "Unikátní ID"),
      F("STAV_DAT", jivByte, 0, fmData, "Stav aktuálnosti"),
      F("DATUM_VZNIKU", jivDateTime, 0, fmData, "Datum vzniku"),
      F("DATUM_ZANIKU", jivDateTime, 0, fmData, "Datum zániku"),
      F("PRIZNAK_KONTEXTU", jivByte, 0, fmData, "Příznak kontextu"),
      F("RIZENI_ID_VZNIKU", jivAnsiString, 30, fmData, "Číslo řízení"),
      F("RIZENI_ID_ZANIKU", jivAnsiString, 30, fmData, "Číslo řízení"),
      F("BP_ID", jivAnsiString, 30, fmData, "ID bodu"),
      F("PORADOVE_CISLO_BODU", jivAnsiString, 30, fmData, "Pořadové číslo bodu"),
      F("OB_ID", jivAnsiString, 30, fmData, "ID obrazu bodu"),
      F("HP_ID", jivAnsiString, 30, fmData, "ID hranice parcely"),
      F("DPM_ID", jivAnsiString, 30, fmData, "ID dalšího prvku mapy"),
      F("PARAMETRY_SPOJENI", jivAnsiText, 0, fmData, "Parametry spojení")},
     {X("ID", "ID", "Unikátní ID", true, true),
      X("CIS_BOD", "PORADOVE_CISLO_BODU;DPM_ID;HP_ID;OB_ID", "Číslo bodu", false, false)},
     {}},
    // 38 SBM
    {"SBM",
     {F("DATUM_VZNIKU", jivDateTime, 0, fmData, "Datum vzniku"),
      F("DATUM_ZANIKU", jivDateTime, 0, fmData, "Datum zániku"),
      F("PRIZNAK_KONTEXTU", jivByte, 0, fmData, "Příznak kontextu"),
      F("PORADOVE_CISLO_BODU", jivAnsiString, 30, fmData, "Pořadové číslo bodu"),
      F("SOURADNICE_Y", jivDouble, 0, fmData, "Souradnice Y"),
      F("SOURADNICE_X", jivDouble, 0, fmData, "Souradnice X"),
      F("OP_ID", jivAnsiString, 30, fmData, "ID obrazu bodu"),
      F("DPM_ID", jivAnsiString, 30, fmData, "ID dalšího prvku mapy"),
      F("HBPEJ_ID", jivAnsiString, 30, fmData, "ID hranice BPEJ"),
      F("PARAMETRY_SPOJENI", jivAnsiText, 0, fmData, "Parametry spojení")},
     {X("CIS_BOD", "PORADOVE_CISLO_BODU;DPM_ID;HBPEJ_ID;OP_ID", "Číslo bodu", true, true)},
     {}},
    // 39 KODCHB
    {"KODCHB",
     {F("KOD", jivByte, 0, fmData, "Kód"),
      F("NAZEV", jivAnsiString, 60, fmData, "Název"),
      F("PLATNOST_OD", jivDateTime, 0, fmData, "Zahájení platnosti"),
      F("PLATNOST_DO", jivDateTime, 0, fmData, "Ukončení platnosti")},
     {X("KOD", "KOD", "Kód", true, true)},
     {}},
    // 40 TYPSOS
    {"TYPSOS",
     {F("KOD", jivByte, 0, fmData, "Kód"),
      F("NAZEV", jivAnsiString, 60, fmData, "Název"),
      F("PLATNOST_OD", jivDateTime, 0, fmData, "Zahájení platnosti"),
      F("PLATNOST_DO", jivDateTime, 0, fmData, "Ukončení platnosti")},
     {X("KOD", "KOD", "Kód", true, true)},
     {}},
    // 41 HP
    {"HP",
     {F("ID", jivAnsiString, 30, fmData, "Unikátní ID"),
      F("STAV_DAT", jivByte, 0, fmData, "Stav aktuálnosti"),
      F("DATUM_VZNIKU", jivDateTime, 0, fmData, "Datum vzniku"),
      F("DATUM_ZANIKU", jivDateTime, 0, fmData, "Datum zániku"),
      F("PRIZNAK_KONTEXTU", jivByte, 0, fmData, "Příznak kontextu"),
      F("RIZENI_ID_VZNIKU", jivAnsiString, 30, fmData, "Číslo řízení"),
      F("RIZENI_ID_ZANIKU", jivAnsiString, 30, fmData, "Číslo řízení"),
      F("TYPPPD_KOD", jivInt32, 0, fmData, "Typ prostorových dat"),
      F("PAR_ID_1", jivAnsiString, 30, fmData, "ID parcely"),
      F("PAR_ID_2", jivAnsiString, 30, fmData, "ID parcely")},
     {X("ID", "ID", "Unikátní ID", true, true)},
     {}},
    // 42 OB
    {"OB",
     {F("ID", jivAnsiString, 30, fmData, "Unikátní ID"),
      F("STAV_DAT", jivByte, 0, fmData, "Stav aktuálnosti"),
      F("DATUM_VZNIKU", jivDateTime, 0, fmData, "Datum vzniku"),
      F("DATUM_ZANIKU", jivDateTime, 0, fmData, "Datum zániku"),
      F("PRIZNAK_KONTEXTU", jivByte, 0, fmData, "Příznak kontextu"),
      F("RIZENI_ID_VZNIKU", jivAnsiString, 30, fmData, "Číslo řízení"),
      F("RIZENI_ID_ZANIKU", jivAnsiString, 30, fmData, "Číslo řízení"),
      F("TYPPPD_KOD", jivInt32, 0, fmData, "Typ prostorových dat"),
      F("SOURADNICE_Y", jivDouble, 0, fmData, "Souradnice Y"),
      F("SOURADNICE_X", jivDouble, 0, fmData, "Souradnice X"),
      F("VELIKOST", jivDouble, 0, fmData, "Měřítkový faktor"),
      F("UHEL", jivDouble, 0, fmData, "Úhel natočení"),
      F("BUD_ID", jivAnsiString, 30, fmData, "ID budovy"),
      F("OBRBUD_TYPE", jivAnsiString, 10, fmData, "Typ obrazu budovy")},
     {X("ID", "ID", "Unikátní ID", true, true)},
     {}},
    // 43 DPM
    {"DPM",
     {F("ID", jivAnsiString, 30, fmData, "Unikátní ID"),
      F("STAV_DAT", jivByte, 0, fmData, "Stav aktuálnosti"),
      F("DATUM_VZNIKU", jivDateTime, 0, fmData, "Datum vzniku"),
      F("DATUM_ZANIKU", jivDateTime, 0, fmData, "Datum zániku"),
      F("PRIZNAK_KONTEXTU", jivByte, 0, fmData, "Příznak kontextu"),
      F("RIZENI_ID_VZNIKU", jivAnsiString, 30, fmData, "Číslo řízení"),
      F("RIZENI_ID_ZANIKU", jivAnsiString, 30, fmData, "Číslo řízení"),
      F("TYPPPD_KOD", jivInt32, 0, fmData, "Typ prostorových dat"),
      F("SOURADNICE_Y", jivDouble, 0, fmData, "Souradnice Y"),
      F("SOURADNICE_X", jivDouble, 0, fmData, "Souradnice X"),
      F("TEXT", jivAnsiText, 0, fmData, "Popis"),
      F("VELIKOST", jivDouble, 0, fmData, "Měřítkový faktor"),
      F("UHEL", jivDouble, 0, fmData, "Úhel natočení"),
      F("BP_ID", jivAnsiString, 30, fmData, "ID polohopisu"),
      F("DPM_TYPE", jivAnsiString, 10, fmData, "Typ prvků mapy"),
      F("VZTAZNY_BOD", jivByte, 0, fmData, "Vztažný bod")},
     {X("ID", "ID", "Unikátní ID", true, true)},
     {}},
    // 44 OBBP
    {"OBBP",
     {F("ID", jivAnsiString, 30, fmData, "Unikátní ID"),
      F("STAV_DAT", jivByte, 0, fmData, "Stav aktuálnosti"),
      F("DATUM_VZNIKU", jivDateTime, 0, fmData, "Datum vzniku"),
      F("DATUM_ZANIKU", jivDateTime, 0, fmData, "Datum zániku"),
      F("PRIZNAK_KONTEXTU", jivByte, 0, fmData, "Příznak kontextu"),
      F("RIZENI_ID_VZNIKU", jivAnsiString, 30, fmData, "Číslo řízení"),
      F("RIZENI_ID_ZANIKU", jivAnsiString, 30, fmData, "Číslo řízení"),
      F("TYPPPD_KOD", jivInt32, 0, fmData, "Typ prostorových dat"),
      F("SOURADNICE_Y", jivDouble, 0, fmData, "Souradnice Y"),
      F("SOURADNICE_X", jivDouble, 0, fmData, "Souradnice X"),
      F("TEXT", jivAnsiText, 0, fmData, "Popis"),
      F("VELIKOST", jivDouble, 0, fmData, "Měřítkový faktor"),
      F("UHEL", jivDouble, 0, fmData, "Úhel natočení"),
      F("BP_ID", jivAnsiString, 30, fmData, "ID polohopisu"),
      F("OBBP_TYPE", jivAnsiString, 10, fmData, "Typ bodového pole"),
      F("VZTAZNY_BOD", jivByte, 0, fmData, "Vztažný bod")},
     {X("ID", "ID", "Unikátní ID", true, true)},
     {}},
    // 45 HBPEJ
    {"HBPEJ",
     {F("ID", jivAnsiString, 30, fmData, "Unikátní ID"),
      F("STAV_DAT", jivByte, 0, fmData, "Stav aktuálnosti"),
      F("DATUM_VZNIKU", jivDateTime, 0, fmData, "Datum vzniku"),
      F("DATUM_ZANIKU", jivDateTime, 0, fmData, "Datum zániku"),
      F("PRIZNAK_KONTEXTU", jivByte, 0, fmData, "Příznak kontextu"),
      F("RIZENI_ID_VZNIKU", jivAnsiString, 30, fmData, "Číslo řízení"),
      F("RIZENI_ID_ZANIKU", jivAnsiString, 30, fmData, "Číslo řízení"),
      F("TYPPPD_KOD", jivInt32, 0, fmData, "Typ prostorových dat"),
      F("BPEJ_KOD_HRANICE_1", jivAnsiString, 5, fmData, "Kód BPEJ"),
      F("BPEJ_KOD_HRANICE_2", jivAnsiString, 5, fmData, "Kód BPEJ"),
      F("KATUZE_KOD", jivWord32, 0, fmData, "Kód katastru")},
     {X("ID", "ID", "Unikátní ID", true, true)},
     {}},
    // 46 OBPEJ
    {"OBPEJ",
     {F("ID", jivAnsiString, 30, fmData, "Unikátní ID"),
      F("STAV_DAT", jivByte, 0, fmData, "Stav aktuálnosti"),
      F("DATUM_VZNIKU", jivDateTime, 0, fmData, "Datum vzniku"),
      F("DATUM_ZANIKU", jivDateTime, 0, fmData, "Datum zániku"),
      F("PRIZNAK_KONTEXTU", jivByte, 0, fmData, "Příznak kontextu"),
      F("RIZENI_ID_VZNIKU", jivAnsiString, 30, fmData, "Číslo řízení"),
      F("RIZENI_ID_ZANIKU", jivAnsiString, 30, fmData, "Číslo řízení"),
      F("TYPPPD_KOD", jivInt32, 0, fmData, "Typ prostorových dat"),
      F("SOURADNICE_Y", jivDouble, 0, fmData, "Souradnice Y"),
      F("SOURADNICE_X", jivDouble, 0, fmData, "Souradnice X"),
      F("TEXT", jivAnsiText, 0, fmData, "Popis"),
      F("VELIKOST", jivDouble, 0, fmData, "Měřítkový faktor"),
      F("UHEL", jivDouble, 0, fmData, "Úhel natočení"),
      F("BPEJ_KOD", jivAnsiString, 5, fmData, "Kód BPEJ"),
      F("KATUZE_KOD", jivWord32, 0, fmData, "Kód katastru"),
      F("VZTAZNY_BOD", jivByte, 0, fmData, "Vztažný bod")},
     {X("ID", "ID", "Unikátní ID", true, true)},
     {}},
    // 47 OP
    {"OP",
     {F("ID", jivAnsiString, 30, fmData, "Unikátní ID"),
      F("STAV_DAT", jivByte, 0, fmData, "Stav aktuálnosti"),
      F("DATUM_VZNIKU", jivDateTime, 0, fmData, "Datum vzniku"),
      F("DATUM_ZANIKU", jivDateTime, 0, fmData, "Datum zániku"),
      F("PRIZNAK_KONTEXTU", jivByte, 0, fmData, "Příznak kontextu"),
      F("RIZENI_ID_VZNIKU", jivAnsiString, 30, fmData, "Číslo řízení"),
      F("RIZENI_ID_ZANIKU", jivAnsiString, 30, fmData, "Číslo řízení"),
      F("TYPPPD_KOD", jivInt32, 0, fmData, "Typ prostorových dat"),
      F("SOURADNICE_Y", jivDouble, 0, fmData, "Souradnice Y"),
      F("SOURADNICE_X", jivDouble, 0, fmData, "Souradnice X"),
      F("TEXT", jivAnsiText, 0, fmData, "Popis"),
      F("VELIKOST", jivDouble, 0, fmData, "Měřítkový faktor"),
      F("UHEL", jivDouble, 0, fmData, "Úhel natočení"),
      F("PAR_ID", jivAnsiString, 30, fmData, "ID parcely"),
      F("OPAR_TYPE", jivAnsiString, 10, fmData, "Typ obrazů parcel"),
      F("VZTAZNY_BOD", jivByte, 0, fmData, "Vztažný bod")},
     {X("ID", "ID", "Unikátní ID", true, true)},
     {}},
    // 48 RIZKU
    {"RIZKU",
     {F("KATUZE_KOD", jivWord32, 0, fmData, "Kód katastru"),
      F("RIZENI_ID", jivAnsiString, 30, fmData, "ID řízení")},
     {X("KATUZE_KOD", "KATUZE_KOD", "Kód katastru", true, false)},
     {}},
    // 49 OBJRIZ
    {"OBJRIZ",
     {F("ID", jivAnsiString, 30, fmData, "ID"),
      F("RIZENI_ID", jivAnsiString, 30, fmData, "ID řízení"),
      F("PAR_ID", jivAnsiString, 30, fmData, "ID parcely"),
      F("BUD_ID", jivAnsiString, 30, fmData, "ID budovy"),
      F("JED_ID", jivAnsiString, 30, fmData, "ID jednotky"),
      F("DATUM_PLOMBY", jivDateTime, 0, fmData, "Datum plomby"),
      F("DATUM_ODSTRANENI_PLOMBY", jivDateTime, 0, fmData, "Datum odstranění plomby"),
      F("PS_ID", jivAnsiString, 30, fmData, "ID práva stavby")},
     {X("ID", "ID", "Unikátní ID", true, true),
      X("RIZENI_ID", "RIZENI_ID", "ID řízení", false, false),
      X("PAR_ID", "PAR_ID", "ID parcely", false, false),
      X("BUD_ID", "BUD_ID", "ID budovy", false, false),
      X("JED_ID", "JED_ID", "ID jednotky", false, false)},
     {}},
    // 50 PRERIZ
    {"PRERIZ",
     {F("RIZENI_ID", jivAnsiString, 30, fmData, "ID řízení"),
      F("TYPPRE_KOD", jivWord32, 0, fmData, "Kód předmětu řízení")},
     {X("RIZENI_ID", "RIZENI_ID", "ID řízení", true, false)},
     {}},
    // 51 ADRUC
    {"ADRUC",
     {F("UCAST_ID", jivAnsiString, 30, fmData, "ID účastníka"),
      F("TYP_ADRESY", jivByte, 0, fmData, "Typ adresy"),
      F("OKRES", jivAnsiString, 32, fmData, "Okres"),
      F("OBEC", jivAnsiString, 48, fmData, "Obec"),
      F("CAST_OBCE", jivAnsiString, 48, fmData, "Část obce"),
      F("CISLO_DOMOVNI", jivWord16, 0, fmData, "Domovní číslo"),
      F("NAZEV_ULICE", jivAnsiString, 48, fmData, "Název ulice"),
      F("CISLO_ORIENTACNI", jivAnsiString, 4, fmData, "Číslo orientační"),
      F("PSC", jivWord32, 0, fmData, "PSČ"),
      F("STAT", jivAnsiString, 23, fmData, "Stát"),
      F("TELEFON", jivAnsiString, 33, fmData, "Telefon"),
      F("FAX", jivAnsiString, 33, fmData, "FAX")},
     {X("UCAST_ID", "UCAST_ID", "Unikátní ID", true, true)},
     {}},
    // 52 DUL
    {"DUL",
     {F("KOD", jivAnsiString, 3, fmData, "Kód"),
      F("NAZEV", jivAnsiString, 60, fmData, "Název"),
      F("PLATNOST_OD", jivDateTime, 0, fmData, "Zahájení platnosti"),
      F("PLATNOST_DO", jivDateTime, 0, fmData, "Ukončení platnosti")},
     {X("KOD", "KOD", "Kód", true, true)},
     {W("KOD", wtUnchanged, wvShow, 70, waDefault, "KOD", false, agList, 0, false),
      W("NAZEV", wtUnchanged, wvShow, 250, waLeftJustify, "", false, agList, 0, false),
      W("PLATNOST_OD", wtUnchanged, wvHide, 0, waDefault, "", false, agList, 0, false),
      W("PLATNOST_DO", wtUnchanged, wvHide, 0, waDefault, "", false, agList, 0, false)}},
    // 53 LDU
    {"LDU",
     {F("LISTIN_ID", jivAnsiString, 30, fmData, "ID listiny"),
      F("DUL_KOD", jivAnsiString, 3, fmData, "Kód důležitosti")},
     {X("LISTIN_ID", "LISTIN_ID;DUL_KOD", "ID listiny", true, true)},
     {}},
    // 54 TYPUCA
    {"TYPUCA",
     {F("KOD", jivAnsiString, 2, fmData, "Kód účastníků řízení"),
      F("NAZEV", jivAnsiString, 20, fmData, "Název účastníků řízení"),
      F("POPIS", jivAnsiText, 0, fmData, "Popis")},
     {X("KOD", "KOD", "Kód účastníků řízení", true, true)},
     {}},
    // 55 UCTYP
    {"UCTYP",
     {F("UCAST_ID", jivAnsiString, 30, fmData, "ID účastníka"),
      F("TYPUCA_KOD", jivAnsiString, 2, fmData, "Kód typu účastníka")},
     {X("UCAST_ID", "UCAST_ID", "ID účastníka", true, false)},
     {}},
    // 56 PS
    {"PS",
     {F("ID", jivAnsiString, 30, fmData, "Unikátní ID"),
      F("STAV_DAT", jivByte, 0, fmData, "Stav aktuálnosti"),
      F("DATUM_VZNIKU", jivDateTime, 0, fmData, "Datum vzniku"),
      F("DATUM_ZANIKU", jivDateTime, 0, fmData, "Datum zániku"),
      F("PRIZNAK_KONTEXTU", jivByte, 0, fmData, "Příznak kontextu"),
      F("RIZENI_ID_VZNIKU", jivAnsiString, 30, fmData, "Číslo řízení"),
      F("RIZENI_ID_ZANIKU", jivAnsiString, 30, fmData, "Číslo řízení"),
      F("DATUM_PRIJETI", jivDateTime, 0, fmData, "Datum přijetí"),
      F("TEL_ID", jivAnsiString, 30, fmData, "ID tělesa"),
      F("DATUM_UKONCENI", jivDateTime, 0, fmData, "Datum ukončení")},
     {X("ID", "ID", "Unikátní ID", true, true)},
     {}},
    // 57 RU
    {"RU",
     {F("ID", jivAnsiString, 30, fmData, "Unikátní ID"),
      F("STAV_DAT", jivByte, 0, fmData, "Stav aktuálnosti"),
      F("DATUM_VZNIKU", jivDateTime, 0, fmData, "Datum vzniku"),
      F("DATUM_ZANIKU", jivDateTime, 0, fmData, "Datum zániku"),
      F("PRIZNAK_KONTEXTU", jivByte, 0, fmData, "Příznak kontextu"),
      F("RIZENI_ID_VZNIKU", jivAnsiString, 30, fmData, "Číslo řízení"),
      F("RIZENI_ID_ZANIKU", jivAnsiString, 30, fmData, "Číslo řízení"),
      F("PS_ID", jivAnsiString, 30, fmData, "ID práva stavby"),
      F("UCEL_KOD", jivByte, 0, fmData, "Účel práva stavby")},
     {X("ID", "ID", "Unikátní ID", true, true)},
     {}},
    // 58 UCEL
    {"UCEL",
     {F("KOD", jivByte, 0, fmData, "Kód"),
      F("NAZEV", jivAnsiString, 60, fmData, "Název"),
      F("PLATNOST_OD", jivDateTime, 0, fmData, "Zahájení platnosti"),
      F("PLATNOST_DO", jivDateTime, 0, fmData, "Ukončení platnosti")},
     {X("KOD", "KOD", "Kód", true, true)},
     {}},
    // 59 RJPV
    {"RJPV",
     {F("ID", jivAnsiString, 30, fmData, "Unikátní ID"),
      F("VERZE", jivAnsiString, 30, fmData, "ID verze"),
      F("STAV_DAT", jivByte, 0, fmData, "Stav aktuálnosti"),
      F("DATUM_VZNIKU", jivDateTime, 0, fmData, "Datum vzniku"),
      F("DATUM_ZANIKU", jivDateTime, 0, fmData, "Datum zániku"),
      F("PRIZNAK_KONTEXTU", jivByte, 0, fmData, "Příznak kontextu"),
      F("RIZENI_ID_VZNIKU", jivAnsiString, 30, fmData, "Číslo řízení"),
      F("RIZENI_ID_ZANIKU", jivAnsiString, 30, fmData, "Číslo řízení"),
      F("HJPV_ID_1", jivAnsiString, 30, fmData, "ID podřízeného právního vztahu"),
      F("HJPV_ID_2", jivAnsiString, 30, fmData, "ID nadřazeného právního vztahu"),
      F("TYPVAZBY_JPV", jivByte, 0, fmData, "Typ vazby JPV")},
     {X("ID", "ID", "Unikátní ID", true, true),
      X("HJPV_ID_1", "HJPV_ID_1", "ID podřízeného vztahu", false, false),
      X("HJPV_ID_2", "HJPV_ID_2", "ID nadřazeného vztahu", false, false)},
     {}},
  };
  return kinds;
}

const TKindDefs* KindDefs(tBlockType Kind) {
  const int n = static_cast<int>(Kind);
  if (n < 1 || n > static_cast<int>(Kinds().size())) return nullptr;
  return &Kinds()[static_cast<std::size_t>(n - 1)];
}

const TjivFields& TypParcelyFields() {
  static const TjivFields fields = {F("KOD", jivByte, 0, fmData, "Kód"),
                                    F("NAZEV", jivAnsiString, 60, fmData, "Popis typu")};
  return fields;
}

const TjivIndices& TypParcelyIndices() {
  static const TjivIndices indices = {X("KOD", "KOD", "Kód", true, true),
                                      X("NAZEV", "NAZEV", "Název typu", false, false)};
  return indices;
}

TWizardField SelectColumn() {
  return W("Select", wtSelect, wvShow, 20, waDefault, "", false, agCase, 1, true);
}

int LastIndex(int Last, std::size_t Size) {
  const int n = static_cast<int>(Size) - 1;
  return Last < n ? Last : n;
}

}  // namespace

TjivFields GetIsknFields(tBlockType Kind) {
  const TKindDefs* d = KindDefs(Kind);
  return d ? d->Fields : TjivFields();
}

TjivIndices GetIsknIndices(tBlockType Kind) {
  const TKindDefs* d = KindDefs(Kind);
  return d ? d->Indices : TjivIndices();
}

TWizardFields GetIsknWizardFld(tBlockType Kind) {
  const TKindDefs* d = KindDefs(Kind);
  return d ? d->Columns : TWizardFields();
}

TjivFields AddSelectField(const TjivFields& Fields) {
  TjivFields out = Fields;
  out.push_back(F("Select", jivPicture, 0, fmCalculated, "Výběr"));
  return out;
}

TjivFields GetIsknFieldsSel(tBlockType Kind, bool WithSelect) {
  TjivFields fields = GetIsknFields(Kind);
  if (!fields.empty() && WithSelect) return AddSelectField(fields);
  return fields;
}

TjivFields GetIsknFieldsByName(const std::string& TableName, bool WithSelect) {
  if (SameText(TableName, TypParcelyTableName))
    return WithSelect ? AddSelectField(TypParcelyFields()) : TypParcelyFields();
  return GetIsknFieldsSel(StrToBlockType(TableName), WithSelect);
}

TjivIndices GetIsknIndicesByName(const std::string& TableName) {
  if (SameText(TableName, TypParcelyTableName)) return TypParcelyIndices();
  return GetIsknIndices(StrToBlockType(TableName));
}

TjivFields GetOpSubFields(int) { return GetIsknFields(btOPSUB); }

TWizardFields GetOpSubWizardFld(int Variant) {
  TWizardFields columns = GetIsknWizardFld(btOPSUB);
  // The short variant leaves out the town district and the kind of house number.
  if (Variant == 31 && columns.size() > 32) columns.resize(32);
  return columns;
}

TWizardFields AddSelectWizard(const TWizardFields& Columns, int Last) {
  TWizardFields out;
  for (int i = 0; i <= LastIndex(Last, Columns.size()); ++i) out.push_back(Columns[static_cast<std::size_t>(i)]);
  out.push_back(SelectColumn());
  return out;
}

TWizardFields FilterWizardFld(const Ref<IjivDataSource>& Source, const TWizardFields& Columns, int Last) {
  TWizardFields out;
  if (!Source) return out;
  const int last = LastIndex(Last, Columns.size());
  for (int f = 0; f < Source->GetFieldCount(); ++f) {
    const std::string name = Source->GetField(f).Name;
    for (int i = 0; i <= last; ++i)
      if (SameText(Columns[static_cast<std::size_t>(i)].Name, name)) {
        out.push_back(Columns[static_cast<std::size_t>(i)]);
        break;
      }
  }
  return out;
}

TWizardFields WizardFieldsOfTable(const Ref<IjivDataSource>& Source) {
  TWizardFields out;
  if (!Source) return out;
  for (int f = 0; f < Source->GetFieldCount(); ++f) {
    const TjivField field = Source->GetField(f);
    if (SameText(field.Name, "Select")) {
      out.push_back(SelectColumn());
      continue;
    }
    TWizardField w;
    w.Name = field.Name;
    if (field.DataType == jivAnsiString) w.Width = 3 * static_cast<std::int32_t>(field.DataSize);
    if (Source->IndexIndex(field.Name) >= 0) w.LinkIndex = field.Name;
    out.push_back(w);
  }
  return out;
}

TjivFields FilterFields(const Ref<IjivDataSource>& Source, const TjivFields& Fields, int Last) {
  TjivFields out;
  if (!Source) return out;
  for (int i = 0; i <= LastIndex(Last, Fields.size()); ++i) {
    const TjivField& field = Fields[static_cast<std::size_t>(i)];
    if (field.Mode == fmCalculated || Source->FieldIndex(field.Name) >= 0) out.push_back(field);
  }
  return out;
}

TjivTableInfo IsknTableInfo(bool ParTable) {
  TjivTableInfo info = EmptyJivTableInfo;
  info.FileType = ftISKN;
  if (ParTable) info.Version.Make(IsknParVersionMajor, IsknParVersionMinor);
  if (const Ref<IAsc> asc = TablesASC()) {
    info.Owner = asc->AppOwner();
    info.AppName = asc->AppName();
  }
  return info;
}

std::string IsknDatabase() {
  const Ref<IAsc> asc = TablesASC();
  return asc ? asc->GetDbProxy(altGrf) : std::string();
}

Ref<IjivTable> OpenIsknTable(tBlockType Kind, bool WithFields, bool TestIndices) {
  const std::string name = BlockTypeName(Kind);
  const Ref<IjivManager> jiv = TablesJIV();
  if (name.empty() || !jiv) return nullptr;
  TjivTableOpenOptions options{ooTestType};
  if (TestIndices) options.Include(ooTestIndices);
  try {
    return jiv->TableOpen(jiv->DefaultSession(), IsknDatabase(), name, "",
                          WithFields ? GetIsknFieldsSel(Kind, true) : TjivFields(), GetIsknIndices(Kind),
                          IsknTableInfo(Kind == btPAR), options, nullptr, nullptr);
  } catch (...) {
    return nullptr;
  }
}

Ref<IjivTable> OpenIsknTempTable(const std::string& Database, const std::string& BaseName, const TjivFields& Fields,
                                 const TjivIndices& Indices) {
  const Ref<IjivManager> jiv = TablesJIV();
  if (!jiv || Fields.empty()) return nullptr;
  try {
    const Ref<IjivSession> session = jiv->SessionOpen(jiv->DefaultSession());
    const Ref<IjivDatabase> db = session ? session->DatabaseOpen(Database) : nullptr;
    if (!db) return nullptr;
    const std::string name = db->GetUniqueTableName("<" + BaseName, ">");
    return jiv->TableOpen(jiv->DefaultSession(), Database, name, "", Fields, Indices, IsknTableInfo(false),
                          TjivTableOpenOptions{ooCanCreate, ooInMemory, ooTemporary}, nullptr, nullptr);
  } catch (...) {
    return nullptr;
  }
}

}  // namespace korvi
