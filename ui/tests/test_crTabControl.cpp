// The tab control and the page control.

#include <gtest/gtest.h>

#include <QLineEdit>

#include "rtl/Exceptions.h"
#include "ui/crPageControl.h"
#include "ui/tests/crTestUtils.h"

using namespace korvi;
using namespace korvi::test;

namespace {

TEST(crTabWidths, FairSharing) {
  // Narrow tabs keep their width; the wide ones share what is left.
  EXPECT_EQ(crShareTabWidths({40, 200, 300}, 300), (std::vector<int>{40, 130, 130}));
  EXPECT_EQ(crShareTabWidths({200, 200}, 301), (std::vector<int>{150, 150}));
  EXPECT_EQ(crShareTabWidths({200, 200, 200}, 304), (std::vector<int>{101, 101, 101}));
  EXPECT_EQ(crShareTabWidths({200, 200, 200}, 305), (std::vector<int>{102, 101, 101}));
  EXPECT_EQ(crShareTabWidths({50, 60}, 300), (std::vector<int>{50, 60}));
  EXPECT_TRUE(crShareTabWidths({10, 10, 10}, 2).empty());
  EXPECT_TRUE(crShareTabWidths({}, 300).empty());
}

TEST(crTabHint, FirstDoubleAmpersandOnly) {
  EXPECT_EQ(crTabHint("A && B && C"), "A & B && C");
  EXPECT_EQ(crTabHint("&Obecné"), "&Obecné");
}

class crTabControlTest : public ::testing::Test {
protected:
  THost host;
  TcrTabControl* tabs = new TcrTabControl(host);
  std::vector<std::string> events;
  void SetUp() override {
    tabs->resize(300, 100);
    tabs->show();
    tabs->OnChange = [this](QObject*) { events.push_back("change"); };
    tabs->OnClick = [this](QObject*) { events.push_back("click"); };
  }
  void Click(int i) {
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->TabRect(i).center());
  }
};

TEST_F(crTabControlTest, ClicksSelectAndFireOnce) {
  for (const char* s : {"&Obecné", "Stav", "Poznámka"}) tabs->Tabs().Add(s);
  EXPECT_EQ(tabs->TabIndex(), -1);
  EXPECT_GT(tabs->contentsRect().top(), tabs->TabHeight());  // the strip is off the client area
  Click(1);
  EXPECT_EQ(tabs->TabIndex(), 1);
  EXPECT_EQ(tabs->Text(), "Stav");
  EXPECT_EQ(events, (std::vector<std::string>{"change", "click"}));
  // A refusing OnChanging keeps everything.
  events.clear();
  tabs->OnChanging = [](QObject*, int, bool& allow) { allow = false; };
  Click(2);
  EXPECT_EQ(tabs->TabIndex(), 1);
  EXPECT_EQ(tabs->Text(), "Stav");
  EXPECT_TRUE(events.empty());
  tabs->OnChanging = nullptr;
  // An index outside the list fails before anything changes; -1 clears.
  EXPECT_THROW(tabs->SetTabIndex(7), EStringListError);
  EXPECT_EQ(tabs->TabIndex(), 1);
  tabs->SetTabIndex(-1);
  EXPECT_EQ(tabs->TabIndex(), -1);
  EXPECT_EQ(tabs->Text(), "");
  // Next and previous wrap round.
  tabs->SetTabIndex(2);
  tabs->SelectNext(true);
  EXPECT_EQ(tabs->TabIndex(), 0);
  tabs->SelectNext(false);
  EXPECT_EQ(tabs->TabIndex(), 2);
  // An accelerator.
  THost::Focus(tabs);
  Key(tabs, Qt::Key_O, Qt::AltModifier);
  EXPECT_EQ(tabs->TabIndex(), 0);
}

TEST_F(crTabControlTest, ListChangesKeepTheSelectionOnItsTab) {
  for (const char* s : {"a", "b", "c"}) tabs->Tabs().Add(s);
  tabs->SetTabIndex(1);
  tabs->Tabs().Insert(0, "z");
  EXPECT_EQ(tabs->TabIndex(), 2);
  events.clear();
  tabs->Tabs().Delete(0);  // before the selection: it moves down
  EXPECT_EQ(tabs->TabIndex(), 1);
  EXPECT_TRUE(events.empty());
  tabs->Tabs().Delete(1);  // the selected tab: OnClick
  EXPECT_EQ(tabs->TabIndex(), 0);
  EXPECT_EQ(events, std::vector<std::string>{"click"});
  tabs->Tabs().Clear();
  EXPECT_EQ(tabs->TabIndex(), -1);
  EXPECT_EQ(tabs->contentsRect(), tabs->rect());
}

