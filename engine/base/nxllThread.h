#pragma once
// The engine's threads: a constructor that returns only after the new thread's start-up step
// (re-raising its failure in the creator), threads kept alive after their work until their owner
// lets them go, threads with a message queue and timer threads. Exceptions that escape a thread's
// work are logged, never lost.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <future>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "engine/base/nxllException.h"
#include "engine/base/nxllSync.h"
#include "engine/base/nxllTypes.h"

namespace korvi {

KORVI_NX_EXCEPTION(EnxThread, EnxBaseException)
KORVI_NX_EXCEPTION(EnxInternalInitThread, EnxThread)
KORVI_NX_EXCEPTION(EnxInternalWaitThread, EnxInternalInitThread)
KORVI_NX_EXCEPTION(EnxInitThread, EnxInternalWaitThread)
KORVI_NX_EXCEPTION(EnxWaitThread, EnxInternalWaitThread)
KORVI_NX_EXCEPTION(EnxMessageThread, EnxInitThread)

// Thread priorities as settings read and write them.
using TnxThreadPriority = std::int32_t;
constexpr TnxThreadPriority nxtpIdle = -15, nxtpLowest = -2, nxtpBelowNormal = -1, nxtpNormal = 0,
                            nxtpAboveNormal = 1, nxtpHighest = 2;
std::string nxThreadPriorityToIdent(TnxThreadPriority aPriority);
bool nxIdentToThreadPriority(const std::string& aIdent, TnxThreadPriority& aPriority);

// Where exceptions that escape an engine thread's work are logged (standard error by default).
using TnxThreadExceptionLogger = std::function<void(const std::string& aThreadName, const std::string& aMessage)>;
void nxSetThreadExceptionLogger(TnxThreadExceptionLogger aLogger);
void nxLogThreadException(const std::string& aThreadName, const std::string& aMessage);

// Declares the exception class a thread raises with (ExceptionClass).
#define KORVI_NX_THREAD_EXCEPTION(ExceptionCls)                                                     \
public:                                                                                            \
  [[noreturn]] void nxtThrow(TnxErrorCode aErrorCode, const std::string* aMsg) const override {   \
    if (aMsg) throw ExceptionCls(*aMsg);                                                           \
    throw ExceptionCls(aErrorCode);                                                                \
  }

class TnxThread : public TnxObject {
  KORVI_NX_CLASS(TnxThread, TnxObject)
public:
  explicit TnxThread(bool aCreateSuspended = false, TnxThreadPriority aPriority = nxtpNormal);
  // Terminates and waits for the thread. Derived classes whose work uses their own members call
  // TerminateAndWait in their destructors, before those members go.
  ~TnxThread() override;
  TnxThread(const TnxThread&) = delete;
  TnxThread& operator=(const TnxThread&) = delete;

  void Start();
  void Terminate();
  bool Terminated() const { return FTerminated.load(); }
  void WaitFor();
  // Waits at most aTimeout milliseconds for the thread's end; reports nothing.
  void WaitForEx(std::int32_t aTimeout);
  void TerminateAndWait();
  bool Finished() const { return FFinished.load(); }
  const std::string& Name() const { return nxtName; }
  void SetName(const std::string& aName) { nxtName = aName; }
  TnxThreadPriority Priority() const { return FPriority; }
  std::function<void()> OnTerminate;

