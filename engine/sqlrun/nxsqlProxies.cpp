// The database proxy with its dictionary cache, secondary databases and factory, the foreign-key
// definition, the variant lists, the column definitions and the name tests of the SQL layer.

#include "engine/sqlrun/nxsqlProxies.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "engine/base/nxllUtils.h"
#include "engine/base/nxsdCustomDescriptors.h"
#include "engine/base/nxsdDefaultValueDescriptors.h"
#include "engine/base/nxsdFieldConvert.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdFileDescriptors.h"
#include "engine/base/nxsdIndexDescriptors.h"
#include "engine/base/nxsdKeyDescriptors.h"
#include "engine/base/nxsdRefIntegrityDescriptors.h"
#include "engine/base/nxsdStorageDescriptors.h"
#include "engine/base/nxsdValidationDescriptors.h"
#include "engine/server/nxsrServerEngine.h"
#include "engine/sqlrun/nxsqlKeptTables.h"
#include "engine/sqlrun/nxsqlPSMDictionary.h"
#include "engine/sqlrun/nxsqlSysTables.h"
#include "engine/storage/nxsrTypes.h"
#include "rtl/CodePage.h"
#include "rtl/Format.h"

namespace korvi {

// ---- Names --------------------------------------------------------------------------------------

const char* const nxSqlSystemTableNames[27] = {
    "#META",
    "#TABLES",
    "#FIELDS",
    "#INDICES",
    "#INDEXES",
    "#INDEXFIELDS",
    "#FILES",
    "#CHECK_CONSTRAINTS",
    "#REFERENCES",
    "#FOREIGNKEY_CONSTRAINTS",
    "#FOREIGNKEY_CONSTRAINTS_REFERENCING_COLUMNS",
    "#FOREIGNKEY_CONSTRAINTS_REFERENCED_COLUMNS",
    "#SCHEMAS",
    "#COLLATIONS",
    "#CODEPAGES",
    "#DUMMY",
    "#FUNCTIONS",
    "#PROCEDURES",
    "#VIEWS",
    "#TRIGGERS",
    "#PROCEDURE_ARGUMENTS",
    "#FUNCTION_ARGUMENTS",
    "#ASSEMBLIES",
    "#ASSEMBLYFUNCTIONS",
    "#SERVER_SETTINGS",
    "#SESSIONS_STATS",
    "#CURRENT_SESSION_STATS",
};

const char* const nxSqlUnknownIndexName = "$$$UnKnOwN$$$";

std::string nxSqlUpper(const std::string& S) {
  std::string r = S;
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return r;
}

bool nxSqlSameText(const std::string& A, const std::string& B) {
  if (A.size() != B.size()) return false;
  for (std::size_t i = 0; i < A.size(); ++i) {
    char a = A[i], b = B[i];
    if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 'a' + 'A');
    if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 'a' + 'A');
    if (a != b) return false;
  }
  return true;
}

bool TnxSqlNameLess::operator()(const std::string& A, const std::string& B) const {
  std::size_t n = std::min(A.size(), B.size());
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char a = static_cast<unsigned char>(A[i]), b = static_cast<unsigned char>(B[i]);
    if (a >= 'a' && a <= 'z') a = static_cast<unsigned char>(a - 'a' + 'A');
    if (b >= 'a' && b <= 'z') b = static_cast<unsigned char>(b - 'a' + 'A');
    if (a != b) return a < b;
  }
  return A.size() < B.size();
}

bool nxIsMetaTableName(const std::string& aName) {
  if (!nxIsHashPrefixedName(aName)) return false;
  std::string up = nxSqlUpper(aName);
  for (const char* n : nxSqlSystemTableNames)
    if (up == n) return true;
  return false;
}

bool nxSqlSameNamePrefix(const std::string& A, const std::string& B) {
  std::size_t pa = A.find(':');
  if (pa != std::string::npos) return nxSqlSameText(A.substr(0, pa), B);
  std::size_t pb = B.find(':');
  if (pb != std::string::npos) return A == B.substr(0, pb);
  return false;
}

bool nxIsNumericFieldType(TnxFieldType t) {
  return (t >= nxtByte && t <= nxtCurrency) || t == nxtBCD || t == nxtFmtBCD;
}
bool nxIsDateTimeFieldType(TnxFieldType t) { return t == nxtDate || t == nxtTime || t == nxtDateTime; }
bool nxIsTextFieldType(TnxFieldType t) {
  switch (t) {
    case nxtChar: case nxtWideChar: case nxtBlobMemo: case nxtShortString: case nxtNullString: case nxtWideString:
    case nxtBlobWideMemo:
      return true;
    default:
      return false;
  }
}

// ---- Foreign-key constraint ---------------------------------------------------------------------

void TnxSqlForeignKeyConstraint::AddColumn(std::int32_t C, TnxFieldType aFieldType) {
  FColumns.push_back(C);
  FColumnTypes.push_back(aFieldType);
}

void TnxSqlForeignKeyConstraint::AddForeignColumnName(const std::string& aName) { FForeignColumns.push_back(aName); }

// ---- Variant lists ------------------------------------------------------------------------------

TnxVariantList::TnxVariantList(std::int32_t aCapacity) { List.resize(static_cast<std::size_t>(std::max(0, aCapacity))); }

TVariantListEntry& TnxVariantList::Entry(std::int32_t aIndex) {
  auto& e = List.at(static_cast<std::size_t>(aIndex));
  if (!e) e = std::make_unique<TVariantListEntry>();
  return *e;
}

TnxErrorCode TnxVariantList::GetValue(std::int32_t Index, TVariant& Value) {
  try {
    const auto& e = List.at(static_cast<std::size_t>(Index));
    if (!e) return DBIERR_INVALIDPARAM;
    Value = e->V;
    return 0;
  } catch (const std::exception&) {
    return DBIERR_INVALIDPARAM;
  }
}

TVariant TnxVariantList::GetValueFast(std::int32_t Index) {
  const auto& e = List[static_cast<std::size_t>(Index)];
  return e ? e->V : TVariant();
}

TnxErrorCode TnxVariantList::GetValue(std::int32_t Index, TnxLocaleDescriptor*& LocaleDesc, TVariant& Value) {
  TVariantListEntry* e = GetValuePtr(Index);
  if (!e) {
    LocaleDesc = nullptr;
    Value = TVariant::Null();
  } else {
    LocaleDesc = e->LocaleDesc;
    Value = e->V;
  }
  return 0;
}

TVariantListEntry* TnxVariantList::GetValuePtr(std::int32_t Index) {
  if (Index < 0 || Index >= GetCount()) return nullptr;
  return List[static_cast<std::size_t>(Index)].get();
}

TnxLocaleDescriptor* TnxVariantList::GetLocale(std::int32_t Index) {
  TVariantListEntry* e = GetValuePtr(Index);
  return e ? e->LocaleDesc : nullptr;
}

void TnxVariantList::SetValue(std::int32_t aIndex, const TVariant& aValue, TnxLocaleDescriptor* aLocaleDesc) {
  TVariantListEntry& e = Entry(aIndex);
  e.V = aValue;
  e.LocaleDesc = aLocaleDesc;
}

void TnxVariantList::SetValue(std::int32_t aIndex, const TVariant& aValue) { Entry(aIndex).V = aValue; }

void TnxTypedVariantList::SetValue(std::int32_t aIndex, const TVariant& aValue, TnxLocaleDescriptor* aLocaleDesc,
                                   TnxFieldType aFieldType, std::int32_t aSize) {
  TVariantListEntry& e = Entry(aIndex);
  e.V = aValue;
  e.LocaleDesc = aLocaleDesc;
  e.ValueType = aFieldType;
  e.ValueSize = aSize;
}

TnxFieldType TnxTypedVariantList::GetType(std::int32_t Index) {
  TVariantListEntry* e = GetValuePtr(Index);
  return e ? e->ValueType : nxtBoolean;
}

void TnxTypedVariantList::SetValueOnly(std::int32_t aIndex, const TVariant& aValue) {
  // Only an entry that exists takes the value: its type and locale stay as they were set.
  TVariantListEntry* e = GetValuePtr(aIndex);
  if (e) e->V = aValue;
  else Entry(aIndex).V = aValue;
}

