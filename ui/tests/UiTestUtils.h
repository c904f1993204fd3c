#pragma once
// Helpers of the user-interface tests: answering modal dialogs from a timer, reading the log.

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

#include "base/R_Log.h"
#include "rtl/CodePage.h"

namespace korvi::test {

// A file the build puts beside the test program (the resource files of the resource tests): found
// from the program's own path, so that no absolute path of the build folder is compiled in.
inline std::string BesideTestProgram(const std::string& Name) {
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / Name).string();
}

// Runs Action on the next modal dialog once it is shown (polling every 10 ms, at most
// TimeoutMs). Returns the timer so that a test can cancel it.
inline QTimer* WhenModal(std::function<void(QWidget*)> Action, int TimeoutMs = 10000,
                         std::function<bool(QWidget*)> Accept = {}) {
  auto* timer = new QTimer;
  // The clock goes with the connection, that is with the timer: a test may delete the timer
  // before it fires.
  auto clock = std::make_shared<QElapsedTimer>();
  clock->start();
  QObject::connect(timer, &QTimer::timeout, [timer, clock, Action, TimeoutMs, Accept]() {
    QWidget* w = QApplication::activeModalWidget();
    if (w && w->isVisible() && (!Accept || Accept(w))) {
      timer->stop();
      Action(w);
      timer->deleteLater();
    } else if (clock->elapsed() > TimeoutMs) {
      timer->stop();
      timer->deleteLater();
    }
  });
  timer->start(10);
  return timer;
}

// WhenModal for the next modal dialog of class T only (a progress dialog may be modal beneath).
template <class T>
QTimer* WhenDialog(std::function<void(T*)> Action, int TimeoutMs = 10000) {
  return WhenModal([Action](QWidget* w) { Action(qobject_cast<T*>(w)); }, TimeoutMs,
                   [](QWidget* w) { return qobject_cast<T*>(w) != nullptr; });
}

// The widget that receives typed keys in Dialog: its focus widget, else the dialog itself.
inline QWidget* KeyTarget(QWidget* Dialog) {
  QWidget* f = QApplication::focusWidget();
  return f && Dialog->isAncestorOf(f) ? f : Dialog;
}

// A log file of its own for a test: set in the constructor, cleared in the destructor.
class TTestLog {
public:
  explicit TTestLog(const std::string& Name) {
    FDir = std::filesystem::temp_directory_path() / ("korvi-ui-" + Name + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(FDir);
    FFile = FDir / "test.log";
    std::filesystem::remove(FFile);
    SetLogFileName(FFile.string());
    ResetLogCounters();
  }
  ~TTestLog() {
    SetLogFileName("");
    std::error_code ec;
    std::filesystem::remove_all(FDir, ec);
  }
  // The log's text in UTF-8.
  std::string Text() const {
    std::ifstream in(FFile, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return Cp1250ToUtf8(ss.str());
  }
  void Clear() { std::filesystem::remove(FFile); }

private:
  std::filesystem::path FDir, FFile;
};

}  // namespace korvi::test
