// Foreign keys of CREATE TABLE, ALTER TABLE and DROP TABLE: the two dictionary halves of a key, the
// check of the rows a new key must hold for, and the restructures that put both halves in place or
// take them away again.

#include "engine/sqlstmt/nxsqlDDLForeignKeys.h"

#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/base/nxsdIndexDescriptors.h"
#include "engine/base/nxsdKeyDescriptors.h"
#include "engine/base/nxsdRefIntegrityDescriptors.h"
#include "engine/base/nxsdValidationDescriptors.h"
#include "engine/base/nxsdFieldConvert.h"
#include "engine/server/nxsrServerObjects.h"
#include "engine/server/nxsrServerTasks.h"
#include "engine/sqleval/nxsqlTableExp.h"
#include "engine/sqlrun/nxsqlCompilerHook.h"
#include "engine/storage/nxsrRefIntegrityEngine.h"
#include "rtl/CodePage.h"
#include "rtl/Format.h"

namespace korvi {

namespace {

TnxSqlAbstractDatabase* ForeignKeyServer(TnxSqlDatabaseProxy* aDb) {
  TnxSqlAbstractDatabase* server = aDb->ServerDatabase();
  if (!server) throw EnxInternalSQLException(DBIERR_NOSUCHTABLE, "The database of the statement is gone");
  return server;
}

void ForeignKeyDictionary(TnxSqlAbstractDatabase* aServer, const std::string& aTable, TnxDataDictionary& aDict) {
  const TnxErrorCode r = aServer->TableGetDictionary(aTable, "", &aDict);
  if (r == DBIERR_NOSUCHTABLE || r == DBIERR_NOSUCHFILE)
    throw EnxInternalSQLException(DBIERR_NOSUCHTABLE, Format("Table \"%s\" could not be opened", aTable));
  if (r != 0)
    throw EnxInternalSQLException(r, Format("Table \"%s\" could not be read (error %d)", aTable, static_cast<std::int32_t>(r)));
}

bool ForeignKeyNumeric(TnxFieldType t) {
  return (t >= nxtByte && t <= nxtCurrency) || t == nxtBCD || t == nxtFmtBCD || t == nxtRecRev;
}
bool ForeignKeyText(TnxFieldType t) {
  return t == nxtChar || t == nxtWideChar || t == nxtShortString || t == nxtNullString || t == nxtWideString;
}
// A referring column must hold the values of the key it refers to.
bool ForeignKeyTypesFit(TnxFieldType aKey, TnxFieldType aColumn) {
  if (aKey == aColumn) return true;
  if (ForeignKeyNumeric(aKey) && ForeignKeyNumeric(aColumn)) return true;
  if (ForeignKeyText(aKey) && ForeignKeyText(aColumn)) return true;
  const bool dateKey = aKey == nxtDate || aKey == nxtDateTime || aKey == nxtTime;
  const bool dateColumn = aColumn == nxtDate || aColumn == nxtDateTime || aColumn == nxtTime;
  return dateKey && dateColumn;
}

const char* ForeignKeyTypeName(TnxFieldType t) { return nxSqlFieldTypeNames[t]; }

// No key of the master matches the named columns (arguments: master, referring table, the
// referring columns, the constraint).
std::string ForeignKeyNoUniqueKeyText(const TnxSqlForeignKeyPlan& aPlan) {
  std::string cols;
  for (std::size_t i = 0; i < aPlan.DetailColumns.size(); ++i) cols += (i ? ", " : "") + aPlan.DetailColumns[i];
  return Format("Table \"%s\" does not have a unique key, which matches the constraint column list. Referring "
                "table:%s. Column(s):%s. Constraint name:%s",
                aPlan.Master, aPlan.Detail, cols, aPlan.Name);
}

// The master's key the foreign key refers to: its unique key over the named columns in that
// order, or its primary key when no column is named. Raises when there is none, or when a
// referring column cannot hold the key's values.
TnxIndexDescriptor* ForeignKeyMasterKey(TnxDataDictionary& aMaster, const TnxSqlForeignKeyPlan& aPlan,
                                        const std::vector<TnxFieldType>& aDetailTypes) {
  TnxFieldsDescriptor* fields = aMaster.FieldsDescriptor();
  TnxMainIndicesDescriptor* indices = aMaster.IndicesDescriptor();
  for (const std::string& c : aPlan.MasterColumns)
    if (fields->GetFieldFromName(c) < 0)
      throw EnxInternalSQLException(Format("Error: Table \"%s\" does not contain a column named \"%s\"", aPlan.Master, c));
  const std::size_t n = aPlan.DetailColumns.size();
  if (!aPlan.MasterColumns.empty() && aPlan.MasterColumns.size() != n)
    throw EnxInternalSQLException(ForeignKeyNoUniqueKeyText(aPlan));
  auto fitsKey = [&](TnxIndexDescriptor* idx) {
    auto* key = idx ? dynamic_cast<TnxCompKeyDescriptor*>(idx->KeyDescriptor()) : nullptr;
    if (!key || idx->HasKeyFilter() || (idx->Dups() != idNone && idx->Dups() != idNull)) return false;
    if (key->KeyFieldCount() != static_cast<std::int32_t>(n)) return false;
    if (aPlan.MasterColumns.empty()) return true;
    for (std::int32_t k = 0; k < key->KeyFieldCount(); ++k)
      if (!nxSqlSameText(key->ckdGetKeyField(k)->Field()->Name(), aPlan.MasterColumns[static_cast<std::size_t>(k)]))
        return false;
    return true;
  };
  TnxIndexDescriptor* found = nullptr;
  if (aPlan.MasterColumns.empty()) {
    if (indices && indices->DefaultIndex() >= 0 && fitsKey(indices->IndexDescriptor(indices->DefaultIndex())) &&
        indices->IndexDescriptor(indices->DefaultIndex())->Name().rfind("$SQL$PRIMARYKEY$INDEX#", 0) == 0)
      found = indices->IndexDescriptor(indices->DefaultIndex());
    if (!found)
      throw EnxInternalSQLException(Format("Error: Table %s does not have a primary key, which matches the requested "
                                           "implicit foreign key reference. Referring table:%s. Constraint name:%s",
                                           aPlan.Master, aPlan.Detail, aPlan.Name));
  } else {
    for (std::int32_t i = 0; indices && i < indices->IndexCount() && !found; ++i)
      if (fitsKey(indices->IndexDescriptor(i))) found = indices->IndexDescriptor(i);
    if (!found) throw EnxInternalSQLException(ForeignKeyNoUniqueKeyText(aPlan));
  }
  auto* key = static_cast<TnxCompKeyDescriptor*>(found->KeyDescriptor());
  for (std::int32_t k = 0; k < key->KeyFieldCount(); ++k) {
    TnxFieldDescriptor* f = key->ckdGetKeyField(k)->Field();
    const TnxFieldType column = aDetailTypes[static_cast<std::size_t>(k)];
    if (!ForeignKeyTypesFit(f->FieldType(), column))
      throw EnxInternalSQLException(Format("Type mismatch on foreign reference key. Column:\"%s\" (Column type: %s - "
                                           "referring type: %s)",
                                           f->Name(), ForeignKeyTypeName(f->FieldType()), ForeignKeyTypeName(column)));
  }
  return found;
}

// The table a reference of aOwner's dictionary points to.
std::string ForeignKeyTargetOf(TnxReferenceDescriptor* aRef, const std::string& aOwner) {
  TnxBaseTargetCursorDescriptor* t = aRef->TargetCursor();
  if (auto* named = dynamic_cast<TnxTableTargetCursorDescriptor*>(t)) return named->TableName();
  if (dynamic_cast<TnxCloneTargetCursorDescriptor*>(t)) return aOwner;
  return std::string();
}

bool ForeignKeyIsDetailSide(TnxReferenceDescriptor* aRef) {
  for (std::int32_t i = 0; i < aRef->ActionCount(); ++i)
    if (dynamic_cast<TnxTargetRequiredActionDescriptor*>(aRef->Action(i))) return true;
  return false;
}

TnxReferenceDescriptor* ForeignKeyAddReference(TnxDataDictionary& aDict, const std::string& aOwner,
                                               const std::string& aTarget, const std::string& aTargetIndex,
                                               const std::vector<std::int32_t>& aSourceFields) {
  TnxRefIntegrityDescriptor* ri = nxEnsureRefIntegrityDescriptor(&aDict);
  TnxReferenceDescriptor* ref;
  if (nxSqlSameText(aOwner, aTarget)) {
    ref = ri->AddReference(nullptr, &TnxCloneTargetCursorDescriptor::ItemClass());
  } else {
    ref = ri->AddReference(nullptr, &TnxTableTargetCursorDescriptor::ItemClass());
    static_cast<TnxTableTargetCursorDescriptor*>(ref->TargetCursor())->SetTableName(aTarget);
  }
  ref->SetTargetIndex(aTargetIndex);
  for (std::int32_t f : aSourceFields) {
    // A null in a referring column refers to nothing: it is not checked and nothing cascades.
    auto* s = static_cast<TnxFieldSourceDescriptor*>(ref->AddSource(&TnxFieldSourceDescriptor::ItemClass()));
    s->SetFieldNumber(f);
    s->SetSkipOnNull(true);
  }
  return ref;
}

void ForeignKeyAddAction(TnxReferenceDescriptor* aRef, const TnxItemClass* aClass) {
  aRef->AddAction(aClass)->SetSkipOnNull(true);
}

// The master's half: what a change of the master's key does to the detail rows.
void ForeignKeyAddMasterSide(TnxDataDictionary& aMaster, const TnxSqlForeignKeyPlan& aPlan, const std::string& aDetailIndex,
                             const std::vector<std::int32_t>& aMasterFields) {
  TnxReferenceDescriptor* ref = ForeignKeyAddReference(aMaster, aPlan.Master, aPlan.Detail, aDetailIndex, aMasterFields);
  switch (aPlan.UpdateAction) {
    case raCascade: ForeignKeyAddAction(ref, &TnxCascadeModifyActionDescriptor::ItemClass()); break;
    case raRestrict: ForeignKeyAddAction(ref, &TnxBlockModifyActionDescriptor::ItemClass()); break;
    case raSetNull: ForeignKeyAddAction(ref, &TnxClearModifyActionDescriptor::ItemClass()); break;
    case raSetDefault: ForeignKeyAddAction(ref, &TnxSetDefaultModifyActionDescriptor::ItemClass()); break;
  }
  switch (aPlan.DeleteAction) {
    case raCascade: ForeignKeyAddAction(ref, &TnxCascadeDeleteActionDescriptor::ItemClass()); break;
    case raRestrict: ForeignKeyAddAction(ref, &TnxBlockDeleteActionDescriptor::ItemClass()); break;
    case raSetNull: ForeignKeyAddAction(ref, &TnxClearDeleteActionDescriptor::ItemClass()); break;
    case raSetDefault: ForeignKeyAddAction(ref, &TnxSetDefaultDeleteActionDescriptor::ItemClass()); break;
  }
}

// Removes the master's half of the key carried by the detail's index; true when one was there.
bool ForeignKeyRemoveMasterSide(TnxDataDictionary& aMaster, const std::string& aMasterName, const std::string& aDetail,
                                const std::string& aDetailIndex) {
  TnxRefIntegrityDescriptor* ri = nxFindRefIntegrityDescriptor(&aMaster);
  for (std::int32_t i = 0; ri && i < ri->ReferenceCount(); ++i) {
    TnxReferenceDescriptor* ref = ri->Reference(i);
    if (!ForeignKeyIsDetailSide(ref) && nxSqlSameText(ForeignKeyTargetOf(ref, aMasterName), aDetail) &&
        nxSqlSameText(ref->TargetIndex(), aDetailIndex)) {
      ri->RemoveReference(i);
      if (ri->ReferenceCount() == 0) aMaster.CustomDescsDescriptor()->RemoveCustom(TnxRefIntegrityDescriptor::DescriptorName);
      return true;
    }
  }
  return false;
}

// Removes the detail's half: its reference over the index's fields and the index.
void ForeignKeyRemoveDetailSide(TnxDataDictionary& aDetail, const std::string& aDetailName, const std::string& aMaster,
                                std::int32_t aIndex) {
  TnxMainIndicesDescriptor* indices = aDetail.IndicesDescriptor();
  auto* key = dynamic_cast<TnxCompKeyDescriptor*>(indices->IndexDescriptor(aIndex)->KeyDescriptor());
  TnxRefIntegrityDescriptor* ri = nxFindRefIntegrityDescriptor(&aDetail);
  for (std::int32_t i = 0; ri && key && i < ri->ReferenceCount(); ++i) {
    TnxReferenceDescriptor* ref = ri->Reference(i);
    if (!ForeignKeyIsDetailSide(ref) || !nxSqlSameText(ForeignKeyTargetOf(ref, aDetailName), aMaster) ||
        ref->SourceCount() != key->KeyFieldCount())
      continue;
    bool same = true;
    for (std::int32_t s = 0; s < ref->SourceCount() && same; ++s) {
      auto* fs = dynamic_cast<TnxFieldSourceDescriptor*>(ref->Source(s));
      same = fs && fs->FieldNumber() == key->ckdGetKeyField(s)->FieldNumber();
    }
    if (!same) continue;
    ri->RemoveReference(i);
    if (ri->ReferenceCount() == 0) aDetail.CustomDescsDescriptor()->RemoveCustom(TnxRefIntegrityDescriptor::DescriptorName);
    break;
  }
  indices->RemoveIndex(aIndex);
}

// The master named in a foreign-key index's name: "$SQL$FOREIGNKEY$DETAIL$INDEX#" n "$" master.
std::string ForeignKeyMasterOfIndex(const std::string& aIndex) {
  const std::string prefix = nxSqlForeignKeyIndexPrefix;
  if (aIndex.rfind(prefix, 0) != 0) return std::string();
  const std::size_t at = aIndex.find('$', prefix.size());
  return at == std::string::npos ? std::string() : aIndex.substr(at + 1);
}

bool ForeignKeyNameUsed(TnxDataDictionary& aDict, const std::string& aName) {
  TnxMainIndicesDescriptor* ix = aDict.IndicesDescriptor();
  for (std::int32_t i = 0; ix && i < ix->IndexCount(); ++i)
    if (nxSqlSameText(ix->IndexDescriptor(i)->ConstraintName(), aName) || nxSqlSameText(ix->IndexDescriptor(i)->Name(), aName))
      return true;
  TnxFieldValidationsDescriptor* v = aDict.FieldsDescriptor()->Validations();
  return v && v->GetValidationDescriptorFromName(aName) >= 0;
}

// Whether some row of the detail refers to no master row (a row with a null in the key refers to
// nothing). Asked as a query, so that values of different types compare as SQL compares them.
bool ForeignKeyOrphanExists(TnxSqlDatabaseProxy* aDb, TnxSqlContext* aContext, const TnxSqlForeignKeyPlan& aPlan,
                            const std::vector<std::string>& aMasterColumns) {
  std::string notNull, match;
  for (std::size_t i = 0; i < aPlan.DetailColumns.size(); ++i) {
    const std::string d = "d." + nxSqlQuotedName(aPlan.DetailColumns[i]);
    notNull += " AND " + d + " IS NOT NULL";
    match += (i ? " AND m." : " m.") + nxSqlQuotedName(aMasterColumns[i]) + " = " + d;
  }
  const std::string text = "SELECT * FROM " + nxSqlQuotedName(aPlan.Detail) + " d WHERE 1 = 1" + notNull +
                           " AND NOT EXISTS (SELECT * FROM " + nxSqlQuotedName(aPlan.Master) + " m WHERE" + match + ")";
  std::unique_ptr<TnxSqlBlock> b = nxSqlCompileScript(Utf8ToUtf16(text));
  auto* q = b && !b->StatementList().empty() ? dynamic_cast<TnxSqlTableExp*>(b->StatementList().front()) : nullptr;
  if (!q) throw EnxInternalSQLException("Internal error: the check of a foreign key did not compile");
  b->BindDatabase(aDb, nullptr);
  std::unique_ptr<TnxSqlContext> own;
  if (!aContext) {
    own = std::make_unique<TnxSqlContext>(aDb, 0.0, nullptr);
    aContext = own.get();
  }
  ++aContext->ContextID;
  TnxSqlTableProxy* rows = q->GetResultTable(aContext, true);
  return rows && rows->First();
}

struct TForeignKeyResolved {
  std::vector<std::int32_t> DetailFields, MasterFields;
  std::vector<std::string> MasterColumns;
  std::string MasterIndex;
};

TForeignKeyResolved ForeignKeyResolve(TnxDataDictionary& aDetail, TnxDataDictionary& aMaster,
                                      const TnxSqlForeignKeyPlan& aPlan) {
  TForeignKeyResolved r;
  std::vector<TnxFieldType> types;
  TnxFieldsDescriptor* fields = aDetail.FieldsDescriptor();
  for (const std::string& c : aPlan.DetailColumns) {
    const std::int32_t no = fields->GetFieldFromName(c);
    if (no < 0)
      throw EnxInternalSQLException(
          Format("Column %s referenced in table constraint not found in table %s", c, aPlan.Detail));
    for (std::int32_t f : r.DetailFields)
      if (f == no) throw EnxInternalSQLException("Compound constraints may refer to the same column only once");
    if (nxIsBlobFieldType(fields->FieldDescriptor(no)->FieldType()))
      throw EnxInternalSQLException(nxSqlBlobKeyText(c));
    r.DetailFields.push_back(no);
    types.push_back(fields->FieldDescriptor(no)->FieldType());
  }
  TnxIndexDescriptor* idx = ForeignKeyMasterKey(aMaster, aPlan, types);
  r.MasterIndex = idx->Name();
  auto* key = static_cast<TnxCompKeyDescriptor*>(idx->KeyDescriptor());
  for (std::int32_t k = 0; k < key->KeyFieldCount(); ++k) {
    r.MasterFields.push_back(key->ckdGetKeyField(k)->FieldNumber());
    r.MasterColumns.push_back(key->ckdGetKeyField(k)->Field()->Name());
  }
  return r;
}

// Adds the detail's half (index and reference) to its dictionary; gives the index's name.
std::string ForeignKeyAddDetailSide(TnxDataDictionary& aDetail, const TnxSqlForeignKeyPlan& aPlan,
                                    const TForeignKeyResolved& aResolved) {
  TnxMainIndicesDescriptor* indices = aDetail.EnsureIndicesDescriptor();
  std::string name;
  for (std::int32_t i = 0; name.empty(); ++i) {
    const std::string n = nxSqlForeignKeyIndexPrefix + std::to_string(i) + "$" + aPlan.Master;
    if (indices->GetIndexFromName(n) < 0) name = n;
  }
  TnxIndexDescriptor* idx = indices->AddIndex(name, 0, idAll, "SQL generated key", &TnxCompKeyDescriptor::ItemClass());
  idx->SetConstraintName(aPlan.Name.empty() ? name : aPlan.Name);
  auto* key = static_cast<TnxCompKeyDescriptor*>(idx->KeyDescriptor());
  for (std::int32_t f : aResolved.DetailFields) {
    TnxKeyFieldDescriptor* kf = key->Add(f);
    kf->SetAscend(true);
    kf->SetNullBehaviour(nbTop);
  }
  TnxReferenceDescriptor* ref =
      ForeignKeyAddReference(aDetail, aPlan.Detail, aPlan.Master, aResolved.MasterIndex, aResolved.DetailFields);
  ForeignKeyAddAction(ref, &TnxTargetRequiredActionDescriptor::ItemClass());
  return name;
}

}  // namespace

void nxSqlRestructureTable(TnxSqlAbstractDatabase* aServer, const std::string& aTable, TnxDataDictionary& aOld,
                           TnxDataDictionary& aNew, TnxDataLossAction aLoss, const std::string& aRenamedFrom,
                           const std::string& aRenamedTo) {
  TnxTableMapperDescriptor mapper;
  mapper.MapAllTablesAndFieldsByName(&aOld, &aNew, aLoss);
  if (!aRenamedTo.empty()) {
    if (auto* rm = dynamic_cast<TnxRecordMapperDescriptor*>(mapper.RecordMapper())) {
      if (rm->FieldMapperIndexOf(aRenamedTo) >= 0) rm->UpdateSourceName(aRenamedTo, aRenamedFrom);
      else rm->AddMapping(aRenamedFrom, aRenamedTo, dlaFail);
    }
  }
  TnxAbstractTaskInfo* task = nullptr;
  const TnxErrorCode r = aServer->TableRestructure(aTable, "", &aNew, &mapper, false, task);
  if (r != 0 || !task)
    throw EnxInternalSQLException(r ? r : DBIERR_NOTSUPPORTED,
                                  Format("Table \"%s\" could not be restructured (error %d)", aTable, static_cast<std::int32_t>(r)));
  bool done = false;
  TnxTaskStatus st;
  // The task wakes its waiter as it ends; the slices only bound one wait.
  while (nxWaitForTask(task, 1000, done, st) == 0 && !done) {
  }
  TnxAbstractServerObject::Free(task);
  if (st.tsErrorCode != 0)
    throw EnxInternalSQLException(st.tsErrorCode, Format("Table \"%s\" could not be restructured: %s", aTable, st.tsErrorMessage));
}

void nxSqlCheckNewForeignKey(TnxSqlDatabaseProxy* aDb, const TnxSqlForeignKeyPlan& aPlan,
                             const std::vector<std::pair<std::string, TnxFieldType>>& aDetailColumns) {
  std::vector<TnxFieldType> types;
  for (const std::string& c : aPlan.DetailColumns) {
    bool found = false;
    for (const auto& [name, type] : aDetailColumns)
      if (nxSqlSameText(name, c)) {
        types.push_back(type);
        found = true;
        break;
      }
    if (!found)
      throw EnxInternalSQLException(
          Format("Column %s referenced in table constraint not found in table %s", c, aPlan.Detail));
  }
  if (nxSqlSameText(aPlan.Master, aPlan.Detail)) return;
  TnxDataDictionary master;
  ForeignKeyDictionary(ForeignKeyServer(aDb), aPlan.Master, master);
  ForeignKeyMasterKey(master, aPlan, types);
}

void nxSqlAddForeignKey(TnxSqlDatabaseProxy* aDb, TnxSqlContext* aContext, const TnxSqlForeignKeyPlan& aPlan) {
  TnxSqlAbstractDatabase* server = ForeignKeyServer(aDb);
  const bool self = nxSqlSameText(aPlan.Master, aPlan.Detail);
  TnxDataDictionary oldDetail, oldMaster;
  ForeignKeyDictionary(server, aPlan.Detail, oldDetail);
  if (!self) ForeignKeyDictionary(server, aPlan.Master, oldMaster);
  TnxSqlForeignKeyPlan plan = aPlan;
  if (self) plan.Master = plan.Detail;
  const TForeignKeyResolved resolved = ForeignKeyResolve(oldDetail, self ? oldDetail : oldMaster, plan);
  if (!plan.Name.empty() && ForeignKeyNameUsed(oldDetail, plan.Name))
    throw EnxInternalSQLException(Format("Constraint name already in use: \"%s\"", plan.Name));
  if (ForeignKeyOrphanExists(aDb, aContext, plan, resolved.MasterColumns))
    throw EnxInternalSQLException(DBIERR_MASTERMISSING,
                                  Format("The foreign key cannot be added: a row of table \"%s\" refers to no row of "
                                         "table \"%s\"",
                                         plan.Detail, plan.Master));

  TnxDataDictionary newDetail;
  newDetail.Assign(&oldDetail);
  const std::string index = ForeignKeyAddDetailSide(newDetail, plan, resolved);
  if (self) {
    ForeignKeyAddMasterSide(newDetail, plan, index, resolved.MasterFields);
    nxSqlRestructureTable(server, plan.Detail, oldDetail, newDetail);
    return;
  }
  TnxDataDictionary newMaster;
  newMaster.Assign(&oldMaster);
  ForeignKeyAddMasterSide(newMaster, plan, index, resolved.MasterFields);
  nxSqlRestructureTable(server, plan.Detail, oldDetail, newDetail);
  try {
    nxSqlRestructureTable(server, plan.Master, oldMaster, newMaster);
  } catch (...) {
    // Half a key is never left behind: the detail goes back to what it was.
    try {
      TnxDataDictionary now;
      ForeignKeyDictionary(server, plan.Detail, now);
      nxSqlRestructureTable(server, plan.Detail, now, oldDetail);
    } catch (const std::exception&) {
    }
    throw;
  }
}

bool nxSqlDropForeignKey(TnxSqlDatabaseProxy* aDb, const std::string& aTable, const std::string& aName) {
  TnxSqlAbstractDatabase* server = ForeignKeyServer(aDb);
  TnxDataDictionary oldDetail;
  ForeignKeyDictionary(server, aTable, oldDetail);
  TnxMainIndicesDescriptor* ix = oldDetail.IndicesDescriptor();
  std::int32_t at = -1;
  for (std::int32_t i = 0; ix && i < ix->IndexCount() && at < 0; ++i) {
    TnxIndexDescriptor* d = ix->IndexDescriptor(i);
    if (d->Name().rfind(nxSqlForeignKeyIndexPrefix, 0) == 0 &&
        (nxSqlSameText(d->ConstraintName(), aName) || nxSqlSameText(d->Name(), aName)))
      at = i;
  }
  if (at < 0) return false;
  const std::string index = ix->IndexDescriptor(at)->Name();
  const std::string master = ForeignKeyMasterOfIndex(index);
  TnxDataDictionary newDetail;
  newDetail.Assign(&oldDetail);
  ForeignKeyRemoveDetailSide(newDetail, aTable, master, newDetail.IndicesDescriptor()->GetIndexFromName(index));
  if (nxSqlSameText(master, aTable)) {
    ForeignKeyRemoveMasterSide(newDetail, aTable, aTable, index);
    nxSqlRestructureTable(server, aTable, oldDetail, newDetail);
    return true;
  }
  // The master's half goes first: a master that still names the index would find no detail index.
  TnxDataDictionary oldMaster;
  bool masterThere = true;
  try {
    ForeignKeyDictionary(server, master, oldMaster);
  } catch (const EnxInternalSQLException&) {
    masterThere = false;
  }
  if (masterThere) {
    TnxDataDictionary newMaster;
    newMaster.Assign(&oldMaster);
    if (ForeignKeyRemoveMasterSide(newMaster, master, aTable, index)) {
      nxSqlRestructureTable(server, master, oldMaster, newMaster);
      try {
        nxSqlRestructureTable(server, aTable, oldDetail, newDetail);
      } catch (...) {
        try {
          TnxDataDictionary now;
          ForeignKeyDictionary(server, master, now);
          nxSqlRestructureTable(server, master, now, oldMaster);
        } catch (const std::exception&) {
        }
        throw;
      }
      return true;
    }
  }
  nxSqlRestructureTable(server, aTable, oldDetail, newDetail);
  return true;
}

void nxSqlDropColumnForeignKeys(TnxSqlDatabaseProxy* aDb, const std::string& aTable, const std::string& aColumn) {
  TnxSqlAbstractDatabase* server = ForeignKeyServer(aDb);
  TnxDataDictionary dict;
  if (server->TableGetDictionary(aTable, "", &dict) != 0) return;
  const std::int32_t field = dict.FieldsDescriptor()->GetFieldFromName(aColumn);
  TnxMainIndicesDescriptor* ix = dict.IndicesDescriptor();
  if (field < 0 || !ix) return;
  std::vector<std::string> own;
  for (std::int32_t i = 0; i < ix->IndexCount(); ++i) {
    TnxIndexDescriptor* d = ix->IndexDescriptor(i);
    auto* key = dynamic_cast<TnxCompKeyDescriptor*>(d->KeyDescriptor());
    bool holds = false;
    for (std::int32_t k = 0; key && k < key->KeyFieldCount(); ++k) holds = holds || key->ckdGetKeyField(k)->FieldNumber() == field;
    if (!holds) continue;
    if (d->Name().rfind(nxSqlForeignKeyIndexPrefix, 0) != 0 || key->KeyFieldCount() != 1) return;
    own.push_back(d->Name());
  }
  for (const std::string& name : own) nxSqlDropForeignKey(aDb, aTable, name);
}

std::string nxSqlTableReferringTo(TnxSqlAbstractDatabase* aServer, const std::string& aTable) {
  TnxDataDictionary dict;
  if (aServer->TableGetDictionary(aTable, "", &dict) != 0) return std::string();
  TnxRefIntegrityDescriptor* ri = nxFindRefIntegrityDescriptor(&dict);
  for (std::int32_t i = 0; ri && i < ri->ReferenceCount(); ++i) {
    TnxReferenceDescriptor* ref = ri->Reference(i);
    if (ForeignKeyIsDetailSide(ref)) continue;
    const std::string other = ForeignKeyTargetOf(ref, aTable);
    if (!nxSqlSameText(other, aTable)) return other;
  }
  return std::string();
}

std::string nxSqlIndexReferrer(TnxSqlAbstractDatabase* aServer, const std::string& aTable, const std::string& aIndex) {
  TnxDataDictionary dict;
  if (aServer->TableGetDictionary(aTable, "", &dict) != 0) return std::string();
  TnxRefIntegrityDescriptor* ri = nxFindRefIntegrityDescriptor(&dict);
  // The master's half of each key names the referring table; that table's own half names the
  // master's index its key refers to.
  for (std::int32_t i = 0; ri && i < ri->ReferenceCount(); ++i) {
    TnxReferenceDescriptor* ref = ri->Reference(i);
    if (ForeignKeyIsDetailSide(ref)) continue;
    const std::string detail = ForeignKeyTargetOf(ref, aTable);
    if (detail.empty()) continue;
    TnxDataDictionary other;
    TnxDataDictionary* d = &dict;
    if (!nxSqlSameText(detail, aTable)) {
      if (aServer->TableGetDictionary(detail, "", &other) != 0) continue;
      d = &other;
    }
    TnxRefIntegrityDescriptor* dri = nxFindRefIntegrityDescriptor(d);
    for (std::int32_t k = 0; dri && k < dri->ReferenceCount(); ++k) {
      TnxReferenceDescriptor* back = dri->Reference(k);
      if (ForeignKeyIsDetailSide(back) && nxSqlSameText(ForeignKeyTargetOf(back, detail), aTable) &&
          nxSqlSameText(back->TargetIndex(), aIndex))
        return detail;
    }
  }
  return std::string();
}

std::string nxSqlTableReferredTo(TnxSqlAbstractDatabase* aServer, const std::string& aTable) {
  TnxDataDictionary dict;
  if (aServer->TableGetDictionary(aTable, "", &dict) != 0) return std::string();
  TnxRefIntegrityDescriptor* ri = nxFindRefIntegrityDescriptor(&dict);
  for (std::int32_t i = 0; ri && i < ri->ReferenceCount(); ++i) {
    TnxReferenceDescriptor* ref = ri->Reference(i);
    if (!ForeignKeyIsDetailSide(ref)) continue;
    const std::string other = ForeignKeyTargetOf(ref, aTable);
    if (!nxSqlSameText(other, aTable)) return other;
  }
  return std::string();
}

std::string nxSqlBlobKeyText(const std::string& aColumn) {
  return Format("The BLOB column \"%s\" cannot be part of a key", aColumn);
}

bool nxSqlHasForeignKeys(TnxDataDictionary& aDict) {
  TnxRefIntegrityDescriptor* ri = nxFindRefIntegrityDescriptor(&aDict);
  return ri && ri->ReferenceCount() > 0;
}

void nxSqlDetachForeignKeys(TnxSqlDatabaseProxy* aDb, const std::string& aTable) {
  TnxSqlAbstractDatabase* server = ForeignKeyServer(aDb);
  TnxDataDictionary dict;
  if (server->TableGetDictionary(aTable, "", &dict) != 0) return;
  TnxMainIndicesDescriptor* ix = dict.IndicesDescriptor();
  for (std::int32_t i = 0; ix && i < ix->IndexCount(); ++i) {
    const std::string index = ix->IndexDescriptor(i)->Name();
    const std::string master = ForeignKeyMasterOfIndex(index);
    if (master.empty() || nxSqlSameText(master, aTable)) continue;
    TnxDataDictionary oldMaster;
    if (server->TableGetDictionary(master, "", &oldMaster) != 0) continue;
    TnxDataDictionary newMaster;
    newMaster.Assign(&oldMaster);
    if (ForeignKeyRemoveMasterSide(newMaster, master, aTable, index))
      nxSqlRestructureTable(server, master, oldMaster, newMaster);
  }
}

}  // namespace korvi