Ref<InxVariantList> nxCreateVariantList(std::int32_t aCapacity) { return Ref<InxVariantList>(new TnxVariantList(aCapacity)); }
Ref<InxTypedVariantList> nxCreateTypedVariantList(std::int32_t aCapacity) {
  return Ref<InxTypedVariantList>(new TnxTypedVariantList(aCapacity));
}

// ---- Column definitions -------------------------------------------------------------------------

static std::unique_ptr<TnxLocaleDescriptor> CopyLocale(const TnxLocaleDescriptor* aSource) {
  if (!aSource) return nullptr;
  auto l = std::make_unique<TnxLocaleDescriptor>(nullptr);
  l->Assign(const_cast<TnxLocaleDescriptor*>(aSource));
  return l;
}

void TnxSqlFieldDefList::AddField(const std::string& aName, const std::string& aDescription, TnxFieldType aType,
                                  std::int32_t aUnit, std::int32_t aDec, std::int32_t aIncStart,
                                  std::int32_t aIncStep, bool aRequired, TnxSqlDefaultType aDefaultType,
                                  const TVariant& aDefaultValue, bool aHidden, const TnxLocaleDescriptor* aLocaleDesc,
                                  void* Expression) {
  InsertField(Count(), aName, aDescription, aType, aUnit, aDec, aIncStart, aIncStep, aRequired, aDefaultType,
              aDefaultValue, aHidden, CopyLocale(aLocaleDesc), Expression, false);
}

void TnxSqlFieldDefList::AddField(const std::string& aName, const std::string& aDescription, TnxFieldType aType,
                                  std::int32_t aUnit, std::int32_t aDec, std::int32_t aIncStart,
                                  std::int32_t aIncStep, bool aRequired, TnxSqlDefaultType aDefaultType,
                                  const TVariant& aDefaultValue, bool aHidden,
                                  std::unique_ptr<TnxLocaleDescriptor> aLocaleDesc, void* Expression,
                                  bool aAggregate) {
  InsertField(Count(), aName, aDescription, aType, aUnit, aDec, aIncStart, aIncStep, aRequired, aDefaultType,
              aDefaultValue, aHidden, std::move(aLocaleDesc), Expression, aAggregate);
}

void TnxSqlFieldDefList::InsertField(std::int32_t aIndex, const std::string& aName, const std::string& aDescription,
                                     TnxFieldType aType, std::int32_t aUnit, std::int32_t aDec,
                                     std::int32_t aIncStart, std::int32_t aIncStep, bool aRequired,
                                     TnxSqlDefaultType aDefaultType, const TVariant& aDefaultValue, bool aHidden,
                                     std::unique_ptr<TnxLocaleDescriptor> aLocaleDesc, void* Expression,
                                     bool aAggregate) {
  if (aType == nxtAutoInc && (aIncStart != 1 || aIncStep != 1)) {
    if (aIncStart == 0) throw Exception("AutoInc start needs to be larger than 0");
    if (aIncStep == 0) throw Exception("AutoInc step needs to be larger than 0");
  }
  auto rec = std::make_unique<TnxSqlFieldDefProxyRec>();
  rec->fdName = aName;
  rec->fdDescription = aDescription;
  rec->fdType = aType;
  rec->fdUnits = aUnit;
  if (aUnit == 0 && (aType == nxtShortString || aType == nxtNullString || aType == nxtWideString)) rec->fdUnits = 255;
  rec->fdDecimals = aDec;
  rec->fdIncStart = aIncStart;
  rec->fdIncStep = aIncStep;
  rec->fdRequired = aRequired;
  rec->fdDefaultType = aDefaultType;
  rec->fdDefaultValue = aDefaultValue;
  rec->fdInternalField = aHidden;
  rec->fdLocaleDesc = std::move(aLocaleDesc);
  rec->fdAggregate = aAggregate;
  rec->fdExpression = Expression;
  // One look-up of the name (under the case-insensitive order) both refuses a repeated one and
  // places the new one.
  const auto [named, added] = FieldNames.try_emplace(aName, rec.get());
  if (!added) throw EnxInternalSQLException(Format("Duplicate column name:\"%s\"", aName));
  std::size_t at = static_cast<std::size_t>(std::clamp(aIndex, 0, Count()));
  try {
    FieldList.insert(FieldList.begin() + static_cast<std::ptrdiff_t>(at), std::move(rec));
  } catch (...) {
    FieldNames.erase(named);
    throw;
  }
}

// Whether two types may meet in one column of a set operation, and the type they meet in.
static bool SqlTypesCompatible(TnxFieldType a, TnxFieldType b, TnxFieldType& aResult) {
  if (a == b) {
    aResult = a;
    return true;
  }
  auto isInt = [](TnxFieldType t) { return (t >= nxtByte && t <= nxtAutoInc) || t == nxtRecRev; };
  if (nxIsNumericFieldType(a) || a == nxtRecRev) {
    if (!(nxIsNumericFieldType(b) || b == nxtRecRev)) return false;
    if (isInt(a) && isInt(b)) {
      aResult = (a == nxtInt64 || b == nxtInt64 || a == nxtWord32 || b == nxtWord32) ? nxtInt64 : nxtInt32;
      return true;
    }
    if (a == nxtBCD || b == nxtBCD || a == nxtFmtBCD || b == nxtFmtBCD) {
      aResult = (a == nxtFmtBCD || b == nxtFmtBCD) ? nxtFmtBCD : nxtBCD;
      if ((a == nxtSingle || a == nxtDouble || a == nxtExtended) || (b == nxtSingle || b == nxtDouble || b == nxtExtended))
        aResult = nxtExtended;
      return true;
    }
    if (a == nxtCurrency && b == nxtCurrency) aResult = nxtCurrency;
    else if (a == nxtExtended || b == nxtExtended) aResult = nxtExtended;
    else aResult = nxtDouble;
    return true;
  }
  if (nxIsTextFieldType(a)) {
    if (!nxIsTextFieldType(b)) return false;
    bool blob = a == nxtBlobMemo || a == nxtBlobWideMemo || b == nxtBlobMemo || b == nxtBlobWideMemo;
    bool wide = a == nxtWideChar || a == nxtWideString || a == nxtBlobWideMemo || b == nxtWideChar ||
                b == nxtWideString || b == nxtBlobWideMemo;
    aResult = blob ? (wide ? nxtBlobWideMemo : nxtBlobMemo) : (wide ? nxtWideString : nxtNullString);
    return true;
  }
  if (nxIsDateTimeFieldType(a)) {
    if (!nxIsDateTimeFieldType(b)) return false;
    aResult = nxtDateTime;
    return true;
  }
  if (a == nxtBlob || a == nxtBlobGraphic || a == nxtByteArray) {
    if (!(b == nxtBlob || b == nxtBlobGraphic || b == nxtByteArray)) return false;
    aResult = (a == nxtByteArray && b == nxtByteArray) ? nxtByteArray : nxtBlob;
    return true;
  }
  return false;
}

void TnxSqlFieldDefList::CoerceTypes(TnxSqlFieldDefList& Other) {
  std::int32_t n = std::min(Count(), Other.Count());
  for (std::int32_t i = 0; i < n; ++i) {
    TnxSqlFieldDefProxyRec* a = GetField(i);
    TnxSqlFieldDefProxyRec* b = Other.GetField(i);
    TnxFieldType r;
    if (!SqlTypesCompatible(a->fdType, b->fdType, r))
      throw EnxInternalSQLException(
          Format("Union/except/intersect error: Types %s and %s are not compatible. Fields %s / %s", std::string(nxSqlFieldTypeNames[a->fdType]), std::string(nxSqlFieldTypeNames[b->fdType]), a->fdName,
                  b->fdName));
    a->fdType = r;
    if (r == nxtByteArray || r == nxtShortString || r == nxtNullString || r == nxtWideString || r == nxtBCD ||
        r == nxtFmtBCD)
      a->fdUnits = std::max(a->fdUnits, b->fdUnits);
    if (nxIsTextFieldType(r))
      a->fdDecimals = (a->fdDecimals != 0 && b->fdDecimals != 0) ? std::max(a->fdDecimals, b->fdDecimals) : 0;
    else
      a->fdDecimals = std::max(a->fdDecimals, b->fdDecimals);
  }
}

