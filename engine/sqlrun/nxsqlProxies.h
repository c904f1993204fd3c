#pragma once
// The SQL layer's handles on the server engine: the database proxy (tables by name, temporary
// tables of a statement, CREATE TABLE into dictionaries, transactions, other databases by alias,
// the dictionary cache of the system tables), the table proxy (one cursor, one record buffer
// shared by its field proxies, navigation, posting with batches, indices and ranges), the field
// proxies with their conversions and BLOB handling, the column lists from which tables are made,
// the record copiers, the foreign-key definitions of CREATE and ALTER TABLE, and the variant lists
// in which statements pass parameter and local values.

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/base/nxllComponent.h"
#include "engine/base/nxsdDataDictionary.h"
#include "engine/base/nxsdFieldTypes.h"
#include "engine/base/nxsdLocaleDescriptors.h"
#include "engine/server/nxsrAbstractServer.h"
#include "engine/sqlrun/nxsqlExceptions.h"
#include "rtl/Locale.h"
#include "rtl/Variant.h"

namespace korvi {

class TnxSqlDatabaseProxy;
class TnxSqlTableProxy;
class TnxSqlFieldProxy;
class TnxSqlPSMDictionary;
class TnxSqlContext;
class TnxSqlRecordCopier;

// ---- Names --------------------------------------------------------------------------------------

// The names of the system tables, as the SQL layer knows them ("#META" ... "#CURRENT_SESSION_STATS").
extern const char* const nxSqlSystemTableNames[27];
// A "#x" name that is one of the system tables (ignoring case).
bool nxIsMetaTableName(const std::string& aName);
// A name with a child part ("a:b") whose table part is the other name (ignoring case).
bool nxSqlSameNamePrefix(const std::string& A, const std::string& B);
// Case-insensitive comparison of names (ASCII letters fold; other bytes compare as they are).
bool nxSqlSameText(const std::string& A, const std::string& B);
std::string nxSqlUpper(const std::string& S);
struct TnxSqlNameLess {
  bool operator()(const std::string& A, const std::string& B) const;
};

// ---- Enumerations -------------------------------------------------------------------------------

enum TnxSqlPSMDictionaryMode : std::uint8_t { dmPersistant, dmTemporaryGlobal, dmTemporaryDatabase, dmDisabled };
enum TnxSqlOpenmode : std::uint8_t { somReadOnly, somWriteShared, somWriteExclusive };
enum TnxSqlReferenceAction : std::uint8_t { raCascade, raRestrict, raSetNull, raSetDefault };
enum TnxSqlDefaultType : std::uint8_t {
  dtNull, dtLiteral, dtEmpty, dtDate, dtTime, dtDateTime, dtNewGuid, dtCurrentUser
};
enum TnxSqlKeyFieldDescriptorType : std::uint8_t { kfdtPlain, kfdtSimpleText, kfdtExtendedText };
enum TnxSqlCopyType : std::uint8_t { ct1, ct2, ct4, ct8, ct10, ctOther };

constexpr std::int32_t nxLOCALE_SYSTEM_DEFAULT = 2048;
// The index name a table proxy reports before any index was chosen and past its last index.
extern const char* const nxSqlUnknownIndexName;  // "$$$UnKnOwN$$$"

// Field-type classes of the SQL layer.
bool nxIsNumericFieldType(TnxFieldType aType);
bool nxIsDateTimeFieldType(TnxFieldType aType);
bool nxIsTextFieldType(TnxFieldType aType);

// ---- Foreign-key constraint ---------------------------------------------------------------------

// One foreign key as CREATE TABLE or ALTER TABLE declares it, on its way to the proxies that build
// it into the dictionaries.
class TnxSqlForeignKeyConstraint : public TnxObject {
  KORVI_NX_CLASS(TnxSqlForeignKeyConstraint, TnxObject)
public:
  TnxSqlForeignKeyConstraint() = default;

  void AddColumn(std::int32_t C, TnxFieldType aFieldType);
  void AddForeignColumnName(const std::string& aName);
  std::int32_t GetColumn(std::int32_t Index) const { return FColumns.at(static_cast<std::size_t>(Index)); }
  TnxFieldType GetColumnType(std::int32_t Index) const { return FColumnTypes.at(static_cast<std::size_t>(Index)); }
  std::int32_t ColumnCount() const { return static_cast<std::int32_t>(FColumns.size()); }
  const std::vector<std::string>& ForeignColumns() const { return FForeignColumns; }

