// The synchronisation start check: the warnings of the offline mode by the age of the last
// synchronisation, and the online dialog driven offscreen by its own timer and by a click.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTimer>

#include "appserver/admin/tests/AdminTestKit.h"
#include "appserver/admin/Ed_SyncStart.h"
#include "base/tests/BaseTestKit.h"
#include "ui/R_Msg.h"

using namespace korvi;

namespace {

constexpr TDateTime SyncTestNow = 46000.5;

TSyncInfoAnswer SyncAnswer(TSyncProjectState aState, double aDaysAgo, const char* aMsg = "") {
  TSyncInfoAnswer a;
  a.Result = sisProjectOk;
  a.State = aState;
  a.StateMsg = aMsg;
  a.Statistics.LastSyncTime = aDaysAgo < 0 ? 0 : SyncTestNow - aDaysAgo;
  return a;
}

TEST(SyncStart, OfflineWarningsByTheAgeOfTheLastSynchronisation) {
  struct TCase {
    TSyncProjectState State;
    double DaysAgo;  // negative: never synchronised
    const char* Expected;
  } cases[] = {
      {psStop, 1, ""},
      {psStop, 3, "Již 3 d nebyla provedena synchronizace<br>Za 1 d bude zakázána tvorba a editace dat!"},
      {psStop, 2.5, "Již 2 d nebyla provedena synchronizace<br>Za 1 d bude zakázána tvorba a editace dat!"},
      {psStop, 3.9, "Již 3 d nebyla provedena synchronizace<br>Za 2 hod bude zakázána tvorba a editace dat!"},
      {psStop, 5, "Příliš dlouho nebyla provedena synchronizace!<br>Je zakázána tvorba a editace dat!"},
      {psRun, -1, "Nebylo provedeno sesynchronizování databáze"},
      {psError, -1, "Nebylo provedeno sesynchronizování databáze"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.DaysAgo);
    EXPECT_EQ(SyncOfflineWarning(SyncAnswer(c.State, c.DaysAgo), SyncTestNow), c.Expected);
  }
  // Through the check: the warning box (logged in silent mode), nothing for a fresh run.
  TSilentModeScope silent;
  for (const auto& [answer, shown] : {std::pair{SyncAnswer(psStop, 3), true}, std::pair{SyncAnswer(psRun, 10.0 / 1440), false},
                                      std::pair{SyncAnswer(psStop, 1), false}}) {
    testkit::LogCapture log;
    TSyncStartSource source;
    source.KeyMode = smOffline;
    source.SyncInfo = [a = answer] { return a; };
    source.Now = [] { return SyncTestNow; };
    TSyncStartDlg::Execute(source);
    EXPECT_EQ(log.Text().find("nebyla provedena synchronizace") != std::string::npos, shown) << log.Text();
  }
}

TEST(SyncStart, OnlineDialogShowsTheStateUntilANewRunOrTheUser) {
  // A running synchronisation 10 minutes old: no dialog at all.
  int asked = 0;
  TSyncInfoAnswer answer = SyncAnswer(psRun, 10.0 / 1440);
  TSyncStartSource source;
  source.KeyMode = smOnline;
  source.SyncInfo = [&] {
    ++asked;
    return answer;
  };
  source.Now = [] { return SyncTestNow; };
  QElapsedTimer clock;
  clock.start();
  TSyncStartDlg::Execute(source);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

  // Two hours old: the dialog shows the state; once a newer run is reported its timer closes it.
  answer = SyncAnswer(psRun, 2.0 / 24, "Synchronizace běží");
  bool seen = false;
  QTimer::singleShot(100, [&] {
    auto* dlg = dynamic_cast<TSyncStartDlg*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    seen = true;
    EXPECT_EQ(dlg->windowTitle(), QString::fromUtf8("Synchronizace"));
    EXPECT_EQ(dlg->StateMsgLbl->text(), QString::fromUtf8("Synchronizace běží"));
    EXPECT_TRUE(dlg->Progress->isVisible());
    EXPECT_EQ(dlg->ShownState, psRun);
    answer = SyncAnswer(psRun, 1.0 / 1440);
  });
  clock.restart();
  TSyncStartDlg::Execute(source);
  EXPECT_TRUE(seen);
  EXPECT_GE(clock.elapsed(), 900);  // closed by a timer step, not at once

  // A failed query: the error state and its message stay until the user goes on.
  answer = SyncAnswer(psError, 3, "Chyba dotazu SyncInfoUpdate");
  answer.Result = sisError;
  seen = false;
  QTimer::singleShot(1300, [&] {
    auto* dlg = dynamic_cast<TSyncStartDlg*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    seen = true;
    EXPECT_EQ(dlg->ShownState, psError);
    EXPECT_EQ(SyncStateImage(dlg->ShownState), 202);
    EXPECT_EQ(dlg->StateMsgLbl->text(), "Chyba dotazu SyncInfoUpdate");
    EXPECT_FALSE(dlg->Progress->isVisible());
    admintest::Click(dlg->InterruptBtn);
  });
  TSyncStartDlg::Execute(source);
  EXPECT_TRUE(seen);
}

}  // namespace
