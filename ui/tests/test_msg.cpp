#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <thread>

#include "rtl/Format.h"
#include "ui/R_CommLib.h"
#include "ui/R_Msg.h"
#include "ui/T_AplikRes.h"
#include "ui/tests/UiTestUtils.h"

using namespace korvi;
using namespace korvi::test;

namespace {

TAniDialog* AniDialog(QWidget* w) { return qobject_cast<TAniDialog*>(w); }

// Everything a test learns of one dialog.
struct TSeen {
  bool Shown = false;
  std::string Caption;
  std::string OkText, NoText, CancelText;
  bool NoVisible = false, CancelVisible = false, CheckVisible = false;
  TAniDialogType Typ = dtERR;
};

TSeen Look(QWidget* w) {
  TSeen s;
  auto* d = AniDialog(w);
  if (!d) return s;
  s.Shown = true;
  s.Caption = d->windowTitle().toStdString();
  s.OkText = d->OKBtn->text().toStdString();
  s.NoText = d->NoBtn->text().toStdString();
  s.CancelText = d->CancelBtn->text().toStdString();
  s.NoVisible = d->NoBtn->isVisible();
  s.CancelVisible = d->CancelBtn->isVisible();
  s.CheckVisible = d->chbShowNext->isVisible();
  s.Typ = d->Typ();
  return s;
}

class MsgTest : public ::testing::Test {
protected:
  void SetUp() override { SetApplicationTitle("Korvi"); }
  void TearDown() override { SetSilentMode(false); }
  TTestLog Log{"msg"};
};

TEST_F(MsgTest, BoxesShowCaptionAndLogEveryLevel) {
  struct TCase {
    void (*Show)(const std::string&);
    const char* Caption;
    const char* Level;
    TMsgType Type;
  } cases[] = {
      {[](const std::string& t) { MessageError(t); }, "  Korvi - Chyba", "ERR", mtErr},
      {[](const std::string& t) { MessageWarning(t); }, "  Korvi - Varování", "WRN", mtWrn},
      {[](const std::string& t) { MessageInfo(t); }, "  Korvi - Informace", "INF", mtInf},
  };
  for (const auto& c : cases) {
    Log.Clear();
    ResetLogCounters();
    TSeen seen;
    WhenModal([&](QWidget* w) {
      seen = Look(w);
      QTest::keyClick(KeyTarget(w), Qt::Key_Return);
    });
    c.Show("Soubor <b>a.txt</b> nenalezen");
    EXPECT_TRUE(seen.Shown) << c.Caption;
    EXPECT_EQ(seen.Caption, c.Caption);
    EXPECT_EQ(seen.OkText, "OK");
    EXPECT_FALSE(seen.NoVisible);
    EXPECT_FALSE(seen.CancelVisible);
    EXPECT_NE(Log.Text().find(std::string(c.Level) + ": Soubor <b>a.txt</b> nenalezen"), std::string::npos)
        << Log.Text();
    // The line written and the message shown are counted both.
    EXPECT_EQ(LogCounter(c.Type), 2);
  }
}

TEST_F(MsgTest, SilentModeLogsWithoutDialogs) {
  TSilentModeScope silent;
  bool dialog = false;
  QTimer* watch = WhenModal([&](QWidget* w) {
    dialog = true;
    static_cast<QDialog*>(w)->reject();
  });
  MessageError("chyba %s", {std::string("x")});
  MessageWarning("varování");
  MessageInfo("informace");
  EXPECT_FALSE(MessageQuestion("Smazat %s?", {std::string("vše")}));
  bool yes = true;
  EXPECT_FALSE(MessageQuestion("Pokračovat?", yes));
  EXPECT_TRUE(yes) << "the three-way question leaves Yes untouched in silent mode";
  QTest::qWait(50);
  EXPECT_FALSE(dialog);
  delete watch;
  const std::string log = Log.Text();
  EXPECT_NE(log.find("ERR: chyba x"), std::string::npos);
  EXPECT_NE(log.find("WRN: varování"), std::string::npos);
  EXPECT_NE(log.find("INF: informace"), std::string::npos);
  EXPECT_NE(log.find("ERR: Použití dotazu v tichém režimu. Dotaz:\"Smazat vše?\""), std::string::npos);
  EXPECT_NE(log.find("ERR: Použití dotazu v tichém režimu. Dotaz:\"Pokračovat?\""), std::string::npos);
}

TEST_F(MsgTest, SilentModeBelongsToTheThread) {
  SetSilentMode(true);
  bool other = true;
  std::thread([&] { other = SilentMode(); }).join();
  EXPECT_TRUE(SilentMode());
  EXPECT_FALSE(other);
}

TEST_F(MsgTest, ReadyTextIsShownAsItStandsAndFormatOnlyWithArguments) {
  TSilentModeScope silent;  // the log shows what the dialog would
  MessageError("Soubor C:\\data\\100% hotovo.txt");
  MessageWarning("Hodnota %d z %s", {5, std::string("50 %")});
  MessageInfo("Jen %s", {std::string("%d %s %")});
  const std::string log = Log.Text();
  EXPECT_NE(log.find("ERR: Soubor C:\\data\\100% hotovo.txt"), std::string::npos) << log;
  EXPECT_NE(log.find("WRN: Hodnota 5 z 50 %"), std::string::npos) << log;
  EXPECT_NE(log.find("INF: Jen %d %s %"), std::string::npos) << log;
}

TEST_F(MsgTest, EMsgFormatsOnlyWithArgumentsAndShowsAsError) {
  EMsg plain("Chyba 100% jistá");
  EXPECT_EQ(plain.Msg(), "Chyba 100% jistá");
  EXPECT_STREQ(plain.what(), "Chyba 100% jistá");
  EMsg formatted("Soubor %s chybí", {std::string("a%d.txt")});
  EXPECT_EQ(formatted.Msg(), "Soubor a%d.txt chybí");
  try {
    RaiseMsg("Tabulka %s", {std::string("T1")});
    FAIL();
  } catch (const EMsg& e) {
    EXPECT_EQ(e.Msg(), "Tabulka T1");
  }
  TSilentModeScope silent;
  plain.Show();
  EXPECT_NE(Log.Text().find("ERR: Chyba 100% jistá"), std::string::npos);
}

TEST_F(MsgTest, QuestionKeysAndButtons) {
  struct TCase {
    const char* Name;
    std::function<void(QWidget*)> Answer;
    bool Expected;
  } cases[] = {
      {"A", [](QWidget* w) { QTest::keyClick(KeyTarget(w), Qt::Key_A); }, true},
      {"a", [](QWidget* w) { QTest::keyClick(KeyTarget(w), Qt::Key_A, Qt::NoModifier); }, true},
      {"N", [](QWidget* w) { QTest::keyClick(KeyTarget(w), Qt::Key_N); }, false},
      {"Esc", [](QWidget* w) { QTest::keyClick(KeyTarget(w), Qt::Key_Escape); }, false},
      {"Enter", [](QWidget* w) { QTest::keyClick(KeyTarget(w), Qt::Key_Return); }, true},
      {"close button", [](QWidget* w) { w->close(); }, false},
      {"Ano clicked", [](QWidget* w) { QTest::mouseClick(AniDialog(w)->OKBtn, Qt::LeftButton); }, true},
      {"Ne clicked", [](QWidget* w) { QTest::mouseClick(AniDialog(w)->CancelBtn, Qt::LeftButton); }, false},
  };
  for (auto& c : cases) {
    TSeen seen;
    WhenModal([&](QWidget* w) {
      seen = Look(w);
      c.Answer(w);
    });
    EXPECT_EQ(MessageQuestion("Opravdu smazat?"), c.Expected) << c.Name;
    EXPECT_EQ(seen.Caption, "  Korvi - Potvrzení");
    EXPECT_EQ(seen.OkText, "Ano");
    EXPECT_EQ(seen.CancelText, "Ne");
    EXPECT_TRUE(seen.CancelVisible);
    EXPECT_FALSE(seen.NoVisible);
  }
  EXPECT_EQ(Log.Text().find("Opravdu"), std::string::npos) << "a question that was asked is not logged";
}

TEST_F(MsgTest, ThreeWayQuestion) {
  struct TCase {
    const char* Name;
    std::function<void(QWidget*)> Answer;
    bool Result;
    bool Yes;
  } cases[] = {
      {"Ano", [](QWidget* w) { QTest::mouseClick(AniDialog(w)->OKBtn, Qt::LeftButton); }, true, true},
      {"Ne", [](QWidget* w) { QTest::mouseClick(AniDialog(w)->NoBtn, Qt::LeftButton); }, true, false},
      {"Zrušit", [](QWidget* w) { QTest::mouseClick(AniDialog(w)->CancelBtn, Qt::LeftButton); }, false, true},
      {"Esc", [](QWidget* w) { QTest::keyClick(KeyTarget(w), Qt::Key_Escape); }, false, true},
      // Only the two-way question knows the letter keys.
      {"A then Esc", [](QWidget* w) {
         QTest::keyClick(KeyTarget(w), Qt::Key_A);
         QTest::keyClick(KeyTarget(w), Qt::Key_Escape);
       }, false, true},
  };
  for (auto& c : cases) {
    TSeen seen;
    WhenModal([&](QWidget* w) {
      seen = Look(w);
      c.Answer(w);
    });
    bool yes = true;  // unchanged by a cancel
    EXPECT_EQ(MessageQuestion("Ukončit 100% instancí?", yes), c.Result) << c.Name;
    EXPECT_EQ(yes, c.Yes) << c.Name;
    EXPECT_TRUE(seen.NoVisible);
    EXPECT_TRUE(seen.CancelVisible);
    EXPECT_EQ(seen.OkText, "Ano");
    EXPECT_EQ(seen.NoText, "Ne");
    EXPECT_EQ(seen.CancelText, "Zrušit");
  }
}

TEST_F(MsgTest, CountDownShowsEverySecondThenCancels) {
  const int old = TAniDialog::CountDownInterval;
  TAniDialog::CountDownInterval = 60;
  std::vector<std::string> captions;
  QTimer probe;
  QObject::connect(&probe, &QTimer::timeout, [&] {
    if (auto* d = AniDialog(QApplication::activeModalWidget())) {
      std::string t = d->OKBtn->text().toStdString();
      if (captions.empty() || captions.back() != t) captions.push_back(t);
    }
  });
  probe.start(5);
  bool chk = true;
  EXPECT_FALSE(ShowAniDialog(dtINF, maLeft, "", "Konec za chvíli", 3, false, false, chk));
  EXPECT_FALSE(chk);
  TAniDialog::CountDownInterval = old;
  ASSERT_GE(captions.size(), 3u);
  EXPECT_EQ(captions[0], "OK - 3 s");
  EXPECT_EQ(captions[1], "OK - 2 s");
  EXPECT_EQ(captions[2], "OK - 1 s");
}

TEST_F(MsgTest, EmptyMessageShowsNothing) {
  bool dialog = false;
  QTimer* watch = WhenModal([&](QWidget* w) {
    dialog = true;
    static_cast<QDialog*>(w)->reject();
  });
  bool chk = false;
  EXPECT_FALSE(ShowAniDialog(dtERR, maLeft, "x", "", 0, false, false, chk));
  EXPECT_FALSE(MessageQuestion(""));
  MessageError("");
  QTest::qWait(30);
  delete watch;
  EXPECT_FALSE(dialog);
  // The log still receives the (empty) line of the error.
  EXPECT_EQ(LogCounter(mtErr), 2);
}

TEST_F(MsgTest, LayoutOfAShortWordAndOfTheButtons) {
  MapPlatformFonts({"Tahoma", "Verdana"});
  struct TLayout {
    int PaintW = 0, PaintH = 0, YOffset = -1, PaintRight = 0, PaintBottom = 0;
    QRect Ok, No, Cancel, Check;
    int ClientW = 0, ClientH = 0;
  } l;
  auto grab = [&](QWidget* w) {
    auto* d = AniDialog(w);
    l.PaintW = d->PaintBox->width();
    l.PaintH = d->PaintBox->height();
    l.PaintRight = d->PaintBox->geometry().right() + 1;
    l.PaintBottom = d->PaintBox->geometry().bottom() + 1;
    l.YOffset = d->YOffset();
    l.Ok = d->OKBtn->geometry();
    l.No = d->NoBtn->geometry();
    l.Cancel = d->CancelBtn->geometry();
    l.Check = d->chbShowNext->geometry();
    l.ClientW = d->width();
    l.ClientH = d->height();
  };
  WhenModal([&](QWidget* w) {
    grab(w);
    QTest::keyClick(KeyTarget(w), Qt::Key_Escape);
  });
  bool chk = false;
  ShowAniDialog(dtTSQ, maLeft, "", "Ano", 0, true, false, chk);
  EXPECT_EQ(l.PaintW, 270);
  EXPECT_EQ(l.PaintH, 30);
  QFontMetrics fm(QFont(FontInstalled("Verdana") ? "Verdana" : "MS Sans Serif", 8));
  EXPECT_EQ(l.YOffset, (30 - fm.height()) / 2) << "one line is centred vertically";
  // Cancel right-aligned with the text, No 2 pixels left of it, Ok 2 pixels left of No.
  EXPECT_EQ(l.Cancel.right() + 1, l.PaintRight);
  EXPECT_EQ(l.No.right() + 1, l.Cancel.left() - 2);
  EXPECT_EQ(l.Ok.right() + 1, l.No.left() - 2);
  EXPECT_EQ(l.Ok.top(), l.PaintBottom + 5);
  EXPECT_EQ(l.Check.top(), l.Ok.top() + 5);
  EXPECT_EQ(l.ClientW, 48 + 270 + 4);
  EXPECT_EQ(l.ClientH, 8 + 30 + l.Ok.height() + 9);

  // An information box: "OK" takes the cancel button's place.
  WhenModal([&](QWidget* w) {
    grab(w);
    QTest::keyClick(KeyTarget(w), Qt::Key_Escape);
  });
  ShowAniDialog(dtINF, maLeft, "", "Ano", 0, false, false, chk);
  EXPECT_EQ(l.Ok.right() + 1, l.PaintRight);

  // A long text wraps at 600 pixels less the frame around the text.
  std::string longText;
  for (int i = 0; i < 60; ++i) longText += "slovo ";
  WhenModal([&](QWidget* w) {
    grab(w);
    QTest::keyClick(KeyTarget(w), Qt::Key_Escape);
  });
  ShowAniDialog(dtINF, maLeft, "", longText, 0, false, false, chk);
  EXPECT_LE(l.PaintW, 600 - 52);
  EXPECT_GT(l.PaintW, 400);
  EXPECT_GT(l.PaintH, 2 * fm.height());
}

TEST_F(MsgTest, CheckBoxAnswers) {
  struct TCase {
    const char* Name;
    TAniDialogType Typ;
    bool DisableNo;
    bool Tick;
    bool UseOk;  // else cancel (or Esc when the cancel button is disabled)
    bool Result;
    bool Checked;
    bool CancelEnabledAfterTick;
  } cases[] = {
      {"warning ticked", dtWRN, false, true, true, true, true, true},
      {"warning not ticked", dtWRN, false, false, true, true, false, true},
      {"question ticked yes", dtQST, true, true, true, true, true, false},
      {"question ticked, no allowed", dtQST, false, true, false, false, false, true},
  };
  for (const auto& c : cases) {
    bool cancelEnabled = true;
    bool checkShown = false;
    WhenModal([&](QWidget* w) {
      auto* d = AniDialog(w);
      checkShown = d->chbShowNext->isVisible();
      if (c.Tick) QTest::mouseClick(d->chbShowNext, Qt::LeftButton, {}, QPoint(5, d->chbShowNext->height() / 2));
      cancelEnabled = d->CancelBtn->isEnabled();
      if (c.UseOk)
        QTest::mouseClick(d->OKBtn, Qt::LeftButton);
      else
        QTest::mouseClick(d->CancelBtn, Qt::LeftButton);
    });
    bool chk = false;
    EXPECT_EQ(ShowAniDialog(c.Typ, maLeft, "", "Zpráva", 0, true, c.DisableNo, chk), c.Result) << c.Name;
    EXPECT_EQ(chk, c.Checked) << c.Name;
    EXPECT_TRUE(checkShown);
    if (c.Typ == dtQST) {
      EXPECT_EQ(cancelEnabled, c.CancelEnabledAfterTick) << c.Name;
    }
  }
}

TEST_F(MsgTest, AnimationComesFromTheResources) {
  int frames = -1;
  bool hasPicture = false;
  WhenModal([&](QWidget* w) {
    auto* d = AniDialog(w);
    hasPicture = !d->Animation->pixmap().isNull();
    frames = d->Animation->pixmap().width();
    QTest::keyClick(KeyTarget(w), Qt::Key_Escape);
  });
  bool chk = false;
  ShowAniDialog(dtWRN, maLeft, "", "Pozor", 0, false, false, chk);
  EXPECT_TRUE(hasPicture);
  EXPECT_EQ(frames, 32);
}

TEST_F(MsgTest, HtmlToLogText) {
  struct TCase {
    const char* In;
    const char* Out;
  } cases[] = {
      {"a<br>b\r<b>c</b>", "a; b; c"},
      {"a<BR>b<Br/>c", "a; b; c"},
      {"<font color=clNavy>x</font> y", "x y"},
      {"a > b <i>c</i>", "a > b <i>c</i>"},  // a ">" before the first "<" ends the stripping
      {"a < b", "a < b"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(HtmlToLogText(c.In), c.Out) << c.In;
}

TEST_F(MsgTest, DatabaseErrorBoxes) {
  TSilentModeScope silent;
  MessageJivOpenError("číselník", "DB1", "C:\\a<b>.nx3", "Tabulka neexistuje 100%");
  MessageJivTableError("DB1", "T<1>", "chyba");
  const std::string log = Log.Text();
  EXPECT_NE(log.find("ERR: <B>Nepodařilo se otevřít číselník ...</B><BR>Databáze: <I>DB1</I><BR>Soubor: "
                     "<I><PlainText>C:\\a<b>.nx3</PlainText></I><BR>Popis chyby: <I>Tabulka neexistuje 100%</I>"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("ERR: <B>Nepodařilo se otevřít soubor</B><BR>Databáze: <I>DB1</I><BR>Tabulka: <I>T<1></I>"
                     "<BR>Popis chyby: <I>chyba</I>"),
            std::string::npos);
}

}  // namespace

namespace {

TEST_F(MsgTest, OtherThreadsLogWithoutDialogs) {
  bool dialog = false;
  QTimer* watch = WhenModal([&](QWidget* w) {
    dialog = true;
    static_cast<QDialog*>(w)->reject();
  });
  bool answer = true;
  std::thread([&] {
    MessageWarning("z vlákna");
    answer = MessageQuestion("z vlákna?");
  }).join();
  QTest::qWait(30);
  delete watch;
  EXPECT_FALSE(dialog);
  EXPECT_FALSE(answer);
  EXPECT_NE(Log.Text().find("WRN: z vlákna"), std::string::npos);
}

}  // namespace
