#pragma once
// Names of databases and the SQL layer's password: CREATE, ALTER and DROP ALIAS, USE and ALTER
// SYSTEMPASSWORD; and views: CREATE VIEW and DROP VIEW.

#include "engine/sqlstmt/nxsqlDDLBase.h"

namespace korvi {

// A database name a statement may switch to: where the engine takes no folder paths from its
// statements (a server), only an alias that the server knows; a path is refused with a message
// that says why.
void nxSqlCheckUsableDatabaseName(TnxSqlDatabaseProxy* aDb, const std::string& aName);

// The alias statements and USE are not visited by Traverse: they hold no names of tables or
// columns.
class TnxSqlAliasStatement : public TnxSqlRootNode {
  KORVI_NX_CLASS(TnxSqlAliasStatement, TnxSqlRootNode)
public:
  using TnxSqlRootNode::TnxSqlRootNode;
  bool IsDDLStatement() override { return true; }
  void Bind(bool Prebinding, TnxSqlContext* Context) override {}
  void Unbind() override {}
  bool Simplify(TnxSqlContext* Context) override { return false; }
  bool RefersTo(const std::string& aTableName) override { return false; }
  bool RefersTo2(const std::string& aTableName, const std::string& aColumnName) override { return false; }
  void Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) override {}
};

class TnxSqlCREATEALIAS : public TnxSqlCREATE {
  KORVI_NX_CLASS(TnxSqlCREATEALIAS, TnxSqlCREATE)
public:
  using TnxSqlCREATE::TnxSqlCREATE;
  // 2: MEMORY is stored.
  std::int32_t StreamVersion() override { return 2; }
  void Assign(TnxSqlNode* Source) override;
  TnxSqlNode* Clone(TnxSqlNode* AParent) override;
  bool Equals(TnxSqlNode* ANode) override;
  std::string ToString() override;
  void Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) override {}
  void SaveToStream(TnxSqlPSMWriter& Stream) override;
  void LoadFromStream(TnxSqlPSMReader& Stream) override;
  // Through the session's alias operations; a folder path only where the engine may take paths
  // from its statements (nxsqlDDLAliasesExecute.cpp).
  TnxErrorCode Execute(TnxSqlContext* Context, bool& aLiveResult, TnxAbstractCursor*& aCursor,
                       std::int32_t& RecordsRead, std::int32_t& RowsAffected) override;
  std::string AliasNameStr() const { return FAliasName.Get(); }
  void SetAliasNameStr(const std::string& v) { FAliasName.Set(v); }
  std::string AliasPathStr() const { return FAliasPath.Get(); }
  void SetAliasPathStr(const std::string& v) { FAliasPath.Set(v); }

  TnxSqlNamedItem FAliasName;
  TnxSqlNamedItem FAliasPath;
  bool FEnforce = false;
  bool FInMemory = false;
};

class TnxSqlDROPALIAS : public TnxSqlAliasStatement {
  KORVI_NX_CLASS(TnxSqlDROPALIAS, TnxSqlAliasStatement)
public:
  using TnxSqlAliasStatement::TnxSqlAliasStatement;
  // 2: IF EXISTS is stored.
  std::int32_t StreamVersion() override { return 2; }
  void Assign(TnxSqlNode* Source) override;
  TnxSqlNode* Clone(TnxSqlNode* AParent) override;
  bool Equals(TnxSqlNode* ANode) override;
  std::string ToString() override;
  void SaveToStream(TnxSqlPSMWriter& Stream) override;
  void LoadFromStream(TnxSqlPSMReader& Stream) override;
  // Through the session's alias operations; a folder path only where the engine may take paths
  // from its statements (nxsqlDDLAliasesExecute.cpp).
  TnxErrorCode Execute(TnxSqlContext* Context, bool& aLiveResult, TnxAbstractCursor*& aCursor,
                       std::int32_t& RecordsRead, std::int32_t& RowsAffected) override;

  std::string AliasNameStr() const { return FAliasName.Get(); }
  void SetAliasNameStr(const std::string& v) { FAliasName.Set(v); }

  bool fCheckExists = false;
  TnxSqlNamedItem FAliasName;
};

