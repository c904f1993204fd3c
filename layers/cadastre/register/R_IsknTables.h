#pragma once
// The cadastre register's tables: one table per data block of the cadastre office's exchange
// format, named after the block. The register is filled by an import outside the program; these
// lists are the program's side of it (field types, widths, captions, calculated fields, indices,
// browser columns) and the identity with which every register table is opened.

#include <string>

#include "base/T_ISKN.h"
#include "base/T_JIV.h"
#include "base/T_Wizard.h"
#include "dbaccess/I_JIV.h"
#include "dbaccess/T_JIV.h"

namespace korvi {

// The register's tables carry no version of their own; the parcel table carries 5.5.
constexpr std::uint8_t IsknParVersionMajor = 5;
constexpr std::uint8_t IsknParVersionMinor = 5;

// The name of the program's parcel-type code book form (not a block of the exchange format).
inline constexpr const char* TypParcelyTableName = "TYP_PARCELY";

// Copies of the kind's lists, built once per process; btNone (or any value out of range) gives
// empty lists. Browser columns exist for 16 kinds; the others give an empty list.
TjivFields GetIsknFields(tBlockType Kind);
TjivIndices GetIsknIndices(tBlockType Kind);
TWizardFields GetIsknWizardFld(tBlockType Kind);
// GetIsknFields, with the calculated selection field appended when WithSelect and the list is
// not empty.
TjivFields GetIsknFieldsSel(tBlockType Kind, bool WithSelect);
// A copy with the calculated field "Select" (picture, "Výběr") at the end.
TjivFields AddSelectField(const TjivFields& Fields);
// "TYP_PARCELY" (any case) gives the parcel-type code book; any other name is resolved as a
// block name; an unknown name gives empty lists.
TjivFields GetIsknFieldsByName(const std::string& TableName, bool WithSelect);
TjivIndices GetIsknIndicesByName(const std::string& TableName);
// The subjects' 34 fields, for any variant; the columns are all 34, or the first 32 for variant 31.
TjivFields GetOpSubFields(int Variant);
TWizardFields GetOpSubWizardFld(int Variant);
// Columns 0 .. Last, followed by the selection column.
TWizardFields AddSelectWizard(const TWizardFields& Columns, int Last);
// In the source's field order, each column among 0 .. Last whose name a field of the source has.
TWizardFields FilterWizardFld(const Ref<IjivDataSource>& Source, const TWizardFields& Columns, int Last);
// One column per field of the source, in field order.
TWizardFields WizardFieldsOfTable(const Ref<IjivDataSource>& Source);
// In order, every calculated field among 0 .. Last and every data field that the source has.
TjivFields FilterFields(const Ref<IjivDataSource>& Source, const TjivFields& Fields, int Last);

// The identity of a register table: kind ftISKN, the running application's owner and name when
// the application-server client is there; the parcel table also carries its version.
TjivTableInfo IsknTableInfo(bool ParTable);
// The database that holds the register.
std::string IsknDatabase();
// Opens the kind's table in the default session with its index definitions and the type test
// (and the index test with TestIndices); WithFields passes the kind's fields followed by the
// selection field, otherwise the stored fields are used. No table on any failure.
Ref<IjivTable> OpenIsknTable(tBlockType Kind, bool WithFields, bool TestIndices);
// Creates an in-memory temporary table in Database under a unique name "<" + BaseName + ">"
// with the fields and indices given; no table on any failure.
Ref<IjivTable> OpenIsknTempTable(const std::string& Database, const std::string& BaseName, const TjivFields& Fields,
                                 const TjivIndices& Indices);

}  // namespace korvi
