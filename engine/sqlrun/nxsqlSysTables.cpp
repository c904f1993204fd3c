// The system tables: the framework (names, cache, table list and filter) and the tables over the
// data dictionaries (#META, #DUMMY, #TABLES, #FIELDS, #INDICES/#INDEXES, #INDEXFIELDS, #FILES,
// #SCHEMAS, #COLLATIONS, #CODEPAGES).

#include "engine/sqlrun/nxsqlSysTables.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <mutex>

#include "engine/base/nxllUtils.h"
#include "engine/base/nxsdDefaultValueDescriptors.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdFileDescriptors.h"
#include "engine/base/nxsdIndexDescriptors.h"
#include "engine/base/nxsdKeyDescriptors.h"
#include "engine/base/nxsdCustomDescriptors.h"
#include "engine/base/nxsdRefIntegrityDescriptors.h"
#include "engine/base/nxsdStorageDescriptors.h"
#include "engine/base/nxsdValidationDescriptors.h"
#include "engine/server/nxsrBaseServerEngine.h"
#include "engine/server/nxsrServerEngine.h"
#include "engine/sqlrun/nxsqlFunctions.h"
#include "engine/sqlrun/nxsqlPSMDictionary.h"
#include "rtl/CodePage.h"
#include "rtl/DateTime.h"
#include "rtl/Format.h"

namespace korvi {

const char* const nxSqlSystemTableDescriptions[27] = {
    "This table",
    "Base tables",
    "Fields",
    "Indices",
    "Indexes",
    "Index segments",
    "Physical files",
    "Virtual test table with NULL as only row/column",
    "User-defined functions",
    "Stored procedures",
    "Stored procedure arguments",
    "Triggers",
    "Views",
    "Supported collations",
    "Supported code pages",
    "Check constraints",
    "Referential constraints",
    "Stored function arguments",
    "Known database aliases",
    "Foreign Key Constraints",
    "Foreign Key Constraints Referencing Columns",
    "Foreign Key Constraints Referenced Columns",
    "Known assemblies",
    "Functions of an Assembly",
    "Server Settings",
    "Sessions Statistics",
    "Current Session Statistics",
};

namespace {
// The registry's order (the row numbers of #META).
const char* const RegistryNames[27] = {
    "#META", "#TABLES", "#FIELDS", "#INDICES", "#INDEXES", "#INDEXFIELDS", "#FILES", "#DUMMY", "#FUNCTIONS",
    "#PROCEDURES", "#PROCEDURE_ARGUMENTS", "#TRIGGERS", "#VIEWS", "#COLLATIONS", "#CODEPAGES", "#CHECK_CONSTRAINTS",
    "#REFERENCES", "#FUNCTION_ARGUMENTS", "#SCHEMAS", "#FOREIGNKEY_CONSTRAINTS",
    "#FOREIGNKEY_CONSTRAINTS_REFERENCING_COLUMNS", "#FOREIGNKEY_CONSTRAINTS_REFERENCED_COLUMNS", "#ASSEMBLIES",
    "#ASSEMBLYFUNCTIONS", "#SERVER_SETTINGS", "#SESSIONS_STATS", "#CURRENT_SESSION_STATS"};

std::string Cut128(const std::string& s) {
  // A valid text of at most 128 bytes has at most 128 UTF-16 units: it stands as it is.
  if (s.size() <= 128 && IsValidUtf8(s)) return s;
  std::u16string w = Utf8ToUtf16(s);
  if (w.size() > 128) w.resize(128);
  return Utf16ToUtf8(w);
}

const char* const EngineTypeNames[nxFieldTypeCount] = {
    "nxtBoolean", "nxtChar", "nxtWideChar", "nxtByte", "nxtWord16", "nxtWord32", "nxtInt8", "nxtInt16",
    "nxtInt32", "nxtInt64", "nxtAutoInc", "nxtSingle", "nxtDouble", "nxtExtended", "nxtCurrency", "nxtDate",
    "nxtTime", "nxtDateTime", "nxtInterval", "nxtBLOB", "nxtBLOBMemo", "nxtBLOBGraphic", "nxtByteArray",
    "nxtShortString", "nxtNullString", "nxtWideString", "nxtRecRev", "nxtGUID", "nxtBCD", "nxtBLOBWideMemo",
    "nxtFmtBCD"};
const char* const SqlTypeNames[nxFieldTypeCount] = {
    "BOOLEAN", "SINGLECHAR", "NSINGLECHAR", "BYTE", "WORD", "DWORD", "SHORTINT", "SMALLINT", "INTEGER", "BIGINT",
    "AUTOINC", "FLOAT", "DOUBLE PRECISION", "EXTENDED", "MONEY", "DATE", "TIME", "TIMESTAMP", "",
    "BINARY LARGE OBJECT", "CHARACTER LARGE OBJECT", "IMAGE", "BYTEARRAY", "SHORTSTRING", "CHARACTER",
    "NATIONAL CHARACTER", "RECREV", "GUID", "DECIMAL", "NATIONAL CHARACTER LARGE OBJECT", "DECIMAL"};

std::string SqlTypeName(TnxFieldType t, std::int32_t aDecimals) {
  if (aDecimals == 0 && t == nxtNullString) return "CHARACTER VARYING";
  if (aDecimals == 0 && t == nxtWideString) return "NATIONAL CHARACTER VARYING";
  return SqlTypeNames[t];
}

std::string DupsText(TnxIndexDups d) {
  switch (d) {
    case idNone: return "NO";
    case idNull: return "NO (NULLS IGNORED)";
    case idAll: return "YES";
  }
  return "";
}

std::string NullBehaviourText(TnxNullBehaviour b) {
  switch (b) {
    case nbTop: return "NULLS AT TOP";
    case nbBottom: return "NULLS AT BOTTOM";
    case nbAsAscend: return "NULLS AS ASCEND";
    case nbFilterNull: return "FILTER NULLS";
    case nbFilterNonNull: return "FILTER NON-NULLS";
  }
  return "";
}

TVariant U32(std::uint32_t v) { return TVariant(v); }

}  // namespace

// A float as an SQL literal: exponent notation with 15 significant digits, trimmed.
std::string nxSqlFloatToLiteral(double aValue) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.14E", aValue);
  std::string s = buf;
  // "1.50000000000000E+002" in the platform's form: mantissa zeros before E go, "+" of E goes.
  std::size_t e = s.find('E');
  std::string mant = s.substr(0, e), exp = s.substr(e + 1);
  while (!mant.empty() && mant.back() == '0') mant.pop_back();
  if (!mant.empty() && mant.back() == '.') mant.pop_back();
  int ex = std::stoi(exp);
  return mant + "E" + std::to_string(ex);
}

// ---- Framework ----------------------------------------------------------------------------------------

TnxSqlDicTable::TnxSqlDicTable(TnxObject* aOwner, TnxSqlDatabaseProxy* aDataBase, const std::string& aName)
    : TnxSqlTableProxy(aOwner, aDataBase, nullptr, aName, "", somReadOnly, false) {
  SetIsMetaTable(true);
  FIsReadOnly = true;
  // The dictionaries go with the table, as its list of tables does: one kept for the database and
  // shared by every system table alive showed a table dropped and made again, or changed by
  // another session, as it had been when a listing still open first read it.
  dtCache = std::make_unique<TnxSqlDictionaryCache>(FDataBase->ServerDatabase());
}

TnxSqlDicTable::~TnxSqlDicTable() {
  if (fCache) fCache->SetOwner(nullptr);
  fCache.reset();
  FFields.clear();
}

void TnxSqlDicTable::LoadTableList() {
  dtFullTableList.clear();
  dtDictionaries.clear();
  dtPrefetched = false;
  TnxSqlAbstractDatabase* db = FDataBase->ServerDatabase();
  TStringList l;
  if (db && db->TableGetList(l) == 0)
    for (int i = 0; i < l.Count(); ++i)
      if (l.Strings(i).find("$SQL$") == std::string::npos) dtFullTableList.push_back(l.Strings(i));
  dtTableList.clear();
  for (std::size_t i = 0; i < dtFullTableList.size(); ++i)
    dtTableList.push_back({dtFullTableList[i], 0});
}

void TnxSqlDicTable::SetTableList() {
  dtTableList.clear();
  if (dtTableFilterCount == 1 && dtTableFilter.find('%') == std::string::npos) {
    for (std::size_t i = 0; i < dtFullTableList.size(); ++i)
      if (nxSqlSameText(dtFullTableList[i], dtTableFilter)) {
        dtTableList.push_back({dtFullTableList[i], static_cast<std::int32_t>(i)});
        break;
      }
    return;
  }
  for (const std::string& n : dtFullTableList) dtTableList.push_back({n, 0});
}

std::int32_t TnxSqlDicTable::GetTableIndex() {
  if (dtTableIndex >= 0 && dtTableIndex < TableListCount() && dtTableList[static_cast<std::size_t>(dtTableIndex)].FullIndex != 0)
    return dtTableList[static_cast<std::size_t>(dtTableIndex)].FullIndex;
  return dtTableIndex;
}

std::string TnxSqlDicTable::CurrentTableName() const {
  if (dtTableIndex < 0 || dtTableIndex >= TableListCount()) return std::string();
  return dtTableList[static_cast<std::size_t>(dtTableIndex)].Name;
}

TnxDataDictionary* TnxSqlDicTable::LookUpDictionary() {
  // A walk over the whole list asks for every table's dictionary: they are read in one go, and
  // kept by their place in the full list, so that the walk looks no name up again.
  if (!dtPrefetched && dtTableFilter.empty() && TableListCount() > 1) {
    dtPrefetched = true;
    dtDictionaries = dtCache->Prefetch(dtFullTableList);
  }
  dtDictionary = nullptr;
  if (dtTableIndex >= 0 && dtTableIndex < TableListCount()) {
    const std::int32_t full = GetTableIndex();
    if (full >= 0 && static_cast<std::size_t>(full) < dtDictionaries.size())
      dtDictionary = dtDictionaries[static_cast<std::size_t>(full)];
    if (!dtDictionary) dtDictionary = dtCache->GetDictionary(CurrentTableName());
  }
  dtLastTableIndex = dtTableIndex;
  return dtDictionary;
}

std::string TnxSqlDicTable::DatabaseAlias() {
  TnxSqlAbstractDatabase* db = FDataBase->ServerDatabase();
  return db ? db->Alias() : std::string();
}

void TnxSqlDicTable::AddColumn(TnxFieldType aType, std::int32_t aSize, const std::string& aName, std::int32_t aColumn) {
  std::int32_t index = FieldCount();
  AddFieldProxy(new TnxSqlDicField(this, index, aType, aSize, aName, aColumn < 0 ? index : aColumn));
}

std::int64_t TnxSqlDicTable::GetCurrentRecordID() { return fCached ? fCache->GetCurrentRecordID() : RecID; }

std::uint32_t TnxSqlDicTable::GetRecordCount() {
  if (fCached) return fCache->GetRecordCount();
  std::uint32_t n = 0;
  for (bool ok = First(); ok; ok = Next()) ++n;
  return n;
}

void TnxSqlDicTable::GetRecordByID(std::int64_t, TnxLockType) {
  throw EnxInternalSQLException("GetRecordByID is not supported on virtual meta-tables");
}

void TnxSqlDicTable::NullRecord() {
  Nulled = true;
  NoRecord = true;
  if (fCache) fCache->NullRecord();
}