TEST_F(crTabControlTest, NoRoomNoTabs) {
  tabs->resize(12, 100);
  for (const char* s : {"a", "b", "c"}) tabs->Tabs().Add(s);
  EXPECT_TRUE(tabs->TabWidths().empty());
  EXPECT_EQ(tabs->TabAt(QPoint(6, 10)), -1);
}

TEST_F(crTabControlTest, AutoMoveSwapsTabsWhileDragging) {
  for (const char* s : {"a", "b", "c"}) tabs->Tabs().Add(s);
  tabs->SetAutoMove(true);
  std::vector<std::pair<int, int>> moves;
  tabs->OnMoved = [&](QObject*, int a, int b) { moves.emplace_back(a, b); };
  const QPoint from = tabs->TabRect(0).center();
  QTest::mousePress(tabs, Qt::LeftButton, {}, from);
  QTest::mouseMove(tabs, from + QPoint(1, 0));
  QTest::mouseMove(tabs, tabs->TabRect(1).center());
  QTest::mouseMove(tabs, tabs->TabRect(1).center() + QPoint(1, 0));  // still inside: no second swap
  QTest::mouseRelease(tabs, Qt::LeftButton, {}, tabs->TabRect(1).center());
  EXPECT_EQ(tabs->Tabs()[0], "b");
  EXPECT_EQ(tabs->Tabs()[1], "a");
  EXPECT_EQ(tabs->TabIndex(), 1);
  EXPECT_EQ(moves, (std::vector<std::pair<int, int>>{{1, 0}}));
}

TEST_F(crTabControlTest, PaintsTheFamilyColours) {
  tabs->Tabs().Add("a");
  tabs->SetTabIndex(0);
  QImage img = tabs->grab().toImage();
  const QRect strip = tabs->StripRect();
  EXPECT_EQ(img.pixel(strip.right() - 2, strip.top() + 3), Of(clBtnShadow).rgb());  // the strip
  EXPECT_EQ(img.pixel(10, 60), tabs->palette().color(QPalette::Window).rgb());
  tabs->SetTabHidden(true);
  img = tabs->grab().toImage();
  EXPECT_EQ(img.pixel(5, 5), tabs->palette().color(QPalette::Window).rgb());
}

class crPageControlTest : public ::testing::Test {
protected:
  THost host;
  TcrPageControl* pc = new TcrPageControl(host);
  TcrPage* a = new TcrPage(pc);
  TcrPage* b = new TcrPage(pc);
  TcrPage* c = new TcrPage(pc);
  std::vector<std::string> events;
  void SetUp() override {
    a->SetCaption("A");
    b->SetCaption("B");
    c->SetCaption("C");
    pc->resize(300, 200);
    pc->show();
    pc->OnChange = [this](QObject*) { events.push_back("change " + pc->Text()); };
    pc->OnClick = [this](QObject*) { events.push_back("click"); };
  }
  void ClickTab(int i) { QTest::mouseClick(pc, Qt::LeftButton, {}, pc->TabRect(i).center()); }
};

TEST_F(crPageControlTest, SelectingATabRunsTheHandlersOnce) {
  pc->SetActivePage(a);
  events.clear();
  std::vector<int> asked;
  pc->OnChanging = [&](QObject*, int i, bool& allow) {
    asked.push_back(pc->ActivePageIndex());  // the former page is still active
    allow = true;
    (void)i;
  };
  ClickTab(2);
  EXPECT_EQ(pc->ActivePage(), c);
  EXPECT_TRUE(c->isVisible());
  EXPECT_FALSE(a->isVisible());
  EXPECT_EQ(asked, std::vector<int>{0});
  EXPECT_EQ(events, (std::vector<std::string>{"change C", "click"}));
  EXPECT_EQ(c->geometry(), pc->contentsRect());
}

