#include "shell/startup/R_IdleGate.h"

#include <QCoreApplication>
#include <QEvent>

namespace korvi {

TIdleGate::TIdleGate(std::function<void()> Pass, int Tick, int Heartbeat)
    : FPass(std::move(Pass)), FTick(Tick), FHeartbeat(Heartbeat) {
  FTimer.setInterval(FTick);
  QObject::connect(&FTimer, &QTimer::timeout, this, [this] { this->Tick(); });
}

TIdleGate::~TIdleGate() { Stop(); }

void TIdleGate::Start() {
  FPending = true;
  FQuiet = 0;
  if (!FFiltering && QCoreApplication::instance()) {
    QCoreApplication::instance()->installEventFilter(this);
    FFiltering = true;
  }
  FTimer.start();
}

void TIdleGate::Stop() {
  FTimer.stop();
  if (FFiltering && QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
  FFiltering = false;
}

void TIdleGate::Tick() {
  FQuiet += FTick;
  // A pass after events is followed by one more: what the events and the pass started for later
  // (a default mode started by a queued call, a dialog's work after its timer) has run by then.
  const bool echo = FEcho;
  FEcho = FPending;
  if (!FPending && !echo && FQuiet < FHeartbeat) return;
  FPending = false;
  FQuiet = 0;
  if (FPass) FPass();
}

bool TIdleGate::Wakes(int EventType) {
  switch (static_cast<QEvent::Type>(EventType)) {
    // What the user does.
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    case QEvent::ApplicationStateChange:
    case QEvent::Drop:
    case QEvent::TouchEnd:
    // What the program does in answer: windows shown and closed (a dialog's end). Queued calls
    // are not counted: the pass itself queues some (the default mode's start), and the pass
    // after an event's pass sees what they did.
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Close:
      return true;
    default: return false;
  }
}

bool TIdleGate::eventFilter(QObject* Watched, QEvent* Event) {
  if (!FPending && Wakes(Event->type())) FPending = true;
  return QObject::eventFilter(Watched, Event);
}

}  // namespace korvi
