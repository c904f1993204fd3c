#pragma once
// A QApplication for the tests of widgets, made once, on the offscreen platform, and waiting in
// its event loop.

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <cstdlib>
#include <functional>

namespace korvi::qttest {

inline QApplication* EnsureApp() {
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return app;
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char name[] = "dbaccess_tests";
  static char* argv[] = {name, nullptr};
  return new QApplication(argc, argv);
}

// Runs the event loop until Done says so or Ms milliseconds passed; Done's last answer. The
// default minute only bounds a hang: a wait for something that must come keeps it, since a loaded
// machine may take seconds for what is quick alone.
inline bool RunUntil(const std::function<bool()>& Done, int Ms = 60000) {
  QEventLoop loop;
  QTimer tick;
  tick.setInterval(20);
  QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
    if (Done()) loop.quit();
  });
  QTimer::singleShot(Ms, &loop, &QEventLoop::quit);
  tick.start();
  if (!Done()) loop.exec();
  return Done();
}

// Lets the event loop run for Ms milliseconds.
inline void Settle(int Ms) {
  RunUntil([] { return false; }, Ms);
}

}  // namespace korvi::qttest
