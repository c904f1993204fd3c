// The start-up with a connection file that names no usable server: the connection dialog asks
// for one, driven offscreen with real keys and clicks; what it is given is written to the file
// and used, and a cancelled dialog leaves the file as it was and logs nobody in.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include "dbaccess/tests/QtTestEnv.h"
#include "base/R_GlobalFlags.h"
#include "base/R_Log.h"
#include "config/Ed_InputEdit.h"
#include "shell/gui/MapMain.h"
#include "shell/startup/MapInit.h"
#include "shell/startup/R_ShellPaths.h"
#include "ui/R_Msg.h"

using namespace korvi;
namespace fs = std::filesystem;

namespace {


// A start-up in a fresh folder with the given connection file; Answer handles each modal window
// (the dialog first) and says whether it handled it.
struct TConnectionStart {
  std::string Root;
  std::string OldLog;
  TConnectionStart(const TConnectionCfg& Cfg) {
    char tmpl[] = "/tmp/korvi-conn-XXXXXX";
    Root = mkdtemp(tmpl);
    ::setenv("XDG_DATA_HOME", (Root + "/data").c_str(), 1);
    ::setenv("KORVI_CONFIG_HOME", (Root + "/config").c_str(), 1);
    OldLog = LogFileName();
    SetLogFileName(Root + "/korvi.log");
    WriteConnectionFile(Root + "/korvi.asc", Cfg);
    SetConnectionFileOverride(Root + "/korvi.asc");
    SetNewsAfterLogin(false);  // the release notes after a log-in are tried elsewhere
    SetCommandLineLoginName("");
  }
  ~TConnectionStart() {
    if (TMapMainForm* main = MapMainForm()) {
      main->OnCloseQuery = [] { return true; };
      main->close();
    }
    TMapInit::MapFinalization();
    ClearGlobalFlag(gfClosing);
    SetLogFileName(OldLog);
    SetConnectionFileOverride("");
    std::error_code ec;
    fs::remove_all(Root, ec);
  }
  TConnectionCfg FileNow() const {
    TConnectionCfg cfg;
    ReadConnectionFile(Root + "/korvi.asc", cfg);
    return cfg;
  }
};

// Waits for the next modal window and runs Step on it from the event loop.
void OnNextModal(std::function<void(QWidget*)> Step, QWidget* After = nullptr) {
  auto* timer = new QTimer();
  QPointer<QWidget> after = After;
  QObject::connect(timer, &QTimer::timeout, [timer, Step, after] {
    QWidget* w = QApplication::activeModalWidget();
    if (!w || !w->isVisible() || w == after) return;
    timer->stop();
    timer->deleteLater();
    QPointer<QWidget> target = w;
    QTimer::singleShot(0, [target, Step] {
      if (target) Step(target);
    });
  });
  timer->start(30);
}

TEST(ConnectionDialog, ARemoteServiceAddressIsAskedForAndTheAnswerWrittenAndUsed) {
  TConnectionCfg remote;
  remote.Address = "server.mesto";
  remote.Port = ServicePort;  // the service port is never the application's: the dialog asks
  TConnectionStart start(remote);
  QStringList proposed;
  OnNextModal([&](QWidget* w) {
    auto* dlg = dynamic_cast<TInputEditDlg*>(w);
    ASSERT_TRUE(dlg) << w->metaObject()->className();
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Připojení ke Pondexu"));
    QList<QLineEdit*> edits = dlg->findChildren<QLineEdit*>();
    ASSERT_GE(edits.size(), 2);
    for (QLineEdit* e : edits) proposed << e->text();
    // The embedded server, typed over the proposed address.
    QTest::mouseClick(edits[0], Qt::LeftButton);
    edits[0]->selectAll();
    QTest::keyClick(edits[0], Qt::Key_Delete);
    QTest::keyClicks(edits[0], QStringLiteral("<dll>"));
    QTest::mouseClick(dlg->OkBtn(), Qt::LeftButton);
  });
  TMapInit::MapInitialization();
  TMapMainForm* main = MapMainForm();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(qttest::RunUntil([&] { return main->LoggedIn(); }));
  ASSERT_GE(proposed.size(), 2);
  EXPECT_EQ(proposed[0], QStringLiteral("server.mesto"));
  QString port = proposed[1];
  port.remove(QRegularExpression(QStringLiteral("\\D")));  // shown with the Czech digit grouping
  EXPECT_EQ(port, QString::number(DefaultAppPort));  // the service port is not proposed
  TConnectionCfg now = start.FileNow();
  EXPECT_EQ(now.Address, "<dll>");
  EXPECT_EQ(now.Port, DefaultAppPort);
}

TEST(ConnectionDialog, CancelledLeavesTheFileAndLogsNobodyIn) {
  TConnectionCfg none;  // no address at all
  TConnectionStart start(none);
  QPointer<QWidget> dialog;
  OnNextModal([&](QWidget* w) {
    dialog = w;
    EXPECT_TRUE(dynamic_cast<TInputEditDlg*>(w)) << w->metaObject()->className();
    // The refusal that follows ("Nezadané připojení k serveru") is closed by Enter.
    OnNextModal([](QWidget* box) { QTest::keyClick(box, Qt::Key_Return); }, w);
    QTest::keyClick(w, Qt::Key_Escape);
  });
  TMapInit::MapInitialization();
  TMapMainForm* main = MapMainForm();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(qttest::RunUntil([&] { return !main->isVisible(); }, 30000));
  EXPECT_FALSE(main->LoggedIn());
  EXPECT_TRUE(dialog.isNull() || !dialog->isVisible());
  EXPECT_EQ(start.FileNow().Address, "");
}

}  // namespace
