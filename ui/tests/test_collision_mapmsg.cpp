#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "ui/I_MapInterface.h"
#include "ui/R_MapMsg.h"
#include "ui/R_Msg.h"
#include "ui/T_CollisionDlg.h"
#include "ui/tests/UiTestUtils.h"

using namespace korvi;
using namespace korvi::test;

namespace {

struct TCollisionLook {
  bool Seen = false;
  int Height = 0;
  int PanelWidth = 0;
  std::map<std::string, QRect> Visible;  // visible buttons by caption
  std::map<std::string, bool> Enabled;
  bool TableNameVisible = false;
  std::string TableName, Info, Caption;
};

TCollisionLook LookAt(QWidget* w) {
  TCollisionLook l;
  auto* d = qobject_cast<TCollisionDlg*>(w);
  if (!d) return l;
  l.Seen = true;
  l.Height = d->height();
  l.PanelWidth = d->pnlButtons->width();
  for (QPushButton* b : {d->OverwriteBtn, d->SkipBtn, d->InsertBtn, d->OverwriteAllBtn, d->SkipAllBtn, d->InsertAllBtn,
                         d->AbortBtn}) {
    if (b->isVisible()) l.Visible[b->text().toStdString()] = b->geometry();
    l.Enabled[b->text().toStdString()] = b->isEnabled();
  }
  l.TableNameVisible = d->memTableName->isVisible();
  l.TableName = d->memTableName->text().toStdString();
  l.Info = d->memInfo->toPlainText().toStdString();
  l.Caption = d->windowTitle().toStdString();
  return l;
}

QPushButton* ButtonOf(QWidget* w, const char* caption) {
  for (auto* b : w->findChildren<QPushButton*>())
    if (b->text() == QString::fromUtf8(caption)) return b;
  return nullptr;
}

TEST(CollisionDlg, OverwriteOnlyTakesTheRightColumnWithoutTheAllRow) {
  TCollisionLook single, withAll;
  WhenModal([&](QWidget* w) {
    single = LookAt(w);
    w->close();
  });
  EXPECT_EQ(TCollisionDlg::Execute("Kolize", "STROMY", CollisionBit(csOverwrite) | CollisionBit(csAbort), "Záznam existuje"),
            csNone)
      << "the close button gives csNone";
  WhenModal([&](QWidget* w) {
    withAll = LookAt(w);
    w->close();
  });
  TCollisionDlg::Execute("Kolize", "STROMY",
                         CollisionBit(csOverwrite) | CollisionBit(csOverwriteAll) | CollisionBit(csAbort), "x");
  ASSERT_TRUE(single.Seen);
  EXPECT_EQ(single.Caption, "Kolize");
  EXPECT_EQ(single.TableName, "Soubor: STROMY");
  EXPECT_EQ(single.Info, "Záznam existuje");
  EXPECT_EQ(single.Visible.size(), 2u);  // "Přepsat" and "Přerušit"
  ASSERT_TRUE(single.Visible.count("Přepsat"));
  EXPECT_EQ(single.Visible["Přepsat"].x(), single.PanelWidth - 120);
  EXPECT_EQ(single.Visible["Přepsat"].width(), 115);
  EXPECT_EQ(single.Visible["Přerušit"].x(), single.PanelWidth - 120);
  EXPECT_FALSE(single.Visible.count("Přepsat vše"));
  EXPECT_EQ(withAll.Height - single.Height, 25);
  EXPECT_TRUE(withAll.Visible.count("Přepsat vše"));
}

TEST(CollisionDlg, ColumnsFromTheRightAndCustomCaptions) {
  TCollisionLook l;
  WhenModal([&](QWidget* w) {
    l = LookAt(w);
    QTest::mouseClick(ButtonOf(w, "Nahradit vše"), Qt::LeftButton);
  });
  const auto result = TCollisionDlg::Execute("Kolize", "", {"Nahradit", "Vynechat", "Nový", "nepoužito"},
                                             AllCollisionSolutions & ~CollisionBit(csSkipAll), "Text");
  EXPECT_EQ(result, csOverwriteAll);
  EXPECT_FALSE(l.TableNameVisible);
  EXPECT_EQ(l.Visible["Nový"].x(), l.PanelWidth - 120);
  EXPECT_EQ(l.Visible["Vynechat"].x(), l.PanelWidth - 240);
  EXPECT_EQ(l.Visible["Nahradit"].x(), l.PanelWidth - 360);
  EXPECT_EQ(l.Visible["Nahradit vše"].x(), l.PanelWidth - 360);
  EXPECT_TRUE(l.Visible.count("Vynechat vše")) << "shown in its column, but disabled";
  EXPECT_FALSE(l.Enabled["Vynechat vše"]);

  // A hidden column lets the next one move right.
  WhenModal([&](QWidget* w) {
    l = LookAt(w);
    QTest::mouseClick(ButtonOf(w, "Přeskočit"), Qt::LeftButton);
  });
  EXPECT_EQ(TCollisionDlg::Execute("Kolize", "T", CollisionBit(csSkip) | CollisionBit(csOverwrite), "x"), csSkip);
  EXPECT_EQ(l.Visible["Přeskočit"].x(), l.PanelWidth - 120);
  EXPECT_EQ(l.Visible["Přepsat"].x(), l.PanelWidth - 240);
  EXPECT_FALSE(l.Enabled["Přerušit"]);
}

TEST(CollisionDlg, TableNameTakesItsHeight) {
  TCollisionLook with, without;
  WhenModal([&](QWidget* w) {
    with = LookAt(w);
    w->close();
  });
  TCollisionDlg::Execute("K", "T", CollisionBit(csAbort), "x");
  WhenModal([&](QWidget* w) {
    without = LookAt(w);
    QTest::mouseClick(ButtonOf(w, "Přerušit"), Qt::LeftButton);
  });
  EXPECT_EQ(TCollisionDlg::Execute("K", "", CollisionBit(csAbort), "x"), csAbort);
  EXPECT_EQ(with.Height - without.Height, 22 + 5);
}

class MapMsgTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetApplicationTitle("Korvi");
    Store = MakeRef<TMemCfgStorage>();
    auto reg = MakeRef<TMapInterfaceSlots>();
    reg->SetCfg(MakeRef<TCfgMgr>(Ref<IMapCfgStorage>(Store)));
    SetMapInterface(reg);
  }
  void TearDown() override {
    SetMapInterface(nullptr);
    SetSilentMode(false);
  }
  // Answers the next message dialog: ticks the box when asked, then presses Ok/Ano or Ne.
  void Answer(bool Tick, bool Yes, bool* Shown = nullptr, std::string* Caption = nullptr) {
    WhenModal([=](QWidget* w) {
      auto* d = qobject_cast<TAniDialog*>(w);
      if (!d) return;
      if (Shown) *Shown = d->chbShowNext->isVisible();
      if (Caption) *Caption = d->windowTitle().toStdString();
      if (Tick) d->chbShowNext->setChecked(true);
      QTest::mouseClick(Yes ? d->OKBtn : d->CancelBtn, Qt::LeftButton);
    });
  }
  bool NoDialogDuring(const std::function<void()>& Call) {
    bool dialog = false;
    QTimer* watch = WhenModal([&](QWidget* w) {
      dialog = true;
      static_cast<QDialog*>(w)->reject();
    });
    Call();
    QTest::qWait(30);
    delete watch;
    return !dialog;
  }
  TTestLog Log{"mapmsg"};
  Ref<TMemCfgStorage> Store;
};

