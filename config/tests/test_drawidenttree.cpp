// The draw and identification tree page driven with real mouse and key events: tri-state members
// over four windows, coupled switches, defaults of unlisted members, orders and the active member.

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QTest>
#include <QTreeWidget>

#include "base/tests/BaseTestKit.h"
#include "config/Fr_CfgDrawIdentTree.h"
#include "config/R_WindowCheck.h"
#include "ui/crValueState.h"

using namespace korvi;

namespace {

class DrawIdentTreeTest : public ::testing::Test {
protected:
  void SetUp() override {
    Page.SetSection("Layers\\GRF\\Levels");
    Page.SetOnActivate([this](ICfgFrame* F) {
      auto* p = dynamic_cast<ICfgDrawIdentTreeFrame*>(F);
      p->Items() = {"12=Vrstva", "5=Alej", "100001=Skupina", "7=Skupina\\Keře", "3=Chybí\\Sirotek"};
      p->SetDefaultDraw(true);
      p->SetDefaultIdent(false);
      p->SetOrderEnabled(true);
      p->SetActiveEnabled(true);
    });
    Page.resize(500, 305);
    Page.Activate();
    Page.show();
    QApplication::processEvents();
  }
  void TearDown() override { SetCfgActiveMapWindow(nullptr); }

  void ClickColumn(int Number, int Column) {
    QTreeWidget* t = Page.Tree();
    QTreeWidgetItem* n = Page.NodeOf(Number);
    ASSERT_TRUE(n);
    t->scrollToItem(n);
    const QRect r = t->visualItemRect(n);
    const int x = t->header()->sectionViewportPosition(Column) + t->header()->sectionSize(Column) / 2;
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, QPoint(x, r.center().y()));
  }

  testkit::LogCapture Log;
  TCfgDrawIdentTreeFrm Page;
};

TEST_F(DrawIdentTreeTest, MixedMembersKeepTheirWindowsAndClicksSetAllFour) {
  Ref<IMapCfgStore> cfg = NewMapCfgStorage();
  cfg->WriteString("Layers\\GRF\\Levels", "Draw", WindowCheckToStr({{12, {true, false, true, false}}}));
  cfg->WriteString("Layers\\GRF\\Levels", "Ident", WindowCheckToStr({{12, {true, true, true, true}}}));
  Page.Load(cfg);
  QTreeWidgetItem* n12 = Page.NodeOf(12);
  EXPECT_EQ(Page.DrawState(n12), 2);
  EXPECT_EQ(Page.ImageIndex(n12, 1), 197);
  EXPECT_EQ(Page.DrawState(Page.NodeOf(5)), 1);  // unlisted: the default draw
  EXPECT_EQ(Page.IdentState(Page.NodeOf(5)), 0);
  EXPECT_TRUE(Page.DrawChk()->Equivalent());
  EXPECT_TRUE(Log.Has("TCfgDrawIdentTreeFrm.Activate missing groupe Chybí"));

  Page.Select();
  Ref<IMapCfgStore> out = NewMapCfgStorage();
  Page.Save(out);
  TWindowCheckArray draw;
  StrToWindowChecks(out->ReadString("Layers\\GRF\\Levels", "Draw", ""), true, draw);
  EXPECT_EQ(WindowCheckValue(draw, 12, false), (TWindowCheck{true, false, true, false}));

  ClickColumn(12, 1);  // mixed -> on in all four
  EXPECT_EQ(Page.DrawState(n12), 1);
  ClickColumn(12, 1);  // on -> off, and identify off with it
  EXPECT_EQ(Page.DrawState(n12), 0);
  EXPECT_EQ(Page.IdentState(n12), 0);
  ClickColumn(5, 2);  // identify on brings drawing on
  EXPECT_EQ(Page.IdentState(Page.NodeOf(5)), 1);
  EXPECT_EQ(Page.DrawState(Page.NodeOf(5)), 1);
  Page.Tree()->clearSelection();
  Page.NodeOf(7)->setSelected(true);
  Page.Tree()->setFocus();
  QTest::keyClick(Page.Tree(), Qt::Key_Space, Qt::ShiftModifier);
  EXPECT_EQ(Page.IdentState(Page.NodeOf(7)), 1);
  QTest::keyClick(Page.Tree(), Qt::Key_Space);
  EXPECT_EQ(Page.DrawState(Page.NodeOf(7)), 0);
  EXPECT_EQ(Page.IdentState(Page.NodeOf(7)), 0);
  Ref<IMapCfgStore> out2 = NewMapCfgStorage();
  Page.Save(out2);
  StrToWindowChecks(out2->ReadString("Layers\\GRF\\Levels", "Draw", ""), true, draw);
  EXPECT_EQ(WindowCheckValue(draw, 12, true), (TWindowCheck{}));
  EXPECT_EQ(WindowCheckValue(draw, 5, false), (TWindowCheck{true, true, true, true}));
}

TEST_F(DrawIdentTreeTest, OrdersGroupsAndTheActiveMember) {
  SetCfgActiveMapWindow([] { return 2; });
  Ref<IMapCfgStore> cfg = NewMapCfgStorage();
  cfg->WriteLongintArray("Layers\\GRF\\Levels", "Order2", {12, 5, 100001, 3});
  cfg->WriteLongintArray("Layers\\GRF\\Levels", "Order0", {5, 12});
  cfg->WriteInteger("Layers\\GRF\\Levels", "Active", 99);
  Page.Load(cfg);
  std::vector<int> order = Page.OrderOfTree();
  EXPECT_EQ(order, (std::vector<int>{12, 5, 100001, 7, 3}));  // the active window's order
  EXPECT_EQ(Page.Active(), 12);  // no member 99: the first member that is not 0
  EXPECT_TRUE(Page.OrderChg()->Equivalent());
  Page.SortByNumber();
  order = Page.OrderOfTree();
  EXPECT_EQ(order.front(), 100001);  // level groups first
  EXPECT_EQ(order, (std::vector<int>{100001, 7, 3, 5, 12}));
  Page.MakeActive(Page.NodeOf(5));
  EXPECT_EQ(Page.ImageIndex(Page.NodeOf(5), 0), 70);
  EXPECT_EQ(Page.ImageIndex(Page.NodeOf(100001), 0), -1);
  Ref<IMapCfgStore> out = NewMapCfgStorage();
  Page.Save(out);
  for (int w = 0; w < 4; ++w)
    EXPECT_EQ(out->ReadLongintArray("Layers\\GRF\\Levels", "Order" + std::to_string(w), {}),
              (TIntegerDynArray{100001, 7, 3, 5, 12}))
        << w;
  EXPECT_EQ(out->ReadInteger("Layers\\GRF\\Levels", "Active", 0), 5);
  EXPECT_FALSE(out->KeyExists("Layers\\GRF\\Levels", "Draw"));  // not changed, not written
}

}  // namespace
