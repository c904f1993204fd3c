// The process-control manager: layer records and their times, the counts, the abort flag's life,
// the global "process running" flag, how often the display is refreshed and the timing table.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <chrono>

#include <thread>

#include "base/R_GlobalFlags.h"
#include "shell/managers/M_ProcessControl.h"
#include "ui/T_HtmlReport.h"

namespace korvi {
namespace {

Ref<TProcessControlMgr> NewProcessControl(int* Refreshes = nullptr) {
  Ref<TProcessControlMgr> p = MakeRef<TProcessControlMgr>();
  p->OnRefreshDisplay = [Refreshes] {
    if (Refreshes) ++*Refreshes;
  };
  return p;
}

std::string ReportText(const TProcessControlMgr& P) {
  THtmlReport r("Časový průběh");
  P.InfoReport(r);
  std::string s;
  for (const auto& l : r.Body()) s += l + "\n";
  return s;
}

TEST(ProcessControl, LayersAreRecordedWithTheirCountsAndTimes) {
  Ref<TProcessControlMgr> p = NewProcessControl();
  p->Start("Kreslení - okno č. 1");
  EXPECT_TRUE(TestGlobalFlag(gfProcessRunning)) << "the kernel's idle commands see the run";
  p->StartLayer("A");
  p->Increment(5);
  EXPECT_EQ(p->ActiveLayerName(), "A");
  EXPECT_EQ(p->LayerCount(), 5);
  std::this_thread::sleep_for(std::chrono::milliseconds(3));
  p->StartLayer("B");
  p->Increment(2);
  p->Increment(3);
  p->Stop();
  EXPECT_FALSE(TestGlobalFlag(gfProcessRunning));
  ASSERT_EQ(p->Layers().size(), 2u);
  EXPECT_EQ(p->Layers()[0].Name, "A");
  EXPECT_EQ(p->Layers()[0].Count, 5);
  EXPECT_GE(p->Layers()[0].Time, 0.003);
  EXPECT_EQ(p->Layers()[1].Count, 5);
  EXPECT_EQ(p->TotalCount(), 10);
  EXPECT_DOUBLE_EQ(p->TotalTime(), p->Layers()[0].Time + p->Layers()[1].Time);
  EXPECT_EQ(p->ActiveLayerName(), "");
  EXPECT_EQ(p->Title(), "Kreslení - okno č. 1");
}

TEST(ProcessControl, NothingIsCountedOutsideARunOrBeforeALayer) {
  Ref<TProcessControlMgr> p = NewProcessControl();
  p->StartLayer("A");
  p->Increment(3);
  EXPECT_EQ(p->LayerCount(), 0);
  EXPECT_EQ(p->ActiveLayerName(), "");
  p->Start("Vyhledat text");
  p->Increment(4);  // no layer started: counted, but no record comes of it
  p->Stop();
  EXPECT_TRUE(p->Layers().empty()) << "a stop without a started layer appends no record";
  // A second start drops the records of the first run.
  p->Start("X");
  p->StartLayer("A");
  p->Stop();
  p->Start("Y");
  EXPECT_TRUE(p->Layers().empty());
  p->Stop();
}

TEST(ProcessControl, AbortReadsOnlyInsideARunAndTheTableRemembersIt) {
  Ref<TProcessControlMgr> p = NewProcessControl();
  p->SetAbort(true);
  EXPECT_FALSE(p->Abort()) << "no run";
  p->Start("Kreslení - okno č. 2");
  EXPECT_FALSE(p->Abort()) << "a start forgets an old request";
  p->StartLayer("Parcely");
  p->Increment(7);
  p->SetAbort(true);
  EXPECT_TRUE(p->Abort());
  p->Stop();
  EXPECT_FALSE(p->Abort());
  EXPECT_NE(ReportText(*p).find("<p><b>Přerušeno uživatelem!</b></p>"), std::string::npos);
  p->Start("Kreslení - okno č. 2");
  p->Stop();
  EXPECT_EQ(ReportText(*p).find("Přerušeno"), std::string::npos);
}

TEST(ProcessControl, TheUpdateCallbackCanAbort) {
  Ref<TProcessControlMgr> p = NewProcessControl();
  int calls = 0;
  p->SetOnUpdate([&](bool& Abort) {
    ++calls;
    Abort = true;
  });
  p->Start("Identifikace - okno č. 1");
  p->StartLayer("A");  // the first update of the run is due at once
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(p->Abort());
  p->Stop();
}

TEST(ProcessControl, DisplayIsRefreshedAtMostEveryTenthOfASecondButStopForcesIt) {
  int refreshes = 0;
  Ref<TProcessControlMgr> p = NewProcessControl(&refreshes);
  // The increments' updates are bounded by the time the test saw them take from before the
  // layer's start: none within a tenth of a second, at most one per tenth on a loaded machine
  // that stretched the loop.
  const auto started = std::chrono::steady_clock::now();
  p->Start("Kreslení - okno č. 1");
  p->StartLayer("A");
  const int first = refreshes;
  EXPECT_EQ(first, 1);
  for (int i = 0; i < 10000; ++i) p->Increment(1);
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_LE(refreshes - first, took / TProcessControlMgr::RefreshInterval)
      << "increments close together make no update (" << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
      << " ms)";
  const int beforePause = refreshes;
  std::this_thread::sleep_for(TProcessControlMgr::RefreshInterval + std::chrono::milliseconds(20));
  p->Increment(1);
  EXPECT_EQ(refreshes, beforePause + 1);
  p->Stop();
  EXPECT_EQ(refreshes, beforePause + 2) << "the stop is always shown";
  EXPECT_EQ(p->Layers()[0].Count, 10001);
}

// A caller that processes the messages itself (the map window does before it draws) makes the
// run's display update: the progress window shows the run, and the first layer, started at once,
// does not process them again inside the drawing.
TEST(ProcessControl, AnUpdateTheCallerMakesPostponesTheNextOne) {
  int refreshes = 0;
  Ref<TProcessControlMgr> p = NewProcessControl(&refreshes);
  int shown = 0;
  p->SetOnUpdate([&](bool&) { ++shown; });
  p->Start("Kreslení - okno č. 1");
  p->DisplayUpdating();
  EXPECT_EQ(shown, 1) << "the progress shows the run";
  EXPECT_EQ(refreshes, 0) << "the caller processes the messages";
  p->StartLayer("A");
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(refreshes, 0);
  std::this_thread::sleep_for(TProcessControlMgr::RefreshInterval + std::chrono::milliseconds(20));
  p->StartLayer("B");
  EXPECT_EQ(shown, 2) << "a layer after the interval shows itself";
  EXPECT_EQ(refreshes, 1);
  p->Stop();
  EXPECT_EQ(refreshes, 2);
}

TEST(ProcessControl, TimingTableListsLayersThatDidSomethingAndEncodesNames) {
  Ref<TProcessControlMgr> p = NewProcessControl();
  p->Start("Tisk - okno č. 1");
  p->StartLayer("Stromy <GRF>");
  p->Increment(1234);
  p->StartLayer("Prázdná");  // no objects and (almost) no time: not listed, but counted
  p->Stop();
  ASSERT_EQ(p->Layers().size(), 2u);
  const std::string t = ReportText(*p);
  EXPECT_NE(t.find("<h1>Tisk - okno č. 1</h1>\n<table align=\"center\">\n"
                   "<tr><th>Vrstva</th><th>počet objektů</th><th>čas [sec]</th></tr>\n"
                   "<tr>\n<td>Stromy &lt;GRF&gt;</td>\n<td align=\"right\">1234</td>\n"),
            std::string::npos)
      << t;
  if (p->Layers()[1].Time <= 0.0005) {
    EXPECT_EQ(t.find("Prázdná"), std::string::npos);
  }
  EXPECT_NE(t.find("<th align=\"left\">Celkem</th>\n<th align=\"right\">1234</th>\n"), std::string::npos);
  EXPECT_EQ(t.find("Přerušeno"), std::string::npos);
}

TEST(ProcessControl, TimesAreWrittenWithAtMostThreeDecimals) {
  const std::vector<std::pair<double, std::string>> cases{
      {0, "0"}, {0.0004, "0"}, {0.25, "0,25"}, {1.23456, "1,235"}, {1234.5, "1 234,5"}};
  for (const auto& [t, text] : cases) EXPECT_EQ(ProcessTimeText(t), text) << t;
}

}  // namespace
}  // namespace korvi

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QTimer>

