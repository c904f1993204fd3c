#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <fstream>

#include "ui/R_Msg.h"
#include "ui/T_Progress.h"
#include "ui/tests/UiTestUtils.h"

using namespace korvi;
using namespace korvi::test;

namespace {

class TProgressTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetApplicationTitle("Korvi");
    Progress = MakeRef<TProgress>();
    Dlg = Progress->Dialog();
  }
  // Lets the shared 100 ms interval pass, so that the next step refreshes the dialog.
  static void NextRefresh() { QTest::qWait(110); }
  TTestLog Log{"tprogress"};
  Ref<TProgress> Progress;
  TfrmProgress* Dlg = nullptr;
};

TEST_F(TProgressTest, KnownTotalEndsHiddenWithoutLog) {
  Progress->Execute(10, "Import", true);
  EXPECT_TRUE(Dlg->isVisible());
  EXPECT_TRUE(Dlg->Has(psProcessed));
  EXPECT_EQ(Dlg->windowTitle().toStdString(), "Import");
  for (int i = 0; i < 9; ++i) Progress->Increment(1);
  NextRefresh();
  Progress->Increment(1);
  EXPECT_FALSE(Dlg->isVisible());
  EXPECT_FALSE(Dlg->Has(psProcessed));
  EXPECT_EQ(Progress->FetchValue(), 10);
  EXPECT_EQ(Dlg->gmtMeter->value(), 10);
  EXPECT_EQ(ApplicationTitle(), "Korvi");
}

TEST_F(TProgressTest, KnownTotalWithLogStaysOpen) {
  Progress->Execute(3, "Import", true);
  Progress->AddMsgToLog("Záznam 2 vynechán");
  EXPECT_TRUE(Dlg->redLog->isVisible());
  for (int i = 0; i < 3; ++i) Progress->Increment(1);
  EXPECT_TRUE(Dlg->isVisible());
  EXPECT_TRUE(Dlg->sbtClose->isVisible());
  EXPECT_FALSE(Dlg->sbtInterrupt->isVisible());
  EXPECT_FALSE(Progress->LogIsEmpty());
  // Esc now presses "Zavřít".
  QTest::keyClick(Dlg, Qt::Key_Escape);
  EXPECT_FALSE(Dlg->isVisible());
}

TEST_F(TProgressTest, HintShowsCountsAndTitleThePercentage) {
  Progress->Execute(4, "Výpočet", true);
  NextRefresh();
  Progress->Increment(2);
  const std::string hint = Dlg->HintLbl->text().toStdString();
  EXPECT_EQ(hint.rfind("2/4  0:00:0", 0), 0u) << hint;
  EXPECT_EQ(std::count(hint.begin(), hint.end(), ':'), 4) << "elapsed and remaining times: " << hint;
  EXPECT_EQ(ApplicationTitle(), "50 % Výpočet");
  EXPECT_EQ(Dlg->MeterText(), "50 %");
  Progress->Terminate();
}

TEST_F(TProgressTest, ValueAboveTheMaximumIsLogged) {
  Progress->Execute(2, "Malý", true);
  Progress->AddMsgToLog("drží dialog otevřený");
  Progress->Increment(1);
  NextRefresh();
  Progress->Increment(5);
  EXPECT_EQ(Dlg->gmtMeter->value(), 2) << "shown as the maximum";
  EXPECT_NE(Log.Text().find("WRN: Metod: TfrmProgress.Increment, Msg: Value out of range Caption: Malý MaxValue: 2, Value: 6"),
            std::string::npos)
      << Log.Text();
  Progress->Terminate();
}

TEST_F(TProgressTest, MultipleStepsRoundHalvesToEven) {
  Progress->ExecuteMultiple(4, "Převod", true);
  EXPECT_TRUE(Dlg->pnlSubMeter->isVisible());
  Progress->IncrementMutliple(1);
  Progress->IncrementMutliple(1);
  Progress->ExecuteSubProcess(10, "");
  Progress->Increment(4);
  NextRefresh();
  Progress->Increment(1);
  EXPECT_EQ(Dlg->gmtMeter->value(), 62);  // 50 / 4 + 100 / 4 x 2 = 62.5
  EXPECT_EQ(Dlg->gmtSubMeter->value(), 5);
  EXPECT_EQ(ApplicationTitle(), "62 % Převod");
  // With a process caption the meter shows it instead of the percentage.
  Progress->IncrementMutliple(1);
  Progress->ExecuteSubProcess(2, "Čtvrtý krok");
  EXPECT_EQ(Dlg->MeterText(), "Čtvrtý krok");
  Progress->Increment(2);
  EXPECT_TRUE(Dlg->isVisible());
  Progress->IncrementMutliple(1);
  EXPECT_FALSE(Dlg->isVisible()) << "the last sub-process done and all steps counted end the task";
  EXPECT_EQ(Dlg->gmtMeter->value(), 100);
}

TEST_F(TProgressTest, UnknownTotalSwingsEveryHundredSteps) {
  Progress->Execute("Hledání", "", true);
  EXPECT_EQ(Dlg->MeterText(), "0");
  for (int i = 0; i < 99; ++i) Progress->Increment(1);
  NextRefresh();
  Progress->Increment(1);  // the 100th step turns the bar round
  EXPECT_EQ(Dlg->StepIndex(), 0);
  EXPECT_EQ(Dlg->gmtMeter->value(), 100);
  for (int i = 0; i < 29; ++i) Progress->Increment(1);
  NextRefresh();
  Progress->Increment(1);
  EXPECT_EQ(Dlg->gmtMeter->value(), 70) << "running from right to left";
  EXPECT_EQ(Dlg->MeterText(), "130");
  for (int i = 0; i < 70; ++i) Progress->Increment(1);
  for (int i = 0; i < 9; ++i) Progress->Increment(1);
  NextRefresh();
  Progress->Increment(1);
  EXPECT_EQ(Dlg->gmtMeter->value(), 10) << "and left to right again";
  Progress->Terminate();
  EXPECT_FALSE(Dlg->isVisible());
}