void TnxSqlFieldDefList::SetRequired(const std::string& aFieldName) {
  auto it = FieldNames.find(aFieldName);
  if (it == FieldNames.end()) throw EnxInternalSQLException(Format("Column not found:\"%s\"", aFieldName));
  it->second->fdRequired = true;
}

bool TnxSqlFieldDefList::FieldExists(const std::string& FieldName) const { return FieldNames.count(FieldName) != 0; }

// ---- Index field definition ---------------------------------------------------------------------

TnxIndexFieldDef::TnxIndexFieldDef(std::int32_t AFieldIndex, bool ADescending, bool AIgnoreCase,
                                   bool AIgnoreKanaType, bool AIgnoreNonSpace, bool AIgnoreSymbols, bool AIgnoreWidth,
                                   std::uint32_t ALocale, bool AUseStringSort, TnxNullBehaviour aNullBehaviour)
    : ifdFieldIndex(AFieldIndex),
      ifdDescending(ADescending),
      ifdIgnoreCase(AIgnoreCase),
      ifdIgnoreKanaType(AIgnoreKanaType),
      ifdIgnoreNonSpace(AIgnoreNonSpace),
      ifdIgnoreSymbols(AIgnoreSymbols),
      ifdIgnoreWidth(AIgnoreWidth),
      ifdLocale(ALocale),
      ifdUseStringSort(AUseStringSort),
      ifdNullBehaviour(aNullBehaviour) {}

TnxIndexFieldDef::TnxIndexFieldDef(std::int32_t AFieldIndex, bool ADescending, bool AIgnoreCase, std::uint32_t AFlags,
                                   std::uint32_t ALocale, TnxNullBehaviour aNullBehaviour)
    : TnxIndexFieldDef(AFieldIndex, ADescending, AIgnoreCase, (AFlags & 65536) != 0, (AFlags & 2) != 0,
                       (AFlags & 4) != 0, (AFlags & 131072) != 0, ALocale, (AFlags & 4096) != 0, aNullBehaviour) {}

TnxSqlKeyFieldDescriptorType TnxIndexFieldDef::DescriptorTypeNeeded() const {
  if ((ifdLocale != 0 && ifdLocale != static_cast<std::uint32_t>(nxLOCALE_SYSTEM_DEFAULT)) || ifdIgnoreKanaType ||
      ifdIgnoreNonSpace || ifdIgnoreSymbols || ifdIgnoreWidth)
    return kfdtExtendedText;
  return ifdIgnoreCase ? kfdtSimpleText : kfdtPlain;
}

// ---- Secondary databases and the dictionary cache ----------------------------------------------

TnxSqlSecondaryDatabase::TnxSqlSecondaryDatabase(TnxSqlDatabaseProxy* aDatabase, const std::string& aAlias)
    : FDatabase(aDatabase), FAlias(aAlias) {
  if (FDatabase) FDatabaseMonitor = FDatabase->GetLifetimeMontior();
}

TnxSqlSecondaryDatabase::~TnxSqlSecondaryDatabase() {
  if (FDatabaseMonitor && !FDatabaseMonitor->IsAlive()) FDatabase = nullptr;
  FDatabaseMonitor = nullptr;
  delete FDatabase;
}

TnxDataDictionary* TnxSqlDictionaryCache::GetDictionary(const std::string& aTableName) {
  auto it = FDictionaryList.find(aTableName);
  if (it != FDictionaryList.end()) return it->second.get();
  if (!FDatabase) return nullptr;
  std::shared_ptr<TnxDataDictionary> d;
  if (auto* server = dynamic_cast<TnxServerDatabase*>(FDatabase)) {
    if (server->TableGetSharedDictionary(aTableName, "", d) != 0) return nullptr;
  } else {
    d = std::make_shared<TnxDataDictionary>();
    if (FDatabase->TableGetDictionary(aTableName, "", d.get()) != 0) return nullptr;
  }
  TnxDataDictionary* r = d.get();
  FDictionaryList.emplace(aTableName, std::move(d));
  return r;
}

std::vector<TnxDataDictionary*> TnxSqlDictionaryCache::Prefetch(const std::vector<std::string>& aTableNames) {
  std::vector<TnxDataDictionary*> known(aTableNames.size(), nullptr);
  auto* server = dynamic_cast<TnxServerDatabase*>(FDatabase);
  if (!server) return known;
  // The names are compared without regard to case, which costs: an empty cache is not searched,
  // and the names come in the folder's order, so each goes in after the one before it.
  std::vector<std::string> missing;
  std::vector<std::size_t> missingAt;
  for (std::size_t i = 0; i < aTableNames.size(); ++i) {
    auto it = FDictionaryList.empty() ? FDictionaryList.end() : FDictionaryList.find(aTableNames[i]);
    if (it != FDictionaryList.end()) {
      known[i] = it->second.get();
    } else {
      missing.push_back(aTableNames[i]);
      missingAt.push_back(i);
    }
  }
  if (missing.size() < 2) return known;
  std::vector<std::shared_ptr<TnxDataDictionary>> found;
  server->TableGetSharedDictionaries(missing, "", found);
  for (std::size_t i = 0; i < missing.size(); ++i) {
    if (!found[i]) continue;
    // A name listed twice (in another case) keeps the dictionary it was given first.
    auto it = FDictionaryList.emplace_hint(FDictionaryList.end(), missing[i], std::move(found[i]));
    known[missingAt[i]] = it->second.get();
  }
  return known;
}

// ---- Database proxy -----------------------------------------------------------------------------

TnxSqlDatabaseProxy::TnxSqlDatabaseProxy(const std::string& aAliasName, TnxSqlDatabaseProxy* aPrimary,
                                         TnxSqlAbstractDatabase* aDatabase, std::int32_t aLCID,
                                         TnxSqlPSMDictionaryMode aMode)
    : sdpAliasName(aAliasName), sdpMode(aMode), sdpDatabase(aDatabase), sdpLCID(aLCID), sdpPrimary(aPrimary) {
  // The SQL layer reads and writes numbers and dates in one fixed form, whatever the locale.
  sdpFormatSettings = nxLocaleFormatSettings(aLCID);
  sdpFormatSettings.DateSeparator = "-";
  sdpFormatSettings.ShortDateFormat = "yyyy-mm-dd";
  sdpFormatSettings.DecimalSeparator = ".";
  sdpFormatSettings.ThousandSeparator = ",";
  if (sdpDatabase) {
    // A snapshot sees a frozen state: stored routines cannot be kept while it runs.
    if (auto* ctx = dynamic_cast<TnxServerTransContext*>(sdpDatabase->TransContext()))
      if (ctx->Transaction() && ctx->Transaction()->IsSnapshot()) sdpMode = dmDisabled;
    sdpDatabaseMonitor = sdpDatabase->GetLifetimeMontior();
  }
}

TnxSqlDatabaseProxy::~TnxSqlDatabaseProxy() {
  if (sdpDatabaseMonitor && !sdpDatabaseMonitor->IsAlive()) sdpDatabase = nullptr;
  sdpIsDestroying = true;
  PrepareDestroy();
  if (MustCloseHandle && sdpDatabase && !sdpDatabase->Destroying()) {
    bool resultSetOpen = false;
    {
      TnxPadlockGuard g(sdpDatabase->adCursorsPadlock);
      for (TnxAbstractCursor* c = sdpDatabase->adCursorsHead; c; c = c->acDatabaseNext)
        if (c->IsResultSet) resultSetOpen = true;
    }
    // A result set handed to the client still needs its database: it frees it with the last cursor.
    if (resultSetOpen) sdpDatabase->SetCursorAutoFree(true);
    else TnxAbstractServerObject::Free(sdpDatabase);
    sdpDatabase = nullptr;
  }
}

TnxSqlAbstractDatabase* TnxSqlDatabaseProxy::ServerDatabase() {
  if (sdpDatabase && sdpDatabaseMonitor && !sdpDatabaseMonitor->IsAlive()) sdpDatabase = nullptr;
  return sdpDatabase;
}

TnxSqlPSMDictionary* TnxSqlDatabaseProxy::PsmDictionary() {
  if (FPsmDictionary) return FPsmDictionary;
  TnxSqlAbstractDatabase* db = ServerDatabase();
  if (db && db->sadMasterDatabase) {
    FMasterProxy = nxSqlDatabaseProxyFor(db->sadMasterDatabase, sdpLCID, sdpMode);
    FPsmDictionary = FMasterProxy->PsmDictionary();
  } else {
    FCreatedPsmDictionary = std::make_unique<TnxSqlPSMDictionary>(this, sdpMode);
    FPsmDictionary = FCreatedPsmDictionary.get();
  }
  return FPsmDictionary;
}

