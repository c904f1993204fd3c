// Alias, USE, ALTER SYSTEMPASSWORD and view statements.

#include "engine/sqlstmt/nxsqlDDLAliases.h"
#include "engine/sqlstmt/nxsqlDDLTables.h"
#include "engine/server/nxsrServerObjects.h"

namespace korvi {

// ---- CREATE ALIAS ---------------------------------------------------------------------------------------

void TnxSqlCREATEALIAS::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlCREATEALIAS*>(Source);
  if (!s) RaiseNotCompatible(Source);
  FAliasName.Load(s->AliasNameStr());
  FAliasPath.Load(s->AliasPathStr());
  FEnforce = s->FEnforce;
  FInMemory = s->FInMemory;
}

TnxSqlNode* TnxSqlCREATEALIAS::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlCREATEALIAS(AParent);
  n->Assign(this);
  return n;
}

bool TnxSqlCREATEALIAS::Equals(TnxSqlNode* ANode) {
  if (!nxSqlSameClass(this, ANode)) return false;
  auto* s = static_cast<TnxSqlCREATEALIAS*>(ANode);
  return nxSqlSameText(AliasNameStr(), s->AliasNameStr()) && nxSqlSameText(AliasPathStr(), s->AliasPathStr()) &&
         FEnforce == s->FEnforce && FInMemory == s->FInMemory;
}

std::string TnxSqlCREATEALIAS::ToString() {
  return "CREATE ALIAS " + nxSqlQuotedName(AliasNameStr()) + " FROM " +
         (FInMemory ? std::string("MEMORY") : nxSqlQuotedString(AliasPathStr())) + (FEnforce ? " ENFORCE" : "");
}

void TnxSqlCREATEALIAS::SaveToStream(TnxSqlPSMWriter& Stream) {
  Stream.WriteLString(AliasNameStr());
  Stream.WriteLString(AliasPathStr());
  Stream.WriteBool(FEnforce);
  Stream.WriteBool(FInMemory);
}

void TnxSqlCREATEALIAS::LoadFromStream(TnxSqlPSMReader& Stream) {
  FAliasName.Load(Stream.ReadLString());
  FAliasPath.Load(Stream.ReadLString());
  FEnforce = Stream.ReadBool();
  // An older form knew no MEMORY: its empty path stood for it.
  FInMemory = Stream.Version() > 1 ? Stream.ReadBool() : AliasPathStr().empty();
}

// ---- DROP ALIAS and ALTER ALIAS -------------------------------------------------------------------------

void TnxSqlDROPALIAS::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlDROPALIAS*>(Source);
  if (!s) RaiseNotCompatible(Source);
  FAliasName.Load(s->AliasNameStr());
  fCheckExists = s->fCheckExists;
}

TnxSqlNode* TnxSqlDROPALIAS::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlDROPALIAS(AParent);
  n->Assign(this);
  return n;
}

bool TnxSqlDROPALIAS::Equals(TnxSqlNode* ANode) {
  return nxSqlSameClass(this, ANode) &&
         nxSqlSameText(AliasNameStr(), static_cast<TnxSqlDROPALIAS*>(ANode)->AliasNameStr()) &&
         fCheckExists == static_cast<TnxSqlDROPALIAS*>(ANode)->fCheckExists;
}

std::string TnxSqlDROPALIAS::ToString() {
  return std::string("DROP ALIAS ") + (fCheckExists ? "IF EXISTS " : "") + nxSqlQuotedName(AliasNameStr());
}

void TnxSqlDROPALIAS::SaveToStream(TnxSqlPSMWriter& Stream) {
  Stream.WriteLString(AliasNameStr());
  Stream.WriteBool(fCheckExists);
}

void TnxSqlDROPALIAS::LoadFromStream(TnxSqlPSMReader& Stream) {
  FAliasName.Load(Stream.ReadLString());
  fCheckExists = Stream.Version() > 1 && Stream.ReadBool();
}

