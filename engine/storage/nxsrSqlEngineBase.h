#pragma once
// The exchangeable SQL engine of the server engine. The server holds one in its SqlEngine
// property and runs without one: its databases then refuse statements with 12289 ("Capability
// not supported."). The system's SQL engine derives from TnxBaseSqlEngine.

#include <cstdint>
#include <memory>

#include "engine/base/nxllStateComponent.h"
#include "engine/storage/nxsrCursorBase.h"

namespace korvi {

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
};

}  // namespace korvi
