#pragma once

#include <utility>

#include "engine/server/nxsrAbstractServer.h"
#include "engine/server/nxsrServerObjects.h"

namespace korvi {

// Runs aSteps (returning an error code) in a transaction level of their own on aDatabase:
// committed when they all pass, rolled back when one is refused or throws, so that the caller's
// own transaction (if any) carries on either way and a refused request leaves nothing of itself.
// The server serves a request of several steps so; a client does the same steps so for a server
// that does not know the request. The level is asked fail-safe, so that an older server that
// journals only the commits asked so still writes the steps through its journal.
template <class TSteps>
TnxErrorCode nxStepsInOwnTransaction(TnxAbstractDatabase* aDatabase, TSteps&& aSteps) {
  if (!aDatabase) return DBIERR_INVALIDHNDL;
  if (TnxErrorCode r = aDatabase->TransactionStart(true, false)) return r;
  TnxErrorCode r = 0;
  try {
    r = std::forward<TSteps>(aSteps)();
  } catch (...) {
    aDatabase->TransactionRollback();
    throw;
  }
  if (r == 0) return aDatabase->TransactionCommit();
  aDatabase->TransactionRollback();
  return r;
}

}  // namespace korvi
