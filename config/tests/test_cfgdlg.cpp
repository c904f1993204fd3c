// The user configuration dialog and the file settings dialog driven offscreen with real key and
// mouse events: several users, standard and factory values, only changed items written.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QTimer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>

#include "config/Ed_CfgDlg.h"
#include "config/Fr_CfgUni.h"
#include "config/tests/CfgTestKit.h"
#include "ui/R_Msg.h"
#include "ui/crValueState.h"

using namespace korvi;
using namespace korvi::cfgtest;

namespace {

// A manager with a universal page "Modes\Test" and a sub-page "Modes\Test\Deep".
class TPageOwner : public TParticipantDouble {
public:
  void RegisterConfiguration(const Ref<ICfgReg>& Reg, const std::string&, const std::string&) override {
    Reg->RegisterFrame("Modes\\Test", "Režimy\\Zkouška", "Zkouška", [](ICfgUniFrame* F) {
      F->Check(0, 0, "A", "Přepínač A", "", true);
      F->Numeric(1, 0, "N", "Počet", "", 0, 100, 1, 60, "ks", 5);
      F->ScaleRange(2, 0, "R", "Měřítka", "", {0, 0});
      F->WindowCheck(3, 0, "W", "Okna", "", true);
      F->WindowCheck(3, 1, "W2", "Okna 2", "", false);
    });
    Reg->RegisterFrame("Modes\\Test\\Deep", "Režimy\\Zkouška\\Hloubka", "Hloubka", [](ICfgUniFrame* F) {
      F->Check(0, 0, "B", "Přepínač B", "", false);
    });
  }
};

class CfgDlgTest : public ::testing::Test {
protected:
  void SetUp() override {
    Table = MakeRef<TMemCfgTable>();
    Admin = MakeRef<TSysAdminDouble>();
    Registry = MakeRef<TCfgRegistrySlots>();
    Registry->SetSysAdmin(Admin);
    Registry->SetParticipant(cpSnap, MakeRef<TPageOwner>());
    Table->ActiveUser = [this] { return Admin->User; };
    Mgr = MakeRef<TMapCfgMgr>(Ref<ICfgRegistry>(Registry), Table->Opener());
    Mgr->Activate();
    Mgr->LoadConfiguration(true);
    Store(7, "Modes\\Test", "N", "40");
    Store(7, "Modes\\Test", "A", "False");
    Store(8, "Modes\\Test", "N", "60");
    Store(8, "Modes\\Test", "A", "False");
    Store(0, "Modes\\Test", "N", "77");
    Store(0, "Modes\\Test\\Deep", "B", "True");
  }
  void TearDown() override { Mgr->Deactivate(); }

  void Store(std::uint32_t User, const std::string& S, const std::string& K, const std::string& V) {
    Ref<IMapCfgStore> s = Table->CfgOf(User);
    s->WriteString(S, K, V);
    Table->Opener()(false)->Write(User, s, nullptr);
  }
  std::unique_ptr<TCfgDlg> Open(const std::vector<std::uint32_t>& Users, const std::string& Start) {
    auto dlg = std::make_unique<TCfgDlg>(nullptr, Ref<IMapCfgMgr>(Mgr), Table->Opener()(true));
    dlg->Prepare(Users, Start);
    dlg->show();
    QApplication::processEvents();
    return dlg;
  }
  TCfgUniFrm* Page(TCfgDlg& Dlg, const std::string& Section) {
    QTreeWidgetItem* n = Dlg.NodeOfSection(Section);
    return n ? dynamic_cast<TCfgUniFrm*>(Dlg.PageOf(n)) : nullptr;
  }
  void Click(QWidget* W) {
    ASSERT_TRUE(W);
    QTest::mouseClick(W, Qt::LeftButton, {}, QPoint(W->width() / 2, W->height() / 2));
  }

