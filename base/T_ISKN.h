#pragma once
// Cadastre type unit: the data blocks of the national cadastre's exchange format with their names
// and captions, parcel numbers and identities with their text forms, and the schema of the owners
// tables that the cadastre subsystem keeps per cadastre object kind. Plain data and pure
// functions.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/T_JIV.h"
#include "base/T_Wizard.h"

namespace korvi {

// The data blocks of the exchange format.
enum tBlockType : std::uint8_t {
  btNone,
  btKATUZE,
  btPAR,
  btDRUPOZ,
  btMAPLIS,
  btZDPAZE,
  btTEL,
  btZPURVY,
  btZPVYPO,
  btRIZENI,
  btBUD,
  btTYPPPD,
  btOBCE,
  btOKRESY,
  btKRAJE,
  btTYPRIZ,
  btCASOBC,
  btTYPBUD,
  btZPVYBU,
  btVLA,
  btTYPRAV,
  btTYPPRE,
  btOPSUB,
  btCHAROS,
  btRL,
  btLISTIN,
  btTYPLIS,
  btJED,
  btTYPJED,
  btZPVYJE,
  btJPV,
  btCABU,
  btBDP,
  btUCAST,
  btRZO,
  btZPOCHN,
  btSOBR,
  btSBP,
  btSBM,
  btKODCHB,
  btTYPSOS,
  btHP,
  btOB,
  btDPM,
  btOBBP,
  btHBPEJ,
  btOBPEJ,
  btOP,
  btRIZKU,
  btOBJRIZ,
  btPRERIZ,
  btADRUC,
  btDUL,
  btLDU,
  btTYPUCA,
  btUCTYP,
  btPS,
  btRU,
  btUCEL,
  btRJPV
};
constexpr int BlockTypeCount = 60;

struct TBlockTypeInfo {
  std::string_view Name;     // the value's identifier without "bt"; empty for btNone
  std::string_view Caption;
};
extern const std::array<TBlockTypeInfo, BlockTypeCount> BlockTypeInfos;

std::string BlockTypeName(tBlockType Value);
std::string BlockTypeCaption(tBlockType Value);
// The first value whose name equals Text without regard to ASCII letter case; btNone for an
// empty or unknown Text.
tBlockType StrToBlockType(const std::string& Text);

// How a parcel is numbered.
enum tDruhCislovaniPar : std::uint8_t { dcNone, dcStavebni, dcPozemkova };
// "Stavební parcela", "Pozemková parcela", otherwise empty text.
std::string ParcelKindName(tDruhCislovaniPar Value);
// The ordinal, as the parcel search lists the kinds and query texts carry them.
int RecordKindOrd(tDruhCislovaniPar Value);

// A cadastre object kind: 0 parcel, 1 building, 2 unit (flat or non-residential space).
bool IsCadastreObjectKind(std::uint8_t Kind);

// A parcel number.
struct TPlotNumber {
  std::uint32_t Tribe = 0;  // the stem number
  std::uint16_t Sap = 0;    // the subdivision number
  std::uint8_t Part = 0;    // the part of the parcel

  void Make(std::uint32_t aTribe, std::uint16_t aSap, std::uint8_t aPart) {
    Tribe = aTribe;
    Sap = aSap;
    Part = aPart;
  }
  bool IsNull() const { return Tribe == 0 && Sap == 0 && Part == 0; }
  // "Tribe[/Sap[/Part]]"; "0/0/0" when Tribe and Sap are 0; a Part without a Sap is not shown.
  std::string ToString() const;
  // Pieces between "/", not trimmed: the stem (0 when not a number), the subdivision when in
  // 0..65535, the part when in 0..255; a piece out of range leaves its field 0.
  static TPlotNumber ToPlotNumber(const std::string& Value);
};

// A parcel's identity.
struct tPlotID {
  std::int32_t CadNumber = 0;  // the code of the cadastral area
  TPlotNumber PlotNumber;

