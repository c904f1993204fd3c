#pragma once
// Shared pieces of the storage layer: the exception classes of the server side of the engine, the
// text that explains why a lock was refused, and the per-thread deadline, cancel flag and
// statement scope that every long storage loop checks.

#include <atomic>
#include <cstdint>
#include <string>

#include "engine/base/nxllException.h"
#include "rtl/StringList.h"

namespace korvi {

// Any server-side engine error without a more specific class.
KORVI_NX_EXCEPTION(EnxServerException, EnxBaseException)
// Errors that carry an operating-system error.
KORVI_NX_EXCEPTION(EnxServerOSException, EnxServerException)

// Codes of the storage layer that callers test for by name.
constexpr TnxErrorCode DBIERR_NOSUCHFILE = 8712;            // "Could not find object."
constexpr TnxErrorCode DBIERR_HEADERCORRUPT = 8961;         // "Corrupt table/index header."
constexpr TnxErrorCode DBIERR_FILECORRUPT = 8962;           // "Corrupt file - other than header."
constexpr TnxErrorCode DBIERR_READERR = 9217;               // "Read failure."
constexpr TnxErrorCode DBIERR_WRITEERR = 9218;              // "Write failure."
constexpr TnxErrorCode DBIERR_INVALIDDESC = 10004;          // "Invalid descriptor."
constexpr TnxErrorCode DBIERR_OPENFAILED = 9221;
constexpr TnxErrorCode DBIERR_TABLEFULL = 9479;             // "Table is full."
constexpr TnxErrorCode DBIERR_MAXVALERR = 9731;
constexpr TnxErrorCode DBIERR_NOTABLEFILE = 9992;
constexpr TnxErrorCode DBIERR_NAMENOTUNIQUE = 10009;
constexpr TnxErrorCode DBIERR_INVALIDALIASPATH = 10018;
constexpr TnxErrorCode DBIERR_DEADLOCK = 10255;
constexpr TnxErrorCode DBIERR_INVALIDPASSWORD = 10015;
constexpr TnxErrorCode DBIERR_TABLEREADONLY = 10763;
constexpr TnxErrorCode DBIERR_NX_FILEINVALID = 15360;
constexpr TnxErrorCode DBIERR_NX_FILECLOSEFAILED = 15363;
constexpr TnxErrorCode DBIERR_NX_DELETEFAILED = 15393;
constexpr TnxErrorCode DBIERR_NX_RENAMEFAILED = 15394;
constexpr TnxErrorCode DBIERR_NX_BADBLOCKNUMBER = 15409;
constexpr TnxErrorCode DBIERR_NX_NOHEADERFACTORIES = 15414;
constexpr TnxErrorCode DBIERR_NX_NEWERVERSION = 15415;
constexpr TnxErrorCode DBIERR_NX_NOTSTREAMBLOCK = 15421;
constexpr TnxErrorCode DBIERR_NX_TRANSCORRUPTED = 15443;
constexpr TnxErrorCode DBIERR_NX_TEMPSTOREINVALID = 15496;
constexpr TnxErrorCode DBIERR_NX_HEADERACCESSNOTSUPPORTED = 15504;

// The lines that explain a refused lock, and whether the conflicting lock belongs to the
// requesting session itself.
class TnxLockFailureReason : public TStringList {
public:
  bool SameSession() const { return lfrSameSession; }
  void SetSameSession(bool aValue) { lfrSameSession = aValue; }
  void Clear() override {
    TStringList::Clear();
    lfrSameSession = false;
  }

private:
  bool lfrSameSession = false;
};

// ---- Per-thread deadline, cancel flag and statement scope -------------------------------------
// Ticks are milliseconds of the engine's 64-bit monotonic clock.

// The deadline that never runs out.
constexpr std::uint64_t nxNoTimeLimit = ~std::uint64_t(0);
// "No priority saved".
constexpr std::int32_t nxNoSavedPriority = INT32_MIN;

// With aForce or outside a nesting: the deadline becomes now + aMilliseconds, or no limit for 0.
void nxSetThreadTimeout(std::uint32_t aMilliseconds, bool aForce = false);
void nxTimeoutNestingEnter();
void nxTimeoutNestingLeave();
// Called often in long loops: runs the thread's callback about once a second, raises 15461
// "Processing cancelled" for a cancelled thread and 15461 when the deadline is reached or less
// than 10 ms away (also when there is none).
void nxCheckThreadTimeout();
// Milliseconds left: 1 when cancelled, 0 without a deadline or without a limit, else at least 1.
std::uint32_t nxThreadTimeoutRemaining();
// The low 32 bits of the deadline.
std::uint32_t nxThreadDeadline();
// The calling thread's cancel flag; another thread may set it.
std::atomic<bool>* nxThreadCancelFlag();
// A call that has done what it was asked for good (a commit on disk, or whose journal is): a
// cancel that comes later must not turn its answer into "cancelled", which would tell the
// client it did not happen. The session lock's exit takes the mark (and clears it).
void nxMarkCallFinal();
bool nxTakeCallFinal();
void nxEnterExecutionScope(std::uint32_t aMilliseconds);
void nxLeaveExecutionScope();

// The state of the calling thread, for tests and diagnostics.
struct TnxThreadTimeoutInfo {
  std::uint64_t Deadline;
  std::int32_t DeadlineNesting;
  std::int32_t ScopeNesting;
  bool PriorityChangePending;
  std::uint64_t PriorityChangeTime;
  std::int32_t SavedPriority;
};
TnxThreadTimeoutInfo nxThreadTimeoutInfo();

// Engine-wide hooks through which lower layers reach the routines above without depending on
// this unit; they hold these routines while the engine runs and do-nothing defaults otherwise.
using TnxTimeoutNestingHook = void (*)();
using TnxThreadCancelFlagHook = std::atomic<bool>* (*)();
extern TnxTimeoutNestingHook nxTimeoutNestingEnterHook;
extern TnxTimeoutNestingHook nxTimeoutNestingLeaveHook;
extern TnxThreadCancelFlagHook nxThreadCancelFlagHook;
// Puts the defaults back (engine shutdown) or installs this unit's routines again.
void nxResetServerHooks();
void nxInstallServerHooks();

}  // namespace korvi
