#pragma once
// The engine's field types: the 31 kinds of value a record field holds, their names (the display
// name shown in messages and the enumeration name stored in dictionary streams) and which of them
// hold the same physical value.

#include <cstdint>
#include <string>

namespace korvi {

enum TnxFieldType : std::uint8_t {
  nxtBoolean = 0,
  nxtChar = 1,
  nxtWideChar = 2,
  nxtByte = 3,
  nxtWord16 = 4,
  nxtWord32 = 5,
  nxtInt8 = 6,
  nxtInt16 = 7,
  nxtInt32 = 8,
  nxtInt64 = 9,
  nxtAutoInc = 10,
  nxtSingle = 11,
  nxtDouble = 12,
  nxtExtended = 13,
  nxtCurrency = 14,
  nxtDate = 15,
  nxtTime = 16,
  nxtDateTime = 17,
  nxtInterval = 18,
  nxtBlob = 19,
  nxtBlobMemo = 20,
  nxtBlobGraphic = 21,
  nxtByteArray = 22,
  nxtShortString = 23,
  nxtNullString = 24,
  nxtWideString = 25,
  nxtRecRev = 26,
  nxtGuid = 27,
  nxtBCD = 28,
  nxtBlobWideMemo = 29,
  nxtFmtBCD = 30,
};

constexpr int nxFieldTypeCount = 31;
constexpr TnxFieldType nxtLastFieldType = nxtFmtBCD;

// A set of field types: bit n stands for type n.
using TnxFieldTypes = std::uint32_t;
constexpr TnxFieldTypes nxFieldTypeBit(TnxFieldType t) { return TnxFieldTypes{1} << t; }
constexpr bool nxInFieldTypes(TnxFieldTypes s, TnxFieldType t) { return (s & nxFieldTypeBit(t)) != 0; }

constexpr TnxFieldTypes nxBlobFieldTypes = nxFieldTypeBit(nxtBlob) | nxFieldTypeBit(nxtBlobMemo) |
                                           nxFieldTypeBit(nxtBlobGraphic) | nxFieldTypeBit(nxtBlobWideMemo);
constexpr bool nxIsBlobFieldType(TnxFieldType t) { return nxInFieldTypes(nxBlobFieldTypes, t); }
// The text types whose units count characters.
constexpr bool nxIsStringFieldType(TnxFieldType t) {
  return t == nxtShortString || t == nxtNullString || t == nxtWideString;
}

// The bytes a stored integer of this type takes; 0 for every other type.
constexpr std::int32_t nxIntegerFieldSize(TnxFieldType t) {
  switch (t) {
    case nxtByte: case nxtInt8: return 1;
    case nxtWord16: case nxtInt16: return 2;
    case nxtWord32: case nxtInt32: return 4;
    case nxtInt64: return 8;
    default: return 0;
  }
}

// The engine's day numbering starts with day 1 on 1 January of year 1; TDateTime's day 0 is
// 30 December 1899, day 693594 of the engine. Date-time fields hold milliseconds of that numbering.
constexpr std::int32_t nxDateDelta = 693594;
constexpr double nxMSecsPerDay = 86400000.0;

// "Boolean", "Char", "Wide Char", ... by ordinal; "" beyond the last type.
const char* nxFieldTypeName(int aType);
// "nxtBoolean", "nxtChar", ... by ordinal; "" beyond the last type.
const char* nxFieldTypeEnumName(int aType);
// The type of an enumeration name (compared without regard to case); false when unknown.
bool nxFieldTypeFromEnumName(const std::string& aName, TnxFieldType& aType);
// Whether two types hold the same physical value (every type with itself, and the groups
// {Word32, AutoInc, RecRev}, {Currency, BCD, FmtBCD}, {DateTime, Interval}, the BLOB types).
bool nxFieldTypesCompatible(int a, int b);

}  // namespace korvi
