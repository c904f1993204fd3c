// Running CREATE, ALTER and DROP ALIAS and the check of USE. An alias to a folder is a path of the
// machine the engine runs on: only an engine embedded in the user's own process takes one from a
// statement. A server refuses it, and refuses to change or drop the aliases of its configuration;
// databases in memory are the server's own business and stay open to every client.

#include <atomic>
#include <chrono>

#include "engine/sqlstmt/nxsqlDDLAliases.h"
#include "rtl/Format.h"

namespace korvi {

namespace {

TnxSqlDatabaseProxy* AliasesDatabaseOf(TnxSqlRootNode* aNode, TnxSqlContext* Context) {
  TnxSqlDatabaseProxy* db = aNode->Database() ? aNode->Database() : aNode->BindingDatabase();
  if (!db && Context) db = Context->DatabaseProxy();
  if (!db || !db->ServerDatabase()) throw EnxInternalSQLException("No database for the statement");
  return db;
}

TnxAbstractSession* AliasesSessionOf(TnxSqlDatabaseProxy* aDb) { return aDb->ServerDatabase()->Session(); }

bool AliasesInMemory(const std::string& aPath) { return aPath.empty() || aPath[0] == '#'; }

// A new database in memory: a name of its own for every one made.
std::string AliasesMemoryPath() {
  static std::atomic<std::uint32_t> made{0};
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count();
  return "#memorydb" + std::to_string(ms) + "_" + std::to_string(made.fetch_add(1));
}

void AliasesRefuseFolder(TnxSqlDatabaseProxy* aDb, const std::string& aAlias, const std::string& aPath) {
  if (aDb->AllowFolderPaths() || AliasesInMemory(aPath)) return;
  throw EnxInternalSQLException(
      DBIERR_NOTSUPPORTED,
      Format("Alias \"%s\" of the folder \"%s\" cannot be made: the server takes no folder paths from a client. Use "
             "an alias of the server's configuration or a database in memory (MEMORY)",
             aAlias, aPath));
}

// The current path of an alias; on a server, an alias to a folder belongs to the configuration.
TnxErrorCode AliasesCheckChange(TnxSqlDatabaseProxy* aDb, const std::string& aAlias, std::string& aPath) {
  const TnxErrorCode r = AliasesSessionOf(aDb)->AliasGetPath(aAlias, aPath);
  if (r != 0) return r;
  if (!aDb->AllowFolderPaths() && !AliasesInMemory(aPath))
    throw EnxInternalSQLException(
        DBIERR_NOTSUPPORTED,
        Format("Alias \"%s\" belongs to the server's configuration: a client can neither change nor drop it", aAlias));
  return 0;
}

}  // namespace

void nxSqlCheckUsableDatabaseName(TnxSqlDatabaseProxy* aDb, const std::string& aName) {
  if (aDb->AllowFolderPaths() || nxSqlSameText(aName, aDb->AliasName())) return;
  std::string path;
  if (AliasesSessionOf(aDb)->AliasGetPath(aName, path) != 0)
    throw EnxInternalSQLException(
        DBIERR_UNKNOWNDB,
        Format("Database \"%s\" is no alias the server knows; the server takes no folder path from a client", aName));
}

TnxErrorCode TnxSqlCREATEALIAS::Execute(TnxSqlContext* Context, bool&, TnxAbstractCursor*&, std::int32_t&,
                                        std::int32_t& RowsAffected) {
  RowsAffected = 0;
  TnxSqlDatabaseProxy* db = AliasesDatabaseOf(this, Context);
  const std::string path = FInMemory ? AliasesMemoryPath() : AliasPathStr();
  AliasesRefuseFolder(db, AliasNameStr(), path);
  return AliasesSessionOf(db)->AliasAdd(AliasNameStr(), path, FEnforce && !AliasesInMemory(path));
}

TnxErrorCode TnxSqlALTERALIAS::Execute(TnxSqlContext* Context, bool&, TnxAbstractCursor*&, std::int32_t&,
                                       std::int32_t& RowsAffected) {
  RowsAffected = 0;
  TnxSqlDatabaseProxy* db = AliasesDatabaseOf(this, Context);
  std::string current;
  const TnxErrorCode r = AliasesCheckChange(db, AliasNameStr(), current);
  if (r != 0) return r;
  // PATH TO MEMORY gives the alias a new database in memory; NAME TO keeps the path.
  const std::string path = FInMemory ? AliasesMemoryPath() : AliasPathStr().empty() ? current : AliasPathStr();
  if (!AliasPathStr().empty()) AliasesRefuseFolder(db, AliasNameStr(), path);
  const std::string name = AliasNewNameStr().empty() ? AliasNameStr() : AliasNewNameStr();
  return AliasesSessionOf(db)->AliasModify(AliasNameStr(), name, path, FEnforce && !AliasesInMemory(path));
}

TnxErrorCode TnxSqlDROPALIAS::Execute(TnxSqlContext* Context, bool&, TnxAbstractCursor*&, std::int32_t&,
                                      std::int32_t& RowsAffected) {
  RowsAffected = 0;
  TnxSqlDatabaseProxy* db = AliasesDatabaseOf(this, Context);
  std::string current;
  TnxErrorCode r = AliasesCheckChange(db, AliasNameStr(), current);
  if (r == 0) r = AliasesSessionOf(db)->AliasDelete(AliasNameStr());
  if (r == DBIERR_UNKNOWNDB && fCheckExists) return 0;
  return r;
}

}  // namespace korvi