bool TnxSqlDatabaseProxy::TriggerTableMayExist() {
  if (sdpMode == dmDisabled) return false;
  TnxSqlAbstractDatabase* db = ServerDatabase();
  if (db && db->sadMasterDatabase) return true;
  // The generation is read before the server is asked: a change meanwhile makes the answer stale.
  const std::uint64_t g = nxSqlTriggerGeneration();
  if (FTriggerGeneration != g) {
    FTriggerTable = TableExists("$SQL$TRIGGERS", "");
    FTriggerGeneration = g;
  }
  return FTriggerTable;
}

void TnxSqlDatabaseProxy::PrepareDestroy() {
  if (sdpDestroyPrepared) return;
  sdpDestroyPrepared = true;
  FPsmDictionary = nullptr;
  FCreatedPsmDictionary.reset();
  nxSqlReleaseDatabaseProxy(FMasterProxy);
  while (FDictCacheUseCount > 0) ReleaseDictCache();
  for (auto& t : sdpTempTables) TnxAbstractServerObject::Free(t.second);
  sdpTempTables.clear();
  SecondaryDatabaseList.clear();
}

void TnxSqlDatabaseProxy::CleanUp() {
  for (auto& t : sdpTempTables) TnxAbstractServerObject::Free(t.second);
  sdpTempTables.clear();
  SecondaryDatabaseList.clear();
  FExplicitTransInProgress = false;
}

bool TnxSqlDatabaseProxy::IsTempTableCursor(TnxSqlAbstractCursor* aCursor) const {
  for (auto& t : sdpTempTables)
    if (t.second == aCursor) return true;
  return false;
}

void TnxSqlDatabaseProxy::ReplaceEmptyTempTable(const std::string& aName, TnxDataDictionary* aDict) {
  auto it = sdpTempTables.find(aName);
  if (it == sdpTempTables.end())
    throw EnxSqlDatabaseProxyException(DBIERR_NOSUCHTABLE, Format("Temporary table \"%s\" does not exist", aName));
  TnxSqlAbstractDatabase* db = ServerDatabase();
  TnxSqlAbstractCursor* c = db ? db->sadCreateResultSet(aDict, nxThreadTimeoutRemaining()) : nullptr;
  if (!c) throw EnxSqlDatabaseProxyException(DBIERR_NOTSUPPORTED, Format("Temporary table \"%s\" could not be created", aName));
  TnxAbstractServerObject::Free(it->second);
  it->second = c;
}

TnxSqlTableProxy* TnxSqlDatabaseProxy::OpenTempTable(TnxObject* aOwner, const std::string& aName,
                                                     const std::string& aAlias) {
  auto it = sdpTempTables.find(aName);
  if (it == sdpTempTables.end()) return nullptr;
  TnxSqlAbstractCursor* stored = it->second;
  TnxAbstractCursor* dup = nullptr;
  TnxErrorCode r = stored->Duplicate(stored->OpenMode(), dup);
  if (r != 0 || !dup) r = stored->Duplicate(stored->OpenMode(), dup);
  auto* cursor = dynamic_cast<TnxSqlAbstractCursor*>(dup);
  if (r != 0 || !cursor) {
    if (dup) TnxAbstractServerObject::Free(dup);
    throw EnxInternalSQLException(Format("Can't open temporary table \"%s\"", aName));
  }
  auto* t = new TnxSqlTableProxy(aOwner, this, cursor, aName, aAlias, somWriteShared, false);
  t->SetIsTemp(true);
  t->SetAlias(aAlias);
  return t;
}

TnxSqlTableProxy* TnxSqlDatabaseProxy::TableByName(TnxObject* aOwner, const std::string& aDatabaseAlias,
                                                   const std::string& aName, const std::string& aAlias,
                                                   TnxSqlOpenmode OpenMode, bool Fail, const std::string& aKey) {
  if (!aDatabaseAlias.empty())
    return GetDatabase(aDatabaseAlias)->TableByName(aOwner, "", aName, aAlias, OpenMode, Fail, aKey);
  if (nxIsHashPrefixedName(aName)) {
    if (nxIsMetaTableName(aName)) {
      TnxSqlDicTable* t = nxSqlCreateSystemTable(aOwner, this, aName);
      if (!t) throw EnxInternalSQLException(Format("The system table \"%s\" is not available", aName));
      t->SetAlias(aAlias);
      return t;
    }
    return OpenTempTable(aOwner, aName, aAlias);
  }
  TnxSqlAbstractDatabase* db = ServerDatabase();
  if (!db) throw EnxSqlDatabaseProxyException(DBIERR_NOSUCHTABLE, "The database of the statement is gone");
  TnxOpenMode om = OpenMode == somReadOnly ? omReadOnly : omReadWrite;
  TnxShareMode sm = OpenMode == somWriteExclusive ? smExclusive : smShared;
  TnxAbstractCursor* c = nullptr;
  TnxErrorCode r = db->CursorOpen(c, aName, aKey, om, sm, nxThreadTimeoutRemaining(), true);
  auto* cursor = dynamic_cast<TnxSqlAbstractCursor*>(c);
  if (r == 0 && !cursor && c) {
    TnxAbstractServerObject::Free(c);
    r = DBIERR_NOTSUPPORTED;
  }
  if (r != 0) {
    if (!Fail) return nullptr;
    throw EnxSqlDatabaseProxyException(
        r, "Unable to open cursor on table \"" + aName + "\". Reason: " + nxOriginalMessageMarker());
  }
  // A stored table by its name (no child, no temporary or internal table) stays open for the
  // database's next statements, with its cached blocks; not for a statement that wants it alone.
  const char first = aName.empty() ? ' ' : aName[0];
  // A read-only statement hands its own cursor over when it is done with it; a writer keeps one
  // opened for it, which reads nothing (its own holds the writes' place and locks).
  auto* t = new TnxSqlTableProxy(aOwner, this, cursor, aName, aAlias, OpenMode, false);
  if (OpenMode != somWriteExclusive && first != '#' && first != '<' && first != '$' && first != ' ' &&
      aName.find(':') == std::string::npos && !sdpDestroyPrepared) {
    if (OpenMode == somReadOnly && cursor->OpenMode() == omReadOnly) t->KeepTableOpenAtClose(db, aName);
    else nxSqlKeepTableOpen(db, aName, aKey);
  }
  return t;
}

bool TnxSqlDatabaseProxy::TableExists(const std::string& aName, const std::string& aKey) {
  if (nxIsHashPrefixedName(aName)) return nxIsMetaTableName(aName) || sdpTempTables.count(aName) != 0;
  TnxSqlAbstractDatabase* db = ServerDatabase();
  if (!db) return false;
  bool exists = false;
  if (db->TableExists(aName, aKey, exists, true) != 0) return false;
  return exists;
}

TnxErrorCode TnxSqlDatabaseProxy::DeleteTableEx(const std::string& aTableName) {
  if (nxIsHashPrefixedName(aTableName)) {
    auto it = sdpTempTables.find(aTableName);
    if (it == sdpTempTables.end()) return DBIERR_NOSUCHTABLE;
    TnxAbstractServerObject::Free(it->second);
    sdpTempTables.erase(it);
    return 0;
  }
  TnxSqlAbstractDatabase* db = ServerDatabase();
  if (!db) return DBIERR_NOSUCHTABLE;
  return db->TableDelete(aTableName, "");
}

void TnxSqlDatabaseProxy::DeleteTable(const std::string& aTableName) {
  TnxErrorCode r = DeleteTableEx(aTableName);
  if (r != 0) throw EnxSqlDatabaseProxyException(r, nxOriginalMessageMarker() + " (Tablename: " + aTableName + ")");
}