class TnxSqlALTERALIAS : public TnxSqlAliasStatement {
  KORVI_NX_CLASS(TnxSqlALTERALIAS, TnxSqlAliasStatement)
public:
  using TnxSqlAliasStatement::TnxSqlAliasStatement;
  // 2: PATH TO MEMORY is stored.
  std::int32_t StreamVersion() override { return 2; }
  void Assign(TnxSqlNode* Source) override;
  TnxSqlNode* Clone(TnxSqlNode* AParent) override;
  bool Equals(TnxSqlNode* ANode) override;
  std::string ToString() override;
  void SaveToStream(TnxSqlPSMWriter& Stream) override;
  void LoadFromStream(TnxSqlPSMReader& Stream) override;
  // Through the session's alias operations; a folder path only where the engine may take paths
  // from its statements (nxsqlDDLAliasesExecute.cpp).
  TnxErrorCode Execute(TnxSqlContext* Context, bool& aLiveResult, TnxAbstractCursor*& aCursor,
                       std::int32_t& RecordsRead, std::int32_t& RowsAffected) override;
  std::string AliasNameStr() const { return FAliasName.Get(); }
  void SetAliasNameStr(const std::string& v) { FAliasName.Set(v); }
  std::string AliasNewNameStr() const { return FAliasNewName.Get(); }
  void SetAliasNewNameStr(const std::string& v) { FAliasNewName.Set(v); }
  std::string AliasPathStr() const { return FAliasPath.Get(); }
  void SetAliasPathStr(const std::string& v) { FAliasPath.Set(v); }

  TnxSqlNamedItem FAliasName;
  TnxSqlNamedItem FAliasNewName;
  TnxSqlNamedItem FAliasPath;
  bool FEnforce = false;
  // PATH TO MEMORY: the alias names a new database in memory.
  bool FInMemory = false;
};

class TnxSqlUseAlias : public TnxSqlAliasStatement {
  KORVI_NX_CLASS(TnxSqlUseAlias, TnxSqlAliasStatement)
public:
  using TnxSqlAliasStatement::TnxSqlAliasStatement;
  bool IsDDLStatement() override { return false; }
  void Assign(TnxSqlNode* Source) override;
  TnxSqlNode* Clone(TnxSqlNode* AParent) override;
  bool Equals(TnxSqlNode* ANode) override;
  std::string ToString() override;
  void SaveToStream(TnxSqlPSMWriter& Stream) override { Stream.WriteLString(AliasNameStr()); }
  void LoadFromStream(TnxSqlPSMReader& Stream) override {
    FAlias = nullptr;
    fAliasNameStr = Stream.ReadLString();
  }
  // The statements bound after USE in the same batch already resolve names against its database.
  void Bind(bool Prebinding, TnxSqlContext* Context) override;
  TnxErrorCode Execute(TnxSqlContext* Context, bool& aLiveResult, TnxAbstractCursor*& aCursor,
                       std::int32_t& RecordsRead, std::int32_t& RowsAffected) override;
  std::string AliasNameStr() const { return FAlias ? nxSqlTokenText(FAlias) : fAliasNameStr; }
  void SetAliasNameStr(const std::string& v) { fAliasNameStr = v; }

  std::string fAliasNameStr;
  PTokenRecord FAlias = nullptr;
};

// The new password never reaches a stored module or a log: the stored form is empty, the text
// shows the password as '***', and a statement read back changes nothing. The statement needs a
// database open for writing and the routine tables open (with the engine's system password or
// one the session holds); it re-keys the four tables together.
class TnxSqlAlterSystemPassword : public TnxSqlAliasStatement {
  KORVI_NX_CLASS(TnxSqlAlterSystemPassword, TnxSqlAliasStatement)
public:
  using TnxSqlAliasStatement::TnxSqlAliasStatement;
  void Assign(TnxSqlNode* Source) override;
  TnxSqlNode* Clone(TnxSqlNode* AParent) override;
  bool Equals(TnxSqlNode* ANode) override;
  std::string ToString() override;
  void SaveToStream(TnxSqlPSMWriter& Stream) override {}
  void LoadFromStream(TnxSqlPSMReader& Stream) override { ClearPassword(); }
  TnxErrorCode Execute(TnxSqlContext* Context, bool& aLiveResult, TnxAbstractCursor*& aCursor,
                       std::int32_t& RecordsRead, std::int32_t& RowsAffected) override;

