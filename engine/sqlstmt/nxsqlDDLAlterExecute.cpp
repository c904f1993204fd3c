// Running ALTER TABLE: the table's dictionary is changed in a copy and the server restructures the
// table onto it (records copied, indices and CHECK constraints built anew); a rename goes through
// the server's rename. A change the rows cannot take (a key over repeated values, a type they do
// not convert to, a CHECK they break, NOT NULL over nulls) fails the restructure, and the old
// table stands as it was.

#include <cctype>

#include "engine/base/nxllErrors.h"
#include "engine/base/nxsdDataDictionary.h"
#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdFileDescriptors.h"
#include "engine/base/nxsdIndexDescriptors.h"
#include "engine/base/nxsdKeyDescriptors.h"
#include "engine/base/nxsdStorageDescriptors.h"
#include "engine/base/nxsdDefaultValueDescriptors.h"
#include "engine/base/nxsdValidationDescriptors.h"
#include "engine/mappers/nxsdTableMapperDescriptor.h"
#include "engine/server/nxsrServerObjects.h"
#include "engine/sqlstmt/nxsqlDDLForeignKeys.h"
#include "engine/sqlstmt/nxsqlDDLTables.h"
#include "engine/sqlrun/nxsqlCompilerHook.h"
#include "engine/storage/nxsrRefIntegrityEngine.h"
#include "engine/storage/nxsrTypes.h"
#include "rtl/CodePage.h"
#include "rtl/Format.h"