void TnxSqlALTERALIAS::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlALTERALIAS*>(Source);
  if (!s) RaiseNotCompatible(Source);
  FAliasName.Load(s->AliasNameStr());
  FAliasNewName.Load(s->AliasNewNameStr());
  FAliasPath.Load(s->AliasPathStr());
  FEnforce = s->FEnforce;
  FInMemory = s->FInMemory;
}

TnxSqlNode* TnxSqlALTERALIAS::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlALTERALIAS(AParent);
  n->Assign(this);
  return n;
}

bool TnxSqlALTERALIAS::Equals(TnxSqlNode* ANode) {
  if (!nxSqlSameClass(this, ANode)) return false;
  auto* s = static_cast<TnxSqlALTERALIAS*>(ANode);
  return nxSqlSameText(AliasNameStr(), s->AliasNameStr()) && nxSqlSameText(AliasNewNameStr(), s->AliasNewNameStr()) &&
         nxSqlSameText(AliasPathStr(), s->AliasPathStr()) && FEnforce == s->FEnforce && FInMemory == s->FInMemory;
}

std::string TnxSqlALTERALIAS::ToString() {
  std::string s = "ALTER ALIAS " + nxSqlQuotedName(AliasNameStr()) + " SET ";
  if (FInMemory) return s + "PATH TO MEMORY";
  if (!AliasPathStr().empty()) return s + "PATH TO " + nxSqlQuotedString(AliasPathStr()) + (FEnforce ? " ENFORCE" : "");
  return s + "NAME TO " + nxSqlQuotedName(AliasNewNameStr());
}

void TnxSqlALTERALIAS::SaveToStream(TnxSqlPSMWriter& Stream) {
  Stream.WriteLString(AliasNameStr());
  Stream.WriteLString(AliasNewNameStr());
  Stream.WriteLString(AliasPathStr());
  Stream.WriteBool(FEnforce);
  Stream.WriteBool(FInMemory);
}

void TnxSqlALTERALIAS::LoadFromStream(TnxSqlPSMReader& Stream) {
  FAliasName.Load(Stream.ReadLString());
  FAliasNewName.Load(Stream.ReadLString());
  FAliasPath.Load(Stream.ReadLString());
  FEnforce = Stream.ReadBool();
  FInMemory = Stream.Version() > 1 && Stream.ReadBool();
}

// ---- USE -------------------------------------------------------------------------------------------------------

void TnxSqlUseAlias::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlUseAlias*>(Source);
  if (!s) RaiseNotCompatible(Source);
  FAlias = nullptr;
  fAliasNameStr = s->AliasNameStr();
}

TnxSqlNode* TnxSqlUseAlias::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlUseAlias(AParent);
  n->Assign(this);
  return n;
}

bool TnxSqlUseAlias::Equals(TnxSqlNode* ANode) {
  return nxSqlSameClass(this, ANode) && nxSqlSameText(AliasNameStr(), static_cast<TnxSqlUseAlias*>(ANode)->AliasNameStr());
}

std::string TnxSqlUseAlias::ToString() {
  return AliasNameStr().empty() ? std::string("USE DEFAULT_ALIAS") : "USE " + nxSqlQuotedName(AliasNameStr());
}

void TnxSqlUseAlias::Bind(bool Prebinding, TnxSqlContext* Context) {
  if (FDatabase) FDatabase->SetDefaultDatabaseStr(AliasNameStr());
}

TnxErrorCode TnxSqlUseAlias::Execute(TnxSqlContext* Context, bool&, TnxAbstractCursor*&, std::int32_t&, std::int32_t&) {
  TnxSqlDatabaseProxy* db = FDatabase ? FDatabase : (Context ? Context->DatabaseProxy() : nullptr);
  if (db && !AliasNameStr().empty()) nxSqlCheckUsableDatabaseName(db, AliasNameStr());
  if (db) db->SetDefaultDatabaseStr(AliasNameStr());
  return 0;
}

