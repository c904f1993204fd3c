#include "engine/base/nxllThread.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <iostream>

#include "rtl/SysUtils.h"

namespace korvi {

namespace {
std::mutex& LoggerLock() {
  static std::mutex m;
  return m;
}
TnxThreadExceptionLogger& Logger() {
  static TnxThreadExceptionLogger l;
  return l;
}

struct TPriorityName {
  TnxThreadPriority Value;
  const char* Ident;
};
constexpr TPriorityName PriorityNames[] = {{-15, "IDLE"},  {-2, "LOWEST"}, {-1, "BELOW_NORMAL"},
                                           {0, "NORMAL"},  {1, "ABOVE_NORMAL"}, {2, "HIGHEST"}};
}  // namespace

std::string nxThreadPriorityToIdent(TnxThreadPriority aPriority) {
  for (auto& p : PriorityNames)
    if (p.Value == aPriority) return p.Ident;
  return std::to_string(aPriority);
}

bool nxIdentToThreadPriority(const std::string& aIdent, TnxThreadPriority& aPriority) {
  for (auto& p : PriorityNames)
    if (CompareText(aIdent, p.Ident) == 0) {
      aPriority = p.Value;
      return true;
    }
  int v;
  if (TryStrToInt(aIdent, v) && v >= -15 && v <= 15) {
    aPriority = v;
    return true;
  }
  return false;
}

void nxSetThreadExceptionLogger(TnxThreadExceptionLogger aLogger) {
  std::lock_guard<std::mutex> lock(LoggerLock());
  Logger() = std::move(aLogger);
}

void nxLogThreadException(const std::string& aThreadName, const std::string& aMessage) {
  TnxThreadExceptionLogger l;
  {
    std::lock_guard<std::mutex> lock(LoggerLock());
    l = Logger();
  }
  if (l)
    l(aThreadName, aMessage);
  else
    std::cerr << "Talvoka thread " << aThreadName << ": " << aMessage << std::endl;
}

// ---- TnxThread ----------------------------------------------------------------------------------

TnxThread::TnxThread(bool aCreateSuspended, TnxThreadPriority aPriority) : FPriority(aPriority) {
  if (!aCreateSuspended) Start();
}

TnxThread::~TnxThread() { TerminateAndWait(); }

void TnxThread::Start() {
  std::lock_guard<std::mutex> lock(FEndLock);
  if (FStarted) return;
  FStarted = true;
  FThread = std::thread([this] { Execute(); });
}

void TnxThread::Execute() {
  if (nxtName.empty()) nxtName = ClassName();
  pthread_setname_np(pthread_self(), nxtName.substr(0, 15).c_str());
  // Lower priorities become a higher nice value; raising needs privileges and is skipped then.
  if (FPriority != 0) ::setpriority(PRIO_PROCESS, static_cast<id_t>(nxGetCurrentThreadId()), -FPriority);
  try {
    nxtExecute();
  } catch (const Exception& e) {
    try {
      HandleException(e);
    } catch (...) {
    }
  } catch (const std::exception& e) {
    nxLogThreadException(nxtName, e.what());
  } catch (...) {
    nxLogThreadException(nxtName, "unknown exception");
  }
  EnxBaseException::nxSetMessage(0, "");
  if (OnTerminate) {
    try {
      OnTerminate();
    } catch (...) {
    }
  }
  {
    std::lock_guard<std::mutex> lock(FEndLock);
    FFinished = true;
  }
  FEndCond.notify_all();
}

void TnxThread::HandleException(const Exception& E) { nxLogThreadException(nxtName, E.Message()); }

void TnxThread::Terminate() {
  FTerminated = true;
  TerminatedSet();
}

void TnxThread::WaitFor() {
  bool started;
  {
    std::lock_guard<std::mutex> lock(FEndLock);
    started = FStarted;
  }
  if (started && FThread.joinable() && FThread.get_id() != std::this_thread::get_id()) FThread.join();
}

void TnxThread::WaitForEx(std::int32_t aTimeout) {
  std::unique_lock<std::mutex> lock(FEndLock);
  if (!FStarted) return;
  FEndCond.wait_for(lock, std::chrono::milliseconds(aTimeout < 0 ? 0 : aTimeout), [this] { return FFinished.load(); });
}

void TnxThread::TerminateAndWait() {
  Terminate();
  WaitFor();
}

void TnxThread::CheckError(TnxErrorCode aErrorCode) const {
  if (aErrorCode != 0) nxtThrow(aErrorCode, nullptr);
}

void TnxThread::RaiseError(TnxErrorCode aErrorCode) const {
  nxtThrow(aErrorCode, nullptr);
  __builtin_unreachable();
}

void TnxThread::RaiseErrorMsg(const std::string& aMsg) const {
  nxtThrow(0, &aMsg);
  __builtin_unreachable();
}

void TnxThread::nxtThrow(TnxErrorCode aErrorCode, const std::string* aMsg) const {
  if (aMsg) throw EnxThread(*aMsg);
  throw EnxThread(aErrorCode);
}

// ---- Init and wait threads ----------------------------------------------------------------------

TnxInternalInitThread::TnxInternalInitThread(TnxThreadPriority aPriority) : TnxThread(true, aPriority) {}

void TnxInternalInitThread::AfterConstruction() {
  Start();
  itInitSemaphore.Wait(nxInfinite);
  if (itInitException) {
    std::exception_ptr e = itInitException;
    itInitException = nullptr;
    WaitFor();
    std::rethrow_exception(e);
  }
}

void TnxInternalInitThread::nxtExecute() {
  bool ok = true;
  try {
    DoBeforeExecute();
  } catch (...) {
    Terminate();
    itInitException = std::current_exception();
    ok = false;
  }
  itInitSemaphore.Release();
  if (!ok) return;
  struct After {
    TnxInternalInitThread& T;
    ~After() {
      try {
        T.DoAfterExecute();
      } catch (...) {
      }
    }
  } after{*this};
  InnerExecute();
}

TnxInternalWaitThread::~TnxInternalWaitThread() {
  wtWaitSemaphore.Release();
  TerminateAndWait();
}

void TnxInternalWaitThread::DoAfterExecute() {
  wtWaiting = true;
  wtWaitSemaphore.Wait(nxInfinite);
}

void TnxInitThread::AfterConstruction() {
  TnxInternalWaitThread::AfterConstruction();
  ReleaseWait();
}

// ---- Message thread -----------------------------------------------------------------------------

TnxMessageThread::~TnxMessageThread() { WaitForQuit(); }

void TnxMessageThread::Enqueue(TQueued aItem) {
  {
    std::lock_guard<std::mutex> lock(FQueueLock);
    FQueue.push_back(std::move(aItem));
  }
  FQueueCond.notify_one();
}

void TnxMessageThread::PerformPost(TnxMessageThread* aThread, std::uint32_t aMsg, std::intptr_t aWParam,
                                   std::intptr_t aLParam) {
  if (aThread) aThread->Enqueue({TnxMessage{aMsg, aWParam, aLParam, 0}, nullptr});
}

std::intptr_t TnxMessageThread::PerformSend(TnxMessageThread* aThread, std::uint32_t aMsg, std::intptr_t aWParam,
                                            std::intptr_t aLParam) {
  if (!aThread) return 0;
  if (aThread->Finished()) return 0;
  TnxMessage m{aMsg, aWParam, aLParam, 0};
  std::thread::id self = std::this_thread::get_id();
  if (std::hash<std::thread::id>{}(self) == aThread->FThreadKey.load()) {
    aThread->WndProc(m);  // sent from the thread itself: answered at once
    return m.Result;
  }
  auto reply = std::make_shared<std::promise<std::intptr_t>>();
  std::future<std::intptr_t> answer = reply->get_future();
  aThread->Enqueue({m, reply});
  return answer.get();
}

void TnxMessageThread::PostThreadMessage(std::uint32_t aMsg, std::intptr_t aWParam, std::intptr_t aLParam) {
  Enqueue({TnxMessage{aMsg, aWParam, aLParam, 0}, nullptr});
}

void TnxMessageThread::PostQuitMessage() { PostThreadMessage(nxWM_QUIT, 0, 0); }

void TnxMessageThread::WaitForQuit() {
  if (!Terminated() && !Finished()) {
    PostQuitMessage();
    Terminate();
  }
  WaitFor();
  // Senders still waiting get no answer but 0.
  std::lock_guard<std::mutex> lock(FQueueLock);
  for (auto& q : FQueue)
    if (q.Reply) q.Reply->set_value(0);
  FQueue.clear();
}

void TnxMessageThread::InnerExecute() {
  FThreadKey = std::hash<std::thread::id>{}(std::this_thread::get_id());
  while (!Terminated()) {
    TQueued item;
    bool have = false;
    {
      std::lock_guard<std::mutex> lock(FQueueLock);
      if (!FQueue.empty()) {
        item = std::move(FQueue.front());
        FQueue.pop_front();
        have = true;
      }
    }
    if (have) {
      if (item.Message.Msg == nxWM_QUIT) {
        if (item.Reply) item.Reply->set_value(0);
        Terminate();
        break;
      }
      try {
        bool handled = false;
        BeforeDispatch(item.Message, handled);
        if (!handled) {
          WndProc(item.Message);
          AfterDispatch(item.Message, item.Message.Result);
        }
      } catch (const Exception& e) {
        HandleException(e);
      }
      if (item.Reply) item.Reply->set_value(item.Message.Result);
      continue;
    }
    bool done = true;
    TnxMessage idle;
    try {
      Idle(idle, done);
    } catch (const Exception& e) {
      HandleException(e);
    }
    if (done) {
      std::unique_lock<std::mutex> lock(FQueueLock);
      FQueueCond.wait(lock, [this] { return !FQueue.empty() || Terminated(); });
    }
  }
}

// ---- Timer threads ------------------------------------------------------------------------------

TnxTimerThread::TnxTimerThread(std::int32_t aInterval, TnxThreadPriority aPriority)
    : TnxInitThread(aPriority), ttTimerInterval(aInterval) {}

TnxTimerThread::~TnxTimerThread() { StopTimer(); }

void TnxTimerThread::StopTimer() {
  Terminate();
  ttTimerEvent.SignalEvent();
  WaitFor();
}

void TnxTimerThread::InnerExecute() {
  while (!Terminated()) {
    ttTimerEvent.WaitForQuietly(ttTimerInterval > 0 ? static_cast<std::uint32_t>(ttTimerInterval) : nxInfinite);
    if (Terminated()) break;
    try {
      DoTimer();
    } catch (const Exception& e) {
      HandleException(e);
    }
  }
}

TnxSimpleTimerThread::~TnxSimpleTimerThread() { StopTimer(); }

}  // namespace korvi
