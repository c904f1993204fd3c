#pragma once
// A sharing's definition: the graphic files that users of an application see together, the
// attribute tables and database masks through which their objects are shown, and the supporting
// tables (styles, documents, code book, company register). It is kept as a configuration
// storage ("Grf", "Dat", "Style", "Documents", "CodeBook", "Company" sections, indexed keys
// written in decimal from 0) and carried between applications as a ".sgf" text file: the
// storage's lines followed by a "[DbMask]" section with the masks' XML documents.
//
// Table passwords are kept enciphered ("BPassword" keys) under a key derived from a fixed
// prefix and the table name of the same entry, so a renamed table needs its password written
// again. Nothing here raises on a malformed definition or file: counts are bounded by the keys
// the storage really holds, and unreadable values give their defaults.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/T_CfgStorage.h"

namespace korvi {

// The prefix of the password key when the application sets none ("SgfPasswordPrefix").
extern const char* const DefaultSgfPasswordPrefix;

// The key of a stored table password: the lower-case hexadecimal MD5 of the prefix followed by
// the table name.
std::string SgfPasswordKey(const std::string& Prefix, const std::string& TableName);
// The stored form of a password; empty stays empty.
std::string SgfEncipherPassword(const std::string& Prefix, const std::string& TableName, const std::string& Password);
// The password of a stored form; a text that is no cipher text gives the empty password (the
// table's open then fails with the database's own error) and a log line without the text.
std::string SgfDecipherPassword(const std::string& Prefix, const std::string& TableName, const std::string& Stored);

// A graphic file or a supporting table of the sharing.
struct TSgfTable {
  std::string DatabaseName;
  std::string TableName;
  std::string Password;  // deciphered
  friend bool operator==(const TSgfTable&, const TSgfTable&) = default;
};

// An attribute-table entry: which table (or query) shows objects of a level, under which mask.
struct TSgfDatEntry {
  std::string DatabaseName;  // empty: the database of the object's graphic file
  std::string TableName;     // "*", a table name or a query (see IsSgfSqlTable)
  std::uint16_t Level = 0;   // 0: none chosen
  std::string MaskName;      // a common database mask of the template group "SGF"
  friend bool operator==(const TSgfDatEntry&, const TSgfDatEntry&) = default;
};

enum TSgfSupport : int { sgsStyle = 0, sgsDocuments = 1, sgsCodeBook = 2, sgsCompany = 3 };
constexpr int SgfSupportCount = 4;
// Section names and captions of the supporting tables, in the order of TSgfSupport.
extern const std::array<const char*, SgfSupportCount> SgfSupportSections;
extern const std::array<const char*, SgfSupportCount> SgfSupportCaptions;

struct TSgfDefinition {
  std::vector<TSgfTable> Files;
  std::vector<TSgfDatEntry> Dat;
  std::array<TSgfTable, SgfSupportCount> Supports;
  friend bool operator==(const TSgfDefinition&, const TSgfDefinition&) = default;
};

// The number of entries a stored count stands for: the count (Default when missing), never
// below 0 and never more than the storage's keys could describe.
int SgfEntryCount(ICfgReadOnlyStorage& Cfg, const std::string& Section, int Default);

// Reads the definition. DatDefault: the "Dat" count when it is missing (0 where all entries are
// listed, 1 where one entry is looked for). A plain "Password" key of older definitions is taken
// before "BPassword".
TSgfDefinition ReadSgfDefinition(ICfgReadOnlyStorage& Cfg, const std::string& Prefix, int DatDefault = 0);
// Writes the definition's keys (the file sections "Grf\File<i>" are the files' own settings and
// stay as they are). Keys of entries past the new counts are removed.
void WriteSgfDefinition(TCfgStorage& Cfg, const TSgfDefinition& Def, const std::string& Prefix);

// An attribute table given as a query: it holds both "SELECT" and "FROM" in any letter case.
bool IsSgfSqlTable(const std::string& TableName);

// --- ".sgf" files -------------------------------------------------------------------------------

// Gives the XML text of a common database mask; false when there is none.
using TSgfMaskReader = std::function<bool(const std::string& MaskName, std::string& Xml)>;

struct TSgfExport {
  std::vector<std::string> Lines;
  std::vector<std::string> MasksLeftOut;  // named masks that are missing or no XML document
};
// The file's lines of a definition. ReadMask empty: no template manager, no "[DbMask]" part.
// Without WithPasswords the stored passwords ("BPassword", "Password") are left out.
TSgfExport SgfExportLines(TCfgStorage& Definition, const TSgfMaskReader& ReadMask, bool WithPasswords);
// The file's bytes: Windows-1250, or UTF-8 with a byte-order mark when some character has no
// Windows-1250 byte (the reader honours the mark), CR LF after every line.
std::string SgfFileBytes(const std::vector<std::string>& Lines);

struct TSgfImportMask {
  int Index = 0;         // the "Dat" entry
  std::string Name;      // its "MaskName"
  std::string Xml;       // the document's text (UTF-8); empty when Valid is false
  bool Valid = false;    // the file held a well-formed XML document for it
};
struct TSgfImport {
  std::vector<std::string> DefinitionLines;  // the definition without the masks
  std::vector<TSgfImportMask> Masks;         // the entries with a mask name
  std::vector<std::string> SqlEntries;       // the "Dat" tables given as queries
};
// Reads a ".sgf" file's bytes: the masks of the "Dat" entries (missing count: entry 0 only) are
// taken out, and the whole "[DbMask]" section leaves the definition.
TSgfImport ReadSgfFile(std::string_view Bytes);

// What importing the masks does with the template store.
struct TSgfMaskStore {
  std::function<bool(const std::string& Name)> Exists;
  std::function<bool(const std::string& Name)> ConfirmOverwrite;  // asked for an existing mask
  std::function<bool(const std::string& Name, const std::string& Xml)> Write;
  std::function<void(const std::string& Name)> ReportWriteError;
};
// Writes the valid masks of an import; gives the names written.
std::vector<std::string> ImportSgfMasks(const TSgfImport& Import, const TSgfMaskStore& Store);

}  // namespace korvi
