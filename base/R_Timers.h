#pragma once
// TTimerEx: a timer for objects that are not visual components. It runs on the Qt event loop of
// the thread that (re)started it: that thread's loop calls the handler, a thread whose loop does
// not run gets no calls. It needs a running Qt application object (QCoreApplication or above).

#include <functional>
#include <memory>

#include "rtl/Exceptions.h"

namespace korvi {

// The system gives no more timers (or none at all on this thread).

class TTimerEx;
// What a timer calls; the sender is the timer.
using TTimerEvent = std::function<void(void* Sender)>;

class TTimerEx {
public:
  // Enabled, 1000 ms, no handler: no timer runs yet.
  TTimerEx();
  // Sets the three and starts the timer when it is enabled, the interval is not 0 and a handler
  // is set.
  TTimerEx(unsigned Interval, TTimerEvent OnTimer, bool Enabled = true);
  // Stops the timer; no call follows, also when the handler is running on another thread at
  // that moment (the destructor waits for it).
  ~TTimerEx();
  TTimerEx(const TTimerEx&) = delete;
  TTimerEx& operator=(const TTimerEx&) = delete;

  bool Enabled() const { return FEnabled; }
  unsigned Interval() const { return FInterval; }
  const TTimerEvent& OnTimer() const { return FOnTimer; }
  // Setting Enabled or Interval to a different value, or setting OnTimer (always), re-creates the
  // timer on the calling thread; raises EOutOfResources "Not enough timers available" when the
  // event loop gives no timer (no Qt application object).
  void SetEnabled(bool Value);
  void SetInterval(unsigned Value);
  void SetOnTimer(TTimerEvent Value);

  // The identifier of the running timer, 0 when none runs.
  int TimerID() const;

  struct TState;

private:
  void UpdateTimer();
  void StopTimer();

  unsigned FInterval = 1000;
  TTimerEvent FOnTimer;
  bool FEnabled = true;
  std::shared_ptr<TState> FState;  // shared with the process-wide list of running timers
};

}  // namespace korvi
