#include "engine/storage/nxsrCursorBase.h"

#include "engine/storage/nxsrSqlEngineBase.h"
#include "engine/base/nxllConvertException.h"
#include "rtl/Format.h"

namespace korvi {

void TnxStorageCursor::RequestNestedTransactions() {
  throw EnxServerException(DBIERR_NOTSUPPORTED, "RequestNestedTransactions is not supported by %s",
                           TVarRecs{ClassName()});
}

TnxErrorCode TnxStorageServerDatabase::StatementAlloc(std::unique_ptr<TnxStorageStatement>& aStatement,
                                               std::uint32_t aTimeout) {
  aStatement.reset();
  TnxBaseSqlEngine* engine = FetchSqlEngine();
  // A server without SQL still serves tables and cursors; only statements are refused.
  if (!engine) return EnxBaseException::nxSetMessage(DBIERR_NOTSUPPORTED, nxOriginalMessageMarker());
  try {
    TnxErrorCode code = engine->StatementAlloc(this, aStatement, aTimeout);
    if (code != 0) aStatement.reset();
    return code;
  } catch (const std::exception& e) {
    aStatement.reset();
    return nxConvertException(e);
  }
}

}  // namespace korvi
