#pragma once
// A QApplication for the tests of widgets, made once, on the offscreen platform.

#include <QApplication>

#include <cstdlib>

namespace korvi::qttest {

inline QApplication* EnsureApp() {
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return app;
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char name[] = "dbaccess_tests";
  static char* argv[] = {name, nullptr};
  return new QApplication(argc, argv);
}

}  // namespace korvi::qttest
