#include "engine/storage/nxsrSqlEngineBase.h"

#include "engine/base/nxllException.h"

namespace korvi {

TnxErrorCode TnxBaseSqlEngine::ServerStatementAlloc(TnxAbstractDatabase*, TnxAbstractStatement*& aStatement,
                                                    std::uint32_t) {
  aStatement = nullptr;
  return EnxBaseException::nxSetMessage(DBIERR_NOTSUPPORTED, "This SQL engine makes no server statements");
}

}  // namespace korvi