// Whether a DEFAULT literal's kind fits the column's type.
static bool DefaultFitsType(TnxFieldType aType, const TVariant& v) {
  TVarType vt = v.VarType();
  switch (aType) {
    case nxtBoolean:
      return vt == varBoolean;
    case nxtChar: case nxtWideChar: case nxtBlobMemo: case nxtShortString: case nxtNullString: case nxtWideString:
      return vt == varString;
    case nxtDate: case nxtTime: case nxtDateTime:
      return vt == varDate;
    default:
      break;
  }
  if ((aType >= nxtByte && aType <= nxtCurrency) || aType == nxtBCD || aType == nxtFmtBCD)
    return vt == varSmallint || vt == varInteger || vt == varSingle || vt == varDouble || vt == varCurrency ||
           vt == varShortInt || vt == varByte || vt == varWord || vt == varLongWord || vt == varInt64;
  return true;
}

// The fields of a column list, with their locales and hidden flags; with aDefaults also their
// defaults and auto-increment settings.
static void AddFields(TnxDataDictionary& aDict, TnxSqlFieldDefList& aFieldDef, bool aDefaults) {
  TnxDataDictionary* dict = &aDict;
  TnxFieldsDescriptor* fields = dict->FieldsDescriptor();
  bool hasBlob = false;
  for (std::int32_t i = 0; i < aFieldDef.Count(); ++i) {
    TnxSqlFieldDefProxyRec* fd = aFieldDef.GetField(i);
    TnxFieldDescriptor* f =
        fields->AddField(fd->fdName, fd->fdDescription, fd->fdType, fd->fdUnits, fd->fdDecimals, fd->fdRequired);
    if (fd->fdLocaleDesc) f->AddLocaleDescriptor(nullptr)->Assign(fd->fdLocaleDesc.get());
    f->SetNoClientAccess(fd->fdInternalField);
    if (nxIsBlobFieldType(fd->fdType)) hasBlob = true;
    if (aDefaults) switch (fd->fdDefaultType) {
      case dtLiteral:
        if (!nxVarIsNullOrEmpty(fd->fdDefaultValue)) {
          if (!DefaultFitsType(fd->fdType, fd->fdDefaultValue))
            throw EnxInternalSQLException(Format("Type mismatch in DEFAULT expression for field \"%s\"", fd->fdName));
          auto* d = static_cast<TnxConstDefaultValueDescriptor*>(
              f->AddDefaultValue(&TnxConstDefaultValueDescriptor::ItemClass()));
          d->SetAsVariant(fd->fdDefaultValue);
        }
        break;
      case dtEmpty:
        f->AddDefaultValue(&TnxEmptyDefaultValueDescriptor::ItemClass());
        break;
      case dtDate: case dtTime: case dtDateTime:
        f->AddDefaultValue(&TnxCurrentDateTimeDefaultValueDescriptor::ItemClass());
        break;
      case dtNewGuid:
        f->AddDefaultValue(&TnxAutoGuidDefaultValueDescriptor::ItemClass());
        break;
      case dtCurrentUser:
        f->AddDefaultValue(&TnxCurrentUserDefaultValueDescriptor::ItemClass());
        break;
      case dtNull:
        break;
    }
    if (aDefaults && fd->fdType == nxtAutoInc && (fd->fdIncStart != 1 || fd->fdIncStep != 1)) {
      auto* a = static_cast<TnxAdvAutoIncDescriptor*>(dict->AddAutoIncDescriptor(&TnxAdvAutoIncDescriptor::ItemClass()));
      a->SetInitialValue(static_cast<std::uint32_t>(fd->fdIncStart));
      a->SetStep(static_cast<std::uint32_t>(fd->fdIncStep));
    }
  }
  if (hasBlob && !dict->BlobDescriptor()) dict->AddBlobDescriptor();
}

void TnxSqlDatabaseProxy::AddIndices(TnxDataDictionary& aDict, TnxSqlFieldDefList& aFieldDef,
                                     const std::vector<std::int32_t>& aIndexes,
                                     const std::vector<std::string>& ConstraintNames) {
  TnxMainIndicesDescriptor* indices = aDict.EnsureIndicesDescriptor();
  indices->SetDefaultIndex(-1);
  std::int32_t nPrimary = 0, nDups = 0, nUnique = 0;
  std::size_t p = 0;
  auto next = [&]() -> std::int32_t {
    if (p >= aIndexes.size()) throw EnxInternalSQLException("Incomplete key definition");
    return aIndexes[p++];
  };
  while (p < aIndexes.size() && aIndexes[p] != -1) {
    std::int32_t kind = next();
    bool primary = next() != 0;
    std::int32_t namePos = next();
    TnxIndexDups dups = kind == 1 ? idAll : kind == 2 ? idNull : idNone;
    std::string name;
    if (primary) name = "$SQL$PRIMARYKEY$INDEX#" + std::to_string(nPrimary++);
    else if (dups == idAll) name = "$SQL$INDEX#" + std::to_string(nDups++);
    else name = "$SQL$UNIQUE$INDEX#" + std::to_string(nUnique++);
    std::string constraint =
        namePos >= 0 && static_cast<std::size_t>(namePos) < ConstraintNames.size() ? ConstraintNames[namePos] : "";
    if (constraint.empty() && (primary || dups != idAll)) constraint = name;
    TnxIndexDescriptor* idx = indices->AddIndex(name, 0, dups, "SQL generated key", &TnxCompKeyDescriptor::ItemClass());
    idx->SetConstraintName(constraint);
    auto* key = static_cast<TnxCompKeyDescriptor*>(idx->KeyDescriptor());
    // The key's pairs of field number and descending flag, ended by -1.
    while (p < aIndexes.size() && aIndexes[p] != -1) {
      std::int32_t field = next();
      bool desc = next() != 0;
      if (field < 0 || field >= aFieldDef.Count()) throw EnxInternalSQLException("Invalid key column");
      TnxSqlFieldDefProxyRec* f = aFieldDef.GetField(field);
      if (nxIsBlobFieldType(f->fdType))
        throw EnxSqlTableProxyException(
            Format("Columns of large object type are not allowed in contexts where ordering is required: %s.",
                   f->fdName));
      TnxKeyFieldDescriptor* kf = key->Add(field);
      kf->SetAscend(!desc);
      kf->SetNullBehaviour(nbTop);
    }
    next();  // the -1 that ends the key
    if (primary) indices->SetDefaultIndex(idx->Number());
  }
}

