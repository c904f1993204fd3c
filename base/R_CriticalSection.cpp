#include "base/R_CriticalSection.h"

#include <unistd.h>

#include <cmath>
#include <thread>

#include "base/R_Log.h"

namespace korvi {

using Clock = std::chrono::steady_clock;

namespace {

long long MillisecondsSince(Clock::time_point start, Clock::time_point now) {
  return std::llround(std::chrono::duration<double, std::milli>(now - start).count());
}

constexpr auto ReportEvery = std::chrono::seconds(1);
constexpr auto WaitLimit = std::chrono::seconds(20);
constexpr auto PollSleep = std::chrono::milliseconds(20);

}  // namespace

std::uint32_t CurrentThreadId() { return static_cast<std::uint32_t>(::gettid()); }

TSoftCriticalSection::TSoftCriticalSection(const std::string& LockName, int MaxInterval)
    : FLockName(LockName), FLockMaxInterval(MaxInterval) {}

TSoftCriticalSection::~TSoftCriticalSection() {
  // Destroying a held mutex is undefined: a holder that forgot its releases is reported, and when
  // it is this thread its levels are given up here.
  std::lock_guard<std::mutex> data(FDataLock);
  if (FLockCount == 0) return;
  WriteLogFmt(mtErr, "Zámek %s je rušen, přestože jej drží proces %u z metody %s", FLockName,
              FLockThread, FLockMethod);
  if (FLockThread == CurrentThreadId())
    for (; FLockCount > 0; --FLockCount) FLock.unlock();
}

void TSoftCriticalSection::Acquire(const std::string& MethodName) {
  const Clock::time_point start = Clock::now();
  Clock::time_point lastReport = start;
  bool limitReported = false;
  while (!FLock.try_lock()) {
    const Clock::time_point now = Clock::now();
    if (now - lastReport > ReportEvery) {
      std::lock_guard<std::mutex> data(FDataLock);
      WriteLogFmt(mtWrn, "Proces %u v metodě %s čeká %d ms na zámek %s od procesu %u z metody %s",
                  CurrentThreadId(), MethodName, MillisecondsSince(start, now), FLockName,
                  FLockThread, FLockMethod);
      // the reports keep to whole seconds of the wait: a late wake-up does not push the next one
      while (now - lastReport > ReportEvery) lastReport += ReportEvery;
    }
    if (!limitReported && now - start > WaitLimit) {
      // the caller keeps waiting: it relies on the lock for mutual exclusion
      std::lock_guard<std::mutex> data(FDataLock);
      WriteLogFmt(mtErr,
                  "Proces %u v metodě %s překročil interval 20 sec při čekání na zámek %s od procesu "
                  "%u z metody %s",
                  CurrentThreadId(), MethodName, FLockName, FLockThread, FLockMethod);
      limitReported = true;
    }
    std::this_thread::sleep_for(PollSleep);
  }
  std::lock_guard<std::mutex> data(FDataLock);
  if (FLockCount == 0) {
    FLockThread = CurrentThreadId();
    FLockTime = Now();
    FLockStart = Clock::now();
    FLockMethod = MethodName;
  }
  ++FLockCount;
}

void TSoftCriticalSection::Release() {
  const std::uint32_t me = CurrentThreadId();
  {
    std::lock_guard<std::mutex> data(FDataLock);
    if (FLockCount == 0) {
      WriteLogFmt(mtErr, "Proces %u odemknul nezamčený zámek %s", me, FLockName);
      return;
    }
    if (FLockThread != me) {
      // the lock is not this thread's to give up: leaving it would be undefined
      WriteLogFmt(mtErr, "Proces %u odemknul cizí zámek %s od procesu %u z metody %s", me, FLockName,
                  FLockThread, FLockMethod);
      return;
    }
    --FLockCount;
    if (FLockCount == 0) {
      const long long held = MillisecondsSince(FLockStart, Clock::now());
      if (held > FLockMaxInterval)
        WriteLogFmt(mtWrn, "Proces %u v metodě %s zamknul zámek %s na %d msec", me, FLockMethod,
                    FLockName, held);
      FLockMethod.clear();
      FLockTime = 0;
      FLockThread = 0;
      FLockStart = {};
    }
  }
  FLock.unlock();
}

std::uint32_t TSoftCriticalSection::LockThread() {
  std::lock_guard<std::mutex> data(FDataLock);
  return FLockThread;
}

TDateTime TSoftCriticalSection::LockTime() {
  std::lock_guard<std::mutex> data(FDataLock);
  return FLockTime;
}

std::string TSoftCriticalSection::LockMethod() {
  std::lock_guard<std::mutex> data(FDataLock);
  return FLockMethod;
}

int TSoftCriticalSection::LockCount() {
  std::lock_guard<std::mutex> data(FDataLock);
  return FLockCount;
}

}  // namespace korvi
