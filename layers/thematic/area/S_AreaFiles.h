#pragma once
// The attribute tables of the area layers: "Water" (number, name, level type), "Cadaster"
// (municipality, number, name, former number), "Township" (region, number, name), "Village"
// (district, number, name, town, extended powers, authorised office), "District" (number, name,
// ward) and the code lists "Green" and "Region" (number and name of each area). TAreaDataFile
// gives the layers one way to read them, whichever the member.

#include <cstdint>
#include <string>
#include <vector>

#include "base/T_Common.h"
#include "base/T_Wizard.h"
#include "base/T_Xml.h"
#include "dbaccess/tables/S_CodeFile.h"
#include "dbaccess/tables/S_JIVFile.h"
#include "shell/managers/M_Localization.h"

namespace korvi {

struct TAreaMember;

// One area's attributes; a member reads the fields its table has and leaves the others zero.
struct TAreaRec {
  std::int32_t VillageNumber = 0;
  std::int32_t UpperNumber = 0;  // the region of a district, the district of a municipality
  std::int32_t Number = 0;
  std::string Name;
  std::int32_t OldNumber = 0;
  std::uint8_t LevelType = 0;
  bool Town = false;  // a municipality that is a town
  bool EC = false;    // a municipality with extended powers
  bool EMO = false;   // a municipality with an authorised municipal office
  std::int16_t Ward = 0;
  friend bool operator==(const TAreaRec&, const TAreaRec&) = default;
};
using TAreaRecs = std::vector<TAreaRec>;


// The record layout of an attribute table.
enum TAreaTableKind : std::uint8_t { atkNone, atkWtr, atkCad, atkTws, atkVlg, atkDst, atkCodes };

extern const TjivFields WtrFileFields;
extern const TjivIndices WtrFileIndices;
extern const TjivFields CadFileFields;
extern const TjivIndices CadFileIndices;
extern const TjivFields TwsFileFields;
extern const TjivIndices TwsFileIndices;
extern const TjivFields VlgFileFields;
extern const TjivIndices VlgFileIndices;
extern const TjivFields DstFileFields;
extern const TjivIndices DstFileIndices;

// The common reads and writes of "Water" and "Cadaster" (the record layout is the subclass's).
class TAreaTable : public TJivFile {
public:
  TAreaTable(TAreaTableKind Kind, const Ref<IjivSession>& Session, TJivOpenMode Mode, TjivTableOpenOptions Options,
             const TjivTableInfo& Info, const TjivFields& Fields, const TjivIndices& Indices,
             const TJivFullName& FullName)
      : TJivFile(Session, Mode, Options, Info, Fields, Indices, FullName), FKind(Kind) {}
  TAreaTableKind Kind() const { return FKind; }
  bool Find(std::int32_t Number, TAreaRec& Rec);
  bool ReadAll(TAreaRecs& Recs, bool ByName);
  bool SeekName(const std::string& Name, TAreaRec& Rec);
  bool FindPrefix(const std::string& Prefix, int Max, TAreaRecs& Recs);
  bool WriteRec(const TAreaRec& Rec);
  bool ClearAll();
  // Attached (Error nullptr) or opened at once.
  static Ref<TAreaTable> Make(TAreaTableKind Kind, const Ref<IjivSession>& Session, bool CanCreate, const TJivFullName& Name,
                              TJivError* Error);

protected:
  void StoredProcedure(const void* Rec, int FieldIndex, const std::string& FieldName, TjivValue& Value) override;

private:
  // The index of the numbers: "Object" in the city districts' table.
  const char* NumberIndex() const { return FKind == atkDst ? "Object" : "Number"; }
  TAreaTableKind FKind;
};

class TAreaDataFile : public virtual TInterfacedObject {
public:
  // Attached (opened on first use, read only); nil without the table managers.
  static Ref<TAreaDataFile> Attach(const TAreaMember& Member, const std::string& DatabaseName);
  // Opened at once; CanCreate makes a missing table (the fixture builder's).
  static Ref<TAreaDataFile> Open(const TAreaMember& Member, const std::string& DatabaseName, bool CanCreate,
                                 TJivError& Error);
  // A temporary table in memory of the member's record layout, named "<" + the attribute table's
  // name + a free suffix + ">" in the database (the marks of a multiple choice); its name in
  // TableName. Nil for the members without a table of their own.
  static Ref<TAreaDataFile> OpenTemp(const TAreaMember& Member, const std::string& DatabaseName,
                                     std::string& TableName, TJivError& Error);

  bool Exists();
  // The record of the number; false (an empty record) when it is missing.
  bool GetData(std::int32_t Number, TAreaRec& Rec);
  // The record of exactly that name, letter case ignored.
  bool GetByName(const std::string& Name, TAreaRec& Rec);
  // The first record whose name is at or after Name in name order.
  bool SearchName(const std::string& Name, TAreaRec& Rec);
  // Every record, in name order or number order.
  bool ReadAll(TAreaRecs& Recs, bool ByName);
  // The records whose names begin with Prefix (letter case ignored), in name order, at most Max;
  // the reading stops after the last name with the prefix.
  bool FindPrefix(const std::string& Prefix, int Max, TAreaRecs& Recs);
  // Adds the record or replaces the one of its number.
  bool Write(const TAreaRec& Rec);
  bool Clear();
  std::string AppInfo();
  void Close();
  // The table itself (nil for the code lists).
  Ref<TAreaTable> Table() { return FTable; }
  // The code list's table (nil for the members with a table of their own).
  Ref<ICodeFile> Codes() { return FCodes; }
  // The user's choice of one record in the list browser (Caption, browser name Sign), starting at
  // Number: true with its number; false when cancelled or without a table.
  bool Browse(std::int32_t& Number, const std::string& Caption, const std::string& Sign);

  // "number=name" (or the names alone) of every record in name order.
  void GetNames(TStringList& Items, bool WithNumbers);
  // The XML list of the cadastral areas or city districts whose upper-cased names match the
  // upper-cased pattern (every area for an empty pattern), in name order; of the municipalities,
  // those whose upper-cased names begin with the upper-cased pattern.
  Ref<IXmlDocument> GetList(const std::string& Pattern, TMatchMode Mode);

private:
  Ref<IXmlDocument> GetVillageList(const std::string& Filter);
  Ref<IXmlDocument> GetDistrictList(const std::string& Filter, TMatchMode Mode);
  TAreaDataFile(const TAreaMember& Member, Ref<TAreaTable> Table, Ref<ICodeFile> Codes);
  const TAreaMember& FMember;
  Ref<TAreaTable> FTable;
  Ref<ICodeFile> FCodes;
};

// The list of a member's table in the browsers: the cadastral areas' upper number, number, name,
// former number, area (hidden, summed) and selection mark; the city districts' object number (hidden), name, ward, area (hidden,
// summed) and selection mark; the districts' and municipalities' upper number (hidden), number,
// name (and the municipalities' flags), area (hidden, summed) and selection mark.
TWizardFields AreaListWizards(const TAreaMember& Member);

}  // namespace korvi