  TSilentModeScope Silent;
  testkit::LogCapture Log;
  Ref<TMemCfgTable> Table;
  Ref<TSysAdminDouble> Admin;
  Ref<TCfgRegistrySlots> Registry;
  Ref<TMapCfgMgr> Mgr;
};

TEST_F(CfgDlgTest, TwoUsersShowWhatTheyShareAndOnlyChangesAreWritten) {
  auto dlg = Open({7, 8}, "Modes\\Test");
  ASSERT_TRUE(dlg->Tree()->currentItem());
  TCfgUniFrm* page = Page(*dlg, "Modes\\Test");
  ASSERT_TRUE(page);
  EXPECT_TRUE(page->isVisible());
  EXPECT_EQ(page->HeadPnl()->text(), "Zkouška");
  // "A" is shared, "N" differs: not equivalent, the factory value shown.
  EXPECT_TRUE(page->Indicator(0, 0)->Equivalent());
  EXPECT_FALSE(page->Indicator(1, 0)->Equivalent());
  EXPECT_EQ(qobject_cast<QSpinBox*>(page->ItemControl(1, 0))->value(), 5);
  EXPECT_EQ(qobject_cast<QCheckBox*>(page->ItemControl(3, 0))->checkState(), Qt::PartiallyChecked);
  EXPECT_FALSE(dlg->LoadDefaultBtn()->isEnabled());  // several users: no standard

  Click(page->ItemControl(0, 0));  // the user switches "A" on
  EXPECT_TRUE(page->Indicator(0, 0)->Changed());
  EXPECT_FALSE(page->Indicator(1, 0)->Changed());
  Click(dlg->OKBtn());
  EXPECT_EQ(dlg->result(), QDialog::Accepted);
  for (std::uint32_t u : {7u, 8u}) {
    Ref<IMapCfgStore> row = Table->CfgOf(u);
    EXPECT_EQ(row->ReadString("Modes\\Test", "A", ""), "True") << u;
    EXPECT_FALSE(row->KeyExists("Modes\\Test", "W")) << u;
  }
  EXPECT_EQ(Table->CfgOf(7)->ReadString("Modes\\Test", "N", ""), "40");
  EXPECT_EQ(Table->CfgOf(8)->ReadString("Modes\\Test", "N", ""), "60");
  EXPECT_EQ(Table->CfgOf(0)->ReadString("Modes\\Test", "N", ""), "77");  // the standard untouched
}

// "Režimy" only groups its pages: choosing it shows its first page, never an empty one.
TEST_F(CfgDlgTest, AChapterWithoutAPageOfItsOwnShowsItsFirstSubChapter) {
  auto dlg = Open({7}, "");
  QTreeWidgetItem* modes = dlg->NodeOfSection("Modes");
  ASSERT_TRUE(modes);
  QTreeWidget* tree = dlg->Tree();
  tree->scrollToItem(modes);
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(modes).center());
  EXPECT_EQ(tree->currentItem(), modes);
  TCfgUniFrm* page = Page(*dlg, "Modes\\Test");
  ASSERT_TRUE(page);
  EXPECT_TRUE(page->isVisible());
  EXPECT_EQ(page->HeadPnl()->text(), "Zkouška");
  for (QFrame* q : dlg->findChildren<QFrame*>())
    if (auto* f = dynamic_cast<TCfgFrame*>(q)) {
      EXPECT_TRUE(f == page || !f->isVisible()) << f->Section();
    }
}

