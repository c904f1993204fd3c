#pragma once
// Field values: the engine's field types with their names, and the conversions between a
// field's buffer and a variant; plus the literal forms of dates, times and time stamps.

#include <cstdint>
#include <string>

#include "engine/base/nxllException.h"
#include "engine/base/nxsdFieldTypes.h"
#include "engine/base/nxsdFmtBcd.h"
#include "rtl/DateTime.h"
#include "rtl/Locale.h"
#include "rtl/Variant.h"

namespace korvi {

// TnxFieldType (the 31 field types, numbered as stored) comes with the dictionary's type unit.

// The display, SQL and alternative SQL names of the types, indexed by type number.
extern const char* const nxFieldTypeNames[nxFieldTypeCount];
extern const char* const nxSqlFieldTypeNames[nxFieldTypeCount];
extern const char* const nxSqlFieldTypeNamesAlt[nxFieldTypeCount];

// Reads a field buffer of aLength bytes. Only the low 7 bits of aType count.
void nxFieldBufferToVariant(std::uint8_t aType, std::uint32_t aCodePage, std::int32_t aUnits, std::int32_t aDecPl,
                            const void* aBuffer, std::int32_t aLength, TVariant& aValue);
// Writes a value into a field buffer; texts that must be parsed use aSettings; aAllowCut lets
// texts and byte arrays be cut to the room silently.
void nxVariantToFieldBufferFmt(const TFormatSettings& aSettings, std::uint8_t aType, std::uint32_t aCodePage,
                               std::int32_t aUnits, std::int32_t aDecPl, const TVariant& aValue, void* aBuffer,
                               std::int32_t aLength, bool aAllowCut);
// The same with the calling thread's locale settings and no cutting.
void nxVariantToFieldBuffer(std::uint8_t aType, std::uint32_t aCodePage, std::int32_t aUnits, std::int32_t aDecPl,
                            const TVariant& aValue, void* aBuffer, std::int32_t aLength);
// The value in buffer form, of exactly the needed size (SQL statement parameters).
void nxVariantToFieldBytes(std::uint8_t aType, std::uint32_t aCodePage, std::int32_t aUnits, std::int32_t aDecPl,
                           const TVariant& aValue, TnxBytes& aBytes);

bool nxCheckRangeByte(bool aRaise, std::int64_t aValue);
bool nxCheckRangeWord(bool aRaise, std::int64_t aValue);
bool nxCheckRangeCardinal(bool aRaise, std::int64_t aValue);
bool nxCheckRangeShortInt(bool aRaise, std::int64_t aValue);
bool nxCheckRangeSmallInt(bool aRaise, std::int64_t aValue);
bool nxCheckRangeInteger(bool aRaise, std::int64_t aValue);

bool nxVarIsNullOrEmpty(const TVariant& aValue);
// One character for each byte (its code 0 to 255).
std::string nxVarArrayToString(const TVariant& aBytes);

// Literals: 'yyyy-mm-dd', 'hh:mm:ss[.zzz]', 'yyyy-mm-dd hh:mm:ss[.zzz]' (quotes optional).
bool nxIsDateLiteral(const std::string& aText);
TDateTime nxDateLiteralToDate(const std::string& aText);
bool nxIsTimeLiteral(const std::string& aText);
TDateTime nxTimeLiteralToTime(const std::string& aText);
bool nxIsTimestampLiteral(const std::string& aText);
TDateTime nxTimestampLiteralToDateTime(const std::string& aText);
TDateTime nxVariantToDate(const TVariant& aValue);
TDateTime nxVariantToTime(const TVariant& aValue);
TDateTime nxVariantToDateTime(const TVariant& aValue);
// The decimal value of the digits among aCount characters from 1-based aStart, others skipped.
std::int32_t nxParseDigits(const std::string& aText, std::int32_t aStart, std::int32_t aCount);

}  // namespace korvi
