#pragma once
// START TRANSACTION [SNAPSHOT], COMMIT and ROLLBACK: one explicit transaction per database proxy,
// inside which the statements' own transactions nest.

#include "engine/sqlstmt/nxsqlDDLBase.h"

namespace korvi {

class TnxSqlTransactionStatement : public TnxSqlRootNode {
  KORVI_NX_CLASS(TnxSqlTransactionStatement, TnxSqlRootNode)
public:
  using TnxSqlRootNode::TnxSqlRootNode;
  void Bind(bool Prebinding, TnxSqlContext* Context) override {}
  void Unbind() override {}
  bool Simplify(TnxSqlContext* Context) override { return false; }
  bool RefersTo(const std::string& aTableName) override { return false; }
  bool RefersTo2(const std::string& aTableName, const std::string& aColumnName) override { return false; }
  void Traverse(const TnxSqlCallback& Callback, void* UserData, bool IncludeNested) override { Callback(this, UserData); }
  bool Equals(TnxSqlNode* ANode) override { return nxSqlSameClass(this, ANode); }
  void Assign(TnxSqlNode* Source) override;
  void SaveToStream(TnxSqlPSMWriter& Stream) override {}
  void LoadFromStream(TnxSqlPSMReader& Stream) override {}
  // What the root block's transaction rules see of the statement.
  virtual TnxSqlTransactionStatementKind Kind() const = 0;

protected:
  TnxSqlDatabaseProxy* TransactionDatabase(TnxSqlContext* Context);
};

class TnxSqlBeginTransaction : public TnxSqlTransactionStatement {
  KORVI_NX_CLASS(TnxSqlBeginTransaction, TnxSqlTransactionStatement)
public:
  using TnxSqlTransactionStatement::TnxSqlTransactionStatement;
  std::int32_t StreamVersion() override { return 2; }
  void Assign(TnxSqlNode* Source) override;
  TnxSqlNode* Clone(TnxSqlNode* AParent) override;
  bool Equals(TnxSqlNode* ANode) override;
  // The text the grammar reads back.
  std::string ToString() override { return fSnapshot ? " START TRANSACTION SNAPSHOT" : " START TRANSACTION"; }
  void SaveToStream(TnxSqlPSMWriter& Stream) override { Stream.WriteBool(fSnapshot); }
  void LoadFromStream(TnxSqlPSMReader& Stream) override { fSnapshot = Stream.Version() > 1 && Stream.ReadBool(); }
  TnxErrorCode Execute(TnxSqlContext* Context, bool& aLiveResult, TnxAbstractCursor*& aCursor,
                       std::int32_t& RecordsRead, std::int32_t& RowsAffected) override;
  TnxSqlTransactionStatementKind Kind() const override { return tskBegin; }
  bool Snapshot() const { return fSnapshot; }
  void SetSnapshot(bool v) { fSnapshot = v; }

  bool fSnapshot = false;
};

class TnxSqlCommitTransaction : public TnxSqlTransactionStatement {
  KORVI_NX_CLASS(TnxSqlCommitTransaction, TnxSqlTransactionStatement)
public:
  using TnxSqlTransactionStatement::TnxSqlTransactionStatement;
  TnxSqlNode* Clone(TnxSqlNode* AParent) override;
  std::string ToString() override { return " COMMIT WORK"; }
  TnxErrorCode Execute(TnxSqlContext* Context, bool& aLiveResult, TnxAbstractCursor*& aCursor,
                       std::int32_t& RecordsRead, std::int32_t& RowsAffected) override;
  TnxSqlTransactionStatementKind Kind() const override { return tskCommit; }
};

class TnxSqlRollbackTransaction : public TnxSqlTransactionStatement {
  KORVI_NX_CLASS(TnxSqlRollbackTransaction, TnxSqlTransactionStatement)
public:
  using TnxSqlTransactionStatement::TnxSqlTransactionStatement;
  TnxSqlNode* Clone(TnxSqlNode* AParent) override;
  std::string ToString() override { return " ROLLBACK WORK"; }
  TnxErrorCode Execute(TnxSqlContext* Context, bool& aLiveResult, TnxAbstractCursor*& aCursor,
                       std::int32_t& RecordsRead, std::int32_t& RowsAffected) override;
  TnxSqlTransactionStatementKind Kind() const override { return tskRollback; }
};

// The kind of a statement for the root block's transaction rules (tskNone for any other node).
TnxSqlTransactionStatementKind nxSqlTransactionKindOf(TnxSqlRootNode* aNode);

}  // namespace korvi
