// Copies of a table under a new name: SELECT INTO and CREATE TABLE ... AS (query) make their table
// from a result this way. The copy takes the visible columns with their types, sizes and
// collations, never an index or a reference; either the whole copy is made or no table is left.

#include <algorithm>
#include <set>

#include "engine/base/nxsdFieldDescriptors.h"
#include "engine/server/nxsrAbstractServer.h"
#include "engine/sqlrun/nxsqlPSMDictionary.h"
#include "engine/sqlrun/nxsqlProxies.h"
#include "rtl/Format.h"

namespace korvi {

TnxTableScope nxSqlTableScopeOfName(const std::string& aName) {
  if (nxIsDoubleHashPrefixedName(aName)) return tsTempDatabase;
  if (nxIsBracketOrTripleHashName(aName)) return tsTempGlobal;
  return tsPersistent;
}

void nxSqlCheckNoViewNamed(TnxSqlDatabaseProxy* aDb, const std::string& aName, const std::string* aCreateLocation) {
  if (aName.empty() || aName[0] == '#' || aDb->Mode() == dmDisabled) return;
  if (!aDb->PsmDictionary()->Exists(pkView, aName)) return;
  // CREATE TABLE names where the name stands; a copy made by other statements has no place.
  if (aCreateLocation)
    throw EnxInternalSQLException(DBIERR_TABLEEXISTS,
                                  Format("Error%s: A table (view) named \"%s\" already exists in the target database",
                                         *aCreateLocation, aName));
  throw EnxInternalSQLException(DBIERR_TABLEEXISTS, Format("A view named \"%s\" already exists in the target database: a table cannot take its name", aName));
}

void TnxSqlTableProxy::CloneTable(const std::string& aTargetDatabase, const std::string& aNewTableName, bool aCopyData,
                                  const std::vector<std::string>& aNewColumnNames, bool aThinCopy) {
  if (!aThinCopy)
    throw EnxInternalSQLException(DBIERR_NOTSUPPORTED, "Only a copy without indices can be made of a table");
  TnxSqlDatabaseProxy* target = FDataBase->GetDatabase(aTargetDatabase);
  // An existing table is never replaced: the statement that names it would destroy its rows.
  if (target->TableExists(aNewTableName, ""))
    throw EnxInternalSQLException(DBIERR_TABLEEXISTS, Format("A table named \"%s\" already exists in the target database", aNewTableName));
  nxSqlCheckNoViewNamed(target, aNewTableName);

  std::vector<TnxSqlFieldProxy*> sources;
  for (const auto& f : FFields)
    if (!f->IsHidden()) sources.push_back(f.get());
  if (!aNewColumnNames.empty() && aNewColumnNames.size() != sources.size())
    throw EnxInternalSQLException(Format("The column list of the table \"%s\" has %d names, the query gives %d columns",
                                         aNewTableName, static_cast<std::int32_t>(aNewColumnNames.size()),
                                         static_cast<std::int32_t>(sources.size())));
  TnxSqlFieldDefList defs;
  std::set<std::string, TnxSqlNameLess> seen;
  std::int32_t autoIncColumn = -1;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    TnxSqlFieldProxy* f = sources[i];
    const std::string name = aNewColumnNames.empty() ? f->Name() : aNewColumnNames[i];
    if (name.empty()) throw EnxInternalSQLException(Format("Sloupec %d tabulky \"%s\" nemá jméno",
                                                           static_cast<std::int32_t>(i + 1), aNewTableName));
    // A result may name two columns alike (a.x, b.x); a table cannot hold them.
    if (!seen.insert(name).second)
      throw EnxInternalSQLException(
          Format("Sloupec \"%s\" je v tabulce \"%s\" dvakrát; pojmenujte sloupce dotazu", name, aNewTableName));
    TnxFieldType type = f->GetRealType();
    // One auto-increment column per table; a second one keeps its numbers as plain values.
    if (type == nxtAutoInc) {
      if (autoIncColumn < 0) autoIncColumn = static_cast<std::int32_t>(i);
      else type = nxtWord32;
    }
    // A record revision is the engine's own count of the new table's changes, not a copy.
    if (type == nxtRecRev) type = nxtWord32;
    defs.AddField(name, "", type, f->GetSize(), f->GetDecimals(), 1, 1, false, dtNull, TVariant(), false,
                  f->Descriptor() ? f->Descriptor()->LocaleDescriptor() : nullptr, nullptr);
  }
  if (defs.Count() == 0) throw EnxInternalSQLException(Format("Tabulka \"%s\" by neměla žádný sloupec", aNewTableName));
  target->CreateTable(nullptr, aNewTableName, defs, {-1}, 0, 0, 0, "", "", "", "", {}, 0, 0, "", {}, {}, tsPersistent,
                      false, false, false, false, false);
  if (!aCopyData) return;
  try {
    std::unique_ptr<TnxSqlTableProxy> copy(target->TableByName(nullptr, "", aNewTableName, "", somWriteExclusive, false, ""));
    if (!copy)
      throw EnxInternalSQLException(Format("Internal error: Unable to open newly created table \"%s\"", aNewTableName));
    TnxSqlRecordCopier copier(true, false);
    for (std::size_t i = 0; i < sources.size(); ++i) copier.Add(sources[i], copy->FieldNC(static_cast<std::int32_t>(i)));
    std::uint32_t highest = 0;
    TnxSqlFieldProxy* autoInc = autoIncColumn >= 0 ? sources[static_cast<std::size_t>(autoIncColumn)] : nullptr;
    auto track = [&]() {
      if (autoInc && !autoInc->IsNull())
        highest = std::max(highest, static_cast<std::uint32_t>(autoInc->GetValue(true, nxtInt64, false).AsInt64()));
      return true;
    };
    CopyRows(copy.get(), copier, true, -1, autoInc ? std::function<bool()>(track) : nullptr);
    // New rows of the copy number on after the copied ones.
    if (highest > 0 && copy->Cursor()) {
      TnxErrorCode r = copy->Cursor()->AutoIncSet(highest);
      if (r != 0) throw EnxSqlDatabaseProxyException(r, nxOriginalMessageMarker());
    }
  } catch (...) {
    target->DeleteTableEx(aNewTableName);
    throw;
  }
}

}  // namespace korvi
