#include "engine/storage/nxsrTypes.h"

#include <sys/resource.h>
#include <time.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "engine/base/nxllSync.h"

namespace korvi {

namespace {

struct TnxThreadTimeoutState {
  std::uint64_t Deadline = 0;
  std::int32_t DeadlineNesting = 0;
  std::uint64_t LastYield = 0;
  std::atomic<bool> Cancelled{false};
  std::int32_t ScopeNesting = 0;
  bool PriorityChangePending = false;
  std::uint64_t PriorityChangeTime = 0;
  std::int32_t SavedPriority = 0;
  std::int32_t TargetPriority = 0;
  bool CallFinal = false;
};

thread_local TnxThreadTimeoutState tsState;

// Thread priorities are nice values of the calling thread; a failed change is left alone (a
// process without the right to raise its priority keeps what it has).
std::int32_t CurrentThreadPriority() {
  errno = 0;
  int p = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
  return errno == 0 ? p : 0;
}

void SetCurrentThreadPriority(std::int32_t aPriority) {
  setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), aPriority);
}

void DoPendingPriorityChange(std::uint64_t aNow) {
  TnxThreadTimeoutState& s = tsState;
  if (s.PriorityChangePending && aNow >= s.PriorityChangeTime) {
    s.PriorityChangePending = false;
    s.SavedPriority = CurrentThreadPriority();
    SetCurrentThreadPriority(s.TargetPriority);
  }
}

void DefaultNesting() {}
std::atomic<bool>* DefaultCancelFlag() { return nullptr; }

}  // namespace

TnxTimeoutNestingHook nxTimeoutNestingEnterHook = &nxTimeoutNestingEnter;
TnxTimeoutNestingHook nxTimeoutNestingLeaveHook = &nxTimeoutNestingLeave;
TnxThreadCancelFlagHook nxThreadCancelFlagHook = &nxThreadCancelFlag;

void nxResetServerHooks() {
  nxTimeoutNestingEnterHook = &DefaultNesting;
  nxTimeoutNestingLeaveHook = &DefaultNesting;
  nxThreadCancelFlagHook = &DefaultCancelFlag;
}

void nxInstallServerHooks() {
  nxTimeoutNestingEnterHook = &nxTimeoutNestingEnter;
  nxTimeoutNestingLeaveHook = &nxTimeoutNestingLeave;
  nxThreadCancelFlagHook = &nxThreadCancelFlag;
}

namespace {

// Every call of a server object sets its deadline, and the precise clock costs more than a small
// read of a record. A long time-out is measured from the coarse clock (the same monotonic clock,
// read at its last tick): never more time than asked, at most one tick (a few milliseconds) less,
// which is lost in a time-out of a second or more as the check's own margin of 9 ms is. Short
// ones keep the precise clock.
constexpr std::uint32_t nxCoarseDeadlineFrom = 1000;

std::uint64_t CoarseTick() {
  static const bool usable = [] {
    timespec r{};
    // A coarse clock of more than 10 ms a tick is not used.
    return clock_getres(CLOCK_MONOTONIC_COARSE, &r) == 0 && r.tv_sec == 0 && r.tv_nsec <= 10000000;
  }();
  timespec t{};
  if (!usable || clock_gettime(CLOCK_MONOTONIC_COARSE, &t) != 0) return nxTickCount64();
  return static_cast<std::uint64_t>(t.tv_sec) * 1000 + static_cast<std::uint64_t>(t.tv_nsec) / 1000000;
}

}  // namespace

void nxSetThreadTimeout(std::uint32_t aMilliseconds, bool aForce) {
  TnxThreadTimeoutState& s = tsState;
  if (aForce || s.DeadlineNesting <= 0) {
    if (aMilliseconds == 0)
      s.Deadline = nxNoTimeLimit;
    else
      s.Deadline = (aMilliseconds >= nxCoarseDeadlineFrom ? CoarseTick() : nxTickCount64()) + aMilliseconds;
  }
}

void nxTimeoutNestingEnter() { ++tsState.DeadlineNesting; }
void nxTimeoutNestingLeave() { --tsState.DeadlineNesting; }

void nxCheckThreadTimeout() {
  TnxThreadTimeoutState& s = tsState;
  std::uint64_t now = nxTickCount64();
  if (now < s.LastYield) {
    s.LastYield = now;
  } else if (now - s.LastYield > 1000) {
    nxCallThreadCallback();
    s.LastYield = now;
  }
  if (s.Cancelled.load(std::memory_order_relaxed))
    throw EnxServerException(DBIERR_NX_TIMEOUT, std::string("Processing cancelled"));
  if (s.Deadline == nxNoTimeLimit || (s.Deadline > now && s.Deadline - now > 9)) {
    DoPendingPriorityChange(now);
    return;
  }
  throw EnxServerException(DBIERR_NX_TIMEOUT);
}

std::uint32_t nxThreadTimeoutRemaining() {
  TnxThreadTimeoutState& s = tsState;
  if (s.Cancelled.load(std::memory_order_relaxed)) return 1;
  if (s.Deadline == 0 || s.Deadline == nxNoTimeLimit) return 0;
  std::uint64_t now = nxTickCount64();
  std::uint64_t left = s.Deadline > now ? s.Deadline - now : 0;
  if (left < 1) left = 1;
  if (left > 0xFFFFFFFEu) left = 0xFFFFFFFEu;
  if (left > 1) DoPendingPriorityChange(now);
  return static_cast<std::uint32_t>(left);
}

std::uint32_t nxThreadDeadline() { return static_cast<std::uint32_t>(tsState.Deadline); }

std::atomic<bool>* nxThreadCancelFlag() { return &tsState.Cancelled; }

void nxMarkCallFinal() { tsState.CallFinal = true; }

bool nxTakeCallFinal() {
  const bool r = tsState.CallFinal;
  tsState.CallFinal = false;
  return r;
}

void nxEnterExecutionScope(std::uint32_t aMilliseconds) {
  TnxThreadTimeoutState& s = tsState;
  if (++s.ScopeNesting == 1) {
    s.SavedPriority = nxNoSavedPriority;
    if (aMilliseconds != 0 && aMilliseconds != 0xFFFFFFFFu) {
      s.PriorityChangePending = true;
      s.PriorityChangeTime = nxTickCount64() + aMilliseconds;
      s.TargetPriority = 0;
    } else {
      s.PriorityChangePending = false;
      s.PriorityChangeTime = 0;
      s.TargetPriority = 0;
    }
  }
}

void nxLeaveExecutionScope() {
  TnxThreadTimeoutState& s = tsState;
  if (--s.ScopeNesting == 0) {
    if (s.SavedPriority != nxNoSavedPriority && !s.PriorityChangePending) SetCurrentThreadPriority(s.SavedPriority);
    s.PriorityChangePending = false;
    s.PriorityChangeTime = 0;
    s.SavedPriority = nxNoSavedPriority;
    s.TargetPriority = 0;
  }
}

TnxThreadTimeoutInfo nxThreadTimeoutInfo() {
  const TnxThreadTimeoutState& s = tsState;
  return {s.Deadline, s.DeadlineNesting, s.ScopeNesting, s.PriorityChangePending, s.PriorityChangeTime,
          s.SavedPriority};
}

}  // namespace korvi