  const std::string& Name() const { return FName; }
  void SetName(const std::string& v) { FName = v; }
  const std::string& TableName() const { return FTableName; }
  void SetTableName(const std::string& v) { FTableName = v; }
  const std::string& IndexName() const { return FIndexName; }
  void SetIndexName(const std::string& v) { FIndexName = v; }
  TnxSqlReferenceAction UpdateAction() const { return FUpdateAction; }
  void SetUpdateAction(TnxSqlReferenceAction v) { FUpdateAction = v; }
  TnxSqlReferenceAction DeleteAction() const { return FDeleteAction; }
  void SetDeleteAction(TnxSqlReferenceAction v) { FDeleteAction = v; }

private:
  std::string FName;
  std::string FTableName;
  std::string FIndexName;
  std::vector<std::int32_t> FColumns;
  std::vector<TnxFieldType> FColumnTypes;
  std::vector<std::string> FForeignColumns;
  TnxSqlReferenceAction FUpdateAction = raCascade;
  TnxSqlReferenceAction FDeleteAction = raCascade;
};

// ---- Variant lists ------------------------------------------------------------------------------

struct TVariantListEntry {
  TVariant V;
  TnxLocaleDescriptor* LocaleDesc = nullptr;  // not owned
  TnxFieldType ValueType = nxtBoolean;
  std::int32_t ValueSize = 0;
};

class InxVariantListSimple : public virtual IInterface {
public:
  virtual TnxErrorCode GetValue(std::int32_t Index, TVariant& Value) = 0;
};

class InxVariantList : public virtual InxVariantListSimple {
public:
  using InxVariantListSimple::GetValue;
  virtual std::int32_t GetCount() = 0;
  virtual TVariant GetValueFast(std::int32_t Index) = 0;
  virtual TnxErrorCode GetValue(std::int32_t Index, TnxLocaleDescriptor*& LocaleDesc, TVariant& Value) = 0;
  virtual TVariantListEntry* GetValuePtr(std::int32_t Index) = 0;
  virtual TnxLocaleDescriptor* GetLocale(std::int32_t Index) = 0;
  virtual void SetValue(std::int32_t aIndex, const TVariant& aValue, TnxLocaleDescriptor* aLocaleDesc) = 0;
  virtual void SetValue(std::int32_t aIndex, const TVariant& aValue) = 0;
};

class InxTypedVariantList : public virtual InxVariantList {
public:
  using InxVariantList::SetValue;
  virtual void SetValue(std::int32_t aIndex, const TVariant& aValue, TnxLocaleDescriptor* aLocaleDesc,
                        TnxFieldType aFieldType, std::int32_t aSize) = 0;
  virtual TnxFieldType GetType(std::int32_t Index) = 0;
  virtual void SetValueOnly(std::int32_t aIndex, const TVariant& aValue) = 0;
};

class TnxVariantList : public virtual InxVariantList {
public:
  explicit TnxVariantList(std::int32_t aCapacity);
  std::int32_t GetCount() override { return static_cast<std::int32_t>(List.size()); }
  TnxErrorCode GetValue(std::int32_t Index, TVariant& Value) override;
  TVariant GetValueFast(std::int32_t Index) override;
  TnxErrorCode GetValue(std::int32_t Index, TnxLocaleDescriptor*& LocaleDesc, TVariant& Value) override;
  TVariantListEntry* GetValuePtr(std::int32_t Index) override;
  TnxLocaleDescriptor* GetLocale(std::int32_t Index) override;
  void SetValue(std::int32_t aIndex, const TVariant& aValue, TnxLocaleDescriptor* aLocaleDesc) override;
  void SetValue(std::int32_t aIndex, const TVariant& aValue) override;

protected:
  TVariantListEntry& Entry(std::int32_t aIndex);
  std::vector<std::unique_ptr<TVariantListEntry>> List;
};

class TnxTypedVariantList : public TnxVariantList, public virtual InxTypedVariantList {
public:
  using TnxVariantList::TnxVariantList;
  using TnxVariantList::GetValue;
  using TnxVariantList::SetValue;
  std::int32_t GetCount() override { return TnxVariantList::GetCount(); }
  TnxErrorCode GetValue(std::int32_t Index, TVariant& Value) override { return TnxVariantList::GetValue(Index, Value); }
  TVariant GetValueFast(std::int32_t Index) override { return TnxVariantList::GetValueFast(Index); }
  TnxErrorCode GetValue(std::int32_t Index, TnxLocaleDescriptor*& LocaleDesc, TVariant& Value) override {
    return TnxVariantList::GetValue(Index, LocaleDesc, Value);
  }
  TVariantListEntry* GetValuePtr(std::int32_t Index) override { return TnxVariantList::GetValuePtr(Index); }
  TnxLocaleDescriptor* GetLocale(std::int32_t Index) override { return TnxVariantList::GetLocale(Index); }
  void SetValue(std::int32_t aIndex, const TVariant& aValue, TnxLocaleDescriptor* aLocaleDesc) override {
    TnxVariantList::SetValue(aIndex, aValue, aLocaleDesc);
  }
  void SetValue(std::int32_t aIndex, const TVariant& aValue) override { TnxVariantList::SetValue(aIndex, aValue); }
  void SetValue(std::int32_t aIndex, const TVariant& aValue, TnxLocaleDescriptor* aLocaleDesc,
                TnxFieldType aFieldType, std::int32_t aSize) override;
  TnxFieldType GetType(std::int32_t Index) override;
  void SetValueOnly(std::int32_t aIndex, const TVariant& aValue) override;
};

Ref<InxVariantList> nxCreateVariantList(std::int32_t aCapacity);
Ref<InxTypedVariantList> nxCreateTypedVariantList(std::int32_t aCapacity);

// ---- Column definitions -------------------------------------------------------------------------

struct TnxSqlFieldDefProxyRec {
  std::string fdName;
  std::string fdDescription;
  TnxFieldType fdType = nxtBoolean;
  std::int32_t fdUnits = 0;
  std::int32_t fdDecimals = 0;
  std::int32_t fdIncStart = 1;
  std::int32_t fdIncStep = 1;
  bool fdRequired = false;
  TnxSqlDefaultType fdDefaultType = dtNull;
  TVariant fdDefaultValue;
  bool fdInternalField = false;
  std::unique_ptr<TnxLocaleDescriptor> fdLocaleDesc;  // owned
  bool fdAggregate = false;
  void* fdExpression = nullptr;  // the column's expression node, not owned
};

// The columns a table is made of (CREATE TABLE, result tables, copies).
class TnxSqlFieldDefList : public TnxObject {
  KORVI_NX_CLASS(TnxSqlFieldDefList, TnxObject)
public:
  TnxSqlFieldDefList() = default;
  // Stores a copy of aLocaleDesc.
  void AddField(const std::string& aName, const std::string& aDescription, TnxFieldType aType, std::int32_t aUnit,
                std::int32_t aDec, std::int32_t aIncStart, std::int32_t aIncStep, bool aRequired,
                TnxSqlDefaultType aDefaultType, const TVariant& aDefaultValue, bool aHidden,
                const TnxLocaleDescriptor* aLocaleDesc, void* Expression);
  // Takes over aLocaleDesc.
  void AddField(const std::string& aName, const std::string& aDescription, TnxFieldType aType, std::int32_t aUnit,
                std::int32_t aDec, std::int32_t aIncStart, std::int32_t aIncStep, bool aRequired,
                TnxSqlDefaultType aDefaultType, const TVariant& aDefaultValue, bool aHidden,
                std::unique_ptr<TnxLocaleDescriptor> aLocaleDesc, void* Expression, bool aAggregate);
  void InsertField(std::int32_t aIndex, const std::string& aName, const std::string& aDescription, TnxFieldType aType,
                   std::int32_t aUnit, std::int32_t aDec, std::int32_t aIncStart, std::int32_t aIncStep,
                   bool aRequired, TnxSqlDefaultType aDefaultType, const TVariant& aDefaultValue, bool aHidden,
                   std::unique_ptr<TnxLocaleDescriptor> aLocaleDesc, void* Expression, bool aAggregate);
  // Makes the column types of a set operation compatible with another list, column by column.
  void CoerceTypes(TnxSqlFieldDefList& Other);
  void SetRequired(const std::string& aFieldName);
  bool FieldExists(const std::string& FieldName) const;
  TnxSqlFieldDefProxyRec* GetField(std::int32_t Index) const { return FieldList.at(static_cast<std::size_t>(Index)).get(); }
  std::int32_t Count() const { return static_cast<std::int32_t>(FieldList.size()); }

private:
  std::vector<std::unique_ptr<TnxSqlFieldDefProxyRec>> FieldList;
  std::map<std::string, TnxSqlFieldDefProxyRec*, TnxSqlNameLess> FieldNames;
};

// One key column of an index to create.
class TnxIndexFieldDef {
public:
  TnxIndexFieldDef(std::int32_t AFieldIndex, bool ADescending, bool AIgnoreCase, bool AIgnoreKanaType,
                   bool AIgnoreNonSpace, bool AIgnoreSymbols, bool AIgnoreWidth, std::uint32_t ALocale,
                   bool AUseStringSort, TnxNullBehaviour aNullBehaviour);
  // AFlags: the platform's string-comparison flags (2 non-space, 4 symbols, 4096 string sort,
  // 65536 kana type, 131072 width).
  TnxIndexFieldDef(std::int32_t AFieldIndex, bool ADescending, bool AIgnoreCase, std::uint32_t AFlags,
                   std::uint32_t ALocale, TnxNullBehaviour aNullBehaviour);
  TnxSqlKeyFieldDescriptorType DescriptorTypeNeeded() const;

  std::int32_t ifdFieldIndex;
  bool ifdDescending;
  bool ifdIgnoreCase;
  bool ifdIgnoreKanaType = false;
  bool ifdIgnoreNonSpace = false;
  bool ifdIgnoreSymbols = false;
  bool ifdIgnoreWidth = false;
  std::uint32_t ifdLocale;
  bool ifdUseStringSort = false;
  TnxNullBehaviour ifdNullBehaviour;
};

// ---- Secondary databases and the dictionary cache ----------------------------------------------

class TnxSqlSecondaryDatabase : public TnxObject {
  KORVI_NX_CLASS(TnxSqlSecondaryDatabase, TnxObject)
public:
  TnxSqlSecondaryDatabase(TnxSqlDatabaseProxy* aDatabase, const std::string& aAlias);
  ~TnxSqlSecondaryDatabase() override;
  TnxSqlDatabaseProxy* Database() const { return FDatabase; }
  const std::string& Alias() const { return FAlias; }

private:
  TnxSqlDatabaseProxy* FDatabase;
  Ref<InxLifetimeMonitorRef> FDatabaseMonitor;
  std::string FAlias;
};

class TnxSqlDictionaryCache : public TnxObject {
  KORVI_NX_CLASS(TnxSqlDictionaryCache, TnxObject)
public:
  explicit TnxSqlDictionaryCache(TnxSqlAbstractDatabase* aDatabase) : FDatabase(aDatabase) {}
  // The table's dictionary (kept until the cache goes), or nil when it cannot be read. It may be
  // the one the server keeps for the table and shares with other readers: look, never change.
  TnxDataDictionary* GetDictionary(const std::string& aTableName);
  // Reads the dictionaries of those tables it has not yet in one go (one listing of the folder
  // for all); a table whose dictionary cannot be had is left to GetDictionary. The answer holds
  // each name's dictionary in the order of the names (nil for those left), so that a walk over
  // them looks each up once.
  std::vector<TnxDataDictionary*> Prefetch(const std::vector<std::string>& aTableNames);
  std::size_t Count() const { return FDictionaryList.size(); }

private:
  std::map<std::string, std::shared_ptr<TnxDataDictionary>, TnxSqlNameLess> FDictionaryList;
  TnxSqlAbstractDatabase* FDatabase;
};

// ---- Database proxy -----------------------------------------------------------------------------

class TnxSqlDatabaseProxy : public TnxLifetimeTrackedPersistent {
  KORVI_NX_CLASS(TnxSqlDatabaseProxy, TnxLifetimeTrackedPersistent)
public:
  TnxSqlDatabaseProxy(const std::string& aAliasName, TnxSqlDatabaseProxy* aPrimary, TnxSqlAbstractDatabase* aDatabase,
                      std::int32_t aLCID, TnxSqlPSMDictionaryMode aMode);
  ~TnxSqlDatabaseProxy() override;
  TnxSqlDatabaseProxy(const TnxSqlDatabaseProxy&) = delete;
  TnxSqlDatabaseProxy& operator=(const TnxSqlDatabaseProxy&) = delete;