TEST_F(crPageControlTest, HiddenTabsAndTheSelection) {
  b->SetTabVisible(false);
  ASSERT_EQ(pc->Tabs().Count(), 2);
  EXPECT_EQ(pc->Tabs()[1], "C");
  pc->SetActivePage(c);
  EXPECT_EQ(pc->TabIndex(), 1);
  b->SetTabVisible(true);
  EXPECT_EQ(pc->Tabs()[1], "B");
  EXPECT_EQ(pc->TabIndex(), 2);
  EXPECT_EQ(pc->ActivePage(), c);
  // Hiding the active page's tab activates the page of the tab selected afterwards.
  c->SetTabVisible(false);
  EXPECT_EQ(pc->TabIndex(), 1);
  EXPECT_EQ(pc->ActivePage(), b);
  EXPECT_FALSE(c->isVisible());
}

TEST_F(crPageControlTest, NoActivePageClearsTheSelection) {
  pc->SetActivePage(b);
  pc->SetActivePage(nullptr);
  EXPECT_EQ(pc->ActivePage(), nullptr);
  EXPECT_EQ(pc->TabIndex(), -1);
  EXPECT_FALSE(b->isVisible());
  pc->SetActivePageIndex(0);
  EXPECT_EQ(pc->ActivePage(), a);
}

TEST_F(crPageControlTest, DisabledPagesAndOnChanging) {
  pc->SetActivePage(a);
  b->setEnabled(false);
  ClickTab(1);
  EXPECT_EQ(pc->ActivePage(), a);
  pc->OnChanging = [](QObject*, int, bool& allow) { allow = true; };
  ClickTab(1);
  EXPECT_EQ(pc->ActivePage(), b);
}

TEST_F(crPageControlTest, OnShowAndOnHideAndPageIndex) {
  std::vector<std::string> shown;
  a->OnShow = [&](QObject*) { shown.push_back("show A"); };
  a->OnHide = [&](QObject*) { shown.push_back("hide A"); };
  pc->SetActivePage(a);
  pc->SetActivePage(b);
  EXPECT_EQ(shown, (std::vector<std::string>{"show A", "hide A"}));
  c->SetPageIndex(0);
  EXPECT_EQ(c->PageIndex(), 0);
  EXPECT_EQ(pc->Tabs()[0], "C");
  EXPECT_EQ(pc->TabIndex(), 2);
  EXPECT_EQ(pc->ActivePage(), b);
}

TEST_F(crPageControlTest, AutoMoveReordersThePages) {
  pc->SetAutoMove(true);
  pc->SetActivePage(a);
  const QPoint from = pc->TabRect(0).center();
  QTest::mousePress(pc, Qt::LeftButton, {}, from);
  QTest::mouseMove(pc, from + QPoint(1, 0));
  QTest::mouseMove(pc, pc->TabRect(1).center());
  QTest::mouseRelease(pc, Qt::LeftButton, {}, pc->TabRect(1).center());
  EXPECT_EQ(b->PageIndex(), 0);
  EXPECT_EQ(a->PageIndex(), 1);
  EXPECT_EQ(pc->ActivePage(), a);
  EXPECT_EQ(pc->TabIndex(), 1);
}

TEST_F(crPageControlTest, DockedControlsGetAPageWithTheFirstLine) {
  auto* panel = new QLineEdit;
  panel->setWindowTitle("Vlastnosti\nstromu");
  TcrPage* page = pc->DockControl(panel);
  EXPECT_EQ(page->Caption(), "Vlastnosti");
  EXPECT_EQ(pc->ActivePage(), page);
  panel->setWindowTitle("Atributy");
  EXPECT_EQ(page->Caption(), "Atributy");
  EXPECT_EQ(pc->Tabs()[3], "Atributy");
  panel->hide();
  EXPECT_EQ(pc->Tabs().Count(), 3);
  panel->show();
  EXPECT_EQ(pc->ActivePage(), page);
  pc->UndockControl(panel);
  EXPECT_EQ(pc->PageCount(), 3);
  EXPECT_EQ(panel->parentWidget(), nullptr);
  delete panel;
}

TEST_F(crPageControlTest, PagesPaintTheirFrame) {
  pc->SetActivePage(a);
  pc->SetShowFrame(true);
  EXPECT_EQ(Pixel(a, 0, 0), Rgb(160, 150, 131));
  EXPECT_EQ(Pixel(a, 5, 5).rgb(), a->palette().color(QPalette::Window).rgb());
}

}  // namespace
