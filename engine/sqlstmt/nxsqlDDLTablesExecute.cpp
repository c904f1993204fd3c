// Running the table and index definitions: CREATE TABLE builds the table with its keys and CHECK
// constraints in one step, CREATE INDEX and DROP INDEX go through the server's index operations.
// Each either does all it says or leaves the database as it was.

#include <algorithm>
#include <set>

#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/server/nxsrServerObjects.h"
#include "engine/server/nxsrServerTableCursor.h"
#include "engine/sqlstmt/nxsqlDDLForeignKeys.h"
#include "engine/sqlstmt/nxsqlDDLTables.h"
#include "engine/sqlrun/nxsqlCompilerHook.h"
#include "engine/storage/nxsrRefIntegrityEngine.h"
#include "rtl/CodePage.h"
#include "rtl/Format.h"

namespace korvi {

std::string nxSqlQuotedString(const std::string& aText) {
  std::string s = "'";
  for (char c : aText) {
    s += c;
    if (c == '\'') s += c;
  }
  return s + "'";
}

std::string nxSqlQualifiedName(const std::string& aDatabase, const std::string& aName) {
  return (aDatabase.empty() ? std::string() : nxSqlQuotedName(aDatabase) + ".") + nxSqlQuotedName(aName);
}

std::string nxSqlColumnTypeText(TnxFieldType aType, std::int32_t aSize, std::int32_t aDecimals, std::int32_t aIncStart,
                                std::int32_t aIncStep) {
  // The keywords the dialect reads back as the same type, size and scale.
  auto sized = [](const char* aName, std::int32_t aLen) {
    return aLen > 0 ? Format(" %s(%d)", aName, aLen) : std::string(" ") + aName;
  };
  switch (aType) {
    case nxtBoolean: return " BOOL";
    case nxtChar: return " SINGLECHAR";
    case nxtWideChar: return " NSINGLECHAR";
    case nxtByte: return " TINYINT";
    case nxtWord16: return " WORD";
    case nxtWord32: return " DWORD";
    case nxtInt8: return " SHORTINT";
    case nxtInt16: return " SMALLINT";
    case nxtInt32: return " INT";
    case nxtInt64: return " LARGEINT";
    case nxtAutoInc: return Format(" AUTOINC(%d, %d)", aIncStart, aIncStep);
    case nxtSingle: return sized("FLOAT", aDecimals);
    case nxtDouble: return " REAL";
    case nxtExtended: return " EXTENDED";
    case nxtCurrency: return " MONEY";
    case nxtDate: return " DATE";
    case nxtTime: return " TIME";
    case nxtDateTime: return " DATETIME";
    case nxtInterval: return " INTERVAL";
    case nxtBlob: return " BLOB";
    case nxtBlobMemo: return " TEXT";
    case nxtBlobGraphic: return " IMAGE";
    case nxtByteArray: return Format(" BYTEARRAY(%d)", aSize);
    case nxtShortString: return Format(" SHORTSTRING(%d)", aSize);
    case nxtNullString: return sized("NULLSTRING", aSize);
    case nxtWideString: return sized("NVARCHAR", aSize);
    case nxtRecRev: return " RECREV";
    case nxtGuid: return " GUID";
    case nxtBCD: return aSize > 0 ? Format(" DECIMAL(%d, %d)", aSize, aDecimals) : std::string(" DECIMAL");
    case nxtBlobWideMemo: return " NTEXT";
    case nxtFmtBCD: return aSize > 0 ? Format(" FMTBCD(%d, %d)", aSize, aDecimals) : std::string(" FMTBCD");
  }
  return " INT";
}

TnxSqlDatabaseProxy* nxSqlDefinitionDatabase(TnxSqlRootNode* aNode, TnxSqlContext* aContext, const std::string& aOther,
                                             const char* aStatement) {
  TnxSqlDatabaseProxy* db = aNode->Database() ? aNode->Database() : aNode->BindingDatabase();
  if (!db && aContext) db = aContext->DatabaseProxy();
  if (!db) throw EnxInternalSQLException("No database for the statement");
  if (!aOther.empty() && !nxSqlSameText(aOther, db->AliasName()))
    throw EnxInternalSQLException(DBIERR_NOTSUPPORTED,
                                  Format("%s in another database (%s) is not supported", aStatement, aOther));
  return db;
}

std::unique_ptr<TnxLocaleDescriptor> nxSqlColumnLocale(const std::string& aColumn, TnxFieldType aType,
                                                       std::int32_t aLocale, const std::string& aCollation,
                                                       std::int32_t aCodepage, const std::string& aCharacterSet,
                                                       TnxSqlCompareFlags* aFlags, const TnxLocaleDescriptor* aBase) {
  std::int32_t locale = aLocale;
  if (locale == 0 && !aCollation.empty()) {
    locale = nxLocaleFromName(aCollation);
    if (locale < 0) throw EnxInternalSQLException(Format("Invalid collation name:%s", aCollation));
  } else if (locale != 0 && !nxIsKnownLocale(locale)) {
    throw EnxInternalSQLException(Format("Invalid locale id:%d", locale));
  }
  std::int32_t codepage = aCodepage;
  if (codepage == 0 && !aCharacterSet.empty()) {
    codepage = nxCodePageFromName(aCharacterSet);
    if (codepage < 0) throw EnxInternalSQLException(Format("Invalid character set:%s", aCharacterSet));
  } else if (codepage != 0 && !nxIsKnownCodePage(codepage)) {
    throw EnxInternalSQLException(Format("Invalid code page id:%d", codepage));
  }
  if (locale == 0 && codepage == 0 && !aFlags) return nullptr;
  const bool text = aType == nxtChar || aType == nxtWideChar || aType == nxtShortString || aType == nxtNullString ||
                    aType == nxtWideString || aType == nxtBlobMemo || aType == nxtBlobWideMemo;
  if (!text)
    throw EnxInternalSQLException(Format("Collation and character set belong to text columns only: %s", aColumn));
  auto d = std::make_unique<TnxLocaleDescriptor>(nullptr);
  if (aBase) d->Assign(const_cast<TnxLocaleDescriptor*>(aBase));
  // A collation brings its own compare flags (none when it names none); a character set alone
  // keeps the collation it had.
  if (locale != 0) {
    d->SetLocale(static_cast<std::uint32_t>(locale));
    d->SetFlags(aFlags ? aFlags->Flags() : 0);
  } else if (aFlags) {
    d->SetFlags(aFlags->Flags());
  }
  if (codepage != 0) d->SetOverrideStorageCodepage(static_cast<std::uint16_t>(codepage));
  return d;
}

namespace {

bool DdlTablesTextType(TnxFieldType aType) {
  return aType == nxtChar || aType == nxtWideChar || aType == nxtShortString || aType == nxtNullString ||
         aType == nxtWideString;
}

// The key list CreateTable takes: kind (0 unique, 2 unique with repeated nulls), primary flag,
// constraint-name position, the pairs of column and descending flag, -1.
void DdlTablesAddKey(std::vector<std::int32_t>& aKeys, std::vector<std::string>& aNames, bool aPrimary,
                     const std::string& aName, const std::vector<std::int32_t>& aColumns) {
  aKeys.push_back(aPrimary ? 0 : 2);
  aKeys.push_back(aPrimary ? 1 : 0);
  aKeys.push_back(static_cast<std::int32_t>(aNames.size()));
  aNames.push_back(aName);
  for (std::int32_t c : aColumns) {
    aKeys.push_back(c);
    aKeys.push_back(0);
  }
  aKeys.push_back(-1);
}

}  // namespace

// ---- CREATE TABLE -----------------------------------------------------------------------------------------

TnxErrorCode TnxSqlCREATETABLE::Execute(TnxSqlContext* Context, bool&, TnxAbstractCursor*&, std::int32_t&,
                                        std::int32_t& RowsAffected) {
  CheckNotInAtomicBlock();
  RowsAffected = 0;
  TnxSqlDatabaseProxy* db = nxSqlDefinitionDatabase(this, Context, FDatabaseName.Get(), "CREATE TABLE");
  const std::string name = TableNameStr();
  // Both forms refuse an existing table before anything is made (the definition form could leave
  // it to the table's creation, which fails later); "Error" and the name's place, where the
  // statement kept one, open the refusal.
  const std::string location = TableNameLocation().empty() ? std::string() : " " + TableNameLocation();
  if (db->TableExists(name, ""))
    throw EnxInternalSQLException(DBIERR_TABLEEXISTS,
                                  Format("Error%s: A table named \"%s\" already exists in the target database", location, name));
  nxSqlCheckNoViewNamed(db, name, &location);
  if (FSubQuery) return ExecuteQueryForm(db, Context);
  if (ElementList.empty() && CloneNames.empty())
    throw EnxInternalSQLException(10003, "The table descriptor requires a minimum of one column definition");
  if (FBlockSize != 4 && FBlockSize != 8 && FBlockSize != 16 && FBlockSize != 32 && FBlockSize != 64)
    throw EnxInternalSQLException("Invalid block size specified for CREATE TABLE");

  // Everything is checked before the table is built: a refused definition makes nothing.
  TnxSqlFieldDefList defs;
  std::vector<std::int32_t> keys;
  std::vector<std::string> keyNames, checks;
  // The keys by their column names: the columns of LIKE clauses move the positions.
  struct TKey {
    bool Primary;
    std::string Name;
    std::vector<std::string> Columns;
  };
  std::vector<TKey> namedKeys;
  bool hasPrimary = false;
  std::vector<TnxSqlForeignKeyPlan> foreignKeys;
  std::vector<std::pair<std::string, TnxFieldType>> columnTypes;
  auto primaryOnce = [&]() {
    if (hasPrimary) throw EnxInternalSQLException("Only one primary key definition may exist per table");
    hasPrimary = true;
  };
  auto checkText = [&](TnxSqlCondExp* aCheck, const std::string& aName) {
    // The stored text must read back as exactly one condition (the CHECK engine wraps it so).
    const std::string text = aCheck->ToString();
    nxSqlCompileCondition(Utf8ToUtf16(text));
    checks.push_back(aName + "@" + text);
  };
  // The table's own locale, which a column's character set alone keeps.
  std::unique_ptr<TnxLocaleDescriptor> tableLocale;
  if (DefaultLocale() != 0 || DefaultCodepage() != 0 || FDefaultCompareFlags) {
    tableLocale = std::make_unique<TnxLocaleDescriptor>(nullptr);
    if (DefaultLocale() != 0) tableLocale->SetLocale(DefaultLocale());
    if (FDefaultCompareFlags) tableLocale->SetFlags(FDefaultCompareFlags->Flags());
    tableLocale->SetOverrideStorageCodepage(static_cast<std::uint16_t>(DefaultCodepage()));
  }
  for (std::size_t i = 0; i < ElementList.size(); ++i) {
    TnxSqlTableElement* e = ElementList[i];
    const std::string col = e->Col() ? e->Col()->ColumnName() : std::string();
    if (defs.FieldExists(col))
      throw EnxInternalSQLException(10009, Format("Duplicated field name: %s", col));
    if (e->FForeignKey) {
      TnxSqlForeignKeyPlan fk;
      fk.Name = e->ForeignConstraintNameStr();
      fk.Detail = name;
      fk.Master = e->ForeignKeyTableStr();
      fk.DetailColumns = {col};
      if (e->ForeignKeyColumn()) fk.MasterColumns = {e->ForeignKeyColumn()->ColumnName()};
      fk.UpdateAction = e->FUpdateAction;
      fk.DeleteAction = e->FDeleteAction;
      foreignKeys.push_back(fk);
    }
    TVariant def = e->FDefaultType == dtLiteral ? e->GetActualDefaultValue(Context) : TVariant::Null();
    // A primary key never holds a null.
    const bool required = e->FRequired || e->FPrimaryKey;
    // A column's own collation or character set: its field (and every key over it) compares and
    // stores its text by them.
    std::unique_ptr<TnxLocaleDescriptor> own =
        nxSqlColumnLocale(col, e->FDataType, static_cast<std::int32_t>(e->FLocale), e->CollationNameStr(), e->FCodepage,
                          e->CharacterSetStr(), e->CompareFlags(), tableLocale.get());
    defs.AddField(col, e->DescriptionStr(), e->FDataType, e->FSize, e->FDecimalPlaces, e->FIncStart, e->FIncStep,
                  required, e->FDefaultType, def, false, static_cast<const TnxLocaleDescriptor*>(own.get()), nullptr);
    if (e->FPrimaryKey) {
      primaryOnce();
      namedKeys.push_back({true, e->ConstraintNamePrimaryStr(), {col}});
    }
    if (e->FUniqueKey) namedKeys.push_back({false, e->ConstraintNameUniqueStr(), {col}});
    if (e->Check()) checkText(e->Check(), e->ConstraintNameCheckStr());
  }
  InsertLikeColumns(db, defs);
  columnTypes.clear();
  for (std::int32_t i = 0; i < defs.Count(); ++i)
    columnTypes.emplace_back(defs.GetField(i)->fdName, defs.GetField(i)->fdType);
  for (TnxSqlTableConstraint* c : Constraints) {
    if (c->Check()) {
      checkText(c->Check(), c->NameStr());
      continue;
    }
    if (!c->FPrimaryKey && !c->FUnique) {
      TnxSqlForeignKeyPlan fk;
      fk.Name = c->NameStr();
      fk.Detail = name;
      fk.Master = c->ForeignKeyTableStr();
      for (TnxSqlColumn* k : c->ColumnList) fk.DetailColumns.push_back(k->ColumnName());
      for (TnxSqlColumn* k : c->ForeignColumnList) fk.MasterColumns.push_back(k->ColumnName());
      fk.UpdateAction = c->FUpdateAction;
      fk.DeleteAction = c->FDeleteAction;
      foreignKeys.push_back(fk);
      continue;
    }
    TKey key{c->FPrimaryKey, c->NameStr(), {}};
    for (TnxSqlColumn* k : c->ColumnList) {
      for (const std::string& before : key.Columns)
        if (nxSqlSameText(before, k->ColumnName()))
          throw EnxInternalSQLException("Compound constraints may refer to the same column only once");
      key.Columns.push_back(k->ColumnName());
    }
    if (c->FPrimaryKey) primaryOnce();
    namedKeys.push_back(key);
  }
  auto position = [&](const std::string& aColumn) {
    for (std::int32_t i = 0; i < defs.Count(); ++i)
      if (nxSqlSameText(defs.GetField(i)->fdName, aColumn)) return i;
    throw EnxInternalSQLException(Format("Unknown constraint column:\"%s\"", aColumn));
  };
  // Two keys on the same columns in the same order would be one index twice.
  std::vector<std::vector<std::int32_t>> recorded;
  for (const TKey& k : namedKeys) {
    std::vector<std::int32_t> cols;
    for (const std::string& c : k.Columns) cols.push_back(position(c));
    if (std::find(recorded.begin(), recorded.end(), cols) != recorded.end()) {
      std::string names;
      for (const std::string& c : k.Columns) names += (names.empty() ? "" : ", ") + c;
      throw EnxInternalSQLException(Format("Multiple unique constraints defined for columns %s", names));
    }
    recorded.push_back(cols);
    if (k.Primary)
      for (std::int32_t at : cols) defs.GetField(at)->fdRequired = true;
    DdlTablesAddKey(keys, keyNames, k.Primary, k.Name, cols);
  }
  keys.push_back(-1);
  for (const TnxSqlForeignKeyPlan& fk : foreignKeys) nxSqlCheckNewForeignKey(db, fk, columnTypes);
  // The table's own options: the storage and encryption engines, the key (also the table's
  // password) and the default locale descriptor, resolved (and refused when unknown) before anything is made.
  const std::int32_t locale = static_cast<std::int32_t>(DefaultLocale());
  const std::int32_t codepage = DefaultCodepage();
  TnxSqlCompareFlags* flags = FDefaultCompareFlags;
  db->CreateTable(nullptr, name, defs, keys, FBlockSize * 1024, FInitialSize, FGrowSize, FTableDescription.Get(),
                  FStorageEngine.Get(), FEncryptionEngine.Get(), FEncryptionKey.Get(), {}, locale, codepage,
                  FEncryptionKey.Get(), checks, keyNames, tsPersistent, flags && flags->FIgnoreSymbols,
                  flags && flags->FIgnoreNonSpace, flags && flags->FIgnoreWidth, flags && flags->FIgnoreKanaType,
                  flags && flags->FUseStringSort);
  // The foreign keys join the new, empty table one by one; one that fails takes the table and the
  // keys made before it away again.
  try {
    for (const TnxSqlForeignKeyPlan& fk : foreignKeys) nxSqlAddForeignKey(db, Context, fk);
  } catch (...) {
    try {
      nxSqlDetachForeignKeys(db, name);
      db->DeleteTable(name);
    } catch (const std::exception&) {
    }
    throw;
  }
  return 0;
}

// ---- CREATE INDEX -------------------------------------------------------------------------------------------

// A rollback takes back the files of an added or dropped index but not the table's dictionary,
// which would then name an index without keys (or lose one whose keys are back). The script
// refuses definitions after its own START TRANSACTION; this catches the ones procedural code
// or a routine runs inside a transaction.
static void CheckIndexOutsideTransaction(TnxSqlDatabaseProxy* aDb) {
  if (aDb->TransactionActive())
    throw EnxInternalSQLException("DDL statements cannot execute while a transaction is active");
}

TnxErrorCode TnxSqlCREATEINDEX::Execute(TnxSqlContext* Context, bool&, TnxAbstractCursor*&, std::int32_t&,
                                        std::int32_t& RowsAffected) {
  CheckNotInAtomicBlock();
  RowsAffected = 0;
  TnxSqlDatabaseProxy* db = nxSqlDefinitionDatabase(this, Context, FDatabaseName.Get(), "CREATE INDEX");
  const std::string table = TableNameStr();
  const std::string index = IndexNameStr();
  std::unique_ptr<TnxIndexDescriptor> desc;
  // A session's own temporary table (one "#") is a table of this session, not of the database:
  // its index is added to it directly, and a primary index makes it anew (it holds no records).
  const bool sessionTable = nxIsHashPrefixedName(table);
  std::unique_ptr<TnxDataDictionary> sessionDictionary;
  {
    // The table is read for its columns and let go again: adding the index opens it exclusively.
    std::unique_ptr<TnxSqlTableProxy> t(db->TableByName(nullptr, "", table, "", somReadOnly, false, ""));
    if (!t) RaiseUnableToOpenTable(table, "");
    if (nxIsHashPrefixedName(table) && t->GetRecordCount() > 0)
      throw EnxInternalSQLException("You cannot add an index to a non-empty # table. Use a ## or ### table instead");
    if (t->IndexExists(index)) throw EnxInternalSQLException(DBIERR_INDEXEXISTS, nxErrorCodeToText(DBIERR_INDEXEXISTS));
    desc = TnxIndexDescriptor::CreateStandalone(t->GetIndexCount(), index, 0, &TnxCompKeyDescriptor::ItemClass());
    desc->SetDups(FUnique ? idNull : idAll);
    auto* key = static_cast<TnxCompKeyDescriptor*>(desc->KeyDescriptor());
    for (TnxSqlIndexElement* e : ElementList) {
      const std::string col = e->Col() ? e->Col()->ColumnName() : std::string();
      TnxSqlFieldProxy* f = t->FieldByName(col);
      if (!f) throw EnxInternalSQLException(Format("Column %s referenced in CREATE INDEX not found in table %s", col, table));
      if (nxIsBlobFieldType(f->GetRealType())) throw EnxInternalSQLException(nxSqlBlobKeyText(col));
      // A collation or compare flags of the index column: its keys compare by them, over what the
      // column itself compares by (flags alone keep the column's collation).
      std::unique_ptr<TnxLocaleDescriptor> own = nxSqlColumnLocale(col, f->GetRealType(), e->Locale(), "", 0, "",
                                                                   e->FCompareFlags, f->GetLocaleDesc());
      const bool text = DdlTablesTextType(f->GetRealType());
      TnxKeyFieldDescriptor* kf = key->Add(f->Index(), text ? &TnxTextKeyFieldDescriptor::ItemClass() : nullptr);
      if (auto* tk = dynamic_cast<TnxTextKeyFieldDescriptor*>(kf)) tk->SetIgnoreCase(e->FIgnoreCase);
      if (own) kf->AddLocaleDescriptor()->Assign(own.get());
      kf->SetAscend(!e->FDescending);
      kf->SetNullBehaviour(e->FNullBehaviour);
    }
    if (sessionTable) {
      CheckIndexOutsideTransaction(db);
      TnxSqlAbstractCursor* c = t->Cursor();
      if (!c) throw EnxInternalSQLException(DBIERR_NOTSUPPORTED, Format("Failed to add index \"%s\" to table \"%s\"", index, table));
      if (FPrimary) {
        sessionDictionary = std::make_unique<TnxDataDictionary>();
        sessionDictionary->Assign(c->Dictionary());
      } else {
        const TnxErrorCode r = c->sacAddIndex(desc.get());
        if (r != 0)
          throw EnxInternalSQLException(r, Format("Failed to add index \"%s\" to table \"%s\" (error %d)", index, table,
                                                  static_cast<std::int32_t>(r)));
        return 0;
      }
    }
  }
  CheckIndexOutsideTransaction(db);
  TnxSqlAbstractDatabase* server = db->ServerDatabase();
  if (!server) throw EnxInternalSQLException(DBIERR_NOSUCHTABLE, "The database of the statement is gone");
  if (FPrimary) {
    // A primary index becomes the table's default index and its columns required: that changes
    // the fields, so the table is restructured (a null already in a key column refuses it and
    // leaves the table as it was).
    TnxDataDictionary old;
    if (sessionTable) {
      old.Assign(sessionDictionary.get());
    } else {
      TnxErrorCode g = server->TableGetDictionary(table, "", &old);
      if (g != 0)
        throw EnxInternalSQLException(g, Format("Table \"%s\" could not be read (error %d)", table, static_cast<std::int32_t>(g)));
    }
    TnxDataDictionary nd;
    nd.Assign(&old);
    TnxMainIndicesDescriptor* indices = nd.EnsureIndicesDescriptor();
    TnxIndexDescriptor* idx = indices->AddIndex(index, 0, idNull, "", &TnxCompKeyDescriptor::ItemClass());
    auto* key = static_cast<TnxCompKeyDescriptor*>(idx->KeyDescriptor());
    auto* from = static_cast<TnxCompKeyDescriptor*>(desc->KeyDescriptor());
    for (std::int32_t i = 0; i < from->KeyFieldCount(); ++i) {
      TnxKeyFieldDescriptor* src = from->ckdGetKeyField(i);
      TnxKeyFieldDescriptor* kf = key->Add(src->FieldNumber(), dynamic_cast<TnxTextKeyFieldDescriptor*>(src)
                                                              ? &TnxTextKeyFieldDescriptor::ItemClass()
                                                              : nullptr);
      if (auto* tk = dynamic_cast<TnxTextKeyFieldDescriptor*>(kf))
        tk->SetIgnoreCase(static_cast<TnxTextKeyFieldDescriptor*>(src)->IgnoreCase());
      if (TnxLocaleDescriptor* own = src->LocaleDescriptor()) kf->AddLocaleDescriptor()->Assign(own);
      kf->SetAscend(src->Ascend());
      kf->SetNullBehaviour(src->NullBehaviour());
      nd.FieldsDescriptor()->FieldDescriptor(src->FieldNumber())->SetRequired(true);
    }
    indices->SetDefaultIndex(idx->Number());
    if (sessionTable) db->ReplaceEmptyTempTable(table, &nd);
    else nxSqlRestructureTable(server, table, old, nd);
    return 0;
  }
  const TnxErrorCode r = server->TableAddIndex(table, "", desc.get(), false);
  if (r != 0)
    throw EnxInternalSQLException(r, Format("Failed to add index \"%s\" to table \"%s\" (error %d)%s", index, table,
                                            static_cast<std::int32_t>(r),
                                            FUnique ? ": the key's values may repeat" : ""));
  return 0;
}

// ---- DROP INDEX -------------------------------------------------------------------------------------------

TnxErrorCode TnxSqlDROPINDEX::Execute(TnxSqlContext* Context, bool&, TnxAbstractCursor*&, std::int32_t&,
                                      std::int32_t& RowsAffected) {
  CheckNotInAtomicBlock();
  RowsAffected = 0;
  TnxSqlDatabaseProxy* db = nxSqlDefinitionDatabase(this, Context, FDatabaseName.Get(), "DROP INDEX");
  const std::string table = TableNameStr();
  const std::string index = IndexNameStr();
  // A foreign key's own index goes with its key, whose other half the master keeps.
  if (index.find(nxSqlForeignKeyIndexPrefix) != std::string::npos)
    throw EnxInternalSQLException(
        "Can't drop implicit SQL constraint index with DROP INDEX. Use ALTER TABLE ... DROP CONSTRAINT instead");
  {
    std::unique_ptr<TnxSqlTableProxy> t(db->TableByName(nullptr, "", table, "", somReadOnly, false, ""));
    if (!t) RaiseUnableToOpenTable(table, "");
    if (!t->IndexExists(index)) {
      if (FCheckExists) return 0;
      throw EnxInternalSQLException(DBIERR_NOSUCHINDEX, Format("Index \"%s\" of table \"%s\" does not exist", index, table));
    }
  }
  CheckIndexOutsideTransaction(db);
  TnxSqlAbstractDatabase* server = db->ServerDatabase();
  if (!server) throw EnxInternalSQLException(DBIERR_NOSUCHTABLE, "The database of the statement is gone");
  // The unique key a foreign key refers to stays while the key does.
  const std::string referrer = nxSqlIndexReferrer(server, table, index);
  if (!referrer.empty())
    throw EnxInternalSQLException(
        Format("Index \"%s\".\"%s\" cannot be dropped. It is being referenced from table \"%s\"", table, index, referrer));
  const TnxErrorCode r = server->TableDropIndex(table, "", index, -1);
  if (r != 0)
    throw EnxInternalSQLException(r, Format("Index \"%s\" of table \"%s\" could not be dropped (error %d)", index, table,
                                            static_cast<std::int32_t>(r)));
  return 0;
}

}  // namespace korvi