TEST_F(MapMsgTest, SilencedWarningIsLoggedButNotShown) {
  bool shown = false;
  std::string caption;
  Answer(true, true, &shown, &caption);
  MapMsgWarning("w.key", "Pozor na <b>vrstvu</b>");
  EXPECT_TRUE(shown);
  EXPECT_EQ(caption, "  Korvi - varování");
  EXPECT_EQ(Store->ReadInteger("MapMessages", "Count", 0), 1);
  EXPECT_EQ(Store->ReadString("MapMessages", "MSG0", ""), "w.key");
  EXPECT_TRUE(NoDialogDuring([] { MapMsgWarning("w.key", "Pozor na <b>vrstvu</b>"); }));
  const std::string log = Log.Text();
  std::size_t first = log.find("WRN: Pozor na <b>vrstvu</b>");
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(log.find("WRN: Pozor na <b>vrstvu</b>", first + 1), std::string::npos);
  // Keys are compared exactly.
  bool other = false;
  Answer(false, true, &other);
  MapMsgWarning("W.KEY", "jiný");
  EXPECT_TRUE(other);
}

TEST_F(MapMsgTest, NoticeAndNotificationCaptionsAndLevels) {
  std::string caption;
  Answer(false, true, nullptr, &caption);
  MapMsgNotice("n", "upozornění text");
  EXPECT_EQ(caption, "  Korvi - upozornění");
  Answer(false, true, nullptr, &caption);
  MapMsgNotification("o", "oznámení text");
  EXPECT_EQ(caption, "  Korvi - oznámení");
  EXPECT_NE(Log.Text().find("INF: upozornění text"), std::string::npos);
  EXPECT_NE(Log.Text().find("INF: oznámení text"), std::string::npos);
  EXPECT_EQ(Store->ReadInteger("MapMessages", "Count", 0), 0);
}