  bool IsNull() const { return CadNumber == 0 && PlotNumber.IsNull(); }
  friend bool operator==(const tPlotID& a, const tPlotID& b) {
    return a.CadNumber == b.CadNumber && a.PlotNumber.Tribe == b.PlotNumber.Tribe &&
           a.PlotNumber.Sap == b.PlotNumber.Sap && a.PlotNumber.Part == b.PlotNumber.Part;
  }
};

struct tPar;

// A selected parcel.
struct tSelPlotID {
  std::int32_t Number = 0;
  std::string ISKNID;  // the parcel's identifier in the exchange data
  tPlotID PlotID;

  static tSelPlotID toSelPlotID(const tPar& aPar);
};

// The parcel record of the exchange data: the fields that the helpers of this unit read. The
// cadastre subsystem, which reads the exchange data, completes it with the block's other fields.
struct tPar {
  std::string ID;
  std::int32_t Katuze_Kod = 0;
  tDruhCislovaniPar Druh_Cislovani_Par = dcNone;
  std::int32_t Kmenove_Cislo_Par = 0;
  std::uint16_t Poddeleni_Cisla_Par = 0;
  std::uint8_t Dil_Parcely = 0;
  std::string Definicni_Bod_Par;
  std::uint32_t Id_Block = 0;
  std::uint32_t Id_Ent = 0;
  // The block's other fields, as the register's parcel table reads them.
  std::uint8_t Stav_Dat = 0;
  double Datum_Vzniku = 0;  // date-time day numbers
  double Datum_Zaniku = 0;
  std::uint8_t Priznak_Kontextu = 0;
  std::string Rizeni_ID_Vzniku;
  std::string Rizeni_ID_Zaniku;
  std::string Pkn_ID;
  std::string Par_Type;  // "PKN" the land register's parcel, "PZE" the simplified evidence's
  std::uint32_t Katuze_Kod_Puv = 0;
  std::string Katuze_Nazev;
  std::uint8_t ZDPaze_Kod = 0;
  std::string Maplis_Kod;
  std::uint8_t Zpurvy_Kod = 0;
  std::uint8_t DruPozKod = 0;
  std::uint16_t ZpVypa_Kod = 0;
  std::uint8_t Typ_Parcely = 0;
  std::int32_t Vymera_Parcely = 0;
  std::int64_t Cena_Nemovitosti = 0;  // currency: ten-thousandths
  std::string Tel_Id;
  std::string Par_Id;
  std::string Bud_Id;
  char Ident_Bud = 0;
  char Soucasti = 0;
  std::string PS_ID;
  char Ident_PS = 0;

  // "stem[/subdivision][-part]"
  std::string toParStr() const;
  static std::string toParStr(const tPar* aRec);
};

// The owners tables, by cadastre object kind (0 parcels, 1 buildings, 2 units).
extern const TjivFields CommonOwnerFields;    // 48
extern const TjivFields BuildingOwnerFields;  // 9, before the common ones for buildings
extern const TjivFields UnitOwnerFields;      // 10, before the common ones for units
extern const TjivIndices OwnerIndices;        // 12
extern const TWizardFields CommonOwnerColumns;
extern const TWizardFields BuildingOwnerColumns;
extern const TWizardFields UnitOwnerColumns;

// "PARCELY", "BUDOVY", "JEDNOTKY"; other kinds empty text.
std::string ObjectKindTableName(std::uint8_t Kind);
// Fresh copies: the object's fields and the 48 common ones; "VLASTNIK" captioned for buildings
// and units; other kinds an empty list.
TjivFields ObjectKindOwnerFields(std::uint8_t Kind);
// The 12 indices; the first keyed "JPV_ID;BUD_ID" for buildings and "JPV_ID;JED_ID" for units.
TjivIndices ObjectKindOwnerIndices(std::uint8_t Kind);
TWizardFields ObjectKindOwnerColumns(std::uint8_t Kind);
// The record size with which an owners table is opened: 175, 192, 206; 0 for other kinds.
std::uint16_t ObjectKindRecordSize(std::uint8_t Kind);
// "_PAR", "_BUD", "_JED"; other kinds empty text.
std::string BlockTypeSuffix(std::uint8_t Kind);
// 0 when Name contains "_PAR" (letter case counts), else 1 when it contains "_BUD", else 2.
std::uint8_t ObjectKindOfTableName(const std::string& Name);

}  // namespace korvi
