#pragma once
// What the greenery levels carry into exports: the design-file database links (which object kind
// a level's table links, which of its fields are linked) and the dBase columns of a shapefile
// export by levels (names of at most 10 characters), filled from the objects' attribute records.

#include <cstdint>
#include <string>

#include "dbaccess/I_JIV.h"
#include "objects/T_GrfObject.h"

namespace korvi {

// Whether a design-file export links an object of that kind (1 point, 2 line, 3 area, 9 arc) on the
// level to the level's table; levels the rule does not name link every kind.
bool KorviDgnKindFits(std::uint8_t Kind, std::uint16_t Level);
// Whether a field of the level's table is linked in a design-file export (names without regard
// to letter case).
bool KorviExportFieldAccept(const std::string& FieldName, std::uint16_t Level);
// Whether the design-file export passes a field's stored code rather than its display value.
bool KorviExportStoredValue(const std::string& FieldName);
// The dBase columns of a shapefile export for the level: none unless the level has a table and the
// export is made by levels.
TjivFields KorviShpDbDefFields(std::uint16_t Level, bool ExportByLevels);
// Fills the dBase row Target of an object of the level from its packed attribute record Rec: the
// placement block into the columns the target has, and, when exported by levels, the level's own
// columns. The record field a column comes from.
void KorviShpDbAddData(std::uint16_t Level, const void* Rec, bool ExportByLevels, const Ref<IjivDataSource>& Target,
                       void* TargetRec);
std::string KorviShpSourceField(std::uint16_t Level, const std::string& Column);

}  // namespace korvi
