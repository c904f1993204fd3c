#pragma once

// The memory one SQL statement's working structures may hold together: the records of its results
// before they are written, the keyed rows of its hash and sorted joins, the rows its sub-queries
// keep. Each structure holds a charge against the account of the statement that made it; a
// statement whose structures would pass the account's limit fails with the engine's error 9473 and
// its own text (or, where a structure has a way that needs no memory, takes that way), and the
// server goes on serving the others. The account belongs to the outermost statement a thread runs
// (a routine's statements share the caller's).

#include <atomic>
#include <cstdint>
#include <memory>

namespace korvi {

struct TnxSqlStatementMemory {
  explicit TnxSqlStatementMemory(std::int64_t aLimit) : Limit(aLimit) {}
  const std::int64_t Limit;  // 0: no limit
  std::atomic<std::int64_t> Held{0};
};

// The limit each statement starts with (bytes, 0: none), for the whole process.
std::int64_t nxSqlStatementMemoryBudget();
void nxSqlSetStatementMemoryBudget(std::int64_t aBytes);

// Opens the thread's statement account for as long as it lives, unless a statement of the thread
// already has one (a statement inside a routine or a trigger).
class TnxSqlStatementMemoryScope {
public:
  TnxSqlStatementMemoryScope();
  ~TnxSqlStatementMemoryScope();
  TnxSqlStatementMemoryScope(const TnxSqlStatementMemoryScope&) = delete;
  TnxSqlStatementMemoryScope& operator=(const TnxSqlStatementMemoryScope&) = delete;

private:
  bool FOpened = false;
};

// The thread's current statement account; nil outside a statement (nothing is counted then).
std::shared_ptr<TnxSqlStatementMemory> nxSqlCurrentStatementMemory();

// What one structure holds of its statement's account; given back when it is released or ends.
// A copy holds nothing (a structure copied starts without memory of its own).
class TnxSqlMemoryCharge {
public:
  TnxSqlMemoryCharge() = default;
  ~TnxSqlMemoryCharge() { Release(); }
  TnxSqlMemoryCharge(const TnxSqlMemoryCharge&) {}
  TnxSqlMemoryCharge& operator=(const TnxSqlMemoryCharge& aOther) {
    if (this != &aOther) Release();
    return *this;
  }
  TnxSqlMemoryCharge(TnxSqlMemoryCharge&& aOther) noexcept;
  TnxSqlMemoryCharge& operator=(TnxSqlMemoryCharge&& aOther) noexcept;
  // Holds aBytes more; false, with nothing more held, when that would pass the limit.
  bool Take(std::int64_t aBytes);
  // The same, but past the limit raises 9473 with a text that names aWhat.
  void TakeOrRaise(std::int64_t aBytes, const char* aWhat);
  // Gives back aBytes of what it holds (at most all of it): a structure that shrank.
  void Give(std::int64_t aBytes);
  void Release();
  std::int64_t Bytes() const { return FBytes; }

private:
  std::shared_ptr<TnxSqlStatementMemory> FAccount;
  std::int64_t FBytes = 0;
};

}  // namespace korvi