  void CheckError(TnxErrorCode aErrorCode) const;
  [[noreturn]] void RaiseError(TnxErrorCode aErrorCode) const;
  [[noreturn]] void RaiseErrorMsg(const std::string& aMsg) const;
  [[noreturn]] virtual void nxtThrow(TnxErrorCode aErrorCode, const std::string* aMsg) const;

protected:
  virtual void nxtExecute() {}
  // Every exception the work lets through; the base logs it.
  virtual void HandleException(const Exception& E);
  // The terminate notification hook.
  virtual void TerminatedSet() {}

private:
  void Execute();
  std::string nxtName;
  TnxThreadPriority FPriority;
  std::thread FThread;
  std::atomic<bool> FTerminated{false};
  std::atomic<bool> FFinished{false};
  std::mutex FEndLock;
  std::condition_variable FEndCond;
  bool FStarted = false;
};

class TnxInternalInitThread : public TnxThread {
  KORVI_NX_CLASS(TnxInternalInitThread, TnxThread)
  KORVI_NX_THREAD_EXCEPTION(EnxInternalInitThread)
public:
  explicit TnxInternalInitThread(TnxThreadPriority aPriority = nxtpNormal);
  // Starts the thread and waits for its start-up step; its failure is raised here.
  virtual void AfterConstruction();

protected:
  virtual void DoBeforeExecute() {}
  virtual void DoAfterExecute() {}
  virtual void InnerExecute() {}
  void nxtExecute() override;

private:
  TnxSemaphore itInitSemaphore{0, 1};
  std::exception_ptr itInitException;
};

class TnxInternalWaitThread : public TnxInternalInitThread {
  KORVI_NX_CLASS(TnxInternalWaitThread, TnxInternalInitThread)
  KORVI_NX_THREAD_EXCEPTION(EnxInternalWaitThread)
public:
  using TnxInternalInitThread::TnxInternalInitThread;
  ~TnxInternalWaitThread() override;
  bool Waiting() const { return wtWaiting.load(); }

protected:
  void DoAfterExecute() override;
  void ReleaseWait() { wtWaitSemaphore.Release(); }

private:
  std::atomic<bool> wtWaiting{false};
  TnxSemaphore wtWaitSemaphore{0, 1};
};

// Lets itself go at once: ends as soon as its work is done.
class TnxInitThread : public TnxInternalWaitThread {
  KORVI_NX_CLASS(TnxInitThread, TnxInternalWaitThread)
  KORVI_NX_THREAD_EXCEPTION(EnxInitThread)
public:
  using TnxInternalWaitThread::TnxInternalWaitThread;
  void AfterConstruction() override;
};

// Waits after its work until AllowExit.
class TnxWaitThread : public TnxInternalWaitThread {
  KORVI_NX_CLASS(TnxWaitThread, TnxInternalWaitThread)
  KORVI_NX_THREAD_EXCEPTION(EnxWaitThread)
public:
  using TnxInternalWaitThread::TnxInternalWaitThread;
  void AllowExit() { ReleaseWait(); }
};

// Makes a thread of the hierarchy and runs its start-up protocol.
template <class T, class... Args>
std::unique_ptr<T> nxNewThread(Args&&... aArgs) {
  auto t = std::make_unique<T>(std::forward<Args>(aArgs)...);
  t->AfterConstruction();
  return t;
}

// ---- Message thread -----------------------------------------------------------------------------

struct TnxMessage {
  std::uint32_t Msg = 0;
  std::intptr_t WParam = 0;
  std::intptr_t LParam = 0;
  std::intptr_t Result = 0;
};
constexpr std::uint32_t nxWM_QUIT = 0x0012;

class TnxMessageThread : public TnxInitThread {
  KORVI_NX_CLASS(TnxMessageThread, TnxInitThread)
  KORVI_NX_THREAD_EXCEPTION(EnxMessageThread)
public:
  using TnxInitThread::TnxInitThread;
  ~TnxMessageThread() override;

  // Nothing for a nil thread.
  static void PerformPost(TnxMessageThread* aThread, std::uint32_t aMsg, std::intptr_t aWParam, std::intptr_t aLParam);
  // The window's answer; 0 for a nil thread.
  static std::intptr_t PerformSend(TnxMessageThread* aThread, std::uint32_t aMsg, std::intptr_t aWParam,
                                   std::intptr_t aLParam);
  void PostThreadMessage(std::uint32_t aMsg, std::intptr_t aWParam, std::intptr_t aLParam);
  void PostQuitMessage();
  void WaitForQuit();

protected:
  virtual void WndProc(TnxMessage& aMessage) { DefaultHandler(aMessage); }
  virtual void DefaultHandler(TnxMessage& aMessage) { aMessage.Result = 0; }
  virtual void AfterDispatch(TnxMessage& aMsg, std::intptr_t aResult) {}
  virtual void BeforeDispatch(TnxMessage& aMsg, bool& aHandled) {}
  virtual void Idle(TnxMessage& aMsg, bool& aDone) {}
  void InnerExecute() override;

private:
  struct TQueued {
    TnxMessage Message;
    std::shared_ptr<std::promise<std::intptr_t>> Reply;
  };
  void Enqueue(TQueued aItem);
  std::mutex FQueueLock;
  std::condition_variable FQueueCond;
  std::deque<TQueued> FQueue;
  std::atomic<std::uint64_t> FThreadKey{0};
};

// ---- Timer threads ------------------------------------------------------------------------------

class TnxTimerThread : public TnxInitThread {
  KORVI_NX_CLASS(TnxTimerThread, TnxInitThread)
  KORVI_NX_THREAD_EXCEPTION(EnxInitThread)
public:
  explicit TnxTimerThread(std::int32_t aInterval, TnxThreadPriority aPriority = nxtpNormal);
  ~TnxTimerThread() override;
  std::int32_t Interval() const { return ttTimerInterval; }

protected:
  virtual void DoTimer() = 0;
  void InnerExecute() override;
  // Wakes the thread and ends it without waiting for the next tick.
  void StopTimer();

private:
  TnxEvent ttTimerEvent;
  std::int32_t ttTimerInterval;
};

class TnxSimpleTimerThread : public TnxTimerThread {
  KORVI_NX_CLASS(TnxSimpleTimerThread, TnxTimerThread)
public:
  using TCallback = std::function<void(TnxSimpleTimerThread&)>;
  TnxSimpleTimerThread(std::int32_t aInterval, TnxThreadPriority aPriority, TCallback aCallback)
      : TnxTimerThread(aInterval, aPriority), sttCallback(std::move(aCallback)) {}
  ~TnxSimpleTimerThread() override;

protected:
  void DoTimer() override {
    if (sttCallback) sttCallback(*this);
  }

private:
  TCallback sttCallback;
};

}  // namespace korvi
