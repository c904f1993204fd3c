// The layer display tool window driven with real mouse and key events over a tree of display
// items whose switches live in a layer configuration double.

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QMainWindow>
#include <QMenu>
#include <QTest>
#include <QTreeWidget>

#include <map>
#include <tuple>

#include "config/Fr_CfgDrawIdentTree.h"
#include "config/Tw_LayerDisplay.h"
#include "config/tests/CfgTestKit.h"

using namespace korvi;

namespace {

// The layer configuration behind the items: switches and orders per item and window.
struct TLdWindowStore {
  std::map<std::tuple<std::uint32_t, int, int>, bool> Values;
  std::map<std::pair<std::uint32_t, int>, TWdaOrder> Orders;
  bool Get(IldItem* It, TWdaActionType T, int W) {
    auto f = Values.find({It->IID(), T, W});
    return f == Values.end() ? true : f->second;
  }
  void Attach(IldItem* It, bool Switches) {
    It->SetDrawVisible(Switches);
    It->SetIdentVisible(Switches);
    It->SetOnLoadValue([this](TWdaActionType t, IldItem* i, TWinID w) { return Get(i, t, w); });
    It->SetOnSaveValue([this](TWdaActionType t, IldItem* i, TWinID w, bool v) { Values[{i->IID(), t, w}] = v; });
    It->SetOnLoadOrder([this](IldItem* i, TWinID w, TWdaOrder& o) {
      auto f = Orders.find({i->IID(), w});
      o = f == Orders.end() ? TWdaOrder{} : f->second;
    });
    It->SetOnSaveOrder([this](IldItem* i, TWinID w, const TWdaOrder& o) { Orders[{i->IID(), w}] = o; });
  }
};

class TwLayerDisplayTest : public ::testing::Test {
protected:
  void SetUp() override {
    SetCfgActiveMapWindow([] { return 0; });
    Tw = new TTwLayerDisplay(&Main);
    Tw->Init();
    Tw->SetProperties();
    Tw->BuildDisplaySettings = [this](int) {
      Ref<IldItem> root = TldItem::CreateRoot();
      Store.Attach(root.get(), false);
      for (const char* tag : {"GRF", "DIG", "PAR"}) {
        Ref<IldItem> layer = root->AddItem("Layer", tag);
        Store.Attach(layer.get(), true);
        layer->SetText(tag);
        layer->SetChangeOrderEnabled(true);
        if (std::string(tag) == "GRF") {
          layer->SetCfgFrame("Layers\\GRF");
          for (int f = 1; f <= 2; ++f) {
            Ref<IldItem> file = layer->AddItem("File", f);
            Store.Attach(file.get(), true);
            file->SetText("Soubor " + std::to_string(f));
          }
        }
      }
      Ref<IldItem> grid = root->AddItem("Grid", "Grid");
      grid->SetText("Mřížka");
      return root;
    };
    Tw->Redefine();
    Tw->resize(300, 400);
    Main.resize(600, 500);
    Main.show();
    Tw->ToolWin()->show();
    QApplication::processEvents();
  }
  void TearDown() override { SetCfgActiveMapWindow(nullptr); }

  QTreeWidgetItem* Top(int I) { return Tw->Tree()->topLevelItem(I); }
  void ClickImage(QTreeWidgetItem* N, int Image, Qt::KeyboardModifiers Mods = {}) {
    QTreeWidget* t = Tw->Tree();
    t->scrollToItem(N);
    QTest::mouseClick(t->viewport(), Qt::LeftButton, Mods, Tw->StateImageRect(N, Image).center());
  }

