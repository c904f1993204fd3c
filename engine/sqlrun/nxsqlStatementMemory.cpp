#include "engine/sqlrun/nxsqlStatementMemory.h"

#include <algorithm>
#include <string>
#include <utility>

#include "engine/base/nxllErrors.h"
#include "engine/base/nxllException.h"

namespace korvi {

namespace {
// A statement's results, joins and sub-queries together: far above what the application's
// statements hold (a few hundred MiB at most), far below what a server's machine has.
std::atomic<std::int64_t> gBudget{std::int64_t(2) << 30};
thread_local std::shared_ptr<TnxSqlStatementMemory> tlStatement;
}  // namespace

std::int64_t nxSqlStatementMemoryBudget() { return gBudget.load(); }
void nxSqlSetStatementMemoryBudget(std::int64_t aBytes) { gBudget.store(aBytes < 0 ? 0 : aBytes); }

TnxSqlStatementMemoryScope::TnxSqlStatementMemoryScope() {
  if (tlStatement) return;
  tlStatement = std::make_shared<TnxSqlStatementMemory>(gBudget.load());
  FOpened = true;
}
TnxSqlStatementMemoryScope::~TnxSqlStatementMemoryScope() {
  if (FOpened) tlStatement.reset();
}

std::shared_ptr<TnxSqlStatementMemory> nxSqlCurrentStatementMemory() { return tlStatement; }

TnxSqlMemoryCharge::TnxSqlMemoryCharge(TnxSqlMemoryCharge&& aOther) noexcept
    : FAccount(std::move(aOther.FAccount)), FBytes(std::exchange(aOther.FBytes, 0)) {}
TnxSqlMemoryCharge& TnxSqlMemoryCharge::operator=(TnxSqlMemoryCharge&& aOther) noexcept {
  if (this != &aOther) {
    Release();
    FAccount = std::move(aOther.FAccount);
    FBytes = std::exchange(aOther.FBytes, 0);
  }
  return *this;
}

bool TnxSqlMemoryCharge::Take(std::int64_t aBytes) {
  if (aBytes <= 0) return true;
  // The first charge binds the structure to the statement that runs when it takes memory.
  if (!FAccount) {
    FAccount = tlStatement;
    if (!FAccount) return true;
  }
  const std::int64_t held = FAccount->Held.fetch_add(aBytes) + aBytes;
  if (FAccount->Limit > 0 && held > FAccount->Limit) {
    FAccount->Held.fetch_sub(aBytes);
    return false;
  }
  FBytes += aBytes;
  return true;
}

void TnxSqlMemoryCharge::TakeOrRaise(std::int64_t aBytes, const char* aWhat) {
  if (Take(aBytes)) return;
  const std::int64_t limit = FAccount ? FAccount->Limit : 0;
  const std::int64_t held = FAccount ? FAccount->Held.load() : 0;
  throw EnxBaseException(DBIERR_NOMEMORY, std::string("Příkaz by přesáhl paměť, kterou smí zabrat (") + aWhat +
                                              ": zabral " + std::to_string(held >> 10) + " KiB a žádá dalších " +
                                              std::to_string(aBytes >> 10) + " KiB, smí " + std::to_string(limit >> 10) +
                                              " KiB).");
}

void TnxSqlMemoryCharge::Give(std::int64_t aBytes) {
  aBytes = std::min(aBytes, FBytes);
  if (aBytes <= 0 || !FAccount) return;
  FAccount->Held.fetch_sub(aBytes);
  FBytes -= aBytes;
}

void TnxSqlMemoryCharge::Release() {
  if (FAccount && FBytes) FAccount->Held.fetch_sub(FBytes);
  FBytes = 0;
  FAccount.reset();
}

}  // namespace korvi