  void PrepareDestroy();
  // Frees the temporary tables and secondary databases (a statement ends).
  void CleanUp();

  // Tables.
  TnxSqlTableProxy* TableByName(TnxObject* aOwner, const std::string& aDatabaseAlias, const std::string& aName,
                                const std::string& aAlias, TnxSqlOpenmode OpenMode, bool Fail,
                                const std::string& aKey);
  bool TableExists(const std::string& aName, const std::string& aKey);
  // aIndexes: per key its kind (0 unique, 1 duplicates, 2 unique with nulls), primary flag and
  // constraint-name position (-1: none), then pairs of field number and descending flag ended by
  // -1; one more -1 ends the list.
  void CreateTable(TnxObject* aOwner, const std::string& aTableName, TnxSqlFieldDefList& aFieldDef,
                   const std::vector<std::int32_t>& aIndexes, std::int32_t aBlockSize, std::int32_t aInitialSize,
                   std::int32_t aGrowSize, const std::string& aDescription, const std::string& aStorageEngine,
                   const std::string& aEncryptionEngine, const std::string& aEncryptionKey,
                   const std::vector<TnxSqlForeignKeyConstraint*>& ForeignKeyConstraints,
                   std::int32_t aDefaultLocale, std::int32_t aDefaultCodepage, const std::string& aTableKey,
                   const std::vector<std::string>& CheckConstraints, const std::vector<std::string>& ConstraintNames,
                   TnxTableScope aTableScope, bool AIgnoreSymbols, bool AIgnoreNonSpace, bool AIgnoreWidth,
                   bool aIgnoreKanaType, bool AUseStringSort);
  // Unnamed result tables held by the server engine. They carry the record-number index that
  // every table has, unless aRecordOrder: then no index at all, and the table is read in the order
  // of its records, as they were written (a result that nobody seeks in saves a key per row).
  TnxSqlTableProxy* CreateTemporaryTableWithoutIndex(TnxObject* aOwner, TnxSqlFieldDefList& FieldDef,
                                                     bool aRecordOrder = false);
  // The same in record order, made only when something first needs its cursor: a query's result
  // that its rows are held for (TnxSqlTableProxy::HoldRecords) and that is read forwards never
  // makes a table at all.
  TnxSqlTableProxy* CreateResultTableOnDemand(TnxObject* aOwner, TnxSqlFieldDefList& FieldDef);
  // Takes back the dictionary of a result table on demand that was never made, for the next result
  // of the same columns (a statement of a few rows spent a tenth of its time building one).
  // aShape is what ResultShapeOf gave for its columns.
  void KeepSpareResultDictionary(std::unique_ptr<TnxServerDataDict> aDictionary, std::string aShape);
  // Everything of a column list that a result dictionary is built from, as one text.
  static std::string ResultShapeOf(const TnxSqlFieldDefList& aFieldDef);
  // An unnamed result table with one more index, aIndexName over the fields aKeyFields (ascending,
  // nulls first, duplicates allowed), kept up to date as rows are written: the table of an external
  // index.
  TnxSqlTableProxy* CreateTemporaryTableWithIndex(TnxObject* aOwner, TnxSqlFieldDefList& FieldDef,
                                                  const std::string& aIndexName,
                                                  const std::vector<std::int32_t>& aKeyFields);
  void DeleteTable(const std::string& aTableName);
  TnxErrorCode DeleteTableEx(const std::string& aTableName);
  // The key of the referenced table a foreign key points to.
  std::string IndexNameFromColumnList(const std::string& TableName, const std::string& RefTableName,
                                      std::vector<std::string>& ColumnList, std::int32_t aColumnCount,
                                      TnxSqlTableProxy* aRefTable, TnxSqlForeignKeyConstraint& FC,
                                      const std::vector<std::string>& SrcCols, const std::string& Position);

  // Transactions.
  TnxErrorCode StartTransaction(const std::vector<TnxSqlTableProxy*>& Tables, bool Checked, bool aNoMoreNested,
                                bool aForceNested, bool aForceWrite);
  TnxErrorCode StartTransaction(bool aSnapShot, bool aNoMoreNested, bool aForceNested);
  void Commit();
  void AbortTransaction();
  // Whether the database has a transaction open (the caller's, or a statement's own).
  bool TransactionActive();

  // Other databases and the session.
  TnxSqlDatabaseProxy* GetDatabase(const std::string& AliasName);
  void AddPasswords(const std::vector<std::string>& List);
  void RemovePasswords(const std::vector<std::string>& List);
  void RemoveAllPasswords();
  std::string User();
  TVariant LastAutoincValue();
  void SetLastAutoInc(std::uint32_t aValue) { sdpLastAutoInc = aValue; }

  // The dictionary cache of the system tables.
  void AddRefDictCache();
  void ReleaseDictCache();
  TnxDataDictionary* GetDictionary(const std::string& aTableName);
  // The dictionaries of many tables read into the cache at once (a system table walking them all),
  // in the order of the names (nil for a table left to GetDictionary).
  std::vector<TnxDataDictionary*> PrefetchDictionaries(const std::vector<std::string>& aTableNames);
  std::int32_t DictCacheUseCount() const { return FDictCacheUseCount; }

  // The session's effective value of an option ("" when it is not set).
  std::string EffectiveOption(const std::string& aName);
  // Whether a database name that is no alias may be opened as a folder path. Only an engine
  // embedded in the user's own process allows it (its access layer opens paths too); a server
  // never does, so SQL from a client cannot reach folders of the server.
  bool AllowFolderPaths() const { return FAllowFolderPaths; }
  void SetAllowFolderPaths(bool v) { FAllowFolderPaths = v; }