#include "shell/managers/Tw_ProcessControl.h"

namespace korvi {
namespace {

TEST(ProcessControlWindow, ShowsTheRunAndItsAbortArrivesWhileALayerIsDrawn) {
  QMainWindow main;
  Ref<TProcessControlMgr> p = MakeRef<TProcessControlMgr>();
  auto* tw = new TTwProcessControl(&main, p);
  tw->Init();
  tw->SetProperties();
  ConnectProcessControlWindow(*p, tw);
  EXPECT_TRUE(tw->A_ProcessInfo()->isEnabled());
  EXPECT_FALSE(tw->A_ProcessAbort()->isEnabled());
  EXPECT_EQ(tw->A_ProcessAbort()->shortcut(), QKeySequence(Qt::Key_Escape));
  p->Start("Kreslení - okno č. 1");
  p->StartLayer("Stromy");
  EXPECT_FALSE(tw->Progress()->isHidden());
  EXPECT_EQ(tw->Text()->text(), QString::fromUtf8("Stromy 0"));
  EXPECT_TRUE(tw->A_ProcessAbort()->isEnabled());
  // The user's abort waits in the event queue; a slow layer's drawing lets it in at a display
  // update and stops at its next test of Abort.
  QTimer::singleShot(0, tw->A_ProcessAbort(), &QAction::trigger);
  int drawn = 0;
  QElapsedTimer t;
  t.start();
  while (!p->Abort() && t.elapsed() < 60000) {  // the minute bounds a hang only
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    p->Increment(1);
    ++drawn;
  }
  EXPECT_TRUE(p->Abort());
  p->StartLayer("Parcely");
  p->Stop();
  EXPECT_TRUE(tw->Progress()->isHidden());
  EXPECT_TRUE(tw->Text()->text().startsWith(QString::fromUtf8("Kreslení - okno č. 1 - ")));
  EXPECT_TRUE(tw->Text()->text().endsWith(" s"));
  ASSERT_EQ(p->Layers().size(), 2u);
  EXPECT_EQ(p->Layers()[0].Count, drawn);
  EXPECT_TRUE(tw->A_ProcessInfo()->isEnabled());
}

}  // namespace
}  // namespace korvi