// ---- ALTER SYSTEMPASSWORD ----------------------------------------------------------------------------------

void TnxSqlAlterSystemPassword::Assign(TnxSqlNode* Source) {
  if (!nxSqlSameClass(this, Source)) RaiseNotCompatible(Source);
  auto* s = static_cast<TnxSqlAlterSystemPassword*>(Source);
  FSystemPassword = s->FSystemPassword;
  FEncryptionEngine = s->FEncryptionEngine;
  FHasPassword = s->FHasPassword;
}

TnxSqlNode* TnxSqlAlterSystemPassword::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlAlterSystemPassword(AParent);
  n->Assign(this);
  return n;
}

bool TnxSqlAlterSystemPassword::Equals(TnxSqlNode* ANode) {
  if (!nxSqlSameClass(this, ANode)) return false;
  auto* s = static_cast<TnxSqlAlterSystemPassword*>(ANode);
  return FHasPassword == s->FHasPassword && FSystemPassword == s->FSystemPassword &&
         FEncryptionEngine == s->FEncryptionEngine;
}

std::string TnxSqlAlterSystemPassword::ToString() {
  // The text goes to logs and messages: the password is never part of it.
  if (!FHasPassword) return std::string();
  std::string s = "ALTER SYSTEMPASSWORD TO '***'";
  if (!FEncryptionEngine.empty()) s += " ENCRYPTION ENGINE " + nxSqlQuotedString(FEncryptionEngine);
  return s;
}

TnxErrorCode TnxSqlAlterSystemPassword::Execute(TnxSqlContext* Context, bool&, TnxAbstractCursor*&, std::int32_t&,
                                                std::int32_t&) {
  if (!FHasPassword) return 0;
  TnxSqlDatabaseProxy* db = FDatabase ? FDatabase : (Context ? Context->DatabaseProxy() : nullptr);
  if (!db || !db->ServerDatabase()) throw EnxInternalSQLException("ALTER SYSTEMPASSWORD needs a database");
  if (db->ServerDatabase()->OpenMode() == omReadOnly)
    throw EnxSqlDatabaseProxyException(DBIERR_READONLYDB, "Database is read only.");
  if (!db->PsmDictionary()) throw EnxSqlPSMException(10503, "The stored-routine tables of the database are not open");
  db->PsmDictionary()->ChangeSystemPassword(FEncryptionEngine, FSystemPassword);
  return 0;
}

// ---- CREATE VIEW -------------------------------------------------------------------------------------------------

TnxSqlCREATEVIEW::~TnxSqlCREATEVIEW() {
  delete FColumnList;
  delete FTableExp;
}

void TnxSqlCREATEVIEW::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlCREATEVIEW*>(Source);
  if (!s) RaiseNotCompatible(Source);
  FViewName.Load(s->ViewNameStr());
  FDatabaseName.Load(s->FDatabaseName.Get());
  FDescription.Load(s->DescriptionStr());
  FSource = s->FSource;
  SetColumnList(nxSqlCloneOf(s->FColumnList, this));
  SetTableExp(nxSqlCloneOf(s->FTableExp, this));
}

TnxSqlNode* TnxSqlCREATEVIEW::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlCREATEVIEW(AParent);
  n->Assign(this);
  return n;
}

bool TnxSqlCREATEVIEW::Equals(TnxSqlNode* ANode) {
  if (!nxSqlSameClass(this, ANode)) return false;
  auto* s = static_cast<TnxSqlCREATEVIEW*>(ANode);
  return nxSqlSameText(ViewNameStr(), s->ViewNameStr()) && nxSqlSameText(DatabaseNameStr(), s->DatabaseNameStr()) &&
         NodesIdentical(FColumnList, s->FColumnList) && NodesIdentical(FTableExp, s->FTableExp) &&
         DescriptionStr() == s->DescriptionStr();
}

