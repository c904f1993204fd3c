#include "base/R_Timers.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QThread>
#include <QTimerEvent>

#include <climits>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace korvi {

namespace {

void TimerCallback(int timerId);

// The object whose Qt timers stand for the timers of one TTimerEx; it lives in the thread that
// started them, whose event loop delivers their expiry.
class TTimerHost : public QObject {
protected:
  void timerEvent(QTimerEvent* event) override { TimerCallback(event->timerId()); }
};

}  // namespace

struct TTimerEx::TState {
  TTimerEx* Owner = nullptr;
  TTimerEvent Handler;  // the handler in force, read by the callback
  int TimerID = 0;
  TTimerHost* Host = nullptr;
  int Busy = 0;  // handler calls in progress
  std::thread::id BusyThread;
};

namespace {

// Every timer whose Qt timer runs, by the timer's identifier.
struct TTimerList {
  std::mutex Lock;
  std::condition_variable Idle;
  std::unordered_map<int, std::shared_ptr<TTimerEx::TState>> Timers;
};

TTimerList& Timers() {
  static TTimerList* list = new TTimerList;  // lives to the very end of the process
  return *list;
}

void TimerCallback(int timerId) {
  TTimerList& list = Timers();
  std::shared_ptr<TTimerEx::TState> state;
  TTimerEvent handler;
  void* sender = nullptr;
  {
    std::lock_guard<std::mutex> guard(list.Lock);
    auto it = list.Timers.find(timerId);
    if (it == list.Timers.end()) return;
    state = it->second;
    ++state->Busy;
    state->BusyThread = std::this_thread::get_id();
    handler = state->Handler;
    sender = state->Owner;
  }
  try {
    if (handler) handler(sender);
  } catch (...) {
    // a failing handler must not leave the event loop; it is called again at the next expiry
  }
  {
    std::lock_guard<std::mutex> guard(list.Lock);
    --state->Busy;
  }
  list.Idle.notify_all();
}

bool InHandlerOnThisThread(const TTimerEx::TState& state) {
  return state.Busy > 0 && state.BusyThread == std::this_thread::get_id();
}

// Deletes a host now when that is safe, otherwise in its own thread's loop.
void RetireHost(TTimerHost* host, bool inHandler) {
  if (!host) return;
  if (host->thread() == QThread::currentThread() && !inHandler)
    delete host;
  else
    host->deleteLater();
}

}  // namespace

TTimerEx::TTimerEx() : FState(std::make_shared<TState>()) { FState->Owner = this; }

TTimerEx::TTimerEx(unsigned Interval, TTimerEvent OnTimer, bool Enabled)
    : FInterval(Interval), FOnTimer(std::move(OnTimer)), FEnabled(Enabled),
      FState(std::make_shared<TState>()) {
  FState->Owner = this;
  UpdateTimer();
}

TTimerEx::~TTimerEx() {
  StopTimer();
  bool inHandler;
  {
    std::lock_guard<std::mutex> guard(Timers().Lock);
    inHandler = InHandlerOnThisThread(*FState);
    FState->Owner = nullptr;
  }
  RetireHost(FState->Host, inHandler);
  FState->Host = nullptr;
}

int TTimerEx::TimerID() const {
  std::lock_guard<std::mutex> guard(Timers().Lock);
  return FState->TimerID;
}

void TTimerEx::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  UpdateTimer();
}

void TTimerEx::SetInterval(unsigned Value) {
  if (Value == FInterval) return;
  FInterval = Value;
  UpdateTimer();
}

void TTimerEx::SetOnTimer(TTimerEvent Value) {
  FOnTimer = std::move(Value);
  UpdateTimer();
}

void TTimerEx::StopTimer() {
  TTimerList& list = Timers();
  int id = 0;
  {
    std::unique_lock<std::mutex> guard(list.Lock);
    id = FState->TimerID;
    if (id != 0) list.Timers.erase(id);
    FState->TimerID = 0;
    FState->Handler = nullptr;
    // a handler running on another thread finishes before the timer counts as stopped
    list.Idle.wait(guard, [this] { return FState->Busy == 0 || InHandlerOnThisThread(*FState); });
  }
  TTimerHost* host = FState->Host;
  if (id == 0 || !host) return;
  if (host->thread() == QThread::currentThread())
    host->killTimer(id);
  else
    QMetaObject::invokeMethod(host, [host, id] { host->killTimer(id); }, Qt::QueuedConnection);
}

void TTimerEx::UpdateTimer() {
  StopTimer();
  if (FInterval == 0 || !FEnabled || !FOnTimer) return;

  if (!QCoreApplication::instance()) throw EOutOfResources("Not enough timers available");
  TTimerHost* host = FState->Host;
  if (host && host->thread() != QThread::currentThread()) {
    bool inHandler;
    {
      std::lock_guard<std::mutex> guard(Timers().Lock);
      inHandler = InHandlerOnThisThread(*FState);
    }
    RetireHost(host, inHandler);
    host = FState->Host = nullptr;
  }
  if (!host) {
    // a thread that has never run a Qt event loop gets its dispatcher now, so that its timers
    // run once it does
    if (!QAbstractEventDispatcher::instance(QThread::currentThread())) QEventLoop prepare;
    host = FState->Host = new TTimerHost;
  }
  const int interval = FInterval > static_cast<unsigned>(INT_MAX) ? INT_MAX : static_cast<int>(FInterval);
  const int id = host->startTimer(interval);
  if (id == 0) throw EOutOfResources("Not enough timers available");

  TTimerList& list = Timers();
  std::lock_guard<std::mutex> guard(list.Lock);
  if (!list.Timers.emplace(id, FState).second) {
    host->killTimer(id);
    throw EListError("Časovač " + std::to_string(id) + " už je v seznamu běžících časovačů");
  }
  FState->TimerID = id;
  FState->Handler = FOnTimer;
}

}  // namespace korvi
