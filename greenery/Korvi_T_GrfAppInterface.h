#pragma once
// How the greenery application describes itself to the vector layer: its level sections, the 34
// object kinds with their captions, kinds, default styles and permitted actions, its code books,
// its own actions, its configuration and the small lists several parts of the register share.
// Everything here is a compiled constant; nothing is read from a file.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "layers/grf/appinterface/T_GrfAppTypes.h"
#include "objects/R_StreetLap.h"

namespace korvi {

// The application's configuration (the page "Nastavení aplikace Korvi").
struct TKorviCfgRec {
  bool UseUdrzba = true;           // maintenance areas are kept in a graphic file of their own
  std::string UdrzbaName = "Udrzba";  // the table name of that graphic file
  friend bool operator==(const TKorviCfgRec&, const TKorviCfgRec&) = default;
};

// Areas in square metres in the slope classes "0 - 1:5", "1:5 - 1:2" and "1:2 - 1:1".
using TWCE_CountUnitsMeasure = std::array<double, 3>;

// Values carried from the map into a new or edited record and out of an existing one; a 0 in a
// field carries nothing, and the empty record has every field 0.
// Carried in Oblast after a geometry edit when the object lies in no area: the record's area is
// cleared (a 0 would carry nothing and leave the area it was moved out of).
constexpr std::int32_t KorviCarryNoOblast = -1;

struct TCarryRec {
  TStreetLapInfo LapInfo;
  std::int32_t Cadaster = 0;
  std::int32_t District = 0;
  std::int32_t Oblast = 0;
  std::int32_t Spravce = 0;
  std::int32_t Udrzovatel = 0;
  std::int32_t Trida = 0;
  std::int32_t Druh = 0;
  TWCE_CountUnitsMeasure Svz{};
  TWCE_CountUnitsMeasure Svz2{};
  TWCE_CountUnitsMeasure Svz3{};
};

enum SummaryUnits : std::uint8_t { uCount, uLength, uArea };

// One row of the area summaries: a level counted, measured by length or by area, broken down by
// up to three attribute fields (empty for none).
struct SummaryRowRec {
  std::uint16_t Level = 0;
  std::string Caption;
  SummaryUnits Units = uCount;
  std::string Field1;
  std::string Field2;
  std::string Field3;
};

struct TKorviSettingRec {
  std::string Name;
  std::string Value;
};

// One of the application's own actions, registered on the action slot Action.
struct TKorviActionRec {
  TDBAction Action = dbaNone;
  TDbActionRec Def;
};

const TGrfAppLevelSectionRecs& KorviSections();            // "KORVI" and "UDRZBA"
const TGrfAppLevelRecs& KorviLevels();                     // the 34 levels in registration order
const TGrfAppCodeBookRecs& KorviCodeBooks();               // the 80 code books in registration order
const TAppCompanyRecs& KorviCompanies();                   // "Company" "Firmy"
const TGrfAppCodeFixedItemRecs& KorviFixedItems();         // "KONTAKT" 0 "neurčeno"
const std::vector<TKorviActionRec>& KorviActions();        // the 7 actions on dbaApp1..dbaApp7
const TKorviCfgRec& KorviDefaultCfg();
const std::vector<SummaryRowRec>& SummaryRows();           // the 29 rows of the area summaries
const TKorviSettingRec& ImportBodPoleSetting();

// The fixed texts of four code books and of the shapefile export.
extern const std::array<const char*, 5> TridaTexts;        // "neurčeno", "I" ... "IV"
extern const std::array<const char*, 2> AnoNeTexts;        // "Ne", "Ano"
extern const std::array<const char*, 2> SvazitostTexts;    // "1:5 - 1:2", "1:2 - 1:1"
extern const std::array<const char*, 3> PrislusnostTexts;  // "nepřísluší", "stromořadí", "alej"

// The 32 levels with an attribute table, in registration order.
const std::vector<std::uint16_t>& DbLevels();
// The greenery objects, which belong to an area: DbLevels without 10 and 20.
const std::vector<std::uint16_t>& ObjectLevels();
// The area kinds whose records hold areas by slope class.
const std::vector<std::uint16_t>& SlopeLevels();
// The planted kinds: their records have the planted block and their masks the maintenance page.
// The application's live set of them is filled only while the asset-events module is enabled.
const std::vector<std::uint16_t>& PlantedLevels();

bool LevelIn(const std::vector<std::uint16_t>& Levels, std::uint16_t Level);

}  // namespace korvi