std::string TnxSqlCREATEVIEW::ToString() {
  std::string s = "CREATE VIEW " + nxSqlQualifiedName(FDatabaseName.Get(), ViewNameStr());
  if (FColumnList) s += "(" + FColumnList->ToString() + ")";
  if (!DescriptionStr().empty()) s += " DESCRIPTION " + nxSqlQuotedString(DescriptionStr());
  return s + " AS " + (FTableExp ? FTableExp->ToString() : std::string());
}

void TnxSqlCREATEVIEW::SaveToStream(TnxSqlPSMWriter& Stream) {
  if (!FTableExp) throw EnxInternalSQLException("View without a query");
  Stream.WriteLString(ViewNameStr());
  Stream.WriteLString(DatabaseNameStr());
  nxSqlWriteOptNode(Stream, FColumnList);
  Stream.WriteNode(FTableExp);
  Stream.WriteWString(DescriptionStr());
}

void TnxSqlCREATEVIEW::LoadFromStream(TnxSqlPSMReader& Stream) {
  FViewName.Load(Stream.ReadLString());
  FDatabaseName.Load(Stream.ReadLString());
  SetColumnList(nxSqlReadOptNodeOf<TnxSqlNodeList>(Stream, this));
  SetTableExp(nxSqlReadNodeOf<TnxSqlTableExp>(Stream, this));
  FDescription.Load(Stream.ReadWString());
}

void TnxSqlCREATEVIEW::Unbind() {
  if (FTableExp) FTableExp->Unbind();
}

bool TnxSqlCREATEVIEW::Simplify(TnxSqlContext* Context) { return FTableExp && nxSqlQuerySimplify(FTableExp, Context); }

bool TnxSqlCREATEVIEW::RefersTo(const std::string& aTableName) { return FTableExp && nxSqlQueryRefersTo(FTableExp, aTableName); }

bool TnxSqlCREATEVIEW::RefersTo2(const std::string& aTableName, const std::string& aColumnName) {
  return FTableExp && nxSqlQueryRefersTo2(FTableExp, aTableName, aColumnName);
}

void TnxSqlCREATEVIEW::SetDatabase(TnxSqlDatabaseProxy* aValue) {
  TnxSqlCREATE::SetDatabase(aValue);
  if (FTableExp)
    FTableExp->Traverse(
        [aValue](TnxSqlNode* n, void*) {
          if (auto* r = dynamic_cast<TnxSqlRootNode*>(n)) r->SetDatabase(aValue);
        },
        nullptr, true);
}

// ---- DROP VIEW -------------------------------------------------------------------------------------------------------

void TnxSqlDROPVIEW::Assign(TnxSqlNode* Source) {
  auto* s = dynamic_cast<TnxSqlDROPVIEW*>(Source);
  if (!s) RaiseNotCompatible(Source);
  FViewName.Load(s->ViewNameStr());
  FDatabaseName.Load(s->FDatabaseName.Get());
  FCheckExists = s->FCheckExists;
}

TnxSqlNode* TnxSqlDROPVIEW::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlDROPVIEW(AParent);
  n->Assign(this);
  return n;
}

bool TnxSqlDROPVIEW::Equals(TnxSqlNode* ANode) {
  if (!nxSqlSameClass(this, ANode)) return false;
  auto* s = static_cast<TnxSqlDROPVIEW*>(ANode);
  return nxSqlSameText(ViewNameStr(), s->ViewNameStr()) && nxSqlSameText(DatabaseNameStr(), s->DatabaseNameStr()) &&
         FCheckExists == s->FCheckExists;
}

void TnxSqlDROPVIEW::SaveToStream(TnxSqlPSMWriter& Stream) {
  Stream.WriteLString(ViewNameStr());
  Stream.WriteLString(DatabaseNameStr());
  Stream.WriteBool(FCheckExists);
}

void TnxSqlDROPVIEW::LoadFromStream(TnxSqlPSMReader& Stream) {
  FViewName.Load(Stream.ReadLString());
  FDatabaseName.Load(Stream.ReadLString());
  FCheckExists = Stream.ReadBool();
}

}  // namespace korvi