  QMainWindow Main;
  TLdWindowStore Store;
  TTwLayerDisplay* Tw = nullptr;
};

TEST_F(TwLayerDisplayTest, ClicksWriteTheShownWindowOrAllFour) {
  QTreeWidgetItem* grf = Top(0);
  ASSERT_TRUE(grf);
  EXPECT_EQ(grf->text(0), "GRF");
  ClickImage(grf, 0);
  IldItem* item = Tw->ItemOf(grf);
  EXPECT_FALSE(Store.Get(item, atDraw, 0));
  EXPECT_FALSE(Store.Get(item, atIdent, 0));  // identify goes off with drawing
  EXPECT_TRUE(Store.Get(item, atDraw, 1));
  EXPECT_EQ(Tw->ImageIndex(grf, 0), 19);
  Tw->ApplyToAllWnd()->setChecked(true);
  ClickImage(grf, 1);  // identify on: drawing comes on too, in every window
  for (int w = 0; w < 4; ++w) {
    EXPECT_TRUE(Store.Get(item, atIdent, w)) << w;
    EXPECT_TRUE(Store.Get(item, atDraw, w)) << w;
  }
  Tw->ApplyToAllWnd()->setChecked(false);
  grf->setExpanded(true);
  ClickImage(grf, 0, Qt::ShiftModifier);  // the whole subtree
  EXPECT_FALSE(Store.Get(Tw->ItemOf(grf->child(1)), atDraw, 0));
  EXPECT_EQ(Tw->ImageIndex(grf->child(1), 0), 22);  // below a layer not drawn: not enabled
  EXPECT_EQ(Tw->ImageIndex(Top(3), 0), 0);           // a top-level item without switches: blank
  EXPECT_EQ(Tw->ImageIndex(grf->child(0), 2), -1);  // no active switch: no marker
  EXPECT_TRUE(Tw->ItemOf(grf->child(0))->ActiveEnabled());  // but a member below could be made active
}

TEST_F(TwLayerDisplayTest, SpaceTogglesSelectedAndWindowsFollow) {
  Tw->Tree()->clearSelection();
  Top(1)->setSelected(true);
  Top(2)->setSelected(true);
  Tw->Tree()->setFocus();
  QTest::keyClick(Tw->Tree(), Qt::Key_Space, Qt::ControlModifier);
  EXPECT_FALSE(Store.Get(Tw->ItemOf(Top(1)), atIdent, 0));
  EXPECT_FALSE(Store.Get(Tw->ItemOf(Top(2)), atIdent, 0));
  EXPECT_TRUE(Store.Get(Tw->ItemOf(Top(1)), atDraw, 0));

  Tw->SetWinId(1);
  Tw->UpdateControls();
  EXPECT_FALSE(Tw->LoadFrom(1)->isEnabled());
  EXPECT_FALSE(Tw->SaveTo(1)->isEnabled());
  EXPECT_TRUE(Tw->LoadFrom(0)->isEnabled());
  EXPECT_TRUE(Store.Get(Tw->ItemOf(Top(1)), atIdent, 1));  // window 1 shows its own values
  Tw->Tree()->clearSelection();
  Top(1)->setSelected(true);
  Tw->LoadFrom(0)->trigger();
  EXPECT_FALSE(Store.Get(Tw->ItemOf(Top(1)), atIdent, 1));
  EXPECT_EQ(Tw->ImageIndex(Top(1), 1), 11);
}

TEST_F(TwLayerDisplayTest, DropsReorderAndThePopupFollowsThePointer) {
  Tw->Tree()->setCurrentItem(Top(2));  // PAR onto GRF, which lies before it: before GRF
  Tw->Tree()->clearSelection();
  Top(2)->setSelected(true);
  Tw->DropOn(Top(0), false);
  const std::uint32_t rootIID = Tw->ItemOf(Top(0))->Parent()->IID();  // every rebuild makes a new tree
  EXPECT_EQ(WdaOrderToText(Store.Orders[{rootIID, 0}]), "PAR, GRF, DIG, Grid");
  Tw->Redefine();
  EXPECT_EQ(Top(0)->text(0), "PAR");
  Tw->Tree()->setCurrentItem(Top(0));
  Tw->Tree()->clearSelection();
  Top(0)->setSelected(true);
  Tw->DropOn(Top(2), false);  // onto a later sibling: after it
  EXPECT_EQ(WdaOrderToText(Store.Orders[{rootIID, 0}]), "GRF, DIG, PAR, Grid");

  Tw->HoverOver(Top(3));  // the grid: not movable, no settings page
  Tw->TWXPopupMenuPopup();
  EXPECT_FALSE(Tw->CfgBtn()->isVisible());
  EXPECT_FALSE(Tw->SortDefaultBtn()->isVisible());
  Tw->Redefine();
  Top(0)->setExpanded(true);
  Tw->HoverOver(Top(0)->child(0));  // a file of GRF: the layer's page
  auto reg = MakeRef<TCfgRegistrySlots>();
  Ref<ICfgSysAdmin> admin = MakeRef<cfgtest::TSysAdminDouble>();
  reg->SetSysAdmin(admin);
  auto mgr = MakeRef<TMapCfgMgr>(Ref<ICfgRegistry>(reg), nullptr);
  std::string start;
  mgr->SetDialogRunner([&](const std::vector<std::uint32_t>&, const std::string& S) {
    start = S;
    return false;
  });
  Tw->SetCfgMgr(mgr);
  Tw->TWXPopupMenuPopup();
  EXPECT_TRUE(Tw->CfgBtn()->isVisible());
  EXPECT_EQ(Tw->CfgBtn()->text().toStdString(), "Vlastnosti GRF");
  Tw->CfgBtn()->trigger();
  EXPECT_EQ(start, "Layers\\GRF");
  Tw->HoverOver(Top(1));
  Tw->TWXPopupMenuPopup();
  EXPECT_TRUE(Tw->SortDefaultBtn()->isVisible());
  Tw->SortDefaultBtn()->trigger();  // the root's order back to the default
  EXPECT_TRUE((Store.Orders[{rootIID, 0}].empty()));
}

// The controls are refreshed at every redraw of a map: a tree whose items did not change keeps
// its current node, selection and open branches and is not laid out or repainted anew, and an
// order that did change is still followed.
TEST_F(TwLayerDisplayTest, ARefreshLeavesAnUnchangedTreeAloneAndFollowsANewOrder) {
  QTreeWidget* t = Tw->Tree();
  Top(0)->setExpanded(true);
  QTreeWidgetItem* file = Top(0)->child(1);
  t->setCurrentItem(file);
  IldItem* fileItem = Tw->ItemOf(file);
  int moved = 0, changed = 0;
  QObject::connect(t->model(), &QAbstractItemModel::rowsRemoved, [&] { ++moved; });
  QObject::connect(t->model(), &QAbstractItemModel::rowsInserted, [&] { ++moved; });
  QObject::connect(t->model(), &QAbstractItemModel::dataChanged, [&] { ++changed; });
  Tw->RefreshCfg();
  Tw->RefreshCfg();
  EXPECT_EQ(moved, 0);
  EXPECT_EQ(changed, 0);
  EXPECT_EQ(t->currentItem(), file);
  EXPECT_TRUE(file->isSelected());
  EXPECT_TRUE(Top(0)->isExpanded());

  const std::uint32_t rootIID = Tw->ItemOf(Top(0))->Parent()->IID();
  Store.Orders[{rootIID, 0}] = TextToWdaOrder("PAR, GRF, DIG, Grid");
  Tw->RefreshCfg();
  ASSERT_TRUE(Top(1));
  EXPECT_EQ(Top(0)->text(0), "PAR");
  EXPECT_EQ(Top(1)->text(0), "GRF");
  EXPECT_TRUE(Top(1)->isExpanded());
  EXPECT_EQ(Tw->ItemOf(Top(1)->child(1)), fileItem);
  // The pictures of the switches still follow their state.
  ClickImage(Top(1), 0);
  EXPECT_EQ(Top(1)->data(0, Qt::UserRole).toInt(), Tw->ImageIndex(Top(1), 0));
  EXPECT_EQ(Tw->ImageIndex(Top(1), 0), 19);
}

// A click on a node's name selects it and redraws nothing; a click on a switch redraws the map.
TEST_F(TwLayerDisplayTest, AClickOnANameSelectsItAndOnlyASwitchRedrawsTheMap) {
  int redraws = 0;
  Tw->OnSwitched = [&](int, bool) { ++redraws; };
  QTreeWidget* t = Tw->Tree();
  QTreeWidgetItem* dig = Top(1);
  const QPoint name(Tw->StateImageRect(dig, 1).right() + 20, t->visualItemRect(dig).center().y());
  QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, name);
  EXPECT_EQ(redraws, 0);
  EXPECT_EQ(t->currentItem(), dig);
  EXPECT_TRUE(dig->isSelected());
  EXPECT_TRUE(Store.Get(Tw->ItemOf(dig), atDraw, 0));
  ClickImage(dig, 0);
  EXPECT_EQ(redraws, 1);
  EXPECT_FALSE(Store.Get(Tw->ItemOf(dig), atDraw, 0));
  EXPECT_TRUE(dig->isSelected()) << "the switch leaves the selection as it was";
}

}  // namespace