  TnxSqlAbstractDatabase* ServerDatabase();
  const std::string& AliasName() const { return sdpAliasName; }
  std::int32_t LCID() const { return sdpLCID; }
  TnxSqlPSMDictionaryMode Mode() const { return sdpMode; }
  const TFormatSettings& FormatSettings() const { return sdpFormatSettings; }
  bool ExplicitTransInProgress() const { return FExplicitTransInProgress; }
  void SetExplicitTransInProgress(bool v) { FExplicitTransInProgress = v; }
  const std::string& DefaultDatabaseStr() const { return fDefaultDatabaseStr; }
  void SetDefaultDatabaseStr(const std::string& v) { fDefaultDatabaseStr = v; }
  bool DestroyPrepared() const { return sdpDestroyPrepared; }
  bool IsDestroying() const { return sdpIsDestroying; }
  bool IsSecondary() const { return sdpIsSecondary; }
  TnxSqlDatabaseProxy* Primary() const { return sdpPrimary; }
  // The stored-routine dictionary, made on first use (the master database's when there is one).
  TnxSqlPSMDictionary* PsmDictionary();
  // Whether the database may have a trigger table ("$SQL$TRIGGERS"). Every data change asks, so
  // the answer is remembered until a trigger is stored or dropped in this process, by any session
  // (nxSqlTriggersChanged), and asked of the server again only then.
  bool TriggerTableMayExist();
  // Whether aCursor is the stored cursor of one of the temporary tables.
  bool IsTempTableCursor(TnxSqlAbstractCursor* aCursor) const;
  std::int32_t TempTableCount() const { return static_cast<std::int32_t>(sdpTempTables.size()); }
  // Makes the session's temporary table aName anew over aDict (a changed definition of a table
  // that holds no records: nothing is carried over).
  void ReplaceEmptyTempTable(const std::string& aName, TnxDataDictionary* aDict);


private:
  void AddIndices(TnxDataDictionary& aDict, TnxSqlFieldDefList& aFieldDef, const std::vector<std::int32_t>& aIndexes,
                  const std::vector<std::string>& ConstraintNames);
  void AddForeignKeys(TnxDataDictionary& aDict, TnxSqlFieldDefList& aFieldDef, const std::string& aTableName,
                      const std::vector<TnxSqlForeignKeyConstraint*>& aConstraints);
  TnxSqlTableProxy* OpenTempTable(TnxObject* aOwner, const std::string& aName, const std::string& aAlias);
  // A temporary result table of the database made over aDict (the table keeps it).
  TnxSqlTableProxy* ResultTableOf(TnxObject* aOwner, std::unique_ptr<TnxServerDataDict> aDict);

  // Result dictionaries not in use, each with the shape of the columns it was built from; the most
  // recent last. A result table may be freed on another thread than the one that made it.
  struct TSpareResultDictionary {
    std::unique_ptr<TnxServerDataDict> Dictionary;
    std::string Shape;
  };
  std::mutex FSpareResultsLock;
  std::vector<TSpareResultDictionary> FSpareResults;

  std::string fDefaultDatabaseStr;
  bool sdpDestroyPrepared = false;
  std::string sdpAliasName;
  TnxSqlPSMDictionaryMode sdpMode;
  TnxSqlAbstractDatabase* sdpDatabase;
  Ref<InxLifetimeMonitorRef> sdpDatabaseMonitor;
  std::map<std::string, TnxSqlAbstractCursor*, TnxSqlNameLess> sdpTempTables;
  std::uint32_t sdpLastAutoInc = 0;
  std::int32_t sdpLCID;
  TFormatSettings sdpFormatSettings;
  bool FExplicitTransInProgress = false;
  std::vector<std::unique_ptr<TnxSqlSecondaryDatabase>> SecondaryDatabaseList;
  bool MustCloseHandle = false;
  TnxSqlPSMDictionary* FPsmDictionary = nullptr;
  std::unique_ptr<TnxSqlPSMDictionary> FCreatedPsmDictionary;
  std::uint64_t FTriggerGeneration = 0;  // of the answer below; 0: not asked yet
  bool FTriggerTable = false;
  TnxSqlDatabaseProxy* FMasterProxy = nullptr;
  std::unique_ptr<TnxSqlDictionaryCache> FDictionaryCache;
  std::int32_t FDictCacheUseCount = 0;
  bool sdpIsDestroying = false;
  bool sdpIsSecondary = false;
  bool FAllowFolderPaths = false;
  TnxSqlDatabaseProxy* sdpPrimary;

  friend TnxSqlDatabaseProxy* nxSqlDatabaseProxyFor(TnxAbstractDatabase*, std::int32_t, TnxSqlPSMDictionaryMode);
};

// The scope a table name asks for: "##x" a temporary table of the server database (its session's
// own, in memory), "###x" or "<x>" a global temporary table of the server (in memory), else a
// lasting table. "#x" names are the SQL layer's own temporary tables and never reach the server.
TnxTableScope nxSqlTableScopeOfName(const std::string& aName);
// A table may not take the name of a view of its database: the view would be read in its place
// (names of temporary tables are never views). CREATE TABLE gives the location of the name ("" or
// " " and the place), which its refusal names.
void nxSqlCheckNoViewNamed(TnxSqlDatabaseProxy* aDb, const std::string& aName,
                           const std::string* aCreateLocation = nullptr);

// A new proxy for a server database (owned by the caller, given back with nxSqlReleaseDatabaseProxy).
TnxSqlDatabaseProxy* nxSqlDatabaseProxyFor(TnxAbstractDatabase* aDatabase, std::int32_t aLCID,
                                           TnxSqlPSMDictionaryMode aMode);
TnxSqlDatabaseProxy* nxSqlDatabaseProxyForCursor(TnxSqlAbstractCursor* aCursor, std::int32_t aLCID,
                                                 TnxSqlPSMDictionaryMode aMode);
void nxSqlReleaseDatabaseProxy(TnxSqlDatabaseProxy*& aProxy);

// ---- Table proxy --------------------------------------------------------------------------------

struct TnxSqlIndexSegmentInfo {
  std::int32_t FieldNo = 0;
  bool IgnoreCase = false;
  bool Ascending = true;
  bool IsTextKey = false;
  TnxNullBehaviour NullBehaviour = nbTop;
  TnxLocaleDescriptor* siLocale = nullptr;
};

// The callback of Iterate and IterateIndex: true to go on.
using TnxSqlTableIterator = std::function<bool(TnxSqlTableProxy* aTable, void* aCookie)>;
// A destroy notification: called with the proxy as Sender.
using TnxSqlNotifyEvent = std::function<void(TnxObject* Sender)>;

class TnxSqlTableProxy : public TnxLifetimeTrackedPersistent {
  KORVI_NX_CLASS(TnxSqlTableProxy, TnxLifetimeTrackedPersistent)
public:
  TnxSqlTableProxy(TnxObject* aOwner, TnxSqlDatabaseProxy* aDataBase, TnxSqlAbstractCursor* aCursor,
                   const std::string& aName, const std::string& aAlias, TnxSqlOpenmode aOpenMode,
                   bool aOwnDatabase);
  // An unnamed result table of aDataBase that is made from aDictionary when its cursor is first
  // needed (CursorAsIs, Cursor); until then the dictionary describes its fields and records.
  // aShape: the shape the dictionary was built from, when the database proxy may reuse it once
  // this table goes without having been made.
  TnxSqlTableProxy(TnxObject* aOwner, TnxSqlDatabaseProxy* aDataBase, std::unique_ptr<TnxServerDataDict> aDictionary,
                   std::string aShape = std::string());
  ~TnxSqlTableProxy() override;
  TnxSqlTableProxy(const TnxSqlTableProxy&) = delete;
  TnxSqlTableProxy& operator=(const TnxSqlTableProxy&) = delete;

  void Close();
  // Forgets the cursor without closing it.
  void ReleaseCursor();
  TnxSqlTableProxy* Duplicate(TnxObject* aOwner);
  // The two proxies exchange cursors; the source is freed and the field proxies follow.
  void TransplantCursorFrom(TnxSqlTableProxy* SourceTable);

  // Fields.
  TnxSqlFieldProxy* FieldC(std::int32_t Index) const;
  TnxSqlFieldProxy* FieldNC(std::int32_t Index) const { return FFields[static_cast<std::size_t>(Index)].get(); }
  TnxSqlFieldProxy* FieldByName(const std::string& Name) const;
  std::int32_t FieldCount() const { return static_cast<std::int32_t>(FFields.size()); }
  std::int32_t VisibleFieldCount() const;
  TnxSqlFieldProxy* FirstVisibleField() const;