void TnxSqlDicTable::ForceCache() {
  if (fCache || !fCanCache) return;
  std::unique_ptr<TnxSqlFieldDefList> defs = ExtractFieldDef();
  fCache.reset(FDataBase->CreateTemporaryTableWithoutIndex(FOwner, *defs));
  FIsTemp = true;
}

void TnxSqlDicTable::FillCache() {
  if (!fCache || fCached) return;
  TnxSqlRecordCopier copier(false, false);
  for (std::int32_t i = 0; i < FieldCount(); ++i) copier.Add(FieldNC(i), fCache->FieldNC(i));
  FDataBase->StartTransaction(std::vector<TnxSqlTableProxy*>{}, false, true, false, true);
  try {
    for (bool ok = First(); ok; ok = Next()) {
      fCache->Insert();
      copier.Execute();
      fCache->Post(true);
    }
    FDataBase->Commit();
  } catch (...) {
    FDataBase->AbortTransaction();
    throw;
  }
  fCached = true;
}

void TnxSqlDicTable::Iterate(const TnxSqlTableIterator& Iterator, void* Cookie, bool Backward, bool CopyData) {
  if (Backward)
    throw EnxSqlTableProxyException(DBIERR_NOTSUPPORTED, "TnxSqlDicTable.Iterate does not support reverse iteration");
  // The first walk reads the lists straight: a query over the table alone would only copy every
  // row once more. A table walked again (the inner side of a join) is copied once then and
  // served from the copy from there on.
  if (dtTableFilter.empty() && dtWalked) {
    ForceCache();
    if (!fCached) FillCache();
  }
  if (dtTableFilter.empty()) dtWalked = true;
  if (!fCached || !dtTableFilter.empty()) {
    SetTableList();
    for (bool ok = First(); ok; ok = Next())
      if (!Iterator(this, Cookie)) break;
    return;
  }
  fCache->Iterate(Iterator, Cookie, Backward, CopyData);
}

std::int32_t TnxSqlDicTable::GetIndexCount() { return fCache ? fCache->GetIndexCount() : 0; }

std::string TnxSqlDicTable::IndexName(std::int32_t Index) {
  if (!fCache) throw EnxSqlTableProxyException(DBIERR_NOTSUPPORTED, "A system table has no indices before it is cached");
  return fCache->IndexName(Index);
}

std::int32_t TnxSqlDicTable::GetIndexIndex(const std::string& aIndexName) {
  if (!fCache) throw EnxSqlTableProxyException(DBIERR_NOTSUPPORTED, "A system table has no indices before it is cached");
  return fCache->GetIndexIndex(aIndexName);
}

std::int32_t TnxSqlDicTable::GetSegments() {
  if (!fCache) throw EnxSqlTableProxyException(DBIERR_NOTSUPPORTED, "A system table has no indices before it is cached");
  return fCache->GetSegments();
}

void TnxSqlDicTable::SetIndex(const std::string& aIndexName) {
  if (fCache) fCache->SetIndex(aIndexName);
}

void TnxSqlDicTable::SetCloseNotification(const Ref<InxRequestCloseHandler>& aRequestCloseHandler) {
  if (fCache) fCache->SetCloseNotification(aRequestCloseHandler);
}

bool TnxSqlDicField::IsNull() {
  TVariant v = GetValue();
  return v.IsNull() || v.IsEmpty();
}

TVariant TnxSqlDicField::GetValue(bool, TnxFieldType, bool) {
  auto* t = static_cast<TnxSqlDicTable*>(FOwnerTable);
  if (t->Cached()) return t->Cache()->FieldByName(fName)->GetValue(false, nxtBoolean, true);
  if (t->IsNulled()) return TVariant::Null();
  return t->InnerGetValue(FColumn);
}

TVariant TnxSqlDicValue::AsVariant() const {
  switch (Kind) {
    case dvCardinal: return TVariant(Cardinal);
    case dvBoolean: return TVariant(Boolean);
    case dvText: return TVariant(std::string(Text));
    default: return TVariant::Null();
  }
}

TnxSqlDicField::TWritten TnxSqlDicField::WriteValueInto(TnxSqlFieldProxy* aTarget) {
  auto* t = static_cast<TnxSqlDicTable*>(FOwnerTable);
  if (t->Cached() || aTarget->IsBlob() || aTarget->GetType() != FType) return wvRefused;
  if (t->IsNulled()) return wvNull;
  TnxSqlDicValue& v = t->dtValue;
  if (!t->InnerValue(FColumn, v)) return wvRefused;
  const std::int32_t length = aTarget->FieldBufferLength();
  switch (v.Kind) {
    case TnxSqlDicValue::dvNull: return wvNull;
    case TnxSqlDicValue::dvCardinal: {
      if (FType != nxtWord32 || length != 4) return wvRefused;
      std::uint8_t* b = aTarget->GetFieldBuffer();
      for (int i = 0; i < 4; ++i) b[i] = static_cast<std::uint8_t>(v.Cardinal >> (8 * i));
      return wvValue;
    }
    case TnxSqlDicValue::dvBoolean:
      if (FType != nxtBoolean || length != 1) return wvRefused;
      aTarget->GetFieldBuffer()[0] = v.Boolean ? 1 : 0;
      return wvValue;
    case TnxSqlDicValue::dvText: {
      if (FType != nxtWideString || length < 2) return wvRefused;
      // ASCII is its own UTF-16, unit by unit. As the general conversion writes a text that may be
      // cut and keeps its blanks: only blanks beyond the room go, then the rest is cut to it.
      const char* text = v.Text.data();
      const std::size_t size = v.Text.size();
      std::size_t n = size;
      while (n > 0 && text[n - 1] == ' ' && 2 * static_cast<std::int64_t>(n) >= length) --n;
      const std::size_t units = std::min<std::size_t>(n, static_cast<std::size_t>(length - 2) / 2);
      // The units are written while the text is looked over once: a text beyond ASCII (anywhere,
      // the part cut off too) goes the general way, which writes the whole field anew.
      std::uint8_t* b = aTarget->GetFieldBuffer();
      unsigned char seen = 0;
      for (std::size_t i = 0; i < units; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        seen |= c;
        b[2 * i] = c;
        b[2 * i + 1] = 0;
      }
      for (std::size_t i = units; i < size; ++i) seen |= static_cast<unsigned char>(text[i]);
      if (seen >= 0x80) return wvRefused;
      std::memset(b + 2 * units, 0, static_cast<std::size_t>(length) - 2 * units);
      return wvValue;
    }
  }
  return wvRefused;
}

bool TnxSqlDicField::SetValue(const TVariant&, bool, bool) {
  throw EnxInternalSQLException(
      Format("The value of column %s.%s cannot be modified in this context", FOwnerTable->Name(), fName));
}