void TnxSqlDatabaseProxy::CreateTable(
    TnxObject* aOwner, const std::string& aTableName, TnxSqlFieldDefList& aFieldDef,
    const std::vector<std::int32_t>& aIndexes, std::int32_t aBlockSize, std::int32_t aInitialSize,
    std::int32_t aGrowSize, const std::string& aDescription, const std::string& aStorageEngine,
    const std::string& aEncryptionEngine, const std::string& aEncryptionKey,
    const std::vector<TnxSqlForeignKeyConstraint*>& ForeignKeyConstraints, std::int32_t aDefaultLocale,
    std::int32_t aDefaultCodepage, const std::string& aTableKey, const std::vector<std::string>& CheckConstraints,
    const std::vector<std::string>& ConstraintNames, TnxTableScope aTableScope, bool AIgnoreSymbols,
    bool AIgnoreNonSpace, bool AIgnoreWidth, bool aIgnoreKanaType, bool AUseStringSort) {
  if (aTableName.empty()) throw EnxInternalSQLException(DBIERR_INVALIDTABLENAME, nxOriginalMessageMarker());
  bool temporary = nxIsHashPrefixedName(aTableName) || aTableScope == tsTempUnnamed;

  auto dict = std::make_unique<TnxDataDictionary>();
  TnxFileDescriptor* file = dict->FilesDescriptor()->FileDescriptor(0);
  if (aBlockSize > 0) {
    bool known = false;
    for (TnxBlockSize b : {nxbs4k, nxbs8k, nxbs16k, nxbs32k, nxbs64k, nxbs4M})
      if (nxBlockSizeBytes(b) == static_cast<std::uint32_t>(aBlockSize)) {
        file->SetBlockSize(b);
        known = true;
      }
    if (!known) throw EnxInternalSQLException(Format("Invalid block size:%d", aBlockSize));
  }
  if (aInitialSize > 0) file->SetInitialSize(aInitialSize);
  if (aGrowSize > 0) file->SetGrowSize(aGrowSize);
  file->SetDesc(aDescription);
  if (nxSqlSameText(aStorageEngine, "Variable")) {
    auto* rec = static_cast<TnxHeapRecordDescriptor*>(dict->AddRecordDescriptor(&TnxHeapRecordDescriptor::ItemClass()));
    rec->SetRecordEngine("Variable");
    rec->AddRecordCompressionDescriptor();
  }
  dict->SetEncryptionEngine(aEncryptionEngine);
  (void)aEncryptionKey;

  if ((aDefaultLocale != 0 && aDefaultLocale != nxLOCALE_SYSTEM_DEFAULT) || aDefaultCodepage != 0 || AIgnoreSymbols ||
      AIgnoreNonSpace || AIgnoreWidth || aIgnoreKanaType || AUseStringSort) {
    if (aDefaultLocale != 0 && !nxIsKnownLocale(aDefaultLocale))
      throw EnxInternalSQLException(Format("Invalid locale id:%d", aDefaultLocale));
    if (aDefaultCodepage != 0 && !nxIsKnownCodePage(aDefaultCodepage))
      throw EnxInternalSQLException(Format("Invalid code page id:%d", aDefaultCodepage));
    TnxLocaleDescriptor* l = dict->AddLocaleDescriptor(nullptr);
    if (aDefaultLocale != 0) l->SetLocale(static_cast<std::uint32_t>(aDefaultLocale));
    l->SetOverrideStorageCodepage(static_cast<std::uint16_t>(aDefaultCodepage));
    l->SetIgnoreSymbols(AIgnoreSymbols);
    l->SetIgnoreNonSpace(AIgnoreNonSpace);
    l->SetIgnoreWidth(AIgnoreWidth);
    l->SetIgnoreKanaType(aIgnoreKanaType);
    l->SetUseStringSort(AUseStringSort);
  }

  TnxFieldsDescriptor* fields = dict->FieldsDescriptor();
  AddFields(*dict, aFieldDef, true);

  AddIndices(*dict, aFieldDef, aIndexes, ConstraintNames);
  if (!ForeignKeyConstraints.empty()) AddForeignKeys(*dict, aFieldDef, aTableName, ForeignKeyConstraints);

  for (std::size_t i = 0; i < CheckConstraints.size(); ++i) {
    const std::string& item = CheckConstraints[i];
    std::size_t at = item.find('@');
    std::string name = at == std::string::npos ? std::string() : item.substr(0, at);
    std::string expr = at == std::string::npos ? item : item.substr(at + 1);
    if (name.empty()) name = "$SQL$DEFAULTCHECK" + std::to_string(i);
    auto* v = static_cast<TnxSqlCheckValidationDescriptor*>(
        fields->EnsureValidations()->AddValidation(name, &TnxSqlCheckValidationDescriptor::ItemClass()));
    v->SetConstraint(Utf8ToUtf16(expr));
    v->SetErrorMessage("CHECK CONSTRAINT \"" + expr + "\" failed");
  }

  if (temporary) {
    if (sdpTempTables.count(aTableName))
      throw EnxSqlProxyException(Format("Temporary table \"%s\" already exists", aTableName));
    if (nxIsMetaTableName(aTableName))
      throw EnxSqlProxyException(Format("\"%s\" is a reserved table name", aTableName));
    TnxSqlAbstractDatabase* db = ServerDatabase();
    TnxSqlAbstractCursor* c = db ? db->sadCreateResultSet(dict.get(), nxThreadTimeoutRemaining()) : nullptr;
    if (!c) throw EnxSqlDatabaseProxyException(DBIERR_NOTSUPPORTED, Format("Temporary table \"%s\" could not be created", aTableName));
    sdpTempTables.emplace(aTableName, c);
    return;
  }
  TnxSqlAbstractDatabase* db = ServerDatabase();
  if (!db) throw EnxSqlDatabaseProxyException(DBIERR_NOSUCHTABLE, "The database of the statement is gone");
  // A temporary name keeps its table in memory and to its scope, whatever the caller asked.
  if (aTableScope == tsPersistent) aTableScope = nxSqlTableScopeOfName(aTableName);
  TnxErrorCode r = db->TableBuild(false, aTableName, aTableKey, dict.get(), aTableScope, true);
  if (r != 0)
    throw EnxSqlDatabaseProxyException(r, nxOriginalMessageMarker() + " (Tablename: " + aTableName + ")");
  (void)aOwner;
}

void TnxSqlDatabaseProxy::AddForeignKeys(TnxDataDictionary& aDict, TnxSqlFieldDefList& aFieldDef,
                                         const std::string& aTableName,
                                         const std::vector<TnxSqlForeignKeyConstraint*>& aConstraints) {
  // The master side of a foreign key is a schema change of the referenced table; until the table
  // proxy can make it, a detail side alone would leave a reference nobody enforces: refuse.
  (void)aDict;
  (void)aFieldDef;
  throw EnxInternalSQLException(
      Format("Foreign key of table \"%s\" on table \"%s\" cannot be built: schema changes of tables are not available", aTableName, aConstraints.front()->TableName()));
}

std::string TnxSqlDatabaseProxy::IndexNameFromColumnList(const std::string& TableName, const std::string& RefTableName,
                                                         std::vector<std::string>& ColumnList,
                                                         std::int32_t aColumnCount, TnxSqlTableProxy* aRefTable,
                                                         TnxSqlForeignKeyConstraint& FC,
                                                         const std::vector<std::string>& SrcCols,
                                                         const std::string& Position) {
  std::unique_ptr<TnxSqlTableProxy> opened;
  TnxSqlTableProxy* t = aRefTable;
  if (!nxSqlSameText(TableName, RefTableName) || !t) {
    opened.reset(TableByName(nullptr, "", TableName, "", somWriteExclusive, false, ""));
    t = opened.get();
    if (!t) throw EnxInternalSQLException(Format("Table \"%s\" could not be opened", TableName + Position));
  }
  TnxDataDictionary* dict = t->Cursor()->Dictionary();
  TnxFieldsDescriptor* fields = dict->FieldsDescriptor();
  TnxMainIndicesDescriptor* indices = dict->IndicesDescriptor();
  auto compatible = [](TnxFieldType a, TnxFieldType b) {
    TnxFieldType r;
    return SqlTypesCompatible(a, b, r);
  };
  if (!ColumnList.empty()) {
    for (const std::string& c : ColumnList)
      if (fields->GetFieldFromName(c) < 0)
        throw EnxInternalSQLException(
            Format("Error: Table \"%s\" does not contain a column named \"%s\"", TableName, c));
    for (std::int32_t i = 0; indices && i < indices->IndexCount(); ++i) {
      TnxIndexDescriptor* idx = indices->IndexDescriptor(i);
      auto* key = dynamic_cast<TnxCompKeyDescriptor*>(idx->KeyDescriptor());
      if (!key || idx->HasKeyFilter() || (idx->Dups() != idNone && idx->Dups() != idNull)) continue;
      if (key->KeyFieldCount() != static_cast<std::int32_t>(ColumnList.size())) continue;
      bool fits = true;
      for (std::int32_t k = 0; k < key->KeyFieldCount() && fits; ++k) {
        TnxFieldDescriptor* f = key->ckdGetKeyField(k)->Field();
        fits = nxSqlSameText(f->Name(), ColumnList[static_cast<std::size_t>(k)]) &&
               (k >= FC.ColumnCount() || compatible(f->FieldType(), FC.GetColumnType(k)));
      }
      if (fits) return idx->Name();
    }
    std::string cols;
    for (std::size_t i = 0; i < SrcCols.size(); ++i) cols += (i ? ", " : "") + SrcCols[i];
    throw EnxInternalSQLException(
        Format("Table \"%s\" does not have a unique key, which matches the constraint column list. Referring "
               "table:%s. Column(s):%s. Constraint name:%s", TableName, RefTableName, cols, FC.Name()));
  }
  TnxIndexDescriptor* def =
      indices && indices->DefaultIndex() >= 0 ? indices->IndexDescriptor(indices->DefaultIndex()) : nullptr;
  auto* key = def ? dynamic_cast<TnxCompKeyDescriptor*>(def->KeyDescriptor()) : nullptr;
  if (!def || !key || (def->Dups() != idNull && def->Dups() != idNone) || def->HasKeyFilter() ||
      key->KeyFieldCount() != aColumnCount)
    throw EnxInternalSQLException(
        Format("Error: Table %s does not have a primary key, which matches the requested implicit foreign key "
               "reference. Referring table:%s. Constraint name:%s", TableName, RefTableName, FC.Name()));
  for (std::int32_t k = 0; k < key->KeyFieldCount(); ++k) {
    TnxFieldDescriptor* f = key->ckdGetKeyField(k)->Field();
    if (k < FC.ColumnCount() && !compatible(f->FieldType(), FC.GetColumnType(k)))
      throw EnxInternalSQLException(
          Format("Type mismatch on foreign reference key. Column:\"%s\" (Column type: %s - referring type: %s)", f->Name(), std::string(nxSqlFieldTypeNames[f->FieldType()]),
                  std::string(nxSqlFieldTypeNames[FC.GetColumnType(k)])));
    ColumnList.push_back(f->Name());
  }
  return def->Name();
}