namespace korvi {

namespace {

void AlterSetDefault(TnxFieldDescriptor* aField, TnxSqlDefaultType aType, const TVariant& aValue) {
  aField->RemoveDefaultValue();
  switch (aType) {
    case dtNull: break;
    case dtLiteral:
      if (!aValue.IsNull() && !aValue.IsEmpty())
        static_cast<TnxConstDefaultValueDescriptor*>(aField->AddDefaultValue(&TnxConstDefaultValueDescriptor::ItemClass()))
            ->SetAsVariant(aValue);
      break;
    case dtEmpty: aField->AddDefaultValue(&TnxEmptyDefaultValueDescriptor::ItemClass()); break;
    case dtDate: case dtTime: case dtDateTime:
      aField->AddDefaultValue(&TnxCurrentDateTimeDefaultValueDescriptor::ItemClass());
      break;
    case dtNewGuid: aField->AddDefaultValue(&TnxAutoGuidDefaultValueDescriptor::ItemClass()); break;
    case dtCurrentUser: aField->AddDefaultValue(&TnxCurrentUserDefaultValueDescriptor::ItemClass()); break;
  }
}

// The index a key constraint of that name is kept in, -1 for none.
std::int32_t AlterKeyOfConstraint(TnxDataDictionary& aDict, const std::string& aName) {
  TnxMainIndicesDescriptor* ix = aDict.IndicesDescriptor();
  for (std::int32_t i = 0; ix && i < ix->IndexCount(); ++i)
    if (nxSqlSameText(ix->IndexDescriptor(i)->ConstraintName(), aName)) return i;
  return -1;
}

// Whether a key of the table has the field (by number) among its key fields.
std::string AlterKeyOnField(TnxDataDictionary& aDict, std::int32_t aField) {
  TnxMainIndicesDescriptor* ix = aDict.IndicesDescriptor();
  for (std::int32_t i = 0; ix && i < ix->IndexCount(); ++i) {
    auto* key = dynamic_cast<TnxCompKeyDescriptor*>(ix->IndexDescriptor(i)->KeyDescriptor());
    for (std::int32_t k = 0; key && k < key->KeyFieldCount(); ++k)
      if (key->ckdGetKeyField(k)->FieldNumber() == aField) return ix->IndexDescriptor(i)->Name();
  }
  return std::string();
}

// A condition's text with every reference to the column aFrom (a bare or double-quoted name,
// compared without regard to ASCII case; string literals left alone) naming aTo instead.
std::string AlterRenameInCondition(const std::string& aText, const std::string& aFrom, const std::string& aTo) {
  auto nameChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || (c & 0x80); };
  std::string out;
  for (std::size_t i = 0; i < aText.size();) {
    const char c = aText[i];
    if (c == '\'' || c == '"') {
      std::size_t j = i + 1;
      while (j < aText.size() && !(aText[j] == c && (j + 1 >= aText.size() || aText[j + 1] != c))) j += aText[j] == c ? 2 : 1;
      const std::string inner = aText.substr(i + 1, j - i - 1);
      out += c == '"' && nxSqlSameText(inner, aFrom) ? nxSqlQuotedName(aTo) : aText.substr(i, j + 1 - i);
      i = j + 1;
    } else if (nameChar(c) && !std::isdigit(static_cast<unsigned char>(c))) {
      std::size_t j = i;
      while (j < aText.size() && nameChar(aText[j])) ++j;
      const std::string word = aText.substr(i, j - i);
      out += nxSqlSameText(word, aFrom) ? nxSqlQuotedName(aTo) : word;
      i = j;
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      std::size_t j = i;
      while (j < aText.size() && nameChar(aText[j])) ++j;
      out += aText.substr(i, j - i);
      i = j;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

bool AlterTextType(TnxFieldType aType) {
  return aType == nxtChar || aType == nxtWideChar || aType == nxtShortString || aType == nxtNullString ||
         aType == nxtWideString;
}

}  // namespace

TnxErrorCode TnxSqlALTERTABLE::Execute(TnxSqlContext* Context, bool&, TnxAbstractCursor*&, std::int32_t&,
                                       std::int32_t& RowsAffected) {
  CheckNotInAtomicBlock();
  RowsAffected = 0;
  TnxSqlDatabaseProxy* db = nxSqlDefinitionDatabase(this, Context, FDatabaseName.Get(), "ALTER TABLE");
  TnxSqlAbstractDatabase* server = db->ServerDatabase();
  if (!server) throw EnxInternalSQLException(DBIERR_NOSUCHTABLE, "The database of the statement is gone");
  const std::string table = TableNameStr();
  if (!db->TableExists(table, "")) RaiseUnableToOpenTable(table, TableNameLocation());

  if (FAlteration == saRenameTable) {
    const std::string to = FNewName.Get();
    {
      // The other table of a foreign key names this one; a rename would leave it pointing nowhere.
      // The same holds for a key of this table naming another one, or itself.
      TnxDataDictionary d;
      if (server->TableGetDictionary(table, "", &d) == 0 && nxSqlHasForeignKeys(d)) {
        const std::string master = nxSqlTableReferredTo(server, table);
        std::string referrer = nxSqlTableReferringTo(server, table);
        if (referrer.empty() && master.empty()) referrer = table;
        if (!referrer.empty())
          throw EnxInternalSQLException(
              Format("The table \"%s\" cannot be renamed. It is referred to from the table \"%s\"", table, referrer));
        throw EnxInternalSQLException(
            Format("The table \"%s\" cannot be renamed. It refers to the table \"%s\"", table, master));
      }
    }
    if (db->TableExists(to, "")) throw EnxInternalSQLException(DBIERR_TABLEEXISTS, nxErrorCodeToText(DBIERR_TABLEEXISTS));
    const TnxErrorCode r = server->TableRename(table, to, "");
    if (r != 0) throw EnxInternalSQLException(r, nxErrorCodeToText(r));
    return 0;
  }

  if (FAlteration == saDrop && FCol) nxSqlDropColumnForeignKeys(db, table, FCol->ColumnName());
  TnxDataDictionary old;
  TnxErrorCode r = server->TableGetDictionary(table, "", &old);
  if (r != 0)
    throw EnxInternalSQLException(r, Format("Table \"%s\" could not be read (error %d)", table, static_cast<std::int32_t>(r)));
  auto nd = std::make_unique<TnxDataDictionary>();
  nd->Assign(&old);
  TnxFieldsDescriptor* fields = nd->FieldsDescriptor();
  const std::string col = FCol ? FCol->ColumnName() : std::string();
  const std::int32_t colNo = col.empty() ? -1 : fields->GetFieldFromName(col);
  auto needColumn = [&]() {
    if (colNo < 0) {
      if (FAlteration == saDrop) throw EnxInternalSQLException(Format("Column \"%s\".\"%s\" not found", table, col));
      throw EnxInternalSQLException(Format("Column %s not found in table", col));
    }
    return fields->FieldDescriptor(colNo);
  };
  TnxDataLossAction loss = dlaFail;
  std::string renamedFrom, renamedTo;

  switch (FAlteration) {
    case saAdd: {
      TnxSqlTableElement* e = FElementToAdd;
      if (!e || !e->Col()) throw EnxInternalSQLException("ALTER TABLE ADD without a column");
      const std::string name = e->Col()->ColumnName();
      if (fields->GetFieldFromName(name) >= 0)
        throw EnxInternalSQLException(DBIERR_NAMENOTUNIQUE, Format("Duplicated field name: %s", name));
      TnxMainIndicesDescriptor* keys = nullptr;
      if (e->FPrimaryKey || e->FUniqueKey) {
        // The new column's key: a second primary key is refused before anything changes.
        keys = nd->EnsureIndicesDescriptor();
        if (e->FPrimaryKey)
          for (std::int32_t i = 0; i < keys->IndexCount(); ++i)
            if (keys->IndexDescriptor(i)->Name().rfind("$SQL$PRIMARYKEY$INDEX#", 0) == 0)
              throw EnxInternalSQLException(Format("Table %s already has a primary key", table));
        if (nxIsBlobFieldType(e->FDataType))
          throw EnxInternalSQLException(nxSqlBlobKeyText(name));
      }
      TnxFieldDescriptor* f = fields->AddField(name, e->DescriptionStr(), e->FDataType, e->FSize, e->FDecimalPlaces, e->FRequired);
      // Its own collation or character set, over the table's.
      if (std::unique_ptr<TnxLocaleDescriptor> own =
              nxSqlColumnLocale(name, e->FDataType, static_cast<std::int32_t>(e->FLocale), e->CollationNameStr(),
                                e->FCodepage, e->CharacterSetStr(), e->CompareFlags(), f->UsedLocaleDescriptor()))
        f->AddLocaleDescriptor(nullptr)->Assign(own.get());
      AlterSetDefault(f, e->FDefaultType, e->FDefaultType == dtLiteral ? e->GetActualDefaultValue(Context) : TVariant::Null());
      if (e->Check()) {
        const std::string text = e->Check()->ToString();
        nxSqlCompileCondition(Utf8ToUtf16(text));
        std::string cname = e->ConstraintNameCheckStr();
        if (cname.empty()) cname = "$SQL$CHECK$" + name;
        auto* v = static_cast<TnxSqlCheckValidationDescriptor*>(
            fields->EnsureValidations()->AddValidation(cname, &TnxSqlCheckValidationDescriptor::ItemClass()));
        v->SetConstraint(Utf8ToUtf16(text));
        v->SetErrorMessage("CHECK CONSTRAINT \"" + text + "\" failed");
      }
      if (nxIsBlobFieldType(e->FDataType) && !nd->BlobDescriptor()) nd->AddBlobDescriptor();
      if (keys) {
        // The rows already in the table have no value in the new column: its key allows any number
        // of Null keys, and the column is not made required, so that the restructure keeps them.
        // The table's default index stays as it was.
        std::string key;
        for (std::int32_t i = 0; key.empty(); ++i) {
          const std::string n = (e->FPrimaryKey ? "$SQL$PRIMARYKEY$INDEX#" : "$SQL$UNIQUE$INDEX#") + std::to_string(i);
          if (keys->GetIndexFromName(n) < 0) key = n;
        }
        std::string cname = e->FPrimaryKey ? e->ConstraintNamePrimaryStr() : e->ConstraintNameUniqueStr();
        TnxIndexDescriptor* idx = keys->AddIndex(key, 0, idNull, "SQL generated key", &TnxCompKeyDescriptor::ItemClass());
        idx->SetConstraintName(cname.empty() ? key : cname);
        TnxKeyFieldDescriptor* kf = static_cast<TnxCompKeyDescriptor*>(idx->KeyDescriptor())->Add(fields->GetFieldFromName(name));
        kf->SetAscend(true);
        kf->SetNullBehaviour(nbTop);
      }
      break;
    }
    case saAddConstraint: {
      TnxSqlTableConstraint* c = FConstraintToAdd;
      if (!c) throw EnxInternalSQLException("ALTER TABLE ADD without a constraint");
      const std::string cname = c->NameStr();
      if (!cname.empty() && (AlterKeyOfConstraint(*nd, cname) >= 0 ||
                             (fields->Validations() && fields->Validations()->GetValidationDescriptorFromName(cname) >= 0)))
        throw EnxInternalSQLException(Format("Constraint name already in use: \"%s\"", cname));
      if (c->Check()) {
        const std::string text = c->Check()->ToString();
        nxSqlCompileCondition(Utf8ToUtf16(text));
        std::string name = cname;
        for (std::int32_t i = 0; name.empty(); ++i) {
          const std::string n = "$SQL$DEFAULTCHECK" + std::to_string(i);
          if (!fields->Validations() || fields->Validations()->GetValidationDescriptorFromName(n) < 0) name = n;
        }
        auto* v = static_cast<TnxSqlCheckValidationDescriptor*>(
            fields->EnsureValidations()->AddValidation(name, &TnxSqlCheckValidationDescriptor::ItemClass()));
        v->SetConstraint(Utf8ToUtf16(text));
        v->SetErrorMessage("CHECK CONSTRAINT \"" + text + "\" failed");
        break;
      }
      if (!c->FPrimaryKey && !c->FUnique) {
        TnxSqlForeignKeyPlan fk;
        fk.Name = cname;
        fk.Detail = table;
        fk.Master = c->ForeignKeyTableStr();
        for (TnxSqlColumn* k : c->ColumnList) fk.DetailColumns.push_back(k->ColumnName());
        for (TnxSqlColumn* k : c->ForeignColumnList) fk.MasterColumns.push_back(k->ColumnName());
        fk.UpdateAction = c->FUpdateAction;
        fk.DeleteAction = c->FDeleteAction;
        nxSqlAddForeignKey(db, Context, fk);
        return 0;
      }
      TnxMainIndicesDescriptor* indices = nd->EnsureIndicesDescriptor();
      if (c->FPrimaryKey)
        for (std::int32_t i = 0; i < indices->IndexCount(); ++i)
          if (indices->IndexDescriptor(i)->Name().rfind("$SQL$PRIMARYKEY$INDEX#", 0) == 0)
            throw EnxInternalSQLException(Format("Table %s already has a primary key", table));
      std::string name;
      for (std::int32_t i = 0; name.empty(); ++i) {
        const std::string n = (c->FPrimaryKey ? "$SQL$PRIMARYKEY$INDEX#" : "$SQL$UNIQUE$INDEX#") + std::to_string(i);
        if (indices->GetIndexFromName(n) < 0) name = n;
      }
      TnxIndexDescriptor* idx = indices->AddIndex(name, 0, c->FPrimaryKey ? idNone : idNull, "SQL generated key",
                                                  &TnxCompKeyDescriptor::ItemClass());
      idx->SetConstraintName(cname.empty() ? name : cname);
      auto* key = static_cast<TnxCompKeyDescriptor*>(idx->KeyDescriptor());
      for (TnxSqlColumn* k : c->ColumnList) {
        const std::int32_t no = fields->GetFieldFromName(k->ColumnName());
        if (no < 0)
          throw EnxInternalSQLException(
              Format("Column %s referenced in table constraint not found in table %s", k->ColumnName(), table));
        if (nxIsBlobFieldType(fields->FieldDescriptor(no)->FieldType()))
          throw EnxInternalSQLException(nxSqlBlobKeyText(k->ColumnName()));
        TnxKeyFieldDescriptor* kf = key->Add(no);
        kf->SetAscend(true);
        kf->SetNullBehaviour(nbTop);
        if (c->FPrimaryKey) fields->FieldDescriptor(no)->SetRequired(true);
      }
      if (c->FPrimaryKey) indices->SetDefaultIndex(idx->Number());
      break;
    }
    case saDrop: {
      if (colNo < 0) {
        if (FCheckExists) return 0;
        needColumn();
      }
      if (fields->FieldCount() == 1)
        throw EnxInternalSQLException(10003, "The table descriptor requires a minimum of one column definition");
      const std::string key = AlterKeyOnField(*nd, colNo);
      if (!key.empty())
        throw EnxInternalSQLException(
            Format("The column \"%s\" cannot be dropped. It is referred to from the index \"%s\"", col, key));
      fields->RemoveField(colNo);
      break;
    }
    case saDropConstraint: {
      const std::string cname = FConstraintToDrop.Get();
      if (nxSqlDropForeignKey(db, table, cname)) return 0;
      const std::int32_t key = AlterKeyOfConstraint(*nd, cname);
      const std::int32_t check = fields->Validations() ? fields->Validations()->GetValidationDescriptorFromName(cname) : -1;
      if (key < 0 && check < 0) {
        if (FCheckExists) return 0;
        throw EnxInternalSQLException("Invalid DROP CONSTRAINT statement");
      }
      if (key >= 0) {
        // The unique key a foreign key refers to stays while the key does.
        const std::string index = nd->IndicesDescriptor()->IndexDescriptor(key)->Name();
        const std::string referrer = nxSqlIndexReferrer(server, table, index);
        if (!referrer.empty())
          throw EnxInternalSQLException(Format(
              "Index \"%s\".\"%s\" cannot be dropped. It is being referenced from table \"%s\"", table, index, referrer));
        nd->IndicesDescriptor()->RemoveIndex(key);
      } else {
        fields->Validations()->RemoveValidation(check);
      }
      break;
    }
    case saSetColumnDescription: needColumn()->SetDesc(FColumnDescription.Get()); break;
    case saSetTableDescription: nd->FilesDescriptor()->FileDescriptor(0)->SetDesc(FTableDescription.Get()); break;
    case saAlter: {
      TnxFieldDescriptor* f = needColumn();
      if (FDropDefault) f->RemoveDefaultValue();
      else if (FDropRequired) f->SetRequired(false);
      else if (FAddRequired) f->SetRequired(true);
      else if (FChangeName) {
        const std::string to = FNewName.Get();
        if (fields->GetFieldFromName(to) >= 0)
          throw EnxInternalSQLException(DBIERR_NAMENOTUNIQUE, Format("Duplicated field name: %s", to));
        f->ChangeName(to);
        renamedFrom = col;
        renamedTo = to;
        // The CHECK constraints that name the column name it by its new name.
        for (std::int32_t i = 0; fields->Validations() && i < fields->Validations()->ValidationCount(); ++i)
          if (auto* v = dynamic_cast<TnxSqlCheckValidationDescriptor*>(fields->Validations()->ValidationDescriptor(i))) {
            const std::string text = AlterRenameInCondition(Utf16ToUtf8(v->Constraint()), col, to);
            v->SetConstraint(Utf8ToUtf16(text));
            v->SetErrorMessage("CHECK CONSTRAINT \"" + text + "\" failed");
          }
      } else if (FChangeType) {
        const std::string key = AlterKeyOnField(*nd, colNo);
        if (!key.empty() && (AlterTextType(f->FieldType()) != AlterTextType(FDataType)))
          throw EnxInternalSQLException(
              Format("The column \"%s\" cannot be recast. It is referred to from the index \"%s\"", col, key));
        // A collation or character set written with the new type replaces the column's own.
        std::unique_ptr<TnxLocaleDescriptor> own =
            nxSqlColumnLocale(col, FDataType, FLocale, FCollationName.Get(), FCodepage, FCharacterSet.Get(),
                              FCompareFlags, f->UsedLocaleDescriptor());
        f->SetFieldType(FDataType);
        f->SetUnits(FSize);
        f->SetDecPl(FDecimalPlaces);
        if (own) {
          f->RemoveLocaleDescriptor();
          f->AddLocaleDescriptor(nullptr)->Assign(own.get());
        }
        // IGNORE turns a value that does not convert into null; WITH BESTFIT clamps or cuts it.
        loss = BestFit ? dlaBestFit : AccessQualifier == aqIgnore ? dlaNull : dlaFail;
      } else
        AlterSetDefault(f, FDefaultType, FDefaultType == dtLiteral && FDefaultValue ? FDefaultValue->GetValue(Context) : TVariant::Null());
      fields->UpdateSetupAndOffsets();
      break;
    }
    case saRenameTable: break;
  }

  nxSqlRestructureTable(server, table, old, *nd, loss, renamedFrom, renamedTo);
  if (FAlteration == saAdd && FElementToAdd->FForeignKey) {
    // The new column's own foreign key; when its rows do not refer to masters the column goes again.
    TnxSqlTableElement* e = FElementToAdd;
    TnxSqlForeignKeyPlan fk;
    fk.Name = e->ForeignConstraintNameStr();
    fk.Detail = table;
    fk.Master = e->ForeignKeyTableStr();
    fk.DetailColumns = {e->Col()->ColumnName()};
    if (e->ForeignKeyColumn()) fk.MasterColumns = {e->ForeignKeyColumn()->ColumnName()};
    fk.UpdateAction = e->FUpdateAction;
    fk.DeleteAction = e->FDeleteAction;
    try {
      nxSqlAddForeignKey(db, Context, fk);
    } catch (...) {
      try {
        TnxDataDictionary now;
        if (server->TableGetDictionary(table, "", &now) == 0) nxSqlRestructureTable(server, table, now, old);
      } catch (const std::exception&) {
      }
      throw;
    }
  }
  return 0;
}

}  // namespace korvi
