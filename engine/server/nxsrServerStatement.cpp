#include "engine/server/nxsrServerStatement.h"

namespace korvi {

TnxErrorCode TnxServerStatement::ssFrame(const std::function<TnxErrorCode()>& aWork) {
  nxSetThreadTimeout(atoTimeout);
  TnxSimpleLock* lock = SessionLock();
  if (!lock) return aWork();
  lock->Lock();
  TnxErrorCode r = 0;
  try {
    r = aWork();
  } catch (...) {
    TnxErrorCode ignored = r;
    lock->Unlock(ignored);
    throw;
  }
  lock->Unlock(r);
  return r;
}

TnxErrorCode TnxServerStatement::Prepare(TnxStatementType aStatementType, const std::u16string& aQueryText,
                                         TStream* aStream) {
  return ssFrame([&] { return ssPrepare(aStatementType, aQueryText, aStream); });
}

TnxErrorCode TnxServerStatement::SetParams(const TnxSqlParamList* aParams, TStream* aStream) {
  return ssFrame([&] { return ssSetParams(aParams, aStream); });
}

TnxErrorCode TnxServerStatement::GetParams(const TnxSqlParamList* aParams, TStream* aStream) {
  return ssFrame([&] { return ssGetParams(aParams, aStream); });
}

TnxErrorCode TnxServerStatement::Exec(TnxAbstractCursor*& aCursor, TnxOpenMode aOpenMode, TStream* aStream) {
  return ssFrame([&]() -> TnxErrorCode {
    asExecDirect = false;
    TnxSessionStats::Count(sscStatements);
    auto& engine = dynamic_cast<TnxServerEngine&>(*static_cast<TnxAbstractSession*>(Session())->ServerEngine());
    engine.seExecutingStatements.fetch_add(1);
    TnxErrorCode r = 0;
    try {
      r = ssExec(aCursor, aOpenMode, aStream);
    } catch (...) {
      engine.seExecutingStatements.fetch_sub(1);
      throw;
    }
    engine.seExecutingStatements.fetch_sub(1);
    engine.seExecutedStatements.fetch_add(1);
    return r;
  });
}

}  // namespace korvi