  // Navigation and reading.
  virtual bool First();
  virtual bool Last();
  virtual bool Next();
  bool Prior();
  bool Eof();
  virtual std::uint32_t GetRecordCount();
  virtual std::int64_t GetCurrentRecordID();
  virtual void GetRecordByID(std::int64_t ID, TnxLockType LockType);
  void GetRecordByIDDirect(std::int64_t ID);
  virtual void NullRecord();
  void ClearNoRecordFlag() { NoRecord = false; }
  bool IsNoRecord() const { return NoRecord; }
  std::uint8_t* SwapRecordBuffer(std::uint8_t* NewBuffer);
  virtual void Iterate(const TnxSqlTableIterator& Iterator, void* Cookie, bool Backward, bool CopyData);
  // A pass over the records outside Iterate that copies each record it hands on into the record
  // buffer (runs read with ReadStoredRun): from HandRecord on, the buffer holds record aID and
  // GetCurrentRecordID answers it, as during Iterate; EndHandedRecords ends the pass.
  void HandRecord(std::int64_t aID) {
    FIterating = true;
    FIteratedID = aID;
    NoRecord = false;
  }
  void EndHandedRecords() {
    FIterating = false;
    NoRecord = true;
  }
  // One forward pass in the cursor's order that hands aIterator each record as the cursor's own
  // bytes (valid during the call only) with its record number; the proxy's buffer is not moved to
  // them, so nothing that reads the proxy's current row may run in aIterator. False, with nothing
  // handed, for a table whose rows are no cursor's records.
  virtual bool IterateStored(const TnxRecordIterator& aIterator);
  // The same records a run at a time, copied: at most aMost of those after the record aAfter (0:
  // from the first) into aRecords, aStride bytes apart (at least RecordLen; the bytes between the
  // records are left alone), their numbers into aRefs. How many, fewer than aMost only at the end;
  // -1 when the cursor cannot read so (IterateStored serves then).
  virtual std::int32_t ReadStoredRun(std::int64_t aAfter, std::int64_t* aRefs, std::uint8_t* aRecords,
                                     std::size_t aStride, std::int32_t aMost);
  // The same, the records side by side.
  std::int32_t ReadStoredRun(std::int64_t aAfter, std::int64_t* aRefs, std::uint8_t* aRecords, std::int32_t aMost) {
    return ReadStoredRun(aAfter, aRefs, aRecords, static_cast<std::size_t>(FRecordLen), aMost);
  }
  // Every record in runs of at most aMost side by side (ReadStoredRun), each run handed to aRun
  // with its numbers and count until aRun answers false. False, with nothing read, when the cursor
  // cannot read so; a cursor that stops reading so after its first run raises.
  bool ForEachStoredRun(std::int32_t aMost,
                        const std::function<bool(const std::int64_t*, const std::uint8_t*, std::int32_t)>& aRun);
  // The number of index entries inside the range set on the current index, found by walking the
  // keys alone: no record is read and the buffer holds none afterwards. -1, with nothing read,
  // where the entries are no count of the rows (no index of the cursor's own: an external index,
  // which still holds records deleted since it was built, or held records). The SQL engine sets no
  // record filter on its cursors, which a walk of keys alone would not apply.
  virtual std::int64_t CountRangeKeys();
  // The reading that follows takes at most aRows records forward (-1: no bound): the cursor reads
  // no further ahead than that.
  void LimitReadAhead(std::int64_t aRows);
  // Whether an equality on all aFields columns of the index finds one record at most: a unique
  // index of exactly those columns, without a key filter.
  bool IndexFindsOneRecord(const std::string& aIndexName, std::size_t aFields);

  // Rows held in memory in place of the table's records: a query's result is written into its table
  // only when something needs the table's cursor. Until then the rows are read forwards and
  // backwards, counted and emptied here; the first call that needs the cursor writes them into the
  // table in their order and leaves the cursor on the row the reading stood at.
  class THeldRecords {
  public:
    virtual ~THeldRecords() = default;
    virtual std::size_t Count() const = 0;
    // Record i in the table's record layout.
    virtual const std::uint8_t* At(std::size_t i) const = 0;
    // Copies record i into aRecord, aLen bytes (the table's record length). Records kept in
    // another form than the table's write it there without a place of their own.
    virtual void ReadInto(std::size_t i, std::uint8_t* aRecord, std::size_t aLen) const {
      std::memcpy(aRecord, At(i), aLen);
    }
    // Writes them into the table, which holds no record and never held one.
    virtual void WriteInto(TnxSqlTableProxy* aTable) = 0;
  };
  // Whether the table's records can be held: writing a record sets no value of it (no BLOB,
  // automatic increment or record revision column).
  bool CanHoldRecords() const;
  // The table must hold no record and never have held one (made new, or emptied while it only held
  // rows); rows held before are replaced.
  void HoldRecords(std::unique_ptr<THeldRecords> aRecords);
  bool HoldsRecords() const { return FHeld != nullptr; }
  // The cursor without writing held rows, for what the table's shape or the cursor's own settings
  // answer (a table made on demand is made).
  TnxSqlAbstractCursor* CursorAsIs();
  // The cursor as far as there is one: nil for a table on demand not made yet, which this never makes.
  TnxSqlAbstractCursor* MadeCursor();
  bool TableMade() const { return !FPendingTable; }

  // Writing.
  void Insert();
  void SetDefaults();
  TnxErrorCode Post(bool ResultChecked);
  TnxErrorCode PostNoDefaults();
  // The automatic number the table's counter reached, as the last one drawn: what PostNoDefaults
  // records after an insert that drew one, for inserts that went to the cursor in a batch.
  void NoteLastAutoInc(std::uint32_t aValue);
  TnxErrorCode Update();
  TnxErrorCode Delete();
  // Changes by record number, for statements that collected their records first: the record is
  // read into the record buffer with a write lock (0, or the engine's code: 8708 for one deleted
  // since), then changed from the record buffer or deleted, without the cursor walking its index
  // to it for each call.
  TnxErrorCode GetRecordForChange(std::int64_t ID);
  TnxErrorCode UpdateAt(std::int64_t ID);
  // GetRecordForChange, aChange on the record buffer and UpdateAt in one, for a caller that vouches
  // that aChange reaches no table, so nothing could change the record between the read and the
  // write. aRead tells whether the record was read (a 8708 without it is a record deleted since);
  // an exception of aChange goes on to the caller with the record unchanged.
  TnxErrorCode ChangeAt(std::int64_t ID, const std::function<void()>& aChange, bool& aRead);
  TnxErrorCode DeleteAt(std::int64_t ID);
  // DeleteAt for each of aCount records, handed to the cursor in one run: a record deleted since it
  // was chosen (8708) is skipped; aDeleted counts the records deleted. Stops at the first other
  // failure and returns it.
  TnxErrorCode DeleteRun(const std::int64_t* aIDs, std::size_t aCount, std::int32_t& aDeleted);
  // Every row of the table deleted at once where the cursor can (see sacRecordDeleteAll): aDone
  // true with aDeleted the rows; aDone false, the caller deletes what is left row by row.
  TnxErrorCode DeleteAll(std::int32_t& aDeleted, bool& aDone);
  // A run of changes through this table begins or ends (see the cursor's sacChangeRun): the caller
  // ends it on the same thread before its transaction commits or rolls back.
  void ChangeRun(bool aBegin);
  void Empty();
  void BeginBatchPostMode();
  void EndBatchPostMode(bool aCancel);