// A page of long captions in two columns, as the status bar's page: the dialog widens to show it
// whole at its default size.
TEST_F(CfgDlgTest, AWidePageWidensTheDialogInsteadOfHidingItsRightPart) {
  class TWideOwner : public TParticipantDouble {
  public:
    void RegisterConfiguration(const Ref<ICfgReg>& Reg, const std::string&, const std::string&) override {
      Reg->RegisterFrame("Environment\\Wide", "Prostředí\\Široká", "Široká", [](ICfgUniFrame* F) {
        F->Check(0, 0, "A", "Cylindrické relativní souřadnice kurzoru", "", false);
        F->Check(0, 1, "B", "Jméno aktivního aplikačního souboru a ještě delší text", "", false);
      });
    }
  };
  Registry->SetParticipant(cpSound, MakeRef<TWideOwner>());
  auto dlg = Open({7}, "Environment\\Wide");
  TCfgUniFrm* page = Page(*dlg, "Environment\\Wide");
  ASSERT_TRUE(page);
  ASSERT_TRUE(page->isVisible());
  auto* scroll = dlg->findChild<QScrollArea*>("ScrollBox");
  ASSERT_TRUE(scroll);
  QApplication::processEvents();
  EXPECT_GE(scroll->viewport()->width(), page->width());
  EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
}

// A narrow page and its heading reach across the room beside the tree, as the dialog is made
// wider; made narrow again, the page keeps what its items need.
TEST_F(CfgDlgTest, APageAndItsHeadingReachAcrossTheRoomBesideTheTree) {
  auto dlg = Open({7}, "Modes\\Test");
  TCfgUniFrm* page = Page(*dlg, "Modes\\Test");
  ASSERT_TRUE(page);
  ASSERT_TRUE(page->isVisible());
  auto* scroll = dlg->findChild<QScrollArea*>("ScrollBox");
  ASSERT_TRUE(scroll);
  // What the page's items need: the room never gets narrower.
  const int natural = scroll->widget()->minimumWidth();
  for (QWidget* w : page->findChildren<QWidget*>()) EXPECT_LE(w == page->HeadPnl() ? 0 : w->geometry().right(), natural);
  for (int width : {dlg->width(), 1100, 600}) {
    dlg->resize(width, dlg->height());
    QApplication::processEvents();
    const int room = scroll->widget()->width();
    EXPECT_EQ(page->width(), std::max(room, natural)) << width;
    EXPECT_EQ(page->HeadPnl()->width(), page->width()) << width;
    if (width == 1100) {
      EXPECT_GT(room, natural);  // there was room to fill
    }
  }
}

TEST_F(CfgDlgTest, OkWithoutChangesKeepsTheRows) {
  const std::string before = Table->Rows[8].CfgData;
  auto dlg = Open({8}, "");
  EXPECT_EQ(dlg->Tree()->currentItem(), nullptr);
  dlg->Tree()->setCurrentItem(dlg->NodeOfSection("Modes\\Test"));
  Click(dlg->OKBtn());
  EXPECT_EQ(Table->CfgOf(8)->Text(), [&] {
    Ref<IMapCfgStore> s = NewMapCfgStorage();
    dynamic_cast<TCfgStorage*>(s.get())->LoadFromBytes(before);
    return s->Text();
  }());
}

TEST_F(CfgDlgTest, StandardAppliesToTheChapterAndItsSubChapters) {
  Admin->User = 7;
  auto dlg = Open({7}, "Modes\\Test");
  ASSERT_TRUE(dlg->LoadDefaultBtn()->isEnabled());
  Click(dlg->LoadDefaultBtn());
  TCfgUniFrm* page = Page(*dlg, "Modes\\Test");
  EXPECT_EQ(qobject_cast<QSpinBox*>(page->ItemControl(1, 0))->value(), 77);
  EXPECT_TRUE(page->Indicator(1, 0)->Changed());
  TCfgUniFrm* deep = Page(*dlg, "Modes\\Test\\Deep");
  ASSERT_TRUE(deep);
  EXPECT_TRUE(qobject_cast<QCheckBox*>(deep->ItemControl(0, 0))->isChecked());
  Click(dlg->OKBtn());
  EXPECT_EQ(Table->CfgOf(7)->ReadString("Modes\\Test", "N", ""), "77");
  EXPECT_EQ(Table->CfgOf(7)->ReadString("Modes\\Test\\Deep", "B", ""), "True");
  // Factory values are written as the readers' defaults once marked.
  auto again = Open({7}, "Modes\\Test");
  again->ClearMnuClick(0);
  Click(again->OKBtn());
  EXPECT_EQ(Table->CfgOf(7)->ReadString("Modes\\Test", "N", ""), "5");
}