TnxSqlTableProxy* TnxSqlDatabaseProxy::ResultTableOf(TnxObject* aOwner, std::unique_ptr<TnxServerDataDict> aDict) {
  TnxSqlAbstractDatabase* db = ServerDatabase();
  TnxSqlAbstractCursor* c = db ? db->sadCreateResultSet(aDict, nxThreadTimeoutRemaining()) : nullptr;
  if (!c) throw EnxSqlDatabaseProxyException(DBIERR_NOTSUPPORTED, "A result table could not be created");
  auto* t = new TnxSqlTableProxy(aOwner, this, c, c->RootName(), "", somWriteShared, false);
  t->SetIsTemp(true);
  return t;
}

TnxSqlTableProxy* TnxSqlDatabaseProxy::CreateTemporaryTableWithoutIndex(TnxObject* aOwner, TnxSqlFieldDefList& FieldDef,
                                                                         bool aRecordOrder) {
  // Built as the table keeps it, so that the table takes it over instead of copying it.
  auto dict = std::make_unique<TnxServerDataDict>();
  AddFields(*dict, FieldDef, false);
  if (aRecordOrder) dict->RemoveIndicesDescriptor();
  return ResultTableOf(aOwner, std::move(dict));
}

std::string TnxSqlDatabaseProxy::ResultShapeOf(const TnxSqlFieldDefList& aFieldDef) {
  // What AddFields reads of each column without defaults, each part closed by a separator that no
  // number and no name holds.
  // Made for every query's result: its numbers go in without a string of their own, into room
  // taken once.
  std::string s;
  s.reserve(static_cast<std::size_t>(aFieldDef.Count()) * 64);
  auto num = [&s](std::int64_t v) {
    char buf[24];
    const auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
    s.append(buf, static_cast<std::size_t>(end - buf));
    s += '\x1f';
  };
  auto text = [&s, &num](const std::string& v) {
    num(static_cast<std::int64_t>(v.size()));
    s += v;
  };
  for (std::int32_t i = 0; i < aFieldDef.Count(); ++i) {
    const TnxSqlFieldDefProxyRec* fd = aFieldDef.GetField(i);
    text(fd->fdName);
    text(fd->fdDescription);
    num(fd->fdType);
    num(fd->fdUnits);
    num(fd->fdDecimals);
    num(fd->fdRequired);
    num(fd->fdInternalField);
    const TnxLocaleDescriptor* l = fd->fdLocaleDesc.get();
    num(l != nullptr);
    if (l) {
      // The field's locale is a copy through the descriptor's stored form: these are all it holds
      // (the build version is recorded anew when the dictionary is checked for building).
      num(l->Locale());
      num(l->IgnoreKanaType());
      num(l->IgnoreNonSpace());
      num(l->IgnoreSymbols());
      num(l->IgnoreWidth());
      num(l->UseStringSort());
      num(l->OverrideStorageCodepage());
    }
  }
  return s;
}

void TnxSqlDatabaseProxy::KeepSpareResultDictionary(std::unique_ptr<TnxServerDataDict> aDictionary, std::string aShape) {
  constexpr std::size_t kSpareResults = 8;
  std::lock_guard<std::mutex> g(FSpareResultsLock);
  if (FSpareResults.size() >= kSpareResults) FSpareResults.erase(FSpareResults.begin());
  FSpareResults.push_back({std::move(aDictionary), std::move(aShape)});
}

TnxSqlTableProxy* TnxSqlDatabaseProxy::CreateTemporaryTableWithIndex(TnxObject* aOwner, TnxSqlFieldDefList& FieldDef,
                                                                      const std::string& aIndexName,
                                                                      const std::vector<std::int32_t>& aKeyFields) {
  auto dict = std::make_unique<TnxServerDataDict>();
  AddFields(*dict, FieldDef, false);
  TnxIndexDescriptor* idx = dict->EnsureIndicesDescriptor()->AddIndex(aIndexName, 0, idAll, "",
                                                                      &TnxCompKeyDescriptor::ItemClass());
  auto* key = static_cast<TnxCompKeyDescriptor*>(idx->KeyDescriptor());
  for (std::int32_t field : aKeyFields) {
    if (field < 0 || field >= FieldDef.Count() || nxIsBlobFieldType(FieldDef.GetField(field)->fdType))
      throw EnxInternalSQLException("Invalid key column");
    TnxKeyFieldDescriptor* kf = key->Add(field);
    kf->SetAscend(true);
    kf->SetNullBehaviour(nbTop);
  }
  return ResultTableOf(aOwner, std::move(dict));
}

TnxSqlTableProxy* TnxSqlDatabaseProxy::CreateResultTableOnDemand(TnxObject* aOwner, TnxSqlFieldDefList& FieldDef) {
  std::string shape = ResultShapeOf(FieldDef);
  std::unique_ptr<TnxServerDataDict> spare;
  {
    std::lock_guard<std::mutex> g(FSpareResultsLock);
    for (std::size_t i = FSpareResults.size(); i-- > 0 && !spare;)
      if (FSpareResults[i].Shape == shape) {
        spare = std::move(FSpareResults[i].Dictionary);
        FSpareResults.erase(FSpareResults.begin() + static_cast<std::ptrdiff_t>(i));
      }
  }
  if (spare) {
    auto* t = new TnxSqlTableProxy(aOwner, this, std::move(spare), std::move(shape));
    t->SetIsTemp(true);
    return t;
  }
  auto dict = std::make_unique<TnxServerDataDict>();
  AddFields(*dict, FieldDef, false);
  dict->RemoveIndicesDescriptor();
  // What the table would refuse when it is made (a column type no table stores) is refused now, as
  // a table made at once refuses it: a result that is never written must not pass where one written
  // would fail.
  try {
    dict->CheckValid(true);
  } catch (const std::exception&) {
    throw EnxSqlDatabaseProxyException(DBIERR_NOTSUPPORTED, "A result table could not be created");
  }
  auto* t = new TnxSqlTableProxy(aOwner, this, std::move(dict), std::move(shape));
  t->SetIsTemp(true);
  return t;
}

// ---- Transactions -------------------------------------------------------------------------------

static TnxServerTransaction* ActiveTransactionOf(TnxSqlAbstractDatabase* aDb) {
  auto* ctx = aDb ? dynamic_cast<TnxServerTransContext*>(aDb->TransContext()) : nullptr;
  return ctx ? ctx->Transaction() : nullptr;
}

TnxErrorCode TnxSqlDatabaseProxy::StartTransaction(const std::vector<TnxSqlTableProxy*>& Tables, bool Checked,
                                                   bool aNoMoreNested, bool aForceNested, bool aForceWrite) {
  TnxSqlAbstractDatabase* db = ServerDatabase();
  if (!db) return DBIERR_NOSUCHTABLE;
  bool allTemp = true;
  for (TnxSqlTableProxy* t : Tables) {
    if (!t) continue;
    if (!t->IsTemp()) allTemp = false;
    if (t->IsForceNested()) aNoMoreNested = false;
  }
  TnxErrorCode r = 0;
  if (TnxServerTransaction* tr = ActiveTransactionOf(db)) {
    if (tr->IsSnapshot() && !allTemp) r = DBIERR_TABLEREADONLY;
    if (tr->stForceNested > 0) aNoMoreNested = false;
  }
  if (r != DBIERR_TABLEREADONLY) {
    auto* ctx = dynamic_cast<TnxServerTransContext*>(db->TransContext());
    if (Tables.empty() || !Tables[0]) {
      r = ctx ? ctx->stcTransactionStart(false, !aForceWrite, false, aNoMoreNested, aForceNested)
              : db->TransactionStart(false, !aForceWrite);
    } else {
      std::vector<TnxAbstractCursor*> cursors;
      for (TnxSqlTableProxy* t : Tables)
        if (t && t->Cursor()) cursors.push_back(t->Cursor());
      r = ctx ? ctx->stcTransactionStartWith(false, false, cursors, false, aNoMoreNested, aForceNested)
              : db->TransactionStartWith(false, false, cursors);
    }
  }
  if (!Checked && r != 0) throw EnxSqlDatabaseProxyException(r, nxOriginalMessageMarker());
  return r;
}