  // Indices and ranges.
  virtual std::int32_t GetIndexCount();
  virtual std::string IndexName(std::int32_t Index);
  virtual std::int32_t GetIndexIndex(const std::string& aIndexName);
  std::int32_t GetCurrentIndexIndex();
  virtual std::int32_t GetSegments();
  virtual void GetIndexProperties(const std::string& aIndexName, TnxIndexDups& aDups, std::string& aConstraintName,
                                  std::vector<TnxSqlIndexSegmentInfo>& SegmentInfo, std::int32_t& aIndexFieldCount,
                                  bool& aFiltered);
  bool IndexExists(const std::string& IndexName);
  // The indices whose first key field is the field (and that pass the tests); their names in
  // IndexRefs, their number as the result. A text key with a collation of its own (not the
  // column's) counts only with AnyCollation: its order, ranges and equality are not the column's.
  virtual std::int32_t IndexesOnField(TnxSqlFieldProxy* Field, bool MustBeCaseInsensitive, bool MustHaveNulls,
                                      bool MustSupportRangeIntervals, std::vector<std::string>& IndexRefs,
                                      bool AnyCollation = false);
  // The first index whose leading key fields are the list's fields in order; empty when none.
  std::string IndexOnFields(const std::vector<TnxSqlFieldProxy*>& FieldList, bool MustBeCaseInsensitive,
                            bool MustHaveNulls, bool MustSupportRangeIntervals, std::vector<std::string>& IndexRefs,
                            bool MustBeCaseSensitive);
  // The index whose leading key fields are the most of aFields, in any order (every one compared
  // under the column's own collation, none an index of nulls only, no key filter): its name and, in
  // aLeading, those fields in key order; empty when no index begins with one of them. Of equally
  // deep indices the first one.
  std::string IndexOnLeadingFields(const std::vector<TnxSqlFieldProxy*>& aFields,
                                   std::vector<TnxSqlFieldProxy*>& aLeading);
  bool HasUniqueKeyOn(const std::vector<TnxSqlFieldProxy*>& FieldList, bool AcceptNulls);
  bool HasKeyOn(const std::vector<TnxSqlFieldProxy*>& FieldList, std::int32_t StopAt);
  bool AnyKeyRefersTo(const std::string& ColumnName, std::string& RefKey);
  std::string UniqueKeyName(const std::string& aPrefix);
  std::string IndexNameByProperty(const std::string& PropertyString, bool AcceptFailure);
  std::string DefaultIndex();
  bool HasDefaultIndex();
  virtual void SetIndex(const std::string& aIndexName);
  const std::string& CurrentIndexName() const { return CurIndex; }
  virtual void SetRange(const std::vector<TVariant>& StartValues, const std::vector<TVariant>& EndValues,
                        std::int32_t LowCount, std::int32_t HighCount, bool IncludeLowLimit, bool IncludeHighLimit,
                        std::int32_t PartialLength);
  void SetRange1(const TVariant& Value);
  // The range of one key, as SetRange with the same list for both bounds, of the first aCount key
  // fields of the current index, each an integer column holding the value given (the caller checks
  // the column's range). A join looks up a key per outer row: the key's record is kept between
  // look-ups, with the fields outside the key null, and only the key's integers are written into
  // it, without the values' conversions. False, with nothing set, for an index whose leading
  // fields are not such columns (or an external index): SetRange serves it.
  bool SetRangeInts(const std::int64_t* aValues, std::int32_t aCount);
  // The number of index entries equal to each of aKeys keys of the first aFields key fields of the
  // current index, added up: the keys' integers side by side (aFields per key), each as
  // SetRangeInts takes them (the caller checks the columns' ranges), counted in one call of the
  // cursor (keys in the index's order cost least). No record is read and the buffer holds none
  // afterwards; the range set before is left as it was. -1, with nothing counted, where
  // CountRangeKeys would not count or SetRangeInts would not take the keys: each key's range is
  // counted then.
  std::int64_t CountKeysInts(const std::int64_t* aValues, std::int32_t aFields, std::size_t aKeys);
  void ClearRange();

  // External indices: an index of this proxy alone, kept in a result table of its own that holds
  // the indexed columns and each row's record number ("$$REC#"). The table's file and dictionary
  // never change; the index shows the rows as they were when it was built, so whoever builds one
  // removes it once the rows it was built for are read. SetIndex selects one by its name (ranges,
  // First, Next, Iterate then go through it and read each record by its number), IndexExists and
  // IndexOnLeadingFields know them; the numbered index list does not hold them.
  // False, with nothing built, when an index of the table already begins with the first two
  // columns, when the first column alone has a unique key that accepts nulls, or for four or more
  // columns. A name in use raises.
  bool AddExternalIndex(const std::string& aName, const std::vector<std::string>& aColumns);
  // A real index of the open table over aColumns (ascending, nulls first, duplicates allowed, texts
  // under the column's collation), as CREATE INDEX makes it: for a temporary table, whose
  // dictionary is this session's alone and whose indices go with it. False, with nothing added, for
  // the same keys AddExternalIndex refuses; a name in use, an unknown column, a cursor that takes
  // no index or an open transaction raises (one rolled back would take the index's keys with it
  // and leave the dictionary naming it).
  bool AddIndex(const std::string& aName, const std::vector<std::string>& aColumns);
  bool HasExternalIndices() const { return !FExternalIndices.empty(); }
  void RemoveExternalIndex(const std::string& aName);
  void RemoveExternalIndices();

  // Derived tables and indices (the copies belong to aOwner; the caller frees them).
  std::unique_ptr<TnxSqlFieldDefList> ExtractFieldDef();
  TnxSqlTableProxy* CopyLimited(TnxObject* aOwner, std::int64_t RecordCount, std::int64_t LimitBegin, bool aCopyBlobs,
                                bool aIsView);
  TnxSqlTableProxy* RenameColumns(const std::vector<std::string>& NewNameList, bool aIsView);
  // A new table in the database aTargetDatabase ("" for this one) with this table's visible
  // columns (named by aNewColumnNames when given; no descriptions, all nullable) and, with
  // aCopyData, its rows; aThinCopy is the only form: no index or reference is copied. A table of
  // the name that exists already is refused, and a copy that fails removes the new table again
  // (nxsqlTableClone.cpp).
  void CloneTable(const std::string& aTargetDatabase, const std::string& aNewTableName, bool aCopyData,
                  const std::vector<std::string>& aNewColumnNames, bool aThinCopy);
  // Rows equal to their predecessor in every column (two nulls are equal) are left out; the table
  // must be in an order that puts equal rows together (IsPresorted).
  TnxSqlTableProxy* CopyUnique(TnxSqlContext* Context, TnxObject* aOwner, bool CaseSensitive, bool aCopyBlobs,
                               bool IgnoreComposites, bool aIsView, bool IsPresorted);
  // The index "IndexOnAllFields" over every column (standalone, not added to the table).
  std::unique_ptr<TnxIndexDescriptor> BuildIndexOnAllFields(bool CaseSensitive, bool IgnoreComposites);
  bool IndexFitsBlockSize(TnxIndexDescriptor* anIndexDescriptor);
  void CheckThatUniqueKeyDoesNotExist(const std::vector<TnxIndexFieldDef>& ColumnList);

  // Notifications and other.
  virtual void SetCloseNotification(const Ref<InxRequestCloseHandler>& aRequestCloseHandler);
  void AddDestroyNotifification(const TnxSqlNotifyEvent& OnRequestDestroy, const void* aKey);
  void RemoveDestroyNotifification(const void* aKey);
  bool IsWrapper();
  bool IsForceNested();
  bool UseNonStrictAssignment();
  virtual void TryToLimit(void* aSQLSelect) {}

