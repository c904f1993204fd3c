#pragma once
// The idle update of the program's commands. A command's state changes with what the user does
// and with what the program does in answer (a dialog closing, a mode ending), so the pass runs on
// the next tick after such an event and once more on the tick after; with nothing happening it
// runs only now and then, for what changes by itself (a server's message, a lock of another user). A pass over
// every toolbar and module costs some milliseconds; at every tick it kept a core busy for nothing
// while the program stood idle.

#include <functional>

#include <QObject>
#include <QTimer>

namespace korvi {

class TIdleGate : public QObject {
public:
  // Pass runs at most once per Tick ms after an event that may change a command's state, and
  // at least once per Heartbeat ms.
  TIdleGate(std::function<void()> Pass, int Tick = 200, int Heartbeat = 3000);
  ~TIdleGate() override;

  void Start();
  void Stop();
  // The next tick runs the pass whatever happened.
  void Touch() { FPending = true; }
  bool Pending() const { return FPending; }
  // One tick as the timer makes it (the tests call it instead of waiting).
  void Tick();
  // Whether an event of this type may change what the commands show.
  static bool Wakes(int EventType);

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  std::function<void()> FPass;
  QTimer FTimer;
  int FTick;
  int FHeartbeat;
  int FQuiet = 0;  // ms since the last pass
  bool FPending = true;
  bool FEcho = false;  // the pass after an event's pass is still due
  bool FFiltering = false;
};

}  // namespace korvi
