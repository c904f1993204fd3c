#pragma once
// What the street network register's tables share: the code lists shown for stored bytes, the
// services of the street-network layer that give the register's display texts, and the stamping
// of a record's history.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/T_Common.h"
#include "base/T_SharedRecords.h"
#include "base/T_Wizard.h"
#include "dbaccess/T_JIV.h"
#include "mapview/MapCanvasVcl.h"
#include "rtl/Interfaces.h"

namespace korvi {

inline constexpr const char* StreetLapTableName = "StreetNet_Lap";
inline constexpr const char* CrossingTableName = "StreetNet_Cro";
inline constexpr const char* StreetTableName = "StreetNet_Str";
inline constexpr const char* StreetNetDocTableName = "StreetNet_Doc";

enum TCrossingType : std::uint8_t { ctCrossing, ctIntermediate };
enum TCrossingNameCompound : std::uint8_t { cncName, cncStreets, cncBoth };
enum TStreetLengthType : std::uint8_t { slInventory, slStationing, slTotal, slMap };

extern const std::array<const char*, 14> CommunicationClassNames;
extern const std::array<const char*, 5> StreetLapCategoryNames;
extern const std::array<const char*, 7> FunctionalClassNames;
// (TrafficDirectionNames, by the stored direction, are the base library's.)
extern const std::array<const char*, 2> CrossingTypeNames;

// The text of a stored code in its list; a code past the end of the list shows its number (the
// byte may come from an older or foreign table).
std::string CodeName(const char* const* Names, std::size_t Count, unsigned Code);
template <std::size_t N>
std::string CodeName(const std::array<const char*, N>& Names, unsigned Code) {
  return CodeName(Names.data(), N, Code);
}
// The category of a communication class: 0 unclassified, 1-2 motorway, 3-5 road, 6-9 and 13 local
// communication, 10-12 special-purpose communication; the number itself past 13.
std::string StreetLapCategory(unsigned CommunicationClass);
// The state texts ("0=Nezařazen" ...) set once at log-in by the application's configuration; the
// six texts of the condition until then.
std::vector<std::string>& StreetLapStateNames();
// The name of a state code: the text after "=" of the line at that position, empty past the end.
std::string StreetLapStateName(unsigned State);
// The names of the bits set in a street-net type: Types are lines of a code, "=" and a name, in
// their order; ", " between them, empty when no bit matches.
std::string StreetNetTypeNames(std::uint64_t StreetNetType, const std::vector<std::string>& Types);

// What the register's tables ask of the street-network layer (kind ltStn) for their display texts.
class ILayerStnTexts : public virtual IInterface {
public:
  // The street's name, Default when it has none.
  virtual std::string StreetName(std::int32_t StreetNumber, const std::string& Default) = 0;
  // The crossing's name; when it has none, the name of the other street at the crossing.
  virtual std::string TailName(std::int32_t StreetNumber, std::int32_t CrossingNumber) = 0;
  // The tail names of the lap's two crossings joined by " - ", with WithStreet the street's name
  // before them in parentheses; empty when the lap has no street.
  virtual std::string StreetLapName(const TStreetLap& Lap, bool WithStreet) = 0;
  virtual std::string CrossingName(std::int32_t CrossNumber, TCrossingNameCompound Compound) = 0;
  // The code's name in the layer's code lists, Default when the code is unknown.
  virtual std::string Provider(std::int32_t Code, const std::string& Default) = 0;
  virtual std::string CommunicationType(std::int32_t Code, const std::string& Default) = 0;
  virtual std::string BuildingType(std::int32_t Code, const std::string& Default) = 0;
  // Lines of a code, "=" and a name.
  virtual std::vector<std::string> StreetNetTypeList() = 0;
  virtual std::vector<std::string> CommunicationTypeList() = 0;
  virtual std::vector<std::string> AuthorityList() = 0;
  virtual std::vector<std::string> DivisionList() = 0;
  // The name of an authority, resp. a division, of the certificates.
  virtual std::string GetNameAuthority(std::int32_t aNumber) = 0;
  virtual std::string GetNameDivision(std::int32_t aNumber) = 0;
  // The palette the layer draws with (for an empty TableName: the layer's own).
  virtual TPalette DrawPalette(const std::string& TableName) = 0;
  // Metres.
  virtual double StreetLength(std::int32_t StreetNumber, TStreetLengthType LengthType) = 0;
  // Whether the layer has the network's drawing, resp. labels of its own (the register alone has
  // neither).
  virtual bool ExistsObjFile() { return false; }
  virtual bool ExistsOwnLabels() { return false; }
};

// The street-network layer's texts, none while the layer is absent.
Ref<ILayerStnTexts> StnLayerTexts();
// The name of a district (Dst true) or cadastral area from its layer; none while the layer is
// absent.
bool StnAreaName(bool Dst, std::int32_t Number, std::string& Name);

// The update time (the server's) and user (the active one) of a write; a member whose source is
// not registered keeps the caller's value. With Creation they are copied into the creation
// members as well.
void StnStampHistory(THistoryRec& History, bool Creation);

// The browsers' texts of the street network's column kinds (wtStreet, wtStn...), given to the
// table layer while the register is there; unknown codes show their number.
bool StnColumnText(const TWizardField& Wizard, TjivValue& Value);
void InstallStnColumnTexts();
void RemoveStnColumnTexts();

// The options of the register's tables: the schema, version, record size, fields and indices are
// tested, and an older table is restructured.
TjivTableOpenOptions StnTableOptions();

}  // namespace korvi