  // Texts, not tokens: the token list is gone once the compilation ends.
  bool HasPassword() const { return FHasPassword; }
  void SetSystemPassword(const std::string& v) {
    FSystemPassword = v;
    FHasPassword = true;
  }
  void ClearPassword() {
    FSystemPassword.clear();
    FHasPassword = false;
  }
  const std::string& EncryptionEngineStr() const { return FEncryptionEngine; }
  void SetEncryptionEngineStr(const std::string& v) { FEncryptionEngine = v; }

private:
  std::string FSystemPassword;
  std::string FEncryptionEngine;
  bool FHasPassword = false;
};

// ---- Views --------------------------------------------------------------------------------------------------

class TnxSqlCREATEVIEW : public TnxSqlCREATE {
  KORVI_NX_CLASS(TnxSqlCREATEVIEW, TnxSqlCREATE)
public:
  using TnxSqlCREATE::TnxSqlCREATE;
  ~TnxSqlCREATEVIEW() override;
  void Assign(TnxSqlNode* Source) override;
  TnxSqlNode* Clone(TnxSqlNode* AParent) override;
  bool Equals(TnxSqlNode* ANode) override;
  std::string ToString() override;
  void Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) override { Callback(this, UserData); }
  void SaveToStream(TnxSqlPSMWriter& Stream) override;
  void LoadFromStream(TnxSqlPSMReader& Stream) override;
  std::int32_t FetchParameters() override { return 0; }
  void Unbind() override;
  bool Simplify(TnxSqlContext* Context) override;
  bool RefersTo(const std::string& aTableName) override;
  bool RefersTo2(const std::string& aTableName, const std::string& aColumnName) override;
  // The proxy goes to every statement inside the query as well.
  void SetDatabase(TnxSqlDatabaseProxy* aValue) override;
  // Stores the view once its query opens; the query itself is its stored form.
  TnxErrorCode Execute(TnxSqlContext* Context, bool& aLiveResult, TnxAbstractCursor*& aCursor,
                       std::int32_t& RecordsRead, std::int32_t& RowsAffected) override;

  std::string ViewNameStr() const { return FViewName.Get(); }
  void SetViewNameStr(const std::string& v) { FViewName.Set(v); }
  std::string ViewNameLocation() const { return FViewName.Location(); }
  std::string DatabaseNameStr() { return nxSqlDatabaseNameOf(FDatabaseName, this); }
  void SetDatabaseNameStr(const std::string& v) { FDatabaseName.Set(v); }
  std::string DescriptionStr() const { return FDescription.Get(); }
  void SetDescriptionStr(const std::string& v) { FDescription.Set(v); }
  TnxSqlTableExp* TableExp() const { return FTableExp; }
  void SetTableExp(TnxSqlTableExp* v) { nxSqlAdopt(this, FTableExp, v); }
  TnxSqlNodeList* ColumnList() const { return FColumnList; }
  void SetColumnList(TnxSqlNodeList* v) { nxSqlAdopt(this, FColumnList, v); }

  TnxSqlNodeList* FColumnList = nullptr;
  std::string FSource;
  TnxSqlTableExp* FTableExp = nullptr;
  TnxSqlNamedItem FViewName;
  TnxSqlNamedItem FDatabaseName;
  TnxSqlNamedItem FDescription;  // wide text
};

class TnxSqlDROPVIEW : public TnxSqlDROP {
  KORVI_NX_CLASS(TnxSqlDROPVIEW, TnxSqlDROP)
public:
  using TnxSqlDROP::TnxSqlDROP;
  void Assign(TnxSqlNode* Source) override;
  TnxSqlNode* Clone(TnxSqlNode* AParent) override;
  bool Equals(TnxSqlNode* ANode) override;
  std::string ToString() override;
  void Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) override { Callback(this, UserData); }
  void SaveToStream(TnxSqlPSMWriter& Stream) override;
  void LoadFromStream(TnxSqlPSMReader& Stream) override;
  TnxErrorCode Execute(TnxSqlContext* Context, bool& aLiveResult, TnxAbstractCursor*& aCursor,
                       std::int32_t& RecordsRead, std::int32_t& RowsAffected) override;
  std::string ViewNameStr() const { return FViewName.Get(); }
  void SetViewNameStr(const std::string& v) { FViewName.Set(v); }
  std::string DatabaseNameStr() { return nxSqlDatabaseNameOf(FDatabaseName, this); }
  void SetDatabaseNameStr(const std::string& v) { FDatabaseName.Set(v); }

  bool FCheckExists = false;
  TnxSqlNamedItem FViewName;
  TnxSqlNamedItem FDatabaseName;
};

}  // namespace korvi
