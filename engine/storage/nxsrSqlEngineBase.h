#pragma once
// The exchangeable SQL engine of the server engine. The server holds one in its SqlEngine
// property and runs without one: its databases then refuse statements with 12289 ("Capability
// not supported."). The system's SQL engine derives from TnxBaseSqlEngine.

#include <cstdint>
#include <memory>

#include "engine/base/nxllStateComponent.h"
#include "engine/storage/nxsrCursorBase.h"

namespace korvi {

// The server's statement and database classes; the storage only passes them through.
class TnxAbstractDatabase;
class TnxAbstractStatement;

class TnxBaseSqlEngine : public TnxStateComponent {
  KORVI_NX_CLASS(TnxBaseSqlEngine, TnxStateComponent)
public:
  using TnxStateComponent::TnxStateComponent;

  // Called by the server engine before it shuts down: the SQL engine releases the sessions,
  // databases and tables it holds for its own use.
  virtual void PrepareShutdown() = 0;
  // A new statement over aDatabase with the given time-out; 0 or an engine error code. The server
  // database calls it only when this engine is attached.
  virtual TnxErrorCode StatementAlloc(TnxStorageDatabase* aDatabase, std::unique_ptr<TnxStorageStatement>& aStatement,
                                      std::uint32_t aTimeout) = 0;
  // A new SQL statement of the server over aDatabase (the server database's StatementAlloc); 0
  // or an engine error code. An SQL engine that serves only the storage refuses with 12289.
  virtual TnxErrorCode ServerStatementAlloc(TnxAbstractDatabase* aDatabase, TnxAbstractStatement*& aStatement,
                                            std::uint32_t aTimeout);
};

}  // namespace korvi