TEST_F(CfgDlgTest, KeysAndTheStandardSwitch) {
  auto dlg = Open({7}, "Modes\\Test");
  EXPECT_FALSE(dlg->SaveDefaultChk()->isVisible());  // no right to the standard
  TCfgUniFrm* page = Page(*dlg, "Modes\\Test");
  QWidget* n = page->ItemControl(1, 0);
  n->setFocus();
  QTest::keyClick(n, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(n, "12");
  EXPECT_EQ(qobject_cast<QSpinBox*>(n)->value(), 12);
  dlg->Tree()->setFocus();
  QTest::keyClick(dlg->Tree(), Qt::Key_Space);  // marks every item of the chapter
  EXPECT_TRUE(page->Indicator(3, 0)->Changed());
  Admin->Rights.insert("Settings\\Cfg\\SaveDefault");
  auto withRight = Open({7}, "Modes\\Test");
  EXPECT_TRUE(withRight->SaveDefaultChk()->isVisible());
  Click(withRight->SaveDefaultChk());
  TCfgUniFrm* p2 = Page(*withRight, "Modes\\Test");
  Click(p2->ItemControl(3, 1));  // window check of column 1 on: column 0 follows
  EXPECT_EQ(qobject_cast<QCheckBox*>(p2->ItemControl(3, 0))->checkState(), Qt::Checked);
  Click(withRight->OKBtn());
  EXPECT_EQ(Table->CfgOf(0)->ReadString("Modes\\Test", "W2", ""), "0123");
  EXPECT_EQ(Table->CfgOf(7)->ReadString("Modes\\Test", "W2", ""), "0123");
}

TEST_F(CfgDlgTest, AWindowCheckTurnsOnAndOffWithAClickFromEveryState) {
  auto dlg = Open({8}, "Modes\\Test");
  TCfgUniFrm* page = Page(*dlg, "Modes\\Test");
  auto* w = qobject_cast<QCheckBox*>(page->ItemControl(3, 0));
  ASSERT_EQ(w->checkState(), Qt::PartiallyChecked);  // user 8 has no value of his own
  Click(w);  // mixed -> all windows on
  EXPECT_EQ(w->checkState(), Qt::Checked);
  Click(w);
  EXPECT_EQ(w->checkState(), Qt::Unchecked);
  Click(w);  // off -> on, never stuck in off
  EXPECT_EQ(w->checkState(), Qt::Checked);
  Click(w);
  Click(page->ItemControl(3, 1));  // off -> on for column 1 too; column 0 follows
  EXPECT_EQ(qobject_cast<QCheckBox*>(page->ItemControl(3, 1))->checkState(), Qt::Checked);
  EXPECT_EQ(w->checkState(), Qt::Checked);
  Click(dlg->OKBtn());
  EXPECT_EQ(Table->CfgOf(8)->ReadString("Modes\\Test", "W", ""), "0123");
  EXPECT_EQ(Table->CfgOf(8)->ReadString("Modes\\Test", "W2", ""), "0123");
}

TEST_F(CfgDlgTest, RefusedInputKeepsTheDialogOpenOnThatPage) {
  auto dlg = Open({7}, "Modes\\Test\\Deep");
  TCfgUniFrm* page = Page(*dlg, "Modes\\Test");
  qobject_cast<QDoubleSpinBox*>(page->ItemControl(2, 0))->setValue(500);
  qobject_cast<QDoubleSpinBox*>(page->ItemControl(2, 0, "b"))->setValue(500);
  const int writes = Table->Writes;
  Click(dlg->OKBtn());
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_EQ(dlg->Tree()->currentItem(), dlg->NodeOfSection("Modes\\Test"));
  EXPECT_TRUE(Log.Has("Minimální hodnota rozsahu měřítka musí být menší než maximální hodnota"));
  EXPECT_EQ(Table->Writes, writes);
  qobject_cast<QDoubleSpinBox*>(page->ItemControl(2, 0, "b"))->setValue(0);  // one bound 0 passes
  Click(dlg->OKBtn());
  EXPECT_EQ(dlg->result(), QDialog::Accepted);
}

// A write that fails is reported and keeps the dialog open with the user's changes, so that
// nothing typed is lost; once the table takes the write, OK closes it.
TEST_F(CfgDlgTest, AFailedWriteIsReportedAndKeepsTheDialogOpen) {
  auto dlg = Open({7}, "Modes\\Test");
  TCfgUniFrm* page = Page(*dlg, "Modes\\Test");
  ASSERT_TRUE(page);
  Click(page->ItemControl(0, 0));  // "A" on
  Table->FailWrite = true;
  Click(dlg->OKBtn());
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_EQ(dlg->result(), QDialog::Rejected);
  EXPECT_TRUE(Log.Has("Chyba při zápisu záznamu konfigurace uživatele 7"));
  EXPECT_EQ(Table->CfgOf(7)->ReadString("Modes\\Test", "A", ""), "False");
  EXPECT_TRUE(page->Indicator(0, 0)->Changed());
  Table->FailWrite = false;
  Click(dlg->OKBtn());
  EXPECT_FALSE(dlg->isVisible());
  EXPECT_EQ(dlg->result(), QDialog::Accepted);
  EXPECT_EQ(Table->CfgOf(7)->ReadString("Modes\\Test", "A", ""), "True");
}

TEST_F(CfgDlgTest, ExecuteRefusesNoUsersAndRunsModally) {
  EXPECT_FALSE(TCfgDlg::Execute(Mgr, {}, ""));
  EXPECT_TRUE(Log.Has("TCfgDlg: array of users is empty"));
  // Answers the dialog once it is on screen (polled: a fresh process takes a while to show it).
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&poll] {
    if (auto* d = dynamic_cast<TCfgDlg*>(QApplication::activeModalWidget()); d && d->isVisible()) {
      poll.stop();
      QTest::keyClick(d, Qt::Key_Escape);
    }
  });
  poll.start(20);
  EXPECT_FALSE(Mgr->EditCfg(7, "Modes\\Test"));
}

