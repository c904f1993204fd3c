#pragma once
// Field and index definitions of the database access layer: the records in which every table's
// schema is written down. The type units of the base library describe their tables with them;
// the database access layer adds the rest of its contract types to this unit.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace korvi {

// Field types; the ordinals are stored in tables and must not change.
enum TjivFieldType : std::uint8_t {
  jivUnknown, jivAutoInc, jivBoolean, jivByte, jivWord16, jivWord32, jivInt8, jivInt16, jivInt32,
  jivInt64, jivSingle, jivDouble, jivExtended, jivDate, jivTime, jivDateTime, jivUnused1,
  jivByteArray, jivUnused2, jivBlob, jivUnused3, jivPicture, jivUniChar, jivUniString,
  jivUniText, jivAnsiChar, jivAnsiString, jivAnsiText
};

// Stored in the table, or computed by the data source when read (taking no room in a record).
enum TjivFieldMode : std::uint8_t { fmData, fmCalculated };

struct TjivField {
  std::string Name;
  std::string OldName;  // the name in an older version of the table
  TjivFieldType DataType = jivUnknown;
  std::uint16_t DataSize = 0;  // characters of a string, bytes of a byte array, else 0
  TjivFieldMode Mode = fmData;
  std::string Caption;

  static TjivField Make(std::string aName, std::string aOldName, TjivFieldType aDataType,
                        std::uint16_t aDataSize, TjivFieldMode aMode, std::string aCaption) {
    return TjivField{std::move(aName), std::move(aOldName), aDataType, aDataSize, aMode,
                     std::move(aCaption)};
  }
  friend bool operator==(const TjivField&, const TjivField&) = default;
};
using TjivFields = std::vector<TjivField>;
inline TjivFields MakeJivFields(std::initializer_list<TjivField> fields) { return TjivFields(fields); }

struct TjivIndex {
  std::string Name;
  std::string Definition;  // key fields joined by ";", the most significant first
  std::string Caption;
  bool Primary = false;
  bool Unique = false;
  bool CaseSensitive = false;
  bool Descending = false;

  static TjivIndex Make(std::string aName, std::string aDefinition, std::string aCaption,
                        bool aPrimary, bool aUnique, bool aCaseSensitive, bool aDescending) {
    return TjivIndex{std::move(aName), std::move(aDefinition), std::move(aCaption), aPrimary,
                     aUnique, aCaseSensitive, aDescending};
  }
  friend bool operator==(const TjivIndex&, const TjivIndex&) = default;
};
using TjivIndices = std::vector<TjivIndex>;
inline TjivIndices MakeJivIndices(std::initializer_list<TjivIndex> indices) {
  return TjivIndices(indices);
}

}  // namespace korvi