// Making a file active may ask a question while the tree is built anew under it (the prescribed
// levels): the clicked item's switch ends on the item it began with, and the window shows the
// new tree.
TEST_F(TwLayerDisplayTest, TheActiveSwitchSurvivesTheTreeBuiltAnewUnderIt) {
  int saved = 0;
  Tw->BuildDisplaySettings = [this, &saved](int) {
    Ref<IldItem> root = TldItem::CreateRoot();
    Store.Attach(root.get(), false);
    Ref<IldItem> layer = root->AddItem("Layer", "GRF");
    Store.Attach(layer.get(), true);
    layer->SetText("GRF");
    Ref<IldItem> group = layer->AddItem("Groupe", 1);
    Store.Attach(group.get(), true);
    group->SetText("Skupina");
    Ref<IldItem> file = group->AddItem("File", 1);
    Store.Attach(file.get(), true);
    file->SetText("Soubor 1");
    file->SetActiveVisible(true);
    file->SetOnSaveValue([this, &saved](TWdaActionType t, IldItem* i, TWinID w, bool v) {
      Store.Values[{i->IID(), t, w}] = v;
      if (t != atActive) return;
      ++saved;
      Tw->Redefine();  // the old tree's items are let go here
      QApplication::processEvents();
    });
    return root;
  };
  Tw->Redefine();
  QApplication::processEvents();
  QTreeWidgetItem* grf = Top(0);
  ASSERT_TRUE(grf);
  grf->setExpanded(true);
  grf->child(0)->setExpanded(true);
  QTreeWidgetItem* file = grf->child(0)->child(0);
  ASSERT_TRUE(file);
  QTreeWidget* t = Tw->Tree();
  t->scrollToItem(file);
  const QRect row = t->visualItemRect(file);
  const QPoint at(t->columnViewportPosition(1) + t->columnWidth(1) / 2, row.center().y());
  QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, at);
  EXPECT_EQ(saved, 1);
  ASSERT_TRUE(Top(0));
  EXPECT_EQ(Top(0)->text(0), "GRF") << "the window shows the tree built anew";
}
