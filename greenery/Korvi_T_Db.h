#pragma once
// The attribute tables of the greenery object kinds. Each of the 32 levels with attributes has a
// table in the database of every graphic file, named by the file's table name and the level's
// suffix ("X_STR" for the solitary trees of file X), one record per object under the object's
// key. Here are, per level, the suffix, version, fields, indices and browser columns that the
// application registers, and the packed record through which masks read and write a row: the
// table's stored fields in table order, at the widths of the database access layer.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "layers/grf/appinterface/T_GrfAppTypes.h"

namespace korvi {

// The shared heads of the packed records: key and history; with the object's placement and state;
// with the planted block.
constexpr int KorviBaseRecSize = 39;
constexpr int KorviUscBaseRecSize = 107;
constexpr int KorviBioBaseRecSize = 123;

// One taxon's share in a planted record; 15 of them fill the 75 bytes of "Taxony".
constexpr int TaxonShareCount = 15;
constexpr int TaxonShareSize = 5;  // Cislo (32-bit signed), Zastoupeni (8-bit, percent)

struct TKorviDatabaseDef {
  TGrfAppDatabaseRec Rec;  // level, suffix, version, record size, fields, indices, browser columns
  std::string RecordName;  // the packed record's name ("TStromRec")
};

// The 32 tables in the order the application registers them (the order of the area summaries).
const std::vector<TKorviDatabaseDef>& KorviDatabases();
// The table of a level; nullptr for a level without attributes.
const TKorviDatabaseDef* KorviDatabase(std::uint16_t Level);

// Where a stored field lies in the packed record of its table; -1 for a calculated or unknown
// field. Names are compared as the engine compares them (without regard to letter case).
int KorviRecordOffset(const TGrfAppDatabaseRec& Table, std::string_view Field);

// The stored field of the level's table named so (letter case aside) and its place in the packed
// record; nullptr for a level without a table, a calculated field or a name it has none of. The
// first field of the name counts, as the record's readers below take it.
const TjivField* KorviRecordField(std::uint16_t Level, std::string_view Field, int& Offset);
// That field's value in a packed record, read at its place as KorviRecInt32 and KorviRecDouble
// below read it (without finding the field by its name again).
std::int32_t KorviFieldInt32(const void* Rec, const TjivField& Field, int Offset);
double KorviFieldDouble(const void* Rec, const TjivField& Field, int Offset);

// A stored field of a packed record of the level's table, read or written at its place; a level
// without a table or a field the table does not store reads 0 and is not written. Each is read
// and written at the field's own width and type (a code byte reads as its number, a real as its
// whole part), never beyond the field.
std::int32_t KorviRecInt32(const void* Rec, std::uint16_t Level, std::string_view Field);
double KorviRecDouble(const void* Rec, std::uint16_t Level, std::string_view Field);
void KorviSetRecInt32(void* Rec, std::uint16_t Level, std::string_view Field, std::int32_t Value);
void KorviSetRecDouble(void* Rec, std::uint16_t Level, std::string_view Field, double Value);

}  // namespace korvi
