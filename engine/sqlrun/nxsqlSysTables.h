#pragma once
// The system tables: read-only virtual tables whose names begin with "#" (SELECT * FROM #TABLES).
// A system table is a table proxy without a cursor of its own: it walks a list with its own First
// and Next, and its columns compute their values from the current position. For joins, sorting
// and index work it copies its rows once into a temporary table (its cache) and serves everything
// from that copy afterwards.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/sqlrun/nxsqlPSMDictionary.h"
#include "engine/sqlrun/nxsqlProxies.h"

namespace korvi {

extern const char* const nxSqlSystemTableDescriptions[27];

// A value of a system table's column as the table computes it, before it is made a variant: a
// reader that writes it into a record of its own copies the number or the text's units straight.
// Text points either into Own or into something that stands while the position does.
struct TnxSqlDicValue {
  enum TKind : std::uint8_t { dvNull, dvCardinal, dvBoolean, dvText };
  TKind Kind = dvNull;
  std::uint32_t Cardinal = 0;
  bool Boolean = false;
  std::string_view Text;
  std::string Own;
  void SetCardinal(std::uint32_t v) {
    Kind = dvCardinal;
    Cardinal = v;
  }
  void SetBoolean(bool v) {
    Kind = dvBoolean;
    Boolean = v;
  }
  void SetText(std::string_view v) {
    Kind = dvText;
    Text = v;
  }
  void SetOwnText(std::string v) {
    Kind = dvText;
    Own = std::move(v);
    Text = Own;
  }
  // The variant the column's value is (a Cardinal as a Cardinal, a text as a text).
  TVariant AsVariant() const;
};

class TnxSqlDicTable : public TnxSqlTableProxy {
  KORVI_NX_CLASS(TnxSqlDicTable, TnxSqlTableProxy)
public:
  TnxSqlDicTable(TnxObject* aOwner, TnxSqlDatabaseProxy* aDataBase, const std::string& aName);
  ~TnxSqlDicTable() override;

  // Each table's own walk.
  bool First() override = 0;
  bool Next() override = 0;
  std::int64_t GetCurrentRecordID() override;
  std::uint32_t GetRecordCount() override;
  void GetRecordByID(std::int64_t ID, TnxLockType LockType) override;
  void NullRecord() override;
  void Iterate(const TnxSqlTableIterator& Iterator, void* Cookie, bool Backward, bool CopyData) override;
  bool IterateStored(const TnxRecordIterator&) override { return false; }
  std::int64_t CountRangeKeys() override { return -1; }
  std::int32_t ReadStoredRun(std::int64_t, std::int64_t*, std::uint8_t*, std::size_t, std::int32_t) override {
    return -1;
  }
  using TnxSqlTableProxy::ReadStoredRun;
  std::int32_t GetIndexCount() override;
  std::string IndexName(std::int32_t Index) override;
  std::int32_t GetIndexIndex(const std::string& aIndexName) override;
  std::int32_t GetSegments() override;
  void SetIndex(const std::string& aIndexName) override;
  void SetCloseNotification(const Ref<InxRequestCloseHandler>& aRequestCloseHandler) override;
  virtual void LoadTableList();

  // The table-name filter found in a WHERE clause (the evaluation calls it; see SetTableFilter).
  void SetTableFilter(const std::string& aName) {
    if (nxSqlUpper(aName) != nxSqlUpper(dtTableFilter)) {
      dtTableFilter = aName;
      ++dtTableFilterCount;
    }
  }
  void SetTableList();
  void ForceCache();
  void FillCache();
  bool Cached() const { return fCached; }
  TnxSqlTableProxy* Cache() const { return fCache.get(); }
  bool IsNulled() const { return Nulled; }

  std::int32_t GetTableIndex();
  // The current table's dictionary, or nil. Asked for every value of a row: the one of the table
  // looked up last is answered inline.
  TnxDataDictionary* Dictionary() {
    return dtTableIndex == dtLastTableIndex && dtDictionary ? dtDictionary : LookUpDictionary();
  }
  // A table's dictionary as this system table reads them (kept while it lives), or nil.
  TnxDataDictionary* DictionaryOf(const std::string& aTableName) { return dtCache->GetDictionary(aTableName); }
  std::string CurrentTableName() const;
  std::string DatabaseAlias();
  std::int32_t TableListCount() const { return static_cast<std::int32_t>(dtTableList.size()); }

protected:
  // Finds the current table's dictionary (the whole list's in one go on a walk) and keeps it.
  TnxDataDictionary* LookUpDictionary();
  void AddColumn(TnxFieldType aType, std::int32_t aSize, const std::string& aName, std::int32_t aColumn = -1);
  // The value of a column for the current position (Null after NullRecord).
  virtual TVariant InnerGetValue(std::int32_t aColumn) = 0;
  // The same before it is a variant, for the tables that compute their values so; false (aValue
  // as it was) for the others, whose values are read as variants.
  virtual bool InnerValue(std::int32_t, TnxSqlDicValue&) { return false; }
  // Where the field writes the value it computes (one per table: a record is written column by
  // column).
  TnxSqlDicValue dtValue;
  friend class TnxSqlDicField;

