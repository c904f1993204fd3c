// The explicit transaction statements.

#include "engine/sqlstmt/nxsqlTransactions.h"

namespace korvi {

void TnxSqlTransactionStatement::Assign(TnxSqlNode* Source) {
  if (!nxSqlSameClass(this, Source)) RaiseNotCompatible(Source);
}

TnxSqlDatabaseProxy* TnxSqlTransactionStatement::TransactionDatabase(TnxSqlContext* Context) {
  TnxSqlDatabaseProxy* db = FDatabase ? FDatabase : (Context ? Context->DatabaseProxy() : nullptr);
  if (!db) throw EnxInternalSQLException("No database for the transaction statement");
  return db;
}

void TnxSqlBeginTransaction::Assign(TnxSqlNode* Source) {
  TnxSqlTransactionStatement::Assign(Source);
  fSnapshot = static_cast<TnxSqlBeginTransaction*>(Source)->fSnapshot;
}

TnxSqlNode* TnxSqlBeginTransaction::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlBeginTransaction(AParent);
  n->Assign(this);
  return n;
}

bool TnxSqlBeginTransaction::Equals(TnxSqlNode* ANode) {
  return nxSqlSameClass(this, ANode) && static_cast<TnxSqlBeginTransaction*>(ANode)->fSnapshot == fSnapshot;
}

TnxErrorCode TnxSqlBeginTransaction::Execute(TnxSqlContext* Context, bool&, TnxAbstractCursor*&, std::int32_t&,
                                             std::int32_t&) {
  TnxSqlDatabaseProxy* db = TransactionDatabase(Context);
  if (db->ExplicitTransInProgress())
    throw EnxSqlException("Explicit transaction already in progress - nested transactions are not supported");
  TnxErrorCode r = db->StartTransaction(fSnapshot, false, false);
  if (r == 0) db->SetExplicitTransInProgress(true);
  return r;
}

TnxSqlNode* TnxSqlCommitTransaction::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlCommitTransaction(AParent);
  n->Assign(this);
  return n;
}

TnxErrorCode TnxSqlCommitTransaction::Execute(TnxSqlContext* Context, bool&, TnxAbstractCursor*&, std::int32_t&,
                                              std::int32_t&) {
  nxSqlCheckNoProcessing("COMMIT");
  TnxSqlDatabaseProxy* db = TransactionDatabase(Context);
  if (!db->ExplicitTransInProgress()) throw EnxSqlException("No explicit transaction is currently in progress");
  // A commit that fails leaves the transaction open, so that a ROLLBACK can still end it.
  db->Commit();
  db->SetExplicitTransInProgress(false);
  return 0;
}

TnxSqlNode* TnxSqlRollbackTransaction::Clone(TnxSqlNode* AParent) {
  auto* n = new TnxSqlRollbackTransaction(AParent);
  n->Assign(this);
  return n;
}

TnxErrorCode TnxSqlRollbackTransaction::Execute(TnxSqlContext* Context, bool&, TnxAbstractCursor*&,
                                                std::int32_t&, std::int32_t&) {
  TnxSqlDatabaseProxy* db = TransactionDatabase(Context);
  if (!db->ExplicitTransInProgress()) throw EnxSqlException("No explicit transaction is currently in progress");
  db->AbortTransaction();
  db->SetExplicitTransInProgress(false);
  return 0;
}

TnxSqlTransactionStatementKind nxSqlTransactionKindOf(TnxSqlRootNode* aNode) {
  auto* t = dynamic_cast<TnxSqlTransactionStatement*>(aNode);
  return t ? t->Kind() : tskNone;
}

}  // namespace korvi
