// The titles a progress shows and gives back: the application's and the main window's, which
// differ here ("Korvi" and "Korvi - Park"), so that a progress that gives the main window the
// application's title, or takes another progress's title for the one to give back, is caught.
#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>
#include <memory>

#include "ui/R_Msg.h"
#include "ui/R_Progress.h"
#include "ui/T_MultiProgressDlg.h"
#include "ui/T_Progress.h"
#include "ui/T_xForm.h"
#include "ui/tests/UiTestUtils.h"

using namespace korvi;
using namespace korvi::test;

namespace {

class ProgressTitleTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetApplicationTitle("Korvi");
    FormerMain = MainForm();
    Main = std::make_unique<QWidget>();
    Main->setWindowTitle(QStringLiteral("Korvi - Park"));
    SetMainForm(Main.get());
  }
  void TearDown() override {
    while (ProgressDepth() > 0) ProgressDone();
    SetMainForm(FormerMain);
  }
  // The application's title and the main window's, as "application | main window".
  std::string Titles() const { return ApplicationTitle() + " | " + Main->windowTitle().toStdString(); }
  // Both titles showing one progress title.
  static std::string Both(const std::string& Title) { return Title + " | " + Title; }
  // Lets the shared 100 ms interval pass, so that the next step of a TProgress refreshes it.
  static void NextRefresh() { QTest::qWait(110); }

  const std::string Before = "Korvi | Korvi - Park";
  TTestLog Log{"progress-title"};
  QWidget* FormerMain = nullptr;
  std::unique_ptr<QWidget> Main;
};

TEST_F(ProgressTitleTest, SharedProgressGivesBothTitlesBack) {
  ASSERT_EQ(Titles(), Before);
  ProgressStart(pmProgress, 10, "Import");
  ProgressIncrement(3);
  ProgressStart(pmProgress, 10, "Převod");
  ProgressIncrement(5);
  ProgressDialog()->Refresh(true);
  EXPECT_EQ(Titles(), Both("35 % Import - Převod"));
  ProgressDone();
  ProgressDialog()->Refresh(true);
  EXPECT_EQ(Titles(), Both("30 % Import")) << "the outer level still runs";
  ProgressDone();
  EXPECT_EQ(Titles(), Before);
}

TEST_F(ProgressTitleTest, SelfContainedProgressGivesBothTitlesBack) {
  const Ref<TProgress> progress = MakeRef<TProgress>();
  progress->Execute(4, "Výpočet", true);
  NextRefresh();
  progress->Increment(2);
  EXPECT_EQ(Titles(), Both("50 % Výpočet"));
  // The task ends with its log open, and the next task starts in the same window: the title of
  // the first is no title to give back.
  progress->AddMsgToLog("Záznam 3 vynechán");
  NextRefresh();
  progress->Increment(2);
  ASSERT_TRUE(progress->Dialog()->isVisible()) << "the log stays to be read";
  EXPECT_EQ(Titles(), Both("100 % Výpočet"));
  progress->Execute(2, "Druhý výpočet", true);
  NextRefresh();
  progress->Increment(1);
  EXPECT_EQ(Titles(), Both("50 % Druhý výpočet"));
  progress->Terminate();
  EXPECT_FALSE(progress->Dialog()->isVisible());
  EXPECT_EQ(Titles(), Before);
}

TEST_F(ProgressTitleTest, LogShownWithoutATaskLeavesTheTitles) {
  // A title of the application's record, not the program's name the empty title falls back to.
  SetApplicationTitle("Pasport zeleně");
  const Ref<TProgress> progress = MakeRef<TProgress>();
  progress->AddMsgToLog("Jen protokol");
  WhenModal([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
  progress->ShowLog();
  EXPECT_FALSE(progress->Dialog()->isVisible());
  EXPECT_EQ(Titles(), "Pasport zeleně | Korvi - Park");
}

// A run with its own progress whose steps use the shared one (a table restructured, a file read
// under the hourglass), and the other way round; the inner one may also end last.
TEST_F(ProgressTitleTest, NestedProgressesOfBothKinds) {
  {
    const Ref<TProgress> run = MakeRef<TProgress>();
    run->Execute(4, "Import oblastí údržby", true);
    NextRefresh();
    run->Increment(2);
    ASSERT_EQ(Titles(), Both("50 % Import oblastí údržby"));
    // The hourglass shows no title, and so gives none back.
    ProgressStart(pmCursor, 1, "Čekejte");
    ProgressDone();
    EXPECT_EQ(Titles(), Both("50 % Import oblastí údržby"));
    ProgressStart(pmProgress, 4, "Restrukturalizace tabulky");
    ProgressIncrement(1);
    ProgressDialog()->Refresh(true);
    EXPECT_EQ(Titles(), Both("25 % Restrukturalizace tabulky"));
    ProgressDone();
    EXPECT_EQ(Titles(), Both("50 % Import oblastí údržby"));
    NextRefresh();
    run->Increment(2);
    EXPECT_FALSE(run->Dialog()->isVisible()) << "the run ends without a log";
    EXPECT_EQ(Titles(), Before);
  }
  {
    ProgressStart(pmProgress, 10, "Export");
    ProgressDialog()->Refresh(true);
    ASSERT_EQ(Titles(), Both("0 % Export"));
    const Ref<TProgress> step = MakeRef<TProgress>();
    step->Execute(2, "Převod", true);
    NextRefresh();
    step->Increment(1);
    EXPECT_EQ(Titles(), Both("50 % Převod"));
    // The shared progress ends first: the titles show the one still running.
    ProgressDone();
    EXPECT_EQ(Titles(), Both("50 % Převod"));
    step->Terminate();
    EXPECT_EQ(Titles(), Before);
  }
}

}  // namespace
