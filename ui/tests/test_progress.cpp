#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <fstream>

#include "ui/I_MapInterface.h"
#include "ui/R_Msg.h"
#include "ui/R_Progress.h"
#include "ui/T_AplikRes.h"
#include "ui/T_MultiProgressDlg.h"
#include "ui/tests/UiTestUtils.h"

using namespace korvi;
using namespace korvi::test;

namespace {

class TFixedHint : public virtual IToolHintsMgr, public virtual TInterfacedObject {
public:
  void RandomHint(std::string& Text) override { Text = "Mapa\\Vrstvy\\Vrstvu skryjete klepnutím."; }
};

class ProgressTest : public ::testing::Test {
protected:
  void SetUp() override { SetApplicationTitle("Korvi"); }
  void TearDown() override {
    SetSilentMode(false);
    while (ProgressDepth() > 0) {
      // Leave no level behind, whatever a failed test left.
      if (auto* d = ProgressDialog()) d->done(mrOk);
      QTimer::singleShot(0, [] {
        if (auto* d = ProgressDialog()) d->done(mrOk);
      });
      ProgressDone();
    }
  }
  static std::string Percent() { return ProgressDialog()->PercentLbl->text().toStdString(); }
  TTestLog Log{"progress"};
};

TEST_F(ProgressTest, LogLevelCountsAsOneStep) {
  ProgressStart(pmLog, 50, "Protokol");
  ProgressIncrement();
  ProgressDialog()->Refresh(true);
  EXPECT_EQ(Percent(), "100 %");
  EXPECT_EQ(ProgressDialog()->ProgressBar->value(), 0) << "only an innermost pmProgress level moves the bar";
  ProgressDone();
  EXPECT_EQ(ProgressDepth(), 0);
  EXPECT_EQ(ProgressDialog(), nullptr);
}

TEST_F(ProgressTest, NestedLevelsMakeOnePercentage) {
  ProgressStart(pmProgress, 10, "Import");
  EXPECT_TRUE(ProgressDialog()->isVisible());
  EXPECT_EQ(ProgressDialog()->windowModality(), Qt::ApplicationModal);
  ProgressIncrement(3);
  ProgressStart(pmProgress, 10, "Převod");
  for (int i = 0; i < 5; ++i) ProgressIncrement();
  ProgressDialog()->Refresh(true);
  EXPECT_EQ(Percent(), "35 %");
  EXPECT_EQ(ProgressDialog()->ProgressBar->value(), 35);
  EXPECT_EQ(ProgressDialog()->windowTitle().toStdString(), "Import - Převod");
  EXPECT_EQ(ApplicationTitle(), "35 % Import - Převod");
  EXPECT_NE(ProgressDialog()->TimeLbl->text().indexOf(" / "), -1);
  ProgressDone();
  ProgressSetTo(6);
  ProgressDialog()->Refresh(true);
  EXPECT_EQ(Percent(), "60 %");
  ProgressDone();
  EXPECT_EQ(ApplicationTitle(), "Korvi") << "the title comes back";
}

TEST_F(ProgressTest, UnknownTotalShowsAMarqueeAndTheCount) {
  ProgressStart(pmProgress, 0, "Hledání");
  for (int i = 0; i < 1234; ++i) ProgressIncrement();
  ProgressDialog()->Refresh(true);
  EXPECT_EQ(ProgressDialog()->ProgressBar->maximum(), 0);
  EXPECT_EQ(Percent(), "1 234");
  EXPECT_EQ(ApplicationTitle(), "Hledání");
  ProgressDone();
}

TEST_F(ProgressTest, CursorModeNeverShowsItsMessages) {
  bool dialog = false;
  QTimer* watch = WhenModal([&](QWidget* w) {
    dialog = true;
    static_cast<QDialog*>(w)->done(mrOk);
  });
  ProgressStart(pmCursor, 5, "Čekejte");
  EXPECT_EQ(ScreenCursor(), crHourGlass);
  ProgressInfo("zpráva");
  EXPECT_TRUE(ProgressMessagesExist());
  EXPECT_FALSE(ProgressDialog()->isVisible());
  ProgressDone();  // no end state: nothing waits
  QTest::qWait(30);
  delete watch;
  EXPECT_FALSE(dialog);
  EXPECT_EQ(ScreenCursor(), crDefault);
  EXPECT_EQ(ProgressDialog(), nullptr);
}

TEST_F(ProgressTest, UnbalancedDoneShowsTheError) {
  TSilentModeScope silent(false);
  std::string caption;
  WhenModal([&](QWidget* w) {
    caption = w->windowTitle().toStdString();
    QTest::keyClick(w, Qt::Key_Escape);
  });
  ProgressDone();
  EXPECT_EQ(ProgressDepth(), 0);
  EXPECT_EQ(caption, "  Korvi - Chyba");
  EXPECT_NE(Log.Text().find("ERR: ProgressDone: Pokus o uvolnění neinicializovaného průběhu!"), std::string::npos);
}

TEST_F(ProgressTest, EndStateWaitsWhileMessagesAreRead) {
  ProgressStart(pmProgress, 2, "Kontrola");
  ProgressError("Chybí <b>soubor</b>");
  ProgressWarning("Varování");
  ProgressMessage(" ");
  auto* dlg = ProgressDialog();
  EXPECT_EQ(dlg->MessagesCount(), 3);
  EXPECT_EQ(dlg->Messages()[0].second, "<icon=157> Chybí <b>soubor</b>");
  EXPECT_EQ(dlg->Messages()[1].second, "<icon=491> Varování");
  bool reportShown = false, interruptHidden = false, saveShown = false;
  WhenModal([&](QWidget* w) {
    auto* d = qobject_cast<TMultiProgressDlg*>(w);
    if (!d) return;
    reportShown = d->ReportBtn->isVisible();
    saveShown = d->sbtSave->isVisible();
    interruptHidden = !d->InterruptBtn->isVisible();
    QTest::keyClick(w, Qt::Key_Escape);  // presses "Zavřít" now
  });
  ProgressDone();
  EXPECT_TRUE(reportShown);
  EXPECT_TRUE(saveShown);
  EXPECT_TRUE(interruptHidden);
  EXPECT_EQ(ProgressDepth(), 0);
}

TEST_F(ProgressTest, InterruptAsksTheTerminateMessage) {
  for (bool yes : {false, true}) {
    ProgressStart(pmProgress, 10, "Export", "Chcete skutečně přerušit průběh?");
    std::string question;
    WhenDialog<TAniDialog>([&](TAniDialog* a) {
      question = a->windowTitle().toStdString();
      QTest::keyClick(a, yes ? Qt::Key_A : Qt::Key_N);
    });
    QTimer::singleShot(20, [] { QTest::keyClick(ProgressDialog(), Qt::Key_Escape); });  // Esc presses "Přerušit"
    // The question and its answer come inside the timer's call, however late it fires.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !question.empty(); }, 30000));
    // While a progress runs the application's title is the progress's.
    EXPECT_EQ(question, "  0 % Export - Potvrzení");
    EXPECT_EQ(ProgressInterrupted(), yes);
    ProgressDone();
  }
  // The flag lasts until the next outermost start.
  EXPECT_TRUE(ProgressInterrupted());
  ProgressStart(pmNone, 1, "");
  EXPECT_FALSE(ProgressInterrupted());
  ProgressStop();
  EXPECT_TRUE(ProgressInterrupted());
  ProgressDone();
  EXPECT_FALSE(ProgressInterrupted()) << "the stop flag is cleared when a level ends";
}

TEST_F(ProgressTest, CollisionAnswersForAllAreRemembered) {
  ProgressStart(pmProgress, 3, "Kopírování");
  int asked = 0;
  auto answerWith = [&](const char* caption) {
    WhenDialog<TCollisionDlg>([&asked, caption](TCollisionDlg* w) {
      ++asked;
      for (auto* b : w->findChildren<QPushButton*>())
        if (b->text() == QString::fromUtf8(caption)) QTest::mouseClick(b, Qt::LeftButton);
    });
  };
  const auto all = AllCollisionSolutions;
  answerWith("Přeskočit");
  EXPECT_EQ(ProgressCollision("Kolize", "T", "x", all, {}, gcsRequest), csSkip);
  answerWith("Přeskočit vše");
  EXPECT_EQ(ProgressCollision("Kolize", "T", "x", all, {}, gcsRequest), csSkip);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(ProgressCollision("kolize", "T", "y", all, {}, gcsRequest), csSkip) << "the caption ignores case";
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(ProgressCollision("Jiná", "T", "x", all, {}, gcsOverwriteAll), csOverwrite);
  EXPECT_EQ(asked, 2);
  ProgressDone();
  // A new progress asks again.
  ProgressStart(pmProgress, 3, "Kopírování");
  answerWith("Přepsat");
  EXPECT_EQ(ProgressCollision("Kolize", "T", "x", all, {}, gcsRequest), csOverwrite);
  EXPECT_EQ(asked, 3);
  ProgressDone();
}

TEST_F(ProgressTest, SingleItemHidesTheAllAnswers) {
  ProgressStart(pmProgress, 1, "Jeden");
  bool allVisible = true;
  WhenDialog<TCollisionDlg>([&](TCollisionDlg* d) {
    allVisible = d->OverwriteAllBtn->isVisible();
    QTest::mouseClick(d->OverwriteBtn, Qt::LeftButton);
  });
  EXPECT_EQ(ProgressCollision("K", "T", "x", AllCollisionSolutions, {}, gcsRequest), csOverwrite);
  EXPECT_FALSE(allVisible);
  ProgressDone();
}

TEST_F(ProgressTest, QuestionsAreAskedOncePerKey) {
  int asked = 0;
  auto yes = [&] {
    WhenDialog<TAniDialog>([&](TAniDialog* w) {
      ++asked;
      QTest::keyClick(w, Qt::Key_A);
    });
  };
  yes();
  EXPECT_TRUE(ProgressQuestion("k", "Pokračovat?"));  // no progress: asked every time
  yes();
  EXPECT_TRUE(ProgressQuestion("k", "Pokračovat?"));
  EXPECT_EQ(asked, 2);
  ProgressStart(pmProgress, 2, "P");
  yes();
  EXPECT_TRUE(ProgressQuestion("k", "Pokračovat?"));
  EXPECT_TRUE(ProgressQuestion("K", "Pokračovat?"));
  EXPECT_EQ(asked, 3);
  ProgressDone();
}

TEST_F(ProgressTest, SilentModeMakesEverythingANoOp) {
  TSilentModeScope silent;
  ProgressStart(pmProgress, 10, "Tichý");
  EXPECT_EQ(ProgressDepth(), 0);
  EXPECT_EQ(ProgressDialog(), nullptr);
  ProgressIncrement();
  ProgressError("nic");
  EXPECT_FALSE(ProgressQuestion("q", "?"));
  EXPECT_FALSE(ProgressConfirm("q", "?"));
  EXPECT_EQ(ProgressCollision("K", "T", "x", AllCollisionSolutions, {}, gcsRequest), csAbort);
  ProgressDone();
  EXPECT_EQ(Log.Text().find("ProgressDone"), std::string::npos);
}

TEST_F(ProgressTest, MessagesWithoutAProgressAreBoxes) {
  std::string caption;
  WhenModal([&](QWidget* w) {
    caption = w->windowTitle().toStdString();
    QTest::keyClick(w, Qt::Key_Return);
  });
  ProgressWarning("Samotné varování");
  EXPECT_EQ(caption, "  Korvi - Varování");
  // Inside a level without the dialog the message is dropped.
  ProgressStart(pmNone, 1, "");
  ProgressError("zahozeno");
  ProgressDone();
  EXPECT_EQ(Log.Text().find("zahozeno"), std::string::npos);
}

TEST_F(ProgressTest, TipIsReplacedByTheFirstMessage) {
  SetToolHintsMgr(MakeRef<TFixedHint>());
  ProgressStart(pmProgress, 1, "Tip");
  auto* d = ProgressDialog();
  ASSERT_EQ(d->MessagesCount(), 1);
  EXPECT_EQ(d->Messages()[0].second, "<b>Mapa - Vrstvy</b><br>Vrstvu skryjete klepnutím.");
  EXPECT_FALSE(ProgressMessagesExist());
  ProgressMessage("první");
  EXPECT_EQ(d->MessagesCount(), 1);
  EXPECT_EQ(d->Messages()[0].second, "první");
  SetToolHintsMgr(nullptr);
  WhenModal([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
  ProgressDone();
}

TEST_F(ProgressTest, MessageListGrowsAndScrolls) {
  ProgressStart(pmProgress, 1, "Seznam");
  auto* d = ProgressDialog();
  for (int i = 0; i < 40; ++i) ProgressMessage("Zpráva číslo " + std::to_string(i));
  d->Refresh(true);
  ASSERT_EQ(d->MessagesCount(), 40);
  for (int i = 1; i < 40; ++i) EXPECT_GT(d->Messages()[i].first, d->Messages()[i - 1].first);
  EXPECT_EQ(d->Messages()[0].first, 20) << "one line measured from 20";
  EXPECT_TRUE(d->ScrollBar->isVisible());
  EXPECT_EQ(d->ScrollBar->value(), d->ScrollBar->maximum());
  EXPECT_EQ(d->ScrollBar->maximum(), d->Messages().back().first - d->Paint->height());
  WhenModal([](QWidget* w) { QTest::keyClick(w, Qt::Key_Return); });
  ProgressDone();
}

TEST_F(ProgressTest, ReportAndPdfOfTheMessages) {
  CreateAplikRes();
  ProgressStart(pmProgress, 1, "Kontrola <dat>");
  ProgressError("Soubor <script>alert(1)</script> & <b>tučně</b>");
  ProgressMessage(" ");
  ProgressInfo("Hotovo");
  auto* d = ProgressDialog();
  std::vector<std::pair<std::string, int>> icons;
  auto lines = d->ReportLines(&icons);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "<h1>Kontrola &lt;dat&gt;</h1>");
  EXPECT_EQ(lines[1], "<p><img src=\"Icon157.png\"> Soubor alert(1) &amp; <b>tučně</b></p>");
  EXPECT_EQ(lines[2], "<p>&nbsp;</p>");
  EXPECT_EQ(lines[3], "<p><img src=\"Icon40.png\"> Hotovo</p>");
  ASSERT_EQ(icons.size(), 2u);
  EXPECT_EQ(icons[0], (std::pair<std::string, int>("Icon157.png", 157)));

  for (int i = 0; i < 120; ++i) ProgressMessage("Řádek " + std::to_string(i) + " s <b>tučným</b> textem");
  const std::string pdf = std::filesystem::temp_directory_path() / ("korvi-progress-" + std::to_string(::getpid()) + ".pdf");
  ASSERT_TRUE(d->SaveToPdf(pdf));
  std::ifstream in(pdf, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(bytes.substr(0, 4), "%PDF");
  std::size_t pages = 0;
  for (std::size_t p = bytes.find("/Type /Page\n"); p != std::string::npos; p = bytes.find("/Type /Page\n", p + 1)) ++pages;
  EXPECT_GE(pages, 2u) << "a long list goes over more pages";
  std::filesystem::remove(pdf);
  WhenModal([](QWidget* w) { QTest::keyClick(w, Qt::Key_Return); });
  ProgressDone();
  FreeAplikRes();
}

}  // namespace