  struct TEntry {
    std::string Name;
    std::int32_t FullIndex = 0;  // position in the full list while a one-name filter is active
  };
  std::vector<TEntry> dtTableList;
  std::vector<std::string> dtFullTableList;
  std::int32_t dtTableIndex = 0;
  std::int64_t RecID = 0;
  bool Nulled = false;
  std::unique_ptr<TnxSqlTableProxy> fCache;
  bool fCanCache = true;
  bool fCached = false;
  // Whether the whole table was walked once already (see Iterate).
  bool dtWalked = false;
  // Whether the dictionaries of the whole list were asked for at once (see Dictionary).
  bool dtPrefetched = false;
  // The dictionaries read then, by place in the full list (nil: asked for by name).
  std::vector<TnxDataDictionary*> dtDictionaries;
  // The dictionaries this table read, kept while it lives.
  std::unique_ptr<TnxSqlDictionaryCache> dtCache;
  std::int32_t dtLastTableIndex = -1;
  std::int32_t dtTableFilterCount = 0;
  std::string dtTableFilter;
  TnxDataDictionary* dtDictionary = nullptr;
};

// A column of a system table: its value comes from the table's position, or from the cache.
class TnxSqlDicField : public TnxSqlFieldProxy {
  KORVI_NX_CLASS(TnxSqlDicField, TnxSqlFieldProxy)
public:
  TnxSqlDicField(TnxSqlDicTable* aOwnerTable, std::int32_t aIndex, TnxFieldType aType, std::int32_t aSize,
                 const std::string& aName, std::int32_t aColumn)
      : TnxSqlFieldProxy(aOwnerTable, aIndex, aType, aSize, aName), FColumn(aColumn) {}
  std::string Name() override { return fName; }
  std::string Description() override { return std::string(); }
  bool IsNull() override;
  std::int32_t GetSize() override { return sfpUnits; }
  std::int32_t GetDecimals() override { return 0; }
  TVariant GetValue(bool aCast = false, TnxFieldType asType = nxtBoolean, bool aPad = true) override;
  bool SetValue(const TVariant&, bool, bool) override;
  // What WriteValueInto did.
  enum TWritten : std::uint8_t {
    wvRefused,  // nothing written (a table cached, a value or column of another kind): the value goes the general way
    wvNull,     // the value is Null: the caller sets aTarget null
    wvValue     // the value's bytes are written: the caller clears aTarget's null flag
  };
  // Writes the value for the table's position into the buffer of aTarget, a column of the same
  // type in its own table's record buffer, with the bytes that aTarget->SetValue(GetValue(), true,
  // false) writes: whole numbers, logical values and ASCII texts into wide texts of any length,
  // without a variant between. The null flag is the caller's, which knows its place in the record.
  TWritten WriteValueInto(TnxSqlFieldProxy* aTarget);

private:
  std::int32_t FColumn;
};

// What the system tables show of stored routines and triggers. Only the statements library knows
// the routines' node classes: it installs the reader (nxSqlSetStoredRoutineReader); without one the
// argument and trigger tables show no rows. The reader is called under the dictionary's lock.
struct TnxSqlRoutineArgumentRow {
  bool IsResult = false;  // a function's result (first row of each function)
  std::string Name;
  std::string TypeName;  // "<TABLE>" for a function that returns rows
  std::string Kind;      // IN, OUT, INOUT or RESULT
  std::int32_t Size = 0;
  std::int32_t Decimals = 0;
};
struct TnxSqlTriggerRow {
  bool HasCondition = false;
  std::string Condition;
  bool HasColumns = false;
  std::string Columns;
  std::string Timing, Events, NewRef, OldRef;
};
struct TnxSqlStoredRoutineReader {
  std::function<std::vector<TnxSqlRoutineArgumentRow>(TnxSqlPSMDictionary*, TnxSqlPSMKind, const std::string&)>
      Arguments;
  std::function<TnxSqlTriggerRow(TnxSqlPSMDictionary*, const std::string&)> Trigger;
};
void nxSqlSetStoredRoutineReader(TnxSqlStoredRoutineReader aReader);
// The SQL name of a field type as the system tables write it.
std::string nxSqlTypeNameOf(TnxFieldType aType, std::int32_t aDecimals);

// Creates the system table of a "#" name (nil when the name is none of them, or one that this
// engine does not serve yet), marked as a meta table.
TnxSqlDicTable* nxSqlCreateSystemTable(TnxObject* aOwner, TnxSqlDatabaseProxy* aDataBase, const std::string& aName);

}  // namespace korvi