TnxErrorCode TnxSqlDatabaseProxy::StartTransaction(bool aSnapShot, bool aNoMoreNested, bool aForceNested) {
  TnxSqlAbstractDatabase* db = ServerDatabase();
  if (!db) return DBIERR_NOSUCHTABLE;
  if (TnxServerTransaction* tr = ActiveTransactionOf(db))
    if (tr->stForceNested > 0) aNoMoreNested = false;
  auto* ctx = dynamic_cast<TnxServerTransContext*>(db->TransContext());
  return ctx ? ctx->stcTransactionStart(false, aSnapShot, false, aNoMoreNested, aForceNested)
             : db->TransactionStart(false, aSnapShot);
}

void TnxSqlDatabaseProxy::Commit() {
  TnxSqlAbstractDatabase* db = ServerDatabase();
  TnxErrorCode r = db ? db->TransactionCommit() : DBIERR_NOACTIVETRAN;
  if (r != 0) throw EnxSqlDatabaseProxyException(r, nxOriginalMessageMarker());
}

bool TnxSqlDatabaseProxy::TransactionActive() {
  TnxSqlAbstractDatabase* db = ServerDatabase();
  std::int32_t level = 0;
  return db && db->TransactionGetLevel(level) == 0;
}

void TnxSqlDatabaseProxy::AbortTransaction() {
  TnxSqlAbstractDatabase* db = ServerDatabase();
  if (!db) return;
  std::int32_t level = 0;
  if (db->TransactionGetLevel(level) != 0) return;  // no transaction is active
  TnxErrorCode r = db->TransactionRollback();
  if (r != 0) throw EnxSqlDatabaseProxyException(r, nxOriginalMessageMarker());
}

// ---- Other databases, session ---------------------------------------------------------------------

TnxSqlDatabaseProxy* TnxSqlDatabaseProxy::GetDatabase(const std::string& AliasName) {
  TnxSqlAbstractDatabase* db = ServerDatabase();
  if (AliasName.empty() || (db && nxSqlSameText(AliasName, db->Alias())) || nxSqlSameText(AliasName, sdpAliasName))
    return this;
  if (sdpIsSecondary && sdpPrimary) return sdpPrimary->GetDatabase(AliasName);
  for (auto& s : SecondaryDatabaseList)
    if (nxSqlSameText(s->Alias(), AliasName) && s->Database()) return s->Database();
  if (!db) throw EnxSqlDatabaseProxyException(DBIERR_NOSUCHTABLE, "The database of the statement is gone");
  // A name opens a registered alias only; a folder path reaches files of the server machine and is
  // the business of an engine embedded in the user's own process (its access layer opens paths).
  TnxAbstractDatabase* other = nullptr;
  TnxErrorCode r = db->Session()->DatabaseOpen(other, "Name", AliasName, db->TransContext(), db->OpenMode(),
                                               db->ShareMode(), db->Timeout());
  if (r != 0 && FAllowFolderPaths)
    r = db->Session()->DatabaseOpen(other, "Path", AliasName, db->TransContext(), db->OpenMode(), db->ShareMode(),
                                    db->Timeout());
  auto* sqlDb = dynamic_cast<TnxSqlAbstractDatabase*>(other);
  if (r == 0 && !sqlDb) {
    TnxAbstractServerObject::Free(other);
    r = DBIERR_NOTSUPPORTED;
  }
  if (r != 0) throw EnxSqlDatabaseProxyException(r, nxOriginalMessageMarker());
  auto* proxy = new TnxSqlDatabaseProxy(AliasName, this, sqlDb, sdpLCID, sdpMode);
  proxy->MustCloseHandle = true;
  proxy->sdpIsSecondary = true;
  proxy->FAllowFolderPaths = FAllowFolderPaths;
  SecondaryDatabaseList.push_back(std::make_unique<TnxSqlSecondaryDatabase>(proxy, AliasName));
  return proxy;
}

void TnxSqlDatabaseProxy::AddPasswords(const std::vector<std::string>& List) {
  if (TnxSqlAbstractDatabase* db = ServerDatabase())
    for (const std::string& p : List) db->Session()->PasswordAdd(p);
}

void TnxSqlDatabaseProxy::RemovePasswords(const std::vector<std::string>& List) {
  if (TnxSqlAbstractDatabase* db = ServerDatabase())
    for (const std::string& p : List) db->Session()->PasswordRemove(p);
}

void TnxSqlDatabaseProxy::RemoveAllPasswords() {
  if (TnxSqlAbstractDatabase* db = ServerDatabase()) db->Session()->PasswordRemoveAll();
}

std::string TnxSqlDatabaseProxy::User() {
  TnxSqlAbstractDatabase* db = ServerDatabase();
  return db && db->Session() ? db->Session()->UserName() : std::string();
}

std::string TnxSqlDatabaseProxy::EffectiveOption(const std::string& aName) {
  TnxSqlAbstractDatabase* db = ServerDatabase();
  std::string v;
  if (db && db->Session() && db->Session()->OptionGetEffective(aName, v) == 0) return v;
  return std::string();
}

TVariant TnxSqlDatabaseProxy::LastAutoincValue() {
  std::uint32_t v = sdpLastAutoInc;
  if (v == 0)
    if (TnxSqlAbstractDatabase* db = ServerDatabase()) v = db->LastAutoInc();
  return v == 0 ? TVariant::Null() : TVariant(v);
}

// ---- Dictionary cache -----------------------------------------------------------------------------

void TnxSqlDatabaseProxy::AddRefDictCache() {
  if (FDictCacheUseCount == 0) FDictionaryCache = std::make_unique<TnxSqlDictionaryCache>(ServerDatabase());
  ++FDictCacheUseCount;
}

void TnxSqlDatabaseProxy::ReleaseDictCache() {
  if (FDictCacheUseCount <= 0) return;
  if (--FDictCacheUseCount == 0) FDictionaryCache.reset();
}

TnxDataDictionary* TnxSqlDatabaseProxy::GetDictionary(const std::string& aTableName) {
  return FDictionaryCache ? FDictionaryCache->GetDictionary(aTableName) : nullptr;
}

std::vector<TnxDataDictionary*> TnxSqlDatabaseProxy::PrefetchDictionaries(const std::vector<std::string>& aTableNames) {
  return FDictionaryCache ? FDictionaryCache->Prefetch(aTableNames) : std::vector<TnxDataDictionary*>(aTableNames.size(), nullptr);
}

// ---- Factory --------------------------------------------------------------------------------------

TnxSqlDatabaseProxy* nxSqlDatabaseProxyFor(TnxAbstractDatabase* aDatabase, std::int32_t aLCID,
                                           TnxSqlPSMDictionaryMode aMode) {
  auto* db = dynamic_cast<TnxSqlAbstractDatabase*>(aDatabase);
  if (aDatabase && !db) throw EnxInternalSQLException("Invalid class typecast: the database is no SQL database");
  return new TnxSqlDatabaseProxy(db ? db->Alias() : std::string(), nullptr, db, aLCID, aMode);
}

TnxSqlDatabaseProxy* nxSqlDatabaseProxyForCursor(TnxSqlAbstractCursor* aCursor, std::int32_t aLCID,
                                                 TnxSqlPSMDictionaryMode aMode) {
  auto* db = dynamic_cast<TnxSqlAbstractDatabase*>(aCursor->Database());
  if (!db) throw EnxInternalSQLException("Invalid class typecast: the database is no SQL database");
  return nxSqlDatabaseProxyFor(db, aLCID, aMode);
}

void nxSqlReleaseDatabaseProxy(TnxSqlDatabaseProxy*& aProxy) {
  delete aProxy;
  aProxy = nullptr;
}

}  // namespace korvi