TEST(UniCfgDlg, ChangesReachTheCallersStoreOnlyOnOk) {
  TRegisterFrames reg = {{"GrfFile", "Soubor a.nx3", "Soubor", cftUni, [](ICfgFrame* F) {
                            dynamic_cast<ICfgUniFrame*>(F)->Check(0, 0, "Locked", "Zamčeno", "", false);
                            dynamic_cast<ICfgUniFrame*>(F)->Numeric(1, 0, "Level", "Hladina", "", 0, 9, 1, 50, "", 1);
                          }}};
  Ref<IMapCfgStore> cfg = NewMapCfgStorage();
  cfg->WriteInteger("GrfFile", "Level", 3);
  for (bool ok : {false, true}) {
    TUniCfgDlg dlg(nullptr, reg, cfg);
    dlg.Prepare();
    dlg.show();
    dlg.Tree()->setCurrentItem(dlg.Tree()->topLevelItem(0));
    auto* page = dynamic_cast<TCfgUniFrm*>(dlg.PageOf(dlg.Tree()->topLevelItem(0)));
    ASSERT_TRUE(page);
    EXPECT_EQ(qobject_cast<QSpinBox*>(page->ItemControl(1, 0))->value(), 3);
    QWidget* box = page->ItemControl(0, 0);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseClick(ok ? static_cast<QWidget*>(dlg.OKBtn()) : dlg.CancelBtn(), Qt::LeftButton);
    EXPECT_EQ(cfg->KeyExists("GrfFile", "Locked"), ok);
    EXPECT_EQ(cfg->ReadInteger("GrfFile", "Level", 0), 3);  // untouched items keep the caller's values
  }
}

}  // namespace
