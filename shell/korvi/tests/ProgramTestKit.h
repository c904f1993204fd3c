#pragma once
// What the tests of the running program share: waiting in the event loop, a fresh data folder
// with the embedded default's connection file for each test, and the user who answers "Ano" to
// the first question the program asks.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <string>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>

#include "base/R_Log.h"
#include "dbaccess/tests/QtTestEnv.h"
#include "shell/gui/MapMain.h"
#include "shell/startup/MapInit.h"
#include "shell/startup/R_ShellPaths.h"

namespace korvi::programtest {

using qttest::RunUntil;
using qttest::Settle;

// Each test starts the program on its own fresh data folder (the embedded default) without the
// release notes, and ends it.
class TFreshProgram : public ::testing::Test {
protected:
  void SetUp() override {
    char tmpl[] = "/tmp/korvi-program-XXXXXX";
    FRoot = mkdtemp(tmpl);
    ::setenv("XDG_DATA_HOME", (FRoot + "/data").c_str(), 1);
    ::setenv("KORVI_CONFIG_HOME", (FRoot + "/config").c_str(), 1);
    SetLogFileName(FRoot + "/korvi.log");
    TConnectionCfg cfg;
    cfg.Address = "<dll>";
    WriteConnectionFile(FRoot + "/korvi.asc", cfg);
    SetConnectionFileOverride(FRoot + "/korvi.asc");
    SetNewsAfterLogin(false);
  }
  void TearDown() override {
    if (TMapMainForm* main = MapMainForm()) {
      main->OnCloseQuery = [] { return true; };
      main->close();
    }
    TMapInit::MapFinalization();
    SetConnectionFileOverride("");
    std::error_code ec;
    if (!FRoot.empty()) std::filesystem::remove_all(FRoot, ec);
  }
  std::string FRoot;
};

// Answers "Ano" to every question box that shows until it is stopped, as a new user agrees to
// what the first log-in asks (the application file created, its prescribed levels written); Seen
// is called with each box first.
class TAnswerYes {
public:
  explicit TAnswerYes(std::function<void(QWidget* Box)> Seen = nullptr) : FSeen(std::move(Seen)) {
    FTimer.setInterval(50);
    QObject::connect(&FTimer, &QTimer::timeout, [this] { Look(); });
    FTimer.start();
  }
  bool Answered() const { return FAnswered; }
  void Stop() { FTimer.stop(); }

private:
  void Look() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (!w->isVisible() || !qobject_cast<QDialog*>(w)) continue;
      for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
        if (b->isVisible() && b->text().remove(QLatin1Char('&')) == QStringLiteral("Ano")) {
          if (FSeen) FSeen(w);
          FAnswered = true;
          b->click();
          return;
        }
    }
  }
  QTimer FTimer;
  std::function<void(QWidget*)> FSeen;
  bool FAnswered = false;
};

}  // namespace korvi::programtest