TEST_F(TProgressTest, InterruptAsksFirst) {
  for (bool yes : {false, true}) {
    Progress->Execute(10, "Export", true);
    std::string question;
    WhenDialog<TAniDialog>([&](TAniDialog* a) {
      question = a->windowTitle().toStdString();
      QTest::keyClick(a, yes ? Qt::Key_A : Qt::Key_N);
    });
    QTest::mouseClick(Dlg->sbtInterrupt, Qt::LeftButton);
    EXPECT_EQ(Progress->FetchInterrupted(), yes);
    EXPECT_EQ(Dlg->isVisible(), !yes);
    EXPECT_EQ(Progress->FetchTerminateMsg(), "Chcete skutečně přerušit průběh?");
    if (!yes) Progress->Terminate();
  }
  // Without a question the interruption is immediate; Esc presses "Přerušit" while it runs.
  Progress->PutTerminateMsg("");
  Progress->Execute(10, "Export", true);
  QTest::keyClick(Dlg, Qt::Key_Escape);
  EXPECT_TRUE(Progress->FetchInterrupted());
}

TEST_F(TProgressTest, LogFormattingReadsColoursBlueGreenRed) {
  Progress->Execute(5, "Log", true);
  Progress->AddMsgToLog("první řádek<br>druhý řádek");
  Progress->AddMsgToLog("<b>Tučně <font color=#0000FF size=12>červeně</font></b> konec");
  QTextDocument* doc = Dlg->redLog->document();
  // Plain text: two lines; a formatted message: a blank line first.
  ASSERT_EQ(doc->blockCount(), 4);
  EXPECT_EQ(doc->findBlockByNumber(0).text().toStdString(), "první řádek");
  EXPECT_EQ(doc->findBlockByNumber(1).text().toStdString(), "druhý řádek");
  EXPECT_EQ(doc->findBlockByNumber(2).text().toStdString(), " ");
  QTextBlock line = doc->findBlockByNumber(3);
  EXPECT_EQ(line.text().toStdString(), "Tučně červeně konec");
  bool sawRed = false;
  for (auto it = line.begin(); !it.atEnd(); ++it) {
    QTextFragment f = it.fragment();
    if (f.text() == "červeně") {
      sawRed = true;
      EXPECT_EQ(f.charFormat().foreground().color(), QColor(255, 0, 0));
      EXPECT_EQ(f.charFormat().fontWeight(), QFont::Bold);
      EXPECT_EQ(f.charFormat().fontPointSize(), 12);
    }
    if (f.text() == " konec") {
      EXPECT_NE(f.charFormat().fontWeight(), QFont::Bold);
      EXPECT_EQ(f.charFormat().foreground().color(), QColor(0, 0, 0));
    }
  }
  EXPECT_TRUE(sawRed);

  const auto dir = std::filesystem::temp_directory_path() / ("korvi-tprogress-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  ASSERT_TRUE(Dlg->SaveLog((dir / "a.rtf").string()));
  ASSERT_TRUE(Dlg->SaveLog((dir / "a.log").string()));
  auto read = [](const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  };
  const std::string rtf = read(dir / "a.rtf");
  EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi\\ansicpg1250", 0), 0u);
  EXPECT_NE(rtf.find("\\red255\\green0\\blue0;"), std::string::npos);
  EXPECT_NE(rtf.find("\\fs24"), std::string::npos);
  EXPECT_NE(rtf.find("\\b "), std::string::npos);
  EXPECT_NE(rtf.find("\\u269?"), std::string::npos) << "č as a Unicode escape";
  EXPECT_EQ(Cp1250ToUtf8(read(dir / "a.log")), "první řádek\r\ndruhý řádek\r\n \r\nTučně červeně konec");
  std::filesystem::remove_all(dir);
  Progress->Terminate();
}

TEST_F(TProgressTest, ShowLogWaitsForClose) {
  Progress->Execute(2, "Log", true);
  Progress->ShowLog();  // nothing to show: returns at once
  Progress->AddMsgToLog("zpráva");
  Progress->Increment(2);
  bool interruptHidden = false;
  QTimer::singleShot(50, [&] {
    interruptHidden = !Dlg->sbtInterrupt->isVisible();
    QTest::mouseClick(Dlg->sbtClose, Qt::LeftButton);
  });
  Progress->ShowLog();
  EXPECT_TRUE(interruptHidden);
  EXPECT_FALSE(Dlg->isVisible());
  EXPECT_FALSE(Dlg->Has(psShowLog));
}

TEST_F(TProgressTest, LogHeightIsKept) {
  auto store = MakeRef<TMemCfgStorage>();
  SetRegistryCfgStorage(store);
  {
    auto p = MakeRef<TProgress>();
    p->Execute(1, "A", true);
    p->AddMsgToLog("x");
    const int withDefault = p->Dialog()->redLog->height();
    EXPECT_GT(withDefault, 150);
    p->Increment(1);  // finishes, the log stays and its height is stored
    EXPECT_EQ(store->ReadInteger("TfrmProgress", "LogHeight", -1), p->Dialog()->redLog->height());
  }
  SetRegistryCfgStorage(nullptr);
}

}  // namespace