  TnxSqlAbstractCursor* Cursor();
  const std::string& Name() const { return FName; }
  const std::string& Alias() const { return FAlias; }
  void SetAlias(const std::string& v) { FAlias = v; }
  std::uint8_t* RecordBuffer() const { return FRecordBuffer; }
  // Where RecordBuffer is kept: readers that resolved a field's place once read the current record
  // through it (the buffer changes from row to row while the table is iterated).
  std::uint8_t* const* RecordBufferSlot() const { return &FRecordBuffer; }
  std::uint8_t* OwnRecordBuffer() const { return FRecordBufferOrg; }
  std::int32_t RecordLen() const { return FRecordLen; }
  TnxSqlDatabaseProxy* Database() const { return FDataBase; }
  bool IsTemp() const { return FIsTemp; }
  void SetIsTemp(bool v) { FIsTemp = v; }
  // At its close the cursor keeps the table open for aDatabase (see FKeepFor).
  void KeepTableOpenAtClose(TnxSqlAbstractDatabase* aDatabase, const std::string& aName);
  bool LeaveCursorOpen() const { return FLeaveOpen; }
  void SetLeaveCursorOpen(bool v) { FLeaveOpen = v; }
  TnxObject* Owner() const { return FOwner; }
  void SetOwner(TnxObject* v) { FOwner = v; }
  bool IsOld() const { return FIsOld; }
  void SetIsOld(bool v) { FIsOld = v; }
  bool IsMetaTable() const { return FIsMetaTable; }
  void SetIsMetaTable(bool v) { FIsMetaTable = v; }
  bool IsReadOnly() const { return FIsReadOnly; }
  void SetIsReadOnly(bool v) { FIsReadOnly = v; }
  bool InSetRange() const { return FInSetRange; }
  bool InBatchPostMode() const { return BatchPostMode; }
  std::int32_t BatchCount() const { return BatchPostCount; }
  TnxSqlOpenmode OpenMode() const { return stpOpenMode; }
  TnxFieldsDescriptor* FieldsDescriptor() const { return FFieldsDescriptor; }
  bool HasMetaTableBase() const { return FHasMetaTableBase; }
  // The columns of a table without cursor (the system tables) are added by the table itself.
  void AddFieldProxy(TnxSqlFieldProxy* aField) { FFields.emplace_back(aField); }
  void SetHasMetaTableBase(bool v) { FHasMetaTableBase = v; }

  std::string DebugComment;
  bool IsJoinResult = false;
  bool Fetched = false;

protected:
  // The copy pattern: rows from the current one on (aFirst: from the first), at most aCount
  // (-1: all), inside a transaction of their own; aKeep decides per row (nil: every row).
  void CopyRows(TnxSqlTableProxy* aTarget, TnxSqlRecordCopier& aCopier, bool aFirst, std::int64_t aCount,
                const std::function<bool()>& aKeep);
  void SendBatch();
  void WriteHeldRecords();
  bool ReadHeld();
  // The record layout and the field proxies of aFields.
  void TakeShape(TnxFieldsDescriptor* aFields);
  // Makes the table on demand: its cursor, and the field proxies rebound to it.
  void MakeTable();
  TnxIndexDescriptor* IndexDescriptorByName(const std::string& aName);
  TnxMainIndicesDescriptor* Indices();
  TnxCompKeyDescriptor* CurrentCompKey();

  TnxSqlAbstractCursor* stpCursor;
  Ref<InxLifetimeMonitorRef> stpCursorMonitor;
  // A stored table read by name: at its close the cursor keeps the table open for the database's
  // next statements (nxSqlKeepTableCursor) instead of a cursor opened for that alone.
  TnxSqlAbstractDatabase* FKeepFor = nullptr;
  Ref<InxLifetimeMonitorRef> FKeepForAlive;
  std::string FKeepName;
  // Whether the database proxy still lives when a result that was never made gives its dictionary
  // back: a statement may be freed after the database proxy it was bound to.
  Ref<InxLifetimeMonitorRef> FPendingDataBaseMonitor;
  std::string FName;
  std::string FAlias;
  std::vector<std::uint8_t> KeyBuffer1, KeyBuffer2;
  // SetRangeInts: the record of the last key, for the index it was laid out for and the number of
  // fields it was asked for; per field its type, place and null flag (Type nxtBoolean: no integer).
  struct TIntKeyField {
    TnxFieldType Type;
    std::int32_t Offset, NullByte;
    std::uint8_t NullMask;
  };
  // SetRangeInts and CountKeysInts: lays FIntKeyFields and FIntKeyRecord out for the first aCount
  // key fields of the current index; false where they are no integer columns.
  bool LayOutIntKey(std::int32_t aCount);
  void PutIntKey(std::uint8_t* aRecord, const std::int64_t* aValues, std::int32_t aCount) const;
  // CountKeysInts: the keys' records and their counts, kept between calls.
  std::vector<std::uint8_t> FCountKeyRecords;
  std::vector<std::int64_t> FCountKeyCounts;
  std::vector<std::uint8_t> FIntKeyRecord;
  std::vector<TIntKeyField> FIntKeyFields;
  std::string FIntKeyIndex;
  const void* FIntKeyOf = nullptr;
  // The one value of SetRange1, kept so that a look-up per row allocates no list.
  std::vector<TVariant> FRangeValues;
  std::vector<std::uint8_t> FRecordBufferOwn;
  std::uint8_t* FRecordBuffer = nullptr;
  std::uint8_t* FRecordBufferOrg = nullptr;
  // The record as ChangeAt read it, for a cursor that wants it kept.
  std::vector<std::uint8_t> FChangeOld;
  TnxSqlDatabaseProxy* FDataBase;
  std::string CurIndex;
  bool FIsTemp = false;
  bool FLeaveOpen = false;
  std::int32_t FRecordLen = 0;
  bool NoRecord = false;
  // While Iterate runs: the record number of the record handed over (a table read in record
  // order moves its position only when the iteration ends).
  bool FIterating = false;
  std::int64_t FIteratedID = 0;
  TnxObject* FOwner;
  bool FIsOld = false;
  bool FIsMetaTable = false;
  bool FIsReadOnly = false;
  bool FInSetRange = false;
  bool FHasMetaTableBase = false;
  bool BatchPostMode = false;
  std::int32_t BatchPostCount = 0;
  std::unique_ptr<TnxMemoryStream> BatchPostStream;
  std::vector<std::pair<const void*, TnxSqlNotifyEvent>> fDestroyNotification;
  std::string fUseNonstrict;
  bool fOwnDatabase;
  std::vector<std::unique_ptr<TnxSqlFieldProxy>> FFields;
  TnxFieldsDescriptor* FFieldsDescriptor = nullptr;
  TnxSqlOpenmode stpOpenMode;
  std::unique_ptr<THeldRecords> FHeld;
  // The held row the reading stands at: -1 before the first, Count() past the last.
  std::int64_t FHeldPos = -1;
  // The dictionary of a table made on demand until it is made; kept after Close (the fields still
  // point into it), when the table is never made any more.
  std::unique_ptr<TnxServerDataDict> FPendingTable;
  // An attempt to make the table may have changed the dictionary: it is not given back for reuse.
  bool FPendingTried = false;
  // The shape the pending dictionary was built from (ResultShapeOf); empty: it is not reused.
  std::string FPendingShape;
  bool FClosed = false;

private:
  struct TExternalIndex {
    std::string Name;
    std::vector<std::int32_t> Fields;        // this table's field numbers, in key order
    std::unique_ptr<TnxSqlTableProxy> Table;  // its columns, then "$$REC#"
  };
  TExternalIndex* ExternalByName(const std::string& aName) const;
  // The columns of a new index by their names: empty when such a key would not pay for itself.
  std::vector<TnxSqlFieldProxy*> NewIndexFields(const std::string& aName, const std::vector<std::string>& aColumns);
  // Reads the record the current row of the selected external index names (aFound false: none),
  // moving on in the index's direction (aBackward) past records deleted since it was built.
  bool ReadExternal(bool aFound, bool aBackward);
  void LeaveExternal();
  std::vector<std::unique_ptr<TExternalIndex>> FExternalIndices;
  TExternalIndex* FCurExternal = nullptr;
  std::string FIndexBeforeExternal;
  std::int64_t FExternalID = 0;
};

// The trigger rows' proxies never get a request-close handler.
class TnxSqlTableProxyForTriggers : public TnxSqlTableProxy {
  KORVI_NX_CLASS(TnxSqlTableProxyForTriggers, TnxSqlTableProxy)
public:
  using TnxSqlTableProxy::TnxSqlTableProxy;
  void SetCloseNotification(const Ref<InxRequestCloseHandler>&) override {}
};

// ---- Field proxy --------------------------------------------------------------------------------

class TnxSqlFieldProxy : public TnxLifetimeTrackedPersistent {
  KORVI_NX_CLASS(TnxSqlFieldProxy, TnxLifetimeTrackedPersistent)
public:
  TnxSqlFieldProxy(TnxSqlTableProxy* aOwnerTable, std::int32_t aIndex);
  // A computed column of a table without cursor (the system tables): type, size and name given.
  TnxSqlFieldProxy(TnxSqlTableProxy* aOwnerTable, std::int32_t aIndex, TnxFieldType aType, std::int32_t aSize,
                   const std::string& aName);
  TnxSqlFieldProxy(const TnxSqlFieldProxy&) = delete;
  TnxSqlFieldProxy& operator=(const TnxSqlFieldProxy&) = delete;

