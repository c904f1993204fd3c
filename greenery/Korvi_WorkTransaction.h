#pragma once
// The transaction of the database a graphic file lies in, for work that writes several objects
// and records as a whole.

#include "dbaccess/tables/I_TableMgrs.h"
#include "layers/grf/S_GRFFile.h"

namespace korvi {

// The work database's transaction: rolled back unless committed. A transaction of a caller is
// joined as it is and left to him.
class TKorviWorkTransaction {
public:
  explicit TKorviWorkTransaction(const Ref<IGrfFile>& File) {
    const Ref<IjivManager> jiv = TablesJIV();
    const Ref<IjivSession> session = jiv ? jiv->Session(File->FetchSessionName()) : nullptr;
    FDb = session ? session->DatabaseOpen(File->FetchDatabaseName()) : nullptr;
    if (!FDb) return;
    FJoined = FDb->TransactionInProgress();
    FOwn = !FJoined && FDb->TransactionStart(false);
  }
  ~TKorviWorkTransaction() { Rollback(); }
  bool Started() const { return FOwn || FJoined; }
  bool Commit() {
    if (!FOwn) return FJoined;
    FOwn = false;
    if (FDb->TransactionCommit()) return true;
    FDb->TransactionRollback();
    return false;
  }
  void Rollback() {
    if (FOwn) FDb->TransactionRollback();
    FOwn = false;
  }

private:
  Ref<IjivDatabase> FDb;
  bool FOwn = false;
  bool FJoined = false;
};

}  // namespace korvi