namespace {

// The UTF-16 units of a table's name: an ASCII name (nearly every one) is as many units as bytes,
// only another one is converted to be counted.
std::int32_t SysTableNameUnits(const std::string& aName) {
  const bool ascii =
      std::all_of(aName.begin(), aName.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  return static_cast<std::int32_t>(ascii ? aName.size() : Utf8ToUtf16(aName).size());
}

// ---- #META and #DUMMY -------------------------------------------------------------------------------

class TnxSqlDicTableMeta : public TnxSqlDicTable {
public:
  TnxSqlDicTableMeta(TnxObject* o, TnxSqlDatabaseProxy* d) : TnxSqlDicTable(o, d, "#META") {
    LoadTableList();
    AddColumn(nxtWord32, 4, "METATABLE_INDEX");
    AddColumn(nxtWideString, 128, "METATABLE_NAME");
    AddColumn(nxtWideString, 256, "METATABLE_DESCRIPTION");
  }
  bool First() override {
    Nulled = false;
    RecID = 0;
    RecIX = 0;
    return true;
  }
  bool Next() override {
    if (RecIX > 25) return false;
    ++RecIX;
    ++RecID;
    return true;
  }
  TVariant InnerGetValue(std::int32_t c) override {
    switch (c) {
      case 0: return U32(static_cast<std::uint32_t>(RecIX));
      case 1: return TVariant(std::string(RegistryNames[RecIX]));
      default: return TVariant(std::string(nxSqlSystemTableDescriptions[RecIX]));
    }
  }
  std::int32_t RecIX = 0;
};

class TnxSqlDicTableNull : public TnxSqlDicTable {
public:
  TnxSqlDicTableNull(TnxObject* o, TnxSqlDatabaseProxy* d) : TnxSqlDicTable(o, d, "#DUMMY") {
    AddColumn(nxtBoolean, 1, "#DUMMY");
  }
  void LoadTableList() override {}
  bool First() override {
    Nulled = false;
    RecID = 0;
    return true;
  }
  bool Next() override { return false; }
  TVariant InnerGetValue(std::int32_t) override { return TVariant::Null(); }
};

// ---- #TABLES --------------------------------------------------------------------------------------------

class TnxSqlDicTableTables : public TnxSqlDicTable {
public:
  TnxSqlDicTableTables(TnxObject* o, TnxSqlDatabaseProxy* d) : TnxSqlDicTable(o, d, "#TABLES") {
    LoadTableList();
    std::int32_t longest = 1;
    for (const std::string& n : dtFullTableList) longest = std::max(longest, SysTableNameUnits(n));
    struct C {
      TnxFieldType T;
      std::int32_t S;
      const char* N;
    } cols[] = {{nxtWord32, 4, "TABLE_INDEX"}, {nxtWideString, longest, "TABLE_NAME"}, {nxtWord32, 4, "RECORD_LENGTH"},
                {nxtWord32, 4, "FILES"}, {nxtWord32, 4, "COLUMNS"}, {nxtWord32, 4, "INDICES"},
                {nxtWideString, 128, "ENCRYPTION_ENGINE"}, {nxtWideString, 128, "STREAM_ENGINE"},
                {nxtWideString, 128, "AUTOINC_ENGINE"}, {nxtWideString, 128, "RECORD_ENGINE"},
                {nxtWideString, 128, "INDEX_ENGINE"}, {nxtWideString, 128, "TABLE_DESCRIPTION"},
                {nxtWideString, 128, "TABLE_SCHEMA"}, {nxtWideString, 20, "TABLE_TYPE"},
                {nxtWideString, 5, "IS_INSERTABLE_INTO"}, {nxtWideString, 10, "COMMIT_ACTION"},
                {nxtWord32, 4, "BLOCK_SIZE"}, {nxtWord32, 4, "INITIAL_SIZE"}, {nxtWord32, 4, "GROW_SIZE"},
                {nxtWord32, 4, "DEFAULT_LOCALE"}, {nxtWideString, 128, "DEFAULT_COLLATION"},
                {nxtWord32, 4, "DEFAULT_CODEPAGE"}, {nxtWideString, 128, "DEFAULT_CHARACTERSET"},
                {nxtWord32, 4, "AUTOINC_STARTING_VALUE"}, {nxtWord32, 4, "AUTOINC_INCREMENT_VALUE"},
                {nxtBoolean, 1, "IGNORE_KANA_TYPE"}, {nxtBoolean, 1, "IGNORE_NONSPACE"},
                {nxtBoolean, 1, "IGNORE_SYMBOLS"}, {nxtBoolean, 1, "IGNORE_WIDTH"}, {nxtBoolean, 1, "USE_STRING_SORT"},
                {nxtWord32, 4, "RECORD_COUNT"}, {nxtWord32, 4, "USED_BLOCKS"}, {nxtWord32, 4, "AVAILABLE_BLOCKS"},
                {nxtWideString, 270, "PHYSICAL_FILE_NAME"}, {nxtInt64, 4, "FILE_SIZE"},
                {nxtWord32, 4, "OPEN_CURSORS"}, {nxtWord32, 4, "OPEN_BY_DATABASES_COUNT"},
                {nxtWord32, 4, "OPEN_BY_SESSIONS_COUNT"}, {nxtWord32, 4, "NAMED_STREAM_COUNT"},
                {nxtWord32, 4, "FILE_VERSION"}, {nxtWideString, 4, "HEADER_SIGNATURE"}};
    for (const C& c : cols) AddColumn(c.T, c.S, c.N);
  }
  bool First() override {
    Nulled = false;
    RecID = 0;
    dtTableIndex = 0;
    LoadTableStats();
    return !dtTableList.empty();
  }
  bool Next() override {
    if (dtTableIndex >= TableListCount() - 1) return false;
    ++dtTableIndex;
    ++RecID;
    LoadTableStats();
    return true;
  }
  void LoadTableStats() {
    Stats = TnxServerTableStats();
    recordCount = 0;
    if (dtTableIndex < 0 || dtTableIndex >= TableListCount()) return;
    TnxSqlAbstractDatabase* db = FDataBase->ServerDatabase();
    TnxAbstractCursor* c = nullptr;
    if (!db || db->CursorOpen(c, CurrentTableName(), "", omReadOnly, smShared, 0, false) != 0 || !c) return;
    // The server table cursor's statistics are copied once it offers them; until then they stay
    // cleared, and the record count is the exact one.
    std::uint32_t n = 0;
    if (c->GetRecordCount(n, false) == 0) recordCount = n;
    TnxAbstractServerObject::Free(c);
  }
  TVariant InnerGetValue(std::int32_t col) override {
    if (col == 0) return U32(static_cast<std::uint32_t>(GetTableIndex()));
    std::string name = CurrentTableName();
    if (col == 1) return TVariant(name);
    TnxDataDictionary* d = Dictionary();
    if (!d) return TVariant::Null();
    TnxFileDescriptor* f0 = d->FilesDescriptor()->FileDescriptor(0);
    TnxLocaleDescriptor* loc = d->LocaleDescriptor();
    TnxBaseAutoIncDescriptor* ai = d->AutoIncDescriptor();
    auto* adv = dynamic_cast<TnxAdvAutoIncDescriptor*>(ai);
    switch (col) {
      case 2: return U32(static_cast<std::uint32_t>(d->FieldsDescriptor()->RecordLength()));
      case 3: return U32(static_cast<std::uint32_t>(d->FilesDescriptor()->FileCount()));
      case 4: return U32(static_cast<std::uint32_t>(d->FieldsDescriptor()->FieldCount()));
      case 5: return U32(d->IndicesDescriptor() ? static_cast<std::uint32_t>(d->IndicesDescriptor()->IndexCount()) : 0u);
      case 6: return TVariant(Cut128(d->EncryptionEngine()));
      case 7: return TVariant(d->StreamDescriptor() ? Cut128(d->StreamDescriptor()->StreamEngine()) : std::string("nx1xDefault"));
      case 8: return ai ? TVariant(Cut128(ai->AutoIncEngine())) : TVariant::Null();
      case 9: {
        std::string e = d->RecordDescriptor() ? Cut128(d->RecordDescriptor()->RecordEngine()) : std::string("nx1xDefault");
        return TVariant(e == "nx1xDefault" ? std::string("Static") : e);
      }
      case 10: return TVariant(d->IndicesDescriptor() ? Cut128(d->IndicesDescriptor()->IndicesEngine()) : std::string("nx1xDefault"));
      case 11: return TVariant(Cut128(f0->Desc()));
      case 12: return TVariant(Cut128(DatabaseAlias()));
      case 13:
        if (name.size() > 3 && name.compare(0, 3, "###") == 0) return TVariant(std::string("GLOBAL TEMPORARY"));
        return TVariant(std::string(!name.empty() && name[0] == '#' ? "LOCAL TEMPORARY" : "BASE TABLE"));
      case 14: return TVariant(std::string("YES"));
      case 15: return !name.empty() && name[0] == '#' ? TVariant(std::string("PRESERVE")) : TVariant::Null();
      case 16: return U32(f0->BlockSizeBytes());
      case 17: return U32(static_cast<std::uint32_t>(f0->InitialSize()) * f0->BlockSizeBytes());
      case 18: return U32(static_cast<std::uint32_t>(f0->GrowSize()) * f0->BlockSizeBytes());
      case 19: return U32(loc ? loc->Locale() : 0u);
      case 20: return TVariant(loc ? nxLocaleToName(static_cast<std::int32_t>(loc->Locale())) : std::string("<Default>"));
      case 21: return U32(loc ? loc->StorageCodepage() : 0u);
      case 22: return TVariant(loc ? nxCodePageToName(loc->StorageCodepage()) : std::string("<Default>"));
      case 23: return ai ? U32(adv ? adv->InitialValue() : 1u) : TVariant::Null();
      case 24: return ai ? U32(adv ? adv->Step() : 1u) : TVariant::Null();
      case 25: return loc ? TVariant(loc->IgnoreKanaType()) : TVariant::Null();
      case 26: return loc ? TVariant(loc->IgnoreNonSpace()) : TVariant::Null();
      case 27: return loc ? TVariant(loc->IgnoreSymbols()) : TVariant::Null();
      case 28: return loc ? TVariant(loc->IgnoreWidth()) : TVariant::Null();
      case 29: return loc ? TVariant(loc->UseStringSort()) : TVariant::Null();
      case 30: return U32(recordCount);
      case 31: return U32(static_cast<std::uint32_t>(Stats.stsUsedBlocks));
      case 32: return U32(static_cast<std::uint32_t>(Stats.stsAvailableBlocks));
      case 33: return TVariant(Stats.stsMainFileName);
      case 34: return TVariant(static_cast<long long>(Stats.stsMainFileSize));
      case 35: return U32(static_cast<std::uint32_t>(Stats.stsOpenCursors));
      case 36: return U32(static_cast<std::uint32_t>(Stats.stsOpenByDatabases));
      case 37: return U32(static_cast<std::uint32_t>(Stats.stsOpenBySessions));
      case 38: return U32(static_cast<std::uint32_t>(Stats.stsNamedStreamCount));
      case 39: return U32(static_cast<std::uint32_t>(Stats.stsFileVersion));
      default: {
        std::string sig = Stats.stsHeaderSignature.substr(0, 4);
        std::size_t z = sig.find('\0');
        return TVariant(z == std::string::npos ? sig : sig.substr(0, z));
      }
    }
  }
  TnxServerTableStats Stats{};
  std::uint32_t recordCount = 0;
};

// ---- #FIELDS --------------------------------------------------------------------------------------------

std::string DefaultValueText(TnxFieldDescriptor* f) {
  TnxBaseDefaultValueDescriptor* d = f->DefaultValue();
  if (auto* c = dynamic_cast<TnxConstDefaultValueDescriptor*>(d)) {
    TVariant v = c->AsVariant();
    TnxFieldType t = f->FieldType();
    if (t == nxtBoolean) return v.AsBoolean() ? "TRUE" : "FALSE";
    if (t == nxtChar || t == nxtWideChar || t == nxtShortString || t == nxtNullString || t == nxtWideString) {
      std::string s = v.AsString(), r = "'";
      for (char ch : s) r += ch == '\'' ? std::string("''") : std::string(1, ch);
      return r + "'";
    }
    if ((t >= nxtByte && t <= nxtInt64) || t == nxtAutoInc || t == nxtRecRev) return std::to_string(v.AsInt64());
    if ((t >= nxtSingle && t <= nxtCurrency) || t == nxtBCD || t == nxtFmtBCD) return nxSqlFloatToLiteral(v.AsDouble());
    if (t == nxtDate) return "DATE'" + FormatDateTime("yyyy-mm-dd", v.AsDateTime()) + "'";
    if (t == nxtTime) return "TIME'" + FormatDateTime("hh:nn:ss.zzz", v.AsDateTime()) + "'";
    if (t == nxtDateTime) return "TIMESTAMP'" + FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", v.AsDateTime()) + "'";
    return VarToStr(v);
  }
  if (dynamic_cast<TnxCurrentDateTimeDefaultValueDescriptor*>(d)) {
    switch (f->FieldType()) {
      case nxtDate: return "CURRENT_DATE";
      case nxtTime: return "CURRENT_TIME";
      case nxtDateTime: return "CURRENT_TIMESTAMP";
      default: return "";
    }
  }
  if (dynamic_cast<TnxAutoGuidDefaultValueDescriptor*>(d)) return "NEWGUID";
  if (dynamic_cast<TnxEmptyDefaultValueDescriptor*>(d)) return "EMPTY";
  if (dynamic_cast<TnxCurrentUserDefaultValueDescriptor*>(d)) return "CURRENT_USER";
  return "<Unknown>";
}

// The longest name, in UTF-16 units, of a catalogue and of the words that stand for a missing one:
// the width of a column that shows such names.
std::int32_t LongestCatalogueName(const TnxCatalogue& aCatalogue) {
  std::int32_t n = static_cast<std::int32_t>(std::string("<Unknown>").size());
  for (const auto& [name, id] : aCatalogue) n = std::max(n, static_cast<std::int32_t>(Utf8ToUtf16(name).size()));
  return n;
}

std::int32_t LongestTypeName(const char* const* aNames, std::int32_t aCount) {
  std::int32_t n = static_cast<std::int32_t>(SqlTypeName(nxtWideString, 0).size());
  for (std::int32_t i = 0; i < aCount; ++i) n = std::max(n, static_cast<std::int32_t>(std::strlen(aNames[i])));
  return n;
}

class TnxSqlDicTableFields : public TnxSqlDicTable {
public:
  TnxSqlDicTableFields(TnxObject* o, TnxSqlDatabaseProxy* d) : TnxSqlDicTable(o, d, "#FIELDS") {
    LoadTableList();
    // Every row is written in full into the query's result: texts whose values are known to be
    // short (the table names of the list, type names, catalogue names, the alias) get columns as
    // wide as their longest value instead of 128 characters of padding.
    std::int32_t longest = 1;
    for (const std::string& n : dtFullTableList) longest = std::max(longest, SysTableNameUnits(n));
    Alias = Cut128(DatabaseAlias());
    static const std::int32_t sqlType = LongestTypeName(SqlTypeNames, nxFieldTypeCount);
    static const std::int32_t engineType = LongestTypeName(EngineTypeNames, nxFieldTypeCount);
    static const std::int32_t collation = LongestCatalogueName(nxSystemLocales());
    static const std::int32_t characterSet = LongestCatalogueName(nxSystemCodePages());
    const std::int32_t alias = std::max<std::int32_t>(1, static_cast<std::int32_t>(Utf8ToUtf16(Alias).size()));
    struct C {
      TnxFieldType T;
      std::int32_t S;
      const char* N;
    } cols[] = {{nxtWord32, 4, "TABLE_INDEX"}, {nxtWideString, longest, "TABLE_NAME"}, {nxtWord32, 4, "FIELD_INDEX"},
                {nxtWideString, 128, "FIELD_NAME"}, {nxtWideString, sqlType, "FIELD_TYPE_SQL"},
                {nxtWideString, engineType, "FIELD_TYPE_VIZER"}, {nxtWord32, 4, "FIELD_LENGTH"}, {nxtWord32, 4, "FIELD_UNITS"},
                {nxtWord32, 4, "FIELD_DECIMALS"}, {nxtWord32, 4, "FIELD_OFFSET"}, {nxtBoolean, 1, "FIELD_REQUIRED"},
                {nxtWideString, 128, "FIELD_DESC"}, {nxtBoolean, 1, "FIELD_HASDEFAULT"}, {nxtWord32, 4, "FIELD_LOCALE"},
                {nxtWideString, collation, "FIELD_COLLATION"}, {nxtWord32, 4, "FIELD_CODEPAGE"},
                {nxtWideString, characterSet, "FIELD_CHARACTERSET"}, {nxtWideString, alias, "FIELD_DATABASEALIAS"},
                {nxtWideString, 128, "FIELD_DEFAULTVALUE"}, {nxtBoolean, 1, "IGNORE_KANA_TYPE"},
                {nxtBoolean, 1, "IGNORE_NONSPACE"}, {nxtBoolean, 1, "IGNORE_SYMBOLS"}, {nxtBoolean, 1, "IGNORE_WIDTH"},
                {nxtBoolean, 1, "USE_STRING_SORT"}, {nxtWideString, 6, "LOCALE_DEFINED_AT"}};
    static_assert(sizeof cols / sizeof cols[0] == kColumns);
    for (const C& c : cols) AddColumn(c.T, c.S, c.N);
  }
  bool First() override {
    Nulled = false;
    RecID = 0;
    dtTableIndex = 0;
    if (dtTableList.empty()) return false;
    FieldIx = 0;
    if (Dictionary() && Dictionary()->FieldsDescriptor()->FieldCount() > 0) return true;
    return MoveOn();
  }
  bool Next() override {
    TnxDataDictionary* d = Dictionary();
    if (d && FieldIx < d->FieldsDescriptor()->FieldCount() - 1) {
      ++FieldIx;
      ++RecID;
      return true;
    }
    if (!MoveOn()) return false;
    ++RecID;
    return true;
  }
  bool MoveOn() {
    while (dtTableIndex < TableListCount() - 1) {
      ++dtTableIndex;
      FieldIx = 0;
      if (Dictionary() && Dictionary()->FieldsDescriptor()->FieldCount() > 0) return true;
    }
    return false;
  }
  TVariant InnerGetValue(std::int32_t col) override {
    TnxSqlDicValue v;
    InnerValue(col, v);
    return v.AsVariant();
  }
  bool InnerValue(std::int32_t col, TnxSqlDicValue& aValue) override {
    aValue.Kind = TnxSqlDicValue::dvNull;
    TnxDataDictionary* d = Dictionary();
    if (!d) return true;
    // A query reads every column of a row, and twelve of them ask the field's locale, which is
    // looked for up the dictionary: it is found once per row.
    if (Row.Dictionary != d || Row.Table != dtTableIndex || Row.Field != FieldIx) {
      Row.Dictionary = d;
      Row.Table = dtTableIndex;
      Row.Field = FieldIx;
      Row.Descriptor = d->FieldsDescriptor()->FieldDescriptor(FieldIx);
      Row.LocaleDone = false;
    }
    Compute(col, aValue);
    return true;
  }
  std::int32_t FieldIx = 0;

private:
  static constexpr std::int32_t kColumns = 25;

  TnxLocaleDescriptor* RowLocale(TnxFieldDescriptor* f) {
    if (!Row.LocaleDone) {
      // A field without a locale of its own uses the one its table inherits, the same for every
      // such field of the dictionary: it is looked for once per dictionary.
      if (f->LocaleDescriptor()) {
        Row.Locale = f->UsedLocaleDescriptor();
      } else {
        if (Inherited.Dictionary != Row.Dictionary) {
          Inherited.Dictionary = Row.Dictionary;
          Inherited.Locale = f->UsedLocaleDescriptor();
        }
        Row.Locale = Inherited.Locale;
      }
      Row.LocaleDone = true;
    }
    return Row.Locale;
  }
  // The SQL name of the last type shown: most columns share a few types.
  const std::string& TypeName(TnxFieldType aType, std::int32_t aDecimals) {
    if (!TypeNameKnown || aType != LastType || aDecimals != LastDecimals) {
      LastTypeName = SqlTypeName(aType, aDecimals);
      LastType = aType;
      LastDecimals = aDecimals;
      TypeNameKnown = true;
    }
    return LastTypeName;
  }

  // The names of the last locale and code page shown: the fields of a table mostly share them,
  // and the catalogues are searched name by name.
  const std::string& LocaleName(std::uint32_t aLocale) {
    if (!LocaleNameKnown || aLocale != LastLocale) {
      LastLocaleName = nxLocaleToName(static_cast<std::int32_t>(aLocale));
      LastLocale = aLocale;
      LocaleNameKnown = true;
    }
    return LastLocaleName;
  }
  const std::string& CodePageName(std::uint32_t aCodePage) {
    if (!CodePageNameKnown || aCodePage != LastCodePage) {
      LastCodePageName = nxCodePageToName(static_cast<std::int32_t>(aCodePage));
      LastCodePage = aCodePage;
      CodePageNameKnown = true;
    }
    return LastCodePageName;
  }

  void Compute(std::int32_t col, TnxSqlDicValue& v) {
    TnxFieldDescriptor* f = Row.Descriptor;
    // Only the locale's columns look for it (the default value and the alias do not).
    TnxLocaleDescriptor* loc = (col >= 13 && col <= 16) || (col >= 19 && col <= 23) ? RowLocale(f) : nullptr;
    auto logical = [&](bool aValue) {
      if (loc) v.SetBoolean(aValue);
    };
    switch (col) {
      case 0: v.SetCardinal(static_cast<std::uint32_t>(GetTableIndex())); return;
      // The list's name stands while the position does.
      case 1: v.SetText(dtTableList[static_cast<std::size_t>(dtTableIndex)].Name); return;
      case 2: v.SetCardinal(static_cast<std::uint32_t>(FieldIx)); return;
      case 3: v.SetText(f->Name()); return;
      case 4: v.SetText(TypeName(f->FieldType(), f->DecPl())); return;
      case 5: v.SetText(EngineTypeNames[f->FieldType()]); return;
      case 6: v.SetCardinal(static_cast<std::uint32_t>(f->Length())); return;
      case 7: v.SetCardinal(static_cast<std::uint32_t>(f->Units())); return;
      case 8: v.SetCardinal(static_cast<std::uint32_t>(f->DecPl())); return;
      case 9: v.SetCardinal(static_cast<std::uint32_t>(f->Offset())); return;
      case 10: v.SetBoolean(f->Required()); return;
      case 11:
        if (f->Desc().empty()) v.SetText(std::string_view());
        else v.SetOwnText(Cut128(f->Desc()));
        return;
      case 12: v.SetBoolean(f->DefaultValue() != nullptr); return;
      case 13: v.SetCardinal(loc ? loc->Locale() : 0u); return;
      case 14: v.SetText(loc ? std::string_view(LocaleName(loc->Locale())) : std::string_view("<Default>")); return;
      case 15: v.SetCardinal(loc ? loc->StorageCodepage() : 0u); return;
      case 16: v.SetText(loc ? std::string_view(CodePageName(loc->StorageCodepage())) : std::string_view("<Default>")); return;
      case 17: v.SetText(Alias); return;
      case 18:
        if (f->DefaultValue()) v.SetOwnText(DefaultValueText(f));
        return;
      case 19: logical(loc && loc->IgnoreKanaType()); return;
      case 20: logical(loc && loc->IgnoreNonSpace()); return;
      case 21: logical(loc && loc->IgnoreSymbols()); return;
      case 22: logical(loc && loc->IgnoreWidth()); return;
      case 23: logical(loc && loc->UseStringSort()); return;
      default: v.SetText(f->LocaleDescriptor() ? "COLUMN" : "TABLE"); return;
    }
  }

  // The row whose field's locale is known.
  struct TRow {
    TnxDataDictionary* Dictionary = nullptr;
    std::int32_t Table = -1, Field = -1;
    TnxFieldDescriptor* Descriptor = nullptr;
    bool LocaleDone = false;
    TnxLocaleDescriptor* Locale = nullptr;
  } Row;
  // The locale the fields without one of their own use, for the dictionary it was found in.
  struct TInherited {
    TnxDataDictionary* Dictionary = nullptr;
    TnxLocaleDescriptor* Locale = nullptr;
  } Inherited;
  bool TypeNameKnown = false;
  TnxFieldType LastType = nxtBoolean;
  std::int32_t LastDecimals = 0;
  std::string LastTypeName;
  std::string Alias;
  bool LocaleNameKnown = false, CodePageNameKnown = false;
  std::uint32_t LastLocale = 0, LastCodePage = 0;
  std::string LastLocaleName, LastCodePageName;
};

// ---- #INDICES / #INDEXES and #INDEXFIELDS -----------------------------------------------------------

class TnxSqlDicTableIndices : public TnxSqlDicTable {
public:
  TnxSqlDicTableIndices(TnxObject* o, TnxSqlDatabaseProxy* d, const std::string& aName) : TnxSqlDicTable(o, d, aName) {
    LoadTableList();
    struct C {
      TnxFieldType T;
      std::int32_t S;
      const char* N;
    } cols[] = {{nxtWord32, 4, "TABLE_INDEX"}, {nxtWideString, 128, "TABLE_NAME"}, {nxtWord32, 4, "INDEX_INDEX"},
                {nxtWideString, 128, "INDEX_NAME"}, {nxtWideString, 20, "INDEX_ALLOWSDUPS"},
                {nxtWord32, 4, "INDEX_FILENUMBER"}, {nxtWideString, 128, "INDEX_ENGINE"},
                {nxtWideString, 128, "INDEX_KEYDESCRIPTOR"}, {nxtWideString, 128, "INDEX_DATABASEALIAS"},
                {nxtBoolean, 1, "INDEX_ISDEFAULT"}, {nxtWideString, 128, "CONSTRAINT_NAME"}};
    for (const C& c : cols) AddColumn(c.T, c.S, c.N);
  }
  std::int32_t Count() {
    TnxDataDictionary* d = Dictionary();
    return d && d->IndicesDescriptor() ? d->IndicesDescriptor()->IndexCount() : 0;
  }
  bool Forward() {
    while (dtTableIndex < TableListCount() - 1) {
      ++dtTableIndex;
      if (Count() > 0) {
        IndexIndex = 0;
        return true;
      }
    }
    return false;
  }
  bool First() override {
    Nulled = false;
    RecID = 0;
    dtTableIndex = -1;
    return Forward();
  }
  bool Next() override {
    if (IndexIndex < Count() - 1) {
      ++IndexIndex;
      ++RecID;
      return true;
    }
    if (!Forward()) return false;
    ++RecID;
    return true;
  }
  TVariant InnerGetValue(std::int32_t col) override {
    TnxDataDictionary* d = Dictionary();
    if (!d || !d->IndicesDescriptor()) return TVariant::Null();
    TnxMainIndicesDescriptor* ind = d->IndicesDescriptor();
    TnxIndexDescriptor* idx = ind->IndexDescriptor(IndexIndex);
    switch (col) {
      case 0: return U32(static_cast<std::uint32_t>(dtTableIndex));
      case 1: return TVariant(CurrentTableName());
      case 2: return U32(static_cast<std::uint32_t>(IndexIndex));
      case 3: return TVariant(idx->Name());
      case 4: return TVariant(DupsText(idx->Dups()));
      case 5: return U32(static_cast<std::uint32_t>(idx->FileNumber()));
      case 6: return TVariant(idx->IndexEngine());
      case 7: return TVariant(idx->KeyDescriptor() ? idx->KeyDescriptor()->ClassName() : std::string());
      case 8: return TVariant(Cut128(DatabaseAlias()));
      case 9: return TVariant(IndexIndex == ind->DefaultIndex());
      default: return TVariant(idx->ConstraintName());
    }
  }
  std::int32_t IndexIndex = 0;
};

class TnxSqlDicTableIndexFields : public TnxSqlDicTable {
public:
  TnxSqlDicTableIndexFields(TnxObject* o, TnxSqlDatabaseProxy* d) : TnxSqlDicTable(o, d, "#INDEXFIELDS") {
    LoadTableList();
    struct C {
      TnxFieldType T;
      std::int32_t S;
      const char* N;
    } cols[] = {{nxtWord32, 4, "TABLE_INDEX"}, {nxtWideString, 128, "TABLE_NAME"}, {nxtWord32, 4, "INDEX_INDEX"},
                {nxtWideString, 128, "INDEX_NAME"}, {nxtWord32, 4, "SEGMENT_INDEX"},
                {nxtWideString, 128, "SEGMENT_FIELD"}, {nxtBoolean, 1, "SEGMENT_ASCENDING"},
                {nxtWideString, 24, "SEGMENT_NULLBEHAVIOR"}, {nxtBoolean, 1, "SEGMENT_IGNORECASE"},
                {nxtWord32, 4, "LOCALE"}, {nxtWideString, 128, "COLLATION"}, {nxtBoolean, 1, "IGNORE_KANA_TYPE"},
                {nxtBoolean, 1, "IGNORE_NONSPACE"}, {nxtBoolean, 1, "IGNORE_SYMBOLS"}, {nxtBoolean, 1, "IGNORE_WIDTH"},
                {nxtBoolean, 1, "USE_STRING_SORT"}, {nxtWideString, 12, "LOCALE_DEFINED_AT"}};
    for (const C& c : cols) AddColumn(c.T, c.S, c.N);
  }
  TnxIndexDescriptor* CurrentIndex() {
    TnxDataDictionary* d = Dictionary();
    if (!d || !d->IndicesDescriptor() || IndexIndex >= d->IndicesDescriptor()->IndexCount()) return nullptr;
    return d->IndicesDescriptor()->IndexDescriptor(IndexIndex);
  }
  TnxCompKeyDescriptor* CurrentKey() {
    TnxIndexDescriptor* i = CurrentIndex();
    return i ? dynamic_cast<TnxCompKeyDescriptor*>(i->KeyDescriptor()) : nullptr;
  }
  bool NextSegment() {
    TnxCompKeyDescriptor* k = CurrentKey();
    if (k && SegmentIndex < k->KeyFieldCount() - 1) {
      ++SegmentIndex;
      return true;
    }
    TnxDataDictionary* d = Dictionary();
    if (d && d->IndicesDescriptor() && IndexIndex < d->IndicesDescriptor()->IndexCount() - 1) {
      ++IndexIndex;
      SegmentIndex = 0;
      return true;
    }
    while (dtTableIndex < TableListCount() - 1) {
      ++dtTableIndex;
      TnxDataDictionary* n = Dictionary();
      if (n && n->IndicesDescriptor() && n->IndicesDescriptor()->IndexCount() > 0) {
        IndexIndex = 0;
        SegmentIndex = 0;
        return true;
      }
    }
    return false;
  }
  bool First() override {
    Nulled = false;
    RecID = 0;
    IndexIndex = 0;
    dtTableIndex = 0;
    SegmentIndex = 0;
    if (dtTableList.empty()) return false;
    while (!CurrentKey() || CurrentKey()->KeyFieldCount() == 0)
      if (!NextSegment()) return false;
    return true;
  }
  bool Next() override {
    do {
      if (!NextSegment()) return false;
    } while (!CurrentKey() || SegmentIndex >= CurrentKey()->KeyFieldCount());
    ++RecID;
    return true;
  }
  TVariant InnerGetValue(std::int32_t col) override {
    TnxCompKeyDescriptor* k = CurrentKey();
    if (!k) return TVariant::Null();
    TnxKeyFieldDescriptor* kf = k->ckdGetKeyField(SegmentIndex);
    TnxLocaleDescriptor* loc = col >= 9 ? kf->UsedLocaleDescriptor() : nullptr;
    auto* tk = dynamic_cast<TnxTextKeyFieldDescriptor*>(kf);
    switch (col) {
      case 0: return U32(static_cast<std::uint32_t>(GetTableIndex()));
      case 1: return TVariant(CurrentTableName());
      case 2: return U32(static_cast<std::uint32_t>(IndexIndex));
      case 3: return TVariant(CurrentIndex()->Name());
      case 4: return U32(static_cast<std::uint32_t>(SegmentIndex));
      case 5: return kf->Field() ? TVariant(kf->Field()->Name()) : TVariant::Null();
      case 6: return TVariant(kf->Ascend());
      case 7: return TVariant(NullBehaviourText(kf->NullBehaviour()));
      case 8: return TVariant(tk ? tk->IgnoreCase() : false);
      case 9: return loc ? U32(loc->Locale()) : TVariant::Null();
      case 10: return loc ? TVariant(nxLocaleToName(static_cast<std::int32_t>(loc->Locale()))) : TVariant::Null();
      case 11: return loc ? TVariant(loc->IgnoreKanaType()) : TVariant::Null();
      case 12: return loc ? TVariant(loc->IgnoreNonSpace()) : TVariant::Null();
      case 13: return loc ? TVariant(loc->IgnoreSymbols()) : TVariant::Null();
      case 14: return loc ? TVariant(loc->IgnoreWidth()) : TVariant::Null();
      case 15: return loc ? TVariant(loc->UseStringSort()) : TVariant::Null();
      default:
        if (!loc) return TVariant::Null();
        return TVariant(std::string(tk && tk->LocaleDescriptor() == loc ? "INDEXSEGMENT" : "OTHER"));
    }
  }
  std::int32_t IndexIndex = 0, SegmentIndex = 0;
};

// ---- #FILES -----------------------------------------------------------------------------------------------

class TnxSqlDicTableFiles : public TnxSqlDicTable {
public:
  TnxSqlDicTableFiles(TnxObject* o, TnxSqlDatabaseProxy* d) : TnxSqlDicTable(o, d, "#FILES") {
    LoadTableList();
    AddColumn(nxtWord32, 4, "TABLE_INDEX");
    AddColumn(nxtWideString, 128, "TABLE_NAME");
    AddColumn(nxtWord32, 4, "FILE_INDEX");
    AddColumn(nxtWideString, 3, "FILE_EXTENSION");
    AddColumn(nxtWord32, 4, "FILE_BLOCKSIZE");
  }
  bool First() override {
    Nulled = false;
    RecID = 0;
    dtTableIndex = 0;
    if (dtTableList.empty()) return false;
    FileIndex = 0;
    if (Dictionary()) return true;
    return MoveOn();
  }
  bool MoveOn() {
    while (dtTableIndex < TableListCount() - 1) {
      ++dtTableIndex;
      FileIndex = 0;
      if (Dictionary()) return true;
    }
    return false;
  }
  bool Next() override {
    TnxDataDictionary* d = Dictionary();
    if (d && FileIndex < d->FilesDescriptor()->FileCount() - 1) {
      ++FileIndex;
      ++RecID;
      return true;
    }
    if (!MoveOn()) return false;
    ++RecID;
    return true;
  }
  TVariant InnerGetValue(std::int32_t col) override {
    TnxDataDictionary* d = Dictionary();
    if (!d) return TVariant::Null();
    TnxFileDescriptor* f = d->FilesDescriptor()->FileDescriptor(FileIndex);
    switch (col) {
      case 0: return U32(static_cast<std::uint32_t>(GetTableIndex()));
      case 1: return TVariant(CurrentTableName());
      case 2: return U32(static_cast<std::uint32_t>(FileIndex));
      case 3: {
        if (FileIndex != 0) return TVariant(f->Extension());
        TnxSqlAbstractDatabase* db = FDataBase->ServerDatabase();
        auto* engine = db && db->Session() ? dynamic_cast<TnxServerEngine*>(db->Session()->ServerEngine()) : nullptr;
        return TVariant(engine ? engine->TableExtension() : f->Extension());
      }
      default: return U32(f->BlockSizeBytes());
    }
  }
  std::int32_t FileIndex = 0;
};

// ---- #CHECK_CONSTRAINTS and #REFERENCES --------------------------------------------------------------

// A walk over per-table lists built from each table's dictionary.
template <class Item>
class TnxSqlDicTableListWalk : public TnxSqlDicTable {
public:
  using TnxSqlDicTable::TnxSqlDicTable;
  virtual void LoadList() = 0;
  // Moves to the next table with a non-empty list and to its first item.
  virtual bool SeekTable() {
    while (dtTableIndex < TableListCount() - 1) {
      ++dtTableIndex;
      LoadList();
      if (!List.empty()) {
        Pos = 0;
        return true;
      }
    }
    return false;
  }
  bool First() override {
    Nulled = false;
    RecID = 0;
    dtTableIndex = -1;
    if (dtTableList.empty()) return false;
    return SeekTable();
  }
  bool Next() override {
    if (Pos < static_cast<std::int32_t>(List.size()) - 1) {
      ++Pos;
      ++RecID;
      return true;
    }
    if (!SeekTable()) return false;
    ++RecID;
    return true;
  }
  std::vector<Item*> List;
  std::int32_t Pos = 0;
};

class TnxSqlDicTableChecks : public TnxSqlDicTableListWalk<TnxSqlCheckValidationDescriptor> {
public:
  TnxSqlDicTableChecks(TnxObject* o, TnxSqlDatabaseProxy* d) : TnxSqlDicTableListWalk(o, d, "#CHECK_CONSTRAINTS") {
    LoadTableList();
    AddColumn(nxtWideString, 128, "CHECK_CONSTRAINT_NAME");
    AddColumn(nxtWideString, 128, "CHECK_CONSTRAINT_TABLE_NAME");
    AddColumn(nxtBlobWideMemo, 0, "CHECK_CONSTRAINT_CHECK_CLAUSE");
    AddColumn(nxtWideString, 128, "CHECK_CONSTRAINT_DATABASEALIAS");
  }
  void LoadList() override {
    List.clear();
    TnxDataDictionary* d = Dictionary();
    TnxFieldsValidationsDescriptor* v = d ? d->FieldsDescriptor()->Validations() : nullptr;
    for (std::int32_t i = 0; v && i < v->ValidationCount(); ++i)
      if (auto* c = dynamic_cast<TnxSqlCheckValidationDescriptor*>(v->ValidationDescriptor(i))) List.push_back(c);
  }
  TVariant InnerGetValue(std::int32_t col) override {
    if (Pos >= static_cast<std::int32_t>(List.size())) return TVariant::Null();
    TnxSqlCheckValidationDescriptor* c = List[static_cast<std::size_t>(Pos)];
    switch (col) {
      case 0: return TVariant(c->Name());
      case 1: return TVariant(CurrentTableName());
      case 2: {
        std::string t = Utf16ToUtf8(c->Constraint());
        std::size_t b = t.find_first_not_of(' '), e = t.find_last_not_of(' ');
        return TVariant(b == std::string::npos ? std::string() : t.substr(b, e - b + 1));
      }
      default: return TVariant(Cut128(DatabaseAlias()));
    }
  }
};

class TnxSqlDicTableReferences : public TnxSqlDicTableListWalk<TnxRefIntegrityDescriptor> {
public:
  TnxSqlDicTableReferences(TnxObject* o, TnxSqlDatabaseProxy* d) : TnxSqlDicTableListWalk(o, d, "#REFERENCES") {
    LoadTableList();
    AddColumn(nxtWideString, 128, "REFERENCING_TABLE");
    AddColumn(nxtInt32, 4, "REFERENCE_COUNT");
    AddColumn(nxtWideString, 128, "TABLE_SCHEMA");
  }
  void LoadList() override {
    List.clear();
    TnxDataDictionary* d = Dictionary();
    TnxCustomDescsDescriptor* c = d ? d->CustomDescsDescriptor() : nullptr;
    for (std::int32_t i = 0; c && i < c->CustomCount(); ++i)
      if (auto* r = dynamic_cast<TnxRefIntegrityDescriptor*>(c->CustomDescriptor(i))) List.push_back(r);
  }
  TVariant InnerGetValue(std::int32_t col) override {
    if (Pos >= static_cast<std::int32_t>(List.size())) return TVariant::Null();
    switch (col) {
      case 0: return TVariant(CurrentTableName());
      case 1: return TVariant(List[static_cast<std::size_t>(Pos)]->ReferenceCount());
      default: return TVariant(Cut128(DatabaseAlias()));
    }
  }
};

// ---- Foreign keys ---------------------------------------------------------------------------------------

bool IsFKAction(TnxBaseActionDescriptor* a) {
  return dynamic_cast<TnxCascadeDeleteActionDescriptor*>(a) || dynamic_cast<TnxClearDeleteActionDescriptor*>(a) ||
         dynamic_cast<TnxSetDefaultDeleteActionDescriptor*>(a) || dynamic_cast<TnxBlockDeleteActionDescriptor*>(a) ||
         dynamic_cast<TnxCascadeModifyActionDescriptor*>(a) || dynamic_cast<TnxClearModifyActionDescriptor*>(a) ||
         dynamic_cast<TnxSetDefaultModifyActionDescriptor*>(a) || dynamic_cast<TnxBlockModifyActionDescriptor*>(a);
}

class TnxSqlDicTableForeignKeys : public TnxSqlDicTableListWalk<TnxReferenceDescriptor> {
public:
  TnxSqlDicTableForeignKeys(TnxObject* o, TnxSqlDatabaseProxy* d, const std::string& aName, bool aAllColumns)
      : TnxSqlDicTableListWalk(o, d, aName) {
    LoadTableList();
    AddColumn(nxtWideString, 128, "FK_CONSTRAINT_TABLE_NAME", 1);
    AddColumn(nxtWideString, 128, "FK_CONSTRAINT_NAME", 0);
    if (!aAllColumns) return;
    AddColumn(nxtWideString, 128, "FK_CONSTRAINT_REFERENCES_TABLE_NAME", 2);
    AddColumn(nxtWideString, 128, "FK_CONSTRAINT_REFERENCES_CONSTRAINT_NAME", 3);
    AddColumn(nxtWideString, 128, "FK_CONSTRAINT_UPDATE_RULE", 4);
    AddColumn(nxtWideString, 128, "FK_CONSTRAINT_DELETE_RULE", 5);
  }
  void LoadList() override {
    List.clear();
    TnxDataDictionary* d = Dictionary();
    TnxRefIntegrityDescriptor* ri = d ? nxFindRefIntegrityDescriptor(d) : nullptr;
    for (std::int32_t i = 0; ri && i < ri->ReferenceCount(); ++i) {
      TnxReferenceDescriptor* r = ri->Reference(i);
      for (std::int32_t a = 0; a < r->ActionCount(); ++a)
        if (IsFKAction(r->Action(a))) {
          List.push_back(r);
          break;
        }
    }
  }
  TnxReferenceDescriptor* Ref() {
    return Pos < static_cast<std::int32_t>(List.size()) ? List[static_cast<std::size_t>(Pos)] : nullptr;
  }
  // The index of the referencing table that the reference names.
  TnxIndexDescriptor* DetailIndex(TnxReferenceDescriptor* r) {
    TnxDataDictionary* dd = DictionaryOf(r->TargetCursor()->ReferencedTableName());
    TnxMainIndicesDescriptor* ind = dd ? dd->IndicesDescriptor() : nullptr;
    return ind ? ind->GetDescriptorFromName(r->TargetIndex()) : nullptr;
  }
  static TVariant RuleText(TnxReferenceDescriptor* r, bool aModify) {
    for (std::int32_t a = 0; a < r->ActionCount(); ++a) {
      TnxBaseActionDescriptor* x = r->Action(a);
      if (aModify) {
        if (dynamic_cast<TnxCascadeModifyActionDescriptor*>(x)) return TVariant(std::string("CASCADE"));
        if (dynamic_cast<TnxClearModifyActionDescriptor*>(x)) return TVariant(std::string("SET NULL"));
        if (dynamic_cast<TnxSetDefaultModifyActionDescriptor*>(x)) return TVariant(std::string("SET DEFAULT"));
        if (dynamic_cast<TnxBlockModifyActionDescriptor*>(x)) return TVariant(std::string("RESTRICT"));
      } else {
        if (dynamic_cast<TnxCascadeDeleteActionDescriptor*>(x)) return TVariant(std::string("CASCADE"));
        if (dynamic_cast<TnxClearDeleteActionDescriptor*>(x)) return TVariant(std::string("SET NULL"));
        if (dynamic_cast<TnxSetDefaultDeleteActionDescriptor*>(x)) return TVariant(std::string("SET DEFAULT"));
        if (dynamic_cast<TnxBlockDeleteActionDescriptor*>(x)) return TVariant(std::string("RESTRICT"));
      }
    }
    return TVariant::Null();
  }
  TVariant InnerGetValue(std::int32_t col) override {
    TnxReferenceDescriptor* r = Ref();
    if (!r) return TVariant::Null();
    switch (col) {
      case 1: return TVariant(r->TargetCursor()->ReferencedTableName());
      case 0: {
        TnxIndexDescriptor* idx = DetailIndex(r);
        if (!idx) return TVariant::Null();
        return TVariant(idx->ConstraintName().empty() ? idx->Name() : idx->ConstraintName());
      }
      case 2: return TVariant(CurrentTableName());
      case 3: {
        TnxDataDictionary* d = Dictionary();
        TnxMainIndicesDescriptor* ind = d ? d->IndicesDescriptor() : nullptr;
        for (std::int32_t i = 0; ind && i < ind->IndexCount(); ++i) {
          TnxIndexDescriptor* idx = ind->IndexDescriptor(i);
          auto* key = dynamic_cast<TnxCompKeyDescriptor*>(idx->KeyDescriptor());
          if (idx->Dups() == idAll || !key || key->KeyFieldCount() != r->SourceCount()) continue;
          bool same = true;
          for (std::int32_t k = 0; k < r->SourceCount() && same; ++k) {
            auto* fs = dynamic_cast<TnxFieldSourceDescriptor*>(r->Source(k));
            same = fs && fs->FieldNumber() == key->ckdGetKeyField(k)->FieldNumber();
          }
          if (same) return TVariant(idx->ConstraintName().empty() ? idx->Name() : idx->ConstraintName());
        }
        return TVariant::Null();
      }
      case 4: return RuleText(r, true);
      case 5: return RuleText(r, false);
      default: return TVariant::Null();
    }
  }
};

class TnxSqlDicTableForeignKeysColumns : public TnxSqlDicTableForeignKeys {
public:
  TnxSqlDicTableForeignKeysColumns(TnxObject* o, TnxSqlDatabaseProxy* d, const std::string& aName, bool aReferencing)
      : TnxSqlDicTableForeignKeys(o, d, aName, false), FReferencing(aReferencing) {
    std::string prefix = aReferencing ? "FK_CONSTRAINT_REFERENCING_COLUMNS" : "FK_CONSTRAINT_REFERENCED_COLUMNS";
    AddColumn(nxtInt32, 0, prefix + "_INDEX", 6);
    AddColumn(nxtWideString, 128, prefix + "_NAME", 7);
  }
  void LoadColumns() {
    Columns.clear();
    TnxReferenceDescriptor* r = Ref();
    if (!r) return;
    if (FReferencing) {
      TnxIndexDescriptor* idx = DetailIndex(r);
      auto* key = idx ? dynamic_cast<TnxCompKeyDescriptor*>(idx->KeyDescriptor()) : nullptr;
      for (std::int32_t k = 0; key && k < key->KeyFieldCount(); ++k) {
        TnxFieldDescriptor* f = key->ckdGetKeyField(k)->Field();
        Columns.push_back(f ? f->Name() : std::string());
      }
    } else {
      for (std::int32_t k = 0; k < r->SourceCount(); ++k) {
        auto* fs = dynamic_cast<TnxFieldSourceDescriptor*>(r->Source(k));
        TnxFieldDescriptor* f = fs ? fs->Field() : nullptr;
        Columns.push_back(f ? f->Name() : std::string());
      }
    }
  }
  bool SeekTable() override {
    while (TnxSqlDicTableForeignKeys::SeekTable()) {
      for (;;) {
        LoadColumns();
        if (!Columns.empty()) {
          ColumnIndex = 0;
          return true;
        }
        if (Pos >= static_cast<std::int32_t>(List.size()) - 1) break;
        ++Pos;
      }
    }
    return false;
  }
  bool Next() override {
    if (ColumnIndex < static_cast<std::int32_t>(Columns.size()) - 1) {
      ++ColumnIndex;
      ++RecID;
      return true;
    }
    for (;;) {
      std::int32_t table = dtTableIndex;
      if (!TnxSqlDicTableForeignKeys::Next()) return false;
      if (dtTableIndex != table) {
        ColumnIndex = 0;
        return true;  // the columns of the new table's first key are loaded
      }
      LoadColumns();
      if (!Columns.empty()) {
        ColumnIndex = 0;
        return true;
      }
    }
  }
  TVariant InnerGetValue(std::int32_t col) override {
    if (col == 6) return TVariant(ColumnIndex);
    if (col == 7)
      return ColumnIndex < static_cast<std::int32_t>(Columns.size()) ? TVariant(Columns[static_cast<std::size_t>(ColumnIndex)])
                                                                      : TVariant::Null();
    return TnxSqlDicTableForeignKeys::InnerGetValue(col);
  }
  bool FReferencing;
  std::vector<std::string> Columns;
  std::int32_t ColumnIndex = 0;
};

// ---- #FUNCTIONS, #PROCEDURES, #VIEWS ----------------------------------------------------------------

class TnxSqlDicTableRoutines : public TnxSqlDicTable {
public:
  TnxSqlDicTableRoutines(TnxObject* o, TnxSqlDatabaseProxy* d, const std::string& aName, TnxSqlPSMKind aKind,
                         const std::string& aWord)
      : TnxSqlDicTable(o, d, aName), FKind(aKind) {
    LoadTableList();
    AddColumn(nxtWord32, 4, aWord + "_INDEX");
    AddColumn(nxtWideString, 128, aWord + "_NAME");
    AddColumn(nxtWideString, 128, aWord + "_DESCRIPTION");
    AddColumn(nxtBlobWideMemo, 0, aWord + "_SOURCE");
    if (aKind == pkView) AddColumn(nxtWideString, 128, "TABLE_SCHEMA");
  }
  bool First() override {
    Nulled = false;
    RecID = RecIX = 0;
    TnxSqlPSMDictionary* dic = FDataBase->PsmDictionary();
    TnxSqlPSMDictionary::TGuard guard(dic);
    Names = dic->List(FKind);
    return !Names.empty();
  }
  bool Next() override {
    if (RecIX >= static_cast<std::int32_t>(Names.size()) - 1) return false;
    ++RecIX;
    ++RecID;
    return true;
  }
  TVariant InnerGetValue(std::int32_t col) override {
    if (RecIX >= static_cast<std::int32_t>(Names.size())) return TVariant::Null();
    const std::string& name = Names[static_cast<std::size_t>(RecIX)];
    switch (col) {
      case 0: return TVariant(static_cast<std::uint32_t>(RecIX));
      case 1: return TVariant(Cut128(name));
      case 4: return TVariant(Cut128(DatabaseAlias()));
      default: {
        TnxSqlPSMDictionary* dic = FDataBase->PsmDictionary();
        TnxSqlPSMDictionary::TGuard guard(dic);
        std::string desc, src;
        bool found = dic->QueryInfo(FKind, name, desc, src);
        if (col == 2) return TVariant(found ? Cut128(desc) : std::string());
        return found ? TVariant(src) : TVariant::Null();
      }
    }
  }
  TnxSqlPSMKind FKind;
  std::vector<std::string> Names;
  std::int32_t RecIX = 0;
};

// ---- #TRIGGERS, #PROCEDURE_ARGUMENTS, #FUNCTION_ARGUMENTS, #ASSEMBLIES, #ASSEMBLYFUNCTIONS -----------

std::mutex& StoredRoutineReaderLock() {
  static std::mutex m;
  return m;
}
TnxSqlStoredRoutineReader& StoredRoutineReaderSlot() {
  static TnxSqlStoredRoutineReader r;
  return r;
}
TnxSqlStoredRoutineReader StoredRoutineReader() {
  std::lock_guard<std::mutex> g(StoredRoutineReaderLock());
  return StoredRoutineReaderSlot();
}

// A table whose rows are read at First, all at once under the dictionary's lock, and then walked.
class TnxSqlDicTableRowList : public TnxSqlDicTable {
public:
  using TnxSqlDicTable::TnxSqlDicTable;
  bool First() override {
    Nulled = false;
    RecID = RecIX = 0;
    Rows.clear();
    Collect(Rows);
    return !Rows.empty();
  }
  bool Next() override {
    if (RecIX >= static_cast<std::int32_t>(Rows.size()) - 1) return false;
    ++RecIX;
    ++RecID;
    return true;
  }
  TVariant InnerGetValue(std::int32_t col) override {
    if (RecIX >= static_cast<std::int32_t>(Rows.size())) return TVariant::Null();
    const std::vector<TVariant>& r = Rows[static_cast<std::size_t>(RecIX)];
    return col >= 0 && col < static_cast<std::int32_t>(r.size()) ? r[static_cast<std::size_t>(col)] : TVariant::Null();
  }

protected:
  virtual void Collect(std::vector<std::vector<TVariant>>& aRows) = 0;
  // Runs aWork with the stored-routine dictionary locked.
  template <class F>
  void WithDictionary(F aWork) {
    TnxSqlPSMDictionary* dic = FDataBase->PsmDictionary();
    TnxSqlPSMDictionary::TGuard guard(dic);
    aWork(dic);
  }
  std::vector<std::vector<TVariant>> Rows;
  std::int32_t RecIX = 0;
};

TVariant DicTextOrNull(bool aHas, const std::string& aText) { return aHas ? TVariant(aText) : TVariant::Null(); }

class TnxSqlDicTableTriggers : public TnxSqlDicTableRowList {
public:
  TnxSqlDicTableTriggers(TnxObject* o, TnxSqlDatabaseProxy* d) : TnxSqlDicTableRowList(o, d, "#TRIGGERS") {
    LoadTableList();
    AddColumn(nxtWord32, 4, "TRIGGER_INDEX");
    for (const char* c : {"TRIGGER_NAME", "TRIGGER_TARGET", "TRIGGER_DESCRIPTION", "TRIGGER_DATABASEALIAS"})
      AddColumn(nxtWideString, 128, c);
    AddColumn(nxtBlobWideMemo, 0, "TRIGGER_SOURCE");
    AddColumn(nxtWideString, 0, "TRIGGER_CONDITION");
    AddColumn(nxtWideString, 0, "TRIGGER_FOR_UPDATE_OF_COLUMN_LIST");
    for (const char* c : {"TRIGGER_TIMING", "TRIGGER_EVENTS", "TRIGGER_NEW_REF", "TRIGGER_OLD_REF", "TRIGGER_FOR_EACH"})
      AddColumn(nxtWideString, 128, c);
  }
  void Collect(std::vector<std::vector<TVariant>>& aRows) override {
    const TnxSqlStoredRoutineReader reader = StoredRoutineReader();
    const std::string alias = Cut128(DatabaseAlias());
    WithDictionary([&](TnxSqlPSMDictionary* dic) {
      std::uint32_t index = 0;
      for (const std::string& name : dic->List(pkTrigger)) {
        std::string target, desc, src;
        const bool found = dic->TriggerQueryInfo(name, target, desc, src);
        TnxSqlTriggerRow t;
        if (reader.Trigger && found) t = reader.Trigger(dic, name);
        aRows.push_back({TVariant(index++), TVariant(Cut128(name)), TVariant(found ? Cut128(target) : std::string()),
                         TVariant(found ? Cut128(desc) : std::string()), TVariant(alias), DicTextOrNull(found, src),
                         DicTextOrNull(t.HasCondition, t.Condition), DicTextOrNull(t.HasColumns, t.Columns),
                         TVariant(t.Timing), TVariant(t.Events), TVariant(t.NewRef), TVariant(t.OldRef),
                         TVariant(std::string("ROW"))});
      }
    });
  }
};

class TnxSqlDicTableArguments : public TnxSqlDicTableRowList {
public:
  TnxSqlDicTableArguments(TnxObject* o, TnxSqlDatabaseProxy* d, const std::string& aName, TnxSqlPSMKind aKind,
                          const std::string& aWord)
      : TnxSqlDicTableRowList(o, d, aName), FKind(aKind) {
    LoadTableList();
    AddColumn(nxtWord32, 4, aWord + "_INDEX");
    AddColumn(nxtWideString, 128, aWord + "_NAME");
    AddColumn(nxtWord32, 4, aWord + "_ARGUMENT_INDEX");
    AddColumn(nxtWideString, 128, aWord + "_ARGUMENT_NAME");
    AddColumn(nxtWideString, 128, aWord + "_ARGUMENT_TYPE");
    AddColumn(nxtWideString, 128, aWord + "_ARGUMENT_KIND");
    AddColumn(nxtWord32, 4, aWord + "_ARGUMENT_UNITS");
    AddColumn(nxtWord32, 4, aWord + "_ARGUMENT_DECIMALS");
  }
  void Collect(std::vector<std::vector<TVariant>>& aRows) override {
    const TnxSqlStoredRoutineReader reader = StoredRoutineReader();
    if (!reader.Arguments) return;
    WithDictionary([&](TnxSqlPSMDictionary* dic) {
      std::uint32_t index = 0;
      for (const std::string& name : dic->List(FKind)) {
        std::uint32_t arg = 0;
        for (const TnxSqlRoutineArgumentRow& a : reader.Arguments(dic, FKind, name))
          aRows.push_back({TVariant(index), TVariant(Cut128(name)),
                           a.IsResult ? TVariant::Null() : TVariant(arg++), DicTextOrNull(!a.IsResult, a.Name),
                           TVariant(a.TypeName), TVariant(a.Kind), TVariant(static_cast<std::uint32_t>(a.Size)),
                           TVariant(static_cast<std::uint32_t>(a.Decimals))});
        ++index;
      }
    });
  }
  TnxSqlPSMKind FKind;
};

// The function libraries: the built-in functions and the database's stored routines. External
// libraries (assemblies) cannot be loaded here, so no other library is ever listed.
class TnxSqlDicTableAssemblies : public TnxSqlDicTableRowList {
public:
  TnxSqlDicTableAssemblies(TnxObject* o, TnxSqlDatabaseProxy* d, bool aFunctions)
      : TnxSqlDicTableRowList(o, d, aFunctions ? "#ASSEMBLYFUNCTIONS" : "#ASSEMBLIES"), FFunctions(aFunctions) {
    LoadTableList();
    AddColumn(nxtWord32, 4, "METATABLE_INDEX");
    AddColumn(nxtWideString, 128, "ASSEMBLY_NAME");
    if (aFunctions) {
      AddColumn(nxtWideString, 128, "ASSEMBLY_FUNCTION_NAME");
      AddColumn(nxtBoolean, 0, "ASSEMBLY_FUNCTION_ENABLED");
    } else {
      AddColumn(nxtWideString, 32, "ASSEMBLY_TYPE");
      AddColumn(nxtWideString, 1024, "ASSEMBLY_LOCATION");
      AddColumn(nxtBoolean, 0, "ASSEMBLY_UNLOADABLE");
    }
  }
  void Collect(std::vector<std::vector<TVariant>>& aRows) override {
    std::uint32_t index = 0;
    if (FFunctions) {
      for (const std::string& f : nxSqlBuiltinFunctionNames())
        aRows.push_back({TVariant(index++), TVariant(std::string("InternalStorage")), TVariant(Cut128(f)), TVariant(true)});
      return;
    }
    aRows.push_back({TVariant(index++), TVariant(std::string("InternalStorage")), TVariant(std::string("Internal")),
                     TVariant(std::string("Talvoka Core")), TVariant(false)});
    aRows.push_back({TVariant(index++), TVariant(std::string("StoredProcs")), TVariant(std::string("STORED PROCEDURES")),
                     TVariant(std::string("Stored Procedure Storage")), TVariant(false)});
  }
  bool FFunctions;
};

// ---- #SESSIONS_STATS and #CURRENT_SESSION_STATS -----------------------------------------------------

class TnxSqlDicSessionStats : public TnxSqlDicTable {
public:
  TnxSqlDicSessionStats(TnxObject* o, TnxSqlDatabaseProxy* d, const std::string& aName, bool aCurrentOnly)
      : TnxSqlDicTable(o, d, aName), FCurrentOnly(aCurrentOnly) {
    LoadTableList();
    AddColumn(nxtInt32, 0, "NUMBER");
    AddColumn(nxtDateTime, 0, "STARTED");
    AddColumn(nxtDateTime, 0, "CLOSED");
    AddColumn(nxtWideString, 256, "USERNAME");
    AddColumn(nxtWideString, 0, "CONNECTED_FROM");
    for (const char* n : {"EXECUTED_CALLS", "EXECUTED_QUERIES", "EXECUTED_FOR_MSEC", "EXECUTED_FOR_CYCLES",
                          "BLOCKS_READ", "BLOCKS_WRITTEN", "TRANSACTIONS_COMMIT", "TRANSACTIONS_ROLLBACK",
                          "TRANSACTIONS_NESTED_COMMIT", "TRANSACTIONS_NESTED_ROLLBACK", "TRANSACTIONS_DEADLOCK",
                          "TRANSACTIONS_CORRUPTED"})
      AddColumn(nxtInt64, 0, n);
  }
  void Take(TnxSessionStats* aStats) {
    fCurrent = aStats;
    if (fCurrent) fCounters = fCurrent->Update();
  }
  bool First() override {
    Nulled = false;
    RecID = 0;
    Take(FCurrentOnly ? TnxSessionStats::Current() : TnxSessionStats::Head());
    return fCurrent != nullptr;
  }
  bool Next() override {
    if (FCurrentOnly || !fCurrent) {
      fCurrent = nullptr;
      return false;
    }
    Take(fCurrent->Next());
    if (!fCurrent) return false;
    ++RecID;
    return true;
  }
  TVariant InnerGetValue(std::int32_t col) override {
    if (!fCurrent) return TVariant::Null();
    switch (col) {
      case 0: return TVariant(fCurrent->SessionNumber());
      case 1: return TVariant::FromDate(fCurrent->Started());
      case 2: return fCurrent->Closed() == 0 ? TVariant::Null() : TVariant::FromDate(fCurrent->Closed());
      case 3: return TVariant(fCurrent->UserName());
      case 4: return TVariant(fCurrent->ConnectedFrom());
      default: return TVariant(static_cast<long long>(fCounters[static_cast<std::size_t>(col - 5)]));
    }
  }
  bool FCurrentOnly;
  TnxSessionStats* fCurrent = nullptr;
  TnxSessionStatsCounters fCounters{};
};

// ---- #SERVER_SETTINGS ----------------------------------------------------------------------------------

// The settings a component describes, by name.
class TnxSettingsForSqlDic : public TnxBaseSettings {
public:
  TnxBaseSetting* GetSetting(int aIndex) override { return List[static_cast<std::size_t>(aIndex)].get(); }
  void SetSetting(int, std::unique_ptr<TnxBaseSetting>) override {}
  int Count() const override { return static_cast<int>(List.size()); }
  TnxBaseSetting* AddSetting(std::unique_ptr<TnxBaseSetting> aSetting) override {
    if (!aSetting) return nullptr;
    List.push_back(std::move(aSetting));
    return List.back().get();
  }
  void RemoveSetting(int aIndex) override { List.erase(List.begin() + aIndex); }
  TnxBaseSetting* Lookup(const std::string& aName) {
    for (auto& s : List)
      if (nxSqlSameText(s->Name(), aName)) return s.get();
    return nullptr;
  }
  void Clear() { List.clear(); }
  std::vector<std::unique_ptr<TnxBaseSetting>> List;
};

struct TnxSettingForListConfiguration {
  std::string ComponentName;
  std::string Name;
  TVariant CurrentValue;
};

// Collects the values a component saves, for the settings it describes and shows.
class TnxListConfiguration : public TnxBaseComponentConfiguration {
public:
  TnxListConfiguration() : TnxBaseComponentConfiguration(nullptr) {}
  void SetValue(const std::string& aName, const TVariant& aValue) override {
    TnxBaseSetting* s = fCurrentSettings.Lookup(aName);
    // A value without a description, or one the settings keep to themselves, is not shown.
    if (!s || s->NotQueryable() || s->HideFromGUI()) return;
    fList.push_back({fCurrentComponent, s->Name(), aValue});
  }
  std::vector<TnxSettingForListConfiguration> fList;
  std::string fCurrentComponent;
  TnxSettingsForSqlDic fCurrentSettings;
};

class TnxSqlDicServerSettings : public TnxSqlDicTable {
public:
  TnxSqlDicServerSettings(TnxObject* o, TnxSqlDatabaseProxy* d) : TnxSqlDicTable(o, d, "#SERVER_SETTINGS") {
    LoadTableList();
    TnxSqlAbstractDatabase* db = FDataBase->ServerDatabase();
    TnxBaseServerEngine* engine = db && db->Session() ? db->Session()->ServerEngine() : nullptr;
    if (engine) {
      std::unique_ptr<TnxIterationList> list = engine->IterateDependentsEx({"TnxSession", "TnxDatabase", "TnxCursor"});
      for (int i = 0; list && i < list->Count(); ++i) {
        TnxComponent* c = list->Items(i);
        fSettings.fCurrentComponent = c->Name().empty() ? c->ClassName() : c->Name();
        fSettings.fCurrentSettings.Clear();
        c->GetConfigSettings(fSettings.fCurrentSettings);
        c->SaveConfig(fSettings);
      }
    }
    AddColumn(nxtWideString, 256, "Component");
    AddColumn(nxtWideString, 256, "Name");
    AddColumn(nxtBlobMemo, 0, "Value");
  }
  bool First() override {
    Nulled = false;
    RecID = fIndex = 0;
    return fIndex < static_cast<std::int32_t>(fSettings.fList.size());
  }
  bool Next() override {
    ++fIndex;
    ++RecID;
    return fIndex < static_cast<std::int32_t>(fSettings.fList.size());
  }
  TVariant InnerGetValue(std::int32_t col) override {
    if (fIndex >= static_cast<std::int32_t>(fSettings.fList.size())) return TVariant::Null();
    const TnxSettingForListConfiguration& e = fSettings.fList[static_cast<std::size_t>(fIndex)];
    switch (col) {
      case 0: return TVariant(e.ComponentName);
      case 1: return TVariant(e.Name);
      default: return e.CurrentValue.IsNull() || e.CurrentValue.IsEmpty() ? TVariant::Null() : TVariant(VarToStr(e.CurrentValue));
    }
  }
  TnxListConfiguration fSettings;
  std::int32_t fIndex = 0;
};

// ---- #SCHEMAS, #COLLATIONS, #CODEPAGES ----------------------------------------------------------------

class TnxSqlDicTableSchemas : public TnxSqlDicTable {
public:
  TnxSqlDicTableSchemas(TnxObject* o, TnxSqlDatabaseProxy* d) : TnxSqlDicTable(o, d, "#SCHEMAS") {
    LoadTableList();
    TnxSqlAbstractDatabase* db = FDataBase->ServerDatabase();
    if (db && db->Session()) db->Session()->AliasGetList(Aliases);
    AddColumn(nxtWideString, 128, "SCHEMA_NAME");
    AddColumn(nxtWideString, 260, "SCHEMA_PATH");
  }
  bool First() override {
    Nulled = false;
    RecID = RecIX = 0;
    return !Aliases.empty();
  }
  bool Next() override {
    if (RecIX >= static_cast<std::int32_t>(Aliases.size()) - 1) return false;
    ++RecIX;
    ++RecID;
    return true;
  }
  TVariant InnerGetValue(std::int32_t col) override {
    const TnxAliasDescriptor& a = Aliases[static_cast<std::size_t>(RecIX)];
    return TVariant(col == 0 ? a.adAlias : a.adPath);
  }
  std::vector<TnxAliasDescriptor> Aliases;
  std::int32_t RecIX = 0;
};

class TnxSqlDicTableCatalogue : public TnxSqlDicTable {
public:
  TnxSqlDicTableCatalogue(TnxObject* o, TnxSqlDatabaseProxy* d, const std::string& aName, const TnxCatalogue& aList,
                          const char* aIdColumn, const char* aNameColumn)
      : TnxSqlDicTable(o, d, aName), List(aList) {
    LoadTableList();
    AddColumn(nxtWord32, 4, aIdColumn);
    AddColumn(nxtWideString, 128, aNameColumn);
  }
  bool First() override {
    Nulled = false;
    RecID = RecIX = 0;
    return !List.empty();
  }
  bool Next() override {
    if (RecIX >= static_cast<std::int32_t>(List.size()) - 1) return false;
    ++RecIX;
    ++RecID;
    return true;
  }
  TVariant InnerGetValue(std::int32_t col) override {
    const auto& e = List[static_cast<std::size_t>(RecIX)];
    return col == 0 ? U32(static_cast<std::uint32_t>(e.second)) : TVariant(Cut128(e.first));
  }
  const TnxCatalogue& List;
  std::int32_t RecIX = 0;
};

}  // namespace

void nxSqlSetStoredRoutineReader(TnxSqlStoredRoutineReader aReader) {
  std::lock_guard<std::mutex> g(StoredRoutineReaderLock());
  StoredRoutineReaderSlot() = std::move(aReader);
}

std::string nxSqlTypeNameOf(TnxFieldType aType, std::int32_t aDecimals) { return SqlTypeName(aType, aDecimals); }

TnxSqlDicTable* nxSqlCreateSystemTable(TnxObject* aOwner, TnxSqlDatabaseProxy* aDataBase, const std::string& aName) {
  if (!nxIsHashPrefixedName(aName)) return nullptr;
  std::string up = nxSqlUpper(aName);
  TnxSqlDicTable* t = nullptr;
  if (up == "#META") t = new TnxSqlDicTableMeta(aOwner, aDataBase);
  else if (up == "#DUMMY") t = new TnxSqlDicTableNull(aOwner, aDataBase);
  else if (up == "#TABLES") t = new TnxSqlDicTableTables(aOwner, aDataBase);
  else if (up == "#FIELDS") t = new TnxSqlDicTableFields(aOwner, aDataBase);
  else if (up == "#INDICES" || up == "#INDEXES") t = new TnxSqlDicTableIndices(aOwner, aDataBase, up);
  else if (up == "#INDEXFIELDS") t = new TnxSqlDicTableIndexFields(aOwner, aDataBase);
  else if (up == "#FILES") t = new TnxSqlDicTableFiles(aOwner, aDataBase);
  else if (up == "#SCHEMAS") t = new TnxSqlDicTableSchemas(aOwner, aDataBase);
  else if (up == "#CHECK_CONSTRAINTS") t = new TnxSqlDicTableChecks(aOwner, aDataBase);
  else if (up == "#REFERENCES") t = new TnxSqlDicTableReferences(aOwner, aDataBase);
  else if (up == "#SERVER_SETTINGS") t = new TnxSqlDicServerSettings(aOwner, aDataBase);
  else if (up == "#SESSIONS_STATS") t = new TnxSqlDicSessionStats(aOwner, aDataBase, up, false);
  else if (up == "#CURRENT_SESSION_STATS") t = new TnxSqlDicSessionStats(aOwner, aDataBase, up, true);
  else if (up == "#FUNCTIONS") t = new TnxSqlDicTableRoutines(aOwner, aDataBase, up, pkFunction, "FUNCTION");
  else if (up == "#PROCEDURES") t = new TnxSqlDicTableRoutines(aOwner, aDataBase, up, pkProcedure, "PROCEDURE");
  else if (up == "#VIEWS") t = new TnxSqlDicTableRoutines(aOwner, aDataBase, up, pkView, "VIEW");
  else if (up == "#TRIGGERS") t = new TnxSqlDicTableTriggers(aOwner, aDataBase);
  else if (up == "#PROCEDURE_ARGUMENTS")
    t = new TnxSqlDicTableArguments(aOwner, aDataBase, up, pkProcedure, "PROCEDURE");
  else if (up == "#FUNCTION_ARGUMENTS") t = new TnxSqlDicTableArguments(aOwner, aDataBase, up, pkFunction, "FUNCTION");
  else if (up == "#ASSEMBLIES") t = new TnxSqlDicTableAssemblies(aOwner, aDataBase, false);
  else if (up == "#ASSEMBLYFUNCTIONS") t = new TnxSqlDicTableAssemblies(aOwner, aDataBase, true);
  else if (up == "#FOREIGNKEY_CONSTRAINTS") t = new TnxSqlDicTableForeignKeys(aOwner, aDataBase, up, true);
  else if (up == "#FOREIGNKEY_CONSTRAINTS_REFERENCING_COLUMNS")
    t = new TnxSqlDicTableForeignKeysColumns(aOwner, aDataBase, up, true);
  else if (up == "#FOREIGNKEY_CONSTRAINTS_REFERENCED_COLUMNS")
    t = new TnxSqlDicTableForeignKeysColumns(aOwner, aDataBase, up, false);
  else if (up == "#COLLATIONS")
    t = new TnxSqlDicTableCatalogue(aOwner, aDataBase, up, nxSystemLocales(), "COLLATION_ID", "COLLATION_NAME");
  else if (up == "#CODEPAGES")
    t = new TnxSqlDicTableCatalogue(aOwner, aDataBase, up, nxSystemCodePages(), "CODEPAGE_ID", "CODEPAGE_NAME");
  if (t) t->SetIsMetaTable(true);
  return t;
}

}  // namespace korvi