  virtual std::string Name();
  virtual std::string Description();
  virtual bool IsNull();
  virtual std::int32_t GetSize();
  virtual std::int32_t GetPhysicalSize();
  virtual std::int32_t GetHashBufferSize();
  virtual std::int32_t GetDecimals();
  // aPadContext: whether the context (when there is one) pads values; nil context: pad as asked.
  virtual TVariant GetValue(bool aCast = false, TnxFieldType asType = nxtBoolean, bool aPad = true);
  // The value in an execution context: while the context iterates an index for grouped rows the
  // value comes from the iterated key (a column outside it is refused), and padding follows the
  // context's PadValues.
  TVariant GetValue(TnxSqlContext* aContext, bool aCast, TnxFieldType asType, bool aPad);
  // True when a value other than empty or null was stored.
  virtual bool SetValue(const TVariant& Value, bool Truncate, bool TrimBlanks);
  virtual void SetFieldToNull();

  bool IsHidden();
  std::uint32_t GetLocale();
  TnxLocaleDescriptor* GetLocaleDesc();
  std::uint32_t GetLocaleFlags();
  std::uint8_t* GetFieldBuffer();
  std::int64_t GetBLOBNo();
  void SetBLOBNo(std::int64_t aValue);
  bool IsBlobRef();
  // Re-points the proxy at another cursor of the same layout.
  void Rebind();

  // Where a stored field lies in its table's record buffer, for readers that read it row after row
  // without a call per row: the slot of the table's current record, the byte and mask of the null
  // bit and the value's bytes. Found at the first use after each Rebind.
  struct TRecordPlace {
    std::uint8_t* const* Record = nullptr;
    std::int32_t NullByte = 0;
    std::uint8_t NullMask = 0;
    std::int32_t Offset = 0;
    std::int32_t Length = 0;
  };
  // False for a field not read so: a BLOB, a column of a system table or without a record layout,
  // or a proxy of a class that computes its nullness itself.
  bool RecordPlace(TRecordPlace& aPlace);
  // The same, resolved at the first call and kept: nil for a field not read so.
  const TRecordPlace* Place() {
    if (FPlaceState == psUnknown) FPlaceState = RecordPlace(FPlace) ? psKnown : psNone;
    return FPlaceState == psKnown ? &FPlace : nullptr;
  }

  TnxFieldType GetType() const { return FType; }
  TnxFieldType GetRealType() const { return FRealType; }
  bool IsBlob() const { return FIsBlob; }
  std::int32_t Index() const { return FIndex; }
  TnxSqlTableProxy* OwnerTable() const { return FOwnerTable; }
  TnxFieldDescriptor* Descriptor() const { return FDescriptor; }
  std::int32_t FieldBufferOffset() const { return fFieldBufferOffset; }
  std::int32_t FieldBufferLength() const { return fFieldBufferLength; }
  // The code page of a narrow text column's bytes (0: the engine's default).
  std::uint16_t CodePage() const { return sfpCodepage; }
  bool CalculatedField() const { return FCalculatedField; }
  bool ExactReference() const { return fExactReference; }
  void SetExactReference(bool v) { fExactReference = v; }
  bool IsFieldBound() const { return fIsFieldBound; }
  void SetIsFieldBound(bool v) { fIsFieldBound = v; }
  TnxSqlFieldProxy* SlaveField() const { return FSlaveField; }
  void SetSlaveField(TnxSqlFieldProxy* v) { FSlaveField = v; }
  void* Cookie() const { return FCookie; }
  void SetCookie(void* v) { FCookie = v; }

  // The BLOB's contents as the column's value (Null for none or an empty BLOB).
  TVariant ReadBlob();
  // Writes a value into the BLOB column; failures of the BLOB calls raise.
  void WriteBlob(const TVariant& aValue);

protected:
  bool fExactReference = false;
  bool FIsBlob = false;
  bool fIsFieldBound = false;
  std::string fName;
  bool FCalculatedField = false;
  std::int32_t fFieldBufferOffset = 0;
  std::int32_t fFieldBufferLength = 0;
  std::int32_t FIndex;
  TnxSqlTableProxy* FOwnerTable;
  TnxFieldType FType = nxtBoolean;
  TnxFieldType FRealType = nxtBoolean;
  TnxFieldDescriptor* FDescriptor = nullptr;
  TnxSqlAbstractCursor* FCursor = nullptr;
  TnxFieldsDescriptor* FFieldsDescriptor = nullptr;
  const TFormatSettings* FFormatSettings = nullptr;
  std::uint16_t sfpCodepage = 0;
  std::int32_t sfpUnits = 0;
  std::int32_t sfpDecPl = 0;
  TnxSqlFieldProxy* FSlaveField = nullptr;
  void* FCookie = nullptr;

private:
  enum TPlaceState : std::uint8_t { psUnknown, psKnown, psNone };
  TPlaceState FPlaceState = psUnknown;
  TRecordPlace FPlace;
};

// The process-wide, replaceable factory of field proxies (table proxies use it).
using TnxSqlFieldProxyFactory = std::function<TnxSqlFieldProxy*(TnxSqlTableProxy* aOwnerTable, std::int32_t aIndex)>;
TnxSqlFieldProxy* nxSqlCreateFieldProxy(TnxSqlTableProxy* aOwnerTable, std::int32_t aIndex);
// The factory as it stands (none: plain field proxies), for a table that makes all its fields at once.
TnxSqlFieldProxyFactory nxSqlFieldProxyFactory();
void nxSqlSetFieldProxyFactory(TnxSqlFieldProxyFactory aFactory);

// ---- Record copiers -----------------------------------------------------------------------------

class TnxSqlAbstractFieldCopier : public TnxObject {
  KORVI_NX_CLASS(TnxSqlAbstractFieldCopier, TnxObject)
public:
  virtual void Execute() = 0;
};

// Copies the current record of one table proxy into the record buffer of another, column by
// column, or as a whole record when both have the same layout.
class TnxSqlRecordCopier : public TnxObject {
  KORVI_NX_CLASS(TnxSqlRecordCopier, TnxObject)
public:
  TnxSqlRecordCopier(bool aCopyBlobs, bool aIsView) : FCopyBlobs(aCopyBlobs), IsView(aIsView) {}
  ~TnxSqlRecordCopier() override;
  void Add(TnxSqlFieldProxy* SourceField, TnxSqlFieldProxy* TargetField);
  void Execute();
  bool ContainsBLOBFields() const { return FContainsBLOBFields; }
  // Whether Execute moves whole records (known after the first Execute).
  bool WholeRecord() const { return CanBlit; }
  std::int32_t CopierCount() const { return static_cast<std::int32_t>(FFieldCopierList.size()); }
  const TnxSqlAbstractFieldCopier* Copier(std::int32_t i) const { return FFieldCopierList[static_cast<std::size_t>(i)].get(); }

private:
  std::vector<std::unique_ptr<TnxSqlAbstractFieldCopier>> FFieldCopierList;
  std::int32_t RecLen = 0;
  bool FCopyBlobs;
  bool IsView;
  bool FInitialized = false;
  bool CanBlit = false;
  std::int32_t LastIndex = 0;
  TnxSqlTableProxy* FirstSource = nullptr;
  TnxSqlTableProxy* FirstTarget = nullptr;
  bool FContainsBLOBFields = false;
  bool CantBlit = false;
};

}  // namespace korvi
