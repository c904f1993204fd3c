#pragma once
// TSoftCriticalSection: a re-entrant lock that knows which thread holds it and from which method,
// waits by polling so that it can report long waits to the log, and reports holders that kept it
// longer than its configured interval. It guards state that timers and the user interface share.

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

#include "rtl/DateTime.h"

namespace korvi {

// The operating system's identifier of the calling thread (the number the log shows).
std::uint32_t CurrentThreadId();

class TSoftCriticalSection {
public:
  // LockName names the lock in the log; MaxInterval: milliseconds a holder may keep it before its
  // release is reported.
  TSoftCriticalSection(const std::string& LockName, int MaxInterval);
  ~TSoftCriticalSection();
  TSoftCriticalSection(const TSoftCriticalSection&) = delete;
  TSoftCriticalSection& operator=(const TSoftCriticalSection&) = delete;

  // Takes the lock for the calling thread, waiting as long as it takes; each second of waiting
  // writes a WRN line, a wait beyond 20 seconds one ERR line. Never returns without the lock.
  void Acquire(const std::string& MethodName);
  // Gives up one level. A thread that does not hold the lock is refused with an ERR line and the
  // lock is left as it is.
  void Release();

  // The state, for diagnostics.
  const std::string& LockName() const { return FLockName; }
  std::uint32_t LockThread();
  TDateTime LockTime();
  std::string LockMethod();
  int LockCount();
  int LockMaxInterval() const { return FLockMaxInterval; }

private:
  std::string FLockName;
  std::uint32_t FLockThread = 0;
  TDateTime FLockTime = 0;
  std::string FLockMethod;
  int FLockCount = 0;
  int FLockMaxInterval;
  std::mutex FDataLock;         // guards the fields above
  std::recursive_mutex FLock;   // the lock itself
  std::chrono::steady_clock::time_point FLockStart{};  // when the holder took it, for the interval
};

}  // namespace korvi