TEST_F(MapMsgTest, ConfirmRemembersOnlyYes) {
  // "Ne" with the box ticked remembers nothing.
  Answer(true, false);
  EXPECT_FALSE(MapMsgConfirm("c", "Smazat?", false));
  EXPECT_EQ(Store->ReadInteger("MapMessages", "Count", 0), 0);
  Answer(true, true);
  EXPECT_TRUE(MapMsgConfirm("c", "Smazat?", false));
  EXPECT_EQ(Store->ReadString("MapMessages", "MSG0", ""), "c");
  EXPECT_EQ(Store->ReadString("MapMessages", "MSG0-value", ""), "True");
  bool answer = false;
  EXPECT_TRUE(NoDialogDuring([&] { answer = MapMsgConfirm("c", "Smazat?", false); }));
  EXPECT_TRUE(answer);
  // An entry whose remembered answer is missing counts as yes.
  Store->WriteInteger("MapMessages", "Count", 2);
  Store->WriteString("MapMessages", "MSG1", "bez hodnoty");
  EXPECT_TRUE(NoDialogDuring([&] { answer = MapMsgConfirm("bez hodnoty", "?", true); }));
  EXPECT_TRUE(answer);
  EXPECT_EQ(Log.Text().find("Smazat"), std::string::npos) << "confirmations are not logged";
}

TEST_F(MapMsgTest, DisableNoWhenCheckedAndClear) {
  bool noEnabled = true;
  WhenModal([&](QWidget* w) {
    auto* d = qobject_cast<TAniDialog*>(w);
    QTest::mouseClick(d->chbShowNext, Qt::LeftButton, {}, QPoint(5, d->chbShowNext->height() / 2));
    noEnabled = d->CancelBtn->isEnabled();
    QTest::mouseClick(d->OKBtn, Qt::LeftButton);
  });
  EXPECT_TRUE(MapMsgConfirm("d", "Pokračovat?", true));
  EXPECT_FALSE(noEnabled);
  MapMsgClear();
  EXPECT_EQ(Store->ReadInteger("MapMessages", "Count", -1), 0);
  bool asked = false;
  Answer(false, false, &asked);
  EXPECT_FALSE(MapMsgConfirm("d", "Pokračovat?", true));
  EXPECT_TRUE(asked) << "after clearing, the question is asked again";
}

TEST_F(MapMsgTest, SilentModeOpensNoDialog) {
  TSilentModeScope silent;
  bool answer = true;
  EXPECT_TRUE(NoDialogDuring([&] {
    MapMsgWarning("s", "tiché varování");
    answer = MapMsgConfirm("s2", "tichý dotaz", false);
  }));
  EXPECT_FALSE(answer);
  EXPECT_NE(Log.Text().find("WRN: tiché varování"), std::string::npos);
  EXPECT_NE(Log.Text().find("Použití dotazu v tichém režimu. Dotaz:\"tichý dotaz\""), std::string::npos);
}

TEST_F(MapMsgTest, WithoutAStoreNothingIsRemembered) {
  SetMapInterface(nullptr);
  Answer(true, true);
  MapMsgWarning("x", "bez úložiště");
  bool asked = false;
  Answer(true, true, &asked);
  MapMsgWarning("x", "bez úložiště");
  EXPECT_TRUE(asked);
}

}  // namespace
